// River hierarchy levels 0 and 2: the arcs inside one net polygon, and the
// single arcs decided at their junction.

#include <HydroKernel/RiverNet/RiverHierarchy.h>

#include "RiverNetTestSupport.h"

#include <RefineKernel/TopologyVerify/TopologyCheck.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace HydroKernel {
namespace {

using RiverNetTest::Net;
using RiverNetTest::Path;
using RiverNetTest::netOf;

// A through arc from the junction at the origin west to (-10, 0), a
// junction itself with two arms: paths 0 to 2.
std::vector<Path> hierarchyWestThrough()
{
    // Paths 0 and 1 are the dangling arms and path 2 the through arc. The origin becomes a
    // junction only when a case adds at least two more arcs there.
    return {{{-10, 0}, {-20, 10}}, {{-10, 0}, {-20, -10}}, {{0, 0}, {-10, 0}}};
}

// The added paths keep their order behind the base, so after the three west paths they are
// numbered from 3. The index sets in the cases rely on this.
std::vector<Path> hierarchyWith(std::vector<Path> base, const std::vector<Path>& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

// The sets hold indices into paths. The arms at the outer junctions are single arcs as well and
// may be listed for deletion, so watched limits the comparison to the arcs the case is about.
struct HierarchyLevel2Case {
    std::string name;
    std::vector<Path> paths;
    double lengthEpsilon;
    double angleEpsilon;
    std::set<int> watched;
    std::set<int> deleted; // of the watched arcs
};

std::vector<HierarchyLevel2Case> hierarchyLevel2Cases()
{
    const std::vector<Path> west = hierarchyWestThrough();
    // Two single arcs a (path 3) and b (path 4) beside the through arc.
    auto pair = [&west](const Path& a, const Path& b) { return hierarchyWith(west, {a, b}); };
    std::vector<HierarchyLevel2Case> cases;
    // The length bound is inclusive: 10 against 10 goes, while 10.5 in the next case stays.
    cases.push_back({"an isolated arc exactly lengthEpsilon long goes", {{{0, 0}, {10, 0}}}, 10, 0, {0}, {0}});
    cases.push_back({"a longer isolated arc stays", {{{0, 0}, {10.5, 0}}}, 10, 0, {0}, {}});
    // Paths 2 and 5 are the through arcs, west and east, 180 degrees apart, and path 6 points
    // north between them. It goes even with lengthEpsilon 0, so that bound does not decide here.
    cases.push_back({"a single arc opposite the widest pair of through arcs goes",
                     hierarchyWith(west, {{{10, 0}, {20, 10}}, {{10, 0}, {20, -10}}, {{0, 0}, {10, 0}},
                                          {{0, 0}, {0, 10}}}),
                     0, 0, {6}, {6}});
    // The through arcs now run west and north, and the widest pair is path 2 with the single path
    // 6. The arc opposite that pair is the through arc 5, so no single arc is given up.
    cases.push_back({"a single arc straight on from a through arc stays",
                     hierarchyWith(west, {{{0, 10}, {10, 20}}, {{0, 10}, {-10, 20}}, {{0, 0}, {0, 10}},
                                          {{0, 0}, {10, 0}}}),
                     0, 0, {6}, {}});
    // 16 / 10 is 1.6, above 1.5, so length decides before direction is looked at. With 15 in the
    // next case the ratio is not above 1.5, and the 90 degree turn of b counts against it.
    cases.push_back({"b more than 1.5 times as long: a goes although straight on",
                     pair({{0, 0}, {10, 0}}, {{0, 0}, {0, 16}}), 0, 0, {3, 4}, {3}});
    cases.push_back({"b exactly 1.5 times as long: the less straight b goes",
                     pair({{0, 0}, {10, 0}}, {{0, 0}, {0, 15}}), 0, 0, {3, 4}, {4}});
    cases.push_back({"a exactly 1.5 times as long: the less straight a goes",
                     pair({{0, 0}, {0, 15}}, {{0, 0}, {10, 0}}), 0, 0, {3, 4}, {3}});
    // Seen from the west arc, a bends by about 0.05 radians and b by about 0.01, both within 0.1.
    // Direction then no longer counts, and the length of about 10 loses to about 12. With
    // angleEpsilon 0 the next case goes back to comparing the bends.
    cases.push_back({"both nearly straight: the shorter b goes although straighter",
                     pair({{0, 0}, {12, 0.6}}, {{0, 0}, {10, -0.1}}), 0, 0.1, {3, 4}, {4}});
    cases.push_back({"the same arcs not nearly straight: the less straight a goes",
                     pair({{0, 0}, {12, 0.6}}, {{0, 0}, {10, -0.1}}), 0, 0, {3, 4}, {3}});
    cases.push_back({"equal angles: the shorter a goes", pair({{0, 0}, {0, 10}}, {{0, 0}, {0, -12}}), 0, 0, {3, 4},
                     {3}});
    cases.push_back({"equal angles: the shorter b goes", pair({{0, 0}, {0, 12}}, {{0, 0}, {0, -10}}), 0, 0, {3, 4},
                     {4}});
    cases.push_back({"equal lengths and angles: the call's arc a goes",
                     pair({{0, 0}, {10, 0.5}}, {{0, 0}, {10, -0.5}}), 0, 0, {3, 4}, {3}});
    cases.push_back({"three single arcs: the one opposite the widest pair goes",
                     {{{0, 0}, {0, 10}}, {{0, 0}, {-10, 0}}, {{0, 0}, {10, 0}}}, 0, 0, {0, 1, 2}, {0}});
    // North makes 135 degrees with either lower arm, and the lower arms make 90 with each other.
    // Of the equal pairs 0-1 and 0-2 the first is taken, which leaves path 2 opposite.
    cases.push_back({"three single arcs, the two widest pairs equal: the third arc of the call goes",
                     {{{0, 0}, {0, 10}}, {{0, 0}, {-10, -10}}, {{0, 0}, {10, -10}}}, 0, 0, {0, 1, 2}, {2}});
    cases.push_back({"one through arc and three single arcs: the straightest stays",
                     hierarchyWith(west, {{{0, 0}, {7, 7}}, {{0, 0}, {10, 0}}, {{0, 0}, {7, -7}}}), 0, 0,
                     {3, 4, 5}, {3, 5}});
    // Path 5 is watched although it is a through arc, to show that it survives while the single
    // arcs 6 and 7 go.
    cases.push_back({"two through arcs: every single arc goes",
                     hierarchyWith(west, {{{0, 10}, {10, 20}}, {{0, 10}, {-10, 20}}, {{0, 0}, {0, 10}},
                                          {{0, 0}, {10, 0}}, {{0, 0}, {0, -10}}}),
                     0, 0, {5, 6, 7}, {6, 7}});
    // Path 1 is the longest with 20, and path 3 lies straight across from it. The north and south
    // arms remain.
    cases.push_back({"a star of four single arcs: the longest arm and the arm straight on from it go",
                     {{{0, 0}, {0, 10}}, {{0, 0}, {20, 0}}, {{0, 0}, {0, -12}}, {{0, 0}, {-10, 0}}}, 0, 0,
                     {0, 1, 2, 3}, {1, 3}});
    cases.push_back({"a star of four equal arms: the later-made arm ties go to",
                     {{{0, 0}, {0, 10}}, {{0, 0}, {10, 0}}, {{0, 0}, {0, -10}}, {{0, 0}, {-10, 0}}}, 0, 0,
                     {0, 1, 2, 3}, {1, 3}});
    // Path 3 ends at (10, 0), where just two arcs meet, so it is neither a single arc nor a
    // through arc between junctions. The empty set expects that path 5 is then left alone too.
    cases.push_back({"a single arc beside an arc to a pseudo node stays",
                     hierarchyWith(west, {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{0, 0}, {0, 10}}}), 0, 0,
                     {3, 4, 5}, {}});
    return cases;
}

TEST(RiverHierarchyTest, LevelTwoDecidesEachSingleArcAtItsJunction)
{
    for (const HierarchyLevel2Case& c : hierarchyLevel2Cases()) {
        SCOPED_TRACE(c.name);
        Net net = netOf(c.paths);
        RiverHierarchy hierarchy;
        hierarchy.setTopology(net.topology.get());
        hierarchy.setLengthEpsilon(c.lengthEpsilon);
        hierarchy.setAngleEpsilon(c.angleEpsilon);
        RiverHierarchy::TopoArcVector deletions;
        hierarchy.processLevel2(deletions);
        std::set<int> deleted;
        // Collecting into a set also means that an arc listed twice counts once.
        for (const int index : net.indicesOf(deletions))
            if (c.watched.count(index) != 0)
                deleted.insert(index);
        EXPECT_EQ(deleted, c.deleted);
        EXPECT_EQ(net.topology->getTopoArcsSize(), c.paths.size()) << "level 2 deletes nothing itself";
    }
}

TEST(RiverHierarchyTest, ProcessDeletesTheLevelTwoArcsOnceAndSettlesTheirEnds)
{
    // The star of four equal arms lists its arms from several ends; the
    // longer isolated arc is kept, and neither its nodes nor the deleted
    // arms' dangling nodes stay open.
    Net net = netOf({{{0, 0}, {0, 10}}, {{0, 0}, {10, 0}}, {{0, 0}, {0, -10}}, {{0, 0}, {-10, 0}},
                     {{50, 0}, {60.5, 0}}});
    RiverHierarchy hierarchy;
    hierarchy.setTopology(net.topology.get());
    hierarchy.setLengthEpsilon(10);
    hierarchy.process();
    // All four arms are 10 long, so the tie rule takes paths 1 and 3, as in the level 2 case. Path
    // 4 is 10.5 long, over the bound of 10.
    EXPECT_EQ(net.remaining(), (std::set<int>{0, 2, 4}));
    EXPECT_EQ(hierarchy.getKeptIsolatedArcs(), (RiverHierarchy::SerialSet{net.serials[4]}));
    for (const double x : {50.0, 60.5})
        EXPECT_EQ(hierarchy.getOpenNodes().count(net.nodeAt(x, 0)->getSerial()), 0u);
    RefineKernel::TopologyCheck check;
    check.setTopology(net.topology.get());
    EXPECT_TRUE(check.getTopoCheckResult());
}

TEST(RiverHierarchyTest, LevelZeroDeletesArcsInsideOneFaceAndMergesTheNodeLeftWithTwoArcs)
{
    // Paths 0 to 3 close a square and path 4 is a spur from its corner to the middle, with the
    // same face on both sides.
    Net net = netOf({{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 10}}, {{0, 10}, {0, 0}},
                     {{0, 0}, {5, 5}}});
    // The faces have to be built before level 0 runs, because an arc is recognised by having one
    // polygon on its left and right.
    net.topology->buildTopoPolygon();
    RiverHierarchy hierarchy;
    hierarchy.setTopology(net.topology.get());
    RiverHierarchy::TopoArcVector inside;
    hierarchy.processLevel0(inside);
    ASSERT_EQ(net.indicesOf(inside), (std::set<int>{4}));
    ASSERT_EQ(net.topology->getTopoArcsSize(), 5u) << "level 0 alone deletes nothing";

    hierarchy.process();
    EXPECT_EQ(net.remaining().count(4), 0u);
    EXPECT_EQ(net.nodeAt(0, 0), nullptr) << "the two ring arcs at (0, 0) were merged";
    // Five arcs less the spur are four, and the merge at (0, 0) makes them three. The other
    // corners had two arcs from the start and are not merged.
    EXPECT_EQ(net.topology->getTopoArcsSize(), 3u);
    for (const Algorithm::TopoArc* arc : net.topology->getTopoArcs())
        if (arc != nullptr) {
            // Null on both sides would compare equal too, so the null test keeps arcs without a
            // polygon from counting as inside a face.
            EXPECT_FALSE(arc->getLeftPolygon() != nullptr && arc->getLeftPolygon() == arc->getRightPolygon());
        }
    RefineKernel::TopologyCheck check;
    check.setTopology(net.topology.get());
    EXPECT_TRUE(check.getTopoCheckResult());
}

TEST(RiverHierarchyTest, ObjectLifecycle)
{
    RiverHierarchy* hierarchy = RiverHierarchy::create();
    hierarchy->setLengthEpsilon(5);
    hierarchy->setAngleEpsilon(0.2);
    hierarchy->process(); // no topology: nothing
    EXPECT_EQ(hierarchy->getTopology(), nullptr);
    EXPECT_TRUE(hierarchy->getOpenNodes().empty());
    // clone() gives a new object with default settings, so the 5 and 0.2 set above are not carried
    // over. The copy constructor below does carry them.
    RiverHierarchy* fresh = hierarchy->clone();
    EXPECT_EQ(fresh->getLengthEpsilon(), 0.0);
    EXPECT_EQ(fresh->getAngleEpsilon(), 0.0);
    RiverHierarchy copy(*hierarchy);
    EXPECT_EQ(copy.getLengthEpsilon(), 5.0);
    // Objects from create() and clone() are given back through dispose(), while copy lives on the
    // stack and must not be.
    fresh->dispose();
    hierarchy->dispose();

    // The second path starts and ends at (10, 0), which gives one arc with the same node at both
    // ends. The finder gets no topology, as the search needs only the node passed in.
    Net net = netOf({{{0, 0}, {10, 0}}, {{10, 0}, {12, 3}, {8, 3}, {10, 0}}});
    RiverHierarchy finder;
    ASSERT_NE(net.arcs[1], nullptr);
    ASSERT_EQ(net.arcs[1]->getStartNode(), net.arcs[1]->getEndNode());
    EXPECT_EQ(finder.cacIslandSingleArc(net.nodeAt(10, 0)), net.arcs[1]);
    EXPECT_EQ(finder.cacIslandSingleArc(net.nodeAt(0, 0)), nullptr);
}

} // namespace
} // namespace HydroKernel
} // namespace Vel
