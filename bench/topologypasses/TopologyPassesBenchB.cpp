// The second half of the topology passes, on the networks of the first
// (PassesNetworks.h: the street grids of about 10k, 100k and 1M arcs and the
// Liechtenstein roads tiled 1x, 4x and 16x), with the same counters ("arcs",
// "us_per_kilo_arc").
//
// Passes: mesh density (RoadMeshDensitySelect, density 0.05, no restricting
// layer, name mode, each source line a road of its own name), canal grouping (ParallelCanalSelect::process over every arc, all
// on the artificial layer, in the network's bounding block), the road
// repair (RoadGeoRepair::processRoad), the contour repair
// (ContourGeoRepair::process, every line at one elevation) and the power
// line repair (PowerLineGeoRepair::process, pro mode 6), each at e = 5 m,
// A = 10 degrees, D = 1 m, commits included; and the road network
// normaliser (RoadNetworkNormalize, junction repair, 0.3 rad, 3 m).
// EndJoin: the plain peer of the repairs on the same lines (a GEOS STRtree
// of the dangling ends, each joined to its nearest free one within 5 m).
//
// BufferedRoads: the Liechtenstein roads united and buffered by 6 m (30
// segments a quadrant, as the system's GEOS bridge buffers) as one network,
// each polygon triangulated, its skeleton extracted and `dealIntersection`
// run (crossLength and tShapeLength 12 m). The whole must be done in at most 60 s; the counters
// give the extraction and the junction pass apart ("extract_s",
// "junction_s").
// BufferedGrid/side/walk: the program's street grid of 25, 50 and 100 on a
// side buffered likewise, its junction pass alone timed with tiny arcs up
// to 0.8 m; walk 1 reads the near nodes off the whole node list as the pass
// did before, so that the two show how each grows with the grid.

#include <RefineKernel/EntityRepair/ContourGeoRepair.h>
#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>
#include <RefineKernel/EntityRepair/RoadGeoRepair.h>
#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>
#include <RefineKernel/RoadNetwork/RoadNetworkNormalize.h>
#include <RefineKernel/RoadShape/RoadMeshDensitySelect.h>
#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "../common/NearestEndJoin.h"
#include "PassesNetworks.h"
#include "Skeleton/SkeletonTestSupport.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

namespace SkeletonTest = Vel::RefineKernel::SkeletonTest;
using PassesBench::Path;
using PassesBench::passSizes;
using PassesBench::runPass;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

constexpr double kPassesBRepairEpsilon = 5.0;

template <class Repair>
void passesBSetRepair(Repair& repair, Topology& topology)
{
    repair.setTopology(&topology);
    repair.setConnectDisEpsilon(kPassesBRepairEpsilon);
    repair.setCollinearAngleEpsilon(10 * M_PI / 180);
    repair.setCollinearLineDisEpsilon(1);
}

void BM_MeshDensity(benchmark::State& state)
{
    runPass(
        state,
        [](Topology& topology, benchmark::State& s) {
            Vel::RefineKernel::RoadMeshDensitySelect select;
            select.setLineTopology(&topology);
            select.setMeshDensity(0.05);
            if (!select.process())
                s.SkipWithError("mesh density failed");
        },
        [](Topology& topology) {
            // An unnamed road never goes: each source line is a road of its
            // own name.
            for (Vel::Algorithm::TopoArc* arc : topology.getTopoArcs())
                if (arc != nullptr)
                    arc->setNameID(arc->getID());
        });
}

void BM_CanalGrouping(benchmark::State& state)
{
    runPass(state, [](Topology& topology, benchmark::State& s) {
        Vel::RefineKernel::ParallelCanalSelect::ArcList arcs;
        Vel::Geometries::Envelope box;
        for (Vel::Algorithm::TopoArc* arc : topology.getTopoArcs())
            if (arc != nullptr) {
                arcs.push_back(arc);
                box.expandToInclude(arc->getLineString()->getEnvelope());
            }
        box.expandBy(100.0);
        const SkeletonTest::OwnedGeometry block = SkeletonTest::makePolygon({{box.getMinX(), box.getMinY()},
                                                                             {box.getMaxX(), box.getMinY()},
                                                                             {box.getMaxX(), box.getMaxY()},
                                                                             {box.getMinX(), box.getMaxY()}});
        Vel::RefineKernel::ParallelCanalSelect select;
        select.addArtificialLayerID(0);
        select.setTopology(&topology);
        select.setBlockPolygon(static_cast<const Vel::Geometries::Polygon*>(block.get()));
        select.setSrsTopoArcs(arcs);
        if (!select.process())
            s.SkipWithError("canal grouping failed");
        s.counters["kept"] = static_cast<double>(select.getResultTopoArcs().size());
    });
}

void BM_RoadRepair(benchmark::State& state)
{
    runPass(state, [](Topology& topology, benchmark::State& s) {
        Vel::RefineKernel::RoadGeoRepair repair;
        passesBSetRepair(repair, topology);
        repair.processRoad();
        s.counters["links"] = static_cast<double>(repair.getInsertArcs().size());
    });
}

void BM_ContourRepair(benchmark::State& state)
{
    runPass(state, [](Topology& topology, benchmark::State& s) {
        // buildTopology numbers the lines 0, 1, ...
        Vel::RefineKernel::ContourGeoRepair::ElevationMap elevations;
        const int lines = static_cast<int>(PassesBench::network(static_cast<int>(s.range(0)),
                                                                static_cast<int>(s.range(1))).size());
        for (int id = 0; id < lines; ++id)
            elevations.emplace_hint(elevations.end(), id, 500.0);
        Vel::RefineKernel::ContourGeoRepair repair;
        repair.setTopology(&topology);
        repair.setConnectDisEpsilon(kPassesBRepairEpsilon);
        repair.addElevationInfos(elevations);
        repair.process();
        s.counters["links"] = static_cast<double>(repair.getInsertArcs().size());
    });
}

void BM_PowerLineRepair(benchmark::State& state)
{
    runPass(state, [](Topology& topology, benchmark::State& s) {
        Vel::RefineKernel::PowerLineGeoRepair repair;
        passesBSetRepair(repair, topology);
        repair.setProMode(6);
        repair.process();
        s.counters["links"] = static_cast<double>(repair.getInsertArcs().size());
    });
}

void BM_EndJoin(benchmark::State& state)
{
    const std::vector<Path>& lines =
        PassesBench::network(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    BenchEndJoin::runGeosNearestEndJoin(state, lines, kPassesBRepairEpsilon);
    state.counters["lines"] = static_cast<double>(lines.size());
}

void BM_Normalize(benchmark::State& state)
{
    runPass(state, [](Topology& topology, benchmark::State&) {
        Vel::RefineKernel::RoadNetworkNormalize normalize;
        normalize.setLineTopology(&topology);
        normalize.setProcessMode(Vel::RefineKernel::RoadNetworkNormalize::kModeJunctions);
        normalize.setAngleEpsilon(0.3);
        normalize.setDistanceEpsilon(3.0);
        normalize.process();
    });
}

// ---- The buffered road network --------------------------------------------------------

void passesBQuiet(const char*, ...) {}

// A GEOS ring's corners, without the closing repeat.
SkeletonTest::Corners passesBRing(GEOSContextHandle_t h, const GEOSGeometry* ring)
{
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(h, ring);
    unsigned size = 0;
    GEOSCoordSeq_getSize_r(h, sequence, &size);
    SkeletonTest::Corners corners;
    for (unsigned i = 0; i + 1 < size; ++i) {
        double x = 0, y = 0;
        GEOSCoordSeq_getXY_r(h, sequence, i, &x, &y);
        corners.emplace_back(x, y);
    }
    return corners;
}

// The lines united and buffered by 6 m, one polygon per part.
std::vector<SkeletonTest::OwnedGeometry> bufferedLines(const std::vector<Path>& roads)
{
    std::vector<SkeletonTest::OwnedGeometry> polygons;
    if (roads.empty())
        return polygons;
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, passesBQuiet);
    GEOSContext_setErrorHandler_r(h, passesBQuiet);
    std::vector<GEOSGeometry*> lines;
    for (const Path& path : roads) {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(path.size()), 2);
        for (unsigned i = 0; i < path.size(); ++i)
            GEOSCoordSeq_setXY_r(h, sequence, i, path[i].getX(), path[i].getY());
        lines.push_back(GEOSGeom_createLineString_r(h, sequence));
    }
    GEOSGeometry* all =
        GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), static_cast<unsigned>(lines.size()));
    GEOSGeometry* united = GEOSUnaryUnion_r(h, all);
    GEOSGeometry* buffered = united == nullptr ? nullptr : GEOSBuffer_r(h, united, 6.0, 30);
    const int parts = buffered == nullptr ? 0 : GEOSGetNumGeometries_r(h, buffered);
    for (int p = 0; p < parts; ++p) {
        const GEOSGeometry* part = GEOSGetGeometryN_r(h, buffered, p);
        if (GEOSGeomTypeId_r(h, part) != GEOS_POLYGON)
            continue;
        std::vector<SkeletonTest::Corners> holes;
        for (int r = 0; r < GEOSGetNumInteriorRings_r(h, part); ++r)
            holes.push_back(passesBRing(h, GEOSGetInteriorRingN_r(h, part, r)));
        polygons.push_back(SkeletonTest::makePolygon(passesBRing(h, GEOSGetExteriorRing_r(h, part)), holes));
    }
    GEOSGeom_destroy_r(h, buffered);
    GEOSGeom_destroy_r(h, united);
    GEOSGeom_destroy_r(h, all);
    GEOS_finish_r(h);
    return polygons;
}

const std::vector<SkeletonTest::OwnedGeometry>& bufferedRoads()
{
    static const std::vector<SkeletonTest::OwnedGeometry> polygons = bufferedLines(PassesBench::network(1, 0));
    return polygons;
}

// The program's street grid of the side, buffered as the roads are.
const std::vector<SkeletonTest::OwnedGeometry>& bufferedGrid(int side)
{
    static std::map<int, std::vector<SkeletonTest::OwnedGeometry>> grids;
    auto found = grids.find(side);
    if (found == grids.end())
        found = grids.emplace(side, bufferedLines(PassesBench::passesGrid(side))).first;
    return found->second;
}

void BM_BufferedRoads(benchmark::State& state)
{
    const auto& polygons = bufferedRoads();
    if (polygons.empty()) {
        state.SkipWithError("the Liechtenstein data is absent");
        return;
    }
    std::size_t before = 0;
    std::size_t after = 0;
    double extract = 0;
    double junction = 0;
    for (auto _ : state) {
        before = after = 0;
        extract = junction = 0;
        for (const auto& polygon : polygons) {
            const auto start = std::chrono::steady_clock::now();
            const SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(polygon.get());
            Vel::RefineKernel::SkeletonLinesOptimize optimize;
            optimize.setIsOptimizeDelaunay(false);
            optimize.setCrossLength(12);
            optimize.setTShapeLength(12);
            optimize.setDelaunayTopology(generate->getDelaunayTopology());
            optimize.extractSkeletonLines();
            optimize.buildSkeletonLinesTopology();
            before += optimize.getTopology()->getTopoArcsSize();
            const auto middle = std::chrono::steady_clock::now();
            optimize.dealIntersection();
            const auto end = std::chrono::steady_clock::now();
            after += optimize.getTopology()->getTopoArcsSize();
            extract += std::chrono::duration<double>(middle - start).count();
            junction += std::chrono::duration<double>(end - middle).count();
        }
    }
    state.counters["polygons"] = static_cast<double>(polygons.size());
    state.counters["arcs"] = static_cast<double>(before);
    state.counters["arcs_after"] = static_cast<double>(after);
    state.counters["extract_s"] = extract;
    state.counters["junction_s"] = junction;
    state.counters["us_per_kilo_arc"] = before == 0 ? 0.0 : 1e9 * junction / static_cast<double>(before);
}

// The junction pass on the buffered street grid of the side, tiny arcs up to
// 0.8 m: many node fittings over the near nodes, most merging some. With
// the second argument 1 the pass reads its near nodes off the whole node
// list and measures their spacing over it, as it did before it kept them
// in the list's order.
void BM_BufferedGrid(benchmark::State& state)
{
    const auto& polygons = bufferedGrid(static_cast<int>(state.range(0)));
    std::size_t before = 0;
    std::size_t after = 0;
    double junction = 0;
    for (auto _ : state) {
        before = after = 0;
        junction = 0;
        for (const auto& polygon : polygons) {
            const SkeletonTest::OwnedGenerate generate = SkeletonTest::triangulate(polygon.get());
            Vel::RefineKernel::SkeletonLinesOptimize optimize;
            optimize.setIsOptimizeDelaunay(false);
            optimize.setCrossLength(12);
            optimize.setTShapeLength(12);
            optimize.setSmallCrossLength(0.8);
            optimize.setIntersectionNearNodesFullWalk(state.range(1) != 0);
            optimize.setDelaunayTopology(generate->getDelaunayTopology());
            optimize.extractSkeletonLines();
            optimize.buildSkeletonLinesTopology();
            before += optimize.getTopology()->getTopoArcsSize();
            const auto start = std::chrono::steady_clock::now();
            optimize.dealIntersection();
            const auto end = std::chrono::steady_clock::now();
            after += optimize.getTopology()->getTopoArcsSize();
            junction += std::chrono::duration<double>(end - start).count();
        }
    }
    state.counters["polygons"] = static_cast<double>(polygons.size());
    state.counters["arcs"] = static_cast<double>(before);
    state.counters["arcs_after"] = static_cast<double>(after);
    state.counters["junction_s"] = junction;
    state.counters["us_per_kilo_arc"] = before == 0 ? 0.0 : 1e9 * junction / static_cast<double>(before);
}

} // namespace

BENCHMARK(BM_MeshDensity)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanalGrouping)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoadRepair)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContourRepair)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PowerLineRepair)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EndJoin)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Normalize)->Apply(passSizes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferedRoads)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BufferedGrid)
    ->ArgsProduct({{25, 50, 100}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
