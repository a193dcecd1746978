// The topology pre-processor of mission 70 (distance 1 m, small angles of 10
// degrees) over the Liechtenstein roads and over 8 tiled copies (each
// shifted east by the data's width), beside, in the same run:
//  - OGR reading the layer and writing every feature to a new shapefile;
//  - the reader's build alone (DataSpatialCheck::buildTopology with the
//    pre-processor's settings).
// The pre-processor reports its build, kernel and export seconds as
// counters; the target is build plus export at most 1.5 times OGR's copy
// plus the reader's build.

#include "../common/ScratchFolder.h"
#include "../common/TiledShapefile.h"

#include <RefineOps/TopoArc/TopoArcProcessors.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace {

using Vel::StoreCore::DataStore;
using Clock = std::chrono::steady_clock;

std::string scratchFolder()
{
    return BenchScratch::scratchFolder("refineops-bench");
}

// The roads (tiles 1) or 8 copies side by side, made once through OGR.
std::string inputOf(int tiles)
{
    return BenchTiles::tiledShapefile(scratchFolder(), "roads", tiles);
}

// Shared by the pre-processor and the reader's build, so both start from a store opened in the
// same way.
DataStore* openInput(const std::string& path)
{
    return static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

// Clock is a steady clock, so a change of the system time cannot distort a phase.
double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PreProcessor(benchmark::State& state)
{
    // Prepared before the loop, and with the same arguments as in the other two benchmarks, so
    // that the three times refer to the same file.
    const std::string input = inputOf(static_cast<int>(state.range(0)));
    // Sums over all iterations, divided by their number only at the end.
    double build = 0, kernel = 0, exported = 0;
    for (auto _ : state) {
        const std::string folder = BenchScratch::freshFolder(scratchFolder() + "/pre");
        DataStore* source = openInput(input);
        auto* op = Vel::RefineOps::TopologyPreProcessor::create();
        op->addSourceLayer(source);
        op->setDistanceEpsilon(1.0);
        // The angle is given in radians: 10 x pi / 180 is about 0.1745.
        op->setSmallAngleEpsilon(10 * 3.14159265358979323846 / 180);
        Clock::time_point start = Clock::now();
        // The phases build on each other: the topology comes first, the two processing steps work
        // on it, and the export writes what they leave. Opening the source stays outside the phase
        // counters, though it is in the benchmark's total time.
        op->buildTopology();
        build += secondsSince(start);
        start = Clock::now();
        op->processDoubtablePos();
        op->dealProcessUnits();
        kernel += secondsSince(start);
        // Named strings, because the vectors below hold only their c_str pointers. They have to
        // live until the export has returned.
        const std::string result = folder + "/roads_fixed.shp", error = folder + "/roads_error.shp";
        Vel::StoreCore::StoreCoreVectorT<const char*> results, errors;
        results.push_back(result.c_str());
        errors.push_back(error.c_str());
        // Restarted here, so that building the names and vectors counts towards neither the kernel
        // nor the export.
        start = Clock::now();
        // The failure is recorded, but the code runs on, so the operator and the source are still
        // freed.
        if (!op->exportResultData(results, errors))
            state.SkipWithError("the export failed");
        exported += secondsSince(start);
        Vel::RefineOps::TopologyPreProcessor::destroy(op);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    }
    // Turns the sums into means per iteration: 6 s of build over 3 iterations is reported as 2 s.
    const double n = static_cast<double>(state.iterations());
    state.counters["build_s"] = build / n;
    state.counters["kernel_s"] = kernel / n;
    state.counters["export_s"] = exported / n;
    // Our side of the target. It leaves out the kernel, for which the two baselines have no
    // counterpart.
    state.counters["build_export_s"] = (build + exported) / n;
}

void BM_OgrCopy(benchmark::State& state)
{
    const std::string input = inputOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const std::string folder = BenchScratch::freshFolder(scratchFolder() + "/ogr");
        GDALDatasetH in = GDALOpenEx(input.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
        OGRLayerH layer = GDALDatasetGetLayer(in, 0);
        GDALDatasetH out = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (folder + "/copy.shp").c_str(), 0, 0, 0,
                                      GDT_Unknown, nullptr);
        OGRLayerH outLayer = GDALDatasetCreateLayer(out, "copy", OGR_L_GetSpatialRef(layer), wkbLineString, nullptr);
        OGRFeatureDefnH definition = OGR_L_GetLayerDefn(layer);
        // The output needs the same fields before the first feature is written, as the copy below
        // matches attributes by name.
        for (int i = 0; i < OGR_FD_GetFieldCount(definition); ++i)
            OGR_L_CreateField(outLayer, OGR_FD_GetFieldDefn(definition, i), TRUE);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(layer)) {
            OGRFeatureH copy = OGR_F_Create(OGR_L_GetLayerDefn(outLayer));
            // Copies the geometry along with the attributes, so nothing else has to be set. The
            // TRUE lets it pass over fields that have no match.
            OGR_F_SetFrom(copy, feature, TRUE);
            if (OGR_L_CreateFeature(outLayer, copy) != OGRERR_NONE)
                std::abort();
            OGR_F_Destroy(copy);
            OGR_F_Destroy(feature);
        }
        // The copy is complete on disk only once its dataset is closed, so this belongs to the
        // measured work.
        GDALClose(out);
        GDALClose(in);
    }
}

void BM_ReaderBuild(benchmark::State& state)
{
    const std::string input = inputOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Opening and releasing the source is part of this time, whereas the pre-processor's build
        // counter covers only the buildTopology call.
        DataStore* source = openInput(input);
        Vel::OverlayOps::DataSpatialCheck* check = Vel::OverlayOps::DataSpatialCheck::create();
        check->addOriginDataStore(source);
        // These settings decide what the build does, so they have to stay in step with the
        // pre-processor's for the two builds to be comparable.
        check->setMemeoryLinkFIDs(true);
        check->setLinkArcStyle(7);
        check->setTopoProcessType(63);
        check->buildTopology(nullptr, false);
        // Uses the result, so that the build cannot be treated as work without effect.
        benchmark::DoNotOptimize(check->getTopology());
        // The check is destroyed before the store it reads from.
        Vel::OverlayOps::DataSpatialCheck::destroy(check);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(source, true);
    }
}

} // namespace

// The three benchmarks share sizes and iteration counts, so their rows can be added and compared
// directly: build plus export against the copy plus the reader's build.
BENCHMARK(BM_PreProcessor)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OgrCopy)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReaderBuild)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // Needed before the first benchmark, because making the tiled input and the plain copy both go
    // through OGR drivers.
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
