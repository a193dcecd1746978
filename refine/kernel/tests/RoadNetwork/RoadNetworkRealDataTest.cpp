// Strokes of the Liechtenstein roads, built into a topology the way line
// linking builds one, by the road network processor and by the stroke
// builder: every arc lies in exactly one stroke and two builds give the same
// strokes; merged and linked, every arc carries the smallest name id of its
// linked group.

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

// Every stroke's arcs carry one name id, the number of the first stroke of
// its linked group: stroke i carries g <= first + i, and stroke g - first
// carries g itself. Returns how many strokes carry another stroke's number.
template <class Strokes>
std::size_t checkLinkedGroups(const Strokes& strokes, int first)
{
    std::vector<int> nameOf;
    for (const auto& stroke : strokes) {
        const int g = stroke.empty() ? -1 : stroke[0]->getNameID();
        for (const TopoArc* arc : stroke)
            EXPECT_EQ(arc->getNameID(), g) << "stroke " << nameOf.size();
        nameOf.push_back(g);
    }
    std::size_t linked = 0;
    for (std::size_t i = 0; i < nameOf.size(); ++i) {
        const int g = nameOf[i];
        EXPECT_LE(g, first + static_cast<int>(i));
        EXPECT_GE(g, first);
        if (g < first || g - first >= static_cast<int>(nameOf.size()))
            continue;
        EXPECT_EQ(nameOf[static_cast<std::size_t>(g - first)], g) << "stroke " << i;
        if (g != first + static_cast<int>(i))
            ++linked;
    }
    return linked;
}

TEST(RoadNetworkRealDataTest, LiechtensteinStrokesMergedAndLinked)
{
    TopologyPtr roads = buildRoads();
    if (!roads)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    const auto run = [&](unsigned char strategy, double connector, double distance) {
        for (TopoArc* arc : roads->getTopoArcs())
            arc->setNameID(-1);
        RoadStrokeBuilding building;
        building.setLineTopology(roads.get());
        building.setStrategyMode(strategy);
        building.setResetStartNameID(1000);
        building.setLinkStrokeEpsilon(connector);
        building.setLinkStrokeDistanceEpsilon(distance);
        building.setHLinkAngleEpsilon(0.3);
        EXPECT_TRUE(building.process()) << building.getErrorMessage();
        EXPECT_TRUE(eachArcOnce(roads.get(), building.getStrokeResult()));
        std::vector<std::vector<const TopoArc*> > strokes;
        for (const RoadArcList& stroke : building.getStrokeResult())
            strokes.emplace_back(stroke.begin(), stroke.end());
        return strokes;
    };
    const auto unmerged = run(0x2, 0.0, 0.0);
    EXPECT_EQ(checkLinkedGroups(unmerged, 1000), 0u);
    const auto merged = run(0x3, 0.0, 0.0);
    EXPECT_EQ(checkLinkedGroups(merged, 1000), 0u);
    EXPECT_LE(merged.size(), unmerged.size());
    // The whole network merges some (the eighth a sanitizer build reads
    // may merge and link none).
    if (kEvery == 1) {
        EXPECT_LT(merged.size(), unmerged.size());
    }
    const auto linked = run(0x3, 15.0, 20.0);
    EXPECT_EQ(linked, merged);
    const std::size_t linkedStrokes = checkLinkedGroups(linked, 1000);
    if (kEvery == 1) {
        EXPECT_GT(linkedStrokes, 0u);
    }

    // The per-entity pass: every arc in a stroke, and only the arcs of
    // several features in more than one.
    for (TopoArc* arc : roads->getTopoArcs())
        arc->setNameID(-1);
    RoadStrokeBuilding perEntity;
    perEntity.setLineTopology(roads.get());
    perEntity.setStrategyMode(0x4);
    perEntity.setLinkStrokeEpsilon(15.0);
    perEntity.setLinkStrokeDistanceEpsilon(20.0);
    perEntity.setHLinkAngleEpsilon(0.3);
    ASSERT_TRUE(perEntity.process());
    std::map<const TopoArc*, int> seen;
    for (const RoadArcList& stroke : perEntity.getStrokeResult())
        for (const TopoArc* arc : stroke)
            ++seen[arc];
    for (const TopoArc* arc : roads->getTopoArcs()) {
        EXPECT_GE(seen[arc], 1);
        EXPECT_EQ(seen[arc] > 1, !arc->getCommonFIDs().empty());
    }
}

TEST(RoadNetworkRealDataTest, LiechtensteinProcessorLinksJogsAndGaps)
{
    TopologyPtr plainRoads = buildRoads();
    if (!plainRoads)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    TopologyPtr linkedRoads = buildRoads();
    TopologyPtr againRoads = buildRoads();
    struct Run {
        std::vector<std::vector<std::size_t> > positions;
        std::vector<std::vector<const TopoArc*> > strokes;
        std::vector<int> names;
    };
    const auto run = [](Algorithm::Topology* topology, double jog, double gap) {
        RoadNetworkProcessor processor;
        processor.setLineTopology(topology);
        processor.setAngleEpsilon(0.3);
        processor.setNodeNearByBuffer(10.0);
        processor.setResMaxAngleLink(true);
        processor.setLinkStrokeEpsilon(jog);
        processor.setLinkStrokeDistanceEpsilon(gap);
        processor.setTLinkAngleEpsilon(0.3);
        EXPECT_TRUE(processor.process(true));
        std::map<const TopoArc*, std::size_t> position;
        const auto& all = topology->getTopoArcs();
        for (std::size_t i = 0; i < all.size(); ++i)
            position[all[i]] = i;
        Run out;
        for (const Stroke& stroke : processor.getStrokes()) {
            out.strokes.emplace_back(stroke.begin(), stroke.end());
            out.positions.emplace_back();
            for (const TopoArc* arc : stroke)
                out.positions.back().push_back(position.at(arc));
        }
        for (const TopoArc* arc : all)
            out.names.push_back(arc->getNameID());
        return out;
    };
    const Run plain = run(plainRoads.get(), 0.0, 0.0);
    // Without linking every arc carries its stroke's index.
    EXPECT_EQ(checkLinkedGroups(plain.strokes, 0), 0u);
    const Run linked = run(linkedRoads.get(), 15.0, 20.0);
    // Linking changes names only.
    EXPECT_EQ(linked.positions, plain.positions);
    const std::size_t linkedStrokes = checkLinkedGroups(linked.strokes, 0);
    if (kEvery == 1) {
        EXPECT_GT(linkedStrokes, 0u);
    }
    // Another build at other addresses links the same names.
    EXPECT_EQ(run(againRoads.get(), 15.0, 20.0).names, linked.names);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
