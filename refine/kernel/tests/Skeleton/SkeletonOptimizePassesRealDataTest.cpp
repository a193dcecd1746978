// Passes of the skeleton-network optimiser (burrs and cross burrs, the
// end-triangle pass in both variants) on the skeletons of the Liechtenstein
// land use and of its waterways buffered by 10 m. Built only with shapelib
// and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "SkeletonRealDataSupport.h"

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>
#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

// Builds the skeleton network of each polygon step by step and checks single passes on it. The
// order is fixed: triangulate, extract the lines, build their topology, then run the pass, since
// the passes work on that topology. The first test runs dealBurr and dealCrossBurr one after the
// other on the same network and picks the crossing nodes in between. The second runs dealEnd with
// the inside setting switched both ways. The expect helpers read the optimiser's current topology,
// so they can judge it between passes as well as at the end.
const double kBurrLength = 20.0;

// On a closed arc both ends are the node, so the node itself comes back. Having several spokes at
// a junction, it keeps the loop from being taken for a dangle.
const Algorithm::TopoNode* burrFarNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getEndNode() == node ? arc->getStartNode() : arc->getEndNode();
}

// No junction of two or more non-dangle spokes keeps a dangle of attribute
// 0 shorter than the burr length as the pass measures it.
void expectNoShortBurrs(SkeletonLinesOptimize& optimize, std::size_t index)
{
    for (Algorithm::TopoNode* node : optimize.getTopology()->getTopoNodes()) {
        if (node->getArcSpokes().size() < 3)
            continue;
        // Counts the spokes that lead on to a further junction. Three spokes of which two are
        // dangles give 1, and such an end fork is left out of the check.
        std::size_t others = 0;
        for (const Algorithm::TopoArc* spoke : node->getArcSpokes())
            others += burrFarNode(spoke, node)->getArcSpokes().size() == 1 ? 0 : 1;
        if (others < 2)
            continue;
        for (const Algorithm::TopoArc* spoke : node->getArcSpokes()) {
            if (burrFarNode(spoke, node)->getArcSpokes().size() != 1 || spoke->getAttribute() != 0)
                continue;
            EXPECT_GE(cacDangleArcLength(spoke, true, optimize.getDelaunayTopology(), 0.0, false), kBurrLength)
                << "polygon " << index;
        }
    }
}

// No dangle at a node of four or more spokes runs along another arc there.
void expectNoAlignedDangles(SkeletonLinesOptimize& optimize, double angleEpsilon, std::size_t index)
{
    for (Algorithm::TopoNode* node : optimize.getTopology()->getTopoNodes()) {
        if (node->getArcSpokes().size() < 4)
            continue;
        for (const Algorithm::TopoArc* dangle : node->getArcSpokes()) {
            if (burrFarNode(dangle, node)->getArcSpokes().size() != 1)
                continue;
            for (const Algorithm::TopoArc* other : node->getArcSpokes()) {
                // Only arcs that lead on are compared with the dangle, so two dangles lying side
                // by side are not reported.
                if (other == dangle || burrFarNode(other, node)->getArcSpokes().size() == 1)
                    continue;
                // Both angle measures have to be under the limit for a failure. Angles of 0.1 and
                // 0.5 against a limit of 0.349 pass, because the second is too wide.
                EXPECT_FALSE(cacArcsAngleAtNode(dangle, node, other) < angleEpsilon &&
                             cacArcsAngleByEndNodes(dangle, node, other) < angleEpsilon)
                    << "polygon " << index;
            }
        }
    }
}

void expectCoveredLines(const ArcSnapTest::GeosContext& geos, const Geometries::Geometry* polygon,
                        Algorithm::Topology& topology, std::size_t index)
{
    GEOSContextHandle_t h = geos.handle();
    GEOSGeometry* area = geos.polygon(static_cast<const Geometries::Polygon*>(polygon));
    // The tiny widening keeps rounding of vertices on or near the outline from failing the cover
    // test.
    GEOSGeometry* widened = GEOSBuffer_r(h, area, 1e-6, 8);
    const GEOSPreparedGeometry* inside = GEOSPrepare_r(h, widened);
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        GEOSGeometry* line = geos.line(arc->getLineString());
        // GEOS returns 0 for not covered and 2 for an error, so comparing with 1 catches both.
        EXPECT_EQ(GEOSPreparedCovers_r(h, inside, line), 1) << "polygon " << index;
        GEOSGeom_destroy_r(h, line);
    }
    // The prepared geometry refers to the widened one and has to be destroyed before it.
    GEOSPreparedGeom_destroy_r(h, inside);
    GEOSGeom_destroy_r(h, widened);
    GEOSGeom_destroy_r(h, area);
}

TEST(SkeletonBurrRealData, BurrsAndCrossBurrsLeaveCleanSkeletons)
{
    const std::vector<SkeletonTest::OwnedGeometry> polygons = SkeletonTest::loadDataPolygons(true);
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    // Used by the check alone. The optimiser is not given this value here, so changing it alters
    // what is accepted and not what the pass does.
    const double angleEpsilon = 0.3490658504;
    ArcSnapTest::GeosContext geos;
    std::size_t before = 0;
    std::size_t after = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        auto generate = SkeletonTest::triangulate(polygons[i].get());
        SkeletonLinesOptimize optimize;
        optimize.setIsOptimizeDelaunay(false);
        optimize.setTShapeLength(kBurrLength);
        optimize.setTriangleGenerate(generate.get());
        optimize.setDelaunayTopology(generate->getDelaunayTopology());
        optimize.extractSkeletonLines();
        optimize.buildSkeletonLinesTopology();
        before += optimize.getTopology()->getTopoArcsSize();
        optimize.dealBurr();
        // Counted before dealCrossBurr runs, so the final comparison shows the effect of dealBurr
        // alone.
        after += optimize.getTopology()->getTopoArcsSize();
        expectNoShortBurrs(optimize, i);
        expectCoveredLines(geos, polygons[i].get(), *optimize.getTopology(), i);
        // Gathered only after dealBurr, which can take arcs away and so lower a node's spoke
        // count. The list holds plain node pointers, so nothing may change the topology between
        // filling it and passing it on. More than 3 spokes here matches the 4 or more that the
        // check looks at.
        SkeletonLinesOptimize::NodeList crossings;
        for (Algorithm::TopoNode* node : optimize.getTopology()->getTopoNodes()) {
            if (node->getArcSpokes().size() > 3)
                crossings.push_back(node);
        }
        optimize.dealCrossBurr(crossings);
        expectNoAlignedDangles(optimize, angleEpsilon, i);
        expectCoveredLines(geos, polygons[i].get(), *optimize.getTopology(), i);
    }
    // The pass removes something on real skeletons.
    EXPECT_LT(after, before);
}

// Every arc's end vertices on its nodes, no two nodes on one point, no
// line of fewer than two vertices.
void expectEndsOnNodes(Algorithm::Topology& topology, std::size_t index)
{
    std::set<std::pair<double, double>> points;
    for (const Algorithm::TopoNode* node : topology.getTopoNodes()) {
        // The insert reports false when the exact coordinates are already in the set, which
        // reveals a second node on that point.
        EXPECT_TRUE(points.insert({node->getPoint().getX(), node->getPoint().getY()}).second)
            << "polygon " << index << " two nodes at one point";
    }
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        // A failure here leaves this helper only; the calling test goes on to its next check.
        ASSERT_GE(arc->getPointsCount(), 2u) << "polygon " << index;
        // Start is compared with start and end with end, so an open line stored against the
        // direction of its nodes fails too.
        EXPECT_EQ(arc->getStartPoint(), arc->getStartNode()->getPoint()) << "polygon " << index;
        EXPECT_EQ(arc->getEndPoint(), arc->getEndNode()->getPoint()) << "polygon " << index;
    }
}

TEST(SkeletonEndTrianglesRealData, BothVariantsKeepEndsOnNodes)
{
    const std::vector<SkeletonTest::OwnedGeometry> polygons = SkeletonTest::loadDataPolygons(true);
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    ArcSnapTest::GeosContext geos;
    // Each variant triangulates every polygon afresh, so the second does not work on anything the
    // first has changed.
    for (bool inside : {true, false}) {
        // Both variants use the same polygon numbers, so the trace is needed to tell which one
        // failed.
        SCOPED_TRACE(inside ? "inside" : "outside");
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            auto generate = SkeletonTest::triangulate(polygons[i].get());
            SkeletonLinesOptimize optimize;
            optimize.setIsOptimizeDelaunay(false);
            optimize.setDelaunayTriangleInPolygon(inside);
            optimize.addOutlineGeometry(polygons[i].get(), false);
            optimize.setTriangleGenerate(generate.get());
            optimize.setDelaunayTopology(generate->getDelaunayTopology());
            optimize.extractSkeletonLines();
            optimize.buildSkeletonLinesTopology();
            optimize.dealEnd();
            expectEndsOnNodes(*optimize.getTopology(), i);
            expectCoveredLines(geos, polygons[i].get(), *optimize.getTopology(), i);
        }
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
