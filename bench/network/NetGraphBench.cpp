// Degree, closeness and betweenness of road networks' dual graphs through
// the Network layer, through igraph called directly on the same edges and
// through a plain hand-written computation, in the same run.
//
//  - DegreeGrid/n, ClosenessGrid/n, BetweennessGrid/n: the street grids of
//    bench/common/StreetGrid.h (n = 71: about 10k arcs, n = 224: 100k).
//  - DegreeRoads, ClosenessRoads, BetweennessRoads: the Liechtenstein roads
//    built as line linking builds them (fuzzy tolerance 0.5, link-arc style
//    8, clean-up steps 31).
// Each entry runs rounds of the three, the first of a round taking turns:
//  - layer: TopologyToNetGraph builds the dual graph from the topology,
//    then NetGraph gives the centrality (graph building counted);
//  - igraph: igraph_create from the dual graph's edge list, then the igraph
//    call (igraph_degree, igraph_closeness normalised over the nodes each
//    reaches, igraph_betweenness undirected);
//  - plain: an adjacency array from the same edges, then counting,
//    breadth-first search from every node, or Brandes' accumulation.
// The counters give the median of each (ms), the ratios layer / igraph and
// layer / plain, the rounds, and agree = 1 when the three value lists agree
// to 1e-9. The 100k closeness and betweenness take minutes: one round each,
// left out with VEL_BENCH_SMALL=1.

#include <Network/NetGraph.h>
#include <Network/TopologyToNetGraph.h>

#include "support/LinkedRoads.h"
#include "support/PlainCentrality.h"

#include "../common/StreetGrid.h"

#include <Algorithm/topology/Topology.h>

#include <benchmark/benchmark.h>
#include <igraph.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using Vel::Algorithm::Topology;
using Vel::NetworkTest::PlainGraph;

enum Centrality { kDegree, kCloseness, kBetweenness };

struct Input {
    BenchGrid::TopologyPtr topology;
    PlainGraph plain;
};

// Grids by block count, the roads by -1; built once, outside the timings.
Input* cached(int key)
{
    static std::map<int, std::unique_ptr<Input> > inputs;
    std::unique_ptr<Input>& slot = inputs[key];
    if (!slot) {
        slot.reset(new Input());
        if (key < 0) {
            slot->topology.reset(Topology::createTopology());
            if (!Vel::KernelTest::addLinkedRoads(*slot->topology))
                slot->topology.reset();
        } else {
            slot->topology = BenchGrid::streetGrid(key);
        }
        if (slot->topology)
            slot->plain = Vel::NetworkTest::plainDualGraph(slot->topology->getTopoArcs());
    }
    return slot->topology ? slot.get() : nullptr;
}

std::vector<double> viaLayer(Topology* topology, Centrality c)
{
    Vel::Network::TopologyToNetGraph converter;
    converter.setTopology(topology);
    converter.setDualGraph(true);
    Vel::Network::NetworkVectorT<double> values;
    if (converter.buildNetGraph()) {
        const Vel::Network::NetGraph& graph = *converter.getNetGraph();
        if (c == kDegree)
            graph.getCentralizationDegree(values, Vel::Network::NetGraph::kNeiModeAll);
        else if (c == kCloseness)
            graph.getCentralizationCloseness(values, Vel::Network::NetGraph::kNeiModeAll);
        else
            graph.getCentralizationBetweenness(values, false);
    }
    return std::vector<double>(values.begin(), values.end());
}

std::vector<double> viaIgraph(const PlainGraph& plain, Centrality c)
{
    igraph_vector_int_t edges{};
    igraph_vector_int_view(&edges, plain.edges.data(), static_cast<igraph_integer_t>(plain.edges.size()));
    igraph_t graph;
    igraph_create(&graph, &edges, static_cast<igraph_integer_t>(plain.ids.size()), IGRAPH_UNDIRECTED);
    std::vector<double> out;
    if (c == kDegree) {
        igraph_vector_int_t degree;
        igraph_vector_int_init(&degree, 0);
        igraph_degree(&graph, &degree, igraph_vss_all(), IGRAPH_ALL, IGRAPH_LOOPS);
        for (igraph_integer_t i = 0; i < igraph_vector_int_size(&degree); ++i)
            out.push_back(static_cast<double>(VECTOR(degree)[i]));
        igraph_vector_int_destroy(&degree);
    } else {
        igraph_vector_t values;
        igraph_vector_init(&values, 0);
        if (c == kCloseness)
            igraph_closeness(&graph, &values, nullptr, nullptr, igraph_vss_all(), IGRAPH_ALL, nullptr, true);
        else
            igraph_betweenness(&graph, &values, igraph_vss_all(), false, nullptr);
        for (igraph_integer_t i = 0; i < igraph_vector_size(&values); ++i)
            out.push_back(std::isnan(VECTOR(values)[i]) ? 0.0 : VECTOR(values)[i]);
        igraph_vector_destroy(&values);
    }
    igraph_destroy(&graph);
    return out;
}

std::vector<double> viaPlain(const PlainGraph& plain, Centrality c)
{
    const Vel::NetworkTest::Adjacency adjacency = Vel::NetworkTest::plainAdjacency(plain.ids.size(), plain.edges);
    if (c == kDegree)
        return Vel::NetworkTest::plainDegree(adjacency);
    if (c == kCloseness)
        return Vel::NetworkTest::plainCloseness(adjacency);
    return Vel::NetworkTest::plainBetweenness(adjacency);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

bool smallOnly()
{
    const char* small = std::getenv("VEL_BENCH_SMALL");
    return small != nullptr && std::strcmp(small, "1") == 0;
}

void run(benchmark::State& state, int key, Centrality c, int rounds)
{
    Input* input = cached(key);
    if (input == nullptr) {
        state.SkipWithError("no data");
        return;
    }
    const std::function<std::vector<double>()> ways[3] = {
        [&] { return viaLayer(input->topology.get(), c); }, [&] { return viaIgraph(input->plain, c); },
        [&] { return viaPlain(input->plain, c); }};
    std::vector<double> times[3];
    std::vector<double> results[3];
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r)
            for (int k = 0; k < 3; ++k) {
                const int way = (r + k) % 3;
                const auto start = std::chrono::steady_clock::now();
                results[way] = ways[way]();
                const auto end = std::chrono::steady_clock::now();
                times[way].push_back(std::chrono::duration<double, std::milli>(end - start).count());
                benchmark::DoNotOptimize(results[way].data());
            }
    }
    const double layer = median(times[0]);
    const double direct = median(times[1]);
    const double plain = median(times[2]);
    state.counters["nodes"] = static_cast<double>(input->plain.ids.size());
    state.counters["edges"] = static_cast<double>(input->plain.edges.size() / 2);
    state.counters["rounds"] = rounds;
    state.counters["layer_ms"] = layer;
    state.counters["igraph_ms"] = direct;
    state.counters["plain_ms"] = plain;
    state.counters["layer_per_igraph"] = direct > 0 ? layer / direct : 0.0;
    state.counters["layer_per_plain"] = plain > 0 ? layer / plain : 0.0;
    state.counters["agree"] = Vel::NetworkTest::agree(results[0], results[2]) &&
                              Vel::NetworkTest::agree(results[1], results[2]) &&
                              results[0].size() == input->plain.ids.size();
}

// The 100k grid's searches from every node take minutes.
int roundsFor(int key, Centrality c) { return key == 224 && c != kDegree ? 1 : c == kDegree ? 9 : 5; }

void BM_DegreeGrid(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    run(state, n, kDegree, roundsFor(n, kDegree));
}
void BM_ClosenessGrid(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    if (n == 224 && smallOnly()) {
        state.SkipWithError("VEL_BENCH_SMALL=1");
        return;
    }
    run(state, n, kCloseness, roundsFor(n, kCloseness));
}
void BM_BetweennessGrid(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    if (n == 224 && smallOnly()) {
        state.SkipWithError("VEL_BENCH_SMALL=1");
        return;
    }
    run(state, n, kBetweenness, roundsFor(n, kBetweenness));
}
void BM_DegreeRoads(benchmark::State& state) { run(state, -1, kDegree, 9); }
void BM_ClosenessRoads(benchmark::State& state) { run(state, -1, kCloseness, 5); }
void BM_BetweennessRoads(benchmark::State& state) { run(state, -1, kBetweenness, 5); }

BENCHMARK(BM_DegreeGrid)->Arg(71)->Arg(224)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DegreeRoads)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClosenessGrid)->Arg(71)->Arg(224)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ClosenessRoads)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BetweennessGrid)->Arg(71)->Arg(224)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BetweennessRoads)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
