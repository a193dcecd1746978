// The Liechtenstein roads, buildings and landuse, styled by class, painted
// onto a 2048 x 2048 image through DoDrawObject (a path builder and
// drawOnce per feature) beside a bare cairo loop drawing the same paths
// with the same colours and widths. The geometries are mapped to device
// pixels and the styles made outside the timed region. Target: drawOnce
// within 1.3x the bare loop.

#include "support/ShapeLayerReader.h"

#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Context/DrawContext.h>
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>
#include <GraphicsKit/Paint/DoDrawObject.h>
#include <GraphicsKit/Styles/FillProperties.h>
#include <GraphicsKit/Styles/GraphicsProperties.h>
#include <GraphicsKit/Styles/LineProperties.h>
#include <GraphicsKit/Styles/PropertyFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>
#include <GraphicsKit/View/MapViewer.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::GraphicsKit;
using KernelTest::OwnedGeometry;

constexpr int kRenderSize = 2048;

// One painted feature. The library path draws with style, while the bare loop uses the plain
// colour and width, so these must describe the same look.
struct RenderBenchFeature {
    // In map coordinates while the scene is being gathered, and moved to device pixels in place as
    // its last step.
    OwnedGeometry device;
    bool road;
    // Borrowed from the styles map of the scene, and shared by all features of the same kind.
    GraphicsProperties* style;
    Color color;
    double width; // device pixels, roads only
};

struct RenderBenchStyleRelease {
    void operator()(GraphicsProperties* style) const { PropertyFactory::destroyProperties(style, false); }
};

struct RenderBenchScene {
    std::vector<RenderBenchFeature> features;
    std::map<std::string, std::unique_ptr<GraphicsProperties, RenderBenchStyleRelease>> styles;
};

// Derives a stable opaque colour from the low three bytes of the hash: a value ending in 0x123456
// gives red 0x56, green 0x34 and blue 0x12. Equal kinds get equal colours within a run, but
// std::hash may differ between standard libraries.
Color renderBenchColour(const std::string& kind)
{
    const std::size_t h = std::hash<std::string>()(kind);
    return Color(255, static_cast<unsigned char>(h), static_cast<unsigned char>(h >> 8),
                 static_cast<unsigned char>(h >> 16));
}

// Builds the scene once and keeps it for both benchmarks. All three layers must open; otherwise
// the feature list stays empty, which the callers test before drawing.
RenderBenchScene& renderBenchScene()
{
    static RenderBenchScene* scene = nullptr;
    if (scene)
        return *scene;
    scene = new RenderBenchScene();
    Context_Vel_Underground::getPropertyPoolManager()->setUsePool(false);
    const std::string folder = KernelTest::sharedDataFolder("liechtenstein");
    KernelTest::ShapeLayerReader landuse(folder, "landuse"), buildings(folder, "buildings"), roads(folder, "roads");
    if (!landuse.isOpen() || !buildings.isOpen() || !roads.isOpen())
        return *scene;
    Geometries::Envelope extent;
    // Returns the style of a kind, creating it on first use. The road flag matters only at that
    // moment, so a kind must not serve both lines and areas. The prefixes landuse: and building:
    // keep the area kinds apart from the road classes.
    auto styleOf = [&](const std::string& kind, bool road) {
        auto& slot = scene->styles[kind];
        if (!slot) {
            slot.reset(PropertyFactory::createGraphicsProperties());
            if (road) {
                LineProperties* line = PropertyFactory::createLineProperties();
                line->setColor(renderBenchColour(kind));
                line->setWidth(kind == "primary" || kind == "secondary" ? 0.8 : 0.3);
                line->setLineJoin(LineJoin_Round);
                slot->setLineProperties(line, true, false);
            } else {
                SolidFillProperties* fill = PropertyFactory::createSolidFillProperties();
                fill->setColor(renderBenchColour(kind));
                slot->setFillProperties(fill, true, false);
            }
        }
        return slot.get();
    };
    // Adds one feature and widens the extent by it; a null geometry is skipped. The envelope has
    // to be read before g is moved into the list.
    auto take = [&](OwnedGeometry g, const std::string& kind, bool road) {
        if (!g)
            return;
        extent.expandToInclude(g->getEnvelope());
        GraphicsProperties* style = styleOf(kind, road);
        // The style holds its width in millimetres, the bare loop needs pixels. At 4 pixels per
        // millimetre, for example, 0.8 would become 3.2.
        const double width = road ? style->getLineProperties()->getWidth()
                                        * Context_Vel_Underground::getWorld2Display(UintType_Millimeter, true)
                                  : 0.0;
        scene->features.push_back({std::move(g), road, style, renderBenchColour(kind), width});
    };
    // The order of the three loops is the painting order: landuse at the bottom, buildings above
    // it, roads on top.
    for (int i = 0; i < landuse.count(); ++i)
        take(landuse.polygon(i), "landuse:" + landuse.text(i, "landuse"), false);
    for (int i = 0; i < buildings.count(); ++i)
        take(buildings.polygon(i), "building:" + buildings.text(i, "building"), false);
    for (int i = 0; i < roads.count(); ++i)
        for (OwnedGeometry& part : roads.linesOf(i))
            take(std::move(part), roads.text(i, "highway"), true);
    // Can only be set up now, because the extent is complete once all features are in. The viewer
    // may be local, since its transform is applied to the geometries here and not needed while
    // drawing.
    MapViewer viewer;
    viewer.setMapWidth(kRenderSize);
    viewer.setMapHeight(kRenderSize);
    viewer.setResizeBehavior(MapViewer::Classic);
    viewer.setViewExtent(extent);
    viewer.cacMapTransform(extent, false);
    for (RenderBenchFeature& f : scene->features)
        Geometry_Algorithm::translateGeometry(f.device.get(), viewer.getMapTransform(), true);
    return *scene;
}

struct RenderBenchContextRelease {
    void operator()(Context_Vel* context) const { DrawContext::destroyContext(context); }
};

void renderBenchClear(cairo_t* cr)
{
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Adds all line strings of g to the current path, closing each when it is a polygon ring. Starting
// a new sub-path keeps cairo from joining the end of one ring or line to the start of the next.
void renderBenchBarePath(cairo_t* cr, const Geometries::Geometry* g, bool close)
{
    Geometry_Algorithm::GeoVectorT<const Geometries::LineString*> lines;
    Geometry_Algorithm::geometry2LineStringAryConst(g, lines);
    for (const Geometries::LineString* line : lines) {
        cairo_new_sub_path(cr);
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
            cairo_line_to(cr, line->getPoint(i).getX(), line->getPoint(i).getY());
        if (close)
            cairo_close_path(cr);
    }
}

void BM_DrawOnce(benchmark::State& state)
{
    RenderBenchScene& scene = renderBenchScene();
    if (scene.features.empty()) {
        state.SkipWithError("no Liechtenstein layers");
        return;
    }
    std::unique_ptr<Context_Vel, RenderBenchContextRelease> image(
        DrawContext::initImageSurface(kRenderSize, kRenderSize));
    Context_Vel* c = image.get();
    for (auto _ : state) {
        renderBenchClear(c->cairo);
        for (const RenderBenchFeature& f : scene.features) {
            // The geometries are already in device pixels, so a matrix left on the context would
            // displace them.
            DoDrawObject::identityMatrix(c);
            const bool built = f.road ? DoDrawObject::makePolylinePath(c, f.device.get())
                                      : DoDrawObject::makePolygonPath(c, f.device.get());
            if (built)
                DoDrawObject::drawOnce(c, f.device.get(), f.road ? DrawObjectType_Polyline : DrawObjectType_Polygon,
                                       f.style, 1.0);
            // Runs whether or not the path was built, so that leftovers of one feature cannot end
            // up in the next.
            DoDrawObject::newPath(c);
        }
        cairo_surface_flush(c->surface);
    }
    state.counters["features"] = static_cast<double>(scene.features.size());
}

void BM_BareCairo(benchmark::State& state)
{
    RenderBenchScene& scene = renderBenchScene();
    if (scene.features.empty()) {
        state.SkipWithError("no Liechtenstein layers");
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kRenderSize, kRenderSize);
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        renderBenchClear(cr);
        for (const RenderBenchFeature& f : scene.features) {
            const Color& k = f.color;
            cairo_set_source_rgba(cr, k.getRed(), k.getGreen(), k.getBlue(), k.getAlpha());
            if (f.road) {
                // No explicit reset of the path is needed in this loop, as cairo_stroke and
                // cairo_fill both clear it after painting.
                renderBenchBarePath(cr, f.device.get(), false);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_set_line_width(cr, f.width);
                cairo_stroke(cr);
            } else {
                // With the even-odd rule, a hole inside an outer ring is crossed twice and stays
                // unpainted, whichever way the rings run.
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                renderBenchBarePath(cr, f.device.get(), true);
                cairo_fill(cr);
            }
        }
        cairo_surface_flush(surface);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

} // namespace

BENCHMARK(BM_DrawOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareCairo)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
