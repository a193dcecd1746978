#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>

#include "topology/TopologyTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;

namespace {

// Each arc's faces, by index of the net polygon in the topology's list
// (-1 for none), in the order of the arcs' creation.
std::vector<std::pair<int, int> > sideIndices(Topology& topology, const std::vector<TopoArc*>& arcs)
{
    auto index = [&topology](const NetPolygon* p) {
        for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i)
            if (topology.getNetPolygon(i) == p)
                return static_cast<int>(i);
        return -1;
    };
    std::vector<std::pair<int, int> > sides;
    for (TopoArc* arc : arcs)
        sides.push_back({index(arc->getLeftPolygon()), index(arc->getRightPolygon())});
    return sides;
}

// Each face's arcs, face by face in the topology's list, each arc as
// number(arc) names it.
template <class Number>
std::vector<std::vector<int> > faceArcs(Topology& topology, Number number)
{
    std::vector<std::vector<int> > faces;
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i) {
        std::vector<int> members;
        for (TopoArc* arc : topology.getNetPolygon(i)->getTopoArcs())
            members.push_back(number(arc));
        faces.push_back(members);
    }
    return faces;
}

std::vector<TopoArc*> squareArcs(Topology& topology, double x0, double y0, double size)
{
    const std::size_t before = topology.getTopoArcsSize();
    addSquare(topology, x0, y0, size);
    std::vector<TopoArc*> arcs;
    for (std::size_t i = before; i < topology.getTopoArcsSize(); ++i)
        arcs.push_back(topology.getTopoArc(i));
    return arcs;
}

// An n x n grid of unit cells from its horizontal edges, then its vertical ones.
void addGridOfUnitEdges(Topology& topology, int n)
{
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x < n; ++x)
            addLine(topology, {{double(x), double(y)}, {double(x + 1), double(y)}});
    for (int x = 0; x <= n; ++x)
        for (int y = 0; y < n; ++y)
            addLine(topology, {{double(x), double(y)}, {double(x), double(y + 1)}});
}

double area(const TopoPolygon* polygon)
{
    return polygon->getPolygon()->getAera();
}

} // namespace

TEST(TopologyPolygons, SingleClosedArcGivesAnIslandAndANetPolygon)
{
    Topology topology;
    TopoArc* ccw = addLine(topology, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    topology.buildTopoPolygon();
    EXPECT_TRUE(topology.getTopoBuilded());
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    ASSERT_EQ(topology.getIslandPolygonsSize(), 1u);
    NetPolygon* face = topology.getNetPolygon(0);
    IslandPolygon* island = topology.getIslandPolygon(0);
    EXPECT_EQ(face->getArc(0), ccw);
    EXPECT_EQ(island->getArc(0), ccw);
    EXPECT_EQ(island->getOuterPolygon(), nullptr);
    EXPECT_EQ(ccw->getLeftPolygon(), face);
    EXPECT_EQ(ccw->getRightPolygon(), nullptr);
    EXPECT_EQ(ccw->getSearchFlag(), SearchFlag_BothDone);
}

TEST(TopologyPolygons, SquareOfFourArcs)
{
    Topology topology;
    const std::vector<TopoArc*> arcs = squareArcs(topology, 0, 0, 10);
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    ASSERT_EQ(topology.getIslandPolygonsSize(), 1u);
    NetPolygon* face = topology.getNetPolygon(0);
    IslandPolygon* island = topology.getIslandPolygon(0);
    EXPECT_EQ(face->getArcsSize(), 4u);
    EXPECT_EQ(island->getArcsSize(), 4u);
    EXPECT_DOUBLE_EQ(area(face), 100.0);
    EXPECT_DOUBLE_EQ(area(island), 100.0);
    // The square's arcs run counter-clockwise: the inside is on their left.
    for (const auto& sides : sideIndices(topology, arcs))
        EXPECT_EQ(sides, std::make_pair(0, -1));
    for (TopoArc* arc : arcs)
        EXPECT_EQ(arc->getSearchFlag(), SearchFlag_BothDone);
    EXPECT_TRUE(face->containPoint(Point(5, 5)));
}

TEST(TopologyPolygons, TwoSquaresSharingAnEdge)
{
    Topology topology;
    std::vector<TopoArc*> arcs = squareArcs(topology, 0, 0, 10);
    TopoArc* shared = arcs[1]; // (10,0) -> (10,10)
    arcs.push_back(addLine(topology, {{10, 0}, {20, 0}}));
    arcs.push_back(addLine(topology, {{20, 0}, {20, 10}}));
    arcs.push_back(addLine(topology, {{20, 10}, {10, 10}}));
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 2u);
    EXPECT_EQ(topology.getIslandPolygonsSize(), 1u);
    EXPECT_EQ(topology.getIslandPolygon(0)->getArcsSize(), 6u);
    NetPolygon* left = shared->getLeftPolygon();
    NetPolygon* right = shared->getRightPolygon();
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left, right);
    EXPECT_TRUE(left->containPoint(Point(5, 5)));
    EXPECT_TRUE(right->containPoint(Point(15, 5)));
    EXPECT_DOUBLE_EQ(area(left), 100.0);
    EXPECT_DOUBLE_EQ(area(right), 100.0);
    for (TopoArc* arc : arcs) {
        if (arc != shared) {
            EXPECT_TRUE(arc->getLeftPolygon() == nullptr || arc->getRightPolygon() == nullptr);
        }
    }
}

TEST(TopologyPolygons, SquareInsideASquareIsAnIslandOfTheBigFace)
{
    Topology topology;
    const std::vector<TopoArc*> outer = squareArcs(topology, 0, 0, 10);
    const std::vector<TopoArc*> inner = squareArcs(topology, 3, 3, 2);
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 2u);
    ASSERT_EQ(topology.getIslandPolygonsSize(), 2u);
    NetPolygon* big = outer[0]->getLeftPolygon();
    NetPolygon* small = inner[0]->getLeftPolygon();
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_DOUBLE_EQ(area(big), 100.0);
    EXPECT_DOUBLE_EQ(area(small), 4.0);
    IslandPolygon* innerIsland = nullptr;
    for (std::size_t i = 0; i < topology.getIslandPolygonsSize(); ++i)
        if (topology.getIslandPolygon(i)->containArc(inner[0]))
            innerIsland = topology.getIslandPolygon(i);
    ASSERT_NE(innerIsland, nullptr);
    EXPECT_EQ(innerIsland->getOuterPolygon(), big);
    EXPECT_TRUE(big->containIslandPolygon(innerIsland));
    for (TopoArc* arc : inner)
        EXPECT_EQ(arc->getRightPolygon(), big);
    EXPECT_DOUBLE_EQ(big->getPolygonWithIsland()->getAera(), 96.0);
}

// Faces holding a small square each, in rows: the face build sweeps past
// rows of such faces, and every square must still find the face that holds
// it, and every face its own ring afterwards. With a tall face beside the
// rows, holding a square at every row, one face is asked of from the first
// row to the last. Faces of 20 vertices a side have more than a face's ring
// is tested directly with; faces of 4 a side are tested directly.
TEST(TopologyPolygons, SquaresFindTheirLargeFacesRowAfterRow)
{
    struct Case {
        const char* name;
        bool tallFace;
        int perSide;
    };
    const Case cases[] = {{"rows of faces", false, 20},
                          {"rows beside a tall face", true, 20},
                          {"rows of small faces", false, 4},
                          {"rows of small faces beside a tall face", true, 4}};
    // A closed arc round [x0, x0 + w] x [y0, y0 + h], counterclockwise,
    // with `perSide` vertices a side.
    auto addLargeFace = [](Topology& topology, double x0, double y0, double w, double h, int perSide) {
        Vel::Geometries::GeoVectorT<Point> pts;
        const double xs[4] = {x0, x0 + w, x0 + w, x0};
        const double ys[4] = {y0, y0, y0 + h, y0 + h};
        for (int side = 0; side < 4; ++side)
            for (int i = 0; i < perSide; ++i) {
                const double t = static_cast<double>(i) / perSide;
                pts.push_back(Point(xs[side] + t * (xs[(side + 1) % 4] - xs[side]),
                                    ys[side] + t * (ys[(side + 1) % 4] - ys[side])));
            }
        pts.push_back(Point(x0, y0));
        return topology.addLineString(Vel::Geometries::GeometryFactory::createLineString(std::move(pts)), true, -1, -1,
                                      0, -1);
    };
    const int rows = 18;
    const int columns = 18;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        // Each host arc with the first arc of the square it holds.
        std::vector<std::pair<TopoArc*, TopoArc*> > held;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const double x = 20.0 + 12.0 * column;
                const double y = 12.0 * row;
                TopoArc* host = addLargeFace(topology, x, y, 10.0, 10.0, c.perSide);
                held.push_back({host, squareArcs(topology, x + 4.0, y + 4.0, 2.0)[0]});
            }
        TopoArc* tall = c.tallFace ? addLargeFace(topology, 0.0, 0.0, 10.0, 12.0 * rows, c.perSide) : nullptr;
        if (tall != nullptr)
            for (int row = 0; row < rows; ++row)
                held.push_back({tall, squareArcs(topology, 4.0, 12.0 * row + 4.0, 2.0)[0]});
        topology.buildTopoPolygon();
        ASSERT_EQ(topology.getNetPolygonsSize(), 2 * held.size() - (tall != nullptr ? rows - 1 : 0));
        for (const auto& pair : held) {
            NetPolygon* face = pair.first->getLeftPolygon();
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(pair.second->getRightPolygon(), face);
            IslandPolygon* island = nullptr;
            for (std::size_t i = 0; i < topology.getIslandPolygonsSize(); ++i)
                if (topology.getIslandPolygon(i)->containArc(pair.second))
                    island = topology.getIslandPolygon(i);
            ASSERT_NE(island, nullptr);
            EXPECT_EQ(island->getOuterPolygon(), face);
            EXPECT_DOUBLE_EQ(area(face), pair.first == tall ? 120.0 * rows : 100.0);
        }
    }
}

TEST(TopologyPolygons, DanglesTakeTheFaceTheyLieIn)
{
    Topology topology;
    squareArcs(topology, 0, 0, 10);
    // A chain of two dangles inside, hanging from the left edge's node,
    // and one dangle outside.
    TopoArc* inner1 = addLine(topology, {{0, 0}, {3, 3}});
    TopoArc* inner2 = addLine(topology, {{3, 3}, {5, 4}});
    TopoArc* outside = addLine(topology, {{10, 10}, {15, 15}});
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    NetPolygon* face = topology.getNetPolygon(0);
    for (TopoArc* arc : {inner1, inner2}) {
        EXPECT_EQ(arc->getSearchFlag(), SearchFlag_BothDone);
        EXPECT_EQ(arc->getLeftPolygon(), face);
        EXPECT_EQ(arc->getRightPolygon(), face);
    }
    EXPECT_EQ(outside->getLeftPolygon(), nullptr);
    EXPECT_EQ(outside->getRightPolygon(), nullptr);
    EXPECT_EQ(face->getArcsSize(), 4u);
}

TEST(TopologyPolygons, TwoArcsBetweenTheSameNodes)
{
    Topology topology;
    TopoArc* upper = addLine(topology, {{0, 0}, {5, 5}, {10, 0}});
    TopoArc* lower = addLine(topology, {{0, 0}, {5, -5}, {10, 0}});
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    ASSERT_EQ(topology.getIslandPolygonsSize(), 1u);
    EXPECT_EQ(upper->getSearchFlag(), SearchFlag_BothDone);
    EXPECT_EQ(lower->getSearchFlag(), SearchFlag_BothDone);
    NetPolygon* face = topology.getNetPolygon(0);
    EXPECT_EQ(upper->getRightPolygon(), face);
    EXPECT_EQ(lower->getLeftPolygon(), face);
    EXPECT_EQ(upper->getLeftPolygon(), nullptr);
    EXPECT_DOUBLE_EQ(area(face), 50.0);
}

TEST(TopologyPolygons, BuildingTwiceGivesTheSameFaces)
{
    Topology topology;
    const std::vector<TopoArc*> arcs = squareArcs(topology, 0, 0, 10);
    std::vector<TopoArc*> all = arcs;
    all.push_back(addLine(topology, {{0, 5}, {10, 5}}));
    for (TopoArc* a : squareArcs(topology, 2, 1, 1))
        all.push_back(a);
    topology.buildTopoPolygon();
    const auto first = sideIndices(topology, all);
    std::vector<double> areas;
    for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i)
        areas.push_back(area(topology.getNetPolygon(i)));
    const std::size_t islands = topology.getIslandPolygonsSize();
    topology.buildTopoPolygon();
    EXPECT_EQ(sideIndices(topology, all), first);
    EXPECT_EQ(topology.getIslandPolygonsSize(), islands);
    ASSERT_EQ(topology.getNetPolygonsSize(), areas.size());
    for (std::size_t i = 0; i < areas.size(); ++i)
        EXPECT_DOUBLE_EQ(area(topology.getNetPolygon(i)), areas[i]);
    EXPECT_EQ(areas.size(), 2u);
}

TEST(TopologyPolygons, RemoveInvalidPolygonsKeepsClosedSingleArcFaces)
{
    Topology topology;
    addLine(topology, {{20, 0}, {30, 0}, {30, 10}, {20, 0}});
    const std::vector<TopoArc*> square = squareArcs(topology, 0, 0, 10);
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 2u);
    NetPolygon* face = square[0]->getLeftPolygon();
    // Leave the square's face with one open arc.
    for (int i = 1; i < 4; ++i)
        face->removeArc(square[i]);
    topology.removeInvalidPolygons();
    EXPECT_EQ(topology.getNetPolygonsSize(), 1u);
    EXPECT_EQ(topology.getNetPolygon(0)->getArcsSize(), 1u);
    EXPECT_EQ(square[0]->getLeftPolygon(), nullptr);
    EXPECT_EQ(square[0]->getRightPolygon(), nullptr);
}

TEST(TopologyPolygons, FindNetPolygonContainArcPrefersTheNestedFace)
{
    Topology topology;
    squareArcs(topology, 0, 0, 10);
    squareArcs(topology, 2, 2, 6);
    TopoArc* loose = addLine(topology, {{4, 4}, {5, 5}});
    topology.buildTopoPolygon();
    NetPolygon* found = topology.findNetPolygonContainArc(loose);
    ASSERT_NE(found, nullptr);
    EXPECT_DOUBLE_EQ(area(found), 36.0);
    EXPECT_EQ(loose->getLeftPolygon(), found);
}

TEST(TopologyPolygons, GridFacesAreTracedOncePerCell)
{
    // An n x n grid of unit cells built from horizontal and vertical lines
    // split at every crossing: from a few dozen arcs to over a thousand, so
    // that the build's lookups of arcs in its queue span many runs of its
    // table. Every inner edge bounds two cells, every outer edge one cell
    // and the outer face.
    for (const int n : {6, 13, 24}) {
        SCOPED_TRACE(n);
        Topology topology;
        addGridOfUnitEdges(topology, n);
        topology.buildTopoPolygon();
        ASSERT_EQ(topology.getNetPolygonsSize(), static_cast<std::size_t>(n * n));
        EXPECT_EQ(topology.getIslandPolygonsSize(), 1u);
        for (std::size_t i = 0; i < topology.getNetPolygonsSize(); ++i) {
            EXPECT_DOUBLE_EQ(area(topology.getNetPolygon(i)), 1.0);
            EXPECT_EQ(topology.getNetPolygon(i)->getArcsSize(), 4u);
        }
        for (TopoArc* arc : topology.getTopoArcs()) {
            EXPECT_EQ(arc->getSearchFlag(), SearchFlag_BothDone);
            const Point& a = arc->getStartPoint();
            const Point& b = arc->getEndPoint();
            const bool outer = (a.getX() == b.getX() && (a.getX() == 0 || a.getX() == n)) ||
                               (a.getY() == b.getY() && (a.getY() == 0 || a.getY() == n));
            const int sides = (arc->getLeftPolygon() != nullptr ? 1 : 0) + (arc->getRightPolygon() != nullptr ? 1 : 0);
            EXPECT_EQ(sides, outer ? 1 : 2);
            EXPECT_NE(arc->getLeftPolygon(), arc->getRightPolygon());
        }
    }
}

TEST(TopologyPolygons, SeparateBuildsOfOneInputAgree)
{
    // Faces are numbered and linked the same way in every run: nothing
    // depends on where the entities happen to lie in memory.
    auto build = [](Topology& topology) {
        for (int k = 0; k < 5; ++k) {
            const double x = 3.0 * k;
            addSquare(topology, x, 0, 3);
            addLine(topology, {{x, 0}, {x + 1.5, 1.5}, {x + 3, 3}});
            addLine(topology, {{x + 1, 1}, {x + 1.2, 2}});
        }
        topology.buildTopoPolygon();
        // Each arc by its place in the topology's list.
        return faceArcs(topology, [&topology](const TopoArc* arc) {
            for (std::size_t j = 0; j < topology.getTopoArcsSize(); ++j)
                if (topology.getTopoArc(j) == arc)
                    return static_cast<int>(j);
            return -1;
        });
    };
    std::vector<std::unique_ptr<Topology> > keepAlive;
    std::vector<std::vector<std::vector<int> > > results;
    for (int run = 0; run < 3; ++run) {
        // Allocate some noise so the entities land elsewhere each time.
        keepAlive.emplace_back(new Topology());
        addSquare(*keepAlive.back(), 100, 100, run + 1);
        Topology topology;
        results.push_back(build(topology));
    }
    // Two triangles a square, and a sliver between each pair of coinciding edges.
    EXPECT_EQ(results[0].size(), 14u);
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
}

TEST(TopologyPolygons, WholeBuildGivesWhatItsStepsGiveOneByOne)
{
    // The whole face build hands the tops its sort by envelope found on to
    // the walk; the steps run one by one find them again from the arcs.
    // A grid of unit edges with dangles (done before any walk) rising into
    // some cells and loose arcs between the rows: the tops of the walked
    // arcs are a filtered part of the sorted list, and rows of edges share
    // their tops.
    static constexpr int n = 5;
    auto input = [](Topology& topology) {
        addGridOfUnitEdges(topology, n);
        for (int y = 0; y < n; ++y) {
            for (int x = y % 2; x < n; x += 2)
                addLine(topology, {{double(x), double(y)}, {x + 0.5, y + 0.5 + 0.05 * x}});
            addLine(topology, {{n + 1.0, y + 0.2}, {n + 2.0, y + 0.7}});
        }
        // Above everything, so that the first arc walked is not the first
        // arc sorted.
        addLine(topology, {{double(n), double(n)}, {n + 0.5, n + 1.0}});
        addLine(topology, {{0.0, n + 2.0}, {1.0, n + 2.5}});
    };
    // Each face's arcs by their rank in creation order, face by face.
    auto faces = [](Topology& topology) {
        std::vector<TopoArc*> byCreation(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
        std::sort(byCreation.begin(), byCreation.end(),
                  [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
        auto rank = [&byCreation](const TopoArc* arc) {
            return static_cast<int>(std::find(byCreation.begin(), byCreation.end(), arc) - byCreation.begin());
        };
        std::vector<std::vector<int> > result = faceArcs(topology, rank);
        std::vector<int> order;
        for (TopoArc* arc : topology.getTopoArcs())
            order.push_back(rank(arc));
        result.push_back(order);
        result.push_back({static_cast<int>(topology.getIslandPolygonsSize())});
        return result;
    };
    Topology whole;
    input(whole);
    whole.buildTopoPolygon();
    Topology stepwise;
    input(stepwise);
    stepwise.buildTopoPolygonPreprocessor(stepwise.getTopoArcs(), stepwise.getTopoNodes(), true);
    stepwise.buildTopoPolygon(stepwise.getTopoArcs());
    const std::vector<std::vector<int> > expected = faces(stepwise);
    // One face a cell; then the arc list and the islands (one).
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(n * n + 2));
    EXPECT_EQ(expected.back(), std::vector<int>{1});
    EXPECT_EQ(faces(whole), expected);
}

TEST(TopologyPolygons, DanglePruningGivesTheSameFacesFromAnyNodeList)
{
    // The pruning of dangles knows a node of the list it is given by the
    // node's slot when the list is the topology's own, and by a set of the
    // list otherwise. A grid with trees of dangles in its cells (chains
    // that branch, chains hanging from a branch) and outside it, pruned
    // from the topology's list and from that list reversed, whose nodes lie
    // away from their slots: the same arcs are left out of the walks, and
    // so the same faces, arc list, sides and marks come out.
    static constexpr int n = 6;
    auto input = [](Topology& topology) {
        addGridOfUnitEdges(topology, n);
        for (int y = 0; y < n; y += 2)
            for (int x = (y / 2) % 2; x < n; x += 2) {
                const double x0 = x;
                const double y0 = y;
                addLine(topology, {{x0, y0}, {x0 + 0.3, y0 + 0.2}});
                addLine(topology, {{x0 + 0.3, y0 + 0.2}, {x0 + 0.5, y0 + 0.5}});
                addLine(topology, {{x0 + 0.5, y0 + 0.5}, {x0 + 0.8, y0 + 0.6}});
                addLine(topology, {{x0 + 0.5, y0 + 0.5}, {x0 + 0.4, y0 + 0.8}});
                addLine(topology, {{x0 + 0.3, y0 + 0.2}, {x0 + 0.6, y0 + 0.1}});
            }
        addLine(topology, {{double(n), double(n)}, {n + 1.0, n + 0.5}});
        addLine(topology, {{n + 1.0, n + 0.5}, {n + 2.0, n + 0.2}});
        addLine(topology, {{n + 1.0, n + 0.5}, {n + 1.2, n + 1.5}});
    };
    auto outcome = [](Topology& topology) {
        std::vector<TopoArc*> byCreation(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
        std::sort(byCreation.begin(), byCreation.end(),
                  [](const TopoArc* a, const TopoArc* b) { return a->getSerial() < b->getSerial(); });
        auto rank = [&byCreation](const TopoArc* arc) {
            return static_cast<int>(std::find(byCreation.begin(), byCreation.end(), arc) - byCreation.begin());
        };
        std::vector<std::vector<int> > result = faceArcs(topology, rank);
        std::vector<int> order;
        std::vector<int> marks;
        for (TopoArc* arc : topology.getTopoArcs()) {
            order.push_back(rank(arc));
            marks.push_back(static_cast<int>(arc->getSearchFlag()));
        }
        result.push_back(order);
        result.push_back(marks);
        for (const auto& sides : sideIndices(topology, byCreation))
            result.push_back({sides.first, sides.second});
        return result;
    };
    Topology own;
    input(own);
    own.buildTopoPolygonPreprocessor(own.getTopoArcs(), own.getTopoNodes(), true);
    own.buildTopoPolygon(own.getTopoArcs());
    const std::vector<std::vector<int> > expected = outcome(own);
    ASSERT_EQ(own.getNetPolygonsSize(), static_cast<std::size_t>(n * n));
    Topology reversed;
    input(reversed);
    AlgorithmVectorT<TopoNode*> nodes;
    for (std::size_t i = reversed.getTopoNodesSize(); i-- > 0;)
        nodes.push_back(reversed.getTopoNode(i));
    reversed.buildTopoPolygonPreprocessor(reversed.getTopoArcs(), nodes, true);
    reversed.buildTopoPolygon(reversed.getTopoArcs());
    EXPECT_EQ(outcome(reversed), expected);
    // The whole build prunes from the topology's own list too.
    Topology whole;
    input(whole);
    whole.buildTopoPolygon();
    EXPECT_EQ(outcome(whole), expected);
}

TEST(TopologyPolygons, ListOfArcsFarDownTheTopologysListGivesTheFacesOfItsOwnList)
{
    // The face build finds an arc's place in the walked list by the arc's
    // place in the topology's list when those places are small enough to
    // name a table, and by a search otherwise. A grid with dangles listed
    // after many loose lines elsewhere takes the search; the same grid
    // alone takes the table: both give the same faces, arc for arc.
    static constexpr int n = 4;
    auto grid = [](Topology& topology) {
        const std::size_t before = topology.getTopoArcsSize();
        addGridOfUnitEdges(topology, n);
        for (int y = 0; y < n; ++y)
            addLine(topology, {{double(y % 2), double(y)}, {y % 2 + 0.5, y + 0.5}});
        AlgorithmVectorT<TopoArc*> arcs;
        for (std::size_t i = before; i < topology.getTopoArcsSize(); ++i)
            arcs.push_back(topology.getTopoArc(i));
        return arcs;
    };
    // The faces' arcs by their place in the given list, and each arc's
    // sides by face, in list order.
    auto faces = [](Topology& topology, AlgorithmVectorT<TopoArc*> arcs) {
        const std::vector<TopoArc*> listed(arcs.begin(), arcs.end());
        AlgorithmVectorT<TopoNode*> nodes = TopologyUtil::getNodesFromArcs(arcs);
        topology.buildTopoPolygonPreprocessor(arcs, nodes, true);
        topology.buildTopoPolygon(arcs);
        auto place = [&listed](const TopoArc* arc) {
            return static_cast<int>(std::find(listed.begin(), listed.end(), arc) - listed.begin());
        };
        std::vector<std::vector<int> > result = faceArcs(topology, place);
        for (const auto& sides : sideIndices(topology, listed))
            result.push_back({sides.first, sides.second});
        return result;
    };
    Topology alone;
    const std::vector<std::vector<int> > expected = faces(alone, grid(alone));
    ASSERT_EQ(alone.getNetPolygonsSize(), static_cast<std::size_t>(n * n));
    Topology behind;
    for (int i = 0; i < 400; ++i)
        addLine(behind, {{100.0 + 3 * i, 100.0}, {101.0 + 3 * i, 101.0}});
    EXPECT_EQ(faces(behind, grid(behind)), expected);
}

TEST(TopologyPolygons, PiecesSharingATopLineGetTheFacesTheyGetAlone)
{
    // Rows of separate pieces whose tops lie on one line: each piece's
    // start is chosen among the open arcs of the whole row, so a choice
    // that starts a walk with the outside on its left shows as a face or
    // island missing, doubled or of the wrong sign.
    using AddPiece = void (*)(Topology&, double, double);
    struct Case {
        const char* name;
        AddPiece add;
    };
    const Case cases[] = {
        {"squares of four arcs", [](Topology& t, double x, double y) { addSquare(t, x, y, 2.0); }},
        {"triangles of three arcs with the apex on top",
         [](Topology& t, double x, double y) {
             addLine(t, {{x, y}, {x + 2.0, y}});
             addLine(t, {{x + 2.0, y}, {x + 1.0, y + 2.0}});
             addLine(t, {{x + 1.0, y + 2.0}, {x, y}});
         }},
        {"rings starting on their top edge",
         [](Topology& t, double x, double y) {
             addLine(t, {{x, y + 2.0}, {x, y}, {x + 2.0, y}, {x + 2.0, y + 2.0}, {x, y + 2.0}});
         }},
        {"two rings meeting at their top",
         [](Topology& t, double x, double y) {
             addLine(t, {{x + 1.0, y + 2.0}, {x, y}, {x + 0.9, y}, {x + 1.0, y + 2.0}});
             addLine(t, {{x + 1.0, y + 2.0}, {x + 1.1, y}, {x + 2.0, y}, {x + 1.0, y + 2.0}});
         }},
        {"a ring and a square side by side",
         [](Topology& t, double x, double y) {
             addLine(t, {{x, y + 2.0}, {x, y}, {x + 2.0, y}, {x + 2.0, y + 2.0}, {x, y + 2.0}});
             addSquare(t, x + 3.0, y, 2.0);
         }},
    };
    struct Faces {
        std::size_t net;
        std::size_t islands;
        double area;
    };
    auto faces = [](Topology& topology) {
        topology.buildTopoPolygon();
        Faces f{topology.getNetPolygonsSize(), topology.getIslandPolygonsSize(), 0.0};
        for (std::size_t i = 0; i < f.net; ++i) {
            EXPECT_GT(area(topology.getNetPolygon(i)), 0.0);
            f.area += area(topology.getNetPolygon(i));
        }
        for (std::size_t i = 0; i < f.islands; ++i)
            EXPECT_EQ(topology.getIslandPolygon(i)->getOuterPolygon(), nullptr);
        for (TopoArc* arc : topology.getTopoArcs())
            EXPECT_EQ(arc->getSearchFlag(), SearchFlag_BothDone);
        return f;
    };
    const int rows = 3;
    const int columns = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology alone;
        c.add(alone, 0.0, 0.0);
        const Faces one = faces(alone);
        Topology rowed;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                c.add(rowed, 10.0 * column, 5.0 * row);
        const Faces all = faces(rowed);
        EXPECT_EQ(all.net, one.net * rows * columns);
        EXPECT_EQ(all.islands, one.islands * rows * columns);
        EXPECT_NEAR(all.area, one.area * rows * columns, 1e-9 * all.area);
    }
}

namespace {

struct Frame {
    double x0, y0, x1, y1;
};

// One face and one island over a closed arc round each box, entered in the
// order given: all before the first search, so that the trees are packed
// from them, or each after a search, so that each goes into a tree grown
// one entry at a time.
struct EnteredFrames {
    Topology topology;
    std::vector<NetPolygon*> faces;
    std::vector<IslandPolygon*> islands;

    EnteredFrames(const std::vector<Frame>& boxes, bool grown)
    {
        const Vel::Geometries::Envelope all(-1e6, -1e6, 1e6, 1e6);
        for (const Frame& b : boxes) {
            TopoArc* arc = addLine(topology, {{b.x0, b.y0}, {b.x1, b.y0}, {b.x1, b.y1}, {b.x0, b.y1}, {b.x0, b.y0}});
            NetPolygon* face = NetPolygon::createNetPolygon();
            face->addArc(arc);
            topology.addNetPolygonDirectly(face);
            faces.push_back(face);
            IslandPolygon* island = IslandPolygon::createIslandPolygon();
            island->addArc(arc);
            topology.addIslandPolygonDirectly(island);
            islands.push_back(island);
            if (grown) {
                topology.searchNetPolygons(all);
                topology.searchIslandPolygons(all);
            }
        }
    }

    template <class T>
    static int indexIn(const std::vector<T*>& list, const T* entity)
    {
        const auto at = std::find(list.begin(), list.end(), entity);
        return at == list.end() ? -1 : static_cast<int>(at - list.begin());
    }

    // What the face and island searches and the face of a point and of an
    // arc answer at each probe, by index of the entities in entry order.
    std::vector<int> answers(const std::vector<Frame>& probes)
    {
        std::vector<int> out;
        for (std::size_t i = 0; i < probes.size(); ++i) {
            const Frame& p = probes[i];
            const Vel::Geometries::Envelope window(p.x0, p.y0, p.x1, p.y1);
            for (NetPolygon* face : topology.searchNetPolygons(window))
                out.push_back(indexIn(faces, face));
            out.push_back(-2);
            for (IslandPolygon* island : topology.searchIslandPolygons(window))
                out.push_back(indexIn(islands, island));
            out.push_back(-2);
            bool existed = false;
            const SimpleTopoNode* node =
                topology.insertSimpleNode(Point(p.x0, p.y0), existed, 0, static_cast<int>(i), 1);
            out.push_back(indexIn(faces, topology.findNetPolygonContainPoint(node)));
            const TopoArc* arc = addLine(topology, {{p.x0, p.y0}, {p.x1, p.y1}});
            out.push_back(indexIn(faces, topology.findNetPolygonContainArc(arc)));
        }
        return out;
    }
};

} // namespace

// Faces whose keys tie (equal boxes; boxes with the same top and bottom)
// are told apart by their age, not by the order the index lists them in:
// the answers are the same whether the index was packed or grown.
TEST(TopologyPolygons, FaceAndIslandSearchesDoNotDependOnHowTheIndexWasBuilt)
{
    struct Case {
        const char* name;
        std::vector<Frame> boxes;
        std::vector<Frame> probes;
    };
    std::vector<Case> cases;
    {
        // Forty equal squares among a row of small ones.
        Case c{"equal squares", {}, {{5, 5, 5.5, 5.5}, {0, 0, 10, 10}, {-1, 4, 30, 6}, {12.5, 2.5, 12.6, 2.6}}};
        for (int i = 0; i < 40; ++i) {
            c.boxes.push_back({0, 0, 10, 10});
            c.boxes.push_back({11.0 + i, 2, 11.9 + i, 3});
        }
        cases.push_back(c);
    }
    {
        // Boxes nested left to right, all with the same top and bottom,
        // entered narrowest and widest alternately.
        Case c{"same top and bottom", {}, {{0.5, 5, 0.6, 5.1}, {30, 1, 30.1, 1.1}, {-1, -1, 100, 11}}};
        for (int i = 0; i < 30; ++i) {
            const int w = i % 2 == 0 ? 1 + i / 2 : 60 - i / 2;
            c.boxes.push_back({0, 0, static_cast<double>(w), 10});
        }
        cases.push_back(c);
    }
    {
        // Concentric squares, every size twice.
        Case c{"concentric twins", {}, {{50, 50, 50.1, 50.1}, {20, 50, 20.1, 50.1}, {0, 0, 100, 100}}};
        for (int i = 0; i < 25; ++i)
            for (int k = 0; k < 2; ++k)
                c.boxes.push_back({2.0 * i, 2.0 * i, 100.0 - 2.0 * i, 100.0 - 2.0 * i});
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EnteredFrames packed(c.boxes, false);
        EnteredFrames grown(c.boxes, true);
        const std::vector<int> expected = packed.answers(c.probes);
        EXPECT_EQ(grown.answers(c.probes), expected);
        // Some probe lies in a face.
        const int found = static_cast<int>(std::count_if(expected.begin(), expected.end(), [](int i) { return i >= 0; }));
        EXPECT_GT(found, 0);
    }
}

// Faces entered, taken out (and deleted, so that new faces often take their
// addresses), moved and entered again, in mixed orders and with searches
// between them at various rates: every search lists the live faces whose
// boxes meet the window (touching counts), oldest first.
TEST(TopologyPolygons, FaceSearchesFollowEveryEntryAndRemoval)
{
    struct Case {
        const char* name;
        int searchEvery;
        int takeOutPercent;
        int movePercent;
        int enteredFirst; // faces entered into the empty index before the mix
    };
    const std::vector<Case> cases = {
        {"a search after each edit", 1, 45, 10, 0},
        {"a search now and then", 7, 45, 10, 0},
        {"long runs between searches", 90, 40, 10, 0},
        {"mostly taken out", 2, 70, 5, 0},
        {"after a packed start", 3, 45, 10, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        std::vector<TopoArc*> rings;
        for (int i = 0; i < 30; ++i) {
            const double x = i % 6 * 2, y = i / 6 * 2, size = 1 + i % 4;
            rings.push_back(addLine(topology, {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}}));
        }
        std::uint64_t seed = 11;
        auto next = [&seed](std::size_t n) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<std::size_t>((seed >> 33) % n);
        };
        std::vector<NetPolygon*> live;
        auto enter = [&]() {
            NetPolygon* face = NetPolygon::createNetPolygon();
            face->addArc(rings[next(rings.size())]);
            topology.addNetPolygonDirectly(face);
            live.push_back(face);
        };
        for (int i = 0; i < c.enteredFirst; ++i)
            enter();
        for (int step = 0; step < 2000; ++step) {
            const int roll = static_cast<int>(next(100));
            if (!live.empty() && roll < c.takeOutPercent + c.movePercent) {
                // Half the time the face entered last, which is the one a
                // search has most likely not met yet.
                const std::size_t k = next(2) == 0 ? live.size() - 1 : next(live.size());
                NetPolygon* face = live[k];
                if (roll < c.takeOutPercent) {
                    live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
                    topology.remove_delete_NetPolygon(face, true, false);
                } else {
                    topology.remove_delete_NetPolygon(face, false, false);
                    face->getEnvelope().expandToInclude(
                        Point(static_cast<double>(next(14)), static_cast<double>(next(14))));
                    topology.addNetPolygonDirectly(face);
                }
            } else {
                enter();
            }
            if (step % c.searchEvery != 0)
                continue;
            for (int k = 0; k < 4; ++k) {
                const double x = static_cast<double>(next(15)) - 1, y = static_cast<double>(next(15)) - 1;
                const Vel::Geometries::Envelope window(x, y, x + static_cast<double>(next(4)),
                                                       y + static_cast<double>(next(4)));
                std::vector<NetPolygon*> expected;
                for (NetPolygon* face : live)
                    if (face->getEnvelope().intersect(window))
                        expected.push_back(face);
                std::sort(expected.begin(), expected.end(),
                          [](const NetPolygon* a, const NetPolygon* b) { return a->getSerial() < b->getSerial(); });
                const AlgorithmVectorT<NetPolygon*> found = topology.searchNetPolygons(window);
                ASSERT_EQ(std::vector<NetPolygon*>(found.begin(), found.end()), expected) << "step " << step;
            }
        }
    }
}
