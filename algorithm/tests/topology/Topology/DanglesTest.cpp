/*
 * Exercises the two dangle steps of a topology: extending a long dangling arc until it meets
 * another arc, and removing short arcs that have a free end. Each test sets a tolerance, adds
 * arcs, runs one step and then checks the arc count, the end nodes and, where faces were built
 * first, the polygons on both sides. Arc pointers taken while adding are used again afterwards, so
 * the tests also pin down which arc objects survive a step.
 */
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include "topology/TopologyUpdateTestSupport.h"

#include <gtest/gtest.h>

using namespace Vel::Algorithm;
using namespace Vel::Algorithm::TestSupport;
using Vel::Geometries::Point;

namespace {

// A dangle along y = 0 whose free end (8, 0) stops short of the arcs the
// case adds; its other end is held by a second arc.
TopoArc* addDangle(Topology& topology)
{
    // Shares the node (0, 0) with the dangle, so that end has two spokes and only (8, 0) is free
    // to move.
    addLine(topology, {{0, 0}, {0, -5}});
    return addLine(topology, {{0, 0}, {4, 0}, {8, 0}});
}

} // namespace

TEST(TopologyDangles, LongDangleExtension)
{
    struct Case {
        const char* name;
        double tolerance;
        // Only the first and last point of each line are used below.
        std::vector<std::vector<XY> > others; // arcs beside the dangle
        XY end;              // the dangle's free end afterwards
        // 1 means still free, 2 joined to the existing end of an arc, 3 joined to an arc that was
        // split there.
        std::size_t spokes;  // at that end
        // Counts the two arcs of addDangle as well: with one other arc that is split, 2 + 1 + 1 =
        // 4.
        std::size_t arcs;    // arcs afterwards
    };
    // In the third case the dangle would hit x = 10 at (10, 0), only 0.05 from the vertex (10,
    // -0.05) and so within the fuzzy tolerance of 0.1; it ends on that vertex and nothing is
    // split. In the last case the other arc crosses at x = 6, behind the free end, so nothing lies
    // ahead to reach.
    const Case cases[] = {
        {"crossing 2 beyond, within reach", 5, {{{10, -10}, {10, 10}}}, {10, 0}, 3, 4},
        {"crossing 2 beyond, out of reach", 1, {{{10, -10}, {10, 10}}}, {8, 0}, 1, 3},
        {"meets an arc near its first vertex", 5, {{{10, -0.05}, {10, 10}}}, {10, -0.05}, 2, 3},
        {"two arcs: the nearer one", 10, {{{15, -10}, {15, 10}}, {{11, -10}, {11, 10}}}, {11, 0}, 3, 5},
        {"an arc across its own last segment", 5, {{{6, -10}, {6, 10}}}, {8, 0}, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Topology topology;
        topology.setLongDangleArcTolerance(c.tolerance);
        topology.setFuzzyTolerance(0.1);
        TopoArc* dangle = addDangle(topology);
        for (const std::vector<XY>& other : c.others) {
            // Adding does not split at crossings: the last case's arc crosses the dangle, yet
            // three arcs are expected at the end.
            TopoArc* arc = topology.addLineString(line({other.front(), other.back()}), true, -1, -1, 0, -1);
            ASSERT_NE(arc, nullptr);
        }
        topology.dealLongDangleArcExtend();

        EXPECT_TRUE(samePoint(dangle->getEndPoint(), c.end.first, c.end.second));
        EXPECT_EQ(topology.getTopoArcsSize(), c.arcs);
        TopoNode* end = dangle->getEndNode();
        ASSERT_NE(end, nullptr);
        EXPECT_TRUE(samePoint(end->getPoint(), c.end.first, c.end.second));
        EXPECT_EQ(end->getArcSpokeSize(), c.spokes);
        // Every node of the list is alive and indexed at its point.
        for (TopoNode* node : topology.getTopoNodes()) {
            ASSERT_NE(node, nullptr);
            // A zero search distance means a node that moved without being reindexed would not be
            // found here.
            EXPECT_TRUE(contains(topology.findTopoNode(node->getPoint(), 0), node));
        }
    }
}

TEST(TopologyDangles, LongDangleInABuiltTopologySplitsTheFace)
{
    Topology topology;
    topology.setLongDangleArcTolerance(5);
    addLine(topology, {{-10, -10}, {10, -10}});
    addLine(topology, {{10, -10}, {10, 10}});
    addLine(topology, {{10, 10}, {-10, 10}});
    addLine(topology, {{-10, 10}, {-10, 0}});
    // The left side is added in two pieces so that (-10, 0) is a node where the dangle can start.
    addLine(topology, {{-10, 0}, {-10, -10}});
    TopoArc* dangle = addLine(topology, {{-10, 0}, {8, 0}});
    topology.buildTopoPolygon();
    ASSERT_EQ(topology.getNetPolygonsSize(), 1u);
    NetPolygon* square = topology.getNetPolygon(0);
    // The dangle ends inside the square, so it does not yet divide the face.
    EXPECT_EQ(dangle->getLeftPolygon(), square);

    topology.dealLongDangleArcExtend();

    EXPECT_TRUE(samePoint(dangle->getEndPoint(), 10, 0));
    // Six arcs were added, and the right side is split in two at (10, 0).
    EXPECT_EQ(topology.getTopoArcsSize(), 7u);
    ASSERT_EQ(topology.getNetPolygonsSize(), 2u);
    EXPECT_FALSE(contains(topology.getNetPolygons(), square));
    NetPolygon* upper = faceAt(topology, 0, 5);
    NetPolygon* lower = faceAt(topology, 0, -5);
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, lower);
    // Either orientation passes; what matters is that the two sides now see different faces.
    EXPECT_TRUE((dangle->getLeftPolygon() == upper && dangle->getRightPolygon() == lower) ||
                (dangle->getLeftPolygon() == lower && dangle->getRightPolygon() == upper));
    // The pieces of the split side bound one half each.
    EXPECT_TRUE(arcBetween(topology, {10, -10}, {10, 0})->getLeftPolygon() == lower ||
                arcBetween(topology, {10, -10}, {10, 0})->getRightPolygon() == lower);
    EXPECT_TRUE(arcBetween(topology, {10, 0}, {10, 10})->getLeftPolygon() == upper ||
                arcBetween(topology, {10, 0}, {10, 10})->getRightPolygon() == upper);
}

TEST(TopologyDangles, ShortDangleRemoval)
{
    // A square of side 20 holds the attached arcs; a triangle of sides of
    // about 8 has its arcs held at both ends.
    Topology topology;
    topology.setShortDangleArcTolerance(10);
    addSquare(topology, 0, 0, 20);
    TopoArc* shortAttached = addLine(topology, {{20, 20}, {28, 20}});
    TopoArc* longAttached = addLine(topology, {{20, 0}, {32, 0}});
    // As long as the removable arcs, 8 against a tolerance of 10, but the next two arcs hold both
    // its ends.
    TopoArc* held = addLine(topology, {{50, 0}, {58, 0}});
    addLine(topology, {{58, 0}, {54, 6}});
    addLine(topology, {{54, 6}, {50, 0}});
    // Its total length is 8, below the tolerance, but it starts and ends at the same node, so it
    // has no free end.
    TopoArc* loop = addLine(topology, {{100, 0}, {102, 0}, {102, 2}, {100, 2}, {100, 0}});
    TopoArc* free = addLine(topology, {{200, 0}, {208, 0}});
    const std::size_t before = topology.getTopoArcsSize();

    // With a tolerance of 0 the step removes nothing, even though short dangles are present.
    topology.setShortDangleArcTolerance(0);
    topology.dealShortDangleArc(false);
    EXPECT_EQ(topology.getTopoArcsSize(), before);

    topology.setShortDangleArcTolerance(10);
    topology.dealShortDangleArc(false);
    // The two that go are the arc of length 8 attached at one end and the one free at both ends;
    // the attached arc of length 12 exceeds the tolerance.
    EXPECT_EQ(topology.getTopoArcsSize(), before - 2);
    EXPECT_FALSE(contains(topology.getTopoArcs(), shortAttached));
    EXPECT_FALSE(contains(topology.getTopoArcs(), free));
    for (const TopoArc* kept : {longAttached, held, loop})
        EXPECT_TRUE(contains(topology.getTopoArcs(), kept));
    // The node that only the removed arcs used is gone with them.
    EXPECT_TRUE(topology.findTopoNode(Point(28, 20), 0).empty());
    EXPECT_TRUE(topology.findTopoNode(Point(208, 0), 0).empty());
}
