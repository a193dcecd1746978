// The entity repair base: grouping of dangling ends by chaining, the removal
// of short arcs, the extension of a lone dangling end and the identity
// rules of new arcs.

#include <RefineKernel/EntityRepair/EntityGeoRepair.h>

#include "EntityRepairTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
// Inside the support namespace: its names come first whatever a unity
// batch brings in from other test files.
namespace RepairTest {
namespace EntityGeoRepairTesting {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;

// One call of searchNeighborNode on a fresh scene: the code it must answer and the nodes it must
// collect.
struct GroupCase {
    std::string name;
    std::vector<Path> lines;
    double epsilon;
    // Nodes searched first (an earlier group), then the node under test.
    std::vector<XY> earlier;
    XY start;
    // In these cases 3 means that a group was collected, even a group of the start alone, and 1
    // that the start was turned down, being a junction or already visited. The answer 2 has its
    // own test below.
    char code;
    // Expected members in any order, apart from the start, which must come first. Empty where the
    // code is 1.
    std::vector<XY> group;
};

TEST(EntityGeoRepairTest, NeighbourSearchChainsDanglingEnds)
{
    // Ends at x = 0, 4 and 8 on arcs that leave in different directions, so
    // their far ends lie well apart.
    const std::vector<Path> row = {{{0, 0}, {-50, -50}}, {{4, 0}, {4, -70}}, {{8, 0}, {58, -50}}};
    // With e = 5 the search from x = 0 takes x = 4 directly, but x = 8 only through x = 4. The
    // candidate at distance 5 shows that the comparison is strict. The junction needs three arcs,
    // because the build joins two arcs that meet at a node with no third.
    const std::vector<GroupCase> cases = {
        {"chained although the first and last are 8 apart", row, 5, {}, {0, 0}, 3, {{0, 0}, {4, 0}, {8, 0}}},
        {"a candidate at exactly e is left out", {{{0, 0}, {-50, -50}}, {{5, 0}, {5, -70}}}, 5, {}, {0, 0}, 3,
         {{0, 0}}},
        {"with e = 0 the group is the start alone", row, 0, {}, {4, 0}, 3, {{4, 0}}},
        {"a node of an earlier group answers 1", row, 5, {{0, 0}}, {8, 0}, 1, {}},
        {"a junction answers 1", {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, 0}, {10, 10}}}, 5, {}, {10, 0}, 1,
         {}},
    };
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineScene scene;
        for (const Path& line : c.lines)
            scene.line(line);
        // The scene keeps ownership of the topology. It is declared before the probe, so it is
        // destroyed after it.
        Algorithm::Topology* topology = scene.build();
        PowerLineProbe probe;
        probe.setTopology(topology);
        probe.setConnectDisEpsilon(c.epsilon);
        EntityGeoRepair::TopoNodeSet visited;
        // Earlier searches share the visited set with the search under test but fill a group of
        // their own. In the case that uses this, the search from x = 0 also marks x = 8, so a
        // later start there answers 1.
        for (const XY& p : c.earlier) {
            EntityGeoRepair::TopoNodeGroup earlier;
            probe.searchNeighborNode(nodeAt(*topology, p), visited, earlier);
        }
        EntityGeoRepair::TopoNodeGroup group;
        TopoNode* start = nodeAt(*topology, c.start);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(c.code, probe.searchNeighborNode(start, visited, group));
        ASSERT_EQ(c.group.size(), group.size());
        if (!group.empty()) {
            EXPECT_EQ(start, group.front());
        }
        // The sizes already agree and the expected points are distinct, so finding each of them
        // proves the two sets equal. Members must also be marked visited, or a later search could
        // put the same end in a second group.
        for (const XY& p : c.group) {
            TopoNode* member = nodeAt(*topology, p);
            EXPECT_NE(std::find(group.begin(), group.end(), member), group.end());
            EXPECT_EQ(1u, visited.count(member));
        }
    }
}

TEST(EntityGeoRepairTest, NodeOnClosedArcAnswersTwoAndStaysUnvisited)
{
    LineScene scene;
    // First and last point coincide, so the line becomes a ring with the same node at both ends.
    scene.line({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    Algorithm::Topology* topology = scene.build();
    TopoNode* ringNode = nullptr;
    for (TopoNode* node : topology->getTopoNodes())
        ringNode = node;
    ASSERT_NE(ringNode, nullptr);
    // The case needs a ring node that looks like a dangling end by its spoke count of 1. Listed
    // twice, the ring would give a count of 2 and the check for a closed arc would not be what is
    // tested.
    if (ringNode->getArcSpokeSize() != 1)
        GTEST_SKIP() << "the topology lists a ring twice at its node";
    PowerLineProbe probe;
    probe.setTopology(topology);
    probe.setConnectDisEpsilon(5);
    EntityGeoRepair::TopoNodeSet visited;
    EntityGeoRepair::TopoNodeGroup group;
    EXPECT_EQ(2, probe.searchNeighborNode(ringNode, visited, group));
    EXPECT_TRUE(visited.empty());
    EXPECT_TRUE(group.empty());
}

// Sorted ascending, so the result does not depend on the order in which the topology keeps its
// arcs.
std::vector<double> arcLengths(Algorithm::Topology& topology)
{
    std::vector<double> lengths;
    for (const TopoArc* arc : topology.getTopoArcs())
        lengths.push_back(arc->getLineString()->getLength());
    std::sort(lengths.begin(), lengths.end());
    return lengths;
}

TEST(EntityGeoRepairTest, DeleteShortArcsRepeatsUntilNoneIsShorter)
{
    struct Case {
        std::string name;
        std::vector<Path> lines;
        double epsilon;
        // Lengths left after the repair, in ascending order because they are compared index by
        // index with arcLengths.
        std::vector<double> lengths;
    };
    // A long line beside a small Y of three arcs of 1 each: removing any of
    // them joins the other two into one arc of 2, itself shorter than 2.5.
    const std::vector<Path> smallY = {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{1, 0}, {1, 1}}, {{0, 10}, {100, 10}}};
    // In the last case the spur of 1 is shorter than 2 and goes. The node at (50, 0) is then left
    // with two arcs of 50, which become one arc of 100.
    const std::vector<Case> cases = {
        {"epsilon 0 changes nothing", smallY, 0, {1, 1, 1, 100}},
        {"an arc of exactly the epsilon stays", smallY, 1, {1, 1, 1, 100}},
        {"a join shorter than the epsilon goes too", smallY, 2.5, {100}},
        {"a spur removed joins the rest", {{{0, 0}, {50, 0}}, {{50, 0}, {100, 0}}, {{50, 0}, {50, 1}}}, 2, {100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineScene scene;
        for (const Path& line : c.lines)
            scene.line(line);
        Algorithm::Topology* topology = scene.build(Algorithm::kStepsPlanarArcs | Algorithm::kStepFaces);
        EntityGeoRepair* repair = EntityGeoRepair::create();
        repair->setTopology(topology);
        repair->setShortArcLengthEpsilon(c.epsilon);
        repair->process();
        // The repair edits the topology in place, so the result can still be read from the scene
        // once the repair is gone. destroy also sets the caller's pointer to null.
        EntityGeoRepair::destroy(repair);
        EXPECT_EQ(nullptr, repair);
        const std::vector<double> lengths = arcLengths(*topology);
        ASSERT_EQ(c.lengths.size(), lengths.size());
        for (std::size_t i = 0; i < lengths.size(); ++i)
            EXPECT_NEAR(c.lengths[i], lengths[i], 1e-9);
        EXPECT_TRUE(consistent(*topology));
    }
}

struct ExtendCase {
    std::string name;
    std::vector<Path> others;
    // The link made, empty for none.
    Path link;
};

TEST(EntityGeoRepairTest, ExtensionReachesTheNearestArcAheadWithinE)
{
    // The dangling end at (0, 0) points along +x; e = 5.
    const Path dangling = {{-20, 0}, {0, 0}};
    // The two arcs across are given farther first, so taking the first hit would end at x = 4
    // instead of x = 2. The line at x = -3 lies behind the end, with nothing ahead on +x. The arc
    // at y = 1 is within 5 of the end but never meets y = 0: the extension looks for a crossing,
    // not for the closest arc.
    const std::vector<ExtendCase> cases = {
        {"an arc ahead within e", {{{4, -10}, {4, 10}}}, {{0, 0}, {4, 0}}},
        {"a crossing farther than e", {{{6, -10}, {6, 10}}}, {}},
        {"of two arcs across the nearer to the end", {{{4, -10}, {4, 10}}, {{2, -10}, {2, 10}}}, {{0, 0}, {2, 0}}},
        {"an arc across the dangling arc's own last segment",
         {{{-3, -10}, {-3, 10}}},
         {}},
        {"an arc beside the extension is missed", {{{1, 1}, {4, 1}}}, {}},
    };
    for (const ExtendCase& c : cases) {
        SCOPED_TRACE(c.name);
        LineScene scene;
        // Layer and id differ from those of the other lines, which are on layer 2 with ids counted
        // from 1, so the checks below show whose identity the link took.
        scene.line(dangling, 7, 70);
        for (const Path& other : c.others)
            scene.line(other, 2);
        Algorithm::Topology* topology = scene.build();
        PowerLineProbe probe;
        probe.setTopology(topology);
        probe.setConnectDisEpsilon(5);
        OwnedArcs out;
        probe.processDangleArcExtend(nodeAt(*topology, {0, 0}), out.arcs);
        if (c.link.empty()) {
            // Compared through samePaths rather than empty(), so that a failure prints the
            // unexpected arcs.
            EXPECT_TRUE(samePaths({}, out.arcs));
            continue;
        }
        ASSERT_TRUE(samePaths({c.link}, out.arcs));
        // The link carries the identity of the dangling arc, not that of the arc it reaches.
        EXPECT_EQ(7, out.arcs[0]->getLayerID());
        EXPECT_EQ(70, out.arcs[0]->getID());
    }
}

TEST(EntityGeoRepairTest, ExtensionNeverTargetsTheDanglingArcItself)
{
    // The arc bends round in front of its own end: its segment at x = 2
    // crosses the extension 2 ahead of the end.
    LineScene scene;
    // The line does not cross itself, so the build has no place to split it and the segment at x =
    // 2 stays part of the dangling arc. Counted as a target, it would give a link from (0, 0) to
    // (2, 0), well within e.
    scene.line({{0, 0}, {-10, 0}, {-10, 5}, {2, 5}, {2, -5}, {-20, -5}});
    Algorithm::Topology* topology = scene.build();
    PowerLineProbe probe;
    probe.setTopology(topology);
    probe.setConnectDisEpsilon(5);
    OwnedArcs out;
    probe.processDangleArcExtend(nodeAt(*topology, {0, 0}), out.arcs);
    EXPECT_TRUE(out.arcs.empty());
}

TEST(EntityGeoRepairTest, IdentityRules)
{
    OwnedArcs arcs;
    // Makes an arc of length 1 with the given identity and leaves it to arcs for destruction. The
    // returned pointer stays valid as the vector grows, since the vector holds pointers.
    auto arcOf = [&](int layer, int id) {
        TopoArc* arc = createSegmentArc(Geometries::Point(0, 0), Geometries::Point(1, 0));
        arc->setLayerID(layer);
        arc->setID(id);
        arcs.arcs.push_back(arc);
        return arc;
    };
    // Layers 2 and 3 give 2/20 whichever argument comes first. On equal layers the second argument
    // wins: 4/40 and 4/41 give 4/41.
    const struct {
        int layerA, idA, layerB, idB, layer, id;
    } cases[] = {{2, 20, 3, 30, 2, 20}, {3, 30, 2, 20, 2, 20}, {4, 40, 4, 41, 4, 41}};
    for (const auto& c : cases) {
        TopoArc* target = arcOf(-1, -1);
        copyLowerLayerIdentity(target, arcOf(c.layerA, c.idA), arcOf(c.layerB, c.idB));
        EXPECT_EQ(c.layer, target->getLayerID());
        EXPECT_EQ(c.id, target->getID());
    }
    TopoArc* target = arcOf(-1, -1);
    copyArcIdentity(target, arcOf(9, 90));
    EXPECT_EQ(9, target->getLayerID());
    EXPECT_EQ(90, target->getID());
    // Copying the identity leaves the arc's two points in place.
    EXPECT_EQ(2u, target->getPointsCount());
}

TEST(EntityGeoRepairTest, CopiesTakeParametersButNoArcs)
{
    LineScene scene;
    scene.line({{-20, 0}, {0, 0}});
    scene.line({{4, -10}, {4, 10}});
    Algorithm::Topology* topology = scene.build();
    PowerLineGeoRepair repair;
    repair.setTopology(topology);
    // The end at (0, 0) has the line at x = 4 ahead of it within 5, which gives process one arc to
    // insert.
    repair.setConnectDisEpsilon(5);
    repair.setShortArcLengthEpsilon(0.5);
    repair.setProMode(4);
    repair.setCollinearAngleEpsilon(0.3);
    repair.setCollinearLineDisEpsilon(2);
    repair.process();
    // Without an arc in the source, the checks for empty copies below would prove nothing.
    ASSERT_EQ(1u, repair.getInsertArcs().size());
    PowerLineGeoRepair copy(repair);
    EXPECT_EQ(topology, copy.getTopology());
    EXPECT_EQ(5, copy.getConnectDisEpsilon());
    EXPECT_EQ(0.5, copy.getShortArcLengthEpsilon());
    EXPECT_EQ(4, copy.getConnectProMode());
    EXPECT_EQ(0.3, copy.getCollinearAngleEpsilon());
    EXPECT_EQ(2, copy.getCollinearLineDisEpsilon());
    // The base's reset releases the inserted arcs, so a copy holding the same pointers could
    // release them a second time.
    EXPECT_TRUE(copy.getInsertArcs().empty());
    PowerLineGeoRepair assigned;
    assigned = repair;
    EXPECT_TRUE(assigned.getInsertArcs().empty());
    EXPECT_EQ(2, assigned.getCollinearLineDisEpsilon());
    // The subclass's reset keeps the arcs; the base's releases them.
    repair.reset();
    EXPECT_EQ(1u, repair.getInsertArcs().size());
    // The qualified call bypasses the subclass's override and runs the base's reset directly.
    repair.EntityGeoRepair::reset();
    EXPECT_TRUE(repair.getInsertArcs().empty());
    EXPECT_EQ(nullptr, repair.getTopology());
    // The base's reset drops the arcs and the topology but keeps this setting.
    EXPECT_EQ(5, repair.getConnectDisEpsilon());
}

} // namespace
} // namespace EntityGeoRepairTesting
} // namespace RepairTest
} // namespace RefineKernel
} // namespace Vel
