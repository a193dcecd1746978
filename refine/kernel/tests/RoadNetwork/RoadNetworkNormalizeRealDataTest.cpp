// The Liechtenstein roads normalised at 0.3 rad and 3 m: the topology
// stays sound and fewer staggered T pairs are left.

#include <RefineKernel/RoadNetwork/RoadNetworkNormalize.h>

#include <RefineKernel/ArcHook/ArcHookJunctions.h>
#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/LinkedRoads.h"

#include <cmath>
#include <cstddef>
#include <memory>

namespace Vel {
namespace RefineKernel {
namespace RoadNetworkNormalizeRealDataTesting {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

// Lets unique_ptr hand the topology back through destroyTopology, the counterpart of
// createTopology, even when the test is skipped or an assertion ends it early.
struct TopologyRelease {
    void operator()(Algorithm::Topology* t) const { Algorithm::Topology::destroyTopology(t); }
};

// Starting at the second vertex keeps i - 1 in range, and an arc with fewer than two points has
// length 0.
double arcLength(const TopoArc* arc)
{
    double sum = 0.0;
    for (std::size_t i = 1; i < arc->getPointsCount(); ++i)
        sum += std::hypot(arc->getPoint(i).getX() - arc->getPoint(i - 1).getX(),
                          arc->getPoint(i).getY() - arc->getPoint(i - 1).getY());
    return sum;
}

// T junctions joined by an arc of at most 9 m of their through line, with
// their stems on opposite sides of it.
std::size_t staggeredPairs(Algorithm::Topology& topology)
{
    const double tolerance = 0.6;
    std::size_t pairs = 0;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        const TopoNode* a = arc->getStartNode();
        const TopoNode* b = arc->getEndNode();
        // A loop has the same node at both ends and so cannot join two junctions. The limit of 9
        // is three times the distance epsilon of the run below.
        if (a == b || arcLength(arc) > 9.0)
            continue;
        const TopoArc* stemA = cacTJunctionStem(a, tolerance);
        const TopoArc* stemB = cacTJunctionStem(b, tolerance);
        // The joining arc must be the stem at neither end, or it would not belong to the through
        // line there. The null tests come first so that the side test gets two real stems.
        if (stemA != nullptr && stemB != nullptr && stemA != arc && stemB != arc &&
            isSidesofCommonArc(a, stemA, b, stemB))
            ++pairs;
    }
    return pairs;
}

TEST(RoadNetworkNormalizeRealDataTest, LiechtensteinRoadsStaySoundWithFewerStaggeredPairs)
{
    std::unique_ptr<Algorithm::Topology, TopologyRelease> topology(Algorithm::Topology::createTopology());
    if (!KernelTest::addLinkedRoads(*topology))
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    const std::size_t before = staggeredPairs(*topology);
    // Without a pair at the start, the final comparison could not hold, as no count is below 0.
    ASSERT_GE(before, 1u);

    RoadNetworkNormalize normalize;
    // Works on the topology in place, so the first count has to be taken before process.
    normalize.setLineTopology(topology.get());
    normalize.setAngleEpsilon(0.3);
    normalize.setDistanceEpsilon(3.0);
    normalize.process();
    EXPECT_FALSE(normalize.getStaggeredCases().empty());

    TopologyCheck check;
    check.setTopology(topology.get());
    EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    const std::size_t after = staggeredPairs(*topology);
    // Some pairs may remain; the count only has to drop.
    EXPECT_LT(after, before);
    RecordProperty("staggered_before", static_cast<int>(before));
    RecordProperty("staggered_after", static_cast<int>(after));
}

} // namespace
} // namespace RoadNetworkNormalizeRealDataTesting
} // namespace RefineKernel
} // namespace Vel

#endif
