/*
 * Checks the outline a built topology gives for its triangles: one polygon, a polygon with a hole,
 * separate parts, parts that meet at a point, and null when no outline can be given. Each test
 * adds geometry, builds, and then asks for the contour, which the caller owns. The checks rest
 * mainly on areas and on ring or part counts, so they hold whichever diagonals the mesh chose.
 */
#include "triangulate/TriangulationTestSupport.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/MultiPolygon.h>

#include <gtest/gtest.h>

namespace Vel {
namespace Algorithm {
namespace {

using namespace TriTest;

// Takes ownership of the raw result; a null contour stays a null pointer here, so callers check
// for it before reading the type.
Owned<Geometries::Geometry> contourOf(const DelaunayTopology& topology, bool normalise)
{
    return Owned<Geometries::Geometry>(topology.getTrianglesContour(normalise));
}

// Whatever is not a Polygon is cast to MultiPolygon without a check, so pass one of these two and
// not null.
double areaOf(const Geometries::Geometry* g)
{
    if (g->getGeometryType() == Geometries::GeometryType_Polygon)
        return static_cast<const Geometries::Polygon*>(g)->getAera();
    const Geometries::MultiPolygon* m = static_cast<const Geometries::MultiPolygon*>(g);
    double sum = 0.0;
    for (std::uint64_t i = 0; i < m->getCount(); ++i)
        sum += m->getPolygon(i)->getAera();
    return sum;
}

TEST(DelaunayTopologyContourTest, SquareOfTwoTriangles)
{
    // The flag must not change the shape, so both values face the same checks.
    for (bool normalise : {false, true}) {
        DelaunayTopology topology;
        topology.addGeometry(ring(square(0, 0, 10)).get(), -1.0, true, false);
        topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, true);
        Owned<Geometries::Geometry> outline = contourOf(topology, normalise);
        ASSERT_NE(outline, nullptr);
        ASSERT_EQ(outline->getGeometryType(), Geometries::GeometryType_Polygon);
        const Geometries::Polygon* p = static_cast<const Geometries::Polygon*>(outline.get());
        EXPECT_EQ(p->getInteriorRingsCount(), 0u);
        EXPECT_DOUBLE_EQ(p->getAera(), 100.0);
        const Geometries::LinearRing* exterior = p->getExteriorRing();
        // Four corners plus the first one repeated to close the ring; the diagonal between the two
        // triangles adds no point.
        EXPECT_EQ(exterior->getPointsCount(), 5u);
        for (const XY& corner : square(0, 0, 10))
            EXPECT_TRUE(exterior->containNode(Point(corner.first, corner.second)));
    }
}

TEST(DelaunayTopologyContourTest, RingOfTrianglesAroundAnEmptySquareHasOneHole)
{
    Owned<Geometries::Polygon> frame = polygon(square(0, 0, 30), {square(10, 10, 10)});
    DelaunayTopology topology;
    topology.addGeometry(frame.get(), -1.0, true, true);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    Owned<Geometries::Geometry> outline = contourOf(topology, true);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->getGeometryType(), Geometries::GeometryType_Polygon);
    const Geometries::Polygon* p = static_cast<const Geometries::Polygon*>(outline.get());
    ASSERT_EQ(p->getInteriorRingsCount(), 1u);
    // The outer square has 30 * 30 = 900 and the hole takes 100 away.
    EXPECT_DOUBLE_EQ(p->getAera(), 800.0);
    // The absolute value makes the check independent of the direction in which the hole ring runs.
    EXPECT_DOUBLE_EQ(std::fabs(p->getInteriorRing(0)->getAera()), 100.0);
}

TEST(DelaunayTopologyContourTest, SeparateGroupsAndSelectedSubsets)
{
    DelaunayTopology topology;
    topology.addGeometry(ring(square(0, 0, 10)).get(), -1.0, true, false);
    topology.addGeometry(ring(square(20, 0, 10)).get(), -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    Owned<Geometries::Geometry> outline = contourOf(topology, false);
    ASSERT_NE(outline, nullptr);
    ASSERT_EQ(outline->getGeometryType(), Geometries::GeometryType_MultiPolygon);
    EXPECT_EQ(static_cast<const Geometries::MultiPolygon*>(outline.get())->getCount(), 2u);
    EXPECT_DOUBLE_EQ(areaOf(outline.get()), 200.0);

    // The selected triangles of a hull-meshed run, copied out: the part
    // between the squares is left out again.
    DelaunayTopology hull;
    hull.addGeometry(ring(square(0, 0, 10)).get(), -1.0, true, false);
    hull.addGeometry(ring(square(20, 0, 10)).get(), -1.0, true, false);
    // Built with the flag false, so that only the triangles inside the two squares are selected
    // below.
    hull.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, false);
    hull.setTriangleFlagInGeometry(ring(square(0, 0, 10)).get(), true);
    hull.setTriangleFlagInGeometry(ring(square(20, 0, 10)).get(), true);
    std::unique_ptr<DelaunayTopology> selected(hull.clone(true));
    Owned<Geometries::Geometry> parts = contourOf(*selected, true);
    ASSERT_NE(parts, nullptr);
    // The hull spans 30 * 10 = 300; the 100 between the squares stays unselected and is missing
    // from the copy.
    EXPECT_DOUBLE_EQ(areaOf(parts.get()), 200.0);
}

TEST(DelaunayTopologyContourTest, TrianglesMeetingAtAVertex)
{
    // Two triangles touching only at (10, 10).
    DelaunayTopology topology;
    topology.addGeometry(ring({{0, 0}, {10, 10}, {0, 10}, {0, 0}}).get(), -1.0, true, false);
    topology.addGeometry(ring({{10, 10}, {20, 10}, {20, 20}, {10, 10}}).get(), -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_Constrained, true);
    ASSERT_EQ(topology.getTriTopoPolygonSize(), 2u);
    Owned<Geometries::Geometry> outline = contourOf(topology, true);
    ASSERT_NE(outline, nullptr);
    // Each triangle has an area of 50. The type is left open, as areaOf takes one polygon or
    // several.
    EXPECT_DOUBLE_EQ(areaOf(outline.get()), 100.0);
}

TEST(DelaunayTopologyContourTest, NoOutline)
{
    DelaunayTopology empty;
    EXPECT_EQ(empty.getTrianglesContour(true), nullptr);

    // An arc with no triangle on either side.
    DelaunayTopology topology;
    topology.addGeometry(ring(square(0, 0, 10)).get(), -1.0, true, false);
    topology.buildDelaunayTopology(Delaunay::DelaunayType_ConstrainedHull, true);
    // The topology takes this arc over and deletes it with its other arcs. One such arc is enough
    // to make the whole contour null, although the two triangles are still there.
    TriTopoArc* loose = new TriTopoArc();
    loose->setStartNode(topology.getTriTopoNode(0ULL));
    loose->setEndNode(topology.getTriTopoNode(2ULL));
    topology.addTriTopoArcDirectly(loose);
    EXPECT_EQ(topology.getTrianglesContour(true), nullptr);
}

} // namespace
} // namespace Algorithm
} // namespace Vel
