/*
 * Builds small line networks, runs the passes that remove short dangles from a skeleton, and
 * checks by coordinates which nodes are left. A derived class opens the passes and builds the
 * topology from given corners; the passes then change that topology in place. Arcs and nodes are
 * looked up after the build and before a pass, for the checks that decide on a single arc or fork.
 * After a pass the tests search the topology again, since a pointer taken earlier may belong to a
 * removed arc.
 */
#include <RefineKernel/Skeleton/SkeletonLineExtract.h>

#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <CartoKernel/network/CriticMethodWeight.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using SkeletonTest::Corners;

// Opens the branch passes to the tests; the topology is built from given
// lines as process builds it.
class BranchTestExtract : public SkeletonLineExtract {
public:
    using SkeletonLineExtract::cacRemoveSmallBranch;
    using SkeletonLineExtract::removeSmallBranch;
    using SkeletonLineExtract::removeSmallBranch1;
    using SkeletonLineExtract::removeSmallBranch2;
    using SkeletonLineExtract::removeSmallBranch3;

    // The lines have to be added before the topology is built from them. Tests call getTopology
    // after this, and an extract that never went through it has no topology for the passes to work
    // on.
    void build(const std::vector<Corners>& lines)
    {
        for (const Corners& line : lines)
            addSourceSkeletonLine(SkeletonTest::makeLine(line), true);
        buildSkeletonLinesTopology();
    }
};

bool branchHasNodeAt(Algorithm::Topology* topology, double x, double y)
{
    // Null entries in the node list are skipped. The tolerance absorbs rounding in expected
    // positions that are computed from a square root, such as -s - 1.
    for (TopoNode* node : topology->getTopoNodes())
        if (node && std::abs(node->getPoint().getX() - x) < 1e-9 && std::abs(node->getPoint().getY() - y) < 1e-9)
            return true;
    return false;
}

// The arc with an end point at (x, y).
TopoArc* branchArcEndingAt(Algorithm::Topology* topology, double x, double y)
{
    // Gives the first match in the topology's order, or null if there is none. Where several arcs
    // meet at the point, the caller gets the one listed first, so the order of the lines given to
    // build matters.
    const Geometries::Point p(x, y);
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc && (arc->getStartPoint() == p || arc->getEndPoint() == p))
            return arc;
    return nullptr;
}

TopoNode* branchNodeAt(Algorithm::Topology* topology, double x, double y)
{
    // Compares with Point's own equality, not with the tolerance of branchHasNodeAt, and gives
    // null when no node matches.
    for (TopoNode* node : topology->getTopoNodes())
        if (node && node->getPoint() == Geometries::Point(x, y))
            return node;
    return nullptr;
}

// A junction at (0, 0) whose two spokes lead to junctions K1 (-10, 0) and
// K2 (0, -10), each with two long dangles.
std::vector<Corners> branchJunctionNeighbours()
{
    // Both spokes have an end segment of 10 at the junction, the value the mode 2 cases measure
    // against. The long dangles keep K1 and K2 from being leaves.
    return {{{0, 0}, {-10, 0}},
            {{-10, 0}, {-15, 1}, {-20, 8}},
            {{-10, 0}, {-15, -1}, {-20, -8}},
            {{0, 0}, {0, -10}},
            {{0, -10}, {-1, -15}, {-8, -20}},
            {{0, -10}, {1, -15}, {8, -20}}};
}

// The junction's two spokes run to one node K (-10, 0) with one long dangle.
std::vector<Corners> branchLoopNeighbours()
{
    // K joins three arcs, so it is a junction, but the two spokes have no two distinct far nodes.
    return {{{0, 0}, {-5, 5}, {-10, 0}}, {{0, 0}, {-5, -5}, {-10, 0}}, {{-10, 0}, {-20, 0}, {-25, 3}}};
}

// A junction neighbour K1 and a leaf (a long dangle) as the far nodes.
std::vector<Corners> branchLeafNeighbour()
{
    return {{{0, 0}, {-10, 0}}, {{-10, 0}, {-15, 1}, {-20, 8}}, {{-10, 0}, {-15, -1}, {-20, -8}},
            {{0, 0}, {0, -10}, {3, -20}}};
}

// One dangle at (0, 0) beside the given neighbours. freeLength is what the dangle measures beyond
// its first segment, and removed is the verdict expected from both the check and the pass.
struct SingleDangleCase {
    std::string name;
    std::vector<Corners> neighbours;
    double freeLength;
    unsigned char mode;
    bool removed;
};

// Mode 1 doubles the dangle's own end segment: 2 * 2 = 4, so 3 goes, while 4 stays because the
// comparison is strict. Mode 2 doubles the widest end segment at the junction: 2 * 10 = 20, so 4
// goes and 21 stays. A leaf among the far nodes spares the dangle in the three modes tried.
TEST(SkeletonSmallBranch, SingleDanglesAgainstTheirJunction)
{
    // The dangle leaves the junction with an end segment of 2.
    const std::vector<SingleDangleCase> cases = {
        {"free 3 < 2 * 2 goes in mode 1", branchJunctionNeighbours(), 3, 1, true},
        {"free 4 stays in mode 1", branchJunctionNeighbours(), 4, 1, false},
        {"mode 2 measures against the widest end segment (10)", branchJunctionNeighbours(), 4, 2, true},
        {"mode 2 still keeps what is long against it", branchJunctionNeighbours(), 21, 2, false},
        {"both spokes to one node: mode 1 takes it", branchLoopNeighbours(), 3, 1, true},
        {"both spokes to one node: mode 6 keeps it", branchLoopNeighbours(), 3, 6, false},
        {"a leaf among the far nodes: mode 1", branchLeafNeighbour(), 3, 1, false},
        {"a leaf among the far nodes: mode 2", branchLeafNeighbour(), 3, 2, false},
        {"a leaf among the far nodes: mode 6", branchLeafNeighbour(), 3, 6, false},
    };
    for (const SingleDangleCase& c : cases) {
        BranchTestExtract extract;
        std::vector<Corners> lines = c.neighbours;
        // The first segment has length 2 and the second rises by freeLength, so the two lengths
        // can be set independently.
        lines.push_back({{0, 0}, {2, 0}, {2, c.freeLength}});
        extract.build(lines);
        Algorithm::Topology* topology = extract.getTopology();
        TopoArc* dangle = branchArcEndingAt(topology, 2, c.freeLength);
        ASSERT_NE(dangle, nullptr) << c.name;
        const TopoNode* leaf = branchNodeAt(topology, 2, c.freeLength);
        // Asked before the pass runs, as the pass may remove the dangle and its leaf.
        EXPECT_EQ(SkeletonLineExtract::isLinkSingleDangle(dangle, leaf, c.mode), c.removed) << c.name;
        // A false result also needs the long dangles to stay. Those at K1 have a free length of
        // 8.6, under twice their end segment of 5.1, but each has the other's leaf as a far node.
        EXPECT_EQ(extract.removeSmallBranch1(c.mode), c.removed) << c.name;
        EXPECT_EQ(branchHasNodeAt(topology, 2, c.freeLength), !c.removed) << c.name;
    }
}

// Lengths of the two dangles and the choice expected for them. The greater of tShapeLength and
// twice the end segment acts as the threshold for a short free length.
struct ForkCase {
    std::string name;
    double a, b, c, d; // end segments and free lengths of the two dangles
    double tShapeLength;
    int removed;       // 0 none, 1 the first dangle, 2 the second
};

// A fork at (0, 0): an arc to a junction (-10, 0) with two long dangles, the
// first dangle leaving up-right by a then rising b, the second mirrored.
std::vector<Corners> branchFork(double a, double b, double c, double d)
{
    // With r the square root of one half, the point (a * r, a * r) lies at distance a from the
    // fork, so a is the exact length of the end segment and b of the rest.
    const double r = std::sqrt(0.5);
    return {{{0, 0}, {-10, 0}},
            {{-10, 0}, {-15, 1}, {-20, 8}},
            {{-10, 0}, {-15, -1}, {-20, -8}},
            {{0, 0}, {a * r, a * r}, {a * r, a * r + b}},
            {{0, 0}, {c * r, -c * r}, {c * r, -c * r - d}}};
}

TEST(SkeletonSmallBranch, ForkRulesChooseTheDangleToRemove)
{
    // With end segments of 0.6 the threshold is 1.2: 10 is above it and 1 below, so the 1 goes.
    // Lengths 0.2 and 1.1 are both below, and 1.1 exceeds 5 * 0.2 = 1, so the 0.2 goes. Two
    // lengths of 1.5 under a threshold of 2 settle nothing, and the tie falls on the second
    // argument. Raising tShapeLength to 4 puts the two 3s into that same tie.
    const std::vector<ForkCase> cases = {
        {"both longer than twice the end segments", 1, 3, 1, 3, 0, 0},
        {"tShapeLength below twice the end segments changes nothing", 1, 3, 1, 3, 1.5, 0},
        {"tShapeLength above twice the end segments is the threshold", 1, 3, 1, 3, 4, 2},
        {"rule 4: free lengths 10 and 1 lose the 1", 0.6, 10, 0.6, 1, 0, 2},
        {"rule 4 mirrored", 0.6, 1, 0.6, 10, 0, 1},
        {"five times: 0.2 and 1.1 lose the 0.2", 0.6, 0.2, 0.6, 1.1, 0, 1},
        {"five times mirrored", 0.6, 1.1, 0.6, 0.2, 0, 2},
        {"open rules, equal importance: the second goes", 1, 1.5, 1, 1.5, 0, 2},
    };
    for (const ForkCase& c : cases) {
        BranchTestExtract extract;
        extract.setTShapeLength(c.tShapeLength);
        extract.build(branchFork(c.a, c.b, c.c, c.d));
        Algorithm::Topology* topology = extract.getTopology();
        const double r = std::sqrt(0.5);
        // Three arcs end at (-10, 0). The one wanted is found because branchFork lists it first.
        TopoArc* arc = branchArcEndingAt(topology, -10, 0);
        // Written with the same expressions as in branchFork, because the lookup has no tolerance
        // of its own.
        TopoArc* first = branchArcEndingAt(topology, c.a * r, c.a * r + c.b);
        TopoArc* second = branchArcEndingAt(topology, c.c * r, -c.c * r - c.d);
        const TopoNode* fork = branchNodeAt(topology, 0, 0);
        ASSERT_TRUE(arc && first && second && fork) << c.name;
        // A line handed in for the call to work with; the owner keeps it and frees it, and the
        // call gets a plain pointer.
        SkeletonTest::OwnedGeometry work(Geometries::GeometryFactory::createLineString());
        CartoKernel::CriticMethodWeight weight;
        TopoArc* got = extract.cacRemoveSmallBranch(arc, first, second, fork,
                                                    static_cast<Geometries::LineString*>(work.get()), weight);
        TopoArc* expected = c.removed == 0 ? nullptr : (c.removed == 1 ? first : second);
        EXPECT_EQ(got, expected) << c.name;
    }
}

TEST(SkeletonSmallBranch, CriticImportanceDecidesAnOpenFork)
{
    // Rules 3 to 5 leave free lengths 1.5 and 1.8 open; the first dangle is
    // shorter and turns back towards the arc (smaller angle): it goes, in
    // either argument order.
    BranchTestExtract extract;
    const double r = std::sqrt(0.5);
    // Both end segments are 1, so the threshold is 2 and both free lengths fall below it. Since
    // 1.8 is also less than 5 * 1.5 = 7.5, the length rules decide nothing.
    extract.build({{{0, 0}, {-10, 0}},
                   {{-10, 0}, {-15, 1}, {-20, 8}},
                   {{-10, 0}, {-15, -1}, {-20, -8}},
                   {{0, 0}, {r, r}, {-0.5, 1.6}},
                   {{0, 0}, {r, -r}, {r, -r - 1.8}}});
    Algorithm::Topology* topology = extract.getTopology();
    TopoArc* arc = branchArcEndingAt(topology, -10, 0);
    TopoArc* small = branchArcEndingAt(topology, -0.5, 1.6);
    TopoArc* large = branchArcEndingAt(topology, r, -r - 1.8);
    const TopoNode* fork = branchNodeAt(topology, 0, 0);
    ASSERT_TRUE(arc && small && large && fork);
    SkeletonTest::OwnedGeometry work(Geometries::GeometryFactory::createLineString());
    auto* line = static_cast<Geometries::LineString*>(work.get());
    CartoKernel::CriticMethodWeight weight;
    EXPECT_EQ(extract.cacRemoveSmallBranch(arc, small, large, fork, line, weight), small);
    // In a tie the second argument would go, so the swapped call shows that importance decides.
    // The call only picks an arc: the same three arcs are still there to be asked about again.
    EXPECT_EQ(extract.cacRemoveSmallBranch(arc, large, small, fork, line, weight), small);

    // The pass takes it out and the fork node merges away.
    EXPECT_TRUE(extract.removeSmallBranch3());
    EXPECT_FALSE(branchHasNodeAt(topology, -0.5, 1.6));
    // Two arcs are left at the fork once the dangle is gone, and they become one arc, which takes
    // the node away.
    EXPECT_FALSE(branchHasNodeAt(topology, 0, 0));
    EXPECT_TRUE(branchHasNodeAt(topology, r, -r - 1.8));
}

TEST(SkeletonSmallBranch, AnHOfFiveArcsLosesOneDangleAtEachEnd)
{
    const double r = std::sqrt(0.5);
    // End segments of 0.6 give a threshold of 1.2 at both ends of the trunk, so the dangles with
    // free length 1 go and those with 10 stay.
    const double s = 0.6 * r;
    BranchTestExtract extract;
    extract.build({{{0, 0}, {-4, 0}},
                   {{0, 0}, {s, s}, {s, s + 10}},
                   {{0, 0}, {s, -s}, {s, -s - 1}},
                   {{-4, 0}, {-4 - s, s}, {-4 - s, s + 10}},
                   {{-4, 0}, {-4 - s, -s}, {-4 - s, -s - 1}}});
    Algorithm::Topology* topology = extract.getTopology();
    ASSERT_EQ(topology->getTopoArcsSize(), 5u);
    EXPECT_TRUE(extract.removeSmallBranch3());
    EXPECT_FALSE(branchHasNodeAt(topology, s, -s - 1));
    EXPECT_FALSE(branchHasNodeAt(topology, -4 - s, -s - 1));
    EXPECT_TRUE(branchHasNodeAt(topology, s, s + 10));
    EXPECT_TRUE(branchHasNodeAt(topology, -4 - s, s + 10));
    // From five arcs two dangles go; the three left meet at two nodes of two arcs each and join
    // into a single arc between the long ends.
    EXPECT_EQ(topology->getTopoArcsSize(), 1u);
}

TEST(SkeletonSmallBranch, SmallForkAtTheEndOfAShortArcGoesWhole)
{
    // An arc of 3 between junctions, ending in two dangles of free length 2
    // facing two junctions: arc and fork go, the junction merges away.
    BranchTestExtract extract;
    // The two dangles at (3, 0) have end segments of 1.41, so their free length of 2 is under the
    // threshold of 2.83.
    extract.build({{{0, 0}, {3, 0}},
                   {{3, 0}, {4, 1}, {4, 3}},
                   {{3, 0}, {4, -1}, {4, -3}},
                   {{0, 0}, {-10, 10}},
                   {{-10, 10}, {-15, 11}, {-20, 18}},
                   {{-10, 10}, {-15, 9}, {-20, 2}},
                   {{0, 0}, {-10, -10}},
                   {{-10, -10}, {-15, -9}, {-20, -2}},
                   {{-10, -10}, {-15, -11}, {-20, -18}}});
    Algorithm::Topology* topology = extract.getTopology();
    // Again a point where three arcs end; the short arc is found because it is the first line
    // given.
    TopoArc* arc = branchArcEndingAt(topology, 3, 0);
    ASSERT_NE(arc, nullptr);
    TopoArc* d1 = nullptr;
    TopoArc* d2 = nullptr;
    // Asked before the pass, which removes the arc. Only the verdict is checked, not the two
    // dangles passed by reference.
    EXPECT_TRUE(SkeletonLineExtract::isLinkTwoDangle(arc, d1, d2, 3));
    EXPECT_TRUE(extract.removeSmallBranch2());
    EXPECT_FALSE(branchHasNodeAt(topology, 3, 0));
    EXPECT_FALSE(branchHasNodeAt(topology, 4, 3));
    // Without the short arc, (0, 0) has two spokes left, so they are joined and the node
    // disappears.
    EXPECT_FALSE(branchHasNodeAt(topology, 0, 0));
}

TEST(SkeletonSmallBranch, ALoopIsNeverADangleNorAForkArc)
{
    BranchTestExtract extract;
    // The loop starts and ends at (0, 0), where one more arc leads to a small fork, so the pass
    // has dangles to consider right beside the loop.
    extract.build({{{0, 0}, {5, 5}, {5, -5}, {0, 0}}, {{0, 0}, {-1, 0}}, {{-1, 0}, {-2, 1}, {-2, 3}},
                   {{-1, 0}, {-2, -1}, {-2, -3}}});
    Algorithm::Topology* topology = extract.getTopology();
    TopoArc* loop = nullptr;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc && arc->getStartNode() == arc->getEndNode())
            loop = arc;
    ASSERT_NE(loop, nullptr);
    // The loop's own node is passed as the leaf, the closest a loop comes to looking like a
    // dangle.
    EXPECT_FALSE(SkeletonLineExtract::isLinkSingleDangle(loop, loop->getStartNode(), 1));
    TopoArc* d1 = nullptr;
    TopoArc* d2 = nullptr;
    EXPECT_FALSE(SkeletonLineExtract::isLinkTwoDangle(loop, d1, d2, 7));
    // A null arc is answered with false as well.
    EXPECT_FALSE(SkeletonLineExtract::isLinkSingleDangle(nullptr, nullptr, 1));
    // The result is not checked, since the fork beside the loop may lose a dangle; what matters is
    // that the loop survives.
    extract.removeSmallBranch3();
    // Searches afresh instead of using loop, which could not be read if the pass had removed it.
    bool loopLeft = false;
    for (TopoArc* arc : topology->getTopoArcs())
        loopLeft = loopLeft || (arc && arc->getStartNode() == arc->getEndNode());
    EXPECT_TRUE(loopLeft);
}

TEST(SkeletonSmallBranch, NoTopologyGivesFalse)
{
    // build is not called, so the passes find no topology and must report that nothing was
    // removed.
    BranchTestExtract extract;
    EXPECT_FALSE(extract.removeSmallBranch());
    EXPECT_FALSE(extract.removeSmallBranch1(1));
    EXPECT_FALSE(extract.removeSmallBranch2());
    EXPECT_FALSE(extract.removeSmallBranch3());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
