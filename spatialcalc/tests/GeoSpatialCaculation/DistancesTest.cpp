#include <SpatialCalc/GeoSpatialCaculation.h>

#include "support/Shapes.h"

#include <Geometries/LineStringZ.h>
#include <Geometries/PointZ.h>

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using SpatialCalc::ConstValue;
typedef SpatialCalc::GeoSpatialCaculation G;

const double kMaxRoot = std::sqrt(ConstValue::MAXVALUE);

TEST(PointsCrossTest, SnapsLongNearlyCollinearTriplesOnly)
{
    // Raw -2e-9 lies in the doubtful band; the points span 2 units and the
    // middle one is 1e-9 off the line: snapped.
    EXPECT_EQ(0.0, G::PointsCross(Point(0, 0), Point(0.5, 1e-9), Point(2, 0)));
    // Same offset within a unit box: kept.
    EXPECT_DOUBLE_EQ(-2e-10, G::PointsCross(Point(0, 0), Point(0.05, 1e-9), Point(0.2, 0)));
    // Off the line by far more than 1e-8: kept although in the band.
    EXPECT_DOUBLE_EQ(-2e-4, G::PointsCross(Point(0, 0), Point(0.5, 1e-4), Point(2, 0)));
    // Counter-clockwise is positive.
    EXPECT_GT(G::PointsCross(Point(0, 0), Point(1, 0), Point(0, 1)), 0);
}

TEST(PtDistToSegmentTest, NearestPointByPosition)
{
    struct Case {
        Point p, a, b, nearest;
    } cases[] = {
        {Point(5, 3), Point(0, 0), Point(10, 0), Point(5, 0)},
        {Point(-3, 4), Point(0, 0), Point(10, 0), Point(0, 0)},
        {Point(13, 4), Point(0, 0), Point(10, 0), Point(10, 0)},
        // Degenerate: the distance to A, which is reported.
        {Point(4, 3), Point(1, -1), Point(1, -1), Point(1, -1)},
    };
    for (const Case& c : cases) {
        Point nearest(99, 99);
        const double d = G::PtDistToSegment(c.p, c.a, c.b, nearest, true);
        EXPECT_EQ(c.nearest, nearest);
        EXPECT_DOUBLE_EQ(G::PtDist(c.p, c.nearest, true), d);
        EXPECT_DOUBLE_EQ(d * d, G::PtDistToSegment(c.p.getX(), c.p.getY(), c.a.getX(), c.a.getY(), c.b.getX(),
                                                   c.b.getY(), false));
    }
}

TEST(PtDistToLineStringTest, TooFewVerticesGiveMaxValueAndLeaveOutputs)
{
    for (const Points& list : {points({}), points({{1, 1}})}) {
        Point nearest(7, 8);
        int segment = 42;
        EXPECT_EQ(ConstValue::MAXVALUE, G::PtDistToLineStringP_SegIndex(Point(0, 0), list, nearest, segment, false));
        EXPECT_DOUBLE_EQ(kMaxRoot, G::PtDistToLineStringP_SegIndex(Point(0, 0), list, nearest, segment, true));
        EXPECT_EQ(Point(7, 8), nearest);
        EXPECT_EQ(42, segment);
    }
    EXPECT_NEAR(99999.999995, kMaxRoot, 1e-6);
}

TEST(PtDistToLineStringTest, EqualDistancesReportTheLowerSegment)
{
    // (5, 5) is 5 from the first and from the last segment.
    const Points list = points({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    Point nearest;
    int segment = -1;
    EXPECT_DOUBLE_EQ(5, G::PtDistToLineStringP_SegIndex(Point(5, 5), list, nearest, segment, true));
    EXPECT_EQ(0, segment);
    EXPECT_EQ(Point(5, 0), nearest);
    // A vertex shared by two segments belongs to the first.
    EXPECT_DOUBLE_EQ(8, G::PtDistToLineStringP_SegIndex(Point(12, -2), list, nearest, segment, false));
    EXPECT_EQ(0, segment);
}

// National data in metres puts segments farther than sqrt(MAXVALUE)
// (about 100 km): they are still found, with their nearest point and index.
TEST(PtDistToLineStringTest, FarSegmentsAreStillFound)
{
    const Points list = points({{300000, 0}, {300000, 100}, {200000, 0}});
    Point nearest(-1, -1);
    int segment = -1;
    EXPECT_DOUBLE_EQ(200000, G::PtDistToLineStringP_SegIndex(Point(0, 0), list, nearest, segment, true));
    EXPECT_EQ(Point(200000, 0), nearest);
    EXPECT_EQ(1, segment);
    EXPECT_DOUBLE_EQ(4e10, G::PtDistToLineString(Point(0, 0), list, false));

    Owned<Geometries::Polygon> far = squarePolygon(500000, 0, 1000);
    EXPECT_DOUBLE_EQ(500000, G::PtDistToPolygon(Point(0, 0), far.get(), true));
    Owned<Geometries::MultiPolygon> multi(GeometryFactory::createMultiPolygon());
    multi->addPolygon(*far);
    EXPECT_DOUBLE_EQ(500000, G::PtDistToMultiPolygon(Point(0, 0), multi.get(), true));
    EXPECT_DOUBLE_EQ(500000, G::PtDistToGeometry(Point(0, 0), multi.get(), true));
    Owned<Geometries::MultiPoint> cloud(GeometryFactory::createMultiPoint(points({{0, 300000}, {0, -200000}})));
    Point hit;
    int index = -1;
    EXPECT_DOUBLE_EQ(200000, G::PtDistToMultiPointP_Index(Point(0, 0), cloud.get(), hit, index, true));
    EXPECT_EQ(1, index);
}

TEST(PtDistToLinearRingTest, SignedByTheCrossingRule)
{
    Owned<Geometries::LinearRing> square(GeometryFactory::createLinearRing(squarePoints(0, 0, 10)));
    Point nearest;
    int segment = -1;
    EXPECT_DOUBLE_EQ(-2, G::PtDistToLinearRingP_SegIndex(Point(8, 5), square.get(), nearest, segment, true));
    EXPECT_EQ(Point(10, 5), nearest);
    EXPECT_EQ(1, segment);
    EXPECT_DOUBLE_EQ(4, G::PtDistToLinearRing(Point(12, 5), square.get(), false));
    // On the ring: 0, never negative, even where the crossing rule says in.
    for (const Point& on : {Point(10, 5), Point(5, 10), Point(0, 0), Point(3, 0)}) {
        const double d = G::PtDistToLinearRing(on, square.get(), true);
        EXPECT_EQ(0.0, d);
        EXPECT_FALSE(std::signbit(d));
    }
}

TEST(PtDistToPolygonTest, SignsAroundHoles)
{
    // 0..10 square with the hole 4..6.
    Owned<Geometries::Polygon> polygon = squarePolygon(0, 0, 10, {{4, 4, 2}});
    struct Case {
        Point p;
        double distance;
        int ring;
    } cases[] = {
        {Point(1, 5), -1, -1},   // inside, nearer the exterior
        {Point(3, 5), -1, 0},    // inside, nearer the hole
        {Point(5, 5.5), 0.5, 0}, // inside the hole
        {Point(12, 5), 2, -1},   // outside
        {Point(10, 5), 0, -1},   // on the exterior
        {Point(6, 5), 0, 0},     // on the hole
    };
    for (const Case& c : cases) {
        Point nearest;
        int ring = 9;
        int segment = 9;
        const double d = G::PtDistToPolygonP_RingAndSegIndex(c.p, polygon.get(), nearest, ring, segment, true);
        EXPECT_DOUBLE_EQ(c.distance, d) << c.p.getX() << "," << c.p.getY();
        EXPECT_EQ(c.ring, ring);
        EXPECT_DOUBLE_EQ(std::fabs(c.distance), G::PtDist(c.p, nearest, true));
    }
    // On the exterior boundary +0; on a hole's boundary the sign may be -0.
    EXPECT_FALSE(std::signbit(G::PtDistToPolygon(Point(10, 5), polygon.get(), false)));
    // A tie between the exterior and a hole goes to the exterior.
    Owned<Geometries::Polygon> tie = squarePolygon(0, 0, 10, {{2, 2, 6}});
    int ring = 9;
    int segment = 9;
    Point nearest;
    EXPECT_DOUBLE_EQ(-1, G::PtDistToPolygonP_RingAndSegIndex(Point(1, 5), tie.get(), nearest, ring, segment, true));
    EXPECT_EQ(-1, ring);
}

TEST(PtDistToMultiTest, NearestPartByAbsoluteValue)
{
    Owned<Geometries::MultiPolygon> multi(GeometryFactory::createMultiPolygon());
    multi->addPolygon(*squarePolygon(0, 0, 10));
    multi->addPolygon(*squarePolygon(20, 0, 10));
    Point nearest;
    // Deep inside the first part (-5) but 3 from the second: the second wins.
    EXPECT_DOUBLE_EQ(-3, G::PtDistToMultiPolygonP(Point(7, 5), multi.get(), nearest, true));
    EXPECT_DOUBLE_EQ(25, G::PtDistToMultiPolygonP(Point(15, 5), multi.get(), nearest, false));
    EXPECT_EQ(Point(10, 5), nearest); // tie 5 and 5: the lower part

    Owned<Geometries::MultiLineString> lines(GeometryFactory::createMultiLineString());
    lines->addLineString(*line({{0, 3}, {10, 3}}));
    lines->addLineString(*line({{0, -3}, {10, -3}}));
    EXPECT_DOUBLE_EQ(3, G::PtDistToMultiLineStringP(Point(5, 0), lines.get(), nearest, true));
    EXPECT_EQ(Point(5, 3), nearest);

    int index = -1;
    const Points cloud = points({{3, 4}, {-3, 4}, {0, 1}});
    EXPECT_DOUBLE_EQ(1, G::PtDistToMultiPointP_Index(Point(0, 0), cloud, nearest, index, true));
    EXPECT_EQ(2, index);
}

TEST(PtDistToGeometryTest, DispatchAndNothingThere)
{
    Point nearest(7, 7);
    EXPECT_EQ(ConstValue::MAXVALUE, G::PtDistToGeometryP(Point(0, 0), nullptr, nearest, true));
    Owned<Geometries::GeometryCollection> empty(GeometryFactory::createGeometryCollection());
    EXPECT_EQ(ConstValue::MAXVALUE, G::PtDistToGeometry(Point(0, 0), empty.get(), true));
    Owned<Geometries::LineStringZ> z(GeometryFactory::createLineStringZ());
    z->appendPoint(Geometries::PointZ(1, 1, 1));
    z->appendPoint(Geometries::PointZ(2, 1, 1));
    EXPECT_EQ(ConstValue::MAXVALUE, G::PtDistToGeometry(Point(0, 0), z.get(), true));
    EXPECT_EQ(Point(7, 7), nearest);

    Owned<Geometries::Point> point(GeometryFactory::createPoint(3, 4));
    EXPECT_DOUBLE_EQ(5, G::PtDistToGeometryP(Point(0, 0), point.get(), nearest, true));
    EXPECT_EQ(Point(3, 4), nearest);
    Owned<Geometries::LinearRing> square(GeometryFactory::createLinearRing(squarePoints(0, 0, 10)));
    EXPECT_DOUBLE_EQ(-1, G::PtDistToGeometry(Point(1, 5), square.get(), true));
}

TEST(PtDistToGeometryTest, CollectionPrefersTheMemberThatHoldsThePoint)
{
    Owned<Geometries::GeometryCollection> collection(GeometryFactory::createGeometryCollection());
    collection->addGeometry(line({{2, 4}, {2, 6}}).release(), true); // 1 away
    collection->addGeometry(squarePolygon(0, 0, 10).release(), true); // 3 inside
    collection->addGeometry(nullptr, true);
    Point nearest;
    EXPECT_DOUBLE_EQ(-3, G::PtDistToGeometryP(Point(3, 5), collection.get(), nearest, true));
    EXPECT_EQ(Point(0, 5), nearest);
    EXPECT_DOUBLE_EQ(-9, G::PtDistToGeometry(Point(3, 5), collection.get(), false));
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
