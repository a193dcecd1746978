// Branches straightened to leave a through line along its bisector.

#include <RefineKernel/ArcRepair/TopoArcVerticalResive.h>

#include "ArcRepairTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TopoArcVerticalResiveTesting {
namespace {

using namespace ArcRepairTest;
// Declared here: the names stay this fixture's whatever a unity batch
// brings in from other test files.
using ArcRepairTest::Path;
using ArcRepairTest::TopologyPtr;
using ArcRepairTest::XY;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

const int kRoad = 1;
const int kPath = 2;

Path reversed(Path path) { return Path(path.rbegin(), path.rend()); }

Path pointsOf(const TopoArc* arc)
{
    Path path;
    for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
        path.emplace_back(arc->getPoint(i).getX(), arc->getPoint(i).getY());
    return path;
}

// The direction of the first segment from the node's end, and the bisector
// of the through arcs' first segments at (0, 0), both as undirected angles.
double undirected(double dx, double dy)
{
    double a = std::atan2(dy, dx);
    if (a < 0)
        a += M_PI;
    if (a >= M_PI)
        a -= M_PI;
    return a;
}

double angleGap(double a, double b)
{
    const double gap = std::fabs(a - b);
    return std::min(gap, M_PI - gap);
}

TEST(TopoArcVerticalResiveTest, FirstStretchFollowsTheBisectorAndTheRestStays)
{
    // A branch leaving (0, 0) bent near the node; the path length passes 4
    // on its third segment.
    const Path branch = {{0, 0}, {1, 0.5}, {2, 3}, {3, 6}, {3, 10}, {5, 20}};
    struct Case {
        const char* name;
        Path left, right;
        bool branchReversed;
    };
    const Case cases[] = {
        {"straight road, branch from its start", {{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, false},
        {"straight road, branch to its end", {{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, true},
        {"bent road", {{-10, -3}, {0, 0}}, {{0, 0}, {8, -5}}, false},
        {"road arcs both leaving the node", {{0, 0}, {-10, 1}}, {{0, 0}, {10, 1}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = repairTopology({c.left, c.right, c.branchReversed ? reversed(branch) : branch},
                                              {kRoad, kRoad, kPath});
        TopoArcVerticalResive revise;
        revise.setTopology(topology.get());
        revise.setDistanceEpsilon(4.0);
        revise.addResLayerID(kRoad);
        ASSERT_TRUE(revise.process());

        Path after = pointsOf(repairArcWithID(*topology, 2));
        if (c.branchReversed)
            after = reversed(after);
        ASSERT_EQ(after.size(), 5u);
        EXPECT_EQ(after[0], XY(0, 0));
        // The vertices beyond path length 4 are the original ones.
        EXPECT_EQ(Path(after.begin() + 2, after.end()), Path(branch.begin() + 3, branch.end()));
        // The through arcs' directions at the node, and their bisector.
        auto away = [](const Path& p) { return p.front() == XY(0, 0) ? p[1] : p[p.size() - 2]; };
        const XY l = away(c.left);
        const XY r = away(c.right);
        const double mean = (std::atan2(l.second, l.first) + std::atan2(r.second, r.first)) * 0.5;
        const double bisector = undirected(std::cos(mean), std::sin(mean));
        EXPECT_LT(angleGap(undirected(after[1].first, after[1].second), bisector), 1e-9);
        EXPECT_EQ(pointsOf(repairArcWithID(*topology, 0)), c.left);
        EXPECT_EQ(pointsOf(repairArcWithID(*topology, 1)), c.right);
    }
}

TEST(TopoArcVerticalResiveTest, NodesThatDoNotQualifyAreLeftAlone)
{
    const Path bent = {{0, 0}, {1, 0.5}, {2, 3}, {3, 6}};
    struct Case {
        const char* name;
        std::vector<Path> paths;
        std::vector<int> layers;
    };
    const Case cases[] = {
        {"three through arcs", {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, {{0, 0}, {0, -10}}, bent},
         {kRoad, kRoad, kRoad, kPath}},
        {"two spokes", {{{-10, 0}, {0, 0}}, bent}, {kRoad, kPath}},
        {"six spokes",
         {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, bent, {{0, 0}, {-1, 5}}, {{0, 0}, {-2, -5}}, {{0, 0}, {2, -5}}},
         {kRoad, kRoad, kPath, kPath, kPath, kPath}},
        {"one through arc", {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, bent}, {kRoad, kPath, kPath}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = repairTopology(c.paths, c.layers);
        const std::string before = repairFingerprint(*topology);
        TopoArcVerticalResive revise;
        revise.setTopology(topology.get());
        revise.setDistanceEpsilon(4.0);
        revise.addResLayerID(kRoad);
        EXPECT_FALSE(revise.process());
        EXPECT_EQ(repairFingerprint(*topology), before);
    }
}

TEST(TopoArcVerticalResiveTest, ShortBranchBecomesTwoVerticesAndItsFarNodeCarriesItsArcs)
{
    // The branch (0, 0) -> (2, 1) is shorter than 10; at its far node a
    // second path goes on.
    TopologyPtr topology = repairTopology(
        {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, {{0, 0}, {1, 1}, {2, 1}}, {{2, 1}, {5, 5}}, {{2, 1}, {6, 0}, {7, -3}}},
        {kRoad, kRoad, kPath, kPath, kPath});
    TopoArcVerticalResive revise;
    revise.setTopology(topology.get());
    revise.setDistanceEpsilon(10.0);
    revise.addResLayerID(kRoad);
    ASSERT_TRUE(revise.process());

    // The far end lands on the perpendicular x = 0; the two paths at the far
    // node start where it went.
    const TopoArc* branch = repairArcWithID(*topology, 2);
    ASSERT_EQ(branch->getPointsCount(), 2u);
    const TopoNode* far = branch->getEndNode();
    EXPECT_NEAR(far->getPoint().getX(), 0.0, 1e-12);
    EXPECT_NEAR(far->getPoint().getY(), 1.0, 1e-12);
    EXPECT_TRUE(branch->getEndPoint() == far->getPoint());
    for (int id : {3, 4}) {
        const TopoArc* next = repairArcWithID(*topology, id);
        EXPECT_TRUE(next->getStartPoint() == far->getPoint()) << id;
        EXPECT_EQ(next->getStartNode(), far);
    }
    EXPECT_EQ(pointsOf(repairArcWithID(*topology, 4)).back(), XY(7, -3));
}

TEST(TopoArcVerticalResiveTest, BranchBetweenTwoQualifyingNodesIsRevisedAtTheFirstOnly)
{
    // Two parallel roads, y = 0 (its nodes first) and y = 10, and a path
    // bent at both ends between them.
    const Path link = {{0, 0}, {1, 1}, {1, 9}, {0, 10}};
    TopologyPtr topology = repairTopology(
        {{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, link, {{-10, 10}, {0, 10}}, {{0, 10}, {10, 10}}},
        {kRoad, kRoad, kPath, kRoad, kRoad});
    TopoArcVerticalResive revise;
    revise.setTopology(topology.get());
    revise.setDistanceEpsilon(2.0);
    revise.addResLayerID(kRoad);
    ASSERT_TRUE(revise.process());
    const Path after = pointsOf(repairArcWithID(*topology, 2));
    // Revised at (0, 0): the stretch to path length 2 is straight; the end
    // at (0, 10), bent, stays as it was.
    ASSERT_EQ(after.size(), 4u);
    EXPECT_NEAR(after[1].first, 0.0, 1e-12);
    EXPECT_EQ(Path(after.end() - 2, after.end()), Path(link.end() - 2, link.end()));
}

TEST(TopoArcVerticalResiveTest, MissingSettingsReturnFalseAndChangeNothing)
{
    for (int missing = 0; missing < 3; ++missing) {
        SCOPED_TRACE(missing);
        TopologyPtr topology =
            repairTopology({{{-10, 0}, {0, 0}}, {{0, 0}, {10, 0}}, {{0, 0}, {1, 1}, {2, 5}}}, {kRoad, kRoad, kPath});
        const std::string before = repairFingerprint(*topology);
        TopoArcVerticalResive* revise = TopoArcVerticalResive::create();
        revise->setTopology(missing == 0 ? nullptr : topology.get());
        revise->setDistanceEpsilon(missing == 1 ? 0.0 : 3.0);
        Algorithm::AlgorithmVectorT<int> layers;
        layers.push_back(kRoad);
        if (missing != 2)
            revise->setResLayerID(layers);
        EXPECT_FALSE(revise->process());
        EXPECT_EQ(repairFingerprint(*topology), before);
        revise->reset();
        EXPECT_TRUE(revise->getResLayerIDs().empty());
        TopoArcVerticalResive::destroy(revise);
        EXPECT_EQ(revise, nullptr);
    }
}

} // namespace
} // namespace TopoArcVerticalResiveTesting
} // namespace RefineKernel
} // namespace Vel
