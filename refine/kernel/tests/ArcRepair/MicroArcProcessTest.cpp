#include <RefineKernel/ArcRepair/MicroArcProcess.h>

#include "ArcRepairTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
// A namespace of its own: the unity build puts other tests' helpers beside
// these.
namespace MicroArcProcessTesting {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using namespace ArcRepairTest;

// A road (arcs 0, 1, 2) crossed by a side road that jogs 0.5 along it
// (arcs 3 and 4): arc 1 runs between two T junctions.
const std::vector<Path> kStaggered = {
    {{0, 0}, {10, 0}}, {{10, 0}, {10.5, 0}}, {{10.5, 0}, {20, 0}}, {{10, -10}, {10, 0}}, {{10.5, 0}, {10.5, 10}}};

// The same with the short link bent: its ends 0.5 apart, its line about 6
// long.
const std::vector<Path> kBentLink = {{{0, 0}, {10, 0}},
                                     {{10, 0}, {10.25, 3}, {10.5, 0}},
                                     {{10.5, 0}, {20, 0}},
                                     {{10, -10}, {10, 0}},
                                     {{10.5, 0}, {10.5, 10}}};

// A crossing with a dangle of 0.3 at the junction (arc 3).
const std::vector<Path> kShortDangle = {
    {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, -10}, {10, 0}}, {{10, 0}, {10, 0.3}}};

// A crossing whose fourth arm is cut 0.3 from the junction by a node of two
// spokes (arcs 3 and 4).
const std::vector<Path> kPseudoEnd = {
    {{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, -10}, {10, 0}}, {{10, 0}, {10, 0.3}}, {{10, 0.3}, {10, 10}}};

// Two jogs along one road, the second one's link (arc 1) listed before the
// first one's (arc 3).
const std::vector<Path> kTwoJogs = {{{0, 0}, {10, 0}},     {{30, 0}, {30.4, 0}},   {{10.5, 0}, {30, 0}},
                                    {{10, 0}, {10.5, 0}},  {{30.4, 0}, {40, 0}},   {{10, -10}, {10, 0}},
                                    {{10.5, 0}, {10.5, 10}}, {{30, -10}, {30, 0}}, {{30.4, 0}, {30.4, 10}}};

struct FindCase {
    const char* name;
    const std::vector<Path>* paths;
    // Negative: the length is left at its default.
    double length;
    std::vector<int> micro;
};

TEST(MicroArcProcessTest, MicroArcsAreShortArcsBetweenJunctionsInListOrder)
{
    const FindCase cases[] = {
        {"an arc exactly the length long is not one", &kStaggered, 0.5, {}},
        {"an arc just shorter than the length is one", &kStaggered, 0.5 + 1e-9, {1}},
        {"with the default length none is", &kStaggered, -1, {}},
        {"a dangle at a junction is not one", &kShortDangle, 1, {}},
        {"an arc ending at a node of two spokes is not one", &kPseudoEnd, 1, {}},
        {"a bent arc counts by its line, not its chord", &kBentLink, 1, {}},
        {"a bent arc shorter than the length is one", &kBentLink, 7, {1}},
        {"micro arcs come in arc-list order", &kTwoJogs, 1, {1, 3}},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = repairTopology(*c.paths);
        MicroArcProcess process;
        process.setTopology(topology.get());
        if (c.length >= 0)
            process.setLength(c.length);
        EXPECT_EQ(repairArcIDs(process.getMicroArc()), c.micro);
    }
}

// The node where every arc of the topology meets, or null.
TopoNode* commonNode(Algorithm::Topology& topology)
{
    for (TopoNode* node : topology.getTopoNodes())
        if (node != nullptr && node->getArcSpokeSize() == topology.getTopoArcsSize())
            return node;
    return nullptr;
}

double totalLength(Algorithm::Topology& topology)
{
    double sum = 0.0;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            sum += arc->getLineString()->getLength();
    return sum;
}

TEST(MicroArcProcessTest, StylesRemoveTheLinkOrJoinItsNodes)
{
    struct StyleCase {
        char style;
        // Arcs and nodes left; -1 leaves the topology as it was.
        int arcs;
        int nodes;
    };
    const StyleCase cases[] = {{0, -1, -1}, {3, -1, -1}, {-1, -1, -1}, {1, 2, 4}, {2, 4, 5}};
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        TopologyPtr topology = repairTopology(kStaggered);
        const std::string before = repairFingerprint(*topology);
        MicroArcProcess process;
        process.setTopology(topology.get());
        process.setLength(1);
        process.setProcessStyle(c.style);
        MicroArcProcess::TopoArcVector micro = process.getMicroArc();
        ASSERT_EQ(micro.size(), 1u);
        process.processMicroArc(micro);
        if (c.arcs < 0) {
            EXPECT_EQ(repairFingerprint(*topology), before);
            EXPECT_EQ(micro.size(), 1u);
            continue;
        }
        // The arcs given are gone: the list keeps none of them.
        EXPECT_TRUE(micro.empty());
        EXPECT_EQ(topology->getTopoArcsSize(), static_cast<std::size_t>(c.arcs));
        EXPECT_EQ(topology->getTopoNodesSize(), static_cast<std::size_t>(c.nodes));
        EXPECT_TRUE(process.getMicroArc().empty());
        for (TopoNode* node : topology->getTopoNodes())
            EXPECT_NE(node->getArcSpokeSize(), 2u) << "a pseudo node is left";
        if (c.style == 1) {
            // The two roads that met the link run on through its old ends.
            EXPECT_DOUBLE_EQ(totalLength(*topology), 39.5);
        } else {
            TopoNode* node = commonNode(*topology);
            ASSERT_NE(node, nullptr) << "the four arms do not meet at one node";
            for (TopoArc* arc : node->getArcSpokes()) {
                EXPECT_NE(arc->getID(), 1);
                const bool atStart = arc->getStartNode() == node;
                const Geometries::Point& end = atStart ? arc->getStartPoint() : arc->getEndPoint();
                EXPECT_EQ(end.getX(), node->getPoint().getX());
                EXPECT_EQ(end.getY(), node->getPoint().getY());
            }
        }
    }
}

// Finds the micro arcs below 1 and removes them by the style; the ids of
// the arcs found. None is left afterwards.
std::vector<int> removeMicroArcs(Algorithm::Topology& topology, char style)
{
    MicroArcProcess process;
    process.setTopology(&topology);
    process.setLength(1);
    process.setProcessStyle(style);
    MicroArcProcess::TopoArcVector micro = process.getMicroArc();
    const std::vector<int> ids = repairArcIDs(micro);
    process.processMicroArc(micro);
    EXPECT_TRUE(process.getMicroArc().empty());
    return ids;
}

TEST(MicroArcProcessTest, TwoJogsAtOnce)
{
    for (char style : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(style));
        TopologyPtr topology = repairTopology(kTwoJogs);
        EXPECT_EQ(removeMicroArcs(*topology, style), std::vector<int>({1, 3}));
        std::size_t crossings = 0;
        for (TopoNode* node : topology->getTopoNodes())
            crossings += node->getArcSpokeSize() == 4;
        // Style 1 leaves the road and the four side arms as three lines
        // (the middle stretch joins the arms at both ends); style 2 two
        // crossings.
        EXPECT_EQ(topology->getTopoArcsSize(), style == 1 ? 3u : 7u);
        EXPECT_EQ(crossings, style == 1 ? 0u : 2u);
    }
}

// A jog whose two junctions both lead to one point ahead (arcs 3 and 4),
// from where a road runs on (arc 5): fitting the junctions together makes
// arcs 3 and 4 one course.
const std::vector<Path> kFork = {{{0, 0}, {10, 0}},         {{10, 0}, {10.5, 0}},       {{10.5, 0}, {20, 0}},
                                 {{10, 0}, {10.25, 10}},    {{10.5, 0}, {10.25, 10}},   {{10.25, 10}, {10.25, 20}}};

TEST(MicroArcProcessTest, FittingCleansTheDuplicatesAndPseudoNodesItMakes)
{
    for (char style : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(style));
        TopologyPtr topology = repairTopology(kFork);
        // Arcs joined at a pseudo node keep the other's feature as a link.
        topology->setMemeoryLinkFIDs(true);
        ASSERT_EQ(removeMicroArcs(*topology, style), std::vector<int>({1}));
        // Style 1: both side arms join the road ends, and the road ahead
        // meets them. Style 2: the two arms coincide, one of them goes with
        // its feature kept on the other, and the one left joins the road
        // ahead. No feature but the link's is lost.
        EXPECT_EQ(topology->getTopoArcsSize(), 3u);
        EXPECT_EQ(topology->getTopoNodesSize(), 4u);
        std::set<int> features;
        for (TopoArc* arc : topology->getTopoArcs()) {
            features.insert(arc->getID());
            for (const auto* list : {&arc->getCommonFIDs(), &arc->getLinkFIDs()})
                for (std::size_t i = 1; i < list->size(); i += 2)
                    features.insert((*list)[i]);
        }
        for (int id : {0, 2, 3, 4, 5})
            EXPECT_EQ(features.count(id), 1u) << "feature " << id << " is gone";
        for (TopoNode* node : topology->getTopoNodes())
            EXPECT_NE(node->getArcSpokeSize(), 2u) << "a pseudo node is left";
    }
}

// A square block cut into four faces by a road that jogs 0.5 at the
// middle: the link (arc 1) lies between the upper left and the lower
// right face.
std::vector<Path> jogInBlock()
{
    return {{{0, 10}, {10, 10}},   {{10, 10}, {10.5, 10}}, {{10.5, 10}, {20, 10}}, {{10, 0}, {10, 10}},
            {{10.5, 10}, {10.5, 20}}, {{0, 0}, {10, 0}},   {{10, 0}, {20, 0}},     {{20, 0}, {20, 10}},
            {{20, 10}, {20, 20}},  {{20, 20}, {10.5, 20}}, {{10.5, 20}, {0, 20}},  {{0, 20}, {0, 10}},
            {{0, 10}, {0, 0}}};
}

TEST(MicroArcProcessTest, FacesStayConsistent)
{
    for (char style : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(style));
        TopologyPtr topology = repairTopology(jogInBlock());
        topology->buildTopoPolygon();
        ASSERT_EQ(topology->getNetPolygonsSize(), 4u);
        ASSERT_EQ(removeMicroArcs(*topology, style), std::vector<int>({1}));
        EXPECT_EQ(topology->getNetPolygonsSize(), style == 1 ? 3u : 4u);
        TopologyCheck check;
        check.setTopology(topology.get());
        EXPECT_TRUE(check.getTopoCheckResult()) << check.getDiagnostics();
    }
}

TEST(MicroArcProcessTest, WithoutTopologyNothingHappens)
{
    TopologyPtr topology = repairTopology(kStaggered);
    const std::string before = repairFingerprint(*topology);
    MicroArcProcess* process = MicroArcProcess::create();
    process->setLength(1);
    process->setProcessStyle(1);
    process->setTopology(topology.get());
    MicroArcProcess::TopoArcVector micro = process->getMicroArc();
    ASSERT_EQ(micro.size(), 1u);
    // reset forgets the topology only.
    process->reset();
    EXPECT_EQ(process->getTopology(), nullptr);
    EXPECT_EQ(process->getProcessStyle(), 1);
    EXPECT_EQ(process->getLength(), 1.0);
    EXPECT_TRUE(process->getMicroArc().empty());
    process->processMicroArc(micro);
    EXPECT_EQ(micro.size(), 1u);
    EXPECT_EQ(repairFingerprint(*topology), before);
    MicroArcProcess::destroy(process);
    EXPECT_EQ(process, nullptr);
}

} // namespace
} // namespace MicroArcProcessTesting
} // namespace RefineKernel
} // namespace Vel
