// Stroke measures for a road hierarchy on small networks of named roads.

#include <RoadGraphOps/Select/RoadNetworkHierarchicalSelect.h>

#include "support/RoadSelectTestNetwork.h"

#include <Algorithm/topology/TopoArc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace Vel {
namespace RoadGraphOps {
namespace {

using RoadSelectTest::Road;
using RoadSelectTest::RoadNet;

struct HierarchyKernelRelease {
    void operator()(RoadNetworkHierarchicalSelect* k) const { RoadNetworkHierarchicalSelect::destroy(k); }
};
typedef std::unique_ptr<RoadNetworkHierarchicalSelect, HierarchyKernelRelease> HierarchyKernelPtr;

HierarchyKernelPtr hierarchyKernelOn(RoadNet& net)
{
    HierarchyKernelPtr kernel(RoadNetworkHierarchicalSelect::create());
    kernel->setNetGraph(net.graph());
    kernel->setTopology(net.topology.get());
    return kernel;
}

// A (1, length 1) ends on B (2, length 2), whose other end meets C (3,
// length 4): B lies between the two. D (4, length 1) meets nothing.
std::vector<Road> hierarchyPath()
{
    return {Road{1, 0, {{{0, 0}, {1, 0}}}}, Road{2, 0, {{{1, -1}, {1, 0}}, {{1, 0}, {1, 1}}}},
            Road{3, 0, {{{1, 1}, {5, 1}}}}, Road{4, 0, {{{10, 10}, {11, 10}}}}};
}

TEST(RoadNetworkHierarchicalSelect, MeasuresOfAPath)
{
    RoadNet net = RoadSelectTest::networkOf(hierarchyPath());
    HierarchyKernelPtr kernel = hierarchyKernelOn(net);
    ASSERT_TRUE(kernel->process());
    typedef RoadNetworkHierarchicalSelect::StrokeTable Table;
    EXPECT_EQ(kernel->getStrokeBC(), (Table{{1, 0.0}, {2, 1.0}, {3, 0.0}, {4, 0.0}}));
    EXPECT_EQ(kernel->getStrokeDC(), (Table{{1, 1.0}, {2, 2.0}, {3, 1.0}, {4, 0.0}}));
    EXPECT_EQ(kernel->getStrokeLength(), (Table{{1, 0.25}, {2, 0.5}, {3, 1.0}, {4, 0.25}}));
    EXPECT_EQ(kernel->getStrokeWeight(), (Table{{1, 0.0}, {2, 0.5 / 3.0}, {3, 0.0}, {4, 0.0}}));
    EXPECT_TRUE(kernel->getStrokeCC().empty());

    // A direct closeness run leaves the read-out's closeness list alone.
    EXPECT_TRUE(kernel->cacStrokeCC(net.graph()->getNodes()));
    RoadSelectKernel::TopoArcVector arcs;
    Algorithm::AlgorithmVectorT<double> bc, cc, dc, length, weight;
    cc.push_back(7);
    kernel->getArcInfos(arcs, bc, cc, dc, length, weight);
    ASSERT_EQ(arcs.size(), 5u);
    EXPECT_EQ(cc.size(), 1u);
    std::vector<int> names;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        names.push_back(arcs[i]->getNameID());
        EXPECT_EQ(weight[i], kernel->getStrokeWeight().at(arcs[i]->getNameID())) << i;
        EXPECT_EQ(dc[i], kernel->getStrokeDC().at(arcs[i]->getNameID())) << i;
    }
    EXPECT_EQ(names, (std::vector<int>{1, 2, 2, 3, 4}));

    // A second run over the same topology gives the same tables.
    const Table first = kernel->getStrokeWeight();
    ASSERT_TRUE(kernel->process());
    EXPECT_EQ(kernel->getStrokeWeight(), first);
}

// Two strokes that only meet each other: no stroke lies between others.
TEST(RoadNetworkHierarchicalSelect, AllBetweennessZeroFails)
{
    RoadNet net = RoadSelectTest::networkOf({Road{1, 0, {{{0, 0}, {1, 0}}}}, Road{2, 0, {{{1, 0}, {1, 3}}}}});
    HierarchyKernelPtr kernel = hierarchyKernelOn(net);
    EXPECT_FALSE(kernel->process());
    EXPECT_EQ(kernel->getStrokeLength(), (RoadNetworkHierarchicalSelect::StrokeTable{{1, 1.0 / 3.0}, {2, 1.0}}));
    EXPECT_TRUE(kernel->getStrokeBC().empty());
    EXPECT_TRUE(kernel->getStrokeWeight().empty());
    RoadSelectKernel::TopoArcVector arcs;
    Algorithm::AlgorithmVectorT<double> bc, cc, dc, length, weight;
    kernel->getArcInfos(arcs, bc, cc, dc, length, weight);
    EXPECT_TRUE(arcs.empty());

    HierarchyKernelPtr none(RoadNetworkHierarchicalSelect::create());
    EXPECT_FALSE(none->process());
}

// An arc that also carries the name of A is listed for both strokes; a run
// over another topology lists only that topology's arcs.
TEST(RoadNetworkHierarchicalSelect, SharedArcsAndNewTopologies)
{
    RoadNet net = RoadSelectTest::networkOf(hierarchyPath());
    Algorithm::TopoArc* loose = net.arcBetween({10, 10}, {11, 10});
    ASSERT_NE(loose, nullptr);
    loose->getSharedNameIDs().push_back(0);
    loose->getSharedNameIDs().push_back(1);
    net.rebuildGraph();
    HierarchyKernelPtr kernel = hierarchyKernelOn(net);
    ASSERT_TRUE(kernel->process());
    RoadSelectKernel::TopoArcVector arcs;
    Algorithm::AlgorithmVectorT<double> bc, cc, dc, length, weight;
    kernel->getArcInfos(arcs, bc, cc, dc, length, weight);
    EXPECT_EQ(std::count(arcs.begin(), arcs.end(), loose), 2);

    RoadNet other = RoadSelectTest::networkOf(hierarchyPath());
    kernel->setTopology(other.topology.get());
    kernel->setNetGraph(other.graph());
    ASSERT_TRUE(kernel->process());
    arcs.clear();
    kernel->getArcInfos(arcs, bc, cc, dc, length, weight);
    EXPECT_EQ(arcs.size(), 5u);
    for (const Algorithm::TopoArc* arc : arcs)
        EXPECT_NE(std::find(other.topology->getTopoArcs().begin(), other.topology->getTopoArcs().end(), arc),
                  other.topology->getTopoArcs().end());
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
