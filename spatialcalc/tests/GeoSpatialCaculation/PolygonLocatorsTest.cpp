#include <SpatialCalc/GeoSpatialCaculation.h>

#include "GeoSpatialCaculation/RingEdgeIndex.h"
#include "GeoSpatialCaculation/RingLocator.h"
#include "support/Shapes.h"

#include <gtest/gtest.h>

namespace Vel {
namespace SpatialCalcTest {
namespace {

typedef SpatialCalc::GeoSpatialCaculation G;

// The one-pass locator and the edge index answer exactly as PointInPolygon,
// on vertices, on edges, inside, in holes and outside, with a quarter-unit
// grid that hits every ring.
TEST(PolygonLocatorsTest, AnswerAsPointInPolygon)
{
    Owned<Geometries::Polygon> holed = squarePolygon(0, 0, 20, {{2, 2, 10}, {4, 4, 4}, {14, 14, 3}});
    Owned<Geometries::Polygon> slanted(GeometryFactory::createPolygon(
        GeometryFactory::createLinearRing(points({{0, 0}, {17, 3}, {9, 19}, {5, 11}, {-2, 12}, {0, 0}})), true));
    for (const Geometries::Polygon* polygon : {holed.get(), slanted.get()}) {
        const SpatialCalc::RingLocator locator(polygon);
        const SpatialCalc::RingEdgeIndex index(polygon);
        int boundary = 0;
        for (double x = -3; x <= 23; x += 0.25)
            for (double y = -3; y <= 23; y += 0.25) {
                const Point p(x, y);
                const int expected = G::PointInPolygon(p, polygon);
                boundary += expected == 0;
                ASSERT_EQ(expected, locator.locate(p)) << x << "," << y;
                ASSERT_EQ(expected, index.pointInPolygon(p)) << x << "," << y;
            }
        EXPECT_GT(boundary, 20);
    }
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
