// The arc-editing kernel on real data tiled n x n (copies shifted by more
// than the layer's extent, so they never touch), beside GEOSNode of the same
// lines in the same run as the reference for one pass over the data:
//  - SemanticShift/n: TopoArcSemanticShift::process on the Liechtenstein
//    roads (2,751 lines a tile; 275,100 at n = 10) built into one topology
//    (arc steps 1-6) with every third arc of the arc list made auxiliary
//    (layer -1). The entities are restored between iterations, untimed.
//  - GeosNodeRoads/n: GEOSNode_r of the same lines.
//  - CollectConnectedGroups/n: the overlap grouping of n random sets of 1 to
//    3 members drawn from n items (the geometry index's neighbour sets).
//  - SharpAngle/n: TopoSharpAngleProcess::process (angle 0.3, distance 1 m,
//    standard layer 1) on the Czech parcels (layer 1) with their 2 m
//    openings (GEOS buffer -1 m, then +1 m; layer 0) built with faces; each
//    iteration repairs a fresh clone of the built topology (cloned untimed).
//  - SharpAngleRebuildOnly/n: the same with angle epsilon 0, which repairs
//    nothing and only normalizes and reruns the arc steps 1-6.
//  - GeosNodeCadastre/1: GEOSNode_r of the rings of the same polygons (it
//    fails on them; see below).
// The topologies are built once per size, outside the timed region.

#include <CartoKernel/arcedit/ConnectedGroups.h>
#include <CartoKernel/arcedit/TopoArcSemanticShift.h>
#include <CartoKernel/arcedit/TopoSharpAngleProcess.h>

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

using Vel::KernelTest::GeometryRelease;
using Vel::KernelTest::OwnedLine;
using Vel::KernelTest::OwnedPolygon;
using Vel::KernelTest::ShapeLayerReader;
using Vel::KernelTest::sharedDataFolder;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::GeometryFactory;
using Vel::Geometries::GeoVectorT;
using Vel::Geometries::LinearRing;
using Vel::Geometries::LineString;
using Vel::Geometries::Point;
using Vel::Geometries::Polygon;

typedef std::vector<Point> Path;

struct TopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, TopologyRelease> TopologyPtr;

Path pathOf(const LineString* line)
{
    return Path(line->getPoints().begin(), line->getPoints().end());
}

GeoVectorT<Point> shifted(const Path& path, double dx, double dy)
{
    GeoVectorT<Point> points;
    for (const Point& p : path)
        points.push_back(Point(p.getX() + dx, p.getY() + dy));
    return points;
}

// A polygon as its rings, the exterior first.
typedef std::vector<Path> Rings;

// Appends the rings of every polygon of the geometry.
void ringsOf(const Vel::Geometries::Geometry* geometry, std::vector<Rings>& out)
{
    if (geometry == nullptr)
        return;
    if (geometry->getGeometryType() == Vel::Geometries::GeometryType_Polygon) {
        const Polygon* polygon = static_cast<const Polygon*>(geometry);
        Rings rings;
        rings.push_back(pathOf(polygon->getExteriorRing()));
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            rings.push_back(pathOf(polygon->getInteriorRing(i)));
        out.push_back(rings);
    } else if (geometry->getGeometryType() == Vel::Geometries::GeometryType_MultiPolygon) {
        const auto* multi = static_cast<const Vel::Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            ringsOf(multi->getGeometry(i), out);
    }
}

Polygon* polygonOf(const Rings& rings, double dx, double dy)
{
    Polygon* polygon = GeometryFactory::createPolygon(GeometryFactory::createLinearRing(shifted(rings[0], dx, dy)), true);
    for (std::size_t i = 1; i < rings.size(); ++i)
        polygon->addInteriorRing(GeometryFactory::createLinearRing(shifted(rings[i], dx, dy)), true);
    return polygon;
}

// Offsets of the tiles: a gap of a tenth of the extent between copies.
std::vector<std::pair<double, double> > tileOffsets(const Vel::Geometries::Envelope& extent, int side)
{
    std::vector<std::pair<double, double> > offsets;
    const double stepX = extent.getWidth() * 1.1;
    const double stepY = extent.getHeight() * 1.1;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i)
            offsets.emplace_back(i * stepX, j * stepY);
    return offsets;
}

GEOSGeometry* geosLine(GEOSContextHandle_t h, const Path& path, double dx, double dy)
{
    GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(path.size()), 2);
    for (unsigned i = 0; i < path.size(); ++i)
        GEOSCoordSeq_setXY_r(h, sequence, i, path[i].getX() + dx, path[i].getY() + dy);
    return GEOSGeom_createLineString_r(h, sequence);
}

void geosMessage(const char*, ...) {}

// The lines as one GEOS multi line string, noded once per iteration.
struct GeosLines {
    explicit GeosLines(const std::vector<std::pair<Path, std::pair<double, double> > >& lines) : h(GEOS_init_r())
    {
        GEOSContext_setNoticeHandler_r(h, geosMessage);
        GEOSContext_setErrorHandler_r(h, geosMessage);
        std::vector<GEOSGeometry*> parts;
        for (const auto& line : lines)
            parts.push_back(geosLine(h, line.first, line.second.first, line.second.second));
        collection = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, parts.data(),
                                                 static_cast<unsigned>(parts.size()));
    }
    ~GeosLines()
    {
        GEOSGeom_destroy_r(h, collection);
        GEOS_finish_r(h);
    }
    GeosLines(const GeosLines&) = delete;
    GeosLines& operator=(const GeosLines&) = delete;

    int node() const
    {
        GEOSGeometry* noded = GEOSNode_r(h, collection);
        const int count = noded == nullptr ? -1 : GEOSGetNumGeometries_r(h, noded);
        GEOSGeom_destroy_r(h, noded);
        return count;
    }

    GEOSContextHandle_t h;
    GEOSGeometry* collection;
};

// ---- Roads -------------------------------------------------------------------

struct Roads {
    Roads()
    {
        ShapeLayerReader reader(sharedDataFolder("liechtenstein"), "roads");
        for (const auto& line : reader.lines()) {
            const auto* road = static_cast<const Vel::Geometries::LineString*>(line.get());
            paths.push_back(pathOf(road));
            extent.expandToInclude(road->getEnvelope());
        }
    }
    std::vector<Path> paths;
    Vel::Geometries::Envelope extent;
};

const Roads& roads()
{
    static const Roads data;
    return data;
}

std::vector<std::pair<Path, std::pair<double, double> > > tiledRoads(int side)
{
    std::vector<std::pair<Path, std::pair<double, double> > > lines;
    for (const auto& offset : tileOffsets(roads().extent, side))
        for (const Path& path : roads().paths)
            lines.emplace_back(path, offset);
    return lines;
}

// A built road topology with every third arc auxiliary, and the entities to
// restore before each run.
struct RoadTopology {
    explicit RoadTopology(int side) : topology(Topology::createTopology())
    {
        int id = 0;
        for (const auto& line : tiledRoads(side)) {
            LineString* geometry =
                GeometryFactory::createLineString(shifted(line.first, line.second.first, line.second.second));
            topology->addLineString(geometry, true, id++, 0, 0, -1);
            ++lines;
        }
        topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcCleanup);
        for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i) {
            TopoArc* arc = topology->getTopoArc(i);
            Saved saved{arc->getLayerID(), arc->getID(),
                        std::vector<int>(arc->getCommonFIDs().begin(), arc->getCommonFIDs().end())};
            if (i % 3 == 0)
                saved.layer = -1;
            entities.push_back(saved);
        }
    }
    void restore()
    {
        for (std::size_t i = 0; i < entities.size(); ++i) {
            TopoArc* arc = topology->getTopoArc(i);
            arc->setLayerID(entities[i].layer);
            arc->setID(entities[i].id);
            arc->getCommonFIDs().clear();
            for (int value : entities[i].common)
                arc->getCommonFIDs().push_back(value);
        }
    }
    struct Saved {
        int layer;
        int id;
        std::vector<int> common;
    };
    TopologyPtr topology;
    std::vector<Saved> entities;
    std::size_t lines = 0;
};

RoadTopology& roadTopology(int side)
{
    static std::map<int, std::unique_ptr<RoadTopology> > cache;
    std::unique_ptr<RoadTopology>& entry = cache[side];
    if (!entry)
        entry.reset(new RoadTopology(side));
    return *entry;
}

void BM_SemanticShift(benchmark::State& state)
{
    RoadTopology& roads = roadTopology(static_cast<int>(state.range(0)));
    std::size_t dealt = 0;
    for (auto _ : state) {
        state.PauseTiming();
        roads.restore();
        Vel::CartoKernel::TopoArcSemanticShift shift;
        shift.setTopology(roads.topology.get());
        shift.setSplitLayerID(-1);
        shift.setComplementary(true);
        state.ResumeTiming();
        shift.process();
        dealt = shift.getDealArcs().size();
    }
    state.counters["lines"] = static_cast<double>(roads.lines);
    state.counters["arcs"] = static_cast<double>(roads.topology->getTopoArcsSize());
    state.counters["dealtArcs"] = static_cast<double>(dealt);
}
BENCHMARK(BM_SemanticShift)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GeosNodeRoads(benchmark::State& state)
{
    const GeosLines lines(tiledRoads(static_cast<int>(state.range(0))));
    int parts = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(parts = lines.node());
    state.counters["lines"] = static_cast<double>(GEOSGetNumGeometries_r(lines.h, lines.collection));
    state.counters["nodedLines"] = parts;
}
BENCHMARK(BM_GeosNodeRoads)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Grouping ----------------------------------------------------------------

void BM_CollectConnectedGroups(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 random(20261217);
    std::uniform_int_distribution<int> item(0, n - 1);
    std::uniform_int_distribution<int> size(1, 3);
    std::map<int, std::set<int> > sets;
    for (int key = 0; key < n; ++key) {
        std::set<int>& set = sets[key];
        for (int i = size(random); i > 0; --i)
            set.insert(item(random));
    }
    std::size_t groups = 0;
    for (auto _ : state) {
        std::vector<std::set<int> > out;
        Vel::CartoKernel::collectConnectedGroups(sets, out);
        groups = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["sets"] = n;
    state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(BM_CollectConnectedGroups)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// ---- Cadastre ----------------------------------------------------------------

struct Parcels {
    Parcels()
    {
        ShapeLayerReader reader(sharedDataFolder("cadastre-cz"), "parcely");
        for (const auto& entry : reader.polygons()) {
            ringsOf(entry.second.get(), parcels);
            extent.expandToInclude(entry.second->getEnvelope());
            std::unique_ptr<Vel::Geometries::Geometry, GeometryRelease> shrunk(
                Vel::GeosBridge::GeometryAlgo::buffer(entry.second.get(), -1.0));
            if (shrunk == nullptr)
                continue;
            std::unique_ptr<Vel::Geometries::Geometry, GeometryRelease> opening(
                Vel::GeosBridge::GeometryAlgo::buffer(shrunk.get(), 1.0));
            ringsOf(opening.get(), openings);
        }
    }
    std::vector<Rings> parcels;
    std::vector<Rings> openings;
    Vel::Geometries::Envelope extent;
};

const Parcels& parcels()
{
    static const Parcels data;
    return data;
}

struct CadastreTopology {
    explicit CadastreTopology(int side) : topology(Topology::createTopology())
    {
        topology->setFuzzyTolerance(0.001);
        int id = 0;
        for (const auto& offset : tileOffsets(parcels().extent, side)) {
            for (int layer = 1; layer >= 0; --layer) {
                for (const Rings& rings : layer == 1 ? parcels().parcels : parcels().openings) {
                    std::unique_ptr<Polygon, GeometryRelease> polygon(polygonOf(rings, offset.first, offset.second));
                    topology->addGeometry(polygon.get(), id++, layer, 0, -1);
                    ++polygons;
                }
            }
        }
        topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcs | Vel::Algorithm::kStepFaces);
    }
    TopologyPtr topology;
    std::size_t polygons = 0;
};

CadastreTopology& cadastreTopology(int side)
{
    static std::map<int, std::unique_ptr<CadastreTopology> > cache;
    std::unique_ptr<CadastreTopology>& entry = cache[side];
    if (!entry)
        entry.reset(new CadastreTopology(side));
    return *entry;
}

void BM_SharpAngle(benchmark::State& state)
{
    CadastreTopology& cadastre = cadastreTopology(static_cast<int>(state.range(0)));
    std::size_t units = 0;
    std::size_t arcsAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr copy(cadastre.topology->clone());
        Vel::CartoKernel::TopoSharpAngleProcess process;
        process.setTopology(copy.get());
        process.setStandardLayerID(1);
        process.setAngleEpsilon(0.3);
        process.setDistanceEpsilon(1.0);
        units = process.calcProcessUnits().size();
        state.ResumeTiming();
        process.process();
        state.PauseTiming();
        arcsAfter = copy->getTopoArcsSize();
        copy.reset();
        state.ResumeTiming();
    }
    state.counters["polygons"] = static_cast<double>(cadastre.polygons);
    state.counters["arcs"] = static_cast<double>(cadastre.topology->getTopoArcsSize());
    state.counters["units"] = static_cast<double>(units);
    state.counters["arcsAfter"] = static_cast<double>(arcsAfter);
}
BENCHMARK(BM_SharpAngle)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same with angle epsilon 0: no unit, only the normalization and the
// arc steps 1-6 that every run ends with (the topology library's share).
void BM_SharpAngleRebuildOnly(benchmark::State& state)
{
    CadastreTopology& cadastre = cadastreTopology(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        TopologyPtr copy(cadastre.topology->clone());
        Vel::CartoKernel::TopoSharpAngleProcess process;
        process.setTopology(copy.get());
        process.setStandardLayerID(1);
        state.ResumeTiming();
        process.process();
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
    state.counters["polygons"] = static_cast<double>(cadastre.polygons);
}
BENCHMARK(BM_SharpAngleRebuildOnly)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GeosNodeCadastre(benchmark::State& state)
{
    std::vector<std::pair<Path, std::pair<double, double> > > lines;
    for (const auto& offset : tileOffsets(parcels().extent, static_cast<int>(state.range(0))))
        for (const std::vector<Rings>* layer : {&parcels().parcels, &parcels().openings})
            for (const Rings& rings : *layer)
                for (const Path& ring : rings)
                    lines.emplace_back(ring, offset);
    const GeosLines geos(lines);
    int parts = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(parts = geos.node());
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["nodedLines"] = parts;
}
// GEOSNode fails on these rings (parcels and openings share long collinear
// stretches; the snapping noder gives up after many seconds and returns
// null, nodedLines -1): one tile only, as a record of that.
BENCHMARK(BM_GeosNodeCadastre)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
