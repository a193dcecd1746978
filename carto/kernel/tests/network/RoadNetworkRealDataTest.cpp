// Road network thinning to a share and to a count on the Liechtenstein
// roads.

#ifdef VEL_TEST_HAVE_SHAPELIB

#include <CartoKernel/network/RoadNetworkSimplifier.h>

#include "network/RoadNetworkTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

namespace {

using namespace ArcEditTest;
using namespace Vel::KernelTest;
using Vel::CartoKernel::RoadNetworkSimplifier;

#ifdef __SANITIZE_ADDRESS__
// Thins a real road layer by share and by count, with area and length limits wide enough not to
// hold arcs back. SetUp reads the lines, buildRoads turns them into a fresh topology for each run,
// and the tests compare arc counts before and after and check the faces. Address sanitizer builds
// take only every eighth line.
constexpr std::size_t kStride = 8;
#else
constexpr std::size_t kStride = 1;
#endif

// Describes an arc by values instead of its address, because the two runs compared have separate
// topologies.
typedef std::tuple<int, std::size_t, double, double, double> ArcKey;

class RoadNetworkRealData : public ::testing::Test {
protected:
    // A missing data folder skips the test, while a folder whose roads layer cannot be opened
    // fails it.
    void SetUp() override
    {
        if (!std::filesystem::is_directory(sharedDataFolder("liechtenstein")))
            GTEST_SKIP() << "no shared data at " << VEL_SHARED_DATA_DIR;
        ShapeLayerReader roads(sharedDataFolder("liechtenstein"), "roads");
        ASSERT_TRUE(roads.isOpen());
        m_roads = roads.lines();
    }

    TopologyPtr buildRoads() const
    {
        TopologyPtr topology(Topology::createTopology());
        // Each line goes in with its index in m_roads, so a stride of 8 gives 0, 8, 16 and so on.
        for (std::size_t i = 0; i < m_roads.size(); i += kStride)
            topology->addGeometry(m_roads[i].get(), static_cast<int>(i), 0, 0, -1);
        topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);
        return topology;
    }

    static double longest(Topology& topology)
    {
        double length = 0.0;
        for (const TopoArc* arc : liveArcs(topology))
            length = std::max(length, arc->getLineString()->getLength());
        return length;
    }

    // Follows the order of liveArcs without sorting, so equal results need the same arcs in the
    // same order.
    static std::vector<ArcKey> keys(Topology& topology)
    {
        std::vector<ArcKey> out;
        for (const TopoArc* arc : liveArcs(topology))
            out.emplace_back(arc->getID(), arc->getPointsCount(), arc->getLineString()->getLength(),
                             arc->getStartPoint().getX(), arc->getStartPoint().getY());
        return out;
    }

    std::vector<OwnedGeometry> m_roads;
};

TEST_F(RoadNetworkRealData, PercentLeavesThreeQuartersAndRepeats)
{
    std::vector<ArcKey> first;
    for (int run = 0; run < 2; ++run) {
        TopologyPtr topology = buildRoads();
        const std::size_t arcs = topology->getTopoArcsSize();
        ASSERT_GT(arcs, 100u);
        // The length limit has to exceed the longest arc, since an arc exactly as long as the
        // limit is not removed.
        RoadNetworkSimplifier::simplifyByPercent(*topology, 0.25, {}, 1e16, longest(*topology) + 1.0, false);
        // At least the requested quarter must go, with a little overshoot allowed: of 1000 arcs,
        // 701 to 750 may remain.
        EXPECT_LE(static_cast<double>(topology->getTopoArcsSize()), 0.75 * static_cast<double>(arcs));
        EXPECT_GT(static_cast<double>(topology->getTopoArcsSize()), 0.70 * static_cast<double>(arcs));
        expectFacesConsistent(*topology);
        if (run == 0)
            first = keys(*topology);
        else
            EXPECT_TRUE(keys(*topology) == first);
    }
}

TEST_F(RoadNetworkRealData, CountRemovesExactlyThatMany)
{
    TopologyPtr topology = buildRoads();
    const std::size_t arcs = topology->getTopoArcsSize();
    // Keeps the request well below the network's size: 800 arcs give 200, and more than 1000 give
    // 500.
    const int count = arcs > 1000 ? 500 : static_cast<int>(arcs / 4);
    // Merging is off, so each deletion takes away exactly one arc and the difference can equal the
    // count.
    RoadNetworkSimplifier::simplifyByCount(*topology, count, {}, 1e16, longest(*topology) + 1.0, false);
    EXPECT_EQ(arcs - topology->getTopoArcsSize(), static_cast<std::size_t>(count));
    expectFacesConsistent(*topology);
}

} // namespace

#endif
