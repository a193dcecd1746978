// OverpassCoverIdentify over the parts of the 11 municipalities of the
// Liechtenstein data (tests/RoadNetwork/OverpassCoverData.h: the roads as
// the line topology, the roads buffered 4 m with 12 m squares cut out at
// every fourth four-spoke junction and the squares as the polygon
// topology), laid out once ("plain", 30 regions) and four times side by
// side ("tiled", 120 regions), one object per pass with the cycle
// setAndPolygon, process, getPolygon, reset for every region.
//
//  - Paired: rounds (--rounds=N, default 7) that alternate which runs
//    first, each timing a pass of ours and of the reference on both
//    layouts: the medians of the cost per region (ms) of
//      ours: the object as it is, its node and arc trees built on the
//            first run and kept;
//      rebuilt: the same with both topologies set again before every
//            region, so that every run builds the trees of the whole
//            topologies again (what a run did before they were kept);
//      geos: a GEOS STRtree of the same nodes (points) and arcs (lines),
//            built once per pass, queried with the same boxes a run
//            searches: the region's envelope in both trees and every
//            junction's search box (half-width 8) in the arc tree;
//    and the ratios tiled over plain of each, and ours over geos.
//  - Ours/tiles: passes of ours alone (for profiling).
// The data are built once, outside the timing.

#include <RefineKernel/RoadNetwork/OverpassCoverIdentify.h>

#include "OverpassCoverData.h"
#include "../common/RoundTiming.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::RefineKernel::OverpassCoverIdentify;
namespace CoverData = Vel::RefineKernel::CoverData;

int g_rounds = 7;
const double kDistance = 8.0;

const CoverData::Data& dataOf(int tiles)
{
    static std::map<int, CoverData::Data> cache;
    auto found = cache.find(tiles);
    if (found == cache.end())
        found = cache.emplace(tiles, CoverData::build(tiles)).first;
    return found->second;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One pass of ours over every region; the cost per region in seconds.
double oursPass(const CoverData::Data& data, bool keepTrees, std::size_t& rings)
{
    const auto start = std::chrono::steady_clock::now();
    OverpassCoverIdentify identify;
    identify.setLineTopology(data.roads.get());
    identify.setPolygonTopology(data.polygons.get());
    identify.setDistanceEpsilon(kDistance);
    identify.setLenghtEpsilon(1.3);
    identify.setAngleEpsilon(0.2);
    rings = 0;
    for (const CoverData::OwnedPolygon& region : data.regions) {
        if (!keepTrees) {
            identify.setLineTopology(data.roads.get());
            identify.setPolygonTopology(data.polygons.get());
        }
        identify.setAndPolygon(region.get());
        identify.process();
        Vel::Geometries::GeoVectorT<Vel::Geometries::Polygon*> polygons;
        identify.getPolygon(polygons);
        rings += polygons.size();
        for (Vel::Geometries::Polygon* polygon : polygons)
            Vel::Geometries::GeometryFactory::destoryGeometry(polygon);
        identify.reset();
    }
    return secondsSince(start) / static_cast<double>(data.regions.size());
}

void geosMessage(const char*, ...) {}

// The nodes, arcs and search boxes of one layout in GEOS form, made once.
class GeosReference {
public:
    explicit GeosReference(const CoverData::Data& data) : m_handle(GEOS_init_r())
    {
        GEOSContext_setNoticeHandler_r(m_handle, geosMessage);
        GEOSContext_setErrorHandler_r(m_handle, geosMessage);
        for (const TopoNode* node : data.roads->getTopoNodes())
            m_nodes.push_back(GEOSGeom_createPointFromXY_r(m_handle, node->getPoint().getX(), node->getPoint().getY()));
        for (const TopoArc* arc : data.polygons->getTopoArcs()) {
            const auto& points = arc->getLineString()->getPoints();
            GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(m_handle, static_cast<unsigned>(points.size()), 2);
            for (unsigned i = 0; i < points.size(); ++i)
                GEOSCoordSeq_setXY_r(m_handle, sequence, i, points[i].getX(), points[i].getY());
            m_arcs.push_back(GEOSGeom_createLineString_r(m_handle, sequence));
        }
        for (const CoverData::OwnedPolygon& region : data.regions) {
            const Vel::Geometries::Envelope envelope = region->getEnvelope();
            m_regionBoxes.push_back(box(envelope));
            std::vector<GEOSGeometry*> junctions;
            for (const TopoNode* node : data.roads->getTopoNodes()) {
                if (node->getArcSpokeSize() < 3 || !envelope.contain(node->getPoint()) ||
                    !region->containPoint(node->getPoint()))
                    continue;
                Vel::Geometries::Envelope around = node->getPoint().getEnvelope();
                around.expandBy(kDistance);
                junctions.push_back(box(around));
            }
            m_junctionBoxes.push_back(junctions);
        }
    }
    ~GeosReference()
    {
        for (GEOSGeometry* g : m_nodes)
            GEOSGeom_destroy_r(m_handle, g);
        for (GEOSGeometry* g : m_arcs)
            GEOSGeom_destroy_r(m_handle, g);
        for (GEOSGeometry* g : m_regionBoxes)
            GEOSGeom_destroy_r(m_handle, g);
        for (const auto& boxes : m_junctionBoxes)
            for (GEOSGeometry* g : boxes)
                GEOSGeom_destroy_r(m_handle, g);
        GEOS_finish_r(m_handle);
    }
    GeosReference(const GeosReference&) = delete;
    GeosReference& operator=(const GeosReference&) = delete;

    // One pass: both trees built, every region's boxes searched; the cost
    // per region in seconds.
    double pass(std::size_t& hits)
    {
        const auto start = std::chrono::steady_clock::now();
        GEOSSTRtree* nodeTree = GEOSSTRtree_create_r(m_handle, 10);
        GEOSSTRtree* arcTree = GEOSSTRtree_create_r(m_handle, 10);
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            GEOSSTRtree_insert_r(m_handle, nodeTree, m_nodes[i], m_nodes[i]);
        for (std::size_t i = 0; i < m_arcs.size(); ++i)
            GEOSSTRtree_insert_r(m_handle, arcTree, m_arcs[i], m_arcs[i]);
        hits = 0;
        for (std::size_t r = 0; r < m_regionBoxes.size(); ++r) {
            GEOSSTRtree_query_r(m_handle, nodeTree, m_regionBoxes[r], count, &hits);
            GEOSSTRtree_query_r(m_handle, arcTree, m_regionBoxes[r], count, &hits);
            for (GEOSGeometry* around : m_junctionBoxes[r])
                GEOSSTRtree_query_r(m_handle, arcTree, around, count, &hits);
        }
        GEOSSTRtree_destroy_r(m_handle, nodeTree);
        GEOSSTRtree_destroy_r(m_handle, arcTree);
        return secondsSince(start) / static_cast<double>(m_regionBoxes.size());
    }

private:
    static void count(void*, void* userdata) { ++*static_cast<std::size_t*>(userdata); }

    GEOSGeometry* box(const Vel::Geometries::Envelope& e) const
    {
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(m_handle, 5, 2);
        const double xy[5][2] = {{e.getMinX(), e.getMinY()}, {e.getMaxX(), e.getMinY()}, {e.getMaxX(), e.getMaxY()},
                                 {e.getMinX(), e.getMaxY()}, {e.getMinX(), e.getMinY()}};
        for (unsigned i = 0; i < 5; ++i)
            GEOSCoordSeq_setXY_r(m_handle, sequence, i, xy[i][0], xy[i][1]);
        return GEOSGeom_createPolygon_r(m_handle, GEOSGeom_createLinearRing_r(m_handle, sequence), nullptr, 0);
    }

    GEOSContextHandle_t m_handle;
    std::vector<GEOSGeometry*> m_nodes;
    std::vector<GEOSGeometry*> m_arcs;
    std::vector<GEOSGeometry*> m_regionBoxes;
    std::vector<std::vector<GEOSGeometry*> > m_junctionBoxes;
};

void BM_Paired(benchmark::State& state)
{
    const CoverData::Data& plain = dataOf(1);
    const CoverData::Data& tiled = dataOf(4);
    if (!plain.roads || !tiled.roads) {
        state.SkipWithError("the Liechtenstein data are not available");
        return;
    }
    GeosReference geosPlain(plain);
    GeosReference geosTiled(tiled);
    // [layout][variant]: layouts plain, tiled; variants ours, rebuilt, geos.
    std::vector<double> figures[2][3];
    std::size_t rings[2] = {0, 0};
    std::size_t hits = 0;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            for (int step = 0; step < 6; ++step) {
                // Even rounds run ours first, odd rounds the reference first.
                const int variant = round % 2 == 0 ? step % 3 : 2 - step % 3;
                const int layout = step / 3;
                const CoverData::Data& data = layout == 0 ? plain : tiled;
                std::size_t found = 0;
                double perRegion = 0.0;
                if (variant == 2)
                    perRegion = (layout == 0 ? geosPlain : geosTiled).pass(hits);
                else
                    perRegion = oursPass(data, variant == 0, found);
                figures[layout][variant].push_back(perRegion);
                if (variant == 0)
                    rings[layout] = found;
            }
        }
        state.SetIterationTime(median(figures[1][0]) * static_cast<double>(tiled.regions.size()));
    }
    const char* names[3] = {"ours", "rebuilt", "geos"};
    for (int variant = 0; variant < 3; ++variant) {
        const double p = median(figures[0][variant]);
        const double t = median(figures[1][variant]);
        state.counters[std::string(names[variant]) + "PlainMs"] = 1000.0 * p;
        state.counters[std::string(names[variant]) + "TiledMs"] = 1000.0 * t;
        state.counters[std::string(names[variant]) + "TiledToPlain"] = p > 0.0 ? t / p : 0.0;
    }
    state.counters["oursToGeosPlain"] = median(figures[0][0]) / median(figures[0][2]);
    state.counters["oursToGeosTiled"] = median(figures[1][0]) / median(figures[1][2]);
    state.counters["ringsPlain"] = static_cast<double>(rings[0]);
    state.counters["ringsTiled"] = static_cast<double>(rings[1]);
    state.counters["regionsPlain"] = static_cast<double>(plain.regions.size());
    state.counters["rounds"] = g_rounds;
}

// One pass of ours alone per iteration, for profiling.
void BM_Ours(benchmark::State& state)
{
    const CoverData::Data& data = dataOf(static_cast<int>(state.range(0)));
    if (!data.roads) {
        state.SkipWithError("the Liechtenstein data are not available");
        return;
    }
    std::size_t rings = 0;
    for (auto _ : state)
        state.SetIterationTime(oursPass(data, true, rings) * static_cast<double>(data.regions.size()));
    state.counters["rings"] = static_cast<double>(rings);
    state.counters["regions"] = static_cast<double>(data.regions.size());
}

} // namespace

BENCHMARK(BM_Ours)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Paired)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
