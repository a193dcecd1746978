// The courtyards of the Liechtenstein buildings shared out among the
// buildings around them, beside CGAL's constrained triangulation of the
// same polygons' rings. The courtyards are the holes of the buildings'
// closing at 2.5 m (GEOS); the polygons around one are the buildings
// within 2.5 m of it grown by 2.5 m, which enclose it as the closing did
// (the buildings themselves rarely touch). Both runs take the same
// courtyards one by one.
//
// Outside the timing the amalgamation's counters carry two fingerprints of
// its results: of their WKB as written, and of their WKB once normalized
// (ring starts and orientation fixed), which holds for the same point sets
// drawn with the same vertices.

#include <CartoKernel/aggregate/PolygonAmalgamate.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "DirectCgal.h"
#include "support/ShapeLayerReader.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::PolygonAmalgamate;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::Polygon;
using KernelTest::OwnedGeometry;
using KernelTest::OwnedPolygon;
using KernelTest::polygonsOf;

// Prepares courtyards with the buildings around them, then times two treatments of each: the
// kernel's amalgamation and a constrained triangulation of the same rings. The preparation runs
// once, on the first call of input(), which both benchmarks make before their timed loops. Each
// courtyard carries its polygons in two forms, pointers for the kernel and flat coordinates with
// index pairs for CGAL, so no conversion is timed. After its loop the amalgamation is run once
// more to fingerprint the results.
constexpr double kClosing = 2.5;
constexpr int kQuadrantSegments = 8;
constexpr int kFlatCap = 2;
constexpr int kMitreJoin = 2;
constexpr double kMitreLimit = 2.0;

// The pointers refer to the grown polygons owned by Input, not to the original buildings, so a
// Courtyard must not outlive its Input.
struct Courtyard {
    std::vector<const Polygon*> buildings;
    // The buildings' rings as CGAL takes them: points and segments.
    std::vector<double> xy;
    // Consecutive pairs of point indices, where point i has its coordinates at xy[2i] and xy[2i +
    // 1].
    std::vector<std::size_t> segments;
};

// The first two vectors run in parallel: grown[i] comes from buildings[i] and is null where the
// buffer was not a single polygon.
struct Input {
    std::vector<OwnedPolygon> buildings;
    std::vector<OwnedPolygon> grown;
    std::vector<Courtyard> courtyards;
};

// The repeated closing point is dropped and the last segment leads back to the start. A ring of 5
// points added when 10 are stored gives points 10 to 13 and segments 10-11, 11-12, 12-13 and
// 13-10. Rings under 4 points enclose nothing and are passed over.
void addRing(const Geometries::LinearRing* ring, Courtyard& courtyard)
{
    if (ring == nullptr || ring->getPointsCount() < 4)
        return;
    const std::size_t first = courtyard.xy.size() / 2;
    const std::size_t count = ring->getPointsCount() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        courtyard.xy.push_back(ring->getPoint(i).getX());
        courtyard.xy.push_back(ring->getPoint(i).getY());
        courtyard.segments.push_back(first + i);
        courtyard.segments.push_back(first + (i + 1) % count);
    }
}

const Input& input()
{
    static Input loaded = [] {
        Input in;
        KernelTest::ShapeLayerReader layer(KernelTest::sharedDataFolder("liechtenstein/buildings"));
        for (auto& part : layer.polygons())
            in.buildings.push_back(std::move(part.second));
        OwnedGeometry bundle(GeometryFactory::createMultiPolygon());
        auto* multi = static_cast<Geometries::MultiPolygon*>(bundle.get());
        for (const OwnedPolygon& b : in.buildings) {
            Geometry* grown = GeosBridge::GeometryAlgo::buffer(b.get(), kClosing, kQuadrantSegments, kFlatCap,
                                                               kMitreJoin, kMitreLimit);
            if (grown != nullptr && grown->getGeometryType() == Geometries::GeometryType_Polygon) {
                // The clone goes to in.grown and the buffer itself to the multipolygon, so the
                // courtyards' pointers do not depend on the bundle, which ends with this lambda.
                in.grown.emplace_back(static_cast<Polygon*>(grown->clone()));
                multi->addPolygon(static_cast<Polygon*>(grown), true);
            } else {
                GeometryFactory::destoryGeometry(grown);
                // The null keeps later indices in step with the buildings.
                in.grown.emplace_back(nullptr);
            }
        }
        OwnedGeometry united(GeosBridge::GeometryAlgo::unaryUnion(bundle.get()));
        // Shrinking the grown union by the same distance completes the closing. Gaps under 5 m
        // have filled up, and the interior rings that remain are the courtyards.
        OwnedGeometry closed(GeosBridge::GeometryAlgo::buffer(united.get(), -kClosing, kQuadrantSegments, kFlatCap,
                                                              kMitreJoin, kMitreLimit));
        for (const Polygon* part : polygonsOf(closed.get())) {
            for (std::uint64_t h = 0; h < part->getInteriorRingsCount(); ++h) {
                OwnedGeometry yard(GeometryFactory::createPolygon(part->getInteriorRing(h), false));
                Geometries::Envelope box = yard->getEnvelope();
                box.expandBy(kClosing);
                Courtyard courtyard;
                for (std::size_t i = 0; i < in.buildings.size(); ++i) {
                    const Polygon* b = in.buildings[i].get();
                    const Polygon* g = in.grown[i].get();
                    // The tests run from cheap to costly: the null check, the envelopes, then the
                    // exact distance. The distance is taken from the original building, though it
                    // is the grown polygon that is stored.
                    if (g == nullptr || !b->getEnvelope().intersect(box) ||
                        GeosBridge::GeometryAlgo::distance(b, yard.get()) > kClosing)
                        continue;
                    courtyard.buildings.push_back(g);
                    addRing(g->getExteriorRing(), courtyard);
                    for (std::uint64_t k = 0; k < g->getInteriorRingsCount(); ++k)
                        addRing(g->getInteriorRing(k), courtyard);
                }
                // A courtyard with a single building around it has nobody to share with and is
                // left out.
                if (courtyard.buildings.size() > 1)
                    in.courtyards.push_back(std::move(courtyard));
            }
        }
        return in;
    }();
    return loaded;
}

// FNV-1a folded over bytes.
struct Fnv {
    std::uint64_t value = 1469598103934665603ull;
    void add(const unsigned char* bytes, std::size_t size)
    {
        for (std::size_t i = 0; i < size; ++i) {
            value ^= bytes[i];
            value *= 1099511628211ull;
        }
    }
};

// A null geometry, or one that yields no WKB, adds a single zero byte, so a missing result still
// changes the fingerprint.
void addWkb(Fnv& fnv, const Geometry* geometry)
{
    std::size_t size = 0;
    unsigned char* wkb = geometry == nullptr ? nullptr : GeosBridge::GeometryAlgo::geometryToWKB(geometry, size);
    if (wkb == nullptr) {
        const unsigned char none = 0;
        fnv.add(&none, 1);
        return;
    }
    fnv.add(wkb, size);
    GeosBridge::GeometryAlgo::freeBuffer(wkb);
}

// The fingerprints of every courtyard's results, raw and normalized.
void fingerprints(const Input& in, std::uint64_t& raw, std::uint64_t& normalized)
{
    Fnv rawFnv;
    Fnv normalFnv;
    for (const Courtyard& courtyard : in.courtyards) {
        PolygonAmalgamate amalgamate;
        for (const Polygon* building : courtyard.buildings)
            amalgamate.addGeometry(building);
        amalgamate.dealAmalgamate();
        for (const Geometry* result : amalgamate.getAmalgamateResult()) {
            addWkb(rawFnv, result);
            // Normalizing changes a geometry in place, so it is done on a copy, which is the only
            // geometry destroyed here.
            Geometry* copy = result == nullptr ? nullptr : result->clone();
            if (copy != nullptr)
                GeosBridge::GeometryAlgo::normalizeGeometry(copy);
            addWkb(normalFnv, copy);
            GeometryFactory::destoryGeometry(copy);
        }
    }
    raw = rawFnv.value;
    normalized = normalFnv.value;
}

void BM_Amalgamate(benchmark::State& state)
{
    const Input& in = input();
    std::size_t shared = 0;
    std::size_t results = 0;
    for (auto _ : state) {
        // Both counts restart with each iteration, so they describe one pass however many
        // iterations the library chooses.
        shared = 0;
        results = 0;
        for (const Courtyard& courtyard : in.courtyards) {
            PolygonAmalgamate amalgamate;
            for (const Polygon* building : courtyard.buildings)
                amalgamate.addGeometry(building);
            amalgamate.dealAmalgamate();
            const std::size_t count = amalgamate.getAmalgamateResult().size();
            // Counts courtyards with at least one result, whereas results adds up all of them.
            shared += count > 0 ? 1 : 0;
            results += count;
        }
    }
    state.counters["courtyards"] = static_cast<double>(in.courtyards.size());
    state.counters["shared"] = static_cast<double>(shared);
    state.counters["results"] = static_cast<double>(results);
    std::uint64_t raw = 0;
    std::uint64_t normalized = 0;
    fingerprints(in, raw, normalized);
    // A remainder this small is exact in a double, while a full 64-bit value could be rounded.
    // Different counters prove different results; equal ones only make equality very likely.
    state.counters["wkb"] = static_cast<double>(raw % 1000000007u);
    state.counters["normalWkb"] = static_cast<double>(normalized % 1000000007u);
}
BENCHMARK(BM_Amalgamate)->Unit(benchmark::kMillisecond);

// Triangulates the rings of each courtyard's polygons, with a fresh result each time. The triangle
// list holds three entries per triangle, hence the division by 3.
void BM_CgalConstrained(benchmark::State& state)
{
    const Input& in = input();
    std::size_t triangles = 0;
    for (auto _ : state) {
        triangles = 0;
        for (const Courtyard& courtyard : in.courtyards) {
            DirectCgal::Result result;
            DirectCgal::constrainedInside(courtyard.xy, courtyard.segments, result);
            triangles += result.triangles.size() / 3;
        }
    }
    state.counters["courtyards"] = static_cast<double>(in.courtyards.size());
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_CgalConstrained)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
