// The polyline split of the Liechtenstein land use by its roads beside GEOS:
// the unary union of the land-use boundaries and the roads, GEOSPolygonize,
// and the faces whose interior point lies in exactly one land-use polygon.
// The GEOS inputs are converted before the timing. Counters: the kept faces,
// their area in km², and the part of our time spent building the topology.
// One iteration each.

#include <CartoKernel/split/PolylineSplitPolygon.h>

#include <Geometries/Polygon.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosWkb.h"
#include "../common/PolygonHash.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace Vel;
using KernelTest::OwnedGeometry;

// Both vectors stay empty when their layer does not open, and the benchmarks then run on what is
// there, so zero counters can simply mean absent data.
struct Inputs {
    std::vector<OwnedGeometry> landUse;
    std::vector<OwnedGeometry> roads;
};

// The static local is filled by the first call and shared by both benchmarks. Each calls it before
// its timing loop, so reading the layers is not measured.
const Inputs& inputs()
{
    static Inputs loaded = [] {
        Inputs out;
        const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
        KernelTest::ShapeLayerReader landUse(folder, "landuse");
        KernelTest::ShapeLayerReader roads(folder, "roads");
        // A feature that yields no polygon is dropped, so a position in landUse can be lower than
        // the feature's number in the layer. That position is what the split later receives as the
        // index.
        if (landUse.isOpen())
            for (int i = 0; i < landUse.count(); ++i)
                if (OwnedGeometry polygon = landUse.polygon(i))
                    out.landUse.push_back(std::move(polygon));
        if (roads.isOpen())
            out.roads = roads.lines();
        return out;
    }();
    return loaded;
}

void BM_PolylineSplitPolygon(benchmark::State& state)
{
    const Inputs& data = inputs();
    std::size_t faces = 0;
    double area = 0;
    double buildSeconds = 0;
    std::uint64_t hash = 0;
    // The splitter lives inside the loop, so adding the geometries and destroying the splitter
    // count towards the iteration time, though not towards build_ms.
    for (auto _ : state) {
        CartoKernel::PolylineSplitPolygon split;
        for (std::size_t i = 0; i < data.landUse.size(); ++i)
            split.addSourceGeometry(data.landUse[i].get(), false, static_cast<int>(i), 0);
        for (const OwnedGeometry& road : data.roads)
            split.addSplitGeometry(road.get(), false);
        const auto start = std::chrono::steady_clock::now();
        split.buildTopology();
        // Assigned, not summed: the counter describes the last iteration, as faces and area do.
        buildSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        split.split();
        faces = split.getResultGeos().size();
        area = 0;
        // The cast is unchecked, so this loop relies on each result geometry being a Polygon.
        for (const Geometries::Geometry* piece : split.getResultGeos())
            area += static_cast<const Geometries::Polygon*>(piece)->getAera();
        // Hashing only serves to compare results, so the clock is stopped for it.
        state.PauseTiming();
        // Restarting from the same value each time keeps the hash independent of the number of
        // iterations.
        hash = 14695981039346656037ULL;
        for (const Geometries::Geometry* piece : split.getResultGeos())
            BenchRoads::hashPolygonal(hash, piece);
        state.ResumeTiming();
    }
    // A counter is a double, which is exact only up to 2^53. The remainder stays below about 1e9,
    // so no digits of it are lost.
    state.counters["hash"] = static_cast<double>(hash % 1000000007ULL);
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["km2"] = area / 1e6;
    state.counters["build_ms"] = buildSeconds * 1e3;
}

GEOSGeometry* toGeos(GEOSContextHandle_t h, const Geometries::Geometry* geometry)
{
    return BenchGeos::fromWkb(h, geometry);
}

void BM_GeosUnionPolygonize(benchmark::State& state)
{
    const Inputs& data = inputs();
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> polygons;
    std::vector<GEOSGeometry*> roads;
    for (const OwnedGeometry& polygon : data.landUse)
        polygons.push_back(toGeos(h, polygon.get()));
    for (const OwnedGeometry& road : data.roads)
        roads.push_back(toGeos(h, road.get()));
    std::size_t faces = 0;
    double area = 0;
    for (auto _ : state) {
        std::vector<const GEOSPreparedGeometry*> prepared;
        GEOSSTRtree* index = GEOSSTRtree_create_r(h, 10);
        std::vector<GEOSGeometry*> lines;
        for (GEOSGeometry* polygon : polygons) {
            // The prepared geometry refers to the polygon without owning it, so the polygons must
            // outlive it. The tree takes the polygon's envelope as key and the prepared geometry
            // as item.
            prepared.push_back(GEOSPrepare_r(h, polygon));
            GEOSSTRtree_insert_r(h, index, polygon, const_cast<GEOSPreparedGeometry*>(prepared.back()));
            lines.push_back(GEOSBoundary_r(h, polygon));
        }
        // The collection takes ownership of its members. The roads are needed again in a further
        // iteration and are freed at the end, so copies go in; the boundaries are fresh and can be
        // handed over.
        for (GEOSGeometry* road : roads)
            lines.push_back(GEOSGeom_clone_r(h, road));
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, lines.data(),
                                                        static_cast<unsigned>(lines.size()));
        // Polygonizing needs lines that meet only at end points. The union cuts them at crossings
        // and merges the border shared by two neighbours into one.
        GEOSGeometry* noded = GEOSUnaryUnion_r(h, all);
        const GEOSGeometry* parts[] = {noded};
        GEOSGeometry* result = GEOSPolygonize_r(h, parts, 1);
        faces = 0;
        area = 0;
        for (int i = 0; i < GEOSGetNumGeometries_r(h, result); ++i) {
            const GEOSGeometry* face = GEOSGetGeometryN_r(h, result, i);
            double faceArea = 0;
            GEOSArea_r(h, face, &faceArea);
            if (faceArea == 0)
                continue;
            // The faces are cut along all land-use boundaries, so one interior point decides for
            // the whole face.
            GEOSGeometry* inside = GEOSPointOnSurface_r(h, face);
            struct Count {
                GEOSContextHandle_t h;
                const GEOSGeometry* point;
                int covering;
            } count{h, inside, 0};
            // The tree reports candidates by envelope alone, so the callback runs the exact test.
            // It captures nothing, as a C function pointer requires, and gets its state through
            // the user pointer. Comparing with 1 keeps GEOS's error value 2 from counting as a
            // hit.
            GEOSSTRtree_query_r(
                h, index, inside,
                [](void* item, void* user) {
                    Count* c = static_cast<Count*>(user);
                    if (GEOSPreparedContains_r(c->h, static_cast<const GEOSPreparedGeometry*>(item), c->point) == 1)
                        ++c->covering;
                },
                &count);
            GEOSGeom_destroy_r(h, inside);
            // A count of 0 is a face outside the land use, such as a gap closed by roads; 2 or
            // more is an overlap of land-use polygons.
            if (count.covering == 1) {
                ++faces;
                area += faceArea;
            }
        }
        GEOSGeom_destroy_r(h, result);
        GEOSGeom_destroy_r(h, noded);
        GEOSGeom_destroy_r(h, all);
        // Destroying the tree does not free its items, so the prepared geometries are released
        // separately.
        GEOSSTRtree_destroy_r(h, index);
        for (const GEOSPreparedGeometry* p : prepared)
            GEOSPreparedGeom_destroy_r(h, p);
    }
    for (GEOSGeometry* g : polygons)
        GEOSGeom_destroy_r(h, g);
    for (GEOSGeometry* g : roads)
        GEOSGeom_destroy_r(h, g);
    // The context goes last, because each destroy call above needs it.
    GEOS_finish_r(h);
    state.counters["faces"] = static_cast<double>(faces);
    state.counters["km2"] = area / 1e6;
}

BENCHMARK(BM_PolylineSplitPolygon)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosUnionPolygonize)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
