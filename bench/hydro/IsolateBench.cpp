// Isolated rivers on the Liechtenstein waterways tiled 1, 4, 16 and 100
// times (square grids of copies side by side; the Rhine, its riverbanks and
// the canals are the restrict layer) and on combs of 1k and 10k small stream
// trees above one restrict river, two in three of them within reach of it:
// IsolateRiver::process with the extension (search distance 50 m) beside a
// plain baseline in the same run: connected
// components by union-find over the arcs' end nodes and, for every dangling
// node of a component that reaches no restrict arc, the nearest restrict arc
// from a GEOS STRtree.

#include <HydroKernel/Isolate/IsolateRiver.h>

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

struct IsolateBenchRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, IsolateBenchRelease> IsolateBenchTopology;

struct IsolateBenchLine {
    std::vector<Point> points;
    int layer;
};

// The waterways in a side x side grid of copies.
std::vector<IsolateBenchLine> isolateBenchTiles(int side)
{
    return [side] {
        std::vector<IsolateBenchLine> out;
        Vel::KernelTest::ShapeLayerReader layer(Vel::KernelTest::sharedDataFolder("liechtenstein"), "waterways");
        if (!layer.isOpen())
            return out;
        std::vector<IsolateBenchLine> one;
        Vel::Geometries::Envelope extent;
        for (int i = 0; i < layer.count(); ++i) {
            const std::string kind = layer.text(i, "waterway");
            int id = -1;
            if (kind == "river" || kind == "riverbank" || kind == "canal")
                id = 1;
            else if (kind == "stream" || kind == "drain" || kind == "ditch")
                id = 0;
            if (id < 0)
                continue;
            for (const Vel::KernelTest::OwnedGeometry& g : layer.linesOf(i)) {
                const auto* line = static_cast<const Vel::Geometries::LineString*>(g.get());
                IsolateBenchLine copy{{line->begin(), line->end()}, id};
                for (const Point& p : copy.points)
                    extent.expandToInclude(p);
                one.push_back(copy);
            }
        }
        const double dx = extent.getWidth() + 1000;
        const double dy = extent.getMaxY() - extent.getMinY() + 1000;
        for (int row = 0; row < side; ++row)
            for (int col = 0; col < side; ++col)
                for (const IsolateBenchLine& line : one) {
                    IsolateBenchLine moved = line;
                    for (Point& p : moved.points)
                        p = Point(p.getX() + col * dx, p.getY() + row * dy);
                    out.push_back(moved);
                }
        return out;
    }();
}

// A restrict river along the x axis and `teeth` stream trees above it, a
// stem and one branch each; two teeth in three dangle within 50 m of the
// river, the others too far above it.
std::vector<IsolateBenchLine> isolateBenchComb(int teeth)
{
    std::vector<IsolateBenchLine> out;
    out.push_back({{Point(0, 0), Point(20.0 * teeth + 20, 0)}, 1});
    for (int i = 0; i < teeth; ++i) {
        const double x = 20.0 * i + 10;
        const double low = i % 3 == 2 ? 70 : 5 + (i % 4);
        const double lean = i % 5 == 0 ? 3 : 0;
        out.push_back({{Point(x + lean, low), Point(x, low + 40)}, 0});
        out.push_back({{Point(x, low + 40), Point(x + 6, low + 60)}, 0});
    }
    return out;
}

// Input kind 0: the waterways in a grid of side x side copies; kind 1: a
// comb of that many teeth. Made once per input.
const std::vector<IsolateBenchLine>& isolateBenchLines(int kind, int size)
{
    static std::map<std::pair<int, int>, std::vector<IsolateBenchLine> > inputs;
    auto found = inputs.find({kind, size});
    if (found == inputs.end())
        found = inputs.emplace(std::make_pair(kind, size), kind == 0 ? isolateBenchTiles(size) : isolateBenchComb(size))
                    .first;
    return found->second;
}

IsolateBenchTopology isolateBenchTopology(int kind, int size)
{
    IsolateBenchTopology topology(Topology::createTopology());
    int id = 0;
    for (const IsolateBenchLine& line : isolateBenchLines(kind, size)) {
        Vel::Geometries::GeoVectorT<Point> points;
        for (const Point& p : line.points)
            points.push_back(p);
        Vel::Geometries::LineString* geometry = Vel::Geometries::GeometryFactory::createLineString(points);
        topology->addGeometry(geometry, id++, line.layer, 0, -1);
        Vel::Geometries::GeometryFactory::destoryGeometry(geometry);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);
    return topology;
}

void IsolateProcess(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    if (isolateBenchLines(kind, size).empty()) {
        state.SkipWithError("no Liechtenstein waterways");
        return;
    }
    std::size_t listed = 0;
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        IsolateBenchTopology topology = isolateBenchTopology(kind, size);
        arcs = topology->getTopoArcsSize();
        Vel::HydroKernel::IsolateRiver isolate;
        isolate.setTopology(topology.get());
        isolate.addRestictLayerID(1);
        isolate.setModeStyle(0x01);
        isolate.setDistanceEpsilon(50);
        state.ResumeTiming();
        isolate.process();
        listed = isolate.getIsolateRiver().size();
        state.PauseTiming();
        topology.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kind == 0 ? "waterways x" + std::to_string(size * size) : "comb " + std::to_string(size));
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["listed"] = static_cast<double>(listed);
}

struct IsolateBenchFind {
    std::vector<std::size_t> parent;
    std::size_t find(std::size_t i)
    {
        while (parent[i] != i) {
            parent[i] = parent[parent[i]];
            i = parent[i];
        }
        return i;
    }
};

struct IsolateBenchQuery {
    GEOSContextHandle_t handle;
    const GEOSGeometry* point;
    double best;
    int found;
};

void IsolateBaseline(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int size = static_cast<int>(state.range(1));
    if (isolateBenchLines(kind, size).empty()) {
        state.SkipWithError("no Liechtenstein waterways");
        return;
    }
    IsolateBenchTopology topology = isolateBenchTopology(kind, size);
    GEOSContextHandle_t handle = GEOS_init_r();
    std::vector<TopoArc*> arcs;
    for (TopoArc* arc : topology->getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    std::vector<GEOSGeometry*> restrictLines;
    for (TopoArc* arc : arcs) {
        if (arc->getLayerID() != 1)
            continue;
        const Vel::Geometries::LineString* line = arc->getLineString();
        GEOSCoordSequence* seq = GEOSCoordSeq_create_r(handle, static_cast<unsigned>(line->getPointsCount()), 2);
        for (std::uint64_t k = 0; k < line->getPointsCount(); ++k)
            GEOSCoordSeq_setXY_r(handle, seq, static_cast<unsigned>(k), line->getPoint(k).getX(),
                                 line->getPoint(k).getY());
        restrictLines.push_back(GEOSGeom_createLineString_r(handle, seq));
    }
    std::size_t reached = 0;
    for (auto _ : state) {
        std::unordered_map<const TopoNode*, std::size_t> nodeIndex;
        auto indexOf = [&](const TopoNode* node) {
            return nodeIndex.emplace(node, nodeIndex.size()).first->second;
        };
        std::vector<std::pair<std::size_t, std::size_t> > ends;
        for (TopoArc* arc : arcs)
            ends.emplace_back(indexOf(arc->getStartNode()), indexOf(arc->getEndNode()));
        IsolateBenchFind sets;
        sets.parent.resize(nodeIndex.size());
        std::iota(sets.parent.begin(), sets.parent.end(), 0);
        for (const auto& e : ends)
            sets.parent[sets.find(e.first)] = sets.find(e.second);
        std::vector<char> reaches(nodeIndex.size(), 0);
        for (std::size_t a = 0; a < arcs.size(); ++a)
            if (arcs[a]->getLayerID() == 1)
                reaches[sets.find(ends[a].first)] = 1;
        GEOSSTRtree* tree = GEOSSTRtree_create_r(handle, 10);
        for (GEOSGeometry* line : restrictLines)
            GEOSSTRtree_insert_r(handle, tree, line, line);
        reached = 0;
        for (std::size_t a = 0; a < arcs.size(); ++a) {
            for (const TopoNode* node : {arcs[a]->getStartNode(), arcs[a]->getEndNode()}) {
                if (node->getArcSpokeSize() != 1 || reaches[sets.find(indexOf(node))])
                    continue;
                const Point& p = node->getPoint();
                GEOSGeometry* point = GEOSGeom_createPointFromXY_r(handle, p.getX(), p.getY());
                GEOSGeometry* window = GEOSGeom_createRectangle_r(handle, p.getX() - 50, p.getY() - 50,
                                                                  p.getX() + 50, p.getY() + 50);
                IsolateBenchQuery query{handle, point, 1e300, 0};
                GEOSSTRtree_query_r(
                    handle, tree, window,
                    [](void* item, void* data) {
                        IsolateBenchQuery* q = static_cast<IsolateBenchQuery*>(data);
                        double d = 0;
                        if (GEOSDistance_r(q->handle, static_cast<GEOSGeometry*>(item), q->point, &d) == 1 &&
                            d < q->best) {
                            q->best = d;
                            q->found = 1;
                        }
                    },
                    &query);
                reached += static_cast<std::size_t>(query.found);
                GEOSGeom_destroy_r(handle, window);
                GEOSGeom_destroy_r(handle, point);
            }
        }
        GEOSSTRtree_destroy_r(handle, tree);
    }
    for (GEOSGeometry* line : restrictLines)
        GEOSGeom_destroy_r(handle, line);
    GEOS_finish_r(handle);
    state.SetLabel(kind == 0 ? "waterways x" + std::to_string(size * size) : "comb " + std::to_string(size));
    state.counters["ends near"] = static_cast<double>(reached);
}

} // namespace

void isolateBenchArgs(benchmark::internal::Benchmark* b)
{
    for (int side : {1, 2, 4, 10})
        b->Args({0, side});
    for (int teeth : {1000, 10000})
        b->Args({1, teeth});
}

BENCHMARK(IsolateProcess)->Apply(isolateBenchArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(IsolateBaseline)->Apply(isolateBenchArgs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
