// River levels (DataRiverLevely: build, mouths, kernel, export with three
// fields) and river source checks (DataRiverSourceCheck: build, split-node
// passes, put-back, export with the check field) over generated river
// networks: a random binary tree of reaches draining to one outlet, every
// tenth reach doubled by a braid channel (a split and a confluence), written
// by OGR as a shapefile. Beside them, in the same run, the topology build
// of the same layer alone (DataSpatialCheck) plus an ogr2ogr copy of its
// features. Target: each operator at most twice that sum.

#include "../common/RiverReachLayers.h"
#include "../common/RiverTrees.h"
#include "../common/ScratchFolder.h"
#include "../common/ShapefileRuns.h"

#include <HydroOps/Level/DataRiverLevely.h>
#include <HydroOps/SourceCheck/DataRiverSourceCheck.h>

#include <OverlayOps/DataSpatialCheck.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <ogr_api.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using Vel::StoreCore::DataStore;

[[noreturn]] void riverLevelsBenchFail(const char* step)
{
    std::fprintf(stderr, "%s: %s\n", step, Vel::StoreCore::LastError::text().c_str());
    std::abort();
}

// Braids take every tenth reach: the n reaches of the tree and n / 10
// channels beside them.
int riverLevelsBenchTreeSize(int arcs) { return arcs * 10 / 11; }

// The network of about `arcs` reaches (ID and NAME fields), written once a
// size; its shapefile path.
std::string riverLevelsBenchNetwork(int arcs)
{
    static std::map<int, std::string> made;
    const auto found = made.find(arcs);
    if (found != made.end())
        return found->second;
    const BenchRivers::RiverTree& tree = BenchRivers::riverTreeOf(riverLevelsBenchTreeSize(arcs));
    const std::string path = BenchScratch::scratchFolder("riverlevels-bench") + "/net" + std::to_string(arcs) + ".shp";
    GDALDatasetH dataset =
        GDALCreate(GDALGetDriverByName("ESRI Shapefile"), path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayerH layer = BenchRivers::createReachLayer(dataset, "rivers");
    if (layer == nullptr)
        riverLevelsBenchFail("writing the network");
    int written = 0;
    auto add = [&](const BenchRivers::RiverPath& path) {
        if (!BenchRivers::addReach(layer, path, written++))
            riverLevelsBenchFail("writing the network");
    };
    for (std::size_t i = 0; i < tree.reaches.size(); ++i) {
        const BenchRivers::RiverPath& reach = tree.reaches[i];
        add(reach);
        if (i % 10 != 5 || reach.size() != 3)
            continue;
        // The braid leaves the reach's upper end and rejoins it at its
        // lower end on the other side of its bend.
        const Vel::Geometries::Point& bend = reach[1];
        add(BenchRivers::RiverPath{reach[0], Vel::Geometries::Point(bend.getX() - 3.0, bend.getY()), reach[2]});
    }
    GDALClose(dataset);
    made[arcs] = path;
    return path;
}

DataStore* riverLevelsBenchOpen(const std::string& path)
{
    DataStore* store = BenchShapefiles::openStore(path);
    if (store == nullptr)
        riverLevelsBenchFail("opening the network");
    return store;
}

void BM_RiverLevels(benchmark::State& state)
{
    const std::string input = riverLevelsBenchNetwork(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DataStore* rivers = riverLevelsBenchOpen(input);
        DataStore* output =
            BenchShapefiles::createLike(rivers, BenchScratch::scratchFolder("riverlevels-bench") + "/levels.shp");
        auto* op = Vel::HydroOps::DataRiverLevely::create();
        op->addSourceLayer(rivers);
        op->addResultLayer(output);
        op->setFromField("FROM");
        op->setToField("TO");
        op->setRivLevelField("LEVEL");
        op->setRiverStandardLength(100000);
        op->addRiverLengthToWidth(1000, 0.2);
        op->addRiverLengthToWidth(50000, 0.6);
        state.ResumeTiming();
        op->buildTopology();
        if (!op->processLevely() || !op->exportResultData())
            riverLevelsBenchFail("river levels");
        state.PauseTiming();
        output = op->getResultDataStores()[0];
        state.counters["written"] = static_cast<double>(output->GetFeatureCount(true));
        state.counters["graded"] = static_cast<double>(op->getArcLevels().size());
        Vel::HydroOps::DataRiverLevely::destroy(op);
        BenchShapefiles::release(output);
        BenchShapefiles::release(rivers);
        state.ResumeTiming();
    }
}

void BM_RiverSourceCheck(benchmark::State& state)
{
    const std::string input = riverLevelsBenchNetwork(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DataStore* rivers = riverLevelsBenchOpen(input);
        DataStore* output =
            BenchShapefiles::createLike(rivers, BenchScratch::scratchFolder("riverlevels-bench") + "/checked.shp");
        auto* op = Vel::HydroOps::DataRiverSourceCheck::create();
        op->addSourceLayer(rivers);
        op->addResultLayer(output);
        op->setCheckField("CHK");
        // Without the loop check no face is needed: the builder's default
        // (1023) makes the put-back close a ring around every arc it
        // inserts, over the whole connected network.
        op->setTopoProcessType(63);
        state.ResumeTiming();
        if (!op->process())
            riverLevelsBenchFail("river source check");
        state.PauseTiming();
        output = op->getResultDataStores()[0];
        state.counters["written"] = static_cast<double>(output->GetFeatureCount(true));
        Vel::HydroOps::DataRiverSourceCheck::destroy(op);
        BenchShapefiles::release(output);
        BenchShapefiles::release(rivers);
        state.ResumeTiming();
    }
}

// The build alone plus OGR's copy of the same features.
void BM_BuildPlusOgrCopy(benchmark::State& state)
{
    const std::string input = riverLevelsBenchNetwork(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const std::string copy = BenchScratch::scratchFolder("riverlevels-bench") + "/copy.shp";
        BenchShapefiles::removeShapefile(copy);
        DataStore* rivers = riverLevelsBenchOpen(input);
        auto* check = Vel::OverlayOps::DataSpatialCheck::create();
        check->addOriginDataStore(rivers);
        state.ResumeTiming();
        check->buildTopology(nullptr, false);
        const std::string command = "ogr2ogr -q '" + copy + "' '" + input + "' 2>&1";
        if (std::system(command.c_str()) != 0)
            riverLevelsBenchFail("ogr2ogr");
        state.PauseTiming();
        Vel::OverlayOps::DataSpatialCheck::destroy(check);
        BenchShapefiles::release(rivers);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_BuildPlusOgrCopy)->Arg(100000)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RiverLevels)->Arg(100000)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RiverSourceCheck)->Arg(100000)->Arg(1000000)->Unit(benchmark::kSecond)->Iterations(1);

int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
