// The nearest point of a line and line smoothing on the 25 m SRTM contours,
// each beside GEOS on the same input in the same run, in alternating
// rounds ("--rounds=N", medians reported).

#include "../common/RoundTiming.h"
#include "../common/SrtmContours.h"
#include "RealLines.h"
#include "../common/GeosPolygon.h"

#include <RefineKernel/LineShape/LineStringSmooth.h>
#include <RefineKernel/LineShape/NearestPointOnLine.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using BenchRoundTiming::Clock;
using BenchRoundTiming::median;
using BenchRoundTiming::millisecondsSince;
using Geometries::LineString;
using Geometries::Point;
typedef Algorithm::OwnedGeometry<LineString> LinePtr;

// Read when a benchmark runs, not when it is registered, so main can pass it to runBenchmarks
// together with the command line before anything is measured.
int g_rounds = 5;

// Holds each line twice, as a library geometry and as a GEOS geometry at the same index. The GEOS
// geometries are raw pointers owned by this struct and freed in its destructor.
struct Inputs {
    Inputs()
    {
        // An empty path leaves the line list empty, and each benchmark then reports an error
        // instead of measuring nothing.
        const std::string path = BenchContours::fromSrtm(RealLines::dataDir(), "srtm1", 25, 32633, folder.path);
        if (!path.empty())
            for (const RealLines::Points& p : RealLines::readParts(path + ".shp"))
                if (p.size() >= 3)
                    lines.emplace_back(Geometries::GeometryFactory::createLineString(p));
        for (const LinePtr& line : lines)
            geosLines.push_back(BenchGeos::line(BenchGeos::context(), line.get()));
        // 10^5 queries, each a point up to 200 m from a vertex of a line
        // drawn at random, asked of that line alone.
        std::mt19937 random(188);
        // Drawn separately for x and y, so a query lies in a 400 m square centred on the vertex
        // and can be up to about 283 m from it at a corner. The fixed seed above repeats the same
        // queries from run to run with the same standard library.
        std::uniform_real_distribution<double> offset(-200, 200);
        if (lines.empty())
            return;
        // Needs the return above: with no lines, size() - 1 would wrap round to the largest value
        // and pick indices that do not exist.
        std::uniform_int_distribution<std::size_t> pick(0, lines.size() - 1);
        for (int n = 0; n < 100000; ++n) {
            const std::size_t line = pick(random);
            const auto& v = lines[line]->getPoints();
            const Point& near = v[std::uniform_int_distribution<std::size_t>(0, v.size() - 1)(random)];
            // The three query vectors grow in step, so one index q gives the point, its line and
            // its GEOS twin.
            queryLine.push_back(line);
            queries.emplace_back(near.getX() + offset(random), near.getY() + offset(random));
            // Built from the stored coordinates rather than from new random draws, so both
            // libraries are asked about exactly the same point.
            geosQueries.push_back(GEOSGeom_createPointFromXY_r(BenchGeos::context(), queries.back().getX(), queries.back().getY()));
        }
    }
    ~Inputs()
    {
        for (GEOSGeometry* g : geosLines)
            GEOSGeom_destroy_r(BenchGeos::context(), g);
        for (GEOSGeometry* g : geosQueries)
            GEOSGeom_destroy_r(BenchGeos::context(), g);
    }
    RealLines::TempDir folder;
    std::vector<LinePtr> lines;
    std::vector<GEOSGeometry*> geosLines;
    std::vector<Point> queries;
    std::vector<std::size_t> queryLine;
    std::vector<GEOSGeometry*> geosQueries;
};

Inputs& inputs()
{
    static Inputs data;
    return data;
}

// ---- Nearest point beside GEOSNearestPoints -----------------------------------

void BM_NearestPointBesideGeos(benchmark::State& state)
{
    Inputs& in = inputs();
    if (in.lines.empty()) {
        state.SkipWithError("SRTM tile or GDAL tools missing");
        return;
    }
    // Prepared once for each line before any clock starts, so the time for the prepare calls is
    // not part of preparedMs.
    std::vector<const GEOSPreparedGeometry*> prepared;
    for (GEOSGeometry* g : in.geosLines)
        prepared.push_back(GEOSPrepare_r(BenchGeos::context(), g));
    std::vector<double> oursMs, geosMs, preparedMs;
    double oursSum = 0, geosSum = 0, preparedSum = 0;
    // One round of all queries. The library returns a squared distance, so the root is taken
    // inside the timed loop to make the sum comparable with the GEOS one. Passing the sum out to a
    // counter also keeps the compiler from dropping the work.
    const auto ours = [&] {
        const Clock::time_point start = Clock::now();
        double sum = 0;
        for (std::size_t q = 0; q < in.queries.size(); ++q) {
            std::uint64_t segment = 0;
            double squared = 0;
            Point foot;
            bool interior = false;
            RefineKernel::cacNearestPointOnLine(in.queries[q], in.lines[in.queryLine[q]].get(), segment, squared,
                                                foot, interior, -1);
            sum += std::sqrt(squared);
        }
        oursMs.push_back(millisecondsSince(start));
        oursSum = sum;
    };
    // The plain and the prepared GEOS rounds share this body and differ only in the call that
    // finds the pair, so reading the result and summing cost the same in both.
    const auto nearestPoints = [&](bool usePrepared, std::vector<double>& ms, double& total) {
        const Clock::time_point start = Clock::now();
        double sum = 0;
        for (std::size_t q = 0; q < in.queries.size(); ++q) {
            GEOSCoordSequence* pair =
                usePrepared ? GEOSPreparedNearestPoints_r(BenchGeos::context(), prepared[in.queryLine[q]], in.geosQueries[q])
                            : GEOSNearestPoints_r(BenchGeos::context(), in.geosLines[in.queryLine[q]], in.geosQueries[q]);
            double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            // The sequence holds two points, one on each geometry, and their distance is the
            // nearest distance. The caller owns the sequence and has to destroy it for every
            // query.
            GEOSCoordSeq_getXY_r(BenchGeos::context(), pair, 0, &x0, &y0);
            GEOSCoordSeq_getXY_r(BenchGeos::context(), pair, 1, &x1, &y1);
            GEOSCoordSeq_destroy_r(BenchGeos::context(), pair);
            sum += std::hypot(x1 - x0, y1 - y0);
        }
        ms.push_back(millisecondsSince(start));
        total = sum;
    };
    for (auto _ : state) {
        BenchRoundTiming::alternate(g_rounds, ours, [&] { nearestPoints(false, geosMs, geosSum); });
        // The prepared variant runs in rounds of its own after the alternation, so the ratio
        // counter compares only the library and plain GEOS, which took turns.
        for (int r = 0; r < g_rounds; ++r)
            nearestPoints(true, preparedMs, preparedSum);
    }
    // A prepared geometry refers to the geometry it was made from, so it is destroyed here while
    // the lines in Inputs are still alive.
    for (const GEOSPreparedGeometry* p : prepared)
        GEOSPreparedGeom_destroy_r(BenchGeos::context(), p);
    state.counters["queries"] = static_cast<double>(in.queries.size());
    state.counters["oursMs"] = median(oursMs);
    state.counters["geosMs"] = median(geosMs);
    state.counters["preparedMs"] = median(preparedMs);
    state.counters["ratio"] = median(oursMs) / median(geosMs);
    // A check that both sides found the same distances. It compares totals: over 100000 queries, a
    // difference of 1 m means a net 0.01 mm for each query, and deviations of opposite sign cancel
    // out.
    state.counters["distanceSumDiff"] = std::fabs(oursSum - geosSum);
    state.counters["rounds"] = g_rounds;
}
// A single iteration, because the repetition comes from the rounds inside. The time the framework
// prints covers all variants together; the counters hold the figures to compare.
BENCHMARK(BM_NearestPointBesideGeos)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Smoothing beside GEOSDensify and a plain loop ------------------------------

struct XY {
    double x, y;
};

// Style 9's cut written plainly over a vector: an open line keeps its ends,
// a closed one is closed again.
void plainCornerCutting(const std::vector<XY>& in, bool closed, int passes, double a, std::vector<XY>& out)
{
    // Works on a copy, so the input stays as it is and zero passes return it unchanged. The input
    // needs at least two vertices, because the first and last vertex of each pass are read without
    // a check.
    std::vector<XY> work = in, next;
    for (int r = 0; r < passes; ++r) {
        next.clear();
        // Enough for a whole pass: n vertices have n - 1 segments with at most two cuts each,
        // which gives 2n - 1 vertices for a closed line and 2n - 2 for an open one.
        next.reserve(2 * work.size());
        if (!closed)
            next.push_back(work.front());
        for (std::size_t k = 0; k + 1 < work.size(); ++k) {
            const XY p = work[k], q = work[k + 1];
            // With a = 0.25, the segment from (0,0) to (4,0) gives (1,0) and (3,0). An open line
            // skips the cut beside each of its ends: (0,0), (4,0), (4,4) becomes (0,0), (3,0),
            // (4,1), (4,4).
            if (closed || k != 0)
                next.push_back(XY{p.x + a * (q.x - p.x), p.y + a * (q.y - p.y)});
            if (closed || k + 2 != work.size())
                next.push_back(XY{q.x + a * (p.x - q.x), q.y + a * (p.y - q.y)});
        }
        // A closed line repeats its first new vertex exactly, so the next pass again finds a
        // closed line. An open line gets its old last vertex back.
        next.push_back(closed ? next.front() : work.back());
        work.swap(next);
    }
    out.swap(work);
}

void smoothingBeside(benchmark::State& state, RefineKernel::LineStringSmoothStyle style, double rate)
{
    Inputs& in = inputs();
    if (in.lines.empty()) {
        state.SkipWithError("SRTM tile or GDAL tools missing");
        return;
    }
    // Densify tolerances that give each line about as many vertices as ours.
    std::vector<double> tolerance;
    // The untimed pass below fixes the vertex count of the library's result, which is reported and
    // also sets the tolerance for each line.
    std::size_t oursVertices = 0;
    {
        RefineKernel::LineStringSmooth smoother;
        smoother.setSmoothStyle(style);
        for (const LinePtr& line : in.lines) {
            // The rate is set again after every reset, while the style is set once before the
            // loop. The timed round below keeps the same order of calls.
            smoother.reset();
            smoother.setSmoothRate(rate);
            smoother.setLineString(line.get());
            smoother.process();
            const std::size_t count = smoother.getSmoothedLineString()->getPointsCount();
            oursVertices += count;
            // Input length divided by the number of output segments: a 100 m line smoothed to 11
            // vertices gets a tolerance of 10 m. The match is only approximate, as GEOS also keeps
            // the original vertices.
            tolerance.push_back(Algorithm::GeometryAlgorithm::cacGeometryLength(line.get()) /
                                static_cast<double>(count - 1));
        }
    }
    // Converted ahead of the rounds, so the plain loop is not charged for copying coordinates out
    // of the library's geometries.
    std::vector<std::vector<XY>> plainInputs;
    for (const LinePtr& line : in.lines) {
        plainInputs.emplace_back();
        for (const Point& p : line->getPoints())
            plainInputs.back().push_back(XY{p.getX(), p.getY()});
    }
    std::vector<double> oursMs, densifyMs, plainMs;
    std::size_t densifyVertices = 0, plainVertices = 0;
    const auto ours = [&] {
        const Clock::time_point start = Clock::now();
        RefineKernel::LineStringSmooth smoother;
        smoother.setSmoothStyle(style);
        std::size_t count = 0;
        for (const LinePtr& line : in.lines) {
            smoother.reset();
            smoother.setSmoothRate(rate);
            smoother.setLineString(line.get());
            smoother.process();
            count += smoother.getSmoothedLineString()->getPointsCount();
        }
        oursMs.push_back(millisecondsSince(start));
        benchmark::DoNotOptimize(count);
    };
    const auto densify = [&] {
        const Clock::time_point start = Clock::now();
        std::size_t count = 0;
        for (std::size_t i = 0; i < in.geosLines.size(); ++i) {
            // The result is counted and destroyed within the round, so its allocation and release
            // are part of densifyMs.
            GEOSGeometry* dense = GEOSDensify_r(BenchGeos::context(), in.geosLines[i], tolerance[i]);
            count += static_cast<std::size_t>(GEOSGetNumCoordinates_r(BenchGeos::context(), dense));
            GEOSGeom_destroy_r(BenchGeos::context(), dense);
        }
        densifyMs.push_back(millisecondsSince(start));
        densifyVertices = count;
    };
    const auto plain = [&] {
        const Clock::time_point start = Clock::now();
        std::size_t count = 0;
        std::vector<XY> out;
        for (std::size_t i = 0; i < plainInputs.size(); ++i) {
            const std::vector<XY>& p = plainInputs[i];
            // Exact comparison of the end points. A line whose ends differ even in the last bit is
            // treated as open and keeps both of them.
            const bool closed = p.front().x == p.back().x && p.front().y == p.back().y;
            // The rate serves as the number of passes and 0.25 as the cut. The output vector is
            // shared by all lines of the round.
            plainCornerCutting(p, closed, static_cast<int>(rate), 0.25, out);
            count += out.size();
        }
        plainMs.push_back(millisecondsSince(start));
        plainVertices = count;
    };
    // Only this style has a plain counterpart. For the other styles plainMs stays empty, which is
    // why the plain counters are written under the same condition.
    const bool withPlain = style == RefineKernel::ErasedCapeTension;
    for (auto _ : state) {
        BenchRoundTiming::alternate(g_rounds, ours, densify);
        // The library is timed again here against the plain loop, so for this style its median
        // covers the rounds of both pairings.
        if (withPlain)
            BenchRoundTiming::alternate(g_rounds, plain, ours);
    }
    state.counters["lines"] = static_cast<double>(in.lines.size());
    state.counters["oursVertices"] = static_cast<double>(oursVertices);
    state.counters["densifyVertices"] = static_cast<double>(densifyVertices);
    state.counters["oursMs"] = median(oursMs);
    state.counters["densifyMs"] = median(densifyMs);
    state.counters["ratioDensify"] = median(oursMs) / median(densifyMs);
    if (withPlain) {
        state.counters["plainVertices"] = static_cast<double>(plainVertices);
        state.counters["plainMs"] = median(plainMs);
        state.counters["ratioPlain"] = median(oursMs) / median(plainMs);
    }
    state.counters["rounds"] = g_rounds;
}

// In the plain loop, rate 3 means three passes, each nearly doubling the line: an open line of 10
// vertices grows to 18, 34 and then 66.
void BM_Style9Rate3(benchmark::State& state) { smoothingBeside(state, RefineKernel::ErasedCapeTension, 3); }
BENCHMARK(BM_Style9Rate3)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Style4Rate4(benchmark::State& state) { smoothingBeside(state, RefineKernel::FivePoint, 4); }
BENCHMARK(BM_Style4Rate4)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Style5Rate4(benchmark::State& state) { smoothingBeside(state, RefineKernel::ThreePoint, 4); }
BENCHMARK(BM_Style5Rate4)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
