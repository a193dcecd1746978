// Interning line styles in the line pool against inserting the same keys
// into a plain std::unordered_set, 10,000 and 100,000 styles of which 1%
// are distinct. The styles (and the keys) are made outside the timed
// region; interning includes releasing the 99% that find an equal member.
// Targets: the pool within 3x the set, and 100,000 within 15x 10,000 (a
// walk over the members would be about 100x).

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_set>
#include <vector>

namespace {

using namespace Vel::GraphicsKit;

// The compared fields of a plain line style.
struct StyleBenchKey {
    double width;
    int argb;
    int join;
    int unit;
    bool operator==(const StyleBenchKey& other) const
    {
        return width == other.width && argb == other.argb && join == other.join && unit == other.unit;
    }
};

struct StyleBenchKeyHash {
    std::size_t operator()(const StyleBenchKey& key) const
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &key.width, sizeof bits);
        std::size_t h = std::hash<std::uint64_t>()(bits);
        h ^= std::hash<int>()(key.argb) + 0x9e3779b9 + (h << 6) + (h >> 2);
        h ^= std::hash<int>()(key.join * 16 + key.unit) + 0x9e3779b9 + (h << 6) + (h >> 2);
        return h;
    }
};

// Style i of n: one of n / 100 distinct widths and colours, spread.
StyleBenchKey styleBenchKey(std::size_t i, std::size_t n)
{
    const std::size_t distinct = n / 100;
    const std::size_t k = (i * 7919) % distinct;
    return StyleBenchKey{0.1 + 0.001 * static_cast<double>(k), static_cast<int>(0xFF000000u | (k * 2654435761u >> 8)),
                         LineJoin_Round, UintType_Millimeter};
}

void BM_StylePoolIntern(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Context_Vel_Underground::destroyAll();
        PropertyPool<LineProperties>* pool = Context_Vel_Underground::getPropertyPoolManager()->getLinePropertiesPool();
        std::vector<LineProperties*> styles;
        styles.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const StyleBenchKey key = styleBenchKey(i, n);
            LineProperties* line = PropertyFactory::createLineProperties();
            line->setWidth(key.width);
            line->setColor(Color(key.argb));
            styles.push_back(line);
        }
        state.ResumeTiming();
        for (LineProperties* line : styles)
            benchmark::DoNotOptimize(pool->add(line));
        state.PauseTiming();
        if (pool->getCount() != static_cast<int>(n / 100))
            state.SkipWithError("the pool does not hold one member per distinct style");
        Context_Vel_Underground::destroyAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_PlainSetInsert(benchmark::State& state)
{
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    std::vector<StyleBenchKey> keys;
    keys.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        keys.push_back(styleBenchKey(i, n));
    for (auto _ : state) {
        std::unordered_set<StyleBenchKey, StyleBenchKeyHash> set;
        for (const StyleBenchKey& key : keys)
            benchmark::DoNotOptimize(set.insert(key));
        if (set.size() != n / 100)
            state.SkipWithError("the set does not hold one key per distinct style");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

} // namespace

BENCHMARK(BM_StylePoolIntern)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainSetInsert)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
