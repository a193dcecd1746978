// The arc-wise export of isolated rivers (DataIsolateRiver: build, kernel,
// export with the flag field) over generated river networks: random
// branching trees of n reaches written by OGR as a shapefile or a
// GeoPackage layer, a restrict river under the outlets. Beside it, in the
// same run, the topology build of the same layer alone (DataSpatialCheck)
// plus an ogr2ogr copy of the same features. The export's peak resident
// memory above what the process held when it started is reported for each
// size; the target is a flat figure (within 10 %) from 100k to 1M arcs and
// build plus export at most 1.5 times build plus copy.

#include "../common/PeakMemory.h"
#include "../common/RiverReachLayers.h"
#include "../common/RiverTrees.h"
#include "../common/ScratchFolder.h"

#include <HydroKernel/Isolate/IsolateRiver.h>
#include <HydroOps/Isolate/DataIsolateRiver.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using Vel::StoreCore::DataStore;

// [[noreturn]] tells the compiler that callers do not go on after a failure. The benchmark stops
// rather than report times over a missing or half-written layer.
[[noreturn]] void hydroOpsBenchFail(const char* step)
{
    std::fprintf(stderr, "%s: %s\n", step, Vel::StoreCore::LastError::text().c_str());
    std::abort();
}

// The resident memory at this moment, from the VmRSS line of Linux's process status, which is in
// kB: for "VmRSS:   204800 kB" the + 6 steps past the label, atof stops at the unit, and 204800 /
// 1024 gives 200. Without that file or line the result is 0.
double hydroOpsBenchResidentMB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

std::string hydroOpsBenchFolder()
{
    return BenchScratch::scratchFolder("hydroops-bench");
}

const char* hydroOpsBenchDriver(bool geoPackage)
{
    return geoPackage ? "GPKG" : "ESRI Shapefile";
}

// The network of n reaches ("rivers", ID and NAME fields) and the restrict
// river under its outlet ("main"), written once a size and format; the
// path of each, as the stores open them.
struct HydroOpsBenchInput {
    // A GeoPackage path carries its layer after a semicolon, such as net100000.gpkg;rivers, as one
    // file holds both layers; a shapefile path is the file alone, such as net100000-rivers.shp.
    std::string rivers;
    std::string main;
};

// Results are kept by size and format, so both benchmarks read the same files and the second to
// ask for a network does not write it again. The entry is made after both layers are written.
HydroOpsBenchInput hydroOpsBenchNetwork(int n, bool geoPackage)
{
    static std::map<std::pair<int, bool>, HydroOpsBenchInput> made;
    const auto key = std::make_pair(n, geoPackage);
    auto found = made.find(key);
    if (found != made.end())
        return found->second;
    const BenchRivers::RiverTree& tree = BenchRivers::riverTreeOf(n);
    const std::string base = hydroOpsBenchFolder() + "/net" + std::to_string(n);
    HydroOpsBenchInput input;
    auto write = [&](const std::string& file, const char* layerName, bool main) {
        GDALDriverH driver = GDALGetDriverByName(hydroOpsBenchDriver(geoPackage));
        // The second layer of a GeoPackage has to join the file the first call made, so an
        // existing file is opened for update. A shapefile layer is a file of its own and is
        // created.
        GDALDatasetH dataset =
            geoPackage && std::filesystem::exists(file)
                ? GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr, nullptr, nullptr)
                : GDALCreate(driver, file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        OGRLayerH layer = BenchRivers::createReachLayer(dataset, layerName);
        // One transaction spans all features of the layer: in a GeoPackage, a SQLite database, a
        // commit for every insert would make a million reaches very slow to write. OGR reports
        // success here for layers without transactions.
        if (layer == nullptr || OGR_L_StartTransaction(layer) != OGRERR_NONE)
            hydroOpsBenchFail("writing the network");
        auto add = [&](const BenchRivers::RiverPath& path, int index) {
            if (!BenchRivers::addReach(layer, path, index))
                hydroOpsBenchFail("writing the network");
        };
        if (main) {
            const Vel::Geometries::Point& o = tree.outlet;
            add(BenchRivers::RiverPath{Vel::Geometries::Point(o.getX() - 100, o.getY()),
                                       Vel::Geometries::Point(o.getX() + 100, o.getY())},
                0);
        } else {
            for (std::size_t i = 0; i < tree.reaches.size(); ++i)
                add(tree.reaches[i], static_cast<int>(i));
        }
        if (OGR_L_CommitTransaction(layer) != OGRERR_NONE)
            hydroOpsBenchFail("writing the network");
        // Closing writes out what GDAL still buffers; the stores open these files afterwards and
        // need them complete.
        GDALClose(dataset);
    };
    if (geoPackage) {
        const std::string file = base + ".gpkg";
        write(file, "rivers", false);
        write(file, "main", true);
        input.rivers = file + ";rivers";
        input.main = file + ";main";
    } else {
        write(base + "-rivers.shp", "rivers", false);
        write(base + "-main.shp", "main", true);
        input.rivers = base + "-rivers.shp";
        input.main = base + "-main.shp";
    }
    made[key] = input;
    return input;
}

DataStore* hydroOpsBenchOpen(const std::string& path, bool geoPackage)
{
    DataStore* store = dynamic_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false,
        geoPackage ? Vel::StoreCore::DatastoreType_Sqlite : Vel::StoreCore::DatastoreType_SHP,
        Vel::StoreCore::Encoding_UTF8));
    if (store == nullptr)
        hydroOpsBenchFail("opening the network");
    return store;
}

double hydroOpsBenchSeconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Build, kernel and export, the export's memory beside them.
void BM_IsolateRiverExport(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool geoPackage = state.range(1) != 0;
    const HydroOpsBenchInput input = hydroOpsBenchNetwork(n, geoPackage);
    double exportPeak = 0;
    double exportSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = BenchScratch::freshFolder(hydroOpsBenchFolder() + "/ours");
        DataStore* rivers = hydroOpsBenchOpen(input.rivers, geoPackage);
        DataStore* main = hydroOpsBenchOpen(input.main, geoPackage);
        DataStore* output = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            rivers, (folder + "/isolated.shp").c_str(), "isolated", Vel::StoreCore::DatastoreType_SHP, true, false,
            nullptr);
        if (output == nullptr)
            hydroOpsBenchFail("creating the output");
        auto* op = Vel::HydroOps::DataIsolateRiver::create();
        op->addSourceLayer(rivers);
        op->addSourceLayer(main);
        op->addResultLayer(output);
        op->addRestrictLayer(main);
        op->setIsolateField("ISO");
        state.ResumeTiming();
        // process() in its three steps, so the export is measured alone.
        op->buildTopology();
        // The kernel works on the topology of the build, so it is handed over after
        // buildTopology() and must be there before process().
        op->getKernel()->setTopology(op->getDataSpatialCheck()->getTopology());
        op->getKernel()->process();
        state.PauseTiming();
        // The peak is reset here so that the build's own peak does not count, and what the process
        // already holds is subtracted below: 900 MB before and a peak of 950 MB give 50 MB for the
        // export.
        BenchPeakMemory::reset();
        const double before = hydroOpsBenchResidentMB();
        state.ResumeTiming();
        // This clock covers the export alone, while the benchmark's own time also holds the build
        // and the kernel.
        const auto start = std::chrono::steady_clock::now();
        if (!op->exportResultData())
            hydroOpsBenchFail("exporting");
        exportSeconds = hydroOpsBenchSeconds(start);
        state.PauseTiming();
        // Read before the features are counted and the stores released, so that neither can raise
        // the peak.
        exportPeak = BenchPeakMemory::peakMB() - before;
        // The result store is asked from the operation while that still exists. The operation was
        // given the stores as raw pointers, so it is destroyed before they are released.
        output = op->getResultDataStores()[0];
        state.counters["written"] = static_cast<double>(output->GetFeatureCount(true));
        Vel::HydroOps::DataIsolateRiver::destroy(op);
        for (DataStore* store : {output, rivers, main})
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        state.ResumeTiming();
    }
    state.counters["export_s"] = exportSeconds;
    state.counters["export_peak_MB"] = exportPeak;
}

// The build alone plus OGR's copy of the same features.
void BM_BuildPlusOgrCopy(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool geoPackage = state.range(1) != 0;
    const HydroOpsBenchInput input = hydroOpsBenchNetwork(n, geoPackage);
    double copySeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string folder = BenchScratch::freshFolder(hydroOpsBenchFolder() + "/peer");
        DataStore* rivers = hydroOpsBenchOpen(input.rivers, geoPackage);
        DataStore* main = hydroOpsBenchOpen(input.main, geoPackage);
        auto* check = Vel::OverlayOps::DataSpatialCheck::create();
        check->addOriginDataStore(rivers);
        check->addOriginDataStore(main);
        state.ResumeTiming();
        check->buildTopology(nullptr, false);
        const auto start = std::chrono::steady_clock::now();
        // ogr2ogr takes file and layer as two arguments, so net100000.gpkg;rivers becomes
        // net100000.gpkg rivers; a shapefile path passes as it is.
        const std::string source = geoPackage ? input.rivers.substr(0, input.rivers.find(';')) + " rivers" : input.rivers;
        const std::string command = "ogr2ogr -q '" + folder + "/copy.shp' " + source + " 2>&1";
        // A non-zero status ends the run, so that a failed copy does not pass for a fast one. The
        // time includes starting the shell and the tool.
        if (std::system(command.c_str()) != 0)
            hydroOpsBenchFail("ogr2ogr");
        copySeconds = hydroOpsBenchSeconds(start);
        state.PauseTiming();
        Vel::OverlayOps::DataSpatialCheck::destroy(check);
        for (DataStore* store : {rivers, main})
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
        state.ResumeTiming();
    }
    state.counters["copy_s"] = copySeconds;
}

} // namespace

// Two sizes by two formats, 0 for shapefile and 1 for GeoPackage, make four runs. With one
// iteration fixed, the counters, which a further pass of the loop would overwrite, belong to the
// run that was timed.
BENCHMARK(BM_IsolateRiverExport)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);
BENCHMARK(BM_BuildPlusOgrCopy)->ArgsProduct({{100000, 1000000}, {0, 1}})->Unit(benchmark::kSecond)->Iterations(1);

// A main of its own in place of BENCHMARK_MAIN, since the GDAL drivers must be registered before
// the first network is written; without that GDALGetDriverByName finds no driver.
int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
