#pragma once

// igraph's connected components of an undirected graph given as a flat
// edge list of vertex positions: the peer of the benches that group arcs or
// names into connected pieces. The list is viewed, not copied.

#include <igraph.h>

#include <chrono>
#include <cstddef>
#include <vector>

namespace BenchIgraph {

// The component of every vertex; componentsMs is the time of the
// components call alone, count the number of components.
inline std::vector<igraph_integer_t> connectedComponents(std::vector<igraph_integer_t>& edges,
    igraph_integer_t vertices, double& componentsMs, igraph_integer_t& count)
{
    igraph_vector_int_t edgeList;
    igraph_vector_int_view(&edgeList, edges.data(), static_cast<igraph_integer_t>(edges.size()));
    igraph_t graph;
    igraph_create(&graph, &edgeList, vertices, IGRAPH_UNDIRECTED);
    igraph_vector_int_t membership;
    igraph_vector_int_init(&membership, 0);
    count = 0;
    const auto start = std::chrono::steady_clock::now();
    igraph_connected_components(&graph, &membership, nullptr, &count, IGRAPH_WEAK);
    componentsMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::vector<igraph_integer_t> out(static_cast<std::size_t>(igraph_vector_int_size(&membership)));
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = VECTOR(membership)[static_cast<igraph_integer_t>(i)];
    igraph_vector_int_destroy(&membership);
    igraph_destroy(&graph);
    return out;
}

} // namespace BenchIgraph
