// The branch passes of the skeleton extraction on the Liechtenstein land use,
// judged with GEOS. Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>

#include "../ArcSnap/ArcSnapGeos.h"
#include "SkeletonTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_EXTRACT_BRANCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEL_EXTRACT_BRANCH_SANITIZED 1
#endif

namespace Vel {
namespace RefineKernel {
namespace {

#if defined(VEL_EXTRACT_BRANCH_SANITIZED)
// The sanitizer build runs every third polygon of up to 1000 vertices.
const std::size_t kExtractBranchEvery = 3;
const std::size_t kExtractBranchVertices = 1000;
#else
const std::size_t kExtractBranchEvery = 1;
const std::size_t kExtractBranchVertices = ~std::size_t(0);
#endif

// Builds the topology of given lines as process does, without the passes.
class ExtractBranchRawTopology : public SkeletonLineExtract {
public:
    using SkeletonLineExtract::buildSkeletonLinesTopology;
};

std::vector<SkeletonTest::OwnedGeometry> extractBranchLandUse()
{
    std::vector<SkeletonTest::OwnedGeometry> out;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/landuse.shp"))
        return out;
    KernelTest::ShapeLayerReader landuse(folder, "landuse");
    std::size_t seen = 0;
    for (auto& entry : landuse.polygons()) {
        const auto* shell = static_cast<const Geometries::Polygon*>(entry.second.get())->getExteriorRing();
        if (!shell || shell->getPointsCount() > kExtractBranchVertices)
            continue;
        if (seen++ % kExtractBranchEvery == 0)
            out.emplace_back(entry.second.release());
    }
    return out;
}

std::size_t extractBranchFreeEnds(Algorithm::Topology* topology)
{
    std::size_t ends = 0;
    if (!topology)
        return ends;
    for (const Algorithm::TopoNode* node : topology->getTopoNodes())
        ends += node && node->getArcSpokeSize() == 1 ? 1 : 0;
    return ends;
}

bool extractBranchIsEnd(const Geometries::LineString* line, double x, double y)
{
    const Geometries::Point& a = line->getPoint(0);
    const Geometries::Point& b = line->getPoint(line->getPointsCount() - 1);
    return (std::abs(a.getX() - x) < 1e-6 && std::abs(a.getY() - y) < 1e-6)
           || (std::abs(b.getX() - x) < 1e-6 && std::abs(b.getY() - y) < 1e-6);
}

// Every line covered by the polygon (within 1e-6), lines meeting only at
// their end points.
void extractBranchExpectClean(const ArcSnapTest::GeosContext& geos, const Geometries::Geometry* polygon,
                              const Geometries::Geometry* result, std::size_t index)
{
    const auto lines = SkeletonTest::linesOf(result);
    GEOSContextHandle_t h = geos.handle();
    GEOSGeometry* area = geos.polygon(static_cast<const Geometries::Polygon*>(polygon));
    GEOSGeometry* widened = GEOSBuffer_r(h, area, 1e-6, 8);
    const GEOSPreparedGeometry* inside = GEOSPrepare_r(h, widened);
    std::vector<GEOSGeometry*> made;
    std::vector<Geometries::Envelope> boxes;
    for (const Geometries::LineString* line : lines) {
        made.push_back(geos.line(line));
        boxes.push_back(line->getEnvelope());
        EXPECT_EQ(GEOSPreparedCovers_r(h, inside, made.back()), 1) << "polygon " << index;
    }
    for (std::size_t i = 0; i < made.size(); ++i) {
        for (std::size_t j = i + 1; j < made.size(); ++j) {
            if (!boxes[i].intersect(boxes[j]) || GEOSIntersects_r(h, made[i], made[j]) != 1)
                continue;
            GEOSGeometry* meet = GEOSIntersection_r(h, made[i], made[j]);
            const int parts = GEOSGetNumGeometries_r(h, meet);
            for (int k = 0; k < parts; ++k) {
                const GEOSGeometry* part = GEOSGetGeometryN_r(h, meet, k);
                double x = 0;
                double y = 0;
                const bool point = GEOSGeomTypeId_r(h, part) == GEOS_POINT;
                if (point) {
                    GEOSGeomGetX_r(h, part, &x);
                    GEOSGeomGetY_r(h, part, &y);
                }
                EXPECT_TRUE(point && extractBranchIsEnd(lines[i], x, y) && extractBranchIsEnd(lines[j], x, y))
                    << "polygon " << index << " lines " << i << " and " << j;
            }
            GEOSGeom_destroy_r(h, meet);
        }
    }
    for (GEOSGeometry* g : made)
        GEOSGeom_destroy_r(h, g);
    GEOSPreparedGeom_destroy_r(h, inside);
    GEOSGeom_destroy_r(h, widened);
    GEOSGeom_destroy_r(h, area);
}

std::vector<SkeletonTest::LineCoordinates> extractBranchRun(const std::vector<SkeletonTest::OwnedGeometry>& polygons,
                                                            bool reverse, const ArcSnapTest::GeosContext* judge,
                                                            std::size_t* pruned)
{
    const std::size_t count = polygons.size();
    std::vector<SkeletonTest::LineCoordinates> out(count);
    SkeletonLineExtract extract;
    extract.setTShapeLength(20);
    extract.setCrossLength(10);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = reverse ? count - 1 - n : n;
        auto generate = SkeletonTest::triangulate(polygons[i].get());
        extract.setTriangleGenerate(generate.get());
        extract.setDelaunayTopology(generate->getDelaunayTopology());
        extract.process();
        out[i] = SkeletonTest::coordinatesOf(extract.getResultSkeletonLines());
        if (judge) {
            extractBranchExpectClean(*judge, polygons[i].get(), extract.getResultSkeletonLines(), i);
            Algorithm::Topology* topology = extract.getTopology();
            if (topology) {
                for (Algorithm::TopoNode* node : topology->getTopoNodes()) {
                    if (node && node->getArcSpokeSize() == 2) {
                        EXPECT_EQ(node->getSpoke(0), node->getSpoke(1)) << "polygon " << i;
                    }
                }
            }
            // The raw lines of the walk, noded the same way, have at least
            // as many free ends.
            ExtractBranchRawTopology raw;
            for (Geometries::Geometry* line : extract.getSourceSkeletonLines())
                raw.addSourceSkeletonLine(line, false);
            raw.buildSkeletonLinesTopology();
            const std::size_t rawEnds = extractBranchFreeEnds(raw.getTopology());
            const std::size_t ends = extractBranchFreeEnds(topology);
            EXPECT_LE(ends, rawEnds) << "polygon " << i;
            *pruned += rawEnds - std::min(ends, rawEnds);
        }
        extract.reset();
    }
    return out;
}

TEST(SkeletonExtractBranchRealData, LandUseLinesStayCleanAndLoseFreeEnds)
{
    const std::vector<SkeletonTest::OwnedGeometry> polygons = extractBranchLandUse();
    if (polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    ArcSnapTest::GeosContext geos;
    std::size_t pruned = 0;
    const auto forward = extractBranchRun(polygons, false, &geos, &pruned);
    // The passes do take branches away on real outlines.
    EXPECT_GT(pruned, 0u);
    std::size_t withLines = 0;
    for (const auto& lines : forward)
        withLines += lines.empty() ? 0 : 1;
    EXPECT_GT(withLines, polygons.size() / 2);
    const auto backward = extractBranchRun(polygons, true, nullptr, nullptr);
    for (std::size_t i = 0; i < polygons.size(); ++i)
        EXPECT_EQ(forward[i], backward[i]) << "polygon " << i;
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
