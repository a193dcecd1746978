// The river hierarchy and the network clean-up on random river trees of
// 10^3 to 10^5 reaches (one arc each, the trees of common/RiverTrees.h),
// each run on a fresh copy of the topology (the copy is not timed):
//  - RiverHierarchy/n: RiverHierarchy::process (lengthEpsilon 15, angle
//    epsilon 0.2); the counter passes is the number of level-3 passes;
//  - RiverNetDeal/n: RiverNetDeal::Process (lengthEpsilon 15);
//  - StrahlerOrder/n: a plain post-order pass giving every arc its
//    Strahler order, the reference for one pass over the network.

#include "../common/RiverTrees.h"

#include <HydroKernel/RiverNet/RiverHierarchy.h>
#include <HydroKernel/RiverNet/RiverNetDeal.h>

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

void RiverHierarchy(benchmark::State& state)
{
    const BenchRivers::RiverTree& tree = netTreeOf(static_cast<int>(state.range(0)));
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
    const BenchRivers::RiverTree& tree = netTreeOf(static_cast<int>(state.range(0)));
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

BENCHMARK(RiverHierarchy)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(RiverNetDeal)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(StrahlerOrder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
