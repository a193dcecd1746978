// Polygon reshaping: a polygon cut by a line or a polygon, list splits with
// their member positions and per-line piece counts, the symmetric
// difference pieces, point sorting, clipping and offsets.

#include <CartoKernel/reshape/PolygonPlastic.h>

#include "reshape/ReshapeTestSupport.h"

#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace Vel;
using namespace Vel::ReshapeTest;
using CartoKernel::PolygonPlastic;
typedef PolygonPlastic::IntList IntList;

// The type must match exactly, so a LinearRing is not counted as a LineString. The check for stray
// ring pieces further down depends on this.
std::size_t countOfType(const OwnedList& out, Geometries::GeometryType type)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        n += out[i]->getGeometryType() == type ? 1 : 0;
    return n;
}

// Line pieces are passed over, so the sum also works on outputs that mix faces and lines. The type
// is tested first because polygonAt is meant for polygon members.
double faceArea(const OwnedList& out)
{
    double sum = 0;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (out[i]->getGeometryType() == Geometries::GeometryType_Polygon)
            sum += out.polygonAt(i)->getAera();
    return sum;
}

// The line runs from x = -5 to 15 and is cut where it enters and leaves the square, at x = 0 and x
// = 10, which makes three pieces. When faces and pieces are both asked for, the count covers just
// the two faces, although five members come out.
TEST(PolygonPlasticSplit, SquareByALine)
{
    Owned<Polygon> sq = square(0, 0, 10);
    Owned<LineString> across = line({{-5, 5}, {15, 5}});
    Owned<LineString> away = line({{20, 0}, {20, 10}});
    struct Case {
        const char* name;
        const LineString* line;
        CartoKernel::PolygonLineSplitType type;
        int count;
        std::size_t faces, lines;
    };
    const Case cases[] = {
        {"faces", across.get(), CartoKernel::PPLS_Faces, 2, 2, 0},
        {"line pieces", across.get(), CartoKernel::PPLS_LinePieces, 3, 0, 3},
        {"faces then pieces", across.get(), CartoKernel::PPLS_FacesThenLines, 2, 2, 3},
        {"a line that misses: the polygon's own face", away.get(), CartoKernel::PPLS_Faces, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedList out;
        // Starts at a value no split can return, so a call that forgets to write the count is
        // noticed.
        int count = -1;
        PolygonPlastic::splitPolygon(sq.get(), c.line, out.list, count, c.type);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(countOfType(out, Geometries::GeometryType_Polygon), c.faces);
        EXPECT_EQ(countOfType(out, Geometries::GeometryType_LineString), c.lines);
        if (c.faces > 0) {
            // The faces must add up to the whole square, also when the line misses it and the
            // polygon comes back as its own single face.
            EXPECT_NEAR(faceArea(out), 100, 1e-9);
        }
        // Faces come first.
        for (std::size_t i = 0; i < c.faces; ++i)
            EXPECT_EQ(out[i]->getGeometryType(), Geometries::GeometryType_Polygon);
    }
}

// The squares overlap in a 5 by 5 corner, so either one splits into 25 and 75, together 100.
// PST_FirstThenRest appends the part of the second square outside the first, again 75, but leaves
// it out of the count: two pieces are counted, three are returned.
TEST(PolygonPlasticSplit, TwoOverlappingSquares)
{
    Owned<Polygon> a = square(0, 0, 10);
    Owned<Polygon> b = square(5, 5, 10);
    struct Case {
        CartoKernel::PolygonSplitType type;
        int count;
        std::size_t pieces;
        double countedArea;
    };
    const Case cases[] = {
        {CartoKernel::PST_First, 2, 2, 100},
        {CartoKernel::PST_Second, 2, 2, 100},
        {CartoKernel::PST_FirstThenRest, 2, 3, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        OwnedList out;
        int count = -1;
        PolygonPlastic::splitPolygon(a.get(), b.get(), out.list, count, c.type);
        EXPECT_EQ(count, c.count);
        ASSERT_EQ(out.size(), c.pieces);
        double counted = 0;
        for (int i = 0; i < count; ++i)
            counted += out.polygonAt(i)->getAera();
        EXPECT_NEAR(counted, c.countedArea, 1e-9);
        if (c.type == CartoKernel::PST_FirstThenRest) {
            EXPECT_NEAR(out.polygonAt(2)->getAera(), 75, 1e-9);
        }
    }
}

TEST(PolygonPlasticDispatch, LineFirstLeadsWithItsPiecesAndSymmetricDifferenceWithTheFirst)
{
    Owned<Polygon> sq = square(0, 0, 10);
    Owned<LineString> across = line({{-5, 5}, {15, 5}});
    OwnedList out;
    IntList counts;
    // With the line as first argument, its three pieces lead and the two faces follow. The count
    // tells where the first group ends.
    PolygonPlastic::polygonPlastic(across.get(), sq.get(), out.list, counts, CartoKernel::PPT_FacesAndLinePieces);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], 3);
    ASSERT_EQ(out.size(), 5u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(out[i]->getGeometryType(), Geometries::GeometryType_LineString);

    Owned<Polygon> a = square(0, 0, 1);
    Owned<Polygon> b = square(5, 5, 1);
    OwnedList pieces;
    // The list still holds the 3 from the previous call, so finding one entry afterwards shows
    // that the old content was replaced. The squares are apart and both survive whole; b is passed
    // first, so the piece around (5.5, 5.5) must lead.
    PolygonPlastic::polygonPlastic(b.get(), a.get(), pieces.list, counts, CartoKernel::PPT_SymDifference);
    ASSERT_EQ(pieces.size(), 2u);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0], 1);
    EXPECT_TRUE(pieces.polygonAt(0)->containPoint(Point(5.5, 5.5)));
}

// The meaning of the index list depends on the split type. For line pieces it holds one piece
// count per input line; for faces it holds, per face, the position of the polygon it came from.
// Callers must read it by the type they asked for.
TEST(PolygonPlasticSplit, ListOfPolygonsByListsGivesMemberPositionsAndLineCounts)
{
    Owned<Polygon> left = square(0, 0, 10);
    Owned<Polygon> right = square(20, 0, 10);
    Owned<LineString> first = line({{-5, 5}, {35, 5}});   // crosses both squares
    Owned<LineString> second = line({{5, -5}, {5, 15}});  // crosses the left one
    Owned<LineString> point = line({{50, 50}});            // makes no arc
    PolygonPlastic::GeometryList polygons, lines;
    polygons.push_back(left.get());
    polygons.push_back(right.get());
    lines.push_back(first.get());
    lines.push_back(second.get());

    OwnedList out;
    IntList indexes;
    // The first line breaks at x = 0, 5, 10, 20 and 30, which gives six pieces. The second breaks
    // at y = 0, 5 and 10, which gives four. The lines therefore cut each other as well as being
    // cut by the rings.
    PolygonPlastic::splitPolygon(polygons, lines, out.list, indexes, CartoKernel::PPLS_LinePieces);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0], 6);  // split by four ring sides and the second line
    EXPECT_EQ(indexes[1], 4);  // split by two ring sides and the first line
    EXPECT_EQ(out.size(), 10u);
    // The rings take part in the cutting but must not appear among the pieces.
    EXPECT_EQ(countOfType(out, Geometries::GeometryType_LinearRing), 0u);

    // Both lists are emptied before each further call, so that the sizes checked below belong to
    // that call alone.
    out.clear();
    indexes.clear();
    // Both lines cross the left square and make four faces; one crosses the right square and makes
    // two. Hence position 0 occurs four times among the six entries.
    PolygonPlastic::splitPolygon(polygons, lines, out.list, indexes, CartoKernel::PPLS_Faces);
    ASSERT_EQ(out.size(), 6u);
    ASSERT_EQ(indexes.size(), 6u);
    EXPECT_NEAR(faceArea(out), 200, 1e-9);
    EXPECT_EQ(std::count(indexes.begin(), indexes.end(), 0), 4);

    // A line that makes no arc counts 0 and shifts nothing; no line at all
    // gives no ring piece.
    PolygonPlastic::GeometryList withPoint;
    // The degenerate line stands first on purpose: if it were left out of the counts, the 3 of the
    // second line would move into its place. That line is now cut just at y = 0 and y = 10, since
    // the crossing line is gone.
    withPoint.push_back(point.get());
    withPoint.push_back(second.get());
    out.clear();
    indexes.clear();
    PolygonPlastic::splitPolygon(polygons, withPoint, out.list, indexes, CartoKernel::PPLS_LinePieces);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(indexes[0], 0);
    EXPECT_EQ(indexes[1], 3);
    PolygonPlastic::GeometryList none;
    out.clear();
    indexes.clear();
    PolygonPlastic::splitPolygon(polygons, none, out.list, indexes, CartoKernel::PPLS_LinePieces);
    EXPECT_EQ(out.size(), 0u);
    EXPECT_TRUE(indexes.empty());

    out.clear();
    indexes.clear();
    // Nine entries come back: six face positions, two line counts and a closing entry that holds
    // the number of faces. With it a caller can tell faces from line pieces in the output.
    PolygonPlastic::splitPolygon(polygons, lines, out.list, indexes, CartoKernel::PPLS_FacesThenLines);
    ASSERT_EQ(indexes.size(), 6u + 2u + 1u);
    EXPECT_EQ(indexes.back(), 6);
}

// The list form differs from the split of a single pair: PST_Second gives no faces here, where the
// pair form gives two. PST_FirstThenRest returns the first square in two pieces, 100, and the rest
// of the second, 75, together 175. There is one index per face.
TEST(PolygonPlasticSplit, ListOfPolygonsByPolygons)
{
    Owned<Polygon> a = square(0, 0, 10);
    Owned<Polygon> b = square(5, 5, 10);
    PolygonPlastic::GeometryList first, second;
    first.push_back(a.get());
    second.push_back(b.get());
    struct Case {
        CartoKernel::PolygonSplitType type;
        std::size_t faces;
        double area;
    };
    const Case cases[] = {{CartoKernel::PST_First, 2, 100}, {CartoKernel::PST_Second, 0, 0},
                          {CartoKernel::PST_FirstThenRest, 3, 175}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        OwnedList out;
        IntList indexes;
        PolygonPlastic::splitPolygon(first, second, out.list, indexes, c.type);
        EXPECT_EQ(out.size(), c.faces);
        EXPECT_EQ(indexes.size(), c.faces);
        EXPECT_NEAR(faceArea(out), c.area, 1e-9);
    }
}

TEST(PolygonPlasticPoints, InsideThenOutside)
{
    Owned<Polygon> sq = square(0, 0, 10);
    OwnedList out;
    // No point is inside, and the empty inside group is left out instead of being returned as an
    // empty multi-point. The first member can therefore be the outside group, so the size has to
    // be looked at before the first member is taken as the inside one.
    PolygonPlastic::polygonSplitPoints(points({{20, 20}, {-1, 5}}), sq.get(), out.list);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(static_cast<const Geometries::MultiPoint*>(out[0])->getCount(), 2u);
    out.clear();
    // The inside point is given last but its group comes out first.
    PolygonPlastic::polygonSplitPoints(points({{20, 20}, {5, 5}}), sq.get(), out.list);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_TRUE(static_cast<const Geometries::MultiPoint*>(out[0])->getPoint(0) == Point(5, 5));
}

TEST(PolygonPlasticClip, UndividedPolygonComesBackOnceAndThePieceUnderThePointGoes)
{
    Owned<Polygon> sq = square(0, 0, 10);
    Owned<LineString> across = line({{-5, 5}, {15, 5}});
    Owned<LineString> away = line({{20, 0}, {20, 10}});
    OwnedList out;
    // The point lies inside the square, yet nothing is removed because the line does not divide
    // it. Without this rule a missed cut would delete the whole polygon.
    PolygonPlastic::clipPolygon(sq.get(), away.get(), Point(5, 2), out.list);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out.polygonAt(0)->getAera(), 100, 1e-9);
    out.clear();
    // The cut at y = 5 makes two halves. The lower one holds (5,2) and is dropped, so the one that
    // remains must contain (5,8).
    PolygonPlastic::clipPolygon(sq.get(), across.get(), Point(5, 2), out.list);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out.polygonAt(0)->containPoint(Point(5, 8)));
}

TEST(PolygonPlasticSmashAndOffset, MembersAndOffsets)
{
    Geometries::MultiPolygon* multi = GeometryFactory::createMultiPolygon();
    multi->addPolygon(square(0, 0, 1).release(), true);
    multi->addPolygon(square(5, 5, 1).release(), true);
    Owned<> owned(multi);
    OwnedList out;
    PolygonPlastic::polygonPlastic(multi, out.list, CartoKernel::PPT_Smash);
    EXPECT_EQ(out.size(), 2u);

    Geometries::GeoVectorT<Polygon*> none;
    EXPECT_EQ(PolygonPlastic::parallelPolygon(none, 1, Algorithm::PolygonSetOperator::Miter,
                                              Algorithm::PolygonSetOperator::ClosedPolygon),
              nullptr);
    Owned<Polygon> sq = square(0, 0, 10);
    // Growing by 1 on every side gives a square of side 12, area 144. The figure depends on mitred
    // corners: rounded ones would give about 143.14, well outside the tolerance.
    Owned<> grown(PolygonPlastic::parallelPolygon(sq.get(), 1, Algorithm::PolygonSetOperator::Miter,
                                                  Algorithm::PolygonSetOperator::ClosedPolygon));
    ASSERT_NE(grown, nullptr);
    ASSERT_EQ(grown->getGeometryType(), Geometries::GeometryType_Polygon);
    EXPECT_NEAR(static_cast<const Polygon*>(grown.get())->getAera(), 144, 1e-6);
}

} // namespace
