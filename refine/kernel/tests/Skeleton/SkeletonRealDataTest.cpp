// Skeleton lines of the Liechtenstein land use and of its waterways
// buffered by 10 m, judged with GEOS. Built only with shapelib and GEOS.
#if defined(VEL_TEST_HAVE_SHAPELIB) && defined(VEL_TEST_HAVE_GEOS)

#include <RefineKernel/Skeleton/SkeletonLineExtract.h>
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "../ArcSnap/ArcSnapGeos.h"
#include "SkeletonTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_SKELETON_REAL_DATA_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEL_SKELETON_REAL_DATA_SANITIZED 1
#endif

namespace Vel {
namespace RefineKernel {
namespace {

#if defined(VEL_SKELETON_REAL_DATA_SANITIZED)
// The sanitizer build runs every third polygon of up to 1000 vertices.
const std::size_t kPolygonEvery = 3;
const std::size_t kPolygonVertices = 1000;
#else
const std::size_t kPolygonEvery = 1;
const std::size_t kPolygonVertices = ~std::size_t(0);
#endif

bool takePolygon(const Geometries::Geometry* polygon, std::size_t& seen)
{
    const auto* shell = static_cast<const Geometries::Polygon*>(polygon)->getExteriorRing();
    if (!shell || shell->getPointsCount() > kPolygonVertices)
        return false;
    return seen++ % kPolygonEvery == 0;
}

using SkeletonTest::LineCoordinates;
using SkeletonTest::coordinatesOf;

struct SkeletonPolygons {
    std::vector<SkeletonTest::OwnedGeometry> polygons;
};

// The land-use polygons, then the parts of the waterways united and
// buffered by 10 m; empty when the data is absent.
SkeletonPolygons loadPolygons()
{
    SkeletonPolygons out;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/landuse.shp") || !std::filesystem::exists(folder + "/waterways.shp"))
        return out;
    KernelTest::ShapeLayerReader landuse(folder, "landuse");
    std::size_t seen = 0;
    for (auto& entry : landuse.polygons()) {
        if (takePolygon(entry.second.get(), seen))
            out.polygons.emplace_back(entry.second.release());
    }
    KernelTest::ShapeLayerReader waterways(folder, "waterways");
    Geometries::GeoVectorT<Geometries::Geometry*> lines;
    for (auto& line : waterways.lines())
        lines.push_back(line.release());
    SkeletonTest::OwnedGeometry collection(Geometries::GeometryFactory::createGeometryCollection(lines, true));
    SkeletonTest::OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(collection.get()));
    SkeletonTest::OwnedGeometry buffered(GeosBridge::GeometryAlgo::buffer(united.get(), 10.0));
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getPureGeometry(buffered.get(), Geometries::GeometryType_Polygon, parts);
    for (const Geometries::Geometry* part : parts) {
        if (takePolygon(part, seen))
            out.polygons.emplace_back(part->clone());
    }
    return out;
}

bool isEndOf(const Geometries::LineString* line, double x, double y)
{
    const Geometries::Point& a = line->getPoint(0);
    const Geometries::Point& b = line->getPoint(line->getPointsCount() - 1);
    return (std::abs(a.getX() - x) < 1e-6 && std::abs(a.getY() - y) < 1e-6)
           || (std::abs(b.getX() - x) < 1e-6 && std::abs(b.getY() - y) < 1e-6);
}

// Every line inside the polygon (within 1e-6) and lines meeting only at
// their end points.
void expectCleanLines(const ArcSnapTest::GeosContext& geos, const Geometries::Geometry* polygon,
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
                EXPECT_TRUE(point && isEndOf(lines[i], x, y) && isEndOf(lines[j], x, y))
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

// No node with two spokes but where a closed arc meets itself.
void expectNoPseudoNodes(Algorithm::Topology* topology, std::size_t index)
{
    if (!topology)
        return;
    for (Algorithm::TopoNode* node : topology->getTopoNodes()) {
        if (!node || node->getArcSpokes().size() != 2)
            continue;
        EXPECT_EQ(node->getArcSpokes()[0], node->getArcSpokes()[1]) << "polygon " << index;
    }
}

struct RunResults {
    std::vector<LineCoordinates> extracted;
    std::vector<LineCoordinates> optimised;
};

RunResults runAll(const SkeletonPolygons& data, bool reverse, const ArcSnapTest::GeosContext* judge)
{
    RunResults out;
    const std::size_t count = data.polygons.size();
    out.extracted.resize(count);
    out.optimised.resize(count);
    SkeletonLineExtract extract;
    SkeletonLinesOptimize optimize;
    optimize.setIsOptimizeDelaunay(false);
    for (std::size_t n = 0; n < count; ++n) {
        const std::size_t i = reverse ? count - 1 - n : n;
        const Geometries::Geometry* polygon = data.polygons[i].get();
        {
            auto generate = SkeletonTest::triangulate(polygon);
            extract.setTriangleGenerate(generate.get());
            extract.setDelaunayTopology(generate->getDelaunayTopology());
            extract.process();
            out.extracted[i] = coordinatesOf(extract.getResultSkeletonLines());
            if (judge) {
                expectCleanLines(*judge, polygon, extract.getResultSkeletonLines(), i);
                expectNoPseudoNodes(extract.getTopology(), i);
            }
            extract.reset();
        }
        {
            auto generate = SkeletonTest::triangulate(polygon);
            optimize.setTriangleGenerate(generate.get());
            optimize.setDelaunayTopology(generate->getDelaunayTopology());
            optimize.dealOptimizeSkeletonLines();
            out.optimised[i] = coordinatesOf(optimize.getResultSkeletonLines());
            if (judge)
                expectCleanLines(*judge, polygon, optimize.getResultSkeletonLines(), i);
            optimize.reset();
        }
    }
    return out;
}

TEST(SkeletonRealData, LandUseAndBufferedWaterwaysGiveCleanRepeatableLines)
{
    const SkeletonPolygons data = loadPolygons();
    if (data.polygons.empty())
        GTEST_SKIP() << "the Liechtenstein data is absent";
    ArcSnapTest::GeosContext geos;
    const RunResults forward = runAll(data, false, &geos);
    std::size_t withLines = 0;
    for (const LineCoordinates& lines : forward.extracted)
        withLines += lines.empty() ? 0 : 1;
    EXPECT_GT(withLines, data.polygons.size() / 2);
    const RunResults backward = runAll(data, true, nullptr);
    for (std::size_t i = 0; i < data.polygons.size(); ++i) {
        EXPECT_EQ(forward.extracted[i], backward.extracted[i]) << "polygon " << i;
        EXPECT_EQ(forward.optimised[i], backward.optimised[i]) << "polygon " << i;
    }
}

} // namespace
} // namespace RefineKernel
} // namespace Vel

#endif
