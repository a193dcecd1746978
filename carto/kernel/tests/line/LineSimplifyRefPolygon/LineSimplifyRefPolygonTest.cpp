// Line simplification against reference geometries: each mode keeps its
// relation, protects the offending stretches or gives the line back
// unchanged, never accepts a self-crossing simplification, and pairs its
// results with the infos of their lines.

#include <CartoKernel/line/LineSimplifyRefPolygon.h>
#include <CartoKernel/line/LineStringSimplifier.h>

#include "support/OwnedGeometry.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineSimplifyRefPolygon;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using KernelTest::OwnedGeometry;

// Empty text gives a null geometry without going to the parser, so the case tables can write ""
// where a case has no in-polygon or no reference. The caller owns what comes back: either an
// OwnedGeometry or the object under test takes it.
Geometry* wkt(const std::string& text)
{
    return text.empty() ? nullptr : GeosBridge::GeometryAlgo::geometryFromWKT(text.c_str());
}

// Null and geometries that are neither a line string nor a ring give an empty vector, so a result
// of the wrong type shows up as a size mismatch against a non-empty model.
std::vector<Point> pointsOf(const Geometry* geometry)
{
    std::vector<Point> out;
    if (geometry != nullptr && (geometry->getGeometryType() == Geometries::GeometryType_LineString ||
                                geometry->getGeometryType() == Geometries::GeometryType_LinearRing))
        for (const Point& p : static_cast<const LineString*>(geometry)->getPoints())
            out.push_back(p);
    return out;
}

// Wavy lines 5 apart whose waves reach into their neighbours' band, so
// that a plain simplification at 4 crosses a neighbour somewhere; owned
// keeps them.
std::vector<const LineString*> wavyLines(int count, std::vector<OwnedGeometry>& owned)
{
    std::vector<const LineString*> lines;
    for (int w = 0; w < count; ++w) {
        Geometries::GeoVectorT<Point> wave;
        for (int i = 0; i <= 200; ++i)
            wave.push_back(Point(i, 5 * w + 3 * std::sin(i * 0.21 + w) + 1.5 * std::sin(i * 0.9)));
        owned.emplace_back(Geometries::GeometryFactory::createLineString(wave));
        // The pointers in lines are borrowed from owned, so the caller must keep owned alive for
        // as long as it uses them.
        lines.push_back(static_cast<const LineString*>(owned.back().get()));
    }
    return lines;
}

void expectSamePoints(const Geometry* actual, const std::string& expected)
{
    OwnedGeometry model(wkt(expected));
    const std::vector<Point> a = pointsOf(actual);
    const std::vector<Point> e = pointsOf(model.get());
    // A fatal assertion leaves this helper but not the calling test. It has to come before the
    // loop, which would otherwise read past the end of e when the actual line has more vertices.
    ASSERT_EQ(a.size(), e.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_TRUE(a[i] == e[i]) << i << ": " << a[i].getX() << " " << a[i].getY();
}

// Runs one line through the object with the given references; the object
// takes the line and the references over.
LineSimplifyRefPolygon& run(LineSimplifyRefPolygon& object, unsigned char mode, const std::string& line,
                            const std::string& inPolygon, const std::string& reference, double epsilon)
{
    object.setSimplifyMode(mode);
    object.setSimplifyEpsilon(epsilon);
    object.addOriginalLine(wkt(line), 1, 1);
    object.setOriginalInPolygon(wkt(inPolygon));
    object.setOriginalPolygon(wkt(reference));
    // This can't be an ASSERT, because fatal assertions need a function that returns void. A
    // failed process() is therefore recorded and the caller goes on, which is why the tests check
    // the number of results before they index them.
    EXPECT_TRUE(object.process());
    return object;
}

// The line runs at y = 10 and dips to y = -2 between x = 38 and x = 62, passing under the block,
// which spans x 40 to 60 and y 0 to 30. The dip is 12 deep, so a tolerance of 15 would drop it and
// lead the straight line from (0 10) to (100 10) through the block.
const char* const kAroundCorner =
    "LINESTRING (0 10, 10 10, 20 10, 30 10, 38 10, 38 -2, 50 -2, 62 -2, 62 10, 70 10, 80 10, 90 10, 100 10)";
const char* const kBlock = "POLYGON ((40 0, 60 0, 60 30, 40 30, 40 0))";

} // namespace

TEST(LineSimplifyRefPolygonTest, ModesKeepTheirRelation)
{
    struct Case {
        const char* name;
        unsigned char mode;
        std::string line;
        std::string inPolygon;
        std::string reference;
        double epsilon;
        std::string expected;
    };
    // The vertices leave the line y = 50 by at most 1, so at a tolerance of 2 only the two end
    // points remain unless something protects the others.
    const std::string wavy = "LINESTRING (10 50, 20 51, 30 50, 40 51, 50 50, 60 51, 70 50)";
    const std::string across = "LINESTRING (0 10, 20 10.5, 50 10, 80 10.5, 100 10)";
    const std::string square = "POLYGON ((0 0, 100 0, 100 100, 0 100, 0 0))";
    // In "corner cut" the vertices from (38 10) to (62 10) stay because the shortcut between them
    // meets the block, while those on the straight runs at either side still go. In "both bits"
    // the in-polygon lies far off at (500 500) and the shortcut cuts the block, yet the line goes
    // down to its end points.
    const Case cases[] = {
        {"inside", 0x01, wavy, square, "", 2, "LINESTRING (10 50, 70 50)"},
        {"corner cut", 0x02, kAroundCorner, "", kBlock, 15,
         "LINESTRING (0 10, 38 10, 38 -2, 50 -2, 62 -2, 62 10, 100 10)"},
        // The input itself crosses the block: no protection helps.
        {"still hit", 0x02, across, "", kBlock, 2, across},
        // One of the two conditions always holds.
        {"both bits", 0x03, kAroundCorner, "POLYGON ((500 500, 510 500, 510 510, 500 500))", kBlock, 15,
         "LINESTRING (0 10, 100 10)"},
        // The crossing of the reference line at x = 45 is taken back.
        {"lines", 0x04, kAroundCorner, "", "LINESTRING (45 0, 45 40)", 15,
         "LINESTRING (0 10, 38 10, 38 -2, 50 -2, 62 -2, 62 10, 70 10, 100 10)"},
        // The simplification only touches the reference: there is no part
        // to protect, and the line comes back unchanged.
        {"touches polygon", 0x02, "LINESTRING (0 0, 10 -1, 20 0)", "", "POLYGON ((10 0, 15 5, 5 5, 10 0))", 2,
         "LINESTRING (0 0, 10 -1, 20 0)"},
        {"touches line", 0x04, "LINESTRING (0 0, 10 -1, 20 0)", "", "LINESTRING (5 5, 10 0, 15 5)", 2,
         "LINESTRING (0 0, 10 -1, 20 0)"},
        {"all, polygon", 0x12, kAroundCorner, "", kBlock, 15,
         "LINESTRING (0 10, 38 10, 38 -2, 50 -2, 62 -2, 62 10, 100 10)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new object, so lines and references of one case can't leak into the
        // next.
        LineSimplifyRefPolygon object;
        run(object, c.mode, c.line, c.inPolygon, c.reference, c.epsilon);
        ASSERT_EQ(object.getResultLine().size(), 1u);
        expectSamePoints(object.getResultLine()[0], c.expected);
    }
}

TEST(LineSimplifyRefPolygonTest, ReferencePointsStayOnTheirSide)
{
    // The peak is 5 high, so a tolerance of 6 would flatten the line to y = 0. The reference point
    // (20 3) lies under the peak and would end up above the flat line; (35 -20) is below the line
    // either way and asks for no protection.
    const std::string bump = "LINESTRING (0 0, 10 0, 20 5, 30 0, 40 0)";
    LineSimplifyRefPolygon object;
    run(object, 0x08, bump, "", "MULTIPOINT ((20 3), (35 -20))", 6);
    ASSERT_EQ(object.getResultLine().size(), 1u);
    const std::vector<Point> kept = pointsOf(object.getResultLine()[0]);
    // Fewer than the five input vertices shows that the line was still simplified. Together with
    // the check for the peak this rules out an object that simply hands the input back.
    EXPECT_LT(kept.size(), 5u);
    bool peak = false;
    for (const Point& p : kept)
        peak = peak || p == Point(20, 5);
    EXPECT_TRUE(peak);

    // Without reference points nothing comes back.
    LineSimplifyRefPolygon noPoints;
    // A polygon supplies no reference points for mode 0x08. run() still expects process() to
    // succeed here, so the empty result list is the only sign.
    run(noPoints, 0x08, bump, "", kBlock, 6);
    EXPECT_TRUE(noPoints.getResultLine().empty());
}

TEST(LineSimplifyRefPolygonTest, SelfCrossingSimplificationIsNeverAccepted)
{
    // Douglas-Peucker at 4 drops (0 15) and the line then crosses itself.
    const std::string hook = "LINESTRING (16 12, 3 10, 18 17, 3 18, 0 15, 4 7)";
    {
        // This block proves the premise before the cases rely on it: without (0 15) the last
        // stretch, from (3 18) to (4 7), crosses the one from (3 10) to (18 17) near (3.7 10.3).
        // If the plain simplifier stopped producing that crossing, the cases below would no longer
        // test anything, so the test ends here instead.
        OwnedGeometry line(wkt(hook));
        OwnedGeometry plain(
            CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(line.get(), 4, 3, true, false, false, 1e-9, 1e-11));
        ASSERT_TRUE(Algorithm::GeometryAlgorithm::isLineStringSelfIntersect(static_cast<LineString*>(plain.get()), 1e-9,
                                                                            1e-11, 4, 1e-9));
    }
    struct Case {
        unsigned char mode;
        std::string inPolygon;
        std::string reference;
    };
    // The hook lies within x 0 to 18 and y 7 to 18, while the references start at 100 or beyond
    // and the in-polygon of mode 0x03 encloses it whole. No relation to a reference is at stake,
    // which leaves the self-crossing as the reason to give the line back.
    const std::string far = "POLYGON ((200 200, 210 200, 210 210, 200 200))";
    const Case cases[] = {
        {0x02, "", far},
        {0x03, "POLYGON ((-50 -50, 50 -50, 50 50, -50 50, -50 -50))", far},
        {0x04, "", "LINESTRING (200 0, 200 50)"},
        {0x08, "", "POINT (100 100)"},
        {0x14, "", "LINESTRING (200 0, 200 50)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        LineSimplifyRefPolygon object;
        run(object, c.mode, hook, c.inPolygon, c.reference, 4);
        ASSERT_EQ(object.getResultLine().size(), 1u);
        expectSamePoints(object.getResultLine()[0], hook);
    }
}

TEST(LineSimplifyRefPolygonTest, ResultsKeepTheInfosOfTheirLines)
{
    const std::string wavy = "LINESTRING (10 50, 20 51, 30 50, 40 51, 50 50, 60 51, 70 50)";
    // A one-point line cannot be simplified; a point has no line part but
    // keeps its place, so the line after it keeps its info and tolerance.
    LineSimplifyRefPolygon object;
    object.setSimplifyMode(0x08);
    object.setSimplifyEpsilon(2);
    // The pointers are kept because addSimplifyEpsilon() names a line by the same geometry that
    // was given to addOriginalLine(). The object takes the geometries over, so they must not be
    // freed here.
    Geometry* single = wkt("POINT (5 5)");
    Geometry* line = wkt(wavy);
    Geometries::GeoVectorT<Point> onePoint;
    onePoint.push_back(Point(1, 1));
    object.addOriginalLine(Geometries::GeometryFactory::createLineString(onePoint), 7, 70);
    object.addOriginalLine(single, 8, 80);
    object.addOriginalLine(line, 9, 90);
    object.addSimplifyEpsilon(single, 1000);
    // The common tolerance of 2 would reduce the wavy line to its end points, and so would the
    // 1000 of the point before it. Only its own 0.1, below the offsets of 1, keeps all seven
    // vertices, so a shift by one place would show. The reference point (40 49) lies below the
    // line before and after flattening and protects nothing.
    object.addSimplifyEpsilon(line, 0.1);
    object.setOriginalPolygon(wkt("POINT (40 49)"));
    ASSERT_TRUE(object.process());
    ASSERT_EQ(object.getResultLine().size(), 1u);
    expectSamePoints(object.getResultLine()[0], wavy);
    // The value -5 is neither one of the infos nor the -1 that stands for none, so an output that
    // was left untouched can be told from one that was written.
    int first = -5;
    int second = -5;
    EXPECT_TRUE(object.getResultLineInfo(0, first, second));
    EXPECT_EQ(first, 9);
    EXPECT_EQ(second, 90);
    first = second = -5;
    EXPECT_FALSE(object.getResultLineInfo(1, first, second));
    EXPECT_EQ(first, -5);
    EXPECT_EQ(second, -5);

    // Lines without infos still give results, paired with (-1, -1).
    LineSimplifyRefPolygon bare;
    bare.setSimplifyMode(0x08);
    bare.setSimplifyEpsilon(2);
    // A first info of -1 means that the line has no info. The 0 beside it is not kept either: both
    // values read back as -1.
    bare.addOriginalLine(wkt(wavy), -1, 0);
    bare.setOriginalPolygon(wkt("POINT (40 49)"));
    ASSERT_TRUE(bare.process());
    ASSERT_EQ(bare.getResultLine().size(), 1u);
    EXPECT_TRUE(bare.getResultLineInfo(0, first, second));
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
}

TEST(LineSimplifyRefPolygonTest, ProcessRefusesMismatchedOrEmptyInput)
{
    LineSimplifyRefPolygon object;
    EXPECT_FALSE(object.process());
    object.addOriginalLine(wkt("LINESTRING (0 0, 10 0)"), 1, 1);
    // Two lines with one info between them can't be paired, so process() refuses. Infos for none
    // of the lines are accepted, as the test before this one shows.
    object.addOriginalLine(wkt("LINESTRING (0 5, 10 5)"), -1, 0);
    EXPECT_FALSE(object.process());
    object.reset();
    // A point on its own leaves no line to simplify and is refused, although a point among lines
    // merely keeps its place. The reset() before it makes sure that the refusal isn't due to the
    // earlier mismatch.
    object.addOriginalLine(wkt("POINT (0 0)"), 1, 1);
    EXPECT_FALSE(object.process());
}

TEST(LineSimplifyRefPolygonTest, ReferenceLineIndexesOutsideTheSetAreRefused)
{
    // A choice with an index at or above the set's size is refused whole:
    // the reason names the index and the previous choice stays, so the
    // line is simplified against line 1 as before.
    std::vector<OwnedGeometry> owned;
    const std::vector<const LineString*> lines = wavyLines(2, owned);
    const LineSimplifyRefPolygon::ReferenceLineSet set(lines);
    // The helper sets no references, so the result reflects whatever choice the object already
    // holds. It passes a clone because the object takes its line over while lines[0] still belongs
    // to owned. Anything but a single result gives an empty vector.
    auto simplifyFirst = [&](LineSimplifyRefPolygon& object) {
        object.setSimplifyMode(LineSimplifyRefPolygon::kLines);
        object.setSimplifyEpsilon(4);
        object.addOriginalLine(lines[0]->clone(), 0, 0);
        EXPECT_TRUE(object.process());
        return object.getResultLine().size() == 1 ? pointsOf(object.getResultLine()[0]) : std::vector<Point>();
    };
    LineSimplifyRefPolygon expected;
    ASSERT_TRUE(expected.setReferenceLines(&set, {1}));
    const std::vector<Point> againstLine1 = simplifyFirst(expected);
    LineSimplifyRefPolygon alone;
    ASSERT_FALSE(simplifyFirst(alone) == againstLine1);

    // The set has two lines, so 0 and 1 are the valid indexes. The second case puts the bad index
    // after two valid ones, so a choice that was applied step by step would show, and SIZE_MAX
    // would slip through a check that adds 1 and wraps to 0.
    const struct {
        std::vector<std::size_t> lines;
        std::string index;
    } cases[] = {{{2}, "2"}, {{1, 0, 7}, "7"}, {{SIZE_MAX, 1}, std::to_string(SIZE_MAX)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        LineSimplifyRefPolygon object;
        ASSERT_TRUE(object.setReferenceLines(&set, {1}));
        EXPECT_FALSE(object.setReferenceLines(&set, c.lines));
        // The space after the number makes the whole index match: "index 7 " is not found in
        // "index 70 ".
        EXPECT_NE(object.getLastError().find("index " + c.index + " "), std::string::npos) << object.getLastError();
        EXPECT_TRUE(simplifyFirst(object) == againstLine1);
        // A successful process() leaves the reason of the refused choice readable. It goes away
        // with reset(), or with the next choice that is accepted, as the lines below check.
        EXPECT_FALSE(object.getLastError().empty());
        object.reset();
        EXPECT_TRUE(object.getLastError().empty());
        EXPECT_FALSE(object.setReferenceLines(&set, c.lines));
        EXPECT_TRUE(object.setReferenceLines(&set, {0}));
        EXPECT_TRUE(object.getLastError().empty());
    }
}

TEST(LineSimplifyRefPolygonTest, SharedReferenceLinesGiveTheResultsOfCopies)
{
    // Close wavy lines, each simplified against its neighbours: picked from
    // one shared set, or given as a multi-line of copies, the results are
    // the same, vertex for vertex; reset() forgets the shared choice.
    std::vector<OwnedGeometry> owned;
    const std::vector<const LineString*> lines = wavyLines(5, owned);
    const LineSimplifyRefPolygon::ReferenceLineSet set(lines);
    ASSERT_EQ(set.size(), lines.size());
    // One object serves all the lines in turn, while copies is made anew in each round. A choice
    // or result left over from the previous line would make the two differ.
    LineSimplifyRefPolygon shared;
    bool anyProtected = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::size_t> near;
        for (std::size_t j = i > 0 ? i - 1 : 0; j < std::min(lines.size(), i + 2); ++j)
            if (j != i)
                near.push_back(j);
        LineSimplifyRefPolygon copies;
        Geometries::GeoVectorT<LineString*> references;
        for (std::size_t j : near)
            references.push_back(static_cast<LineString*>(lines[j]->clone()));
        for (LineSimplifyRefPolygon* object : {&copies, &shared}) {
            // The reset has to come before the line and the references are given, since it drops
            // the ones the object holds.
            object->reset();
            object->setSimplifyMode(LineSimplifyRefPolygon::kLines);
            object->setSimplifyEpsilon(4);
            object->addOriginalLine(lines[i]->clone(), static_cast<int>(i), 0);
        }
        copies.setOriginalPolygon(Geometries::GeometryFactory::createMultiLineString(references, true));
        shared.setReferenceLines(&set, near);
        ASSERT_TRUE(copies.process());
        ASSERT_TRUE(shared.process());
        ASSERT_EQ(shared.getResultLine().size(), 1u);
        ASSERT_EQ(copies.getResultLine().size(), 1u);
        const std::vector<Point> a = pointsOf(shared.getResultLine()[0]);
        const std::vector<Point> b = pointsOf(copies.getResultLine()[0]);
        EXPECT_TRUE(a == b) << "line " << i;
        // Somewhere a plain simplification would cross a neighbour.
        OwnedGeometry plain(CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(lines[i], 4, 3, true, false,
                                                                                       false, 1e-9, 1e-11));
        // A vertex count that differs from the plain result means that a reference changed the
        // outcome. Without one such line, two objects that both ignored their references would
        // agree and the test would pass.
        anyProtected = anyProtected || pointsOf(plain.get()).size() != a.size();
    }
    EXPECT_TRUE(anyProtected);
    // After reset() the line stands without references: simplified plainly.
    shared.reset();
    // The tolerance is not given again, yet the line must equal the plain result at 4, so the
    // object still has to simplify at 4 after reset().
    shared.setSimplifyMode(LineSimplifyRefPolygon::kLines);
    shared.addOriginalLine(lines[0]->clone(), 0, 0);
    ASSERT_TRUE(shared.process());
    OwnedGeometry plain(
        CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(lines[0], 4, 3, true, false, false, 1e-9, 1e-11));
    EXPECT_TRUE(pointsOf(shared.getResultLine()[0]) == pointsOf(plain.get()));
}
