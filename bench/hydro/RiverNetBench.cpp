// The river hierarchy and the network clean-up on random river trees of
// 10^3 to 10^5 reaches (one arc each, the trees of common/RiverTrees.h),
// each run on a fresh copy of the topology (the copy is not timed):
//  - RiverHierarchy/kind/n: RiverHierarchy::process (lengthEpsilon 15,
//    angle epsilon 0.2) on the random tree (kind 0) or on a full binary
//    tree of depth n (kind 2: 16k and 131k reaches), and on the comb of
//    TouchMainRive below (kind 1); the counter passes is
//    the number of level-3 passes;
//  - RiverNetDeal/n: RiverNetDeal::Process (lengthEpsilon 15);
//  - StrahlerOrder/kind/n: a plain post-order pass giving every arc its
//    Strahler order, the reference for one pass over the network;
//  - TouchMainRive/kind/n: TouchMainRive::process (angle epsilon 0.2) on the
//    tree (kind 0), on a comb (kind 1: a stem of n / 2 arcs with a short
//    tributary into every stem node) or on the binary tree (kind 2); the
//    counter passes is the number of passes; StrahlerComb/n is the
//    reference on the comb.

#include "../common/RiverTrees.h"

#include <HydroKernel/RiverNet/RiverHierarchy.h>
#include <HydroKernel/RiverNet/RiverNetDeal.h>
#include <HydroKernel/RiverNet/TouchMainRive.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using Vel::Algorithm::TopoArc;
using Vel::Algorithm::TopoNode;
using Vel::Algorithm::Topology;

struct NetTopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, NetTopologyRelease> NetTopologyPtr;

NetTopologyPtr netTopology(const BenchRivers::RiverTree& tree)
{
    NetTopologyPtr topology(Topology::createTopology());
    int id = 0;
    for (const BenchRivers::RiverPath& path : tree.reaches) {
        Vel::Geometries::GeoVectorT<Vel::Geometries::Point> points;
        for (const Vel::Geometries::Point& p : path)
            points.push_back(p);
        topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true, id, 0, 0, 0);
        ++id;
    }
    return topology;
}

const BenchRivers::RiverTree& netTreeOf(int n)
{
    static std::unordered_map<int, std::unique_ptr<BenchRivers::RiverTree> > trees;
    std::unique_ptr<BenchRivers::RiverTree>& tree = trees[n];
    if (!tree)
        tree.reset(new BenchRivers::RiverTree(BenchRivers::riverTreeOf(n)));
    return *tree;
}

TopoNode* netFarEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// Strahler orders from the outlet arc upstream: a source reach is 1; a
// reach below a confluence takes the greatest order above it, plus one when
// two or more reaches above share it.
int strahlerOrders(TopoArc* outlet, std::unordered_map<const TopoArc*, int>& order)
{
    struct Frame {
        const TopoArc* arc;
        const TopoNode* upstream;
        std::size_t next;
    };
    TopoNode* outletNode = outlet->getStartNode()->getArcSpokeSize() == 1 ? outlet->getStartNode()
                                                                          : outlet->getEndNode();
    std::vector<Frame> stack{{outlet, netFarEnd(outlet, outletNode), 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.upstream->getArcSpokeSize()) {
            const TopoArc* spoke = frame.upstream->getSpoke(frame.next++);
            if (spoke != frame.arc)
                stack.push_back(Frame{spoke, netFarEnd(spoke, frame.upstream), 0});
            continue;
        }
        int best = 0;
        int count = 0;
        for (const TopoArc* spoke : frame.upstream->getArcSpokes()) {
            if (spoke == frame.arc)
                continue;
            const int o = order[spoke];
            if (o > best) {
                best = o;
                count = 1;
            } else if (o == best) {
                ++count;
            }
        }
        order[frame.arc] = best == 0 ? 1 : (count >= 2 ? best + 1 : best);
        stack.pop_back();
    }
    return order[outlet];
}

const BenchRivers::RiverTree& netInputOf(int kind, int n);

void RiverHierarchy(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const BenchRivers::RiverTree& tree = netInputOf(kind, static_cast<int>(state.range(1)));
    std::size_t passes = 0;
    std::size_t left = 0;
    std::size_t arcs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NetTopologyPtr topology = netTopology(tree);
        arcs = topology->getTopoArcsSize();
        state.ResumeTiming();
        Vel::HydroKernel::RiverHierarchy hierarchy;
        hierarchy.setTopology(topology.get());
        hierarchy.setLengthEpsilon(15);
        hierarchy.setAngleEpsilon(0.2);
        hierarchy.process();
        passes = hierarchy.getLevel3Passes();
        left = topology->getTopoArcsSize();
        state.PauseTiming();
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["arcs"] = static_cast<double>(arcs);
    state.SetLabel(kind == 0 ? "tree" : kind == 1 ? "comb" : "binary tree");
    state.counters["left"] = static_cast<double>(left);
    state.counters["passes"] = static_cast<double>(passes);
}

void RiverNetDeal(benchmark::State& state)
{
    const BenchRivers::RiverTree& tree = netTreeOf(static_cast<int>(state.range(0)));
    std::size_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NetTopologyPtr topology = netTopology(tree);
        state.ResumeTiming();
        Vel::HydroKernel::RiverNetDeal deal;
        deal.setTopology(topology.get());
        deal.setLengthEpsilon(15);
        deal.Process();
        left = topology->getTopoArcsSize();
        state.PauseTiming();
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["left"] = static_cast<double>(left);
}

void StrahlerOrder(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const BenchRivers::RiverTree& tree = netInputOf(kind, static_cast<int>(state.range(1)));
    int top = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NetTopologyPtr topology = netTopology(tree);
        TopoArc* outlet = nullptr;
        for (TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && arc->getID() == 0)
                outlet = arc;
        state.ResumeTiming();
        std::unordered_map<const TopoArc*, int> order;
        order.reserve(topology->getTopoArcsSize());
        top = strahlerOrders(outlet, order);
        benchmark::DoNotOptimize(top);
        state.PauseTiming();
        topology.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kind == 0 ? "tree" : "binary tree");
    state.counters["order"] = top;
}

// A comb of n arcs: a stem of n / 2 arcs to the outlet (0, 0), outlet reach
// first, and a tributary of length 5 into every stem node but the outlet.
BenchRivers::RiverTree netCombOf(int n)
{
    return BenchRivers::combRiverTree(n);
}

// Input kind 0: the random tree of n reaches; 1: the comb of n arcs; 2: the
// full binary tree of depth n.
const BenchRivers::RiverTree& netInputOf(int kind, int n)
{
    if (kind == 0)
        return netTreeOf(n);
    if (kind == 2) {
        static std::unordered_map<int, std::unique_ptr<BenchRivers::RiverTree> > binaries;
        std::unique_ptr<BenchRivers::RiverTree>& binary = binaries[n];
        if (!binary)
            binary.reset(new BenchRivers::RiverTree(BenchRivers::binaryRiverTree(n)));
        return *binary;
    }
    static std::unordered_map<int, std::unique_ptr<BenchRivers::RiverTree> > combs;
    std::unique_ptr<BenchRivers::RiverTree>& comb = combs[n];
    if (!comb)
        comb.reset(new BenchRivers::RiverTree(netCombOf(n)));
    return *comb;
}

void TouchMainRive(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const BenchRivers::RiverTree& tree = netInputOf(kind, static_cast<int>(state.range(1)));
    std::size_t passes = 0;
    std::size_t rivers = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NetTopologyPtr topology = netTopology(tree);
        state.ResumeTiming();
        {
            Vel::HydroKernel::TouchMainRive touch;
            touch.setTopology(topology.get());
            touch.setAngleEpsilon(0.2);
            touch.process();
            passes = touch.getPasses();
            rivers = touch.getTopology()->getTopoArcsSize();
            state.PauseTiming();
        }
        topology.reset();
        state.ResumeTiming();
    }
    state.SetLabel(kind == 0 ? "tree" : kind == 1 ? "comb" : "binary tree");
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["result_arcs"] = static_cast<double>(rivers);
}

void StrahlerComb(benchmark::State& state)
{
    const BenchRivers::RiverTree& tree = netInputOf(1, static_cast<int>(state.range(0)));
    int top = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NetTopologyPtr topology = netTopology(tree);
        TopoArc* outlet = nullptr;
        for (TopoArc* arc : topology->getTopoArcs())
            if (arc != nullptr && arc->getID() == 0)
                outlet = arc;
        state.ResumeTiming();
        std::unordered_map<const TopoArc*, int> order;
        order.reserve(topology->getTopoArcsSize());
        top = strahlerOrders(outlet, order);
        benchmark::DoNotOptimize(top);
        state.PauseTiming();
        topology.reset();
        state.ResumeTiming();
    }
    state.counters["order"] = top;
}

} // namespace

BENCHMARK(TouchMainRive)
    ->Args({0, 1000})
    ->Args({0, 10000})
    ->Args({0, 100000})
    ->Args({1, 1000})
    ->Args({1, 10000})
    ->Args({1, 100000})
    ->Args({2, 13})
    ->Args({2, 16})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(StrahlerComb)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
void netTreeArgs(benchmark::internal::Benchmark* bench)
{
    for (int n : {1000, 10000, 100000})
        bench->Args({0, n});
    for (int depth : {13, 16})
        bench->Args({2, depth});
}

BENCHMARK(RiverHierarchy)->Apply(netTreeArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(RiverHierarchy)->Args({1, 1000})->Args({1, 10000})->Args({1, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(RiverNetDeal)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(StrahlerOrder)->Apply(netTreeArgs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
