#pragma once

// The Liechtenstein polygons the skeleton real-data tests run on (the land
// use, and the waterways united and buffered by 10 m) and the GEOS check
// that skeleton lines lie inside their polygon and meet only at their ends.
// For tests built with shapelib and GEOS only.

#include "../ArcSnap/ArcSnapGeos.h"
#include "SkeletonTestSupport.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/geom/GeometryUtil.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEL_SKELETON_DATA_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VEL_SKELETON_DATA_SANITIZED 1
#endif

namespace Vel {
namespace RefineKernel {
namespace SkeletonTest {

// The sanitizer build runs every third polygon of up to 1000 vertices.
inline constexpr std::size_t kSanitizedDataPolygonEvery = 3;
inline constexpr std::size_t kSanitizedDataPolygonVertices = 1000;
#if defined(VEL_SKELETON_DATA_SANITIZED)
inline constexpr std::size_t kDataPolygonEvery = kSanitizedDataPolygonEvery;
inline constexpr std::size_t kDataPolygonVertices = kSanitizedDataPolygonVertices;
#else
inline constexpr std::size_t kDataPolygonEvery = 1;
inline constexpr std::size_t kDataPolygonVertices = ~std::size_t(0);
#endif

// Whether the polygon is every `every`-th of those of at most `vertices`
// shell vertices; counts it in `seen` when its size qualifies.
inline bool takeEveryPolygon(const Geometries::Geometry* polygon, std::size_t& seen, std::size_t every,
                             std::size_t vertices)
{
    const auto* shell = static_cast<const Geometries::Polygon*>(polygon)->getExteriorRing();
    if (!shell || shell->getPointsCount() > vertices)
        return false;
    return seen++ % every == 0;
}

// Whether the polygon is one the run takes; counts it in `seen` when its
// size qualifies.
inline bool takeDataPolygon(const Geometries::Geometry* polygon, std::size_t& seen)
{
    return takeEveryPolygon(polygon, seen, kDataPolygonEvery, kDataPolygonVertices);
}

// Whether the sanitizer build takes the polygon, told in every build (a
// result recorded on those polygons is then checked alike in both).
inline bool takenBySanitizedRun(const Geometries::Geometry* polygon, std::size_t& seen)
{
    return takeEveryPolygon(polygon, seen, kSanitizedDataPolygonEvery, kSanitizedDataPolygonVertices);
}

// The land-use polygons the run takes, then (with `withWaterways`) the
// parts of the waterways united and buffered by 10 m; empty when the data
// is absent.
inline std::vector<OwnedGeometry> loadDataPolygons(bool withWaterways)
{
    std::vector<OwnedGeometry> out;
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/landuse.shp")
        || (withWaterways && !std::filesystem::exists(folder + "/waterways.shp")))
        return out;
    KernelTest::ShapeLayerReader landuse(folder, "landuse");
    std::size_t seen = 0;
    for (auto& entry : landuse.polygons()) {
        if (takeDataPolygon(entry.second.get(), seen))
            out.emplace_back(entry.second.release());
    }
    if (!withWaterways)
        return out;
    KernelTest::ShapeLayerReader waterways(folder, "waterways");
    Geometries::GeoVectorT<Geometries::Geometry*> lines;
    for (auto& line : waterways.lines())
        lines.push_back(line.release());
    OwnedGeometry collection(Geometries::GeometryFactory::createGeometryCollection(lines, true));
    OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(collection.get()));
    OwnedGeometry buffered(GeosBridge::GeometryAlgo::buffer(united.get(), 10.0));
    Geometries::GeoVectorT<const Geometries::Geometry*> parts;
    Algorithm::GeometryUtil::getPureGeometry(buffered.get(), Geometries::GeometryType_Polygon, parts);
    for (const Geometries::Geometry* part : parts) {
        if (takeDataPolygon(part, seen))
            out.emplace_back(part->clone());
    }
    return out;
}

inline bool isDataLineEnd(const Geometries::LineString* line, double x, double y)
{
    const Geometries::Point& a = line->getPoint(0);
    const Geometries::Point& b = line->getPoint(line->getPointsCount() - 1);
    return (std::abs(a.getX() - x) < 1e-6 && std::abs(a.getY() - y) < 1e-6)
           || (std::abs(b.getX() - x) < 1e-6 && std::abs(b.getY() - y) < 1e-6);
}

// Every line covered by the polygon (within 1e-6), lines meeting only at
// their end points.
inline void expectCleanDataLines(const ArcSnapTest::GeosContext& geos, const Geometries::Geometry* polygon,
                                 const Geometries::Geometry* result, std::size_t index)
{
    const auto lines = linesOf(result);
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
                EXPECT_TRUE(point && isDataLineEnd(lines[i], x, y) && isDataLineEnd(lines[j], x, y))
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

} // namespace SkeletonTest
} // namespace RefineKernel
} // namespace Vel
