// The line topology operators of CartoOps over the Liechtenstein roads
// tiled 16 times (shifted copies), shapefile to shapefile: the roads linked
// by name (topology build, same-layer linking, writing), beside GEOS
// merging the lines of each name (GEOSLineMerge) after an OGR read, and
// 50,000 points spread over the tiles extended to the nearest road, beside
// GEOS finding each point's nearest road through an STRtree and its nearest
// points, in the same run. Targets: at most 1.5 times GEOS for each.
// Counters: features written, extensions made.

#include <CartoOps/topology/DataPointExtendToLine.h>
#include <CartoOps/topology/DataTopologyLinkLine/DataTopologyLinkLine.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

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
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

constexpr int kLineBenchTiles = 16;
constexpr int kLineBenchPoints = 50000;

std::string lineBenchScratch()
{
    return BenchScratch::scratchFolder("line-topology-bench");
}

// The lambda runs on the first call alone, and later calls return the stored path. It also
// registers the GDAL drivers, so a benchmark has to ask for this path before it opens anything
// through GDAL, as all four here do.
std::string lineBenchRoads()
{
    static const std::string path = [] {
        GDALAllRegister();
        return BenchTiles::tiledShapefile(lineBenchScratch(), "roads", kLineBenchTiles,
                                          BenchTiles::liechtensteinWidth("roads"));
    }();
    return path;
}

// The points, spread evenly at random over the tiled roads' extent with a
// fixed seed, written once.
std::string lineBenchPoints()
{
    static const std::string path = [] {
        const std::string roads = lineBenchRoads();
        GDALDatasetH in = GDALOpenEx(roads.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGREnvelope extent;
        // The last argument makes OGR compute the extent if it is not at hand. A failed open stops
        // the test before the layer is touched.
        if (in == nullptr || OGR_L_GetExtent(GDALDatasetGetLayer(in, 0), &extent, 1) != OGRERR_NONE)
            std::abort();
        GDALClose(in);
        const std::string out = lineBenchScratch() + "/points.shp";
        // Clears what an earlier run left, so that the driver creates the points afresh.
        BenchShapefiles::removeShapefile(out);
        GDALDatasetH dataset =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), out.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        // No spatial reference is attached; the coordinates are simply in the units of the roads'
        // extent.
        OGRLayerH layer = GDALDatasetCreateLayer(dataset, "points", nullptr, wkbPoint, nullptr);
        // The seed fixes the generator's numbers, but not how the distributions turn them into
        // coordinates, nor which of x and y draws first in the call below. The points therefore
        // repeat for one toolchain and may differ with another.
        std::mt19937 random(297);
        std::uniform_real_distribution<double> x(extent.MinX, extent.MaxX);
        std::uniform_real_distribution<double> y(extent.MinY, extent.MaxY);
        for (int i = 0; i < kLineBenchPoints; ++i) {
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            OGRGeometryH point = OGR_G_CreateGeometry(wkbPoint);
            OGR_G_SetPoint_2D(point, 0, x(random), y(random));
            // The feature takes over the point, so destroying the feature frees both and the point
            // must not be destroyed by itself.
            OGR_F_SetGeometryDirectly(feature, point);
            if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(feature);
        }
        // The file has to be closed before its path is handed out, since the benchmarks open it
        // anew.
        GDALClose(dataset);
        return out;
    }();
    return path;
}

// The whole round is timed: opening the roads, creating the result, linking, counting and
// releasing. The GEOS counterpart likewise opens and reads the roads within its rounds, but writes
// no file.
void BM_LinkRoadsByName(benchmark::State& state)
{
    const std::string roadsPath = lineBenchRoads();
    double written = 0;
    for (auto _ : state) {
        DataStore* roads = BenchShapefiles::openStore(roadsPath);
        DataStore* result = BenchShapefiles::createLike(roads, lineBenchScratch() + "/linked.shp");
        if (roads == nullptr || result == nullptr)
            std::abort();
        {
            // The enclosing block ends the operator before the stores it was given are released
            // below.
            Vel::CartoKernel::DataTopologyLinkLine op;
            op.addSourceDataStore(roads);
            op.addOutputDataStore(result);
            op.addNameField("name");
            op.setFuzzyTolerance(0.001);
            // A failed link stops the whole program, so no time is reported for a run that did not
            // do its work.
            if (!op.linkLine())
                std::abort();
        }
        // The count needs the result store open, so it comes before the release.
        written = static_cast<double>(result->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
        BenchShapefiles::release(result);
        BenchShapefiles::release(roads);
    }
    state.counters["written"] = written;
}

// The roads are first grouped by name, then each group is merged in one call. Roads without a name
// share the empty key and are merged with each other as one group.
void BM_GeosLineMergeByName(benchmark::State& state)
{
    const std::string roadsPath = lineBenchRoads();
    double written = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        GDALDatasetH in = GDALOpenEx(roadsPath.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        const int nameField = OGR_FD_GetFieldIndex(OGR_L_GetLayerDefn(layer), "name");
        std::map<std::string, std::vector<GEOSGeometry*>> byName;
        // One buffer serves all conversions, so its memory can be reused from road to road.
        std::vector<unsigned char> wkb;
        OGR_L_ResetReading(layer);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            // Features without a geometry are left out.
            if (OGRGeometryH geometry = OGR_F_GetGeometryRef(feature))
                byName[OGR_F_GetFieldAsString(feature, nameField)].push_back(BenchOgrGeos::fromOgr(h, geometry, wkb));
            OGR_F_Destroy(feature);
        }
        // The grouped GEOS geometries are used after this point, so they must not depend on the
        // open data set.
        GDALClose(in);
        // Started again each round, so the counter holds the figure of one round, not a sum.
        written = 0;
        for (auto& entry : byName) {
            // The collection takes over the geometries, though not the vector's array. Destroying
            // lines therefore frees the roads as well, and the pointers left in byName must not be
            // used or freed after that.
            GEOSGeometry* lines = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, entry.second.data(),
                                                              static_cast<unsigned>(entry.second.size()));
            GEOSGeometry* merged = GEOSLineMerge_r(h, lines);
            // Counts the lines left after merging. For one name with roads A to B, B to C and D to
            // E, the first two join at B and the third stays apart, which adds 2. A failed merge
            // adds 0.
            written += merged != nullptr ? GEOSGetNumGeometries_r(h, merged) : 0;
            GEOSGeom_destroy_r(h, merged);
            GEOSGeom_destroy_r(h, lines);
        }
        GEOS_finish_r(h);
    }
    state.counters["written"] = written;
}

void BM_ExtendPointsToRoads(benchmark::State& state)
{
    // Both paths are fetched before the loop, so tiling the roads and generating the points stay
    // out of the measured time.
    const std::string roadsPath = lineBenchRoads();
    const std::string pointsPath = lineBenchPoints();
    double extensions = 0;
    for (auto _ : state) {
        DataStore* roads = BenchShapefiles::openStore(roadsPath);
        DataStore* points = BenchShapefiles::openStore(pointsPath);
        // The result is modelled on the roads, not the points, because the operator writes lines
        // into it.
        DataStore* result = BenchShapefiles::createLike(roads, lineBenchScratch() + "/extended.shp");
        if (roads == nullptr || points == nullptr || result == nullptr)
            std::abort();
        {
            Vel::CartoKernel::DataPointExtendToLine op;
            op.addSrcPointDataStore(points);
            op.addRestrictDataStore(roads);
            op.addResLineDataStore(result);
            op.setFuzzyTolerance(0.001);
            if (!op.process())
                std::abort();
            // Read inside the block, while the operator still exists.
            extensions = static_cast<double>(op.getExtensionCount());
        }
        BenchShapefiles::release(result);
        BenchShapefiles::release(points);
        BenchShapefiles::release(roads);
    }
    state.counters["extensions"] = extensions;
}

// Reading both layers, building the tree and the searches are all timed. The point pairs are
// counted and dropped; nothing is written.
void BM_GeosNearestPoints(benchmark::State& state)
{
    const std::string roadsPath = lineBenchRoads();
    const std::string pointsPath = lineBenchPoints();
    double extensions = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        std::vector<GEOSGeometry*> roads = BenchOgrGeos::readGeometries(h, roadsPath);
        std::vector<GEOSGeometry*> points = BenchOgrGeos::readGeometries(h, pointsPath);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        // Each road goes in as its own item, because the nearest search below measures distances
        // on the items themselves and hands one back. The tree keeps bare pointers, so the roads
        // must stay alive as long as it does.
        for (GEOSGeometry* road : roads)
            GEOSSTRtree_insert_r(h, tree, road, road);
        extensions = 0;
        for (GEOSGeometry* point : points) {
            // Null comes back if the tree holds no roads; such a point is not counted.
            const GEOSGeometry* nearest = GEOSSTRtree_nearest_r(h, tree, point);
            if (nearest == nullptr)
                continue;
            // The pair holds the closest position on each geometry, the point's first. For a point
            // at (0, 5) and a road from (-10, 0) to (10, 0) it is (0, 5) and (0, 0), the ends of
            // the extension line.
            GEOSCoordSequence* pair = GEOSNearestPoints_r(h, point, nearest);
            extensions += pair != nullptr ? 1 : 0;
            GEOSCoordSeq_destroy_r(h, pair);
        }
        // The tree goes before the roads it points to, and the context last, since the other calls
        // need it.
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* geometry : roads)
            GEOSGeom_destroy_r(h, geometry);
        for (GEOSGeometry* geometry : points)
            GEOSGeom_destroy_r(h, geometry);
        GEOS_finish_r(h);
    }
    state.counters["extensions"] = extensions;
}

} // namespace

// One round each, so every figure is a single measurement and not an average. Each operator is
// followed directly by its GEOS counterpart.
BENCHMARK(BM_LinkRoadsByName)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosLineMergeByName)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExtendPointsToRoads)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosNearestPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
