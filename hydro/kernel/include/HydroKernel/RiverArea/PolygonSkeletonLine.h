#pragma once

// Turns the river areas of a river topology into centre lines. A river area
// is what a boundary island encloses (a double-line river drawn as closed
// outlines, a lake, a braided reach): its inner arcs are deleted, its
// outline is replaced by the skeleton lines of the enclosed polygon, and the
// new arcs get the identity (ID, layer ID, name ID) of the former outline
// through the owned entity repairer. The topology is edited in place and is
// not owned.

#include <HydroKernel/Identity/VoidNamePairs.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <set>

namespace Vel {
namespace Algorithm {
class IslandPolygon;
class TopoArc;
class Topology;
} // namespace Algorithm

namespace HydroKernel {

class RepairAfterSingleEntity;

class PolygonSkeletonLine {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    typedef Algorithm::AlgorithmVectorT<Algorithm::IslandPolygon*> IslandVector;

    PolygonSkeletonLine();
    // The repairer is owned: no copies.
    PolygonSkeletonLine(const PolygonSkeletonLine&) = delete;
    PolygonSkeletonLine& operator=(const PolygonSkeletonLine&) = delete;
    virtual ~PolygonSkeletonLine();

    static PolygonSkeletonLine* create();
    // Deletes the object and nulls the caller's pointer; null is left alone.
    static void destroy(PolygonSkeletonLine*& object);

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    // Keeps a copy of the flat list and adds its pairs; earlier pairs stay.
    void setVoidNameIDs(const Algorithm::AlgorithmVectorT<int>& ids) { m_voidNames.set(ids); }
    const VoidNamePairs& getVoidNamePairs() const { return m_voidNames; }
    // Topology null; the void pairs here and in the repairer emptied.
    void reset();
    const RepairAfterSingleEntity& getEntityRepairer() const { return *m_entityRepairer; }

    // The main run; nothing without a topology.
    void findBoundaryIslandsAndProcess();

    // Net polygons outlined by one arc: the arc is replaced by skeleton
    // lines of the polygon (its main skeleton line when both end nodes
    // carry only that arc, else the skeletons of the two halves split at the
    // vertex farthest from the first). The lines come in as arcs of ID,
    // layer ID and name ID -1, inserted and post-processed as in the main
    // run. Nothing without a topology.
    void getAllNetPolygonSingleString();

    // The groups of the last run (islands in creation order), for callers
    // that report on them.
    const Algorithm::AlgorithmVectorT<IslandVector>& getLastGroups() const { return m_lastGroups; }

private:
    void getAllBoundaryArcsAndAllNetPolygonArcs(IslandVector& islands, TopoArcVector& innerArcs);
    void getIslandSingleArc(Algorithm::Topology* topology, TopoArcVector& arcs) const;
    void searchJointIsland(Algorithm::IslandPolygon* island, IslandVector& group,
                           std::set<Algorithm::IslandPolygon*>& visited);

    Algorithm::Topology* m_topology = nullptr;
    VoidNamePairs m_voidNames;
    RepairAfterSingleEntity* m_entityRepairer;
    Algorithm::AlgorithmVectorT<IslandVector> m_lastGroups;
};

} // namespace HydroKernel
} // namespace Vel
