// The repair family beside GEOS, same input, same run:
//  - the normalised buffer (5 m) of the Liechtenstein roads, and of 26
//    copies of them (the roads and 25 shifted copies), beside GEOS buffer,
//    GEOSisValid and GEOSMakeValid of the invalid results; the second
//    argument 1 keeps every output until the end of the pass (as a caller
//    that writes them afterwards), 0 releases each at once (the heap then
//    stays small, which changes the picture for the larger input);
//  - the repair of 10,000 synthetic invalid polygons (figure-eights,
//    bow-ties, holes crossing or touching the exterior, touching holes)
//    beside GEOSMakeValid;
//  - mergePolygons of 10,000 overlapping polygons beside GEOSUnaryUnion.
// The counter "invalid" counts outputs GEOS finds invalid (or missing), and
// "wkbHash" is a hash of the outputs' WKB (48 bits, so that a change in any
// output shows between builds); both are computed outside the timed loop.

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <CartoKernel/repair/GeometryUtilBufferNormalize.h>
#include <CartoKernel/repair/PolygonSelftwineProcessor.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include "../common/GeosWkb.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>
#include <shapefil.h>

#include <cmath>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::GeometryUtilBufferNormalize;
using CartoKernel::PolygonMerge;
using CartoKernel::PolygonSelftwineProcessor;
using Geometries::Geometry;
using GeosBridge::GeometryAlgo;

// Hands destruction to the geometry factory rather than a plain delete. unique_ptr calls its
// deleter only for non-null pointers, so a missing output can stay in a list as null and needs no
// special case when the list is freed.
struct Deleter {
    void operator()(const Geometry* g) const { Geometries::GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Deleter> GeometryPtr;

// Swallows GEOS messages, so a failure shows only in the return value: a null geometry, or 2 from
// a predicate. Validity therefore has to be compared with 1; taken as a boolean, the 2 of a failed
// check would count as valid.
void geosQuiet(const char*, ...) {}

GEOSContextHandle_t geos()
{
    // The initialiser runs once, on the first call, and installs both handlers before any caller
    // gets the handle. The context then lives until the process ends, so a GeosList can still use
    // it in its destructor.
    static GEOSContextHandle_t context = [] {
        GEOSContextHandle_t h = GEOS_init_r();
        GEOSContext_setErrorHandler_r(h, geosQuiet);
        GEOSContext_setNoticeHandler_r(h, geosQuiet);
        return h;
    }();
    return context;
}

// The result is a new geometry that the caller owns; here it goes either into a GeosList or into a
// collection that takes it over.
GEOSGeometry* toGeos(const Geometry* geometry) { return BenchGeos::fromWkb(geos(), geometry); }

// Owns the geometries in items and destroys them with the shared context at scope end. Don't copy
// a list: the copy would hold the same pointers and both destructors would destroy them.
struct GeosList {
    ~GeosList()
    {
        for (GEOSGeometry* g : items)
            GEOSGeom_destroy_r(geos(), g);
    }
    std::vector<GEOSGeometry*> items;
};

// FNV-1a of the WKB of every output in order (a null output counts as one
// marker byte), cut to 48 bits to stay exact in a counter.
double wkbHash(const std::vector<GeometryPtr>& geometries)
{
    std::uint64_t hash = 1469598103934665603ull;
    auto add = [&hash](unsigned char byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    for (const GeometryPtr& g : geometries) {
        std::size_t size = 0;
        // size starts at 0 and stays there for a null output, so the byte loop below is skipped
        // and the 0xff marker is all that this output adds to the hash.
        unsigned char* wkb = g ? GeometryAlgo::geometryToWKB(g.get(), size) : nullptr;
        if (wkb == nullptr)
            add(0xff);
        for (std::size_t i = 0; i < size; ++i)
            add(wkb[i]);
        GeometryAlgo::freeBuffer(wkb);
    }
    return static_cast<double>(hash & ((1ull << 48) - 1));
}

// ---- Roads --------------------------------------------------------------------

const std::vector<GeometryPtr>& roads(int copies)
{
    // Both lists are filled by the first call that finds the data, whatever copies is, and don't
    // change afterwards, so the returned references stay good for the whole run. Without the data
    // both stay empty, the next call tries again, and the benchmarks skip themselves.
    static std::vector<GeometryPtr> base;
    static std::vector<GeometryPtr> many;
    if (base.empty()) {
        namespace fs = std::filesystem;
        // mkdtemp writes the generated name into this array, so it can't be a string literal, and
        // dir points into it rather than to memory of its own.
        char pattern[] = "/tmp/repair-bench-XXXXXX";
        const char* dir = mkdtemp(pattern);
        const fs::path source = fs::path(VEL_SHARED_DATA_DIR) / "liechtenstein";
        if (dir != nullptr && fs::exists(source / "roads.shp")) {
            // The layer is opened from a private copy, so the shared data folder is only read. All
            // three files have to be copied under the same base name, since SHPOpen gets the path
            // without an extension.
            for (const char* ext : {".shp", ".shx", ".dbf"})
                fs::copy_file(source / (std::string("roads") + ext), fs::path(dir) / (std::string("roads") + ext));
            SHPHandle shp = SHPOpen((fs::path(dir) / "roads").c_str(), "rb");
            for (int i = 0; shp != nullptr && i < shp->nRecords; ++i) {
                SHPObject* object = SHPReadObject(shp, i);
                // Each part of a multi-part record becomes a line of its own, so the "lines"
                // counter counts parts, not records.
                for (int part = 0; object != nullptr && part < object->nParts; ++part) {
                    const int first = object->panPartStart[part];
                    // A part ends where the next one starts, and the last one ends at the vertex
                    // count. With 10 vertices and part starts 0 and 6, the parts are the vertices
                    // 0 to 5 and 6 to 9.
                    const int end = part + 1 < object->nParts ? object->panPartStart[part + 1] : object->nVertices;
                    Geometries::GeoVectorT<Geometries::Point> points;
                    for (int v = first; v < end; ++v)
                        points.push_back(Geometries::Point(object->padfX[v], object->padfY[v]));
                    // A line string needs two points; shorter parts are dropped.
                    if (points.size() >= 2)
                        base.emplace_back(Geometries::GeometryFactory::createLineString(points));
                }
                SHPDestroyObject(object);
            }
            if (shp != nullptr)
                SHPClose(shp);
        }
        // Runs after SHPClose, so no file in the folder is still open, and also when the source
        // was missing and the new folder is empty.
        if (dir != nullptr)
            fs::remove_all(dir);
        // Copy 0 has no shift and equals the base. The others fill a grid five columns wide with a
        // step of 25,000, plus 0.31 * k in x. Copy 7, for example, moves by 2 * 25000 + 2.17 =
        // 50002.17 in x and by 25000 in y. If base is empty nothing is added, so a repeated
        // attempt leaves no leftovers.
        for (int k = 0; k < 26; ++k)
            for (const GeometryPtr& line : base) {
                // The points are changed in place, so this works on a clone and leaves base as it
                // was read. The cast holds because base receives nothing but line strings.
                Geometries::LineString* copy = static_cast<const Geometries::LineString*>(line.get())->clone();
                for (Geometries::Point& p : copy->getPoints())
                    p = Geometries::Point(p.getX() + (k % 5) * 25000.0 + 0.31 * k, p.getY() + (k / 5) * 25000.0);
                many.emplace_back(copy);
            }
    }
    // Any value other than 1 returns the 26-fold list; the argument selects a list and doesn't set
    // the number of copies.
    return copies == 1 ? base : many;
}

void BM_NormalizedBuffer(benchmark::State& state)
{
    const std::vector<GeometryPtr>& lines = roads(static_cast<int>(state.range(0)));
    if (lines.empty()) {
        state.SkipWithError("no roads");
        return;
    }
    const bool keep = state.range(1) != 0;
    // One buffer object serves all lines and passes, so its set-up stays outside the timing.
    GeometryUtilBufferNormalize buffer;
    buffer.setGeographic(false);
    std::size_t invalid = 0;
    double hash = 0;
    for (auto _ : state) {
        std::vector<GeometryPtr> out;
        out.reserve(lines.size());
        for (const GeometryPtr& line : lines) {
            GeometryPtr buffered(buffer.getBuffer(line.get(), 5.0));
            // When outputs aren't kept, buffered frees its geometry at the end of this loop step,
            // inside the timed region. When they are, the move leaves it null and out becomes the
            // owner.
            if (keep)
                out.push_back(std::move(buffered));
        }
        // The checks are paused out of the timing, but out is destroyed at the end of the loop
        // body, after ResumeTiming. Freeing the outputs is therefore timed with and without keep,
        // here and in the GEOS counterpart.
        state.PauseTiming();
        // Reset in each pass, so the counter tells of the last pass and doesn't grow with the
        // number of iterations.
        invalid = 0;
        for (const GeometryPtr& g : out)
            invalid += (!g || GeometryAlgo::isValid(g.get()) != 1) ? 1 : 0;
        if (keep)
            hash = wkbHash(out);
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    // Without keep, out stays empty and both values would be a meaningless 0, so they aren't
    // reported.
    if (keep) {
        state.counters["invalid"] = static_cast<double>(invalid);
        state.counters["wkbHash"] = hash;
    }
}
// The arguments are the number of copies and the keep flag. The GEOS benchmark below registers the
// same pairs, so that the rows can be compared one to one.
BENCHMARK(BM_NormalizedBuffer)->Args({1, 1})->Args({26, 1})->Args({26, 0})->Unit(benchmark::kMillisecond);

void BM_GeosBufferValidMakeValid(benchmark::State& state)
{
    const std::vector<GeometryPtr>& lines = roads(static_cast<int>(state.range(0)));
    if (lines.empty()) {
        state.SkipWithError("no roads");
        return;
    }
    // The conversion to GEOS happens before the loop and is not part of the timing.
    GeosList input;
    for (const GeometryPtr& line : lines)
        input.items.push_back(toGeos(line.get()));
    const bool keep = state.range(1) != 0;
    std::size_t invalid = 0;
    std::size_t made = 0;
    for (auto _ : state) {
        GeosList out;
        out.items.reserve(input.items.size());
        made = 0;
        for (GEOSGeometry* line : input.items) {
            // 30 is the number of segments per quarter circle. More segments mean more output
            // vertices and so more work, which shifts the comparison.
            GEOSGeometry* buffered = GEOSBuffer_r(geos(), line, 5.0, 30);
            // The validity check is part of the timed work, as it decides which buffers need the
            // repair. A check that fails returns 2 and also leads to the repair; a null buffer
            // skips both.
            if (buffered != nullptr && GEOSisValid_r(geos(), buffered) != 1) {
                GEOSGeometry* valid = GEOSMakeValid_r(geos(), buffered);
                // GEOSMakeValid returns a new geometry, so the invalid buffer is destroyed before
                // its pointer is replaced. If the repair fails, null takes its place and is
                // counted as invalid later; made counts the attempt either way.
                GEOSGeom_destroy_r(geos(), buffered);
                buffered = valid;
                ++made;
            }
            if (keep)
                out.items.push_back(buffered);
            else
                GEOSGeom_destroy_r(geos(), buffered);
        }
        state.PauseTiming();
        invalid = 0;
        for (GEOSGeometry* g : out.items)
            invalid += (g == nullptr || GEOSisValid_r(geos(), g) != 1) ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["madeValid"] = static_cast<double>(made);
    if (keep)
        state.counters["invalid"] = static_cast<double>(invalid);
}
BENCHMARK(BM_GeosBufferValidMakeValid)->Args({1, 1})->Args({26, 1})->Args({26, 0})->Unit(benchmark::kMillisecond);

// ---- Synthetic invalid polygons -----------------------------------------------

const std::vector<GeometryPtr>& invalidPolygons()
{
    static std::vector<GeometryPtr> polygons;
    if (!polygons.empty())
        return polygons;
    // The fixed seed repeats the same polygons in each run. The standard fixes the output of
    // mt19937 but not that of the distribution, so hashes are comparable only between builds with
    // the same standard library. Each polygon takes two draws, a before b; one more draw would
    // change all that follow.
    std::mt19937 random(20261217);
    std::uniform_real_distribution<double> jitter(0.8, 1.25);
    const char* shapes[] = {
        // figure-eight with unequal lobes
        "POLYGON ((0 -%a, 10 %b, 10 -%b, 0 %a, 0 -%a))",
        // bow-tie
        "POLYGON ((0 0, 10 %a, 10 0, 0 %a, 0 0))",
        // hole crossing the exterior
        "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (8 %a, 12 %a, 12 %b, 8 %b, 8 %a))",
        // hole touching the exterior
        "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (0 5, 3 %a, 3 %b, 0 5))",
        // touching holes
        "POLYGON ((0 0, 20 0, 20 20, 0 20, 0 0), (2 2, 10 2, 10 %b, 2 %b, 2 2), (10 2, 15 %a, 15 8, 10 2))",
    };
    for (int i = 0; i < 10000; ++i) {
        std::string text = shapes[i % 5];
        // For shape 0, a lies in 0.8 to 1.25 and b in 3.2 to 5. For the others a lies in 2.4 to
        // 3.75 and b in 5.2 to 8.125, so a stays below b and the holes never flip or collapse.
        const double a = (i % 5 == 0 ? 1.0 : 3.0) * jitter(random);
        const double b = (i % 5 == 0 ? 4.0 : 6.5) * jitter(random);
        auto put = [&text](const char* key, double value) {
            std::ostringstream number;
            number.precision(17);
            // 17 significant digits bring the same double back from the text.
            number << value;
            // Replaces each occurrence of the two-character key. The loop ends because the
            // inserted number contains no percent sign. Both coordinates of a closed ring get the
            // same text, so first and last point match exactly.
            for (std::size_t at; (at = text.find(key)) != std::string::npos;)
                text.replace(at, 2, number.str());
        };
        put("%a", a);
        put("%b", b);
        polygons.emplace_back(GeometryAlgo::geometryFromWKT(text.c_str()));
    }
    return polygons;
}

void BM_RepairSynthetic(benchmark::State& state)
{
    const std::vector<GeometryPtr>& polygons = invalidPolygons();
    // The processor is shared by all polygons, hence the reset before each one. The tolerances are
    // set once and are not set again after a reset.
    PolygonSelftwineProcessor processor;
    processor.setFuzzyTolerance(1e-6);
    processor.setIntersectionEpsilon(1e-9);
    processor.setRedundancyVertexTolerance(1e-6);
    std::size_t invalid = 0;
    double hash = 0;
    for (auto _ : state) {
        std::vector<GeometryPtr> out;
        out.reserve(polygons.size());
        for (const GeometryPtr& polygon : polygons) {
            processor.reset();
            processor.setSourcePolygon(polygon.get());
            if (processor.isSelftwine()) {
                processor.normalize();
                const Geometry* result = processor.getResultGeometry();
                // out destroys what it holds, so it takes a clone and not the processor's own
                // result. A null result stays in the list as null and counts as invalid.
                out.emplace_back(result == nullptr ? nullptr : result->clone());
            } else {
                // An untouched polygon is cloned too, so out has one entry for each input, in
                // input order, and the hash covers them all.
                out.emplace_back(polygon->clone());
            }
        }
        state.PauseTiming();
        invalid = 0;
        for (const GeometryPtr& g : out)
            invalid += (!g || GeometryAlgo::isValid(g.get()) != 1) ? 1 : 0;
        hash = wkbHash(out);
        state.ResumeTiming();
    }
    state.counters["polygons"] = static_cast<double>(polygons.size());
    state.counters["invalid"] = static_cast<double>(invalid);
    state.counters["wkbHash"] = hash;
}
BENCHMARK(BM_RepairSynthetic)->Unit(benchmark::kMillisecond);

void BM_GeosMakeValidSynthetic(benchmark::State& state)
{
    GeosList input;
    for (const GeometryPtr& polygon : invalidPolygons())
        input.items.push_back(toGeos(polygon.get()));
    std::size_t invalid = 0;
    for (auto _ : state) {
        GeosList out;
        out.items.reserve(input.items.size());
        for (GEOSGeometry* polygon : input.items)
            out.items.push_back(GEOSMakeValid_r(geos(), polygon));
        state.PauseTiming();
        invalid = 0;
        for (GEOSGeometry* g : out.items)
            invalid += (g == nullptr || GEOSisValid_r(geos(), g) != 1) ? 1 : 0;
        state.ResumeTiming();
    }
    state.counters["polygons"] = static_cast<double>(input.items.size());
    state.counters["invalid"] = static_cast<double>(invalid);
}
BENCHMARK(BM_GeosMakeValidSynthetic)->Unit(benchmark::kMillisecond);

// ---- Union --------------------------------------------------------------------

// 10,000 overlapping 12-gons on a jittered grid.
const std::vector<GeometryPtr>& overlappingPolygons()
{
    static std::vector<GeometryPtr> polygons;
    if (!polygons.empty())
        return polygons;
    // A seed and generator of its own keep these polygons independent of the other synthetic set.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> jitter(-0.4, 0.4);
    for (int i = 0; i < 10000; ++i) {
        // Polygon 257 is centred near (57, 2), up to 0.4 off in each direction. The radius lies
        // between 0.52 and 0.68, while neighbours in a row are 0.2 to 1.8 apart: many overlap,
        // some stay separate.
        const double cx = (i % 100) + jitter(random);
        const double cy = (i / 100) + jitter(random);
        const double r = 0.6 + 0.2 * jitter(random);
        Geometries::GeoVectorT<Geometries::Point> points;
        for (int k = 0; k < 12; ++k) {
            const double angle = k * 3.14159265358979323846 / 6;
            points.push_back(Geometries::Point(cx + r * std::cos(angle), cy + r * std::sin(angle)));
        }
        // Closes the ring with a copy of the first point; computing it from the full angle could
        // miss it by a rounding error.
        points.push_back(points[0]);
        polygons.emplace_back(
            Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(points), true));
    }
    return polygons;
}

void BM_MergePolygons(benchmark::State& state)
{
    // The list only borrows the polygons, which stay owned by the static vector.
    PolygonMerge::GeometryList list;
    for (const GeometryPtr& polygon : overlappingPolygons())
        list.push_back(polygon.get());
    double area = 0;
    for (auto _ : state) {
        GeometryPtr merged(PolygonMerge::mergePolygons(list));
        // The area is computed inside the timing, as in the GEOS benchmark below. The two area
        // counters should agree closely, which serves as a check on the merge.
        area = GeometryAlgo::getArea(merged.get());
    }
    state.counters["area"] = area;
}
BENCHMARK(BM_MergePolygons)->Unit(benchmark::kMillisecond);

void BM_GeosUnaryUnion(benchmark::State& state)
{
    std::vector<GEOSGeometry*> parts;
    for (const GeometryPtr& polygon : overlappingPolygons())
        parts.push_back(toGeos(polygon.get()));
    // The collection takes over the geometries in parts, though not the array itself. Destroying
    // the collection frees them all; they must not be destroyed one by one as well.
    GEOSGeometry* collection =
        GEOSGeom_createCollection_r(geos(), GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size()));
    double area = 0;
    for (auto _ : state) {
        GEOSGeometry* merged = GEOSUnaryUnion_r(geos(), collection);
        GEOSArea_r(geos(), merged, &area);
        GEOSGeom_destroy_r(geos(), merged);
    }
    GEOSGeom_destroy_r(geos(), collection);
    state.counters["area"] = area;
}
BENCHMARK(BM_GeosUnaryUnion)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
