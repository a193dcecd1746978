// The road-topology helpers, with topology building kept out of the timed
// region:
//  - NodeFitting/n and LongArcExtend/n: node fitting at 2 m and dangle
//    extension at 5 m on the Liechtenstein roads tiled n x n (2,751 lines a
//    tile; 275,100 at n = 10); GeosNodeRoads/n: GEOSNode_r of the same lines,
//    the reference for one pass over the network.
//  - RemoveMask7/k, RemoveBroken/k, RemoveTree/k, RemoveMainByArea/k: the
//    removal passes on a jittered street grid of about k arcs (100 m blocks,
//    corners moved up to 10 m, two short spurs side by side into one block
//    in ten);
//    GeosNodeGrid/k the reference on the same lines.
//  - RemoveParallel/k: the near-parallel stroke pass on the same kind of
//    grid with, on one street in five, a duplicate 3 m beside it over four
//    blocks; GeosNodeParallelGrid/k the reference on the same lines.
//  - SplitLandUse/n: SplitPolygonByTopo of the land-use polygons tiled n x n
//    (180 a tile; 11,520 at n = 8) by the road lines meeting each;
//    GeosSplitLandUse/n: GEOSNode_r of each polygon's rings with the same
//    lines, GEOSPolygonize_r, and the faces whose point on surface lies in
//    the polygon. The "area" counters of both should agree.

#include <ArcCalc/TopoHelper.h>

#include "support/ShapeLayerReader.h"

#include "../common/GeosPolygon.h"
#include "../common/RoadTopology.h"

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <map>
#include <random>
#include <vector>

namespace {

using BenchRoads::buildTopology;
using BenchRoads::Path;
using BenchRoads::tiledRoads;
using BenchRoads::TopologyPtr;
using Vel::ArcCalc::TopoHelper;
using Vel::Geometries::Point;

void runOnRoads(benchmark::State& state, const std::vector<Path>& lines, bool extend)
{
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildTopology(lines, true);
        state.ResumeTiming();
        if (extend)
            TopoHelper::LongArcExtend(topology.get(), 5, Vel::Algorithm::AlgorithmVectorT<int>());
        else
            TopoHelper::TopoArcNodeFitting(topology.get(), 2);
        state.PauseTiming();
        state.counters["arcs"] = static_cast<double>(BenchRoads::liveArcs(*topology));
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines.size());
}

void BM_NodeFitting(benchmark::State& state)
{
    runOnRoads(state, tiledRoads(static_cast<int>(state.range(0))), false);
}
BENCHMARK(BM_NodeFitting)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LongArcExtend(benchmark::State& state)
{
    runOnRoads(state, tiledRoads(static_cast<int>(state.range(0))), true);
}
BENCHMARK(BM_LongArcExtend)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosNodeRoads(benchmark::State& state)
{
    const std::vector<Path> lines = tiledRoads(static_cast<int>(state.range(0)));
    BenchRoads::runGeosNode(state, lines);
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_GeosNodeRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// A street grid of about `arcs` block edges with jittered corners and a
// short spur into one block in ten, from a fixed seed.
std::vector<Path> streetGrid(int arcs)
{
    const int side = static_cast<int>(std::sqrt(arcs / 2.0)) + 1;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> jitter(-10, 10);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<Point> corners;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i)
            corners.emplace_back(100.0 * i + jitter(random), 100.0 * j + jitter(random));
    auto at = [&](int i, int j) { return corners[static_cast<std::size_t>(j) * (side + 1) + i]; };
    std::vector<Path> out;
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            if (i < side)
                out.push_back({at(i, j), at(i + 1, j)});
            if (j < side)
                out.push_back({at(i, j), at(i, j + 1)});
            if (i < side && j < side && unit(random) < 0.1) {
                const Point c = at(i, j);
                const double length = 5 + 10 * unit(random);
                out.push_back({c, Point(c.getX() + length * 0.7, c.getY() + length * 0.7)});
                out.push_back({c, Point(c.getX() + length * 0.6, c.getY() + length * 0.8)});
            }
        }
    return out;
}

enum Pass { Mask7, Broken, Tree, MainByArea };

void runPass(benchmark::State& state, Pass pass)
{
    const std::vector<Path> lines = streetGrid(static_cast<int>(state.range(0)));
    int deleted = 0;
    double remaining = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildTopology(lines, true);
        state.ResumeTiming();
        switch (pass) {
        case Mask7:
            deleted = TopoHelper::RemoveTopoArc(topology.get(), 7, 20, true);
            break;
        case Broken:
            deleted = TopoHelper::RemoveTopoArc_Broken(topology.get(), 20, true);
            break;
        case Tree:
            deleted = TopoHelper::RemoveTreeArc(topology.get(), 20, 20, true);
            break;
        case MainByArea:
            deleted = TopoHelper::RemoveTopoArc_Main_ByNetPolygonArea(topology.get(), 8200, 0.1, false, true);
            break;
        }
        state.PauseTiming();
        remaining = 0;
        for (const Vel::Algorithm::TopoArc* arc : topology->getTopoArcs())
            remaining += arc->getLineString() != nullptr ? arc->getLineString()->getLength() : 0;
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["deleted"] = deleted;
    // Total length left: the same figure before and after a change of the
    // pass's speed shows the same arcs went.
    state.counters["remaining_km"] = remaining / 1000;
}

void BM_RemoveMask7(benchmark::State& state) { runPass(state, Mask7); }
BENCHMARK(BM_RemoveMask7)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_RemoveTree(benchmark::State& state) { runPass(state, Tree); }
BENCHMARK(BM_RemoveTree)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_RemoveBroken(benchmark::State& state) { runPass(state, Broken); }
BENCHMARK(BM_RemoveBroken)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_RemoveMainByArea(benchmark::State& state) { runPass(state, MainByArea); }
BENCHMARK(BM_RemoveMainByArea)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosNodeGrid(benchmark::State& state)
{
    const std::vector<Path> lines = streetGrid(static_cast<int>(state.range(0)));
    BenchRoads::runGeosNode(state, lines);
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_GeosNodeGrid)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The street grid of about `arcs` edges with, on one horizontal street in
// five, a second line 3 m above it over four blocks (its vertices moved by
// up to 0.5 m), so that side-by-side strokes meet the parallel pass.
std::vector<Path> parallelGrid(int arcs)
{
    std::vector<Path> out = streetGrid(arcs);
    const int side = static_cast<int>(std::sqrt(arcs / 2.0)) + 1;
    // The horizontal block edges by corner: the only lines over 50 m wide.
    std::map<std::pair<int, int>, Path> horizontal;
    for (const Path& path : out)
        if (std::fabs(path.back().getX() - path.front().getX()) > 50)
            horizontal[{static_cast<int>(std::lround(path.front().getX() / 100)),
                        static_cast<int>(std::lround(path.front().getY() / 100))}] = path;
    std::mt19937 random(23);
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    std::uniform_int_distribution<int> first(0, side - 4);
    for (int j = 2; j <= side; j += 5) {
        const int i0 = first(random);
        Path twin;
        for (int i = i0; i < i0 + 4; ++i) {
            const Path& edge = horizontal[{i, j}];
            if (twin.empty())
                twin.emplace_back(edge.front().getX() + jitter(random), edge.front().getY() + 3 + jitter(random));
            twin.emplace_back(edge.back().getX() + jitter(random), edge.back().getY() + 3 + jitter(random));
        }
        out.push_back(twin);
    }
    return out;
}

void BM_RemoveParallel(benchmark::State& state)
{
    const std::vector<Path> lines = parallelGrid(static_cast<int>(state.range(0)));
    Vel::Algorithm::AlgorithmVectorT<int> layers;
    layers.push_back(0);
    std::size_t before = 0;
    std::size_t after = 0;
    double remaining = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr topology = buildTopology(lines, true);
        before = BenchRoads::liveArcs(*topology);
        state.ResumeTiming();
        TopoHelper::RemoveParallelLine(topology.get(), 0.2, 0.8, 5, layers);
        state.PauseTiming();
        after = BenchRoads::liveArcs(*topology);
        remaining = 0;
        for (const Vel::Algorithm::TopoArc* arc : topology->getTopoArcs())
            remaining += arc != nullptr && arc->getLineString() != nullptr ? arc->getLineString()->getLength() : 0;
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["arcs"] = static_cast<double>(before);
    state.counters["arcsLeft"] = static_cast<double>(after);
    // Total length left: the same figure before and after a change of the
    // pass's speed shows the same strokes went.
    state.counters["remaining_km"] = remaining / 1000;
}
BENCHMARK(BM_RemoveParallel)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosNodeParallelGrid(benchmark::State& state)
{
    const std::vector<Path> lines = parallelGrid(static_cast<int>(state.range(0)));
    BenchRoads::runGeosNode(state, lines);
    state.counters["lines"] = static_cast<double>(lines.size());
}
BENCHMARK(BM_GeosNodeParallelGrid)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- Land-use split ---------------------------------------------------------

struct SplitInput {
    std::vector<Vel::KernelTest::OwnedPolygon> polygons;
    std::vector<std::vector<Vel::KernelTest::OwnedGeometry> > splitters;
};

// The land-use polygons and, for each, the road lines whose envelope meets
// it, tiled side x side with the roads' tiling offsets.
const SplitInput& splitInput(int side)
{
    static std::map<int, SplitInput> made;
    auto found = made.find(side);
    if (found != made.end())
        return found->second;
    SplitInput& input = made[side];
    Vel::KernelTest::ShapeLayerReader roadsReader(Vel::KernelTest::sharedDataFolder("liechtenstein"), "roads");
    Vel::KernelTest::ShapeLayerReader landReader(Vel::KernelTest::sharedDataFolder("liechtenstein"), "landuse");
    const auto roads = roadsReader.lines();
    const auto land = landReader.polygons();
    Vel::Geometries::Envelope extent;
    for (const auto& road : roads)
        extent.expandToInclude(road->getEnvelope());
    std::vector<std::vector<const Vel::Geometries::Geometry*> > near(land.size());
    for (std::size_t k = 0; k < land.size(); ++k) {
        const Vel::Geometries::Envelope box = land[k].second->getEnvelope();
        for (const auto& road : roads)
            if (road->getEnvelope().intersect(box))
                near[k].push_back(road.get());
    }
    auto shifted = [](const Vel::Geometries::Geometry* g, double dx, double dy) {
        Vel::Geometries::Geometry* copy = g->clone();
        auto move = [&](Vel::Geometries::LineString* line) {
            for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
                line->getPoint(i) = Point(line->getPoint(i).getX() + dx, line->getPoint(i).getY() + dy);
        };
        if (copy->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
            auto* polygon = static_cast<Vel::Geometries::Polygon*>(copy);
            move(polygon->getExteriorRing());
            for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
                move(polygon->getInteriorRing(h));
        } else {
            move(static_cast<Vel::Geometries::LineString*>(copy));
        }
        return copy;
    };
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const double dx = i * extent.getWidth() * 1.1;
            const double dy = j * extent.getHeight() * 1.1;
            for (std::size_t k = 0; k < land.size(); ++k) {
                input.polygons.emplace_back(
                    static_cast<Vel::Geometries::Polygon*>(shifted(land[k].second.get(), dx, dy)));
                input.splitters.emplace_back();
                for (const auto* road : near[k])
                    input.splitters.back().emplace_back(shifted(road, dx, dy));
            }
        }
    return input;
}

double memberArea(const Vel::Geometries::Geometry* g)
{
    if (g == nullptr)
        return 0;
    if (g->getGeometryType() == Vel::Geometries::GeometryType_Polygon)
        return static_cast<const Vel::Geometries::Polygon*>(g)->getAera();
    double area = 0;
    for (const auto* member : *static_cast<const Vel::Geometries::GeometryCollection*>(g))
        area += static_cast<const Vel::Geometries::Polygon*>(member)->getAera();
    return area;
}

void BM_SplitLandUse(benchmark::State& state)
{
    const SplitInput& input = splitInput(static_cast<int>(state.range(0)));
    double area = 0;
    std::size_t parts = 0;
    for (auto _ : state) {
        area = 0;
        parts = 0;
        for (std::size_t k = 0; k < input.polygons.size(); ++k) {
            Vel::Geometries::GeoVectorT<Vel::Geometries::Geometry*> lines;
            for (const auto& line : input.splitters[k])
                lines.push_back(line.get());
            Vel::KernelTest::OwnedGeometry result(
                lines.empty() ? input.polygons[k]->clone()
                              : TopoHelper::SplitPolygonByTopo(input.polygons[k].get(), lines, 0.001, 1e-10));
            area += memberArea(result.get());
            if (result)
                parts += result->getGeometryType() == Vel::Geometries::GeometryType_Polygon
                             ? 1
                             : static_cast<const Vel::Geometries::GeometryCollection*>(result.get())->getCount();
        }
    }
    state.counters["polygons"] = static_cast<double>(input.polygons.size());
    state.counters["parts"] = static_cast<double>(parts);
    state.counters["area"] = area;
}
BENCHMARK(BM_SplitLandUse)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

GEOSGeometry* geosRing(GEOSContextHandle_t h, const Vel::Geometries::LineString* line)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(line->getPointsCount()), 2);
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        GEOSCoordSeq_setXY_r(h, sequence, static_cast<unsigned>(i), line->getPoint(i).getX(), line->getPoint(i).getY());
    return GEOSGeom_createLinearRing_r(h, sequence);
}

void BM_GeosSplitLandUse(benchmark::State& state)
{
    const SplitInput& input = splitInput(static_cast<int>(state.range(0)));
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, BenchRoads::geosMessage);
    GEOSContext_setErrorHandler_r(h, BenchRoads::geosMessage);
    // The inputs in GEOS form, outside the timed region: each polygon, and
    // its rings with its lines as one multi-line.
    std::vector<GEOSGeometry*> polygons;
    std::vector<GEOSGeometry*> linework;
    for (std::size_t k = 0; k < input.polygons.size(); ++k) {
        const Vel::Geometries::Polygon* polygon = input.polygons[k].get();
        std::vector<GEOSGeometry*> holes;
        std::vector<GEOSGeometry*> parts;
        parts.push_back(BenchGeos::line(h, polygon->getExteriorRing()));
        for (std::uint64_t r = 0; r < polygon->getInteriorRingsCount(); ++r) {
            holes.push_back(geosRing(h, polygon->getInteriorRing(r)));
            parts.push_back(BenchGeos::line(h, polygon->getInteriorRing(r)));
        }
        polygons.push_back(GEOSGeom_createPolygon_r(h, geosRing(h, polygon->getExteriorRing()), holes.data(),
                                                    static_cast<unsigned>(holes.size())));
        for (const auto& line : input.splitters[k])
            parts.push_back(BenchGeos::line(h, static_cast<const Vel::Geometries::LineString*>(line.get())));
        linework.push_back(
            GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(), static_cast<unsigned>(parts.size())));
    }
    double area = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        area = 0;
        kept = 0;
        for (std::size_t k = 0; k < polygons.size(); ++k) {
            GEOSGeometry* noded = GEOSNode_r(h, linework[k]);
            if (noded == nullptr)
                continue;
            const GEOSGeometry* inputs[] = {noded};
            GEOSGeometry* faces = GEOSPolygonize_r(h, inputs, 1);
            const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, polygons[k]);
            const int count = faces == nullptr ? 0 : GEOSGetNumGeometries_r(h, faces);
            for (int f = 0; f < count; ++f) {
                const GEOSGeometry* face = GEOSGetGeometryN_r(h, faces, f);
                GEOSGeometry* inner = GEOSPointOnSurface_r(h, face);
                if (inner != nullptr && GEOSPreparedContains_r(h, prepared, inner) == 1) {
                    double a = 0;
                    GEOSArea_r(h, face, &a);
                    area += a;
                    ++kept;
                }
                GEOSGeom_destroy_r(h, inner);
            }
            GEOSPreparedGeom_destroy_r(h, prepared);
            GEOSGeom_destroy_r(h, faces);
            GEOSGeom_destroy_r(h, noded);
        }
    }
    for (GEOSGeometry* g : polygons)
        GEOSGeom_destroy_r(h, g);
    for (GEOSGeometry* g : linework)
        GEOSGeom_destroy_r(h, g);
    GEOS_finish_r(h);
    state.counters["polygons"] = static_cast<double>(input.polygons.size());
    state.counters["parts"] = static_cast<double>(kept);
    state.counters["area"] = area;
}
BENCHMARK(BM_GeosSplitLandUse)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
