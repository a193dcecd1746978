/*
 * Builds small topologies from squares, grids and loose lines, runs the step-driven build or one
 * of the local update calls on them, and checks counts, areas and links against numbers that
 * follow from the geometry. The build takes a bit mask of steps, while an update takes arcs and
 * returns a record of what it added and removed. Tests that hand this record to
 * updateArcPostProcess read it first and check the topology's face count, area or consistency
 * after that call. Face areas are summed to show that the faces neither overlap nor leave gaps.
 */
#include <Algorithm/IslandPolygon.h>
#include <Algorithm/NetPolygon.h>
#include <Algorithm/TopoArc.h>
#include <Algorithm/TopoNode.h>
#include <Algorithm/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "TopologyConsistency.h"
#include "TopologyUpdateTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;

namespace {

// Adds a k x k grid of unit squares of the given size as polygons, one
// feature each; with jitter every grid point moves by up to 0.2 of a side,
// the same for every square that shares it.
void addGridOfPolygons(Topology& topology, int k, double size, bool jitter)
{
    // The seed depends on k alone, so a grid size gets the same engine sequence on each run. The
    // distribution's mapping and the order of the two draws inside one Point are left open by the
    // language, so expectations must not rest on exact jittered coordinates.
    std::mt19937 random(7u + static_cast<unsigned>(k));
    // A shift of at most 0.2 of a side keeps the cells convex. In a unit cell the corner (0,0) can
    // reach (0.2,0.2), where x + y is 0.4, while the line through its two neighbours stays at x +
    // y = 0.6 or more at that spot. No cell folds over, so the expected counts hold with jitter
    // too.
    std::uniform_real_distribution<double> shift(-0.2 * size, 0.2 * size);
    std::vector<Point> grid;
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j <= k; ++j)
            grid.push_back(jitter ? Point(i * size + shift(random), j * size + shift(random))
                                  : Point(i * size, j * size));
    // Points are stored with j running fastest, k + 1 to a column: for k = 2, at(1, 2) is entry 1
    // * 3 + 2 = 5.
    auto at = [&](int i, int j) { return grid[static_cast<std::size_t>(i * (k + 1) + j)]; };
    int id = 0;
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            GeoVectorT<Point> ring;
            // Counter-clockwise, with the first corner repeated to close the ring.
            for (const Point& p : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), at(i, j)})
                ring.push_back(Point(p.getX(), p.getY()));
            GeometryGuard square(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true));
            topology.addGeometry(square.geometry, id++, 1, 0, -1);
        }
    }
}

double faceArea(Topology& topology)
{
    // Absolute values, so that faces whose rings run in opposite directions cannot cancel out.
    double total = 0;
    for (NetPolygon* face : topology.getNetPolygons())
        total += std::fabs(face->getPolygon()->getAera());
    return total;
}

AlgorithmVectorT<TopoArc*> listOf(std::initializer_list<TopoArc*> arcs)
{
    AlgorithmVectorT<TopoArc*> list;
    for (TopoArc* arc : arcs)
        list.push_back(arc);
    return list;
}

} // namespace

TEST(TopologyBuild, DriverRunsOnlyTheStepsAsked)
{
    // Two overlapping squares, not noded where they cross.
    Topology topology;
    addSquare(topology, 0, 0, 10);
    addSquare(topology, 5, 5, 10);
    // With no step bit set the eight sides, four a square, are there as arcs, but no face is made.
    topology.dealNodeArcTopology(0);
    EXPECT_EQ(topology.getTopoArcsSize(), 8u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 0u);
    EXPECT_FALSE(topology.getTopoBuilded());

    // Faces from the arcs as they are: each square on its own.
    topology.dealNodeArcTopology(0x100);
    // This bit alone makes faces and leaves the crossing sides uncut, hence still eight arcs.
    EXPECT_EQ(topology.getTopoArcsSize(), 8u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 2u);

    // Noded, the overlap becomes a face of its own.
    topology.dealNodeArcTopology(0x3FF);
    // Two L shapes of 75 and the shared 5 x 5 square of 25 make 175; the crossings tie both
    // squares together, so one outline is left.
    EXPECT_EQ(topology.getNetPolygonsSize(), 3u);
    EXPECT_EQ(topology.getIslandPolygonsSize(), 1u);
    EXPECT_NEAR(faceArea(topology), 175.0, 1e-9);
    expectConsistent(topology);
}

// A k x k grid of squares added as polygons: k^2 faces, one outline, and
// the arcs and nodes of the grid less the four corners, whose two sides
// join. Building again what is clean changes nothing.
static void expectGridBuild(int k, bool jitter)
{
    SCOPED_TRACE(testing::Message() << "k = " << k << (jitter ? ", jittered" : ""));
    Topology topology;
    addGridOfPolygons(topology, k, 10.0, jitter);
    topology.dealNodeArcTopology(0x3FF);
    // For k = 2: 4 faces, 12 sides less 4 = 8 arcs, 9 points less 4 = 5 nodes. Each inner side
    // comes in from both its squares, so the arc count also shows that duplicates were merged. The
    // formulas need k of at least 2; for k = 1 they would give 0 arcs and 0 nodes.
    const std::size_t faces = static_cast<std::size_t>(k * k);
    const std::size_t arcs = static_cast<std::size_t>(2 * k * (k + 1) - 4);
    const std::size_t nodes = static_cast<std::size_t>((k + 1) * (k + 1) - 4);
    EXPECT_EQ(topology.getNetPolygonsSize(), faces);
    EXPECT_EQ(topology.getIslandPolygonsSize(), 1u);
    EXPECT_EQ(topology.getTopoArcsSize(), arcs);
    EXPECT_EQ(topology.getTopoNodesSize(), nodes);
    expectConsistent(topology);
    // Kept from the first build for comparison, since jitter moves the outer points too and the
    // total area is not known beforehand.
    const auto ends = arcEnds(topology);
    const double area = faceArea(topology);

    topology.dealNodeArcTopology(0x3FF);
    EXPECT_EQ(topology.getNetPolygonsSize(), faces);
    EXPECT_EQ(topology.getIslandPolygonsSize(), 1u);
    EXPECT_EQ(arcEnds(topology), ends);
    EXPECT_NEAR(faceArea(topology), area, 1e-9 * area);
    expectConsistent(topology);
}

TEST(TopologyBuild, GridOfPolygons)
{
    for (int k : {2, 3, 6})
        expectGridBuild(k, false);
}

TEST(TopologyBuild, GridOfPolygonsWithJitter)
{
    for (int k : {2, 3, 6})
        expectGridBuild(k, true);
}

TEST(TopologyBuild, InsertedDiagonalSplitsItsSquare)
{
    Topology topology;
    addGrid(topology, 3, 3, 10);
    topology.dealNodeArcTopology(0x3FF);
    ASSERT_EQ(topology.getNetPolygonsSize(), 9u);
    NetPolygon* square = faceAt(topology, 15, 15);
    ASSERT_NE(square, nullptr);

    // Both ends lie on grid nodes and the line crosses no side, so no existing arc has to be cut
    // and none is reported removed.
    TopoArc* diagonal = new TopoArc(line({{10, 10}, {20, 20}}), true);
    TopoUpdateInfo info = topology.updateInsertArc(diagonal, true);

    ASSERT_EQ(info.removedNetPolygons->size(), 1u);
    EXPECT_EQ((*info.removedNetPolygons)[0], square);
    ASSERT_EQ(info.addedNetPolygons->size(), 2u);
    ASSERT_EQ(info.addedArcs->size(), 1u);
    EXPECT_EQ((*info.addedArcs)[0], diagonal);
    EXPECT_TRUE(info.removedArcs->empty());
    NetPolygon* a = (*info.addedNetPolygons)[0];
    NetPolygon* b = (*info.addedNetPolygons)[1];
    // Which of the two faces is listed first is left open, so either assignment passes.
    EXPECT_TRUE((diagonal->getLeftPolygon() == a && diagonal->getRightPolygon() == b) ||
                (diagonal->getLeftPolygon() == b && diagonal->getRightPolygon() == a));
    EXPECT_EQ(diagonal->getSearchFlag(), SearchFlag_BothDone);
    EXPECT_EQ(diagonal->getFlag() & 0x1, 0); // the new mark is gone
    topology.updateArcPostProcess(info);
    EXPECT_EQ(topology.getNetPolygonsSize(), 10u);
    EXPECT_NEAR(faceArea(topology), 900.0, 1e-9);
    expectConsistent(topology);

    // The same arc is not inserted twice.
    TopoUpdateInfo again = topology.updateInsertArc(diagonal, true);
    EXPECT_TRUE(again.addedArcs->empty());
}

TEST(TopologyBuild, InsertedCrossingArcIsNodedAndSplitsTheFace)
{
    Topology topology;
    addGrid(topology, 1, 1, 10);
    topology.dealNodeArcTopology(0x3FF);
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);

    // Runs from outside across the square: cut at the two sides it crosses.
    TopoUpdateInfo info = topology.updateAddArc(new TopoArc(line({{-5, 5}, {15, 5}}), true), false);
    EXPECT_EQ(info.removedArcs->size(), 2u); // the new arc and the ring it crossed
    // The pieces sticking out on both sides bound nothing; only the stretch inside the square
    // separates two faces.
    EXPECT_EQ(topology.getNetPolygonsSize(), 2u);
    EXPECT_NEAR(faceArea(topology), 100.0, 1e-9);
    EXPECT_NE(faceAt(topology, 5, 2), faceAt(topology, 5, 8));
    expectConsistent(topology);
}

TEST(TopologyBuild, InsertingIntoAnEmptyTopologyBuildsIt)
{
    Topology topology;
    // No build step runs here: the flag is set by hand, so the face has to come from the insert
    // itself.
    topology.setTopoBuilded(true);
    AlgorithmVectorT<TopoArc*> arcs;
    // Neither arc closes alone; they share the ends (0,0) and (10,10) and form one ring together.
    arcs.push_back(new TopoArc(line({{0, 0}, {10, 0}, {10, 10}}), true));
    arcs.push_back(new TopoArc(line({{10, 10}, {0, 10}, {0, 0}}), true));
    TopoUpdateInfo info = topology.updateInsertArc(arcs, false);
    EXPECT_EQ(info.addedArcs->size(), topology.getTopoArcsSize());
    ASSERT_EQ(info.addedNetPolygons->size(), 1u);
    EXPECT_EQ(topology.getNetPolygonsSize(), 1u);
    topology.updateArcPostProcess(info);
}

// With ratio 0.2 and 100 arcs held, 20 new arcs are repaired one by one and
// listed; 30 rebuild all faces and the record lists no face changes.
TEST(TopologyBuild, RebuildRatioSwitch)
{
    for (int inserted : {20, 30}) {
        SCOPED_TRACE(inserted);
        Topology topology;
        // Squares 10 wide at a spacing of 20 never touch, so each keeps its own four arcs: 25 * 4
        // = 100.
        for (int i = 0; i < 25; ++i)
            addSquare(topology, 20.0 * i, 0, 10);
        topology.buildTopoPolygon();
        ASSERT_EQ(topology.getTopoArcsSize(), 100u);
        NetPolygon* first = faceAt(topology, 5, 5);

        AlgorithmVectorT<TopoArc*> rings;
        for (int i = 0; i < inserted; ++i) {
            const double x = 20.0 * i;
            // Each new square is a single closed arc, clear of the old ones, so the number of arcs
            // equals the number of new faces and outlines.
            rings.push_back(new TopoArc(line({{x, 100}, {x + 10, 100}, {x + 10, 110}, {x, 110}, {x, 100}}), true));
        }
        TopoUpdateInfo info = topology.updateInsertArc(rings, false, 0.2);
        EXPECT_EQ(topology.getNetPolygonsSize(), static_cast<std::size_t>(25 + inserted));
        // 0.2 * 100 = 20, so 20 arcs sit exactly on the limit and still count as a local repair,
        // which must keep the untouched face as the same object.
        if (inserted == 20) {
            EXPECT_EQ(info.addedNetPolygons->size(), 20u);
            EXPECT_EQ(info.addedIslandPolygons->size(), 20u);
            EXPECT_TRUE(contains(topology.getNetPolygons(), first));
        } else {
            EXPECT_TRUE(info.addedNetPolygons->empty());
            EXPECT_TRUE(info.addedIslandPolygons->empty());
        }
        EXPECT_EQ(info.addedArcs->size(), static_cast<std::size_t>(inserted));
        topology.updateArcPostProcess(info);
        expectConsistent(topology);
    }
}

TEST(TopologyBuild, ModifyingAnArcMovesTheFaceBoundary)
{
    Topology topology;
    addGrid(topology, 3, 3, 10);
    topology.dealNodeArcTopology(0x3FF);
    TopoArc* shared = arcBetween(topology, {10, 0}, {10, 10});
    ASSERT_NE(shared, nullptr);
    // A recognisable ID, to show that the replacing arc takes it over.
    shared->setID(42);

    // Mismatched lists: nothing happens and the line stays the caller's.
    AlgorithmVectorT<TopoArc*> two = listOf({shared, arcBetween(topology, {0, 0}, {10, 0})});
    GeoVectorT<LineString*> one;
    GeometryGuard bent(line({{10, 0}, {12, 5}, {10, 10}}));
    one.push_back(static_cast<LineString*>(bent.geometry));
    TopoUpdateInfo nothing = topology.updateModifyArc(two, one, false, true);
    EXPECT_TRUE(nothing.addedArcs->empty());
    EXPECT_TRUE(contains(topology.getTopoArcs(), shared));

    TopoUpdateInfo info = topology.updateModifyArc(shared, static_cast<LineString*>(bent.geometry), false, true);
    ASSERT_EQ(info.addedArcs->size(), 1u);
    TopoArc* moved = (*info.addedArcs)[0];
    EXPECT_EQ(moved->getID(), 42);
    EXPECT_EQ(moved->getPointsCount(), 3u);
    EXPECT_EQ(info.addedNetPolygons->size(), 2u);
    topology.updateArcPostProcess(info);
    ASSERT_EQ(topology.getNetPolygonsSize(), 9u);
    EXPECT_NEAR(faceArea(topology), 900.0, 1e-9);
    NetPolygon* grown = faceAt(topology, 5, 5);
    ASSERT_NE(grown, nullptr);
    // The bend to (12,5) adds a triangle of 10 * 2 / 2 = 10 to the left square; its neighbour
    // shrinks to 90 and the total stays 900.
    EXPECT_NEAR(std::fabs(grown->getPolygon()->getAera()), 110.0, 1e-9);
    EXPECT_TRUE(moved->getLeftPolygon() == grown || moved->getRightPolygon() == grown);
    expectConsistent(topology);
}

// Arcs inserted and removed one at a time, each change repaired locally,
// leave the faces that a full rebuild of the same arcs makes.
TEST(TopologyBuild, LocalRepairsMatchAFullRebuild)
{
    for (unsigned seed : {99u, 7u, 2024u}) {
        SCOPED_TRACE(seed);
        Topology topology;
        addGrid(topology, 4, 4, 10);
        topology.dealNodeArcTopology(0x3FF);
        std::mt19937 random(seed);
        // The grid covers 0 to 40, so lines can also start, bend or end outside it.
        std::uniform_real_distribution<double> coordinate(-5.0, 45.0);
        for (int i = 0; i < 30; ++i) {
            SCOPED_TRACE(i);
            // Every fifth step deletes, giving 6 deletions and 24 insertions; the parity of i
            // gives both kinds of call both values of the flag.
            if (i % 5 == 4) {
                TopoArc* doomed = topology.getTopoArc(random() % topology.getTopoArcsSize());
                topology.updateDeleteArc(doomed, i % 2 == 0);
            } else {
                GeometryGuard bent(line({{coordinate(random), coordinate(random)},
                                         {coordinate(random), coordinate(random)},
                                         {coordinate(random), coordinate(random)}}));
                TopoArc* arc = new TopoArc(static_cast<LineString*>(bent.geometry), false);
                topology.updateAddArc(arc, i % 2 == 0);
            }
            // Checked after each change, so that a failure names the seed and step that caused it.
            expectConsistent(topology);
            for (TopoArc* each : topology.getTopoArcs())
                EXPECT_EQ(each->getSearchFlag(), SearchFlag_BothDone);
        }
        // The rebuild works on a clone, leaving the locally repaired faces intact for the
        // comparison.
        std::unique_ptr<Topology> rebuilt(topology.clone());
        ASSERT_NE(rebuilt, nullptr);
        rebuilt->buildTopoPolygon();
        EXPECT_EQ(rebuilt->getNetPolygonsSize(), topology.getNetPolygonsSize());
        EXPECT_EQ(rebuilt->getIslandPolygonsSize(), topology.getIslandPolygonsSize());
        EXPECT_NEAR(faceArea(*rebuilt), faceArea(topology), 1e-6 * faceArea(topology));
    }
}
