// The entity builder beside GEOS on the same lines, in the same run.
//
// Input: the boundaries of the Czech cadastral parcels (644 parcels), tiled
// 2 x 2 and 4 x 4, each parcel's rings one entity of layer 1 of a topology
// built as the operators build theirs (steps 511, shared courses kept as
// common features). Ours: EntityBuilder::process over the built topology
// (the build outside the timing; BM_EntityBuilderWithBuild times both).
// GEOS: the unary union of the same rings as lines (which nodes them) and
// GEOSPolygonize of it. The counters give the polygons each made and their
// total area, beside the parcels' own.
//
// Run with --benchmark_repetitions=5 --benchmark_enable_random_interleaving
// for medians of alternating rounds.

#include <RefineKernel/EntityBuild/EntityBuilder.h>

#include "../common/GeosLinework.h"
#include "../common/GeosPolygon.h"
#include "../common/TiledPolygons.h"
#include "EntityBuild/EntityBuildTestSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <map>
#include <memory>
#include <vector>

namespace {

using Vel::Algorithm::Topology;
using Vel::KernelTest::OwnedPolygon;
using Vel::RefineKernel::EntityBuilder;

const std::vector<OwnedPolygon>& parcels(int side)
{
    static std::map<int, std::vector<OwnedPolygon>> cache;
    std::vector<OwnedPolygon>& tiled = cache[side];
    if (!tiled.empty())
        return tiled;
    std::vector<OwnedPolygon> source;
    Vel::KernelTest::ShapeLayerReader reader(Vel::KernelTest::sharedDataFolder("cadastre-cz"), "parcely");
    if (reader.isOpen())
        for (auto& entry : reader.polygons())
            source.push_back(std::move(entry.second));
    tiled = BenchTiles::grid(source, side);
    return tiled;
}

double parcelArea(const std::vector<OwnedPolygon>& polygons)
{
    double area = 0;
    for (const OwnedPolygon& polygon : polygons)
        area += Vel::Algorithm::GeometryAlgorithm::cacGeometryArea(polygon.get());
    return area;
}

std::unique_ptr<Topology> boundaryTopology(const std::vector<OwnedPolygon>& polygons)
{
    std::unique_ptr<Topology> topology = Vel::RefineKernel::EntityBuildTest::emptyTopology();
    for (std::size_t i = 0; i < polygons.size(); ++i)
        Vel::RefineKernel::EntityBuildTest::addFeature(*topology, polygons[i].get(), 1, static_cast<int>(i));
    topology->dealNodeArcTopology(Vel::RefineKernel::EntityBuildTest::kOperatorSteps);
    return topology;
}

void countResults(benchmark::State& state, const EntityBuilder& builder, const std::vector<OwnedPolygon>& polygons)
{
    double area = 0;
    for (std::size_t i = 0; i < builder.getResultEntityCount(); ++i)
        area += Vel::Algorithm::GeometryAlgorithm::cacGeometryArea(builder.getResultEntity(i));
    state.counters["polygons"] = static_cast<double>(builder.getResultEntityCount());
    state.counters["area"] = area;
    state.counters["parcelArea"] = parcelArea(polygons);
}

void BM_EntityBuilder(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = parcels(static_cast<int>(state.range(0)));
    if (polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    std::unique_ptr<Topology> topology = boundaryTopology(polygons);
    EntityBuilder builder;
    builder.setTopology(topology.get());
    for (auto _ : state) {
        builder.reset();
        builder.process();
    }
    countResults(state, builder, polygons);
}

void BM_EntityBuilderWithBuild(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = parcels(static_cast<int>(state.range(0)));
    if (polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    EntityBuilder builder;
    std::unique_ptr<Topology> topology;
    for (auto _ : state) {
        builder.reset();
        topology = boundaryTopology(polygons);
        builder.setTopology(topology.get());
        builder.process();
    }
    countResults(state, builder, polygons);
}

void BM_GeosPolygonize(benchmark::State& state)
{
    const std::vector<OwnedPolygon>& polygons = parcels(static_cast<int>(state.range(0)));
    if (polygons.empty()) {
        state.SkipWithError("no shared data");
        return;
    }
    GEOSContextHandle_t h = BenchGeos::context();
    std::size_t faces = 0;
    double area = 0;
    for (auto _ : state) {
        std::vector<GEOSGeometry*> lines;
        for (const OwnedPolygon& polygon : polygons) {
            lines.push_back(BenchGeos::line(h, polygon->getExteriorRing()));
            for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
                lines.push_back(BenchGeos::line(h, polygon->getInteriorRing(i)));
        }
        GEOSGeometry* result = BenchGeosLinework::polygonize(h, lines);
        state.PauseTiming();
        faces = BenchGeos::areaMembers(h, result);
        area = 0;
        if (result != nullptr)
            GEOSArea_r(h, result, &area);
        GEOSGeom_destroy_r(h, result);
        state.ResumeTiming();
    }
    state.counters["polygons"] = static_cast<double>(faces);
    state.counters["area"] = area;
    state.counters["parcelArea"] = parcelArea(polygons);
}

BENCHMARK(BM_EntityBuilder)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntityBuilderWithBuild)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GeosPolygonize)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
