// Mission 7's polygon simplification per polygon beside
// GEOSTopologyPreserveSimplify on the same polygons, in the same run:
//  - Method3: Douglas-Peucker of the line simplifier (each ring cut in two
//    along its main skeleton, both halves simplified, joined again);
//  - Method5: the bend simplification of the polygon simplifier;
//  - GeosTopologyPreserve: GEOSTopologyPreserveSimplify of each polygon.
// Inputs (argument): 0 the 3,107 counties of the contiguous United States
// (their 3,220 polygons, tolerance 1,000 m), 1 a land-cover mosaic of about
// 67,000 polygons made by GDAL's polygonizer from a class raster of 10 m
// cells (bench/common/Mosaic.h, tolerance 15 m). Counters: the vertices in
// and kept, and (untimed) a fingerprint of our results, so that two builds
// can be compared exactly. Alternate with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N.

#include "../common/Mosaic.h"

#include <CartoKernel/line/LineStringSimplifier.h>
#include <CartoKernel/simplify/PolygonSimplifier.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <geos_c.h>
#include <ogr_api.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LinearRing;
using Geometries::Polygon;

// The context is made on the first call and kept in a function-local static, so the geometries
// built while loading, the timed calls and the destroy calls share one handle.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// Geometries come from GeometryFactory and must go back through it, not through plain delete. With
// this deleter a GeometryPtr releases its geometry on every way out of a scope.
struct Deleter {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Deleter> GeometryPtr;

// One input set held twice. add appends one entry to each vector, so index i means the same
// polygon in polygons and geosPolygons, and both libraries work on equal input in equal order.
struct Layer {
    std::vector<GeometryPtr> polygons;
    std::vector<GEOSGeometry*> geosPolygons;
    double tolerance = 0;
    long vertices = 0;

    // Builds both forms of a polygon from flat coordinate lists (x0, y0, x1, y1, ...). The first
    // ring must be the exterior one; the rings after it become holes.
    void add(const BenchMosaic::PolygonRings& rings)
    {
        // Eight values are four points, the fewest a closed ring can have: a triangle plus its
        // repeated first point. An exterior ring of six values, three points, drops the whole
        // polygon from both vectors.
        if (rings.empty() || rings[0].size() < 8)
            return;
        Polygon* polygon = nullptr;
        GEOSGeometry* shell = nullptr;
        std::vector<GEOSGeometry*> holes;
        for (const BenchMosaic::Ring& ring : rings) {
            Geometries::GeoVectorT<Geometries::Point> points;
            const unsigned n = static_cast<unsigned>(ring.size() / 2);
            GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos(), n, 2);
            // Point i sits at positions 2i and 2i + 1, so i = 2 reads values 4 and 5. Both
            // libraries get the very same doubles, without rounding in between.
            for (unsigned i = 0; i < n; ++i) {
                points.push_back(Geometries::Point(ring[2 * i], ring[2 * i + 1]));
                GEOSCoordSeq_setXY_r(geos(), sequence, i, ring[2 * i], ring[2 * i + 1]);
            }
            vertices += n;
            LinearRing* linear = GeometryFactory::createLinearRing(std::move(points));
            // The GEOS ring takes over the coordinate sequence, which is why the sequence is not
            // destroyed here.
            GEOSGeometry* geosRing = GEOSGeom_createLinearRing_r(geos(), sequence);
            // A null polygon marks the first ring, which opens the polygon and becomes the GEOS
            // shell. Each later ring goes to the hole lists of both forms.
            if (polygon == nullptr) {
                polygon = GeometryFactory::createPolygon(linear, true);
                shell = geosRing;
            } else {
                polygon->addInteriorRing(linear, true);
                holes.push_back(geosRing);
            }
        }
        polygons.emplace_back(polygon);
        // GEOS takes over the shell and the hole geometries but not the array that lists them, so
        // the local vector may end with this call.
        geosPolygons.push_back(
            GEOSGeom_createPolygon_r(geos(), shell, holes.data(), static_cast<unsigned>(holes.size())));
    }
};

// Every polygon (multipolygon members one by one) of the counties.
void readCounties(Layer& layer)
{
    const std::filesystem::path source = std::filesystem::path(VEL_SHARED_DATA_DIR) / "us-counties";
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal. The returned folder points into it.
    char pattern[] = "/tmp/mission7-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    // Returning here leaves the layer empty, which the benchmarks notice and turn into a skip with
    // an error message.
    if (folder == nullptr || !std::filesystem::exists(source / "counties.shp"))
        return;
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        std::filesystem::copy_file(source / (std::string("counties") + ext),
                                   std::filesystem::path(folder) / (std::string("counties") + ext));
    GDALAllRegister();
    const std::string copy = std::string(folder) + "/counties.shp";
    GDALDatasetH dataset = GDALOpenEx(copy.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    if (dataset != nullptr) {
        OGRLayerH counties = GDALDatasetGetLayer(dataset, 0);
        while (OGRFeatureH feature = OGR_L_GetNextFeature(counties)) {
            // The geometry still belongs to the feature. It is only read, and add copies its
            // coordinates before the feature is destroyed below.
            OGRGeometryH geometry = OGR_F_GetGeometryRef(feature);
            // wkbFlatten strips the Z and M variants from the type code, so a multipolygon with
            // heights is recognised as well.
            const bool multi = geometry != nullptr && wkbFlatten(OGR_G_GetGeometryType(geometry)) == wkbMultiPolygon;
            // A multipolygon of three members gives 3 and a plain polygon gives 1, standing for
            // itself. A feature without geometry gives 0, so the loop is passed over but the
            // feature is still destroyed.
            const int members = geometry == nullptr ? 0 : multi ? OGR_G_GetGeometryCount(geometry) : 1;
            for (int m = 0; m < members; ++m) {
                OGRGeometryH polygon = multi ? OGR_G_GetGeometryRef(geometry, m) : geometry;
                BenchMosaic::PolygonRings rings;
                // OGR keeps the exterior ring at index 0, which is the order add relies on.
                for (int r = 0; r < OGR_G_GetGeometryCount(polygon); ++r) {
                    OGRGeometryH ring = OGR_G_GetGeometryRef(polygon, r);
                    BenchMosaic::Ring coordinates;
                    for (int i = 0; i < OGR_G_GetPointCount(ring); ++i) {
                        coordinates.push_back(OGR_G_GetX(ring, i));
                        coordinates.push_back(OGR_G_GetY(ring, i));
                    }
                    rings.push_back(std::move(coordinates));
                }
                layer.add(rings);
            }
            OGR_F_Destroy(feature);
        }
        // The dataset is closed before its folder is removed, so the files are no longer in use
        // when they are deleted.
        GDALClose(dataset);
    }
    std::filesystem::remove_all(folder);
}

// Loads a layer when it is first asked for and keeps it for the later benchmarks. The argument
// indexes two-element arrays, so it must be 0 or 1.
Layer& layer(int which)
{
    static Layer layers[2];
    static bool read[2] = {false, false};
    Layer& l = layers[which];
    if (!read[which]) {
        // The flag is set before reading, so a source that yields nothing is not tried again;
        // later callers get the same empty layer.
        read[which] = true;
        if (which == 0) {
            l.tolerance = 1000.0;
            readCounties(l);
        } else {
            l.tolerance = 15.0;
            for (const BenchMosaic::PolygonRings& rings : BenchMosaic::cachedPolygonRings(67000))
                l.add(rings);
        }
    }
    return l;
}

// Adds the points of the exterior ring and the holes, and calls itself for the members of a
// multipolygon. A null result or another geometry type counts as 0, so a polygon that was
// simplified away lowers the kept total.
long pointsOf(const Geometry* g)
{
    if (g == nullptr)
        return 0;
    switch (g->getGeometryType()) {
    case Geometries::GeometryType_Polygon: {
        const Polygon* p = static_cast<const Polygon*>(g);
        long n = static_cast<long>(p->getExteriorRing()->getPointsCount());
        for (std::uint64_t h = 0; h < p->getInteriorRingsCount(); ++h)
            n += static_cast<long>(p->getInteriorRing(h)->getPointsCount());
        return n;
    }
    case Geometries::GeometryType_MultiPolygon: {
        const auto* m = static_cast<const Geometries::MultiPolygon*>(g);
        long n = 0;
        for (std::uint64_t i = 0; i < m->getCount(); ++i)
            n += pointsOf(m->getPolygon(i));
        return n;
    }
    default:
        return 0;
    }
}

void hashRing(std::uint64_t& hash, const Geometries::LineString* ring)
{
    const auto mix = [&hash](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ULL;
    };
    // The point count goes in before the coordinates, so the same run of points split into rings
    // of 4 and 8 gives other input to the hash than a split into 8 and 4.
    mix(ring->getPointsCount() + 1);
    for (const Geometries::Point& p : ring->getPoints()) {
        const double xy[2] = {p.getX(), p.getY()};
        std::uint64_t bits[2];
        // The bit patterns are hashed, not rounded values, so a change in the last bit of a
        // coordinate alters the input. Even 0.0 and -0.0 count as different.
        std::memcpy(bits, xy, sizeof bits);
        mix(bits[0]);
        mix(bits[1]);
    }
}

// Feeds the rings to hashRing in stored order, so the order of rings and members matters. A
// multipolygon adds no mark of its own, and types other than the two polygon kinds leave the hash
// as it was.
void hashGeometry(std::uint64_t& hash, const Geometry* g)
{
    if (g == nullptr) {
        // A missing result is mixed in too; otherwise a polygon that vanished would leave no trace
        // in the fingerprint.
        hash = (hash ^ 0x9e37) * 1099511628211ULL;
        return;
    }
    if (g->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* m = static_cast<const Geometries::MultiPolygon*>(g);
        for (std::uint64_t i = 0; i < m->getCount(); ++i)
            hashGeometry(hash, m->getPolygon(i));
        return;
    }
    if (g->getGeometryType() != Geometries::GeometryType_Polygon)
        return;
    const Polygon* p = static_cast<const Polygon*>(g);
    hashRing(hash, p->getExteriorRing());
    for (std::uint64_t h = 0; h < p->getInteriorRingsCount(); ++h)
        hashRing(hash, p->getInteriorRing(h));
}

// This wrapper and method5 give both simplifiers the same signature, so runOurs can take either as
// a function pointer. The caller owns the returned geometry.
Geometry* method3(const Geometry* polygon, double tolerance)
{
    return CartoKernel::LineStringSimplifier::simplifyGeometryGeneral(polygon, tolerance, 3, true, false, false, 1e-9,
                                                                      1e-10);
}

Geometry* method5(const Geometry* polygon, double tolerance)
{
    return CartoKernel::PolygonSimplifier::simplify(polygon, tolerance);
}

void runOurs(benchmark::State& state, Geometry* (*simplify)(const Geometry*, double))
{
    // The layer is fetched before the timed loop, so reading and building the input is not
    // measured.
    Layer& in = layer(static_cast<int>(state.range(0)));
    if (in.polygons.empty()) {
        state.SkipWithError("no input polygons");
        return;
    }
    long kept = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter tells the vertices of one pass however many
        // iterations the library runs.
        kept = 0;
        for (const GeometryPtr& polygon : in.polygons) {
            // The result is released at the end of each turn, so its destruction is timed, just as
            // the GEOS benchmark destroys its results inside the loop.
            GeometryPtr result(simplify(polygon.get(), in.tolerance));
            kept += pointsOf(result.get());
        }
    }
    std::uint64_t hash = 14695981039346656037ULL;
    // The polygons are simplified once more only for the hash, which keeps the hashing out of the
    // measured time.
    for (const GeometryPtr& polygon : in.polygons) {
        GeometryPtr result(simplify(polygon.get(), in.tolerance));
        hashGeometry(hash, result.get());
    }
    state.counters["polygons"] = static_cast<double>(in.polygons.size());
    state.counters["vertices"] = static_cast<double>(in.vertices);
    state.counters["kept"] = static_cast<double>(kept);
    // Counters are doubles, which hold whole numbers exactly only up to 2^53. The remainder stays
    // below about 1e9 and so survives the conversion, while the full 64-bit hash could be rounded.
    state.counters["hash"] = static_cast<double>(hash % 1000000007ULL);
}

void Method3(benchmark::State& state) { runOurs(state, method3); }
void Method5(benchmark::State& state) { runOurs(state, method5); }

// Follows the loop of runOurs, with the same reset and the release inside the timing, but on the
// GEOS copies. No hash is made here.
void GeosTopologyPreserve(benchmark::State& state)
{
    Layer& in = layer(static_cast<int>(state.range(0)));
    if (in.polygons.empty()) {
        state.SkipWithError("no input polygons");
        return;
    }
    long kept = 0;
    for (auto _ : state) {
        kept = 0;
        for (GEOSGeometry* polygon : in.geosPolygons) {
            GEOSGeometry* result = GEOSTopologyPreserveSimplify_r(geos(), polygon, in.tolerance);
            kept += GEOSGetNumCoordinates_r(geos(), result);
            GEOSGeom_destroy_r(geos(), result);
        }
    }
    state.counters["polygons"] = static_cast<double>(in.polygons.size());
    state.counters["vertices"] = static_cast<double>(in.vertices);
    state.counters["kept"] = static_cast<double>(kept);
}

// The argument arrives as state.range(0) and picks the layer, so each function runs once per input
// set.
BENCHMARK(Method3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Method5)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(GeosTopologyPreserve)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
