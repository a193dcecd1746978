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
    static std::string folder;
    if (folder.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "topostore-bench-XXXXXX").string();
        if (mkdtemp(&pattern[0]) == nullptr)
            std::abort();
        folder = pattern;
        std::atexit([] { std::filesystem::remove_all(folder); });
    }
    return folder;
}

// N octagons of radius 2 to 6 with jittered corners over a square whose
// side grows with sqrt(N): each overlaps a few others.
enum Kind { Dense = 0, Paired = 1 };

void writeLayer(const std::string& path, int count, Kind kind, unsigned layerIndex)
{
    // Paired layers draw the same shapes and differ by their offset.
    std::mt19937 random(kind == Paired ? 17u + static_cast<unsigned>(count) : 7u + 31u * layerIndex + static_cast<unsigned>(count));
    const double extent = 12.0 * std::sqrt(static_cast<double>(count));
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    std::uniform_real_distribution<double> place(0.0, extent);
    std::uniform_real_distribution<double> nudge(-1.0, 1.0);
    std::uniform_real_distribution<double> radius(2.0, 6.0);
    std::uniform_real_distribution<double> jitter(0.8, 1.2);
    GDALDriverH driver = GDALGetDriverByName("ESRI Shapefile");
    GDALDatasetH dataset = GDALCreate(driver, path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = GDALDatasetCreateLayer(dataset, std::filesystem::path(path).stem().c_str(), nullptr,
                                             wkbPolygon, nullptr);
    OGRFieldDefnH code = OGR_Fld_Create("CODE", OFTInteger);
    OGR_L_CreateField(layer, code, TRUE);
    OGR_Fld_Destroy(code);
    for (int i = 0; i < count; ++i) {
        double cx = place(random), cy = place(random);
        const double r = radius(random);
        if (kind == Paired) {
            // Cells of 16 hold an octagon of radius up to 7.2 and its
            // partner without touching the neighbours.
            cx = 16.0 * (i % columns) + 8.0 + nudge(random) + (layerIndex == 1 ? 0.5 * r : 0.0);
            cy = 16.0 * (i / columns) + 8.0 + nudge(random);
        }
        OGRGeometryH ring = OGR_G_CreateGeometry(wkbLinearRing);
        for (int k = 0; k < 8; ++k) {
            const double angle = k * M_PI / 4.0;
            const double s = r * jitter(random);
            OGR_G_AddPoint_2D(ring, cx + s * std::cos(angle), cy + s * std::sin(angle));
        }
        OGR_G_CloseRings(ring);
        OGRGeometryH polygon = OGR_G_CreateGeometry(wkbPolygon);
        OGR_G_AddGeometryDirectly(polygon, ring);
        OGRFeatureH feature = OGR_F_Create(OGR_L_GetLayerDefn(layer));
        OGR_F_SetFieldInteger(feature, 0, i);
        OGR_F_SetGeometryDirectly(feature, polygon);
        if (OGR_L_CreateFeature(layer, feature) != OGRERR_NONE)
            std::abort();
        OGR_F_Destroy(feature);
    }
    GDALClose(dataset);
}

// The two input shapefiles of a kind and size, written once.
std::vector<std::string> inputsOf(Kind kind, int count)
{
    static std::map<std::pair<int, int>, std::vector<std::string> > cache;
    const std::pair<int, int> key(kind, count);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    std::vector<std::string> paths;
    for (unsigned layer = 0; layer < 2; ++layer) {
        const std::string path = scratchFolder() + "/in" + std::to_string(kind) + "_" + std::to_string(count) + "_"
            + std::to_string(layer) + ".shp";
        writeLayer(path, count, kind, layer);
        paths.push_back(path);
    }
    cache[key] = paths;
    return paths;
}

std::string freshOutputFolder()
{
    const std::string folder = scratchFolder() + "/out";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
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
