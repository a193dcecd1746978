// A stretch of a polygon ring replaced by a reference line: the refusals,
// the side bits, the stretch chosen, restrict points as attach points and as
// stops of the smoothing, and the blended joints.

#include <RefineKernel/EntityBuild/PolygonBoundaryReplace.h>

#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using GeosBridge::GeometryAlgo;

// Runs PolygonBoundaryReplace on a 10 by 10 square, with or without a hole, and checks the polygon
// it returns by area, validity and ring vertices. Polygons and lines are parsed from WKT into
// owning pointers, and the replacer works on the raw pointers, so these owners must live as long
// as it runs. A run takes the polygon and the line first, then mode, tolerances and restrict
// points, then process, whose result is read from the replacer. The line is passed as non-const
// because process may shorten it in place. Further tests cover blended joints, the static
// smoothing function, and how copies, reset and clear treat inputs and results.
typedef std::unique_ptr<Geometry, Geometries::GeometryDestroyer> ReplaceGeometryPtr;

// Parses the text into an owned geometry; a failed parse is reported together with the WKT that
// caused it.
ReplaceGeometryPtr replaceWkt(const char* wkt)
{
    ReplaceGeometryPtr geometry(GeometryAlgo::geometryFromWKT(wkt));
    EXPECT_TRUE(geometry) << wkt;
    return geometry;
}

// Compares against the vertices of the outer ring within 1e-9, not against its edges. For the
// plain square, (0, 5) lies on the boundary but is not found, so a hit proves that the point is a
// vertex of the ring.
bool replaceRingHas(const Polygon* polygon, const Point& p)
{
    for (const Point& q : polygon->getExteriorRing()->getPoints()) {
        if (Point::Equal(p, q, 1e-9))
            return true;
    }
    return false;
}

// Area 100, with the ring starting at (0, 0). That start matters for the case whose stretch runs
// across the first vertex.
const char* const kReplaceSquare = "POLYGON((0 0, 10 0, 10 10, 0 10, 0 0))";
// The same square less a hole of area 4, so an untouched polygon has area 96.
const char* const kReplaceHoled = "POLYGON((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4))";
// From (0, 8) into the square to (3, 5) and back to (0, 2).
const char* const kReplaceDent = "LINESTRING(0 8, 3 5, 0 2)";

// One row of the table. A refused replacement still has an expected area, because process then
// returns false but the replacer offers the unchanged polygon.
struct ReplaceCase {
    const char* name;
    const char* polygon;
    const char* line;
    // Side bits: 0x1 accepts the replacement with the old ring points left of the line, 0x2 with
    // them right of it, and 0 does not restrict the side. Left and right follow the line's own
    // direction, so reversing the line swaps them.
    unsigned char mode;
    double lengthEpsilon;
    // How far a free line end may lie from the point it is attached to. The rows with a free end
    // use 1.5, the others 0.
    double bufferEpsilon;
    std::vector<Point> restrictPoints;
    bool result;
    double area;
    // Points that must be vertices of the resulting outer ring; the next list holds points that
    // must not be.
    std::vector<Point> kept;
    std::vector<Point> gone;
};

TEST(PolygonBoundaryReplaceTest, StretchReplacedOrRefused)
{
    // The areas follow from the piece cut off. The dent (0, 8), (3, 5), (0, 2) is a triangle with
    // base 6 and height 3, so 100 - 9 = 91. Across the ring's start, the piece (0, 0), (5, 0), (1,
    // 1), (0, 3) has area 4, leaving 96. The free start (0.5, 9) attached to (0, 9) cuts off 11.5.
    // With the restrict point (0, 10), about 1.12 away and so within 1.5, it cuts off 11.75,
    // although (0, 9) is nearer. The line too long for its gap measures 12 over a gap of 2.
    const ReplaceCase cases[] = {
        {"closed line", kReplaceSquare, "LINESTRING(1 1, 2 1, 2 2, 1 1)", 0, 0, 0, {}, true, 100, {}, {}},
        {"ends nearest to two rings", kReplaceHoled, "LINESTRING(0.5 5, 2 5, 4.5 5)", 0, 0, 0, {}, false, 96, {},
         {}},
        {"line too long for its gap", kReplaceSquare, "LINESTRING(0 4, 5 4, 5 6, 0 6)", 0, 0, 0, {}, false, 100,
         {}, {Point(5, 4)}},
        {"stretch between the attach points", kReplaceSquare, kReplaceDent, 0, 0, 0, {}, true, 91,
         {Point(3, 5), Point(0, 10), Point(0, 0)}, {}},
        {"left only, ring point right of the line", kReplaceSquare, "LINESTRING(0 8, 3 5, 0 2)", 0x1, 0, 0, {},
         false, 100, {}, {Point(3, 5)}},
        {"left only, ring point left of it", kReplaceSquare, "LINESTRING(0 2, 3 5, 0 8)", 0x1, 0, 0, {}, true, 91,
         {Point(3, 5)}, {}},
        {"right only, ring point left of the line", kReplaceSquare, "LINESTRING(0 2, 3 5, 0 8)", 0x2, 0, 0, {},
         false, 100, {}, {Point(3, 5)}},
        // The new ring would cross itself: refused, the ring as it was.
        {"line crossing itself", kReplaceSquare, "LINESTRING(0 8, 6 2, 6 6, 0 2)", 0, 0, 0, {}, false, 100, {},
         {Point(6, 6)}},
        // f and e straddle the ring's first vertex: the other stretch.
        {"stretch across the ring's start", kReplaceSquare, "LINESTRING(5 0, 1 1, 0 3)", 0, 0, 0, {}, true, 96,
         {Point(1, 1), Point(10, 10)}, {Point(0, 0)}},
        {"free end attached to its nearest ring point", kReplaceSquare, "LINESTRING(0.5 9, 3 5, 0 2)", 0, 0, 1.5,
         {}, true, 100 - 11.5, {Point(0, 9), Point(0, 10)}, {}},
        {"free end attached to a restrict point on a ring vertex", kReplaceSquare, "LINESTRING(0.5 9, 3 5, 0 2)",
         0, 0, 1.5, {Point(0, 10)}, true, 100 - 11.75, {Point(0, 10)}, {Point(0, 9)}},
        {"restrict point off the ring is no attach point", kReplaceSquare, "LINESTRING(0.5 9, 3 5, 0 2)", 0, 0,
         1.5, {Point(0.2, 9.9)}, true, 100 - 11.5, {Point(0, 9)}, {Point(0.2, 9.9)}},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceGeometryPtr polygon = replaceWkt(c.polygon);
        ReplaceGeometryPtr line = replaceWkt(c.line);
        // A new replacer per case, so restrict points added for one row cannot reach the next.
        PolygonBoundaryReplace replacer;
        replacer.setReplacePolygon(static_cast<const Polygon*>(polygon.get()));
        replacer.setRefLineString(static_cast<LineString*>(line.get()));
        replacer.setProcessMode(c.mode);
        replacer.setLengthEpsilon(c.lengthEpsilon);
        replacer.setBufferEpsilon(c.bufferEpsilon);
        for (const Point& p : c.restrictPoints)
            replacer.addRestrictPoint(p);
        EXPECT_EQ(replacer.process(), c.result);
        const Polygon* result = replacer.getBoundaryReplacePolygon();
        // Holds for refused cases too: false from process does not mean there is no polygon to
        // read.
        ASSERT_NE(result, nullptr);
        EXPECT_NEAR(GeometryAlgo::getArea(result), c.area, 1e-9);
        EXPECT_EQ(GeometryAlgo::isValid(result), 1);
        for (const Point& p : c.kept)
            EXPECT_TRUE(replaceRingHas(result, p)) << p.getX() << " " << p.getY();
        for (const Point& p : c.gone)
            EXPECT_FALSE(replaceRingHas(result, p)) << p.getX() << " " << p.getY();
    }
}

TEST(PolygonBoundaryReplaceTest, BrokenTwoVertexLineIsForgotten)
{
    // The line starts on the ring and ends 5 inside it, well beyond the length tolerance of 1.
    // With two vertices, dropping the broken end would leave no line.
    ReplaceGeometryPtr polygon = replaceWkt(kReplaceSquare);
    ReplaceGeometryPtr line = replaceWkt("LINESTRING(0 5, 5 5)");
    PolygonBoundaryReplace replacer;
    replacer.setReplacePolygon(static_cast<const Polygon*>(polygon.get()));
    replacer.setRefLineString(static_cast<LineString*>(line.get()));
    replacer.setLengthEpsilon(1.0);
    EXPECT_FALSE(replacer.process());
    // Forgotten: the next run has no line and returns the polygon.
    EXPECT_TRUE(replacer.process());
    EXPECT_TRUE(GeometryAlgo::equals(replacer.getBoundaryReplacePolygon(), polygon.get()));
    // Forgetting the line concerns the replacer; the caller's line keeps both vertices.
    EXPECT_EQ(static_cast<const LineString*>(line.get())->getPointsCount(), 2u);
}

TEST(PolygonBoundaryReplaceTest, BrokenEndsAreTrimmed)
{
    // The line overhangs the ring at both ends, its outer vertices 2 from
    // the ring.
    ReplaceGeometryPtr polygon = replaceWkt(kReplaceSquare);
    ReplaceGeometryPtr line = replaceWkt("LINESTRING(-2 8, 1 8.5, 3 5, 1 1.5, -2 2)");
    PolygonBoundaryReplace replacer;
    replacer.setReplacePolygon(static_cast<const Polygon*>(polygon.get()));
    replacer.setRefLineString(static_cast<LineString*>(line.get()));
    // With a tolerance of 1.5, the outer vertices at distance 2 are dropped, while (1, 8.5) and
    // (1, 1.5), at distance 1, stay and become the new ends.
    replacer.setLengthEpsilon(1.5);
    EXPECT_TRUE(replacer.process());
    // Reads the caller's own line: trimming changes it in place, from five vertices to three.
    const auto* trimmed = static_cast<const LineString*>(line.get());
    ASSERT_EQ(trimmed->getPointsCount(), 3u);
    EXPECT_EQ(trimmed->getStart(), Point(1, 8.5));
    EXPECT_EQ(trimmed->getEnd(), Point(1, 1.5));
    EXPECT_EQ(GeometryAlgo::isValid(replacer.getBoundaryReplacePolygon()), 1);
    EXPECT_FALSE(replaceRingHas(replacer.getBoundaryReplacePolygon(), Point(-2, 8)));
}

// One row of the joint test. The restrict points sit on the line's ends and stop the blending
// there, so the flags state which ends may still change.
struct ReplaceSmoothCase {
    const char* name;
    std::vector<Point> restrictPoints;
    double smoothLength;
    // R's vertices next to its ends: kept where that end is not blended.
    bool startBlended;
    bool endBlended;
};

// The line is about 8.49 long. Its second vertex lies about 0.71 from the start and the tip (3, 5)
// about 4.24, so a smooth length of 1.5 swallows the vertices next to the ends and leaves the tip.
// A length of 20 exceeds the whole line.
TEST(PolygonBoundaryReplaceTest, JointsBlendIntoTheOldBoundary)
{
    const ReplaceSmoothCase cases[] = {
        {"both ends free", {}, 1.5, true, true},
        {"restrict point at the start", {Point(0, 8)}, 1.5, false, true},
        {"restrict point at the end", {Point(0, 2)}, 1.5, true, false},
        {"restrict points at both ends", {Point(0, 8), Point(0, 2)}, 1.5, false, false},
        // One free end and a transition as long as the line: no blend.
        {"single free end, smooth length beyond the line", {Point(0, 8)}, 20.0, false, false},
    };
    for (const ReplaceSmoothCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReplaceGeometryPtr polygon = replaceWkt(kReplaceSquare);
        ReplaceGeometryPtr line = replaceWkt("LINESTRING(0 8, 0.5 7.5, 3 5, 0.5 2.5, 0 2)");
        PolygonBoundaryReplace replacer;
        replacer.setReplacePolygon(static_cast<const Polygon*>(polygon.get()));
        replacer.setRefLineString(static_cast<LineString*>(line.get()));
        replacer.setProcessMode(PolygonBoundaryReplace::kSmoothJoints);
        replacer.setSmoothLengthEpsilon(c.smoothLength);
        replacer.setSmoothPointCount(3);
        for (const Point& p : c.restrictPoints)
            replacer.addRestrictPoint(p);
        EXPECT_TRUE(replacer.process());
        const Polygon* result = replacer.getBoundaryReplacePolygon();
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(GeometryAlgo::isValid(result), 1);
        EXPECT_TRUE(replaceRingHas(result, Point(3, 5)));
        // A blended end loses its neighbouring vertex to the transition points, an unblended one
        // keeps it, so presence must be the opposite of the flag.
        EXPECT_EQ(replaceRingHas(result, Point(0.5, 7.5)), !c.startBlended);
        EXPECT_EQ(replaceRingHas(result, Point(0.5, 2.5)), !c.endBlended);
        // The joints themselves stay ring vertices whether or not the line is blended there.
        EXPECT_TRUE(replaceRingHas(result, Point(0, 8)));
        EXPECT_TRUE(replaceRingHas(result, Point(0, 2)));
    }
}

// A null line, a zero smooth length, a zero point count and no end to blend are each refused, and
// the output pointer stays null throughout.
TEST(PolygonBoundaryReplaceTest, SmoothingRefusals)
{
    ReplaceGeometryPtr line = replaceWkt("LINESTRING(0 8, 3 5, 0 2)");
    ReplaceGeometryPtr stretch = replaceWkt("LINESTRING(0 8, 0 2)");
    auto* r = static_cast<LineString*>(line.get());
    auto* s = static_cast<LineString*>(stretch.get());
    LineString* out = nullptr;
    EXPECT_FALSE(PolygonBoundaryReplace::smoothLineString(nullptr, s, true, true, 1, 3, out, 1e-3, 1e-6));
    EXPECT_FALSE(PolygonBoundaryReplace::smoothLineString(r, s, true, true, 0, 3, out, 1e-3, 1e-6));
    EXPECT_FALSE(PolygonBoundaryReplace::smoothLineString(r, s, true, true, 1, 0, out, 1e-3, 1e-6));
    EXPECT_FALSE(PolygonBoundaryReplace::smoothLineString(r, s, false, false, 1, 3, out, 1e-3, 1e-6));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(PolygonBoundaryReplace::smoothLineString(r, s, true, true, 1, 3, out, 1e-3, 1e-6));
    // The smoothed line is a new geometry that belongs to the caller, so it is put into an owning
    // pointer at once.
    ReplaceGeometryPtr owned(out);
    EXPECT_EQ(out->getStart(), Point(0, 8));
    EXPECT_EQ(out->getEnd(), Point(0, 2));
    // Start, three transition points, the tip (3, 5), three more transition points and the end:
    // nine vertices. The tip survives because it lies about 4.24 from either end, beyond the
    // smooth length of 1.
    EXPECT_EQ(out->getPointsCount(), 1u + 3u + 1u + 3u + 1u);
}

TEST(PolygonBoundaryReplaceTest, ResultsAndCopies)
{
    ReplaceGeometryPtr polygon = replaceWkt(kReplaceSquare);
    ReplaceGeometryPtr line = replaceWkt(kReplaceDent);
    PolygonBoundaryReplace replacer;
    // Without a polygon, process fails and there is no result. With a polygon but no line, as
    // below, it succeeds.
    EXPECT_FALSE(replacer.process());
    EXPECT_EQ(replacer.getBoundaryReplacePolygon(), nullptr);
    replacer.setReplacePolygon(static_cast<const Polygon*>(polygon.get()));
    EXPECT_TRUE(replacer.process());
    replacer.setRefLineString(static_cast<LineString*>(line.get()));
    // The restrict point coincides with the line's end, so the attach points and the area of 91
    // are those of the plain dent.
    replacer.addRestrictPoint(Point(0, 2));
    EXPECT_TRUE(replacer.process());
    EXPECT_NEAR(GeometryAlgo::getArea(replacer.getBoundaryReplacePolygon()), 91.0, 1e-9);

    // The copy has its own restrict points and no result.
    PolygonBoundaryReplace* copy = new PolygonBoundaryReplace(replacer);
    EXPECT_EQ(copy->getBoundaryReplacePolygon(), nullptr);
    // Resetting the source before the copy runs shows that the copy does not depend on it: it
    // still holds the polygon, the line and the restrict point.
    replacer.reset();
    EXPECT_EQ(replacer.getBoundaryReplacePolygon(), nullptr);
    EXPECT_TRUE(copy->process());
    EXPECT_NEAR(GeometryAlgo::getArea(copy->getBoundaryReplacePolygon()), 91.0, 1e-9);
    PolygonBoundaryReplace assigned;
    assigned = *copy;
    // The copy is destroyed before the assigned object runs, so that object has to work from its
    // own state.
    PolygonBoundaryReplace::destroy(copy);
    EXPECT_EQ(copy, nullptr);
    EXPECT_TRUE(assigned.process());
    EXPECT_NEAR(GeometryAlgo::getArea(assigned.getBoundaryReplacePolygon()), 91.0, 1e-9);
    // After clear, the object behaves like a new one: no result, and process fails for want of a
    // polygon.
    assigned.clear();
    EXPECT_EQ(assigned.getBoundaryReplacePolygon(), nullptr);
    EXPECT_FALSE(assigned.process());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
