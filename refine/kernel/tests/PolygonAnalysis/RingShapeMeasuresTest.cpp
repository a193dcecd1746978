// The static ring measures: radius ratio, fill of the minimum box and the
// vertex mean.

#include <RefineKernel/PolygonAnalysis/RingShapeIdentify.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

// Returns a ring to GeometryFactory, which also creates it in ringMeasureOf, in place of
// unique_ptr's default delete.
struct RingMeasureRelease {
    void operator()(Geometries::LinearRing* ring) const
    {
        Geometries::Geometry* geometry = ring;
        Geometries::GeometryFactory::destoryGeometry(geometry);
    }
};
typedef std::unique_ptr<Geometries::LinearRing, RingMeasureRelease> RingMeasurePtr;

RingMeasurePtr ringMeasureOf(const std::vector<std::pair<double, double>>& corners)
{
    Geometries::GeoVectorT<Geometries::Point> points;
    for (const auto& corner : corners)
        points.push_back(Geometries::Point(corner.first, corner.second));
    // Callers list each corner once and the ring is closed here, so four corners become five
    // points. The list must not be empty, as the first point is read back.
    points.push_back(points.front());
    return RingMeasurePtr(Geometries::GeometryFactory::createLinearRing(points));
}

RingMeasurePtr ringMeasureCircle(std::size_t count, double radius)
{
    std::vector<std::pair<double, double>> corners;
    for (std::size_t i = 0; i < count; ++i) {
        const double angle = 2.0 * M_PI * static_cast<double>(i) / static_cast<double>(count);
        corners.emplace_back(radius * std::cos(angle), radius * std::sin(angle));
    }
    return ringMeasureOf(corners);
}

TEST(RingShapeMeasures, RadiusRatio)
{
    // The rectangle has perimeter 10 and area 4, hence 10 / 2 / 3.545 = 1.41. The last two rows,
    // with areas 1e-6 and 1e-8, show that 1e-6 itself still counts as too small and gives exactly
    // 0, which is why their tolerance is 0.
    const struct {
        const char* name;
        RingMeasurePtr ring;
        double ratio;
        double tolerance;
    } cases[] = {
        {"circle of 64 vertices", ringMeasureCircle(64, 10), 1.0, 1e-3},
        {"1 x 4 rectangle", ringMeasureOf({{0, 0}, {4, 0}, {4, 1}, {0, 1}}), 10.0 / 2.0 / (2.0 * std::sqrt(M_PI)), 1e-12},
        {"area 1e-6", ringMeasureOf({{0, 0}, {1, 0}, {1, 1e-6}, {0, 1e-6}}), 0.0, 0.0},
        {"area below 1e-6", ringMeasureOf({{0, 0}, {1e-4, 0}, {1e-4, 1e-4}, {0, 1e-4}}), 0.0, 0.0},
    };
    // Rows hold a move-only ring handle, so they can be visited by reference but not copied.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        double perimeter = 0;
        double area = 0;
        EXPECT_NEAR(RingShapeIdentify::cacRingRadiusRatio(c.ring.get(), false, perimeter, area), c.ratio, c.tolerance);
        // Holds for the rows with ratio 0 too: the measures are written back even when the area is
        // too small for a ratio.
        EXPECT_GT(perimeter, 0.0);
        EXPECT_GT(area, 0.0);
    }
    EXPECT_NEAR(10.0 / 2.0 / (2.0 * std::sqrt(M_PI)), 1.41, 0.005);

    // Given measures are used as they are and not recomputed.
    RingMeasurePtr square = ringMeasureOf({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    // The ring's own measures are 8 and 4, and 8 / 2 equals 16 / 4, so the ratio is 1.128 either
    // way. The check that perimeter is still 16 is what shows that nothing was measured anew.
    double perimeter = 16;
    double area = 16;
    EXPECT_DOUBLE_EQ(RingShapeIdentify::cacRingRadiusRatio(square.get(), false, perimeter, area),
                     16.0 / 4.0 / (2.0 * std::sqrt(M_PI)));
    EXPECT_EQ(perimeter, 16.0);
    double none = 0;
    // One variable can serve as both outputs because a null ring has nothing to measure.
    EXPECT_EQ(RingShapeIdentify::cacRingRadiusRatio(nullptr, false, none, none), 0.0);

    // On the sphere: a small square of 0.01 degrees at the equator is
    // nearly a plane square.
    RingMeasurePtr lonLat = ringMeasureOf({{0, 0}, {0.01, 0}, {0.01, 0.01}, {0, 0.01}});
    // Left at 16 and 16, the values would be taken as given and even yield the expected ratio.
    perimeter = 0;
    area = 0;
    EXPECT_NEAR(RingShapeIdentify::cacRingRadiusRatio(lonLat.get(), true, perimeter, area),
                4.0 / (2.0 * std::sqrt(M_PI)), 1e-3);
    // The perimeter comes back in metres: 0.01 degrees at the equator is about 1113.2 m.
    EXPECT_NEAR(perimeter, 4 * 1113.2, 5.0);
}

TEST(RingShapeMeasures, RectangleRatioAndCentre)
{
    RingMeasurePtr square = ringMeasureOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    RingMeasurePtr lShape = ringMeasureOf({{0, 0}, {10, 0}, {10, 3}, {3, 3}, {3, 10}, {0, 10}});
    EXPECT_TRUE(RingShapeIdentify::cacRingRectangleRatio(square.get(), square->getAera(), 0.9));
    // The L covers 30 + 21 = 51 of its 100 box, a fill of 0.51 and well below 0.9.
    EXPECT_FALSE(RingShapeIdentify::cacRingRectangleRatio(lShape.get(), lShape->getAera(), 0.9));
    EXPECT_FALSE(RingShapeIdentify::cacRingRectangleRatio(nullptr, 1.0, 0.9));

    // The closing vertex is not counted twice: (0,0) would pull the mean.
    RingMeasurePtr triangle = ringMeasureOf({{0, 0}, {6, 0}, {0, 6}});
    Geometries::Point centre;
    RingShapeIdentify::cacRingCenter(triangle.get(), centre);
    EXPECT_DOUBLE_EQ(centre.getX(), 2.0);
    EXPECT_DOUBLE_EQ(centre.getY(), 2.0);
    // A null ring leaves the output as it was, so the centre of the triangle is still there.
    RingShapeIdentify::cacRingCenter(nullptr, centre);
    EXPECT_DOUBLE_EQ(centre.getX(), 2.0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
