// The skeleton repairs of the refinement kernel on the Liechtenstein
// waterways united and buffered by 10 m, with the OSM lines in each buffer
// as skeleton lines.
//  - ClipRepair: SkeletonLineClipRepair::process on each buffer simplified
//    at 15 m (the lines then leave it at sharp bends and ends);
//  - GeosClip: the same lines intersected with the same polygons by GEOS;
//  - Triangulation: the simplified polygons triangulated as the skeleton
//    operators do it;
//  - ExtendRepair: SkeletonLineExtendRepair::process (all three steps,
//    bufferLength 10 m) on the unsimplified buffers with a 4 m piece cut out
//    of every line every 200 m;
//  - ExtendTopology: the same run with processMode 0 (its topology build
//    and arc sorting alone).
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving
// to alternate the contenders.

#include <RefineKernel/Skeleton/SkeletonLineClipRepair.h>
#include <RefineKernel/Skeleton/SkeletonLineExtendRepair.h>

#include "Skeleton/SkeletonRepairData.h"
#include "PerPolygonRun.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <GeosBridge/GeometryAlgo.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace Vel;
using RefineKernel::SkeletonTest::OwnedGeometry;
namespace RepairData = RefineKernel::SkeletonRepairData;

struct RepairBenchPolygon {
    OwnedGeometry polygon;
    std::vector<OwnedGeometry> lines;
    std::vector<int> fids;
};

struct RepairBenchInputs {
    std::vector<RepairBenchPolygon> simplified;
    std::vector<RepairBenchPolygon> cut;
};

const RepairBenchInputs& inputs()
{
    static RepairBenchInputs out;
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
        OwnedGeometry simple = RepairData::repairDataSimplified(geos, polygon, RepairData::kRepairDataSimplify);
        if (simple) {
            RepairBenchPolygon entry;
            for (int i : RepairData::repairDataLinesIn(geos, data, static_cast<const Geometries::Polygon*>(simple.get()))) {
                entry.lines.emplace_back(data.lines[i]->clone());
                entry.fids.push_back(i);
            }
            entry.polygon = std::move(simple);
            out.simplified.push_back(std::move(entry));
        }
        RepairBenchPolygon entry;
        for (int i : RepairData::repairDataLinesIn(geos, data, polygon))
            for (OwnedGeometry& piece :
                 RepairData::repairDataCut(static_cast<const Geometries::LineString*>(data.lines[i].get()), 200.0, 4.0)) {
                entry.lines.push_back(std::move(piece));
                entry.fids.push_back(i);
            }
        entry.polygon.reset(buffer->clone());
        out.cut.push_back(std::move(entry));
    }
    return out;
}

template <class Run>
void perPolygon(benchmark::State& state, const std::vector<RepairBenchPolygon>& polygons, Run run)
{
    SkeletonBench::runPerPolygon(state, polygons, run);
}

std::size_t clipRepair(const RepairBenchPolygon& entry)
{
    RefineKernel::SkeletonLineClipRepair repair;
    repair.setFuzzyTolerance(1e-6);
    repair.setSourcePolygon(static_cast<const Geometries::Polygon*>(entry.polygon.get()), 2, 0);
    for (std::size_t i = 0; i < entry.lines.size(); ++i)
        repair.addSkeletonLine(static_cast<const Geometries::LineString*>(entry.lines[i].get()), 1, entry.fids[i]);
    repair.process();
    return repair.getTopology()->getTopoArcsSize();
}

std::size_t geosClip(const RepairBenchPolygon& entry)
{
    std::size_t count = 0;
    for (const OwnedGeometry& line : entry.lines) {
        OwnedGeometry clipped(GeosBridge::GeometryAlgo::intersection(line.get(), entry.polygon.get()));
        count += clipped != nullptr;
    }
    return count;
}

std::size_t triangulation(const RepairBenchPolygon& entry)
{
    RefineKernel::SkeletonTest::OwnedGenerate generate = RefineKernel::SkeletonTest::triangulate(entry.polygon.get());
    return generate->getDelaunayTopology()->getTriTopoPolygonSize();
}

std::size_t extendRepair(const RepairBenchPolygon& entry, unsigned char mode)
{
    RefineKernel::SkeletonLineExtendRepair repair;
    repair.setFuzzyTolerance(1e-6);
    repair.setBufferLength(10.0);
    repair.setProcessMode(mode);
    repair.setSourcePolygon(static_cast<const Geometries::Polygon*>(entry.polygon.get()), 2, 0);
    for (std::size_t i = 0; i < entry.lines.size(); ++i)
        repair.addSkeletonLine(static_cast<const Geometries::LineString*>(entry.lines[i].get()), 1, entry.fids[i]);
    repair.process();
    return repair.getResLineCount() + repair.getTopology()->getTopoArcsSize();
}

void BM_ClipRepair(benchmark::State& state) { perPolygon(state, inputs().simplified, clipRepair); }
void BM_GeosClip(benchmark::State& state) { perPolygon(state, inputs().simplified, geosClip); }
void BM_Triangulation(benchmark::State& state) { perPolygon(state, inputs().simplified, triangulation); }
void BM_ExtendRepair(benchmark::State& state)
{
    perPolygon(state, inputs().cut, [](const RepairBenchPolygon& e) { return extendRepair(e, 7); });
}
void BM_ExtendTopology(benchmark::State& state)
{
    perPolygon(state, inputs().cut, [](const RepairBenchPolygon& e) { return extendRepair(e, 0); });
}

} // namespace

BENCHMARK(BM_ClipRepair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosClip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Triangulation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtendRepair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtendTopology)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
