#pragma once

// Builds network graphs from the arcs of a planar topology.
//
// The primal graph (the default) has one node per topology node, its id the
// node's creation serial, and one arc per distinct arc from its start to its
// end node, its id the arc's serial. Over a whole topology the nodes are
// the topology's node list in order, those no arc reaches included, then
// any arc end the list lacks; over added arcs they are the arcs' end nodes
// in the order the arcs meet them. A closed arc is an arc from its node to
// itself.
//
// The dual graph over arcs has one node per distinct arc, in the order the
// arcs are given, its id the arc's address; at every topology node each two
// distinct arcs among its spokes are linked. A closed arc is one spoke of
// its node and gives no link to itself; two arcs that share both end nodes
// are linked twice. Spokes that are not among the given arcs take no part.
//
// The dual graph over name ids has one node per distinct name id that the
// arcs carry (their own and their shared name ids; -1 is no name), in
// ascending order, its id the name id; at every topology node each two
// distinct names carried by its spokes are linked once.
//
// An arc of either dual graph takes as its id the address of the topology
// node where it links its two ends.
//
// The arcs are those added by addTopoArc, else those of the topology set by
// setTopology. The converter never owns the topology or the
// arcs; the graph belongs to it until the next build or reset.

#include <Network/NetGraph.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <memory>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm

namespace Network {

class TopologyToNetGraph {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;

    TopologyToNetGraph();
    virtual ~TopologyToNetGraph();
    TopologyToNetGraph(const TopologyToNetGraph&) = delete;
    TopologyToNetGraph& operator=(const TopologyToNetGraph&) = delete;

    static TopologyToNetGraph* create();
    // Deletes the converter and clears the pointer; null is fine.
    static void destroy(TopologyToNetGraph*& converter);

    // Drops the graph, the added arcs and the topology; both flags go back
    // to false.
    virtual void reset();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Appends the arcs; nulls are kept in the list and left out of graphs.
    void addTopoArc(const TopoArcVector& arcs);
    void setDualGraph(bool value) { m_dualGraph = value; }
    void setUseNameID(bool value) { m_useNameID = value; }

    // Replaces the graph. False, with no graph, when the graph would have no
    // node (no topology node or arc; over name ids, no name).
    bool buildNetGraph();

    // The added arcs when there are any, else the topology's arc list, else
    // an empty list.
    const TopoArcVector& getTopoArcs() const;
    NetGraph* getNetGraph() const { return m_graph.get(); }

private:
    bool buildPrimalGraph();
    bool buildArcGraph();
    bool buildNameGraph();

    Algorithm::Topology* m_topology = nullptr;
    TopoArcVector m_arcs;
    bool m_dualGraph = false;
    bool m_useNameID = false;
    std::unique_ptr<NetGraph> m_graph;
};

} // namespace Network
} // namespace Vel
