// The power-line repair's process: which passes the mode and the connect
// distance turn on, the commit of clones, the short-arc removal after it
// and a second run on the same object.

#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>

#include "../EntityRepairTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
// Inside the support namespace: its names come first whatever a unity
// batch brings in from other test files.
namespace RepairTest {
namespace PowerLineProcessTesting {
namespace {

using Algorithm::TopoArc;

// Two facing ends 3 apart, and a lone end 4 short of a crossing arc.
void facingAndLone(LineScene& scene)
{
    scene.line({{-10, 0}, {0, 0}});
    scene.line({{13, 0}, {3, 0}});
    scene.line({{-10, 50}, {0, 50}});
    scene.line({{4, 40}, {4, 60}});
}

TEST(PowerLineProcessTest, ModeAndEpsilonSelectThePasses)
{
    struct Case {
        std::string name;
        int mode;
        double e;
        std::vector<Path> links;
    };
    const std::vector<Case> cases = {
        {"link and extend", 6, 5, {{{0, 0}, {3, 0}}, {{0, 50}, {4, 50}}}},
        {"link only", 2, 5, {{{0, 0}, {3, 0}}}},
        // An arc in line with the extension gives no crossing.
        {"extend only", 4, 5, {{{0, 50}, {4, 50}}}},
        {"e = 0: no links, and the extension finds nothing", 6, 0, {}},
        {"mode 0", 0, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineScene scene;
        facingAndLone(scene);
        Algorithm::Topology* topology = scene.build();
        PowerLineGeoRepair* repair = PowerLineGeoRepair::create();
        repair->setTopology(topology);
        repair->setConnectDisEpsilon(c.e);
        repair->setCollinearLineDisEpsilon(1);
        repair->setProMode(c.mode);
        repair->process();
        EXPECT_TRUE(samePaths(c.links, repair->getInsertArcs()));
        EXPECT_TRUE(consistent(*topology));
        PowerLineGeoRepair::destroy(repair);
        EXPECT_EQ(nullptr, repair);
    }
}

TEST(PowerLineProcessTest, TopologyOwnsClonesAndTheObjectItsArcs)
{
    LineScene scene;
    facingAndLone(scene);
    Algorithm::Topology* topology = scene.build();
    const std::size_t danglesBefore = danglingNodes(*topology);
    PowerLineGeoRepair repair;
    repair.setTopology(topology);
    repair.setConnectDisEpsilon(5);
    repair.setCollinearLineDisEpsilon(1);
    repair.setProMode(6);
    repair.process();
    ASSERT_EQ(2u, repair.getInsertArcs().size());
    for (const TopoArc* arc : repair.getInsertArcs()) {
        const auto& arcs = topology->getTopoArcs();
        EXPECT_EQ(arcs.end(), std::find(arcs.begin(), arcs.end(), arc));
        EXPECT_EQ(nullptr, arc->getStartNode());
    }
    // The facing pair and the lone end are joined: three dangles fewer.
    EXPECT_EQ(danglesBefore - 3, danglingNodes(*topology));
    EXPECT_TRUE(consistent(*topology));

    // A second run finds nothing more to link and hands the topology only
    // its own (no) arcs.
    const std::size_t arcsBefore = topology->getTopoArcsSize();
    repair.process();
    EXPECT_TRUE(repair.getInsertArcs().empty());
    EXPECT_EQ(arcsBefore, topology->getTopoArcsSize());
    EXPECT_TRUE(consistent(*topology));
}

TEST(PowerLineProcessTest, ShortArcsGoAfterTheCommitWithTheFirstBit)
{
    for (const int mode : {2, 3}) {
        SCOPED_TRACE(mode);
        LineScene scene;
        scene.line({{-10, 0}, {0, 0}});
        scene.line({{13, 0}, {3, 0}});
        scene.line({{0, 30}, {1, 30}});
        Algorithm::Topology* topology = scene.build();
        PowerLineGeoRepair repair;
        repair.setTopology(topology);
        repair.setConnectDisEpsilon(5);
        repair.setCollinearLineDisEpsilon(1);
        repair.setShortArcLengthEpsilon(2);
        repair.setProMode(mode);
        repair.process();
        EXPECT_EQ(1u, repair.getInsertArcs().size());
        // The link of 3 joined its two arcs into one of 23; the arc of 1 goes
        // with the first bit only.
        std::vector<double> lengths;
        for (const TopoArc* arc : topology->getTopoArcs())
            lengths.push_back(arc->getLineString()->getLength());
        std::sort(lengths.begin(), lengths.end());
        if (mode == 3) {
            ASSERT_EQ(1u, lengths.size());
            EXPECT_NEAR(23, lengths[0], 1e-9);
        } else {
            ASSERT_EQ(2u, lengths.size());
            EXPECT_NEAR(1, lengths[0], 1e-9);
        }
        EXPECT_TRUE(consistent(*topology));
    }
}

} // namespace
} // namespace PowerLineProcessTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel
