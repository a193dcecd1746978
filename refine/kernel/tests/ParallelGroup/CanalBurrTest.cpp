// The parallel canal selection's burrs: the end nodes of pieces, their
// measures, redundant pieces of a line, natural arcs given back, burr
// replacement and its candidates, the walk to a related node and the true
// nodes of a piece.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineSegment.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using CanalTest::arcSet;
using CanalTest::ArcIdSet;
using CanalTest::CanalBlock;
using CanalTest::CanalProbe;
using CanalTest::listOf;
using Geometries::LineSegment;
using RoadShapeTest::RoadFixture;
using RoadShapeTest::XY;

const int kBurrBoundaryLayer = 5;

std::set<XY> pointsOf(const ParallelCanalSelect::NodeList& nodes)
{
    std::set<XY> out;
    for (const TopoNode* node : nodes)
        out.insert(XY(node->getPoint().getX(), node->getPoint().getY()));
    return out;
}

ParallelArcSet arcSetOf(const std::vector<TopoArc*>& arcs)
{
    return ParallelArcSet(arcs.begin(), arcs.end());
}

TEST(CanalBurrTest, BurrNodes)
{
    struct Case {
        const char* name;
        std::function<std::vector<TopoArc*>(RoadFixture&)> build;
        std::set<XY> nodes;
        std::size_t count;
    };
    const Case cases[] = {
        {"no arc", [](RoadFixture&) { return std::vector<TopoArc*>(); }, {}, 0},
        {"an open arc", [](RoadFixture& f) { return std::vector<TopoArc*>{f.road({{0, 0}, {10, 0}}, 1)}; },
         {{0, 0}, {10, 0}}, 2},
        {"a closed arc", [](RoadFixture& f) { return std::vector<TopoArc*>{f.road({{0, 0}, {10, 0}, {5, 5}, {0, 0}}, 1)}; },
         {{0, 0}}, 1},
        {"a chain", [](RoadFixture& f) { return f.chain({{0, 0}, {10, 0}, {20, 0}}, 1); }, {{0, 0}, {20, 0}}, 2},
        {"a Y",
         [](RoadFixture& f) {
             return std::vector<TopoArc*>{f.road({{0, 0}, {-10, 0}}, 1), f.road({{0, 0}, {10, 0}}, 1),
                                          f.road({{0, 0}, {0, 10}}, 1)};
         },
         {{-10, 0}, {10, 0}, {0, 10}}, 3},
        {"a ring of four arcs: its two farthest nodes",
         [](RoadFixture& f) { return f.chain({{0, 0}, {20, 0}, {22, 6}, {0, 5}, {0, 0}}, 1); }, {{0, 0}, {22, 6}}, 2},
        {"a ring of two arcs", [](RoadFixture& f) { return f.chain({{0, 0}, {10, 5}, {0, 0}}, 1); },
         {{0, 0}, {10, 5}}, 2},
        {"a ring with a tail",
         [](RoadFixture& f) {
             std::vector<TopoArc*> arcs = f.chain({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1);
             arcs.push_back(f.road({{0, -10}, {0, 0}}, 1));
             return arcs;
         },
         {{0, -10}}, 1},
        {"an arc and a closed arc at its end",
         [](RoadFixture& f) {
             return std::vector<TopoArc*>{f.road({{-10, 0}, {0, 0}}, 1), f.road({{0, 0}, {10, 0}, {5, 5}, {0, 0}}, 1)};
         },
         {{-10, 0}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        const std::vector<TopoArc*> arcs = c.build(f);
        f.build();
        CanalProbe probe;
        ParallelCanalSelect::NodeList nodes;
        probe.getStrokeBurrNode(listOf(arcs), nodes);
        EXPECT_EQ(nodes.size(), c.count);
        EXPECT_EQ(pointsOf(nodes), c.nodes);
    }
}

TEST(CanalBurrTest, Measures)
{
    CanalBlock block;
    RoadFixture& f = block.f;
    const std::vector<TopoArc*> straight = f.chain({{0, 0}, {50, 0}, {100, 0}}, 1);
    // Outside the piece: an arc of name 9 at its start, and at its end a
    // name boundary leading to another arc of name 1.
    TopoArc* side = f.road({{0, 0}, {0, -50}}, 9);
    TopoArc* boundary = f.road({{100, 0}, {100, 30}}, 7, kBurrBoundaryLayer);
    f.road({{100, 30}, {150, 30}}, 1);
    const std::vector<TopoArc*> bent = f.chain({{0, 100}, {50, 150}, {100, 100}}, 2);
    TopoArc* loop = f.road({{0, 300}, {10, 300}, {5, 305}, {0, 300}}, 3);
    const std::vector<TopoArc*> through = f.chain({{0, 500}, {50, 500}, {100, 500}, {150, 500}}, 6);
    f.build();
    CanalProbe probe;
    probe.addNameBoudaryLayerID(kBurrBoundaryLayer);
    block.load(probe);
    ASSERT_TRUE(probe.prepareStrokes());

    const auto burrs = [&probe](const std::vector<TopoArc*>& piece) {
        ParallelCanalSelect::NodeList nodes;
        probe.getStrokeBurrNode(listOf(piece), nodes);
        return nodes;
    };
    EXPECT_DOUBLE_EQ(probe.cacStrokeBurrCurvature(listOf(straight), burrs(straight)), 1.0);
    EXPECT_NEAR(probe.cacStrokeBurrCurvature(listOf(bent), burrs(bent)), 100 / (100 * std::sqrt(2.0)), 1e-12);
    EXPECT_DOUBLE_EQ(probe.cacStrokeBurrLength(listOf(straight)), 100);
    // A piece with one burr node.
    ASSERT_EQ(burrs({loop}).size(), 1u);
    EXPECT_EQ(probe.cacStrokeBurrCurvature(listOf({loop}), burrs({loop})), 0.0);
    EXPECT_EQ(probe.cacStrokeBurrDangleDegree(burrs({loop}), arcSetOf({loop})), 0u);

    struct DangleCase {
        const char* name;
        std::vector<TopoArc*> set;
        std::uint64_t degree;
    };
    const DangleCase dangles[] = {
        {"attached outside at both ends", straight, 2},
        {"the boundary in the set", {straight[0], straight[1], boundary}, 1},
        {"both attachments in the set", {straight[0], straight[1], boundary, side}, 0},
    };
    for (const DangleCase& c : dangles) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(probe.cacStrokeBurrDangleDegree(burrs(straight), arcSetOf(c.set)), c.degree);
    }

    struct SpokeCase {
        const char* name;
        int nameId;
        std::uint64_t degree;
        double smallest;
    };
    const SpokeCase spokes[] = {
        // The boundary arc leads to name 1: its length.
        {"a boundary leading to the name", 1, 1, 30},
        // The side arc carries name 9 itself.
        {"a spoke of the name", 9, 1, 0},
        {"neither", 4, 0, -5},
    };
    for (const SpokeCase& c : spokes) {
        SCOPED_TRACE(c.name);
        double smallest = -5;
        EXPECT_EQ(probe.cacStrokeBurrSpokeDegree(c.nameId, burrs(straight), arcSetOf(straight), smallest), c.degree);
        EXPECT_EQ(smallest, c.smallest);
    }

    // The agent point of the straight piece is (50, 0).
    EXPECT_DOUBLE_EQ(probe.cacStrokeBurrSpaceDistance(listOf(straight), LineSegment(0, 20, 100, 20)), 20);
    EXPECT_DOUBLE_EQ(probe.cacStrokeBurrSpaceDistance(listOf(straight), LineSegment(-300, -40, -200, -40)), 40);
    EXPECT_DOUBLE_EQ(probe.cacStrokeBurrSpaceDistance(listOf(straight), LineSegment(50, 30, 50, 30)), 30);
    EXPECT_EQ(probe.cacStrokeBurrSpaceDistance(ParallelCanalSelect::ArcList(), LineSegment(0, 20, 100, 20)), 0.0);

    // A piece at a road end is a burr; one whose ends continue is not.
    EXPECT_TRUE(probe.isStrokeBurr(listOf(bent)));
    EXPECT_TRUE(probe.isStrokeBurr(listOf({through[0]})));
    EXPECT_FALSE(probe.isStrokeBurr(listOf({through[1]})));
    EXPECT_FALSE(probe.isStrokeBurr(ParallelCanalSelect::ArcList()));
}

TEST(CanalBurrTest, RedundantPieces)
{
    RoadFixture f;
    TopoArc* first = f.road({{0, 0}, {100, 0}}, 1);
    TopoArc* second = f.road({{100, 0}, {200, 0}}, 1);
    // A branch beside the second piece, and a loop at the end.
    TopoArc* branch = f.road({{100, 0}, {150, 10}, {190, 12}}, 1);
    TopoArc* loop = f.road({{200, 0}, {210, 10}, {220, 0}, {200, 0}}, 1);
    f.build();
    CanalProbe probe;
    CanalTest::cacheLengths(probe, f);
    ParallelCanalSelect::StrokeList pieces;
    for (TopoArc* arc : {first, second, branch, loop})
        pieces.push_back(listOf({arc}));

    ParallelCanalSelect::StrokeList kept;
    probe.removeRedundantArcs(pieces, kept);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0][0], first);
    EXPECT_EQ(kept[1][0], second);
    // The loop has one burr node.
    EXPECT_EQ(probe.getDiagnostics(), "removeRedundantArcs strokeBurrNode.size() != 2\n");
    LineSegment segment;
    EXPECT_EQ(probe.redundancySegment(pieces[3], segment), 1u);
    EXPECT_EQ(segment.getStart().getX(), 200);
    EXPECT_EQ(segment.getStart().getY(), 0);
}

TEST(CanalBurrTest, NaturalArcsBackToTheResult)
{
    struct Case {
        const char* name;
        std::set<int> artificial;
        std::vector<int> added;
    };
    // Arcs of layers 0, 1 and 2; the last one, of layer 1, is in the
    // result already.
    const Case cases[] = {
        {"no artificial layer", {}, {0, 1, 2}},
        {"layer 0 artificial", {0}, {1, 2}},
        {"every layer artificial", {0, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        std::vector<TopoArc*> arcs;
        for (int layer = 0; layer < 3; ++layer)
            arcs.push_back(f.road({{0, 10.0 * layer}, {100, 10.0 * layer}}, layer, layer));
        TopoArc* kept = f.road({{0, 50}, {100, 50}}, 9, 1);
        f.build();
        CanalProbe probe;
        for (int layer : c.artificial)
            probe.addArtificialLayerID(layer);
        probe.m_resultTopoArcs.push_back(kept);
        std::vector<TopoArc*> all = arcs;
        all.push_back(kept);
        probe.addNoArtificialArcs(arcSetOf(all));
        std::vector<const TopoArc*> expected = {kept};
        for (int layer : c.added)
            expected.push_back(arcs[static_cast<std::size_t>(layer)]);
        EXPECT_EQ(std::vector<const TopoArc*>(probe.m_resultTopoArcs.begin(), probe.m_resultTopoArcs.end()), expected);
    }
}

// A piece of one straight arc of the name, with an arc outside the pieces
// at its start and at its end: none (kNoArc), of a name of its own
// (kOtherName), or of the name given.
const int kNoArc = -1;
const int kOtherName = 0;
struct PieceSpec {
    XY from, to;
    int name;
    int atStart = kNoArc;
    int atEnd = kNoArc;
};

TEST(CanalBurrTest, BurrReplacement)
{
    struct Case {
        const char* name;
        // The burr first, then its candidates.
        std::vector<PieceSpec> pieces;
        // Which piece is appended (0 the burr itself).
        std::size_t chosen;
    };
    const PieceSpec lone = {{0, 0}, {30, 0}, 1};
    const PieceSpec oneSide = {{0, 0}, {30, 0}, 1, kOtherName};
    // Its name goes on outside (spoke degree 1).
    const PieceSpec bothSides = {{0, 0}, {30, 0}, 1, 1, kOtherName};
    const Case cases[] = {
        // g = 0: a longer straight candidate near the reference line (y 0);
        // not one bent (the bent one is made apart), shorter, or far off.
        {"g 0: a longer straight candidate", {lone, {{0, 20}, {100, 20}, 2}, {{0, 70}, {20, 70}, 4}}, 1},
        {"g 0: shorter", {lone, {{0, 70}, {20, 70}, 4}}, 0},
        {"g 0: too far from the reference line", {lone, {{0, 100}, {200, 100}, 2}}, 0},
        // g = 1: attached at both ends goes first; attached at one end is
        // kept when longer; attached at neither never is.
        {"g 1: attached at both ends first",
         {oneSide, {{0, 20}, {100, 20}, 2, kOtherName}, {{0, 40}, {200, 40}, 3},
          {{0, 50}, {100, 50}, 4, kOtherName, kOtherName}},
         3},
        {"g 1: attached at one end", {oneSide, {{0, 20}, {100, 20}, 2, kOtherName}, {{0, 40}, {200, 40}, 3}}, 1},
        {"g 1: attached at one end but shorter",
         {oneSide, {{0, 20}, {25, 20}, 2, kOtherName}, {{0, 40}, {200, 40}, 3}}, 0},
        // g = 2: a candidate must be attached at both ends, go on under its
        // own name and belong to a longer named line.
        {"g 2: attached at both ends, of a longer line",
         {bothSides, {{0, 20}, {100, 20}, 2, 2, kOtherName}, {{0, 40}, {100, 40}, 3, 3}}, 1},
        {"g 2: attached at one end, or of a shorter line",
         {bothSides, {{0, 40}, {100, 40}, 3, 3}, {{0, 60}, {25, 60}, 4, 4, kOtherName}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CanalBlock block;
        std::vector<TopoArc*> pieces;
        int otherName = 50;
        const auto attach = [&](const XY& at, int name) {
            if (name != kNoArc)
                block.f.road({at, XY(at.first - 7, at.second + 3)}, name == kOtherName ? otherName++ : name);
        };
        for (const PieceSpec& spec : c.pieces) {
            attach(spec.from, spec.atStart);
            attach(spec.to, spec.atEnd);
            pieces.push_back(block.f.road({spec.from, spec.to}, spec.name));
        }
        // A bent candidate, wherever it lies, never stands for the burr.
        TopoArc* bent = block.f.road({{0, 400}, {50, 450}, {100, 400}}, 9);
        block.f.build();
        CanalProbe probe;
        block.load(probe);
        ASSERT_TRUE(probe.prepareStrokes());
        probe.m_referLines.push_back(LineSegment(-1000, 0, 1000, 0));
        probe.m_arcReferLineIndex[pieces[0]] = 0;
        ParallelCanalSelect::StrokeList candidates;
        candidates.push_back(listOf({bent}));
        for (std::size_t i = 1; i < pieces.size(); ++i)
            candidates.push_back(listOf({pieces[i]}));
        probe.replaceStrokeBurr(listOf({pieces[0]}), candidates);
        ASSERT_EQ(probe.m_resultTopoArcs.size(), 1u);
        EXPECT_EQ(probe.m_resultTopoArcs[0], pieces[c.chosen]);
    }
    CanalProbe probe;
    probe.replaceStrokeBurr(ParallelCanalSelect::ArcList(), {});
    EXPECT_TRUE(probe.m_resultTopoArcs.empty());
}

TEST(CanalBurrTest, ReplacementCandidatesCrossTheBurr)
{
    RoadFixture f;
    TopoArc* burr = f.road({{0, 0}, {10, 0}}, 1);
    const std::vector<std::vector<XY> > lines = {
        {{0, 30}, {20, 30}},    // crosses x = 5
        {{10, 40}, {30, 40}},   // beside the cross segment
        {{0, 55}, {10, 75}},    // its envelope meets the segment's, the line does not
        {{0, 100}, {10, 100}},  // beyond the reach
        {{0, -30}, {20, -30}},  // crosses below
    };
    std::vector<TopoArc*> arcs;
    for (const std::vector<XY>& line : lines)
        arcs.push_back(f.road(line, 2));
    f.build();
    CanalProbe probe;
    probe.m_averageOriAngle = 0;
    ParallelCanalSelect::StrokeList pieces;
    CanalProbe::StrokeTree tree;
    for (std::uint64_t i = 0; i < arcs.size(); ++i) {
        pieces.push_back(listOf({arcs[i]}));
        const Geometries::Envelope box = arcs[i]->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        tree.insertRect(low, high, i);
    }
    ParallelCanalSelect::StrokeList found;
    probe.searchPossibleReplaceStrokeBurrs(pieces, tree, listOf({burr}), found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0][0], arcs[0]);
    EXPECT_EQ(found[1][0], arcs[4]);
    found.clear();
    probe.searchPossibleReplaceStrokeBurrs(pieces, tree, ParallelCanalSelect::ArcList(), found);
    EXPECT_TRUE(found.empty());
}

TEST(CanalBurrTest, RelatedNodes)
{
    struct Case {
        const char* name;
        std::function<std::vector<TopoArc*>(RoadFixture&)> build;
        XY start, related;
    };
    const Case cases[] = {
        {"along a chain", [](RoadFixture& f) { return f.chain({{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 1); }, {0, 0},
         {30, 0}},
        {"to a junction",
         [](RoadFixture& f) {
             return std::vector<TopoArc*>{f.road({{0, 0}, {-10, 0}}, 1), f.road({{0, 0}, {10, 0}}, 1),
                                          f.road({{0, 0}, {0, 10}}, 1)};
         },
         {-10, 0}, {0, 0}},
        // The walk would go round for ever: it ends where it began.
        {"round a ring", [](RoadFixture& f) { return f.chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1); },
         {0, 0}, {0, 0}},
        {"into a ring from a tail",
         [](RoadFixture& f) {
             std::vector<TopoArc*> arcs = f.chain({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1);
             arcs.push_back(f.road({{0, -10}, {0, 0}}, 1));
             return arcs;
         },
         {0, -10}, {0, 0}},
        {"a closed arc", [](RoadFixture& f) { return std::vector<TopoArc*>{f.road({{0, 0}, {10, 0}, {5, 5}, {0, 0}}, 1)}; },
         {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        const std::vector<TopoArc*> arcs = c.build(f);
        f.build();
        CanalProbe probe;
        TopoNode* start = f.node(c.start.first, c.start.second);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(probe.cacNodeRelateNode(arcSetOf(arcs), start), f.node(c.related.first, c.related.second));
    }
    // A node without an arc of the set is its own related node.
    RoadFixture f;
    const std::vector<TopoArc*> arcs = f.chain({{0, 0}, {10, 0}, {20, 0}}, 1);
    f.build();
    CanalProbe probe;
    EXPECT_EQ(probe.cacNodeRelateNode(arcSetOf({arcs[1]}), f.node(0, 0)), f.node(0, 0));

    // Burr nodes pair with the ends their walks reach.
    ParallelCanalSelect::NodeList burrs;
    probe.getStrokeBurrNode(listOf(arcs), burrs);
    ParallelCanalSelect::NodeRelation relation;
    probe.cacNodeRelateNode(listOf(arcs), burrs, relation);
    ASSERT_EQ(relation.size(), 2u);
    EXPECT_EQ(relation[f.node(0, 0)], f.node(20, 0));
    EXPECT_EQ(relation[f.node(20, 0)], f.node(0, 0));
}

TEST(CanalBurrTest, TrueNodes)
{
    struct Case {
        const char* name;
        std::function<std::vector<TopoArc*>(RoadFixture&)> build;
        double gap;
        std::set<XY> trueNodes;
    };
    const auto gapped = [](RoadFixture& f) {
        std::vector<TopoArc*> arcs = f.chain({{0, 0}, {40, 0}, {80, 0}}, 1);
        for (TopoArc* arc : f.chain({{83, 0}, {120, 0}, {160, 0}}, 1))
            arcs.push_back(arc);
        return arcs;
    };
    const Case cases[] = {
        {"a chain", [](RoadFixture& f) { return f.chain({{0, 0}, {10, 0}, {20, 0}}, 1); }, 5, {{0, 0}, {20, 0}}},
        // The ends across the gap pair off.
        {"two chains 3 apart at gap 5", gapped, 5, {{0, 0}, {160, 0}}},
        {"two chains 3 apart at gap 0", gapped, 0, {{0, 0}, {80, 0}, {83, 0}, {160, 0}}},
        {"a Y with long arms",
         [](RoadFixture& f) {
             return std::vector<TopoArc*>{f.road({{0, 0}, {-100, 0}}, 1), f.road({{0, 0}, {100, 0}}, 1),
                                          f.road({{0, 0}, {0, 30}}, 1)};
         },
         5, {{-100, 0}, {100, 0}, {0, 30}}},
        // Two of the three close ends pair off and the third is dropped.
        {"a Y with short arms",
         [](RoadFixture& f) {
             return std::vector<TopoArc*>{f.road({{0, 0}, {-2, 0}}, 1), f.road({{0, 0}, {2, 0}}, 1),
                                          f.road({{0, 0}, {0, 2}}, 1)};
         },
         5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadFixture f;
        const std::vector<TopoArc*> arcs = c.build(f);
        f.build();
        CanalProbe probe;
        ParallelCanalSelect::NodeList trueNodes;
        EXPECT_TRUE(probe.cacStrokeTrueNode(c.gap, listOf(arcs), trueNodes));
        EXPECT_EQ(trueNodes.size(), c.trueNodes.size());
        EXPECT_EQ(pointsOf(trueNodes), c.trueNodes);
    }
    // Nothing to reduce: a caller running passes until false stops.
    CanalProbe probe;
    ParallelCanalSelect::NodeList none;
    ParallelCanalSelect::NodeList trueNodes;
    EXPECT_FALSE(probe.cacTrueNode(5, none, ParallelCanalSelect::NodeRelation(), trueNodes));
    EXPECT_TRUE(trueNodes.empty());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
