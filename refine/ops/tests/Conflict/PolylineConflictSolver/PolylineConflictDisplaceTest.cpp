// The vertex pass and the T-arc and cross-node clean-ups of the polyline
// conflict solver on small layers (conflict distance 15 m).

#include "../../RefineOpsTestSupport.h"

#include <RefineOps/Conflict/PolylineConflictSolver/PolylineConflictSolver.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

#include <cmath>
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
    // process built, nothing moved yet.
    PolylineConflictSolver& displaceSolver(const std::vector<std::vector<std::string>>& sources,
                                           const std::vector<std::string>& restrict)
    {
        if (m_solver != nullptr)
            PolylineConflictSolver::destroy(m_solver);
        m_solver = PolylineConflictSolver::create();
        for (std::size_t i = 0; i < sources.size(); ++i)
            m_solver->addSourceLayer(lineLayer("source" + std::to_string(m_layers++), sources[i]));
        m_solver->setRestrictLayer(lineLayer("restrict" + std::to_string(m_layers++), restrict));
        m_solver->setSrsDistanceEpsilon(0.5);
        m_solver->setResDistanceEpsilon(0.3);
        m_solver->setDistanceEpsilon(0.2);
        m_solver->setScale(25000);
        m_solver->buildTopology();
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
    // (500, 15) would turn the east spoke's first segment across the short
    // restrict line at x = 550: the node goes where that segment meets it.
    PolylineConflictSolver& solver = displaceSolver(
        {{"LINESTRING (400 10, 600 10)"}, {"LINESTRING (500 -50, 500 50)"}},
        {"LINESTRING (0 0, 1000 0)", "LINESTRING (550 11, 550 14)"});
    TopoNode* crossing = displaceNodeAt(500, 10);
    ASSERT_NE(crossing, nullptr);
    ASSERT_EQ(crossing->getArcSpokeSize(), 4u);
    TopoArc* west = displaceArcAt(400, 10);
    ASSERT_NE(west, nullptr);
    PolylineConflictSolver::ArcList only;
    only.push_back(west);
    solver.process1(only);
    EXPECT_NEAR(crossing->getPoint().getX(), 550, 1e-9);
    EXPECT_NEAR(crossing->getPoint().getY(), 12.5, 1e-9);
    EXPECT_EQ(solver.getMovedNodes().count(crossing), 1u);
    // The east arc comes later: the node, still 12.5 m from the restrict
    // line, has moved once already and stays.
    TopoArc* east = displaceArcAt(600, 10);
    ASSERT_NE(east, nullptr);
    PolylineConflictSolver::ArcList later;
    later.push_back(east);
    solver.process1(later);
    EXPECT_NEAR(crossing->getPoint().getX(), 550, 1e-9);
    EXPECT_NEAR(crossing->getPoint().getY(), 12.5, 1e-9);
    EXPECT_NEAR(east->getLineString()->getPoints().back().getY(), 15, 1e-9) << "its free end moved";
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
        PolylineConflictSolver& solver = displaceSolver({{c.road}}, c.restrict);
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

} // namespace
