// The branch-dangle, wave-point, small-angle T and restrict-point passes and
// the T-shape pre-optimisation of the skeleton-network optimiser on the
// skeletons of the Liechtenstein land use and of its waterways buffered by
// 10 m. Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "Skeleton/SkeletonShared.h"
#include "SkeletonRealDataSupport.h"

#include <RefineKernel/Skeleton/SkeletonDangleRoutines.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

// Runs the skeleton optimiser's passes over real polygons and checks properties of the results
// rather than exact coordinates. Each test loads the polygons, skips when there are none, and
// triangulates every polygon afresh, because the passes and the pre-optimisation work on triangle
// flags held in the triangulation. One test takes the network from extraction through the passes
// and checks each arc; the other two compare triangle flags, against an unoptimised twin and
// against recorded digests. The length below is shared by all three, so changing it also changes
// what the digests cover.
constexpr double kBranchDataTShapeLength = 20.0;

// Arc ends on their nodes, no line of fewer than two vertices, every arc
// covered by the polygon.
void expectBranchDataTopology(const ArcSnapTest::GeosContext& geos, const Geometries::Geometry* polygon,
                              Algorithm::Topology& topology, std::size_t index)
{
    GEOSContextHandle_t h = geos.handle();
    GEOSGeometry* area = geos.polygon(static_cast<const Geometries::Polygon*>(polygon));
    // Arcs may touch the polygon's boundary, and rounding can put a vertex a hair outside, so the
    // cover check runs against the area grown by 1e-6.
    GEOSGeometry* widened = GEOSBuffer_r(h, area, 1e-6, 8);
    const GEOSPreparedGeometry* inside = GEOSPrepare_r(h, widened);
    for (const Algorithm::TopoArc* arc : topology.getTopoArcs()) {
        ASSERT_GE(arc->getPointsCount(), 2u) << "polygon " << index;
        EXPECT_TRUE(arc->getStartPoint() == arc->getStartNode()->getPoint()) << "polygon " << index;
        EXPECT_TRUE(arc->getEndPoint() == arc->getEndNode()->getPoint()) << "polygon " << index;
        GEOSGeometry* line = geos.line(arc->getLineString());
        // GEOS returns 1 for true, 0 for false and 2 on an exception, so comparing with 1 also
        // fails the check when the predicate itself fails.
        EXPECT_EQ(GEOSPreparedCovers_r(h, inside, line), 1) << "polygon " << index;
        GEOSGeom_destroy_r(h, line);
    }
    // The prepared geometry refers to the widened one without owning it, so it is destroyed first.
    GEOSPreparedGeom_destroy_r(h, inside);
    GEOSGeom_destroy_r(h, widened);
    GEOSGeom_destroy_r(h, area);
}

std::size_t branchDataFlagged(const Algorithm::DelaunayTopology* triangulation)
{
    std::size_t n = 0;
    for (const Algorithm::TriTopoPolygon* t : triangulation->getTriTopoPolygons())
        n += t->getFlag() ? 1 : 0;
    return n;
}

// Arc counts are summed over all polygons, so a single polygon may lose no arc; only the total has
// to shrink. The topology check runs once for each polygon, after its last pass.
TEST(SkeletonBranchPassesRealData, PassesKeepTheNetworkInsideAndWhole)
{
    const std::vector<SkeletonTest::OwnedGeometry> polygons = SkeletonTest::loadDataPolygons(true);
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    ArcSnapTest::GeosContext geos;
    std::size_t before = 0;
    std::size_t after = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        // The optimiser gets raw pointers into this object, which is declared first and so
        // outlives it.
        auto generate = SkeletonTest::triangulate(polygons[i].get());
        SkeletonLinesOptimize optimize;
        optimize.setIsOptimizeDelaunay(false);
        optimize.setTShapeLength(kBranchDataTShapeLength);
        optimize.setFuzzyTolerance(1e-6);
        optimize.setTriangleGenerate(generate.get());
        optimize.setDelaunayTopology(generate->getDelaunayTopology());
        optimize.extractSkeletonLines();
        optimize.buildSkeletonLinesTopology();
        // Counted once the topology is built and before the first pass, so that the difference
        // comes from the three passes alone.
        before += optimize.getTopology()->getTopoArcsSize();
        optimize.dealIntersection2();
        optimize.dealWavePoint();
        optimize.dealSmallAngleTShape();
        after += optimize.getTopology()->getTopoArcsSize();
        expectBranchDataTopology(geos, polygons[i].get(), *optimize.getTopology(), i);
    }
    EXPECT_LT(after, before) << "the passes removed nothing";
}

TEST(SkeletonBranchPassesRealData, PreOptimisationOnlyUnflags)
{
    const std::vector<SkeletonTest::OwnedGeometry> polygons = SkeletonTest::loadDataPolygons(false);
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    std::size_t unflagged = 0;
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        // Two triangulations of one polygon: one is only marked, the other is marked and reduced.
        // They are compared triangle by triangle by index, which relies on both listing their
        // triangles in the same order.
        auto marked = SkeletonTest::triangulate(polygons[i].get());
        auto optimized = SkeletonTest::triangulate(polygons[i].get());
        TShapePreOptimizeSettings settings;
        settings.length = kBranchDataTShapeLength;
        optimizeDelaunayTShape(optimized->getDelaunayTopology(), settings, {}, {});
        // The same marks without the removal: the removal only takes flags away.
        SkeletonShared::TriangleList special;
        SkeletonShared::prepareSpecialTriangles(*marked->getDelaunayTopology(), true, 0.0, false, special);
        const auto& a = marked->getDelaunayTopology()->getTriTopoPolygons();
        const auto& b = optimized->getDelaunayTopology()->getTriTopoPolygons();
        // Fatal, since the loop below uses indices of the first list on the second.
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k)
            EXPECT_FALSE(!a[k]->getFlag() && b[k]->getFlag()) << "polygon " << i << " triangle " << k;
        // With 12 flags marked and 9 left, this adds 3. The counts are unsigned, so the difference
        // is meaningful only while the check above holds.
        unflagged +=
            branchDataFlagged(marked->getDelaunayTopology()) - branchDataFlagged(optimized->getDelaunayTopology());
    }
    EXPECT_GT(unflagged, 0u);
}

// The T-shape pre-optimisation leaves the triangle flags recorded before
// its candidates were kept in an ordered queue, polygon by polygon, on the
// land use and the buffered waterways at two mode settings. Under the
// sanitizers the polygons are the loader's smaller window, at one setting.
TEST(SkeletonBranchPassesRealData, PreOptimisationFlagsAsBefore)
{
    const std::vector<SkeletonTest::OwnedGeometry> polygons = SkeletonTest::loadDataPolygons(true);
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
#if defined(__SANITIZE_ADDRESS__)
    const bool sanitized = true;
#else
    const bool sanitized = false;
#endif
    // A plain build runs the first two rows, a sanitizer build only the third.
    const struct {
        std::uint64_t mode;
        bool sanitized;
        const char* digest;
    } cases[] = {{12, false, "632e22ad3c64802d"}, {2, false, "5f3373c0993dbd25"}, {12, true, "a1576241aa789b9e"}};
    // The digests cover the whole polygon list, so a different count here explains a mismatch
    // below as changed input rather than changed flags.
    EXPECT_EQ(polygons.size(), sanitized ? 65u : 197u);
    for (const auto& c : cases) {
        if (c.sanitized != sanitized)
            continue;
        // Joined in loading order and hashed once per mode, so a mismatch names the mode but not
        // the polygon, and reordering the polygons changes the result.
        std::string digests;
        for (const SkeletonTest::OwnedGeometry& polygon : polygons) {
            // Triangulated again for each mode, so that flags cleared under one setting do not
            // carry over into the next.
            auto generate = SkeletonTest::triangulate(polygon.get());
            TShapePreOptimizeSettings settings;
            settings.length = kBranchDataTShapeLength;
            settings.mode = c.mode;
            optimizeDelaunayTShape(generate->getDelaunayTopology(), settings, {}, {});
            digests += SkeletonTest::flagsAndArcsDigest(generate->getDelaunayTopology(), nullptr);
        }
        EXPECT_EQ(SkeletonTest::textDigest(digests), c.digest) << "mode " << c.mode;
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
