// The road outline repair of CartoOps (outline sources only, no outline
// layers) over 4 m buffers of the Liechtenstein roads tiled 37 times (over
// 100,000 polygons), shapefile to shapefile, beside GEOS uniting the same
// polygons (GEOSUnaryUnion) and taking the boundary of the union
// (GEOSBoundary: the outline without seams), in the same run. Target: at
// most 2 times the GEOS run. Counters: lines written, boundary length.
// VEL_ROADSURFACE_BENCH_TILES sets another tile count.

#include <CartoOps/roadsurface/RoadOutlineRepair.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// The count is read with atoi, so an unset variable, "abc", "0" and "-3" all fall back to 37,
// while "5" gives 5. It is looked up afresh on every call, both when the tiles are written and
// when the polygon counter is worked out.
int roadSurfaceBenchTiles()
{
    const char* text = std::getenv("VEL_ROADSURFACE_BENCH_TILES");
    return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 37;
}

std::string roadSurfaceBenchScratch()
{
    return BenchScratch::scratchFolder("roadsurface-bench");
}

// The buffered roads, tiled east by the roads' width; made once.
std::string roadSurfaceBenchPolygons()
{
    // The initializer of this static runs once per process, so both benchmarks read the same file.
    // They call this function ahead of their timed loops, which keeps buffering and tiling out of
    // the figures.
    static const std::string path = [] {
        // Drivers must be registered before GDALOpenEx and GDALGetDriverByName below can find the
        // shapefile driver.
        GDALAllRegister();
        const std::string folder = roadSurfaceBenchScratch();
        const std::string buffered = folder + "/buffered.shp";
        // A file left by an earlier run has to go first, because ogr2ogr does not write over an
        // existing layer unless told to.
        BenchShapefiles::removeShapefile(buffered);
        // ST_Buffer exists only in the SQLite dialect, hence the -dialect switch. A distance of 4
        // on each side turns a centre line into a polygon 8 wide.
        const std::string command = "ogr2ogr -dialect sqlite -sql \"SELECT ST_Buffer(geometry, 4) AS geometry, osm_id "
                                    "FROM roads\" '"
            + buffered + "' '" + VEL_SHARED_DATA_DIR + "/liechtenstein/roads.shp'";
        if (std::system(command.c_str()) != 0)
            std::abort();
        const double width = BenchTiles::liechtensteinWidth("roads");
        const std::string tiled = folder + "/polygons.shp";
        BenchShapefiles::removeShapefile(tiled);
        GDALDatasetH in = GDALOpenEx(buffered.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        if (in == nullptr)
            std::abort();
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        GDALDatasetH out =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), tiled.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH to = BenchOgrGeos::createLayerLike(out, "polygons", wkbPolygon, layer, OGR_L_GetSpatialRef(layer));
        for (int tile = 0; tile < roadSurfaceBenchTiles(); ++tile) {
            // The pass for the previous tile left the read cursor at the end. Without the rewind,
            // later tiles would find no features.
            OGR_L_ResetReading(layer);
            while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
                OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(to));
                // The copy has its own geometry, so the shift below leaves the source feature
                // alone. TRUE lets the copy go ahead where fields do not match. Tile 0 stays in
                // place and tile 2 moves by twice the width.
                OGR_F_SetFrom(copy, feature, TRUE);
                if (OGRGeometryH g = OGR_F_GetGeometryRef(copy))
                    BenchTiles::shiftGeometry(g, tile * width);
                if (OGR_L_CreateFeature(to, copy) != OGRERR_NONE)
                    std::abort();
                // Creating a feature in a layer does not hand it over, so the copy and the feature
                // read are both freed here, once per polygon and tile.
                OGR_F_Destroy(copy);
                OGR_F_Destroy(feature);
            }
        }
        // Closing flushes the shapefile to disk. It must happen before the path is returned, since
        // the callers open the file by that path at once.
        GDALClose(out);
        GDALClose(in);
        return tiled;
    }();
    return path;
}

// Times the whole way from file to file: opening the polygons, creating the output store, the
// repair, counting the lines and releasing both stores.
void BM_RoadOutlineRepair(benchmark::State& state)
{
    const std::string polygonsPath = roadSurfaceBenchPolygons();
    double written = 0;
    for (auto _ : state) {
        DataStore* polygons = BenchShapefiles::openStore(polygonsPath);
        const std::string outPath = roadSurfaceBenchScratch() + "/outline.shp";
        BenchShapefiles::removeShapefile(outPath);
        DataStore* result = nullptr;
        if (polygons != nullptr) {
            // The schema is cloned so that the change to a line type does not reach the schema of
            // the open polygon store. The clone is freed at the end of this block.
            std::unique_ptr<Vel::StoreCore::FeatureSchema> lines(polygons->GetFeatureSchema()->Clone());
            lines->SetGeomType(Vel::Geometries::GeometryType_LineString);
            result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
                Vel::StoreCore::DatastoreType_SHP, outPath.c_str(), "outline", lines.get(), "",
                Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
        }
        // A failed open leaves result null as well, so this one check covers both stores. Aborting
        // keeps a failed set-up from being reported as a fast run.
        if (polygons == nullptr || result == nullptr)
            std::abort();
        Vel::CartoKernel::RoadOutlineRepair op;
        op.addRoadPolygonData(polygons, true);
        if (!op.outputRoadOutlineData(result))
            std::abort();
        written = static_cast<double>(
            result->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
        BenchShapefiles::release(result);
        BenchShapefiles::release(polygons);
    }
    // Worked out from the tile count, not counted from the file: 2751 polygons per tile, so 37
    // tiles give 101,787.
    state.counters["polygons"] = 2751.0 * roadSurfaceBenchTiles();
    state.counters["written"] = written;
}

// Reading the shapefile is timed here too, as in the repair benchmark, but the boundary is only
// measured and not written to disk.
void BM_GeosUnionBoundary(benchmark::State& state)
{
    const std::string polygonsPath = roadSurfaceBenchPolygons();
    double length = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        std::vector<GEOSGeometry*> polygons = BenchOgrGeos::readGeometries(h, polygonsPath);
        // The collection takes over the geometries, so destroying it later frees them, and the
        // pointers in the vector must not be destroyed separately. A general collection can hold
        // polygons and multi-polygons side by side.
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, polygons.data(),
                                                        static_cast<unsigned>(polygons.size()));
        GEOSGeometry* united = GEOSUnaryUnion_r(h, all);
        // A failed union passes on as a null boundary, so the check below catches a failure of
        // either step.
        GEOSGeometry* boundary = united != nullptr ? GEOSBoundary_r(h, united) : nullptr;
        if (boundary == nullptr)
            std::abort();
        GEOSLength_r(h, boundary, &length);
        // The geometries belong to this context and must be destroyed before GEOS_finish_r ends
        // it.
        GEOSGeom_destroy_r(h, boundary);
        GEOSGeom_destroy_r(h, united);
        GEOSGeom_destroy_r(h, all);
        GEOS_finish_r(h);
    }
    state.counters["length"] = length;
}

} // namespace

// One iteration each, so every reported time is a single full run and not an average.
BENCHMARK(BM_RoadOutlineRepair)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosUnionBoundary)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
