// 10 m contours of both SRTM tiles (in UTM 32N), simplified at 30 m: each
// contour against its neighbouring contours as reference lines, beside
// GEOSTopologyPreserveSimplify of all contours as one multi-line. Both keep
// contours from crossing; the crossings between the simplified contours
// are counted once for each side.

#include "../common/SrtmContours.h"
#include "NearLines.h"
#include "RealLines.h"

#include <CartoKernel/line/LineSimplifyRefPolygon.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using CartoKernel::LineSimplifyRefPolygon;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using RealLines::Points;

// Metres, since the contours are in UTM. The same value is the simplifier's epsilon, the reach of
// its neighbour search and the GEOS tolerance, so changing it moves both sides of the comparison
// together.
constexpr double kTolerance = 30;

struct Release {
    void operator()(Geometry* g) const { GeometryFactory::destoryGeometry(g); }
};
typedef std::unique_ptr<Geometry, Release> Owned;

// One context, created at the first call and kept until the process ends. Geometries are made and
// destroyed through it, so callers need not pass it around.
GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

// Parts with fewer than two points are dropped, as they make no line. The limit from the
// environment counts only when it parses to a number above zero and below the contour count: with
// 2000 contours, "500" keeps the first 500, while "abc" (parsed as 0) or "9000" keeps all of them.
struct Inputs {
    Inputs()
    {
        for (const char* tile : {"srtm1", "srtm2"})
            for (const Points& p :
                 RealLines::readParts(BenchContours::fromSrtm(RealLines::dataDir(), tile, 10, 32632, folder.path)))
                if (p.size() >= 2)
                    lines.push_back(p);
        // A prefix of the contours for quick profiling runs.
        if (const char* limit = std::getenv("LINEREFSIMP_BENCH_CONTOURS"))
            if (std::strtoul(limit, nullptr, 10) > 0 && std::strtoul(limit, nullptr, 10) < lines.size())
                lines.resize(std::strtoul(limit, nullptr, 10));
    }
    RealLines::TempDir folder;
    std::vector<Points> lines;
};

const Inputs& inputs()
{
    // Built at the first call. Both benchmarks make that call in their check for empty input,
    // ahead of the timed loop, so reading the tiles is not measured.
    static Inputs in;
    return in;
}

// For every line, the other lines within the distance of it.
std::vector<std::vector<std::size_t>> neighbours(const std::vector<Owned>& lines, double distance)
{
    // Borrowed pointers in the order of the lines, so the indices that come back refer to
    // positions in that vector. The cast is unchecked: every geometry passed in must be a line
    // string.
    std::vector<const LineString*> plain;
    for (const Owned& line : lines)
        plain.push_back(static_cast<const LineString*>(line.get()));
    return NearLines::nearLines(plain, distance);
}

std::vector<Owned> ownLines()
{
    std::vector<Owned> out;
    for (const Points& p : inputs().lines)
        out.emplace_back(GeometryFactory::createLineString(p));
    return out;
}

// Pairs of contours that meet (the input has some: same heights touching
// at saddles and across the seam of the two tiles).
std::vector<std::pair<std::size_t, std::size_t>> meetingPairs(const std::vector<Owned>& lines)
{
    // Distance 0 only narrows down the candidates; the prepared intersection test below decides
    // whether two contours really meet.
    const auto near = neighbours(lines, 0);
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Taking only j > i reports a pair once, as (smaller, larger). The outer loop also yields the
    // pairs by ascending i, and crossingPairs relies on ascending order because it searches the
    // list by bisection.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Prepared once for each contour and reused against all its candidates. It is a raw
        // pointer, so an early exit added to this loop would have to destroy it too.
        GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(lines[i].get());
        for (std::size_t j : near[i])
            if (j > i && GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, lines[j].get()))
                pairs.emplace_back(i, j);
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    return pairs;
}

// Pairs of simplified contours that meet where their inputs do not.
std::size_t crossingPairs(const std::vector<Owned>& simplified)
{
    // Computed from the unsimplified contours at the first call and reused by both benchmarks.
    // Pairs are compared by index, so element i of the simplified vector has to be the result for
    // input contour i.
    static const std::vector<std::pair<std::size_t, std::size_t>> input = meetingPairs(ownLines());
    std::size_t count = 0;
    for (const auto& pair : meetingPairs(simplified))
        if (!std::binary_search(input.begin(), input.end(), pair))
            ++count;
    return count;
}

// FNV-1a over the vertices of every result: equal labels mean the same
// output.
std::string outputHash(const std::vector<Owned>& lines)
{
    std::uint64_t hash = 1469598103934665603ull;
    auto mix = [&](const void* data, std::size_t size) {
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash ^= bytes[i];
            hash *= 1099511628211ull;
        }
    };
    for (const Owned& line : lines) {
        const auto& points = static_cast<const LineString*>(line.get())->getPoints();
        // Mixing in the vertex count ahead of the vertices marks where each line ends. Without it,
        // lines of 2 and 3 vertices would hash like lines of 3 and 2 with the same coordinates in
        // a row.
        const std::uint64_t count = points.size();
        mix(&count, sizeof count);
        for (const Point& p : points) {
            // The raw bytes of the doubles are hashed, so a difference in the last bit changes the
            // label, and 0.0 and -0.0 count as different.
            const double xy[2] = {p.getX(), p.getY()};
            mix(xy, sizeof xy);
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "output %016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::vector<Owned> simplifyAgainstNeighbours(const std::vector<Owned>& lines)
{
    std::vector<Owned> out(lines.size());
    // Every contour's neighbours come from the one set of contours.
    std::vector<const LineString*> plain;
    for (const Owned& line : lines)
        plain.push_back(static_cast<const LineString*>(line.get()));
    const LineSimplifyRefPolygon::ReferenceLineSet set(plain);
    const auto near = set.nearLines(kTolerance);
    // One object serves all contours. It is reset for each of them, and mode, type and epsilon are
    // set again after the reset.
    LineSimplifyRefPolygon object;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        object.reset();
        object.setSimplifyMode(LineSimplifyRefPolygon::kLines);
        object.setSimplifyType(3);
        object.setSimplifyEpsilon(kTolerance);
        object.addOriginalLine(lines[i]->clone(), static_cast<int>(i), 0);
        object.setReferenceLines(&set, near[i]);
        // A result is taken only when there is exactly one line, and it is cloned because the
        // object moves on to the next contour. Otherwise the contour is kept unsimplified, so
        // every input index has an entry in the output.
        if (object.process() && object.getResultLine().size() == 1)
            out[i].reset(object.getResultLine()[0]->clone());
        else
            out[i].reset(lines[i]->clone());
    }
    return out;
}

GEOSGeometry* geosMultiLine()
{
    std::vector<GEOSGeometry*> members;
    for (const Points& p : inputs().lines) {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(p.size()), 2);
        for (std::size_t i = 0; i < p.size(); ++i)
            GEOSCoordSeq_setXY_r(geos(), sequence, static_cast<unsigned>(i), p[i].getX(), p[i].getY());
        // The line string takes over the coordinate sequence, so the sequence is not destroyed
        // here.
        members.push_back(GEOSGeom_createLineString_r(geos(), sequence));
    }
    // The collection takes over the member geometries but not the array that lists them, so the
    // vector may go out of scope. Destroying the multi-line later frees all members.
    return GEOSGeom_createCollection_r(geos(), GEOS_MULTILINESTRING, members.data(),
                                       static_cast<unsigned>(members.size()));
}

std::vector<Owned> fromGeos(const GEOSGeometry* multi)
{
    std::vector<Owned> out;
    const int count = GEOSGetNumGeometries_r(geos(), multi);
    for (int k = 0; k < count; ++k) {
        // The sequence still belongs to its member geometry and is only read here. The points are
        // copied out, so the caller may destroy the GEOS geometry afterwards.
        const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(geos(), GEOSGetGeometryN_r(geos(), multi, k));
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(geos(), sequence, &size);
        Points points;
        for (unsigned i = 0; i < size; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(geos(), sequence, i, &x, &y);
            points.push_back(Point(x, y));
        }
        if (points.size() >= 2)
            out.emplace_back(GeometryFactory::createLineString(points));
    }
    return out;
}

void BM_KeptOffNeighbours(benchmark::State& state)
{
    if (inputs().lines.empty()) {
        state.SkipWithError("no SRTM tiles or GDAL tools");
        return;
    }
    const std::vector<Owned> lines = ownLines();
    std::vector<Owned> result;
    for (auto _ : state) {
        // The time covers building the reference set and finding the neighbours as well as
        // simplifying, and also freeing the previous result on assignment. Making the input lines,
        // counting crossings and hashing stay outside.
        result = simplifyAgainstNeighbours(lines);
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["contours"] = static_cast<double>(lines.size());
    state.counters["crossingPairs"] = static_cast<double>(crossingPairs(result));
    state.SetLabel(outputHash(result));
}
BENCHMARK(BM_KeptOffNeighbours)->Unit(benchmark::kMillisecond);

void BM_GeosTopologyPreserveSimplify(benchmark::State& state)
{
    if (inputs().lines.empty()) {
        state.SkipWithError("no SRTM tiles or GDAL tools");
        return;
    }
    GEOSGeometry* simplified = nullptr;
    for (auto _ : state) {
        // The multi-line is built and destroyed inside the timed loop, so conversion into GEOS is
        // part of the measured time. The previous result is freed here and the last one survives
        // the loop for the crossing count.
        GEOSGeometry* multi = geosMultiLine();
        if (simplified != nullptr)
            GEOSGeom_destroy_r(geos(), simplified);
        simplified = GEOSTopologyPreserveSimplify_r(geos(), multi, kTolerance);
        GEOSGeom_destroy_r(geos(), multi);
        benchmark::DoNotOptimize(simplified);
    }
    state.counters["contours"] = static_cast<double>(inputs().lines.size());
    // Null if GEOS failed in the last iteration; the crossing counter is then left out.
    if (simplified != nullptr) {
        state.counters["crossingPairs"] = static_cast<double>(crossingPairs(fromGeos(simplified)));
        GEOSGeom_destroy_r(geos(), simplified);
    }
}
BENCHMARK(BM_GeosTopologyPreserveSimplify)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
