#include <RefineKernel/ArcRepair/GradeRoadConflictSolve.h>

#include "ArcRepairTestSupport.h"

#include <CartoKernel/arcedit/TopoArcNeighbour.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace GradeRoadConflictTesting {
namespace {

using Algorithm::TopoArc;
using namespace ArcRepairTest;

// A main road (layer 1: arcs 0, 1 and the block's far side 5) with a
// minor road running 3 beside it (layer 2: arc 2), a bent branch (arc 3)
// and a track (layer 3: arc 4) at its junction, a second road between the
// same two nodes as arc 1 (arc 6), a spur shorter than any reach (arc 7)
// and a loop (arc 8).
const std::vector<Path> kRoads = {
    {{0, 0}, {30, 0}, {60, 0}},
    {{60, 0}, {100, 0}},
    {{10, 3}, {30, 3.5}, {50, 3}},
    {{60, 0}, {62, 2}, {70, 10}, {80, 20}},
    {{60, 0}, {60, -20}},
    {{100, 0}, {100, -20}, {60, -20}},
    {{60, 0}, {80, 6}, {100, 0}},
    {{100, 0}, {101, 1}},
    {{60, -20}, {50, -25}, {50, -15}, {60, -20}},
};
const std::vector<int> kRoadLayers = {1, 1, 2, 2, 3, 1, 2, 3, 3};

void configure(GradeRoadConflictSolve& solve, Algorithm::Topology* topology)
{
    solve.setTopology(topology);
    solve.setDistanceEpsilon(0.5);
    solve.setLayerBuffer(1, 5);
    solve.setLayerBuffer(2, 3);
    solve.setLayerBuffer(3, 1);
    solve.addRestrictLayerID(3);
}

TEST(GradeRoadConflictSolveTest, ProcessLeavesTheTopologyAsItWas)
{
    for (bool faces : {false, true}) {
        SCOPED_TRACE(faces ? "with faces" : "arcs and nodes");
        TopologyPtr topology = repairTopology(kRoads, kRoadLayers);
        if (faces)
            topology->buildTopoPolygon();
        const std::string before = repairFingerprint(*topology);
        GradeRoadConflictSolve solve;
        configure(solve, topology.get());
        solve.process();
        EXPECT_EQ(repairFingerprint(*topology), before);
        EXPECT_TRUE(solve.getAdjacentInfos().empty());
        EXPECT_TRUE(solve.getProcessUnits().empty());
    }
}

TEST(GradeRoadConflictSolveTest, EveryProcessIndexesEachArcOnce)
{
    TopologyPtr topology = repairTopology(kRoads, kRoadLayers);
    GradeRoadConflictSolve* solve = GradeRoadConflictSolve::create();
    configure(*solve, topology.get());
    TopoArc* minor = repairArcWithID(*topology, 2);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        solve->process();
        CartoKernel::TopoArcNeighbour* index = solve->getArcNeighbour();
        EXPECT_EQ(index->getSourceGeometries().size(), topology->getTopoArcsSize());
        // The index answers: it was triangulated and tabled after the arcs
        // were added. The minor road's untouched neighbours are the main
        // road beside it and the branch beyond its end, each listed once.
        CartoKernel::TopoArcNeighbour::ArcList neighbours;
        index->getTopoArcAdjacentInfo(minor, neighbours);
        std::vector<int> ids;
        for (const TopoArc* arc : neighbours)
            ids.push_back(arc->getID());
        EXPECT_EQ(ids, std::vector<int>({0, 3}));
    }
    GradeRoadConflictSolve::destroy(solve);
    EXPECT_EQ(solve, nullptr);
}

TEST(GradeRoadConflictSolveTest, SettingsHoldTheirFirstValueAndResetKeepsThem)
{
    TopologyPtr topology = repairTopology(kRoads, kRoadLayers);
    GradeRoadConflictSolve solve;
    configure(solve, topology.get());
    solve.setLayerBuffer(1, 9);
    Algorithm::AlgorithmVectorT<int> restrict;
    restrict.push_back(5);
    restrict.push_back(3);
    solve.setRestrictLayerIDs(restrict);
    solve.reset();
    EXPECT_EQ(solve.getLayerBuffer(1), 5.0);
    EXPECT_EQ(solve.getLayerBuffer(2), 3.0);
    EXPECT_EQ(solve.getLayerBuffer(7), 0.0);
    EXPECT_EQ(solve.getRestrictLayerIDs(), std::set<int>({3, 5}));
    EXPECT_EQ(solve.getDistanceEpsilon(), 0.5);
    EXPECT_EQ(solve.getTopology(), topology.get());
}

TEST(GradeRoadConflictSolveTest, WithoutTopologyProcessDoesNothing)
{
    GradeRoadConflictSolve solve;
    solve.setLayerBuffer(1, 5);
    solve.process();
    EXPECT_TRUE(solve.getArcNeighbour()->getSourceGeometries().empty());
    EXPECT_TRUE(solve.getAdjacentInfos().empty());

    // Nor after a run on a topology that is then taken away.
    TopologyPtr topology = repairTopology(kRoads, kRoadLayers);
    solve.setTopology(topology.get());
    solve.process();
    solve.setTopology(nullptr);
    topology.reset();
    solve.process();
    EXPECT_TRUE(solve.getProcessUnits().empty());
}

} // namespace
} // namespace GradeRoadConflictTesting
} // namespace RefineKernel
} // namespace Vel
