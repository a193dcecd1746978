// The reshaping edits beside GEOS on the Liechtenstein layers:
// - the parallel line of every road at 5 m beside GEOSOffsetCurve with its
//   default joins and with mitre joins at limit 5 (counter: simple offsets);
// - the topological join of the roads beside GEOSLineMerge (label: a
//   fingerprint of the joined lines, firsts, sources and ids; not timed);
// - the land use split by the roads (list split, faces) beside the unary
//   union of rings and roads, GEOSPolygonize and the selection of the faces
//   whose interior point lies in a land-use polygon (counter: faces).

#include <CartoKernel/reshape/PolygonPlastic.h>
#include <CartoKernel/reshape/PolylinePlastic.h>

#include <Geometries/MultiLineString.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Vel;
using Geometries::Geometry;
using Geometries::LineString;
using KernelTest::OwnedGeometry;
using KernelTest::ShapeLayerReader;

// Shared by both offset benchmarks, so that they do the same job. For GEOS a positive distance
// means the left side of the line, seen along its direction.
constexpr double kOffset = 5.0;

// Only the polygon of each landuse pair is used below, not the number beside it.
struct Layers {
    std::vector<OwnedGeometry> roads;
    std::vector<std::pair<int, KernelTest::OwnedPolygon> > landuse;
};

const Layers& layers()
{
    // Read once, on first use, and kept for the whole run. The library may call a benchmark
    // function several times while it settles the iteration count, and the files aren't read again
    // for that. A layer that doesn't open leaves its list empty.
    static Layers loaded = [] {
        Layers l;
        const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
        ShapeLayerReader roads(folder, "roads");
        if (roads.isOpen())
            l.roads = roads.lines();
        ShapeLayerReader landuse(folder, "landuse");
        if (landuse.isOpen())
            l.landuse = landuse.polygons();
        return l;
    }();
    return loaded;
}

// An open line as a GEOS line string, a ring as a GEOS ring.
GEOSGeometry* toGeos(const LineString* line)
{
    // The caller owns the result. A closed road may be stored as a ring, so the type has to be
    // asked before the cast.
    if (line->getGeometryType() == Geometries::GeometryType_LinearRing)
        return BenchGeos::ring(BenchGeos::context(), static_cast<const Geometries::LinearRing*>(line));
    return BenchGeos::line(BenchGeos::context(), line);
}

std::vector<GEOSGeometry*> geosRoads()
{
    // Each call converts the roads anew. The caller has to pass the result to release, or hand the
    // geometries to a collection, but never both.
    std::vector<GEOSGeometry*> out;
    for (const OwnedGeometry& road : layers().roads)
        out.push_back(toGeos(static_cast<const LineString*>(road.get())));
    return out;
}

void release(std::vector<GEOSGeometry*>& geometries)
{
    // For geometries still owned by the vector. The vector is emptied so that no destroyed pointer
    // remains in it.
    for (GEOSGeometry* g : geometries)
        GEOSGeom_destroy_r(BenchGeos::context(), g);
    geometries.clear();
}

void BM_ParallelLineRoads(benchmark::State& state)
{
    if (layers().roads.empty()) {
        state.SkipWithError("no roads");
        return;
    }
    for (auto _ : state)
        for (const OwnedGeometry& road : layers().roads)
            Geometries::GeometryFactory::destoryGeometry(
                CartoKernel::PolylinePlastic::parallelLineString(static_cast<const LineString*>(road.get()), kOffset));
    // Counted once, outside the timed loop.
    std::size_t simple = 0, made = 0;
    for (const OwnedGeometry& road : layers().roads) {
        LineString* offset =
            CartoKernel::PolylinePlastic::parallelLineString(static_cast<const LineString*>(road.get()), kOffset);
        // A road may have no parallel line. It then counts in neither counter, so "simple" should
        // be read against "offsets" and not against the number of roads.
        if (offset == nullptr)
            continue;
        ++made;
        GEOSGeometry* g = toGeos(offset);
        // The test returns 2 when it fails, and such an offset isn't counted as simple.
        simple += GEOSisSimple_r(BenchGeos::context(), g) == 1 ? 1 : 0;
        GEOSGeom_destroy_r(BenchGeos::context(), g);
        Geometries::GeometryFactory::destoryGeometry(offset);
    }
    state.counters["offsets"] = static_cast<double>(made);
    state.counters["simple"] = static_cast<double>(simple);
}
BENCHMARK(BM_ParallelLineRoads)->Unit(benchmark::kMillisecond);

// joinStyle 0: GEOS's default (round joins, 8 segments a quadrant); 2: mitre
// joins at limit 5.
void BM_GeosOffsetCurveRoads(benchmark::State& state)
{
    std::vector<GEOSGeometry*> roads = geosRoads();
    // Any argument except 2 selects round joins.
    const int join = state.range(0) == 2 ? GEOSBUF_JOIN_MITRE : GEOSBUF_JOIN_ROUND;
    for (auto _ : state)
        for (GEOSGeometry* road : roads)
            GEOSGeom_destroy_r(BenchGeos::context(), GEOSOffsetCurve_r(BenchGeos::context(), road, kOffset, 8, join, 5.0));
    std::size_t simple = 0, made = 0;
    for (GEOSGeometry* road : roads) {
        // The offsets are built a second time, with the same arguments, because the timed loop
        // keeps none of them.
        GEOSGeometry* offset = GEOSOffsetCurve_r(BenchGeos::context(), road, kOffset, 8, join, 5.0);
        if (offset == nullptr)
            continue;
        ++made;
        simple += GEOSisSimple_r(BenchGeos::context(), offset) == 1 ? 1 : 0;
        GEOSGeom_destroy_r(BenchGeos::context(), offset);
    }
    release(roads);
    state.counters["offsets"] = static_cast<double>(made);
    state.counters["simple"] = static_cast<double>(simple);
}
BENCHMARK(BM_GeosOffsetCurveRoads)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// 64-bit FNV-1a over the words fed to it.
class Fnv {
public:
    // Feeds the eight bytes from the lowest to the highest, taken by shifts, so the value doesn't
    // depend on the byte order of the machine. For 0x0102 the order is 02, 01 and six zeros. A
    // zero byte still changes the hash through the multiplication.
    void add(std::uint64_t word)
    {
        for (int i = 0; i < 8; ++i) {
            m_value ^= (word >> (8 * i)) & 0xFFu;
            m_value *= 0x100000001B3ULL;
        }
    }
    // Hashes the bit pattern, not the number: a change in the last bit shows, and 0.0 and -0.0
    // differ. With this overload beside the integer one, an int argument would be ambiguous, so
    // callers cast to uint64_t first.
    void add(double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        add(bits);
    }
    std::uint64_t value() const { return m_value; }

private:
    std::uint64_t m_value = 0xCBF29CE484222325ULL;
};

// The join's whole answer: every vertex of every joined line, the first
// sources, the source lists and the common feature ids, in order.
std::uint64_t joinFingerprint(const CartoKernel::PolylinePlastic::GeometryList& lines)
{
    // linkLineStringTopo sets result by reference and the caller has to destroy it. It may stay
    // null, in which case no vertices enter the hash.
    Geometries::MultiLineString* result = nullptr;
    CartoKernel::PolylinePlastic::SourceLists sources;
    CartoKernel::PolylinePlastic::IntList ids;
    const CartoKernel::PolylinePlastic::IndexList firsts =
        CartoKernel::PolylinePlastic::linkLineStringTopo(lines, 0, result, &sources, &ids);
    Fnv fnv;
    for (std::uint64_t m = 0; result != nullptr && m < result->getCount(); ++m) {
        const auto& points = result->getLineString(m)->getPoints();
        // The size goes in before the points, and likewise before each list below. Without it the
        // source lists {1, 2}, {3} and {1}, {2, 3} would feed the same words; with it they give 2,
        // 1, 2, 1, 3 and 1, 1, 2, 2, 3.
        fnv.add(static_cast<std::uint64_t>(points.size()));
        for (const auto& point : points) {
            fnv.add(point.getX());
            fnv.add(point.getY());
        }
    }
    Geometries::GeometryFactory::destoryGeometry(result);
    fnv.add(static_cast<std::uint64_t>(firsts.size()));
    for (auto first : firsts)
        fnv.add(static_cast<std::uint64_t>(first));
    fnv.add(static_cast<std::uint64_t>(sources.size()));
    for (const auto& source : sources) {
        fnv.add(static_cast<std::uint64_t>(source.size()));
        // A negative index is sign-extended, so -1 is fed as 64 set bits.
        for (int index : source)
            fnv.add(static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
    }
    fnv.add(static_cast<std::uint64_t>(ids.size()));
    for (int id : ids)
        fnv.add(static_cast<std::uint64_t>(static_cast<std::int64_t>(id)));
    return fnv.value();
}

void BM_LinkLineStringTopoRoads(benchmark::State& state)
{
    CartoKernel::PolylinePlastic::GeometryList lines;
    // The list borrows the roads from layers(), which stays their owner.
    for (const OwnedGeometry& road : layers().roads)
        lines.push_back(road.get());
    std::size_t joined = 0;
    for (auto _ : state) {
        Geometries::MultiLineString* result = nullptr;
        // The timed call doesn't ask for source lists or ids; only the fingerprint does, after the
        // loop.
        CartoKernel::PolylinePlastic::linkLineStringTopo(lines, 0, result);
        // The count is read before the result is destroyed, and a missing result counts as no
        // lines.
        joined = result == nullptr ? 0 : result->getCount();
        Geometries::GeometryFactory::destoryGeometry(result);
    }
    state.counters["lines"] = static_cast<double>(joined);
    // Outside the timing: the fingerprint of one more join, with sources
    // and ids (the counter shows its low 24 bits, the label all of it).
    const std::uint64_t fingerprint = joinFingerprint(lines);
    // 24 bits fit a double exactly, and stay short enough to be read in the counter column.
    state.counters["hash"] = static_cast<double>(fingerprint & 0xFFFFFFu);
    // The text needs 5 characters for the prefix, 16 hex digits and the closing zero, 22 in all.
    char label[32];
    std::snprintf(label, sizeof label, "join %016llx", static_cast<unsigned long long>(fingerprint));
    state.SetLabel(label);
}
BENCHMARK(BM_LinkLineStringTopoRoads)->Unit(benchmark::kMillisecond);

// Argument 1 nodes the lines first (unary union), as the join does.
void BM_GeosLineMergeRoads(benchmark::State& state)
{
    const bool node = state.range(0) == 1;
    std::vector<GEOSGeometry*> roads = geosRoads();
    // The collection now owns the roads. The vector still holds their pointers but must not go to
    // release; destroying the collection frees them.
    GEOSGeometry* collection = GEOSGeom_createCollection_r(BenchGeos::context(), GEOS_MULTILINESTRING, roads.data(),
                                                           static_cast<unsigned>(roads.size()));
    int joined = 0;
    for (auto _ : state) {
        // The noding is repeated in each pass and so belongs to the timing for argument 1. For
        // argument 0 the original collection is merged directly and noded stays null.
        GEOSGeometry* noded = node ? GEOSUnaryUnion_r(BenchGeos::context(), collection) : nullptr;
        GEOSGeometry* merged = GEOSLineMerge_r(BenchGeos::context(), node ? noded : collection);
        // The merged lines are a geometry of their own, so the noded input can go before they are
        // counted. The collection itself must survive for the next pass.
        if (noded != nullptr)
            GEOSGeom_destroy_r(BenchGeos::context(), noded);
        joined = merged == nullptr ? 0 : GEOSGetNumGeometries_r(BenchGeos::context(), merged);
        GEOSGeom_destroy_r(BenchGeos::context(), merged);
    }
    GEOSGeom_destroy_r(BenchGeos::context(), collection);
    state.counters["lines"] = joined;
}
BENCHMARK(BM_GeosLineMergeRoads)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SplitLandUseByRoads(benchmark::State& state)
{
    CartoKernel::PolygonPlastic::GeometryList polygons, lines;
    for (const auto& part : layers().landuse)
        polygons.push_back(part.second.get());
    for (const OwnedGeometry& road : layers().roads)
        lines.push_back(road.get());
    std::size_t faces = 0;
    for (auto _ : state) {
        // Both output lists start empty in each pass, so the face count is that of one split.
        CartoKernel::PolygonPlastic::GeometryList out;
        CartoKernel::PolygonPlastic::IntList indexes;
        CartoKernel::PolygonPlastic::splitPolygon(polygons, lines, out, indexes, CartoKernel::PPLS_Faces);
        faces = out.size();
        // The faces belong to the caller. Destroying them falls within the timing.
        for (Geometry* face : out)
            Geometries::GeometryFactory::destoryGeometry(face);
    }
    state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(BM_SplitLandUseByRoads)->Unit(benchmark::kMillisecond);

void BM_GeosPolygonizeLandUseByRoads(benchmark::State& state)
{
    // Rings and roads go into one list, to be noded together. The interior rings are needed as
    // well, or the border of a hole would bound no face and the area of the hole would merge with
    // the land around it.
    std::vector<GEOSGeometry*> lines = geosRoads();
    std::vector<GEOSGeometry*> polygons;
    for (const auto& part : layers().landuse) {
        const Geometries::Polygon* polygon = part.second.get();
        lines.push_back(toGeos(polygon->getExteriorRing()));
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
            lines.push_back(toGeos(polygon->getInteriorRing(h)));
        // The polygons are converted a second time as areas, because the rings above only serve as
        // linework and end up in the collection.
        polygons.push_back(BenchGeos::polygon(BenchGeos::context(), polygon));
    }
    // Prepared before the loop, for the many point tests against the same polygons. A prepared
    // geometry refers to its polygon, so the polygons must outlive it.
    std::vector<const GEOSPreparedGeometry*> prepared;
    for (GEOSGeometry* polygon : polygons)
        prepared.push_back(GEOSPrepare_r(BenchGeos::context(), polygon));
    GEOSGeometry* linework = GEOSGeom_createCollection_r(BenchGeos::context(), GEOS_MULTILINESTRING, lines.data(),
                                                         static_cast<unsigned>(lines.size()));
    std::size_t kept = 0;
    for (auto _ : state) {
        // Polygonizing needs lines that meet only at their ends, so crossings of roads and rings
        // have to be turned into nodes first.
        GEOSGeometry* noded = GEOSUnaryUnion_r(BenchGeos::context(), linework);
        const GEOSGeometry* input[] = {noded};
        GEOSGeometry* faces = GEOSPolygonize_r(BenchGeos::context(), input, 1);
        kept = 0;
        const int count = GEOSGetNumGeometries_r(BenchGeos::context(), faces);
        for (int i = 0; i < count; ++i) {
            // One point decides for the whole face: all ring borders are part of the noded
            // linework, so a face doesn't straddle a land-use border. The face from
            // GEOSGetGeometryN_r is borrowed from the collection and isn't destroyed here; the
            // point is new and is.
            GEOSGeometry* point = GEOSPointOnSurface_r(BenchGeos::context(), GEOSGetGeometryN_r(BenchGeos::context(), faces, i));
            for (const GEOSPreparedGeometry* polygon : prepared)
                if (GEOSPreparedContains_r(BenchGeos::context(), polygon, point) == 1) {
                    ++kept;
                    // Stops at the first polygon that contains the point, so a face under two
                    // overlapping polygons counts once.
                    break;
                }
            GEOSGeom_destroy_r(BenchGeos::context(), point);
        }
        GEOSGeom_destroy_r(BenchGeos::context(), faces);
        GEOSGeom_destroy_r(BenchGeos::context(), noded);
    }
    // The prepared geometries go first, then the polygons they refer to. The roads and rings go
    // with linework, which owns them.
    for (const GEOSPreparedGeometry* p : prepared)
        GEOSPreparedGeom_destroy_r(BenchGeos::context(), p);
    release(polygons);
    GEOSGeom_destroy_r(BenchGeos::context(), linework);
    state.counters["faces"] = static_cast<double>(kept);
}
BENCHMARK(BM_GeosPolygonizeLandUseByRoads)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
