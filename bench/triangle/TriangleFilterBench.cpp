// Neighbour distances and the bridge filter on the Liechtenstein buildings
// and on 25 shifted copies of them. The neighbour pairs with their three
// distance lists run beside GEOS (STRtree candidates within 20 m and
// GEOSDistance per candidate pair); the filter steps of the bridge
// sequence, and the whole sequence with its repairs and groups, run on a
// prepared gap triangulation beside CGAL's constrained triangulation of
// the same rings. The neck sequence runs inside each polygon of the
// Liechtenstein land use and of the Czech parcels, on prepared
// triangulations of the polygons densified to 10 m, beside CGAL's
// triangulation of the same densified rings.

#include <CartoKernel/neighbour/GeometryDistance.h>
#include <CartoKernel/triangle/TriangleBoundaryArcs.h>
#include <CartoKernel/triangle/TriangleFilter.h>
#include <CartoKernel/triangle/TriangleGenerate.h>

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include "../common/GeosPolygon.h"
#include "GapCgal.h"
#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryDistance;
using CartoKernel::TriangleFilter;
using CartoKernel::TriangleGenerate;
using GeometryPtr = KernelTest::OwnedGeometry;

// Copies per side of the grid. An argument other than 1 makes layers() build the full 5 x 5 grid,
// so the 25 passed to the benchmarks has to stay equal to kGrid squared if it is to name the real
// number of copies.
constexpr int kGrid = 5; // 5 x 5 copies

std::string layerPath(const char* layer)
{
    return std::string(VEL_SHARED_DATA_DIR) + "/" + layer;
}

// Overwrites each stored point in place, the closing point of a ring included, so a closed ring is
// still closed after the move.
void shiftLine(Geometries::LineString* line, double dx, double dy)
{
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i) {
        Geometries::Point& p = line->getPoint(i);
        p = Geometries::Point(p.getX() + dx, p.getY() + dy);
    }
}

void shiftPolygon(Geometries::Polygon* polygon, double dx, double dy)
{
    shiftLine(polygon->getExteriorRing(), dx, dy);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        shiftLine(polygon->getInteriorRing(i), dx, dy);
}

// Moves a geometry in place, choosing the cast by its type. A type without a case here stays where
// it is, so its grid copies would lie on top of each other.
void shift(Geometries::Geometry* geometry, double dx, double dy)
{
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Polygon:
        shiftPolygon(static_cast<Geometries::Polygon*>(geometry), dx, dy);
        break;
    case Geometries::GeometryType_MultiPolygon: {
        auto* multi = static_cast<Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            shiftPolygon(static_cast<Geometries::Polygon*>(multi->getGeometry(i)), dx, dy);
        break;
    }
    case Geometries::GeometryType_LineString:
        shiftLine(static_cast<Geometries::LineString*>(geometry), dx, dy);
        break;
    default:
        break;
    }
}

struct Layers {
    std::vector<GeometryPtr> buildings;
    std::vector<GeometryPtr> roads;
};

// The layers once (copies 1) or as a grid of shifted copies.
const Layers& layers(int copies)
{
    // Kept for the life of the process. References into a std::map stay valid when other keys are
    // added, so a caller may hold the layers of one size while another size is being built.
    static std::map<int, Layers> cache;
    auto found = cache.find(copies);
    if (found != cache.end())
        return found->second;
    // The entry exists before the file is looked for. A missing layer therefore leaves an empty
    // Layers in the cache, later calls return it at once, and the benchmarks recognise the case by
    // buildings.empty().
    Layers& out = cache[copies];
    if (!std::filesystem::exists(layerPath("liechtenstein/buildings") + ".shp"))
        return out;
    KernelTest::ShapeLayerReader buildingLayer(layerPath("liechtenstein/buildings"));
    KernelTest::ShapeLayerReader roadLayer(layerPath("liechtenstein/roads"));
    std::vector<GeometryPtr> base;
    Geometries::Envelope extent;
    for (int i = 0; i < buildingLayer.count(); ++i) {
        GeometryPtr polygon = buildingLayer.polygon(i);
        if (!polygon)
            continue;
        extent.expandToInclude(polygon->getEnvelope());
        base.push_back(std::move(polygon));
    }
    std::vector<GeometryPtr> baseRoads = roadLayer.lines();
    const int side = copies == 1 ? 1 : kGrid;
    for (int gx = 0; gx < side; ++gx) {
        for (int gy = 0; gy < side; ++gy) {
            // Neighbouring cells start one extent plus 100 apart, which leaves 100 between the
            // building envelopes of two copies. With a width of 12000, column 2 is shifted by 2 x
            // 12100 = 24200. The gap is wider than the 20 used in BM_GeosNeighbourDistances, so no
            // pair counted there joins two copies.
            const double dx = gx * (extent.getWidth() + 100);
            const double dy = gy * (extent.getHeight() + 100);
            for (const GeometryPtr& g : base) {
                // Each copy is cloned from the unshifted base and moved once by its full offset.
                // Moving the base itself would add up the offsets from cell to cell.
                GeometryPtr copy(g->clone());
                shift(copy.get(), dx, dy);
                out.buildings.push_back(std::move(copy));
            }
            for (const GeometryPtr& g : baseRoads) {
                GeometryPtr copy(g->clone());
                shift(copy.get(), dx, dy);
                out.roads.push_back(std::move(copy));
            }
        }
    }
    return out;
}

// Times the distance run from an empty object: adding the polygons, classifying, and reading the
// pairs under modes 0, 1 and 2. Loading the layers comes before the loop and doesn't count, while
// mixing the results into the hash does.
void BM_NeighbourDistances(benchmark::State& state)
{
    const Layers& data = layers(static_cast<int>(state.range(0)));
    if (data.buildings.empty()) {
        state.SkipWithError("no buildings layer");
        return;
    }
    std::size_t pairs = 0;
    std::uint64_t hash = 0;
    for (auto _ : state) {
        GeometryDistance distance;
        distance.setDensityScale(-1);
        distance.setDensityLength(0.5);
        for (const GeometryPtr& building : data.buildings)
            distance.addSourcePolygon(building.get());
        distance.classifyTriTopoPolygon();
        GeometryDistance::PairList list;
        // FNV-1a over the pairs and the bits of every distance: a change in
        // any result shows in the counter.
        hash = 14695981039346656037ULL;
        // Works on whole 64-bit words where textbook FNV-1a takes single bytes, so a byte-wise
        // routine gives other values. The product wraps modulo 2^64, and because each step feeds
        // the next, order matters as well as content.
        auto mix = [&hash](std::uint64_t value) { hash = (hash ^ value) * 1099511628211ULL; };
        for (int mode = 0; mode < 3; ++mode) {
            Algorithm::AlgorithmVectorT<double> values;
            distance.getNeighborPairsWithDistance(list, values, mode);
            for (double value : values) {
                std::uint64_t bits = 0;
                // The bit pattern is hashed instead of a rounded value, so a difference in the
                // last binary digit counts, and 0.0 and -0.0 count as different.
                std::memcpy(&bits, &value, sizeof bits);
                mix(bits);
            }
        }
        for (const auto& pair : list)
            for (std::uint64_t position : pair)
                mix(position);
        pairs = list.size();
    }
    state.counters["buildings"] = static_cast<double>(data.buildings.size());
    state.counters["pairs"] = static_cast<double>(pairs);
    // The low 48 bits, which a double counter holds exactly.
    state.counters["results hash"] = static_cast<double>(hash & 0xFFFFFFFFFFFFULL);
}
BENCHMARK(BM_NeighbourDistances)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(1);

// Converts a building to a GEOS geometry that the caller must destroy. Whatever is not a polygon
// is cast to a multipolygon, so only these two types may be passed. The collection takes over the
// parts, though not the array that lists them, so destroying it frees them too.
GEOSGeometry* toGeos(GEOSContextHandle_t context, const Geometries::Geometry* geometry)
{
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon)
        return BenchGeos::polygon(context, static_cast<const Geometries::Polygon*>(geometry));
    const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
    std::vector<GEOSGeometry*> parts;
    for (std::uint64_t i = 0; i < multi->getCount(); ++i)
        parts.push_back(BenchGeos::polygon(context, multi->getPolygon(i)));
    return GEOSGeom_createCollection_r(context, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size()));
}

void BM_GeosNeighbourDistances(benchmark::State& state)
{
    const Layers& data = layers(static_cast<int>(state.range(0)));
    if (data.buildings.empty()) {
        state.SkipWithError("no buildings layer");
        return;
    }
    GEOSContextHandle_t context = GEOS_init_r();
    std::vector<GEOSGeometry*> geometries;
    for (const GeometryPtr& building : data.buildings)
        geometries.push_back(toGeos(context, building.get()));
    std::size_t pairs = 0;
    for (auto _ : state) {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(context, 10);
        // The item stored in the tree is the index itself, cast to a pointer, so index 0 goes in
        // as a null pointer. The callback only casts it back and doesn't dereference it.
        for (std::size_t i = 0; i < geometries.size(); ++i)
            GEOSSTRtree_insert_r(context, tree, geometries[i], reinterpret_cast<void*>(i));
        pairs = 0;
        for (std::size_t i = 0; i < geometries.size(); ++i) {
            // Growing the envelope by 20 on each side can't lose a pair: buildings at most 20
            // apart have envelopes at most 20 apart along both axes. It does let in some that are
            // too far, since envelopes 20 apart in x and 20 in y are about 28.3 apart, hence the
            // exact distance below.
            const Geometries::Envelope e = data.buildings[i]->getEnvelope();
            GEOSGeometry* window = GEOSGeom_createRectangle_r(context, e.getMinX() - 20, e.getMinY() - 20,
                                                              e.getMaxX() + 20, e.getMaxY() + 20);
            std::vector<std::size_t> candidates;
            GEOSSTRtree_query_r(
                context, tree, window,
                [](void* item, void* user) {
                    static_cast<std::vector<std::size_t>*>(user)->push_back(reinterpret_cast<std::size_t>(item));
                },
                &candidates);
            for (std::size_t j : candidates) {
                // Drops the building itself and counts each pair once: buildings 3 and 7 are
                // measured when i is 3 and skipped when i is 7.
                if (j <= i)
                    continue;
                double d = 0;
                GEOSDistance_r(context, geometries[i], geometries[j], &d);
                if (d <= 20)
                    ++pairs;
            }
            GEOSGeom_destroy_r(context, window);
        }
        GEOSSTRtree_destroy_r(context, tree);
    }
    for (GEOSGeometry* g : geometries)
        GEOSGeom_destroy_r(context, g);
    GEOS_finish_r(context);
    state.counters["pairs within 20 m"] = static_cast<double>(pairs);
}
BENCHMARK(BM_GeosNeighbourDistances)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(1);

// The gap triangulation, built once per size outside the timed loop.

// FNV-1a over a filter's outcome, each triangle named by its position in
// the triangulation's list: the results in order, the erased set, the
// three-attribute, special two-attribute and one-attribute sets, the
// groups and their attributes, the corner and one-attribute strip lists.
class OutcomeHash {
public:
    // Addresses can differ from one process run to the next, so triangles are hashed by their
    // position in the list. The map is a snapshot: if the list changes later, a new OutcomeHash is
    // needed.
    explicit OutcomeHash(const Algorithm::DelaunayTopology* topology)
    {
        const auto& triangles = topology->getTriTopoPolygons();
        for (std::size_t i = 0; i < triangles.size(); ++i)
            m_positions.emplace(triangles[i], i);
    }
    void mix(std::uint64_t value) { m_hash = (m_hash ^ value) * 1099511628211ULL; }
    // The marker opens each range, so the borders between lists are part of the hash: {1, 2} and
    // {3} mix as marker, 1, 2, marker, 3, but {1} and {2, 3} as marker, 1, marker, 2, 3. A pointer
    // that isn't in the topology's list goes in as all one bits instead of being skipped.
    template <class Range>
    void mixTriangles(const Range& range)
    {
        mix(0xABCDEFULL);
        for (const Algorithm::TriTopoPolygon* t : range) {
            auto found = m_positions.find(t);
            mix(found == m_positions.end() ? ~0ULL : found->second);
        }
    }
    // The order of these getters is part of the result: swapping two of them can change the hash
    // although the filter's outcome is the same.
    void mixFilter(TriangleFilter& filter, bool groups)
    {
        mixTriangles(filter.getResultTriangles());
        mixTriangles(filter.getErasedSet());
        mixTriangles(filter.getThreeAttriTriangles());
        mixTriangles(filter.getSpecialTwoAttriTriangles());
        mixTriangles(filter.getOneAttriTriangles());
        mixTriangles(filter.getConnerTriangles());
        mixTriangles(filter.getFilteredOneAttriTriangles());
        mixTriangles(filter.getObtuseTriangles());
        if (groups) {
            for (const auto& group : filter.getResultTriangleGroups())
                mixTriangles(group);
            for (const auto& attributes : filter.getTriangleGroupsAttributes())
                for (std::uint64_t value : attributes)
                    mix(value);
        }
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::unordered_map<const Algorithm::TriTopoPolygon*, std::uint64_t> m_positions;
    std::uint64_t m_hash = 14695981039346656037ULL;
};

// Builds on the first call, so it has to be called ahead of a timed loop. Both bridge benchmarks
// get the same object, and triangle flags left by one are what the other finds. An empty layer
// isn't tested for here; the callers do that first.
TriangleGenerate& gaps(int copies)
{
    static std::map<int, std::unique_ptr<TriangleGenerate>> cache;
    std::unique_ptr<TriangleGenerate>& slot = cache[copies];
    if (!slot) {
        slot.reset(new TriangleGenerate());
        for (const GeometryPtr& building : layers(copies).buildings)
            slot->addSourceGeometry(building.get(), -1);
        slot->buildDelaunayTopo(true, false, true, 2, true, false);
    }
    return *slot;
}

void BM_BridgeFilter(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    const Layers& data = layers(copies);
    if (data.buildings.empty()) {
        state.SkipWithError("no buildings layer");
        return;
    }
    TriangleGenerate& generate = gaps(copies);
    std::size_t kept = 0;
    // The same lambda serves the untimed run and the timed ones, so the hash describes exactly the
    // sequence that is measured. Adding the roads as obstacles belongs to it and is timed with the
    // steps.
    auto run = [&](TriangleFilter& filter) {
        filter.setDelaunayTopology(generate.getDelaunayTopology());
        filter.setSourceGeometries(generate.getSourceGeometries());
        for (const GeometryPtr& road : data.roads)
            filter.addObstacleGeometry(road.get());
        filter.setTriangleHeightEpsilon(3);
        filter.initialFilterTriangle();
        filter.filterObstacleTriangle();
        filter.filterClassTriangle(2);
        filter.filterAngleTriangle();
        filter.filterHeightTriangle();
        filter.filterCommonNodeGroupTriangles();
        filter.filterIsolateTwoAttriTriangles();
        kept = filter.getResultTriangles().size();
    };
    // The outcome of one untimed run: the filter's lists and sets, its
    // groups, and the flag every triangle is left with.
    std::uint64_t hash = 0;
    {
        TriangleFilter filter;
        run(filter);
        OutcomeHash outcome(generate.getDelaunayTopology());
        outcome.mixFilter(filter, true);
        // The flags belong to the shared triangulation and not to the filter, so they are mixed
        // separately, in list order, as 1 or 0. A null entry counts as 0.
        for (const Algorithm::TriTopoPolygon* t : generate.getDelaunayTopology()->getTriTopoPolygons())
            outcome.mix(t != nullptr && t->getFlag() ? 1 : 0);
        hash = outcome.value();
    }
    for (auto _ : state) {
        TriangleFilter filter;
        run(filter);
    }
    state.counters["triangles"] = static_cast<double>(generate.getDelaunayTopology()->getTriTopoPolygonSize());
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["results hash"] = static_cast<double>(hash & 0xFFFFFFFFFFFFULL);
}
// With no fixed iteration count the library may call the function several times with growing
// counts. The caches in layers() and gaps() keep these calls from reading and triangulating again,
// but the untimed hash run is repeated in each.
BENCHMARK(BM_BridgeFilter)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);

// The whole bridge sequence: filter and repair steps, groups and their
// attributes, the final flags and the one-attribute strips. The flags the
// sequence leaves are put back untimed, so that every run starts alike. The
// outcome is hashed from one untimed run before the timed ones: the ordered
// sets the hash reads are built only when asked for, and building and
// tearing them down is no part of the sequence.
void BM_BridgeSequence(benchmark::State& state)
{
    const int copies = static_cast<int>(state.range(0));
    const Layers& data = layers(copies);
    if (data.buildings.empty()) {
        state.SkipWithError("no buildings layer");
        return;
    }
    TriangleGenerate& generate = gaps(copies);
    Algorithm::AlgorithmVectorT<char> flags;
    // Saved before the first run here can touch them, in whatever state they were found. Both
    // restores below go back to this snapshot.
    generate.getDelaunayTopology()->memoryTriangleFlag(flags);
    std::size_t groups = 0;
    std::size_t kept = 0;
    auto run = [&](TriangleFilter& filter) {
        filter.setDelaunayTopology(generate.getDelaunayTopology());
        filter.setSourceGeometries(generate.getSourceGeometries());
        filter.setTriangleHeightEpsilon(5);
        filter.setAverageLengthEpsilon(10);
        filter.setSingleTriangleHeightEpsilon(5);
        filter.initialFilterTriangle();
        filter.filterClassTriangle(2);
        filter.filterAngleTriangle();
        filter.repairObtuseTriangle();
        filter.filterHeightTriangle();
        filter.repairThreeAttriTriangle(2);
        filter.repairSpecialTwoAttriTriangle(2);
        filter.filterCommonNodeGroupTriangles();
        filter.filterIsolateTwoAttriTriangles();
        filter.flagDelaunayTopology(true);
        // The groups are counted before repairOneAttriTriangle and the kept triangles after it, so
        // the two counters describe different moments of the sequence.
        groups = filter.getResultTriangleGroups().size();
        benchmark::DoNotOptimize(filter.getTriangleGroupsAttributes().size());
        filter.repairOneAttriTriangle();
        kept = filter.getResultTriangles().size();
    };
    std::uint64_t hash = 0;
    {
        TriangleFilter filter;
        run(filter);
        OutcomeHash outcome(generate.getDelaunayTopology());
        outcome.mixFilter(filter, true);
        hash = outcome.value();
        generate.getDelaunayTopology()->restoreTriangleFlag(flags);
    }
    for (auto _ : state) {
        {
            // The inner scope destroys the filter before the timer stops, so its teardown is timed
            // and only the restoring of the flags is left out.
            TriangleFilter filter;
            run(filter);
        }
        state.PauseTiming();
        generate.getDelaunayTopology()->restoreTriangleFlag(flags);
        state.ResumeTiming();
    }
    state.counters["triangles"] = static_cast<double>(generate.getDelaunayTopology()->getTriTopoPolygonSize());
    state.counters["kept"] = static_cast<double>(kept);
    state.counters["groups"] = static_cast<double>(groups);
    state.counters["results hash"] = static_cast<double>(hash & 0xFFFFFFFFFFFFULL);
}
BENCHMARK(BM_BridgeSequence)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);

// Appends the ring as a flat x, y list without its last point, which in a closed ring repeats the
// first: a square stored as 5 points gives 4 corners and 8 numbers. The test i + 1 < count also
// holds for an empty ring, where count - 1 would wrap round to a huge unsigned number. Such a ring
// still adds an empty list.
void appendRing(const Geometries::LinearRing* ring, std::vector<std::vector<double>>& rings)
{
    std::vector<double> xy;
    for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
        xy.push_back(ring->getPoint(i).getX());
        xy.push_back(ring->getPoint(i).getY());
    }
    rings.push_back(std::move(xy));
}

void appendPolygonRings(const Geometries::Polygon* polygon, std::vector<std::vector<double>>& rings)
{
    appendRing(polygon->getExteriorRing(), rings);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        appendRing(polygon->getInteriorRing(i), rings);
}

void BM_CgalGaps(benchmark::State& state)
{
    const Layers& data = layers(static_cast<int>(state.range(0)));
    if (data.buildings.empty()) {
        state.SkipWithError("no buildings layer");
        return;
    }
    std::vector<std::vector<double>> rings;
    for (const GeometryPtr& building : data.buildings) {
        if (building->getGeometryType() == Geometries::GeometryType_Polygon) {
            appendPolygonRings(static_cast<const Geometries::Polygon*>(building.get()), rings);
        } else {
            const auto* multi = static_cast<const Geometries::MultiPolygon*>(building.get());
            for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                appendPolygonRings(multi->getPolygon(i), rings);
        }
    }
    GapCgal::Result result;
    for (auto _ : state) {
        GapCgal::triangulateGaps(rings, result);
        benchmark::DoNotOptimize(result.triangles);
    }
    state.counters["triangles"] = static_cast<double>(result.triangles);
}
BENCHMARK(BM_CgalGaps)->Arg(1)->Arg(25)->Unit(benchmark::kMillisecond);

// ---- Necks inside polygons ---------------------------------------------------

const char* const kNeckLayers[] = {"liechtenstein/landuse", "cadastre-cz/parcely"};

// One triangulation a polygon, flagged inside, outlines densified to 10 m;
// built once per layer outside the timed loops.
std::vector<std::unique_ptr<TriangleGenerate>>& neckInputs(int layer)
{
    static std::map<int, std::vector<std::unique_ptr<TriangleGenerate>>> cache;
    auto found = cache.find(layer);
    if (found != cache.end())
        return found->second;
    std::vector<std::unique_ptr<TriangleGenerate>>& out = cache[layer];
    // The argument is an index into kNeckLayers, so it must be 0 or 1, as registered with the two
    // neck benchmarks.
    const std::string path = layerPath(kNeckLayers[layer]);
    if (!std::filesystem::exists(path + ".shp"))
        return out;
    KernelTest::ShapeLayerReader reader(path);
    for (int i = 0; i < reader.count(); ++i) {
        GeometryPtr polygon = reader.polygon(i);
        if (!polygon)
            continue;
        std::unique_ptr<TriangleGenerate> generate(new TriangleGenerate());
        generate->setDensityScale(-1);
        generate->setDensityThreshold(10);
        // The reader's polygon is freed at the end of this pass while the TriangleGenerate is
        // kept, so the benchmarks take the outlines from getSourceGeometries() and not from the
        // reader.
        generate->addSourceGeometry(polygon.get(), -1);
        generate->buildDelaunayTopo(false, true, false, 2, false, false);
        out.push_back(std::move(generate));
    }
    return out;
}

// Runs a separate filter over each polygon's triangulation and adds up the counts. The sums
// restart in every iteration, so the counters show one pass over the layer however many iterations
// are run.
void BM_NeckSequence(benchmark::State& state)
{
    std::vector<std::unique_ptr<TriangleGenerate>>& inputs = neckInputs(static_cast<int>(state.range(0)));
    if (inputs.empty()) {
        state.SkipWithError("no polygon layer");
        return;
    }
    std::size_t triangles = 0;
    std::size_t necks = 0;
    std::uint64_t hash = 0;
    bool first = true;
    for (auto _ : state) {
        triangles = 0;
        necks = 0;
        for (const std::unique_ptr<TriangleGenerate>& generate : inputs) {
            TriangleFilter filter;
            filter.setDelaunayTopology(generate->getDelaunayTopology());
            filter.setSourceGeometries(generate->getSourceGeometries());
            filter.setAverageLengthEpsilon(20);
            filter.setSingleTriangleHeightEpsilon(20);
            filter.initialFilterTriangle();
            filter.filterAverageLengthTriangle();
            filter.filterSingleTriangleHeight();
            filter.repairThirdTriangle();
            filter.filterNeckTriangleGroups();
            triangles += generate->getDelaunayTopology()->getTriTopoPolygonSize();
            necks += filter.getResultTriangles().size();
            // The hash is taken in the first iteration only, with the clock stopped. It has to
            // happen here because the filter it reads lives just for this polygon.
            if (first) {
                state.PauseTiming();
                OutcomeHash outcome(generate->getDelaunayTopology());
                // Seeds each polygon's hash with the one before, which chains them: with three
                // polygons, h1 comes from 0 and the first outcome, h2 from h1 and the second, h3
                // from h2 and the third. A change in one polygon, or in their order, thus reaches
                // the final value.
                outcome.mix(hash);
                outcome.mixFilter(filter, false);
                hash = outcome.value();
                state.ResumeTiming();
            }
        }
        first = false;
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["neck triangles"] = static_cast<double>(necks);
    state.counters["results hash"] = static_cast<double>(hash & 0xFFFFFFFFFFFFULL);
}
BENCHMARK(BM_NeckSequence)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CgalNeckPolygons(benchmark::State& state)
{
    std::vector<std::unique_ptr<TriangleGenerate>>& inputs = neckInputs(static_cast<int>(state.range(0)));
    if (inputs.empty()) {
        state.SkipWithError("no polygon layer");
        return;
    }
    std::vector<std::vector<std::vector<double>>> polygons;
    for (const std::unique_ptr<TriangleGenerate>& generate : inputs) {
        std::vector<std::vector<double>> rings;
        // Null sources and types other than polygon and multipolygon add no rings. The entry is
        // still appended below, so there is one ring set per triangulation, possibly empty.
        for (const Geometries::Geometry* source : generate->getSourceGeometries()) {
            if (source == nullptr)
                continue;
            if (source->getGeometryType() == Geometries::GeometryType_Polygon) {
                appendPolygonRings(static_cast<const Geometries::Polygon*>(source), rings);
            } else if (source->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
                const auto* multi = static_cast<const Geometries::MultiPolygon*>(source);
                for (std::uint64_t i = 0; i < multi->getCount(); ++i)
                    appendPolygonRings(multi->getPolygon(i), rings);
            }
        }
        polygons.push_back(std::move(rings));
    }
    std::size_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (const std::vector<std::vector<double>>& rings : polygons) {
            GapCgal::Result result;
            GapCgal::triangulateGaps(rings, result);
            triangles += result.triangles;
        }
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_CgalNeckPolygons)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
