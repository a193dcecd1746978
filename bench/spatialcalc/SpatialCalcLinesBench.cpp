// Self-intersection tests, parallel lines and line buffers beside GEOS on
// the same input in the same run:
// - ExistSelfIntersect beside GEOSisSimple on the 20 m contours of
//   dem/srtm1.tif (UTM 32N), all lines and only those above 6,000 vertices;
//   the answers are compared once before timing.
// - ParrallLine_L (10 m) beside GEOSOffsetCurve with mitre joins, and
//   BufferLineString (10 m) beside GEOSBufferWithParams with square caps and
//   mitre joins, on every Liechtenstein road; the share of our buffers that
//   GEOS finds valid is reported as a counter.

#include <SpatialCalc/GeoSpatialCaculation.h>
#include <SpatialCalc/GeoSpatialEdit.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "line/LineStringSimplifier/RealLines.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Vel::Geometries::GeometryFactory;
typedef RealLines::Points Points;
typedef Vel::SpatialCalc::GeoSpatialCaculation G;
typedef Vel::SpatialCalc::GeoSpatialEdit E;

// Both sides of the offset and buffer benchmarks take this same distance, so their times stay
// comparable.
const double kOffset = 10.0;
const std::size_t kLongLine = 6000;

// One context for the process, made on first use; the cached GEOS lines live in it, so it is not
// finished between benchmarks.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// Creating the line string hands the coordinate sequence over to it, so the sequence is not
// destroyed here. GEOS rejects a line of a single point, which is why the loaders drop parts with
// fewer than two.
GEOSGeometry* geosLine(const Points& p)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(p.size()), 2);
    for (std::size_t i = 0; i < p.size(); ++i)
        GEOSCoordSeq_setXY_r(geos(), sequence, static_cast<unsigned>(i), p[i].getX(), p[i].getY());
    return GEOSGeom_createLineString_r(geos(), sequence);
}

// The same lines in three forms, with one index k across the three vectors. Lines go in through
// add(), which keeps the vectors in step.
struct LineSet {
    std::vector<Points> points;
    std::vector<Vel::Geometries::LineString*> lines;
    std::vector<GEOSGeometry*> geosLines;
    bool loaded = false;

    void add(const Points& p)
    {
        points.push_back(p);
        lines.push_back(GeometryFactory::createLineString(p));
        geosLines.push_back(geosLine(p));
    }
};

LineSet& contours()
{
    static LineSet set;
    if (!set.loaded) {
        // Set before the reading starts, so a load that yields no lines is not tried again by the
        // next benchmark.
        set.loaded = true;
        RealLines::TempDir folder;
        const std::string path = RealLines::makeContours(folder.path);
        // add() copies the points, so the set does not depend on the temporary folder once this
        // block ends.
        for (const Points& p : RealLines::readParts(path))
            if (p.size() >= 2)
                set.add(p);
    }
    return set;
}

LineSet& roads()
{
    static LineSet set;
    if (!set.loaded) {
        set.loaded = true;
        RealLines::TempDir folder;
        const std::string path =
            RealLines::copyLayer(RealLines::dataDir() + "/liechtenstein", "roads", folder.path);
        for (const Points& p : RealLines::readParts(path))
            if (p.size() >= 2)
                set.add(p);
    }
    return set;
}

// The bound is strict: with longOnly a line of 6,001 vertices passes and one of 6,000 does not.
// Both self-intersection benchmarks filter with it and so work on the same lines.
bool selected(const Points& p, bool longOnly) { return !longOnly || p.size() > kLongLine; }

void BM_ExistSelfIntersect(benchmark::State& state)
{
    const bool longOnly = state.range(0) != 0;
    LineSet& set = contours();
    if (set.points.empty()) {
        state.SkipWithError("no contours");
        return;
    }
    std::size_t disagree = 0, lines = 0, crossing = 0;
    for (std::size_t k = 0; k < set.points.size(); ++k) {
        if (!selected(set.points[k], longOnly))
            continue;
        ++lines;
        const bool ours = E::ExistSelfIntersect(set.points[k]);
        crossing += ours;
        // GEOSisSimple gives 0 for a line that crosses itself, so the comparison with 0 puts both
        // answers in the same sense. If we report a crossing and GEOS returns 1, the line adds
        // one.
        disagree += ours != (GEOSisSimple_r(geos(), set.geosLines[k]) == 0);
    }
    // The filter runs inside the timed loop here and in the GEOS peer, so its small cost falls on
    // both sides.
    for (auto _ : state)
        for (const Points& p : set.points)
            if (selected(p, longOnly))
                benchmark::DoNotOptimize(E::ExistSelfIntersect(p));
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["crossing"] = static_cast<double>(crossing);
    state.counters["disagree"] = static_cast<double>(disagree);
}

void BM_GEOSisSimple(benchmark::State& state)
{
    const bool longOnly = state.range(0) != 0;
    LineSet& set = contours();
    if (set.points.empty()) {
        state.SkipWithError("no contours");
        return;
    }
    for (auto _ : state)
        for (std::size_t k = 0; k < set.points.size(); ++k)
            if (selected(set.points[k], longOnly))
                benchmark::DoNotOptimize(GEOSisSimple_r(geos(), set.geosLines[k]));
}

// Each parallel line is destroyed as soon as it is made, so the time includes freeing it, as in
// the GEOS peer. With no roads loaded the loop does nothing and the counter "lines" is 0.
void BM_ParrallLine_L(benchmark::State& state)
{
    LineSet& set = roads();
    for (auto _ : state)
        for (const Vel::Geometries::LineString* line : set.lines)
            GeometryFactory::destoryGeometry(G::ParrallLine_L(line, kOffset, 0.17453));
    state.counters["lines"] = static_cast<double>(set.lines.size());
}

void BM_GEOSOffsetCurve(benchmark::State& state)
{
    LineSet& set = roads();
    // The 8 is the number of segments per quarter circle, which matters for round joins, and 5.0
    // is the mitre limit, the same as in the buffer benchmark.
    for (auto _ : state)
        for (GEOSGeometry* line : set.geosLines)
            GEOSGeom_destroy_r(geos(), GEOSOffsetCurve_r(geos(), line, kOffset, 8, GEOSBUF_JOIN_MITRE, 5.0));
}

// Judges one buffer per road before the timed loop, then times making and freeing them. Validity
// checks are therefore not part of the time.
void BM_BufferLineString(benchmark::State& state)
{
    LineSet& set = roads();
    std::size_t valid = 0, made = 0;
    for (const Vel::Geometries::LineString* line : set.lines) {
        Vel::Geometries::Polygon* buffer = G::BufferLineString(line, kOffset);
        // Roads without a buffer count neither as made nor as valid, so the share covers the
        // buffers that exist.
        if (!buffer)
            continue;
        ++made;
        // The ring is borrowed from the buffer, which must stay alive until its points are copied.
        // Only the exterior ring is judged.
        const Points& ring = buffer->getExteriorRing()->getPoints();
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(ring.size()), 2);
        for (std::size_t i = 0; i < ring.size(); ++i)
            GEOSCoordSeq_setXY_r(geos(), sequence, static_cast<unsigned>(i), ring[i].getX(), ring[i].getY());
        // Ownership passes from the sequence to the ring and from the ring to the polygon, so
        // destroying the polygon frees all three.
        GEOSGeometry* polygon =
            GEOSGeom_createPolygon_r(geos(), GEOSGeom_createLinearRing_r(geos(), sequence), nullptr, 0);
        valid += GEOSisValid_r(geos(), polygon) == 1;
        GEOSGeom_destroy_r(geos(), polygon);
        GeometryFactory::destoryGeometry(buffer);
    }
    for (auto _ : state)
        for (const Vel::Geometries::LineString* line : set.lines)
            GeometryFactory::destoryGeometry(G::BufferLineString(line, kOffset));
    state.counters["buffers"] = static_cast<double>(made);
    // With 3 valid buffers out of 4 the share is 0.75; with none made it is 0 rather than a
    // division by zero.
    state.counters["validShare"] = made ? static_cast<double>(valid) / static_cast<double>(made) : 0.0;
}

void BM_GEOSBufferWithParams(benchmark::State& state)
{
    LineSet& set = roads();
    // The parameters are built once, outside the timing, and serve each call in the loop, so they
    // are destroyed after it.
    GEOSBufferParams* params = GEOSBufferParams_create_r(geos());
    GEOSBufferParams_setEndCapStyle_r(geos(), params, GEOSBUF_CAP_SQUARE);
    GEOSBufferParams_setJoinStyle_r(geos(), params, GEOSBUF_JOIN_MITRE);
    GEOSBufferParams_setMitreLimit_r(geos(), params, 5.0);
    for (auto _ : state)
        for (GEOSGeometry* line : set.geosLines)
            GEOSGeom_destroy_r(geos(), GEOSBufferWithParams_r(geos(), line, params, kOffset));
    GEOSBufferParams_destroy_r(geos(), params);
}

// Argument 0 takes all contours and 1 the long ones. With no fixed iteration count the library may
// call the function several times with growing counts; the cached contours are reused, but the
// untimed comparison at its start runs again.
BENCHMARK(BM_ExistSelfIntersect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GEOSisSimple)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParrallLine_L)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GEOSOffsetCurve)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferLineString)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GEOSBufferWithParams)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
