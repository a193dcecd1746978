// The narrow split at w = 20 m of every Liechtenstein land-use polygon
// (skeleton: the polygon's skeleton lines, extracted before timing) and of
// the united waterway buffers (rivers 40 m, other lines 4 m; skeleton
// topologies of the named waterway lines, made before timing since a run
// removes short dangles from them), each beside a GEOS opening of the same
// polygons (buffer -w/2, +w/2, intersection and difference). Counters: the
// polygons of the thin and wide parts, and the polygons whose parts do not
// add up to the source's area within 1e-9. One iteration each. A hash of
// the pieces' areas (rounded to 1e-6, order aside) goes to stderr so that
// runs before and after a change can be told apart.

#include <CartoKernel/skeleton/SkeletonExtraction.h>
#include <CartoKernel/split/PolygonNarrowSplit.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "../common/GeosOpening.h"
#include "../common/RealPolygons.h"
#include "split/NarrowSplitData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using namespace Vel;
using Algorithm::GeometryAlgorithm;
using CartoKernel::PolygonNarrowSplit;
using Geometries::Geometry;
using BenchRealPolygons::OwnedPolygon;

constexpr double kWidth = 20;
constexpr double kAreaTolerance = 1e-9;

struct Counts {
    std::size_t thin = 0;
    std::size_t wide = 0;
    std::size_t unbalanced = 0;
    // Piece areas in millionths, thin ones negated.
    std::vector<long long> pieces;
};

void addPieces(const Geometry* part, long long sign, std::vector<long long>& pieces)
{
    if (part == nullptr)
        return;
    if (part->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(part);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            addPieces(multi->getPolygon(i), sign, pieces);
        return;
    }
    pieces.push_back(sign * std::llround(GeometryAlgorithm::cacGeometryArea(part) * 1e6));
}

void configure(PolygonNarrowSplit& split)
{
    split.setWidthEpsilon(kWidth);
    split.setFuzzyTolerance(1e-6);
    split.setIntersectionEpsilon(1e-9);
    split.setRedundancyVertexTolerance(1e-6);
    split.setProcessMode(3);
}

void count(const PolygonNarrowSplit& split, const Geometries::Polygon* source, Counts& counts)
{
    counts.thin += BenchRealPolygons::polygonCount(split.getThinPart());
    counts.wide += BenchRealPolygons::polygonCount(split.getWidePart());
    addPieces(split.getThinPart(), -1, counts.pieces);
    addPieces(split.getWidePart(), 1, counts.pieces);
    double sum = 0;
    for (const Geometry* part : {split.getThinPart(), split.getWidePart()})
        sum += part == nullptr ? 0 : GeometryAlgorithm::cacGeometryArea(part);
    const double area = GeometryAlgorithm::cacGeometryArea(source);
    if (std::fabs(sum - area) > kAreaTolerance * area)
        ++counts.unbalanced;
}

void report(benchmark::State& state, const char* label, std::size_t polygons, Counts& counts)
{
    std::sort(counts.pieces.begin(), counts.pieces.end());
    std::uint64_t hash = 1469598103934665603ull;
    for (long long piece : counts.pieces) {
        hash ^= static_cast<std::uint64_t>(piece);
        hash *= 1099511628211ull;
    }
    std::fprintf(stderr, "%s: %zu pieces, area hash %016llx\n", label, counts.pieces.size(),
                 static_cast<unsigned long long>(hash));
    state.counters["polygons"] = static_cast<double>(polygons);
    state.counters["thin"] = static_cast<double>(counts.thin);
    state.counters["wide"] = static_cast<double>(counts.wide);
    state.counters["unbalanced"] = static_cast<double>(counts.unbalanced);
}

const NarrowSplitData::Waterways& waterways()
{
    static const NarrowSplitData::Waterways water = NarrowSplitData::waterways();
    return water;
}

const std::vector<OwnedPolygon>& waterwayPolygons()
{
    static const std::vector<OwnedPolygon> polygons = NarrowSplitData::bufferedWaterways(waterways());
    return polygons;
}

void BM_NarrowSplitLandUse(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = BenchRealPolygons::layer("landuse");
    if (polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    std::vector<KernelTest::OwnedGeometry> skeletons;
    for (const OwnedPolygon& polygon : polygons)
        skeletons.emplace_back(CartoKernel::SkeletonExtraction::extractSkeletonLines(polygon.get()));
    Counts counts;
    for (auto _ : state) {
        counts = Counts();
        PolygonNarrowSplit split;
        configure(split);
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            split.setSourcePolygon(polygons[i].get(), false);
            split.setSkeletonLine(skeletons[i].get(), false);
            split.split();
            count(split, polygons[i].get(), counts);
            split.reset();
        }
    }
    report(state, "narrow split land use", polygons.size(), counts);
}

void BM_GeosOpeningLandUse(benchmark::State& state)
{
    BenchGeosOpening::run(state, BenchRealPolygons::layer("landuse"), kWidth);
}

void BM_NarrowSplitWaterways(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = waterwayPolygons();
    if (polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    Counts counts;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<Algorithm::Topology*> topologies;
        for (const OwnedPolygon& polygon : polygons)
            topologies.push_back(BranchSplitData::skeletonFor(waterways().lines, polygon.get()));
        state.ResumeTiming();
        counts = Counts();
        PolygonNarrowSplit split;
        configure(split);
        for (std::size_t i = 0; i < polygons.size(); ++i) {
            // The object owns the topology from here and releases it.
            split.setSkeletonLineTopology(topologies[i]);
            split.setSourcePolygon(polygons[i].get(), false);
            split.split();
            count(split, polygons[i].get(), counts);
            split.reset();
        }
    }
    report(state, "narrow split waterways", polygons.size(), counts);
}

void BM_GeosOpeningWaterways(benchmark::State& state)
{
    BenchGeosOpening::run(state, waterwayPolygons(), kWidth);
}

BENCHMARK(BM_NarrowSplitLandUse)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GeosOpeningLandUse)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_NarrowSplitWaterways)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_GeosOpeningWaterways)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
