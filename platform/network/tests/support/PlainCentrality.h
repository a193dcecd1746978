#pragma once

// A plain reference for the network layer: the dual graph of a list of
// topology arcs written out as node ids and edges, and the three
// centralities computed over an adjacency array by counting, breadth-first
// search and Brandes' accumulation. Shared by the tests and the network
// benchmark.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace NetworkTest {

struct PlainGraph {
    std::vector<std::uint64_t> ids;
    // Two node positions an edge.
    std::vector<std::int64_t> edges;
};

// One node per distinct non-null arc in list order, and at every end node
// one edge for each two distinct arcs of the list among its spokes.
inline PlainGraph plainDualGraph(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs)
{
    PlainGraph graph;
    std::map<const Algorithm::TopoArc*, std::int64_t> position;
    for (const Algorithm::TopoArc* arc : arcs)
        if (arc != nullptr && position.emplace(arc, static_cast<std::int64_t>(graph.ids.size())).second)
            graph.ids.push_back(reinterpret_cast<std::uint64_t>(arc));
    std::set<const Algorithm::TopoNode*> done;
    for (const Algorithm::TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        for (const Algorithm::TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (node == nullptr || !done.insert(node).second)
                continue;
            std::vector<std::int64_t> at;
            for (const Algorithm::TopoArc* spoke : node->getArcSpokes())
                if (position.count(spoke) != 0)
                    at.push_back(position[spoke]);
            for (std::size_t i = 0; i < at.size(); ++i)
                for (std::size_t j = i + 1; j < at.size(); ++j) {
                    graph.edges.push_back(at[i]);
                    graph.edges.push_back(at[j]);
                }
        }
    }
    return graph;
}

// Neighbours of node v: targets[offsets[v]] to targets[offsets[v + 1] - 1],
// a parallel edge once per edge.
struct Adjacency {
    std::vector<std::size_t> offsets;
    std::vector<std::int64_t> targets;
    std::size_t size() const { return offsets.empty() ? 0 : offsets.size() - 1; }
};

inline Adjacency plainAdjacency(std::size_t nodes, const std::vector<std::int64_t>& edges)
{
    Adjacency adjacency;
    adjacency.offsets.assign(nodes + 1, 0);
    for (std::int64_t end : edges)
        ++adjacency.offsets[static_cast<std::size_t>(end) + 1];
    for (std::size_t v = 0; v < nodes; ++v)
        adjacency.offsets[v + 1] += adjacency.offsets[v];
    adjacency.targets.resize(edges.size());
    std::vector<std::size_t> fill(adjacency.offsets.begin(), adjacency.offsets.end() - 1);
    for (std::size_t e = 0; e + 1 < edges.size(); e += 2) {
        adjacency.targets[fill[static_cast<std::size_t>(edges[e])]++] = edges[e + 1];
        adjacency.targets[fill[static_cast<std::size_t>(edges[e + 1])]++] = edges[e];
    }
    return adjacency;
}

inline std::vector<double> plainDegree(const Adjacency& adjacency)
{
    std::vector<double> degree(adjacency.size());
    for (std::size_t v = 0; v < adjacency.size(); ++v)
        degree[v] = static_cast<double>(adjacency.offsets[v + 1] - adjacency.offsets[v]);
    return degree;
}

// The inverse mean distance to the nodes each node reaches; 0 when it
// reaches none.
inline std::vector<double> plainCloseness(const Adjacency& adjacency)
{
    const std::size_t n = adjacency.size();
    std::vector<double> closeness(n, 0.0);
    std::vector<std::int64_t> distance(n, -1);
    std::vector<std::int64_t> queue(n);
    for (std::size_t s = 0; s < n; ++s) {
        std::fill(distance.begin(), distance.end(), -1);
        std::size_t head = 0;
        std::size_t tail = 0;
        queue[tail++] = static_cast<std::int64_t>(s);
        distance[s] = 0;
        double sum = 0.0;
        while (head < tail) {
            const std::size_t v = static_cast<std::size_t>(queue[head++]);
            for (std::size_t k = adjacency.offsets[v]; k < adjacency.offsets[v + 1]; ++k) {
                const std::size_t w = static_cast<std::size_t>(adjacency.targets[k]);
                if (distance[w] >= 0)
                    continue;
                distance[w] = distance[v] + 1;
                sum += static_cast<double>(distance[w]);
                queue[tail++] = static_cast<std::int64_t>(w);
            }
        }
        if (tail > 1)
            closeness[s] = static_cast<double>(tail - 1) / sum;
    }
    return closeness;
}

// Brandes' accumulation from every source; each unordered pair is met from
// both of its ends, hence the halving.
inline std::vector<double> plainBetweenness(const Adjacency& adjacency)
{
    const std::size_t n = adjacency.size();
    std::vector<double> betweenness(n, 0.0);
    std::vector<std::int64_t> distance(n);
    std::vector<double> paths(n);
    std::vector<double> delta(n);
    std::vector<std::int64_t> order(n);
    for (std::size_t s = 0; s < n; ++s) {
        std::fill(distance.begin(), distance.end(), -1);
        std::fill(paths.begin(), paths.end(), 0.0);
        std::fill(delta.begin(), delta.end(), 0.0);
        std::size_t head = 0;
        std::size_t tail = 0;
        order[tail++] = static_cast<std::int64_t>(s);
        distance[s] = 0;
        paths[s] = 1.0;
        while (head < tail) {
            const std::size_t v = static_cast<std::size_t>(order[head++]);
            for (std::size_t k = adjacency.offsets[v]; k < adjacency.offsets[v + 1]; ++k) {
                const std::size_t w = static_cast<std::size_t>(adjacency.targets[k]);
                if (distance[w] < 0) {
                    distance[w] = distance[v] + 1;
                    order[tail++] = static_cast<std::int64_t>(w);
                }
                if (distance[w] == distance[v] + 1)
                    paths[w] += paths[v];
            }
        }
        while (tail > 0) {
            const std::size_t w = static_cast<std::size_t>(order[--tail]);
            for (std::size_t k = adjacency.offsets[w]; k < adjacency.offsets[w + 1]; ++k) {
                const std::size_t v = static_cast<std::size_t>(adjacency.targets[k]);
                if (distance[v] == distance[w] - 1)
                    delta[v] += paths[v] / paths[w] * (1.0 + delta[w]);
            }
            if (w != s)
                betweenness[w] += delta[w];
        }
    }
    for (double& value : betweenness)
        value /= 2.0;
    return betweenness;
}

// Whether two value lists agree to 1e-9, relative to the larger of 1 and
// the value.
template <class A, class B>
bool agree(const A& a, const B& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= 1e-9 * std::max(1.0, std::fabs(b[i]))))
            return false;
    return true;
}

} // namespace NetworkTest
} // namespace Vel
