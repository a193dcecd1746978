// Upstream lengths on random river trees of 10^3 to 10^5 reaches (one arc
// each, the trees of common/RiverTrees.h):
//  - UpstreamLength/n: RiverLevel::getAllLength at the outlet confluence
//    (the root of the tree) for the candidates other than the outlet
//    reach: the tributary tree behind each collected and its longest path
//    searched (default far-source ratio 0.8);
//  - PostOrderLongest/n: one plain post-order pass over the same topology
//    that gives every arc the longest upstream path behind it, the
//    reference for one pass over the network.
// The level run on the same trees and on a comb (one long stem with a
// short tributary at every stem node):
//  - ProcessLevel/type/select/n: RiverLevel::processLevel from the outlet
//    with search type 0, 1 or 3, without and with the selection at rate
//    0.5 (the topology is rebuilt outside the timing for each run with
//    selection); type 1 reports the share of confluences where the main
//    river goes on into the branch of the highest Strahler order;
//  - StrahlerShreve/n: both stream orders of the same topology in one
//    post-order pass from the outlet, the reference.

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
#include <string>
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


// A comb of n arcs: a stem of n / 2 arcs digitised downstream to the outlet
// (0, 0) and a tributary of length 5 flowing into every stem node but the
// outlet.
BenchRivers::RiverTree combOf(int n)
{
    return BenchRivers::combRiverTree(n);
}

// Input kind: 0 the random tree, 1 the comb.
struct LevelInput {
    const BenchRivers::RiverTree* tree = nullptr;
    HydroTopologyPtr topology;
    TopoNode* outlet = nullptr;
};

void levelInputBuild(LevelInput& input)
{
    input.topology = riverTopology(*input.tree);
    input.outlet = nullptr;
    for (TopoNode* node : input.topology->getTopoNodes())
        if (node != nullptr && node->getPoint().getX() == input.tree->outlet.getX() &&
            node->getPoint().getY() == input.tree->outlet.getY())
            input.outlet = node;
}

const BenchRivers::RiverTree& levelTreeOf(int kind, int n)
{
    static std::unordered_map<int, BenchRivers::RiverTree> combs;
    if (kind == 0)
        return BenchRivers::riverTreeOf(n);
    auto found = combs.find(n);
    if (found == combs.end())
        found = combs.emplace(n, combOf(n)).first;
    return found->second;
}

void levelConfigure(RiverLevel& level, LevelInput& input, std::uint64_t type, bool select)
{
    level.setTopology(input.topology.get());
    RiverLevel::TopoNodeVector estuaries;
    estuaries.push_back(input.outlet);
    level.setToNodes(estuaries);
    RiverLevel::TopoNodeVector sources;
    for (TopoNode* node : input.topology->getTopoNodes())
        if (node != nullptr && node != input.outlet && node->getArcSpokeSize() == 1)
            sources.push_back(node);
    level.setFromNodes(sources);
    RiverLevel::LengthToWidth table = {{100, 0.3}, {1000, 0.6}};
    level.setRiverLengthToWidth(table);
    level.setRiverStandardLength(10000);
    level.setSearchType(type);
    level.setSearchInPolygonByAngle(false);
    level.setIsSelect(select);
    level.setSelectRate(0.5);
}

// Strahler and Shreve orders of every arc, one post-order pass from the
// outlet node.
void strahlerShreve(const TopoNode* outletNode, std::unordered_map<const TopoArc*, std::pair<int, long> >& orders)
{
    struct Frame {
        const TopoArc* arc;
        const TopoNode* upstream;
        std::size_t next;
    };
    const TopoArc* outlet = outletNode->getSpoke(0);
    std::vector<Frame> stack{{outlet, farEnd(outlet, outletNode), 0}};
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next < frame.upstream->getArcSpokeSize()) {
            const TopoArc* spoke = frame.upstream->getSpoke(frame.next++);
            if (spoke != frame.arc)
                stack.push_back(Frame{spoke, farEnd(spoke, frame.upstream), 0});
            continue;
        }
        int strahler = 0;
        int atMax = 0;
        long shreve = 0;
        for (const TopoArc* spoke : frame.upstream->getArcSpokes()) {
            if (spoke == frame.arc)
                continue;
            const std::pair<int, long>& up = orders[spoke];
            if (up.first > strahler) {
                strahler = up.first;
                atMax = 1;
            } else if (up.first == strahler) {
                ++atMax;
            }
            shreve += up.second;
        }
        orders[frame.arc] = strahler == 0 ? std::make_pair(1, 1L)
                                          : std::make_pair(atMax > 1 ? strahler + 1 : strahler, shreve);
        stack.pop_back();
    }
}

// The share of confluences where the main river goes on into a branch of
// the highest Strahler order (the branch of its own level).
double strahlerShare(RiverLevel& level, LevelInput& input)
{
    std::unordered_map<const TopoArc*, std::pair<int, long> > orders;
    strahlerShreve(input.outlet, orders);
    RiverLevel::TopoArcVector arcs;
    Vel::Algorithm::AlgorithmVectorT<int> arcLevels;
    level.getMapArcLevel(arcs, arcLevels);
    std::unordered_map<const TopoArc*, int> levels;
    for (std::size_t i = 0; i < arcs.size(); ++i)
        levels[arcs[i]] = arcLevels[i];
    std::size_t confluences = 0;
    std::size_t highest = 0;
    for (TopoNode* node : input.topology->getTopoNodes()) {
        if (node == nullptr || node->getArcSpokeSize() < 3)
            continue;
        // Reaches flow to their end node: the downstream arc starts here.
        const TopoArc* down = nullptr;
        for (const TopoArc* spoke : node->getArcSpokes())
            if (spoke->getStartNode() == node)
                down = spoke;
        if (down == nullptr)
            continue;
        int best = 0;
        const TopoArc* goesOn = nullptr;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == down)
                continue;
            best = std::max(best, orders[spoke].first);
            if (levels[spoke] == levels[down])
                goesOn = spoke;
        }
        if (goesOn == nullptr)
            continue;
        ++confluences;
        highest += orders[goesOn].first == best ? 1 : 0;
    }
    return confluences == 0 ? 0.0 : static_cast<double>(highest) / static_cast<double>(confluences);
}

void ProcessLevel(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::uint64_t type = static_cast<std::uint64_t>(state.range(1));
    const bool select = state.range(2) != 0;
    const int n = static_cast<int>(state.range(3));
    LevelInput input;
    input.tree = &levelTreeOf(kind, n);
    levelInputBuild(input);
    std::size_t left = 0;
    double share = 0.0;
    for (auto _ : state) {
        if (select) {
            state.PauseTiming();
            levelInputBuild(input);
            state.ResumeTiming();
        }
        RiverLevel level;
        levelConfigure(level, input, type, select);
        level.processLevel();
        left = input.topology->getTopoArcsSize();
        benchmark::DoNotOptimize(left);
        if (type == 1 && !select && share == 0.0) {
            state.PauseTiming();
            share = strahlerShare(level, input);
            state.ResumeTiming();
        }
    }
    state.counters["arcs"] = static_cast<double>(input.tree->reaches.size());
    state.counters["left"] = static_cast<double>(left);
    if (type == 1 && !select)
        state.counters["strahler_share"] = share;
    state.SetLabel(std::string(kind == 0 ? "tree" : "comb") + " type " + std::to_string(type) +
                   (select ? " select 0.5" : ""));
}

void StrahlerShreve(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const int n = static_cast<int>(state.range(1));
    LevelInput input;
    input.tree = &levelTreeOf(kind, n);
    levelInputBuild(input);
    long outletShreve = 0;
    for (auto _ : state) {
        std::unordered_map<const TopoArc*, std::pair<int, long> > orders;
        orders.reserve(input.topology->getTopoArcsSize());
        strahlerShreve(input.outlet, orders);
        outletShreve = orders[input.outlet->getSpoke(0)].second;
        benchmark::DoNotOptimize(outletShreve);
    }
    state.counters["shreve"] = static_cast<double>(outletShreve);
    state.SetLabel(kind == 0 ? "tree" : "comb");
}

void levelArgs(benchmark::internal::Benchmark* bench)
{
    for (int kind : {0, 1})
        for (int n : {1000, 10000, 100000})
            for (int type : {0, 1, 3})
                for (int select : {0, 1})
                    bench->Args({kind, type, select, n});
}

void orderArgs(benchmark::internal::Benchmark* bench)
{
    for (int kind : {0, 1})
        for (int n : {1000, 10000, 100000})
            bench->Args({kind, n});
}

} // namespace

BENCHMARK(UpstreamLength)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(PostOrderLongest)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ProcessLevel)->Apply(levelArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(StrahlerShreve)->Apply(orderArgs)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
