// Point cutting of 100k points (VEL_POINTCUT_POINTS sets another count) lying on or within 1e-9 of the arcs of the
// Liechtenstein roads and of a generated 100k-arc grid (split tolerance
// 1e-8), beside GEOS finding the same cut positions in the same run: an
// STRtree of the arcs queried with each point's square, GEOSProject and
// GEOSInterpolate on the candidates, a cut counted where the position lies
// within the square and away from the arc's ends. The "cut_arcs" counters
// of the two should agree: the cuts made (nodes put on arcs) by the cutter,
// the (point, arc) pairs cut by GEOS.
//
// A cut that changes no face is made in place (the arc replaced by its
// pieces in the lists, the index, the spokes and the rings); the others
// (closed arcs, cuts meeting another arc or node) remove the arc and
// insert its pieces through the topology's general updates. The "in_place"
// counter gives the cuts made in place. Set VEL_POINTCUT_POINTS for a
// shorter run.

#include <RefineKernel/PointCut/PointCutTopoArc.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include "support/ShapeLayerReader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::Point;

// 100k points; VEL_POINTCUT_POINTS sets another count for a shorter run.
std::size_t pointCount()
{
    const char* text = std::getenv("VEL_POINTCUT_POINTS");
    const long long count = text != nullptr ? std::atoll(text) : 0;
    return count > 0 ? static_cast<std::size_t>(count) : 100000;
}
const double kTolerance = 1e-8;

struct Data {
    std::unique_ptr<Topology> (*build)();
    std::vector<std::vector<Point> > lines; // the arcs of a fresh build
    std::vector<Point> points;
};

std::unique_ptr<Topology> buildRoads()
{
    Vel::KernelTest::ShapeLayerReader layer(Vel::KernelTest::sharedDataFolder("liechtenstein/roads"));
    if (!layer.isOpen())
        return nullptr;
    std::unique_ptr<Topology> topology(new Topology());
    for (int i = 0; i < layer.count(); ++i)
        for (const Vel::KernelTest::OwnedGeometry& g : layer.linesOf(i))
            topology->addGeometry(g.get(), i, 1, 0, -1);
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsAll);
    return topology;
}

// 224 x 224 cells: 100,800 arcs, two vertices each, no pseudo nodes inside.
std::unique_ptr<Topology> buildGrid()
{
    const int n = 224;
    std::unique_ptr<Topology> topology(new Topology());
    int id = 0;
    auto add = [&](double x0, double y0, double x1, double y1) {
        Vel::Geometries::GeoVectorT<Point> points;
        points.push_back(Point(x0, y0));
        points.push_back(Point(x1, y1));
        topology->addLineString(GeometryFactory::createLineString(points), true, ++id, 1, 0, -1);
    };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i < n; ++i) {
            add(i * 10.0, j * 10.0, i * 10.0 + 10, j * 10.0);
            add(j * 10.0, i * 10.0, j * 10.0, i * 10.0 + 10);
        }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsAll);
    return topology;
}

// Points on the interiors of random segments of the arcs, every other one
// moved 1e-9 off; a seeded generator, the same points every run.
Data makeData(std::unique_ptr<Topology> (*build)())
{
    Data data;
    data.build = build;
    std::unique_ptr<Topology> topology = build();
    if (!topology)
        return data;
    for (TopoArc* arc : topology->getTopoArcs()) {
        std::vector<Point> line;
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            line.push_back(arc->getPoint(i));
        data.lines.push_back(line);
    }
    std::uint64_t seed = 20261217;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    };
    // Points well inside their segments: every point makes exactly one cut
    // (an arc cut before is cut again on the piece the point lies on).
    const std::size_t wanted = pointCount();
    while (data.points.size() < wanted) {
        const std::size_t a = next() % data.lines.size();
        const std::vector<Point>& line = data.lines[a];
        const std::size_t s = next() % (line.size() - 1);
        const double t = 0.25 + 0.5 * static_cast<double>(next() % 1000000) / 1000000.0;
        const Point& p = line[s];
        const Point& q = line[s + 1];
        const double off = data.points.size() % 2 == 0 ? 0.0 : 1e-9;
        data.points.push_back(Point(p.getX() + (q.getX() - p.getX()) * t, p.getY() + (q.getY() - p.getY()) * t + off));
    }
    return data;
}

const Data& roads()
{
    static const Data data = makeData(buildRoads);
    return data;
}

const Data& grid()
{
    static const Data data = makeData(buildGrid);
    return data;
}

// FNV-1a over the topology after the cut and the record: every arc in list
// order (vertices, end nodes, faces by list position, identifiers), every
// node (point, spokes by list position), every face (its ring by list
// position), and the record's arcs by vertices. Equal digests mean the same
// arcs, nodes and faces in the same order.
struct Digest {
    std::uint64_t value = 1469598103934665603ULL;
    void add(std::uint64_t word)
    {
        for (int i = 0; i < 8; ++i) {
            value ^= (word >> (8 * i)) & 0xff;
            value *= 1099511628211ULL;
        }
    }
    void add(double number)
    {
        std::uint64_t word = 0;
        std::memcpy(&word, &number, sizeof word);
        add(word);
    }
    void add(const Point& p)
    {
        add(p.getX());
        add(p.getY());
    }
};

std::uint64_t digestOf(Topology& topology, const Vel::Algorithm::TopoUpdateInfo& info)
{
    std::unordered_map<const void*, std::uint64_t> position;
    std::uint64_t n = 0;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            position[arc] = ++n;
    n = 0;
    for (Vel::Algorithm::TopoNode* node : topology.getTopoNodes())
        if (node != nullptr)
            position[node] = ++n;
    n = 0;
    for (Vel::Algorithm::NetPolygon* polygon : topology.getNetPolygons())
        if (polygon != nullptr)
            position[polygon] = ++n;
    auto at = [&position](const void* entity) {
        const auto found = position.find(entity);
        return found == position.end() ? std::uint64_t(0) : found->second;
    };
    Digest digest;
    for (TopoArc* arc : topology.getTopoArcs()) {
        if (arc == nullptr)
            continue;
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            digest.add(arc->getPoint(i));
        digest.add(at(arc->getStartNode()));
        digest.add(at(arc->getEndNode()));
        digest.add(at(arc->getLeftPolygon()));
        digest.add(at(arc->getRightPolygon()));
        digest.add(static_cast<std::uint64_t>(arc->getID()));
        digest.add(static_cast<std::uint64_t>(arc->getLayerID()));
    }
    for (Vel::Algorithm::TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr)
            continue;
        digest.add(node->getPoint());
        for (TopoArc* spoke : node->getArcSpokes())
            digest.add(at(spoke));
    }
    for (Vel::Algorithm::NetPolygon* polygon : topology.getNetPolygons()) {
        if (polygon == nullptr)
            continue;
        for (TopoArc* arc : polygon->getTopoArcs())
            digest.add(at(arc));
        digest.add(std::uint64_t(0));
    }
    digest.add(static_cast<std::uint64_t>(info.addedArcs->size()));
    for (TopoArc* arc : *info.addedArcs)
        digest.add(at(arc));
    digest.add(static_cast<std::uint64_t>(info.removedArcs->size()));
    return digest.value;
}

void runCutter(benchmark::State& state, const Data& data, const char* name)
{
    if (data.points.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t cut = 0;
    std::size_t inPlace = 0;
    std::uint64_t hash = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Topology> topology = data.build();
        Vel::RefineKernel::PointCutTopoArc cutter;
        cutter.setTopology(topology.get());
        cutter.setSplitTolerance(kTolerance);
        for (const Point& p : data.points)
            cutter.addPoint(const_cast<Point*>(&p), false);
        state.ResumeTiming();
        cutter.dealPtCut();
        Vel::Algorithm::TopoUpdateInfo info;
        cutter.getTopoUpdateInfo(info);
        cut = cutter.getCutCount();
        inPlace = cutter.getCutsInPlace();
        topology->updateArcPostProcess(info);
        state.PauseTiming();
        hash = digestOf(*topology, info);
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(data.points.size());
    state.counters["cut_arcs"] = static_cast<double>(cut);
    state.counters["in_place"] = static_cast<double>(inPlace);
    std::fprintf(stderr, "%s digest %016llx\n", name, static_cast<unsigned long long>(hash));
}

void runGeos(benchmark::State& state, const Data& data)
{
    if (data.points.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> lines;
    for (const std::vector<Point>& line : data.lines) {
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(line.size()), 2);
        for (std::size_t i = 0; i < line.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, static_cast<unsigned>(i), line[i].getX(), line[i].getY());
        lines.push_back(GEOSGeom_createLineString_r(h, seq));
    }
    std::size_t cut = 0;
    for (auto _ : state) {
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (GEOSGeometry* line : lines)
            GEOSSTRtree_insert_r(h, tree, line, line);
        cut = 0;
        struct Query {
            GEOSContextHandle_t h;
            const GEOSGeometry* point;
            double x, y;
            std::size_t* cut;
        };
        for (const Point& p : data.points) {
            const double x = p.getX();
            const double y = p.getY();
            GEOSGeometry* square = GEOSGeom_createRectangle_r(h, x - kTolerance, y - kTolerance, x + kTolerance,
                                                              y + kTolerance);
            GEOSGeometry* point = GEOSGeom_createPointFromXY_r(h, x, y);
            Query query{h, point, x, y, &cut};
            GEOSSTRtree_query_r(
                h, tree, square,
                [](void* item, void* userdata) {
                    Query* q = static_cast<Query*>(userdata);
                    const GEOSGeometry* line = static_cast<const GEOSGeometry*>(item);
                    const double along = GEOSProject_r(q->h, line, q->point);
                    double length = 0;
                    GEOSLength_r(q->h, line, &length);
                    GEOSGeometry* at = GEOSInterpolate_r(q->h, line, along);
                    double px = 0;
                    double py = 0;
                    GEOSGeomGetX_r(q->h, at, &px);
                    GEOSGeomGetY_r(q->h, at, &py);
                    GEOSGeom_destroy_r(q->h, at);
                    // Within the square, and not at the arc's ends.
                    if (std::fabs(px - q->x) <= kTolerance && std::fabs(py - q->y) <= kTolerance &&
                        along > kTolerance && along < length - kTolerance)
                        ++*q->cut;
                },
                &query);
            GEOSGeom_destroy_r(h, point);
            GEOSGeom_destroy_r(h, square);
        }
        GEOSSTRtree_destroy_r(h, tree);
    }
    for (GEOSGeometry* line : lines)
        GEOSGeom_destroy_r(h, line);
    GEOS_finish_r(h);
    state.counters["points"] = static_cast<double>(data.points.size());
    state.counters["cut_arcs"] = static_cast<double>(cut);
}

void BM_PointCut_Roads(benchmark::State& state) { runCutter(state, roads(), "roads"); }
void BM_Geos_Roads(benchmark::State& state) { runGeos(state, roads()); }
void BM_PointCut_Grid(benchmark::State& state) { runCutter(state, grid(), "grid"); }
void BM_Geos_Grid(benchmark::State& state) { runGeos(state, grid()); }

BENCHMARK(BM_PointCut_Roads)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geos_Roads)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PointCut_Grid)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Geos_Grid)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
