// Edge matching (TopoArcMatch::dealProcess2, buffer 3 m, ends extended
// along their arcs) on the Liechtenstein roads and land use cut into two
// sheets (the eastern one shifted 2 m, the match edge 1 m east of the cut),
// once and tiled 16 times along the edge, beside GEOS doing the same job in
// the same run: GEOSBuffer of the edge, GEOSSnap of every line meeting the
// buffer onto the edge at the buffer width, GEOSNode of the snapped lines
// and the edge.
//
// The buffer zone alone: ours (the normalised buffer of each edge line and
// their merge, through processDoubtablePos2 on a topology holding only the
// edge) beside GEOSBuffer of each edge line and GEOSUnaryUnion of the
// buffers; both at 30 segments a quadrant. The "area" counters say that
// both made the same zone.
//
// Each repetition times one run on a fresh topology. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N to
// alternate ours and the peer.

#include <RefineKernel/ArcMatch/TopoArcMatch.h>

#include "ArcMatch/LiechtensteinSheets.h"
#include "../common/GeosPolygon.h"

#include <GeosBridge/GeometryAlgo.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstddef>
#include <map>
#include <vector>

namespace {

using Vel::Algorithm::Topology;
using Vel::RefineKernel::TopoArcMatch;
namespace Sheet = Vel::RefineKernel::ArcMatchTest;

const double kBuffer = 3.0;
const int kQuadrantSegments = 30;

const Sheet::Sheets& sheetsOf(int tiles)
{
    static std::map<int, Sheet::Sheets> made;
    auto found = made.find(tiles);
    if (found == made.end())
        found = made.emplace(tiles, Sheet::readSheets(tiles, 1e9)).first;
    return found->second;
}

Sheet::MatcherPtr matcherOf(Topology& topology)
{
    Sheet::MatcherPtr matcher(TopoArcMatch::create());
    matcher->setTopology(&topology);
    matcher->setMatchEdgeLayerID(Sheet::kEdge);
    matcher->setMatchEdgeBuffer(kBuffer);
    matcher->setFuzzyTolerance(1e-6);
    matcher->setIntersectionEpsilon(1e-9);
    matcher->setRedundancyVertexTolerance(1e-6);
    return matcher;
}

void BM_Match(benchmark::State& state)
{
    const Sheet::Sheets& sheets = sheetsOf(static_cast<int>(state.range(0)));
    if (sheets.pieces.empty()) {
        state.SkipWithError("no data");
        return;
    }
    std::size_t arcs = 0;
    std::size_t points = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Sheet::TopologyPtr topology = Sheet::buildSheets(sheets);
        arcs = topology->getTopoArcsSize();
        state.ResumeTiming();
        Sheet::MatcherPtr matcher = matcherOf(*topology);
        matcher->processDoubtablePos2();
        points = matcher->getEdgePoints().size();
        matcher->dealProcess2();
        state.PauseTiming();
        matcher.reset();
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcs"] = static_cast<double>(arcs);
    state.counters["edgePoints"] = static_cast<double>(points);
}

// The edge pieces, one line each.
std::vector<GEOSGeometry*> geosEdges(GEOSContextHandle_t h, const Sheet::Sheets& sheets)
{
    std::vector<GEOSGeometry*> edges;
    for (const std::vector<Sheet::XY>& edge : sheets.edges) {
        Vel::Geometries::LineString* line = Sheet::lineOf(edge);
        edges.push_back(BenchGeos::line(h, line));
        Vel::Geometries::GeometryFactory::destoryGeometry(line);
    }
    return edges;
}

void geosQuiet(const char*, ...) {}

void BM_GeosSnapNode(benchmark::State& state)
{
    const Sheet::Sheets& sheets = sheetsOf(static_cast<int>(state.range(0)));
    if (sheets.pieces.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosQuiet);
    GEOSContext_setErrorHandler_r(h, geosQuiet);
    std::size_t snappedCount = 0;
    int nodedCount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The linework of every piece: road lines and land-use rings.
        std::vector<GEOSGeometry*> lines;
        for (const auto& piece : sheets.pieces) {
            Vel::Geometries::GeoVectorT<Vel::Geometries::LineString*> parts;
            Vel::Algorithm::GeometryUtil::getLineString(piece.first.get(), parts);
            for (const Vel::Geometries::LineString* part : parts)
                lines.push_back(BenchGeos::line(h, part));
        }
        std::vector<GEOSGeometry*> edgeLines = geosEdges(h, sheets);
        GEOSGeometry* edge = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, edgeLines.data(),
                                                         static_cast<unsigned>(edgeLines.size()));
        state.ResumeTiming();

        GEOSGeometry* zone = GEOSBuffer_r(h, edge, kBuffer, kQuadrantSegments);
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, zone);
        std::vector<GEOSGeometry*> snapped;
        for (const GEOSGeometry* line : lines)
            if (GEOSPreparedIntersects_r(h, prepared, line) == 1)
                snapped.push_back(GEOSSnap_r(h, line, edge, kBuffer));
        snappedCount = snapped.size();
        snapped.push_back(GEOSGeom_clone_r(h, edge));
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, snapped.data(),
                                                        static_cast<unsigned>(snapped.size()));
        GEOSGeometry* noded = GEOSNode_r(h, all);
        nodedCount = noded != nullptr ? GEOSGetNumGeometries_r(h, noded) : -1;

        state.PauseTiming();
        GEOSGeom_destroy_r(h, noded);
        GEOSGeom_destroy_r(h, all);
        GEOSPreparedGeom_destroy_r(h, prepared);
        GEOSGeom_destroy_r(h, zone);
        GEOSGeom_destroy_r(h, edge);
        for (GEOSGeometry* line : lines)
            GEOSGeom_destroy_r(h, line);
        state.ResumeTiming();
    }
    GEOS_finish_r(h);
    state.counters["snapped"] = static_cast<double>(snappedCount);
    state.counters["nodedLines"] = static_cast<double>(nodedCount);
}

void BM_Zone(benchmark::State& state)
{
    const Sheet::Sheets& sheets = sheetsOf(static_cast<int>(state.range(0)));
    if (sheets.pieces.empty()) {
        state.SkipWithError("no data");
        return;
    }
    double area = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Sheet::TopologyPtr topology(Topology::createTopology());
        for (std::size_t k = 0; k < sheets.edges.size(); ++k)
            topology->addLineString(Sheet::lineOf(sheets.edges[k]), true, 1 + static_cast<int>(k), Sheet::kEdge, 0,
                                    -1);
        // Pseudo nodes kept: the edge stays one line a tile.
        topology->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs);
        state.ResumeTiming();
        Sheet::MatcherPtr matcher = matcherOf(*topology);
        matcher->processDoubtablePos2();
        state.PauseTiming();
        area = Vel::GeosBridge::GeometryAlgo::getArea(matcher->getMergedBuffer());
        matcher.reset();
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["area"] = area;
}

void BM_GeosZone(benchmark::State& state)
{
    const Sheet::Sheets& sheets = sheetsOf(static_cast<int>(state.range(0)));
    if (sheets.pieces.empty()) {
        state.SkipWithError("no data");
        return;
    }
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosQuiet);
    GEOSContext_setErrorHandler_r(h, geosQuiet);
    double area = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<GEOSGeometry*> edges = geosEdges(h, sheets);
        state.ResumeTiming();
        std::vector<GEOSGeometry*> buffers;
        for (const GEOSGeometry* edge : edges)
            buffers.push_back(GEOSBuffer_r(h, edge, kBuffer, kQuadrantSegments));
        GEOSGeometry* all = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, buffers.data(),
                                                        static_cast<unsigned>(buffers.size()));
        GEOSGeometry* zone = GEOSUnaryUnion_r(h, all);
        state.PauseTiming();
        GEOSArea_r(h, zone, &area);
        GEOSGeom_destroy_r(h, zone);
        GEOSGeom_destroy_r(h, all);
        for (GEOSGeometry* edge : edges)
            GEOSGeom_destroy_r(h, edge);
        state.ResumeTiming();
    }
    GEOS_finish_r(h);
    state.counters["area"] = area;
}

// Argument: the tiles along the edge.
BENCHMARK(BM_Match)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_GeosSnapNode)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Zone)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_GeosZone)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
