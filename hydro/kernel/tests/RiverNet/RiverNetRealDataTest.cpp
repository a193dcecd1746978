// The river hierarchy and the clean-up on the Liechtenstein waterways
// (the Rhine, canals, streams and two riverbank rings), built into a
// topology with the arc clean-up steps, and again with faces.

#include <HydroKernel/RiverNet/RiverHierarchy.h>
#include <HydroKernel/RiverNet/RiverNetDeal.h>

#include "RiverNetTestSupport.h"

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
// Runs the river hierarchy and the arc clean-up on real waterways and checks properties of the
// outcome instead of exact arcs. Each test reads a fresh topology, records what must survive or
// vanish before processing, runs the algorithm, then compares the arcs that are left. Survivors
// are matched by vertex coordinates and deletions by arc serial, so no arc pointer from before the
// run is used after it. The tests skip themselves when the data cannot be opened.
typedef RiverNetTest::TopologyPtr RiverNetRealTopologyPtr;

// Returns a null pointer when the layer cannot be opened, which callers must test before use.
// Lines carry the index of their feature, and steps is handed on unchanged to the topology build,
// so the same input can be built in different ways.
RiverNetRealTopologyPtr riverNetRealRead(std::uint16_t steps)
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "waterways");
    if (!layer.isOpen())
        return RiverNetRealTopologyPtr();
    RiverNetRealTopologyPtr topology(Algorithm::Topology::createTopology());
    for (int i = 0; i < layer.count(); ++i)
        for (const KernelTest::OwnedGeometry& line : layer.linesOf(i))
            topology->addGeometry(line.get(), i, 0, 0, 0);
    topology->dealNodeArcTopology(steps);
    return topology;
}

typedef std::set<std::pair<double, double> > RiverNetVertexSet;

// Coordinates are compared exactly, so a vertex counts as kept only if its doubles are unchanged.
// Order and repeats are lost, which lets an arc be recognised even if it was reversed or joined to
// another.
RiverNetVertexSet riverNetVerticesOf(const TopoArc* arc)
{
    RiverNetVertexSet out;
    const Geometries::LineString* line = arc->getLineString();
    for (std::size_t i = 0; i < line->getPointsCount(); ++i)
        out.insert({line->getPoint(i).getX(), line->getPoint(i).getY()});
    return out;
}

// The arcs on a cycle of the network: those whose ends stay connected
// without them.
std::vector<const TopoArc*> riverNetCycleArcs(Algorithm::Topology& topology)
{
    std::vector<const TopoArc*> out;
    for (const TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        // Search the network from the start node without using the arc itself. A loop arc counts
        // at once, since its end node is the start node already in seen.
        std::set<const TopoNode*> seen{arc->getStartNode()};
        std::vector<const TopoNode*> stack{arc->getStartNode()};
        while (!stack.empty()) {
            const TopoNode* node = stack.back();
            stack.pop_back();
            for (const TopoArc* spoke : node->getArcSpokes()) {
                // Only this one arc is barred: of two arcs joining the same two nodes, each is
                // found to lie on a cycle through the other.
                if (spoke == arc)
                    continue;
                // Both ends are tried because a spoke may point either way; the near end is
                // already in seen and is not pushed again.
                for (const TopoNode* end : {spoke->getStartNode(), spoke->getEndNode()})
                    if (seen.insert(end).second)
                        stack.push_back(end);
            }
        }
        if (seen.count(arc->getEndNode()) != 0)
            out.push_back(arc);
    }
    return out;
}

bool riverNetTopologyValid(Algorithm::Topology& topology)
{
    RefineKernel::TopologyCheck check;
    check.setTopology(&topology);
    return check.getTopoCheckResult();
}

TEST(RiverNetRealDataTest, HierarchyKeepsTheCyclesAndLeavesNoArcInsideAFace)
{
    for (const std::uint16_t steps : {std::uint16_t(0x3F), std::uint16_t(0x1FF)}) {
        SCOPED_TRACE(steps);
        RiverNetRealTopologyPtr topology = riverNetRealRead(steps);
        if (!topology)
            GTEST_SKIP() << "no Liechtenstein waterways";
        const std::size_t before = topology->getTopoArcsSize();
        // Guards against a nearly empty read, on which the checks below would prove little.
        ASSERT_GT(before, 60u);
        // Copied out before processing, because the hierarchy deletes arcs from this same
        // topology.
        std::vector<RiverNetVertexSet> cycles;
        for (const TopoArc* arc : riverNetCycleArcs(*topology))
            cycles.push_back(riverNetVerticesOf(arc));
        EXPECT_FALSE(cycles.empty()) << "the riverbank rings are cycles";

        RiverHierarchy hierarchy;
        hierarchy.setTopology(topology.get());
        hierarchy.setLengthEpsilon(500);
        hierarchy.setAngleEpsilon(0.2);
        hierarchy.process();
        const std::size_t after = topology->getTopoArcsSize();
        EXPECT_LT(after, before);
        EXPECT_TRUE(riverNetTopologyValid(*topology));
        RiverNetVertexSet kept;
        for (const TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            // An arc with the same face on both sides lies inside that face. Arcs without a left
            // face pass, so the check has no effect where no faces were built.
            EXPECT_FALSE(arc->getLeftPolygon() != nullptr && arc->getLeftPolygon() == arc->getRightPolygon());
            const RiverNetVertexSet vertices = riverNetVerticesOf(arc);
            kept.insert(vertices.begin(), vertices.end());
        }
        // The kept vertices are pooled over all arcs, so a cycle may be cut up or merged
        // differently as long as each of its vertices is still on some arc.
        for (const RiverNetVertexSet& cycle : cycles)
            for (const auto& vertex : cycle)
                ASSERT_EQ(kept.count(vertex), 1u) << "an arc of a cycle is gone";
        EXPECT_GE(hierarchy.getLevel3Passes(), 1u);
    }
}

TEST(RiverNetRealDataTest, HierarchyWithoutLengthEpsilonKeepsEveryIsolatedArc)
{
    RiverNetRealTopologyPtr topology = riverNetRealRead(0x3F);
    if (!topology)
        GTEST_SKIP() << "no Liechtenstein waterways";
    std::vector<RiverNetVertexSet> isolated;
    // Isolated means that both end nodes have this arc as their single spoke.
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr && arc->getStartNode()->getArcSpokeSize() == 1 &&
            arc->getEndNode()->getArcSpokeSize() == 1)
            isolated.push_back(riverNetVerticesOf(arc));
    RiverHierarchy hierarchy;
    hierarchy.setTopology(topology.get());
    // Neither epsilon is set before this run, so no length limit can remove an isolated arc.
    hierarchy.process();
    EXPECT_TRUE(riverNetTopologyValid(*topology));
    RiverNetVertexSet kept;
    for (const TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr) {
            const RiverNetVertexSet vertices = riverNetVerticesOf(arc);
            kept.insert(vertices.begin(), vertices.end());
        }
    for (const RiverNetVertexSet& arc : isolated)
        for (const auto& vertex : arc)
            EXPECT_EQ(kept.count(vertex), 1u) << "an isolated arc is gone";
    EXPECT_EQ(hierarchy.getKeptIsolatedArcs().size(), isolated.size());
}

TEST(RiverNetRealDataTest, CleanUpLeavesNoLoopAndNoShortDangle)
{
    for (const std::uint16_t steps : {std::uint16_t(0x3F), std::uint16_t(0x1FF)}) {
        SCOPED_TRACE(steps);
        RiverNetRealTopologyPtr topology = riverNetRealRead(steps);
        if (!topology)
            GTEST_SKIP() << "no Liechtenstein waterways";
        // Serials of the arcs that are short dangles before the run. An arc that starts to dangle
        // through the deletions may stay, so testing the final network for short dangles would be
        // too strict.
        std::set<std::uint64_t> doomed;
        for (const TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && ((arc->getStartNode()->getArcSpokeSize() == 1 ||
                                    arc->getEndNode()->getArcSpokeSize() == 1) &&
                                   arc->getLineString()->getLength() < 50))
                doomed.insert(arc->getSerial());
        RiverNetDeal deal;
        deal.setTopology(topology.get());
        deal.setLengthEpsilon(50);
        deal.Process();
        EXPECT_TRUE(riverNetTopologyValid(*topology));
        for (const TopoArc* arc : topology->getTopoArcs()) {
            if (arc == nullptr)
                continue;
            // Loops need no list made beforehand: none may remain, whatever its length.
            EXPECT_NE(arc->getStartNode(), arc->getEndNode()) << "a loop arc is left";
            EXPECT_EQ(doomed.count(arc->getSerial()), 0u) << "a short dangle is left";
        }
    }
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
#endif
