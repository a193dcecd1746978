#pragma once

// Name-id links between side roads that belong together although no arc
// continues one into the other, shared by the stroke builder and the road
// network processor:
// - across a short arc between two T-junctions (a staggered crossing): the
//   one spoke of each end node whose name differs from the short arc's,
//   leaving on opposite sides of it and in opposite directions;
// - between two nearby T-junctions whose one spoke of another name each
//   points away from the other junction along the line through both.
// Links are recorded as name id -> set of name ids, grouped by
// mergeSharedIdGroups, and every arc of a group takes its smallest name id.
// A node takes part in one link at most. An arc belongs to the road of its
// own name id and of each of its shared name ids, as a name-id index of
// the arcs would list it.

#include <RefineKernel/RoadNetwork/RoadLinkRoutines.h>

#include <Algorithm/topology/TopoSerial.h>

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Envelope;
} // namespace Geometries

namespace RefineKernel {

typedef std::map<int, std::set<int> > NameLinkMap;
typedef Algorithm::TopoSerialSet<Algorithm::TopoNode> LinkedNodeSet;

// Which spokes of a node count: all of them, or those in a set of arcs.
struct SpokeRule {
    const Algorithm::TopoSerialSet<Algorithm::TopoArc>* within = nullptr;

    const RoadArcList& spokes(const Algorithm::TopoNode* node, RoadArcList& scratch) const;
    std::size_t valence(const Algorithm::TopoNode* node, RoadArcList& scratch) const;
};

// The link (from, to) goes into from's set when from is a key, else into a
// new set of both under from.
void addNameLink(NameLinkMap& links, int from, int to);

// Groups the links (mergeSharedIdGroups) and gives every arc of the list
// that carries a name of a group (its own or a shared one) the group's
// smallest name id; an arc carrying names of several groups takes that of
// the last group. One pass over the arcs, and none without links.
void applyNameLinks(const NameLinkMap& links, const RoadArcList& arcs);

// The short arcs of the list: open, both end nodes of valence 3, chord and
// length at most limit; shortest first, then by creation.
void collectShortArcs(const RoadArcList& arcs, double limit, const SpokeRule& rule, RoadArcList& out);

// Links across each short arc in turn: the single spoke outside the short
// arc's name at each end, on opposite sides of the arc, deviating from
// exactly opposite by at most angle (radians). Nodes already linked are
// passed over; linked nodes are added to the set.
void linkAcrossShortArcs(const RoadArcList& shortArcs, double angle, const SpokeRule& rule, LinkedNodeSet& linked,
                         NameLinkMap& links);

// How facing T-junctions pair up.
struct FacingNodeRule {
    SpokeRule spokes;
    double distance = 0.0;
    double angle = 0.0;
    // Partners share a spoke (two T-junctions on one arc) or share none
    // (two junctions across a gap).
    bool shareArc = false;
    // A node's branch is looked for over its spokes in creation order
    // rather than in spoke order.
    bool branchByCreation = false;
    // A link whose first name is a key already is dropped instead of added
    // to that key's set.
    bool keepFirstLink = false;
};

// The nodes of the window, in the order an index yields them.
typedef std::function<void(const Geometries::Envelope&, std::vector<Algorithm::TopoNode*>&)> NearNodeSearch;

// Pairs facing T-junctions one link at a time: the node (in list order)
// with the most partners not yet linked links to its least-deviating one,
// until no node has a partner. The same links, in the same order, as
// scanning all nodes again after every link; a link only recounts the
// nodes that had one of its two nodes as a partner.
void linkFacingNodes(const std::vector<Algorithm::TopoNode*>& nodes, const NearNodeSearch& near,
                     const FacingNodeRule& rule, LinkedNodeSet& linked, NameLinkMap& links);

} // namespace RefineKernel
} // namespace Vel
