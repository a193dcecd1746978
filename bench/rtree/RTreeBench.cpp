// R-tree against GEOS's STRtree (C API) over the same one million envelopes:
// building the index by inserting every envelope or by packing them all at
// once (RTree::bulkLoad, sort-tile-recursive, as the STRtree is built), and
// window searches in the inserted and in the packed tree.
//
// The STRtree is a packed, bulk-loaded tree: its insertions only queue the
// envelopes and the tree is built by the first query, so its build figure
// includes one tiny query that triggers the packing. The GEOS rectangles
// that carry the envelopes into GEOSSTRtree_insert_r are made once, outside
// the timed regions.

#include <Algorithm/index/RTree.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using Vel::Algorithm::RTree;

constexpr size_t kEnvelopeCount = 1000000;
constexpr size_t kWindowCount = 1000;
constexpr double kWorld = 100000.0;     // side of the square the envelopes lie in
constexpr double kMaxSide = 100.0;      // largest side of an envelope
// The envelopes have a density of 1,000,000 / 100,000^2 = 0.0001 per unit of area. With a mean
// side of 50, an envelope touches a window if its lower corner lies in an area of about 1050 x
// 1050, which gives about 110 hits.
constexpr double kWindowSide = 1000.0;  // side of a search window: about 100 hits

// Index 0 is x and index 1 is y. The arrays go to the R-tree as they are, and min never exceeds
// max because the sides drawn are not negative.
struct Rect
{
    double min[2];
    double max[2];
};

// The fixed seed repeats the same rectangles on each run with the same standard library. Only the
// lower corner is kept inside the world: a corner at 99,990 with a side of 60 ends at 100,050. The
// order of the four draws is part of the data set, so changing it changes every rectangle.
std::vector<Rect> makeRects(size_t count, double maxSide, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> position(0.0, kWorld);
    std::uniform_real_distribution<double> side(0.0, maxSide);
    std::vector<Rect> rects(count);
    for (Rect& r : rects) {
        r.min[0] = position(random);
        r.min[1] = position(random);
        r.max[0] = r.min[0] + side(random);
        r.max[1] = r.min[1] + side(random);
    }
    return rects;
}

// Made on the first call and then shared, so that both indexes hold the same envelopes and an
// envelope's position can serve as its id everywhere.
const std::vector<Rect>& envelopes()
{
    static const std::vector<Rect> rects = makeRects(kEnvelopeCount, kMaxSide, 20240601);
    return rects;
}

std::vector<Rect> makeWindows()
{
    // A largest side of 0 yields bare points, which the loop then widens to the fixed window size.
    // A window starting near the upper edge reaches past the world and finds fewer hits.
    std::vector<Rect> windows = makeRects(kWindowCount, 0.0, 77);
    for (Rect& w : windows) {
        w.max[0] = w.min[0] + kWindowSide;
        w.max[1] = w.min[1] + kWindowSide;
    }
    return windows;
}

const std::vector<Rect>& windows()
{
    static const std::vector<Rect> rects = makeWindows();
    return rects;
}

// Drops GEOS notices and errors, so a failed call shows only in its return value.
void geosMessage(const char*, ...) {}

// Owns one GEOS context and the rectangles made in it. The geometries have to live as long as any
// tree built from them, because inserting does not hand them to the tree.
class Geos
{
public:
    // The calls to envelopes() and windows() also generate those data sets if nothing has asked
    // for them yet, so constructing this object prepares all the input of the GEOS benchmarks.
    Geos() : m_context(GEOS_init_r())
    {
        GEOSContext_setNoticeHandler_r(m_context, geosMessage);
        GEOSContext_setErrorHandler_r(m_context, geosMessage);
        for (const Rect& r : envelopes())
            m_rects.push_back(rectangle(r));
        for (const Rect& w : windows())
            m_windows.push_back(rectangle(w));
    }
    // Geometries go first, because destroying them still needs the context.
    ~Geos()
    {
        for (GEOSGeometry* g : m_rects)
            GEOSGeom_destroy_r(m_context, g);
        for (GEOSGeometry* g : m_windows)
            GEOSGeom_destroy_r(m_context, g);
        GEOS_finish_r(m_context);
    }

    GEOSContextHandle_t context() const { return m_context; }
    const std::vector<GEOSGeometry*>& rects() const { return m_rects; }
    const std::vector<GEOSGeometry*>& windowGeometries() const { return m_windows; }

    // A built tree whose items are the envelope indices.
    GEOSSTRtree* build() const
    {
        // The 10 is the node capacity, the largest number of children a tree node may have.
        GEOSSTRtree* tree = GEOSSTRtree_create_r(m_context, 10);
        for (size_t i = 0; i < m_rects.size(); ++i)
            GEOSSTRtree_insert_r(m_context, tree, m_rects[i], reinterpret_cast<void*>(i));
        // Packing happens on the first query.
        GEOSSTRtree_query_r(m_context, tree, m_windows.front(), [](void*, void*) {}, nullptr);
        return tree;
    }

private:
    // The caller owns the result. The constructor stores each one in a member vector, which the
    // destructor empties through GEOS.
    GEOSGeometry* rectangle(const Rect& r) const
    {
        return GEOSGeom_createRectangle_r(m_context, r.min[0], r.min[1], r.max[0], r.max[1]);
    }

    GEOSContextHandle_t m_context;
    // Position i matches envelopes()[i], and build() uses that position as the item.
    std::vector<GEOSGeometry*> m_rects;
    std::vector<GEOSGeometry*> m_windows;
};

// Constructed on the first call. The benchmarks call it before their loops, so making more than a
// million rectangles is not timed.
Geos& geos()
{
    static Geos instance;
    return instance;
}

// Inserts one envelope at a time, in the same order and with the same ids as Geos::build().
std::unique_ptr<RTree<uint64_t>> buildRTree()
{
    auto tree = std::make_unique<RTree<uint64_t>>();
    const std::vector<Rect>& rects = envelopes();
    for (size_t i = 0; i < rects.size(); ++i)
        tree->insertRect(rects[i].min, rects[i].max, i);
    return tree;
}

// Copies the envelopes into the form bulkLoad takes, with ids[i] belonging to rects[i]. The
// copying is part of the packing time that BM_RTreePack1M reports.
std::unique_ptr<RTree<uint64_t>> packRTree()
{
    // The leading :: is needed because the local variable hides the function of the same name,
    // even within its own initializer.
    const std::vector<Rect>& envelopes = ::envelopes();
    std::vector<Vel::Algorithm::RTreeRect> rects(envelopes.size());
    std::vector<uint64_t> ids(envelopes.size());
    for (size_t i = 0; i < envelopes.size(); ++i) {
        rects[i] = Vel::Algorithm::RTreeRect{{envelopes[i].min[0], envelopes[i].min[1]},
                                             {envelopes[i].max[0], envelopes[i].max[1]}};
        ids[i] = i;
    }
    auto tree = std::make_unique<RTree<uint64_t>>();
    tree->bulkLoad(rects, ids);
    return tree;
}

void BM_RTreePack1M(benchmark::State& state)
{
    // Generates the envelopes now. Otherwise the first iteration would be charged for them.
    envelopes();
    for (auto _ : state) {
        std::unique_ptr<RTree<uint64_t>> tree = packRTree();
        benchmark::DoNotOptimize(tree.get());
        // Freeing the tree is left out, so the figure covers building alone.
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    // Three iterations count as 3,000,000 items, from which the library derives envelopes per
    // second.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeCount));
}

void BM_RTreePackedWindowSearch(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles on an
    // iteration count. The tree is packed only on the first call, ahead of the loop.
    static std::unique_ptr<RTree<uint64_t>> tree = packRTree();
    size_t hits = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter describes one pass over the windows: 110,000 hits
        // over 1000 windows would show as 110.
        hits = 0;
        for (const Rect& w : windows()) {
            const std::vector<uint64_t> ids = tree->searchRect(w.min, w.max);
            hits += ids.size();
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits/window"] = static_cast<double>(hits) / kWindowCount;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWindowCount));
}

void BM_RTreeInsert1M(benchmark::State& state)
{
    envelopes();
    for (auto _ : state) {
        std::unique_ptr<RTree<uint64_t>> tree = buildRTree();
        benchmark::DoNotOptimize(tree.get());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeCount));
}

void BM_GeosSTRtreeInsert1M(benchmark::State& state)
{
    // Fetched before the loop so that the context and the rectangles exist when timing starts.
    Geos& g = geos();
    for (auto _ : state) {
        GEOSSTRtree* tree = g.build();
        benchmark::DoNotOptimize(tree);
        state.PauseTiming();
        GEOSSTRtree_destroy_r(g.context(), tree);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEnvelopeCount));
}

// Same search as in the packed benchmark, over the tree grown by single insertions, so the two
// times show what packing does for queries.
void BM_RTreeWindowSearch(benchmark::State& state)
{
    static std::unique_ptr<RTree<uint64_t>> tree = buildRTree();
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const Rect& w : windows()) {
            const std::vector<uint64_t> ids = tree->searchRect(w.min, w.max);
            hits += ids.size();
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits/window"] = static_cast<double>(hits) / kWindowCount;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWindowCount));
}

void BM_GeosSTRtreeWindowSearch(benchmark::State& state)
{
    Geos& g = geos();
    // Built once and already packed by the small query in build(), so no search here pays for the
    // packing.
    static GEOSSTRtree* tree = g.build();
    size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const GEOSGeometry* w : g.windowGeometries()) {
            // Collected into a vector, as the R-tree hands its hits back.
            std::vector<uint64_t> ids;
            // The C callback cannot capture anything, so the vector travels through the user data
            // pointer and is cast back inside.
            GEOSSTRtree_query_r(
                g.context(), tree, w,
                [](void* item, void* data) {
                    // The item is an index stored in a pointer, not an address. It is turned back
                    // into a number and never dereferenced; index 0 is a null pointer and still a
                    // valid hit.
                    static_cast<std::vector<uint64_t>*>(data)->push_back(reinterpret_cast<uintptr_t>(item));
                },
                &ids);
            hits += ids.size();
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits/window"] = static_cast<double>(hits) / kWindowCount;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kWindowCount));
}

}  // namespace

BENCHMARK(BM_RTreeInsert1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RTreePack1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GeosSTRtreeInsert1M)->Unit(benchmark::kMillisecond)->Iterations(3);
// No iteration count is fixed for the searches, so the library picks one. A reported time covers
// all 1000 windows: 5000 microseconds means 5 per window.
BENCHMARK(BM_RTreeWindowSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RTreePackedWindowSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeosSTRtreeWindowSearch)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
