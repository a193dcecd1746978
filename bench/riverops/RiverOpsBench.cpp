// River thinning and direction normalisation of CartoOps over the
// Liechtenstein waterways tiled side by side, shapefile to shapefile.
// Thinning (dangles under 200 m, single arcs under 100 m) over 16 tiles
// beside GEOS doing the same deletions (GEOSNode of all lines, then
// repeated removal of dangling pieces under 200 m and lone pieces under
// 100 m) with an OGR write of what is left, in the same run: target at
// most 1.5 times the GEOS run. Direction normalisation by the axis rules
// (mode 0, rivers by name) over 4 and 16 tiles: target 16 tiles at most
// 4.6 times 4 tiles. Counters: features written.

#include <CartoOps/river/DataDirectionNormalize.h>
#include <CartoOps/river/RiverSimplify.h>

#include <StoreCore/DataStore.h>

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
#include <string>
#include <utility>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

// Both thinning benchmarks use this tile count, so their times and written counts refer to the
// same input.
constexpr int kRiverOpsThinningTiles = 16;

std::string riverOpsScratch()
{
    return BenchScratch::scratchFolder("riverops-bench");
}

// The benchmarks here call this first, so the GDAL drivers are registered before a dataset is
// created. Registering again on later calls does no harm.
std::string riverOpsWaterways(int tiles)
{
    GDALAllRegister();
    return BenchTiles::tiledShapefile(riverOpsScratch(), "waterways", tiles);
}

// The query result is collected in full just to take its size. Callers do this inside the timed
// loop, so the cost is part of their figures.
double riverOpsCount(DataStore* store)
{
    return static_cast<double>(
        store->CriteriaQuery(nullptr, nullptr, Vel::StoreCore::SpatialOperations_Intersects).size());
}

void BM_RiverThinning(benchmark::State& state)
{
    const std::string input = riverOpsWaterways(kRiverOpsThinningTiles);
    Vel::StoreCore::StoreCoreVectorT<double> thresholds;
    Vel::StoreCore::StoreCoreVectorT<char> switches;
    // The two lists are matched by position: 200 m and 100 m are switched on, and the third entry
    // is off. The switches are the numbers 1 and 0, not the characters '1' and '0'.
    for (double value : {200.0, 100.0, 0.0})
        thresholds.push_back(value);
    for (char value : {1, 1, 0})
        switches.push_back(value);
    double written = 0;
    for (auto _ : state) {
        DataStore* rivers = BenchShapefiles::openStore(input);
        // A failed open leaves result null as well, so the single check below covers both stores.
        DataStore* result = rivers != nullptr
                                ? BenchShapefiles::createLike(rivers, riverOpsScratch() + "/thinned.shp")
                                : nullptr;
        if (result == nullptr)
            std::abort();
        if (!Vel::CartoKernel::RiverSimplify::simpleRiverSimplify(rivers, result, 0.0, thresholds, switches))
            std::abort();
        written = riverOpsCount(result);
        BenchShapefiles::release(result);
        BenchShapefiles::release(rivers);
    }
    state.counters["written"] = written;
}

// The end points of the pieces as keys of exact coordinates.
typedef std::pair<double, double> RiverOpsKey;

// The sequence belongs to the line and must not be destroyed here. The line needs at least one
// point, because size - 1 on an unsigned zero would wrap round.
RiverOpsKey riverOpsEnd(GEOSContextHandle_t h, const GEOSGeometry* line, bool last)
{
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, line);
    unsigned int size = 0;
    GEOSCoordSeq_getSize_r(h, sequence, &size);
    double x = 0;
    double y = 0;
    GEOSCoordSeq_getXY_r(h, sequence, last ? size - 1 : 0, &x, &y);
    return {x, y};
}

// Noding, the removal passes, the shapefile write and the reading of the input are all inside the
// timed loop, to match the shapefile-to-shapefile run above.
void BM_GeosNodeDanglesAndOgrWrite(benchmark::State& state)
{
    const std::string input = riverOpsWaterways(kRiverOpsThinningTiles);
    double written = 0;
    for (auto _ : state) {
        GEOSContextHandle_t h = GEOS_init_r();
        std::vector<GEOSGeometry*> lines = BenchOgrGeos::readGeometries(h, input);
        // The collection takes over the geometries in lines, so destroying it frees them and they
        // must not be freed one by one.
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(),
                                                        static_cast<unsigned int>(lines.size()));
        // Noding cuts the lines where they cross, so pieces meet only at their end points and
        // shared ends can be found by equal coordinates.
        GEOSGeometry* noded = GEOSNode_r(h, all);
        std::vector<const GEOSGeometry*> pieces;
        // The pieces are borrowed from noded, which has to live until the last one has been
        // written.
        for (int i = 0; i < GEOSGetNumGeometries_r(h, noded); ++i)
            pieces.push_back(GEOSGetGeometryN_r(h, noded, i));
        std::vector<double> lengths(pieces.size(), 0.0);
        std::vector<std::pair<RiverOpsKey, RiverOpsKey> > ends;
        // Number of piece ends at each coordinate; 1 means a free end. A closed piece counts twice
        // at its own point, so it is never taken for a dangle.
        std::map<RiverOpsKey, int> degrees;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            GEOSLength_r(h, pieces[i], &lengths[i]);
            ends.push_back({riverOpsEnd(h, pieces[i], false), riverOpsEnd(h, pieces[i], true)});
            ++degrees[ends.back().first];
            ++degrees[ends.back().second];
        }
        std::vector<bool> kept(pieces.size(), true);
        // Removing a piece can free the end of the next one, so passes repeat until one removes
        // nothing. Take a junction of three pieces with two 150 m pieces in a row leading away
        // from it: the outer one goes first, which leaves the inner one with a free end, and it
        // goes too.
        for (bool removed = true; removed;) {
            removed = false;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (!kept[i])
                    continue;
                const int a = degrees[ends[i].first];
                const int b = degrees[ends[i].second];
                const bool lone = a == 1 && b == 1 && lengths[i] < 100.0;
                // The inequality holds when exactly one end is free, so a piece is never both lone
                // and dangle.
                const bool dangle = (a == 1) != (b == 1) && lengths[i] < 200.0;
                if (lone || dangle) {
                    kept[i] = false;
                    // Degrees drop at once and later pieces in the same pass see it. Of two 150 m
                    // pieces joined only to each other, the first goes as a dangle; the second
                    // then has two free ends and stays, since 150 is not under 100.
                    --degrees[ends[i].first];
                    --degrees[ends[i].second];
                    removed = true;
                }
            }
        }
        const std::string path = riverOpsScratch() + "/geosThinned.shp";
        // Clears the output of the previous iteration before the driver creates the same path
        // again.
        BenchShapefiles::removeShapefile(path);
        GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown,
                                      nullptr);
        OGRLayerH layer = GDALDatasetCreateLayer(out, "geosThinned", nullptr, wkbLineString, nullptr);
        written = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            if (!kept[i])
                continue;
            OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
            // The feature owns the converted geometry from here on, so only the feature is
            // destroyed.
            OGR_F_SetGeometryDirectly(feature, BenchOgrGeos::toOgr(h, pieces[i]));
            if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(feature);
            ++written;
        }
        GDALClose(out);
        // This comes after the write loop, which still reads pieces of noded. The context goes
        // last because the other calls need it.
        GEOSGeom_destroy_r(h, noded);
        GEOSGeom_destroy_r(h, all);
        GEOS_finish_r(h);
    }
    state.counters["written"] = written;
}

void BM_RiverDirectionByAxes(benchmark::State& state)
{
    const std::string input = riverOpsWaterways(static_cast<int>(state.range(0)));
    double written = 0;
    for (auto _ : state) {
        DataStore* rivers = BenchShapefiles::openStore(input);
        DataStore* result = rivers != nullptr
                                ? BenchShapefiles::createLike(rivers, riverOpsScratch() + "/oriented.shp")
                                : nullptr;
        if (result == nullptr)
            std::abort();
        {
            // The inner block ends the life of op before the result is counted and both stores are
            // released.
            Vel::CartoKernel::DataDirectionNormalize op;
            op.addSrcLineDataStore(rivers);
            op.addResLineDataStore(result);
            op.addNameFields("name");
            op.setProcessMode(0);
            if (!op.process())
                std::abort();
        }
        written = riverOpsCount(result);
        BenchShapefiles::release(result);
        BenchShapefiles::release(rivers);
    }
    state.counters["written"] = written;
}

} // namespace

// MinTime lets the library choose the number of iterations, going on until about two seconds are
// measured. The written counter holds the value of the last iteration.
BENCHMARK(BM_RiverThinning)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GeosNodeDanglesAndOgrWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// The arguments are tile counts, read through state.range(0).
BENCHMARK(BM_RiverDirectionByAxes)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
