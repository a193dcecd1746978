// Snapping per mouse move: 1,000 cursor positions near 20 m contours of an
// SRTM tile (gdal_contour, UTM 32N), each answered by the drawing area's
// capture tool with every kind enabled (its window of 4 pixels through the
// layer's index, then the kinds in their order), beside a GEOS STRtree query
// of the same 4-pixel window plus GEOSNearestPoints to each candidate, in
// the same run. The view is 2 m a pixel, so the window is 8 m each side and
// the tolerances 10 m. Targets: at most 2x the GEOS path, under 1 ms a move.

#include "../common/GeosPolygon.h"
#include "../common/SrtmContours.h"
#include "RealLines.h"

#include <GraphicsKit/Area/CaptureTool.h>
#include <GraphicsKit/Area/DrawArea.h>
#include <GraphicsKit/Context/Context_Vel_Underground.h>
#include <GraphicsKit/Document/DrawLayer/DrawLayer.h>
#include <GraphicsKit/Document/GraphicsList.h>
#include <GraphicsKit/Objects/DrawObjectFactory.h>
#include <GraphicsKit/Styles/PropertyPool.h>
#include <GraphicsKit/View/TransformClientImpl.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <random>
#include <vector>

namespace {

using namespace Vel;
using namespace Vel::GraphicsKit;
using Geometries::Point;
using RealLines::Points;

// Both benchmarks draw on one scene that is built on first use and then shared, so the capture
// tool and GEOS answer the same cursors over the same lines. Building reads the contours, fills
// the drawing layer and the GEOS tree side by side, then scatters the cursors. If no contours are
// read, the area and tree pointers stay null, and the benchmarks test these before doing any work.
constexpr double kSnapBenchPixel = 2.0;
constexpr int kSnapBenchCursors = 1000;

// A fixed view with no rotation: client (0, 0) lies at map (m_x0, m_y0) and client y grows
// downwards while map y grows upwards. The two transforms must stay exact inverses. With the
// origin at (1000, 5000), map (1020, 4990) gives client (10, 5) and back.
class SnapBenchView : public TransformClientImpl {
public:
    SnapBenchView(double x0, double y0) : m_x0(x0), m_y0(y0) {}
    void transMapToClient(double x, double y, double& cx, double& cy) const override
    {
        cx = (x - m_x0) / kSnapBenchPixel;
        cy = (m_y0 - y) / kSnapBenchPixel;
    }
    void transClientToMap(double cx, double cy, double& x, double& y) const override
    {
        x = cx * kSnapBenchPixel + m_x0;
        y = m_y0 - cy * kSnapBenchPixel;
    }
    double getPixelWidth() const override { return kSnapBenchPixel; }
    double getPixelHeight() const override { return kSnapBenchPixel; }
    double getReversePixelWidth() const override { return 1.0 / kSnapBenchPixel; }
    double getReversePixelHeight() const override { return 1.0 / kSnapBenchPixel; }

private:
    double m_x0;
    double m_y0;
};

// The geometries in lines must outlive tree, which holds bare pointers to them. cursors and
// clientCursors run in parallel: the same positions in map and in client coordinates.
struct SnapBenchScene {
    RealLines::TempDir folder;
    SnapBenchView* view = nullptr;
    DrawArea* area = nullptr;
    std::vector<Point> cursors;
    std::vector<Location> clientCursors;
    std::vector<GEOSGeometry*> lines;
    GEOSSTRtree* tree = nullptr;
    std::size_t vertices = 0;
};

// The pointer is set before the contours are read, so a failed read is remembered too and later
// calls return the same empty scene without trying again.
SnapBenchScene& snapBenchScene()
{
    static SnapBenchScene* scene = nullptr;
    if (scene)
        return *scene;
    scene = new SnapBenchScene();
    Context_Vel_Underground::getPropertyPoolManager()->setUsePool(true);
    const std::vector<Points> contours =
        RealLines::readParts(BenchContours::fromSrtm(RealLines::dataDir(), "srtm1", 20, 32632, scene->folder.path));
    if (contours.empty())
        return *scene;
    Geometries::Envelope all;
    for (const Points& line : contours)
        for (const Point& p : line)
            all.expandToInclude(Geometries::Envelope(p.getX(), p.getY(), p.getX(), p.getY()));
    // The top left corner of the data becomes the client origin, so contour points get client
    // coordinates of zero or more.
    scene->view = new SnapBenchView(all.getMinX(), all.getMaxY());
    scene->area = DrawArea::create(scene->view);
    scene->area->getCaptureTool()->setCaptureTypeAll();
    DrawLayer* layer = scene->area->getGraphicsList()->getActiveLayer();
    GEOSContextHandle_t h = BenchGeos::context();
    scene->tree = GEOSSTRtree_create_r(h, 10);
    for (const Points& line : contours) {
        // A line needs two points; shorter ones are left out of the layer and the tree alike,
        // which keeps both sides on the same data.
        if (line.size() < 2)
            continue;
        Geometries::GeoVectorT<Point> points;
        for (const Point& p : line)
            points.push_back(p);
        scene->vertices += line.size();
        DrawObject* object = DrawObjectFactory::createDrawLine();
        object->setGeometry(Geometries::GeometryFactory::createLineString(points), true);
        object->setTransformClientImpl(scene->view);
        layer->add(object, true, false);
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(line.size()), 2);
        for (std::size_t i = 0; i < line.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), line[i].getX(), line[i].getY());
        // The line string takes over the coordinate sequence, so seq must not be destroyed here.
        GEOSGeometry* g = GEOSGeom_createLineString_r(h, seq);
        scene->lines.push_back(g);
        // The first g supplies the envelope to index, the second is the item handed back by
        // queries. The tree owns neither.
        GEOSSTRtree_insert_r(h, scene->tree, g, g);
    }
    // One rebuild after all lines are added, still outside the timed loops.
    layer->rebuildRTree();
    // The fixed seed gives the same cursors from run to run.
    std::mt19937 random(358);
    std::vector<const Point*> vertices;
    for (const Points& line : contours)
        for (const Point& p : line)
            vertices.push_back(&p);
    std::uniform_int_distribution<std::size_t> pick(0, vertices.size() - 1);
    // Up to 10 m on each axis, a little more than the 8 m the window reaches: a shift of 9 m in x
    // leaves the chosen vertex outside the window, so misses can occur as well as hits.
    std::uniform_real_distribution<double> shift(-5 * kSnapBenchPixel, 5 * kSnapBenchPixel);
    for (int i = 0; i < kSnapBenchCursors; ++i) {
        const Point& v = *vertices[pick(random)];
        const Point c(v.getX() + shift(random), v.getY() + shift(random));
        scene->cursors.push_back(c);
        double cx = 0, cy = 0;
        scene->view->transMapToClient(c.getX(), c.getY(), cx, cy);
        scene->clientCursors.emplace_back(cx, cy);
    }
    // The tree packs itself on its first query.
    GEOSGeometry* probe = GEOSGeom_createPointFromXY_r(h, all.getMinX(), all.getMinY());
    // The hits are thrown away. Packing here keeps that cost out of the first timed query, and no
    // line may be inserted afterwards.
    GEOSSTRtree_query_r(h, scene->tree, probe, [](void*, void*) {}, nullptr);
    GEOSGeom_destroy_r(h, probe);
    return *scene;
}

// The scene is fetched before the loop, so its construction is not timed, whichever benchmark runs
// first.
void SnapBench_CaptureTool(benchmark::State& state)
{
    SnapBenchScene& scene = snapBenchScene();
    if (!scene.area) {
        state.SkipWithError("no contours (gdal_contour or the SRTM tile missing)");
        return;
    }
    CaptureTool* capture = scene.area->getCaptureTool();
    std::size_t captured = 0;
    for (auto _ : state) {
        // Reset on every pass, so the counter reports the hits of one pass rather than a total
        // that grows with the iterations.
        captured = 0;
        for (const Location& cursor : scene.clientCursors) {
            capture->setCaptureAttri(scene.area, cursor, nullptr, -1, 0, 0);
            captured += capture->getIsCaptured() ? 1 : 0;
        }
        benchmark::DoNotOptimize(captured);
    }
    state.counters["moves"] = kSnapBenchCursors;
    state.counters["captured"] = static_cast<double>(captured);
    state.counters["vertices"] = static_cast<double>(scene.vertices);
    // The inverted rate is time divided by moves, in seconds: a pass of 5 ms over 1,000 cursors
    // gives 0.000005.
    state.counters["per_move_us"] = benchmark::Counter(static_cast<double>(kSnapBenchCursors),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(SnapBench_CaptureTool)->Unit(benchmark::kMillisecond);

void SnapBench_GeosWindowNearest(benchmark::State& state)
{
    SnapBenchScene& scene = snapBenchScene();
    if (!scene.tree) {
        state.SkipWithError("no contours (gdal_contour or the SRTM tile missing)");
        return;
    }
    GEOSContextHandle_t h = BenchGeos::context();
    // 4 pixels of 2 m make 8 m to each side, a window 16 m wide.
    const double half = 4 * kSnapBenchPixel;
    std::vector<const GEOSGeometry*> found;
    double sum = 0;
    for (auto _ : state) {
        sum = 0;
        for (const Point& c : scene.cursors) {
            found.clear();
            GEOSGeometry* window = GEOSGeom_createRectangle_r(h, c.getX() - half, c.getY() - half, c.getX() + half,
                                                              c.getY() + half);
            // The tree compares envelopes only, so found can include a long contour whose box
            // meets the window while the line itself passes elsewhere. Such lines go through the
            // nearest point search too.
            GEOSSTRtree_query_r(
                h, scene.tree, window,
                [](void* item, void* data) {
                    // The C callback cannot capture, so the vector travels through the user data
                    // pointer.
                    static_cast<std::vector<const GEOSGeometry*>*>(data)->push_back(static_cast<const GEOSGeometry*>(item));
                },
                &found);
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, c.getX(), c.getY());
            for (const GEOSGeometry* line : found) {
                // The pair follows the argument order: index 0 lies on the cursor point, index 1
                // on the line. The sequence belongs to the caller, and a null result adds 0 to the
                // sum.
                GEOSCoordSequence* nearest = GEOSNearestPoints_r(h, point, line);
                double x = 0;
                if (nearest) {
                    GEOSCoordSeq_getX_r(h, nearest, 1, &x);
                    GEOSCoordSeq_destroy_r(h, nearest);
                }
                // Summing makes every result count towards an observed value, so the searches
                // cannot be optimised away. The sum has no geometric meaning.
                sum += x;
            }
            // Creating and freeing the two query geometries is part of the timed cost of a move.
            GEOSGeom_destroy_r(h, point);
            GEOSGeom_destroy_r(h, window);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["moves"] = kSnapBenchCursors;
    state.counters["per_move_us"] = benchmark::Counter(static_cast<double>(kSnapBenchCursors),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(SnapBench_GeosWindowNearest)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
