// The topology operators' frame of CartoOps, shapefile to shapefile: the
// arc semantic shift with processing off (the whole layer built, no kernel,
// the topology written back as polygons) of the Czech parcels (644) and the
// US counties (3,107). Beside it in the same run: OGR reading the layer and
// writing every feature to a new shapefile, and the landed DataSpatialCheck
// build of the layer alone. The frame's target is at most the OGR copy plus
// the landed build, times 1.5.
// Counters: the features written.

#include <CartoOps/topology/DataArcSemanticShift.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <Algorithm/topology/Topology.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include "../common/OgrGeos.h"
#include "../common/ScratchFolder.h"

#include <filesystem>
#include <string>

namespace {

using Vel::StoreCore::DataStore;

const char* const kFrameBenchLayers[][2] = {{"cadastre-cz", "parcely"}, {"us-counties", "counties"}};

std::string frameBenchSource(int index)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/" + kFrameBenchLayers[index][0] + "/" + kFrameBenchLayers[index][1]
           + ".shp";
}

std::string frameBenchScratch()
{
    return BenchScratch::scratchFolder("topology-frame-bench");
}

DataStore* frameBenchOpen(const std::string& path)
{
    return dynamic_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

void frameBenchRemoveShapefile(const std::string& path)
{
    const std::filesystem::path base(path);
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg", ".rsi"})
        std::filesystem::remove(std::filesystem::path(base).replace_extension(extension));
}

void BM_FrameBuildExport(benchmark::State& state)
{
    const std::string source = frameBenchSource(static_cast<int>(state.range(0)));
    const std::string target = frameBenchScratch() + "/frame_result.shp";
    double written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        frameBenchRemoveShapefile(target);
        state.ResumeTiming();
        DataStore* store = frameBenchOpen(source);
        DataStore* result = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            Vel::StoreCore::DatastoreType_SHP, target.c_str(), "frame_result", store->GetFeatureSchema(), "",
            Vel::StoreCore::SpatialReferenceType_Uknown, true, false);
        {
            Vel::CartoKernel::DataArcSemanticShift op;
            op.addSourceLayer(store);
            op.addResultLayer(result);
            op.setIsProcess(false);
            op.setIsOnlyArcBuilder(false);
            op.buildTopology();
            op.process();
            if (!op.exportResultData())
                state.SkipWithError("the export failed");
        }
        written = static_cast<double>(result->GetFeatureCount(true));
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(result, true);
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    state.counters["features"] = written;
}

void BM_OgrCopy(benchmark::State& state)
{
    GDALAllRegister();
    const std::string source = frameBenchSource(static_cast<int>(state.range(0)));
    const std::string target = frameBenchScratch() + "/ogr_copy.shp";
    double written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        frameBenchRemoveShapefile(target);
        state.ResumeTiming();
        written = static_cast<double>(BenchOgrGeos::copyShapefile(source, target, "ogr_copy"));
    }
    state.counters["features"] = written;
}

void BM_LandedBuild(benchmark::State& state)
{
    const std::string source = frameBenchSource(static_cast<int>(state.range(0)));
    double arcs = 0;
    for (auto _ : state) {
        DataStore* store = frameBenchOpen(source);
        {
            Vel::OverlayOps::DataSpatialCheck check;
            check.addOriginDataStore(store);
            check.setMemeoryLinkFIDs(true);
            check.setLinkArcStyle(7);
            check.buildTopology(static_cast<const Vel::Geometries::Geometry*>(nullptr), false);
            arcs = check.getTopology() != nullptr ? static_cast<double>(check.getTopology()->getTopoArcsSize()) : 0;
        }
        Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
    state.counters["arcs"] = arcs;
}

// 0 the Czech parcels, 1 the US counties.
BENCHMARK(BM_FrameBuildExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OgrCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LandedBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
