/*
 * Traces skeleton lines through small triangle meshes whose expected vertices can be worked out by
 * hand. Most tests build a DelaunayTopology from listed corners, run one or more of the four
 * extractors on it and compare the vertices of the resulting lines in order. The extractors differ
 * in two ways: they join triangle centres or edge midpoints, and they either ignore the triangle
 * flags or trace flagged groups only. Triangles are addressed by their position in the corner
 * list, so reordering a list changes what the expectations mean. The last test goes through the
 * forms that take a polygon instead of a mesh.
 */
#include <CartoKernel/skeleton/SkeletonExtraction.h>

#include "skeleton/SkeletonTestSupport.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace Vel;
using Algorithm::DelaunayTopology;
using Algorithm::TriTopoPolygon;
using CartoKernel::SkeletonExtraction;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;
using KernelTest::Corners;

namespace {

// Results come from the geometry factory and go back to it, so a plain delete must not be used on
// them.
struct Release {
    void operator()(Geometries::Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<MultiLineString, Release> Lines;
// One signature for all four extractors, so that a test can loop over them. The returned pointer
// belongs to the caller.
typedef std::function<MultiLineString*(const DelaunayTopology&)> Trace;

// Copies the points out, so they stay usable after the lines are gone. The cast relies on each
// member being a LineString.
std::vector<Point> vertices(const MultiLineString& lines, std::uint64_t i)
{
    const auto* line = static_cast<const LineString*>(lines.getGeometry(i));
    return std::vector<Point>(line->begin(), line->end());
}

void expectPoints(const std::vector<Point>& actual, const std::vector<Point>& expected)
{
    // Guards the indexing below. A failure here leaves only this helper, and the calling test
    // carries on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].getX(), expected[i].getX(), 1e-12) << "vertex " << i;
        EXPECT_NEAR(actual[i].getY(), expected[i].getY(), 1e-12) << "vertex " << i;
    }
}

// Expected centres are taken from the mesh itself, so the tests check which triangles are visited
// and in what order, not how a centre is computed.
Point centre(const DelaunayTopology& mesh, std::size_t t)
{
    return mesh.getTriTopoPolygon(t)->getCenter();
}

Point mid(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
}

void buildStrip(DelaunayTopology& mesh, int n)
{
    std::vector<Point> points;
    std::vector<Corners> triangles;
    KernelTest::appendStrip(points, triangles, n, 0);
    KernelTest::buildMesh(mesh, points, triangles);
}

// The order matters because tests pick by index: 0 and 2 go by centre, 1 and 3 by midpoint; 0 and
// 1 ignore flags, 2 and 3 heed them.
const std::vector<Trace>& allTraces()
{
    static const std::vector<Trace> traces = {
        SkeletonExtraction::extractSkeletonLinesByCenter, SkeletonExtraction::extractSkeletonLinesByMidpoint,
        SkeletonExtraction::extractFilterSkeletonLinesByCenter,
        SkeletonExtraction::extractFilterSkeletonLinesByMidpoint};
    return traces;
}

} // namespace

TEST(SkeletonExtractionTrace, StraightStripGivesOneLineByCentreAndByMidpoint)
{
    DelaunayTopology mesh;
    buildStrip(mesh, 4);
    // Bottom nodes (0,0) (2,0) (4,0), top nodes (1,2) (3,2) (5,2).
    const Point b0(0, 0), b1(2, 0), b2(4, 0), t0(1, 2), t1(3, 2), t2(5, 2);

    // No flag has been cleared on this mesh, so the filtered extractor must give the same line as
    // the unfiltered one.
    for (const Trace& byCentre : {allTraces()[0], allTraces()[2]}) {
        Lines lines(byCentre(mesh));
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->getCount(), 1u);
        expectPoints(vertices(*lines, 0), {centre(mesh, 0), centre(mesh, 1), centre(mesh, 2), centre(mesh, 3)});
    }
    // From the start apex through the three inner edge midpoints to the far apex.
    for (const Trace& byMidpoint : {allTraces()[1], allTraces()[3]}) {
        Lines lines(byMidpoint(mesh));
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->getCount(), 1u);
        // Four triangles share three edges, and with the two apexes that makes five vertices, one
        // more than by centre. The first midpoint, between (2,0) and (1,2), is (1.5,1).
        expectPoints(vertices(*lines, 0), {b0, mid(b1, t0), mid(b1, t1), mid(b2, t1), t2});
    }
}

TEST(SkeletonExtractionTrace, YShapedGroupGivesThreeLinesJoinedAtTheBranchCentroid)
{
    // Branch triangle J (listed second) with an arm below (first leaf in
    // list order), one on the left and one on the right.
    DelaunayTopology mesh;
    KernelTest::buildMesh(mesh, {Point(0, 0), Point(4, 0), Point(2, 3), Point(2, -2), Point(-1, 2), Point(5, 2)},
                          {Corners{0, 1, 3}, Corners{0, 1, 2}, Corners{0, 2, 4}, Corners{1, 5, 2}});
    // The centroid of (0,0), (4,0) and (2,3), which is (2,1).
    const Point j = centre(mesh, 1);
    Lines lines(SkeletonExtraction::extractSkeletonLinesByCenter(mesh));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->getCount(), 3u);
    // The first line runs from the leaf into the branch; the other two start at the branch and run
    // outwards.
    expectPoints(vertices(*lines, 0), {centre(mesh, 0), j});
    // J lists its neighbours by its sides: below, right, left.
    expectPoints(vertices(*lines, 1), {j, centre(mesh, 3)});
    expectPoints(vertices(*lines, 2), {j, centre(mesh, 2)});

    Lines byMidpoint(SkeletonExtraction::extractSkeletonLinesByMidpoint(mesh));
    ASSERT_TRUE(byMidpoint);
    ASSERT_EQ(byMidpoint->getCount(), 3u);
    // Each arm crosses the side it shares with J at its midpoint: (2,0) lies halfway between (0,0)
    // and (4,0), and likewise (3,1.5) and (1,1.5) on the other two sides.
    expectPoints(vertices(*byMidpoint, 0), {Point(2, -2), Point(2, 0), j});
    expectPoints(vertices(*byMidpoint, 1), {j, Point(3, 1.5), Point(5, 2)});
    expectPoints(vertices(*byMidpoint, 2), {j, Point(1, 1.5), Point(-1, 2)});
}

TEST(SkeletonExtractionTrace, SingleTriangleAndEmptyTriangulation)
{
    DelaunayTopology single;
    KernelTest::buildMesh(single, {Point(0, 0), Point(1, 0), Point(0, 1)}, {Corners{0, 1, 2}});
    DelaunayTopology empty;
    for (const Trace& trace : allTraces()) {
        Lines lines(trace(single));
        ASSERT_TRUE(lines) << "a triangulation with nodes gives a result";
        EXPECT_EQ(lines->getCount(), 0u) << "a single triangle is no leaf";
        // Compared as a bare pointer, since a null result leaves nothing to release.
        EXPECT_EQ(trace(empty), nullptr) << "no nodes gives null";
    }
}

TEST(SkeletonExtractionTrace, UnfilteredTraceTheFirstGroupAndFilteredEveryFlaggedGroup)
{
    // A strip of eight triangles flagged T T T F F T T T, and a second,
    // separate strip of two flagged triangles.
    DelaunayTopology mesh;
    std::vector<Point> points;
    std::vector<Corners> triangles;
    KernelTest::appendStrip(points, triangles, 8, 0);
    KernelTest::appendStrip(points, triangles, 2, 100);
    KernelTest::buildMesh(mesh, points, triangles);
    // Clearing triangles 3 and 4 breaks the first strip into the groups 0 to 2 and 5 to 7. The
    // second strip holds triangles 8 and 9.
    mesh.getTriTopoPolygon(3)->setFlag(false);
    mesh.getTriTopoPolygon(4)->setFlag(false);

    Lines all(SkeletonExtraction::extractSkeletonLinesByCenter(mesh));
    ASSERT_TRUE(all);
    ASSERT_EQ(all->getCount(), 1u) << "only the group of the first leaf, flags ignored";
    EXPECT_EQ(vertices(*all, 0).size(), 8u);
    Lines allByMidpoint(SkeletonExtraction::extractSkeletonLinesByMidpoint(mesh));
    ASSERT_EQ(allByMidpoint->getCount(), 1u);
    // Eight triangles share seven edges; the two end apexes make nine.
    EXPECT_EQ(vertices(*allByMidpoint, 0).size(), 9u);

    Lines flagged(SkeletonExtraction::extractFilterSkeletonLinesByCenter(mesh));
    ASSERT_TRUE(flagged);
    // Two groups from the broken strip and one from the separate strip, in the order of their
    // triangles.
    ASSERT_EQ(flagged->getCount(), 3u);
    expectPoints(vertices(*flagged, 0), {centre(mesh, 0), centre(mesh, 1), centre(mesh, 2)});
    expectPoints(vertices(*flagged, 1), {centre(mesh, 5), centre(mesh, 6), centre(mesh, 7)});
    expectPoints(vertices(*flagged, 2), {centre(mesh, 8), centre(mesh, 9)});

    Lines flaggedByMidpoint(SkeletonExtraction::extractFilterSkeletonLinesByMidpoint(mesh));
    ASSERT_TRUE(flaggedByMidpoint);
    // In the first group the midpoint (3.5,1) is missing on purpose: that edge leads to triangle
    // 3, whose flag is off, so the line turns to the free node (4,0) instead.
    ASSERT_EQ(flaggedByMidpoint->getCount(), 3u);
    // Each group from the node off its first shared edge to the node off its last.
    expectPoints(vertices(*flaggedByMidpoint, 0), {Point(0, 0), Point(1.5, 1), Point(2.5, 1), Point(4, 0)});
}

TEST(SkeletonExtractionTrace, LongStripIsTracedWithoutDeepRecursion)
{
    DelaunayTopology mesh;
    // A trace that called itself once per triangle would go 20000 calls deep here and could
    // exhaust the stack.
    buildStrip(mesh, 20000);
    Lines lines(SkeletonExtraction::extractFilterSkeletonLinesByCenter(mesh));
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->getCount(), 1u);
    // One centre per triangle shows that the line is neither cut short nor broken up.
    EXPECT_EQ(vertices(*lines, 0).size(), 20000u);
}

TEST(SkeletonExtractionForward, GeometryFormsGiveTheExtractorsAnswers)
{
    // Each polygon form has to answer null input with null.
    EXPECT_EQ(SkeletonExtraction::extractSkeletonLines(nullptr), nullptr);
    EXPECT_EQ(SkeletonExtraction::extractSkeletonLinesByVoronoi(nullptr), nullptr);
    EXPECT_EQ(SkeletonExtraction::extractMainSkeletonLine(nullptr), nullptr);
    // The first point is repeated at the end to close the ring.
    const auto ring = KernelTest::listOf<Geometries::GeoVectorT<Point> >(
        {Point(0, 0), Point(40, 0), Point(40, 4), Point(20, 6), Point(0, 4), Point(0, 0)});
    Geometries::Polygon* polygon =
        Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(ring), true);
    Lines lines(SkeletonExtraction::extractSkeletonLines(polygon));
    ASSERT_TRUE(lines);
    // Only a non-empty answer is asked for; the exact vertices are left to the mesh tests above.
    EXPECT_GT(lines->getCount(), 0u);
    std::unique_ptr<Geometries::Geometry, Release> main(SkeletonExtraction::extractMainSkeletonLine(polygon));
    EXPECT_TRUE(main);
    // Runs before the two results are released at the end of the scope, so releasing them must not
    // need the polygon.
    Geometries::GeometryFactory::destoryGeometry(polygon);
}
