// The geometry form of the three-point angle simplification as the width
// measure prepares polygons with it: null for null, for kinds it does not
// simplify and for a polygon whose exterior ring does not survive.

#include <CartoKernel/line/LineStringSimplifier.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

using namespace Vel;
using CartoKernel::LineStringSimplifier;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Point;

struct GeometryRelease {
    void operator()(Geometry* geometry) const { GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometry, GeometryRelease> GeometryPtr;

GeometryPtr simplified(const Geometry* geometry, bool turnAngle = false)
{
    return GeometryPtr(
        LineStringSimplifier::simplifyThreePointAngle(geometry, 0.01, turnAngle, true, false, false, 1e-9, 1e-10));
}

Geometries::Polygon* polygon(std::initializer_list<Point> corners)
{
    Geometries::GeoVectorT<Point> points;
    for (const Point& corner : corners)
        points.push_back(corner);
    points.push_back(points.front());
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(points), true);
}

TEST(ThreePointAngleGeometryTest, NullForWhatItCannotSimplify)
{
    EXPECT_EQ(simplified(nullptr), nullptr);
    GeometryPtr point(GeometryFactory::createPoint(1, 2));
    EXPECT_EQ(simplified(point.get()), nullptr);
    // Every vertex of the exterior lies on one line: nothing survives.
    GeometryPtr flat(polygon({Point(0, 0), Point(1, 0), Point(2, 0), Point(3, 0)}));
    EXPECT_EQ(simplified(flat.get()), nullptr);

    EXPECT_EQ(simplified(flat.get(), true), nullptr);

    // By turning angle a square with a collinear vertex keeps its corners.
    GeometryPtr square(polygon({Point(0, 0), Point(1, 0), Point(2, 0), Point(2, 2), Point(0, 2)}));
    GeometryPtr result = simplified(square.get(), true);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->getGeometryType(), Geometries::GeometryType_Polygon);
    EXPECT_EQ(static_cast<const Geometries::Polygon*>(result.get())->getExteriorRing()->getPointsCount(), 5u);
}

} // namespace
