// The adjoining-area recognisers on the Liechtenstein buildings.

#include <RefineKernel/PolygonAnalysis/MultiPolygonAdjoinRecognize.h>
#include <RefineKernel/PolygonAnalysis/PolygonAdjoinRecognize.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "AdjoinTestSupport.h"
#include "BuildingPairs.h"
#endif

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

#if defined(VEL_TEST_HAVE_SHAPELIB)

constexpr double kBufferWidth = 5;

bool interiorsOverlap(const Geometries::Polygon* a, const Geometries::Polygon* b)
{
    AdjoinTest::OwnedGeometry common(GeosBridge::GeometryAlgo::intersection(a, b));
    return common && AdjoinTest::areaOf(common.get()) > 0;
}

TEST(AdjoinRealData, BuildingPairsWithinTenMetres)
{
    const std::vector<KernelTest::OwnedPolygon> buildings = BuildingPairs::readBuildings();
    if (buildings.empty())
        GTEST_SKIP() << "no Liechtenstein buildings";
    const std::vector<BuildingPairs::Pair> pairs = BuildingPairs::nearPairs(buildings, 10);
    ASSERT_FALSE(pairs.empty());

    PolygonAdjoinRecognize* adjoin = PolygonAdjoinRecognize::create();
    adjoin->setMaxBufferWidth(kBufferWidth);
    adjoin->setProcessMode(PolygonAdjoinRecognize::kBuildBridgeGeometry);
    std::size_t found = 0;
    std::size_t overlapping = 0;
    for (const BuildingPairs::Pair& pair : pairs) {
        SCOPED_TRACE(testing::Message() << "buildings " << pair.first << " and " << pair.second);
        const Geometries::Polygon* a = buildings[pair.first].get();
        const Geometries::Polygon* b = buildings[pair.second].get();
        adjoin->reset();
        adjoin->setSrsPolygons(a->clone(), b->clone(), true);
        const bool result = adjoin->process();
        if (!result)
            continue;
        ++found;
        EXPECT_LE(pair.distance, 1.5 * kBufferWidth);
        EXPECT_LE(adjoin->getWidth(), 1.5 * kBufferWidth);
        const Geometries::Geometry* bridge = adjoin->getBridgeGeo();
        ASSERT_NE(bridge, nullptr);
        EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(bridge), 1);
        // A few buildings of the data overlap each other; the gap
        // triangulation takes its sources as disjoint and marks only one
        // of them inside where they overlap, so the overlap may count as
        // gap there.
        if (!interiorsOverlap(a, b)) {
            EXPECT_LE(AdjoinTest::overlapShare(bridge, a), 1e-6);
            EXPECT_LE(AdjoinTest::overlapShare(bridge, b), 1e-6);
        } else {
            ++overlapping;
        }
        const double width = adjoin->getWidth();
        const double length = adjoin->getLength();
        const double area = adjoin->getBridgeArea();
        const double trueArea = adjoin->getTrueBridgeArea();
        adjoin->reset();
        adjoin->setSrsPolygons(const_cast<Geometries::Polygon*>(a), const_cast<Geometries::Polygon*>(b), false);
        EXPECT_TRUE(adjoin->process());
        EXPECT_EQ(adjoin->getWidth(), width);
        EXPECT_EQ(adjoin->getLength(), length);
        EXPECT_EQ(adjoin->getBridgeArea(), area);
        EXPECT_EQ(adjoin->getTrueBridgeArea(), trueArea);
    }
    PolygonAdjoinRecognize::destroy(adjoin);
    EXPECT_GT(found, pairs.size() / 4);
    EXPECT_LT(overlapping, 10u);
}

TEST(AdjoinRealData, GroupsLinkedWithinFiveMetres)
{
    const std::vector<KernelTest::OwnedPolygon> buildings = BuildingPairs::readBuildings();
    if (buildings.empty())
        GTEST_SKIP() << "no Liechtenstein buildings";
    const std::vector<std::vector<std::size_t>> groups =
        BuildingPairs::linkedGroups(buildings.size(), BuildingPairs::nearPairs(buildings, 5));
    ASSERT_FALSE(groups.empty());
    MultiPolygonAdjoinRecognize* multi = MultiPolygonAdjoinRecognize::create();
    multi->setMaxBufferWidth(kBufferWidth);
    multi->setProcessMode(MultiPolygonAdjoinRecognize::kBuildBridgeGeometry);
    std::size_t found = 0;
    for (const std::vector<std::size_t>& group : groups) {
        SCOPED_TRACE(testing::Message() << "group of building " << group.front());
        multi->reset();
        for (std::size_t i : group)
            multi->addSrsPolygon(buildings[i].get(), false);
        if (!multi->process())
            continue;
        ++found;
        EXPECT_GE(multi->getBridgeArea(), multi->getTrueBridgeArea() - 1e-9);
        EXPECT_LE(multi->getWidth(), 1.5 * kBufferWidth);
    }
    MultiPolygonAdjoinRecognize::destroy(multi);
    EXPECT_GT(found, groups.size() / 2);
}

#endif

} // namespace
} // namespace RefineKernel
} // namespace Vel
