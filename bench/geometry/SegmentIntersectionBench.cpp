// Segment intersection throughput on random segment pairs.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include <Geometries/LineSegment.h>

using namespace Vel::Geometries;

namespace {

// Short random segments in a 100 x 100 square; about a third of the pairs cross.
std::vector<LineSegment> randomSegments(std::size_t n)
{
    // The seed is fixed, so all three benchmarks work on the same segments and their times can be
    // compared.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> position(0.0, 100.0);
    std::uniform_real_distribution<double> offset(-40.0, 40.0);
    std::vector<LineSegment> segments;
    segments.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = position(rng);
        const double y = position(rng);
        // Only the start point is confined to the square. The offsets reach 40 either way, so end
        // coordinates can run from -40 to 140.
        segments.emplace_back(x, y, x + offset(rng), y + offset(rng));
    }
    return segments;
}

// Each segment is paired with its successor, so 4096 segments make 4095 pairs, which is why the
// item counts use kSegments - 1.
const std::size_t kSegments = 4096;

void BM_SegmentIntersection(benchmark::State& state)
{
    const std::vector<LineSegment> s = randomSegments(kSegments);
    // Adds up over all iterations and is not reported. It exists to keep the intersection results
    // in use.
    std::size_t found = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            found += LineSegment::Intersection(s[i], s[i + 1], 1e-10).first;
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * (kSegments - 1));
}
BENCHMARK(BM_SegmentIntersection);

void BM_SegmentIntersectionWithInformation(benchmark::State& state)
{
    const std::vector<LineSegment> s = randomSegments(kSegments);
    // Benchmark arguments are integers, so the tolerance is passed in tenths: 0 gives 0.0 and 10
    // gives 1.0.
    const double td = static_cast<double>(state.range(0)) * 0.1;
    std::size_t found = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i + 1 < s.size(); ++i) {
            const auto r = LineSegment::IntersectionWithInformation(s[i], s[i + 1], td, 1e-10, 3);
            // The first member of the inner pair tells the kind of intersection. The comparison
            // adds 1 for any kind other than NoIntersection.
            found += r.first.first != LineSegment::NoIntersection;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * (kSegments - 1));
}
// Distance tolerance 0 and 1: the second runs the extension branch for near misses.
BENCHMARK(BM_SegmentIntersectionWithInformation)->Arg(0)->Arg(10);

void BM_SegmentIntersectionWithInformation2(benchmark::State& state)
{
    const std::vector<LineSegment> s = randomSegments(kSegments);
    std::size_t found = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i + 1 < s.size(); ++i) {
            // The distance tolerance is 0.0 here, so the run to compare with is the one above with
            // argument 0.
            const auto r = LineSegment::IntersectionWithInformation2(s[i], s[i + 1], 0.0, 1e-10, 3, 1000000.0,
                0.000001);
            found += r.first.first != LineSegment::NoIntersection;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * (kSegments - 1));
}
BENCHMARK(BM_SegmentIntersectionWithInformation2);

} // namespace
