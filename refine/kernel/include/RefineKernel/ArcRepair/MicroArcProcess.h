#pragma once

// Micro arcs: arcs shorter than a length whose two end nodes are both
// junctions (more than two spokes). Dangling arcs and arcs at pseudo nodes
// are never micro arcs, however short. They are found in the topology's arc
// list order and removed in place on a topology the object does not own,
// in one of two ways:
//  - style 1: the arcs are removed (Topology::updateRemoveArc), the arcs at
//    the pseudo nodes the removal leaves are joined, and the update record
//    is completed at once;
//  - style 2: the end nodes of the arcs are fitted together within the
//    length (Topology::dealNodeFitting), so that each micro arc collapses
//    and the arcs at its two nodes meet at one node; duplicate arcs and
//    pseudo nodes left behind are cleaned over the whole topology.
// Any other style changes nothing. Arc and node pointers held across a
// removal are stale.
//
// Calling order: setTopology, setLength, setProcessStyle, getMicroArc,
// processMicroArc with its result. Without a topology both do nothing.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {
class TopoArc;
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class MicroArcProcess {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;

    static constexpr char kStyleNone = 0;
    static constexpr char kStyleRemove = 1;
    static constexpr char kStyleFitNodes = 2;

    MicroArcProcess() = default;
    MicroArcProcess(const MicroArcProcess&) = delete;
    MicroArcProcess& operator=(const MicroArcProcess&) = delete;
    ~MicroArcProcess() = default;

    static MicroArcProcess* create();
    // Deletes the object and nulls the caller's pointer.
    static void destroy(MicroArcProcess*& object);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setProcessStyle(char style) { m_processStyle = style; }
    char getProcessStyle() const { return m_processStyle; }
    // Arcs strictly shorter than this are micro arcs; also the node-fitting
    // distance of style 2.
    void setLength(double length) { m_length = length; }
    double getLength() const { return m_length; }

    // Forgets the topology; the style and the length stay.
    void reset() { m_topology = nullptr; }

    // The micro arcs in arc-list order; empty without a topology.
    TopoArcVector getMicroArc() const;
    // Removes the given arcs by the process style. With style 1 or 2 the
    // arcs are deleted or joined into others, and the list is emptied so
    // that no freed arc stays in it; with another style, or without a
    // topology, nothing changes.
    void processMicroArc(TopoArcVector& arcs);

private:
    void removeArcs(TopoArcVector& arcs);
    void fitEndNodes(const TopoArcVector& arcs);

    Algorithm::Topology* m_topology = nullptr;
    char m_processStyle = kStyleNone;
    double m_length = 0.0;
};

} // namespace RefineKernel
} // namespace Vel
