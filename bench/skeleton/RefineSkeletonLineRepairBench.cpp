// The skeleton line repair of the refinement kernel on the Liechtenstein
// waterways united and buffered by 10 m, with the OSM lines in each buffer
// cut (a 4 m piece every 200 m) as skeleton lines, beside what a caller
// without the repair runs on the same polygons: the triangulation and the
// skeleton-network optimiser's whole main pass, which re-extracts the
// skeleton and loses the lines' identities.
//  - LineRepairMode1 / LineRepairMode7: SkeletonLineRepair::process with
//    processMode 1 and the default 7;
//  - OptimizeMainPass: the triangulation plus
//    SkeletonLinesOptimize::dealOptimizeSkeletonLines.
// The inputs are made before timing. Run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving to alternate the contenders.

#include <RefineKernel/Skeleton/SkeletonLineRepair.h>
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "Skeleton/SkeletonRepairData.h"
#include "OptimizeMainPassRun.h"
#include "PerPolygonRun.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Vel;
using RefineKernel::SkeletonTest::OwnedGeometry;
namespace RepairData = RefineKernel::SkeletonRepairData;

struct LineRepairBenchPolygon {
    OwnedGeometry polygon;
    std::vector<OwnedGeometry> lines;
    std::vector<int> fids;
};

const std::vector<LineRepairBenchPolygon>& lineRepairBenchInputs()
{
    static std::vector<LineRepairBenchPolygon> out;
    static bool loaded = false;
    if (loaded)
        return out;
    loaded = true;
    const RepairData::RepairDataSet data =
        RepairData::repairDataLoad(std::string(VEL_SHARED_DATA_DIR) + "/liechtenstein");
    if (!data.present)
        return out;
    RefineKernel::ArcSnapTest::GeosContext geos;
    for (const OwnedGeometry& buffer : data.buffers) {
        const auto* polygon = static_cast<const Geometries::Polygon*>(buffer.get());
        LineRepairBenchPolygon entry;
        for (int i : RepairData::repairDataLinesIn(geos, data, polygon))
            for (OwnedGeometry& piece : RepairData::repairDataCut(
                     static_cast<const Geometries::LineString*>(data.lines[i].get()), 200.0, 4.0)) {
                entry.lines.push_back(std::move(piece));
                entry.fids.push_back(i);
            }
        if (entry.lines.empty())
            continue;
        entry.polygon.reset(buffer->clone());
        out.push_back(std::move(entry));
    }
    return out;
}

template <class Run>
void lineRepairBenchRun(benchmark::State& state, Run run)
{
    SkeletonBench::runPerPolygon(state, lineRepairBenchInputs(), run);
}

std::size_t lineRepair(const LineRepairBenchPolygon& entry, unsigned char mode)
{
    RefineKernel::SkeletonLineRepair repair;
    repair.setFuzzyTolerance(1e-6);
    repair.setProcessMode(mode);
    repair.setSourcePolygon(static_cast<const Geometries::Polygon*>(entry.polygon.get()), 2, 100000);
    for (std::size_t i = 0; i < entry.lines.size(); ++i)
        repair.addSkeletonLine(static_cast<const Geometries::LineString*>(entry.lines[i].get()), 1, entry.fids[i]);
    repair.process();
    return repair.getResLineCount();
}

std::size_t optimizeMainPass(const LineRepairBenchPolygon& entry)
{
    return SkeletonBench::optimizeMainPassArcs(entry.polygon.get());
}

void BM_LineRepairMode1(benchmark::State& state)
{
    lineRepairBenchRun(state, [](const LineRepairBenchPolygon& e) { return lineRepair(e, 1); });
}
void BM_LineRepairMode7(benchmark::State& state)
{
    lineRepairBenchRun(state, [](const LineRepairBenchPolygon& e) { return lineRepair(e, 7); });
}
void BM_OptimizeMainPass(benchmark::State& state) { lineRepairBenchRun(state, optimizeMainPass); }

} // namespace

BENCHMARK(BM_LineRepairMode1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineRepairMode7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeMainPass)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
