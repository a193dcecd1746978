// 100,000 line objects, the Liechtenstein roads tiled 6 x 7 (and the tiles
// cut at 100,000), drawn onto a 2048 x 2048 image through DrawObject::draw
// with a map view, beside a bare cairo loop that maps the same vertices
// through the same view and strokes them with the same width and colour.
// Then hitOutline at 1,000 positions (each on one object, near one of its
// vertices) beside cairo_in_stroke on the same device paths, the peer's
// paths built inside its timed loop as the object builds its own. Targets:
// drawing within 1.3x the bare loop, hit tests within 1x cairo_in_stroke.

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Objects/DrawLine.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>
#include <GraphicsKit/View/MapTransform.h>
#include <GraphicsKit/View/MapViewer.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::GraphicsKit;

// Side of the square image in pixels. The viewer's map width and height use the same number, so
// one view pixel is one image pixel for both drawing benchmarks.
constexpr int kObjectBenchSize = 2048;
constexpr std::size_t kObjectBenchLines = 100000;
constexpr int kObjectBenchHits = 1000;

struct ObjectBenchLine : DrawLine {};

// Inputs shared by all four benchmarks. probes and probed run in parallel: probes[k] lies beside a
// vertex of objects[probed[k]], so the two must grow together.
struct ObjectBenchScene {
    std::vector<std::unique_ptr<DrawObject>> objects;
    std::unique_ptr<MapViewer> viewer;
    GraphicsProperties* style = nullptr;
    std::vector<Location> probes; // map coordinates, one per probed object
    std::vector<std::size_t> probed;
};

// Builds the scene on the first call and hands back the same one afterwards; it is not freed. If
// the roads layer does not open, the scene stays with no objects and a null viewer, and later
// calls do not try again. Callers therefore have to test objects.empty() before they touch the
// viewer.
ObjectBenchScene& objectBenchScene()
{
    static ObjectBenchScene* scene = nullptr;
    if (scene)
        return *scene;
    scene = new ObjectBenchScene();
    Context_Vel_Underground::getPropertyPoolManager()->setUsePool(true);
    KernelTest::ShapeLayerReader roads(KernelTest::sharedDataFolder("liechtenstein"), "roads");
    if (!roads.isOpen())
        return *scene;
    std::vector<KernelTest::OwnedGeometry> lines;
    Geometries::Envelope extent;
    for (int i = 0; i < roads.count(); ++i)
        for (KernelTest::OwnedGeometry& part : roads.linesOf(i)) {
            extent.expandToInclude(part->getEnvelope());
            lines.push_back(std::move(part));
        }
    // One tile is exactly as wide and high as the extent of all the source lines, so neighbouring
    // tiles abut without overlapping: tile tx = 2, ty = 1 is shifted by 2w and h.
    const double w = extent.getWidth(), h = extent.getHeight();
    Geometries::Envelope all;
    // The limit is tested at all three loop levels, so filling stops at exactly 100,000 objects
    // even in the middle of a tile.
    for (int ty = 0; ty < 7 && scene->objects.size() < kObjectBenchLines; ++ty)
        for (int tx = 0; tx < 6 && scene->objects.size() < kObjectBenchLines; ++tx)
            for (const auto& line : lines) {
                if (scene->objects.size() >= kObjectBenchLines)
                    break;
                auto object = std::make_unique<ObjectBenchLine>();
                // The same source line is set on an object in tile after tile, and lines is
                // destroyed when this function returns, so the objects must not depend on it
                // afterwards.
                object->setGeometry(line.get(), false);
                object->move(tx * w, ty * h, true);
                // Taken after the move, so that the view covers the whole tiled area and not just
                // the first tile.
                all.expandToInclude(object->getGeometry()->getEnvelope());
                scene->objects.push_back(std::move(object));
            }
    scene->viewer = std::make_unique<MapViewer>();
    scene->viewer->setMapWidth(kObjectBenchSize);
    scene->viewer->setMapHeight(kObjectBenchSize);
    scene->viewer->setResizeBehavior(MapViewer::Classic);
    // The extent and the cached transform have to be in place before the objects receive the
    // transform and before the probes ask it for the pixel width.
    scene->viewer->setViewExtent(all);
    scene->viewer->cacMapTransform(all, false);
    GraphicsProperties* style = PropertyFactory::createGraphicsProperties();
    LineProperties* line = PropertyFactory::createLineProperties();
    line->setColor(Color(255, 200, 30, 30));
    line->setUnitType(UintType_Pixel);
    line->setWidth(1.0);
    line->setLineJoin(LineJoin_Round);
    style->setLineProperties(line, true, false);
    for (auto& object : scene->objects) {
        // All objects use the one transform of the viewer. The scene holds that viewer so that it
        // lives as long as they do.
        object->setTransformClientImpl(scene->viewer->getMapTransform());
        object->setGraphicsProperties(style, false);
    }
    scene->style = scene->objects.front()->getGraphicsProperties();
    PropertyFactory::destroyProperties(style, false);
    // Spreads the probes evenly over the objects: 100,000 / 1,000 gives a step of 100 and the
    // indices 0, 100, up to 99,900. Below 1,000 objects the step is 0 and each probe falls on
    // object 0.
    const std::size_t step = scene->objects.size() / kObjectBenchHits;
    for (int k = 0; k < kObjectBenchHits; ++k) {
        const std::size_t index = static_cast<std::size_t>(k) * step;
        const Location p = scene->objects[index]->getPoint(0, 0, 0, true);
        scene->probed.push_back(index);
        // Half a pixel beside the vertex, in map units.
        scene->probes.push_back(Location(p.x + 0.5 * scene->viewer->getMapTransform()->getPixelWidth(), p.y));
    }
    return *scene;
}

struct ObjectBenchContextRelease {
    void operator()(Context_Vel* context) const { DrawContext::destroyContext(context); }
};

// Makes the image transparent again between rounds. Save and restore confine the CLEAR operator to
// this paint; left in force, it would make the strokes that follow erase instead of draw.
void objectBenchClear(cairo_t* cr)
{
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Replaces the current path of cr with the line in device pixels. The cast is unchecked, so g must
// be a LineString. No move_to is needed, because cairo treats a line_to without a current point as
// one.
void objectBenchBarePath(cairo_t* cr, const Geometries::Geometry* g, const TransformClientImpl* view)
{
    const auto* line = static_cast<const Geometries::LineString*>(g);
    cairo_new_path(cr);
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i) {
        double x = 0, y = 0;
        view->transMapToClient(line->getPoint(i).getX(), line->getPoint(i).getY(), x, y);
        cairo_line_to(cr, x, y);
    }
}

void BM_DrawObjectDraw(benchmark::State& state)
{
    ObjectBenchScene& scene = objectBenchScene();
    if (scene.objects.empty()) {
        state.SkipWithError("no Liechtenstein roads");
        return;
    }
    std::unique_ptr<Context_Vel, ObjectBenchContextRelease> image(
        DrawContext::initImageSurface(kObjectBenchSize, kObjectBenchSize));
    for (auto _ : state) {
        objectBenchClear(image->cairo);
        for (auto& object : scene.objects)
            object->draw(image.get());
        // Inside the timed loop, so that any drawing cairo still holds back is counted in this
        // round.
        cairo_surface_flush(image->surface);
    }
    state.counters["lines"] = static_cast<double>(scene.objects.size());
}

void BM_DrawObjectBareCairo(benchmark::State& state)
{
    ObjectBenchScene& scene = objectBenchScene();
    if (scene.objects.empty()) {
        state.SkipWithError("no Liechtenstein roads");
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kObjectBenchSize, kObjectBenchSize);
    cairo_t* cr = cairo_create(surface);
    const TransformClientImpl* view = scene.viewer->getMapTransform();
    for (auto _ : state) {
        objectBenchClear(cr);
        for (auto& object : scene.objects) {
            // The vertices are mapped again for each line in each round, so the cost of the view
            // transform is part of the measured time.
            objectBenchBarePath(cr, object->getGeometry(), view);
            // The same colour as Color(255, 200, 30, 30) in the scene, whose first argument is
            // alpha; cairo wants fractions, so 200 becomes about 0.784.
            cairo_set_source_rgba(cr, 200 / 255.0, 30 / 255.0, 30 / 255.0, 1.0);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_width(cr, 1.0);
            cairo_stroke(cr);
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void BM_DrawObjectHitOutline(benchmark::State& state)
{
    ObjectBenchScene& scene = objectBenchScene();
    if (scene.objects.empty()) {
        state.SkipWithError("no Liechtenstein roads");
        return;
    }
    // Three pixels, in map units.
    const double tolerance = 3.0 * scene.viewer->getMapTransform()->getPixelWidth();
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (std::size_t k = 0; k < scene.probed.size(); ++k) {
            DrawObject* hit = nullptr;
            Location at;
            int point = -1, ring = 0, part = 0;
            // A return value of 0 counts as a hit. The count restarts in each round, so the
            // reported number belongs to one pass over the probes.
            hits += scene.objects[scene.probed[k]]->hitOutline(hit, scene.probes[k], at, point, ring, part, tolerance,
                                                               false, false) == 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}

void BM_DrawObjectCairoInStroke(benchmark::State& state)
{
    ObjectBenchScene& scene = objectBenchScene();
    if (scene.objects.empty()) {
        state.SkipWithError("no Liechtenstein roads");
        return;
    }
    // A tiny surface is enough, since nothing is painted and cairo_in_stroke ignores the surface
    // size and clipping.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 16);
    cairo_t* cr = cairo_create(surface);
    const TransformClientImpl* view = scene.viewer->getMapTransform();
    // A stroke 6 pixels wide reaches 3 pixels to each side of the line, matching the tolerance
    // given to hitOutline. The default butt caps add nothing beyond the line ends, so a probe just
    // past an end is outside the stroke and the two hit counts need not agree.
    cairo_set_line_width(cr, 6.0);
    int hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (std::size_t k = 0; k < scene.probed.size(); ++k) {
            objectBenchBarePath(cr, scene.objects[scene.probed[k]]->getGeometry(), view);
            double x = 0, y = 0;
            // The probes are stored in map coordinates for hitOutline, so they have to be mapped
            // to the device pixels of the path first.
            view->transMapToClient(scene.probes[k].x, scene.probes[k].y, x, y);
            hits += cairo_in_stroke(cr, x, y) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    cairo_new_path(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.counters["hits"] = hits;
}

BENCHMARK(BM_DrawObjectDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawObjectBareCairo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawObjectHitOutline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawObjectCairoInStroke)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
