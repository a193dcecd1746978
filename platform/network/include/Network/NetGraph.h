#pragma once

// A network graph with the centralities of its nodes.
//
// A graph made by TopologyToNetGraph belongs to it; an empty one made here
// belongs to its maker. Nodes and arcs keep the order in which they entered
// (an arc's unseen start node before its unseen end node), and the graph
// owns both. Arcs have a direction for the in and out lists of their nodes;
// the centralities take them undirected. Every centrality call gives one value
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

#include <Network/NetArc.h>
#include <Network/NetNode.h>
#include <Network/NetworkVectorT.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Vel {
namespace Network {

class TopologyToNetGraph;

class NetGraph {
public:
    static constexpr int kNeiModeOut = 1;
    static constexpr int kNeiModeIn = 2;
    static constexpr int kNeiModeAll = 3;

    NetGraph();
    ~NetGraph();
    NetGraph(const NetGraph&) = delete;
    NetGraph& operator=(const NetGraph&) = delete;

    const NetworkVectorT<NetNode*>& getNodes() const { return m_nodes; }
    const NetworkVectorT<NetArc*>& getArcs() const { return m_arcs; }
    std::size_t getNodeCount() const { return m_nodes.size(); }
    std::size_t getArcCount() const { return m_arcs.size(); }
    // Null past the end.
    NetNode* getNode(std::size_t index) const { return index < m_nodes.size() ? m_nodes[index] : nullptr; }

    // Takes the arc and those of its end nodes that are not in the graph
    // yet, and adds the arc to its nodes' lists: out arc of its start, in
    // arc of its end, adjacent arc of both (a closed arc once), and each end
    // the other's adjacent node, so that the k-th adjacent node of a node is
    // the far end of its k-th adjacent arc. False, leaving everything to
    // the caller, for a null arc, an arc without both ends, an arc already
    // in a graph or an end owned by another graph.
    bool addArc(NetArc* arc);
    // Takes a node that has no arc in this graph (an isolated node). False
    // for null or a node already in a graph.
    bool addNode(NetNode* node);
    // Appends to a node of this graph's adjacent arcs an arc that is no arc
    // of the graph: a reference to something the node stands for (a
    // topology arc of a name-id node, after an import). The graph owns it;
    // it has no ends, is in no other list and takes no part in the
    // centralities, and it comes after the node's graph arcs, so those keep
    // matching the adjacent nodes. False, leaving the arc to the caller,
    // for a null arc or node, an arc already in a graph or a node of
    // another graph.
    bool addReferenceArc(NetNode* node, NetArc* arc);

    bool getCentralizationDegree(NetworkVectorT<double>& values, int neiMode) const;
    bool getCentralizationCloseness(NetworkVectorT<double>& values, int neiMode) const;
    // The graph is undirected, so directed changes nothing.
    bool getCentralizationBetweenness(NetworkVectorT<double>& values, bool directed) const;

private:
    friend class TopologyToNetGraph;
    struct Graph;

    // One node per id, in order, and one arc per pair of node positions in
    // the flat list, its id the matching entry of arcIds; null when the
    // graph cannot be made (no node, a position out of range, arcIds not one
    // per pair, no memory).
    static std::unique_ptr<NetGraph> build(const std::vector<std::uint64_t>& ids,
                                           const std::vector<std::int64_t>& edges,
                                           const std::vector<std::uint64_t>& arcIds);
    void adopt(NetNode* node);
    // The centrality graph of the nodes and arcs as they are now; made on
    // the first call after an edit. Null when it cannot be made.
    const Graph* centralityGraph() const;

    NetworkVectorT<NetNode*> m_nodes;
    NetworkVectorT<NetArc*> m_arcs;
    std::vector<NetArc*> m_referenceArcs;
    mutable std::unique_ptr<Graph> m_graph;
    mutable bool m_graphStale = true;
    // Centrality calls on one graph may come from several threads.
    mutable std::mutex m_graphMutex;
};

} // namespace Network
} // namespace Vel
