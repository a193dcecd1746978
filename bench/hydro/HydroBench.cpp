// Upstream lengths on random river trees of 10^3 to 10^5 reaches (one arc
// each, the trees of common/RiverTrees.h):
//  - UpstreamLength/n: RiverLevel::getAllLength at the outlet confluence
//    (the root of the tree) for the candidates other than the outlet
//    reach: the tributary tree behind each collected and its longest path
//    searched (default far-source ratio 0.8);
//  - PostOrderLongest/n: one plain post-order pass over the same topology
//    that gives every arc the longest upstream path behind it, the
//    reference for one pass over the network.

#include "../common/RiverTrees.h"

#include <HydroKernel/Level/RiverLevel.h>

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
using Vel::HydroKernel::RiverLevel;

struct HydroTopologyRelease {
    void operator()(Topology* t) const { Topology::destroyTopology(t); }
};
typedef std::unique_ptr<Topology, HydroTopologyRelease> HydroTopologyPtr;

// The reaches as arcs, linked at their shared end points; the first arc is
// the outlet reach (root point first).
HydroTopologyPtr riverTopology(const BenchRivers::RiverTree& tree)
{
    HydroTopologyPtr topology(Topology::createTopology());
    int id = 0;
    for (const BenchRivers::RiverPath& path : tree.reaches) {
        Vel::Geometries::GeoVectorT<Vel::Geometries::Point> points;
        for (const Vel::Geometries::Point& p : path)
            points.push_back(p);
        topology->addLineString(Vel::Geometries::GeometryFactory::createLineString(points), true, id, 0, 0, id);
        ++id;
    }
    return topology;
}

TopoNode* farEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

struct HydroInput {
    HydroTopologyPtr topology;
    TopoArc* outlet = nullptr;
    TopoNode* confluence = nullptr;
};

const HydroInput& inputOf(int n)
{
    static std::unordered_map<int, std::unique_ptr<HydroInput> > inputs;
    std::unique_ptr<HydroInput>& input = inputs[n];
    if (!input) {
        input.reset(new HydroInput());
        input->topology = riverTopology(BenchRivers::riverTreeOf(n));
        for (TopoArc* arc : input->topology->getTopoArcs())
            if (arc != nullptr && arc->getID() == 0)
                input->outlet = arc;
        input->confluence = input->outlet->getStartNode();
    }
    return *input;
}

// The longest upstream path behind every arc, seen from the outlet: its
// own length plus the longest behind the arcs at its upstream node.
double postOrderLongest(const TopoArc* outlet, const TopoNode* outletNode,
                        std::unordered_map<const TopoArc*, double>& longest)
{
    struct Frame {
        const TopoArc* arc;
        const TopoNode* upstream;
        std::size_t next;
    };
    std::vector<Frame> stack{{outlet, farEnd(outlet, outletNode), 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.upstream->getArcSpokeSize()) {
            const TopoArc* spoke = frame.upstream->getSpoke(frame.next++);
            if (spoke != frame.arc)
                stack.push_back(Frame{spoke, farEnd(spoke, frame.upstream), 0});
            continue;
        }
        double behind = 0.0;
        for (const TopoArc* spoke : frame.upstream->getArcSpokes())
            if (spoke != frame.arc)
                behind = std::max(behind, longest[spoke]);
        longest[frame.arc] = frame.arc->getLineString()->getLength() + behind;
        stack.pop_back();
    }
    return longest[outlet];
}

void UpstreamLength(benchmark::State& state)
{
    const HydroInput& input = inputOf(static_cast<int>(state.range(0)));
    RiverLevel::TopoArcVector candidates;
    for (TopoArc* spoke : input.confluence->getArcSpokes())
        if (spoke != input.outlet)
            candidates.push_back(spoke);
    double best = 0.0;
    for (auto _ : state) {
        RiverLevel level;
        const std::vector<double> lengths = level.getAllLength(candidates, input.confluence);
        best = lengths.empty() ? 0.0 : *std::max_element(lengths.begin(), lengths.end());
        benchmark::DoNotOptimize(best);
    }
    state.counters["arcs"] = static_cast<double>(input.topology->getTopoArcsSize());
    state.counters["longest"] = best;
}

void PostOrderLongest(benchmark::State& state)
{
    const HydroInput& input = inputOf(static_cast<int>(state.range(0)));
    double longest = 0.0;
    for (auto _ : state) {
        std::unordered_map<const TopoArc*, double> lengths;
        lengths.reserve(input.topology->getTopoArcsSize());
        longest = postOrderLongest(input.outlet, input.outlet->getEndNode(), lengths);
        benchmark::DoNotOptimize(longest);
    }
    state.counters["longest"] = longest;
}

} // namespace

BENCHMARK(UpstreamLength)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PostOrderLongest)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
