// Double-line benchmark: DoubleLineRecognize::recognize over the
// Liechtenstein roads tiled 1x1, 3x3 and 10x10 (copies side by side, 100 m
// apart), beside GEOS doing the candidate work of the pairing in the same
// run.
//
// Ours: recognize with the road data test's settings (simplifyEpsilon 2,
// distanceEpsilon 20, angleEpsilon 0.1, connectEpsilon 10, connectDistance
// 25) on a fresh topology of the tiles (built outside the timing): the
// split at sharp bends, the pairing, the walks and the chains.
//
// The peer, over the same arcs (the topology's after the split, as GEOS
// lines made outside the timing): an STRtree of the lines, then for every
// line a flat-ended buffer of 20 m, prepared, the tree queried with its
// envelope and every line found tested with a prepared intersects.
//
// Rounds alternate which side runs first and the order of the sizes.
// Counters: medians in ms, ours over the peer, and the time per tile at
// 10x10 over that at 1x1 (about 1 when the growth is linear), with the
// peer's likewise. --rounds=N sets the rounds (default 5).

#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>

#include "../common/DoubleLineRoads.h"
#include "../common/RoundTiming.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;
using Vel::RefineKernel::DoubleLineRecognize;

int g_rounds = 5;

typedef std::chrono::steady_clock Clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double elapsedMs(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- The roads ------------------------------------------------------------------------------

using BenchDoubleLineRoads::loadRoads;
using BenchDoubleLineRoads::Roads;
using BenchDoubleLineRoads::tiledTopology;
using BenchDoubleLineRoads::TopologyPtr;

void recognizeSettings(DoubleLineRecognize& r)
{
    r.setSimplifyEpsilon(2);
    r.setDistanceEpsilon(20);
    r.setAngleEpsilon(0.1);
    r.setConnectEpsilon(10);
    r.setConnectDistance(25);
}

// ---- The two sides ---------------------------------------------------------------------------

struct Outcome {
    std::size_t arcs = 0;
    std::size_t groups = 0;
    std::size_t hits = 0;
};

double runOurs(const Roads& roads, int n, Outcome& outcome, std::vector<std::vector<Point> >* lines)
{
    TopologyPtr topology = tiledTopology(roads, n);
    DoubleLineRecognize r;
    recognizeSettings(r);
    r.setTopology(topology.get());
    const Clock::time_point start = Clock::now();
    r.recognize();
    const double ms = elapsedMs(start);
    outcome.arcs = topology->getTopoArcsSize();
    outcome.groups = r.getResTopoArcGroup().size();
    if (lines != nullptr) {
        lines->clear();
        for (const TopoArc* arc : topology->getTopoArcs())
            lines->emplace_back(arc->getLineString()->getPoints().begin(), arc->getLineString()->getPoints().end());
    }
    benchmark::DoNotOptimize(outcome);
    return ms;
}

void geosQuiet(const char*, ...) {}

struct GeosLines {
    GEOSContextHandle_t h = nullptr;
    std::vector<GEOSGeometry*> lines;

    GeosLines(GEOSContextHandle_t handle, const std::vector<std::vector<Point> >& points) : h(handle)
    {
        for (const std::vector<Point>& line : points) {
            GEOSCoordSequence* seq = GEOSCoordSeq_create_r(h, static_cast<unsigned>(line.size()), 2);
            for (unsigned i = 0; i < line.size(); ++i)
                GEOSCoordSeq_setXY_r(h, seq, i, line[i].getX(), line[i].getY());
            lines.push_back(GEOSGeom_createLineString_r(h, seq));
        }
    }
    ~GeosLines()
    {
        for (GEOSGeometry* g : lines)
            GEOSGeom_destroy_r(h, g);
    }
    GeosLines(const GeosLines&) = delete;
    GeosLines& operator=(const GeosLines&) = delete;
};

double runPeer(GEOSContextHandle_t h, const GeosLines& lines, Outcome& outcome)
{
    const Clock::time_point start = Clock::now();
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (GEOSGeometry* line : lines.lines)
        GEOSSTRtree_insert_r(h, tree, line, line);
    GEOSBufferParams* params = GEOSBufferParams_create_r(h);
    GEOSBufferParams_setEndCapStyle_r(h, params, GEOSBUF_CAP_FLAT);
    GEOSBufferParams_setJoinStyle_r(h, params, GEOSBUF_JOIN_MITRE);
    struct Query {
        GEOSContextHandle_t h;
        const GEOSPreparedGeometry* prepared;
        std::size_t hits;
    };
    std::size_t hits = 0;
    for (GEOSGeometry* line : lines.lines) {
        GEOSGeometry* buffer = GEOSBufferWithParams_r(h, line, params, 20.0);
        if (buffer == nullptr)
            continue;
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, buffer);
        Query query{h, prepared, 0};
        GEOSGeometry* box = GEOSEnvelope_r(h, buffer);
        GEOSSTRtree_query_r(h, tree, box,
                            [](void* item, void* data) {
                                Query* q = static_cast<Query*>(data);
                                if (GEOSPreparedIntersects_r(q->h, q->prepared, static_cast<GEOSGeometry*>(item)) == 1)
                                    ++q->hits;
                            },
                            &query);
        hits += query.hits;
        GEOSGeom_destroy_r(h, box);
        GEOSPreparedGeom_destroy_r(h, prepared);
        GEOSGeom_destroy_r(h, buffer);
    }
    GEOSBufferParams_destroy_r(h, params);
    GEOSSTRtree_destroy_r(h, tree);
    const double ms = elapsedMs(start);
    outcome.arcs = lines.lines.size();
    outcome.hits = hits;
    return ms;
}

// ---- Benchmark ---------------------------------------------------------------------------------

void BM_Tiled(benchmark::State& state)
{
    Roads roads;
    if (!loadRoads(roads)) {
        state.SkipWithError("the Liechtenstein data is not here");
        return;
    }
    const int tiles[3] = {1, 3, 10};
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosQuiet);
    GEOSContext_setErrorHandler_r(h, geosQuiet);
    // The peer works on the arcs recognize sees after its split.
    std::vector<std::unique_ptr<GeosLines> > peerLines;
    Outcome ourOutcome[3];
    Outcome peerOutcome[3];
    for (int s = 0; s < 3; ++s) {
        std::vector<std::vector<Point> > lines;
        runOurs(roads, tiles[s], ourOutcome[s], &lines);
        peerLines.emplace_back(new GeosLines(h, lines));
    }
    std::vector<double> ours[3];
    std::vector<double> peer[3];
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            for (int k = 0; k < 3; ++k) {
                const int s = round % 2 == 0 ? k : 2 - k;
                if (round % 2 == 0) {
                    ours[s].push_back(runOurs(roads, tiles[s], ourOutcome[s], nullptr));
                    peer[s].push_back(runPeer(h, *peerLines[s], peerOutcome[s]));
                } else {
                    peer[s].push_back(runPeer(h, *peerLines[s], peerOutcome[s]));
                    ours[s].push_back(runOurs(roads, tiles[s], ourOutcome[s], nullptr));
                }
            }
        }
    }
    const char* names[3] = {"1x1", "3x3", "10x10"};
    for (int s = 0; s < 3; ++s) {
        const std::string n = names[s];
        state.counters["ms" + n] = median(ours[s]);
        state.counters["peerMs" + n] = median(peer[s]);
        state.counters["vsPeer" + n] = median(ours[s]) / median(peer[s]);
        state.counters["arcs" + n] = static_cast<double>(ourOutcome[s].arcs);
        state.counters["groups" + n] = static_cast<double>(ourOutcome[s].groups);
    }
    // Time per tile at 10x10 over that at 1x1.
    state.counters["linear"] = (median(ours[2]) / 100) / median(ours[0]);
    state.counters["peerLinear"] = (median(peer[2]) / 100) / median(peer[0]);
    state.counters["rounds"] = g_rounds;
    peerLines.clear();
    GEOS_finish_r(h);
}
BENCHMARK(BM_Tiled)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
