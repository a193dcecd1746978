// Skeleton paths and split polygons of PolygonSplit.

#include "split/PolygonSplitTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace SplitTest;
using Vel::Algorithm::TopoNode;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;

const LineString* lineAt(const PolygonSplit& split, std::size_t i)
{
    return static_cast<const LineString*>(split.getSkeletonLines()[i]);
}

bool touches(const PolygonSplit& split, const Point& p)
{
    for (std::size_t i = 0; i < split.getSkeletonLines().size(); ++i) {
        const LineString* line = lineAt(split, i);
        if (line->getPoint(0) == p || line->getPoint(line->getPointsCount() - 1) == p)
            return true;
    }
    return false;
}

// The ends of the skeleton topology's arcs that are no split node.
std::size_t looseEnds(const PolygonSplit& split)
{
    std::vector<Point> nodes = splitNodePoints(split);
    std::size_t loose = 0;
    for (TopoNode* node : split.getTopology()->getTopoNodes())
        if (node->getArcSpokeSize() < 2 &&
            std::find(nodes.begin(), nodes.end(), node->getPoint()) == nodes.end())
            ++loose;
    return loose;
}

double areaSum(const PolygonSplit& split)
{
    double sum = 0;
    for (const Vel::Geometries::Geometry* piece : split.getSplitedPolygons())
        sum += std::fabs(static_cast<const Vel::Geometries::Polygon*>(piece)->getAera());
    return sum;
}

// A closed ring (one arc) on its own, and the same ring with a line that
// leaves its node outward.
TopologyPtr lonelyRing(bool withOutsideLine)
{
    std::vector<LineSpec> lines = {{{{0, 0}, {4, 0}, {4, 1}, {0, 1}, {0, 0}}, 1, 1}};
    if (withOutsideLine)
        lines.push_back({{{0, 0}, {-2, -1}}, 2, 1});
    return build(lines);
}

TEST(PolygonSplitSkeletonTest, PathsOverATableOfPolygons)
{
    TopologyPtr ring = lonelyRing(false);
    TopologyPtr ringWithLine = lonelyRing(true);
    TopologyPtr squares = threeSquares();
    // A square ring with a line leaving its node, around an island of one
    // closed arc, with and without a line from the island's node into it.
    auto islandSquare = [](bool islandLine) {
        std::vector<LineSpec> lines = {{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1, 1},
                                       {{{0, 0}, {-1, -1}}, 2, 1},
                                       {{{3, 3}, {7, 3}, {7, 7}, {3, 7}, {3, 3}}, 3, 1}};
        if (islandLine)
            lines.push_back({{{3, 3}, {5, 5}}, 4, 1});
        return build(lines);
    };
    TopologyPtr plainIsland = islandSquare(false);
    TopologyPtr spokedIsland = islandSquare(true);
    struct Case {
        std::string name;
        Vel::Algorithm::TopoPolygon* polygon;
        std::function<void(PolygonSplit&)> configure;
        bool needSplit;
        std::size_t nodes;
        int lines; // -1: at least one, -2: any number
    };
    auto none = [](PolygonSplit&) {};
    auto admitOne = [](PolygonSplit& s) { s.setSplitNodeCountCondition(PolygonSplit::kCountGreaterOrEqual); };
    const Case cases[] = {
        {"no source polygon", nullptr, none, true, 0, 0},
        {"one node, default condition", faceAt(*ring, {1, 0.5}), none, false, 1, 0},
        {"one node, one spoke: main skeleton", faceAt(*ring, {1, 0.5}), admitOne, false, 1, -1},
        {"one node in polyline mode", faceAt(*ringWithLine, {1, 0.5}),
         [](PolygonSplit& s) {
             s.setPolylineSplitPolygon(true);
             s.setSplitNodeCountCondition(PolygonSplit::kCountGreaterOrEqual);
         },
         false, 1, 0},
        {"one node, two spokes: direction line", faceAt(*ringWithLine, {1, 0.5}), admitOne, false, 1, 1},
        {"four nodes: multi-arc skeleton", faceAt(*squares, {1.5, 0.5}), none, true, 4, -1},
        {"one node, island of one arc: direction line", faceAt(*plainIsland, {1, 1}), admitOne, false, 1, 1},
        {"one node, island node with two spokes: multi-arc path", faceAt(*spokedIsland, {1, 1}), admitOne, true, 1,
         -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonSplit split;
        c.configure(split);
        split.setSourcePolygon(c.polygon);
        split.calcSkeletonLines();
        EXPECT_EQ(split.getNeedSplit(), c.needSplit);
        EXPECT_EQ(splitNodePoints(split).size(), c.nodes);
        if (c.lines == -1) {
            EXPECT_FALSE(split.getSkeletonLines().empty());
        } else if (c.lines >= 0) {
            EXPECT_EQ(split.getSkeletonLines().size(), static_cast<std::size_t>(c.lines));
        }
        if (!split.getSkeletonLines().empty()) {
            ASSERT_NE(split.getTopology(), nullptr);
            EXPECT_GT(split.getTopology()->getTopoArcsSize(), 0u);
        }
    }
}

TEST(PolygonSplitSkeletonTest, DirectionLineRunsFromTheNodeToTheFarEnd)
{
    TopologyPtr topology = lonelyRing(true);
    PolygonSplit split;
    split.setSplitNodeCountCondition(PolygonSplit::kCountGreaterOrEqual);
    split.setSourcePolygon(faceAt(*topology, {1, 0.5}));
    split.calcSkeletonLines();
    ASSERT_EQ(split.getSkeletonLines().size(), 1u);
    const LineString* line = lineAt(split, 0);
    const Point a = line->getPoint(0);
    const Point b = line->getPoint(line->getPointsCount() - 1);
    // One end at the split node (0,0), the other at the far side x = 4.
    const bool forward = a == Point(0, 0);
    EXPECT_TRUE(forward || b == Point(0, 0));
    EXPECT_NEAR((forward ? b : a).getX(), 4, 1e-9);
}

// A pointed lens between two outside lines at (0,0) and (20,0), with a
// bump on top of its upper arc.
TopologyPtr bumpedLens()
{
    return build({{{{0, 0}, {9, -1}, {11, -1}, {20, 0}}, 1, 1},
                  {{{20, 0}, {11, 1}, {11, 4}, {9, 4}, {9, 1}, {0, 0}}, 2, 1},
                  {{{0, 0}, {-1, 0}}, 3, 1},
                  {{{20, 0}, {21, 0}}, 4, 1}});
}

double highestVertex(const PolygonSplit& split)
{
    double y = -1e300;
    for (std::size_t i = 0; i < split.getSkeletonLines().size(); ++i)
        for (const Point& p : lineAt(split, i)->getPoints())
            y = std::max(y, p.getY());
    return y;
}

// The branch into the bump ends inside the polygon away from both split
// nodes: the pruning removes it back to its fork and merges the two arcs
// left there, so one line runs from split node to split node. Trimming
// unflags the bump's triangles (all three corners on the upper arc), so
// the trimmed skeleton never bends toward the bump.
TEST(PolygonSplitSkeletonTest, BranchesEndingInsideArePrunedAndSameArcTrianglesTrimmed)
{
    TopologyPtr lens = bumpedLens();
    for (bool trim : {false, true}) {
        SCOPED_TRACE(trim ? "trimmed" : "untrimmed");
        PolygonSplit split;
        split.setTrimSameArcTriangle(trim);
        split.setSourcePolygon(faceAt(*lens, {10, 0}));
        split.calcSkeletonLines();
        EXPECT_TRUE(split.messages().empty());
        EXPECT_TRUE(split.getNeedSplit());
        ASSERT_EQ(split.getSkeletonLines().size(), 1u);
        EXPECT_TRUE(touches(split, Point(0, 0)));
        EXPECT_TRUE(touches(split, Point(20, 0)));
        EXPECT_EQ(split.getTopology()->getTopoArcsSize(), 1u);
        EXPECT_EQ(looseEnds(split), 0u);
        if (trim) {
            EXPECT_EQ(highestVertex(split), 0);
        } else {
            EXPECT_GT(highestVertex(split), 0.25);
        }
    }
}

// The middle of three squares: the trimmed skeleton misses split nodes,
// which the joining step connects to it, so no retry is needed and the
// result is the untrimmed skeleton, reaching all four corners.
TEST(PolygonSplitSkeletonTest, TrimmedSkeletonMissingASplitNodeIsJoined)
{
    TopologyPtr squares = threeSquares();
    NetPolygon* middle = faceAt(*squares, {1.5, 0.5});
    PolygonSplit plain;
    plain.setSourcePolygon(middle);
    plain.calcSkeletonLines();

    PolygonSplit trimmed;
    trimmed.setTrimSameArcTriangle(true);
    trimmed.setSourcePolygon(middle);
    trimmed.calcSkeletonLines();
    EXPECT_TRUE(trimmed.messages().empty());
    EXPECT_TRUE(trimmed.getTrimSameArcTriangle());
    for (const Point& corner : {Point(1, 0), Point(2, 0), Point(2, 1), Point(1, 1)})
        EXPECT_TRUE(touches(trimmed, corner)) << corner.getX() << " " << corner.getY();
    EXPECT_EQ(looseEnds(trimmed), 0u);
    ASSERT_EQ(trimmed.getSkeletonLines().size(), plain.getSkeletonLines().size());
    for (std::size_t i = 0; i < plain.getSkeletonLines().size(); ++i) {
        const auto& a = lineAt(trimmed, i)->getPoints();
        const auto& b = lineAt(plain, i)->getPoints();
        EXPECT_EQ(std::vector<Point>(a.begin(), a.end()), std::vector<Point>(b.begin(), b.end()));
    }
}

// Two arcs between the split nodes (0,0) and (4,0) whose triangles all lie
// between one arc and itself, so trimming leaves no skeleton. With a
// straight arc (a triangle) the line runs through the centroid of the
// triangle next to it; with two bent arcs (a tall rhombus, whose triangles
// meet on the line between the nodes) it is the straight line between the
// two nodes.
TEST(PolygonSplitSkeletonTest, TwoArcRingWithoutSkeleton)
{
    struct Case {
        const char* name;
        std::vector<XY> lower;
        std::vector<XY> upper;
        std::vector<Point> expected;
    };
    const Case cases[] = {
        {"straight arc", {{0, 0}, {4, 0}}, {{4, 0}, {2, 3}, {0, 0}}, {Point(0, 0), Point(2, 1), Point(4, 0)}},
        {"two bent arcs", {{0, 0}, {2, -3}, {4, 0}}, {{4, 0}, {2, 3}, {0, 0}}, {Point(0, 0), Point(4, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology =
            build({{c.lower, 1, 1}, {c.upper, 2, 1}, {{{0, 0}, {-1, 0}}, 3, 1}, {{{4, 0}, {5, 0}}, 4, 1}});
        PolygonSplit split;
        split.setTrimSameArcTriangle(true);
        split.setSourcePolygon(faceAt(*topology, {2, 0.5}));
        split.calcSkeletonLines();
        EXPECT_TRUE(split.getNeedSplit());
        ASSERT_EQ(split.getSkeletonLines().size(), 1u);
        const auto& points = lineAt(split, 0)->getPoints();
        std::vector<Point> got(points.begin(), points.end());
        if (!got.empty() && got.front() == Point(4, 0))
            std::reverse(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PolygonSplitSkeletonTest, SplitPolygonsCoverTheSource)
{
    TopologyPtr squares = threeSquares();
    NetPolygon* middle = faceAt(*squares, {1.5, 0.5});
    PolygonSplit split;
    split.setSourcePolygon(middle);
    split.calcSplitedPolygons();
    ASSERT_GT(split.getSplitedPolygons().size(), 1u);
    EXPECT_NEAR(areaSum(split), 1.0, 1e-12);
    // The caller's topology is untouched.
    EXPECT_EQ(squares->getTopoArcsSize(), 10u);
    EXPECT_EQ(squares->getNetPolygonsSize(), 3u);

    PolygonSplit none;
    none.calcSplitedPolygons();
    EXPECT_TRUE(none.getSplitedPolygons().empty());
}


// A triangle of three arcs, with neighbour faces closed by a bent line
// beyond the chosen sides (0: bottom, 1: right, 2: left).
TopologyPtr triangleWithNeighbours(const std::vector<int>& sides)
{
    std::vector<LineSpec> lines = {{{{0, 0}, {4, 0}}, 1, 1}, {{{4, 0}, {2, 3}}, 2, 1}, {{{2, 3}, {0, 0}}, 3, 1}};
    const std::vector<XY> beyond[3] = {{{0, 0}, {2, -2}, {4, 0}}, {{4, 0}, {5, 3}, {2, 3}}, {{2, 3}, {-1, 3}, {0, 0}}};
    for (int side : sides)
        lines.push_back({beyond[side], 10 + side, 1});
    return build(lines);
}

TEST(PolygonSplitSkeletonTest, TriangleSkeletonByNeighbourCount)
{
    struct Case {
        std::vector<int> sides;
        bool result;
        std::size_t lines;
        bool shared; // all lines end at one point
    };
    const Case cases[] = {
        {{}, false, 0, false},
        {{0}, true, 3, true},
        {{0, 1, 2}, true, 3, true},
        {{0, 1}, true, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "neighbours " << c.sides.size());
        TopologyPtr topology = triangleWithNeighbours(c.sides);
        PolygonSplit split;
        split.setSourcePolygon(faceAt(*topology, {2, 1}));
        EXPECT_EQ(split.calcTriangleSkeletonLines(), c.result);
        ASSERT_EQ(split.getSkeletonLines().size(), c.lines);
        if (c.shared && c.lines > 0) {
            const Point end = lineAt(split, 0)->getPoint(1);
            for (std::size_t i = 0; i < c.lines; ++i)
                EXPECT_EQ(lineAt(split, i)->getPoint(1), end);
            // Three sides give the centroid; two pull the point a tenth of
            // the way from the free side's midpoint toward it.
            const Point centroid(2, 1);
            if (c.sides.size() == 2) {
                EXPECT_NEAR(end.getX(), 1 + 0.1 * (2 - 1), 1e-12);
                EXPECT_NEAR(end.getY(), 1.5 + 0.1 * (1 - 1.5), 1e-12);
            } else {
                EXPECT_NEAR(std::hypot(end.getX() - centroid.getX(), end.getY() - centroid.getY()), 0, 1e-12);
            }
        }
    }
    // A ring of more than four points does not qualify.
    TopologyPtr square = build({{{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, 1, 1}});
    PolygonSplit split;
    split.setSourcePolygon(faceAt(*square, {1, 1}));
    EXPECT_FALSE(split.calcTriangleSkeletonLines());
}


// A symmetric lens between (0,0) and (20,0) with a neighbour face below it
// (area 30) and a larger one above it (area 60). With weights the skeleton
// leaves the middle toward the lighter neighbour: by area without given
// weights, by the given weight (the first one given) otherwise.
TEST(PolygonSplitSkeletonTest, WeightedSkeletonMovesTowardTheLighterNeighbour)
{
    TopologyPtr topology = build({{{{0, 0}, {9, -1}, {11, -1}, {20, 0}}, 1, 1},
                                  {{{20, 0}, {11, 1}, {9, 1}, {0, 0}}, 2, 1},
                                  {{{0, 0}, {10, -3}, {20, 0}}, 3, 1},
                                  {{{0, 0}, {10, 6}, {20, 0}}, 4, 1}});
    NetPolygon* lower = faceAt(*topology, {10, -1.5});
    NetPolygon* upper = faceAt(*topology, {10, 3});
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    struct Case {
        const char* name;
        bool weighted;
        std::vector<std::pair<NetPolygon*, double> > weights;
        int side; // sign of y at x = 9
    };
    const Case cases[] = {
        {"unweighted", false, {{lower, 100}}, 0},
        {"by area", true, {}, -1},
        {"given weights", true, {{lower, 100}, {upper, 1}}, 1},
        {"first weight kept", true, {{lower, 100}, {lower, 1}, {upper, 1}}, 1},
        {"heavier above", true, {{lower, 1}, {upper, 100}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonSplit split;
        split.setWeightSplitArc(c.weighted);
        for (const auto& w : c.weights)
            split.addNeighborPolygonWeight(w.first, w.second);
        split.setSourcePolygon(faceAt(*topology, {10, 0}));
        split.calcSkeletonLines();
        ASSERT_EQ(split.getSkeletonLines().size(), 1u);
        const LineString* line = lineAt(split, 0);
        double y = 0;
        bool found = false;
        for (const Point& p : line->getPoints())
            if (p.getX() == 9) {
                y = p.getY();
                found = true;
            }
        ASSERT_TRUE(found);
        if (c.side == 0) {
            EXPECT_EQ(y, 0);
        } else {
            EXPECT_GT(y * c.side, 0.5);
        }
    }
}


// The middle of three squares with split nodes on its right side only: the
// one extracted arc runs from a split node to a loose end; the joining
// step connects the other split node to it, and the pruning then leaves
// one line from split node to split node (the merge afterwards must not
// visit a deleted node).
TEST(PolygonSplitSkeletonTest, PrunedSkeletonRunsBetweenTheTwoSplitNodes)
{
    TopologyPtr squares = threeSquares(5, 1, 5);
    PolygonSplit split;
    split.addSplitLayerID(5);
    split.setSourcePolygon(faceAt(*squares, {1.5, 0.5}));
    split.calcSkeletonLines();
    EXPECT_EQ(splitNodePoints(split).size(), 2u);
    EXPECT_TRUE(split.getNeedSplit());
    ASSERT_EQ(split.getSkeletonLines().size(), 1u);
    EXPECT_TRUE(touches(split, Point(2, 0)));
    EXPECT_TRUE(touches(split, Point(2, 1)));
    ASSERT_NE(split.getTopology(), nullptr);
    EXPECT_EQ(split.getTopology()->getTopoArcsSize(), 1u);
    EXPECT_EQ(looseEnds(split), 0u);
}

// A three-armed polygon with split nodes at its tips (2,-2), (6,-1.5) and
// (-1,2). The skeleton arm to (6,-1.5) runs through (3,1.5), a vertex that
// lies, with the arm's two ends, in or on the edge lines of the junction
// triangle. With setOptimizeSplitArc that vertex is thinned away, unless
// the outside line at the tip continues the arm within pi/6.
TEST(PolygonSplitSkeletonTest, OptimizeThinsEndArcsThatDoNotContinueAnOutsideLine)
{
    struct Case {
        const char* name;
        XY outside;
        bool optimize;
        std::size_t armPoints;
    };
    const Case cases[] = {
        {"off", {6, -3}, false, 3},
        {"outside line across the arm", {6, -3}, true, 2},
        {"outside line continuing the arm", {8, -3}, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XY a{2, -2};
        const XY b{6, -1.5};
        const XY tip{-1, 2};
        TopologyPtr topology = build({{{a, {4, 0}, b}, 1, 1},
                                      {{b, {2, 3}, tip}, 2, 1},
                                      {{tip, {0, 0}, a}, 3, 1},
                                      {{a, {2, -3}}, 4, 1},
                                      {{b, c.outside}, 5, 1},
                                      {{tip, {-2, 3}}, 6, 1}});
        PolygonSplit split;
        split.setOptimizeSplitArc(c.optimize);
        split.setSourcePolygon(faceAt(*topology, {2, 1}));
        split.calcSkeletonLines();
        ASSERT_EQ(split.getSkeletonLines().size(), 3u);
        const LineString* arm = nullptr;
        for (std::size_t i = 0; i < 3; ++i) {
            const LineString* line = lineAt(split, i);
            if (line->getPoint(0) == Point(6, -1.5) || line->getPoint(line->getPointsCount() - 1) == Point(6, -1.5))
                arm = line;
        }
        ASSERT_NE(arm, nullptr);
        EXPECT_EQ(arm->getPointsCount(), c.armPoints);
        EXPECT_EQ(looseEnds(split), 0u);
    }
}

} // namespace
