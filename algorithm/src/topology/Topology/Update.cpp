// Removal of arcs from a built topology with the repair of the faces,
// islands and side links around them: two faces merge when the arc between
// them goes, an island ring that loses an arc is retraced into the islands
// that are left.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyPointerSet.h>
#include <Algorithm/topology/TopologyUtil.h>

#include "topology/EntityPrefetch.h"
#include "topology/Topology/FewMembers.h"
#include "topology/Topology/IndexRects.h"
#include "topology/Topology/UnlistedIslandsScope.h"
#include "topology/SmallStableSort.h"
#include "topology/TopologyListEdit.h"
#include "topology/TopologyListSlots.h"

#include <algorithm>
#include <iterator>
#include <unordered_set>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;

// List erasures put off to the end of a batch of removals, so that a batch
// rewrites the arc and face lists once instead of once per arc.
struct Topology::DeferredErase {
    std::unordered_set<const TopoArc*> arcs;
    std::unordered_set<const NetPolygon*> polygons;
};

using TopologyListEdit::assignFrom;

namespace {

// Removed arcs leave the arc index by one packing of the arcs that stay
// when they are at least this share of the arcs held, as inserted ones
// enter it.
const std::size_t kBatchedRemovalShareDivisor = 4;

// Replaces a side that names the old face by the new one, on both sides.
void replaceSide(TopoArc* arc, const NetPolygon* old, NetPolygon* replacement)
{
    if (old == nullptr)
        return;
    if (arc->getLeftPolygon() == old)
        arc->setLeftPolygon(replacement);
    if (arc->getRightPolygon() == old)
        arc->setRightPolygon(replacement);
}

double envelopeArea(const Envelope& e)
{
    return (e.getMaxX() - e.getMinX()) * (e.getMaxY() - e.getMinY());
}

// The entities a batch of removals records, each once, in the order of an
// ordered set by serial (TopoSerialSet: a null first, then by serial):
// gathered in a list and sorted once when the batch ends, instead of a
// tree node asked of the heap for every entry of every step.
template <class T>
class SerialRecord {
public:
    void add(const AlgorithmVectorT<T*>& entries)
    {
        for (T* entry : entries) {
            if (entry == nullptr)
                m_null = true;
            else
                m_entries.push_back(entry);
        }
    }
    // The entries in set order; the record takes no more after.
    const std::vector<T*>& sorted()
    {
        TopologySort::sortUniqueBySerial(m_entries);
        if (m_null)
            m_entries.insert(m_entries.begin(), nullptr);
        m_null = false;
        return m_entries;
    }

private:
    std::vector<T*> m_entries;
    bool m_null = false;
};

typedef FewMembers<TopoArc> ArcMembership;
typedef FewMembers<TopoNode> NodeMembership;

// The node where two arcs meet; null unless they meet at exactly one
// (distinct arcs meeting at both ends, or at none).
TopoNode* soleJoint(const TopoArc* a, const TopoArc* b)
{
    TopoNode* joint = nullptr;
    for (TopoNode* end : {a->getStartNode(), a->getEndNode()}) {
        if (end == nullptr || (end != b->getStartNode() && end != b->getEndNode()))
            continue;
        if (joint != nullptr)
            return nullptr;
        joint = end;
    }
    return joint;
}

TopoNode* farEnd(const TopoArc* arc, const TopoNode* node)
{
    if (arc->getStartNode() == node)
        return arc->getEndNode();
    return arc->getEndNode() == node ? arc->getStartNode() : nullptr;
}

// Whether the face region round the node is shut off from the outside: no
// spoke has the outside on a side (the outline passes through the node)
// or the face on both (a dead end inside the face, which the walk enters
// and leaves).
bool shutOffFromOutside(const TopoNode* node, const NetPolygon* face, const NetPolygon* outside)
{
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr || spoke->getLeftPolygon() == outside || spoke->getRightPolygon() == outside)
            return false;
        if (spoke->getLeftPolygon() == face && spoke->getRightPolygon() == face)
            return false;
    }
    return true;
}

// Whether the arc has the outside on both sides once the face is opened
// into it: a dead end or a bridge of the outside, or a side of the face
// along the outline.
bool outsideOnBothSides(const TopoArc* arc, const NetPolygon* face, const NetPolygon* outside)
{
    const NetPolygon* left = arc->getLeftPolygon();
    const NetPolygon* right = arc->getRightPolygon();
    return (left == face || left == outside) && (right == face || right == outside);
}

// Follows the outline walk (the rules of Topology::searchPolygon) into
// the arc entry from base, to the point where it comes back to base
// having backed out of every arc it entered: true when it does so
// through arcs with the outside on both sides only, meeting no node
// twice (a loop it would drop) and within the step budget.
bool backsOutOf(TopoNode* base, TopoArc* entry, const NetPolygon* face, const NetPolygon* outside,
                std::size_t& budget)
{
    std::vector<const TopoArc*> arcs;
    std::vector<TopoNode*> nodes(1, base);
    auto enter = [&](const TopoArc* arc, TopoNode* far) {
        if (std::find(nodes.begin(), nodes.end(), far) != nodes.end())
            return false;
        for (const TopoArc* spoke : far->getArcSpokes())
            if (spoke == nullptr || !outsideOnBothSides(spoke, face, outside))
                return false;
        arcs.push_back(arc);
        nodes.push_back(far);
        return true;
    };
    TopoNode* first = farEnd(entry, base);
    if (first == nullptr || first == base || !enter(entry, first))
        return false;
    TopoArc* candidate = TopologyUtil::getNextSearchArc(first, entry);
    while (budget-- > 0) {
        TopoNode* current = nodes.back();
        const TopoArc* incoming = arcs.back();
        if (candidate == nullptr || candidate == incoming) {
            arcs.pop_back();
            nodes.pop_back();
            if (arcs.empty())
                return true;
            candidate = TopologyUtil::getNextSearchArc(nodes.back(), incoming);
            continue;
        }
        TopoNode* far = farEnd(candidate, current);
        if (far == current || far == nullptr) {
            candidate = TopologyUtil::getNextSearchArc(current, candidate);
            continue;
        }
        if (!enter(candidate, far))
            return false;
        candidate = TopologyUtil::getNextSearchArc(far, candidate);
    }
    return false;
}

// The arc the outline walk leaves node by after coming in along incoming,
// past the dead ends it enters and backs out of there; null where it
// would do anything else first.
TopoArc* walkOnFrom(TopoNode* node, const TopoArc* incoming, const NetPolygon* face, const NetPolygon* outside)
{
    std::size_t budget = 256;
    TopoArc* next = TopologyUtil::getNextSearchArc(node, incoming);
    while (next != nullptr && next != incoming && outsideOnBothSides(next, face, outside)) {
        if (next->getStartNode() == next->getEndNode() || !backsOutOf(node, next, face, outside, budget))
            return nullptr;
        next = TopologyUtil::getNextSearchArc(node, next);
    }
    return next == incoming ? nullptr : next;
}

} // namespace

// ---- Removal of one arc ----------------------------------------------------------------

TopoUpdateInfo Topology::updateRemoveArc(TopoArc* arc, bool psudoNode)
{
    openSingleEditScope();
    TopoUpdateInfo info;
    removeArcAndRepair(arc, psudoNode, info, nullptr);
    return info;
}

TopoUpdateInfo Topology::updateDeleteArc(TopoArc* arc, bool psudoNode)
{
    TopoUpdateInfo info = updateRemoveArc(arc, psudoNode);
    updateArcPostProcess(info);
    return info;
}

// An arc belongs to this topology when this topology's index holds it;
// every arc of the arc list is indexed, and only those.
bool Topology::allInArcList(const AlgorithmVectorT<TopoArc*>& arcs) const
{
    std::unordered_set<const TopoArc*> wanted;
    wanted.reserve(arcs.size());
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr || !arc->m_indexRect.indexed)
            return false;
        wanted.insert(arc);
    }
    std::size_t found = 0;
    for (const TopoArc* arc : m_arcs)
        found += arc != nullptr && wanted.count(arc) != 0 ? 1 : 0;
    return found == wanted.size();
}

bool Topology::isArcInTopology(const TopoArc* arc)
{
    if (arc == nullptr || !arc->m_indexRect.indexed)
        return false;
    ensureArcIndex();
    // Entered under its index rectangle: only the branches that hold it are
    // looked in, and no list of the neighbours it touches is made.
    return m_arcTree.holdsEntered(arc->m_indexRect.min, arc->m_indexRect.max, const_cast<TopoArc*>(arc));
}

bool Topology::takeArcOutOfTopologyIndex(TopoArc* arc)
{
    if (arc == nullptr || !arc->m_indexRect.indexed)
        return false;
    if (m_arcBatch && m_arcIndexPending && m_removalBatchMembers) {
        // A removal batch has found its arcs in the list: the mark is all
        // the emptied tree holds of them.
        arc->m_indexRect.indexed = false;
        return true;
    }
    ensureArcIndex();
    if (m_arcIndexSuspended) {
        if (!m_arcTree.holdsEntered(arc->m_indexRect.min, arc->m_indexRect.max, arc))
            return false;
        removeFromArcTree(arc);
        return true;
    }
    // The removal finds the entry exactly where the membership test would,
    // so asking first walked the same branches twice.
    if (!m_arcTree.removeEntered(arc->m_indexRect.min, arc->m_indexRect.max, arc))
        return false;
    arc->m_indexRect.indexed = false;
    return true;
}

void Topology::takeNetPolygonOut(NetPolygon* polygon, DeferredErase* deferred)
{
    if (polygon == nullptr)
        return;
    removeFromNetPoygonTree(polygon);
    if (deferred != nullptr)
        deferred->polygons.insert(polygon);
    else
        eraseFromNetPolygonList(polygon);
}

bool Topology::removeArcAndRepair(TopoArc* arc, bool psudoNode, TopoUpdateInfo& info, DeferredErase* deferred,
                                  TopoSerialSet<TopoNode>* ends)
{
    if (!takeArcOutOfTopologyIndex(arc))
        return false;
    if (deferred != nullptr)
        deferred->arcs.insert(arc);
    else
        eraseFromArcList(arc);
    if (ends != nullptr) {
        // Taken out while they are alive: a node left without spokes is
        // deleted below, and its arc link nulled.
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr)
                ends->erase(node);
    }
    removeArcFromNodeSpoke(arc);
    if (ends != nullptr) {
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr)
                ends->insert(node);
    }

    NetPolygon* left = arc->getLeftPolygon();
    NetPolygon* right = arc->getRightPolygon();
    if (m_topoBuilded && left != right) {
        // Arcs of a broken island left without sides, and the arcs that end
        // up inside the surviving face with that face on both sides.
        std::vector<TopoArc*> broken;
        std::vector<TopoArc*> collected;
        NetPolygon* survivor = nullptr;
        if (left != nullptr && right != nullptr && left->containArc(arc) && right->containArc(arc))
            mergeFacesAfterRemove(arc, left, right, info, collected, survivor, deferred);
        else
            breakIslandAfterRemove(arc, left, right, info, broken, collected, survivor, deferred);
        for (TopoArc* piece : broken)
            setArcNeighbourPolygon(piece);
        for (TopoArc* inside : collected)
            TopologyUtil::setLeftRightPolygon(inside, survivor);
    } else if (left != nullptr && left == right && left->containArc(arc)) {
        // A face never lists an arc it has on both sides; should one do so,
        // it must not keep a pointer to an arc about to be deleted.
        left->removeArc(arc);
        static_cast<TopoPolygon*>(left)->clearPolygon();
    }

    if (psudoNode)
        remove_PsudoNode_DuetoRemoveArc(arc, info);
    info.removedArcs->push_back(arc);
    TopologyUtil::setTopoNull(arc);
    if (deferred == nullptr)
        buildSimpleNodeTopo(info, 1);
    return true;
}

// ---- Two faces merge --------------------------------------------------------------------

void Topology::mergeFacesAfterRemove(TopoArc* arc, NetPolygon* left, NetPolygon* right, TopoUpdateInfo& info,
                                     std::vector<TopoArc*>& collected, NetPolygon*& merged, DeferredErase* deferred)
{
    // The boundary of the merged face: the arcs of either face that the
    // other does not share.
    const ArcMembership inLeft(left->getTopoArcs());
    const ArcMembership inRight(right->getTopoArcs());
    std::vector<TopoArc*> candidates;
    candidates.reserve(left->getArcsSize() + right->getArcsSize());
    ArcMembership pending;
    auto consider = [&](TopoArc* candidate, const ArcMembership& other) {
        if (candidate != nullptr && candidate != arc && !other.contains(candidate) && pending.insert(candidate))
            candidates.push_back(candidate);
    };
    for (TopoArc* candidate : left->getTopoArcs())
        consider(candidate, inRight);
    for (TopoArc* candidate : right->getTopoArcs())
        consider(candidate, inLeft);
    for (TopoArc* candidate : candidates)
        candidate->setSearchFlag(SearchFlag_None);
    // The walks round the rings below read the candidates' nodes, spoke
    // lists, lines and vertices, one load waiting on another.
    EntityPrefetch::loadRingWalks(candidates);

    std::vector<TracedRing> rings;
    for (TopoArc* start : candidates) {
        if (!pending.contains(start))
            continue;
        TopoNode* node = nullptr;
        TracedRing ring = searchPolygonPNFromStartSearchArc(start, node);
        if (ring.empty()) {
            start->setSearchFlag(SearchFlag_BothDone);
            pending.erase(start);
            continue;
        }
        for (TopoArc* traced : ring) {
            traced->setSearchFlag(SearchFlag_BothDone);
            pending.erase(traced);
        }
        rings.push_back(std::move(ring));
    }

    // The outer ring first: an envelope that holds another is at least as large.
    if (rings.size() >= 2) {
        std::vector<std::pair<double, std::size_t> > order;
        for (std::size_t i = 0; i < rings.size(); ++i)
            order.emplace_back(-envelopeArea(TopologyUtil::getArcsEnvelope(rings[i])), i);
        std::stable_sort(order.begin(), order.end(),
                         [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                             return a.first < b.first;
                         });
        std::vector<TracedRing> sorted;
        for (const auto& entry : order)
            sorted.push_back(std::move(rings[entry.second]));
        rings.swap(sorted);
    }

    merged = NetPolygon::createNetPolygon();
    if (!rings.empty())
        maintainNewTopoPolygonAfterRemoveArc(rings[0], merged, merged, left, right);
    appendToList(m_netPolygons, merged);
    for (std::size_t i = 1; i < rings.size(); ++i) {
        IslandPolygon* island = IslandPolygon::createIslandPolygon();
        maintainNewTopoPolygonAfterRemoveArc(rings[i], island, merged, left, right);
        island->setOuterPolygon(merged);
        merged->addIslandPolygon(island);
        addIslandPolygonDirectly(island);
        info.addedIslandPolygons->push_back(island);
    }

    AlgorithmVectorT<IslandPolygon*> leftIslands(left->getIslandPolygons());
    AlgorithmVectorT<IslandPolygon*> rightIslands(right->getIslandPolygons());
    maintainIslandTopology(leftIslands, merged, left);
    maintainIslandTopology(rightIslands, merged, right);
    takeNetPolygonOut(left, deferred);
    takeNetPolygonOut(right, deferred);
    info.removedNetPolygons->push_back(left);
    info.removedNetPolygons->push_back(right);

    // An arc with either old face on a side lies within the merged face's
    // envelope, or is one of the old faces' arcs that the walks above left
    // out. The others the search meets (those that only touch the envelope
    // from outside, about a dozen round a small face, which the walks do
    // not read) are passed over by their rectangles in the tree, without
    // reading the arcs. The list is the one a face split keeps.
    const Geometries::Envelope& envelope = merged->getEnvelope();
    std::vector<std::pair<RTreeRect, TopoArc*> > met = borrowFaceArcEntries(envelope);
    for (const std::pair<RTreeRect, TopoArc*>& entry : met) {
        TopoArc* inside = entry.second;
        if (!heldIn(envelope, entry.first) && !inLeft.contains(inside) && !inRight.contains(inside))
            continue;
        const bool leftOld = inside->getLeftPolygon() == left || inside->getLeftPolygon() == right;
        const bool rightOld = inside->getRightPolygon() == left || inside->getRightPolygon() == right;
        if (leftOld && rightOld)
            collected.push_back(inside);
        else if (leftOld)
            inside->setLeftPolygon(merged); // a boundary arc whose walk did not close
        else if (rightOld)
            inside->setRightPolygon(merged);
    }
    handBackFaceArcEntries(met);
    info.addedNetPolygons->push_back(merged);
    addToNetPoygonTree(merged);
}

void Topology::maintainNewTopoPolygonAfterRemoveArc(const std::vector<TopoArc*>& ring, TopoPolygon* polygon,
                                                    NetPolygon* newSide, NetPolygon* oldPolygon1,
                                                    NetPolygon* oldPolygon2)
{
    if (polygon == nullptr)
        return;
    // Room for the ring at once, as a face made by the face build gets it:
    // grown arc by arc from four, the list of a merged face moved several
    // times.
    polygon->m_arcs.reserve(polygon->m_arcs.size() + ring.size());
    for (TopoArc* arc : ring) {
        if (arc == nullptr)
            continue;
        polygon->addArc(arc);
        replaceSide(arc, oldPolygon1, newSide);
        replaceSide(arc, oldPolygon2, newSide);
    }
}

// ---- An island ring loses an arc ------------------------------------------------------------

IslandPolygon* Topology::findIslandOfArc(const TopoArc* arc, NetPolygon* left, NetPolygon* right)
{
    for (NetPolygon* face : {right, left}) {
        if (face == nullptr)
            continue;
        for (IslandPolygon* island : face->getIslandPolygons())
            if (island != nullptr && island->containArc(arc))
                return island;
    }
    for (IslandPolygon* island : searchIslandPolygons(arc->getEnvelope()))
        if (island != nullptr && island->getOuterPolygon() == nullptr && island->containArc(arc))
            return island;
    return nullptr;
}

void Topology::breakIslandAfterRemove(TopoArc* arc, NetPolygon* left, NetPolygon* right, TopoUpdateInfo& info,
                                      std::vector<TopoArc*>& broken, std::vector<TopoArc*>& collected,
                                      NetPolygon*& outer, DeferredErase* deferred)
{
    IslandPolygon* island = findIslandOfArc(arc, left, right);
    if (island == nullptr)
        return;
    outer = island->getOuterPolygon();
    // The face inside the island ring.
    NetPolygon* inner = left == outer ? right : left;

    takeNetPolygonOut(inner, deferred);
    info.removedNetPolygons->push_back(inner);
    if (inner != nullptr) {
        for (IslandPolygon* nested : inner->getIslandPolygons())
            if (nested != nullptr)
                setArcNeighbourPolygon(nested->getTopoArcs(), outer, inner);
        AlgorithmVectorT<TopoArc*> inside = getTopoArcsInNetPolygon(inner, true);
        collected.insert(collected.end(), inside.begin(), inside.end());
    }

    // At once: the outline of a whole network is long, and growing the list
    // step by step asked the heap for a block ever larger.
    broken.reserve(broken.size() + island->getArcsSize());
    for (TopoArc* remaining : island->getTopoArcs())
        if (remaining != nullptr && remaining != arc)
            broken.push_back(remaining);
    if (island->getArcsSize() > 1)
        retraceBrokenIsland(island, inner, outer, arc, broken, info);

    if (inner != nullptr && island->getArcsSize() > 0) {
        for (IslandPolygon* nested : inner->getIslandPolygons()) {
            if (nested == nullptr)
                continue;
            nested->setOuterPolygon(outer);
            if (outer != nullptr && !outer->containIslandPolygon(nested))
                outer->addIslandPolygon(nested);
        }
    }

    if (inner != nullptr)
        for (TopoArc* side : inner->getTopoArcs())
            if (side != nullptr)
                side->setSearchFlag(SearchFlag_BothDone);
    for (TopoArc* side : island->getTopoArcs())
        if (side != nullptr)
            side->setSearchFlag(SearchFlag_BothDone);
    if (outer != nullptr)
        outer->removeIslandPolygon(island);
    remove_delete_IslandPolyon(island, true);
}

// Traces the outline of a piece from the arc, counter-clockwise.
Topology::TracedRing Topology::traceOutline(TopoArc* start)
{
    TopoNode* node = nullptr;
    TracedRing ring = searchPolygonFromStartSearchArc(start, node);
    if (!ring.empty() && TopologyUtil::isClockwiseSearch(ring, start, node))
        ring = searchPolygonFromReverseNode(start, node);
    return ring;
}

// The ring traceOutline would give for the outline a removal leaves when
// it opens the inner face into the island: the island's walk with the
// face's run of arcs along the outline (the removed arc and those beside
// it) replaced by the rest of the face's ring, walked from the island's
// first remaining arc. A long outline is thus not walked again for every
// face it takes in. Empty where the walk cannot be told from the face and
// what hangs at the run's ends alone: an island not kept as its walk, a
// face whose ring meets the outline anywhere else (a pinch, whose loop the
// walk would drop) or holds dead ends, ends where the walk would do more
// than back out of dead ends before turning into the face and out again,
// or a start the full retrace would walk round the face behind it.
Topology::TracedRing Topology::spliceOpenedFace(const IslandPolygon* island, const NetPolygon* inner,
                                                const NetPolygon* outer, const TopoArc* removed,
                                                const std::vector<TopoArc*>& innerArcs)
{
    const TracedRing none;
    if (!island->m_outlineWalk || inner == nullptr || innerArcs.empty())
        return none;
    const AlgorithmVectorT<TopoArc*>& walk = island->getTopoArcs();
    const std::size_t n = walk.size();
    if (n < 3)
        return none;
    std::size_t at = n;
    for (std::size_t i = 0; i < n; ++i) {
        if (walk[i] == nullptr)
            return none;
        if (walk[i] == removed) {
            if (at != n)
                return none;
            at = i;
        }
    }
    if (at == n)
        return none;
    const ArcMembership ofInner(innerArcs);
    // The run of the face's arcs along the outline round the removed arc,
    // walk[first] to walk[last] (cyclic): the arcs of the run beside the
    // removed one are left with the outside on both sides.
    std::size_t first = at;
    std::size_t last = at;
    std::size_t run = 1;
    while (run < n && ofInner.contains(walk[(first + n - 1) % n])) {
        first = (first + n - 1) % n;
        ++run;
    }
    while (run < n && ofInner.contains(walk[(last + 1) % n])) {
        last = (last + 1) % n;
        ++run;
    }
    if (run + 1 >= n)
        return none;
    const TopoArc* before = walk[(first + n - 1) % n];
    const TopoArc* after = walk[(last + 1) % n];
    TopoNode* from = soleJoint(before, walk[first]);
    TopoNode* to = soleJoint(walk[last], after);
    if (from == nullptr || to == nullptr || from == to)
        return none;

    // The walk comes in along the arc before, past the dead ends hanging
    // there (the face's arcs along the outline before the removed one with
    // all that hangs from them among them), turns into the face, runs
    // round it and must leave by the arc after, past the dead ends there.
    TracedRing path;
    ArcMembership walked;
    NodeMembership passed;
    TopoNode* node = from;
    const TopoArc* incoming = before;
    TopoArc* next = walkOnFrom(from, before, inner, outer);
    for (;;) {
        if (next == nullptr || next == incoming || !ofInner.contains(next) || !walked.insert(next) ||
            next->getLeftPolygon() == outer || next->getRightPolygon() == outer ||
            outsideOnBothSides(next, inner, outer))
            return none;
        TopoNode* far = farEnd(next, node);
        if (far == nullptr || far == node)
            return none;
        path.push_back(next);
        if (far == to)
            break;
        if (far == from || !passed.insert(far) || !shutOffFromOutside(far, inner, outer))
            return none;
        node = far;
        incoming = next;
        next = TopologyUtil::getNextSearchArc(far, incoming);
    }
    if (path.size() + run != innerArcs.size() + 1 || walkOnFrom(to, path.back(), inner, outer) != after)
        return none;

    // From the first remaining arc outside the run, in the walk's order.
    TracedRing ring;
    ring.reserve(n - run + path.size());
    if (first <= last && first > 0) {
        ring.insert(ring.end(), walk.begin(), walk.begin() + static_cast<std::ptrdiff_t>(first));
        ring.insert(ring.end(), path.begin(), path.end());
        ring.insert(ring.end(), walk.begin() + static_cast<std::ptrdiff_t>(last + 1), walk.end());
    } else {
        // The run starts the list or wraps round its end.
        const std::size_t end = first <= last ? n : first;
        ring.insert(ring.end(), walk.begin() + static_cast<std::ptrdiff_t>(last + 1),
                    walk.begin() + static_cast<std::ptrdiff_t>(end));
        ring.insert(ring.end(), path.begin(), path.end());
    }
    // traceOutline walks from the start node the start arc is given; when
    // that is the node behind the start arc, its first walk runs round the
    // face on the start arc's other side, and only a clockwise turn of that
    // walk sends it round the outline from the node ahead.
    TopoArc* start = ring[0];
    TopoNode* ahead = soleJoint(start, ring[1]);
    if (ahead == nullptr)
        return none;
    TopoNode* chosen = selectStartNode(start);
    if (chosen == ahead)
        return ring;
    if (chosen == nullptr || chosen != farEnd(start, ahead))
        return none;
    const TracedRing behind = searchPolygon(start, chosen);
    if (behind.empty() || !TopologyUtil::isClockwiseSearch(behind, start, chosen))
        return none;
    return ring;
}

// A new island from a traced outline. A closed arc already bounds its inner
// face, so its island is made alone rather than with a second face over the
// one that exists.
IslandPolygon* Topology::makeRetracedIsland(const TracedRing& ring, TopoUpdateInfo& info)
{
    IslandPolygon* island = nullptr;
    if (ring.size() == 1) {
        NetPolygon* none = nullptr;
        NetPolygon* outer = nullptr;
        createTopoPolygonSearchedArcs(ring, true, island, none, outer);
    } else {
        island = dealSearchedArcs(ring, true).second;
    }
    for (TopoArc* traced : ring)
        traced->setSearchFlag(SearchFlag_BothDone);
    if (island != nullptr) {
        addIslandPolygonDirectly(island);
        info.addedIslandPolygons->push_back(island);
    }
    return island;
}

void Topology::retraceBrokenIsland(IslandPolygon* island, NetPolygon* inner, NetPolygon* outer, const TopoArc* removed,
                                   const std::vector<TopoArc*>& remaining, TopoUpdateInfo& info)
{
    std::vector<TopoArc*> innerArcs;
    if (inner != nullptr)
        for (TopoArc* side : inner->getTopoArcs())
            if (side != nullptr && side != removed)
                innerArcs.push_back(side);
    const std::unordered_set<const TopoArc*> ofInner(innerArcs.begin(), innerArcs.end());
    for (TopoArc* side : island->getTopoArcs())
        if (side != nullptr && side != removed)
            side->setSearchFlag(SearchFlag_None);
    for (TopoArc* side : innerArcs)
        side->setSearchFlag(SearchFlag_None);

    TopoArc* start = nullptr;
    for (TopoArc* candidate : remaining) {
        if (ofInner.count(candidate) == 0) {
            start = candidate;
            break;
        }
    }
    TracedRing ring;
    bool spliced = false;
    if (start != nullptr) {
        ring = spliceOpenedFace(island, inner, outer, removed, innerArcs);
        spliced = !ring.empty() && ring[0] == start;
        if (spliced)
            ++m_outlineSplices;
        if (spliced && m_checkOutlineSplices) {
            // The full retrace runs all the same, for tests to compare the
            // spliced results with.
            if (traceOutline(start) != ring)
                ++m_outlineSpliceMismatches;
            spliced = false;
        }
        if (!spliced)
            ring = traceOutline(start);
    }
    if (ring.empty()) {
        // Nothing closes: the arcs lose the faces that are gone.
        for (TopoArc* side : remaining)
            side->setSearchFlag(SearchFlag_BothDone);
        for (TopoArc* side : innerArcs) {
            side->setSearchFlag(SearchFlag_BothDone);
            replaceSide(side, inner, nullptr);
            replaceSide(side, outer, nullptr);
        }
        return;
    }
    if (IslandPolygon* made = makeRetracedIsland(ring, info))
        made->m_outlineWalk = true;

    for (TopoArc* side : innerArcs) {
        const bool innerLeft = side->getLeftPolygon() == inner;
        const bool innerRight = side->getRightPolygon() == inner;
        if ((innerLeft && side->getRightPolygon() == outer) || (innerRight && side->getLeftPolygon() == outer)) {
            side->setLeftPolygon(nullptr);
            side->setRightPolygon(nullptr);
        } else {
            replaceSide(side, inner, nullptr);
        }
    }
    // A splice takes every remaining arc but the face's run along the
    // outline (without sides now) into the ring, and leaves no pinch.
    if (spliced)
        return;
    std::unordered_set<const TopoArc*> dropped(ring.begin(), ring.end());
    std::vector<TopoArc*> pending;
    for (TopoArc* side : remaining) {
        if (dropped.count(side) != 0)
            continue;
        if (side->getLeftPolygon() == nullptr && side->getRightPolygon() == nullptr) {
            side->setSearchFlag(SearchFlag_BothDone);
            continue;
        }
        pending.push_back(side);
    }
    while (!pending.empty()) {
        TopoArc* last = pending.back();
        if (dropped.count(last) != 0) {
            pending.pop_back();
            continue;
        }
        const TracedRing further = traceOutline(last);
        if (further.empty()) {
            last->setSearchFlag(SearchFlag_BothDone);
            pending.pop_back();
            continue;
        }
        if (IslandPolygon* made = makeRetracedIsland(further, info))
            made->m_outlineWalk = true;
        dropped.insert(further.begin(), further.end());
        if (dropped.count(last) == 0) {
            // The outline did not take the arc it started from.
            last->setSearchFlag(SearchFlag_BothDone);
            pending.pop_back();
        }
    }
}

// Islands made by one step of a batch may be deleted by a later one: the
// list keeps those still in the topology, each once. Pointers are only
// compared here, never followed: an island deleted by a later step is freed,
// so its remembered list slot cannot be read.
void Topology::keepLiveIslands(AlgorithmVectorT<IslandPolygon*>& islands) const
{
    if (islands.empty())
        return;
    std::unordered_set<const IslandPolygon*> seen;
    AlgorithmVectorT<IslandPolygon*> kept;
    std::unordered_set<const IslandPolygon*> live;
    live.reserve(m_islandPolygons.size());
    for (const IslandPolygon* island : m_islandPolygons)
        if (island != nullptr)
            live.insert(island);
    for (IslandPolygon* island : islands)
        if (live.count(island) != 0 && seen.insert(island).second)
            kept.push_back(island);
    islands = std::move(kept);
}

void Topology::keepListedIslands(AlgorithmVectorT<IslandPolygon*>& islands,
                                 const std::unordered_set<const IslandPolygon*>& unlisted) const
{
    if (islands.empty())
        return;
    std::unordered_set<const IslandPolygon*> seen;
    AlgorithmVectorT<IslandPolygon*> kept;
    for (IslandPolygon* island : islands)
        if (unlisted.count(island) == 0 && seen.insert(island).second)
            kept.push_back(island);
    islands = std::move(kept);
}

// ---- Removal of several arcs -----------------------------------------------------------------

TopoUpdateInfo Topology::updateRemoveArc(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode)
{
    TopoUpdateInfo total;
    if (arcs.empty())
        return total;
    openSingleEditScope();
    // The nodes, faces and islands a batch takes out leave empty slots, and
    // each list closes up once when the batch ends (unless a caller's scope
    // is open): many isolated arcs no longer cost a pass over the node list
    // each.
    const ListEditScope scope(this);
    DeferredErase deferred;
    // The end nodes still in the topology: the only nodes whose degree the
    // removal changed.
    TopoSerialSet<TopoNode> ends;
    SerialRecord<NetPolygon> removedPolygons;
    SerialRecord<NetPolygon> addedPolygons;
    SerialRecord<TopoArc> removedArcs;
    SerialRecord<TopoArc> addedArcs;
    // The islands the batch makes are listed as they are made; the batch
    // notes those that leave the list again. Hashing the whole island list
    // instead cost every batch that retraced an island a pass over all
    // islands of the topology. A batch inside another shares its set: an
    // island made since either began is in it only if unlisted since.
    // The outermost batch lets the set go after its removals.
    UnlistedIslandsScope unlistedScope(m_unlistedIslands, true);
    const std::unordered_set<const IslandPolygon*>& unlisted = *m_unlistedIslands;
    // A batch of at least a quarter of the arcs held leaves the arc index
    // by one packing of the arcs that stay, when next needed, rather than
    // one tree removal each; only arcs found in the list are taken so.
    const bool batch = !m_arcBatch && arcs.size() * kBatchedRemovalShareDivisor >= getTopoArcsSize() &&
                       allInArcList(arcs);
    if (batch) {
        beginArcBatch();
        m_removalBatchMembers = m_arcBatch;
    }
    struct RemovalBatchScope {
        Topology& topology;
        const bool began;
        ~RemovalBatchScope()
        {
            if (began && topology.m_removalBatchMembers) {
                topology.m_removalBatchMembers = false;
                topology.endArcBatch();
            }
        }
    } removalBatch{*this, batch};
    for (TopoArc* arc : arcs) {
        TopoUpdateInfo one;
        if (!removeArcAndRepair(arc, false, one, &deferred, psudoNode ? &ends : nullptr))
            continue;
        removedPolygons.add(*one.removedNetPolygons);
        addedPolygons.add(*one.addedNetPolygons);
        removedArcs.add(*one.removedArcs);
        addedArcs.add(*one.addedArcs);
        total.addedIslandPolygons->insert(total.addedIslandPolygons->end(), one.addedIslandPolygons->cbegin(),
                                          one.addedIslandPolygons->cend());
    }
    unlistedScope.release();
    if (removalBatch.began && m_removalBatchMembers) {
        m_removalBatchMembers = false;
        endArcBatch();
    }
    // One pass over each list for the whole batch.
    takeMembersOutOfList(m_arcs, m_arcHoles, deferred.arcs);
    takeMembersOutOfList(m_netPolygons, m_netPolygonHoles, deferred.polygons);

    const std::vector<NetPolygon*>& removed = removedPolygons.sorted();
    const std::vector<NetPolygon*>& added = addedPolygons.sorted();
    assignFrom(*total.removedNetPolygons, removed);
    if (arcs.size() > 1) {
        // The faces made by one step and removed by a later one are gone.
        std::vector<NetPolygon*> left;
        left.reserve(added.size());
        std::set_difference(added.begin(), added.end(), removed.begin(), removed.end(), std::back_inserter(left),
                            TopoSerialLess());
        assignFrom(*total.addedNetPolygons, left);
    } else {
        assignFrom(*total.addedNetPolygons, added);
    }
    assignFrom(*total.removedArcs, removedArcs.sorted());
    assignFrom(*total.addedArcs, addedArcs.sorted());
    keepListedIslands(*total.addedIslandPolygons, unlisted);

    buildSimpleNodeTopo(total, 1);
    if (psudoNode)
        joinPseudoNodesAfterRemoval(ends, total);
    return total;
}

TopoUpdateInfo Topology::updateRemoveArcJoinAllPseudoNodes(AlgorithmVectorT<TopoArc*>& arcs)
{
    TopoUpdateInfo total = updateRemoveArc(arcs, false);
    if (!arcs.empty())
        joinAllPseudoNodesAfterRemoval(total);
    return total;
}

TopoUpdateInfo Topology::updateDeleteArc(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode)
{
    const ListEditScope scope(this);
    TopoUpdateInfo info = updateRemoveArc(arcs, psudoNode);
    updateArcPostProcess(info);
    return info;
}

// ---- Faces whose arcs were replaced -------------------------------------------------------------

// Pieces that replace an arc of a face run through split points computed in
// floating point, which may lie a hair outside the face's envelope: the
// envelope (and the face's place in its index) grows to cover them, or the
// face would no longer be found for the arcs on its own boundary.
void Topology::coverArcsInEnvelope(TopoPolygon* polygon, const AlgorithmVectorT<TopoArc*>& arcs)
{
    const Envelope covered = TopologyUtil::getArcsEnvelope(arcs);
    if (polygon == nullptr || covered.getMinX() > covered.getMaxX() || polygon->getEnvelope().contain(covered))
        return;
    const bool island = polygon->getTopoPolygonType() == TopoPolygon::TopoPolygonType_IslandPolygon;
    const bool indexed = polygon->m_indexRect.indexed;
    if (indexed) {
        if (island)
            removeFromIslandPolygonTree(static_cast<IslandPolygon*>(polygon));
        else
            removeFromNetPoygonTree(static_cast<NetPolygon*>(polygon));
    }
    polygon->getEnvelope().expandToInclude(covered);
    if (indexed) {
        if (island)
            addToIslandPolygonTree(static_cast<IslandPolygon*>(polygon));
        else
            addToNetPoygonTree(static_cast<NetPolygon*>(polygon));
    }
}

// ---- Arcs deleted during an operation ----------------------------------------------------------

// Takes the arcs out of the topology and deletes them at once: out of the
// faces and islands that list them, the lists, the index, the spokes and
// the links of simple nodes. Faces left invalid are removed. The arcs in
// spared are taken out alike but left to the caller to delete.
void Topology::deleteArcsAtOnce(AlgorithmVectorT<TopoArc*>& arcs, const TopologyPointerSet<TopoArc>* spared)
{
    std::vector<TopoArc*> doomed;
    std::unordered_set<const TopoArc*> distinct;
    for (TopoArc* arc : arcs)
        if (arc != nullptr && distinct.insert(arc).second)
            doomed.push_back(arc);
    arcs.clear();
    if (doomed.empty())
        return;

    TopoSerialSet<NetPolygon> faces;
    TopoSerialSet<IslandPolygon> islands;
    std::unordered_set<const TopoArc*> listed;
    for (TopoArc* arc : doomed) {
        if (m_topoBuilded) {
            for (NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()})
                if (side != nullptr && side->containArc(arc))
                    faces.insert(side);
            for (IslandPolygon* island : searchIslandPolygons(arc->getEnvelope()))
                if (island != nullptr && island->containArc(arc))
                    islands.insert(island);
            maintainArcTopologyAfterRemoveArc(arc);
        }
        if (takeArcOutOfTopologyIndex(arc))
            listed.insert(arc);
        removeArcFromNodeSpoke(arc);
    }
    takeMembersOutOfList(m_arcs, m_arcHoles, listed);
    if (!m_simpleNodes.empty()) {
        for (SimpleTopoNode* node : m_simpleNodes)
            if (node != nullptr && distinct.count(node->getRelateArc()) != 0)
                node->setRelateArc(nullptr);
    }
    for (TopoArc* arc : doomed) {
        if (spared == nullptr || !spared->contains(arc))
            TopoArc::destroyArc(arc);
    }
    if (m_topoBuilded)
        removeInvalidPolygonsAmong(faces, islands);
}

// removeInvalidPolygons restricted to the faces and islands given.
void Topology::removeInvalidPolygonsAmong(const TopoSerialSet<NetPolygon>& faces,
                                          const TopoSerialSet<IslandPolygon>& islands)
{
    for (auto it = faces.rbegin(); it != faces.rend(); ++it) {
        NetPolygon* polygon = *it;
        const std::size_t count = polygon->getArcsSize();
        TopoArc* only = count == 1 ? polygon->getArc(0) : nullptr;
        if (count >= 2 || (only != nullptr && only->getStartNode() == only->getEndNode()))
            continue;
        if (only != nullptr) {
            if (only->getLeftPolygon() == polygon)
                only->setLeftPolygon(nullptr);
            else if (only->getRightPolygon() == polygon)
                only->setRightPolygon(nullptr);
            if (only->getLeftPolygon() == nullptr && only->getRightPolygon() == nullptr)
                TopologyUtil::setLeftRightPolygon(only, findNetPolygonContainArc(only));
        }
        remove_delete_NetPolygon(polygon, true, true);
    }
    for (auto it = islands.rbegin(); it != islands.rend(); ++it) {
        IslandPolygon* island = *it;
        const std::size_t count = island->getArcsSize();
        const TopoArc* only = count == 1 ? island->getArc(0) : nullptr;
        if (count >= 2 || (only != nullptr && only->getStartNode() == only->getEndNode()))
            continue;
        if (island->getOuterPolygon() != nullptr)
            island->getOuterPolygon()->removeIslandPolygon(island);
        remove_delete_IslandPolyon(island, true);
    }
}

} // namespace Algorithm
} // namespace Vel
