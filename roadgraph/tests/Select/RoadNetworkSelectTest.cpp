// Stroke selection on small grids of named roads: quotas overall and per
// layer, target regions, protected layers and boundary, grading, and
// centralities that are all 0.

#include <RoadGraphOps/Select/RoadNetworkSelect.h>

#include "RefineOpsTestSupport.h"
#include "support/RoadSelectTestNetwork.h"

#include <Algorithm/topology/TopoArc.h>
#include <Network/NetGraph.h>
#include <Network/NetNode.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RoadGraphOps {
namespace {

using RoadSelectTest::Road;
using RoadSelectTest::RoadNet;

struct SelectKernelRelease {
    void operator()(RoadNetworkSelect* k) const { RoadNetworkSelect::destroy(k); }
};
typedef std::unique_ptr<RoadNetworkSelect, SelectKernelRelease> SelectKernelPtr;

SelectKernelPtr selectKernelOn(RoadNet& net)
{
    SelectKernelPtr kernel(RoadNetworkSelect::create());
    kernel->setNetGraph(net.graph());
    kernel->setTopology(net.topology.get());
    kernel->setSimLen(0);
    return kernel;
}

// The names of the grid of 4 x 4 nodes whose roads are all gone.
std::vector<int> selectGoneNames(const RoadNet& net)
{
    const std::map<int, double> left = net.lengthByName();
    std::vector<int> gone;
    for (int name : {0, 1, 2, 3, 10, 11, 12, 13})
        if (left.count(name) == 0)
            gone.push_back(name);
    return gone;
}

std::string selectBox(double x0, double y0, double x1, double y1)
{
    return "POLYGON ((" + std::to_string(x0) + " " + std::to_string(y0) + ", " + std::to_string(x1) + " "
        + std::to_string(y0) + ", " + std::to_string(x1) + " " + std::to_string(y1) + ", " + std::to_string(x0) + " "
        + std::to_string(y1) + ", " + std::to_string(x0) + " " + std::to_string(y0) + "))";
}

// The 4 x 4 grid: eight strokes of three arcs, all of the same score and
// length, so that ties go by name id (rows 0-3, then columns 10-13).
TEST(RoadNetworkSelect, QuotasTargetsAndProtection)
{
    struct Target {
        std::string wkt;
        double rate;
    };
    struct Case {
        const char* name;
        double rate;
        int columnLayer;
        bool eachLayer;
        std::map<int, double> layerRates;
        std::vector<Target> targets;
        bool boundary;
        std::vector<int> gone;
        // Length left per layer, when checked.
        std::map<int, double> layerLengths;
        bool layersKept;
    };
    // Boxes on the arc of column 13 between rows 0 and 1 and between rows 1
    // and 2: one hit each, no other stroke touched.
    const std::string low = selectBox(2.9, 0.4, 3.1, 0.6);
    const std::string high = selectBox(2.9, 1.4, 3.1, 1.6);
    const Case cases[] = {
        {"rate 1 keeps every arc and the layers", 1.0, 0, false, {}, {}, false, {}, {}, true},
        {"rate 0 deletes every stroke", 0.0, 0, false, {}, {}, false, {0, 1, 2, 3, 10, 11, 12, 13}, {}, false},
        {"count 6: exactly two strokes", 0.75, 0, false, {}, {}, false, {0, 1}, {}, false},
        {"count 5: a second stroke would pass it", 0.78, 0, false, {}, {}, false, {0}, {}, false},
        {"per layer: a rate outside [0, 1] deletes nothing of its layer", 0.0, 1, true, {{0, 0.5}, {1, 1.5}}, {},
         false, {0, 1}, {{0, 6.0}, {1, 12.0}}, false},
        {"per layer: quotas of 3 and of 6 by the overall rate", 0.5, 1, true, {{0, 0.75}}, {}, false, {0, 10, 11},
         {{0, 9.0}, {1, 6.0}}, false},
        {"per layer: a quota of 4 takes one arc of the next stroke", 0.0, 1, true, {{0, 0.625}, {1, 1.0}}, {}, false,
         {0}, {{0, 8.0}, {1, 12.0}}, false},
        {"a target of rate 0.1 lowers its stroke first", 0.875, 0, false, {}, {{low, 0.1}}, false, {13}, {}, false},
        {"equal hits: the first target decides (0.9)", 0.875, 0, false, {}, {{low, 0.9}, {high, 0.1}}, false, {0}, {},
         false},
        {"equal hits: the first target decides (0.1)", 0.875, 0, false, {}, {{high, 0.1}, {low, 0.9}}, false, {13}, {},
         false},
        {"a target rate of 0 changes nothing", 0.875, 0, false, {}, {{low, 0.0}}, false, {0}, {}, false},
        {"a target rate of 1 changes nothing", 0.875, 0, false, {}, {{low, 1.0}}, false, {0}, {}, false},
        {"boundary strokes stay", 0.0, 0, false, {}, {}, true, {1, 2, 11, 12}, {}, false},
    };
    for (const Case& c : cases) {
        RoadNet net = RoadSelectTest::networkOf(RoadSelectTest::gridRoads(4, 0, c.columnLayer));
        SelectKernelPtr kernel = selectKernelOn(net);
        kernel->setSeleteRate(c.rate);
        kernel->setIsSelectEachLayer(c.eachLayer);
        kernel->setIsBoundary(c.boundary);
        kernel->addSelectLayerID(0);
        kernel->addSelectLayerID(c.columnLayer);
        for (const auto& rate : c.layerRates)
            kernel->addSelectLayerIDAndRate(rate.first, rate.second);
        for (const Target& target : c.targets) {
            kernel->addTargetGeo(RefineOpsTestSupport::wkt(target.wkt).release());
            kernel->addTargetGeoSeleteRate(target.rate);
        }
        kernel->classifyProcess();
        kernel->selectProcess();
        EXPECT_EQ(selectGoneNames(net), c.gone) << c.name;
        for (const auto& expected : c.layerLengths)
            EXPECT_DOUBLE_EQ(net.lengthByLayer()[expected.first], expected.second) << c.name << " layer " << expected.first;
        EXPECT_EQ(kernel->getSelectLayerIDs().empty(), !c.layersKept) << c.name;
        EXPECT_EQ(kernel->getBoundaryRegion() != nullptr, c.boundary) << c.name;
    }
}

// A stroke that reaches an unselected layer, by an arc of its own or by a
// pair of an arc's lists, is never deleted, even at rate 0.
TEST(RoadNetworkSelect, StrokesReachingUnselectedLayersStay)
{
    struct Case {
        const char* name;
        int listKind; // 0 own layer, 1 common, 2 linked, 3 shared name
    };
    const Case cases[] = {{"own layer", 0}, {"common pair", 1}, {"linked pair", 2}, {"shared-name pair", 3}};
    for (const Case& c : cases) {
        std::vector<Road> roads = RoadSelectTest::gridRoads(4);
        // A road of layer 1 far off makes the layer known to the filter.
        roads.push_back(Road{20, 1, {{{20, 20}, {21, 20}}}});
        RoadNet net = RoadSelectTest::networkOf(roads);
        Algorithm::TopoArc* arc = net.arcBetween({1, 0}, {2, 0});
        ASSERT_NE(arc, nullptr);
        if (c.listKind == 0)
            arc->setLayerID(1);
        Algorithm::AlgorithmVectorT<int>* lists[] = {nullptr, &arc->getCommonFIDs(), &arc->getLinkFIDs(),
                                                     &arc->getSharedNameIDs()};
        if (c.listKind > 0) {
            lists[c.listKind]->push_back(1);
            lists[c.listKind]->push_back(c.listKind == 3 ? 20 : 99);
        }
        net.rebuildGraph();
        SelectKernelPtr kernel = selectKernelOn(net);
        kernel->setSeleteRate(0);
        kernel->addSelectLayerID(0);
        kernel->classifyProcess();
        kernel->selectProcess();
        EXPECT_EQ(selectGoneNames(net), (std::vector<int>{1, 2, 3, 10, 11, 12, 13})) << c.name;
        EXPECT_DOUBLE_EQ(net.lengthByName()[0], 3.0) << c.name;
    }
}

// In only-classify mode nothing goes; every arc gets the weight of the
// first stroke (in node order, by name id) it belongs to.
TEST(RoadNetworkSelect, OnlyClassifyGradesByTheFirstStroke)
{
    std::vector<Road> roads = RoadSelectTest::gridRoads(4);
    RoadNet net = RoadSelectTest::networkOf(roads);
    Algorithm::TopoArc* shared = net.arcBetween({0, 0}, {1, 0});
    ASSERT_NE(shared, nullptr);
    shared->getSharedNameIDs().push_back(0);
    shared->getSharedNameIDs().push_back(5);
    net.rebuildGraph();
    SelectKernelPtr kernel = selectKernelOn(net);
    kernel->setIsOnlyClassify(true);
    kernel->setSeleteRate(1); // a count of 0 does not stop the grading
    kernel->addSelectLayerID(0);
    kernel->classifyProcess();
    kernel->selectProcess();
    std::map<int, double> weights;
    for (const Network::NetNode* node : net.graph()->getNodes())
        weights[static_cast<int>(node->getID())] = node->getWeight();
    ASSERT_NE(weights[0], weights[5]);

    RoadSelectKernel::TopoArcVector arcs;
    Algorithm::AlgorithmVectorT<double> grades;
    kernel->getArcGrades(arcs, grades);
    ASSERT_EQ(arcs.size(), 24u);
    ASSERT_EQ(grades.size(), 24u);
    for (std::size_t i = 0; i < arcs.size(); ++i)
        EXPECT_DOUBLE_EQ(grades[i], weights[arcs[i]->getNameID()]) << i;
    EXPECT_EQ(net.arcCount(), 24u);
    EXPECT_FALSE(kernel->getSelectLayerIDs().empty());
    // A run over another topology forgets the grades of the first.
    RoadNet other = RoadSelectTest::networkOf({Road{1, 0, {{{0, 0}, {1, 0}}}}});
    kernel->setTopology(other.topology.get());
    kernel->setNetGraph(other.graph());
    kernel->selectProcess();
    arcs.clear();
    grades.clear();
    kernel->getArcGrades(arcs, grades);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_EQ(arcs[0], other.topology->getTopoArcs()[0]);
}

// Strokes that meet no other have betweenness, closeness and degree 0:
// their scores are 0 (not 0 / 0), and they go shortest first.
TEST(RoadNetworkSelect, DegenerateCentralities)
{
    struct Case {
        const char* name;
        std::vector<Road> roads;
        double rate;
        std::vector<int> left;
    };
    const Case cases[] = {
        {"three loose strokes: the two shortest go",
         {Road{0, 0, {{{0, 0}, {3, 0}}}}, Road{1, 0, {{{0, 5}, {1, 5}}}}, Road{2, 0, {{{0, 9}, {2, 9}}}}},
         0.3,
         {0}},
        {"one stroke", {Road{0, 0, {{{0, 0}, {1, 0}}, {{1, 0}, {2, 1}}}}}, 0.0, {}},
        {"one stroke, rate 1", {Road{0, 0, {{{0, 0}, {1, 0}}, {{1, 0}, {2, 1}}}}}, 1.0, {0}},
    };
    for (const Case& c : cases) {
        RoadNet net = RoadSelectTest::networkOf(c.roads);
        ASSERT_NE(net.graph(), nullptr) << c.name;
        SelectKernelPtr kernel = selectKernelOn(net);
        kernel->setSeleteRate(c.rate);
        kernel->addSelectLayerID(0);
        kernel->classifyProcess();
        ASSERT_EQ(kernel->getNodeInfos().size(), net.graph()->getNodeCount()) << c.name;
        for (const RoadNetworkSelect::NetNodeInformation* info : kernel->getNodeInfos()) {
            EXPECT_EQ(info->score, 0.0) << c.name;
            EXPECT_EQ(info->weight, 0.0) << c.name;
        }
        kernel->classifyProcess();
        EXPECT_EQ(kernel->getNodeInfos().size(), net.graph()->getNodeCount()) << c.name << ": records of one run";
        kernel->selectProcess();
        std::vector<int> left;
        for (const auto& entry : net.lengthByName())
            left.push_back(entry.first);
        EXPECT_EQ(left, c.left) << c.name;
    }

    // Without a graph, or with no arcs at all, nothing is deleted.
    RoadNet net = RoadSelectTest::networkOf({Road{0, 0, {{{0, 0}, {1, 0}}}}});
    SelectKernelPtr kernel = selectKernelOn(net);
    kernel->setNetGraph(nullptr);
    kernel->setSeleteRate(0);
    kernel->addSelectLayerID(0);
    kernel->classifyProcess();
    kernel->selectProcess();
    EXPECT_TRUE(kernel->getNodeInfos().empty());
    EXPECT_EQ(net.arcCount(), 1u);
    RoadNet empty = RoadSelectTest::networkOf({});
    EXPECT_EQ(empty.graph(), nullptr);
    kernel->setTopology(empty.topology.get());
    kernel->addSelectLayerID(0);
    kernel->selectProcess();
    EXPECT_EQ(empty.arcCount(), 0u);
}

TEST(RoadNetworkSelect, RatesOutsideZeroToOneAreClamped)
{
    const double cases[][2] = {{-0.5, 0.0}, {1.5, 1.0}, {0.4, 0.4}, {std::nan(""), 0.0}};
    for (const auto& c : cases) {
        SelectKernelPtr kernel(RoadNetworkSelect::create());
        StoreCore::LastError::clear();
        kernel->setSeleteRate(c[0]);
        EXPECT_EQ(kernel->getSeleteRate(), c[1]) << c[0];
        EXPECT_EQ(StoreCore::LastError::has(), c[0] != c[1] || std::isnan(c[0])) << c[0];
        StoreCore::LastError::clear();
    }
}

// A tree has no faces: nothing is protected and no region is made.
TEST(RoadNetworkSelect, BoundaryWithoutIslandsProtectsNothing)
{
    RoadNet net = RoadSelectTest::networkOf({Road{0, 0, {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}}},
                                             Road{1, 0, {{{1, 0}, {1, 1}}}}, Road{2, 0, {{{1, 0}, {1, -1}}}}});
    SelectKernelPtr kernel = selectKernelOn(net);
    kernel->setSeleteRate(0);
    kernel->setIsBoundary(true);
    kernel->addSelectLayerID(0);
    kernel->classifyProcess();
    kernel->selectProcess();
    EXPECT_EQ(net.arcCount(), 0u);
    EXPECT_EQ(kernel->getBoundaryRegion(), nullptr);
}

} // namespace
} // namespace RoadGraphOps
} // namespace Vel
