// Every river pass beside its peer in the same run, on the comb (a main
// river with 10k and 100k single-reach tributaries), the full binary tree
// of depth 16 (131k reaches) and the Liechtenstein waterways tiled 1x, 4x
// and 16x (grids of 1, 2 and 4 copies a side). Each round builds a fresh
// topology for the pass (not timed) and runs the pass and its peer once,
// alternating which goes first; the figures are the rounds' medians:
//  - Level1: RiverLevel::processLevel with search type 1 from the outlet
//    (trees only: the waterways have no single outlet);
//  - Hierarchy: RiverHierarchy::process (lengthEpsilon 15, angle 0.2);
//  - TouchMain: TouchMainRive::process (angle 0.2);
//  - NetDeal: RiverNetDeal::Process (lengthEpsilon 15);
//  - Isolated: IsolateRiver::process with the extension (search distance
//    50 m), the restrict layer being the main river (the comb's stem, the
//    tree's outlet reach, the waterways' Rhine, riverbanks and canals).
// The peer of the first four is one pass over the network giving every arc
// its Strahler order, peeled from the sources; the peer of Isolated is the
// union-find and GEOS STRtree search of common/IsolatedRivers.h. Counters:
// ours_ms, peer_ms, ratio, and for the comb of 100k tributaries growth, the
// pass's time over its time on the comb of 10k when that ran first.
// --rounds=N sets the rounds (default 3).
//
// The first run (3 rounds, Release, a shared 15-core machine), ours / peer:
//   pass       comb 10k   comb 100k  growth  tree d16   waterways 1x 4x 16x
//   Level1     2.4        2.6        14.8    9.8        -
//   Hierarchy  3.3        3.6        15.7    2.9        4.5  4.1  3.9
//   TouchMain  12.5       15.9       16.4    18.3       41   41   44
//   NetDeal    1.5        1.6        14.0    1.8        0.6  0.3  0.3
//   Isolated   3.0        4.1        16.0    8.1        4.3  4.1  4.2
// The peer itself grows 13.8x from the comb of 10k to 100k (4.2 to 58 ms:
// the hash tables of 200k arcs leave the caches), so every pass grows
// within 1.2x of it. The touch of main rivers spends its time adding its
// result arcs to the topology (Topology::updateAddArc through insertArcs,
// one node R-tree insertion at a time); isolated rivers on the binary tree
// spend theirs in the per-tree walks of RiverLevel::cacRiverTree over
// ordered sets, where the peer unites flat arrays.
//
// After the result arcs of the main-river touch went into their empty
// topology as the input of a build (one index packing instead of an
// insertion per node and arc) and isolated rivers took their trees as the
// network's connected parts in one walk (same machine, 3 rounds):
//   pass       comb 10k   comb 100k  growth  tree d16   waterways 1x 4x 16x
//   TouchMain  12.3       13.2       14.5    16.5       37   33   41
//   Isolated   1.9        2.8        17.2    3.0        4.2  4.2  4.2
// The touch of main rivers now spends its time in the build of its result
// topology itself (the intersection run and the duplicate step over arcs
// that are already planar) and in its own passes, which the peer's one
// walk does not have; isolated rivers on the waterways spend theirs in the
// extension, not in the trees.
//
// After a removal batch of a quarter of the arcs or more left the arc index
// by its marks and one packing (same machine, busier, 3 rounds):
//   pass       comb 10k   comb 100k  growth  tree d16   waterways 1x 4x 16x
//   TouchMain  9.8        11.4       17.4    14.2       35   34   28
// The deletions fell from 22 % to 15 % of the pass; the build of the
// result topology (the intersection run, node linking and duplicate step
// over arcs copied from a planar topology) is 45 % of it, and the peer has
// nothing like it.

#include "../common/IsolatedRivers.h"
#include "../common/RiverTrees.h"
#include "../common/RoundTiming.h"
#include "PassRounds.h"

#include <HydroKernel/Isolate/IsolateRiver.h>
#include <HydroKernel/Level/RiverLevel.h>
#include <HydroKernel/RiverNet/RiverHierarchy.h>
#include <HydroKernel/RiverNet/RiverNetDeal.h>
#include <HydroKernel/RiverNet/TouchMainRive.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;
using Vel::Geometries::Point;

int& g_passRounds = BenchPassRounds::rounds();

struct PassesTopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, PassesTopologyRelease> PassesTopology;

enum PassKind { kPassLevel1, kPassHierarchy, kPassTouch, kPassNetDeal, kPassIsolated };
const char* const kPassNames[] = {"Level1", "Hierarchy", "TouchMain", "NetDeal", "Isolated"};

// Input kind 0: the comb of size tributaries; 1: the binary tree of depth
// size; 2: the waterways in a size x size grid.
struct PassesInput {
    std::vector<BenchIsolated::Line> lines;
    Point outlet;
    bool tree = false;
};

const PassesInput& passesInputOf(int kind, int size)
{
    static std::map<std::pair<int, int>, std::unique_ptr<PassesInput> > inputs;
    std::unique_ptr<PassesInput>& input = inputs[std::make_pair(kind, size)];
    if (input)
        return *input;
    input.reset(new PassesInput());
    if (kind == 2) {
        input->lines = BenchIsolated::waterwayTiles(size);
        return *input;
    }
    const BenchRivers::RiverTree tree =
        kind == 0 ? BenchRivers::combRiverTree(2 * size) : BenchRivers::binaryRiverTree(size);
    input->tree = true;
    input->outlet = tree.outlet;
    // The comb's stem comes first, its size arcs the main river; the
    // tree's main river is its outlet reach.
    const std::size_t mainReaches = kind == 0 ? static_cast<std::size_t>(size) : 1;
    for (std::size_t i = 0; i < tree.reaches.size(); ++i)
        input->lines.push_back(BenchIsolated::Line{tree.reaches[i], i < mainReaches ? 1 : 0});
    return *input;
}

PassesTopology passesTopology(const PassesInput& input)
{
    return PassesTopology(BenchIsolated::linesTopology(input.lines));
}

std::vector<TopoArc*> passesArcs(Topology& topology)
{
    std::vector<TopoArc*> arcs;
    for (TopoArc* arc : topology.getTopoArcs())
        if (arc != nullptr)
            arcs.push_back(arc);
    return arcs;
}

// Strahler orders peeled from the sources: an arc is ordered once all arcs
// but one at its far node are, the first node it meets being its upstream
// one. Arcs on loops stay unordered. The count of ordered arcs.
std::size_t passesStrahlerPeel(Topology& topology)
{
    std::unordered_map<const TopoNode*, std::size_t> waiting;
    std::unordered_map<const TopoNode*, std::pair<int, int> > best; // order, count at it
    std::unordered_map<const TopoArc*, int> order;
    std::vector<const TopoNode*> ready;
    for (TopoNode* node : topology.getTopoNodes()) {
        if (node == nullptr)
            continue;
        waiting[node] = node->getArcSpokeSize();
        if (node->getArcSpokeSize() == 1)
            ready.push_back(node);
    }
    while (!ready.empty()) {
        const TopoNode* node = ready.back();
        ready.pop_back();
        const std::pair<int, int> up = best[node];
        const int own = up.first == 0 ? 1 : (up.second >= 2 ? up.first + 1 : up.first);
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (order.count(spoke) != 0)
                continue;
            order[spoke] = own;
            const TopoNode* down = spoke->getStartNode() == node ? spoke->getEndNode() : spoke->getStartNode();
            std::pair<int, int>& at = best[down];
            if (own > at.first)
                at = std::make_pair(own, 1);
            else if (own == at.first)
                ++at.second;
            if (--waiting[down] == 1)
                ready.push_back(down);
        }
    }
    return order.size();
}

double passesRunOurs(int pass, const PassesInput& input, double& figure)
{
    PassesTopology topology = passesTopology(input);
    const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
    switch (pass) {
    case kPassLevel1: {
        Vel::HydroKernel::RiverLevel level;
        level.setTopology(topology.get());
        Vel::HydroKernel::RiverLevel::TopoNodeVector estuaries;
        Vel::HydroKernel::RiverLevel::TopoNodeVector sources;
        for (TopoNode* node : topology->getTopoNodes()) {
            if (node == nullptr)
                continue;
            if (node->getPoint().getX() == input.outlet.getX() && node->getPoint().getY() == input.outlet.getY())
                estuaries.push_back(node);
            else if (node->getArcSpokeSize() == 1)
                sources.push_back(node);
        }
        level.setToNodes(estuaries);
        level.setFromNodes(sources);
        Vel::HydroKernel::RiverLevel::LengthToWidth table = {{100, 0.3}, {1000, 0.6}};
        level.setRiverLengthToWidth(table);
        level.setRiverStandardLength(10000);
        level.setSearchType(1);
        level.setSearchInPolygonByAngle(false);
        level.processLevel();
        figure = static_cast<double>(topology->getTopoArcsSize());
        break;
    }
    case kPassHierarchy: {
        Vel::HydroKernel::RiverHierarchy hierarchy;
        hierarchy.setTopology(topology.get());
        hierarchy.setLengthEpsilon(15);
        hierarchy.setAngleEpsilon(0.2);
        hierarchy.process();
        figure = static_cast<double>(hierarchy.getLevel3Passes());
        break;
    }
    case kPassTouch: {
        Vel::HydroKernel::TouchMainRive touch;
        touch.setTopology(topology.get());
        touch.setAngleEpsilon(0.2);
        touch.process();
        figure = static_cast<double>(touch.getPasses());
        break;
    }
    case kPassNetDeal: {
        Vel::HydroKernel::RiverNetDeal deal;
        deal.setTopology(topology.get());
        deal.setLengthEpsilon(15);
        deal.Process();
        figure = static_cast<double>(topology->getTopoArcsSize());
        break;
    }
    default: {
        Vel::HydroKernel::IsolateRiver isolate;
        isolate.setTopology(topology.get());
        isolate.addRestictLayerID(1);
        isolate.setModeStyle(0x01);
        isolate.setDistanceEpsilon(50);
        isolate.process();
        figure = static_cast<double>(isolate.getIsolateRiver().size());
        break;
    }
    }
    return BenchRoundTiming::millisecondsSince(start);
}

void RiverPass(benchmark::State& state)
{
    const int pass = static_cast<int>(state.range(0));
    const int kind = static_cast<int>(state.range(1));
    const int size = static_cast<int>(state.range(2));
    const PassesInput& input = passesInputOf(kind, size);
    if (input.lines.empty()) {
        state.SkipWithError("no Liechtenstein waterways");
        return;
    }
    // The peer reads one topology built once; ours edits a fresh one.
    PassesTopology peerTopology = passesTopology(input);
    const std::vector<TopoArc*> arcs = passesArcs(*peerTopology);
    GEOSContextHandle_t handle = GEOS_init_r();
    std::vector<GEOSGeometry*> restrictLines;
    if (pass == kPassIsolated)
        restrictLines = BenchIsolated::restrictLines(handle, arcs);
    std::vector<double> oursMs;
    std::vector<double> peerMs;
    double figure = 0;
    std::size_t peerFigure = 0;
    for (auto _ : state) {
        BenchRoundTiming::alternate(
            g_passRounds, [&] { oursMs.push_back(passesRunOurs(pass, input, figure)); },
            [&] {
                const BenchRoundTiming::Clock::time_point start = BenchRoundTiming::Clock::now();
                peerFigure = pass == kPassIsolated ? BenchIsolated::peerReached(handle, arcs, restrictLines, 50)
                                                   : passesStrahlerPeel(*peerTopology);
                peerMs.push_back(BenchRoundTiming::millisecondsSince(start));
            });
    }
    for (GEOSGeometry* line : restrictLines)
        GEOSGeom_destroy_r(handle, line);
    GEOS_finish_r(handle);
    const double ours = BenchPassRounds::passCounters(state, static_cast<double>(arcs.size()), oursMs, peerMs, figure,
                                                      static_cast<double>(peerFigure))
                            .first;
    static std::map<int, double> combTenK;
    if (kind == 0 && size == 10000)
        combTenK[pass] = ours;
    if (kind == 0 && size == 100000 && combTenK.count(pass) != 0 && combTenK[pass] > 0)
        state.counters["growth"] = ours / combTenK[pass];
    const std::string on = kind == 0   ? "comb " + std::to_string(size)
                           : kind == 1 ? "binary tree depth " + std::to_string(size)
                                       : "waterways x" + std::to_string(size * size);
    state.SetLabel(std::string(kPassNames[pass]) + " " + on);
}

void riverPassArgs(benchmark::internal::Benchmark* bench)
{
    for (int pass = kPassLevel1; pass <= kPassIsolated; ++pass) {
        for (int tributaries : {10000, 100000})
            bench->Args({pass, 0, tributaries});
        bench->Args({pass, 1, 16});
        if (pass != kPassLevel1)
            for (int side : {1, 2, 4})
                bench->Args({pass, 2, side});
    }
}

} // namespace

BENCHMARK(RiverPass)->Apply(riverPassArgs)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return BenchRoundTiming::runBenchmarks(argc, argv, g_passRounds);
}
