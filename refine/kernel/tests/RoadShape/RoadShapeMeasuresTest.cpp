// The free road shape measures: polygon elongation, node angles, chains
// through pseudo nodes, arc-set ends, back-shape and branch predicates and
// the search for a path of road names.

#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include "RoadShapeTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Mathematics/MathT.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using RoadShapeTest::RoadFixture;

const double kHalfTurn = Mathematics::MathT<double>::PI;

TEST(RoadShapeMeasuresTest, LengthWidthRatio)
{
    std::vector<RoadShapeTest::XY> octagon;
    for (int i = 0; i <= 8; ++i)
        octagon.emplace_back(10 * std::cos(i * kHalfTurn / 4), 10 * std::sin(i * kHalfTurn / 4));
    const struct {
        const char* name;
        RoadShapeTest::PolygonPtr polygon;
        double ratio;
    } cases[] = {
        {"square of side 2", RoadShapeTest::rectangle(0, 0, 2, 2), 1},
        {"rectangle 4 by 1", RoadShapeTest::rectangle(0, 0, 4, 1), 4},
        // More compact than a square of its perimeter: taken as a square,
        // not left without a value.
        {"regular octagon", RoadShapeTest::polygonOf(octagon), 1},
        {"zero area", RoadShapeTest::polygonOf({{0, 0}, {5, 0}, {10, 0}, {0, 0}}), 0},
        // 12 x 8 less an 8 x 2 hole: perimeter 60, area 80, sides 27.04 and 2.96.
        {"with a hole", RoadShapeTest::polygonOf({{0, 0}, {12, 0}, {12, 8}, {0, 8}, {0, 0}},
                                                 {{{2, 3}, {2, 5}, {10, 5}, {10, 3}, {2, 3}}}),
         (15 + std::sqrt(145.0)) / (15 - std::sqrt(145.0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(cacPolygonLengthWidthRatio(c.polygon.get()), c.ratio, 1e-9 * c.ratio);
    }
    EXPECT_EQ(cacPolygonLengthWidthRatio(nullptr), 0);
}

TEST(RoadShapeMeasuresTest, AnglesAtANode)
{
    RoadFixture f;
    TopoArc* west = f.road({{-10, 0}, {0, 0}}, 1);
    // Leaves east, then bends north: straight on by its first segment, at
    // 135 degrees by its chord.
    TopoArc* bent = f.road({{0, 0}, {10, 0}, {10, 10}}, 2);
    TopoArc* north = f.road({{0, 0}, {0, 5}}, 3);
    f.build();
    TopoNode* node = f.node(0, 0);
    EXPECT_NEAR(cacArcsAngleAtNode2(west, node, bent), kHalfTurn, 1e-12);
    EXPECT_NEAR(cacArcChordAngleAtNode(west, node, bent), 0.75 * kHalfTurn, 1e-12);
    EXPECT_NEAR(cacArcsAngleAtNode2(west, node, north), kHalfTurn / 2, 1e-12);
    EXPECT_NEAR(cacArcChordAngleAtNode(bent, node, north), kHalfTurn / 4, 1e-12);
}

// Road 3 from (-20, 0) to (40, 0) through T junctions at (0, 0) and
// (20, 0), and between them a bump of road `bumpName` over (0, 10) and
// (20, 10), 40 long.
struct Bump {
    RoadFixture f;
    std::vector<TopoArc*> bump;
    TopoNode* j1 = nullptr;
    TopoNode* j2 = nullptr;
    explicit Bump(int bumpName = 7, bool branch = false)
    {
        f.chain({{-20, 0}, {0, 0}, {20, 0}, {40, 0}}, 3);
        bump = f.chain({{0, 0}, {0, 10}, {20, 10}, {20, 0}}, bumpName);
        if (branch)
            f.road({{0, 10}, {-5, 20}}, 5);
        f.build();
        j1 = f.node(0, 0);
        j2 = f.node(20, 0);
    }
    RoadArcSet set() const { return RoadArcSet(bump.begin(), bump.end()); }
};

TEST(RoadShapeMeasuresTest, PseudoNodeChains)
{
    Bump b;
    // From any arc of the bump its whole run between the junctions.
    for (TopoArc* arc : b.bump) {
        RoadArcSet chain;
        collectPseudoNodeChain(arc, arc->getStartNode(), arc->getEndNode(), chain);
        EXPECT_EQ(chain, b.set());
    }
    // Road 3's middle arc lies between two three-way nodes: alone.
    TopoArc* middle = nullptr;
    for (TopoArc* arc : b.f.topology()->getTopoArcs())
        if (arc->getStartNode() == b.j1 && arc->getEndNode() == b.j2)
            middle = arc;
    ASSERT_NE(middle, nullptr);
    RoadArcSet alone;
    collectStrokeArcs(middle, b.j1, b.j2, alone);
    EXPECT_EQ(alone, RoadArcSet{middle});

    // A closed arc whose node holds it twice; a triangle of pseudo nodes.
    RoadFixture g;
    TopoArc* loop = g.road({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1);
    const std::vector<TopoArc*> ring = g.chain({{50, 0}, {60, 0}, {60, 10}, {50, 0}}, 2);
    g.build();
    RoadArcSet closed;
    collectPseudoNodeChain(loop, loop->getStartNode(), loop->getEndNode(), closed);
    EXPECT_EQ(closed, RoadArcSet{loop});
    RoadArcSet round;
    collectPseudoNodeChain(ring[1], ring[1]->getStartNode(), ring[1]->getEndNode(), round);
    EXPECT_EQ(round, RoadArcSet(ring.begin(), ring.end()));
}

TEST(RoadShapeMeasuresTest, EndNodesOfArcSets)
{
    Bump b;
    std::vector<TopoNode*> ends;
    collectArcSetEndNodes(b.set(), ends);
    EXPECT_EQ(RoadNodeSet(ends.begin(), ends.end()), (RoadNodeSet{b.j1, b.j2}));

    // A loop through one three-way junction has no end; a dangle ends at
    // its free node.
    RoadFixture f;
    f.road({{-10, 0}, {0, 0}}, 1);
    const std::vector<TopoArc*> loop = f.chain({{0, 0}, {0, 10}, {10, 10}, {0, 0}}, 2);
    TopoArc* dangle = f.road({{-10, 0}, {-10, -10}}, 3);
    f.build();
    ends.clear();
    collectArcSetEndNodes(RoadArcSet(loop.begin(), loop.end()), ends);
    EXPECT_TRUE(ends.empty());
    collectArcSetEndNodes(RoadArcSet{dangle}, ends);
    EXPECT_EQ(ends, (std::vector<TopoNode*>{f.node(-10, -10)}));

    EXPECT_TRUE(isArcSetEndArc(b.bump[0], b.set()));
    EXPECT_FALSE(isArcSetEndArc(b.bump[1], b.set()));
    EXPECT_TRUE(isArcSetEndArc(dangle, RoadArcSet{dangle}));
    EXPECT_FALSE(isArcSetEndArc(nullptr, b.set()));
}

TEST(RoadShapeMeasuresTest, BackShapeByNameID)
{
    Bump seven;
    const struct {
        const char* name;
        int mode;
        double limit;
        bool expected;
    } cases[] = {
        {"mode 1, no limit", 1, 0, true},
        {"mode 1, limit as long as the chain", 1, 40, false},
        {"mode 1, limit longer", 1, 40.5, true},
        {"mode 2, one other road", 2, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isBackShapeByNameID(seven.set(), seven.j1, seven.j2, c.mode, c.limit, c.limit), c.expected);
    }
    Bump three(3);
    EXPECT_FALSE(isBackShapeByNameID(three.set(), three.j1, three.j2, 1, 0, 0));
    // Junctions of degree 3 or more only.
    EXPECT_FALSE(isBackShapeByNameID(seven.set(), seven.j1, seven.bump[0]->getEndNode(), 1, 0, 0));
    EXPECT_FALSE(isBackShapeByNameID({}, seven.j1, seven.j2, 1, 0, 0));

    // A chain of road 9 from road 3 to road 5: mode 2.
    RoadFixture f;
    f.chain({{-10, 0}, {0, 0}, {10, 0}}, 3);
    f.chain({{-10, 20}, {0, 20}, {10, 20}}, 5);
    const std::vector<TopoArc*> link = f.chain({{0, 0}, {0, 10}, {0, 20}}, 9);
    f.build();
    const RoadArcSet linkSet(link.begin(), link.end());
    EXPECT_TRUE(isBackShapeByNameID(linkSet, f.node(0, 0), f.node(0, 20), 2, 0, 21));
    EXPECT_FALSE(isBackShapeByNameID(linkSet, f.node(0, 0), f.node(0, 20), 2, 0, 20));
    EXPECT_FALSE(isBackShapeByNameID(linkSet, f.node(0, 0), f.node(0, 20), 1, 0, 0));
}

TEST(RoadShapeMeasuresTest, InteriorBranches)
{
    Bump plain;
    EXPECT_TRUE(hasNoInteriorBranch(plain.set(), {plain.j1, plain.j2}));
    Bump branched(7, true);
    EXPECT_FALSE(hasNoInteriorBranch(branched.set(), {branched.j1, branched.j2}));
    // The branch node counts as an end: nothing left dangling inside.
    EXPECT_TRUE(hasNoInteriorBranch(branched.set(), {branched.j1, branched.j2, branched.f.node(0, 10)}));

    std::vector<TopoArc*> chains;
    collectBranchChains(plain.set(), RoadArcSet{plain.bump[1]}, chains);
    EXPECT_TRUE(chains.empty());
    // The branch leaves a three-way node whose two other spokes are the bump.
    TopoArc* branch = nullptr;
    for (TopoArc* arc : branched.f.topology()->getTopoArcs())
        if (arc->getNameID() == 5)
            branch = arc;
    collectBranchChains(RoadArcSet{branch}, branched.set(), chains);
    EXPECT_EQ(chains, std::vector<TopoArc*>{branch});
}

TEST(RoadShapeMeasuresTest, StraightAndAdjacentArcs)
{
    RoadFixture f;
    // Straight on through (10, 0), nearly so through (20, 0), then a turn.
    TopoArc* a = f.road({{0, 0}, {10, 0}}, 1);
    TopoArc* b = f.road({{10, 0}, {20, 0}}, 1);
    TopoArc* c = f.road({{20, 0}, {30, 0.5}}, 1);
    TopoArc* d = f.road({{30, 0.5}, {30, 10}}, 1);
    TopoArc* side = f.road({{10, 0}, {10, 10}}, 2, 2);
    f.build();
    const RoadArcSet all = {a, b, c, d, side};
    RoadArcSet straight;
    collectStraightArcs(f.node(10, 0), a, all, 0.1, straight);
    EXPECT_EQ(straight, (RoadArcSet{b, c}));
    RoadArcSet none;
    collectStraightArcs(f.node(10, 0), a, all, -1, none);
    collectStraightArcs(f.node(10, 0), a, {}, 0.1, none);
    EXPECT_TRUE(none.empty());

    RoadArcSet adjacent;
    collectAdjacentArcs({b}, {b}, adjacent);
    EXPECT_EQ(adjacent, (RoadArcSet{a, c, side}));

    const std::set<int> restrict = {2};
    EXPECT_TRUE(nodeTouchesRestrictLayer(f.node(10, 0), a, restrict));
    EXPECT_FALSE(nodeTouchesRestrictLayer(f.node(10, 0), side, restrict));
    EXPECT_TRUE(arcTouchesRestrictLayer(b, restrict));
    EXPECT_FALSE(arcTouchesRestrictLayer(c, restrict));
    EXPECT_FALSE(nodeTouchesRestrictLayer(f.node(10, 0), a, {}));
    EXPECT_TRUE(nodeTouchesArcSet(f.node(20, 0), RoadArcSet{c}));
    EXPECT_FALSE(nodeTouchesArcSet(f.node(20, 0), RoadArcSet{d}));

    RoadNameSet names;
    collectArcEndNameIDs(b, names);
    EXPECT_EQ(names, (RoadNameSet{1, 2}));
}

TEST(RoadShapeMeasuresTest, NameIDPath)
{
    RoadFixture f;
    TopoArc* shortArc = f.road({{0, 0}, {5, 0}}, 2);
    TopoArc* longArc = f.road({{0, 10}, {50, 10}}, 4);
    f.build();
    // 1 meets 2 and 4; 2 meets the target 9 directly, 4 only through 5.
    const std::map<int, RoadNameSet> neighbours = {
        {1, {2, 4}}, {2, {1, 9}}, {4, {1, 5}}, {5, {4, 9}}, {3, {9}}, {6, {7}}, {7, {6}}};
    const std::map<int, RoadArcSet> nameArcs = {{2, {shortArc}}, {4, {longArc}}, {5, {}}, {6, {}}, {7, {}}};
    const RoadNameSet targets = {9};
    const struct {
        const char* name;
        int excluded;
        std::vector<int> starts;
        std::vector<int> path;
    } cases[] = {
        {"a start whose own neighbours meet the targets", -1, {3}, {3}},
        // The neighbour with more target neighbours goes first, though shorter.
        {"most target neighbours first", -1, {1}, {1, 2}},
        {"the excluded name is never entered", 2, {1}, {1, 4, 5}},
        {"no start reaches a target", -1, {6}, {}},
        {"the next start is tried", -1, {6, 3}, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> path;
        searchNameIDPath(c.excluded, c.starts, neighbours, nameArcs, targets, path);
        EXPECT_EQ(path, c.path);
    }
}

TEST(RoadShapeMeasuresTest, SetLengthsAndFaceAreas)
{
    Bump b;
    EXPECT_DOUBLE_EQ(cacArcSetLength(b.set()), 40);
    EXPECT_DOUBLE_EQ(cacArcVectorLength({b.bump[0], nullptr, b.bump[1]}), 30);
    EXPECT_DOUBLE_EQ(cacArcSetLength({}), 0);
    RoadPolygonSet faces(b.f.topology()->getNetPolygons().begin(), b.f.topology()->getNetPolygons().end());
    EXPECT_DOUBLE_EQ(cacAverageNetPolygonArea(faces), 200);
    EXPECT_DOUBLE_EQ(cacAverageNetPolygonArea({}), 0);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
