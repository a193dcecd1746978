// Closing of building footprints through AggregateGeos beside GEOS (buffer
// out, unary union, buffer back), and the merge over bridge triangles
// beside the GEOS closing at half the gap. Each run reports its part count;
// the merge also reports a digest of its results (every vertex in order and
// each result's source indices) so that runs can be compared exactly.

#include <CartoKernel/aggregate/AggregateGeos.h>
#include <CartoKernel/aggregate/PolygonMerge.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../common/PolygonHash.h"
#include "../common/TiledPolygons.h"
#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::AggregateGeos;
using CartoKernel::PolygonMerge;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Polygon;
using KernelTest::OwnedGeometry;
using KernelTest::OwnedPolygon;

// Runs closings of the same building layer through the project's classes and through GEOS, so that
// times and part counts can be set side by side. BM_AggregateClosing and BM_GeosClosing share the
// grids cached by tiled and the distance kClosing. The two merge benchmarks go through runMerge on
// the plain layer, and BM_GeosClosingHalfGap is their GEOS counterpart. Each benchmark fetches its
// input before its loop, which keeps reading and tiling out of the measured time.
constexpr double kClosing = 5.0;
constexpr int kGeosMitre = 2;
// The same number as the mitre join, but passed as the cap style, a separate parameter of buffer.
constexpr int kGeosFlatCap = 2;
// Limits how far a mitred corner may reach, as a multiple of the buffer distance. A right angle
// needs about 1.41 and stays sharp; much narrower corners are cut off.
constexpr double kMitreLimit = 2.0;

const std::vector<OwnedPolygon>& buildings()
{
    // Loaded on the first call and kept until the program ends, so references and pointers to the
    // polygons stay valid across benchmarks.
    static std::vector<OwnedPolygon> loaded = [] {
        std::vector<OwnedPolygon> out;
        KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein/buildings"));
        for (auto& part : layer.polygons())
            out.push_back(std::move(part.second));
        return out;
    }();
    return loaded;
}

// The layer repeated on a side x side grid of shifted copies.
const std::vector<OwnedPolygon>& tiled(int side)
{
    // One slot for each side from 0 to 10. A side above 10 would index past the end, so a larger
    // Arg needs a larger vector here. The outer vector never grows, which keeps the returned
    // references valid.
    static std::vector<std::vector<OwnedPolygon>> made(11);
    std::vector<OwnedPolygon>& out = made[side];
    if (out.empty())
        out = BenchTiles::grid(buildings(), side);
    return out;
}

std::size_t polygonCount(const std::vector<Geometry*>& parts)
{
    // A null part counts 0, a multipolygon its members and anything else 1: a null, a polygon and
    // a multipolygon of three give 4.
    std::size_t count = 0;
    for (const Geometry* part : parts)
        count += part == nullptr                                                   ? 0
                 : part->getGeometryType() == Geometries::GeometryType_MultiPolygon
                     ? static_cast<const Geometries::GeometryCollection*>(part)->getCount()
                     : 1;
    return count;
}

void BM_AggregateClosing(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& input = tiled(static_cast<int>(state.range(0)));
    std::size_t parts = 0;
    for (auto _ : state) {
        AggregateGeos aggregate;
        aggregate.setGeographic(false);
        aggregate.setDeltaDistance(kClosing);
        aggregate.setJoinType(1);
        for (const OwnedPolygon& b : input)
            aggregate.addGeometry(b.get(), false);
        aggregate.expandShrink();
        // Counted inside the loop, while the aggregate that holds the results still exists.
        parts = polygonCount(std::vector<Geometry*>(aggregate.getResult().begin(), aggregate.getResult().end()));
    }
    state.counters["buildings"] = static_cast<double>(input.size());
    state.counters["parts"] = static_cast<double>(parts);
}
// The arguments are grid sides, so the runs cover 1, 25 and 100 copies of the layer.
BENCHMARK(BM_AggregateClosing)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// GEOS: mitre buffer of each building, unary union, mitre buffer back.
std::size_t geosClosing(const std::vector<OwnedPolygon>& input, double distance)
{
    OwnedGeometry bundle(GeometryFactory::createMultiPolygon());
    auto* multi = static_cast<Geometries::MultiPolygon*>(bundle.get());
    for (const OwnedPolygon& b : input) {
        Geometry* grown = GeosBridge::GeometryAlgo::buffer(b.get(), distance, 8, kGeosFlatCap, kGeosMitre, kMitreLimit);
        // Only a single polygon can join the bundle; a result of another type is destroyed here
        // and takes no part in the union.
        if (grown != nullptr && grown->getGeometryType() == Geometries::GeometryType_Polygon)
            multi->addPolygon(static_cast<Polygon*>(grown), true);
        else
            GeometryFactory::destoryGeometry(grown);
    }
    // Buildings whose grown outlines meet fuse here. At distance 5, two facing walls 8 apart
    // overlap by 2 and join, while walls 12 apart stay separate. Shrinking by the same distance
    // then restores the outer walls but leaves the bridged gap filled.
    OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(bundle.get()));
    OwnedGeometry back(GeosBridge::GeometryAlgo::buffer(united.get(), -distance, 8, kGeosFlatCap, kGeosMitre,
                                                        kMitreLimit));
    return polygonCount(std::vector<Geometry*>{back.get()});
}

void BM_GeosClosing(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& input = tiled(static_cast<int>(state.range(0)));
    std::size_t parts = 0;
    for (auto _ : state)
        parts = geosClosing(input, kClosing);
    state.counters["buildings"] = static_cast<double>(input.size());
    state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_GeosClosing)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// The merged polygons in order (a null entry counts as such) with the source
// index list of each.
std::uint64_t mergeDigest(PolygonMerge& merge)
{
    std::uint64_t hash = 14695981039346656037ULL;
    // The index lists are handed over to the caller, so the pointer frees them; entry i belongs to
    // merged polygon i.
    const std::unique_ptr<PolygonMerge::IndexLists> indices(merge.getMergedPolygonIndices());
    const PolygonMerge::GeometryList& merged = merge.getMergedPolygon();
    BenchRoads::hashMix(hash, static_cast<std::uint64_t>(merged.size()));
    for (std::size_t i = 0; i < merged.size(); ++i) {
        // The zero keeps the place of a null entry in the sequence.
        if (merged[i] == nullptr)
            BenchRoads::hashMix(hash, std::uint64_t{0});
        else
            BenchRoads::hashPolygonal(hash, merged[i]);
        const auto& list = (*indices)[i];
        // Mixing in the length first separates the lists, so that {1, 2}, {3} and {1}, {2, 3} feed
        // different sequences to the hash.
        BenchRoads::hashMix(hash, static_cast<std::uint64_t>(list.size()));
        for (unsigned long long index : list)
            BenchRoads::hashMix(hash, static_cast<std::uint64_t>(index));
    }
    return hash;
}

void runMerge(benchmark::State& state, bool mergeSelf)
{
    std::size_t results = 0;
    std::uint64_t digest = 0;
    // The buildings are read before the clock starts, whichever run reads
    // them first.
    buildings();
    for (auto _ : state) {
        PolygonMerge merge;
        merge.setDistanceFilterEpsilon(kClosing);
        merge.setDensityScale(-1);
        merge.setDensityLength(0.5);
        merge.setMergeSelfFlag(mergeSelf);
        for (const OwnedPolygon& b : buildings())
            merge.addSourceGeometry(b.get());
        merge.mergePolygons();
        results = merge.getMergedPolygon().size();
        // The digest needs the merge object alive but is no part of the merge, so the clock stands
        // still for it.
        state.PauseTiming();
        digest = mergeDigest(merge);
        state.ResumeTiming();
    }
    state.counters["results"] = static_cast<double>(results);
    // Counters are doubles, which hold integers exactly only up to 2^53. The remainder stays far
    // below that, whereas the full 64-bit digest could be rounded.
    state.counters["digest"] = static_cast<double>(digest % 1000000007ULL);
}

void BM_PolygonMerge(benchmark::State& state) { runMerge(state, false); }
BENCHMARK(BM_PolygonMerge)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PolygonMergeSelf(benchmark::State& state) { runMerge(state, true); }
BENCHMARK(BM_PolygonMergeSelf)->Unit(benchmark::kMillisecond)->Iterations(1);

// Each building grows by 2.5, so two of them together span a gap of 5, the distance that runMerge
// gives to PolygonMerge.
void BM_GeosClosingHalfGap(benchmark::State& state)
{
    std::size_t parts = 0;
    buildings();
    for (auto _ : state)
        parts = geosClosing(buildings(), kClosing / 2);
    state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(BM_GeosClosingHalfGap)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
