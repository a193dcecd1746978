// The polyline split of the Liechtenstein land use by its roads, beside
// GEOS: the unary union of the land-use boundaries and the roads,
// GEOSPolygonize, and the faces whose interior point lies in exactly one
// land-use polygon.

#ifdef VEL_TEST_HAVE_SHAPELIB_GEOS

#include <CartoKernel/split/PolylineSplitPolygon.h>

#include "support/ShapeLayerReader.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Polygon.h>

#include <geos_c.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::KernelTest;
using CartoKernel::PolylineSplitPolygon;

#if defined(__SANITIZE_ADDRESS__)
// A subset keeps the run short; GEOS answers on the same subset.
constexpr int kStride = 6;
#else
// Every feature is taken, which the fixed figures at the end of the test rely on.
constexpr int kStride = 1;
#endif

// Totals over the kept faces only. A count alone would miss a border in the wrong place, and an
// area alone would miss a piece cut once too often.
struct GeosFaces {
    std::size_t count = 0;
    double area = 0;
};

// Goes through WKB because the two libraries share no geometry type. The buffer comes from
// GeosBridge and goes back to it once GEOS has parsed it; the returned geometry is the caller's to
// destroy with the same handle.
GEOSGeometry* toGeos(GEOSContextHandle_t h, const Geometries::Geometry* geometry)
{
    std::size_t size = 0;
    unsigned char* wkb = GeosBridge::GeometryAlgo::geometryToWKB(geometry, size);
    GEOSGeometry* out = GEOSGeomFromWKB_buf_r(h, wkb, size);
    GeosBridge::GeometryAlgo::freeBuffer(wkb);
    return out;
}

GeosFaces geosFaces(const std::vector<OwnedGeometry>& sources, const std::vector<OwnedGeometry>& roads)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> polygons;
    std::vector<const GEOSPreparedGeometry*> prepared;
    std::vector<GEOSGeometry*> lines;
    for (const OwnedGeometry& source : sources) {
        polygons.push_back(toGeos(h, source.get()));
        // A prepared geometry refers to its polygon instead of copying it, so the polygon has to
        // outlive it.
        prepared.push_back(GEOSPrepare_r(h, polygons.back()));
        lines.push_back(GEOSBoundary_r(h, polygons.back()));
    }
    for (const OwnedGeometry& road : roads)
        lines.push_back(toGeos(h, road.get()));
    // The collection takes over the geometries in lines, so destroying it frees the boundaries and
    // roads too. The source polygons are not in it and are freed on their own.
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, lines.data(),
                                                    static_cast<unsigned>(lines.size()));
    // Polygonizing joins lines only at their end points. The union cuts them at each crossing and
    // merges shared stretches, without which a road crossing a field would not divide it.
    GEOSGeometry* noded = GEOSUnaryUnion_r(h, all);
    const GEOSGeometry* parts[] = {noded};
    GEOSGeometry* faces = GEOSPolygonize_r(h, parts, 1);
    GeosFaces out;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, faces); ++i) {
        const GEOSGeometry* face = GEOSGetGeometryN_r(h, faces, i);
        double area = 0;
        GEOSArea_r(h, face, &area);
        if (area == 0)
            continue;
        // One point can speak for the whole face: the source boundaries are among the lines, so
        // none of them runs through the inside of a face.
        GEOSGeometry* inside = GEOSPointOnSurface_r(h, face);
        int covering = 0;
        for (const GEOSPreparedGeometry* source : prepared)
            if (GEOSPreparedContains_r(h, source, inside) == 1)
                ++covering;
        GEOSGeom_destroy_r(h, inside);
        // Zero means a block closed by roads outside the land use or in a hole of it; two or more
        // means overlapping sources.
        if (covering == 1) {
            ++out.count;
            out.area += area;
        }
    }
    GEOSGeom_destroy_r(h, faces);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, all);
    // Prepared geometries go before the polygons they refer to, and the context goes last.
    for (std::size_t i = 0; i < prepared.size(); ++i) {
        GEOSPreparedGeom_destroy_r(h, prepared[i]);
        GEOSGeom_destroy_r(h, polygons[i]);
    }
    GEOS_finish_r(h);
    return out;
}

TEST(PolylineSplitPolygonRealData, LandUseCutByRoads)
{
    const std::string folder = sharedDataFolder("liechtenstein");
    if (!std::filesystem::exists(folder + "/landuse.shp"))
        GTEST_SKIP() << "no shared data";
    ShapeLayerReader landUse(folder, "landuse");
    ShapeLayerReader roadLayer(folder, "roads");
    ASSERT_TRUE(landUse.isOpen());
    ASSERT_TRUE(roadLayer.isOpen());
    std::vector<OwnedGeometry> sources;
    for (int i = 0; i < landUse.count(); i += kStride) {
        OwnedGeometry polygon = landUse.polygon(i);
        if (polygon != nullptr)
            sources.push_back(std::move(polygon));
    }
    std::vector<OwnedGeometry> roads;
    std::vector<OwnedGeometry> allRoads = roadLayer.lines();
    for (std::size_t i = 0; i < allRoads.size(); i += kStride)
        roads.push_back(std::move(allRoads[i]));

    PolylineSplitPolygon split;
    // With false the vectors keep ownership, as the GEOS side reads the same geometries
    // afterwards.
    for (std::size_t i = 0; i < sources.size(); ++i)
        split.addSourceGeometry(sources[i].get(), false, static_cast<int>(i), 0);
    for (const OwnedGeometry& road : roads)
        split.addSplitGeometry(road.get(), false);
    split.split();
    double area = 0;
    for (const Geometries::Geometry* piece : split.getResultGeos())
        area += static_cast<const Geometries::Polygon*>(piece)->getAera();

    const GeosFaces reference = geosFaces(sources, roads);
    EXPECT_EQ(reference.count, split.getResultGeos().size());
    // The tolerance is relative: for about 62e6 of area it allows roughly 0.06.
    EXPECT_NEAR(reference.area, area, 1e-9 * reference.area);
    // Fixed figures for the full data catch what the comparison cannot, such as a layer read
    // short, which would change both sides alike.
    if (kStride == 1) {
        EXPECT_EQ(1134u, split.getResultGeos().size());
        EXPECT_NEAR(62.17e6, area, 0.005e6);
    }
}

} // namespace

#endif
