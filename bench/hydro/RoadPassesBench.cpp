// The parallel strokes and the auxiliary roads beside their peers in the
// same run as the river passes, on the street grids of about 10k and 100k
// arcs (common/StreetGrid.h) and the Liechtenstein roads tiled 1x, 4x and
// 16x (grids of 1, 2 and 4 copies a side). Each round builds a fresh
// topology for the pass (fuzzy tolerance 0.5, the planar-arc steps; not
// timed) and runs the pass and its peer once, alternating which goes
// first; the figures are the rounds' medians:
//  - Strokes: PolylineStrokeGroup::recognize, interval 25 m, break
//    tolerance 5 m; peer: common/GeosStrokePairs.h on the arcs of the same
//    build;
//  - Auxiliary: AuxiRoadRecognize::recognize, interval 30 m, classes
//    primary, secondary and tertiary paired with service; peer:
//    common/GeosAuxiRoads.h on the same candidate pairs.
// The grid's row street j is named j and its column street i 100000 + i;
// every fifth row and column is primary, the other streets service. The
// tiled roads keep their names and highway classes, a name of each copy
// its own (so that a copy adds roads, not arcs to the roads of the first),
// an unnamed road a name of its own. Counters: ours_ms, peer_ms, ratio,
// and on the grid of 100k growth and peer_growth, the time over that on
// the grid of 10k when it ran first. RoadJoin (below): the join of one long
// road's arcs into its line, ours alone.
//
// The first run (3 rounds, Release, a shared 15-core machine), ours / peer:
//   pass       grid 10k  grid 100k  growth (peer's)  roads 1x  4x   16x
//   Strokes    3.0       3.0        9.7-9.9 (9.9)    4.5       4.8  5.3
//   Auxiliary  4.6       6.0        9.0-9.6 (7.1)    3.2       3.0  3.7
// Strokes spend 70 % of recognize in the buffer maker (GEOS buffers at 30
// segments a quadrant where the peer uses 8: 44 %; the self-intersection
// test and repair of buffers GEOS made: 24 %), 11 % in the prepared
// intersects and 9 % in the parallel test. The auxiliary roads spend 35 %
// in the neighbour restriction (the line clip of Clipper where the peer
// intersects with GEOS), 19 % in the junction walk, 17 % in joining the
// road lines and 18 % in filling the arc filter; the peer's pairs and
// joined lines are made before its clock starts.
// With the parallel arcs found through buffers of 8 segments a quadrant
// (3 rounds, same machine), Strokes: grid 10k 1.8, grid 100k 1.8 (growth
// 9.9, the peer's 10.0), roads 1x 3.0, 4x 3.3, 16x 3.9. What is left on
// the roads 1x: the GEOS buffers 28 % of the run (the peer's whole run 22 %),
// the repair of buffers GEOS made 11 % (GEOS finds every buffer of the
// roads' arcs valid, yet at the topology's fuzzy tolerance of 0.5 m the
// repair moves vertices of 66 % of them at 1 m, 42 % at 5 m and 21-22 % at
// 20 and 25 m, so it is not skipped), the prepared intersects 5 % and the
// parallel test 6 %. The auxiliary roads' buffers
// (16 segments a quadrant and square ends, as their pass asks) are 3 % of
// their run.
// The join of one road of 2,000 and 20,000 arcs begun in its middle took
// 7.0 and 607 ms (86x) while it reversed the whole line twice for every
// arc put before its start; keeping those vertices apart, 1.2 and 16 ms.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>
#include <RefineKernel/RoadAdjust/AuxiRoadRecognize.h>

#include "../common/GeosAuxiRoads.h"
#include "../common/GeosStrokePairs.h"
#include "../common/RoundTiming.h"
#include "../common/StreetGrid.h"
#include "../common/TiledRoads.h"
#include "PassRounds.h"

#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using BenchGrid::TopologyPtr;
using Vel::Algorithm::TopoArc;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

const double kRoadStrokeInterval = 25.0;
const double kRoadStrokeBreak = 5.0;
const double kRoadAuxiInterval = 30.0;
const int kRoadLayer = 1;

enum RoadPassKind { kRoadPassStrokes, kRoadPassAuxiliary };
const char* const kRoadPassNames[] = {"Strokes", "Auxiliary"};

struct RoadLine {
    BenchRoads::Path points;
    int name;
    std::uint64_t code; // a rank of kRoadRanks; kRoadUncoded for none
};

const std::vector<std::string> kRoadRanks = {"primary", "secondary", "tertiary", "residential", "service"};
const std::uint64_t kRoadUncoded = 99;

struct RoadInput {
    std::vector<RoadLine> lines;
    BenchAuxiRoads::FeatureCodes codes;
};

// The street grid of side n as lines: its streets in the order the grid
// adds them, a row and a column street in turn.
void roadGridLines(int n, RoadInput& input)
{
    TopologyPtr grid = BenchGrid::streetGrid(n);
    grid->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs);
    std::vector<const TopoArc*> arcs;
    for (const TopoArc* arc : grid->getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    std::stable_sort(arcs.begin(), arcs.end(),
                     [](const TopoArc* a, const TopoArc* b) { return a->getID() < b->getID(); });
    for (const TopoArc* arc : arcs) {
        const int street = arc->getID() / 2;
        const bool row = arc->getID() % 2 == 0;
        const int line = street / n;
        RoadLine road{BenchRoads::Path(), row ? line : 100000 + line, line % 5 == 0 ? 0u : 4u};
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i)
            road.points.push_back(arc->getPoint(i));
        input.lines.push_back(road);
    }
}

void roadTiledLines(int side, RoadInput& input)
{
    const std::vector<BenchRoads::Path> lines = BenchRoads::tiledRoads(side);
    const std::vector<std::string> names = BenchRoads::tiledLayerTexts("roads", "name", side);
    const std::vector<std::string> classes = BenchRoads::tiledLayerTexts("roads", "highway", side);
    if (lines.empty())
        return;
    const std::size_t perCopy = lines.size() / static_cast<std::size_t>(side * side);
    std::map<std::pair<std::size_t, std::string>, int> ids;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string text = i < names.size() && !names[i].empty() ? names[i] : "#" + std::to_string(i);
        const int name = ids.emplace(std::make_pair(i / perCopy, text), static_cast<int>(ids.size())).first->second;
        const auto rank = i < classes.size() ? std::find(kRoadRanks.begin(), kRoadRanks.end(), classes[i])
                                             : kRoadRanks.end();
        input.lines.push_back({lines[i], name,
                               rank == kRoadRanks.end() ? kRoadUncoded
                                                        : static_cast<std::uint64_t>(rank - kRoadRanks.begin())});
    }
}

// Input kind 0: the street grid of side size; 1: the roads tiled size x
// size.
const RoadInput& roadInputOf(int kind, int size)
{
    static std::map<std::pair<int, int>, std::unique_ptr<RoadInput> > inputs;
    std::unique_ptr<RoadInput>& input = inputs[std::make_pair(kind, size)];
    if (input)
        return *input;
    input.reset(new RoadInput());
    if (kind == 0)
        roadGridLines(size, *input);
    else
        roadTiledLines(size, *input);
    for (std::size_t i = 0; i < input->lines.size(); ++i)
        if (input->lines[i].code != kRoadUncoded)
            input->codes[{kRoadLayer, static_cast<int>(i)}] = input->lines[i].code;
    return *input;
}

// Every line an arc of its own feature, its name the road's.
TopologyPtr roadTopology(const RoadInput& input)
{
    TopologyPtr topology(Topology::createTopology());
    topology->setFuzzyTolerance(0.5);
    for (std::size_t i = 0; i < input.lines.size(); ++i) {
        Vel::Geometries::GeoVectorT<Point> points;
        for (const Point& p : input.lines[i].points)
            points.push_back(p);
        topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true,
                                static_cast<int>(i), kRoadLayer, 0, input.lines[i].name);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs);
    return topology;
}

Vel::Algorithm::AlgorithmVectorT<TopoArc*> roadArcs(Topology& topology)
{
    Vel::Algorithm::AlgorithmVectorT<TopoArc*> arcs;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    return arcs;
}

double roadRunOurs(int pass, const RoadInput& input, double& figure)
{
    TopologyPtr topology = roadTopology(input);
    const Vel::Algorithm::AlgorithmVectorT<TopoArc*> arcs = roadArcs(*topology);
    if (pass == kRoadPassStrokes) {
        Vel::RefineKernel::PolylineStrokeGroup group;
        const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
        group.setTopology(topology.get());
        group.setSrsTopoArcs(arcs);
        group.setArcBreakEpsilon(kRoadStrokeBreak);
        group.setInterValDis(kRoadStrokeInterval);
        group.recognize();
        const double ms = BenchRoundTiming::millisecondsSince(start);
        figure = static_cast<double>(group.getParallelArcPairs().size());
        return ms;
    }
    Vel::RefineKernel::AuxiRoadRecognize object;
    for (const auto& code : input.codes)
        object.addFeatureCode(code.first.first, code.first.second, code.second);
    for (std::uint64_t main = 0; main <= BenchAuxiRoads::kMainRanks; ++main)
        object.addCodePair(main, BenchAuxiRoads::kService);
    object.setInterValDis(kRoadAuxiInterval);
    const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
    object.setTopology(topology.get());
    object.setSrsTopoArcs(arcs);
    object.recognize();
    const double ms = BenchRoundTiming::millisecondsSince(start);
    figure = static_cast<double>(object.getAuxiPairs().size());
    object.clear();
    return ms;
}

void RoadPass(benchmark::State& state)
{
    const int pass = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const int size = static_cast<int>(state.range(2));
    const RoadInput& input = roadInputOf(kind, size);
    if (input.lines.empty()) {
        state.SkipWithError("no Liechtenstein roads");
        return;
    }
    // The peer reads one topology built once; ours works on a fresh one.
    TopologyPtr peerTopology = roadTopology(input);
    const Vel::Algorithm::AlgorithmVectorT<TopoArc*> arcs = roadArcs(*peerTopology);
    std::unique_ptr<BenchAuxiRoads::AuxiPeer> auxiPeer;
    if (pass == kRoadPassAuxiliary)
        auxiPeer.reset(new BenchAuxiRoads::AuxiPeer(*peerTopology, input.codes, kRoadAuxiInterval));
    GEOSContextHandle_t handle = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(handle, BenchAuxiRoads::quietMessage);
    GEOSContext_setErrorHandler_r(handle, BenchAuxiRoads::quietMessage);
    std::vector<double> oursMs;
    std::vector<double> peerMs;
    double figure = 0;
    std::size_t peerFigure = 0;
    const int rounds = BenchPassRounds::rounds();
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            rounds, [&] { oursMs.push_back(roadRunOurs(pass, input, figure)); },
            [&] {
                const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
                peerFigure = pass == kRoadPassStrokes
                                 ? BenchStrokePairs::geosParallelPairs(handle, arcs, kRoadStrokeInterval)
                                 : auxiPeer->run();
                peerMs.push_back(BenchRoundTiming::millisecondsSince(start));
            });
    }
    GEOS_finish_r(handle);
    const std::pair<double, double> medians = BenchPassRounds::passCounters(
        state, static_cast<double>(arcs.size()), oursMs, peerMs, figure, static_cast<double>(peerFigure));
    const double ours = medians.first;
    const double peer = medians.second;
    static std::map<int, std::pair<double, double> > gridTenK;
    if (kind == 0 && size < 100)
        gridTenK[pass] = std::make_pair(ours, peer);
    if (kind == 0 && size >= 100 && gridTenK.count(pass) != 0 && gridTenK[pass].first > 0) {
        state.counters["growth"] = ours / gridTenK[pass].first;
        state.counters["peer_growth"] = peer / gridTenK[pass].second;
    }
    if (auxiPeer)
        state.counters["candidates"] = static_cast<double>(auxiPeer->candidates());
    const std::string on =
        kind == 0 ? "street grid " + std::to_string(arcs.size()) : "roads x" + std::to_string(size * size);
    state.SetLabel(std::string(kRoadPassNames[pass]) + " " + on);
}

void roadPassArgs(benchmark::internal::Benchmark* bench)
{
    for (int pass = kRoadPassStrokes; pass <= kRoadPassAuxiliary; ++pass) {
        // Sides of about 10k and 100k arcs.
        for (int side : {71, 224})
            bench->Args({pass, 0, side});
        for (int side : {1, 2, 4})
            bench->Args({pass, 1, side});
    }
}

// One road of `legs` arcs along the x axis (a bent vertex in each), made
// from its middle out so that its first node lies in the middle of it: the
// join of its arcs into the road line starts there and puts half of them
// before the line's start. Counter: join_ms, and at the larger size growth
// over the smaller.
void RoadJoin(benchmark::State& state)
{
    const int legs = static_cast<int>(state.range(0));
    TopologyPtr topology(Topology::createTopology());
    for (int k = 0; k < legs; ++k) {
        const int i = legs / 2 + (k % 2 == 0 ? k / 2 : -(k + 1) / 2);
        Vel::Geometries::GeoVectorT<Point> points;
        points.push_back(Point(10.0 * i, 0.0));
        points.push_back(Point(10.0 * i + 5.0, (i % 2 == 0) ? 1.0 : -1.0));
        points.push_back(Point(10.0 * (i + 1), 0.0));
        topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true, k, kRoadLayer, 0, 1);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsPlanarArcs);
    const Vel::Algorithm::AlgorithmVectorT<TopoArc*> arcs = roadArcs(*topology);
    std::vector<double> ms;
    std::size_t points = 0;
    for (auto _ : state)
        for (int round = 0; round < BenchPassRounds::rounds(); ++round) {
            Vel::Algorithm::OwnedGeometry<Vel::Geometries::LineString> line(
                Vel::Geometries::GeometryFactory::createLineString());
            const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
            Vel::RefineKernel::RoadAdjustDetail::linkArcsToLine(line.get(), arcs);
            ms.push_back(BenchRoundTiming::millisecondsSince(start));
            points = line->getPointsCount();
        }
    const double join = BenchRoundTiming::median(ms);
    static double smaller = 0.0;
    if (legs < 10000)
        smaller = join;
    else if (smaller > 0.0)
        state.counters["growth"] = join / smaller;
    state.counters["arcs"] = static_cast<double>(arcs.size());
    state.counters["join_ms"] = join;
    state.counters["points"] = static_cast<double>(points);
}

} // namespace

BENCHMARK(RoadPass)->Apply(roadPassArgs)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RoadJoin)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kMillisecond);
