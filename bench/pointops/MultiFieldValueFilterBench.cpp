// The ranked thinning beside GEOS doing the same job, on the same shapefile
// in the same run, alternating:
//
// - Thin_Ours: MultiFieldValueFilter over open stores, ranked by
//   "VymeraParc" then "DruhPozemk", 20 m buffer, into a new shapefile made
//   after the source (created and released inside the timing).
// - Thin_Geos: the features read with OGR, sorted stably by the two fields,
//   each buffered by GEOS and kept when GEOSIntersects finds no kept buffer
//   among the candidates of a grid of kept buffers (a GEOS STRtree takes
//   no inserts once queried), the kept ones written with OGR.
// Layer: the Czech parcels tiled 16 times.

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"
#include "../common/TiledShapefile.h"

#include <CartoOps/field/MultiFieldValueFilter.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kThinTiles = 16;
// Both runs use this radius. In the GEOS run two buffers of 20 meet once their parcels lie within
// about 40 of each other, so the spacing kept is twice this number.
constexpr double kThinBuffer = 20.0;

BenchScratch::Folder& thinFolder()
{
    // The folder is made on the first call and shared by both benchmarks. Both ask for it before
    // they open a dataset, which puts GDALAllRegister ahead of any GDALOpenEx here.
    static BenchScratch::Folder instance("rankthin-bench");
    GDALAllRegister();
    return instance;
}

const std::string& thinSource()
{
    // Tiled on the first call only, and both benchmarks call this ahead of their timing loop, so
    // the tiling is not measured.
    static const std::string path =
        BenchTiles::tiledDataShapefile(thinFolder().path, "cadastre-cz", "parcely", kThinTiles);
    return path;
}

void Thin_Ours(benchmark::State& state)
{
    const std::string source = thinSource();
    const std::string output = thinFolder().path + "/ours.shp";
    long written = 0;
    for (auto _ : state) {
        BenchShapefiles::CopyStores stores(source, output, "ours");
        Vel::StoreCore::DataStore* from = stores.from;
        Vel::StoreCore::DataStore* to = stores.to;
        Vel::CartoKernel::MultiFieldValueFilter op;
        op.addOriginDataStore(from);
        op.addResultDataStore(to);
        op.setMainFieldName("VymeraParc");
        op.setSubFieldName("DruhPozemk");
        op.setBufferDistance(kThinBuffer);
        if (!op.process())
            std::abort();
        // The store belongs to this iteration's CopyStores, so the count has to be read before the
        // end of the loop body.
        written = to->GetFeatureCount(true);
    }
    state.counters["kept"] = static_cast<double>(written);
}

// One feature's sort key. The index is its place in the features and geometries vectors, which
// stay in file order while the records are sorted.
struct ThinRecord {
    double main;
    double sub;
    size_t index;
};

// Side of a grid cell. A buffer reaching from x = 390 to x = 430 falls in columns 1 and 2. Smaller
// cells would put each buffer in more lists, larger ones would make each list longer.
constexpr double kThinCell = 200.0;

long long thinCellKey(long long x, long long y)
{
    // Different cells can share a key: (0, 1000003) and (1, 0) both give 1000003. That only merges
    // their candidate lists; GEOSIntersects still decides each pair, so the result stays the same.
    return x * 1000003LL + y;
}

void Thin_Geos(benchmark::State& state)
{
    const std::string source = thinSource();
    const std::string output = thinFolder().path + "/geos.shp";
    GEOSContextHandle_t h = GEOS_init_r();
    long written = 0;
    for (auto _ : state) {
        GDALDatasetH in = GDALOpenEx(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
        OGRLayerH from = GDALDatasetGetLayer(in, 0);
        std::vector<OGRFeatureH> features;
        std::vector<GEOSGeometry*> geometries;
        BenchOgrGeos::readFeatures(h, from, features, geometries);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(from);
        const int mainField = OGR_FD_GetFieldIndex(definition, "VymeraParc");
        const int subField = OGR_FD_GetFieldIndex(definition, "DruhPozemk");
        std::vector<ThinRecord> records;
        for (size_t i = 0; i < features.size(); ++i)
            records.push_back({OGR_F_GetFieldAsDouble(features[i], mainField),
                OGR_F_GetFieldAsDouble(features[i], subField), i});
        // Ascending, so the smaller value is placed first and wins. Main and sub values of (5, 2),
        // (5, 1), (3, 9) at indexes 0, 1, 2 come out as indexes 2, 1, 0. Records equal in both
        // fields keep their file order.
        std::stable_sort(records.begin(), records.end(), [](const ThinRecord& a, const ThinRecord& b) {
            return a.main != b.main ? a.main < b.main : a.sub < b.sub;
        });
        // The grid only borrows its pointers, and one buffer may stand in several cells. The
        // buffers vector owns them all, rejected ones included, so each is destroyed exactly once.
        std::unordered_map<long long, std::vector<GEOSGeometry*>> grid;
        std::vector<GEOSGeometry*> buffers;
        std::vector<size_t> kept;
        for (const ThinRecord& record : records) {
            // Round parts get 30 segments per quarter circle.
            GEOSGeometry* buffer = GEOSBuffer_r(h, geometries[record.index], kThinBuffer, 30);
            buffers.push_back(buffer);
            double minX = 0, minY = 0, maxX = 0, maxY = 0;
            GEOSGeom_getXMin_r(h, buffer, &minX);
            GEOSGeom_getYMin_r(h, buffer, &minY);
            GEOSGeom_getXMax_r(h, buffer, &maxX);
            GEOSGeom_getYMax_r(h, buffer, &maxY);
            // Rounded down, not towards zero: -50 / 200 belongs to cell -1, where a bare cast
            // would give 0. Two buffers that intersect share a point and therefore a cell, so
            // looking through the cells of this box finds every kept buffer that could meet it.
            const long long x0 = static_cast<long long>(std::floor(minX / kThinCell));
            const long long x1 = static_cast<long long>(std::floor(maxX / kThinCell));
            const long long y0 = static_cast<long long>(std::floor(minY / kThinCell));
            const long long y1 = static_cast<long long>(std::floor(maxY / kThinCell));
            bool meets = false;
            // The break below leaves only the innermost loop; the test of meets in both conditions
            // ends the other two.
            for (long long x = x0; x <= x1 && !meets; ++x)
                for (long long y = y0; y <= y1 && !meets; ++y) {
                    const auto cell = grid.find(thinCellKey(x, y));
                    if (cell == grid.end())
                        continue;
                    // GEOSIntersects_r gives 1 for true, 0 for false and 2 on an exception; only 1
                    // rejects the record.
                    for (GEOSGeometry* other : cell->second)
                        if (GEOSIntersects_r(h, other, buffer) == 1) {
                            meets = true;
                            break;
                        }
                }
            // A rejected buffer never enters the grid, so it blocks nobody. If A meets B and B
            // meets C but A and C are apart, the ranking A, B, C keeps A and C.
            if (meets)
                continue;
            for (long long x = x0; x <= x1; ++x)
                for (long long y = y0; y <= y1; ++y)
                    grid[thinCellKey(x, y)].push_back(buffer);
            kept.push_back(record.index);
        }
        // Back from rank order to file order for the output.
        std::sort(kept.begin(), kept.end());
        GDALDatasetH out =
            GDALCreate(GDALGetDriverByName("ESRI Shapefile"), output.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH to = GDALDatasetCreateLayer(out, "geos", OGR_L_GetSpatialRef(from), OGR_FD_GetGeomType(definition),
            nullptr);
        for (int f = 0; f < OGR_FD_GetFieldCount(definition); ++f)
            OGR_L_CreateField(to, OGR_FD_GetFieldDefn(definition, f), TRUE);
        written = 0;
        for (size_t index : kept) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(to));
            // Copies the source geometry along with the attributes; the buffer served only for the
            // test.
            OGR_F_SetFrom(copy, features[index], TRUE);
            if (OGR_L_CreateFeature(to, copy) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(copy);
            ++written;
        }
        // Closing flushes the shapefile, so the cost of writing it falls inside the timing.
        GDALClose(out);
        for (GEOSGeometry* g : buffers)
            GEOSGeom_destroy_r(h, g);
        for (GEOSGeometry* g : geometries)
            GEOSGeom_destroy_r(h, g);
        for (OGRFeatureH f : features)
            OGR_F_Destroy(f);
        GDALClose(in);
    }
    GEOS_finish_r(h);
    state.counters["kept"] = static_cast<double>(written);
}

BENCHMARK(Thin_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Thin_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Thin_Ours)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Thin_Geos)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
