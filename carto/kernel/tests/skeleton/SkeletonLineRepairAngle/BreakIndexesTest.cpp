/*
 * Checks how lines are cut at their sharp bends, first on single lines and then on arcs of a
 * topology with faces. The table test compares two ways of choosing the break vertices, one of
 * which may thin out the line it is given while the other leaves it whole. The split tests build a
 * rectangle crossed by bent cuts, build the topology, and hand arcs to splitArc, which reports the
 * new nodes and puts the pieces into the list in place of the arc. Number of faces, total area and
 * the faces beside each piece then show whether the topology survived.
 */
#include "skeleton/LineBreakIndexes.h"

#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include "skeleton/SkeletonTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Vel;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using CartoKernel::SkeletonLineRepairAngle;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;

namespace {

typedef std::vector<Point> Points;
typedef std::vector<unsigned long long> Indexes;

// Copies the result into a standard vector so that it can be compared with the expected list. The
// call may remove vertices from the line.
Indexes breakIndexes(LineString* line, double length, double angle)
{
    Algorithm::AlgorithmVectorT<unsigned long long> out;
    CartoKernel::cacLineBreakIndexes(line, length, angle, out);
    return Indexes(out.begin(), out.end());
}

std::size_t countPoints(const LineString* line)
{
    return static_cast<std::size_t>(line->getPointsCount());
}

} // namespace

TEST(LineBreakIndexes, BendsOfSmallLines)
{
    struct Case {
        std::string name;
        Points line;
        double length;
        double angle;
        // Indexes count vertices of the line as it was passed in, both ends included. The
        // four-vertex case expects 0 and 3 although its line is left with only three vertices.
        Indexes expected;
        std::size_t verticesAfter; // the line is left in its first simplification
    };
    // A bend is kept when the angle between its two segments, in radians, is below the limit, and
    // a limit of 0 turns that test off. At (10,0) the line back to (0,3) makes an angle of about
    // 0.29, which passes 1.0 and fails 0.2. The line on to (20,8) makes about 2.47, which fails
    // 2.0.
    const std::vector<Case> cases = {
        {"two vertices", {Point(0, 0), Point(10, 0)}, 1, 1, {0, 1}, 2},
        {"first simplification keeps two", {Point(0, 0), Point(5, 1), Point(10, 0)}, 8, 1, {0, 2}, 3},
        // Kept twice over: (2,0) goes in the first pass, (5,3) in the second.
        {"second simplification keeps two", {Point(0, 0), Point(2, 0), Point(5, 3), Point(10, 0)}, 8, 1, {0, 3}, 3},
        {"sharp bend", {Point(0, 0), Point(10, 0), Point(0, 3)}, 1, 1.0, {0, 1, 2}, 3},
        {"bend wider than the angle limit", {Point(0, 0), Point(10, 0), Point(0, 3)}, 1, 0.2, {0, 2}, 3},
        {"no angle limit keeps every bend", {Point(0, 0), Point(10, 0), Point(20, 8)}, 1, 0, {0, 1, 2}, 3},
        {"a wide bend fails a limit", {Point(0, 0), Point(10, 0), Point(20, 8)}, 1, 2.0, {0, 2}, 3},
    };
    for (const Case& c : cases) {
        LineString* line = GeometryFactory::createLineString(KernelTest::listOf<Geometries::GeoVectorT<Point> >(c.line));
        EXPECT_EQ(breakIndexes(line, c.length, c.angle), c.expected) << c.name;
        // Has to follow the call above, which is what changes the line.
        EXPECT_EQ(countPoints(line), c.verticesAfter)
            << c.name;

        // A fresh copy, because the first line may have lost vertices by now.
        LineString* unchanged = GeometryFactory::createLineString(KernelTest::listOf<Geometries::GeoVectorT<Point> >(c.line));
        SkeletonLineRepairAngle::IndexList optimized;
        SkeletonLineRepairAngle::cacOptimizeBreakIndex(unchanged, c.length, c.angle, optimized);
        EXPECT_EQ(Indexes(optimized.begin(), optimized.end()), c.expected) << c.name;
        // This entry point must give the same indexes without touching the caller's line.
        EXPECT_EQ(countPoints(unchanged), c.line.size()) << c.name;
        GeometryFactory::destoryGeometry(line);
        GeometryFactory::destoryGeometry(unchanged);
    }
}

namespace {

// Matches coordinates exactly and returns the first arc that has the vertex, or null. At a node
// several arcs would match, so callers should pass a vertex inside one arc, such as the bend
// (10,18).
TopoArc* arcThrough(Topology& topology, const Point& vertex)
{
    for (TopoArc* arc : topology.getTopoArcs())
        for (const Point& p : arc->getLineString()->getPoints())
            if (p.getX() == vertex.getX() && p.getY() == vertex.getY())
                return arc;
    return nullptr;
}

// The faces fill the outline without overlap, so their sum must equal its area. A face lost or
// doubled by a split shows up here even if the count happens to agree.
double faceArea(Topology& topology)
{
    double area = 0;
    for (Algorithm::NetPolygon* face : topology.getNetPolygons())
        area += face->getPolygon()->getAera();
    return area;
}

// A square (0,0)-(20,20) cut by an arc from (0,10) to (20,10) that bends
// sharply at (10,18): two faces.
void buildCutSquare(Topology& topology)
{
    const auto ring = KernelTest::listOf<Geometries::GeoVectorT<Point> >(
        {Point(0, 0), Point(20, 0), Point(20, 20), Point(0, 20), Point(0, 0)});
    const auto cut = KernelTest::listOf<Geometries::GeoVectorT<Point> >({Point(0, 10), Point(10, 18), Point(20, 10)});
    // The third argument is what getID() later returns: 1 for the outline, 2 for the cut. The
    // tests use it to tell their arcs apart.
    topology.addLineString(GeometryFactory::createLineString(ring), true, 1, 1, 0, -1);
    topology.addLineString(GeometryFactory::createLineString(cut), true, 2, 1, 0, -1);
    // Comes after both lines are in, since the cut ends in the middle of two sides of the square
    // and the faces only exist once the lines have been joined there.
    topology.dealNodeArcTopology(Algorithm::kStepsAll);
}

} // namespace

TEST(SkeletonLineRepairAngleSplitArc, PiecesOfABuiltTopologyKeepItsFaces)
{
    Topology topology;
    buildCutSquare(topology);
    ASSERT_EQ(topology.getNetPolygonsSize(), 2u);
    TopoArc* cut = arcThrough(topology, Point(10, 18));
    ASSERT_NE(cut, nullptr);

    // The list is both input and output: one arc goes in and its two pieces come out.
    SkeletonLineRepairAngle::ArcList arcs = KernelTest::listOf<SkeletonLineRepairAngle::ArcList>({cut});
    SkeletonLineRepairAngle::NodeList nodes;
    // The cut's bend at (10,18) measures about 1.79 radians, just under the limit of 2.0, so it is
    // split there.
    ASSERT_TRUE(SkeletonLineRepairAngle::splitArc(&topology, 1, 2.0, arcs, nodes));
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0]->getPoint().getX(), 10);
    EXPECT_EQ(nodes[0]->getPoint().getY(), 18);
    ASSERT_EQ(arcs.size(), 2u);

    // Both faces are still there, and each piece lies between them.
    EXPECT_TRUE(topology.getTopoBuilded());
    EXPECT_EQ(topology.getNetPolygonsSize(), 2u);
    EXPECT_NEAR(faceArea(topology), 400, 1e-9);
    for (TopoArc* piece : arcs) {
        // Pieces carry on the ID of the arc they came from.
        EXPECT_EQ(piece->getID(), 2);
        ASSERT_NE(piece->getLeftPolygon(), nullptr);
        ASSERT_NE(piece->getRightPolygon(), nullptr);
        // The same face on both sides would mean that the piece no longer separates the two
        // halves.
        EXPECT_NE(piece->getLeftPolygon(), piece->getRightPolygon());
    }
}

TEST(SkeletonLineRepairAngleSplitArc, NothingToSplitLeavesTopologyAndList)
{
    Topology topology;
    buildCutSquare(topology);
    // A copy, so that it still holds the earlier state when the lists are compared below.
    const std::vector<TopoArc*> all(topology.getTopoArcs().begin(), topology.getTopoArcs().end());
    SkeletonLineRepairAngle::NodeList nodes;
    const std::size_t arcsBefore = topology.getTopoArcsSize();

    SkeletonLineRepairAngle::ArcList arcs = KernelTest::listOf<SkeletonLineRepairAngle::ArcList>(all);
    // The limit of 2.0 would accept the cut's bend, so it is the length of 0 that makes the call
    // refuse.
    EXPECT_FALSE(SkeletonLineRepairAngle::splitArc(&topology, 0, 2.0, arcs, nodes));
    EXPECT_FALSE(SkeletonLineRepairAngle::splitArc(&topology, 0, 2.0, nodes));
    EXPECT_FALSE(SkeletonLineRepairAngle::splitArc(nullptr, 1, 2.0, nodes));
    EXPECT_EQ(topology.getTopoArcsSize(), arcsBefore);
    EXPECT_EQ(std::vector<TopoArc*>(arcs.begin(), arcs.end()), all);

    // Straight arcs only (the cut's bend is wider than this limit), given
    // in reverse: the list keeps that order.
    const std::vector<TopoArc*> reversed(all.rbegin(), all.rend());
    arcs = KernelTest::listOf<SkeletonLineRepairAngle::ArcList>(reversed);
    // With a limit of 0.5 the bend of 1.79 radians no longer counts as sharp. The reversed order
    // would reveal a list that was refilled from the topology.
    EXPECT_FALSE(SkeletonLineRepairAngle::splitArc(&topology, 1, 0.5, arcs, nodes));
    EXPECT_EQ(std::vector<TopoArc*>(arcs.begin(), arcs.end()), reversed);
    EXPECT_TRUE(nodes.empty());
    EXPECT_EQ(topology.getTopoArcsSize(), arcsBefore);
    EXPECT_EQ(topology.getNetPolygonsSize(), 2u);
}

// So many pieces that the faces are rebuilt at once instead of one by one.
TEST(SkeletonLineRepairAngleSplitArc, ManyPiecesOfABuiltTopologyKeepItsFaces)
{
    const int cuts = 600;
    Topology topology;
    topology.addLineString(GeometryFactory::createLineString(KernelTest::listOf<Geometries::GeoVectorT<Point> >(
                               {Point(0, 0), Point(20, 0), Point(20, 10.0 * (cuts + 1)), Point(0, 10.0 * (cuts + 1)),
                                Point(0, 0)})),
                           true, 1, 1, 0, -1);
    // The cuts are the same shape moved up by 10 each time, so they never meet. The last one peaks
    // at 6008, below the top side at 6010, and 600 cuts therefore give 601 faces.
    for (int i = 1; i <= cuts; ++i)
        topology.addLineString(GeometryFactory::createLineString(KernelTest::listOf<Geometries::GeoVectorT<Point> >(
                                   {Point(0, 10.0 * i), Point(10, 10.0 * i + 8), Point(20, 10.0 * i)})),
                               true, 2, 1, 0, -1);
    topology.dealNodeArcTopology(Algorithm::kStepsAll);
    ASSERT_EQ(topology.getNetPolygonsSize(), static_cast<std::size_t>(cuts + 1));

    SkeletonLineRepairAngle::ArcList arcs;
    // Collected before the split, and by ID, so that the pieces of the outline stay out of the
    // list.
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc->getID() == 2)
            arcs.push_back(arc);
    SkeletonLineRepairAngle::NodeList nodes;
    ASSERT_TRUE(SkeletonLineRepairAngle::splitArc(&topology, 1, 2.0, arcs, nodes));
    EXPECT_EQ(nodes.size(), static_cast<std::size_t>(cuts));
    // Each cut has one bend and so falls into two pieces, 1200 in all.
    ASSERT_EQ(arcs.size(), static_cast<std::size_t>(2 * cuts));
    EXPECT_TRUE(topology.getTopoBuilded());
    EXPECT_EQ(topology.getNetPolygonsSize(), static_cast<std::size_t>(cuts + 1));
    // The outline measures 20 x 6010 = 120200. The tolerance is wider than for the small square
    // because 601 areas are added up.
    EXPECT_NEAR(faceArea(topology), 20.0 * 10 * (cuts + 1), 1e-6);
    for (TopoArc* piece : arcs) {
        ASSERT_NE(piece->getLeftPolygon(), nullptr);
        ASSERT_NE(piece->getRightPolygon(), nullptr);
        EXPECT_NE(piece->getLeftPolygon(), piece->getRightPolygon());
    }
}
