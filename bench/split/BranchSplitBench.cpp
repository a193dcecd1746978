// The branch split of the Liechtenstein waterways buffered by 10 m and of
// the roads buffered by 5 m, each layer united, with skeleton topologies of
// the lines named by `name` (made before timing, one per polygon, since a
// run removes short dangles from it), beside CGAL's interior straight
// skeleton of the same polygons. Counters: polygons, triangles of the
// split's triangulations, pieces; CGAL's skeleton edges.

#include <CartoKernel/split/PolygonBranchSplit.h>

#include <Algorithm/triangulate/DelaunayTopology.h>

#include "CgalSkeletonRun.h"
#include "split/BranchSplitData.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonBranchSplit;

// The lines stay beside the polygons because the skeleton topologies are made afresh from them for
// each run.
struct Layer {
    BranchSplitData::NamedLines lines;
    std::vector<KernelTest::OwnedPolygon> polygons;
};

// Loads a layer on first use and keeps it until the process ends. The cache key is the name alone,
// so the distance counts only on the call that loads: asking for "roads" at 5 and later at 8 would
// return the polygons buffered by 5. Use one distance per name.
const Layer& layer(const char* name, double distance)
{
    static std::map<std::string, Layer> loaded;
    Layer& entry = loaded[name];
    // An absent layer leaves the entry empty, which callers must check through `polygons`; its
    // presence is tested again on the next call.
    if (entry.lines.lines.empty() && BranchSplitData::layerPresent(name)) {
        entry.lines = BranchSplitData::namedLines(name);
        entry.polygons = BranchSplitData::bufferedUnion(entry.lines, distance);
    }
    return entry;
}

void branchSplit(benchmark::State& state, const char* name, double distance)
{
    const Layer& data = layer(name, distance);
    if (data.polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    std::size_t pieces = 0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Filled in the order of `data.polygons`, so index i pairs a topology with its polygon
        // below.
        std::vector<BranchSplitData::OwnedTopology> topologies;
        for (const KernelTest::OwnedPolygon& polygon : data.polygons)
            topologies.emplace_back(BranchSplitData::skeletonFor(data.lines, polygon.get()));
        state.ResumeTiming();
        // Zeroed in each iteration, so the counters describe one run and not a sum over runs.
        pieces = triangles = 0;
        PolygonBranchSplit split;
        split.setFuzzyTolerance(1e-6);
        split.setIntersectionEpsilon(1e-9);
        split.setRedundancyVertexTolerance(1e-6);
        // Must be the distance the polygons were buffered with, hence the same argument that went
        // to layer().
        split.setBufferDistance(distance);
        for (std::size_t i = 0; i < data.polygons.size(); ++i) {
            split.setSkeletonLineTopology(topologies[i].get());
            split.setSourcePolygon(data.polygons[i].get(), false);
            split.split();
            pieces += split.getSplitPolygons().size();
            if (split.getDelaunayTopology() != nullptr)
                triangles += split.getDelaunayTopology()->getTriTopoPolygonSize();
            // `topologies` owns the topology, so the split is detached from it before reset() and
            // before the next polygon's topology is set.
            split.setSkeletonLineTopology(nullptr);
            split.reset();
        }
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["polygons"] = static_cast<double>(data.polygons.size());
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["pieces"] = static_cast<double>(pieces);
}

void cgalSkeleton(benchmark::State& state, const char* name, double distance)
{
    const Layer& data = layer(name, distance);
    if (data.polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    // Nested as polygon, ring, coordinates. The conversion is finished before the skeleton runs
    // are started.
    std::vector<std::vector<std::vector<double> > > rings;
    for (const KernelTest::OwnedPolygon& polygon : data.polygons)
        rings.push_back(StraightSkeletonCgal::ringsOf(polygon.get()));
    StraightSkeletonCgal::runInteriorSkeletons(state, rings);
}

// Both benchmarks of a layer pass the same distance, which the cache in layer() relies on to give
// them equal polygons.
void BM_BranchSplitWaterways(benchmark::State& state) { branchSplit(state, "waterways", 10); }
void BM_CgalStraightSkeletonWaterways(benchmark::State& state) { cgalSkeleton(state, "waterways", 10); }
void BM_BranchSplitRoads(benchmark::State& state) { branchSplit(state, "roads", 5); }
void BM_CgalStraightSkeletonRoads(benchmark::State& state) { cgalSkeleton(state, "roads", 5); }

} // namespace

BENCHMARK(BM_BranchSplitWaterways)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CgalStraightSkeletonWaterways)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_BranchSplitRoads)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_CgalStraightSkeletonRoads)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
