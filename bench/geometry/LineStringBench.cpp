// Building and measuring line strings of one million vertices.

#include <benchmark/benchmark.h>

#include <cmath>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

using namespace Vel::Geometries;

namespace {

// Also the item count per iteration, so the reported rate is in vertices per second.
const std::uint64_t kVertices = 1000000;

// A wavy line: x grows, y oscillates.
GeoVectorT<Point> wavyVertices(std::uint64_t n)
{
    // The formula is the same as in BM_LineStringBuildByAppend, and the two must change together
    // to stay comparable. Vertex 100, for example, lies at x = 50 and y = 100 * sin(1), about
    // 84.1.
    GeoVectorT<Point> points;
    points.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i)
        points.push_back(Point(static_cast<double>(i) * 0.5, std::sin(static_cast<double>(i) * 0.01) * 100.0));
    return points;
}

// The sine is computed inside the timed loop, as it is in the moved-list variant, so the two
// differ in how the vertices reach the line.
void BM_LineStringBuildByAppend(benchmark::State& state)
{
    for (auto _ : state) {
        LineString* line = GeometryFactory::createLineString();
        for (std::uint64_t i = 0; i < kVertices; ++i)
            line->appendPoint(static_cast<double>(i) * 0.5, std::sin(static_cast<double>(i) * 0.01) * 100.0);
        benchmark::DoNotOptimize(line->getPointsCount());
        GeometryFactory::destoryGeometry(line);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_LineStringBuildByAppend)->Unit(benchmark::kMillisecond);

void BM_LineStringBuildFromMovedList(benchmark::State& state)
{
    for (auto _ : state) {
        // The move gives the list away, so each iteration needs a new one, and generating it
        // counts in the time.
        GeoVectorT<Point> points = wavyVertices(kVertices);
        LineString* line = GeometryFactory::createLineString(std::move(points));
        benchmark::DoNotOptimize(line->getPointsCount());
        GeometryFactory::destoryGeometry(line);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_LineStringBuildFromMovedList)->Unit(benchmark::kMillisecond);

// The source line is built once, outside the timing. Each copy is destroyed within its iteration,
// so the time covers releasing it too and copies do not pile up.
void BM_LineStringClone(benchmark::State& state)
{
    LineString* line = GeometryFactory::createLineString(wavyVertices(kVertices));
    for (auto _ : state) {
        LineString* copy = line->clone();
        benchmark::DoNotOptimize(copy);
        GeometryFactory::destoryGeometry(copy);
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    GeometryFactory::destoryGeometry(line);
}
BENCHMARK(BM_LineStringClone)->Unit(benchmark::kMillisecond);

void BM_LineStringLength(benchmark::State& state)
{
    LineString* line = GeometryFactory::createLineString(wavyVertices(kVertices));
    // The length is handed to DoNotOptimize so that the compiler cannot drop a call whose result
    // is otherwise unused.
    for (auto _ : state)
        benchmark::DoNotOptimize(line->getLength());
    state.SetItemsProcessed(state.iterations() * kVertices);
    GeometryFactory::destoryGeometry(line);
}
BENCHMARK(BM_LineStringLength)->Unit(benchmark::kMillisecond);

void BM_LineStringEnvelope(benchmark::State& state)
{
    LineString* line = GeometryFactory::createLineString(wavyVertices(kVertices));
    for (auto _ : state) {
        const Envelope e = line->getEnvelope();
        benchmark::DoNotOptimize(e.getMaxX());
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    GeometryFactory::destoryGeometry(line);
}
BENCHMARK(BM_LineStringEnvelope)->Unit(benchmark::kMillisecond);

void BM_LineStringIsLongerFullWalk(benchmark::State& state)
{
    LineString* line = GeometryFactory::createLineString(wavyVertices(kVertices));
    // With the line's own length as the limit, no leading part of the line exceeds it, so the
    // answer cannot be settled early.
    const double total = line->getLength();
    for (auto _ : state)
        benchmark::DoNotOptimize(line->isLonger(total));
    state.SetItemsProcessed(state.iterations() * kVertices);
    GeometryFactory::destoryGeometry(line);
}
BENCHMARK(BM_LineStringIsLongerFullWalk)->Unit(benchmark::kMillisecond);

// Works in place, so the direction flips with every iteration while the number of vertices to move
// stays the same.
void BM_LineStringReverse(benchmark::State& state)
{
    LineString* line = GeometryFactory::createLineString(wavyVertices(kVertices));
    for (auto _ : state) {
        line->reverse();
        // The call returns nothing to hold on to, so the memory barrier makes its writes count as
        // observed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
    GeometryFactory::destoryGeometry(line);
}
BENCHMARK(BM_LineStringReverse)->Unit(benchmark::kMillisecond);

} // namespace
