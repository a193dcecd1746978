// Parallel stroke recognition beside GEOS on the same arcs in the same run.
//
// Input: the Liechtenstein roads tiled 1x1, 3x3 and 10x10 (bench/common),
// built with fuzzy tolerance 0.5 and the planar-arc steps, the road names
// as name ids (no name: -1), every tiled line a feature of its own.
// Ours: PolylineStrokeGroup::recognize with interval 25 m and break
// tolerance 5 m (the split at sharp turns, the pairs, the strokes and their
// extension).
// Peer: the candidate work over GEOS: every arc made a GEOS line, buffered
// at the interval (8 segments a quadrant), the lines in an STRtree queried
// with each buffer's envelope, candidates of the same feature or sharing a
// node left out, the prepared buffer's intersects, and the discrete
// Hausdorff distance of every intersecting pair not already accepted
// (accepted within the interval, both orders).
// Every round builds a fresh topology (untimed); rounds alternate which
// side runs first. Counters: medians in ms, ours over the peer, pairs of
// each side, and the time per arc at 10x10 over that at 1x1 ("linear").
// BM_ProcessPhases runs the four phases of process on the same sets and
// times each.
// At the default 3 rounds BM_Recognize takes about six minutes: a round of
// the 10x10 tiling alone is 97 s ours and 20 s the peer's (per arc 1.18x
// and 1.04x the 1x1 figure), so --rounds=1 or --largest=3 for a quick look.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include "../common/GeosStrokePairs.h"
#include "../common/RoadTopology.h"
#include "../common/RoundTiming.h"
#include "../common/TiledRoads.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using BenchRoads::Path;
using BenchRoads::TopologyPtr;
using BenchRoundTiming::Clock;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::RefineKernel::PolylineStrokeGroup;

const double kInterval = 25.0;
const double kBreak = 5.0;
int g_rounds = 3;
// Sizes left out with --largest=N (for profiling one size).
int g_largest = 10;

struct Roads {
    std::vector<Path> lines;
    std::vector<int> names;
};

Roads tiledNamedRoads(int side)
{
    Roads roads;
    roads.lines = BenchRoads::tiledRoads(side);
    const std::vector<std::string> texts = BenchRoads::tiledLayerTexts("roads", "name", side);
    std::map<std::string, int> ids;
    for (const std::string& text : texts)
        roads.names.push_back(text.empty() ? -1 : ids.emplace(text, static_cast<int>(ids.size())).first->second);
    roads.names.resize(roads.lines.size(), -1);
    return roads;
}

TopologyPtr buildRoads(const Roads& roads)
{
    TopologyPtr topology(Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    for (std::size_t i = 0; i < roads.lines.size(); ++i) {
        Vel::Geometries::GeoVectorT<Vel::Geometries::Point> points;
        for (const Vel::Geometries::Point& p : roads.lines[i])
            points.push_back(p);
        topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true,
                                static_cast<int>(i), 1, 0, roads.names[i]);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs);
    return topology;
}

PolylineStrokeGroup::ArcList arcsOf(Topology& topology)
{
    PolylineStrokeGroup::ArcList arcs;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    return arcs;
}

double runOurs(const Roads& roads, std::size_t& pairs)
{
    TopologyPtr topology = buildRoads(roads);
    PolylineStrokeGroup group;
    const Clock::time_point start = Clock::now();
    group.setTopology(topology.get());
    group.setSrsTopoArcs(arcsOf(*topology));
    group.setArcBreakEpsilon(kBreak);
    group.setInterValDis(kInterval);
    group.recognize();
    const double ms = BenchRoundTiming::millisecondsSince(start);
    pairs = group.getParallelArcPairs().size();
    benchmark::DoNotOptimize(group.getParallelStrokes().size());
    return ms;
}

void geosQuiet(const char*, ...) {}

double runPeer(const Roads& roads, std::size_t& pairs)
{
    TopologyPtr topology = buildRoads(roads);
    const PolylineStrokeGroup::ArcList arcs = arcsOf(*topology);
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, geosQuiet);
    GEOSContext_setErrorHandler_r(h, geosQuiet);
    const Clock::time_point start = Clock::now();
    pairs = BenchStrokePairs::geosParallelPairs(h, arcs, kInterval);
    const double ms = BenchRoundTiming::millisecondsSince(start);
    GEOS_finish_r(h);
    return ms;
}

void BM_Recognize(benchmark::State& state)
{
    const int sides[3] = {1, 3, 10};
    std::vector<Roads> sets;
    for (int side : sides)
        sets.push_back(tiledNamedRoads(side));
    if (sets[0].lines.empty()) {
        state.SkipWithError("the Liechtenstein roads are not here");
        return;
    }
    std::vector<double> ours[3];
    std::vector<double> peer[3];
    std::size_t ourPairs[3] = {0, 0, 0};
    std::size_t peerPairs[3] = {0, 0, 0};
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            for (int k = 0; k < 3; ++k) {
                const int s = round % 2 == 0 ? k : 2 - k;
                if (sides[s] > g_largest)
                    continue;
                if (round % 2 == 0) {
                    ours[s].push_back(runOurs(sets[s], ourPairs[s]));
                    peer[s].push_back(runPeer(sets[s], peerPairs[s]));
                } else {
                    peer[s].push_back(runPeer(sets[s], peerPairs[s]));
                    ours[s].push_back(runOurs(sets[s], ourPairs[s]));
                }
            }
        }
    }
    const char* names[3] = {"1x1", "3x3", "10x10"};
    for (int s = 0; s < 3; ++s) {
        const std::string n = names[s];
        const double mine = BenchRoundTiming::median(ours[s]);
        const double theirs = BenchRoundTiming::median(peer[s]);
        state.counters["ms" + n] = mine;
        state.counters["peerMs" + n] = theirs;
        state.counters["vsPeer" + n] = mine / theirs;
        state.counters["pairs" + n] = static_cast<double>(ourPairs[s]);
        state.counters["peerPairs" + n] = static_cast<double>(peerPairs[s]);
    }
    const double arcs0 = static_cast<double>(sets[0].lines.size());
    const double arcs2 = static_cast<double>(sets[2].lines.size());
    state.counters["linear"] =
        (BenchRoundTiming::median(ours[2]) / arcs2) / (BenchRoundTiming::median(ours[0]) / arcs0);
    state.counters["peerLinear"] =
        (BenchRoundTiming::median(peer[2]) / arcs2) / (BenchRoundTiming::median(peer[0]) / arcs0);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_Recognize)->Unit(benchmark::kMillisecond)->Iterations(1);

// The phases of process one after another on a fresh topology: the time of
// each, in ms.
struct PhaseTimes {
    double recognize = 0.0;
    double select = 0.0;
    double link = 0.0;
    double postProcess = 0.0;
};

PhaseTimes runPhases(const Roads& roads, std::size_t& arcsAfter)
{
    TopologyPtr topology = buildRoads(roads);
    PolylineStrokeGroup group;
    PhaseTimes t;
    Clock::time_point start = Clock::now();
    group.setTopology(topology.get());
    group.setSrsTopoArcs(arcsOf(*topology));
    group.setArcBreakEpsilon(kBreak);
    group.setInterValDis(kInterval);
    group.recognize();
    t.recognize = BenchRoundTiming::millisecondsSince(start);
    start = Clock::now();
    group.select();
    t.select = BenchRoundTiming::millisecondsSince(start);
    start = Clock::now();
    group.link();
    t.link = BenchRoundTiming::millisecondsSince(start);
    start = Clock::now();
    group.postProcess();
    t.postProcess = BenchRoundTiming::millisecondsSince(start);
    arcsAfter = topology->getTopoArcsSize();
    return t;
}

// process on the roads tiled 1x1, 3x3 and 10x10 with the time of each
// phase; select, link and postProcess together over recognize, and the
// time per arc of the whole run at 10x10 over that at 1x1 ("linear").
void BM_ProcessPhases(benchmark::State& state)
{
    const int sides[3] = {1, 3, 10};
    std::vector<Roads> sets;
    for (int side : sides)
        sets.push_back(tiledNamedRoads(side));
    if (sets[0].lines.empty()) {
        state.SkipWithError("the Liechtenstein roads are not here");
        return;
    }
    std::vector<double> phase[3][4];
    std::vector<double> total[3];
    std::size_t arcsAfter[3] = {0, 0, 0};
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            for (int k = 0; k < 3; ++k) {
                const int s = round % 2 == 0 ? k : 2 - k;
                if (sides[s] > g_largest)
                    continue;
                const PhaseTimes t = runPhases(sets[s], arcsAfter[s]);
                phase[s][0].push_back(t.recognize);
                phase[s][1].push_back(t.select);
                phase[s][2].push_back(t.link);
                phase[s][3].push_back(t.postProcess);
                total[s].push_back(t.recognize + t.select + t.link + t.postProcess);
            }
        }
    }
    const char* names[3] = {"1x1", "3x3", "10x10"};
    const char* phases[4] = {"recognizeMs", "selectMs", "linkMs", "postProcessMs"};
    for (int s = 0; s < 3; ++s) {
        if (total[s].empty())
            continue;
        const std::string n = names[s];
        double m[4];
        for (int p = 0; p < 4; ++p) {
            m[p] = BenchRoundTiming::median(phase[s][p]);
            state.counters[phases[p] + n] = m[p];
        }
        state.counters["laterVsRecognize" + n] = (m[1] + m[2] + m[3]) / m[0];
        state.counters["arcsAfter" + n] = static_cast<double>(arcsAfter[s]);
    }
    if (!total[2].empty()) {
        const double arcs0 = static_cast<double>(sets[0].lines.size());
        const double arcs2 = static_cast<double>(sets[2].lines.size());
        state.counters["linear"] =
            (BenchRoundTiming::median(total[2]) / arcs2) / (BenchRoundTiming::median(total[0]) / arcs0);
    }
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_ProcessPhases)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--largest=", 10) == 0)
            g_largest = std::atoi(argv[i] + 10);
        else
            rest.push_back(argv[i]);
    }
    return BenchRoundTiming::runBenchmarks(static_cast<int>(rest.size()), rest.data(), g_rounds);
}
