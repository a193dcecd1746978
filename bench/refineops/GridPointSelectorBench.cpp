// The grid node selector (mission 181: 50 m square lattice, 25 m search
// square) over the Liechtenstein buildings' points tiled 100 times (about
// 372,000 points, in a GeoPackage), beside, in the same run, a plain
// baseline: OGR reading the same points into a GEOS STRtree and one nearest
// point query per node of the lattice, kept when it lies in the node's
// square. The selector's time includes writing what it keeps to a
// shapefile; the target is at most 1.5 times the baseline.

#include "../common/ScratchFolder.h"
#include "../common/TiledBuildingPoints.h"

#include <RefineOps/PointSelect/DataGridPointSelector.h>

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Spacing of the lattice in the layer's own units, and half of that spacing. Because 25 is exactly
// half of 50, the squares of neighbouring nodes meet without a gap, and a point midway between two
// nodes, 25 from both, passes the test of both. Changing one value without the other would open
// gaps or make the squares overlap.
constexpr double kNodeBenchGrid = 50.0;
constexpr double kNodeBenchHalf = 25.0;

// Prints the step with the library's last error text and aborts, so the stores are not released on
// this path. Being noreturn, it lets the callers use a pointer right after their null check.
[[noreturn]] void nodeBenchFail(const char* step)
{
    std::fprintf(stderr, "%s: %s\n", step, Vel::StoreCore::LastError::text().c_str());
    std::abort();
}

// Both benchmarks take their path from here, so they read the same points. They call it before
// their timing loop, which keeps the making of the file out of the measured time.
std::string nodeBenchPoints()
{
    return BenchBuildingPoints::tiledBuildingPoints(BenchScratch::scratchFolder("gridpointselect-bench"));
}

// Times the call to select() and leaves the rest of each iteration outside the clock: opening the
// points, creating the output, setting the parameters, counting and releasing.
void BM_GridPointSelector(benchmark::State& state)
{
    const std::string input = nodeBenchPoints();
    long kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The output path is the same in every iteration, so the folder is requested again before
        // the shapefile is created.
        const std::string folder =
            BenchScratch::freshFolder(BenchScratch::scratchFolder("gridpointselect-bench") + "/ours");
        // The text after the semicolon names the layer, the same "points" layer that the baseline
        // looks up by name.
        DataStore* source = static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, (input + ";points").c_str(), false, false, Vel::StoreCore::DatastoreType_Sqlite,
            Vel::StoreCore::Encoding_UTF8));
        if (source == nullptr)
            nodeBenchFail("opening the points");
        DataStore* output = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            source, (folder + "/kept.shp").c_str(), "kept", Vel::StoreCore::DatastoreType_SHP, true, false, nullptr);
        if (output == nullptr)
            nodeBenchFail("creating the output");
        auto* selector = Vel::RefineOps::DataGridPointSelector::create();
        selector->setGridXSize(kNodeBenchGrid);
        selector->setGridYSize(kNodeBenchGrid);
        selector->setWellShape(true);
        selector->setBufferWidth(kNodeBenchHalf);
        selector->addSourceLayer(source);
        selector->addOutputLayer(output);
        state.ResumeTiming();
        if (!selector->select())
            nodeBenchFail("selecting");
        state.PauseTiming();
        // The count has to be read before the output store is released below.
        kept = output->GetFeatureCount(true);
        // The selector was handed both store pointers, so it goes first and the stores after it.
        Vel::RefineOps::DataGridPointSelector::destroy(selector);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(output, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
        // The clock must be running again when the iteration ends, since the next one begins by
        // pausing it.
        state.ResumeTiming();
    }
    state.counters["kept"] = static_cast<double>(kept);
}

// Nothing is paused here: opening, reading, building the tree, the queries and the clean-up all
// count towards the time.
void BM_GeosNearestPerNode(benchmark::State& state)
{
    const std::string input = nodeBenchPoints();
    long kept = 0;
    for (auto _ : state) {
        GEOSContextHandle_t geos = GEOS_init_r();
        GDALDatasetH in = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayerByName(in, "points");
        OGREnvelope extent;
        // The lower left corner of this extent anchors the lattice, so node (0, 0) lies exactly on
        // it.
        OGR_L_GetExtent(layer, &extent, TRUE);
        std::vector<GEOSGeometry*> points;
        std::vector<long long> fids;
        OGR_L_ResetReading(layer);
        // The geometry belongs to the feature, so its coordinates are copied into a GEOS point
        // before the feature is destroyed. Features without a geometry are passed over.
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            if (OGRGeometryH g = OGR_F_GetGeometryRef(feature)) {
                points.push_back(GEOSGeom_createPointFromXY_r(geos, OGR_G_GetX(g, 0), OGR_G_GetY(g, 0)));
                fids.push_back(OGR_F_GetFID(feature));
            }
            OGR_F_Destroy(feature);
        }
        GDALClose(in);
        GEOSSTRtree* tree = GEOSSTRtree_create_r(geos, 10);
        // The point is given both as the geometry that supplies the envelope and as the stored
        // item, because the nearest query measures distances to items that are geometries
        // themselves. The tree keeps the pointers without owning them.
        for (std::size_t i = 0; i < points.size(); ++i)
            GEOSSTRtree_insert_r(geos, tree, points[i], points[i]);
        // Holds pointers, so a point picked by two nodes counts once, while two separate points at
        // the same coordinates count as two.
        std::set<const GEOSGeometry*> picked;
        // The extra one turns a number of intervals into a number of nodes. An extent 130 wide
        // gives ceil(2.6) + 1 = 4 columns at 0, 50, 100 and 150, and the last one's square, from
        // 125 on, takes in the far edge.
        const long long columns = static_cast<long long>(std::ceil((extent.MaxX - extent.MinX) / kNodeBenchGrid)) + 1;
        const long long rows = static_cast<long long>(std::ceil((extent.MaxY - extent.MinY) / kNodeBenchGrid)) + 1;
        for (long long r = 0; r < rows; ++r) {
            for (long long c = 0; c < columns; ++c) {
                const double x = extent.MinX + static_cast<double>(c) * kNodeBenchGrid;
                const double y = extent.MinY + static_cast<double>(r) * kNodeBenchGrid;
                GEOSGeometry* node = GEOSGeom_createPointFromXY_r(geos, x, y);
                // Null when the tree is empty, in which case the node picks nothing.
                const GEOSGeometry* item = GEOSSTRtree_nearest_r(geos, tree, node);
                GEOSGeom_destroy_r(geos, node);
                if (item == nullptr)
                    continue;
                double px = 0.0;
                double py = 0.0;
                GEOSGeomGetX_r(geos, item, &px);
                GEOSGeomGetY_r(geos, item, &py);
                // The test is on a square, not a radius: an offset of (24, 24) passes although it
                // is about 33.9 away, while (26, 0) fails at a distance of 26.
                if (std::fabs(px - x) <= kNodeBenchHalf && std::fabs(py - y) <= kNodeBenchHalf)
                    picked.insert(item);
            }
        }
        kept = static_cast<long>(picked.size());
        // The tree refers to the points, so it is destroyed before them, and the context that all
        // of these calls use is finished last.
        GEOSSTRtree_destroy_r(geos, tree);
        for (GEOSGeometry* point : points)
            GEOSGeom_destroy_r(geos, point);
        GEOS_finish_r(geos);
        // The ids are collected but not used for the result; this keeps the compiler from dropping
        // that work.
        benchmark::DoNotOptimize(fids.data());
    }
    state.counters["kept"] = static_cast<double>(kept);
}

} // namespace

// One fixed iteration for both sides, so the time and the "kept" counter come from a single pass.
BENCHMARK(BM_GridPointSelector)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosNearestPerNode)->Unit(benchmark::kMillisecond)->Iterations(1);

// The drivers have to be registered before any benchmark runs, since the baseline opens its input
// through GDAL directly.
int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
