// The skeleton line repair of the refinement kernel growing the branches of
// the Liechtenstein waterways united and buffered by 10 m, with only the
// longest OSM line of each buffer as skeleton line (branch length 30 m, mode
// 7), beside what a caller without the repair runs on the same polygons:
//  - LineRepairBranchLoop / LineRepairBranchOptimize: SkeletonLineRepair::
//    process with branchIterator true (the branch-skeleton loop) and false
//    (the optimiser-driven branch pass); the lines keep the input's ids;
//  - OptimizeMainPass: the triangulation plus
//    SkeletonLinesOptimize::dealOptimizeSkeletonLines, the whole main pass
//    as the skeleton operator runs it (tShapeLength 20 m, crossLength 10 m);
//  - CgalStraightSkeleton: CGAL's interior straight skeleton.
// The last two regenerate the centre lines and lose the input identities.
// The inputs are made before timing. Run with --benchmark_repetitions=5
// --benchmark_enable_random_interleaving to alternate the contenders.

#include <RefineKernel/Skeleton/SkeletonLineRepair.h>
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "Skeleton/SkeletonRepairData.h"

#include "CgalSkeletonRun.h"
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

struct BranchBenchPolygon {
    OwnedGeometry polygon;
    OwnedGeometry line;  // the longest waterway in the polygon
    int fid = -1;
};

const std::vector<BranchBenchPolygon>& branchBenchInputs()
{
    static std::vector<BranchBenchPolygon> out;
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
        BranchBenchPolygon entry;
        double longest = -1.0;
        for (int i : RepairData::repairDataLinesIn(geos, data, polygon)) {
            const double length = static_cast<const Geometries::LineString*>(data.lines[i].get())->getLength();
            if (length > longest) {
                longest = length;
                entry.fid = i;
            }
        }
        if (entry.fid < 0)
            continue;
        entry.polygon.reset(buffer->clone());
        entry.line.reset(data.lines[entry.fid]->clone());
        out.push_back(std::move(entry));
    }
    return out;
}

template <class Run>
void branchBenchRun(benchmark::State& state, Run run)
{
    SkeletonBench::runPerPolygon(state, branchBenchInputs(), run);
}

std::size_t branchRepair(const BranchBenchPolygon& entry, bool branchIterator)
{
    RefineKernel::SkeletonLineRepair repair;
    repair.setFuzzyTolerance(1e-6);
    repair.setBranchLength(30.0);
    repair.setProcessMode(7);
    repair.setBranchIterator(branchIterator);
    repair.setSourcePolygon(static_cast<const Geometries::Polygon*>(entry.polygon.get()), 2, 100000);
    repair.addSkeletonLine(static_cast<const Geometries::LineString*>(entry.line.get()), 1, entry.fid);
    repair.process();
    return repair.getResLineCount();
}

std::size_t branchOptimizeMainPass(const BranchBenchPolygon& entry)
{
    return SkeletonBench::optimizeMainPassArcs(entry.polygon.get());
}

void BM_LineRepairBranchLoop(benchmark::State& state)
{
    branchBenchRun(state, [](const BranchBenchPolygon& e) { return branchRepair(e, true); });
}
void BM_LineRepairBranchOptimize(benchmark::State& state)
{
    branchBenchRun(state, [](const BranchBenchPolygon& e) { return branchRepair(e, false); });
}
void BM_OptimizeMainPass(benchmark::State& state) { branchBenchRun(state, branchOptimizeMainPass); }

void BM_CgalStraightSkeleton(benchmark::State& state)
{
    std::vector<std::vector<std::vector<double> > > rings;
    for (const BranchBenchPolygon& entry : branchBenchInputs())
        rings.push_back(StraightSkeletonCgal::ringsOf(static_cast<const Geometries::Polygon*>(entry.polygon.get())));
    if (rings.empty()) {
        state.SkipWithError("the Liechtenstein data is absent");
        return;
    }
    StraightSkeletonCgal::runInteriorSkeletons(state, rings);
}

} // namespace

BENCHMARK(BM_LineRepairBranchLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineRepairBranchOptimize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OptimizeMainPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CgalStraightSkeleton)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
