// The self-position and narrow-arc processors beside GEOS on the same arcs
// in the same run.
//
// Self positions (TopoArcSelfProcessor::dealProcessUnits, epsilon 0.5 m):
//  - the Liechtenstein land use tiled 4 x 4;
//  - 100,489 generated rings (a 20 m square on a 30 m grid, jittered, with a
//    notch 0.4 m wide and 8 m deep cut in from its top);
//  peer: every ring snapped onto itself (GEOSSnap at epsilon), then the
//  snapped rings noded (GEOSNode).
//
// Narrow arcs (TopoArcNarrowProcessor: processDoubtablePos and
// dealProcessUnits, epsilon 0.3 m): the Liechtenstein roads tiled 4 x 4,
// every tenth road copied 0.2 m beside itself as a second feature; peer:
// the pairs of arcs whose ends coincide within epsilon (start with start
// and end with end, or crossed) found through a GEOS STRtree, the second of
// a pair within 10 epsilon (GEOSHausdorffDistance) dropped, and the arcs
// left noded (GEOSNode).
//
// Both sides start from the arcs of the same fresh build. Counters:
// "positions" or "pairs" of our first detection, "passes" of the self run,
// "left": what a fresh detection of ours still finds in the result (for
// GEOS, in a topology built from its noded lines). Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N to
// alternate ours and the peer; each repetition times one run on a fresh
// topology.

#include <RefineKernel/ArcSnap/TopoArcNarrowProcessor.h>
#include <RefineKernel/ArcSnap/TopoArcSelfProcessor.h>

#include "../common/RoadTopology.h"
#include "../common/TiledPolygons.h"
#include "ArcSnapGeosSteps.h"
#include "ArcSnap/ShiftedLines.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace {

using BenchRoads::Path;
using BenchRoads::TopologyPtr;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;
using Vel::RefineKernel::TopoArcNarrowProcessor;
using Vel::RefineKernel::TopoArcSelfProcessor;

const double kSelfEpsilon = 0.5;
const double kNarrowEpsilon = 0.3;

struct Feature {
    Path points;
    int id;
};

struct Data {
    std::vector<Feature> features;
    // The arcs of a fresh build, with their feature ids: what both sides
    // start from.
    std::vector<Feature> arcs;
};

TopologyPtr buildOf(const std::vector<Feature>& features)
{
    TopologyPtr topology(Topology::createTopology());
    for (const Feature& feature : features) {
        Vel::Geometries::GeoVectorT<Point> points;
        for (const Point& p : feature.points)
            points.push_back(p);
        topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true, feature.id, 0, 0,
                                -1);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs);
    return topology;
}

void finish(Data& data)
{
    TopologyPtr topology = buildOf(data.features);
    for (const TopoArc* arc : topology->getTopoArcs()) {
        Feature feature;
        feature.id = arc->getID();
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            feature.points.push_back(arc->getPoint(i));
        data.arcs.push_back(feature);
    }
}

// ---- Data -----------------------------------------------------------------------------------

Data makeLandUse()
{
    Data data;
    Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    if (!reader.isOpen())
        return data;
    std::vector<Vel::KernelTest::OwnedPolygon> polygons;
    for (auto& polygon : reader.polygons())
        polygons.push_back(std::move(polygon.second));
    int id = 0;
    for (const Vel::KernelTest::OwnedPolygon& polygon : BenchTiles::grid(polygons, 4)) {
        auto ring = [&](const Vel::Geometries::LinearRing* r) {
            data.features.push_back({Path(r->getPoints().begin(), r->getPoints().end()), id});
        };
        ring(polygon->getExteriorRing());
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
            ring(polygon->getInteriorRing(h));
        ++id;
    }
    finish(data);
    return data;
}

Data makeNotchedRings()
{
    Data data;
    const int side = 317;
    std::mt19937 random(163);
    std::uniform_real_distribution<double> jitter(-1.0, 1.0);
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double x = 30.0 * i, y = 30.0 * j;
            Path ring = {Point(x + jitter(random), y + jitter(random)),
                         Point(x + 20 + jitter(random), y + jitter(random)),
                         Point(x + 20 + jitter(random), y + 20 + jitter(random)),
                         Point(x + 10.2, y + 20),
                         Point(x + 10.2, y + 12),
                         Point(x + 9.8, y + 12),
                         Point(x + 9.8, y + 20),
                         Point(x + jitter(random), y + 20 + jitter(random))};
            ring.push_back(ring.front());
            data.features.push_back({ring, j * side + i});
        }
    finish(data);
    return data;
}

Data makeRoadsWithCopies()
{
    Data data;
    const std::vector<Path> roads = BenchRoads::tiledRoads(4);
    const int count = static_cast<int>(roads.size());
    for (int i = 0; i < count; ++i) {
        data.features.push_back({roads[i], i});
        if (i % 10 == 0)
            data.features.push_back({Vel::RefineKernel::ArcSnapTest::lineBeside(roads[i], 0.2), count + i});
    }
    finish(data);
    return data;
}

const Data& dataOf(int which)
{
    static const Data landUse = makeLandUse();
    static const Data rings = makeNotchedRings();
    static const Data roads = makeRoadsWithCopies();
    return which == 0 ? landUse : which == 1 ? rings : roads;
}

std::size_t selfPositionsIn(Topology& topology)
{
    TopoArcSelfProcessor processor;
    processor.setTopology(&topology);
    processor.setDistanceEpsilon(kSelfEpsilon);
    processor.processDoubtablePos();
    return processor.getIntersectionInfos().size();
}

std::size_t narrowPairsIn(Topology& topology)
{
    TopoArcNarrowProcessor processor;
    processor.setTopology(&topology);
    processor.setDistanceEpsilon(kNarrowEpsilon);
    processor.processDoubtablePos();
    return processor.getNarrowArcPairs().size();
}

// ---- Ours -----------------------------------------------------------------------------------

void BM_Self(benchmark::State& state)
{
    const Data& data = dataOf(static_cast<int>(state.range(0)));
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t positions = 0, left = 0;
    int passes = 0;
    bool ended = true;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildOf(data.arcs);
        TopoArcSelfProcessor processor;
        processor.setTopology(topology.get());
        processor.setDistanceEpsilon(kSelfEpsilon);
        positions = selfPositionsIn(*topology);
        state.ResumeTiming();
        ended = processor.dealProcessUnits();
        state.PauseTiming();
        passes = processor.getPassCount();
        left = selfPositionsIn(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    if (!ended)
        state.SkipWithError("the run stopped at a bound");
    state.counters["arcs"] = static_cast<double>(data.arcs.size());
    state.counters["positions"] = static_cast<double>(positions);
    state.counters["passes"] = passes;
    state.counters["left"] = static_cast<double>(left);
}

void BM_Narrow(benchmark::State& state)
{
    const Data& data = dataOf(2);
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t pairs = 0, left = 0, arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildOf(data.arcs);
        TopoArcNarrowProcessor processor;
        processor.setTopology(topology.get());
        processor.setDistanceEpsilon(kNarrowEpsilon);
        state.ResumeTiming();
        processor.processDoubtablePos();
        pairs = processor.getNarrowArcPairs().size();
        processor.dealProcessUnits();
        state.PauseTiming();
        arcs = topology->getTopoArcsSize();
        left = narrowPairsIn(*topology);
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcs"] = static_cast<double>(data.arcs.size());
    state.counters["pairs"] = static_cast<double>(pairs);
    state.counters["arcsAfter"] = static_cast<double>(arcs);
    state.counters["left"] = static_cast<double>(left);
}

// ---- GEOS -----------------------------------------------------------------------------------

// The noded lines, each a feature of its own (GEOS keeps no feature ids):
// a fresh detection counts what each line still has near itself.
std::vector<Feature> geosNodedLines(GEOSContextHandle_t h, const GEOSGeometry* result)
{
    std::vector<Feature> out;
    for (const Path& path : ArcSnapBenchGeos::lines(h, result))
        out.push_back({path, static_cast<int>(out.size())});
    return out;
}

// A context whose notices and errors go nowhere.
GEOSContextHandle_t geosQuietContext()
{
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, ArcSnapBenchGeos::quiet);
    GEOSContext_setErrorHandler_r(h, ArcSnapBenchGeos::quiet);
    return h;
}

void BM_GeosSelf(benchmark::State& state)
{
    const Data& data = dataOf(static_cast<int>(state.range(0)));
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = geosQuietContext();
    std::vector<Feature> noded;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        // The rings of the features, as the data has them.
        std::vector<GEOSGeometry*> lines;
        for (const Feature& feature : data.features)
            lines.push_back(ArcSnapBenchGeos::line(h, feature.points));
        state.ResumeTiming();
        std::vector<GEOSGeometry*> snapped;
        snapped.reserve(lines.size());
        for (GEOSGeometry* line : lines) {
            GEOSGeometry* moved = GEOSSnap_r(h, line, line, kSelfEpsilon);
            snapped.push_back(moved != nullptr ? moved : GEOSGeom_clone_r(h, line));
        }
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, snapped.data(),
                                                        static_cast<unsigned>(snapped.size()));
        GEOSGeometry* result = GEOSNode_r(h, all);
        failed = result == nullptr;
        state.PauseTiming();
        noded = geosNodedLines(h, result);
        GEOSGeom_destroy_r(h, result);
        GEOSGeom_destroy_r(h, all);
        for (GEOSGeometry* line : lines)
            GEOSGeom_destroy_r(h, line);
        state.ResumeTiming();
    }
    GEOS_finish_r(h);
    if (failed) {
        state.SetLabel("GEOSNode failed");
        return;
    }
    TopologyPtr topology = buildOf(noded);
    state.counters["nodedLines"] = static_cast<double>(noded.size());
    state.counters["left"] = static_cast<double>(selfPositionsIn(*topology));
}

bool geosEndsMeet(const Path& a, const Path& b, double epsilon)
{
    auto near = [epsilon](const Point& p, const Point& q) {
        return std::fabs(p.getX() - q.getX()) <= epsilon && std::fabs(p.getY() - q.getY()) <= epsilon;
    };
    return (near(a.front(), b.front()) && near(a.back(), b.back())) ||
        (near(a.front(), b.back()) && near(a.back(), b.front()));
}

void BM_GeosNarrow(benchmark::State& state)
{
    const Data& data = dataOf(2);
    if (data.arcs.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = geosQuietContext();
    std::vector<Feature> noded;
    std::size_t dropped = 0;
    bool failed = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<GEOSGeometry*> lines;
        for (const Feature& arc : data.arcs)
            lines.push_back(ArcSnapBenchGeos::line(h, arc.points));
        state.ResumeTiming();
        GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
        for (std::size_t i = 0; i < lines.size(); ++i)
            GEOSSTRtree_insert_r(h, tree, lines[i], reinterpret_cast<void*>(i));
        std::vector<bool> gone(lines.size(), false);
        ArcSnapBenchGeos::Hits hits;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (gone[i])
                continue;
            hits.found.clear();
            GEOSSTRtree_query_r(h, tree, lines[i], ArcSnapBenchGeos::collect, &hits);
            for (std::size_t j : hits.found) {
                if (j <= i || gone[j] || !geosEndsMeet(data.arcs[i].points, data.arcs[j].points, kNarrowEpsilon))
                    continue;
                double distance = 0.0;
                if (GEOSHausdorffDistance_r(h, lines[i], lines[j], &distance) == 1 &&
                    distance <= 10.0 * kNarrowEpsilon)
                    gone[j] = true;
            }
        }
        GEOSSTRtree_destroy_r(h, tree);
        std::vector<GEOSGeometry*> kept;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (gone[i])
                GEOSGeom_destroy_r(h, lines[i]);
            else
                kept.push_back(lines[i]);
        }
        dropped = lines.size() - kept.size();
        GEOSGeometry* all =
            GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, kept.data(), static_cast<unsigned>(kept.size()));
        GEOSGeometry* result = GEOSNode_r(h, all);
        failed = result == nullptr;
        state.PauseTiming();
        noded = geosNodedLines(h, result);
        GEOSGeom_destroy_r(h, result);
        GEOSGeom_destroy_r(h, all);
        state.ResumeTiming();
    }
    GEOS_finish_r(h);
    state.counters["dropped"] = static_cast<double>(dropped);
    if (failed) {
        state.SetLabel("GEOSNode failed");
        return;
    }
    TopologyPtr topology = buildOf(noded);
    state.counters["nodedLines"] = static_cast<double>(noded.size());
    state.counters["left"] = static_cast<double>(narrowPairsIn(*topology));
}

// Data of the self benchmarks: 0 the land use, 1 the notched rings.
BENCHMARK(BM_Self)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosSelf)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Narrow)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosNarrow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
