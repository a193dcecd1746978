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

// Runs the pair and group recognisers over real buildings and holds accepted results to bounds and
// GEOS measurements, since no expected values are listed per building. Both tests read the
// buildings, skip when there are none, derive candidates through BuildingPairs and reuse one
// recogniser, with a reset before each candidate. The width and mode are set once ahead of the
// loop, so they have to survive that reset. Rejected candidates are passed over, and the minimum
// share checked at the end keeps a recogniser that rejects everything from passing.
constexpr double kAdjoinBufferWidth = 5;

// A sanitizer build takes every twentieth pair and group only.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kAdjoinSampleStride = 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kAdjoinSampleStride = 20;
#else
constexpr std::size_t kAdjoinSampleStride = 1;
#endif
#else
constexpr std::size_t kAdjoinSampleStride = 1;
#endif

bool interiorsOverlap(const Geometries::Polygon* a, const Geometries::Polygon* b)
{
    // Polygons that share just a wall or a corner intersect in lines or points, which areaOf
    // counts as 0, so touching buildings do not overlap. A null intersection counts as no overlap
    // too.
    AdjoinTest::OwnedGeometry common(GeosBridge::GeometryAlgo::intersection(a, b));
    return common && AdjoinTest::areaOf(common.get()) > 0;
}

TEST(AdjoinRealData, BuildingPairsWithinTenMetres)
{
    const std::vector<KernelTest::OwnedPolygon> buildings = BuildingPairs::readBuildings();
    if (buildings.empty())
        GTEST_SKIP() << "no Liechtenstein buildings";
    // The reach of 10 goes beyond the accepted limit of 1.5 * 5 = 7.5, so the list can also hold
    // pairs that have to be rejected: one at distance 9 fails the distance check below if it is
    // recognised.
    const std::vector<BuildingPairs::Pair> pairs = BuildingPairs::nearPairs(buildings, 10);
    ASSERT_FALSE(pairs.empty());

    PolygonAdjoinRecognize* adjoin = PolygonAdjoinRecognize::create();
    adjoin->setMaxBufferWidth(kAdjoinBufferWidth);
    adjoin->setProcessMode(PolygonAdjoinRecognize::kBuildBridgeGeometry);
    std::size_t found = 0;
    std::size_t overlapping = 0;
    std::size_t tried = 0;
    for (std::size_t k = 0; k < pairs.size(); k += kAdjoinSampleStride) {
        const BuildingPairs::Pair& pair = pairs[k];
        ++tried;
        SCOPED_TRACE(testing::Message() << "buildings " << pair.first << " and " << pair.second);
        const Geometries::Polygon* a = buildings[pair.first].get();
        const Geometries::Polygon* b = buildings[pair.second].get();
        adjoin->reset();
        // The clones go in with true; the second run passes the originals with false, because
        // `buildings` still owns them. Both ways have to give the same result.
        adjoin->setSrsPolygons(a->clone(), b->clone(), true);
        const bool result = adjoin->process();
        if (!result)
            continue;
        ++found;
        EXPECT_LE(pair.distance, 1.5 * kAdjoinBufferWidth);
        EXPECT_LE(adjoin->getWidth(), 1.5 * kAdjoinBufferWidth);
        const Geometries::Geometry* bridge = adjoin->getBridgeGeo();
        ASSERT_NE(bridge, nullptr);
        EXPECT_EQ(GeosBridge::GeometryAlgo::isValid(bridge), 1);
        // A few buildings of the data overlap each other; the gap
        // triangulation takes its sources as disjoint and marks only one
        // of them inside where they overlap, so the overlap may count as
        // gap there.
        if (!interiorsOverlap(a, b)) {
            // The limit is a share of the bridge's own area, so it scales with the gap: a bridge
            // of area 100 may cover at most 0.0001 of a building.
            EXPECT_LE(AdjoinTest::overlapShare(bridge, a), 1e-6);
            EXPECT_LE(AdjoinTest::overlapShare(bridge, b), 1e-6);
        } else {
            ++overlapping;
        }
        // Copied out before the reset, because the second run replaces the results. The comparison
        // below has no tolerance: a rerun on equal coordinates has to repeat the same doubles.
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
    // Integer division rounds the bound down: with 10 pairs tried, 10 / 4 is 2 and at least 3 have
    // to be found.
    EXPECT_GT(found, tried / 4);
    EXPECT_LT(overlapping, 10u);
}

TEST(AdjoinRealData, GroupsLinkedWithinFiveMetres)
{
    const std::vector<KernelTest::OwnedPolygon> buildings = BuildingPairs::readBuildings();
    if (buildings.empty())
        GTEST_SKIP() << "no Liechtenstein buildings";
    // Links chain: if A and B are 4 apart and B and C are 4 apart, all three form one group, even
    // where A and C are more than 5 apart.
    const std::vector<std::vector<std::size_t>> groups =
        BuildingPairs::linkedGroups(buildings.size(), BuildingPairs::nearPairs(buildings, 5));
    ASSERT_FALSE(groups.empty());
    MultiPolygonAdjoinRecognize* multi = MultiPolygonAdjoinRecognize::create();
    multi->setMaxBufferWidth(kAdjoinBufferWidth);
    multi->setProcessMode(MultiPolygonAdjoinRecognize::kBuildBridgeGeometry);
    std::size_t found = 0;
    std::size_t tried = 0;
    for (std::size_t k = 0; k < groups.size(); k += kAdjoinSampleStride) {
        const std::vector<std::size_t>& group = groups[k];
        ++tried;
        // Group members are in ascending order, so the front is the lowest building position and
        // names the group uniquely.
        SCOPED_TRACE(testing::Message() << "group of building " << group.front());
        multi->reset();
        for (std::size_t i : group)
            multi->addSrsPolygon(buildings[i].get(), false);
        if (!multi->process())
            continue;
        ++found;
        EXPECT_GE(multi->getBridgeArea(), multi->getTrueBridgeArea() - 1e-9);
        EXPECT_LE(multi->getWidth(), 1.5 * kAdjoinBufferWidth);
    }
    MultiPolygonAdjoinRecognize::destroy(multi);
    EXPECT_GT(found, tried / 2);
}

#endif

} // namespace
} // namespace RefineKernel
} // namespace Vel
