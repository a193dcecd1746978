#pragma once

// Gives river arcs whose identity (ID, layer ID, name ID) is missing or
// invented the identity of the arcs around them: skeleton arcs that replace
// a river area and arcs left behind when single arcs were taken out of a
// network. Among the named arcs at an arc's nodes it chooses by how
// straight they continue the arc, by names shared between the two nodes and
// by name ID order, and falls back to the first void pair. Every repaired
// arc gets flag bit 1. Only identities and flags change: no arc is added,
// deleted or reshaped.

#include <HydroKernel/Identity/VoidNamePairs.h>

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
template <class T>
struct BinTreeNodeT;
} // namespace Algorithm

namespace HydroKernel {

class RepairAfterSingleEntity {
public:
    typedef Algorithm::TopoArc* ArcPtr;
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> TopoArcVector;
    // (angle at the node, named arc) pairs.
    typedef std::vector<std::pair<double, Algorithm::TopoArc*> > Candidates;
    typedef std::set<Algorithm::TopoArc*> ArcSet;
    // (ID, layer ID, name ID).
    typedef std::tuple<int, int, int> IdentityKey;
    // (arc, the node of the arc from which the walk goes on).
    typedef std::pair<Algorithm::TopoArc*, Algorithm::TopoNode*> WalkStep;
    typedef Algorithm::BinTreeNodeT<WalkStep> WalkNode;

    RepairAfterSingleEntity() = default;
    RepairAfterSingleEntity(const RepairAfterSingleEntity& other) = default;
    RepairAfterSingleEntity& operator=(const RepairAfterSingleEntity& other) = default;

    static RepairAfterSingleEntity* create();
    // Deletes the object and nulls the caller's pointer; null is left alone.
    static void destroy(RepairAfterSingleEntity*& object);

    // Keeps a copy of the flat (layer ID, name ID, ...) list and adds its
    // pairs; earlier pairs stay.
    void setVoidNameIDs(const Algorithm::AlgorithmVectorT<int>& ids) { m_voidNames.set(ids); }
    const VoidNamePairs& getVoidNamePairs() const { return m_voidNames; }
    void setAngleEpsilon(double value) { m_angleEpsilon = value; }
    double getAngleEpsilon() const { return m_angleEpsilon; }
    // Empties the void pairs; angleEpsilon stays.
    void reset() { m_voidNames = VoidNamePairs(); }

    bool isVoidPair(const Algorithm::TopoArc* arc) const;
    static IdentityKey identityKeyOf(const Algorithm::TopoArc* arc);

    // Identity of the first candidate's arc.
    void creatArcEntity(Algorithm::TopoArc*& arc, const Candidates& candidates);
    void creatArcEntity(Algorithm::TopoArc*& arc, const Algorithm::TopoArc* source);
    // Layer ID and name ID of the first void pair (none: unchanged).
    void creatArcEntity(Algorithm::TopoArc*& arc);

    // The named arcs at the node other than the arc, in spoke order, with
    // their angles to it.
    Candidates candidatesAt(Algorithm::TopoArc* arc, Algorithm::TopoNode* node) const;

    void repairSingleArc(Algorithm::TopoArc*& arc, Algorithm::TopoNode* node);
    void repairSingleArc(Algorithm::TopoArc*& arc);
    void repairOneSingle(Algorithm::TopoArc*& arc);
    void repairTreeSingle(TopoArcVector& arcs, ArcSet& repaired);
    // Consumes the list. Ends when a full pass over the arcs left makes no
    // progress; those keep their identity.
    void repairArcEntity(TopoArcVector& arcs);
    void repairVoidArc(std::vector<TopoArcVector>& groups);
    void repairArcEntityByEnvelope(std::vector<TopoArcVector>& lists);

    // The skeleton arcs of one river area; the old arcs (the former
    // outline) are read only. Two arcs are named from the named arcs they
    // meet; only identities a repair has settled are copied along the
    // skeleton, never the provisional one the arcs arrive with.
    void repairskeletonArcsEntity(TopoArcVector& newArcs, const TopoArcVector& oldArcs);
    void repairArcEntityByCreateTree(WalkNode* root, const ArcSet& repaired, const IdentityKey& key);
    void getTreeNode(WalkNode* root, ArcSet& repaired, const IdentityKey& key);
    // Consumes the list; ends when a full pass makes no progress.
    void repairRemainArcs(TopoArcVector& arcs, ArcSet& repaired);
    // No old arc: nothing changes.
    void repairRemainArcsByBoundary(TopoArcVector& arcs, const TopoArcVector& oldArcs, ArcSet& repaired);

    // The length of the overlap of the x ranges [p, q] and [r, s]; 0 when
    // they only touch or are apart.
    static double cacTwoLinesInstersectDis(const Algorithm::TopoNode* p, const Algorithm::TopoNode* q,
                                           const Algorithm::TopoNode* r, const Algorithm::TopoNode* s);

private:
    double calculateAngle(Algorithm::TopoArc* a, Algorithm::TopoArc* b, Algorithm::TopoNode* node) const;

    VoidNamePairs m_voidNames;
    double m_angleEpsilon = 0.0;
};

} // namespace HydroKernel
} // namespace Vel
