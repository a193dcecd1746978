/*
 * Checks how the skeleton extractor simplifies its junctions: a short arc between two junctions
 * collapses into one node, and a T junction moves onto the line of its through spokes. Source
 * lines go into a test subclass, become a topology of nodes and arcs, and the passes then edit
 * that topology. Because a pass can replace nodes and arcs, the tests look them up again by
 * coordinates afterwards. Several tests drive a single pass with lists they gathered themselves,
 * while the last one runs the whole process on lines alone.
 */
#include <RefineKernel/Skeleton/SkeletonLineExtract.h>

#include "SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using SkeletonTest::Corners;

const double kCrossTestPi = 3.14159265358979323846;

// The using-declarations under public make the base's single cross-branch steps callable from the
// tests, so one pass can be checked without running the whole process.
class CrossTestExtract : public SkeletonLineExtract {
public:
    using SkeletonLineExtract::processCrossBranch;
    using SkeletonLineExtract::processSimpleCrossBranch;
    using SkeletonLineExtract::processTCrossBranch;
    using SkeletonLineExtract::processTCrossBranch1;
    using SkeletonLineExtract::recognizeCrossBranch;

    void build(const std::vector<Corners>& lines)
    {
        for (const Corners& line : lines)
            addSourceSkeletonLine(SkeletonTest::makeLine(line), true);
        // The topology is built once, after the last line is in, because a junction exists only
        // where the ends of several lines meet.
        buildSkeletonLinesTopology();
    }
};

// Returns the first node within the tolerance on x and on y separately, so the reach is a square
// and not a circle. A null result is also used as evidence: tests expect it where a node should
// have collapsed or moved away.
TopoNode* crossNodeNear(Algorithm::Topology* topology, double x, double y, double tolerance = 1e-9)
{
    for (TopoNode* node : topology->getTopoNodes())
        if (node && std::abs(node->getPoint().getX() - x) <= tolerance
            && std::abs(node->getPoint().getY() - y) <= tolerance)
            return node;
    return nullptr;
}

// Matches both ends by exact point equality in either direction, so it suits only ends given as
// the same literals the line was built from. Of several arcs between the same two points the first
// is returned.
TopoArc* crossArcBetween(Algorithm::Topology* topology, const Geometries::Point& a, const Geometries::Point& b)
{
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc && ((arc->getStartPoint() == a && arc->getEndPoint() == b)
                    || (arc->getStartPoint() == b && arc->getEndPoint() == a)))
            return arc;
    return nullptr;
}

// A short arc (-1, 0)-(1, 0) whose four outer spokes leave the midpoint at
// +-half and 180 +- half degrees through their vertex next to the node and
// run on straight to reach from the midpoint (end segments short, free lengths
// long, so that no branch pass takes a spoke).
std::vector<Corners> crossX(double halfDegrees, double reach = 20)
{
    // The vertex (1, t) with t = tan(h) lies on the ray at angle h from the midpoint, and so does
    // (x, y), which keeps the second segment in line with the midpoint. At 45 degrees and reach 20
    // the spoke runs (1, 0), (1, 1), (14.14, 14.14); its end segment is 1 long.
    const double h = halfDegrees * kCrossTestPi / 180.0;
    const double t = std::tan(h);
    const double x = reach * std::cos(h);
    const double y = reach * std::sin(h);
    return {{{-1, 0}, {1, 0}},
            {{1, 0}, {1, t}, {x, y}},
            {{1, 0}, {1, -t}, {x, -y}},
            {{-1, 0}, {-1, t}, {-x, y}},
            {{-1, 0}, {-1, -t}, {-x, -y}}};
}

// The half angle h fixes the whole cross: the angles round the midpoint alternate between 2h and
// 180 - 2h. So 30 gives 60 and 120, and 15 gives 30 and 150, whose smaller angle is too sharp to
// collapse.
struct CrossAngleCase {
    std::string name;
    double halfDegrees;
    bool collapsed;
};

TEST(SkeletonCrossBranch, StraightCrossesCollapseIntoOneNode)
{
    const std::vector<CrossAngleCase> cases = {
        {"right angles", 45, true},
        {"60 and 120 degrees: neighbouring angles sum to 180", 30, true},
        {"30 and 150 degrees: an angle below 45", 15, false},
    };
    for (const CrossAngleCase& c : cases) {
        CrossTestExtract extract;
        extract.build(crossX(c.halfDegrees));
        Algorithm::Topology* topology = extract.getTopology();
        ASSERT_EQ(topology->getTopoArcsSize(), 5u) << c.name;
        EXPECT_EQ(extract.processCrossBranch(), c.collapsed) << c.name;
        // The centre is empty before the pass, as the short arc has no vertex at its midpoint. A
        // node found there can only come from the collapse, which leaves the four outer spokes and
        // takes the short arc out of the five.
        TopoNode* centre = crossNodeNear(topology, 0, 0);
        if (c.collapsed) {
            ASSERT_NE(centre, nullptr) << c.name;
            EXPECT_EQ(centre->getArcSpokeSize(), 4u) << c.name;
            EXPECT_EQ(topology->getTopoArcsSize(), 4u) << c.name;
            EXPECT_EQ(crossNodeNear(topology, 1, 0), nullptr) << c.name;
        } else {
            EXPECT_EQ(centre, nullptr) << c.name;
            EXPECT_EQ(topology->getTopoArcsSize(), 5u) << c.name;
        }
    }
}

TEST(SkeletonCrossBranch, NeighbouringDumbbellsFormAGroupThatStays)
{
    // Two short arcs in a row share the middle junction (0, 0).
    CrossTestExtract extract;
    extract.build({{{-1, 0}, {0, 0}},
                   {{0, 0}, {1, 0}},
                   {{0, 0}, {0, 20}},
                   {{-1, 0}, {-15, 14}},
                   {{-1, 0}, {-15, -14}},
                   {{1, 0}, {15, 14}},
                   {{1, 0}, {15, -14}}});
    Algorithm::Topology* topology = extract.getTopology();
    SkeletonLineExtract::CrossGroupList simpleShort, simpleLong, groupShort, groupLong;
    SkeletonLineExtract::ArcWidthMap widths;
    ASSERT_TRUE(extract.recognizeCrossBranch(simpleShort, simpleLong, groupShort, groupLong, widths, 1.0));
    EXPECT_TRUE(simpleShort.empty());
    EXPECT_TRUE(simpleLong.empty());
    // Each short arc alone would be a dumbbell, but the shared junction puts both into one group
    // of two, so the simple lists stay empty. The widths still hold one entry per arc, and the
    // full pass keeps all seven arcs.
    ASSERT_EQ(groupShort.size(), 1u);
    EXPECT_EQ(groupShort[0].size(), 2u);
    EXPECT_EQ(widths.size(), 2u);
    EXPECT_FALSE(extract.processCrossBranch());
    EXPECT_EQ(topology->getTopoArcsSize(), 7u);
}

TEST(SkeletonCrossBranch, CrossLengthAboveTheInnerLengthMakesADumbbell)
{
    // Inner length 10, end segments sqrt 2: no dumbbell by its own shape.
    CrossTestExtract extract;
    extract.build({{{0, 0}, {1, 1}, {11, 1}, {12, 0}},
                   {{0, 0}, {-10, 10}},
                   {{0, 0}, {-10, -10}},
                   {{12, 0}, {22, 10}},
                   {{12, 0}, {22, -10}}});
    TopoArc* arc = crossArcBetween(extract.getTopology(), Geometries::Point(0, 0), Geometries::Point(12, 0));
    ASSERT_NE(arc, nullptr);
    // The cross length has to exceed the inner length strictly: 10.0 against an inner length of 10
    // is refused, 10.5 is accepted. In the accepted case the reported width is the cross length
    // itself.
    double width = -1;
    EXPECT_FALSE(SkeletonLineExtract::isDumbbell(arc, 0.0, width, 1.0));
    EXPECT_FALSE(SkeletonLineExtract::isDumbbell(arc, 10.0, width, 1.0));
    EXPECT_TRUE(SkeletonLineExtract::isDumbbell(arc, 10.5, width, 1.0));
    EXPECT_DOUBLE_EQ(width, 10.5);
    EXPECT_FALSE(SkeletonLineExtract::isDumbbell(nullptr, 10.5, width, 1.0));
}

TEST(SkeletonCrossBranch, LongDumbbellIsLeftInModeTwoWhenLongerThanTheCross)
{
    // An arc of 4 points and length 8 whose spokes' end segments (2.06) and
    // its own (3) stay below half its length; the spokes cross at 60 and 120
    // degrees round its midpoint and run straight.
    const std::vector<Corners> lines = {{{-4, 0}, {-1, 0.1}, {1, 0.1}, {4, 0}},
                                        {{-4, 0}, {-3.5, 2}, {-7, 4}},
                                        {{-4, 0}, {-3.5, -2}, {-7, -4}},
                                        {{4, 0}, {3.5, 2}, {7, 4}},
                                        {{4, 0}, {3.5, -2}, {7, -4}}};
    for (unsigned char mode : {1, 2}) {
        // Each mode gets a freshly built network, so the result of mode 1 cannot influence mode 2.
        CrossTestExtract extract;
        extract.build(lines);
        SkeletonLineExtract::CrossGroupList simpleShort, simpleLong, groupShort, groupLong;
        SkeletonLineExtract::ArcWidthMap widths;
        ASSERT_TRUE(extract.recognizeCrossBranch(simpleShort, simpleLong, groupShort, groupLong, widths, 1.0));
        ASSERT_EQ(simpleLong.size(), 1u);
        SkeletonLineExtract::TopoArcSet removed;
        SkeletonLineExtract::TopoArcLineMap modified;
        // Mode 1 hands back one replacement line for each of the four outer spokes, mode 2 none.
        // The message casts the mode to int because a stream would print an unsigned char as a
        // character.
        EXPECT_EQ(extract.processSimpleCrossBranch(0, simpleLong, mode, removed, modified), mode == 1)
            << int(mode);
        EXPECT_EQ(modified.size(), mode == 1 ? 4u : 0u);
        // The replacement lines are not put into the topology here, so the test has to release
        // them itself.
        for (auto& entry : modified)
            Geometries::GeometryFactory::destoryGeometry(entry.second);
    }
    // On a new network the full pass leaves the long arc alone, as mode 2 does.
    CrossTestExtract extract;
    extract.build(lines);
    EXPECT_FALSE(extract.processCrossBranch());
}

// A T at (0, 0): spoke a along +x, b at bDegrees, the stem at bDegrees +
// stemDegrees, each 10 long to a leaf unless far junctions are asked for.
std::vector<Corners> crossT(double bDegrees, double stemDegrees, const Corners& a = {{0, 0}, {10, 0}})
{
    // The stem's angle is counted on from b, not from the x axis. crossT(170, 95) puts b at 170
    // and the stem at 265 degrees, so the gaps are 170, 95 and 95; crossT(130, 120) gives 130, 120
    // and 110.
    const double b = bDegrees * kCrossTestPi / 180.0;
    const double s = (bDegrees + stemDegrees) * kCrossTestPi / 180.0;
    return {a, {{0, 0}, {10 * std::cos(b), 10 * std::sin(b)}}, {{0, 0}, {10 * std::cos(s), 10 * std::sin(s)}}};
}

struct TCrossCase {
    std::string name;
    std::vector<Corners> lines;
    unsigned char mode;
    bool moved;
};

TEST(SkeletonCrossBranch, TJunctionsMoveOntoTheirThroughLine)
{
    // Both shapes have five points and leave the node along or close to +x, so the angles at the
    // junction hardly differ. The bent one then turns by 45 and 90 degrees, while the straight one
    // never turns by more than about 6.
    const Corners bent = {{0, 0}, {2, 0}, {4, 2}, {2, 4}, {0, 5}};
    const Corners straight = {{0, 0}, {2, 0.1}, {4, 0}, {6, 0.1}, {10, 0}};
    const std::vector<TCrossCase> cases = {
        {"170, 95, 95", crossT(170, 95), 0, true},
        {"130, 120, 110", crossT(130, 120), 0, false},
        {"170, 95, 95 weighed without widths", crossT(170, 95), 2, true},
        {"a leaf far node: mode 1 skips", crossT(170, 95), 1, false},
        {"a leaf far node: mode 3 skips", crossT(170, 95), 3, false},
        {"a bending spoke of 5 points blocks", crossT(170, 95, bent), 0, false},
        {"a straight spoke of 5 points does not", crossT(170, 95, straight), 0, true},
    };
    for (const TCrossCase& c : cases) {
        CrossTestExtract extract;
        extract.build(c.lines);
        Algorithm::Topology* topology = extract.getTopology();
        // The pass gets its own list of nodes, since it drops entries from the list while the
        // topology changes.
        SkeletonLineExtract::TopoNodeList nodes = topology->getTopoNodes();
        EXPECT_EQ(extract.processTCrossBranch1(nodes, c.mode, 0), c.moved) << c.name;
        EXPECT_EQ(crossNodeNear(topology, 0, 0) == nullptr, c.moved) << c.name;
    }
}

TEST(SkeletonCrossBranch, AMovedTNodeIsNotVisitedAgain)
{
    CrossTestExtract extract;
    extract.build(crossT(170, 95));
    Algorithm::Topology* topology = extract.getTopology();
    SkeletonLineExtract::TopoNodeList nodes = topology->getTopoNodes();
    ASSERT_EQ(nodes.size(), 4u);
    ASSERT_TRUE(extract.processTCrossBranch1(nodes, 0, 0));
    // The junction now sits halfway between the far ends of the through
    // spokes; the list keeps the three leaves only.
    const double b = 170 * kCrossTestPi / 180.0;
    // With the far ends at (10, 0) and (-9.85, 1.74) the junction is expected near (0.08, 0.87).
    TopoNode* moved = crossNodeNear(topology, (10 + 10 * std::cos(b)) / 2, 10 * std::sin(b) / 2, 1e-9);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->getArcSpokeSize(), 3u);
    // The rebuilt arcs brought new nodes: the list keeps only nodes still in
    // the topology, the moved junction not among them.
    EXPECT_LT(nodes.size(), 4u);
    for (TopoNode* node : nodes) {
        EXPECT_NE(node, moved);
        EXPECT_NE(std::find(topology->getTopoNodes().begin(), topology->getTopoNodes().end(), node),
                  topology->getTopoNodes().end());
    }
    // What stops a second move is the shortened list, not the shape: the same topology with a
    // fresh list moves again. A caller that repeats the pass must therefore keep using the same
    // list.
    EXPECT_FALSE(extract.processTCrossBranch1(nodes, 0, 0));
    // A fresh list would treat the moved junction again.
    SkeletonLineExtract::TopoNodeList fresh = topology->getTopoNodes();
    EXPECT_TRUE(extract.processTCrossBranch1(fresh, 0, 0));
}

TEST(SkeletonCrossBranch, ProcessWithGivenLinesRunsEveryStepWithoutATriangulation)
{
    // A right-angled cross (spokes longer than tShapeLength), a T and an open
    // fork weighed by CRITIC (areas 0).
    const double r = std::sqrt(0.5);
    // The groups lie far apart so that they do not disturb each other. The cross has a connecting
    // arc of 2, below the cross length of 10. The fork's dangles at (-60, 0) are 1 + 1.5 = 2.5 and
    // 1 + 1.8 = 2.8 long; once one is gone, two spokes are left and the node can be merged.
    std::vector<Corners> lines = crossX(45, 30);
    lines.push_back({{40, 0}, {50, 0}});
    lines.push_back({{40, 0}, {30, 0.2}});
    lines.push_back({{40, 0}, {40, -10}});
    lines.push_back({{-60, 0}, {-70, 0}});
    lines.push_back({{-70, 0}, {-75, 1}, {-80, 31}});
    lines.push_back({{-70, 0}, {-75, -1}, {-80, -31}});
    lines.push_back({{-60, 0}, {-60 + r, r}, {-60 + r, r + 1.5}});
    lines.push_back({{-60, 0}, {-60 + r, -r}, {-60 + r, -r - 1.8}});
    CrossTestExtract extract;
    extract.setTShapeLength(20);
    extract.setCrossLength(10);
    for (const Corners& line : lines)
        extract.addSourceSkeletonLine(SkeletonTest::makeLine(line), true);
    // The lines are only added, not built into a topology beforehand; process() does that itself,
    // so the topology is fetched after it.
    ASSERT_TRUE(extract.process());
    Algorithm::Topology* topology = extract.getTopology();
    TopoNode* centre = crossNodeNear(topology, 0, 0);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->getArcSpokeSize(), 4u);
    // One dangle of the fork went and its node merged away.
    EXPECT_EQ(crossNodeNear(topology, -60, 0), nullptr);
    EXPECT_FALSE(SkeletonTest::linesOf(extract.getResultSkeletonLines()).empty());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
