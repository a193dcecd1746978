// A 5 m closing (expand, merge neighbours, shrink; mitre joins, limit 5, 2
// segments a quarter circle) of the Liechtenstein buildings and of 10,000 and
// 50,000 generated buildings, beside GEOS in the same run: a buffer of each
// building with the same parameters, GEOSUnaryUnion of them all and the
// negative buffer of the union. The same with round joins (8 segments a
// quarter circle), where the two closings agree to 1e-6. With mitre joins
// GEOS's one negative buffer of the whole union lets a mitre that runs out of
// one outline (up to 5 x 5 m) cut into a neighbouring outline, which a
// closing of each merged outline does not do; and on the generated villages
// a mitred negative buffer flips whole faces (up to 66 m2) between outlines
// that agree to 1e-11 m, the union of one village and the same village in
// the union of all, so there even GEOS's figure for each polygon of the
// union differs from ours by about 6e-5. Counters: polygons and area of
// the result; area_rel_diff, the relative difference of our total area from
// GEOS's closing, and area_rel_diff_outlines, from GEOS's negative buffer of
// each polygon of the union alone (all computed once when the data are
// made). Also the flag-pole selection of a quarter of 1,000,000 generated
// points beside a sort of the same keys alone.

#include "../common/GeosPolygon.h"
#include "../common/RealPolygons.h"

#include <OrnamentKernel/point/FlagPoleExtraction.h>
#include <OrnamentKernel/polygon/GeometryExpandAndShrink.h>

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace Vel;
using BenchRealPolygons::OwnedPolygon;
using OrnamentKernel::GeometryExpandAndShrink;

constexpr double kClosing = 5.0;
constexpr int kSquareCap = 3;
constexpr int kRoundJoin = 1;
constexpr double kMitreLimit = 5.0;

// Segments a quarter circle for a join style: 8 for round joins, else 2.
int quadrantSegments(int joinStyle) { return joinStyle == kRoundJoin ? 8 : 2; }

// Buildings of 8 to 20 m sides, turned at random, in villages of 200 on a
// jittered 22 m grid: many are closer than 10 m to a neighbour, some overlap.
std::vector<OwnedPolygon> generatedBuildings(int count)
{
    std::mt19937 random(12345u + static_cast<unsigned>(count));
    std::uniform_real_distribution<double> side(8, 20), jitter(-4, 4), turn(0, M_PI / 2);
    std::vector<OwnedPolygon> out;
    constexpr int kVillage = 200;
    constexpr int kRow = 15;
    constexpr double kPitch = 22;
    for (int i = 0; i < count; ++i) {
        const int village = i / kVillage, place = i % kVillage;
        const double vx = (village % 20) * 1000.0, vy = (village / 20) * 1000.0;
        const double cx = vx + (place % kRow) * kPitch + jitter(random);
        const double cy = vy + (place / kRow) * kPitch + jitter(random);
        const double w = side(random) / 2, h = side(random) / 2, a = turn(random);
        const double c = std::cos(a), s = std::sin(a);
        Geometries::GeoVectorT<Geometries::Point> points;
        for (const auto& corner : {std::make_pair(-w, -h), std::make_pair(w, -h), std::make_pair(w, h),
                 std::make_pair(-w, h), std::make_pair(-w, -h)})
            points.push_back(Geometries::Point(cx + corner.first * c - corner.second * s,
                cy + corner.first * s + corner.second * c));
        out.emplace_back(Geometries::GeometryFactory::createPolygon(
            Geometries::GeometryFactory::createLinearRing(points), true));
    }
    return out;
}

// 0 Liechtenstein, else that many generated buildings; made once.
const std::vector<OwnedPolygon>& buildings(int count)
{
    static std::map<int, std::vector<OwnedPolygon>> made;
    const auto found = made.find(count);
    if (found != made.end())
        return found->second;
    if (count == 0) {
        std::vector<OwnedPolygon>& out = made[0];
        for (const OwnedPolygon& p : BenchRealPolygons::layer("buildings"))
            out.emplace_back(static_cast<Geometries::Polygon*>(p->clone()));
        return out;
    }
    return made[count] = generatedBuildings(count);
}

struct Closing {
    std::size_t polygons = 0;
    double area = 0;
};

Closing ourClosing(const std::vector<OwnedPolygon>& polygons, bool offset, int join)
{
    GeometryExpandAndShrink closing;
    closing.setBufferParameters(quadrantSegments(join), kSquareCap, join, kMitreLimit);
    closing.Initialize(kClosing, kClosing, GeometryExpandAndShrink::kEdgeOrOverlap, offset);
    for (const OwnedPolygon& p : polygons)
        closing.addGeometry(p->clone());
    closing.dealExpandAndShrink(true);
    Closing out;
    for (const Geometries::Geometry* g : closing.getResultGeometries()) {
        out.polygons += BenchRealPolygons::polygonCount(g);
        out.area += GeosBridge::GeometryAlgo::getArea(g);
    }
    return out;
}

GEOSGeometry* geosBuffer(GEOSContextHandle_t h, const GEOSGeometry* g, double d, int join)
{
    return GEOSBufferWithStyle_r(h, g, d, quadrantSegments(join), kSquareCap, join, kMitreLimit);
}

// GEOS's closing: the buffer of each input, their union and its negative
// buffer, of the whole union or (eachPolygon) of each of its polygons alone.
Closing geosClosing(GEOSContextHandle_t h, const std::vector<GEOSGeometry*>& inputs, int join,
    bool eachPolygon = false)
{
    std::vector<GEOSGeometry*> buffered;
    buffered.reserve(inputs.size());
    for (GEOSGeometry* g : inputs)
        buffered.push_back(geosBuffer(h, g, kClosing, join));
    GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, buffered.data(),
        static_cast<unsigned>(buffered.size()));
    GEOSGeometry* merged = GEOSUnaryUnion_r(h, all);
    Closing out;
    if (eachPolygon) {
        for (int i = 0; i < GEOSGetNumGeometries_r(h, merged); ++i) {
            GEOSGeometry* closed = geosBuffer(h, GEOSGetGeometryN_r(h, merged, i), -kClosing, join);
            double area = 0;
            GEOSArea_r(h, closed, &area);
            out.area += area;
            out.polygons += BenchGeos::areaMembers(h, closed);
            GEOSGeom_destroy_r(h, closed);
        }
        GEOSGeom_destroy_r(h, merged);
        GEOSGeom_destroy_r(h, all);
        return out;
    }
    GEOSGeometry* closed = geosBuffer(h, merged, -kClosing, join);
    out.polygons = BenchGeos::areaMembers(h, closed);
    GEOSArea_r(h, closed, &out.area);
    GEOSGeom_destroy_r(h, closed);
    GEOSGeom_destroy_r(h, merged);
    GEOSGeom_destroy_r(h, all);
    return out;
}

struct Reference {
    std::vector<GEOSGeometry*> inputs;
    Closing geos;
    Closing geosOutlines;
    double relDiff[2] = {0, 0};
    double relDiffOutlines[2] = {0, 0};
    std::size_t polygons[2] = {0, 0};
};

// GEOS inputs and both results, made once per data set and join style.
const Reference& reference(int count, int join)
{
    static std::map<std::pair<int, int>, Reference> made;
    const auto found = made.find(std::make_pair(count, join));
    if (found != made.end())
        return found->second;
    Reference& ref = made[std::make_pair(count, join)];
    GEOSContextHandle_t h = BenchGeos::context();
    for (const OwnedPolygon& p : buildings(count))
        ref.inputs.push_back(BenchGeos::polygon(h, p.get()));
    ref.geos = geosClosing(h, ref.inputs, join);
    ref.geosOutlines = geosClosing(h, ref.inputs, join, true);
    for (int offset = 0; offset < 2; ++offset) {
        const Closing ours = ourClosing(buildings(count), offset != 0, join);
        ref.relDiff[offset] = std::fabs(ours.area - ref.geos.area) / ref.geos.area;
        ref.relDiffOutlines[offset] = std::fabs(ours.area - ref.geosOutlines.area) / ref.geosOutlines.area;
        ref.polygons[offset] = ours.polygons;
    }
    return ref;
}

void BM_Closing(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const bool offset = state.range(1) != 0;
    const int join = static_cast<int>(state.range(2));
    const std::vector<OwnedPolygon>& polygons = buildings(count);
    if (polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    const Reference& ref = reference(count, join);
    Closing result;
    for (auto _ : state) {
        result = ourClosing(polygons, offset, join);
        benchmark::DoNotOptimize(result.area);
    }
    state.counters["buildings"] = static_cast<double>(polygons.size());
    state.counters["polygons"] = static_cast<double>(result.polygons);
    state.counters["area"] = result.area;
    state.counters["area_rel_diff"] = ref.relDiff[offset ? 1 : 0];
    state.counters["area_rel_diff_outlines"] = ref.relDiffOutlines[offset ? 1 : 0];
    state.counters["geos_polygons"] = static_cast<double>(ref.geos.polygons);
}

void BM_ClosingGeos(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const int join = static_cast<int>(state.range(1));
    if (buildings(count).empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    const Reference& ref = reference(count, join);
    GEOSContextHandle_t h = BenchGeos::context();
    Closing result;
    for (auto _ : state) {
        result = geosClosing(h, ref.inputs, join);
        benchmark::DoNotOptimize(result.area);
    }
    state.counters["buildings"] = static_cast<double>(ref.inputs.size());
    state.counters["polygons"] = static_cast<double>(result.polygons);
    state.counters["area"] = result.area;
}

// Arguments: buildings (0 the Liechtenstein layer), 1 for the polygon offset
// instead of GEOS buffers, and the join style (2 mitre, 1 round).
BENCHMARK(BM_Closing)->ArgsProduct({{0, 10000, 50000}, {0, 1}, {2}})->Args({0, 0, 1})->Args({10000, 0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClosingGeos)->Args({0, 2})->Args({10000, 2})->Args({50000, 2})->Args({0, 1})->Args({10000, 1})
    ->Unit(benchmark::kMillisecond);

const OrnamentKernel::FlagPoleExtraction::PointList& flagPoles()
{
    static OrnamentKernel::FlagPoleExtraction::PointList points = [] {
        OrnamentKernel::FlagPoleExtraction::PointList made;
        std::mt19937 random(7u);
        std::uniform_real_distribution<double> x(0, 20000), y(0, 10000);
        for (int i = 0; i < 1000000; ++i) {
            const double px = x(random);
            made.push_back(Geometries::Point(px, y(random)));
        }
        return made;
    }();
    return points;
}

void BM_FlagPoleSelect(benchmark::State& state)
{
    const auto& points = flagPoles();
    std::size_t selected = 0;
    for (auto _ : state) {
        OrnamentKernel::FlagPoleExtraction extraction;
        extraction.setFlagPolePoints(points);
        extraction.setSelectPercentage(0.25);
        extraction.selectData();
        OrnamentKernel::FlagPoleExtraction::PositionList out;
        extraction.getSelectResult(out);
        selected = out.size();
        benchmark::DoNotOptimize(selected);
    }
    state.counters["selected"] = static_cast<double>(selected);
}

// The same keys (x, the longer side) with their positions, sorted alone.
void BM_FlagPoleSortOnly(benchmark::State& state)
{
    const auto& points = flagPoles();
    for (auto _ : state) {
        std::vector<std::pair<std::uint64_t, double>> keyed;
        keyed.reserve(points.size());
        for (std::size_t i = 0; i < points.size(); ++i)
            keyed.emplace_back(i, points[i].getX());
        std::stable_sort(keyed.begin(), keyed.end(),
            [](const std::pair<std::uint64_t, double>& a, const std::pair<std::uint64_t, double>& b) {
                return a.second < b.second;
            });
        benchmark::DoNotOptimize(keyed.data());
    }
}

BENCHMARK(BM_FlagPoleSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlagPoleSortOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
