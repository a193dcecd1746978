// A topology from two overlapping polygon layers, end to end from the
// shapefiles on disk to the saved topology layers, beside GEOS on the same
// files in the same run:
//  - ours: both layers opened through the store front, read into one
//    topology by DataSpatialCheck (default clean-up steps and faces), and
//    the node, arc, net polygon and island layers written by
//    TopologyStoreCore;
//  - GEOS: both layers read through OGR, the union of all polygon
//    boundaries (GEOSUnaryUnion noding the linework), GEOSPolygonize, and the
//    faces written as one layer through OGR.
// Two kinds of input, each as two layers of N jittered octagons (N = 10k
// and 50k per layer):
//  - dense: both layers placed at random over the same extent, so that
//    polygons overlap within and across layers and merge into large
//    clusters. The arc lists of the clusters' outer boundaries are longer
//    than a shapefile text column holds (the topology store refuses to cut
//    them), so both paths write SQLite (OGR in one transaction);
//  - paired: the first layer on a jittered grid, the second the same shapes
//    shifted by half a radius, so that each polygon overlaps its partner.
//    Both paths write shapefiles.
// The face counts of both paths are reported.

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/TopologyStoreCore.h>

#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>

#include "../common/GeosFaces.h"
#include "../common/OverlapLayers.h"
#include "../common/ScratchFolder.h"
#include <ogr_api.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Vel::StoreCore::DataStore;

std::string scratchFolder()
{
    return BenchScratch::scratchFolder("topostore-bench");
}

using BenchOverlapLayers::Dense;
using BenchOverlapLayers::Kind;
using BenchOverlapLayers::Paired;

std::vector<std::string> inputsOf(Kind kind, int count)
{
    return BenchOverlapLayers::inputsOf(scratchFolder(), kind, count);
}

std::string freshOutputFolder()
{
    return BenchScratch::freshFolder(scratchFolder() + "/out");
}

// ---- Ours ------------------------------------------------------------------------------------

// Seconds spent building and saving, over all iterations.
double buildSeconds = 0.0;
double exportSeconds = 0.0;

long topologyToStores(const std::vector<std::string>& inputs, const std::string& folder, Kind kind, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<DataStore*> stores;
    for (const std::string& path : inputs)
        stores.push_back(static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
            nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP,
            Vel::StoreCore::Encoding_ASCII)));
    Vel::OverlayOps::DataSpatialCheck check;
    for (DataStore* store : stores)
        check.addOriginDataStore(store);
    ok = check.buildTopology(static_cast<const Vel::Geometries::Geometry*>(nullptr), false);
    Vel::Algorithm::Topology* topology = check.getTopology();
    const long faces = topology != nullptr ? static_cast<long>(topology->getNetPolygonsSize()) : -1;
    const auto built = std::chrono::steady_clock::now();
    const std::string connection = kind == Dense ? folder + "/t.sqlite;t" : folder + "/t.shp";
    ok = ok && Vel::OverlayOps::TopologyStoreCore::topologyExport(topology, connection.c_str(), true, false,
                                                                  stores[0]);
    for (DataStore*& store : stores)
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    const auto saved = std::chrono::steady_clock::now();
    buildSeconds += std::chrono::duration<double>(built - start).count();
    exportSeconds += std::chrono::duration<double>(saved - built).count();
    return faces;
}

// ---- GEOS and OGR ----------------------------------------------------------------------------

long polygonizeWithGeos(const std::vector<std::string>& inputs, const std::string& folder, Kind kind)
{
    return kind == Dense ? BenchGeosFaces::polygonize(inputs, "SQLite", folder + "/faces.sqlite", true)
                         : BenchGeosFaces::polygonize(inputs, "ESRI Shapefile", folder + "/faces.shp", false);
}

std::map<std::pair<int, int>, long> geosFaces;

void BM_GeosPolygonizeAndOgrWrite(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const std::vector<std::string> inputs = inputsOf(kind, count);
    long faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        faces = polygonizeWithGeos(inputs, folder, kind);
    }
    geosFaces[std::make_pair(kind, count)] = faces;
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_TopologyFromStoresAndExport(benchmark::State& state)
{
    const Kind kind = static_cast<Kind>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const std::vector<std::string> inputs = inputsOf(kind, count);
    long faces = 0;
    bool ok = true;
    buildSeconds = exportSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = freshOutputFolder();
        state.ResumeTiming();
        faces = topologyToStores(inputs, folder, kind, ok);
        if (!ok) {
            state.SkipWithError("the topology could not be built or saved");
            break;
        }
    }
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["buildMs"] = 1000.0 * buildSeconds / static_cast<double>(state.iterations());
    state.counters["exportMs"] = 1000.0 * exportSeconds / static_cast<double>(state.iterations());
    auto geos = geosFaces.find(std::make_pair(kind, count));
    if (geos != geosFaces.end())
        state.counters["geosFaces"] = static_cast<double>(geos->second);
}

} // namespace

// Arguments: kind (0 dense, 1 paired), polygons per layer.
BENCHMARK(BM_GeosPolygonizeAndOgrWrite)
    ->ArgsProduct({{Dense, Paired}, {10000, 50000}})
    ->ArgNames({"paired", "n"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK(BM_TopologyFromStoresAndExport)
    ->ArgsProduct({{Dense, Paired}, {10000, 50000}})
    ->ArgNames({"paired", "n"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
