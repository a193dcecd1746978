#pragma once

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Algorithm {

class TopoArc;
class NetPolygon;
class IslandPolygon;

// What an incremental update of a topology removed, added and changed.
// The record owns its six lists, not the entities in them; removed arcs and
// net polygons stay allocated until the record is passed to
// Topology::updateArcPostProcess.
class TopoUpdateInfo {
public:
    TopoUpdateInfo();
    // Six new lists holding the same pointers.
    TopoUpdateInfo(const TopoUpdateInfo& other);
    TopoUpdateInfo& operator=(const TopoUpdateInfo& other);
    ~TopoUpdateInfo();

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
};

} // namespace Algorithm
} // namespace Vel
