// The clip and extend repairs on the Liechtenstein waterways united and
// buffered by 10 m, with the OSM lines in each buffer as skeleton lines.
// Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLineClipRepair.h>
#include <RefineKernel/Skeleton/SkeletonLineExtendRepair.h>

#include "SkeletonRepairData.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

using SkeletonTest::OwnedGeometry;
using namespace SkeletonRepairData;

// Runs the clip and extend repairs over every buffer polygon of a real data set and checks the
// resulting topology independently through GEOS. Both tests share one loaded data set, pick the
// lines belonging to a buffer, feed polygon and lines to the repair under two different layer
// numbers, and later use those numbers to tell outline arcs from skeleton arcs. The clip test
// compares the arcs reported as outside with a point-in-polygon check. The extend test runs each
// buffer twice, once with mode 0 as a baseline, and compares the dangling ends that are left.
constexpr int kRepairDataPolygonLayer = 2;
constexpr int kRepairDataLineLayer = 1;

// Loaded once for both tests.
const RepairDataSet& repairDataShared()
{
    // A function-local static is initialised on the first call only and lives until the program
    // ends, so the geometry pointers the tests take from it stay valid throughout.
    static const RepairDataSet data = repairDataLoad(KernelTest::sharedDataFolder("liechtenstein"));
    return data;
}

// An arc filed under the line layer still counts as outline when the polygon's layer appears among
// its common entries.
bool repairDataArcIsOutline(const Algorithm::TopoArc* arc)
{
    if (arc->getLayerID() == kRepairDataPolygonLayer)
        return true;
    // The list is flat, with the layer at even positions, hence the step of 2. With {1, 7, 2,
    // 100003} the loop reads 1, then 2, and returns true; 7 and 100003 are never compared.
    const auto& pairs = arc->getCommonFIDs();
    for (std::size_t i = 0; i < pairs.size(); i += 2)
        if (pairs[i] == kRepairDataPolygonLayer)
            return true;
    return false;
}

// 1: the arc's representative point strictly inside, 0 outside, -1 none.
int repairDataPointInside(const ArcSnapTest::GeosContext& geos, const GEOSPreparedGeometry* prepared,
                          const Algorithm::TopoArc* arc)
{
    // The owner frees the extracted point on both return paths.
    OwnedGeometry point(
        Algorithm::GeometryInteriorPointExtractor::extractGeometryDelegatePoint(arc->getLineString(), true));
    if (!point)
        return -1;
    const auto* p = static_cast<const Geometries::Point*>(point.get());
    GEOSGeometry* g = GEOSGeom_createPointFromXY_r(geos.handle(), p->getX(), p->getY());
    // Contains-properly is false for a point on the boundary, and GEOS returns 2 on an exception.
    // Both end up as 0 here, so 0 really means "not proven strictly inside".
    const int inside = GEOSPreparedContainsProperly_r(geos.handle(), prepared, g) == 1 ? 1 : 0;
    GEOSGeom_destroy_r(geos.handle(), g);
    return inside;
}

TEST(SkeletonRepairRealData, ClipRepairOnSimplifiedWaterwayBuffers)
{
    const RepairDataSet& data = repairDataShared();
    if (!data.present)
        GTEST_SKIP() << "no Liechtenstein waterways";
    ArcSnapTest::GeosContext geos;
    GEOSContextHandle_t h = geos.handle();
    // One repair object serves all buffers. The tolerances are set once, while reset() runs before
    // each new polygon so that lines of the previous buffer don't mix in.
    SkeletonLineClipRepair repair;
    repair.setFuzzyTolerance(1e-6);
    repair.setIntersectionEpsilon(1e-10);
    std::size_t processed = 0;
    std::size_t reported = 0;
    for (std::size_t b = 0; b < data.buffers.size(); ++b) {
        OwnedGeometry simple =
            repairDataSimplified(geos, static_cast<const Geometries::Polygon*>(data.buffers[b].get()), kRepairDataSimplify);
        if (!simple)
            continue;
        const auto* polygon = static_cast<const Geometries::Polygon*>(simple.get());
        const std::vector<int> inside = repairDataLinesIn(geos, data, polygon);
        repair.reset();
        // The offset keeps polygon IDs apart from line IDs, which are plain indices into
        // data.lines: buffer 3 becomes 100003. This holds while there are fewer than 100000 lines.
        repair.setSourcePolygon(polygon, kRepairDataPolygonLayer, static_cast<int>(b) + 100000);
        // Collects every ID handed to the repair, so that an arc carrying an ID from nowhere is
        // caught below.
        std::set<int> ids{static_cast<int>(b) + 100000};
        for (int i : inside) {
            repair.addSkeletonLine(static_cast<const Geometries::LineString*>(data.lines[i].get()),
                                   kRepairDataLineLayer, i);
            ids.insert(i);
        }
        // A buffer the repair declines is passed over, not counted as a failure; the check on
        // processed after the loop keeps the test from passing when all are declined.
        if (!repair.process())
            continue;
        ++processed;
        GEOSGeometry* area = geos.polygon(polygon);
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, area);
        const auto& remain = repair.getRemainOutArcs();
        const std::set<const Algorithm::TopoArc*> remainSet(remain.begin(), remain.end());
        reported += remain.size();
        for (Algorithm::TopoArc* arc : repair.getTopology()->getTopoArcs()) {
            if (!arc)
                continue;
            EXPECT_TRUE(ids.count(arc->getID())) << "buffer " << b;
            // Outline arcs lie on the boundary, where the strict inside check gives 0, so they
            // would fail the expectation for unreported arcs.
            if (repairDataArcIsOutline(arc))
                continue;
            // The check works both ways: a reported arc must not be inside, and an unreported one
            // must be. An arc without a representative point gives -1 and fails either branch.
            if (remainSet.count(arc))
                EXPECT_EQ(repairDataPointInside(geos, prepared, arc), 0) << "buffer " << b;
            else
                EXPECT_EQ(repairDataPointInside(geos, prepared, arc), 1) << "buffer " << b;
        }
        // The prepared geometry refers to area, so it has to be destroyed first.
        GEOSPreparedGeom_destroy_r(h, prepared);
        GEOSGeom_destroy_r(h, area);
    }
    EXPECT_GT(processed, 0u);
    std::printf("clip repair: %zu buffers repaired, %zu outside arcs reported\n", processed, reported);
}

// Counts free line ends strictly inside the polygon: nodes with a single spoke whose arc is
// neither closed nor part of the outline.
std::size_t repairDataDanglingInsideEnds(const ArcSnapTest::GeosContext& geos, const GEOSPreparedGeometry* prepared,
                                         Algorithm::Topology& topology)
{
    std::size_t count = 0;
    for (Algorithm::TopoNode* n : topology.getTopoNodes()) {
        if (!n || n->getArcSpokeSize() != 1)
            continue;
        const Algorithm::TopoArc* s = n->getSpoke(0);
        if (s->getStartNode() == s->getEndNode() || repairDataArcIsOutline(s))
            continue;
        GEOSGeometry* g = GEOSGeom_createPointFromXY_r(geos.handle(), n->getPoint().getX(), n->getPoint().getY());
        // The comparison adds 0 or 1. An end that touches the outline doesn't count, because
        // contains-properly rejects boundary points.
        count += GEOSPreparedContainsProperly_r(geos.handle(), prepared, g) == 1 &&
                 repairDataPointInside(geos, prepared, s) == 1;
        GEOSGeom_destroy_r(geos.handle(), g);
    }
    return count;
}

TEST(SkeletonRepairRealData, ExtendRepairClosesCutsInTheWaterways)
{
    const RepairDataSet& data = repairDataShared();
    if (!data.present)
        GTEST_SKIP() << "no Liechtenstein waterways";
    ArcSnapTest::GeosContext geos;
    GEOSContextHandle_t h = geos.handle();
    std::size_t before = 0;
    std::size_t after = 0;
    std::size_t results = 0;
    for (std::size_t b = 0; b < data.buffers.size(); ++b) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(data.buffers[b].get());
        const std::vector<int> inside = repairDataLinesIn(geos, data, polygon);
        GEOSGeometry* area = geos.polygon(polygon);
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, area);
        // Result lines may end on the outline, where rounding can put them slightly outside.
        // Widening by 1e-6, the same size as the fuzzy tolerance, absorbs that.
        GEOSGeometry* widened = GEOSBuffer_r(h, area, 1e-6, 8);
        const GEOSPreparedGeometry* cover = GEOSPrepare_r(h, widened);
        // Each mode gets a fresh repair with identical input, so the difference between the two
        // counts comes from the mode alone.
        for (unsigned char mode : {0, 7}) {
            SkeletonLineExtendRepair repair;
            repair.setFuzzyTolerance(1e-6);
            repair.setBufferLength(10.0);
            repair.setProcessMode(mode);
            repair.setSourcePolygon(polygon, kRepairDataPolygonLayer, 100000);
            for (int i : inside)
                for (const OwnedGeometry& piece :
                     repairDataCut(static_cast<const Geometries::LineString*>(data.lines[i].get()), 200.0, 4.0))
                    repair.addSkeletonLine(static_cast<const Geometries::LineString*>(piece.get()),
                                           kRepairDataLineLayer, i);
            if (!repair.process())
                continue;
            (mode == 0 ? before : after) += repairDataDanglingInsideEnds(geos, prepared, *repair.getTopology());
            // The baseline must add no lines; its only other use is the count in before.
            if (mode == 0) {
                EXPECT_EQ(repair.getResLineCount(), 0u);
                continue;
            }
            results += repair.getResLineCount();
            for (std::size_t r = 0; r < repair.getResLineCount(); ++r) {
                const Geometries::LineString* line = repair.getResLine(r);
                ASSERT_NE(line, nullptr);
                // A result is one straight segment, no longer than the buffer length of 10 set
                // above, plus a little slack for rounding.
                EXPECT_EQ(line->getPointsCount(), 2u) << "buffer " << b;
                EXPECT_LE(line->getLength(), 10.0 + 1e-9) << "buffer " << b;
                GEOSGeometry* g = geos.line(line);
                EXPECT_EQ(GEOSPreparedCovers_r(h, cover, g), 1) << "buffer " << b << " line " << r;
                GEOSGeom_destroy_r(h, g);
                EXPECT_EQ(repair.getResLineLayerID(r), kRepairDataLineLayer);
                // The cut pieces were added under the index of their source line, so a result must
                // name one of the lines chosen for this buffer.
                const int fid = repair.getResLineFID(r);
                EXPECT_TRUE(std::find(inside.begin(), inside.end(), fid) != inside.end()) << "buffer " << b;
            }
        }
        GEOSPreparedGeom_destroy_r(h, cover);
        GEOSGeom_destroy_r(h, widened);
        GEOSPreparedGeom_destroy_r(h, prepared);
        GEOSGeom_destroy_r(h, area);
    }
    // Without any result line the checks inside the loop would never have run.
    EXPECT_GT(results, 0u);
    // The totals over all buffers are compared, so a single buffer may keep its dangling ends.
    EXPECT_LT(after, before);
    std::printf("extend repair: %zu result lines, dangling inside ends %zu before, %zu after\n", results, before,
                after);
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
