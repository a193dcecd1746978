// The restricting-road pass and the feature stroke selection on the
// Liechtenstein roads: the main roads (primary to tertiary) on the
// restricting layer 0, names as name IDs, each road (OSM way) one source
// feature.

#include <RefineKernel/RoadShape/FeatureStrokeSelect.h>
#include <RefineKernel/RoadShape/RoadBackShapeProcessor.h>

#include "RoadShapeTestSupport.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#if defined(VEL_TEST_HAVE_SHAPELIB)
#include "RoadShapeRealData.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;

struct StrokeArcState {
    int layerId;
    double length;
    std::vector<double> line;
    // The strokes the arc belongs to: its own (layer, name) and those of
    // the roads that share it.
    TopologyArcFilter::ArcIdentity strokes;
};

// The arcs by creation serial.
std::map<std::uint64_t, StrokeArcState> strokeArcStates(Topology& topology)
{
    std::map<std::uint64_t, StrokeArcState> out;
    for (const TopoArc* arc : topology.getTopoArcs())
        out[arc->getSerial()] = {arc->getLayerID(), arc->getLineString()->getLength(), RoadShapeTest::lineCoordinates(arc),
                                 TopologyArcFilter::getTopoArcNameIDInfo(arc)};
    return out;
}

// Every arc left is an input arc with its line unchanged.
void expectInputArcs(Topology& topology, const std::map<std::uint64_t, StrokeArcState>& before)
{
    for (const TopoArc* arc : topology.getTopoArcs()) {
        const auto found = before.find(arc->getSerial());
        ASSERT_NE(found, before.end()) << "an arc the run made";
        EXPECT_EQ(found->second.line, RoadShapeTest::lineCoordinates(arc));
    }
}

void runRestrictingRoads(Topology* topology)
{
    RoadBackShapeProcessor processor;
    processor.setBackMode(RoadBackShapeProcessor::kRestrictMode128);
    processor.addRestrictLayerID(RoadShapeTest::kMainRoadLayer);
    processor.setLineTopology(topology);
    ASSERT_TRUE(processor.process());
}

void runStrokeSelect(Topology* topology)
{
    FeatureStrokeSelect select;
    select.setLinkArcLength(50);
    select.addRestrictLayerID(RoadShapeTest::kMainRoadLayer);
    select.setLineTopology(topology);
    ASSERT_TRUE(select.process());
}

TEST(FeatureStrokeRealDataTest, RestrictingRoadsKeepWhatHangsOnThem)
{
    RoadShapeTest::TopologyPtr roads = RoadShapeTest::liechtensteinRoads();
    if (!roads)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    const std::map<std::uint64_t, StrokeArcState> before = strokeArcStates(*roads);
    runRestrictingRoads(roads.get());
    EXPECT_TRUE(RoadShapeTest::consistent(roads.get()));
    expectInputArcs(*roads, before);

    std::set<std::uint64_t> alive;
    for (const TopoArc* arc : roads->getTopoArcs())
        alive.insert(arc->getSerial());
    std::size_t restricting = 0;
    for (const auto& arc : before)
        if (arc.second.layerId == RoadShapeTest::kMainRoadLayer) {
            ++restricting;
            EXPECT_EQ(alive.count(arc.first), 1u) << "a restricting arc went";
        }
    ASSERT_GT(restricting, 0u);
    EXPECT_LT(alive.size(), before.size());
    EXPECT_GT(alive.size(), restricting);

    // The roads left without a restricting arc, and whether one of their
    // nodes meets a restricting arc or another road left.
    std::map<int, bool> restrictedName;
    for (const TopoArc* arc : roads->getTopoArcs()) {
        bool& restricted = restrictedName[arc->getNameID()];
        restricted = restricted || arc->getLayerID() == RoadShapeTest::kMainRoadLayer;
    }
    std::map<int, bool> meets;
    for (const TopoArc* arc : roads->getTopoArcs()) {
        if (arc->getLayerID() == RoadShapeTest::kMainRoadLayer)
            continue;
        // Once a road hangs on a main road, no unnamed arc is kept off the
        // main roads.
        EXPECT_NE(arc->getNameID(), -1);
        if (restrictedName[arc->getNameID()])
            continue;
        bool& met = meets[arc->getNameID()];
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            for (const TopoArc* spoke : node->getArcSpokes())
                met = met || spoke->getLayerID() == RoadShapeTest::kMainRoadLayer ||
                      (spoke->getNameID() != -1 && spoke->getNameID() != arc->getNameID());
    }
    EXPECT_FALSE(meets.empty());
    for (const auto& road : meets)
        EXPECT_TRUE(road.second) << "road " << road.first << " hangs on nothing";

    RoadShapeTest::TopologyPtr copy = RoadShapeTest::liechtensteinRoads();
    runRestrictingRoads(copy.get());
    EXPECT_EQ(RoadShapeTest::remainingArcs(*copy), RoadShapeTest::remainingArcs(*roads));
}

TEST(FeatureStrokeRealDataTest, StrokeSelectRemovesShortStrokesWhole)
{
    RoadShapeTest::TopologyPtr roads = RoadShapeTest::liechtensteinRoads();
    if (!roads)
        GTEST_SKIP() << "the Liechtenstein roads are not available";
    const std::map<std::uint64_t, StrokeArcState> before = strokeArcStates(*roads);
    runStrokeSelect(roads.get());
    EXPECT_TRUE(RoadShapeTest::consistent(roads.get()));
    expectInputArcs(*roads, before);

    std::set<std::uint64_t> alive;
    for (const TopoArc* arc : roads->getTopoArcs())
        alive.insert(arc->getSerial());
    EXPECT_LT(alive.size(), before.size());
    // Each road is one feature of one name, so no feature has side parts
    // of its own: what went are whole strokes (a name on a layer, an arc
    // counting also for the names of the roads that share it) of at most
    // 50, and never an arc of no name.
    std::map<TopologyArcFilter::LayerIdPair, double> strokeLength;
    std::map<TopologyArcFilter::LayerIdPair, std::size_t> strokeLeft;
    for (const auto& arc : before)
        for (const TopologyArcFilter::LayerIdPair& stroke : arc.second.strokes) {
            strokeLength[stroke] += arc.second.length;
            strokeLeft[stroke] += alive.count(arc.first);
        }
    std::size_t removed = 0;
    for (const auto& arc : before) {
        if (alive.count(arc.first) != 0)
            continue;
        ++removed;
        bool wholeShortStroke = false;
        for (const TopologyArcFilter::LayerIdPair& stroke : arc.second.strokes)
            wholeShortStroke = wholeShortStroke || (stroke.second != -1 && strokeLeft[stroke] == 0 &&
                                                    strokeLength[stroke] <= 50.0);
        EXPECT_TRUE(wholeShortStroke) << "arc " << arc.first;
    }
    EXPECT_EQ(removed, before.size() - alive.size());

    RoadShapeTest::TopologyPtr copy = RoadShapeTest::liechtensteinRoads();
    runStrokeSelect(copy.get());
    EXPECT_EQ(RoadShapeTest::remainingArcs(*copy), RoadShapeTest::remainingArcs(*roads));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
