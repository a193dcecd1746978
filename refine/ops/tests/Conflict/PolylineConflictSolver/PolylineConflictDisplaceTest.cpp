// The vertex pass and the T-arc and cross-node clean-ups of the polyline
// conflict solver on small layers (conflict distance 15 m).

#include "../../RefineOpsTestSupport.h"

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace RefineOpsTestSupport;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Geometries::Point;
using Vel::RefineOps::PolylineConflictSolver;

typedef std::vector<std::pair<double, double>> DisplaceVertices;

class PolylineConflictDisplaceTest : public RefineOpsFolderTest {
public:
    PolylineConflictDisplaceTest() : RefineOpsFolderTest("refineops-displace") {}

    void TearDown() override
    {
        if (m_solver != nullptr)
            PolylineConflictSolver::destroy(m_solver);
        RefineOpsFolderTest::TearDown();
    }

    // One source layer per line list, the restrict lines last; widths
    // 0.5 / 0.3 mm and gap 0.2 mm at 1:25,000 (15 m); the working data of
    // process built (unless prepare is false), nothing moved yet. A restrict
    // code base of 0 or more gives restrict feature k the width code base +
    // k (mm) through its CODE field.
    PolylineConflictSolver& displaceSolver(const std::vector<std::vector<std::string>>& sources,
                                           const std::vector<std::string>& restrict, bool prepare = true,
                                           int restrictCodeBase = -1)
    {
        if (m_solver != nullptr)
            PolylineConflictSolver::destroy(m_solver);
        m_solver = PolylineConflictSolver::create();
        for (std::size_t i = 0; i < sources.size(); ++i)
            m_solver->addSourceLayer(lineLayer("source" + std::to_string(m_layers++), sources[i]));
        m_solver->setRestrictLayer(lineLayer("restrict" + std::to_string(m_layers++), restrict,
                                             std::max(restrictCodeBase, 0)));
        m_solver->setSrsDistanceEpsilon(0.5);
        m_solver->setResDistanceEpsilon(0.3);
        m_solver->setDistanceEpsilon(0.2);
        m_solver->setScale(25000);
        if (restrictCodeBase >= 0) {
            m_solver->setResFromField("CODE");
            m_solver->setResToField("CODE");
        }
        m_solver->buildTopology();
        if (!prepare)
            return *m_solver;
        EXPECT_TRUE(m_solver->prepareDisplacement());
        EXPECT_NEAR(m_solver->getConflictDistance(), 15.0, 1e-9);
        return *m_solver;
    }

    // The source arc with a vertex at (x, y).
    TopoArc* displaceArcAt(double x, double y)
    {
        for (TopoArc* arc : m_solver->getTopology()->getTopoArcs())
            if (arc != nullptr && Vel::RefineOps::isArcNotInLayer(arc, m_solver->getRestrictLayerID()))
                for (const Point& p : arc->getLineString()->getPoints())
                    if (std::fabs(p.getX() - x) < 1e-6 && std::fabs(p.getY() - y) < 1e-6)
                        return arc;
        ADD_FAILURE() << "no source arc at " << x << "," << y;
        return nullptr;
    }

    TopoNode* displaceNodeAt(double x, double y)
    {
        const auto nodes = m_solver->getTopology()->findTopoNode(Point(x, y), 1e-6);
        EXPECT_EQ(nodes.size(), 1u) << x << "," << y;
        return nodes.empty() ? nullptr : nodes[0];
    }

private:
    PolylineConflictSolver* m_solver = nullptr;
    int m_layers = 0;
};

DisplaceVertices displaceVerticesOf(const TopoArc* arc)
{
    DisplaceVertices vertices;
    for (const Point& p : arc->getLineString()->getPoints())
        vertices.emplace_back(p.getX(), p.getY());
    return vertices;
}

void displaceExpectVertices(const TopoArc* arc, const DisplaceVertices& expected)
{
    const DisplaceVertices got = displaceVerticesOf(arc);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, expected[i].first, 1e-9) << i;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-9) << i;
    }
}

TEST_F(PolylineConflictDisplaceTest, VertexPassPushesVerticesOutOfTheBuffers)
{
    const struct {
        const char* name;
        std::vector<std::string> restrict;
        std::string source;
        DisplaceVertices expected;
    } cases[] = {
        // 6 m = 0.4 x 15 from the line: pushed straight up to 15.
        {"a vertex inside the buffer", {"LINESTRING (0 0, 1000 0)"}, "LINESTRING (400 50, 500 6, 600 50)",
         {{400, 50}, {500, 15}, {600, 50}}},
        // The pushed vertex's new segment to (400, 50) would cross the short
        // restrict line at x = 450 (the old one passes below it).
        {"a push that would cross a restrict line",
         {"LINESTRING (0 0, 1000 0)", "LINESTRING (450 30, 450 40)"},
         "LINESTRING (400 50, 500 6, 600 50)",
         {{400, 50}, {500, 6}, {600, 50}}},
        // Ending on the restrict line (one source, two restrict spokes):
        // the end stays, the vertex inside the buffer moves.
        {"an end on the restrict line", {"LINESTRING (0 0, 1000 0)"},
         "LINESTRING (500 0, 505 10, 510 40, 530 80)",
         {{500, 0}, {505, 15}, {510, 40}, {530, 80}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolylineConflictSolver& solver = displaceSolver({{c.source}}, c.restrict);
        PolylineConflictSolver::ArcList pure;
        PolylineConflictSolver::ArcList mixed;
        solver.arcClassify(pure, mixed);
        ASSERT_EQ(pure.size(), 1u);
        solver.process1(pure);
        displaceExpectVertices(pure[0], c.expected);
    }
}

TEST_F(PolylineConflictDisplaceTest, VertexPassFinishesAnArcOutsideEveryBuffer)
{
    // A narrow spike far from the restrict line: nothing moves, but the
    // finishing (acute-angle simplification) takes the spike's tip.
    PolylineConflictSolver& solver =
        displaceSolver({{"LINESTRING (0 100, 50 100, 52 200, 54 100, 100 100)"}}, {"LINESTRING (0 0, 1000 0)"});
    PolylineConflictSolver::ArcList pure;
    PolylineConflictSolver::ArcList mixed;
    solver.arcClassify(pure, mixed);
    ASSERT_EQ(pure.size(), 1u);
    solver.process1(pure);
    const DisplaceVertices after = displaceVerticesOf(pure[0]);
    EXPECT_LT(after.size(), 5u);
    for (const auto& v : after)
        EXPECT_NEAR(v.second, 100, 1e-9) << "no vertex moved, the tip is gone";
}

TEST_F(PolylineConflictDisplaceTest, VertexPassLeavesTwoVertexArcsBetweenNodes)
{
    // The middle arc (its own layer, so the build joins nothing) has both
    // ends at nodes of two spokes: never moved. Alone it has loose ends and
    // both move.
    const struct {
        const char* name;
        bool alone;
    } cases[] = {{"between two nodes", false}, {"with loose ends", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::string>> sources = {{"LINESTRING (400 8, 500 8)"}};
        if (!c.alone) {
            sources.push_back({"LINESTRING (300 40, 400 8)"});
            sources.push_back({"LINESTRING (500 8, 600 40)"});
        }
        PolylineConflictSolver& solver = displaceSolver(sources, {"LINESTRING (0 0, 1000 0)"});
        TopoArc* middle = nullptr;
        for (TopoArc* arc : solver.getTopology()->getTopoArcs())
            if (arc->getLayerID() == 0)
                middle = arc;
        ASSERT_NE(middle, nullptr);
        ASSERT_EQ(middle->getPointsCount(), 2u);
        PolylineConflictSolver::ArcList only;
        only.push_back(middle);
        solver.process1(only);
        if (c.alone)
            displaceExpectVertices(middle, {{400, 15}, {500, 15}});
        else
            displaceExpectVertices(middle, {{400, 8}, {500, 8}});
    }
}

TEST_F(PolylineConflictDisplaceTest, VertexPassPlacesACrowdedNodeOnTheRestrictTouch)
{
    // Two source lines cross at (500, 10), 10 m above the restrict line; the
    // vertical one crosses the restrict line too. Pushing the node to
    // (500, 15) would turn the east spoke's first segment across a short
    // restrict line: the node goes where that segment meets it, when that
    // lies within the conflict distance (15 m) of the node; at x = 550 the
    // touch is 50 m away, and the node stays (its push would cross).
    const struct {
        const char* name;
        const char* shortLine;
        double x;
        double y;
    } cases[] = {
        {"touch 11 m away", "LINESTRING (510 11, 510 14.8)", 510, 14.5},
        {"touch 50 m away: no jump", "LINESTRING (550 11, 550 14)", 500, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolylineConflictSolver& solver = displaceSolver(
            {{"LINESTRING (400 10, 600 10)"}, {"LINESTRING (500 -50, 500 50)"}}, {"LINESTRING (0 0, 1000 0)", c.shortLine});
        TopoNode* crossing = displaceNodeAt(500, 10);
        ASSERT_NE(crossing, nullptr);
        ASSERT_EQ(crossing->getArcSpokeSize(), 4u);
        TopoArc* west = displaceArcAt(400, 10);
        ASSERT_NE(west, nullptr);
        PolylineConflictSolver::ArcList only;
        only.push_back(west);
        solver.process1(only);
        EXPECT_NEAR(crossing->getPoint().getX(), c.x, 1e-9);
        EXPECT_NEAR(crossing->getPoint().getY(), c.y, 1e-9);
        if (c.x == 500)
            continue;
        EXPECT_EQ(solver.getMovedNodes().count(crossing), 1u);
        // The east arc comes later: the node, still 14.5 m from the restrict
        // line, has moved once already and stays.
        TopoArc* east = displaceArcAt(600, 10);
        ASSERT_NE(east, nullptr);
        PolylineConflictSolver::ArcList later;
        later.push_back(east);
        solver.process1(later);
        EXPECT_NEAR(crossing->getPoint().getX(), c.x, 1e-9);
        EXPECT_NEAR(crossing->getPoint().getY(), c.y, 1e-9);
        EXPECT_NEAR(east->getLineString()->getPoints().back().getY(), 15, 1e-9) << "its free end moved";
    }
}

TEST_F(PolylineConflictDisplaceTest, VertexPassKeepsANodeWhoseOtherSpokeWouldCross)
{
    // The node (500, 10) joins the moving arc and an east arc of another
    // layer. Pushed to (500, 15) the node would turn the east arc's first
    // segment across the short restrict line at x = 550, though the moving
    // arc's own new segment crosses nothing: the node stays. Without the
    // short line it moves.
    const struct {
        const char* name;
        bool shortLine;
        double y;
    } cases[] = {{"the other spoke would cross", true, 10}, {"nothing in the way", false, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> restrict = {"LINESTRING (0 0, 1000 0)"};
        if (c.shortLine)
            restrict.push_back("LINESTRING (550 11, 550 14)");
        PolylineConflictSolver& solver =
            displaceSolver({{"LINESTRING (400 40, 500 10)"}, {"LINESTRING (500 10, 600 10)"}}, restrict);
        TopoNode* node = displaceNodeAt(500, 10);
        TopoArc* moving = displaceArcAt(400, 40);
        ASSERT_TRUE(node != nullptr && moving != nullptr);
        PolylineConflictSolver::ArcList only;
        only.push_back(moving);
        solver.process1(only);
        EXPECT_NEAR(node->getPoint().getX(), 500, 1e-9);
        EXPECT_NEAR(node->getPoint().getY(), c.y, 1e-9);
    }
}

TEST_F(PolylineConflictDisplaceTest, VertexPassTakesParallelArcsFirst)
{
    // A: a flat V (parallel to the restrict line, key 0) with its tip 5 m
    // above it; B: an oblique V inside it with its tip at 12 m. Both tips
    // go to 15 m. A first: its push would cross B, so only B moves. B first
    // (forced by running it alone before A): B's tip is at 15 and A's tip
    // joins it.
    const std::vector<std::vector<std::string>> layers = {{"LINESTRING (300 40, 400 5, 500 40)"},
                                                          {"LINESTRING (380 40, 400 12, 440 60)"}};
    const std::vector<std::string> restrict = {"LINESTRING (0 0, 1000 0)"};
    {
        PolylineConflictSolver& solver = displaceSolver(layers, restrict);
        TopoArc* a = displaceArcAt(400, 5);
        TopoArc* b = displaceArcAt(400, 12);
        PolylineConflictSolver::ArcList list;
        list.push_back(b);
        list.push_back(a);
        solver.process1(list);
        displaceExpectVertices(a, {{300, 40}, {400, 5}, {500, 40}});
        displaceExpectVertices(b, {{380, 40}, {400, 15}, {440, 60}});
    }
    {
        PolylineConflictSolver& solver = displaceSolver(layers, restrict);
        TopoArc* a = displaceArcAt(400, 5);
        TopoArc* b = displaceArcAt(400, 12);
        PolylineConflictSolver::ArcList first;
        first.push_back(b);
        solver.process1(first);
        PolylineConflictSolver::ArcList second;
        second.push_back(a);
        solver.process1(second);
        displaceExpectVertices(a, {{300, 40}, {400, 15}, {500, 40}});
        displaceExpectVertices(b, {{380, 40}, {400, 15}, {440, 60}});
    }
}

TEST_F(PolylineConflictDisplaceTest, VertexPassMovesASharedNodeOnce)
{
    // Two arcs of two layers meet at (500, 8). The flat one comes first and
    // moves the node; the other finds it moved. Its far end (in the buffer
    // too) is its own.
    PolylineConflictSolver& solver =
        displaceSolver({{"LINESTRING (300 40, 400 40, 500 8)"}, {"LINESTRING (500 8, 520 10, 560 12)"}},
                       {"LINESTRING (0 0, 1000 0)"});
    TopoNode* shared = displaceNodeAt(500, 8);
    ASSERT_NE(shared, nullptr);
    PolylineConflictSolver::ArcList pure;
    PolylineConflictSolver::ArcList mixed;
    solver.arcClassify(pure, mixed);
    solver.process1(pure);
    EXPECT_NEAR(shared->getPoint().getX(), 500, 1e-9);
    EXPECT_NEAR(shared->getPoint().getY(), 15, 1e-9);
    EXPECT_EQ(solver.getMovedNodes().count(shared), 1u);
    EXPECT_EQ(solver.getMovedNodes().size(), 2u) << "the shared node and the far end of the second arc";
}

TEST_F(PolylineConflictDisplaceTest, TArcBecomesAStraightSegmentBetweenItsNeighbours)
{
    // A road crosses restrict lines at y = 0 and y = 30. The neighbours'
    // vertices next to the crossings are 10 m from the lines: pushed to
    // 15 m, and the arc between the crossings becomes the segment between
    // them. With five vertices between the crossings the arc is left.
    const struct {
        const char* name;
        std::string road;
        bool straightened;
    } cases[] = {
        {"three vertices", "LINESTRING (495 -40, 498 -10, 500 15, 502 40, 505 70)", true},
        {"five vertices", "LINESTRING (495 -40, 498 -10, 496 6, 504 12, 496 18, 502 40, 505 70)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolylineConflictSolver& solver =
            displaceSolver({{c.road}}, {"LINESTRING (0 0, 1000 0)", "LINESTRING (0 30, 1000 30)"});
        TopoArc* below = displaceArcAt(495, -40);
        TopoArc* above = displaceArcAt(505, 70);
        TopoArc* between = c.straightened ? displaceArcAt(500, 15) : displaceArcAt(504, 12);
        ASSERT_TRUE(below && above && between);
        const DisplaceVertices before = displaceVerticesOf(between);
        solver.processTArcs();
        if (!c.straightened) {
            // Not straightened: its ends stay on the restrict lines (the
            // neighbours' own T-node tests may push its vertices next to
            // them).
            const DisplaceVertices after = displaceVerticesOf(between);
            ASSERT_EQ(after.size(), 5u);
            EXPECT_EQ(after.front(), before.front());
            EXPECT_EQ(after.back(), before.back());
            continue;
        }
        displaceExpectVertices(between, {{498, -15}, {502, 45}});
        const DisplaceVertices low = displaceVerticesOf(below);
        const DisplaceVertices high = displaceVerticesOf(above);
        EXPECT_NEAR(low[low.size() - 2].second, -15, 1e-9);
        EXPECT_NEAR(low.back().second, -15, 1e-9) << "the node moved with the arc";
        EXPECT_NEAR(high[1].second, 45, 1e-9);
        EXPECT_NEAR(high.front().second, 45, 1e-9);
    }
}

TEST_F(PolylineConflictDisplaceTest, ThreeSourceSpokesMakeNoTOrCrossingNode)
{
    // A restrict line ends where three roads meet.
    PolylineConflictSolver& solver = displaceSolver(
        {{"LINESTRING (500 0, 600 0)"}, {"LINESTRING (500 0, 500 50)"}, {"LINESTRING (500 0, 500 -50)"}},
        {"LINESTRING (0 0, 500 0)"});
    TopoNode* node = displaceNodeAt(500, 0);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->getArcSpokeSize(), 4u);
    TopoArc* first = nullptr;
    TopoArc* second = nullptr;
    EXPECT_FALSE(solver.isCrossNode(node, first, second));
    EXPECT_FALSE(solver.isCrossNode(node, 0.0));
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (!Vel::RefineOps::isArcNotInLayer(spoke, solver.getRestrictLayerID()))
            continue;
        Point point;
        TopoArc* other = nullptr;
        TopoNode* otherNode = nullptr;
        EXPECT_FALSE(solver.isTNode(spoke, node, point, other, otherNode));
    }
}

TEST_F(PolylineConflictDisplaceTest, CrossNodeCleanUpDropsTheVertexNextToAStraightCrossing)
{
    const struct {
        const char* name;
        std::vector<std::string> restrict;
        std::string road;
        // Vertex counts of the road's arcs (by a vertex of each) after.
        std::vector<std::pair<std::pair<double, double>, std::size_t>> counts;
    } cases[] = {
        // 157 degrees at the node: both arcs lose the vertex next to it.
        {"nearly straight", {"LINESTRING (0 0, 1000 0)"}, "LINESTRING (490 -40, 503 -10, 501 10, 510 40)",
         {{{490, -40}, 2}, {{510, 40}, 2}}},
        // Dropped, the north arc's vertex would leave a segment from the node
        // across the short restrict line: it stays; the south arc's goes.
        {"a restrict line across the shortcut", {"LINESTRING (0 0, 1000 0)", "LINESTRING (504 14, 510 14)"},
         "LINESTRING (490 -40, 503 -10, 501 10, 510 40)", {{{490, -40}, 2}, {{510, 40}, 3}}},
        // The same across a line of another road.
        {"another road across the shortcut", {"LINESTRING (0 0, 1000 0)"},
         "LINESTRING (490 -40, 503 -10, 501 10, 510 40)", {{{490, -40}, 2}, {{510, 40}, 3}}},
        // The south arc has two vertices and keeps them.
        {"a two-vertex arc", {"LINESTRING (0 0, 1000 0)"}, "LINESTRING (500 -40, 501 10, 510 40)",
         {{{500, -40}, 2}, {{510, 40}, 2}}},
        // Between two straight crossings an arc of four vertices: nothing
        // is done at either.
        {"four vertices between straight crossings",
         {"LINESTRING (0 0, 1000 0)", "LINESTRING (0 -30, 1000 -30)"},
         "LINESTRING (505 -60, 502 -40, 499 -20, 502 -10, 501 10, 510 40)",
         {{{505, -60}, 3}, {{499, -20}, 4}, {{510, 40}, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<std::string>> roads = {{c.road}};
        if (std::string(c.name) == "another road across the shortcut")
            roads.push_back({"LINESTRING (504 14, 510 14)"});
        PolylineConflictSolver& solver = displaceSolver(roads, c.restrict);
        std::vector<TopoArc*> arcs;
        for (const auto& count : c.counts)
            arcs.push_back(displaceArcAt(count.first.first, count.first.second));
        if (std::string(c.name) == "a two-vertex arc") {
            EXPECT_EQ(arcs[0]->getPointsCount(), 2u);
        }
        solver.processCrossNode();
        for (std::size_t k = 0; k < arcs.size(); ++k)
            EXPECT_EQ(arcs[k]->getPointsCount(), c.counts[k].second) << k;
    }
}

TEST_F(PolylineConflictDisplaceTest, ProcessRunsTheWholeChainAndRepeats)
{
    // A road along a river, partly inside its buffer, crossing it once.
    const std::vector<std::vector<std::string>> layers = {
        {"LINESTRING (0 8, 100 6, 200 9, 300 40, 320 -40, 400 -60)"}};
    const std::vector<std::string> restrict = {"LINESTRING (-50 0, 500 0)"};
    std::vector<DisplaceVertices> runs;
    for (int run = 0; run < 2; ++run) {
        PolylineConflictSolver& solver = displaceSolver(layers, restrict);
        solver.process();
        std::vector<DisplaceVertices> arcs;
        DisplaceVertices all;
        for (TopoArc* arc : solver.getTopology()->getTopoArcs())
            if (Vel::RefineOps::isArcNotInLayer(arc, solver.getRestrictLayerID()))
                for (const auto& v : displaceVerticesOf(arc))
                    all.push_back(v);
        runs.push_back(all);
        // Off the crossing, no road vertex is left within 15 m of the river.
        for (const auto& v : all)
            if (std::fabs(v.first - 310) > 20) {
                EXPECT_GE(std::fabs(v.second), 15 - 1e-6) << v.first << "," << v.second;
            }
    }
    EXPECT_EQ(runs[0], runs[1]);
}


// ---- Grouping of parallel source lines ------------------------------------------

// A point of each source member of a group, nearest first.
typedef std::vector<std::pair<double, double>> GroupMembers;

TEST_F(PolylineConflictDisplaceTest, GroupingCollectsTheLinesAProbeCrosses)
{
    // One restrict line along y = 0; the source lines in layer order (the
    // first is the first seed).
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> sources;
        std::vector<GroupMembers> groups;
    } cases[] = {
        {"a single line", {{"LINESTRING (300 4, 400 4, 500 4, 600 4, 700 4)"}}, {}},
        // The nearer line seeds; the farther one, grouped, seeds no second
        // group of the same two lines.
        {"two parallel lines",
         {{"LINESTRING (300 4, 400 4, 500 4, 600 4, 700 4)"}, {"LINESTRING (300 8, 400 8, 500 8, 600 8, 700 8)"}},
         {{{400, 4}, {400, 8}}}},
        // Pointing at the restrict line, the probe would run along the arc.
        {"a probe along a two-vertex arc", {{"LINESTRING (500 12, 500 4)"}, {"LINESTRING (490 3, 530 3)"}}, {}},
        {"a tilted two-vertex arc", {{"LINESTRING (495 12, 505 4)"}, {"LINESTRING (490 3, 530 3)"}},
         {{{490, 3}, {495, 12}}}},
        // The first seed's probe (at x = 520) meets only itself: no group,
        // and the later seed's probe at x = 450 still takes it in.
        {"a failed seed stays free",
         {{"LINESTRING (440 4, 600 4)"}, {"LINESTRING (300 8, 350 8, 400 8, 450 8, 500 8)"}},
         {{{440, 4}, {300, 8}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolylineConflictSolver& solver = displaceSolver(c.sources, {"LINESTRING (0 0, 1000 0)"});
        PolylineConflictSolver::ArcList pure;
        PolylineConflictSolver::ArcList mixed;
        solver.arcClassify(pure, mixed);
        std::vector<PolylineConflictSolver::ArcList> groups;
        solver.aggregationArc(pure, groups);
        ASSERT_EQ(groups.size(), c.groups.size());
        std::size_t grouped = 0;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            ASSERT_EQ(groups[g].size(), c.groups[g].size() + 1);
            EXPECT_FALSE(Vel::RefineOps::isArcNotInLayer(groups[g][0], solver.getRestrictLayerID()))
                << "a group starts with its restrict arc";
            for (std::size_t k = 0; k < c.groups[g].size(); ++k)
                EXPECT_EQ(groups[g][k + 1], displaceArcAt(c.groups[g][k].first, c.groups[g][k].second)) << k;
            grouped += c.groups[g].size();
        }
        EXPECT_EQ(solver.getGroupedArcs().size(), grouped);
    }
}

TEST_F(PolylineConflictDisplaceTest, GroupingTakesNoSeedWithCoincidentEnds)
{
    // Made a loop of two vertices after the build, the short arc that would
    // have grouped the long line beside it seeds nothing.
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "coincident ends" : "apart");
        PolylineConflictSolver& solver =
            displaceSolver({{"LINESTRING (480 4, 520 4)"}, {"LINESTRING (300 8, 400 8, 500 8, 600 8, 700 8)"}},
                           {"LINESTRING (0 0, 1000 0)"});
        TopoArc* seed = displaceArcAt(480, 4);
        ASSERT_NE(seed, nullptr);
        if (loop)
            seed->getPoint(1) = seed->getPoint(0);
        PolylineConflictSolver::ArcList only;
        only.push_back(seed);
        std::vector<PolylineConflictSolver::ArcList> groups;
        solver.aggregationArc(only, groups);
        EXPECT_EQ(groups.size(), loop ? 0u : 1u);
    }
}

TEST_F(PolylineConflictDisplaceTest, GroupDisplacementFansTheLinesOutFarthestFirst)
{
    // The farther member goes to x = 15 m, the nearer to x/2 = 7.5 m; a
    // two-vertex member is left to the vertex pass, which takes only the
    // outermost member: after the whole run the nearer line of three or
    // more vertices is still at 7.5 m (in conflict), the outer two-vertex
    // line's loose ends at 15 m.
    const struct {
        const char* name;
        std::string outer;
        double outerX;
        double outerAfterGroups;
        double outerAfterRun;
    } cases[] = {
        {"an outer line of five vertices", "LINESTRING (300 8, 400 8, 500 8, 600 8, 700 8)", 300, 15, 15},
        {"an outer line of two vertices", "LINESTRING (380 8, 420 8)", 380, 8, 15},
    };
    const std::string inner = "LINESTRING (300 4, 400 4, 500 4, 600 4, 700 4)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool whole : {false, true}) {
            SCOPED_TRACE(whole ? "process" : "group displacement");
            PolylineConflictSolver& solver = displaceSolver({{inner}, {c.outer}}, {"LINESTRING (0 0, 1000 0)"});
            TopoArc* near = displaceArcAt(300, 4);
            TopoArc* outer = displaceArcAt(c.outerX, 8);
            ASSERT_TRUE(near != nullptr && outer != nullptr);
            const DisplaceVertices nearBefore = displaceVerticesOf(near);
            const DisplaceVertices outerBefore = displaceVerticesOf(outer);
            if (whole) {
                solver.process();
            } else {
                PolylineConflictSolver::ArcList pure;
                PolylineConflictSolver::ArcList mixed;
                solver.arcClassify(pure, mixed);
                solver.aggregationArc(pure, solver.getGroups());
                ASSERT_EQ(solver.getGroups().size(), 1u);
                solver.process0(solver.getGroups());
            }
            DisplaceVertices nearExpected = nearBefore;
            for (auto& v : nearExpected)
                v.second = 7.5;
            DisplaceVertices outerExpected = outerBefore;
            for (auto& v : outerExpected)
                v.second = whole ? c.outerAfterRun : c.outerAfterGroups;
            displaceExpectVertices(near, nearExpected);
            displaceExpectVertices(outer, outerExpected);
        }
    }
}


// ---- Displacement along parallel chords (unNaturalProcess) ------------------------

TEST_F(PolylineConflictDisplaceTest, ParallelChordsMoveAnArcByOneVector)
{
    // The 15 m conflict distance; vertices beyond 13.5 m stay. The arc in
    // question is the one with the first listed vertex.
    const double slide = 7.0 / std::sqrt(15.0 * 15.0 + 52.0 * 52.0);
    const struct {
        const char* name;
        std::vector<std::vector<std::string>> sources;
        std::vector<std::string> restrict;
        int restrictCodeBase;
        DisplaceVertices expected;
    } cases[] = {
        // The nearest conflicting vertex (5 m) goes to 15 m; the others
        // within reach follow by the same (0, 10).
        {"no slide direction",
         {{"LINESTRING (400 8, 450 5, 500 6, 550 10, 600 30)"}},
         {"LINESTRING (0 0, 1000 0)"},
         -1,
         {{400, 18}, {450, 15}, {500, 16}, {550, 20}, {600, 30}}},
        // The end on the restrict arc's node stays.
        {"an end node shared with the restrict arc",
         {{"LINESTRING (500 0, 450 6, 400 8, 300 10)"}},
         {"LINESTRING (0 0, 500 0)"},
         -1,
         {{500, 0}, {450, 15}, {400, 17}, {300, 19}}},
        // 45 degrees off the restrict line, both ends held by a second arc
        // or outside the buffer: nothing moves.
        {"a wide angle",
         {{"LINESTRING (500 5, 540 45)"}, {"LINESTRING (500 5, 460 45)"}},
         {"LINESTRING (0 0, 1000 0)"},
         -1,
         {{500, 5}, {540, 45}}},
        {"a wide angle with a free end in the buffer",
         {{"LINESTRING (500 5, 540 45)"}},
         {"LINESTRING (0 0, 1000 0)"},
         -1,
         {{500, 15}, {540, 45}}},
        // The restrict feature's own distance is 36.25 m (2 mm wide), the
        // reach stays 0.9 x 15 m.
        {"beyond the reach in a wider buffer",
         {{"LINESTRING (400 14, 500 20, 600 14)"}},
         {"LINESTRING (0 0, 1000 0)"},
         2,
         {{400, 14}, {500, 20}, {600, 14}}},
        {"within the reach in a wider buffer",
         {{"LINESTRING (400 13, 500 20, 600 13)"}},
         {"LINESTRING (0 0, 1000 0)"},
         2,
         {{400, 15}, {500, 20}, {600, 15}}},
        // The end node is off the restrict line and a road leaves it 16
        // degrees from perpendicular: every vertex slides 7 m along it.
        {"a slide along a road leaving the end node",
         {{"LINESTRING (300 8, 400 6, 500 8)"}, {"LINESTRING (500 8, 515 60)"}, {"LINESTRING (500 8, 560 40)"}},
         {"LINESTRING (0 0, 1000 0)"},
         -1,
         {{300 + 15 * slide, 8 + 52 * slide}, {400 + 15 * slide, 6 + 52 * slide}, {500 + 15 * slide, 8 + 52 * slide}}},
        // The first and second vertices' pushes would cross the short
        // restrict line at x = 450; the third moves alone.
        // The middle vertex's push would carry the arc across the road
        // that ends 12 m above the restrict line.
        {"a move that would cross a neighbouring road",
         {{"LINESTRING (400 8, 500 5, 600 8)"}, {"LINESTRING (450 12, 450 40)"}},
         {"LINESTRING (0 0, 1000 0)"},
         -1,
         {{400, 18}, {500, 5}, {600, 18}}},
        {"a move that would cross a restrict line",
         {{"LINESTRING (400 8, 500 5, 600 8)"}},
         {"LINESTRING (0 0, 1000 0)", "LINESTRING (450 10, 450 13)"},
         -1,
         {{400, 8}, {500, 5}, {600, 18}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PolylineConflictSolver& solver = displaceSolver(c.sources, c.restrict, false, c.restrictCodeBase);
        double x = 0;
        double y = 0;
        ASSERT_EQ(std::sscanf(c.sources[0][0].c_str(), "LINESTRING (%lf %lf", &x, &y), 2);
        TopoArc* arc = displaceArcAt(x, y);
        ASSERT_NE(arc, nullptr);
        const std::vector<TopoArc*> arcsBefore(solver.getTopology()->getTopoArcs().begin(),
                                               solver.getTopology()->getTopoArcs().end());
        solver.unNaturalProcess();
        displaceExpectVertices(arc, c.expected);
        const std::vector<TopoArc*> arcsAfter(solver.getTopology()->getTopoArcs().begin(),
                                              solver.getTopology()->getTopoArcs().end());
        EXPECT_EQ(arcsAfter, arcsBefore) << "no topology clean-up in this mode";
    }
}


TEST_F(PolylineConflictDisplaceTest, ParallelChordsMoveAVertexThatAlreadyCrosses)
{
    // The first vertex, set after the build where the arc's first segment
    // crosses the short restrict line: the second vertex's push is no
    // longer refused (its old segment crosses already), the first is out
    // of reach (16 m).
    for (const bool crossing : {false, true}) {
        SCOPED_TRACE(crossing ? "already crossing" : "clear");
        PolylineConflictSolver& solver = displaceSolver({{"LINESTRING (400 8, 500 5, 600 8)"}},
                                                        {"LINESTRING (0 0, 1000 0)", "LINESTRING (450 10, 450 13)"},
                                                        false);
        TopoArc* arc = displaceArcAt(400, 8);
        ASSERT_NE(arc, nullptr);
        if (crossing)
            solver.movePoint2(arc, 0, Point(400, 16));
        solver.unNaturalProcess();
        if (crossing)
            displaceExpectVertices(arc, {{400, 16}, {500, 15}, {600, 18}});
        else
            displaceExpectVertices(arc, {{400, 8}, {500, 5}, {600, 18}});
    }
}

TEST_F(PolylineConflictDisplaceTest, ParallelChordsKeepTheRestrictChordForEveryArc)
{
    // The restrict arc bends: its chord runs at 7 degrees, its first
    // segment at 0 and its second at 14. The arc beside the second segment
    // (ends held by roads leaving the buffer) is parallel to the chord
    // within 10 degrees. An earlier arc that finds a slide direction at its
    // end node above the first segment must not change that: the second
    // arc moves alike with it and without it.
    const std::vector<std::string> restrict = {"LINESTRING (0 0, 400 0, 800 100)"};
    const std::vector<std::vector<std::string>> second = {{"LINESTRING (500 35, 600 60, 700 85)"},
                                                          {"LINESTRING (500 35, 480 90)"},
                                                          {"LINESTRING (700 85, 720 140)"}};
    std::vector<DisplaceVertices> results;
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "with the earlier arc" : "alone");
        std::vector<std::vector<std::string>> sources;
        if (earlier)
            sources = {{"LINESTRING (100 8, 200 6, 300 8)"}, {"LINESTRING (300 8, 300 60)"},
                       {"LINESTRING (300 8, 340 60)"}};
        sources.insert(sources.end(), second.begin(), second.end());
        PolylineConflictSolver& solver = displaceSolver(sources, restrict, false);
        TopoArc* arc = displaceArcAt(600, 60);
        ASSERT_NE(arc, nullptr);
        solver.unNaturalProcess();
        results.push_back(displaceVerticesOf(arc));
        if (earlier) {
            // The earlier arc slid straight up its vertical road, 7 m.
            displaceExpectVertices(displaceArcAt(100, 15), {{100, 15}, {200, 13}, {300, 15}});
        }
    }
    ASSERT_EQ(results[0].size(), 3u);
    EXPECT_GT(std::fabs(results[0][1].second - 60), 1.0) << "the arc beside the second segment moved";
    ASSERT_EQ(results[1].size(), results[0].size());
    for (std::size_t i = 0; i < results[0].size(); ++i) {
        EXPECT_NEAR(results[1][i].first, results[0][i].first, 1e-9) << i;
        EXPECT_NEAR(results[1][i].second, results[0][i].second, 1e-9) << i;
    }
}

} // namespace
