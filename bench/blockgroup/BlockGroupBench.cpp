// The block loop of the direction-group operator (mission 251's set-up:
// the ditches as line layer, the roads as name layer and again as line
// layer after them, outputs, no-select outputs and an identify layer) over
// generated districts of 10^3, 10^4 and 10^5 fields (bench/common/
// FieldDistrict.h). Counters per block, in microseconds: the whole loop,
// its spatial queries, its block rebuilds, the operator's steps (kernel and
// writes) and, from a second loop over the same frame that runs only the
// kernel, the kernel alone. The target: the whole loop per block at 10^5
// at most 1.5 times that at 10^3.

#include "../common/FieldDistrict.h"
#include "../common/ScratchFolder.h"
#include "DirGroupKernelProbe.h"

#include <RefineOps/BlockGroup/DataPolylineDirGroup.h>
#include <RefineOps/BlockGroup/DataPolylineStrokeGroup.h>
#include <RefineOps/BlockGroup/ParallelCanalSelector.h>

#include <Algorithm/topology/Topology.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Enumerations.h>

#include <benchmark/benchmark.h>
#include <gdal.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using Vel::RefineOps::BlockPolygonFrame;
using Vel::StoreCore::DataStore;
using Clock = std::chrono::steady_clock;

// The common parent of the district folders and of the run folder that each iteration renews.
std::string blockBenchScratch()
{
    return BenchScratch::scratchFolder("blockgroup-bench");
}

// Generates the district of a given size once per process and returns its file paths. Entries in a
// std::map stay where they are when others are added, so a returned reference remains valid after
// later sizes are made.
const BenchFieldDistrict::Paths& blockBenchDistrict(std::size_t count)
{
    static std::map<std::size_t, BenchFieldDistrict::Paths> made;
    auto found = made.find(count);
    if (found != made.end())
        return found->second;
    // The count is part of the folder name, so the districts of 1000 and 10000 fields lie side by
    // side.
    const std::string folder = BenchScratch::freshFolder(blockBenchScratch() + "/district" + std::to_string(count));
    BenchFieldDistrict::Paths paths;
    if (!BenchFieldDistrict::writeDistrict(folder, count, paths))
        std::abort();
    // The assignment yields the entry in the map, so the returned reference is to that and not to
    // the local variable.
    return made[count] = paths;
}

// A null from the loader passes through the cast; BlockBenchInputs checks for it.
DataStore* blockBenchOpen(const std::string& path)
{
    return static_cast<DataStore*>(Vel::OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, path.c_str(), false, false, Vel::StoreCore::DatastoreType_SHP, Vel::StoreCore::Encoding_UTF8));
}

// Makes an output store at the path after the pattern of the source. The caller releases it with
// releaseDataStoreAndConnection.
DataStore* blockBenchEmptyLike(DataStore* source, const std::string& path, const char* name)
{
    return Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(source, path.c_str(), name,
                                                                       Vel::StoreCore::DatastoreType_SHP, true,
                                                                       false, nullptr);
}

// Opens the three layers of one district and owns them for the length of a benchmark. Operators
// and frames only get the pointers, so this object has to outlive them, which its place before the
// loops ensures.
struct BlockBenchInputs {
    DataStore* ditches = nullptr;
    DataStore* roads = nullptr;
    DataStore* fields = nullptr;
    explicit BlockBenchInputs(std::size_t count)
    {
        const BenchFieldDistrict::Paths& paths = blockBenchDistrict(count);
        ditches = blockBenchOpen(paths.ditches);
        roads = blockBenchOpen(paths.roads);
        fields = blockBenchOpen(paths.fields);
        // A benchmark without one of its inputs would measure nothing useful, so the process ends
        // here.
        if (ditches == nullptr || roads == nullptr || fields == nullptr)
            std::abort();
    }
    ~BlockBenchInputs()
    {
        // The loop runs over the addresses of the members, so the release call is given the member
        // itself and not a copy of the pointer.
        for (DataStore** store : {&ditches, &roads, &fields})
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(*store, true);
    }
};

// The per-block counters of a run of the frame.
void blockBenchCounters(benchmark::State& state, std::size_t count, double total,
                        const BlockPolygonFrame::BlockLoopTimes& times)
{
    // Turns seconds into microseconds per block and run. The total is a sum over all runs, but the
    // times come from the last run only, so they are multiplied by the run count again. With 2
    // runs of 1000 blocks the factor is 500: a total of 0.4 s gives 200 us, and 0.1 s of queries
    // in the last run gives 0.1 * 500 * 2 = 100 us.
    const double perBlock = 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(count));
    state.counters["block_us"] = total * perBlock;
    state.counters["query_us"] = times.querySeconds * perBlock * static_cast<double>(state.iterations());
    state.counters["build_us"] = times.buildSeconds * perBlock * static_cast<double>(state.iterations());
    state.counters["step_us"] = times.stepSeconds * perBlock * static_cast<double>(state.iterations());
    state.counters["pass_us"] = times.passThroughSeconds * perBlock * static_cast<double>(state.iterations());
}

void BM_DirGroupBlockLoop(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    BlockBenchInputs inputs(count);
    BlockPolygonFrame::BlockLoopTimes times;
    double total = 0;
    for (auto _ : state) {
        // All runs use the same folder name, so it is emptied before the new output stores are
        // made in it.
        const std::string folder = BenchScratch::freshFolder(blockBenchScratch() + "/run");
        DataStore* selected = blockBenchEmptyLike(inputs.ditches, folder + "/selected.shp", "selected");
        DataStore* rest = blockBenchEmptyLike(inputs.ditches, folder + "/rest.shp", "rest");
        DataStore* identify = blockBenchEmptyLike(inputs.fields, folder + "/identify.shp", "identify");
        auto* op = Vel::RefineOps::DataPolylineDirGroup::create();
        // The ditches are added before the roads, and the kernel-only loop below adds its line
        // layers in the same order, so that both see the same set-up.
        op->addLineSourceLayer(inputs.ditches);
        op->addPolygonDataStore(inputs.fields);
        op->addOutputLayer(selected);
        op->addNoSelectOutputLayer(rest);
        op->addNameLayer(inputs.roads);
        op->addLineSourceLayer(inputs.roads);
        op->addIdentifyPolygonDataStore(identify);
        op->setParallelDistrictCount(3);
        op->setIdentifyFieldName("PARALLEL");
        op->setStepNumber(1);
        // The clock starts after the set-up and stops before the release, so the total holds
        // process2 alone. The library's own time also includes the files' creation and closing.
        const Clock::time_point start = Clock::now();
        if (!op->process2())
            state.SkipWithError("the block loop failed");
        total += std::chrono::duration<double>(Clock::now() - start).count();
        // The frame belongs to the operator, so its times are copied out before the operator is
        // destroyed.
        times = op->getFrame().getBlockLoopTimes();
        // The identify store is read back from the operator, and this pointer, not the one handed
        // in, is released below. It has to be fetched while the operator still exists.
        identify = op->getIdentifyPolygonDataStores()[0];
        // The operator goes first because it holds pointers to the stores released next.
        Vel::RefineOps::DataPolylineDirGroup::destroy(op);
        for (DataStore** store : {&selected, &rest, &identify})
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(*store, true);
    }
    blockBenchCounters(state, count, total, times);
}

// Runs the block loop without the operator and its output layers, and sums only the seconds the
// probe measured in the kernel. Set against step_us of the full loop, this shows how much of a
// step is not kernel work.
void BM_DirGroupKernelAlone(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    BlockBenchInputs inputs(count);
    double kernel = 0;
    for (auto _ : state) {
        // A new frame and a new probe for each run, so no layers or seconds carry over from the
        // run before.
        BlockPolygonFrame frame;
        frame.addLineSourceLayer(inputs.ditches);
        frame.addLineSourceLayer(inputs.roads);
        frame.addNameLayer(inputs.roads);
        frame.addPolygonDataStore(inputs.fields);
        // The same frame and blocks with a step that runs the kernel alone.
        BlockGroupProbe::DirGroupKernelProbe step;
        if (!frame.runBlockLoop(step, false, ""))
            state.SkipWithError("the block loop failed");
        kernel += step.kernelSeconds;
    }
    // The seconds are summed over all runs and so divided by runs times blocks: 0.05 s in one run
    // over 10000 blocks gives 5 us.
    state.counters["kernel_us"] = kernel * 1e6 / (static_cast<double>(state.iterations()) * static_cast<double>(count));
}

// The operator's block loop, timed; its frame's times kept.
template <class Operator>
double blockBenchTimedRun(benchmark::State& state, Operator& op, BlockPolygonFrame::BlockLoopTimes& times)
{
    // Only process2 lies between the two clock readings; creating, configuring and destroying the
    // operator is left to the caller.
    const Clock::time_point start = Clock::now();
    if (!op.process2())
        state.SkipWithError("the block loop failed");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Each call overwrites the times, so after several runs the last one remains, as
    // blockBenchCounters expects. The caller must not destroy the operator before this copy is
    // made.
    times = op.getFrame().getBlockLoopTimes();
    return seconds;
}

// Mission 266's set-up: the roads (dual carriageways along the fields'
// edges) merged, the ditches beside them as line layer.
void BM_StrokeGroupBlockLoop(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    BlockBenchInputs inputs(count);
    BlockPolygonFrame::BlockLoopTimes times;
    double total = 0;
    for (auto _ : state) {
        const std::string folder = BenchScratch::freshFolder(blockBenchScratch() + "/run");
        // One output per line layer, each modelled on the layer it belongs to.
        DataStore* roads = blockBenchEmptyLike(inputs.roads, folder + "/roads.shp", "roads");
        DataStore* ditches = blockBenchEmptyLike(inputs.ditches, folder + "/ditches.shp", "ditches");
        auto* op = Vel::RefineOps::DataPolylineStrokeGroup::create();
        op->addLineSourceLayer(inputs.roads);
        op->addLineSourceLayer(inputs.ditches);
        op->addPolygonDataStore(inputs.fields);
        // The outputs are added in the order of the line layers, roads first and ditches second;
        // keep the two orders in step.
        op->addOutputLayer(roads);
        op->addOutputLayer(ditches);
        op->setInterValDis(30);
        op->setStepNumber(3);
        total += blockBenchTimedRun(state, *op, times);
        // Destroyed before its stores are released, since it was given pointers to them.
        Vel::RefineOps::DataPolylineStrokeGroup::destroy(op);
        for (DataStore** store : {&roads, &ditches})
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(*store, true);
    }
    blockBenchCounters(state, count, total, times);
}

// Mission 249's set-up: the ditches as artificial line layer, the roads as
// name layer and again as line layer after them.
void BM_CanalSelectorBlockLoop(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    BlockBenchInputs inputs(count);
    BlockPolygonFrame::BlockLoopTimes times;
    double total = 0;
    for (auto _ : state) {
        const std::string folder = BenchScratch::freshFolder(blockBenchScratch() + "/run");
        // Both outputs are modelled on the ditches; the roads take part as input but get no output
        // layer.
        DataStore* selected = blockBenchEmptyLike(inputs.ditches, folder + "/selected.shp", "selected");
        DataStore* rest = blockBenchEmptyLike(inputs.ditches, folder + "/rest.shp", "rest");
        auto* op = Vel::RefineOps::ParallelCanalSelector::create();
        // The ditches and the roads each fill two roles through the same store pointer. They are
        // still released once only, by the destructor of BlockBenchInputs.
        op->addLineSourceLayer(inputs.ditches);
        op->addArtificialDataStore(inputs.ditches);
        op->addPolygonDataStore(inputs.fields);
        op->addOutputLayer(selected);
        op->addNoSelectOutputLayer(rest);
        op->addNameLayer(inputs.roads);
        op->addLineSourceLayer(inputs.roads);
        // Adds the seconds of this run while the frame's times replace those of the run before.
        total += blockBenchTimedRun(state, *op, times);
        Vel::RefineOps::ParallelCanalSelector::destroy(op);
        for (DataStore** store : {&selected, &rest})
            Vel::OverlayOps::DataStoreImport::releaseDataStoreAndConnection(*store, true);
    }
    blockBenchCounters(state, count, total, times);
}

} // namespace

// The argument is the number of fields and reaches the function as state.range(0). With a single
// iteration the totals and the last run's times cover the same run.
BENCHMARK(BM_StrokeGroupBlockLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CanalSelectorBlockLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DirGroupBlockLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DirGroupKernelAlone)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Written out instead of BENCHMARK_MAIN so that the GDAL drivers are registered before a benchmark
// generates or opens a shapefile.
int main(int argc, char** argv)
{
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
