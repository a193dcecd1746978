// Face repair round arcs that were linked into a built topology as they
// are: an arc that cuts a face in two replaces it by two faces, an arc that
// closes a ring makes a new face with its island, an arc that closes
// nothing lies inside its face. Only the arcs round the new arc are
// retraced; the rest of the topology is left as it is.

#include <Algorithm/topology/Topology.h>

#include "topology/TopologyListSlots.h"
#include "topology/Topology/FewMembers.h"
#include "topology/Topology/IndexRects.h"
#include "topology/Topology/RingCache.h"
#include "topology/Topology/UnlistedIslandsScope.h"
#include "topology/Topology/WalkBridges.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyPointerSet.h>
#include <Algorithm/topology/TopologyUtil.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace Algorithm {

namespace {

// The most entries the list of a face split's or merge's arcs keeps room
// for between them.
const std::size_t kKeptFaceArcEntries = 1024;

std::size_t degree(const TopoNode* node)
{
    return node == nullptr ? 0 : node->getArcSpokeSize();
}

// Whether an arc takes part in the retrace round an inserted arc. The
// strict mode takes arcs inside a face and arcs without faces; the loose
// mode also the arcs on the outline of a piece that lies in no face.
bool takesPart(const TopoArc* arc, bool loose)
{
    if (arc->getSearchFlag() == SearchFlag_Pending)
        return false;
    const NetPolygon* left = arc->getLeftPolygon();
    const NetPolygon* right = arc->getRightPolygon();
    if ((left == nullptr) != (right == nullptr))
        return loose;
    // Most arcs a walk meets lie between two faces and are decided by their
    // faces alone: the degrees, read only past that, would each cost a node
    // and its spoke list far from the walk.
    if (left != right)
        return false;
    const std::size_t startDegree = degree(arc->getStartNode());
    const std::size_t endDegree = degree(arc->getEndNode());
    if (left != nullptr) {
        const bool isolatedInFace =
            arc->getStartNode() != arc->getEndNode() && startDegree == 1 && endDegree == 1;
        return isolatedInFace || (startDegree >= 2 && endDegree >= 2);
    }
    const bool isolated = startDegree == 1 && endDegree == 1;
    return isolated || startDegree >= 2 || endDegree >= 2;
}

// The arcs reached from the starts by a depth-first walk over the spokes of
// the end nodes of every start and every arc taken; each start when it
// takes part. What takes part does not change while the walk runs, so one
// walk from all the starts reaches what walks from each would together.
template <class Starts>
std::vector<TopoArc*> connectedArcsFrom(const Starts& starts, bool loose)
{
    std::vector<TopoArc*> connected;
    // Tables of their own rather than node-based sets: a walk round an
    // inserted arc meets a few dozen arcs, and each of those asked the heap
    // for a node.
    TopologyPointerSet<TopoArc> seenArcs;
    TopologyPointerSet<TopoNode> seenNodes;
    std::vector<TopoNode*> stack;
    auto reach = [&](const TopoArc* arc) {
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr && seenNodes.insert(node))
                stack.push_back(node);
    };
    for (TopoArc* start : starts) {
        if (start == nullptr)
            continue;
        if (seenArcs.insert(start) && takesPart(start, loose))
            connected.push_back(start);
        reach(start);
    }
    while (!stack.empty()) {
        TopoNode* node = stack.back();
        stack.pop_back();
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr || !seenArcs.insert(spoke) || !takesPart(spoke, loose))
                continue;
            connected.push_back(spoke);
            reach(spoke);
        }
    }
    return connected;
}

// The arcs reached from the arc; the arc itself when it takes part.
std::vector<TopoArc*> connectedArcs(TopoArc* start, bool loose)
{
    const std::array<TopoArc*, 1> starts{{start}};
    return connectedArcsFrom(starts, loose);
}

// Search flags saved before a local retrace and put back afterwards.
class SavedFlags {
public:
    void save(TopoArc* arc)
    {
        if (arc != nullptr && m_seen.insert(arc))
            m_saved.emplace_back(arc, arc->getSearchFlag());
    }
    template <class List>
    void saveAll(const List& arcs)
    {
        for (TopoArc* arc : arcs)
            save(arc);
    }
    void clear() const
    {
        for (const auto& entry : m_saved)
            entry.first->setSearchFlag(SearchFlag_None);
    }
    void restore() const
    {
        for (const auto& entry : m_saved)
            entry.first->setSearchFlag(entry.second);
    }
    bool holds(const TopoArc* arc) const { return m_seen.contains(arc); }

private:
    std::vector<std::pair<TopoArc*, SearchFlag> > m_saved;
    TopologyPointerSet<TopoArc> m_seen;
};

// Whether a small island is a piece of its own: every spoke at its nodes is
// one of its arcs and the inserted arc is none of them. No walk from the
// inserted arc reaches such an island and nothing in the retrace reads or
// sets its arcs' flags, so saving and clearing them would change nothing.
// Larger islands are not looked at and are saved as before.
bool isSeparateIsland(const IslandPolygon* island, const TopoArc* inserted)
{
    const std::size_t kSmallIsland = 8;
    const AlgorithmVectorT<TopoArc*>& arcs = island->getTopoArcs();
    if (arcs.size() > kSmallIsland)
        return false;
    auto own = [&](const TopoArc* arc) { return std::find(arcs.begin(), arcs.end(), arc) != arcs.end(); };
    if (own(inserted))
        return false;
    for (const TopoArc* side : arcs) {
        if (side == nullptr)
            return false;
        for (const TopoNode* node : {side->getStartNode(), side->getEndNode()}) {
            if (node == nullptr)
                return false;
            for (const TopoArc* spoke : node->getArcSpokes())
                if (!own(spoke))
                    return false;
        }
    }
    return true;
}

// Saves the flags of the arcs of a face's islands and of the arcs joined to
// them, but for the islands the inserted arc cannot reach. One walk from
// every island arc: a walk from each in turn went over the network they
// share once per arc, and a face holding a river network has an island for
// each braid.
void saveIslandFlags(SavedFlags& saved, const NetPolygon* face, const TopoArc* inserted)
{
    std::vector<TopoArc*> sides;
    for (IslandPolygon* island : face->getIslandPolygons()) {
        if (island == nullptr || isSeparateIsland(island, inserted))
            continue;
        const AlgorithmVectorT<TopoArc*>& arcs = island->getTopoArcs();
        saved.saveAll(arcs);
        sides.insert(sides.end(), arcs.begin(), arcs.end());
    }
    saved.saveAll(connectedArcsFrom(sides, false));
}

void setFlags(const TopoPolygon* polygon, SearchFlag flag)
{
    if (polygon == nullptr)
        return;
    for (TopoArc* arc : polygon->getTopoArcs())
        if (arc != nullptr)
            arc->setSearchFlag(flag);
}

template <class T>
void eraseLast(AlgorithmVectorT<T*>& list, const T* item)
{
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] == item) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// Whether the walk from the arc finds the arc alone whatever the flags of
// the arcs round it: a closed arc on a node, not waiting to be placed. Its
// ring is then made without reading any other arc's flag.
bool tracesItself(const TopoArc* arc)
{
    return arc->getStartNode() != nullptr && arc->getStartNode() == arc->getEndNode() &&
           arc->getSearchFlag() != SearchFlag_Pending;
}

// Whether the walk from the arc finds no ring whatever the flags of the
// arcs round it: an open arc with an end no other arc meets (or with an end
// on no node). The walk gives up at such an end before it reads any flag
// but the arc's own.
bool tracesNothing(const TopoArc* arc)
{
    const TopoNode* start = arc->getStartNode();
    const TopoNode* end = arc->getEndNode();
    if (start == nullptr || end == nullptr)
        return true;
    return start != end && (start->getArcSpokeSize() == 1 || end->getArcSpokeSize() == 1);
}

// Whether nothing but the arc itself joins its two ends, arcs of the batch
// still waiting to be placed left out: the pieces at either end are
// explored breadth first, a node from each in turn, until one piece is used
// up (the ends lie apart) or the two meet. A ring walk from the arc closes
// only through such a path (it never crosses a waiting arc, whose flag no
// walk clears, and whatever other flags the walk's savers clear), so when
// there is none it finds no ring, after going over the whole piece it
// starts in. Here the smaller piece is the bound: a chain joined up a link
// at a time costs its length times a logarithm, not its square.
bool joinsSeparatePieces(const TopoArc* arc)
{
    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    if (start == nullptr || end == nullptr || start == end)
        return false;
    struct Piece {
        TopologyPointerSet<TopoNode> seen;
        std::vector<TopoNode*> queue;
        std::size_t next = 0;
    };
    Piece pieces[2];
    pieces[0].seen.insert(start);
    pieces[0].queue.push_back(start);
    pieces[1].seen.insert(end);
    pieces[1].queue.push_back(end);
    for (;;) {
        for (int side = 0; side < 2; ++side) {
            Piece& piece = pieces[side];
            const Piece& other = pieces[1 - side];
            if (piece.next == piece.queue.size())
                return true;
            TopoNode* node = piece.queue[piece.next++];
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke == nullptr || spoke == arc || spoke->getSearchFlag() == SearchFlag_Pending)
                    continue;
                TopoNode* far = spoke->getStartNode() == node ? spoke->getEndNode() : spoke->getStartNode();
                if (far == nullptr)
                    continue;
                if (other.seen.contains(far))
                    return false;
                if (piece.seen.insert(far))
                    piece.queue.push_back(far);
            }
        }
    }
}

// Whether no ring walk goes along the arc: done on both sides, or waiting
// to be placed.
bool closedToWalks(const TopoArc* arc)
{
    return arc->getSearchFlag() == SearchFlag_BothDone || arc->getSearchFlag() == SearchFlag_Pending;
}

// The nodes of a walk over a network still to be looked at: each node
// once, the last reached first.
class NodeWalk {
public:
    void reach(const TopoArc* arc)
    {
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr && m_seen.insert(node))
                m_stack.push_back(node);
    }
    TopoNode* next()
    {
        if (m_stack.empty())
            return nullptr;
        TopoNode* node = m_stack.back();
        m_stack.pop_back();
        return node;
    }

private:
    TopologyPointerSet<TopoNode> m_seen;
    std::vector<TopoNode*> m_stack;
};

} // namespace

// The sides an arc had before a face was made over it.
struct Topology::SideRecord {
    TopoArc* arc;
    NetPolygon* left;
    NetPolygon* right;
};

// The flags of the network round an arc inserted in no face, saved and
// cleared as a ring walk from the arc comes to each node, where the full
// walk saved and cleared them all beforehand: the arcs that take part (in
// the loose sense) and are joined to the arc through such arcs. At a node
// an end of such an arc, every spoke that takes part is one of them, so
// the walk, which reads only the spokes of the nodes it comes to, finds
// the flags the full walk had. The one way out of the network is an arc
// that takes no part but is left open to walks: at the first such spoke
// the whole network is saved and cleared at once, as before, with the
// arcs already decided kept as decided (a ring made since has changed
// their sides).
class Topology::NetworkFlagsOnDemand final : public Topology::WalkNodeOpener {
public:
    NetworkFlagsOnDemand(Topology& topology, TopoArc* arc)
        : m_topology(topology), m_arc(arc), m_previous(topology.m_walkOpener)
    {
        m_topology.m_walkOpener = this;
        decide(arc);
    }
    ~NetworkFlagsOnDemand() { m_topology.m_walkOpener = m_previous; }
    NetworkFlagsOnDemand(const NetworkFlagsOnDemand&) = delete;
    NetworkFlagsOnDemand& operator=(const NetworkFlagsOnDemand&) = delete;

    // Whether the arc's network may be saved as the walk goes: the arc
    // takes part itself, so both its nodes belong to the network.
    static bool fits(const TopoArc* arc) { return takesPart(arc, false); }

    void open(TopoNode* node) override
    {
        if (m_whole || node == nullptr || !m_opened.insert(node))
            return;
        ++m_openedNodes;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke != nullptr && !decide(spoke) && !closedToWalks(spoke)) {
                openWhole();
                return;
            }
        }
    }

    void restore() const { m_saved.restore(); }

private:
    // Whether the arc is one of the network's, saving and clearing its flag
    // the first time it is found to be.
    bool decide(TopoArc* arc)
    {
        if (m_saved.holds(arc))
            return true;
        if (m_outside.contains(arc))
            return false;
        if (!takesPart(arc, true)) {
            m_outside.insert(arc);
            return false;
        }
        m_saved.save(arc);
        arc->setSearchFlag(SearchFlag_None);
        return true;
    }

    void openWhole()
    {
        m_whole = true;
        NodeWalk walk;
        walk.reach(m_arc);
        TopologyPointerSet<TopoArc> walked;
        while (TopoNode* node = walk.next())
            for (TopoArc* spoke : node->getArcSpokes())
                if (spoke != nullptr && walked.insert(spoke) && decide(spoke))
                    walk.reach(spoke);
    }

    Topology& m_topology;
    TopoArc* m_arc;
    WalkNodeOpener* m_previous;
    SavedFlags m_saved;
    TopologyPointerSet<TopoArc> m_outside;
    TopologyPointerSet<TopoNode> m_opened;
    bool m_whole = false;
};

// The flags of the arcs round an arc placed in a face, saved and cleared
// as its ring walks come to each node where the full walk saved and
// cleared them all beforehand: the face's own ring (when asked, saved at
// once), the arcs of the face's islands, and the arcs that take part (in
// the strict sense) joined through such arcs to the placed arc or to an
// island. A node is known to belong to that network when it is an end of
// the placed arc, of an island arc or of an arc of the network found at
// such a node; there every spoke is decided as the full walk decided it.
// A walk coming to a node not known to belong (along the face's ring), or
// a spoke left open to walks that is none of the network's, has the whole
// network saved at once, as before, with the arcs already decided kept as
// decided and read as they were when decided (a face made since has
// changed the sides of its ring). With `full`, everything is saved at once
// and the walks are not followed.
class Topology::FaceFlagsOnDemand final : public Topology::WalkNodeOpener {
public:
    FaceFlagsOnDemand(Topology& topology, TopoArc* arc, NetPolygon* face, bool withRing, bool withIslands,
                      bool full)
        : m_topology(topology), m_arc(arc), m_face(face), m_withIslands(withIslands), m_previous(topology.m_walkOpener)
    {
        if (full) {
            if (withRing)
                m_saved.saveAll(face->getTopoArcs());
            m_saved.saveAll(connectedArcs(arc, false));
            if (withIslands)
                saveIslandFlags(m_saved, face, arc);
            m_saved.clear();
            m_whole = true;
            return;
        }
        m_topology.m_walkOpener = this;
        m_installed = true;
        if (withIslands)
            m_islands.assign(face->getIslandPolygons().begin(), face->getIslandPolygons().end());
        if (withRing)
            for (TopoArc* side : face->getTopoArcs())
                if (side != nullptr)
                    keep(side, takesPart(side, false));
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr)
                m_network.insert(node);
        decide(arc);
    }
    ~FaceFlagsOnDemand()
    {
        if (m_installed)
            m_topology.m_walkOpener = m_previous;
    }
    FaceFlagsOnDemand(const FaceFlagsOnDemand&) = delete;
    FaceFlagsOnDemand& operator=(const FaceFlagsOnDemand&) = delete;

    void open(TopoNode* node) override
    {
        if (m_whole || node == nullptr || !m_opened.insert(node))
            return;
        ++m_openedNodes;
        if (!m_network.contains(node)) {
            openWhole();
            return;
        }
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr || spoke == m_arc)
                continue;
            if (!decide(spoke) && !closedToWalks(spoke)) {
                openWhole();
                return;
            }
        }
    }

    void restore() const { m_saved.restore(); }

private:
    void reachEnds(const TopoArc* arc)
    {
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end != nullptr)
                m_network.insert(end);
    }

    void keep(TopoArc* arc, bool strict)
    {
        if (strict)
            m_strict.insert(arc);
        m_saved.save(arc);
        arc->setSearchFlag(SearchFlag_None);
    }

    // Whether the arc, a spoke of a node of the network, is one of the
    // arcs saved; saved and cleared the first time it is found to be.
    bool decide(TopoArc* arc)
    {
        if (m_strict.contains(arc)) {
            reachEnds(arc);
            return true;
        }
        if (m_saved.holds(arc))
            return true;
        if (m_outside.contains(arc))
            return false;
        if (takesPart(arc, false)) {
            keep(arc, true);
            reachEnds(arc);
            return true;
        }
        if (isIslandArc(arc)) {
            keep(arc, false);
            reachEnds(arc);
            return true;
        }
        m_outside.insert(arc);
        return false;
    }

    // Whether the arc is on the outline of one of the face's islands. An
    // island met at a node the walk came to is never one of those left out
    // as a piece of its own: no spoke leads into such a piece.
    bool isIslandArc(const TopoArc* arc)
    {
        if (!m_withIslands)
            return false;
        for (IslandPolygon* island : m_topology.searchIslandPolygons(arc->getEnvelope())) {
            if (island == nullptr || island->getOuterPolygon() != m_face)
                continue;
            std::unique_ptr<FewMembers<TopoArc> >& members = m_islandArcs[island];
            if (members == nullptr)
                members.reset(new FewMembers<TopoArc>(island->getTopoArcs()));
            if (members->contains(arc))
                return true;
        }
        return false;
    }

    void openWhole()
    {
        m_whole = true;
        NodeWalk walk;
        walk.reach(m_arc);
        for (IslandPolygon* island : m_islands) {
            if (island == nullptr || isSeparateIsland(island, m_arc))
                continue;
            for (TopoArc* side : island->getTopoArcs()) {
                if (side == nullptr)
                    continue;
                if (!m_saved.holds(side))
                    keep(side, false);
                walk.reach(side);
            }
        }
        TopologyPointerSet<TopoArc> walked;
        while (TopoNode* node = walk.next()) {
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke == nullptr || !walked.insert(spoke))
                    continue;
                bool strict = false;
                if (m_strict.contains(spoke)) {
                    strict = true;
                } else if (!m_saved.holds(spoke) && !m_outside.contains(spoke) && takesPart(spoke, false)) {
                    keep(spoke, true);
                    strict = true;
                }
                if (strict)
                    walk.reach(spoke);
            }
        }
    }

    Topology& m_topology;
    TopoArc* m_arc;
    const NetPolygon* m_face;
    bool m_withIslands;
    WalkNodeOpener* m_previous;
    bool m_installed = false;
    SavedFlags m_saved;
    std::vector<IslandPolygon*> m_islands;
    TopologyPointerSet<TopoArc> m_strict;
    TopologyPointerSet<TopoArc> m_outside;
    TopologyPointerSet<TopoNode> m_network;
    TopologyPointerSet<TopoNode> m_opened;
    std::unordered_map<const IslandPolygon*, std::unique_ptr<FewMembers<TopoArc> > > m_islandArcs;
    bool m_whole = false;
};

// ---- Entry points ------------------------------------------------------------------------

void Topology::updateInsertPreparedArc(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoNode*>& nodes,
                                       TopoUpdateInfo& info)
{
    const ListEditPause pause(*this);
    repairAroundArcs(arcs, nodes, info, true);
}

// wholeCheck runs removeInvalidPolygons over the whole topology; the
// operations of this library pass false when they have removed the faces
// that their own edits made invalid, so that one edit costs what its
// neighbourhood costs.
void Topology::repairAroundArcs(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoNode*>& nodes,
                                TopoUpdateInfo& info, bool wholeCheck)
{
    if (arcs.empty() || nodes.empty())
        return;
    // Faces are deleted and made while the arcs go back: the cache never
    // reaches a face through an address it kept.
    std::unique_ptr<RingCacheScope> ringCache;
    if (!m_putBackFullRingScan)
        ringCache = std::make_unique<RingCacheScope>(*this, false);
    std::sort(nodes.begin(), nodes.end(), TopoSerialLess());
    for (TopoNode* node : nodes)
        if (node != nullptr && node->m_indexRect.indexed)
            TopologyUtil::sortArcSpokesByAngle(node);
    TopologyUtil::sortTopoArcsByEnvelope(arcs);
    if (wholeCheck)
        removeInvalidPolygons();

    *info.addedArcs = arcs;
    for (TopoArc* arc : arcs)
        if (arc != nullptr)
            arc->setSearchFlag(SearchFlag_Pending);
    // The islands the placements make are each listed when made; those
    // a later placement takes out again are noted as they go, as in a
    // removal batch, so that the record keeps the islands still listed
    // without a pass over every island of the topology at each insertion.
    // Only when the record had no island before (one listed earlier may
    // have gone before the notes began) and no step freed every island. A
    // repair inside a removal batch shares its notes: an island made since
    // either began is in them only if unlisted since.
    const bool noteUnlisted = !m_liveIslandsFullScan && arcs.size() > 1 && info.addedIslandPolygons->empty();
    const UnlistedIslandsScope unlistedScope(m_unlistedIslands, noteUnlisted);
    const std::uint64_t islandListClears = m_islandListClears;
    {
        const WalkBridges bridges(*this);
        for (TopoArc* arc : arcs)
            if (arc != nullptr && arc->getSearchFlag() != SearchFlag_BothDone)
                updateInsertPreparedArc(arc, info);
    }
    if (arcs.size() > 1) {
        // A face or island made for one arc may be replaced while a later
        // arc is placed: the record keeps only what is still there.
        const std::unordered_set<const NetPolygon*> removed(info.removedNetPolygons->begin(),
                                                            info.removedNetPolygons->end());
        AlgorithmVectorT<NetPolygon*> added;
        for (NetPolygon* polygon : *info.addedNetPolygons)
            if (removed.count(polygon) == 0)
                added.push_back(polygon);
        *info.addedNetPolygons = std::move(added);
        // A rebuild of every face on the way frees every island unnoted.
        if (noteUnlisted && m_islandListClears == islandListClears)
            keepListedIslands(*info.addedIslandPolygons, *m_unlistedIslands);
        else
            keepLiveIslands(*info.addedIslandPolygons);
    }
    setArcNeighbourPolygon(arcs);
    buildSimpleNodeTopo(info, 2);
}

void Topology::updateInsertPreparedArc(TopoArc* arc, TopoUpdateInfo& info)
{
    if (arc == nullptr)
        return;
    if (arc->getSearchFlag() == SearchFlag_Pending)
        arc->setSearchFlag(SearchFlag_None);
    // An arc laid along a face's side, outside it, has its points within a
    // rounding of that side, and the point test may take it for one inside
    // (the third copy of a line whose held pieces the earlier copies cut at
    // other points than this one). The ring walks follow the spokes' order,
    // which puts it outside: the face split round it would walk the rest of
    // the face the wrong way round and take its neighbours' sides.
    const bool bySpokes = !m_faceAlongItsSideByPoint;
    NetPolygon* face = mergedFaceHolding(arc, info);
    if (face != nullptr && bySpokes && leavesFaceAlongItsSide(arc, face))
        face = nullptr;
    if (face == nullptr)
        face = findNetPolygonContainArc(arc, bySpokes);
    if (face != nullptr && splitContainingFace(arc, face, info))
        return;
    closeRingOfArc(arc, face, info);
}

// ---- The arc lies inside a face --------------------------------------------------------------

namespace {

// Spokes whose directions at a node differ by less than this leave it along
// each other: vertices computed on one line lie a few units in the last
// place beside it, which turns a direction by some 1e-15 radians, and any
// two lines drawn apart differ by far more.
const double kAlongAngle = 1e-9;

} // namespace

bool Topology::leavesFaceAlongItsSide(const TopoArc* arc, const NetPolygon* face)
{
    if (arc == nullptr || face == nullptr || arc->getStartNode() == arc->getEndNode())
        return false;
    // A closed spoke leaves the node twice, and which end stands at the
    // arc's side is not told; an arc with the face on both sides bounds it
    // on neither.
    const auto bounds = [face](const TopoArc* spoke) {
        return spoke != nullptr && spoke->getStartNode() != spoke->getEndNode() &&
               (spoke->getLeftPolygon() == face) != (spoke->getRightPolygon() == face);
    };
    const double pi = std::acos(-1.0);
    bool outside = false;
    bool inside = false;
    for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
        if (node == nullptr)
            continue;
        const std::size_t n = node->getArcSpokeSize();
        std::size_t at = n;
        for (std::size_t i = 0; i < n && at == n; ++i)
            if (node->getSpoke(i) == arc)
                at = i;
        // With one other spoke the arc's place among the spokes tells no
        // wedge from the other.
        if (at == n || n < 3)
            continue;
        const auto along = [&](const TopoArc* spoke) {
            const double turn =
                std::fabs(TopologyUtil::getArcNodeAngle(spoke, node) - TopologyUtil::getArcNodeAngle(arc, node));
            return std::min(turn, 2.0 * pi - turn) < kAlongAngle;
        };
        // The spokes stand counter-clockwise: the arc lies on the side of
        // the spoke before it that faces onwards, and on the side of the one
        // after it that faces back.
        const TopoArc* before = node->getSpoke((at + n - 1) % n);
        const TopoArc* after = node->getSpoke((at + 1) % n);
        const auto take = [&](const TopoArc* spoke, const NetPolygon* facing) {
            if (facing == face)
                inside = true;
            else if (along(spoke))
                outside = true;
        };
        if (bounds(before))
            take(before, before->getStartNode() == node ? before->getLeftPolygon() : before->getRightPolygon());
        if (bounds(after))
            take(after, after->getStartNode() == node ? after->getRightPolygon() : after->getLeftPolygon());
    }
    return outside && !inside;
}

// Returns false when the arc closes a ring that does not touch the face's
// boundary: the ring is then made by closeRingOfArc.
bool Topology::splitContainingFace(TopoArc* arc, NetPolygon* face, TopoUpdateInfo& info)
{
    // A closed arc that is no arc of the face cuts nothing: its ring is made
    // by closeRingOfArc, so no flags need saving for the walk.
    if (tracesItself(arc)) {
        const std::vector<TopoArc*> self(1, arc);
        if (!TopologyUtil::hasCommonArc(face, self))
            return false;
    }
    // A dangle inside the face, placed without the walk.
    if (!m_freeEndFullWalk && tracesNothing(arc)) {
        arc->setSearchFlag(SearchFlag_BothDone);
        TopologyUtil::setLeftRightPolygon(arc, face);
        return true;
    }
    FaceFlagsOnDemand saved(*this, arc, face, true, true, m_closingArcFullWalk);

    TopoNode* node = nullptr;
    const TracedRing ring = searchPolygonPNFromStartSearchArc(arc, node);
    if (ring.empty() || std::find(ring.begin(), ring.end(), arc) == ring.end()) {
        // A dangle inside the face.
        saved.restore();
        arc->setSearchFlag(SearchFlag_BothDone);
        TopologyUtil::setLeftRightPolygon(arc, face);
        return true;
    }
    if (!TopologyUtil::hasCommonArc(face, ring)) {
        saved.restore();
        return false;
    }

    // The arc cuts the face in two.
    removeFromNetPoygonTree(face);
    std::vector<SideRecord> sides;
    NetPolygon* first = makeSplitFace(ring, info, sides);
    TopoNode* reverse = node;
    const TracedRing otherRing = searchPolygonFromReverseNode(arc, reverse);
    NetPolygon* second = nullptr;
    if (!otherRing.empty())
        second = makeSplitFace(otherRing, info, sides);
    if (second == nullptr || second->arcsIdentity(first)) {
        // One side has no face of its own: the split is undone, so that the
        // old face and a new one never cover the same ground.
        discardSplitFace(second, info);
        discardSplitFace(first, info);
        for (auto it = sides.rbegin(); it != sides.rend(); ++it) {
            it->arc->setLeftPolygon(it->left);
            it->arc->setRightPolygon(it->right);
        }
        addToNetPoygonTree(face);
        saved.restore();
        arc->setSearchFlag(SearchFlag_BothDone);
        TopologyUtil::setLeftRightPolygon(arc, face);
        return true;
    }

    AlgorithmVectorT<IslandPolygon*> islands(face->getIslandPolygons());
    for (std::size_t i = islands.size(); i-- > 0;) {
        IslandPolygon* island = islands[i];
        if (island == nullptr)
            continue;
        if (island->isInsideNetPolygon(second)) {
            maintainIslandTopology(island, second, face);
        } else if (island->isInsideNetPolygon(first)) {
            maintainIslandTopology(island, first, face);
        } else {
            face->removeIslandPolygon(island);
            remove_delete_IslandPolyon(island, true);
        }
    }
    // The halves lie within the old face's envelope, and nothing here
    // changes the arc index: one search of that envelope answers for the
    // halves' envelopes too.
    std::vector<std::pair<RTreeRect, TopoArc*> > inFace = borrowFaceArcEntries(face->getEnvelope());
    maintainArcTopologyAfterInsertArc(face, first,
                                      searchTopoArcsWithin(first->getEnvelope(), face->getEnvelope(), inFace));
    maintainArcTopologyAfterInsertArc(face, second,
                                      searchTopoArcsWithin(second->getEnvelope(), face->getEnvelope(), inFace));
    // Whatever still names the old face (an arc on no side of either half)
    // takes the face that holds it, so nothing points at the face deleted
    // by post-processing.
    //
    // An arc that names the face lies within the face's envelope, or is
    // one the face lists: the others the search met (those that only touch
    // the envelope from outside) are passed over by their rectangles in
    // the tree, without reading the arcs.
    const FewMembers<TopoArc> listed(face->getTopoArcs());
    for (const std::pair<RTreeRect, TopoArc*>& entry : inFace) {
        TopoArc* inside = entry.second;
        if (!heldIn(face->getEnvelope(), entry.first) && !listed.contains(inside))
            continue;
        if (inside->getLeftPolygon() != face && inside->getRightPolygon() != face)
            continue;
        NetPolygon* holder = findNetPolygonContainArc(inside);
        if (inside->getLeftPolygon() == face)
            inside->setLeftPolygon(holder);
        if (inside->getRightPolygon() == face)
            inside->setRightPolygon(holder);
    }
    handBackFaceArcEntries(inFace);
    eraseFromNetPolygonList(face);
    info.removedNetPolygons->push_back(face);
    saved.restore();
    setFlags(first, SearchFlag_BothDone);
    setFlags(second, SearchFlag_BothDone);
    return true;
}

NetPolygon* Topology::makeSplitFace(const TracedRing& ring, TopoUpdateInfo& info, std::vector<SideRecord>& sides)
{
    for (TopoArc* arc : ring)
        sides.push_back(SideRecord{arc, arc->getLeftPolygon(), arc->getRightPolygon()});
    NetPolygon* polygon = NetPolygon::createNetPolygon();
    for (TopoArc* arc : ring)
        polygon->addArc(arc);
    IslandPolygon* noIsland = nullptr;
    NetPolygon* noOuter = nullptr;
    maintainTopoPolygonSearchedArcsTopo(ring, false, noIsland, polygon, noOuter);
    info.addedNetPolygons->push_back(polygon);
    addNetPolygonDirectly(polygon);
    return polygon;
}

void Topology::discardSplitFace(NetPolygon*& polygon, TopoUpdateInfo& info)
{
    if (polygon == nullptr)
        return;
    eraseLast(*info.addedNetPolygons, polygon);
    removeFromNetPoygonTree(polygon);
    takeOutOfList(m_netPolygons, m_netPolygonHoles, static_cast<const NetPolygon*>(polygon));
    NetPolygon::destroyNetPolygon(polygon);
}

// The slot the face was last put in is tried first. Otherwise: faces join
// the list as they are made, so the list is in creation order but for
// faces added out of turn, and a binary search by serial number finds the
// face without a scan, which is the fallback.
void Topology::eraseFromNetPolygonList(const NetPolygon* polygon)
{
    if (m_listEditDepth > 0 || (polygon != nullptr && polygon->m_listSlot < m_netPolygons.size() &&
                                m_netPolygons[polygon->m_listSlot] == polygon)) {
        takeOutOfList(m_netPolygons, m_netPolygonHoles, polygon);
        return;
    }
    auto found = std::lower_bound(m_netPolygons.begin(), m_netPolygons.end(), polygon, TopoSerialLess());
    if (found == m_netPolygons.end() || *found != polygon)
        found = std::find(m_netPolygons.begin(), m_netPolygons.end(), polygon);
    if (found != m_netPolygons.end())
        m_netPolygons.erase(found);
}

// ---- The arc closes a ring of its own, or lies in no face ---------------------------------------

void Topology::closeRingOfArc(TopoArc* arc, NetPolygon* face, TopoUpdateInfo& info)
{
    // A dangle closes nothing: saving and putting back the flags of the
    // whole network it hangs from (a walk over a river tree for each
    // reach put back) would leave every flag as it was.
    if (!m_freeEndFullWalk && tracesNothing(arc)) {
        arc->setSearchFlag(SearchFlag_BothDone);
        return;
    }
    // Nor does an arc that joins two pieces apart: the walk would go over
    // the whole of one of them (a chain of links made in this batch, over
    // a faceless network) only to find no ring.
    if (!m_joiningArcFullWalk && joinsSeparatePieces(arc)) {
        arc->setSearchFlag(SearchFlag_BothDone);
        return;
    }
    // The ring walk with the flags its saver cleared, put back afterwards.
    const auto closeWith = [&](const auto& saver) {
        TopoSerialSet<TopoArc> finished;
        const bool closed = closeRingOfArcWith(arc, face, info, finished);
        saver.restore();
        markPlaced(arc, finished, closed);
    };
    if (face == nullptr && !m_closingArcFullWalk && NetworkFlagsOnDemand::fits(arc)) {
        NetworkFlagsOnDemand onDemand(*this, arc);
        closeWith(onDemand);
        return;
    }
    if (face != nullptr) {
        FaceFlagsOnDemand onDemand(*this, arc, face, false, !tracesItself(arc), m_closingArcFullWalk);
        closeWith(onDemand);
        return;
    }
    SavedFlags saved;
    const std::vector<TopoArc*> connected = connectedArcs(arc, false);
    saved.saveAll(connected);
    // One walk from every arc met: a walk from each of them in turn went
    // over the whole connected network once per arc.
    saved.saveAll(connectedArcsFrom(connected, true));
    saved.clear();
    closeWith(saved);
}

// The ring round the arc made, with the flags of the arcs its walk may
// meet cleared (and put back by the caller afterwards); the arcs of the
// faces and islands made are added to `finished`. False when the walk
// closes no ring.
bool Topology::closeRingOfArcWith(TopoArc* arc, NetPolygon* face, TopoUpdateInfo& info,
                                  TopoSerialSet<TopoArc>& finished)
{
    TopoNode* node = nullptr;
    const TracedRing ring = searchPolygonFromStartSearchArc(arc, node);
    if (!ring.empty()) {
        const bool clockwise = ring.size() == 1 || TopologyUtil::isClockwiseSearch(ring, arc, node);
        NetPolygon* polygon = nullptr;
        IslandPolygon* island = nullptr;
        TopoArc* startArc = arc;
        searchTopoPolygon(ring, *info.addedNetPolygons, polygon, *info.addedIslandPolygons, island, startArc, node,
                          clockwise, finished, true);
        if (island != nullptr) {
            if (face != nullptr) {
                removeRelateIslandPolygon(face->getIslandPolygons(), face, polygon, island);
            } else {
                AlgorithmVectorT<IslandPolygon*> loose;
                for (IslandPolygon* other : searchIslandPolygons(island->getEnvelope()))
                    if (other != nullptr && other->getOuterPolygon() == nullptr)
                        loose.push_back(other);
                removeRelateIslandPolygon(loose, nullptr, polygon, island);
            }
            maintainArcTopologyAfterInsertArc(face, polygon);
        }
    }
    return !ring.empty();
}

void Topology::markPlaced(TopoArc* arc, const TopoSerialSet<TopoArc>& finished, bool closed)
{
    for (TopoArc* done : finished)
        done->setSearchFlag(SearchFlag_BothDone);
    // An arc that closes nothing is left out of later walks.
    if (!closed)
        arc->setSearchFlag(SearchFlag_BothDone);
}

void Topology::searchTopoPolygon(const std::vector<TopoArc*>& ring, AlgorithmVectorT<NetPolygon*>& polygons,
                                 NetPolygon*& polygon, AlgorithmVectorT<IslandPolygon*>& islands,
                                 IslandPolygon*& island, TopoArc*& startArc, TopoNode*& startNode, bool clockwise,
                                 TopoSerialSet<TopoArc>& finished, bool add)
{
    polygon = nullptr;
    island = nullptr;
    if (ring.empty())
        return;
    if (ring.size() == 1) {
        // A closed arc: its island, and the face inside it.
        const std::pair<NetPolygon*, IslandPolygon*> made = dealSearchedArcs(ring, true);
        polygon = made.first;
        island = made.second;
        if (polygon != nullptr) {
            polygons.push_back(polygon);
            if (add)
                addNetPolygonDirectly(polygon);
        }
        if (island != nullptr) {
            islands.push_back(island);
            if (add)
                addIslandPolygonDirectly(island);
        }
    } else if (clockwise) {
        searchNetPolygon(ring, polygons, polygon, add);
        const TracedRing other = searchPolygonFromReverseNode(startArc, startNode);
        const bool keep = add && polygon != nullptr;
        searchIslandPolygon(other, islands, island, keep);
        if (!keep)
            discardIsland(island);
        if (keep && island == nullptr)
            discardNetPolygon(polygon, polygons);
    } else {
        searchIslandPolygon(ring, islands, island, add);
        const TracedRing other = searchPolygonFromReverseNode(startArc, startNode);
        const bool keep = add && island != nullptr;
        searchNetPolygon(other, polygons, polygon, keep);
        if (!keep && polygon != nullptr) {
            polygon->replaceArcNeighbourPolygon(nullptr);
            NetPolygon::destroyNetPolygon(polygon);
        }
        if (keep && polygon == nullptr) {
            eraseLast(islands, island);
            discardIsland(island);
        }
    }
    for (const TopoPolygon* made : {static_cast<const TopoPolygon*>(polygon), static_cast<const TopoPolygon*>(island)})
        if (made != nullptr)
            for (TopoArc* arc : made->getTopoArcs())
                if (arc != nullptr)
                    finished.insert(arc);
}

// Takes an island out of its outer face's islands, the topology and memory.
void Topology::discardIsland(IslandPolygon*& island)
{
    if (island == nullptr)
        return;
    if (island->getOuterPolygon() != nullptr)
        island->getOuterPolygon()->removeIslandPolygon(island);
    if (island->m_indexRect.indexed)
        remove_delete_IslandPolyon(island, true);
    else
        IslandPolygon::destroyIslandPolygon(island);
}

// Undoes a net polygon: no arc side names it any more, and it leaves the
// given list, the index, the topology and memory.
void Topology::discardNetPolygon(NetPolygon*& polygon, AlgorithmVectorT<NetPolygon*>& polygons)
{
    if (polygon == nullptr)
        return;
    polygon->replaceArcNeighbourPolygon(nullptr);
    eraseLast(polygons, polygon);
    if (polygon->m_indexRect.indexed) {
        removeFromNetPoygonTree(polygon);
        takeOutOfList(m_netPolygons, m_netPolygonHoles, static_cast<const NetPolygon*>(polygon));
    }
    NetPolygon::destroyNetPolygon(polygon);
}

// Each old island is either replaced by the new one (they share an arc) or,
// lying inside the new face, moved into it. Both need the old island's
// envelope to meet the new island's or the new face's, so in a face with
// many islands only the islands of that face that the island index finds
// there are visited (an island in a face's list names that face as its
// outer face), in the same order, last in the list first, as a pass over
// the whole list. Without such an island the list is not walked at all.
void Topology::removeRelateIslandPolygon(AlgorithmVectorT<IslandPolygon*>& islands, NetPolygon* outer,
                                         NetPolygon*& polygon, IslandPolygon*& island)
{
    const bool ownList = outer != nullptr && &islands == &outer->getIslandPolygons();
    auto relate = [&](std::size_t i) {
        if (i >= islands.size())
            return;
        IslandPolygon* old = islands[i];
        if (old == nullptr || old == island || (outer == nullptr && old->getOuterPolygon() != nullptr))
            return;
        if (TopologyUtil::hasCommonArc(old, island)) {
            // The new outline takes the old one's place.
            if (outer != nullptr) {
                if (ownList)
                    outer->removeIslandPolygon(old);
                else
                    islands.erase(islands.begin() + static_cast<std::ptrdiff_t>(i));
            }
            remove_delete_IslandPolyon(old, true);
        } else if (polygon != nullptr && old->isInsideNetPolygon(polygon)) {
            if (outer != nullptr && outer->containIslandPolygon(old)) {
                if (ownList)
                    outer->removeIslandPolygon(old);
                else
                    islands.erase(islands.begin() + static_cast<std::ptrdiff_t>(i));
            }
            maintainIslandTopology(old, polygon, outer);
        }
    };
    const std::size_t kIndexedLookup = 32;
    if (ownList && island != nullptr && islands.size() > kIndexedLookup) {
        Geometries::Envelope reach = island->getEnvelope();
        if (polygon != nullptr)
            reach.expandToInclude(polygon->getEnvelope());
        AlgorithmVectorT<IslandPolygon*> near = searchIslandPolygons(reach);
        near.erase(std::remove_if(near.begin(), near.end(),
                                  [&](const IslandPolygon* found) {
                                      return found == island || found->getOuterPolygon() != outer;
                                  }),
                   near.end());
        if (near.empty())
            return;
        std::sort(near.begin(), near.end());
        std::vector<std::size_t> visit;
        for (std::size_t i = 0; i < islands.size(); ++i)
            if (std::binary_search(near.begin(), near.end(), islands[i]))
                visit.push_back(i);
        // Only the island being looked at leaves the list, so the places
        // of the islands before it stay valid.
        for (std::size_t k = visit.size(); k-- > 0;)
            relate(visit[k]);
        return;
    }
    for (std::size_t i = islands.size(); i-- > 0;)
        relate(i);
}

// ---- Loose arcs moving into a new face ---------------------------------------------------------

void Topology::maintainArcTopologyAfterInsertArc(AlgorithmVectorT<TopoArc*>& arcs, NetPolygon* polygon)
{
    if (polygon == nullptr)
        return;
    for (TopoArc* arc : arcs)
        if (arc != nullptr && findNetPolygonContainArc(arc) == polygon)
            TopologyUtil::setLeftRightPolygon(arc, polygon);
}

void Topology::maintainArcTopologyAfterInsertArc(NetPolygon* oldPolygon, NetPolygon* newPolygon)
{
    if (newPolygon == nullptr)
        return;
    maintainArcTopologyAfterInsertArc(oldPolygon, newPolygon, searchTopoArcs(newPolygon->getEnvelope()));
}

void Topology::maintainArcTopologyAfterInsertArc(NetPolygon* oldPolygon, NetPolygon* newPolygon,
                                                 const AlgorithmVectorT<TopoArc*>& nearNew)
{
    if (newPolygon == nullptr)
        return;
    if (oldPolygon != nullptr) {
        // An arc that the new face holds lies within the new face's
        // envelope: only the old face's loose arcs there are looked at, not
        // every loose arc of the old face.
        AlgorithmVectorT<TopoArc*> inside;
        for (TopoArc* arc : nearNew)
            if (arc != nullptr && arc->getLeftPolygon() == oldPolygon && arc->getRightPolygon() == oldPolygon)
                inside.push_back(arc);
        maintainArcTopologyAfterInsertArc(inside, newPolygon);
        return;
    }
    AlgorithmVectorT<TopoArc*> loose;
    for (TopoArc* arc : nearNew)
        if (arc != nullptr && arc->getLeftPolygon() == nullptr && arc->getRightPolygon() == nullptr)
            loose.push_back(arc);
    maintainArcTopologyAfterInsertArc(loose, newPolygon);
}

std::vector<std::pair<RTreeRect, TopoArc*> > Topology::borrowFaceArcEntries(const Geometries::Envelope& envelope)
{
    std::vector<std::pair<RTreeRect, TopoArc*> > entries;
    entries.swap(m_splitFaceArcs);
    searchTopoArcEntries(envelope, entries);
    return entries;
}

void Topology::handBackFaceArcEntries(std::vector<std::pair<RTreeRect, TopoArc*> >& entries)
{
    entries.clear();
    if (entries.capacity() <= kKeptFaceArcEntries)
        entries.swap(m_splitFaceArcs);
}

AlgorithmVectorT<TopoArc*> Topology::searchTopoArcsWithin(const Geometries::Envelope& window,
                                                          const Geometries::Envelope& larger,
                                                          const std::vector<std::pair<RTreeRect, TopoArc*> >& found)
{
    if (!larger.contain(window))
        return searchTopoArcs(window);
    // The larger search went down every branch that meets the window, in
    // the same order (see RTree::searchRectEntries). Of its entries that
    // meet the window, those that lie within it.
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.reserve(found.size());
    for (const std::pair<RTreeRect, TopoArc*>& entry : found)
        if (heldIn(window, entry.first))
            arcs.push_back(entry.second);
    return arcs;
}

} // namespace Algorithm
} // namespace Vel
