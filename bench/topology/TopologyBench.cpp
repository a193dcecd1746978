// The planar topology build beside GEOS, and incremental insertion:
//  - a k x k grid of squares (k = 100, 447, 1000: 10k, 200k, 1M faces),
//    10k / 50k random overlapping rectangles and generated land-cover
//    mosaics of about 10k, 200k and 1M polygons (bench/common/Mosaic.h),
//    each ring an arc, through Topology::dealNodeArcTopology(0x3FF); beside
//    it GEOS nodes the same rings (unary union of the linework) and
//    polygonizes them. Both start from the same coordinates; the face
//    counts must agree. Counters: faces, peak memory, bytes per face,
//    microseconds per face, and fingerprints of the nodes and of the arcs
//    and faces built. The 1M inputs run only with --large (by hand:
//    a minute or more each and several GB).
//  - 1000 single-arc inserts (diagonals of distinct squares) into built
//    grids of 10k, 40k and 100k faces, timed one by one.
// Peak memory is how far the process's high-water mark rose over its
// resident size at the start of each benchmark (the mark is reset through
// /proc/self/clear_refs; the inputs, made before, are not counted).

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include "../common/Mosaic.h"
#include "../common/TopologyHash.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace Vel::Geometries;
using Vel::Algorithm::AlgorithmVectorT;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Algorithm::TopoUpdateInfo;

namespace {

typedef std::vector<double> Ring; // x0, y0, x1, y1, ..., closed

const double Side = 10.0;

std::vector<Ring> gridRings(int k)
{
    std::vector<Ring> rings;
    rings.reserve(static_cast<std::size_t>(k) * static_cast<std::size_t>(k));
    for (int i = 0; i < k; ++i) {
        for (int j = 0; j < k; ++j) {
            const double x = i * Side;
            const double y = j * Side;
            rings.push_back({x, y, x + Side, y, x + Side, y + Side, x, y + Side, x, y});
        }
    }
    return rings;
}

// Rectangles of sides 2 to 12 spread so that about half the area is
// covered whatever the count: each overlaps a few others.
std::vector<Ring> randomRectangles(int count)
{
    std::mt19937 random(2024u + static_cast<unsigned>(count));
    const double extent = 10.0 * std::sqrt(static_cast<double>(count));
    std::uniform_real_distribution<double> place(0.0, extent);
    std::uniform_real_distribution<double> side(2.0, 12.0);
    std::vector<Ring> rings(static_cast<std::size_t>(count));
    for (Ring& ring : rings) {
        const double x = place(random);
        const double y = place(random);
        const double w = side(random);
        const double h = side(random);
        ring = {x, y, x + w, y, x + w, y + h, x, y + h, x, y};
    }
    return rings;
}

// Every ring of every mosaic polygon; ringOwner gives the polygon of each.
std::vector<Ring> mosaicRings(long polygons, std::vector<int>& ringOwner)
{
    std::vector<Ring> rings;
    const std::vector<BenchMosaic::PolygonRings> mosaic = BenchMosaic::cachedPolygonRings(polygons);
    for (std::size_t p = 0; p < mosaic.size(); ++p) {
        for (const BenchMosaic::Ring& ring : mosaic[p]) {
            rings.push_back(ring);
            ringOwner.push_back(static_cast<int>(p));
        }
    }
    return rings;
}

struct Input {
    std::vector<Ring> rings;
    // The id each ring's arc gets (its polygon for the mosaics).
    std::vector<int> ids;
};

const Input& inputOf(const std::string& name, int size)
{
    static std::map<std::string, Input> cache;
    const std::string key = name + std::to_string(size);
    auto found = cache.find(key);
    if (found == cache.end()) {
        Input input;
        if (name == "mosaic") {
            input.rings = mosaicRings(size, input.ids);
        } else {
            input.rings = name == "grid" ? gridRings(size) : randomRectangles(size);
            for (std::size_t i = 0; i < input.rings.size(); ++i)
                input.ids.push_back(static_cast<int>(i));
        }
        found = cache.emplace(key, std::move(input)).first;
    }
    return found->second;
}

// The faces GEOS found for each input, for the comparison.
std::map<std::string, long> geosFaces;

double statusMB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stod(line.substr(length)) / 1024.0;
    return 0.0;
}

// Resets the high-water mark and returns the resident size it starts from.
double resetPeakMemory()
{
    // Memory freed by the previous benchmark goes back to the system first,
    // or its pages would count in this one's mark.
    malloc_trim(0);
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    return statusMB("VmRSS:");
}

double peakMemoryMB(double baseline)
{
    return statusMB("VmHWM:") - baseline;
}

// Fingerprints of the last build: its nodes (points and spoke counts, in
// list order), and its arcs and faces (see TopologyHash.h).
double lastNodeHash = 0.0;
double lastArcFaceHash = 0.0;

double nodeHash(Topology& topology)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const Vel::Algorithm::TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr)
            continue;
        BenchRoads::hashMix(hash, node->getPoint().getX());
        BenchRoads::hashMix(hash, node->getPoint().getY());
        BenchRoads::hashMix(hash, static_cast<std::uint64_t>(node->getArcSpokeSize()));
    }
    return static_cast<double>(hash % 1000000007ULL);
}

long buildTopology(const Input& input)
{
    Topology topology;
    // The build's first step intersects the arcs, which rebuilds the
    // indexes the input would otherwise fill one entry at a time.
    topology.beginBuildInput();
    for (std::size_t r = 0; r < input.rings.size(); ++r) {
        const Ring& ring = input.rings[r];
        GeoVectorT<Point> points;
        points.reserve(ring.size() / 2);
        for (std::size_t i = 0; i + 1 < ring.size(); i += 2)
            points.push_back(Point(ring[i], ring[i + 1]));
        topology.addLineString(GeometryFactory::createLineString(std::move(points)), true, input.ids[r], 1, 0, -1);
    }
    topology.endBuildInput();
    topology.dealNodeArcTopology(0x3FF);
    lastNodeHash = nodeHash(topology);
    lastArcFaceHash = BenchRoads::topologyHash(topology);
    return static_cast<long>(topology.getNetPolygonsSize());
}

long polygonizeWithGeos(const std::vector<Ring>& rings)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    lines.reserve(rings.size());
    for (const Ring& ring : rings) {
        const unsigned n = static_cast<unsigned>(ring.size() / 2);
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, n, 2);
        for (unsigned i = 0; i < n; ++i)
            GEOSCoordSeq_setXY_r(h, sequence, i, ring[2 * i], ring[2 * i + 1]);
        lines.push_back(GEOSGeom_createLineString_r(h, sequence));
    }
    GEOSGeometry* linework =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
    GEOSGeometry* noded = GEOSUnaryUnion_r(h, linework);
    const GEOSGeometry* parts[1] = {noded};
    GEOSGeometry* faces = GEOSPolygonize_r(h, parts, 1);
    const long count = faces == nullptr ? -1 : GEOSGetNumGeometries_r(h, faces);
    GEOSGeom_destroy_r(h, faces);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeom_destroy_r(h, linework);
    GEOS_finish_r(h);
    return count;
}

std::string inputName(const std::string& name, int size)
{
    return name + "/" + std::to_string(size);
}

// Faces, peak memory, bytes and microseconds per face.
void setFaceCounters(benchmark::State& state, long faces, double peakMB, double seconds)
{
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["peakMB"] = peakMB;
    if (faces > 0) {
        state.counters["bytes/face"] = peakMB * 1024.0 * 1024.0 / static_cast<double>(faces);
        state.counters["us/face"] = 1e6 * seconds / static_cast<double>(faces);
    }
}

double cpuSeconds()
{
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

void BM_Geos(benchmark::State& state, const std::string& name, int size)
{
    const Input& input = inputOf(name, size);
    const double baseline = resetPeakMemory();
    long faces = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        faces = polygonizeWithGeos(input.rings);
        seconds = cpuSeconds() - start;
    }
    geosFaces[inputName(name, size)] = faces;
    setFaceCounters(state, faces, peakMemoryMB(baseline), seconds);
}

void BM_Topology(benchmark::State& state, const std::string& name, int size)
{
    const Input& input = inputOf(name, size);
    const double baseline = resetPeakMemory();
    long faces = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = cpuSeconds();
        faces = buildTopology(input);
        seconds = cpuSeconds() - start;
    }
    setFaceCounters(state, faces, peakMemoryMB(baseline), seconds);
    state.counters["nodeHash"] = lastNodeHash;
    state.counters["arcFaceHash"] = lastArcFaceHash;
    if (name == "grid" && faces != static_cast<long>(size) * size)
        state.SkipWithError("the grid's face count is not k * k");
    auto geos = geosFaces.find(inputName(name, size));
    if (geos != geosFaces.end() && geos->second != faces) {
        char message[128];
        std::snprintf(message, sizeof(message), "face counts differ: %ld here, %ld by GEOS", faces, geos->second);
        state.SkipWithError(message);
    }
}

// A built grid of k x k squares from its unit edges.
void buildGridOfEdges(Topology& topology, int k)
{
    auto edge = [&](double x0, double y0, double x1, double y1) {
        GeoVectorT<Point> points;
        points.push_back(Point(x0, y0));
        points.push_back(Point(x1, y1));
        topology.addLineString(GeometryFactory::createLineString(std::move(points)), true, -1, 1, 0, -1);
    };
    for (int j = 0; j <= k; ++j)
        for (int i = 0; i < k; ++i)
            edge(i * Side, j * Side, (i + 1) * Side, j * Side);
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j < k; ++j)
            edge(i * Side, j * Side, i * Side, (j + 1) * Side);
    topology.dealNodeArcTopology(0x3FF);
}

void BM_InsertIntoGrid(benchmark::State& state)
{
    const int k = static_cast<int>(state.range(0));
    const int inserts = 1000;
    std::vector<double> micros;
    double baseline = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Topology topology;
        buildGridOfEdges(topology, k);
        micros.clear();
        baseline = resetPeakMemory();
        state.ResumeTiming();
        // Diagonals of squares spread over the whole grid, each square once.
        const long cells = static_cast<long>(k) * k;
        const long stride = cells / inserts;
        for (int n = 0; n < inserts; ++n) {
            const long cell = n * stride + (n % 7);
            const double x = static_cast<double>(cell % k) * Side;
            const double y = static_cast<double>(cell / k) * Side;
            GeoVectorT<Point> points;
            points.push_back(Point(x, y));
            points.push_back(Point(x + Side, y + Side));
            TopoArc* diagonal = TopoArc::createArc(GeometryFactory::createLineString(std::move(points)), true);
            const auto start = std::chrono::steady_clock::now();
            TopoUpdateInfo info = topology.updateAddArc(diagonal, true);
            const auto stop = std::chrono::steady_clock::now();
            micros.push_back(std::chrono::duration<double, std::micro>(stop - start).count());
            benchmark::DoNotOptimize(info);
        }
        state.PauseTiming();
        if (topology.getNetPolygonsSize() != static_cast<std::size_t>(cells + inserts))
            state.SkipWithError("an insert did not split its square");
        state.ResumeTiming();
    }
    auto mean = [&](std::size_t from, std::size_t to) {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i)
            sum += micros[i];
        return sum / static_cast<double>(to - from);
    };
    std::vector<double> sorted(micros);
    std::sort(sorted.begin(), sorted.end());
    state.counters["faces"] = static_cast<double>(k) * k;
    state.counters["us/insert"] = mean(0, micros.size());
    state.counters["us/first100"] = mean(0, 100);
    state.counters["us/last100"] = mean(micros.size() - 100, micros.size());
    state.counters["us/median"] = sorted[sorted.size() / 2];
    state.counters["peakMB"] = peakMemoryMB(baseline);
}

} // namespace

BENCHMARK(BM_InsertIntoGrid)->Arg(100)->Arg(200)->Arg(316)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each input beside GEOS, GEOS first (the face counts are compared); the
// sizes of a million faces only with --large.
void registerBuilds(bool large)
{
    struct Sizes {
        const char* name;
        std::vector<int> sizes;
        std::vector<int> largeSizes;
    };
    const Sizes inputs[] = {{"grid", {100, 447}, {1000}},
                            {"mosaic", {10000, 200000}, {1000000}},
                            {"rectangles", {10000, 50000}, {}}};
    for (const Sizes& input : inputs) {
        std::vector<int> sizes = input.sizes;
        if (large)
            sizes.insert(sizes.end(), input.largeSizes.begin(), input.largeSizes.end());
        for (int size : sizes) {
            const std::string name = input.name;
            const std::string suffix = "/" + name + "/" + std::to_string(size);
            benchmark::RegisterBenchmark(("Geos" + suffix).c_str(), BM_Geos, name, size)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("Topology" + suffix).c_str(), BM_Topology, name, size)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

int main(int argc, char** argv)
{
    bool large = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--large") == 0)
            large = true;
        else
            rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    GDALAllRegister();
    registerBuilds(large);
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
