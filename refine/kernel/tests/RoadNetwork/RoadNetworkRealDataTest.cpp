// Strokes of the Liechtenstein roads, built into a topology the way line
// linking builds one, by the road network processor and by the stroke
// builder: every arc lies in exactly one stroke and two builds give the same
// strokes.

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>
#include <RefineKernel/RoadNetwork/RoadStrokeBuilding.h>

#include "RoadNetworkTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "support/LinkedRoads.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <utility>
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

TopologyPtr buildRoads()
{
    TopologyPtr topology(Algorithm::Topology::createTopology());
    if (!KernelTest::addLinkedRoads(*topology, kEvery))
        return nullptr;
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

// The strokes of the builder with its defaults, as arc positions, and each
// arc's name id.
std::pair<std::vector<std::vector<std::size_t> >, std::vector<int> > builtStrokes(Algorithm::Topology* topology)
{
    RoadStrokeBuilding building;
    building.setLineTopology(topology);
    EXPECT_TRUE(building.process()) << building.getErrorMessage();
    EXPECT_TRUE(eachArcOnce(topology, building.getStrokeResult()));
    std::map<const TopoArc*, std::size_t> position;
    const auto& all = topology->getTopoArcs();
    for (std::size_t i = 0; i < all.size(); ++i)
        position[all[i]] = i;
    std::pair<std::vector<std::vector<std::size_t> >, std::vector<int> > out;
    for (const RoadArcList& stroke : building.getStrokeResult()) {
        out.first.emplace_back();
        for (const TopoArc* arc : stroke)
            out.first.back().push_back(position.at(arc));
    }
    for (const TopoArc* arc : all)
        out.second.push_back(arc->getNameID());
    return out;
}

const Algorithm::TopoNode* sharedNode(const TopoArc* a, const TopoArc* b, bool junction)
{
    for (const Algorithm::TopoNode* n : {a->getStartNode(), a->getEndNode()})
        if (n != nullptr && (n == b->getStartNode() || n == b->getEndNode()) &&
            (!junction || n->getArcSpokeSize() > 2))
            return n;
    return nullptr;
}

double deflection(const TopoArc* a, const TopoArc* b, const Algorithm::TopoNode* node)
{
    const auto next = [node](const TopoArc* arc) -> const Geometries::Point& {
        return arc->getEndNode() == node ? arc->getPoint(arc->getPointsCount() - 2) : arc->getPoint(1);
    };
    return std::fabs(Algorithm::GeometryAlgorithm::cacAngle(node->getPoint(), next(a), next(b),
                                                            Algorithm::GeometryAlgorithm::GeoALG_ZERO) -
                     Algorithm::GeometryAlgorithm::GeoALG_PI);
}

TEST(RoadNetworkRealDataTest, LiechtensteinStrokesFromDualGraphSeeds)
{
    TopologyPtr first = buildRoads();
    if (!first)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    TopologyPtr second = buildRoads();
    // The names the arcs bring; a run gives every arc of a stroke one.
    std::vector<int> names;
    for (const TopoArc* arc : first->getTopoArcs())
        names.push_back(arc->getNameID());
    const auto a = builtStrokes(first.get());
    // Another build at other addresses: the same strokes and name ids.
    EXPECT_EQ(a, builtStrokes(second.get()));

    const auto& all = first->getTopoArcs();
    std::size_t joints = 0;
    std::size_t sharpJoints = 0;
    for (const auto& stroke : a.first)
        for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
            const TopoArc* x = all[stroke[i]];
            const TopoArc* y = all[stroke[i + 1]];
            ASSERT_NE(sharedNode(x, y, false), nullptr) << "arcs " << stroke[i] << " and " << stroke[i + 1];
            ++joints;
            // Beyond the limit a junction continues only into the first two
            // classes of link mode 1: the same feature, or the same name.
            const Algorithm::TopoNode* junction = sharedNode(x, y, true);
            if (junction == nullptr || sharedNode(x, y, false) != junction || deflection(x, y, junction) <= 1.047)
                continue;
            ++sharpJoints;
            const bool sameFeature = x->getID() == y->getID() && x->getLayerID() == y->getLayerID();
            const int xName = names[stroke[i]];
            const bool sameName = xName == names[stroke[i + 1]] && xName != -1;
            EXPECT_TRUE(sameFeature || sameName) << "arcs " << stroke[i] << " and " << stroke[i + 1];
        }
    EXPECT_GT(joints, all.size() / 8);
    EXPECT_GT(sharpJoints, 0u);
    EXPECT_LT(a.first.size(), all.size());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
