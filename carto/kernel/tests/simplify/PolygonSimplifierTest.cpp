// Bend removal of rings, polygons and multipolygons over a triangulation,
// and the forms around it.

#include <CartoKernel/simplify/PolygonSimplifier.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonSimplifier;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

struct GeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, GeometryRelease> GeometryPtr;

LinearRing* ring(std::initializer_list<std::pair<double, double> > corners, bool close = true)
{
    Geometries::GeoVectorT<Point> points;
    for (const auto& corner : corners)
        points.push_back(Point(corner.first, corner.second));
    if (close)
        points.push_back(points.front());
    return GeometryFactory::createLinearRing(points);
}

Polygon* box(double x0, double y0, double x1, double y1)
{
    return GeometryFactory::createPolygon(ring({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}), true);
}

double area(const Geometry* geometry)
{
    return GeometryAlgorithm::cacGeometryArea(geometry);
}

TEST(PolygonSimplifierTest, ConvexRings)
{
    // Area 4 below x * x = 25: the inside tree is dropped, nothing outside.
    GeometryPtr small(ring({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    EXPECT_EQ(PolygonSimplifier::simplify(small.get(), 5.0), nullptr);

    // A rectangle above x * x keeps its shape, traced from its outline.
    GeometryPtr rectangle(ring({{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
    GeometryPtr result(PolygonSimplifier::simplify(rectangle.get(), 2.0));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->getGeometryType(), Geometries::GeometryType_LinearRing);
    EXPECT_NEAR(area(result.get()), 200, 1e-6);
    const Geometries::Envelope envelope = result->getEnvelope();
    EXPECT_DOUBLE_EQ(envelope.getMin().getX(), 0);
    EXPECT_DOUBLE_EQ(envelope.getMax().getX(), 20);
    EXPECT_DOUBLE_EQ(envelope.getMax().getY(), 10);
}

TEST(PolygonSimplifierTest, InputsWithoutBendRemoval)
{
    GeometryPtr open(ring({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, false));
    EXPECT_EQ(PolygonSimplifier::simplify(open.get(), 2.0), nullptr);
    EXPECT_EQ(PolygonSimplifier::simplify(static_cast<const Geometry*>(nullptr), 2.0), nullptr);

    Geometries::GeoVectorT<Point> points;
    points.push_back(Point(0, 0));
    points.push_back(Point(10, 0));
    points.push_back(Point(10, 10));
    GeometryPtr line(GeometryFactory::createLineString(points));
    GeometryPtr point(GeometryFactory::createPoint(1, 1));
    EXPECT_EQ(PolygonSimplifier::simplify(line.get(), 2.0), nullptr);
    EXPECT_EQ(PolygonSimplifier::simplify(point.get(), 2.0), nullptr);

    // x = 0, also through the scale pair a = b: a clone of every kind.
    Geometries::MultiPolygon* multi = GeometryFactory::createMultiPolygon();
    multi->addPolygon(box(0, 0, 1, 1), true);
    multi->addPolygon(box(5, 0, 6, 1), true);
    const GeometryPtr inputs[] = {GeometryPtr(ring({{0, 0}, {1, 0}, {0, 1}})), GeometryPtr(box(0, 0, 1, 1)),
                                  GeometryPtr(multi)};
    for (const GeometryPtr& input : inputs) {
        GeometryPtr results[] = {GeometryPtr(PolygonSimplifier::simplify(input.get(), 0.0)),
                                 GeometryPtr(PolygonSimplifier::simplify(input.get(), 25000.0, 25000.0, 0.3))};
        for (const GeometryPtr& result : results) {
            ASSERT_NE(result, nullptr);
            EXPECT_NE(result.get(), input.get());
            EXPECT_EQ(result->getGeometryType(), input->getGeometryType());
            EXPECT_DOUBLE_EQ(area(result.get()), area(input.get()));
        }
    }
    EXPECT_DOUBLE_EQ(PolygonSimplifier::tolerance(10000, 50000, 0.0002), (1 - 0.2) * (50000 * 0.0002));
}

TEST(PolygonSimplifierTest, SmallBendsAreRemoved)
{
    const struct {
        const char* name;
        GeometryPtr ring;
    } cases[] = {
        // A 100 x 50 block with a 2 x 2 knob on its top side.
        {"protrusion", GeometryPtr(ring({{0, 0}, {100, 0}, {100, 50}, {51, 50}, {51, 52}, {49, 52}, {49, 50}, {0, 50}}))},
        // The same block with a 2 x 2 notch.
        {"inlet", GeometryPtr(ring({{0, 0}, {100, 0}, {100, 50}, {51, 50}, {51, 48}, {49, 48}, {49, 50}, {0, 50}}))},
    };
    // The knob gives way to the centre line of what was cut, the notch is
    // filled.
    for (const auto& c : cases) {
        GeometryPtr result(PolygonSimplifier::simplify(c.ring.get(), 5.0));
        ASSERT_NE(result, nullptr) << c.name;
        EXPECT_NEAR(area(result.get()), 5000, 50) << c.name;
        EXPECT_LT(result->getEnvelope().getMax().getY(), 51) << c.name;
        EXPECT_EQ(static_cast<const LinearRing*>(result.get())->isClosed(), true) << c.name;
    }
}

TEST(PolygonSimplifierTest, RingWhoseTracingFailsComesBackAsACopy)
{
    // A triangle of side 17.3 with its side midpoints pushed off the sides
    // by rounding (a three-pointed star whose inner radius is half the
    // outer one): the outside slivers leave too little outline to trace a
    // ring, with or without direction lines. The ring is far above x * x
    // and must not be dropped.
    Geometries::GeoVectorT<Point> points;
    for (int i = 0; i < 6; ++i) {
        const double radius = i % 2 == 0 ? 10 : 5;
        const double angle = 3.14159265358979323846 * i / 3;
        points.push_back(Point(radius * std::cos(angle), radius * std::sin(angle)));
    }
    points.push_back(points.front());
    GeometryPtr star(GeometryFactory::createLinearRing(points));
    for (double x : {2.0, 3.0, 5.0}) {
        GeometryPtr result(PolygonSimplifier::simplify(star.get(), x));
        ASSERT_NE(result, nullptr) << x;
        ASSERT_EQ(result->getGeometryType(), Geometries::GeometryType_LinearRing);
        EXPECT_EQ(static_cast<const LinearRing*>(result.get())->getPointsCount(), 7u);
        EXPECT_NEAR(area(result.get()), area(star.get()), 1e-9);
    }
}

TEST(PolygonSimplifierTest, PolygonsAndMultipolygonsKeepWhatYieldsSomething)
{
    // The exterior vanishes, and the polygon with it.
    GeometryPtr small(box(0, 0, 4, 4));
    EXPECT_EQ(PolygonSimplifier::simplify(small.get(), 5.0), nullptr);

    // A hole below x * x vanishes; a larger one stays.
    Polygon* withHoles = box(0, 0, 100, 100);
    withHoles->addInteriorRing(ring({{10, 10}, {10, 12}, {12, 12}, {12, 10}}), true);
    withHoles->addInteriorRing(ring({{40, 40}, {40, 60}, {60, 60}, {60, 40}}), true);
    GeometryPtr polygon(withHoles);
    GeometryPtr simplified(PolygonSimplifier::simplify(polygon.get(), 5.0));
    ASSERT_NE(simplified, nullptr);
    ASSERT_EQ(simplified->getGeometryType(), Geometries::GeometryType_Polygon);
    EXPECT_EQ(static_cast<const Polygon*>(simplified.get())->getInteriorRingsCount(), 1u);
    EXPECT_NEAR(area(simplified.get()), 10000 - 400, 1e-6);

    Geometries::MultiPolygon* members = GeometryFactory::createMultiPolygon();
    members->addPolygon(box(0, 0, 4, 4), true);
    members->addPolygon(box(10, 0, 110, 50), true);
    GeometryPtr multi(members);
    GeometryPtr kept(PolygonSimplifier::simplify(multi.get(), 5.0));
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->getGeometryType(), Geometries::GeometryType_MultiPolygon);
    EXPECT_EQ(static_cast<const Geometries::MultiPolygon*>(kept.get())->getCount(), 1u);
    EXPECT_NEAR(area(kept.get()), 5000, 1e-6);

    Geometries::MultiPolygon* smallOnes = GeometryFactory::createMultiPolygon();
    smallOnes->addPolygon(box(0, 0, 4, 4), true);
    smallOnes->addPolygon(box(10, 0, 13, 3), true);
    GeometryPtr none(smallOnes);
    EXPECT_EQ(PolygonSimplifier::simplify(none.get(), 5.0), nullptr);
}

TEST(PolygonSimplifierTest, DouglasPeuckerForms)
{
    GeometryPtr jagged(ring({{0, 0}, {50, 0.1}, {100, 0}, {100, 50}, {0, 50}}));
    GeometryPtr reduced(PolygonSimplifier::simplifyDouglasPeucker(static_cast<const LinearRing*>(jagged.get()), 1.0));
    ASSERT_NE(reduced, nullptr);
    EXPECT_EQ(static_cast<const LinearRing*>(reduced.get())->getPointsCount(), 5u);
    GeometryPtr polygon(GeometryFactory::createPolygon(static_cast<LinearRing*>(jagged->clone()), true));
    GeometryPtr reducedPolygon(PolygonSimplifier::simplifyDouglasPeucker(static_cast<const Polygon*>(polygon.get()), 1.0));
    ASSERT_NE(reducedPolygon, nullptr);
    EXPECT_EQ(static_cast<const Polygon*>(reducedPolygon.get())->getExteriorRing()->getPointsCount(), 5u);
}

} // namespace
