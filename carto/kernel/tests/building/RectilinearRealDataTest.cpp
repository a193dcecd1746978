// The Liechtenstein buildings whose corners all lie within 5 degrees of a
// right angle, squared with an area threshold of 10 m2 and a snap tolerance
// of 0.5 m: every result is GEOS-valid and lies within the building's
// bounding box in the result's own axis frame (a result turned back by the
// wrong angle or about the wrong point lands outside it).

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/building/RectilinearBuildingSimplifier.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace Vel;
using CartoKernel::RectilinearBuildingSimplifier;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;
using KernelTest::OwnedPolygon;
using KernelTest::ShapeLayerReader;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kSampleStride = 8;
#else
constexpr std::size_t kSampleStride = 1;
#endif

struct Box {
    double minU = 1e300, maxU = -1e300, minV = 1e300, maxV = -1e300;
};

// The box of the ring's vertices along the directions (c, s) and (-s, c).
void extend(Box& box, const LinearRing* ring, double c, double s)
{
    for (const Point& p : ring->getPoints()) {
        const double u = p.getX() * c + p.getY() * s;
        const double v = -p.getX() * s + p.getY() * c;
        box.minU = std::min(box.minU, u);
        box.maxU = std::max(box.maxU, u);
        box.minV = std::min(box.minV, v);
        box.maxV = std::max(box.maxV, v);
    }
}

TEST(RectilinearRealDataTest, LiechtensteinRightAngledBuildings)
{
    ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein/buildings"));
    if (!layer.isOpen())
        GTEST_SKIP() << "no Liechtenstein buildings";
    const auto buildings = layer.polygons();
    std::size_t qualified = 0, changed = 0;
    for (std::size_t i = 0; i < buildings.size(); i += kSampleStride) {
        const Polygon* building = buildings[i].second.get();
        OwnedPolygon result(RectilinearBuildingSimplifier::simplify(building, 5, 10, 0.5));
        if (!result)
            continue;
        ++qualified;
        const LinearRing* ring = result->getExteriorRing();
        if (ring->getPointsCount() != building->getExteriorRing()->getPointsCount())
            ++changed;
        EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(result.get()), 1) << "record " << buildings[i].first;
        // The result's longest edge gives its frame.
        double c = 1, s = 0, longest = 0;
        for (std::uint64_t k = 0; k + 1 < ring->getPointsCount(); ++k) {
            const double dx = ring->getPoint(k + 1).getX() - ring->getPoint(k).getX();
            const double dy = ring->getPoint(k + 1).getY() - ring->getPoint(k).getY();
            const double length = std::hypot(dx, dy);
            if (length > longest) {
                longest = length;
                c = dx / length;
                s = dy / length;
            }
        }
        Box source, made;
        extend(source, building->getExteriorRing(), c, s);
        extend(made, ring, c, s);
        // Squaring moves a corner by up to sin(5 degrees) of its edges.
        const double slack = 0.5 + 0.1 * std::max(source.maxU - source.minU, source.maxV - source.minV);
        EXPECT_TRUE(made.minU >= source.minU - slack && made.maxU <= source.maxU + slack &&
                    made.minV >= source.minV - slack && made.maxV <= source.maxV + slack)
            << "record " << buildings[i].first;
    }
    EXPECT_GT(qualified, 100u);
    EXPECT_GT(changed, 0u);
}

// A snap tolerance far beyond the buildings' widths (10 m) folds narrow
// outlines flat onto the sides of their boxes (226 of them came back with
// two corners): such a building comes back as it was.
TEST(RectilinearRealDataTest, AnOversizedSnapLeavesNoRingWithoutArea)
{
    ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein/buildings"));
    if (!layer.isOpen())
        GTEST_SKIP() << "no Liechtenstein buildings";
    const auto buildings = layer.polygons();
    std::size_t qualified = 0, unchanged = 0;
    for (std::size_t i = 0; i < buildings.size(); i += kSampleStride) {
        const Polygon* building = buildings[i].second.get();
        OwnedPolygon result(RectilinearBuildingSimplifier::simplify(building, 5, 10, 10));
        if (!result)
            continue;
        ++qualified;
        EXPECT_GE(Algorithm::GeometryUtil::countRingVertices(result->getExteriorRing()), 3u)
            << "record " << buildings[i].first;
        const auto& made = result->getExteriorRing()->getPoints();
        const auto& source = building->getExteriorRing()->getPoints();
        bool same = made.size() == source.size();
        for (std::size_t k = 0; same && k < made.size(); ++k)
            same = made[k] == source[k];
        unchanged += same ? 1 : 0;
    }
    EXPECT_GT(qualified, 100u);
    EXPECT_GT(unchanged, 0u);
}

} // namespace

#endif
