#include <ArcCalc/TopoHelper.h>

#include "support/RoadTopology.h"

#include <Algorithm/topology/NetPolygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>

namespace ArcCalcTest {
namespace {

using Vel::ArcCalc::TopoHelper;

const double kTol = 0.1;

std::size_t positionOf(Topology& t, int id)
{
    auto& arcs = t.getTopoArcs();
    for (std::size_t i = 0; i < arcs.size(); ++i)
        if (arcs[i]->getID() == id)
            return i;
    return arcs.size();
}

std::vector<int> sortedIds(Topology& t)
{
    std::vector<int> ids = remainingIds(t);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(RemovalPassTest, LimitsAndMasks)
{
    // One lone arc 5 long.
    const std::vector<Road> lone = {{{{0, 0}, {3, 4}}, 1}};
    struct Case {
        const char* name;
        std::function<int(Topology*)> pass;
        int deleted;
    } cases[] = {
        {"mask alone at its length", [](Topology* t) { return TopoHelper::RemoveTopoArc(t, 4, 5, true); }, 1},
        {"mask 7", [](Topology* t) { return TopoHelper::RemoveTopoArc(t, 7, 5, true); }, 1},
        {"shorter limit", [](Topology* t) { return TopoHelper::RemoveTopoArc(t, 4, 4.999, true); }, 0},
        {"zero limit", [](Topology* t) { return TopoHelper::RemoveTopoArc(t, 4, 0, true); }, 0},
        {"negative limit", [](Topology* t) { return TopoHelper::RemoveTopoArc_Alone(t, -1); }, 0},
        {"mask main", [](Topology* t) { return TopoHelper::RemoveTopoArc(t, 16, 100, true); }, 0},
        {"other class", [](Topology* t) { return TopoHelper::RemoveTopoArc_Broken(t, 100, true); }, 0},
        {"tree: zero distance", [](Topology* t) { return TopoHelper::RemoveTreeArc(t, 0, 100, true); }, 0},
        {"area: zero", [](Topology* t) { return TopoHelper::RemoveTopoArc_Main_ByNetPolygonArea(t, 0, kTol, false, true); }, 0},
        {"main: zero", [](Topology* t) { return TopoHelper::RemoveTopoArc_Main_ByExtention(t, 0, kTol, true); }, 0},
    };
    for (const Case& c : cases) {
        TopologyPtr t = buildRoads(lone);
        EXPECT_EQ(c.deleted, c.pass(t.get())) << c.name;
        EXPECT_EQ(1u - c.deleted, t->getTopoArcsSize()) << c.name;
    }
    for (const Case& c : cases)
        EXPECT_EQ(0, c.pass(nullptr)) << c.name;
}

TEST(RemovalPassTest, PseudoNodeJoinsTheArcsLeftBehind)
{
    // A short stem on a road of one feature: deleting it leaves the road's
    // two arcs meeting end to end.
    for (bool join : {false, true}) {
        TopologyPtr t = buildRoads({{{{-10, 0}, {10, 0}}, 1}, {{{0, 0}, {0, -3}}, 2}});
        ASSERT_EQ(3u, t->getTopoArcsSize());
        EXPECT_EQ(1, TopoHelper::RemoveTopoArc_Broken(t.get(), 3, join)) << join;
        EXPECT_EQ(join ? 1u : 2u, t->getTopoArcsSize());
        EXPECT_TRUE(linked(*t));
    }
    // Without joining, the chain is eaten from its dangling ends one arc per
    // pass; with joining it becomes one arc too long to go.
    TopologyPtr chain = buildRoads({{{{0, 0}, {10, 0}}, 1}, {{{10, 0}, {20, 0}}, 2}, {{{20, 0}, {30, 0}}, 3}});
    EXPECT_EQ(2, TopoHelper::RemoveTopoArc_Broken(chain.get(), 10, false));
    EXPECT_EQ(1u, chain->getTopoArcsSize());
    EXPECT_TRUE(linked(*chain));
}

// Every deletion lets the next search start from the front of the list: an
// arc listed before the deleted one that the deletion turns into a dangle
// goes next, ahead of dangles listed later.
TEST(RemovalPassTest, DeletionReopensEarlierArcs)
{
    // A bent middle arc listed ahead of the two dangles at its ends.
    TopologyPtr chain =
        buildRoads({{{{0, 10}, {10, 10}}, 1}, {{{10, 30}, {0, 30}}, 2}, {{{10, 10}, {20, 20}, {10, 30}}, 3}});
    ASSERT_EQ(0u, positionOf(*chain, 3));
    // The first dangle goes, then the middle arc it left dangling (listed
    // first), which leaves the other dangle alone: no longer a dangle.
    EXPECT_EQ(2, TopoHelper::RemoveTopoArc_Broken(chain.get(), 30, false));
    const std::vector<int> left = sortedIds(*chain);
    ASSERT_EQ(1u, left.size());
    EXPECT_NE(3, left[0]);
}

TEST(RemovalPassTest, ShortMainArcWithoutContinuation)
{
    // Two roads joined by a 10 long rung; a road below may continue it.
    const std::vector<Road> ladder = {{{{0, 0}, {20, 0}}, 1}, {{{0, 10}, {20, 10}}, 2}, {{{10, 0}, {10, 10}}, 3}};
    std::vector<Road> continued = ladder;
    continued.push_back({{{10, -10}, {10, 0}}, 4});
    struct Case {
        const std::vector<Road>* roads;
        double maxLength;
        int deleted;
    } cases[] = {{&ladder, 10, 1}, {&ladder, 9.99, 0}, {&continued, 10, 0}, {&continued, 100, 0}};
    for (const Case& c : cases) {
        TopologyPtr t = buildRoads(*c.roads);
        EXPECT_EQ(c.deleted, TopoHelper::RemoveTopoArc_Main_ByExtention(t.get(), c.maxLength, kTol, true))
            << c.roads->size() << " roads, " << c.maxLength;
        EXPECT_EQ(c.deleted == 0, arcOf(*t, 3) != nullptr);
        EXPECT_TRUE(linked(*t));
    }
}

TEST(RemovalPassTest, SmallFaceMergesIntoItsSmallestNeighbour)
{
    // A lone square has no face on its outer side: never merged.
    TopologyPtr lone = buildRoads({{{{0, 0}, {10, 0}}, 1}, {{{10, 0}, {10, 10}}, 2}, {{{10, 10}, {0, 10}}, 3},
                                   {{{0, 10}, {0, 0}}, 4}});
    EXPECT_EQ(0, TopoHelper::RemoveTopoArc_Main_ByNetPolygonArea(lone.get(), 1000, kTol, false, true));
    EXPECT_EQ(4u, lone->getTopoArcsSize());

    // Squares of 100 and 200 beside a 400 one: the small face loses the arc
    // it shares with the 200 face, then the merged 300 face merges with 400.
    const std::vector<Road> row = {{{{0, 0}, {0, 10}}, 1},  {{{10, 0}, {10, 10}}, 2},
                                   {{{30, 0}, {30, 10}}, 3}, {{{70, 0}, {70, 10}}, 4},
                                   {{{0, 0}, {70, 0}}, 5},  {{{0, 10}, {70, 10}}, 6}};
    struct Case {
        double maxArea;
        int deleted;
        std::vector<int> gone;
    } cases[] = {{50, 0, {}}, {100, 1, {2}}, {300, 2, {2, 3}}};
    for (const Case& c : cases) {
        TopologyPtr t = buildRoads(row);
        EXPECT_EQ(c.deleted, TopoHelper::RemoveTopoArc_Main_ByNetPolygonArea(t.get(), c.maxArea, kTol, false, false))
            << c.maxArea;
        const std::vector<int> ids = remainingIds(*t);
        for (int id : c.gone)
            EXPECT_EQ(0, std::count(ids.begin(), ids.end(), id)) << id;
        EXPECT_TRUE(linked(*t));
    }
}

// The area pass as first stated: the first face in list order that has an
// arc to delete loses it, and the scan starts again from the front.
int areaPassFromTheFront(Topology& t, double maxArea, bool onlyWithoutExtention, bool psudoNode)
{
    auto area = [](const Vel::Algorithm::NetPolygon* face) { return face->getPolygon()->getAera(); };
    int count = 0;
    for (;;) {
        TopoArc* found = nullptr;
        for (Vel::Algorithm::NetPolygon* face : t.getNetPolygons()) {
            if (face == nullptr || face->getPolygon() == nullptr || face->getTopoArcs().empty() || area(face) == 0 ||
                area(face) > maxArea)
                continue;
            double smallest = 1e300;
            for (TopoArc* arc : face->getTopoArcs()) {
                if (onlyWithoutExtention && TopoHelper::GetExtentionType(arc, kTol) != TopoHelper::AtNone)
                    continue;
                const Vel::Algorithm::NetPolygon* other =
                    arc->getLeftPolygon() == face ? arc->getRightPolygon() : arc->getLeftPolygon();
                if (other != nullptr && other->getPolygon() != nullptr && area(other) != 0 && area(other) < smallest) {
                    smallest = area(other);
                    found = arc;
                }
            }
            if (found != nullptr)
                break;
        }
        if (found == nullptr)
            return count;
        t.updateDeleteArc(found, psudoNode);
        ++count;
    }
}

// The arcs in list order, each as its id and its points.
std::vector<std::pair<int, std::vector<double> > > arcShapes(Topology& t)
{
    std::vector<std::pair<int, std::vector<double> > > shapes;
    for (TopoArc* arc : t.getTopoArcs()) {
        shapes.emplace_back(arc->getID(), std::vector<double>());
        for (const Point& p : arc->getLineString()->getPoints()) {
            shapes.back().second.push_back(p.getX());
            shapes.back().second.push_back(p.getY());
        }
    }
    return shapes;
}

TEST(RemovalPassTest, AreaPassDeletesAsAScanFromTheFront)
{
    // A street grid with jittered corners (faces of about 5,000 to 17,000)
    // and a spur into one block in four; each street one feature, so that
    // its pieces join again at a crossing that loses its side street.
    const int side = 10;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> jitter(-30, 30);
    std::vector<std::pair<double, double> > corners;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            // One draw a statement, y first, so that every compiler builds
            // the same grid (a call's arguments come in no fixed order).
            const double y = 100.0 * j + jitter(random);
            corners.emplace_back(100.0 * i + jitter(random), y);
        }
    auto at = [&](int i, int j) { return corners[static_cast<std::size_t>(j) * (side + 1) + i]; };
    std::vector<Road> roads;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            if (i < side)
                roads.push_back({{at(i, j), at(i + 1, j)}, 1000 + j});
            if (j < side)
                roads.push_back({{at(i, j), at(i, j + 1)}, 2000 + i});
            if (i < side && j < side && (i + 2 * j) % 4 == 0)
                roads.push_back({{at(i, j), {at(i, j).first + 20, at(i, j).second + 25}}, 3000 + i + 100 * j});
        }
    struct Case {
        double maxArea;
        bool onlyWithoutExtention;
        bool psudoNode;
    } cases[] = {{9000, false, true}, {12000, false, false}, {12000, true, true}, {30000, false, true}};
    for (const Case& c : cases) {
        TopologyPtr expected = buildRoads(roads);
        TopologyPtr t = buildRoads(roads);
        const int deleted = areaPassFromTheFront(*expected, c.maxArea, c.onlyWithoutExtention, c.psudoNode);
        EXPECT_LT(5, deleted) << c.maxArea;
        EXPECT_EQ(deleted, TopoHelper::RemoveTopoArc_Main_ByNetPolygonArea(t.get(), c.maxArea, kTol,
                                                                            c.onlyWithoutExtention, c.psudoNode))
            << c.maxArea;
        EXPECT_EQ(arcShapes(*expected), arcShapes(*t)) << c.maxArea;
        EXPECT_TRUE(linked(*t));
    }
}

TEST(RemovalPassTest, SideBySideDanglesLoseTheFirstInTheList)
{
    // Two equal dangles fork from a node of a loop road.
    const std::vector<Road> roads = {{{{-10, 0}, {0, 0}}, 1}, {{{0, 0}, {10, 0}}, 2},
                                     {{{10, 0}, {10, -10}, {-10, -10}, {-10, 0}}, 3},
                                     {{{0, 0}, {10, 11}}, 4}, {{{0, 0}, {11, 10}}, 5}};
    TopologyPtr t = buildRoads(roads);
    const int first = positionOf(*t, 4) < positionOf(*t, 5) ? 4 : 5;
    EXPECT_EQ(0, TopoHelper::RemoveTreeArc(t.get(), 0.1, 100, true));
    EXPECT_EQ(0, TopoHelper::RemoveTreeArc(t.get(), 5, 10, true));
    EXPECT_EQ(1, TopoHelper::RemoveTreeArc(t.get(), 5, 100, true));
    EXPECT_EQ(nullptr, arcOf(*t, first));
    EXPECT_NE(nullptr, arcOf(*t, 9 - first));
    EXPECT_TRUE(linked(*t));
}

TEST(RemovalPassTest, ParallelStrokes)
{
    Vel::Algorithm::AlgorithmVectorT<int> layers;
    layers.push_back(0);
    // Equal strokes 1 apart: the scanned one goes.
    TopologyPtr pair = buildRoads({{{{0, 0}, {100, 0}}, 1}, {{{0, 1}, {100, 1}}, 2}});
    const int scanned = pair->getTopoArcs()[0]->getID();
    TopoHelper::RemoveParallelLine(pair.get(), kTol, 0.8, 2, layers);
    EXPECT_EQ((std::vector<int>{3 - scanned}), remainingIds(*pair));

    // Unlisted layers start nothing.
    Vel::Algorithm::AlgorithmVectorT<int> other;
    other.push_back(5);
    TopologyPtr kept = buildRoads({{{{0, 0}, {100, 0}}, 1}, {{{0, 1}, {100, 1}}, 2}});
    TopoHelper::RemoveParallelLine(kept.get(), kTol, 0.8, 2, other);
    EXPECT_EQ(2u, kept->getTopoArcsSize());

    // A longer stroke is kept whichever is scanned.
    TopologyPtr unequal = buildRoads({{{{0, 0}, {100, 0}}, 1}, {{{0, 1}, {90, 1}}, 2}});
    TopoHelper::RemoveParallelLine(unequal.get(), kTol, 0.8, 2, layers);
    EXPECT_EQ((std::vector<int>{1}), remainingIds(*unequal));

    // Two branches forking off one road: both strokes hold the road, which
    // stays; one branch goes.
    TopologyPtr fork = buildRoads({{{{-50, 0}, {0, 0}}, 1}, {{{0, 0}, {100, 1}}, 2}, {{{0, 0}, {100, -1}}, 3}});
    TopoHelper::RemoveParallelLine(fork.get(), kTol, 0.8, 2.5, layers);
    std::vector<int> ids = sortedIds(*fork);
    ASSERT_EQ(2u, ids.size());
    EXPECT_EQ(1, ids[0]);
    EXPECT_TRUE(linked(*fork));
}

// A jittered street grid of 100 m blocks with side-by-side spur pairs and,
// on one street in four, a second line 3 m beside it over four blocks: the
// parallel pass deletes along the grid with many strokes in reach.
std::vector<Road> parallelStreets(int side)
{
    std::mt19937 random(5);
    auto unit = [&random]() { return static_cast<double>(random() % 1000001) / 1000000; };
    std::vector<std::pair<double, double> > corners;
    for (int k = 0; k < (side + 1) * (side + 1); ++k) {
        const double x = 100.0 * (k % (side + 1)) + 20 * unit() - 10;
        corners.emplace_back(x, 100.0 * (k / (side + 1)) + 20 * unit() - 10);
    }
    auto at = [&](int i, int j) { return corners[static_cast<std::size_t>(j) * (side + 1) + i]; };
    std::vector<Road> roads;
    int id = 0;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            if (i < side)
                roads.push_back({{at(i, j), at(i + 1, j)}, ++id});
            if (j < side)
                roads.push_back({{at(i, j), at(i, j + 1)}, ++id});
            if (i < side && j < side && unit() < 0.15) {
                const auto c = at(i, j);
                const double length = 5 + 10 * unit();
                roads.push_back({{c, {c.first + length * 0.7, c.second + length * 0.7}}, ++id});
                roads.push_back({{c, {c.first + length * 0.6, c.second + length * 0.8}}, ++id});
            }
        }
    for (int j = 1; j <= side; j += 4) {
        const int first = static_cast<int>(random() % static_cast<unsigned>(side - 3));
        Coords twin;
        for (int i = first; i <= first + 4; ++i) {
            // Drawn one by one: the order in which a call's arguments are
            // worked out differs between compilers. The y offset comes first,
            // as the recorded result had it.
            const double dy = unit();
            const double dx = unit();
            twin.emplace_back(at(i, j).first + dx - 0.5, at(i, j).second + 3 + dy - 0.5);
        }
        roads.push_back({twin, ++id});
    }
    return roads;
}

TEST(RemovalPassTest, ParallelStrokesOnGridKeepTheirResult)
{
    // The arcs left, in list order, with their vertices: the result of the
    // pass as it stood before its measures were indexed and its strokes
    // cached, so that neither changed which arcs go or in what order.
    Vel::Algorithm::AlgorithmVectorT<int> layers;
    layers.push_back(0);
    TopologyPtr grid = buildRoads(parallelStreets(12));
    const std::size_t before = grid->getTopoArcsSize();
    TopoHelper::RemoveParallelLine(grid.get(), 0.2, 0.8, 5, layers);
    EXPECT_TRUE(linked(*grid));
    std::uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](std::int64_t value) {
        for (int b = 0; b < 8; ++b) {
            hash ^= static_cast<std::uint64_t>(value >> (8 * b)) & 0xff;
            hash *= 1099511628211ull;
        }
    };
    for (TopoArc* arc : grid->getTopoArcs()) {
        mix(arc->getID());
        for (std::uint64_t k = 0; k < arc->getLineString()->getPointsCount(); ++k) {
            mix(std::llround(arc->getLineString()->getPoint(k).getX() * 1e6));
            mix(std::llround(arc->getLineString()->getPoint(k).getY() * 1e6));
        }
    }
    EXPECT_EQ(403u, before);
    EXPECT_EQ(346u, grid->getTopoArcsSize());
    EXPECT_EQ(1811967950116051131ull, hash);
}

} // namespace
} // namespace ArcCalcTest
