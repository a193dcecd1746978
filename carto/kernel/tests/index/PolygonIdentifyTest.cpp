/*
 * Checks three services for polygons: pairing points or shapes with the polygon that holds them,
 * linking lines that run into a polygon to a common centre, and testing a relation between two
 * geometries chosen by number. Inputs are parsed from text and owned by GeometryPtr, while the
 * lists passed to the calls carry raw pointers, so the owners must outlive the calls. Pairs refer
 * to geometries by their position in those lists. Link lines are created by the call and appended
 * to a list that the test must destroy, which Links does.
 */
#include <CartoKernel/index/PolygonIdentify.h>

#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include "repair/RepairTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonIdentify;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using RepairTest::GeometryPtr;
using RepairTest::wkt;

typedef PolygonIdentify::GeometryList List;

// Pairs come as one flat run of integers: the position of a point, then the position of its
// polygon or -1 if none holds it. A plain vector can be compared with a literal list.
std::vector<int> pairsOf(const PolygonIdentify::PairList& pairs)
{
    return std::vector<int>(pairs.begin(), pairs.end());
}

// Owns the links a call appends.
struct Links {
    ~Links()
    {
        for (LineString* line : list)
            Geometries::GeometryFactory::destoryGeometry(line);
    }
    // (centre, end) of each link.
    std::vector<std::pair<Point, Point> > ends() const
    {
        // Links keep the order in which the call appended them, and the tests rely on that order.
        std::vector<std::pair<Point, Point> > out;
        for (const LineString* line : list)
            out.emplace_back(line->getStart(), line->getEnd());
        return out;
    }
    PolygonIdentify::LineList list;
};

TEST(PolygonIdentify, PairsPointsWithHoldingPolygons)
{
    // An L-shaped polygon whose envelope holds a point outside it, and two
    // overlapping squares.
    const GeometryPtr ell = wkt("POLYGON((0 0, 10 0, 10 2, 2 2, 2 10, 0 10, 0 0))");
    const GeometryPtr first = wkt("POLYGON((20 0, 30 0, 30 10, 20 10, 20 0))");
    const GeometryPtr second = wkt("POLYGON((25 0, 35 0, 35 10, 25 10, 25 0))");
    const GeometryPtr inEll = wkt("POINT(1 5)");
    const GeometryPtr inEnvelopeOnly = wkt("POINT(6 6)");
    const GeometryPtr nowhere = wkt("POINT(100 100)");
    const GeometryPtr inBoth = wkt("POINT(27 5)");
    const GeometryPtr multi = wkt("MULTIPOINT((6 6), (32 5))");
    const GeometryPtr line = wkt("LINESTRING(1 1, 1 2)");
    // Positions count the null too: the L is 0, the null 1, and the squares 2 and 3.
    List polygons;
    polygons.push_back(ell.get());
    polygons.push_back(nullptr);
    polygons.push_back(first.get());
    polygons.push_back(second.get());
    List points;
    // Positions 0 to 6, again with the null counted. The multipoint at 4 has (6, 6) in no polygon
    // and (32, 5) in the second square alone, so one member inside is enough for the pair 4, 3.
    // The line at 5 lies inside the L but is no point and gets -1.
    for (Geometry* g : {inEll.get(), inEnvelopeOnly.get(), nowhere.get(), static_cast<Geometry*>(nullptr),
                        multi.get(), line.get(), inBoth.get()})
        points.push_back(g);
    PolygonIdentify::PairList pairs;
    // A leftover value: the seven inputs must give exactly 14 numbers, so the call has to replace
    // the list and not append to it.
    pairs.push_back(42);
    PolygonIdentify::polygonIdentifyInteriorPoint(points, polygons, pairs);
    const std::vector<int> found = pairsOf(pairs);
    ASSERT_EQ(found.size(), 14u);
    // The last pair is left out here because its polygon depends on the order in which the index
    // returns hits.
    EXPECT_EQ(std::vector<int>(found.begin(), found.begin() + 12),
              (std::vector<int>{0, 0, 1, -1, 2, -1, 3, -1, 4, 3, 5, -1}));
    // In both squares: the first the index returns, one of the two.
    EXPECT_EQ(found[12], 6);
    EXPECT_TRUE(found[13] == 2 || found[13] == 3);

    // Polygons matched through interior points: each square with itself.
    List shapes;
    // The L finds itself at position 0. The line gets -1 although it lies within the L, so a shape
    // without an area is not matched.
    shapes.push_back(ell.get());
    shapes.push_back(line.get());
    PolygonIdentify::polygonIdentifyPolygon(shapes, polygons, pairs);
    EXPECT_EQ(pairsOf(pairs), (std::vector<int>{0, 0, 1, -1}));
}

TEST(PolygonIdentify, LinksLinesRunningIntoAPolygon)
{
    const GeometryPtr square = wkt("POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))");
    const Polygon* polygon = static_cast<const Polygon*>(square.get());

    // Three lines ending inside: links from the mean of their ends.
    {
        const GeometryPtr a = wkt("LINESTRING(-5 2, 2 2)");
        const GeometryPtr b = wkt("LINESTRING(15 2, 8 2)");
        const GeometryPtr c = wkt("LINESTRING(5 20, 5 8)");
        List lines;
        for (Geometry* g : {a.get(), b.get(), c.get()})
            lines.push_back(g);
        Links links;
        PolygonIdentify::linkLinesInPolygon(polygon, lines, links.list, false);
        // The ends inside are (2, 2), (8, 2) and (5, 8): x is (2 + 8 + 5) / 3 = 5 and y is (2 + 2
        // + 8) / 3 = 4. The outer ends play no part in the mean.
        const Point centre(5, 4);
        EXPECT_EQ(links.ends(), (std::vector<std::pair<Point, Point> >{
                                    {centre, Point(2, 2)}, {centre, Point(8, 2)}, {centre, Point(5, 8)}}));
    }
    // A line crossing from side to side is linked at the middle of its
    // inner part; a line entering twice gives two parts, or one with
    // first-part-only; a line that misses gives nothing.
    {
        const GeometryPtr across = wkt("LINESTRING(-5 4, 15 4)");
        // Enters at (2, 0), leaves at (10, 5), comes back at (10, 2) and leaves at (8, 0), which
        // makes two separate inner parts.
        const GeometryPtr twice = wkt("LINESTRING(2 -5, 2 5, 12 5, 12 2, 8 2, 8 -5)");
        const GeometryPtr missing = wkt("LINESTRING(20 20, 30 30)");
        List lines;
        lines.push_back(across.get());
        Links single;
        PolygonIdentify::linkLinesInPolygon(polygon, lines, single.list, false);
        ASSERT_EQ(single.list.size(), 1u);
        // The part inside runs from x 0 to 10 at y 4, so its middle is (5, 4).
        EXPECT_EQ(single.list[0]->getEnd(), Point(5, 4));

        lines.clear();
        lines.push_back(twice.get());
        // Passed together with the line that enters twice: the count of two below also shows that
        // a line outside adds no link.
        lines.push_back(missing.get());
        Links all;
        PolygonIdentify::linkLinesInPolygon(polygon, lines, all.list, false);
        EXPECT_EQ(all.list.size(), 2u);
        Links firstOnly;
        // The last argument limits a line to its first inner part, so the same input now gives one
        // link.
        PolygonIdentify::linkLinesInPolygon(polygon, lines, firstOnly.list, true);
        EXPECT_EQ(firstOnly.list.size(), 1u);

        lines.clear();
        lines.push_back(missing.get());
        Links none;
        PolygonIdentify::linkLinesInPolygon(polygon, lines, none.list, false);
        EXPECT_TRUE(none.list.empty());
    }
    // A multipolygon links per member, each with its own centre.
    {
        const GeometryPtr two = wkt("MULTIPOLYGON(((0 0, 10 0, 10 10, 0 10, 0 0)), ((20 0, 30 0, 30 10, 20 10, 20 0)))");
        const GeometryPtr a = wkt("LINESTRING(-5 2, 2 2)");
        const GeometryPtr b = wkt("LINESTRING(35 2, 28 2)");
        List lines;
        lines.push_back(a.get());
        lines.push_back(b.get());
        Links links;
        PolygonIdentify::linkLinesInGeometry(two.get(), lines, links.list, false);
        ASSERT_EQ(links.list.size(), 2u);
        // Each square holds one line end, so its centre is that end itself. A centre shared by
        // both members would be the mean of (2, 2) and (28, 2), which is (15, 2).
        EXPECT_EQ(links.list[0]->getStart(), Point(2, 2));
        EXPECT_EQ(links.list[1]->getStart(), Point(28, 2));
        // A geometry that is not a polygon is accepted and leaves the list empty.
        Links fromLine;
        PolygonIdentify::linkLinesInGeometry(a.get(), lines, fromLine.list, false);
        EXPECT_TRUE(fromLine.list.empty());
    }
}

TEST(PolygonIdentify, RelationByNumber)
{
    const GeometryPtr outer = wkt("POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))");
    const GeometryPtr inner = wkt("POLYGON((2 2, 4 2, 4 4, 2 4, 2 2))");
    const GeometryPtr rim = wkt("POLYGON((0 0, 4 0, 4 4, 0 4, 0 0))");
    const GeometryPtr beside = wkt("POLYGON((10 0, 12 0, 12 2, 10 2, 10 0))");
    // The order of the two geometries matters: 0 is asked with the outer square first, 7 and 9
    // with the inner one first. The rim square shares part of the outer border and satisfies 7 but
    // not 9, while the inner square lies clear of the border and satisfies both. The neighbour
    // touches the outer square along x 10, and the inner square is apart from it. For the numbers
    // 11 and -1 the answer is false.
    struct Case {
        const Geometry* a;
        const Geometry* b;
        int relation;
        bool holds;
    } cases[] = {
        {outer.get(), inner.get(), 0, true}, {inner.get(), outer.get(), 7, true},
        {inner.get(), outer.get(), 9, true}, {rim.get(), outer.get(), 7, true},
        {rim.get(), outer.get(), 9, false},  {outer.get(), beside.get(), 6, true},
        {inner.get(), beside.get(), 2, true}, {beside.get(), outer.get(), 10, true},
        {outer.get(), outer.get(), 3, true}, {outer.get(), inner.get(), 11, false},
        {outer.get(), inner.get(), -1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PolygonIdentify::cacGeometryRelate(c.a, c.b, c.relation), c.holds) << c.relation;
}

} // namespace
