// Bend generalization of single lines beside GEOSTopologyPreserveSimplify in
// the same run. Inputs: the Liechtenstein waterways (every part a line, UTM
// metres) and generated wiggly lines of 20k and 100k vertices.
//
// - Coastline: generalizeCoastline (compression 2 m, thresholds at scale 2:
//   base 200 m, height 50 m, area 5000 m2, length ratio 3).
// - Commonline: generalizeCommonline with the same thresholds (d1 1, d2 2,
//   d3 2).
// - Geos: GEOSTopologyPreserveSimplify of every line at the tolerance that
//   keeps about as many vertices as the coastline pass (found once by
//   bisection).
// Each reports the vertices in and out; the growth is the time ratio of the
// 100k line to the 20k line.

#include "RealLines.h"

#include <IsolineKernel/generalize/LineStringGeneralize.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using IsolineKernel::GeneralizePara;
using IsolineKernel::LineStringGeneralize;
using RealLines::Points;

struct LineDeleter {
    void operator()(LineString* line) const { GeometryFactory::destoryGeometry(line); }
};
using LinePtr = std::unique_ptr<LineString, LineDeleter>;

GEOSContextHandle_t geos()
{
    static GEOSContextHandle_t context = GEOS_init_r();
    return context;
}

GeneralizePara para()
{
    GeneralizePara p;
    p.maxBaseLength = 10000;  // x 0.02 = 200 m
    p.maxHeight = 2500;       // 50 m
    p.maxArea = 1.25e7;       // x 0.0004 = 5000 m2
    p.maxLengthRatio = 150;   // 3
    return p;
}

// A wiggly line along x: short waves on longer ones.
Points wiggly(int count)
{
    Points points;
    for (int i = 0; i < count; ++i) {
        const double x = i * 2.0;
        const double y = 6 * std::sin(i * 0.35) + 40 * std::sin(i * 0.013) + 2 * std::sin(i * 1.7);
        points.push_back(Point(x, y));
    }
    return points;
}

struct Input {
    std::vector<LinePtr> lines;
    std::vector<GEOSGeometry*> geosLines;
    std::size_t vertices = 0;
    std::size_t coastlineVertices = 0;
    double geosTolerance = 0.0;
    std::size_t geosVertices = 0;
};

std::size_t geosSimplifiedVertices(const Input& input, double tolerance)
{
    std::size_t total = 0;
    for (GEOSGeometry* line : input.geosLines) {
        GEOSGeometry* simplified = GEOSTopologyPreserveSimplify_r(geos(), line, tolerance);
        total += static_cast<std::size_t>(GEOSGetNumCoordinates_r(geos(), simplified));
        GEOSGeom_destroy_r(geos(), simplified);
    }
    return total;
}

Input* makeInput(const std::vector<Points>& parts)
{
    auto* input = new Input();
    for (const Points& p : parts) {
        if (p.size() < 2)
            continue;
        input->lines.emplace_back(GeometryFactory::createLineString(p));
        input->vertices += p.size();
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(geos(), static_cast<unsigned>(p.size()), 2);
        for (std::size_t i = 0; i < p.size(); ++i)
            GEOSCoordSeq_setXY_r(geos(), sequence, static_cast<unsigned>(i), p[i].getX(), p[i].getY());
        input->geosLines.push_back(GEOSGeom_createLineString_r(geos(), sequence));
    }
    for (const LinePtr& line : input->lines) {
        LinePtr out(LineStringGeneralize::generalizeCoastline(line.get(), 1, 2, para(), 2, false));
        input->coastlineVertices += out ? out->getPointsCount() : 0;
    }
    // The GEOS tolerance that keeps about as many vertices.
    double low = 0.0, high = 1000.0;
    for (int step = 0; step < 40; ++step) {
        const double middle = (low + high) / 2;
        if (geosSimplifiedVertices(*input, middle) > input->coastlineVertices)
            low = middle;
        else
            high = middle;
    }
    input->geosTolerance = high;
    input->geosVertices = geosSimplifiedVertices(*input, high);
    return input;
}

// 0: waterways, 1: 20k wiggly line, 2: 100k wiggly line.
Input* input(int which)
{
    static std::map<int, std::unique_ptr<Input>> inputs;
    auto found = inputs.find(which);
    if (found != inputs.end())
        return found->second.get();
    std::vector<Points> parts;
    if (which == 0) {
        RealLines::TempDir folder;
        parts = RealLines::readParts(
            RealLines::copyLayer(RealLines::dataDir() + "/liechtenstein", "waterways", folder.path));
    } else {
        parts.push_back(wiggly(which == 1 ? 20000 : 100000));
    }
    Input* made = parts.empty() ? nullptr : makeInput(parts);
    inputs[which].reset(made);
    return made;
}

void report(benchmark::State& state, const Input& in, std::size_t out)
{
    state.counters["lines"] = static_cast<double>(in.lines.size());
    state.counters["vertices_in"] = static_cast<double>(in.vertices);
    state.counters["vertices_out"] = static_cast<double>(out);
}

void BM_Coastline(benchmark::State& state)
{
    Input* in = input(static_cast<int>(state.range(0)));
    if (in == nullptr) {
        state.SkipWithError("no input");
        return;
    }
    for (auto _ : state) {
        for (const LinePtr& line : in->lines)
            LinePtr(LineStringGeneralize::generalizeCoastline(line.get(), 1, 2, para(), 2, false));
    }
    report(state, *in, in->coastlineVertices);
}

void BM_Commonline(benchmark::State& state)
{
    Input* in = input(static_cast<int>(state.range(0)));
    if (in == nullptr) {
        state.SkipWithError("no input");
        return;
    }
    std::size_t out = 0;
    for (auto _ : state) {
        out = 0;
        for (const LinePtr& line : in->lines) {
            LinePtr result(LineStringGeneralize::generalizeCommonline(line.get(), 1, 2, para(), 2));
            out += result ? result->getPointsCount() : 0;
        }
    }
    report(state, *in, out);
}

void BM_GeosTopologyPreserveSimplify(benchmark::State& state)
{
    Input* in = input(static_cast<int>(state.range(0)));
    if (in == nullptr) {
        state.SkipWithError("no input");
        return;
    }
    for (auto _ : state) {
        for (GEOSGeometry* line : in->geosLines)
            GEOSGeom_destroy_r(geos(), GEOSTopologyPreserveSimplify_r(geos(), line, in->geosTolerance));
    }
    report(state, *in, in->geosVertices);
    state.counters["tolerance"] = in->geosTolerance;
}

} // namespace

BENCHMARK(BM_Coastline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Commonline)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosTopologyPreserveSimplify)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
