// Faulty road junctions repaired, and side roads joined across short
// restriction pieces.

#include <RefineKernel/RoadNetwork/RoadNetworkNormalize.h>

#include "../ArcRepair/ArcRepairTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace RoadNetworkNormalizeTesting {
namespace {

using namespace ArcRepairTest;
// Declared here: the names stay this fixture's whatever a unity batch
// brings in from other test files.
using ArcRepairTest::Path;
using ArcRepairTest::TopologyPtr;
using ArcRepairTest::XY;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

const double kAngle = 0.3;

bool hasVertexAt(Algorithm::Topology& topology, double x, double y)
{
    for (const TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
                if (std::hypot(arc->getPoint(i).getX() - x, arc->getPoint(i).getY() - y) < 1e-9)
                    return true;
    return false;
}

const TopoNode* nodeAt(Algorithm::Topology& topology, double x, double y)
{
    for (const TopoNode* node : topology.getTopoNodes())
        if (node != nullptr && std::hypot(node->getPoint().getX() - x, node->getPoint().getY() - y) < 1e-9)
            return node;
    return nullptr;
}

std::vector<XY> reportedPoints(const RoadNetworkNormalize& normalize)
{
    Geometries::GeoVectorT<Geometries::Geometry*> points;
    normalize.getPoint(points);
    std::vector<XY> out;
    for (Geometries::Geometry*& g : points) {
        const Geometries::Point* p = static_cast<const Geometries::Point*>(g);
        out.emplace_back(p->getX(), p->getY());
        Geometries::GeometryDestroyer()(g);
    }
    return out;
}

void runJunctions(Algorithm::Topology& topology, double distance, unsigned char mode = 0x1)
{
    RoadNetworkNormalize normalize;
    normalize.setLineTopology(&topology);
    normalize.setAngleEpsilon(kAngle);
    normalize.setDistanceEpsilon(distance);
    normalize.setProcessMode(mode);
    normalize.process();
}

// Arms right (0) and down (1) of a crossing at (0, 0), joined far off by
// arc 2, so that neither dangles; spurs follow as arcs 3 and 4.
std::vector<Path> crossingWith(const Path& spur1, const Path& spur2)
{
    return {{{0, 0}, {50, 0}}, {{0, 0}, {0, -50}}, {{50, 0}, {50, -50}, {0, -50}}, spur1, spur2};
}

TEST(RoadNetworkNormalizeTest, CrossingSpursGoOnlyOnAdjacentArms)
{
    // Adjacent: up and left of the crossing, 3 long with d 1.
    TopologyPtr adjacent = repairTopology(crossingWith({{0, 0}, {0, 3}}, {{0, 0}, {-3, 0}}));
    runJunctions(*adjacent, 1.0);
    EXPECT_FALSE(hasVertexAt(*adjacent, 0, 3));
    EXPECT_FALSE(hasVertexAt(*adjacent, -3, 0));
    EXPECT_TRUE(hasVertexAt(*adjacent, 50, -50));

    // Opposite: up and down, with the long arms left and right.
    TopologyPtr opposite = repairTopology({{{0, 0}, {50, 0}},
                                           {{0, 0}, {-50, 0}},
                                           {{50, 0}, {50, 50}, {-50, 50}, {-50, 0}},
                                           {{0, 0}, {0, 3}},
                                           {{0, 0}, {0, -3}}});
    runJunctions(*opposite, 1.0);
    EXPECT_TRUE(hasVertexAt(*opposite, 0, 3));
    EXPECT_TRUE(hasVertexAt(*opposite, 0, -3));
}

TEST(RoadNetworkNormalizeTest, HookedArmsLoseTheHookVerticesNearTheNode)
{
    // Up and down leave straight for one vertex and turn back towards +x;
    // left and right run straight through.
    TopologyPtr topology = repairTopology({{{0, 0}, {10, 0}},
                                           {{0, 0}, {-10, 0}},
                                           {{0, 0}, {0, 1}, {5, 0.5}, {10, 3}},
                                           {{0, 0}, {0, -1}, {5, -0.5}, {10, -3}}});
    runJunctions(*topology, 2.0);
    EXPECT_FALSE(hasVertexAt(*topology, 0, 1));
    EXPECT_FALSE(hasVertexAt(*topology, 0, -1));
    EXPECT_TRUE(hasVertexAt(*topology, 5, 0.5));
    EXPECT_TRUE(hasVertexAt(*topology, 5, -0.5));

    // Hook vertices as far as d or farther stay.
    TopologyPtr far = repairTopology({{{0, 0}, {10, 0}},
                                      {{0, 0}, {-10, 0}},
                                      {{0, 0}, {0, 1}, {5, 0.5}, {10, 3}},
                                      {{0, 0}, {0, -1}, {5, -0.5}, {10, -3}}});
    runJunctions(*far, 1.0);
    EXPECT_TRUE(hasVertexAt(*far, 0, 1));
    EXPECT_TRUE(hasVertexAt(*far, 0, -1));
}

// A main road through (0, 0) and (4, 0), with side roads at both.
std::vector<Path> staggered(double side1, double side2)
{
    return {{{-50, 0}, {0, 0}}, {{0, 0}, {4, 0}}, {{4, 0}, {50, 0}}, {{0, 0}, {0, 30 * side1}},
            {{4, 0}, {4, 30 * side2}}};
}

TEST(RoadNetworkNormalizeTest, StaggeredTeesOnOppositeSidesBecomeOneCrossing)
{
    TopologyPtr opposite = repairTopology(staggered(1, -1));
    RoadNetworkNormalize normalize;
    normalize.setLineTopology(opposite.get());
    normalize.setAngleEpsilon(kAngle);
    normalize.setDistanceEpsilon(2.0);
    normalize.process();
    const TopoNode* crossing = nodeAt(*opposite, 2, 0);
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->getArcSpokeSize(), 4u);
    EXPECT_EQ(nodeAt(*opposite, 0, 0), nullptr);
    EXPECT_EQ(nodeAt(*opposite, 4, 0), nullptr);
    // Read after the nodes were rebuilt: the position of the time the case
    // was found.
    EXPECT_EQ(reportedPoints(normalize), (std::vector<XY>{{0, 0}}));

    // Side roads on one side: nothing changes.
    TopologyPtr same = repairTopology(staggered(1, 1));
    runJunctions(*same, 2.0);
    EXPECT_NE(nodeAt(*same, 0, 0), nullptr);
    EXPECT_NE(nodeAt(*same, 4, 0), nullptr);
    EXPECT_EQ(nodeAt(*same, 2, 0), nullptr);
}

TEST(RoadNetworkNormalizeTest, StaggeredTeeWithACrossingAndItsSpur)
{
    // At (4, 0) a crossing: its side road down (linked at its far end)
    // and a short dangling spur up; the spur collapses and the two
    // junctions meet at (2, 0).
    std::vector<Path> paths = staggered(1, -1);
    paths.push_back({{4, 0}, {4, 3}});
    paths.push_back({{4, -30}, {-10, -30}});
    paths.push_back({{4, -30}, {20, -30}});
    TopologyPtr topology = repairTopology(paths);
    runJunctions(*topology, 2.0);
    const TopoNode* crossing = nodeAt(*topology, 2, 0);
    ASSERT_NE(crossing, nullptr);
    EXPECT_EQ(crossing->getArcSpokeSize(), 4u);
    EXPECT_FALSE(hasVertexAt(*topology, 4, 3));
}

TEST(RoadNetworkNormalizeTest, DanglingEndJoinsTheNearerOneOnce)
{
    // The end of arc 0 at (0, 0) has the ends of arc 1 (0.58 away) and arc
    // 2 (0.9 away) within 1.
    TopologyPtr topology =
        repairTopology({{{-20, 0}, {0, 0}}, {{0.5, 0.3}, {20, 5}}, {{0, -0.9}, {-5, -20}}});
    RoadNetworkNormalize normalize;
    normalize.setLineTopology(topology.get());
    normalize.setAngleEpsilon(kAngle);
    normalize.setDistanceEpsilon(1.0);
    normalize.process();
    EXPECT_FALSE(hasVertexAt(*topology, 0, 0));
    const TopoNode* joined = nodeAt(*topology, 0.5, 0.3);
    EXPECT_TRUE(joined == nullptr || joined->getArcSpokeSize() != 1);
    EXPECT_TRUE(hasVertexAt(*topology, 0, -0.9));
    const TopoNode* third = nodeAt(*topology, 0, -0.9);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->getArcSpokeSize(), 1u);
    // Every free end near another one was recorded; only the first pair
    // was applied.
    EXPECT_EQ(reportedPoints(normalize), (std::vector<XY>{{0, 0}, {0.5, 0.3}, {0, -0.9}}));
}

// A restriction line (layer 9) along y = 0 with a 3 long piece between
// (0, 0) and (3, 0), and free roads (layer 1) up at (0, 0) and down at
// (3, 0), leaving at 45 degrees: no T junctions, and straight on through
// the piece's midpoint.
TopologyPtr restrictionStagger(bool bent = false)
{
    return repairTopology({{{-50, 0}, {0, 0}}, {{0, 0}, {3, 0}}, {{3, 0}, {50, 0}}, {{0, 0}, {-30, 30}},
                           {{3, 0}, {bent ? 10.0 : 33.0, -30}}},
                          {9, 9, 9, 1, 1});
}

TEST(RoadNetworkNormalizeTest, RestrictionLinkingBringsBothRoadEndsToThePieceMidpoint)
{
    TopologyPtr topology = restrictionStagger();
    RoadNetworkNormalize normalize;
    normalize.setLineTopology(topology.get());
    normalize.setAngleEpsilon(kAngle);
    normalize.setDistanceEpsilon(5.0);
    normalize.setProcessMode(RoadNetworkNormalize::kModeRestrictionLink);
    normalize.addRistrictLineLayerID(9);
    normalize.process();
    const TopoNode* middle = nodeAt(*topology, 1.5, 0);
    ASSERT_NE(middle, nullptr);
    std::vector<const TopoArc*> roads;
    for (const TopoArc* spoke : middle->getArcSpokes())
        if (spoke->getLayerID() == 1)
            roads.push_back(spoke);
    ASSERT_EQ(roads.size(), 2u);
    // The two roads continue each other within the angle tolerance.
    auto farEnd = [&](const TopoArc* arc) {
        return arc->getStartNode() == middle ? arc->getPoint(1) : arc->getPoint(arc->getPointsCount() - 2);
    };
    const double angle = Algorithm::GeometryAlgorithm::cacAngle(middle->getPoint(), farEnd(roads[0]), farEnd(roads[1]),
                                                                1e-12);
    EXPECT_NEAR(angle, M_PI, kAngle);
    EXPECT_EQ(nodeAt(*topology, 0, 0) == nullptr || nodeAt(*topology, 0, 0)->getArcSpokeSize() != 3, true);
}

TEST(RoadNetworkNormalizeTest, ModesAndMissingInputsChangeNothingTheyShouldNot)
{
    struct Case {
        const char* name;
        unsigned char mode;
        bool restrictionLayers;
        bool topology;
        double distance;
        bool bent;
    };
    const Case cases[] = {
        {"restriction linking without restriction layers", 0x2, false, true, 5.0, false},
        {"mode 0x3 runs the junction repair only", 0x3, true, true, 5.0, false},
        {"no topology", 0x1, true, false, 5.0, false},
        {"a restriction piece longer than the distance", 0x2, true, true, 2.9, false},
        {"side roads that do not continue each other", 0x2, true, true, 5.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = restrictionStagger(c.bent);
        const std::string before = repairFingerprint(*topology);
        RoadNetworkNormalize* normalize = RoadNetworkNormalize::create();
        normalize->setLineTopology(c.topology ? topology.get() : nullptr);
        normalize->setAngleEpsilon(kAngle);
        normalize->setDistanceEpsilon(c.distance);
        normalize->setProcessMode(c.mode);
        if (c.restrictionLayers)
            normalize->addRistrictLineLayerID(9);
        normalize->process();
        EXPECT_EQ(nodeAt(*topology, 1.5, 0), nullptr);
        if (c.mode != 0x3) {
            EXPECT_EQ(repairFingerprint(*topology), before);
        }
        RoadNetworkNormalize::destroy(normalize);
        EXPECT_EQ(normalize, nullptr);
    }
}

TEST(RoadNetworkNormalizeTest, CopiesOwnTheirCasesAndResetForgetsThem)
{
    TopologyPtr topology = repairTopology(staggered(1, -1));
    RoadNetworkNormalize normalize;
    normalize.setLineTopology(topology.get());
    normalize.setAngleEpsilon(kAngle);
    normalize.setDistanceEpsilon(2.0);
    normalize.process();
    RoadNetworkNormalize copy(normalize);
    normalize.reset();
    EXPECT_TRUE(reportedPoints(normalize).empty());
    EXPECT_EQ(reportedPoints(copy), (std::vector<XY>{{0, 0}}));
    RoadNetworkNormalize assigned;
    assigned = copy;
    copy.reset();
    EXPECT_EQ(reportedPoints(assigned), (std::vector<XY>{{0, 0}}));
}

} // namespace
} // namespace RoadNetworkNormalizeTesting
} // namespace RefineKernel
} // namespace Vel
