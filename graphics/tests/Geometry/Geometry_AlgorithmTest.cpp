/*
 * Checks the static geometry helpers of Geometry_Algorithm and the id generator against values
 * worked out by hand. Most tests run a table of small cases through one loop, with a label or the
 * input coordinates printed on failure. Output arguments are often preset to a marker such as -1
 * or (-5, -5), which shows whether a call wrote to them. Geometries come from the fixture's
 * owners, and the pointers that the helpers hand back point into those geometries, so the owners
 * must outlive them.
 */
#include "GeometryFixture.h"

#include <GraphicsKit/Geometry/GenerateID.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace GeometryFixture;
using GA = Vel::GraphicsKit::Geometry_Algorithm;

namespace {

const double kGaPi = 3.141592653589793;

// The value is a callable, so the helper runs inside the checking loop, next to the label that is
// printed if it fails.
struct GaValueCase {
    std::string what;
    std::function<double()> value;
    double expected;
};

// Works like GaValueCase for helpers that yield a point; helpers with an output argument are
// wrapped in a lambda that returns it.
struct GaPointCase {
    std::string what;
    std::function<Point()> value;
    double x;
    double y;
};

} // namespace

// Scalar results are held to 1e-12, constructed points to 1e-9.
TEST(Geometry_AlgorithmTest, MeasuresAndConstructions)
{
    const Point o(0, 0);
    // Orientation angles run counter-clockwise from the x axis within 0 to 2 pi, so straight down
    // is 3 pi / 2 and not -pi / 2. An offset of 0.0000005 on both axes counts as no direction and
    // gives 0 instead of pi / 4. For cacPtDistToLine the first flag drops the sign and the second
    // takes the root: (1, -2) against the x axis gives -2 with false, true and 4 with true, false.
    // A line of zero length gives the plain distance 3 whether both flags are on or off.
    const std::vector<GaValueCase> values = {
        {"angle up", [] { return GA::cacOrientationAngle(0, 0, 0, 1); }, kGaPi / 2},
        {"angle left", [] { return GA::cacOrientationAngle(0, 0, -1, 0); }, kGaPi},
        {"angle down", [] { return GA::cacOrientationAngle(0, 0, 0, -1); }, 3 * kGaPi / 2},
        {"angle 7pi/4", [] { return GA::cacOrientationAngle(0, 0, 1, -1); }, 7 * kGaPi / 4},
        {"angle 3pi/4", [] { return GA::cacOrientationAngle(0, 0, -1, 1); }, 3 * kGaPi / 4},
        {"angle below tolerance", [] { return GA::cacOrientationAngle(0, 0, 0.0000005, 0.0000005); }, 0},
        {"distance to line, root", [] { return GA::cacPtDistToLine(0, 0, 2, 0, 1, 1, true, true); }, 1},
        {"distance to line, signed right", [] { return GA::cacPtDistToLine(0, 0, 2, 0, 1, -2, false, true); }, -2},
        {"distance to line, squared", [] { return GA::cacPtDistToLine(0, 0, 2, 0, 1, -2, true, false); }, 4},
        {"distance to a point line", [] { return GA::cacPtDistToLine(0, 0, 0, 0, 0, -3, false, false); }, 3},
        {"distance to a point line, root", [] { return GA::cacPtDistToLine(0, 0, 0, 0, 0, -3, true, true); }, 3},
        {"distance beyond the segment is to its line", [] { return GA::cacPtDistToLine(0, 0, 2, 0, 9, 1, true, true); }, 1},
        {"angle at p", [o] { return GA::cacAngle(o, Point(1, 0), Point(0, 1)); }, kGaPi / 2},
        {"angle with a = p", [o] { return GA::cacAngle(o, o, Point(0, 1)); }, kGaPi},
        {"angle of opposite vectors", [] { return GA::cacAngle(Point(1, 0), Point(0, 0), Point(-3, 0), Point(0, 0)); }, kGaPi},
        {"rate along x", [] { return GA::cacPointOnLineRate(Point(0, 0), Point(10, 0), Point(7.5, 0)); }, 0.75},
        {"rate of a point line", [] { return GA::cacPointOnLineRate(Point(1, 1), Point(1, 1), Point(2, 2)); }, -999999},
    };
    for (const GaValueCase& c : values)
        EXPECT_NEAR(c.expected, c.value(), 1e-12) << c.what;

    // The variable hides the fixture function of the same name, hence the qualified call. The line
    // is 20 long with its corner halfway, so rate 0.75 means 15 along it, which is 5 up the second
    // segment at (10, 5).
    auto line = GeometryFixture::line({{0, 0}, {10, 0}, {10, 10}});
    // The lambdas below copy this bare pointer, so the owner has to live until the table has been
    // run.
    const LineString* l = line.get();
    // The point (-999999, -999999) marks a failed construction: a rate above 1, a null line or an
    // end index before the start. A part made of one segment ignores its rate, so 0.3 gives the
    // middle (10, 5) and not (10, 3). cacPointOnLine with false measures onward from the second
    // point: (4, 2) plus half of (4, 2) is (6, 3). The sign of the last cacPPLDN argument picks
    // the side, positive being left of the direction from the second point to the third.
    const std::vector<GaPointCase> points = {
        {"foot on a horizontal line", [] { Point f; GA::cacPrjPoint2Line(Point(0, 1), Point(10, 1), Point(5, 7), f); return f; }, 5, 1},
        {"foot on a vertical line", [] { Point f; GA::cacPrjPoint2Line(Point(2, 0), Point(2, 10), Point(5, 7), f); return f; }, 2, 7},
        {"foot on a slanted line", [] { Point f; GA::cacPrjPoint2Line(Point(0, 0), Point(2, 2), Point(2, 0), f); return f; }, 1, 1},
        {"mirror in a line", [] { Point f; GA::cacSymmetryP2L(Point(0, 0), Point(1, 0), Point(1, 1), f); return f; }, 1, -1},
        {"mirror in a point", [] { Point f; GA::cacSymmetryP2P(Point(1, 2), Point(0, 0), f); return f; }, -1, -2},
        {"line string at 0.75", [l] { return GA::cacPointOnLineString(l, 0.75); }, 10, 5},
        {"line string at 0.5 is the vertex", [l] { return GA::cacPointOnLineString(l, 0.5); }, 10, 0},
        {"line string at 0.25", [l] { return GA::cacPointOnLineString(l, 0.25); }, 5, 0},
        {"line string past its end", [l] { return GA::cacPointOnLineString(l, 1.5); }, -999999, -999999},
        {"no line string", [] { return GA::cacPointOnLineString(nullptr, 0.5); }, -999999, -999999},
        {"part of one segment is its middle", [l] { return GA::cacPointOnPartLineString(l, 1, 2, 0.3); }, 10, 5},
        {"part at 0.75", [l] { return GA::cacPointOnPartLineString(l, 0, 2, 0.75); }, 10, 5},
        {"part with end before start", [l] { return GA::cacPointOnPartLineString(l, 2, 1, 0.5); }, -999999, -999999},
        {"point on line from the first", [] { Point f; GA::cacPointOnLine(Point(0, 0), Point(4, 2), f, 0.5, true); return f; }, 2, 1},
        {"point on line from the second", [] { Point f; GA::cacPointOnLine(Point(0, 0), Point(4, 2), f, 0.5, false); return f; }, 6, 3},
        {"PPLDN left", [] { Point f; GA::cacPPLDN(Point(0, 0), Point(0, 0), Point(1, 0), f, 2); return f; }, 0, 2},
        {"PPLDN right", [] { Point f; GA::cacPPLDN(Point(0, 0), Point(0, 0), Point(1, 0), f, -2); return f; }, 0, -2},
        {"ellipse at 0", [] { return GA::cacPointOnEllipse(Point(0, 0), 2, 1, 0); }, 2, 0},
        {"ellipse at pi/2", [] { return GA::cacPointOnEllipse(Point(0, 0), 2, 1, kGaPi / 2); }, 0, 1},
        {"ellipse at pi", [] { return GA::cacPointOnEllipse(Point(0, 0), 2, 1, kGaPi); }, -2, 0},
    };
    for (const GaPointCase& c : points) {
        // Evaluated once, so both coordinates come from the same call.
        const Point p = c.value();
        EXPECT_NEAR(c.x, p.getX(), 1e-9) << c.what;
        EXPECT_NEAR(c.y, p.getY(), 1e-9) << c.what;
    }
}

// Covers segment crossings, line crossings, the side of a line, boxes and circles, mainly where
// inputs touch, are collinear or have no length.
TEST(Geometry_AlgorithmTest, IntersectionsAndSides)
{
    // The result is 1 for a single meeting point, 2 for a collinear overlap and 0 for none; x and
    // y are what the output point must then hold.
    struct Case {
        Point a, b, c, d;
        int result;
        double x, y;
    };
    // In the second row the segments share the stretch from 5 to 10 on the x axis, which gives 2
    // and the point (10, 0). In the third they are collinear but apart, which gives 0.
    const std::vector<Case> crossings = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, 1, 1, 1},
        {{0, 0}, {10, 0}, {5, 0}, {20, 0}, 2, 10, 0},
        {{0, 0}, {10, 0}, {20, 0}, {30, 0}, 0, 0, 0},
        {{0, 0}, {10, 0}, {5, -5}, {5, 0}, 1, 5, 0}, // touching end wins
        {{0, 0}, {10, 0}, {5, 1}, {5, 2}, 0, 0, 0},
        // Repeated vertices: no point, and above all no NaN point.
        {{3, 3}, {3, 3}, {0, 0}, {6, 6}, 0, 0, 0},
        {{0, 0}, {6, 6}, {3, 3}, {3, 3}, 0, 0, 0},
    };
    for (const Case& c : crossings) {
        // Starts at (0, 0), the value the rows without a meeting point expect afterwards. A NaN
        // would fail the comparisons below, since NaN equals nothing.
        Point out(0, 0);
        EXPECT_EQ(c.result, GA::cacIntersectPoint(c.a, c.b, c.c, c.d, out))
            << c.a.getX() << "," << c.a.getY() << " " << c.c.getX() << "," << c.c.getY();
        EXPECT_DOUBLE_EQ(c.x, out.getX());
        EXPECT_DOUBLE_EQ(c.y, out.getY());
    }

    // Preset away from the failure marker, so the parallel case proves that the marker was written
    // and not just left there.
    Point meet(7, 7);
    EXPECT_FALSE(GA::cacPointOn2Line(Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1), meet));
    EXPECT_EQ(Point(-999999, -999999), meet);
    ASSERT_TRUE(GA::cacPointOn2Line(Point(0, 0), Point(2, 2), Point(0, 2), Point(2, 0), meet));
    EXPECT_NEAR(1, meet.getX(), 1e-12);
    EXPECT_NEAR(1, meet.getY(), 1e-12);
    // A vertical line has no finite slope, so this row catches a solution that divides by the x
    // difference.
    ASSERT_TRUE(GA::cacPointOn2Line(Point(3, -1), Point(3, 5), Point(0, 2), Point(9, 2), meet));
    EXPECT_EQ(Point(3, 2), meet);
    // The endless lines y = x and y = 5 - x do meet, at (2.5, 2.5), but that lies beyond the ends
    // of both segments, so the answer is false.
    EXPECT_FALSE(GA::cacPointOnTwoLine(Point(0, 0), Point(1, 1), Point(5, 0), Point(6, -1), meet));

    // leftRightOn is 1 for left, 2 for right, 3 for strictly between the ends and 0 for the start
    // point or a collinear point outside. along is 1 before a, 2 beyond b and 3 between them,
    // where the start point counts as between.
    struct Side {
        Point p;
        int leftRightOn;
        int along;
    };
    const Point a(0, 0), b(2, 0);
    const std::vector<Side> sides = {
        {{1, 1}, 1, 3}, {{1, -1}, 2, 3}, {{1, 0}, 3, 3}, {{0, 0}, 0, 3}, {{3, 0}, 0, 2}, {{-1, 0}, 0, 1},
    };
    for (const Side& s : sides) {
        EXPECT_EQ(s.leftRightOn, GA::cacLeftRightOn(a, b, s.p)) << s.p.getX() << "," << s.p.getY();
        EXPECT_EQ(s.along, GA::cacPointLeftRightOnLine(a, b, s.p)) << s.p.getX() << "," << s.p.getY();
    }
    EXPECT_EQ(3, GA::cacLeftRightOn(Point(0, 0), Point(0, 4), Point(0, 1)));
    // Inside is 1, on the border 0 and outside -1.
    EXPECT_EQ(1, GA::cacPointInRectangle(Envelope(0, 0, 2, 2), Point(1, 1)));
    EXPECT_EQ(0, GA::cacPointInRectangle(Envelope(0, 0, 2, 2), Point(0, 1)));
    EXPECT_EQ(-1, GA::cacPointInRectangle(Envelope(0, 0, 2, 2), Point(3, 1)));
    // A flat box is widened twice on its flat side.
    EXPECT_EQ(1, GA::cacPointInRectangle(Point(0, 0), Point(4, 0), Point(2, 1.5), 1));
    // With tolerance 1 the flat side reaches 2 in y, so 1.5 is inside and 2.5 is outside.
    EXPECT_EQ(-1, GA::cacPointInRectangle(Point(0, 0), Point(4, 0), Point(2, 2.5), 1));
    // The answer depends on where the foot of the point falls, not on its distance: (2, 9) passes
    // because its foot (2, 0) is between the ends, while (5, 0) fails although it lies on the
    // line's extension.
    EXPECT_TRUE(GA::checkPointOnLine(0, 0, 4, 0, 2, 9));
    EXPECT_FALSE(GA::checkPointOnLine(0, 0, 4, 0, 5, 0));

    GeoVectorT<Point> meeting;
    GA::cacLineSegmentToCircle(Point(0, 0), 1, Point(-2, 0.5), Point(2, 0.5), meeting, 1e-9);
    ASSERT_EQ(2u, meeting.size());
    // The line y = 0.5 cuts the unit circle at x = plus and minus 0.866. The loop asks only that
    // both points lie on the circle, so their order stays free.
    for (const Point& p : meeting)
        EXPECT_NEAR(1, GA::cacPtDist(Point(0, 0), p, true), 1e-12);
    EXPECT_TRUE(GA::cacLineSegmentToCircle(Point(0, 0), 1, Point(-2, 0.5), Point(2, 0.5)));
    EXPECT_FALSE(GA::cacLineSegmentToCircle(Point(0, 0), 1, Point(-2, 1.5), Point(2, 1.5)));
    // A segment wholly inside the circle does not meet the outline, so being within the radius is
    // not enough.
    EXPECT_FALSE(GA::cacLineSegmentToCircle(Point(0, 0), 3, Point(-1, 0), Point(1, 0)));
}

// The first argument is the tolerance. The flag decides whether a closed line that is thinner than
// the tolerance may collapse to two points or must stay closed.
TEST(Geometry_AlgorithmTest, SimplificationKeepsCollapsesAndDrops)
{
    auto square = line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    GA::simplifyLines(1, square.get(), true);
    EXPECT_EQ(5u, square->getPointsCount());

    struct Case {
        bool collapse;
        std::vector<Point> kept;
    };
    // The sliver is 0.5 high against a tolerance of 1. Of its inner vertices (10, 0.5) survives,
    // the one farther from the start. Without collapse the closing (0, 0) stays too, giving three
    // points.
    for (const Case& c : std::vector<Case>{{true, {Point(0, 0), Point(10, 0.5)}},
                                           {false, {Point(0, 0), Point(10, 0.5), Point(0, 0)}}}) {
        auto thin = line({{0, 0}, {10, 0}, {10, 0.5}, {0, 0}});
        GA::simplifyLines(1, thin.get(), c.collapse);
        ASSERT_EQ(c.kept.size(), thin->getPointsCount()) << c.collapse;
        for (std::size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(c.kept[i], thin->getPoint(i)) << c.collapse;
    }

    // A bend beyond the tolerance is kept, one inside it goes; rings of a
    // polygon are simplified in place.
    auto poly = polygon({{0, 0}, {5, 0.2}, {10, 0}, {10, 10}, {5, 12}, {0, 10}, {0, 0}});
    // The vertex (5, 0.2) is 0.2 off its edge and goes, while (5, 12) is 2 off and stays, so seven
    // points become six.
    GA::simplifyLines(1, poly.get(), false);
    EXPECT_EQ(6u, poly->getExteriorRing()->getPointsCount());

    const double xs[] = {1, 1, 1}, ys[] = {2, 2, 2};
    std::int32_t keptCount = -1;
    // A non-null start value that is never dereferenced; it proves that the call itself sets the
    // pointer to null when nothing is kept.
    std::int32_t* kept = reinterpret_cast<std::int32_t*>(&keptCount);
    GA::simplifyLines(1, 3, xs, ys, keptCount, kept);
    EXPECT_EQ(0, keptCount);
    EXPECT_EQ(nullptr, kept);

    // The peaks are 3 high and stay. Vertex 4 at (4, 0) is about 0.88 from the line between (3, 3)
    // and (5, 0.1), inside the tolerance of 1, so its index is the one left out.
    const double zx[] = {0, 1, 2, 3, 4, 5}, zy[] = {0, 3, 0, 3, 0, 0.1};
    GA::simplifyLines(1, 6, zx, zy, keptCount, kept);
    ASSERT_EQ(5, keptCount);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 5}), std::vector<std::int32_t>(kept, kept + keptCount));
    // The caller owns the index array and must free it with the array form. The earlier call left
    // null in kept, so reusing the variable lost no memory.
    delete[] kept;
}

// Covers picking a ring or part by index, flattening geometries to arrays of pointers, and closing
// rings.
TEST(Geometry_AlgorithmTest, DecompositionAndRings)
{
    auto poly = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, {{{1, 1}, {2, 1}, {2, 2}, {1, 1}}, {{5, 5}, {6, 5}, {6, 6}, {5, 5}}});
    // The second argument counts rings with the exterior as 0, so hole 1 is ring 2. The third
    // argument is the part, which matters for the multi geometries below. An index out of range
    // gives null.
    EXPECT_EQ(poly->getInteriorRing(1), GA::getGeometryByIndex(poly.get(), 2, 0));
    EXPECT_EQ(poly->getExteriorRing(), GA::getGeometryByIndex(poly.get(), 0, 0));
    EXPECT_EQ(nullptr, GA::getGeometryByIndex(poly.get(), 3, 0));
    EXPECT_EQ(nullptr, GA::getGeometryByIndex(poly.get(), -1, 0));

    Owned<MultiPolygon> multi(GeometryFactory::createMultiPolygon());
    multi->addPolygon(rawPolygon({{0, 0}, {1, 0}, {1, 1}}), true);
    multi->addPolygon(rawPolygon({{5, 0}, {6, 0}, {6, 1}}), true);
    EXPECT_EQ(nullptr, GA::getGeometryByIndex(multi.get(), 0, 5));
    EXPECT_EQ(multi->getPolygon(1)->getExteriorRing(), GA::getGeometryByIndex(multi.get(), 0, 1));
    auto l = line({{0, 0}, {1, 0}});
    // A plain line string has neither rings nor parts and answers itself whatever the indices are.
    EXPECT_EQ(l.get(), GA::getGeometryByIndex(l.get(), 7, 9));
    Owned<MultiLineString> lines(GeometryFactory::createMultiLineString());
    lines->addLineString(*l);
    EXPECT_EQ(nullptr, GA::getGeometryByIndex(lines.get(), 0, 1));
    EXPECT_EQ(nullptr, GA::getGeometryByIndex(nullptr, 0, 0));

    // A collection of a polygon and a point: only the point's vertex, and
    // only the polygon's rings.
    Owned<GeometryCollection> collection(GeometryFactory::createGeometryCollection());
    collection->addGeometry(rawPolygon({{0, 0}, {4, 0}, {4, 4}, {0, 0}}), true);
    collection->addGeometry(GeometryFactory::createPoint(7, 8), true);
    // These arrays hold pointers into the source geometry and own nothing, so nothing is freed
    // here and the geometry must outlive them.
    GeoVectorT<Point*> vertices;
    GA::geometry2PointAry(collection.get(), vertices);
    ASSERT_EQ(1u, vertices.size());
    EXPECT_EQ(Point(7, 8), *vertices[0]);
    GeoVectorT<LineString*> rings;
    GA::geometry2LineStringAry(poly.get(), rings);
    // One exterior ring and two holes, exterior first.
    ASSERT_EQ(3u, rings.size());
    EXPECT_EQ(poly->getExteriorRing(), rings[0]);
    GeoVectorT<const LineString*> none;
    Owned<MultiPoint> mpoints(GeometryFactory::createMultiPoint(points({{1, 1}, {2, 2}})));
    GA::geometry2LineStringAryConst(mpoints.get(), none);
    EXPECT_TRUE(none.empty());
    GeoVectorT<const Point*> multiVertices;
    GA::geometry2PointAryConst(multi.get(), multiVertices);
    // Two triangles given as three open points each: 6 shows that no closing vertex is added on
    // the way in.
    EXPECT_EQ(6u, multiVertices.size());

    auto open = line({{0, 0}, {1, 0}, {1, 1}});
    // With false an open line is left as it is. With true the start point is appended and the call
    // reports that it closed something, which is why a second call on closed rings answers false.
    EXPECT_FALSE(GA::closeRing(open.get(), false));
    EXPECT_EQ(3u, open->getPointsCount());
    EXPECT_TRUE(GA::closeRing(open.get(), true));
    ASSERT_EQ(4u, open->getPointsCount());
    EXPECT_EQ(Point(0, 0), open->getEnd());
    auto twoOpen = polygon({{0, 0}, {10, 0}, {10, 10}}, {{{1, 1}, {2, 1}, {2, 2}}});
    EXPECT_TRUE(GA::closeRing(twoOpen.get(), true));
    EXPECT_TRUE(twoOpen->getExteriorRing()->isClosed());
    EXPECT_TRUE(twoOpen->getInteriorRing(0)->isClosed());
    EXPECT_FALSE(GA::closeRing(twoOpen.get(), true));
}

// Covers hitOutline and hitNode in their single-line and part, ring and index forms, then the
// Bezier outline of an ellipse. Misses must leave the outputs untouched, so these are preset
// before such calls.
TEST(Geometry_AlgorithmTest, HitTests)
{
    auto seg = line({{0, 0}, {10, 0}});
    // root selects the distance instead of its square, so a point 0.5 away reports 0.25 without
    // it. The foot is not pulled back to the segment's end: (10.5, 0) is its own foot, at distance
    // 0.
    struct OutlineCase {
        Point p;
        bool root;
        bool hit;
        Point foot;
        double distance;
    };
    for (const OutlineCase& c : std::vector<OutlineCase>{{{5, 0.5}, false, true, {5, 0}, 0.25},
                                                         {{5, 0.5}, true, true, {5, 0}, 0.5},
                                                         {{10.5, 0}, false, true, {10.5, 0}, 0},
                                                         {{5, 2}, false, false, {-1, -1}, -1}}) {
        Point out(-1, -1);
        int segment = -1;
        double distance = -1;
        EXPECT_EQ(c.hit, GA::hitOutline(seg.get(), c.p, 1, &out, &segment, &distance, false, false, c.root));
        EXPECT_EQ(c.foot, out);
        EXPECT_EQ(c.hit ? 0 : -1, segment);
        EXPECT_DOUBLE_EQ(c.distance, distance);
    }

    // The tolerance applies to each axis, not to the straight distance. (0.9, 0.9) is about 1.27
    // from the vertex and still hits with tolerance 1, while (1.5, 0) misses. The distance
    // reported is the square, 0.81 + 0.81 = 1.62.
    struct NodeCase {
        Point p;
        bool hit;
    };
    for (const NodeCase& c : std::vector<NodeCase>{{{0.9, 0.9}, true}, {{1.2, 1.2}, false}, {{1.5, 0}, false}}) {
        Point out(-1, -1);
        int vertex = -1;
        double distance = -1;
        EXPECT_EQ(c.hit, GA::hitNode(seg.get(), c.p, 1, &out, &vertex, &distance, false, false, false))
            << c.p.getX();
        // The outputs are optional, and leaving them out must not change the answer for these
        // points.
        EXPECT_EQ(c.hit, GA::hitNode(seg.get(), c.p, 1, nullptr, nullptr, nullptr, false, false, false));
        EXPECT_EQ(c.hit ? Point(0, 0) : Point(-1, -1), out);
        EXPECT_EQ(c.hit ? 0 : -1, vertex);
        if (c.hit) {
            EXPECT_NEAR(1.62, distance, 1e-12);
        }
    }

    // Ties go to the last examined, firstHit to the first: a zigzag whose
    // two middle segments are equally near.
    auto zig = line({{0, 0}, {4, 0}, {4, 2}, {0, 2}});
    for (bool reverse : {false, true})
        for (bool first : {false, true}) {
            int segment = -1;
            Point out;
            ASSERT_TRUE(GA::hitOutline(zig.get(), Point(2, 1), 1.5, &out, &segment, nullptr, reverse, first, false));
            // Segments 0 and 2 are both 1 away from (2, 1); segment 1 is 2 away and beyond the
            // tolerance of 1.5. Walking forward, the last tie is segment 2 and the first is 0;
            // walking in reverse swaps them. Segment 0 is therefore expected when exactly one flag
            // is set.
            EXPECT_EQ((reverse != first) ? 0 : 2, segment) << reverse << first;
        }

    // A point geometry reports part 0 and the point itself.
    Owned<MultiPoint> pts(GeometryFactory::createMultiPoint(points({{9, 9}, {3, 0.5}})));
    Point out;
    int part = -1, ring = -1, index = -1;
    ASSERT_TRUE(GA::hitOutline(pts.get(), Point(3, 0), 1, &out, &part, &ring, &index, false, false));
    // The point (3, 0.5) is second in the list, so part is 1; ring keeps its preset -1.
    EXPECT_EQ(1, part);
    EXPECT_EQ(Point(3, 0.5), out);
    EXPECT_EQ(-1, ring);

    // A ring exactly at the tolerance: no hit with out, a hit without.
    auto square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    part = ring = index = -1;
    Point untouched(-5, -5);
    EXPECT_FALSE(GA::hitOutline(square.get(), Point(5, -1), 1, &untouched, &part, &ring, &index, false, false));
    EXPECT_EQ(Point(-5, -5), untouched);
    EXPECT_EQ(-1, part);
    EXPECT_TRUE(GA::hitOutline(square.get(), Point(5, -1), 1, nullptr, &part, &ring, &index, false, false));
    ASSERT_TRUE(GA::hitOutline(square.get(), Point(10.5, 5), 1, &out, &part, &ring, &index, false, false));
    EXPECT_EQ(0, part);
    EXPECT_EQ(0, ring);
    // Segment 1 is the right side, from (10, 0) to (10, 10).
    EXPECT_EQ(1, index);
    EXPECT_EQ(Point(10, 5), out);

    // The nearer ring of two polygons wins; its hole is ring 1.
    Owned<MultiPolygon> multi(GeometryFactory::createMultiPolygon());
    multi->addPolygon(rawPolygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}}), true);
    multi->addPolygon(rawPolygon({{20, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 0}}, {{{25, 5}, {30, 5}, {30, 10}, {25, 5}}}), true);
    // The hole's segment 1 runs up x = 30, which is 0.4 from the point; the other polygon is out
    // of reach.
    ASSERT_TRUE(GA::hitOutline(multi.get(), Point(30.4, 7), 1, &out, &part, &ring, &index, false, false));
    EXPECT_EQ(1, part);
    EXPECT_EQ(1, ring);
    EXPECT_EQ(1, index);
    ASSERT_TRUE(GA::hitNode(multi.get(), Point(29.5, 10.5), 1, &out, &part, &ring, &index, false, false));
    EXPECT_EQ(1, part);
    EXPECT_EQ(1, ring);
    // For hitNode the index is that of the vertex: (30, 10) is vertex 2 of the hole and 0.5 off on
    // both axes.
    EXPECT_EQ(2, index);
    EXPECT_EQ(Point(30, 10), out);

    // Four cubic curves that share their ends need 1 + 4 * 3 = 13 points. They start at the left
    // (0, 1), reach (1, 2) after the first curve and return to the start.
    Point bezier[13];
    GA::convertEllipseToBezier(Envelope(0, 0, 2, 2), bezier);
    EXPECT_EQ(Point(0, 1), bezier[0]);
    EXPECT_EQ(Point(0, 1), bezier[12]);
    EXPECT_EQ(Point(1, 2), bezier[3]);
    // The control point sits 4/3 * (sqrt(2) - 1) of the radius above the start, the usual length
    // for a quarter circle.
    EXPECT_NEAR(1.5522847498308, bezier[1].getY(), 1e-12);
}

TEST(Geometry_AlgorithmTest, TransformsWithoutAClient)
{
    // Without a client the scale is 1 and lengths pass through unchanged.
    EXPECT_EQ(1.0, GA::getTransformScale(nullptr, true));
    double length = -3;
    GA::translateGeometry(length, nullptr, true);
    EXPECT_EQ(-3, length);
    double ox = 0, oy = 0;
    // Turns (2, 1) by a quarter turn counter-clockwise about (1, 1): the offset (1, 0) becomes (0,
    // 1), giving (1, 2).
    GA::transformGeometry(2, 1, 1, 1, kGaPi / 2, ox, oy);
    EXPECT_NEAR(1, ox, 1e-12);
    EXPECT_NEAR(2, oy, 1e-12);

    // Row vectors: translation after scaling moves the scaled point.
    using M = Vel::Mathematics::Matrix3T<double>;
    // (1, 1) is scaled to (2, 3) and then moved to (12, 23). The opposite order would give (22,
    // 63).
    const M m = M::Scaling(2, 3, 1) * M::Translation(10, 20);
    auto l = line({{1, 1}, {2, 0}});
    GA::transformGeometry(m, l.get());
    EXPECT_EQ(Point(12, 23), l->getPoint(0));
    EXPECT_EQ(Point(14, 20), l->getPoint(1));
}

TEST(Geometry_AlgorithmTest, IdsNeverRepeat)
{
    std::set<std::int32_t> seen;
    // A tight loop can read the same clock value many times, so distinct ids need more than the
    // time alone.
    for (int i = 0; i < 1000; ++i)
        EXPECT_TRUE(seen.insert(Vel::GraphicsKit::GenerateID::getIDFromTime()).second);
    Vel::GraphicsKit::GenerateID::setRandSeed();
    std::set<std::int32_t> random;
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t id = Vel::GraphicsKit::GenerateID::getIDFromRand();
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 32767 * 32767);
        random.insert(id);
        // Reseeding as every cache submit does keeps the sequence going.
        Vel::GraphicsKit::GenerateID::setRandSeed();
    }
    // Random ids may collide now and then, so a few repeats are allowed. A sequence restarted by
    // the reseeding would repeat far more often and fail here.
    EXPECT_GT(random.size(), 990u);
}
