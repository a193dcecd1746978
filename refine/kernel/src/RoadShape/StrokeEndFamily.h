#ifndef VEL_REFINEKERNEL_ROADSHAPE_STROKEENDFAMILY_H
#define VEL_REFINEKERNEL_ROADSHAPE_STROKEENDFAMILY_H

// The stroke-end family of the road classes: whether a named road ends at
// a node, which small faces have such ends, how long an arc, a list, a
// whole road or what remains of a road is by the owner's length cache, and
// which arcs continue an arc through nodes that keep two arcs outside a
// removal set.
//
// The family also makes the removal choices of the road passes, repairs the
// names along the roads a removal joins at new pseudo nodes, and applies a
// removal to the arc index, the topology and the pass's face queue.
//
// A family is a light view of one owner's members, made for each call from
// the values they hold at that moment. Its tests, measures and choices
// change nothing but the removal sets they are given; the name repair in
// place changes name IDs, and the members under "Applying a removal" the
// topology (name IDs, arcs, faces) and the arc index; none changes the
// cache or a parameter. The variant says which owner it serves, where the
// owners' rules differ:
// - BackShape (RoadBackShapeProcessor and FeatureStrokeSelect) and Mesh
//   (RoadMeshDensitySelect): at a node, the arc and its continuation beyond
//   its far node through two-arc nodes are no continuation of the road;
// - SmallShape (RoadSmallShapeProcessor): only the arc itself is left out,
//   a closed arc is never a stroke end, arcs of restricting layers give no
//   stroke-end arcs of a face, and a face search may ask for faces of
//   exactly one stroke-end arc; a removal leaves a dangle only where a node
//   keeps exactly one arc (a node left bare is no dangle);
// - Canal (ParallelCanalSelect): the SmallShape rules, and only the arcs of
//   the owner's counted set (a block's arcs) count, at the node, beyond a
//   connector and at the nodes of the gap search, which asks the owner's
//   node index (the block's nodes) instead of the topology. The canal
//   selection makes no removal: the removal choices, the name repair and the
//   removal step serve the road classes.
// The name repair gives the chain through new pseudo nodes one name; in
// Mesh it joins instead the chain's roads into one, every arc of the
// chain's other names taking the chosen one wherever the arc index holds
// it, unnamed arcs (no road) only where they lie on the chain.
// A variant is one set of rules, not a set of members: an owner calls the
// members its class has.

#include <RefineKernel/RoadShape/RoadFaceQueue.h>
#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/index/RTree.h>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Point;
} // namespace Geometries
namespace Algorithm {
class Topology;
class TopoArc;
class TopoNode;
class NetPolygon;
class TopoUpdateInfo;
} // namespace Algorithm

namespace RefineKernel {

class TopologyArcFilter;

enum class StrokeEndVariant { BackShape, Mesh, SmallShape, Canal };

// What the family reads of its owner. Pointers are not owned; any may be
// null, which makes the members that need it answer as for empty input.
// The arc index is written only by the members that apply a removal.
struct StrokeEndOwner {
    Algorithm::Topology* topology = nullptr;
    TopologyArcFilter* arcFilter = nullptr;
    const RoadArcLengths* arcLengths = nullptr;
    // A connector shorter than this continues a road; 0 or less: no test.
    double linkArcLength = 0.0;
    // Radius of the search for the same road beyond a gap; 0 or less: none.
    double linkArcLength2 = 0.0;
    // Area limit of the small-face search (exactly 0 stops it).
    double polygonArea = 0.0;
    // Restricting layers (SmallShape only).
    const std::set<int>* restrictLayerIDs = nullptr;
    // Canal only: the arcs that count (none without the set), and the nodes
    // the gap search looks among (none without the index).
    const RoadArcSet* countedArcs = nullptr;
    const Algorithm::RTree<Algorithm::TopoNode*>* nodeIndex = nullptr;
};

class StrokeEndFamily {
public:
    typedef Algorithm::AlgorithmVectorT<Algorithm::TopoArc*> ArcList;
    typedef Algorithm::AlgorithmVectorT<Algorithm::NetPolygon*> PolygonList;
    typedef std::vector<Algorithm::TopoArc*> ArcVector;
    typedef std::map<int, ArcVector> ArcsByName;

    StrokeEndFamily(StrokeEndVariant variant, const StrokeEndOwner& owner) : m_variant(variant), m_owner(owner) {}

    // ---- Stroke ends ----------------------------------------------------------

    // Whether the arc's road ends at the node, one of the arc's ends: no
    // other arc there carries its name, none beyond a connector shorter than
    // linkArcLength, and no node within linkArcLength2 carries it at 90
    // degrees or more from the arc's far node. False for a null node or arc.
    bool nodeIsStrokeEnd(Algorithm::TopoNode* node, Algorithm::TopoArc* arc) const;
    // At the start node, else at the end node; false for a null arc.
    bool arcIsStrokeEnd(Algorithm::TopoArc* arc) const;
    // Appends the face's arcs with a face on both sides or on neither that
    // end their road at a node; true when out is not empty afterwards.
    bool hasStrokeEndArc(Algorithm::NetPolygon* polygon, ArcVector& out) const;
    // Appends, in the topology's face order, the faces of area up to
    // polygonArea with at least two stroke-end arcs (with single, SmallShape
    // only: exactly one) and their stroke-end arcs at the same positions.
    // False, with nothing appended, without a topology or at limit 0.
    bool searchPossibleNetPolygon(PolygonList& polygons, std::vector<ArcVector>& endArcs,
                                  bool single = false) const;

    // ---- Lengths ----------------------------------------------------------------

    // The cached length; 0 for an arc the cache does not hold.
    double cacArcLength(const Algorithm::TopoArc* arc) const;
    double cacArcsLength(const ArcList& arcs) const;
    double cacArcsLength(const ArcVector& arcs) const;
    double cacArcsLength(const RoadArcSet& arcs) const;
    // The cached length of every arc of the name over every layer of the
    // arc index.
    double cacNameIDLength(int nameId) const;
    // What remains of the road of the group's first arc once the group and
    // the removal set are gone; 0 for an empty group.
    double cacArcsLength2(const ArcVector& group, const RoadArcSet& removal) const;

    // ---- Pseudo-node chains -------------------------------------------------------

    // From the node, with the current arc: while the node keeps exactly two
    // arcs outside the removal set and was not visited, takes the other one,
    // appends it and moves on to its far node. Coming back round a ring the
    // walk stops after the arc that closes it.
    void walkPseudoNodes(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, const RoadArcSet& removal,
                         RoadNodeSet& visited, ArcVector& out) const;
    // The arc, then the walks from its start and from its end node.
    void cacStrokeEndRelatePsudoNodeArc(Algorithm::TopoArc* arc, const RoadArcSet& removal, ArcVector& out) const;
    // One group for each arc not yet done, in order; every arc of a group is
    // done afterwards (SmallShape).
    void cacStrokeEndRelatePsudoNodeArc(const ArcVector& arcs, const RoadArcSet& removal,
                                        std::vector<ArcVector>& groups, RoadArcSet& done) const;
    // Appends each non-null arc to the list of its name ID.
    void classifyTopoArcs(const ArcList& arcs, ArcsByName& out) const;

    // ---- Longest and shortest (SmallShape) -------------------------------------

    // The longest (first of equals) or shortest (last of equals) arc by its
    // cached length, or its line length when uncached; null for no arc.
    Algorithm::TopoArc* cacMaxLengthArc(const ArcVector& arcs, bool longest) const;
    // Into out, the index into positions of the group of greatest cached
    // length (the first of equals); false for no position.
    bool cacMaxLengthArc(const std::vector<ArcVector>& groups, const std::vector<std::uint64_t>& positions,
                         std::uint64_t& out) const;

    // ---- End burrs (Mesh) -------------------------------------------------------

    // Appends the stroke ends of the arcs, in set order, each with its arc,
    // stopping once nodes holds exactly two; true when nodes is not empty.
    bool hasEndBurr(const RoadArcSet& arcs, std::vector<Algorithm::TopoNode*>& nodes, ArcVector& endArcs) const;

    // ---- Removal choices ----------------------------------------------------------

    // Whether removing the arcs along with the removal set leaves a dangle
    // at an end node of the arcs: a node keeping fewer than two arcs
    // (SmallShape: exactly one). False for no arcs.
    bool hasDangleRemoveArcs(const ArcVector& arcs, const RoadArcSet& removal) const;
    // Each candidate grown by its pseudo-node walks into a group; the only
    // group, or the first of the ranking (least left of its road, then
    // longest, then first), goes into the removal set.
    void dealPossibleDangle(const ArcVector& candidates, RoadArcSet& removal) const;
    // The names not skipped: one goes to dealPossibleDangle (SmallShape:
    // dealTwoStrokeEndCanRemove) with the candidates; of several, the
    // ranking's first whole named group of byName goes into the removal
    // set (SmallShape ranks by what is left of a road only when byName holds
    // two names or more).
    void dealNoDangle(const ArcsByName& byName, const RoadNameSet& skip, const RoadNameSet& names,
                      const ArcVector& candidates, RoadArcSet& removal) const;
    // Groups the stroke-end arcs by their pseudo-node walks and puts the
    // ranking's first into the removal set, by what is left of each group's
    // road only when the arcs carry two names or more (else the longest
    // group). False, adding nothing, when no group is made (SmallShape).
    bool dealTwoStrokeEndCanRemove(const ArcVector& ends, RoadArcSet& removal) const;

    // ---- Name repair -----------------------------------------------------------------

    // The name of the longest road by the arc index (the smallest of equals);
    // -1 for no name.
    int selectNameID(const RoadNameSet& names) const;
    // At every end node of the removal set that keeps two arcs outside it,
    // the chain through it takes one name: the longest road's among the
    // chain's names that the removed arcs at its nodes do not carry (all of
    // them when every one does). In place the targets are renamed at once,
    // and a later chain sees the new names; deferred, the topology keeps its
    // names and each target is appended to sources with a clone carrying its
    // new name to clones (an arc named twice keeps the later name, one
    // clone); the caller destroys the clones. The targets: the chain. Mesh
    // joins roads instead: every arc of the chain's other names (unnamed
    // arcs only on the chain, and -1 never chosen while the chain has a
    // name) takes the chosen one, and a later chain sees the roads joined,
    // in either mode.
    void changeNameIDAfterRemoveArc(const RoadArcSet& removal, ArcList& sources, ArcList& clones,
                                    bool deferred);
    // The same in place, without outputs (SmallShape).
    void changeNameIDAfterRemoveArc(const RoadArcSet& removal);

    // ---- Applying a removal ------------------------------------------------------------

    // Takes the removal set out of the arc index, repairs the names (deferred)
    // and files the renamed arcs again under their new names, removes the
    // set's arcs from the topology without joining at pseudo nodes, and
    // keeps the queue holding exactly the faces that survive or were made:
    // the vanished ones leave it, a new one enters at its area's (Mesh: its
    // density's) place. Nothing for an empty set. The arc index is expected
    // to hold the topology's arcs: the renamed arcs go back into it even
    // when they were its last ones.
    void updateTopology(const RoadArcSet& removal, RoadAreaQueue& queue);
    void updateTopology(const RoadArcSet& removal, RoadMeshQueue& queue);

private:
    // The arcs that count as no continuation of the arc at the node.
    void exclusionSet(Algorithm::TopoNode* node, Algorithm::TopoArc* arc, ArcList& out) const;
    bool gapContinues(Algorithm::TopoNode* node, Algorithm::TopoNode* far, const Algorithm::TopoArc* arc) const;
    // Whether an arc takes part in the tests at all (Canal: a counted arc).
    bool counts(const Algorithm::TopoArc* arc) const;
    // The nodes within linkArcLength2 of the point, from the topology or
    // (Canal) the node index.
    void nodesNear(const Geometries::Point& point, Algorithm::AlgorithmVectorT<Algorithm::TopoNode*>& out) const;
    // Every arc of the name over every layer of the arc index.
    void arcsOfName(int nameId, ArcList& out) const;
    // The first of the groups by what is left of its road (when byRemainder,
    // else 0 for each), least first, then by its own length, longest first,
    // then by position; null for no group.
    const ArcVector* rankFirstGroup(const std::vector<ArcVector>& groups, const RoadArcSet& removal,
                                    bool byRemainder) const;
    // The shared part of both updateTopology: the arc index and the names,
    // then the topology; the record for the queue's upkeep.
    bool applyRemoval(const RoadArcSet& removal, Algorithm::TopoUpdateInfo& info);

    StrokeEndVariant m_variant;
    StrokeEndOwner m_owner;
};

} // namespace RefineKernel
} // namespace Vel

#endif
