#pragma once

// An undirected network graph with the centralities of its nodes.
//
// A graph is made by TopologyToNetGraph and belongs to it. Its nodes keep
// the order in which they were made; every centrality call gives one value
// per node in getNodes order, after clearing the values it is given, and
// returns false (values empty) when it cannot:
//  - degree: the number of edge ends at the node, parallel edges counted
//    each;
//  - closeness: the inverse of the mean distance (in edges) to the nodes
//    the node reaches; 0 for a node that reaches none;
//  - betweenness: over every pair of other nodes, the share of their
//    shortest paths that pass through the node (parallel edges make
//    distinct paths), each unordered pair counted once.
// Neighbour modes are 1 (out), 2 (in) and 3 (all); on an undirected graph
// they all give the same values, and another mode gives false.

#include <Network/NetNode.h>
#include <Network/NetworkVectorT.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace Network {

class TopologyToNetGraph;

class NetGraph {
public:
    static constexpr int kNeiModeOut = 1;
    static constexpr int kNeiModeIn = 2;
    static constexpr int kNeiModeAll = 3;

    ~NetGraph();
    NetGraph(const NetGraph&) = delete;
    NetGraph& operator=(const NetGraph&) = delete;

    const NetworkVectorT<NetNode*>& getNodes() const { return m_nodes; }

    bool getCentralizationDegree(NetworkVectorT<double>& values, int neiMode) const;
    bool getCentralizationCloseness(NetworkVectorT<double>& values, int neiMode) const;
    // The graph is undirected, so directed changes nothing.
    bool getCentralizationBetweenness(NetworkVectorT<double>& values, bool directed) const;

private:
    friend class TopologyToNetGraph;
    struct Graph;

    NetGraph();
    // One node per id, in order, and one edge per pair of node positions
    // in the flat list; null when the graph cannot be made (no node, a
    // position out of range, no memory).
    static std::unique_ptr<NetGraph> build(const std::vector<std::uint64_t>& ids,
                                           const std::vector<std::int64_t>& edges);

    std::vector<NetNode> m_nodeStore;
    NetworkVectorT<NetNode*> m_nodes;
    std::unique_ptr<Graph> m_graph;
};

} // namespace Network
} // namespace Vel
