// The small-shape processor on the Liechtenstein roads: the main roads
// (primary to tertiary) on the restricting layer, names as name IDs.

#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "RoadShapeRealData.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RoadShapeTest::kMainRoadLayer;
using RoadShapeTest::TopologyPtr;

// The roads an arc belongs to, as (layer, name): its own and those of its
// shared names (flattened pairs, layer first).
std::vector<std::pair<int, int> > roadsOf(const TopoArc* arc)
{
    std::vector<std::pair<int, int> > out = {{arc->getLayerID(), arc->getNameID()}};
    const auto& shared = arc->getSharedNameIDs();
    for (std::size_t i = 0; i + 1 < shared.size(); i += 2)
        out.emplace_back(shared[i], shared[i + 1]);
    return out;
}

// The class of every arc off the main layer, counted apart from the
// processor: a road is every arc of one (layer, name), an unnamed arc a
// road alone; at each end node of each of the road's arcs the first
// main-road spoke in spoke order (the arc itself aside) names one main
// road met. An arc of several roads (shared names) takes the class of the
// one whose key "<name>+<layer>" sorts last, as the index orders them.
std::map<const TopoArc*, std::uint64_t> countedClasses(Algorithm::Topology& topology)
{
    std::map<std::pair<int, int>, std::vector<const TopoArc*> > named;
    std::vector<std::pair<std::pair<int, int>, std::vector<const TopoArc*> > > roads;
    for (const TopoArc* arc : topology.getTopoArcs())
        for (const std::pair<int, int>& road : roadsOf(arc)) {
            if (road.first == kMainRoadLayer)
                continue;
            if (road.second == -1)
                roads.push_back({road, {arc}});
            else
                named[road].push_back(arc);
        }
    roads.insert(roads.end(), named.begin(), named.end());
    std::map<const TopoArc*, std::pair<std::string, std::uint64_t> > decided;
    for (const auto& road : roads) {
        std::set<std::pair<int, int> > met;
        for (const TopoArc* arc : road.second)
            for (const TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
                for (const TopoArc* spoke : end->getArcSpokes())
                    if (spoke != arc && spoke->getLayerID() == kMainRoadLayer) {
                        met.emplace(spoke->getLayerID(), spoke->getNameID());
                        break;
                    }
        const std::uint64_t c = met.size() >= 2 ? 1 : met.size() == 1 ? 2 : 4;
        const std::string key = std::to_string(road.first.second) + "+" + std::to_string(road.first.first);
        for (const TopoArc* arc : road.second) {
            const auto placed = decided.emplace(arc, std::make_pair(key, c));
            if (!placed.second && placed.first->second.first <= key)
                placed.first->second = {key, c};
        }
    }
    std::map<const TopoArc*, std::uint64_t> classes;
    for (const auto& entry : decided)
        classes[entry.first] = entry.second.second;
    return classes;
}

TEST(RoadSmallShapeRealDataTest, LiechtensteinStrokeClasses)
{
    TopologyPtr roads = RoadShapeTest::liechtensteinRoads();
    if (!roads)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    for (TopoArc* arc : roads->getTopoArcs())
        arc->setAttribute(arc->getLayerID() == kMainRoadLayer ? 99 : 0);
    const std::map<const TopoArc*, std::uint64_t> expected = countedClasses(*roads);
    RoadSmallShapeProcessor processor;
    processor.setTopology(roads.get());
    processor.addRistrictLayerID(kMainRoadLayer);
    ASSERT_TRUE(processor.classifyStroke());
    std::map<std::uint64_t, std::size_t> tally;
    for (const TopoArc* arc : roads->getTopoArcs()) {
        if (arc->getLayerID() == kMainRoadLayer) {
            EXPECT_EQ(arc->getAttribute(), 99u);
            continue;
        }
        ASSERT_EQ(expected.count(arc), 1u);
        EXPECT_EQ(arc->getAttribute(), expected.at(arc)) << "arc " << arc->getSerial();
        ++tally[arc->getAttribute()];
    }
    // Every class occurs.
    EXPECT_GT(tally[1], 0u);
    EXPECT_GT(tally[2], 0u);
    EXPECT_GT(tally[4], 0u);
    EXPECT_EQ(tally.size(), 3u);
}

void configureSmallShapes(RoadSmallShapeProcessor& processor, Algorithm::Topology* topology)
{
    processor.setTopology(topology);
    processor.addRistrictLayerID(kMainRoadLayer);
    processor.setSmallNetPolygonArea(2000);
    processor.setBackShapeArea(5000);
    processor.setBackShapeLength(150);
    processor.setBackShapeBendRatio(1.5);
}

TEST(RoadSmallShapeRealDataTest, LiechtensteinSmallShapes)
{
    TopologyPtr roads = RoadShapeTest::liechtensteinRoads();
    if (!roads)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    std::map<std::uint64_t, int> layerBefore;
    for (const TopoArc* arc : roads->getTopoArcs())
        layerBefore[arc->getSerial()] = arc->getLayerID();
    std::map<std::uint64_t, std::size_t> degreeBefore;
    for (const TopoNode* node : roads->getTopoNodes())
        degreeBefore[node->getSerial()] = node->getArcSpokeSize();

    RoadSmallShapeProcessor processor;
    configureSmallShapes(processor, roads.get());
    ASSERT_TRUE(processor.process());
    EXPECT_TRUE(RoadShapeTest::consistent(roads.get()));
    EXPECT_TRUE(processor.getRemoveArcs().empty());
    std::set<std::uint64_t> after;
    for (const TopoArc* arc : roads->getTopoArcs())
        after.insert(arc->getSerial());
    std::size_t removed = 0;
    for (const auto& arc : layerBefore) {
        if (after.count(arc.first) != 0)
            continue;
        ++removed;
        EXPECT_NE(arc.second, kMainRoadLayer) << "a main road arc was removed";
    }
    EXPECT_GT(removed, 0u);
    EXPECT_EQ(after.size() + removed, layerBefore.size());
    // Where a removal left a junction with two arcs, they carry one name.
    std::size_t madePseudo = 0;
    for (const TopoNode* node : roads->getTopoNodes()) {
        const auto was = degreeBefore.find(node->getSerial());
        if (was == degreeBefore.end() || was->second < 3 || node->getArcSpokeSize() != 2)
            continue;
        ++madePseudo;
        EXPECT_EQ(node->getArcSpokes()[0]->getNameID(), node->getArcSpokes()[1]->getNameID())
            << "at (" << node->getPoint().getX() << ", " << node->getPoint().getY() << ")";
    }
    EXPECT_GT(madePseudo, 0u);

    // A second build gives the same result.
    TopologyPtr copy = RoadShapeTest::liechtensteinRoads();
    RoadSmallShapeProcessor other;
    configureSmallShapes(other, copy.get());
    ASSERT_TRUE(other.process());
    EXPECT_EQ(RoadShapeTest::remainingArcs(*copy), RoadShapeTest::remainingArcs(*roads));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
