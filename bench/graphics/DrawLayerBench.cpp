// 100,000 polygon objects (the Liechtenstein buildings tiled, the tiles cut
// at 100,000) in one draw layer: indexing them all (rebuildRTree), 1,000
// window queries through DrawLayer::select and re-keying every object after
// a move of the layer (transform, there and back), beside a GEOS STRtree
// built over the same envelopes and queried with the same windows in the
// same run. The STRtree packs itself on its first query, so its build figure
// includes one tiny query. Target: queries within 1.5x the STRtree.

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Document/DrawLayerFactory.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::GraphicsKit;

// Measures the spatial index of a draw layer against a GEOS STRtree. layerBenchScene prepares the
// shared state once: the layer, the envelope of each object, the query windows and one GEOS box
// per envelope. The rebuild and move benchmarks work on the layer itself, while the STRtree ones
// build their own trees over the boxes. The hits counters let the two query benchmarks be compared
// by result as well as by time.
constexpr std::size_t kLayerBenchObjects = 100000;
constexpr int kLayerBenchWindows = 1000;
constexpr double kLayerBenchWindowSide = 1500.0;

struct LayerBenchScene {
    DrawLayer* layer = nullptr;
    // Entry i belongs to the i-th object added and to geosBoxes[i]. The STRtree items are pointers
    // into this vector, so it must not grow while a tree is in use.
    std::vector<Geometries::Envelope> envelopes;
    std::vector<Extent> windows;
    GEOSContextHandle_t geos = nullptr;
    std::vector<GEOSGeometry*> geosBoxes; // made once, outside the timed loops
};

LayerBenchScene& layerBenchScene()
{
    static LayerBenchScene* scene = nullptr;
    if (scene)
        return *scene;
    scene = new LayerBenchScene();
    Context_Vel_Underground::getPropertyPoolManager()->setUsePool(true);
    scene->layer = DrawLayerFactory::createDrawLayer();
    KernelTest::ShapeLayerReader buildings(KernelTest::sharedDataFolder("liechtenstein"), "buildings");
    if (!buildings.isOpen())
        return *scene;
    std::vector<KernelTest::OwnedGeometry> polygons;
    Geometries::Envelope extent;
    for (int i = 0; i < buildings.count(); ++i) {
        KernelTest::OwnedGeometry g = buildings.polygon(i);
        if (!g)
            continue;
        extent.expandToInclude(g->getEnvelope());
        polygons.push_back(std::move(g));
    }
    // The combined extent of the buildings is the tile size, so neighbouring tiles adjoin without
    // overlapping. A building in column 3 of row 2 moves by (3w, 2h).
    const double w = extent.getWidth(), h = extent.getHeight();
    Geometries::Envelope all;
    // Rows eight tiles wide are added until the count is reached. The check in the innermost loop
    // can stop partway through a tile, so the total is exactly 100,000.
    for (int ty = 0; scene->layer->getCount() < kLayerBenchObjects; ++ty)
        for (int tx = 0; tx < 8 && scene->layer->getCount() < kLayerBenchObjects; ++tx)
            for (const auto& polygon : polygons) {
                if (scene->layer->getCount() >= kLayerBenchObjects)
                    break;
                DrawObject* object = DrawObjectFactory::createDrawPolygon();
                object->setGeometry(polygon.get(), false);
                object->move(tx * w, ty * h, true);
                // Taken after the move, so it describes the tiled position and not the source
                // building.
                scene->envelopes.push_back(object->getGeometry()->getEnvelope());
                all.expandToInclude(scene->envelopes.back());
                scene->layer->add(object, true, false);
            }
    scene->layer->rebuildRTree();
    std::mt19937 random(357);
    // Taking the window side off the upper bound keeps each window within the tiled area, which
    // must therefore measure at least 1500 both ways. The fixed seed repeats the same windows from
    // run to run.
    std::uniform_real_distribution<double> x(all.getMinX(), all.getMaxX() - kLayerBenchWindowSide);
    std::uniform_real_distribution<double> y(all.getMinY(), all.getMaxY() - kLayerBenchWindowSide);
    for (int i = 0; i < kLayerBenchWindows; ++i) {
        const double x0 = x(random), y0 = y(random);
        scene->windows.emplace_back(x0, y0, x0 + kLayerBenchWindowSide, y0 + kLayerBenchWindowSide);
    }
    scene->geos = GEOS_init_r();
    // An STRtree does not own the geometries inserted into it, so these boxes have to outlive each
    // tree built over them.
    for (const Geometries::Envelope& e : scene->envelopes)
        scene->geosBoxes.push_back(
            GEOSGeom_createRectangle_r(scene->geos, e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY()));
    return *scene;
}

void BM_DrawLayerIndex(benchmark::State& state)
{
    LayerBenchScene& scene = layerBenchScene();
    for (auto _ : state)
        scene.layer->rebuildRTree();
    state.counters["objects"] = static_cast<double>(scene.layer->getCount());
}

GEOSSTRtree* layerBenchStrtree(LayerBenchScene& scene)
{
    // The 10 is the node capacity, the most children a tree node may hold.
    GEOSSTRtree* tree = GEOSSTRtree_create_r(scene.geos, 10);
    for (std::size_t i = 0; i < scene.geosBoxes.size(); ++i)
        GEOSSTRtree_insert_r(scene.geos, tree, scene.geosBoxes[i], &scene.envelopes[i]);
    // Its position does not matter, as the callback ignores what is found. Querying here also
    // keeps the packing out of the timed loop of BM_GeosStrtreeQuery. No insert may follow it.
    GEOSGeometry* probe = GEOSGeom_createPointFromXY_r(scene.geos, 0.0, 0.0);
    GEOSSTRtree_query_r(scene.geos, tree, probe, [](void*, void*) {}, nullptr);
    GEOSGeom_destroy_r(scene.geos, probe);
    return tree;
}

void BM_GeosStrtreeBuild(benchmark::State& state)
{
    LayerBenchScene& scene = layerBenchScene();
    for (auto _ : state) {
        GEOSSTRtree* tree = layerBenchStrtree(scene);
        benchmark::DoNotOptimize(tree);
        // Destruction falls within the timed loop, so the build figure includes it.
        GEOSSTRtree_destroy_r(scene.geos, tree);
    }
}

void BM_DrawLayerSelect(benchmark::State& state)
{
    LayerBenchScene& scene = layerBenchScene();
    GraphicsKitVector<DrawObject*> found;
    std::size_t hits = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports one round of 1,000 windows however many
        // passes run.
        hits = 0;
        for (const Extent& window : scene.windows) {
            scene.layer->select(window, found);
            hits += found.size();
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void BM_GeosStrtreeQuery(benchmark::State& state)
{
    LayerBenchScene& scene = layerBenchScene();
    GEOSSTRtree* tree = layerBenchStrtree(scene);
    std::vector<GEOSGeometry*> windows;
    for (const Extent& w : scene.windows)
        windows.push_back(
            GEOSGeom_createRectangle_r(scene.geos, w.getMinX(), w.getMinY(), w.getMaxX(), w.getMaxY()));
    std::vector<void*> found;
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (GEOSGeometry* window : windows) {
            found.clear();
            // The C API takes a plain function pointer, so the lambda captures nothing and found
            // travels through the user data argument. The query compares envelopes alone.
            GEOSSTRtree_query_r(
                scene.geos, tree, window,
                [](void* item, void* out) { static_cast<std::vector<void*>*>(out)->push_back(item); }, &found);
            hits += found.size();
        }
    }
    state.counters["hits"] = static_cast<double>(hits);
    for (GEOSGeometry* window : windows)
        GEOSGeom_destroy_r(scene.geos, window);
    GEOSSTRtree_destroy_r(scene.geos, tree);
}

void BM_DrawLayerRekeyAfterMove(benchmark::State& state)
{
    LayerBenchScene& scene = layerBenchScene();
    // The second matrix undoes the first, so the layer does not drift away from the recorded
    // windows and envelopes over many passes.
    const DrawLayer::Matrix there = DrawLayer::Matrix::Translation(1000.0, 500.0);
    const DrawLayer::Matrix back = DrawLayer::Matrix::Translation(-1000.0, -500.0);
    for (auto _ : state) {
        scene.layer->transform(there, true);
        scene.layer->transform(back, true);
    }
    // One pass moves each object twice, so 100,000 objects give 200,000.
    state.counters["moves"] = 2.0 * static_cast<double>(scene.layer->getCount());
}

} // namespace

BENCHMARK(BM_DrawLayerIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosStrtreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawLayerSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosStrtreeQuery)->Unit(benchmark::kMillisecond);
// Registered last, so the queries above run before the layer has been moved.
BENCHMARK(BM_DrawLayerRekeyAfterMove)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
