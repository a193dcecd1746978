#pragma once

// The connected lines of one boundary layer given one direction. The layer
// is read into a topology; from the first open arc of each connected
// boundary that has a free end or a junction (in the order of the arc
// list) a walk spreads through the nodes: an arc that leaves a node makes
// every untouched arc there run into it, an arc that enters a node makes
// them run out of it. A reversed arc gets its line reversed and its nodes
// swapped; the shapes do not change. The first arc of each boundary keeps
// its direction, and so do isolated lines and rings and boundaries made
// only of rings.
//
// Life cycle: create, addSourceLayer, addResultLayer, the tolerances,
// buildTopology, process, exportResultData, destroy.
//
// The walk keeps an explicit stack and a visited set ordered by creation
// serial, so it is bounded by the arc count and repeats from run to run.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <Algorithm/topology/TopoSerial.h>

#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm
namespace RefineOps {

class BoundaryDirChange {
public:
    BoundaryDirChange() = default;
    ~BoundaryDirChange();
    // One owner of the reader and its topology.
    BoundaryDirChange(const BoundaryDirChange&) = delete;
    BoundaryDirChange& operator=(const BoundaryDirChange&) = delete;

    static BoundaryDirChange* create();
    static void destroy(BoundaryDirChange*& op);

    // The reader emptied (no origin stores, an empty topology object, its
    // tolerances kept), the visited set emptied, the topology forgotten.
    void reset();

    // The boundary layer; a null store is ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    void addResultLayer(StoreCore::DataStore* store) { m_result = store; }
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    // True when a topology exists afterwards.
    bool buildTopology();
    // Nothing before buildTopology.
    void process();
    // Every boundary feature rebuilt from its arcs into the result layer.
    // False without a topology or a result layer, or when a feature was
    // refused.
    bool exportResultData();

    // Null before buildTopology.
    Algorithm::Topology* getTopology() const { return m_topology; }

    // Kinds from the arc counts at the end nodes: 0 a lone ring, 1 a lone
    // line, 2 a line with one free end, 3 a ring with further arcs at its
    // node, 4 a line with further arcs at both ends; -1 for an arc without
    // both nodes.
    static int arcKind(const Algorithm::TopoArc* arc);

private:
    typedef std::vector<std::pair<Algorithm::TopoArc*, Algorithm::TopoNode*>> WalkStack;
    // Orients every untouched arc at the node against arc and pushes it
    // with its far node.
    void dealNodeDirection(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, bool atStart, WalkStack& stack);
    static void reverseArc(Algorithm::TopoArc* arc);

    TopologyOperatorFrame m_frame;
    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_result = nullptr;
    Algorithm::Topology* m_topology = nullptr;
    Algorithm::TopoSerialSet<Algorithm::TopoArc> m_visited;
};

} // namespace RefineOps
} // namespace Vel
