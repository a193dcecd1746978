// Direction-group benchmarks: PolylineDirGroup::recognize block by block,
// beside the same grouping done with GEOS and a union-find in the same run,
// and the whole process (recognize, then the ordering, the boundaries and
// the selection, default parameters) beside recognize alone: what the
// later phases add over recognize's time (target: at most half).
//
//  - Residential: the Liechtenstein residential land-use polygons holding
//    20 or more road arcs, over one topology of the roads with its faces
//    built, interValDis 100.
//  - Generated: 10^2, 10^3 and 10^4 blocks of one topology, each a row of
//    ten parallel lines 120 m long and 12 m apart (every line turned by up
//    to 2 degrees, its middle vertex moved by up to 1 m across it, the row
//    turned by a block angle) and two short lines across beyond its end;
//    interValDis 30.
//
// The peer, per block: GEOS lines of the arcs, the same bend filter, an
// STRtree of the straight strokes, for each a flat-ended buffer at the
// interval distance, prepared and tested against the lines the tree finds,
// the same overlap and direction tests (the grouping's own functions), and
// components by union-find. It leaves out the nearest-neighbour-per-side
// reduction, which only ours does.
//
// Rounds alternate which side runs first (and, for the generated blocks,
// the order of the sizes). Counters: medians in ms, ours over the peer,
// and for the generated blocks the time per block of 10^4 over that of
// 10^2 (target: about 1, linear in the blocks) with the peer's likewise.
//
// --rounds=N sets the rounds (default 5).

#include <RefineKernel/ParallelGroup/PolylineDirGroup.h>

#include "ParallelGroup/ResidentialRoadBlocks.h"
#include "../common/RoundTiming.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Geometries::LineSegment;
using Vel::Geometries::Point;
using Vel::RefineKernel::PolylineDirGroup;

int g_rounds = 5;

typedef std::chrono::steady_clock Clock;
typedef PolylineDirGroup::ArcList ArcList;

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

// ---- The blocks ------------------------------------------------------------------------

struct GeometryRelease {
    void operator()(Vel::Geometries::Geometry* g) const { Vel::Geometries::GeometryFactory::destoryGeometry(g); }
};

struct Blocks {
    std::unique_ptr<Vel::Algorithm::Topology, Vel::RefineKernel::DirGroupData::ResidentialTopologyRelease> topology;
    std::vector<const Vel::Geometries::Polygon*> polygons;
    std::vector<ArcList> arcs;
    std::vector<std::unique_ptr<Vel::Geometries::Polygon, GeometryRelease> > owned;
    double interValDis = 30;
    std::size_t strokes() const
    {
        std::size_t n = 0;
        for (const ArcList& list : arcs)
            n += list.size();
        return n;
    }
};

// count generated blocks on a grid 300 m apart.
Blocks generatedBlocks(int count)
{
    using Vel::Geometries::GeometryFactory;
    Blocks blocks;
    blocks.topology.reset(Vel::Algorithm::Topology::createTopology());
    std::mt19937 random(178);
    std::uniform_real_distribution<double> turn(-2.0, 2.0);
    std::uniform_real_distribution<double> shake(-1.0, 1.0);
    std::uniform_real_distribution<double> field(0.0, 180.0);
    const int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    int name = 0;
    for (int b = 0; b < count; ++b) {
        const double cx = 300.0 * (b % perRow);
        const double cy = 300.0 * (b / perRow);
        const double fieldAngle = field(random) * M_PI / 180;
        // Local (u along the lines, v across) to map coordinates.
        auto at = [&](double u, double v) {
            return Point(cx + u * std::cos(fieldAngle) - v * std::sin(fieldAngle),
                         cy + u * std::sin(fieldAngle) + v * std::cos(fieldAngle));
        };
        ArcList arcs;
        auto add = [&](const std::vector<Point>& points) {
            Vel::Geometries::GeoVectorT<Point> vertices;
            for (const Point& p : points)
                vertices.push_back(p);
            arcs.push_back(blocks.topology->addLineString(GeometryFactory::createLineString(vertices), true, name, 0,
                                                          0, name));
            ++name;
        };
        for (int i = 0; i < 10; ++i) {
            const double v = -54.0 + 12.0 * i;
            const double t = turn(random) * M_PI / 180;
            const double du = 60.0 * std::cos(t);
            const double dv = 60.0 * std::sin(t);
            add({at(-du, v - dv), at(0, v + shake(random)), at(du, v + dv)});
        }
        for (int i = 0; i < 2; ++i) {
            const double u = 75.0 + 15.0 * i;
            add({at(u, -30), at(u, 30)});
        }
        Vel::Geometries::GeoVectorT<Point> ring;
        for (const Point& p : {at(-110, -110), at(110, -110), at(110, 110), at(-110, 110), at(-110, -110)})
            ring.push_back(p);
        blocks.owned.emplace_back(GeometryFactory::createPolygon(GeometryFactory::createLinearRing(ring), true));
        blocks.polygons.push_back(blocks.owned.back().get());
        blocks.arcs.push_back(arcs);
    }
    return blocks;
}

// ---- Ours ----------------------------------------------------------------------------------

struct Outcome {
    double ratioSum = 0;
    std::size_t patterned = 0;
    std::size_t kept = 0;
};

// recognize alone, or the whole process (ordering, boundaries, selection).
double runOurs(const Blocks& blocks, Outcome& outcome, bool wholeProcess = false)
{
    outcome = Outcome();
    const Clock::time_point start = Clock::now();
    PolylineDirGroup group;
    group.setInterValDis(blocks.interValDis);
    for (std::size_t b = 0; b < blocks.arcs.size(); ++b) {
        group.reset();
        group.setTopology(blocks.topology.get());
        group.setBlockPolygon(blocks.polygons[b]);
        group.setSrsTopoArcs(blocks.arcs[b]);
        if (wholeProcess)
            group.process();
        else
            group.recognize();
        const double ratio = group.cacParallelRatio();
        outcome.ratioSum += ratio;
        outcome.patterned += ratio > 0 ? 1 : 0;
        outcome.kept += group.getResultTopoArcs().size();
    }
    return elapsedMs(start);
}

// ---- The peer: GEOS and a union-find --------------------------------------------------------

void peerQuiet(const char*, ...) {}

struct PeerFound {
    std::vector<std::size_t>* list;
};

void peerCollect(void* item, void* data)
{
    static_cast<PeerFound*>(data)->list->push_back(reinterpret_cast<std::size_t>(item) - 1);
}

std::size_t peerRoot(std::vector<std::size_t>& parent, std::size_t i)
{
    while (parent[i] != i) {
        parent[i] = parent[parent[i]];
        i = parent[i];
    }
    return i;
}

double peerBlockRatio(GEOSContextHandle_t h, const ArcList& arcs, double distance)
{
    const double pi = M_PI;
    const double bendRatio = 0.9;
    const double hitRatio = 0.7;
    const double angleEpsilon = pi * 30 / 180;
    const std::size_t n = arcs.size();
    std::vector<GEOSGeometry*> lines(n);
    std::vector<LineSegment> chords(n);
    std::vector<double> angles(n);
    std::vector<double> lengths(n);
    std::vector<bool> straight(n);
    GEOSSTRtree* tree = GEOSSTRtree_create_r(h, 10);
    for (std::size_t i = 0; i < n; ++i) {
        const Vel::Geometries::LineString* line = arcs[i]->getLineString();
        const std::size_t count = line->getPointsCount();
        GEOSCoordSequence* sequence = GEOSCoordSeq_create_r(h, static_cast<unsigned>(count), 2);
        for (std::size_t k = 0; k < count; ++k)
            GEOSCoordSeq_setXY_r(h, sequence, static_cast<unsigned>(k), line->getPoint(k).getX(),
                                 line->getPoint(k).getY());
        lines[i] = GEOSGeom_createLineString_r(h, sequence);
        chords[i] = LineSegment(line->getStart(), line->getEnd());
        angles[i] = Vel::RefineKernel::calcSegmentAngle(chords[i]);
        GEOSLength_r(h, lines[i], &lengths[i]);
        straight[i] = !(bendRatio > chords[i].getLength() / lengths[i]);
        if (straight[i])
            GEOSSTRtree_insert_r(h, tree, lines[i], reinterpret_cast<void*>(i + 1));
    }
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), 0);
    std::vector<std::size_t> found;
    PeerFound sink{&found};
    for (std::size_t s = 0; s < n; ++s) {
        if (!straight[s])
            continue;
        GEOSGeometry* buffer = GEOSBufferWithStyle_r(h, lines[s], distance, 8, GEOSBUF_CAP_FLAT, GEOSBUF_JOIN_MITRE, 1.0);
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(h, buffer);
        found.clear();
        GEOSSTRtree_query_r(h, tree, buffer, peerCollect, &sink);
        for (std::size_t t : found) {
            if (t == s || GEOSPreparedIntersects_r(h, prepared, lines[t]) != 1)
                continue;
            double r1 = 0;
            double r2 = 0;
            Vel::RefineKernel::cacSegmentsOverlapRatio(chords[s], chords[t], r1, r2);
            if (!(r1 > hitRatio && r2 > hitRatio) ||
                !Vel::RefineKernel::isSameDirection(angles[s], angles[t], angleEpsilon))
                continue;
            parent[peerRoot(parent, s)] = peerRoot(parent, t);
        }
        GEOSPreparedGeom_destroy_r(h, prepared);
        GEOSGeom_destroy_r(h, buffer);
    }
    GEOSSTRtree_destroy_r(h, tree);

    std::vector<std::size_t> members(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        if (straight[i])
            ++members[peerRoot(parent, i)];
    double parallel = 0;
    double all = 0;
    for (std::size_t i = 0; i < n; ++i) {
        all += lengths[i];
        if (straight[i] && members[peerRoot(parent, i)] >= 3)
            parallel += lengths[i];
        GEOSGeom_destroy_r(h, lines[i]);
    }
    return all > 0 ? parallel / all : 0;
}

double runPeer(const Blocks& blocks, Outcome& outcome)
{
    outcome = Outcome();
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(h, peerQuiet);
    GEOSContext_setErrorHandler_r(h, peerQuiet);
    const Clock::time_point start = Clock::now();
    for (const ArcList& arcs : blocks.arcs) {
        const double ratio = peerBlockRatio(h, arcs, blocks.interValDis);
        outcome.ratioSum += ratio;
        outcome.patterned += ratio > 0 ? 1 : 0;
    }
    const double ms = elapsedMs(start);
    GEOS_finish_r(h);
    return ms;
}

// ---- Benchmarks ------------------------------------------------------------------------------

void BM_Residential(benchmark::State& state)
{
    Vel::RefineKernel::DirGroupData::ResidentialBlocks data;
    // The faces change nothing of the grouping; the boundaries of process
    // read them.
    if (!data.load(20, true)) {
        state.SkipWithError("the Liechtenstein data is not here");
        return;
    }
    Blocks blocks;
    blocks.topology = std::move(data.topology);
    for (auto& polygon : data.polygons)
        blocks.polygons.push_back(polygon.get());
    blocks.arcs = data.arcs;
    blocks.interValDis = 100;
    std::vector<double> ours;
    std::vector<double> peer;
    std::vector<double> whole;
    Outcome ourOutcome;
    Outcome peerOutcome;
    Outcome wholeOutcome;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            if (round % 2 == 0) {
                ours.push_back(runOurs(blocks, ourOutcome));
                whole.push_back(runOurs(blocks, wholeOutcome, true));
                peer.push_back(runPeer(blocks, peerOutcome));
            } else {
                peer.push_back(runPeer(blocks, peerOutcome));
                whole.push_back(runOurs(blocks, wholeOutcome, true));
                ours.push_back(runOurs(blocks, ourOutcome));
            }
        }
    }
    state.counters["processMs"] = median(whole);
    // What the ordering, boundaries and selection add, over recognize's
    // time (target: at most 0.5).
    state.counters["addedOverRecognize"] = (median(whole) - median(ours)) / median(ours);
    state.counters["kept"] = static_cast<double>(wholeOutcome.kept);
    state.counters["blocks"] = static_cast<double>(blocks.arcs.size());
    state.counters["arcs"] = static_cast<double>(blocks.strokes());
    state.counters["ms"] = median(ours);
    state.counters["peerMs"] = median(peer);
    state.counters["vsPeer"] = median(ours) / median(peer);
    state.counters["patterned"] = static_cast<double>(ourOutcome.patterned);
    state.counters["peerPatterned"] = static_cast<double>(peerOutcome.patterned);
    state.counters["meanRatio"] = ourOutcome.ratioSum / static_cast<double>(blocks.arcs.size());
    state.counters["peerMeanRatio"] = peerOutcome.ratioSum / static_cast<double>(blocks.arcs.size());
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_Residential)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Generated(benchmark::State& state)
{
    const int counts[3] = {100, 1000, 10000};
    std::vector<Blocks> sets;
    for (int count : counts)
        sets.push_back(generatedBlocks(count));
    std::vector<double> ours[3];
    std::vector<double> peer[3];
    std::vector<double> whole[3];
    Outcome ourOutcome[3];
    Outcome peerOutcome[3];
    Outcome wholeOutcome[3];
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            for (int k = 0; k < 3; ++k) {
                const int s = round % 2 == 0 ? k : 2 - k;
                if (round % 2 == 0) {
                    ours[s].push_back(runOurs(sets[s], ourOutcome[s]));
                    whole[s].push_back(runOurs(sets[s], wholeOutcome[s], true));
                    peer[s].push_back(runPeer(sets[s], peerOutcome[s]));
                } else {
                    peer[s].push_back(runPeer(sets[s], peerOutcome[s]));
                    whole[s].push_back(runOurs(sets[s], wholeOutcome[s], true));
                    ours[s].push_back(runOurs(sets[s], ourOutcome[s]));
                }
            }
        }
    }
    const char* names[3] = {"100", "1k", "10k"};
    for (int s = 0; s < 3; ++s) {
        const std::string n = names[s];
        state.counters["processMs" + n] = median(whole[s]);
        state.counters["addedOverRecognize" + n] = (median(whole[s]) - median(ours[s])) / median(ours[s]);
        state.counters["kept" + n] = static_cast<double>(wholeOutcome[s].kept);
        state.counters["ms" + n] = median(ours[s]);
        state.counters["peerMs" + n] = median(peer[s]);
        state.counters["vsPeer" + n] = median(ours[s]) / median(peer[s]);
        state.counters["patterned" + n] = static_cast<double>(ourOutcome[s].patterned);
        state.counters["peerPatterned" + n] = static_cast<double>(peerOutcome[s].patterned);
    }
    state.counters["strokes10k"] = static_cast<double>(sets[2].strokes());
    // Time per block at 10^4 over that at 10^2.
    state.counters["linear"] = (median(ours[2]) / counts[2]) / (median(ours[0]) / counts[0]);
    state.counters["peerLinear"] = (median(peer[2]) / counts[2]) / (median(peer[0]) / counts[0]);
    state.counters["rounds"] = g_rounds;
}
BENCHMARK(BM_Generated)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_rounds);
}
