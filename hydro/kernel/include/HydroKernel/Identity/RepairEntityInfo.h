#pragma once

// Gives river arcs one name identity (layer ID and name ID) where they have
// none or several. An arc has none when its (layer ID, name ID) is a void
// pair, the identity the topology builder gives to features of an empty
// name; it has several when features of different names share it (two or
// more pairs in its shared name list). The identity of a suitable
// neighbour is copied onto an unnamed arc, judged by how straight the
// neighbour continues it and by name ID order; a multi-named arc keeps the
// smallest of its named pairs. Every repaired arc gets flag bit 1. Only
// identities, shared name lists and flags change: no arc is added, deleted
// or reshaped. The topology is not owned.

#include <HydroKernel/Identity/VoidNamePairs.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
class Topology;
} // namespace Algorithm

namespace HydroKernel {

class RepairEntityInfo {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    // (angle at the node, named arc) pairs.
    typedef std::vector<std::pair<double, Algorithm::TopoArc*> > Candidates;

    RepairEntityInfo() = default;
    RepairEntityInfo(const RepairEntityInfo& other) = default;
    RepairEntityInfo& operator=(const RepairEntityInfo& other) = default;
    virtual ~RepairEntityInfo() = default;

    static RepairEntityInfo* create();
    // Deletes the object and nulls the caller's pointer; null is left alone.
    static void destroy(RepairEntityInfo*& object);
    // A new object with every default: nothing of this one is copied.
    virtual RepairEntityInfo* clone() const;
    virtual void dispose();

    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    double getAngleEpsilon() const { return m_angleEpsilon; }
    // Adds the pairs (element i, element i + 1) for even i; an odd last
    // element is ignored; earlier pairs stay.
    void setVoidNameIDs(Algorithm::AlgorithmVectorT<int>& ids) { m_voidNames.set(ids); }
    const VoidNamePairs& getVoidNamePairs() const { return m_voidNames; }
    const TopoArcVector& getVoidNameArcs() const { return m_voidNameArcs; }
    const TopoArcVector& getCommonNameArcs() const { return m_commonNameArcs; }

    // featureIsNull, then the repair of the unnamed and of the multi-named
    // arcs; nothing without a topology.
    void repairArcFeature();
    // Lists the multi-named and the unnamed arcs afresh, in arc list order.
    void featureIsNull();
    void repairVoidNameIDArcs();
    void repairCommomNameIDArcs();
    // Names the arc after the chosen named arc at the node; nothing without
    // one.
    void repairSingleArcEntity(Algorithm::TopoArc* arc, Algorithm::TopoNode* node);
    // Names the unnamed chain from the arc through the node after the first
    // candidate.
    void repairFalseSingleArcEntity(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, Candidates& candidates);
    // Appends the unnamed chain that starts with the arc and goes on
    // through the node's pseudo nodes.
    void getFalseSingleArcS(Algorithm::TopoArc* arc, Algorithm::TopoNode* node, TopoArcVector& arcs) const;
    // The angle at the node between the far ends of the two arcs (pi for a
    // straight continuation).
    double calculateAngel(Algorithm::TopoArc* x, Algorithm::TopoArc* y, Algorithm::TopoNode* node) const;
    // Copies the identity of the first candidate's arc onto the arc.
    void creatArcEntity(Algorithm::TopoArc* arc, Candidates& candidates);
    // Copies the source's identity onto the arc and sets its flag bit 1.
    void creatArcEntity(Algorithm::TopoArc* arc, Algorithm::TopoArc* source);
    bool IsSingleArcNeedRepair(Algorithm::TopoArc* arc) const;

    // Whether the arc's own identity is a void pair.
    bool isUnnamed(const Algorithm::TopoArc* arc) const;
    // The named arcs at the node other than the arc, in spoke order, with
    // their angles to it.
    Candidates candidatesAt(Algorithm::TopoArc* arc, Algorithm::TopoNode* node) const;
    // The straightest candidate when the two best angles differ by less
    // than angleEpsilon, else the one of the smallest name ID; null for
    // none.
    Algorithm::TopoArc* choose(Candidates candidates) const;

protected:
    double m_angleEpsilon = 0.0;
    Algorithm::Topology* m_topology = nullptr;
    TopoArcVector m_voidNameArcs;
    TopoArcVector m_commonNameArcs;
    VoidNamePairs m_voidNames;
};

} // namespace HydroKernel
} // namespace Vel
