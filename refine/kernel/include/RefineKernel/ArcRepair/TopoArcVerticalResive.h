#pragma once

// Branches made to leave a through line at right angles.
//
// The through lines are the arcs of the res layers (a road, say). At a node
// of three to five spokes where exactly two res arcs meet, every other arc
// (a branch: a path, a stream) has its first stretch, distanceEpsilon long
// along its course, straightened: its first segment then runs from the
// node along the bisector of the two res arcs' directions, the
// perpendicular where the through line runs straight. Vertices beyond that
// path length stay. A branch no longer than the distance keeps its two end
// vertices only, its far end on the bisector; the far node moves there, and
// the other arcs at that node follow with their end vertices, so that they
// still meet it.
//
// A branch is revised once, at the first qualifying node in node-list
// order. A closed branch (both ends at the node) is left alone: its two
// ends would pull one stretch two ways.
//
// The edits write the arcs' line strings and node points directly, without
// the topology's update operations: its spatial indexes are not refreshed.
// Callers write the arcs back to their layers, or normalise the topology,
// before searching it again.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <set>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class TopoArcVerticalResive {
public:
    TopoArcVerticalResive() = default;
    TopoArcVerticalResive(const TopoArcVerticalResive&) = delete;
    TopoArcVerticalResive& operator=(const TopoArcVerticalResive&) = delete;
    ~TopoArcVerticalResive() = default;

    static TopoArcVerticalResive* create();
    // Deletes the object and nulls the caller's pointer.
    static void destroy(TopoArcVerticalResive*& object);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Path length of the straightened stretch; must be above 0.
    void setDistanceEpsilon(double distance) { m_distanceEpsilon = distance; }
    double getDistanceEpsilon() const { return m_distanceEpsilon; }
    // Adds every listed layer to the res layers.
    void setResLayerID(const Algorithm::AlgorithmVectorT<int>& layerIDs);
    void addResLayerID(int layerID) { m_resLayerIDs.insert(layerID); }
    const std::set<int>& getResLayerIDs() const { return m_resLayerIDs; }

    // Forgets the res layers; the topology and the distance stay.
    void reset() { m_resLayerIDs.clear(); }

    // Revises the branches; true when at least one was found. False, with
    // nothing changed, without a topology, res layers or a distance above 0.
    bool process();

private:
    Algorithm::Topology* m_topology = nullptr;
    double m_distanceEpsilon = 0.0;
    std::set<int> m_resLayerIDs;
};

} // namespace RefineKernel
} // namespace Vel
