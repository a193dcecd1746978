#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {

class TopoArc;
class NetPolygon;
class IslandPolygon;

// What an incremental update of a topology removed, added and changed.
// The record holds its six lists as members and owns none of the entities
// in them; removed arcs and net polygons stay allocated until the record is
// passed to Topology::updateArcPostProcess. The public pointers name the
// record's own lists.
class TopoUpdateInfo {
public:
    TopoUpdateInfo();
    // Copy the lists the pointers name, into this record's own lists.
    TopoUpdateInfo(const TopoUpdateInfo& other);
    TopoUpdateInfo& operator=(const TopoUpdateInfo& other);
    ~TopoUpdateInfo() = default;

    // Net polygons taken out of the topology, not yet deleted.
    AlgorithmVectorT<NetPolygon*>* removedNetPolygons;
    // Net polygons made by the operation, already in the topology.
    AlgorithmVectorT<NetPolygon*>* addedNetPolygons;
    // Arcs that no longer belong to the topology, not yet deleted.
    AlgorithmVectorT<TopoArc*>* removedArcs;
    // Arcs the operation put into the topology.
    AlgorithmVectorT<TopoArc*>* addedArcs;
    // Arcs that absorbed a neighbour when a pseudo node was dissolved.
    AlgorithmVectorT<TopoArc*>* changedArcs;
    // Island polygons made by the operation.
    AlgorithmVectorT<IslandPolygon*>* addedIslandPolygons;

private:
    AlgorithmVectorT<NetPolygon*> m_removedNetPolygons;
    AlgorithmVectorT<NetPolygon*> m_addedNetPolygons;
    AlgorithmVectorT<TopoArc*> m_removedArcs;
    AlgorithmVectorT<TopoArc*> m_addedArcs;
    AlgorithmVectorT<TopoArc*> m_changedArcs;
    AlgorithmVectorT<IslandPolygon*> m_addedIslandPolygons;
};

} // namespace Algorithm
} // namespace Vel
