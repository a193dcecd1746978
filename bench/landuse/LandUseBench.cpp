// The land-use processor's merge with mode 0, where the spatial set-up (the
// neighbours of every land by DE-9IM) takes the time, on the cadastral
// parcels tiled 10 x 10 times (64,400 parcels, each copy clear of the
// others), beside a GEOS STRtree query with prepared intersects and relate
// finding the same pairs (the same sets, as the real-data test of the
// processor checks on the parcels themselves), in the same run. Then the
// same-class merge (mode 0x01) and the small-land merge (mode 0x04, 500 m²)
// on the same tiles, beside the GEOS unary union of the parcels of each
// land type (what the same-class merge amounts to, as the real-data test
// checks). Then the split merge (mode 0x08) and the semantic merge (mode
// 0x04 with proximities), each beside the GEOS unary union of the parcels
// of every group it gave. Last the split balancing (mode 0x80) on ten copies
// of the parcels, those of type 14 split, beside the GEOS union of every
// split parcel with its other neighbours.

#include <RefineKernel/LandUse/LandUseProcessor.h>

#include "../common/GeosPolygon.h"
#include "../common/TiledPolygons.h"
#include "support/ShapeLayerReader.h"

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using KernelTest::OwnedPolygon;
using RefineKernel::LandUseProcessor;

// Holds ordered pairs: (3, 7) and (7, 3) are two entries, so a neighbourhood found from both sides
// counts twice in the size.
typedef std::set<std::pair<std::size_t, std::size_t>> PairSet;

// The land type of every tiled parcel (the grid repeats the source in order).
std::vector<std::string> landUseBenchCodes;

// Reads and tiles the parcels on the first call and hands the same vector to every later one. That
// call also fills landUseBenchCodes, so call this before reading the codes. The side counts on the
// first call only; the callers here all pass kSide.
const std::vector<OwnedPolygon>& tiledParcels(int side)
{
    // Static, so the cost of reading and tiling falls on whichever benchmark runs first. Each
    // caller fetches the input before its state loop, which keeps that cost out of the timings.
    static std::vector<OwnedPolygon> made = [side] {
        std::vector<OwnedPolygon> source;
        std::vector<std::string> codes;
        KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("cadastre-cz/parcely"));
        for (auto& part : layer.polygons()) {
            // The field is read as a number and rounded before it becomes text, so a stored 14.0
            // gives "14", the form compared with the class codes elsewhere. Code and polygon are
            // pushed in step, so one index serves both vectors.
            codes.push_back(std::to_string(std::lround(layer.number(part.first, "DruhPozemk"))));
            source.push_back(std::move(part.second));
        }
        std::vector<OwnedPolygon> tiles = BenchTiles::grid(source, side);
        // The grid holds whole copies of the source one after another, so the remainder finds the
        // source parcel. With 644 parcels, tile 1000 is parcel 356 of the second copy and takes
        // its code.
        for (std::size_t i = 0; i < tiles.size(); ++i)
            landUseBenchCodes.push_back(codes[i % codes.size()]);
        return tiles;
    }();
    return made;
}

constexpr int kSide = 10;

// Times the adding of the lands and the merge apart. Every land gets the same code and no level
// tree is loaded, since mode 0 sets none of the merge bits. The benchmark's own time also covers
// fetching the result and destroying the processor; add_s and merge_s do not.
void BM_LandUseMergeModeZero(benchmark::State& state)
{
    const auto& input = tiledParcels(kSide);
    double addSeconds = 0, mergeSeconds = 0;
    std::size_t groups = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        LandUseProcessor processor;
        // The land's id is its index in the input, so ids in the result lead straight back to the
        // polygons.
        for (std::size_t i = 0; i < input.size(); ++i)
            processor.addLandInfo(input[i].get(), 1, static_cast<int>(i), "2", false);
        auto t1 = std::chrono::steady_clock::now();
        processor.merge(0);
        auto t2 = std::chrono::steady_clock::now();
        addSeconds = std::chrono::duration<double>(t1 - t0).count();
        mergeSeconds = std::chrono::duration<double>(t2 - t1).count();
        Algorithm::AlgorithmVectorT<int> layers, fids;
        Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>> memberLayers, memberFids;
        processor.getMergedNeighborResult(layers, fids, memberLayers, memberFids);
        groups = fids.size();
    }
    state.counters["add_s"] = addSeconds;
    state.counters["merge_s"] = mergeSeconds;
    state.counters["lands"] = static_cast<double>(input.size());
    state.counters["groups"] = static_cast<double>(groups);
}
// One iteration is pinned, as the library would otherwise repeat the body until its minimum time
// is reached. The counters hold the values of the last pass, here the only one.
BENCHMARK(BM_LandUseMergeModeZero)->Unit(benchmark::kMillisecond)->Iterations(1);

struct LandUseBenchQuery {
    std::vector<std::size_t> hits;
};

// Query callback for the STRtree. The item pointer is not an address but the index cast at
// insertion, so it is cast back and must not be dereferenced.
void landUseBenchCollect(void* item, void* data)
{
    static_cast<LandUseBenchQuery*>(data)->hits.push_back(reinterpret_cast<std::size_t>(item));
}

// Finds the neighbours in three steps of rising cost: boxes from the tree, a prepared intersects
// test, then the full DE-9IM matrix. Conversion to GEOS happens before the loop and is not timed,
// while building the tree is.
void BM_GeosNeighbours(benchmark::State& state)
{
    const auto& input = tiledParcels(kSide);
    GEOSContextHandle_t h = BenchGeos::context();
    std::vector<GEOSGeometry*> converted;
    for (const OwnedPolygon& polygon : input)
        converted.push_back(BenchGeos::polygon(h, polygon.get()));
    PairSet pairs;
    for (auto _ : state) {
        pairs.clear();
        // The tree refers to the geometries without owning them, so they must outlive it. All
        // inserts come before the first query, because an STRtree is built at that point and takes
        // no more items.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (std::size_t i = 0; i < converted.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, converted[i], reinterpret_cast<void*>(i));
        LandUseBenchQuery query;
        for (std::size_t i = 0; i < converted.size(); ++i) {
            query.hits.clear();
            GEOSSTRtree_query_r(h, tree, converted[i], landUseBenchCollect, &query);
            // Preparing pays off because one geometry is tested against all its candidates. The
            // prepared form refers to converted[i] and is destroyed before that geometry.
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, converted[i]);
            for (std::size_t j : query.hits) {
                // The query returns the geometry itself too, hence the test on j. Comparing with 1
                // also drops a failed test, which GEOS reports as 2.
                if (j == i || GEOSPreparedIntersects_r(h, prepared, converted[j]) != 1)
                    continue;
                char* matrix = GEOSRelate_r(h, converted[i], converted[j]);
                // The fifth place is boundary against boundary, the first interior against
                // interior. Two unit squares side by side give FF2F11212 and match; two touching
                // at a corner give FF2F01212 and do not. Overlapping polygons match by the first
                // place, even where their boundaries only cross at points.
                if (matrix != nullptr && (GEOSRelatePatternMatch_r(h, matrix, "****1****") == 1 ||
                                          GEOSRelatePatternMatch_r(h, matrix, "T********") == 1))
                    pairs.emplace(i, j);
                GEOSFree_r(h, matrix);
            }
            GEOSPreparedGeom_destroy_r(h, prepared);
        }
        GEOSSTRtree_destroy_r(h, tree);
    }
    for (GEOSGeometry* g : converted)
        GEOSGeom_destroy_r(h, g);
    state.counters["pairs"] = static_cast<double>(pairs.size());
}
BENCHMARK(BM_GeosNeighbours)->Unit(benchmark::kMillisecond)->Iterations(1);

// The groups of the last run of each mode, for the GEOS unions beside it;
// keyed by the mode, plus kLandUseBenchWithProximities when proximities
// were set.
std::map<std::uint64_t, std::vector<std::vector<int>>> landUseBenchGroups;
// Lies above the mode bits used here, so it can be or-ed into a key without a clash: mode 0x04
// with proximities is kept under 0x10004. It is part of the key only and is not passed to merge().
constexpr std::uint64_t kLandUseBenchWithProximities = 0x10000;

// Proximities between the first-level classes of the parcels' tree.
void landUseBenchProximities(LandUseProcessor& processor)
{
    // Each call gives one ordered pair of codes. The pairs 1 and 10, and 13 and 14, are entered
    // both ways; 11 to 10 and 14 to 1 only in that order.
    processor.addSemanticProximity("1", "10", 0.6);
    processor.addSemanticProximity("10", "1", 0.6);
    processor.addSemanticProximity("11", "10", 0.4);
    processor.addSemanticProximity("13", "14", 0.8);
    processor.addSemanticProximity("14", "13", 0.8);
    processor.addSemanticProximity("14", "1", 0.3);
}

// Common body of the merge benchmarks: a fresh processor per pass is given the tree, threshold,
// proximities and lands, then merged. Only merge() counts in merge_s. The groups are stored
// afterwards for landUseBenchGroupUnions.
void landUseBenchMerge(benchmark::State& state, std::uint64_t mode, double threshold, bool proximities = false)
{
    const auto& input = tiledParcels(kSide);
    const std::string tree = std::string(VEL_LANDUSE_TREE_DIR) + "/cadastre-cz-parcely.xml";
    double mergeSeconds = 0;
    std::size_t groups = 0;
    for (auto _ : state) {
        LandUseProcessor processor;
        if (!processor.setTreeFilePath(tree.c_str(), false)) {
            // After SkipWithError the loop must be left at once, so the function returns and sets
            // no counters.
            state.SkipWithError("level tree not read");
            return;
        }
        processor.setMergeAreaEpsilon(threshold);
        if (proximities)
            landUseBenchProximities(processor);
        for (std::size_t i = 0; i < input.size(); ++i)
            processor.addLandInfo(input[i].get(), 1, static_cast<int>(i), landUseBenchCodes[i].c_str(), false);
        auto t1 = std::chrono::steady_clock::now();
        processor.merge(mode);
        auto t2 = std::chrono::steady_clock::now();
        mergeSeconds = std::chrono::duration<double>(t2 - t1).count();
        Algorithm::AlgorithmVectorT<int> layers, fids;
        Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>> memberLayers, memberFids;
        processor.getMergedNeighborResult(layers, fids, memberLayers, memberFids);
        groups = fids.size();
        // The key separates the two small-land runs, which share mode 0x04 and differ only in the
        // proximities.
        std::vector<std::vector<int>>& kept =
            landUseBenchGroups[mode | (proximities ? kLandUseBenchWithProximities : 0)];
        // A mode can run more than once in a process, as the alternating registrations do; without
        // the clear, the second run's groups would be added to the first's and the peer would do
        // double work.
        kept.clear();
        for (const auto& members : memberFids)
            kept.emplace_back(members.begin(), members.end());
    }
    state.counters["merge_s"] = mergeSeconds;
    state.counters["groups"] = static_cast<double>(groups);
}

// The GEOS unary union of the parcels of every group of more than one
// parcel that the last run of the mode gave.
void landUseBenchGroupUnions(benchmark::State& state, std::uint64_t mode)
{
    const auto& input = tiledParcels(kSide);
    // The lookup creates an empty entry when the mode has not run, for instance when a benchmark
    // filter picks the GEOS peer alone. The test below turns that into a skipped benchmark instead
    // of a time for no work.
    const std::vector<std::vector<int>>& groups = landUseBenchGroups[mode];
    if (groups.empty()) {
        state.SkipWithError("no groups: the merge runs first");
        return;
    }
    GEOSContextHandle_t h = BenchGeos::context();
    std::size_t united = 0;
    for (auto _ : state) {
        united = 0;
        for (const std::vector<int>& group : groups) {
            // A group of one parcel has nothing to unite. Groups of sizes 1, 3 and 2 therefore
            // give two unions.
            if (group.size() < 2)
                continue;
            std::vector<GEOSGeometry*> members;
            // Member ids are indices into the tiled parcels, as the merge added them. The
            // conversion to GEOS lies inside the loop and is part of the measured time.
            for (int fid : group)
                members.push_back(BenchGeos::polygon(h, input[static_cast<std::size_t>(fid)].get()));
            // The collection takes over the member geometries, so destroying it frees them too;
            // the vector only lends its array of pointers.
            GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, members.data(),
                                                            static_cast<unsigned>(members.size()));
            GEOSGeometry* result = GEOSUnaryUnion_r(h, all);
            if (result != nullptr) {
                ++united;
                GEOSGeom_destroy_r(h, result);
            }
            GEOSGeom_destroy_r(h, all);
        }
    }
    state.counters["unions"] = static_cast<double>(united);
}

// The threshold of 500 is the same for the split and the semantic merge, so the two work on equal
// terms.
void BM_LandUseMergeSplit(benchmark::State& state)
{
    landUseBenchMerge(state, LandUseProcessor::kMergeSmallLandSplit, 500);
}
void BM_GeosUnionSplitGroups(benchmark::State& state)
{
    landUseBenchGroupUnions(state, LandUseProcessor::kMergeSmallLandSplit);
}
void BM_LandUseMergeSemantic(benchmark::State& state)
{
    landUseBenchMerge(state, LandUseProcessor::kMergeSmallLand, 500, true);
}
void BM_GeosUnionSemanticGroups(benchmark::State& state)
{
    landUseBenchGroupUnions(state, LandUseProcessor::kMergeSmallLand | kLandUseBenchWithProximities);
}
// Ours and the peer alternate, twice each.
BENCHMARK(BM_LandUseMergeSplit)->Unit(benchmark::kMillisecond)->Iterations(1);
// Benchmarks run in the order of registration, and this one needs the groups the merge before it
// left behind. Keep each peer after its merge when reordering.
BENCHMARK(BM_GeosUnionSplitGroups)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LandUseMergeSplit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosUnionSplitGroups)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LandUseMergeSemantic)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosUnionSemanticGroups)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LandUseMergeSemantic)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosUnionSemanticGroups)->Unit(benchmark::kMillisecond)->Iterations(1);

// The threshold is 0 because this mode joins by class, not by size.
void BM_LandUseMergeSameClass(benchmark::State& state)
{
    landUseBenchMerge(state, LandUseProcessor::kMergeSameClass, 0);
}
BENCHMARK(BM_LandUseMergeSameClass)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LandUseMergeSmallLand(benchmark::State& state)
{
    landUseBenchMerge(state, LandUseProcessor::kMergeSmallLand, 500);
}
BENCHMARK(BM_LandUseMergeSmallLand)->Unit(benchmark::kMillisecond)->Iterations(1);

// Unites all parcels of a land type in one call, wherever they lie. Parcels that do not touch stay
// separate parts of the result.
void BM_GeosUnionByLandType(benchmark::State& state)
{
    const auto& input = tiledParcels(kSide);
    GEOSContextHandle_t h = BenchGeos::context();
    std::size_t polygons = 0;
    for (auto _ : state) {
        polygons = 0;
        std::map<std::string, std::vector<GEOSGeometry*>> byCode;
        for (std::size_t i = 0; i < input.size(); ++i)
            byCode[landUseBenchCodes[i]].push_back(BenchGeos::polygon(h, input[i].get()));
        for (auto& code : byCode) {
            GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, code.second.data(),
                                                            static_cast<unsigned>(code.second.size()));
            GEOSGeometry* united = GEOSUnaryUnion_r(h, all);
            if (united != nullptr) {
                // Counts the parts, as a union may be a single polygon or a multipolygon: a type
                // whose parcels form three separate blocks adds 3, one connected block adds 1.
                polygons += static_cast<std::size_t>(GEOSGetNumGeometries_r(h, united));
                GEOSGeom_destroy_r(h, united);
            }
            GEOSGeom_destroy_r(h, all);
        }
    }
    state.counters["polygons"] = static_cast<double>(polygons);
}
BENCHMARK(BM_GeosUnionByLandType)->Unit(benchmark::kMillisecond)->Iterations(1);

// The parcels in 10 copies (the first ten of a 4 x 4 grid) with their land
// types; the parcels of type 14 ("other area") are the split lands.
const std::vector<OwnedPolygon>& balanceParcels(std::vector<std::string>& codes)
{
    // Declared before the polygons because their initializer fills it. Both are made once; each
    // call copies the codes out and returns the polygons by reference.
    static std::vector<std::string> madeCodes;
    static std::vector<OwnedPolygon> made = [] {
        std::vector<OwnedPolygon> source;
        std::vector<std::string> sourceCodes;
        KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("cadastre-cz/parcely"));
        for (auto& part : layer.polygons()) {
            sourceCodes.push_back(std::to_string(std::lround(layer.number(part.first, "DruhPozemk"))));
            source.push_back(std::move(part.second));
        }
        std::vector<OwnedPolygon> tiles = BenchTiles::grid(source, 4);
        // The grid gives 16 copies in source order, so cutting the vector at ten times the source
        // length keeps ten whole copies: 6,440 of 10,304 polygons for a source of 644.
        tiles.resize(10 * source.size());
        for (std::size_t i = 0; i < tiles.size(); ++i)
            madeCodes.push_back(sourceCodes[i % sourceCodes.size()]);
        return tiles;
    }();
    codes = madeCodes;
    return made;
}

// Times the split balancing alone in merge_s. The last argument of addLandInfo marks the split
// lands, here those of code 14, and the processor's diagnostics supply the count of adjusting
// calls.
void BM_LandUseSplitBalance(benchmark::State& state)
{
    std::vector<std::string> codes;
    const auto& input = balanceParcels(codes);
    const std::string tree = std::string(VEL_LANDUSE_TREE_DIR) + "/cadastre-cz-parcely.xml";
    double mergeSeconds = 0;
    std::size_t groups = 0;
    long iterations = 0;
    for (auto _ : state) {
        LandUseProcessor processor;
        if (!processor.setTreeFilePath(tree.c_str(), false)) {
            state.SkipWithError("level tree not read");
            return;
        }
        for (std::size_t i = 0; i < input.size(); ++i)
            processor.addLandInfo(input[i].get(), 1, static_cast<int>(i), codes[i].c_str(), codes[i] == "14");
        auto t1 = std::chrono::steady_clock::now();
        processor.merge(LandUseProcessor::kSplitBalance);
        auto t2 = std::chrono::steady_clock::now();
        mergeSeconds = std::chrono::duration<double>(t2 - t1).count();
        // The prefix is 11 characters long and the number follows it; one is added, so
        // "whileCount:4" is reported as 5. If several lines match, the last one counts, and with
        // none the counter stays 0. Shorter lines simply compare unequal.
        for (const std::string& line : processor.getDiagnostics())
            if (line.compare(0, 11, "whileCount:") == 0)
                iterations = std::stol(line.substr(11)) + 1;
        Algorithm::AlgorithmVectorT<int> layers, fids;
        Algorithm::AlgorithmVectorT<Algorithm::AlgorithmVectorT<int>> memberLayers, memberFids;
        processor.getMergedNeighborResult(layers, fids, memberLayers, memberFids);
        groups = fids.size();
    }
    state.counters["merge_s"] = mergeSeconds;
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["adjust_calls"] = static_cast<double>(iterations);
}

// Each split parcel unioned with its neighbours that are no split parcels
// (found by an STRtree query and a relate sharing a line), the plainest way
// to give its area away.
void BM_GeosSplitUnions(benchmark::State& state)
{
    std::vector<std::string> codes;
    const auto& input = balanceParcels(codes);
    GEOSContextHandle_t h = BenchGeos::context();
    std::size_t united = 0;
    for (auto _ : state) {
        united = 0;
        // Converted inside the loop, unlike in BM_GeosNeighbours, so the conversion is part of
        // this peer's time.
        std::vector<GEOSGeometry*> converted;
        for (const OwnedPolygon& polygon : input)
            converted.push_back(BenchGeos::polygon(h, polygon.get()));
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (std::size_t i = 0; i < converted.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, converted[i], reinterpret_cast<void*>(i));
        LandUseBenchQuery query;
        for (std::size_t i = 0; i < converted.size(); ++i) {
            if (codes[i] != "14")
                continue;
            query.hits.clear();
            GEOSSTRtree_query_r(h, tree, converted[i], landUseBenchCollect, &query);
            // Clones go into the collection because it takes ownership, while the originals are
            // still needed by the tree and by later split parcels. A parcel beside two split ones
            // is cloned for both and lies in both unions.
            std::vector<GEOSGeometry*> members{GEOSGeom_clone_r(h, converted[i])};
            // The cheap index and code tests come first, so the relate runs only for parcels that
            // may join. A split parcel with no such neighbour is still united, on its own, and
            // counted.
            for (std::size_t j : query.hits)
                if (j != i && codes[j] != "14" && GEOSRelatePattern_r(h, converted[i], converted[j], "****1****") == 1)
                    members.push_back(GEOSGeom_clone_r(h, converted[j]));
            GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, members.data(),
                                                            static_cast<unsigned>(members.size()));
            GEOSGeometry* result = GEOSUnaryUnion_r(h, all);
            if (result != nullptr) {
                ++united;
                GEOSGeom_destroy_r(h, result);
            }
            GEOSGeom_destroy_r(h, all);
        }
        GEOSSTRtree_destroy_r(h, tree);
        for (GEOSGeometry* g : converted)
            GEOSGeom_destroy_r(h, g);
    }
    state.counters["unions"] = static_cast<double>(united);
}
BENCHMARK(BM_LandUseSplitBalance)->Unit(benchmark::kMillisecond)->Iterations(1);
// Needs nothing from the balancing run, as it finds its neighbours itself; the alternation only
// spreads both over the same stretch of time.
BENCHMARK(BM_GeosSplitUnions)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LandUseSplitBalance)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosSplitUnions)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
