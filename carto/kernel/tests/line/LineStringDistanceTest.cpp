// Nearest points on lines, rings and polygons, and points sorted along a
// line.

#include <CartoKernel/index/LineSegmentRTree.h>
#include <CartoKernel/line/LineStringDistance.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace Vel;
using CartoKernel::LineSegmentRTree;
using CartoKernel::LineStringDistance;
using Geometries::Geometry;
using Geometries::LineString;
using Geometries::Point;

// Releases parsed geometry through the factory, so every GeometryPtr gives its object back when a
// test ends, also when an ASSERT leaves the test early.
struct Deleter {
    void operator()(Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Deleter> GeometryPtr;

// The returned handle takes over the parsed geometry. It is held as the base type, so a caller
// that needs a line or a polygon has to cast down.
GeometryPtr wkt(const char* text)
{
    return GeometryPtr(GeosBridge::GeometryAlgo::geometryFromWKT(text));
}

// The cast is unchecked: the handle must hold a line string. The result borrows from the handle
// and is valid only as long as that handle lives.
LineString* asLine(const GeometryPtr& g)
{
    return static_cast<LineString*>(g.get());
}

// Compares x and y with an absolute tolerance of 1e-12, for points that come out of arithmetic and
// need not match to the last bit.
void expectPoint(const Point& actual, const Point& expected)
{
    EXPECT_NEAR(actual.getX(), expected.getX(), 1e-12);
    EXPECT_NEAR(actual.getY(), expected.getY(), 1e-12);
}

} // namespace

TEST(LineStringDistanceTest, NearestPoints)
{
    GeometryPtr line = wkt("LINESTRING (0 0, 10 0, 10 10)");
    const auto* path = static_cast<const LineString*>(line.get());
    // When found is false the nearest field is a filler and is not compared.
    struct Case {
        Point query;
        bool strict;
        bool found;
        Point nearest;
    };
    // The first two queries have a perpendicular foot inside a segment: (12, 5) drops onto x = 10.
    // (-3, -4) lies before the start, so the answer is clamped to the first vertex. (4, 0) lies on
    // the line itself, which strict mode rejects outright instead of falling back to the second
    // segment 6 away.
    const Case cases[] = {
        {Point(3, 2), false, true, Point(3, 0)},
        {Point(12, 5), false, true, Point(10, 5)},
        {Point(-3, -4), false, true, Point(0, 0)},
        {Point(4, 0), false, true, Point(4, 0)},
        {Point(4, 0), true, false, Point(0, 0)},
    };
    for (const Case& c : cases) {
        // The seed is no expected answer, so a call that returns true without writing the point
        // fails the comparison.
        Point nearest(-1, -1);
        EXPECT_EQ(LineStringDistance::cacNearestPoint(c.query, path, nearest, c.strict), c.found);
        if (c.found) {
            EXPECT_DOUBLE_EQ(nearest.getX(), c.nearest.getX());
            EXPECT_DOUBLE_EQ(nearest.getY(), c.nearest.getY());
        }
    }
    Point nearest;
    EXPECT_FALSE(LineStringDistance::cacNearestPoint(Point(0, 0), static_cast<const LineString*>(nullptr), nearest,
                                                     false));

    // The hole of a polygon can be nearer than its exterior.
    GeometryPtr polygon = wkt("POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (8 8, 12 8, 12 12, 8 12, 8 8))");
    // From (10, 7) the hole's edge y = 8 is 1 away and the exterior's edge y = 0 is 7 away. The
    // ring is returned as a pointer into the polygon, not as a copy, which is why it can be
    // compared by address and must not be released.
    Geometries::LinearRing* ring = nullptr;
    ASSERT_TRUE(LineStringDistance::cacNearestPoint(Point(10, 7), static_cast<Geometries::Polygon*>(polygon.get()),
                                                    nearest, ring, false));
    EXPECT_EQ(ring, static_cast<Geometries::Polygon*>(polygon.get())->getInteriorRing(0));
    EXPECT_DOUBLE_EQ(nearest.getY(), 8);

    // The points enter in reverse: they lie 14, 9 and 1 along the line. Sorting happens in place,
    // so (1, 0) must come out first and (10, 4) last.
    Geometries::GeoVectorT<Point> points;
    points.push_back(Point(10, 4));
    points.push_back(Point(9, 0));
    points.push_back(Point(1, 0));
    ASSERT_TRUE(LineStringDistance::sortPointsOnLineString(path, points, 0.01, true));
    EXPECT_EQ(points[0], Point(1, 0));
    EXPECT_EQ(points[2], Point(10, 4));
    // (5, 5) is 5 away from both segments, far beyond the 0.01 passed in, and this one stray point
    // makes the whole call fail.
    points.push_back(Point(5, 5));
    EXPECT_FALSE(LineStringDistance::sortPointsOnLineString(path, points, 0.01, true));
}

TEST(LineStringDistanceTest, PointToIndexedLine)
{
    GeometryPtr line = wkt("LINESTRING (0 0, 10 0, 20 0, 20 10)");
    GeometryPtr other = wkt("LINESTRING (0 1, 5 1)");
    LineStringDistance measure;
    // Both lines go into the same measure, so a query has to name the line it is asking about.
    measure.addLine(asLine(line));
    measure.addLine(asLine(other));
    struct Case {
        Point query;
        double limit;
        bool found;
        std::uint64_t segment;
        double distance;
        bool onSegment;
        Point nearest;
    };
    // A limit of -1 means no limit. Otherwise the limit is inclusive: distance 4 is found with
    // limit 4 but not with 3, and limit 0 finds a line only when the query lies on it. Segments
    // count from 0, so a foot at (12, 0) is on segment 1. For (23, 14) the nearest place is the
    // end vertex, 3 and 4 away along the axes, hence distance 5 and onSegment false.
    const Case cases[] = {
        {Point(5, 0), -1, true, 0, 0, true, Point(5, 0)},
        {Point(12, -4), -1, true, 1, 4, true, Point(12, 0)},
        {Point(23, 14), -1, true, 2, 5, false, Point(20, 10)},
        {Point(-3, -4), -1, true, 0, 5, false, Point(0, 0)},
        // The nearest segment lies far from the first vertex: found through
        // the index without scanning the line.
        {Point(19, 9), -1, true, 2, 1, true, Point(20, 9)},
        {Point(12, -4), 3, false, 0, 0, false, Point()},
        {Point(12, -4), 4, true, 1, 4, true, Point(12, 0)},
        {Point(12, -4), 0, false, 0, 0, false, Point()},
        {Point(12, 0), 0, true, 1, 0, true, Point(12, 0)},
    };
    for (const Case& c : cases) {
        // The outputs start at values the case does not expect, onSegment even at the opposite
        // one, so an output left unwritten shows up.
        std::uint64_t segment = 99;
        double distance = -1;
        bool onSegment = !c.onSegment;
        Point nearest(-1, -1);
        ASSERT_EQ(measure.calcMinDisToLineString(c.query, asLine(line), segment, distance, onSegment, &nearest,
                                                 c.limit),
                  c.found)
            << c.query.getX() << " " << c.query.getY() << " limit " << c.limit;
        // After a miss the outputs carry no promise and are not looked at.
        if (!c.found)
            continue;
        EXPECT_EQ(segment, c.segment);
        EXPECT_NEAR(distance, c.distance, 1e-12);
        EXPECT_EQ(onSegment, c.onSegment);
        expectPoint(nearest, c.nearest);
    }

    // A line never added is never found.
    GeometryPtr stranger = wkt("LINESTRING (0 0, 10 0)");
    std::uint64_t segment = 0;
    double distance = 0;
    bool onSegment = false;
    // The stranger coincides with the first segment of the indexed line, and the query lies on it.
    // It must still be missed, because lines are recognised by object and not by coordinates.
    EXPECT_FALSE(measure.calcMinDisToLineString(Point(5, 0), asLine(stranger), segment, distance, onSegment, nullptr,
                                                -1));
    // One known line is not enough: the distance between two lines is -1 as soon as the second was
    // not added.
    EXPECT_EQ(measure.calcMinDis12(asLine(other), asLine(stranger), nullptr, nullptr, -1), -1);
    EXPECT_EQ(measure.calcMaxMinDis12(asLine(other), asLine(stranger), nullptr, nullptr, -1), -1);
    LineStringDistance empty;
    EXPECT_FALSE(empty.calcMinDisToLineString(Point(5, 0), asLine(line), segment, distance, onSegment, nullptr, -1));
}

TEST(LineStringDistanceTest, LineToLine)
{
    GeometryPtr a = wkt("LINESTRING (0 0, 10 0, 30 0)");
    GeometryPtr b = wkt("LINESTRING (0 1, 10 1)");
    LineStringDistance measure;
    measure.addLine(asLine(a));
    measure.addLine(asLine(b));
    // The vertex (30, 0) is nearest to b at its end (10, 1): 20 across and 1 up, so the square
    // root of 400 + 1.
    const double far = std::sqrt(401.0);
    // A member pointer lets one table drive the four measures, which share this signature.
    typedef double (LineStringDistance::*Measure)(const LineString*, const LineString*, Point*, Point*, double);
    struct Case {
        const char* name;
        Measure measure;
        bool aFirst;
        double limit;
        double expected;
        Point pa;
        Point pb;
    };
    // With limit 2 the vertex (30 0) of a reaches no segment of b.
    const Case cases[] = {
        {"min12", &LineStringDistance::calcMinDis12, true, -1, 1, Point(0, 0), Point(0, 1)},
        {"maxmin12", &LineStringDistance::calcMaxMinDis12, true, -1, far, Point(30, 0), Point(10, 1)},
        {"maxmin21", &LineStringDistance::calcMaxMinDis12, false, -1, 1, Point(0, 1), Point(0, 0)},
        {"maxmin", &LineStringDistance::calcMaxMinDis, true, -1, far, Point(30, 0), Point(10, 1)},
        {"maxmin reversed", &LineStringDistance::calcMaxMinDis, false, -1, far, Point(10, 1), Point(30, 0)},
        {"min12 limited", &LineStringDistance::calcMinDis12, true, 2, -1, Point(), Point()},
        {"maxmin12 limited", &LineStringDistance::calcMaxMinDis12, true, 2, -1, Point(), Point()},
        {"min limited", &LineStringDistance::calcMinDis, true, 2, 1, Point(0, 0), Point(0, 1)},
        {"maxmin limited", &LineStringDistance::calcMaxMinDis, true, 2, -1, Point(), Point()},
    };
    for (const Case& c : cases) {
        Point pa(-7, -7);
        Point pb(-7, -7);
        // Swapping the arguments swaps the points too: pa belongs to the line passed first,
        // whichever that is.
        const LineString* first = c.aFirst ? asLine(a) : asLine(b);
        const LineString* second = c.aFirst ? asLine(b) : asLine(a);
        const double d = (measure.*c.measure)(first, second, &pa, &pb, c.limit);
        EXPECT_NEAR(d, c.expected, 1e-12) << c.name;
        if (c.expected >= 0) {
            expectPoint(pa, c.pa);
            expectPoint(pb, c.pb);
        }
        // A null line on either side gives -1, and the second call shows that the output points
        // may be null along with it.
        EXPECT_EQ((measure.*c.measure)(nullptr, second, &pa, &pb, c.limit), -1) << c.name;
        EXPECT_EQ((measure.*c.measure)(first, nullptr, nullptr, nullptr, c.limit), -1) << c.name;
    }
}

TEST(LineStringDistanceTest, IndexOwnershipAcrossResetAndCopies)
{
    GeometryPtr a = wkt("LINESTRING (0 0, 10 0)");
    GeometryPtr b = wkt("LINESTRING (0 3, 10 3)");
    // The index belongs to the test. The inner scope makes both measuring objects go before it is
    // searched and destroyed below.
    LineSegmentRTree* shared = LineSegmentRTree::create();
    {
        LineStringDistance fresh;
        // Resetting an object that has neither lines nor an index yet must leave it usable.
        fresh.reset();
        fresh.setLineSegmentRTree(shared);
        // Lines added go into the caller's index, which stays the caller's.
        fresh.addLine(asLine(a));
        fresh.addLine(asLine(b));
        LineStringDistance copy(fresh);
        // Reset detaches this object from the caller's index without emptying it: fresh now
        // answers -1, while the copy, working on the same index, still finds distance 3.
        fresh.reset();
        EXPECT_EQ(fresh.calcMinDis(asLine(a), asLine(b), nullptr, nullptr, -1), -1);
        EXPECT_EQ(copy.calcMinDis(asLine(a), asLine(b), nullptr, nullptr, -1), 3);
    }
    LineSegmentRTree::ItemList items;
    // The envelope covers both lines, which have one segment apiece, so two items prove that the
    // index outlived the objects with its content intact.
    EXPECT_TRUE(shared->search(Geometries::Envelope(-1, -1, 11, 4), items));
    EXPECT_EQ(items.size(), 2u);
    LineSegmentRTree::destroy(shared);

    // A copy of an object owning its index gets an index of its own: both
    // answer after the source is emptied or gone, and none is released twice.
    LineStringDistance* owner = LineStringDistance::create();
    owner->addLine(asLine(a));
    owner->addLine(asLine(b));
    LineStringDistance copy(*owner);
    LineStringDistance assigned;
    assigned = *owner;
    owner->reset();
    EXPECT_EQ(owner->calcMinDis(asLine(a), asLine(b), nullptr, nullptr, -1), -1);
    // After a reset the object can be filled again and answers as before.
    owner->addLine(asLine(a));
    owner->addLine(asLine(b));
    EXPECT_EQ(owner->calcMaxMinDis(asLine(a), asLine(b), nullptr, nullptr, -1), 3);
    LineStringDistance::destroy(owner);
    EXPECT_EQ(owner, nullptr);
    // The first destroy set the pointer to null, so the second one has nothing to release.
    LineStringDistance::destroy(owner);
    EXPECT_EQ(copy.calcMinDis(asLine(a), asLine(b), nullptr, nullptr, -1), 3);
    EXPECT_EQ(assigned.calcMaxMinDis(asLine(b), asLine(a), nullptr, nullptr, -1), 3);
}

TEST(LineStringDistanceTest, StrictPolygonSearchFallsToHole)
{
    GeometryPtr polygon = wkt("POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (8 8, 12 8, 12 12, 8 12, 8 8))");
    auto* shape = static_cast<Geometries::Polygon*>(polygon.get());
    Point nearest;
    Geometries::LinearRing* ring = nullptr;
    // The query lies on the exterior's left edge. Strict mode passes over that ring at distance 0
    // and goes on to the hole, whose left edge x = 8 is nearest at (8, 10). Without strict the
    // exterior wins with the query point itself.
    ASSERT_TRUE(LineStringDistance::cacNearestPoint(Point(0, 10), shape, nearest, ring, true));
    EXPECT_EQ(ring, shape->getInteriorRing(0));
    expectPoint(nearest, Point(8, 10));
    ASSERT_TRUE(LineStringDistance::cacNearestPoint(Point(0, 10), shape, nearest, ring, false));
    EXPECT_EQ(ring, shape->getExteriorRing());
    expectPoint(nearest, Point(0, 10));
}

TEST(LineStringDistanceTest, SortAlongLineNotByDistanceFromStart)
{
    // The second segment runs back towards the start: its point lies
    // nearer the start than the first segment's point but later along.
    GeometryPtr line = wkt("LINESTRING (0 0, 10 0, 0 1)");
    const Point onFirst(8, 0);
    const Point onSecond(1, 0.9);
    // Along the line the points lie at 8 and about 19.05 (10 plus 9.05 on the way back). Measured
    // straight from the start they are 8 and about 1.35 away, so the flag reverses the order.
    for (bool alongLine : {true, false}) {
        const Point& expectedFirst = alongLine ? onFirst : onSecond;
        Geometries::GeoVectorT<Point> points;
        points.push_back(onSecond);
        points.push_back(onFirst);
        ASSERT_TRUE(LineStringDistance::sortPointsOnLineString(asLine(line), points, 1e-6, alongLine));
        EXPECT_EQ(points[0], expectedFirst);

        Point second = onSecond;
        Point first = onFirst;
        Geometries::GeoVectorT<Point*> pointers;
        pointers.push_back(&first);
        pointers.push_back(&second);
        // The same pointer is entered twice and both entries must survive the sort. They end up
        // side by side, at 1 and 2 along the line or at 0 and 1 by distance from the start.
        pointers.push_back(&second);
        ASSERT_TRUE(LineStringDistance::sortPointsOnLineString(asLine(line), pointers, 1e-6, alongLine));
        EXPECT_EQ(*pointers[0], expectedFirst);
        EXPECT_EQ(pointers[1], pointers[alongLine ? 2 : 0]);
    }
    Geometries::GeoVectorT<Point*> none;
    // An empty list counts as a failure, not as trivially sorted.
    EXPECT_FALSE(LineStringDistance::sortPointsOnLineString(asLine(line), none, 1e-6, true));
}
