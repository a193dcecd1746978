// Strokes of the Liechtenstein roads, built into a topology the way line
// linking builds one: every arc lies in exactly one stroke and two builds
// give the same strokes.

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include "RoadNetworkTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/ShapeLayerReader.h"

#include <cstddef>
#include <map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using namespace TestSupport;

#if defined(__SANITIZE_ADDRESS__)
const int kEvery = 8;
#else
const int kEvery = 1;
#endif

// The roads as line linking puts them into a topology: one arc per line,
// fuzzy tolerance, link-arc style 8, then the planar clean-up steps
// (intersections, redundant vertices, node fitting, duplicate arcs).
TopologyPtr buildRoads()
{
    KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return nullptr;
    TopologyPtr topology(Algorithm::Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    topology->setLinkArcStyle(8);
    for (int i = 0; i < layer.count(); i += kEvery) {
        for (const KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
            TopoArc* arc = TopoArc::createArc(static_cast<Geometries::LineString*>(g.get()), false);
            if (arc == nullptr)
                continue;
            arc->setLayerID(0);
            arc->setID(i);
            topology->addTopoArc(arc, true, -1, -1);
        }
    }
    topology->dealNodeArcTopology(31);
    return topology;
}

// The strokes as lists of arc positions in the topology's arc list.
std::vector<std::vector<std::size_t> > strokePositions(Algorithm::Topology* topology, unsigned char mode)
{
    RoadNetworkProcessor processor;
    processor.setLineTopology(topology);
    processor.setLinkMode(mode);
    processor.setAngleEpsilon(0.3);
    processor.setNodeNearByBuffer(10.0);
    processor.setResMaxAngleLink(true);
    EXPECT_TRUE(processor.process(false)) << processor.getErrorMessage();
    EXPECT_TRUE(eachArcOnce(topology, processor.getStrokes()));
    std::map<const TopoArc*, std::size_t> position;
    const auto& all = topology->getTopoArcs();
    for (std::size_t i = 0; i < all.size(); ++i)
        position[all[i]] = i;
    std::vector<std::vector<std::size_t> > out;
    for (const Stroke& stroke : processor.getStrokes()) {
        out.emplace_back();
        for (const TopoArc* arc : stroke)
            out.back().push_back(position.at(arc));
    }
    return out;
}

TEST(RoadNetworkRealDataTest, LiechtensteinRoadStrokes)
{
    TopologyPtr first = buildRoads();
    if (!first)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    TopologyPtr second = buildRoads();
    // A sanitizer build reads every kEvery-th road only.
    ASSERT_GT(first->getTopoArcsSize(), 1000u / kEvery);
    ASSERT_EQ(first->getTopoArcsSize(), second->getTopoArcsSize());
    for (unsigned char mode : {1, 0}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const auto a = strokePositions(first.get(), mode);
        const auto b = strokePositions(second.get(), mode);
        EXPECT_EQ(a, b);
        // Strokes join arcs: far fewer strokes than arcs.
        EXPECT_LT(a.size(), first->getTopoArcsSize());
        std::size_t longest = 0;
        for (const auto& stroke : a)
            longest = std::max(longest, stroke.size());
        EXPECT_GT(longest, 5u);
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
