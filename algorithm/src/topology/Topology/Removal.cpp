// Entity removal routines, the update record's post-processing and the face
// maintenance used when arcs of a built topology are replaced or removed.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>

#include "topology/EntityPrefetch.h"
#include "topology/TopoSerialBatch.h"
#include "topology/TopologyListEdit.h"
#include "topology/TopologyListSlots.h"
#include <Algorithm/topology/TopologyPointerSet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Algorithm {

namespace {

// The entities of the set leave the list (order kept) and, when asked, are
// destroyed.
template <class T, class Destroy>
void removeListedAndDelete(const TopoSerialSet<T>& remove, AlgorithmVectorT<T*>& list, bool destroy,
                           Destroy destroyOne)
{
    if (remove.empty())
        return;
    // The set is ordered by serial: a null member sorts first.
    const bool removeNull = *remove.begin() == nullptr;
    const TopologyPointerSet<T> members(remove.begin(), remove.end(), remove.size());
    AlgorithmVectorT<T*> kept;
    kept.reserve(list.size());
    for (T* item : list)
        if (item == nullptr ? !removeNull : !members.contains(item))
            kept.push_back(item);
    if (kept.size() != list.size())
        list = std::move(kept);
    if (destroy) {
        for (T* entity : remove) {
            T* doomed = entity;
            destroyOne(doomed);
        }
    }
}

// The non-null entities of the list, each once, in creation order.
template <class T>
TopoSerialSet<T> serialSetOf(const AlgorithmVectorT<T*>& list)
{
    TopoSerialSet<T> set;
    for (T* entity : list)
        if (entity != nullptr)
            set.insert(entity);
    return set;
}

// A face left with no arcs or with one open arc no longer bounds anything.
bool isCollapsed(const TopoPolygon* polygon)
{
    bool singleOpen = false;
    return polygon != nullptr && TopologyUtil::isInValid(polygon, singleOpen) &&
           (polygon->getArcsSize() == 0 || singleOpen);
}

// A split whose pieces all collapse within the tolerances (a held arc no
// longer than the fuzzy tolerance, crossed by a new line) replaces the arc
// by nothing. An island or face that the arc alone bounded then outlines
// nothing and goes, as a build of the arcs left would never make it: left
// listed without an arc, it failed every consistency check, and a face
// kept it among its islands. A face that still holds islands stays.
void dropEmptiedIsland(Topology& topology, IslandPolygon* island)
{
    if (island == nullptr || island->getArcsSize() != 0)
        return;
    if (island->getOuterPolygon() != nullptr)
        island->getOuterPolygon()->removeIslandPolygon(island);
    topology.remove_delete_IslandPolyon(island, true);
}

// True when the face went.
bool dropEmptiedFace(Topology& topology, NetPolygon* face)
{
    if (face == nullptr || face->getArcsSize() != 0 || !face->getIslandPolygons().empty())
        return false;
    topology.remove_delete_NetPolygon(face, true, true);
    return true;
}

} // namespace

void Topology::eraseFromArcList(const TopoArc* arc)
{
    takeOutOfList(m_arcs, m_arcHoles, arc);
}

void Topology::eraseFromNodeList(const TopoNode* node)
{
    takeOutOfList(m_nodes, m_nodeHoles, node);
}

// ---- Removal routines ------------------------------------------------------------------

void Topology::remove_delete_Node(TopoNode*& node)
{
    if (node == nullptr)
        return;
    removeFromTopoNodeTree(node);
    eraseFromNodeList(node);
    TopoNode::destroyTopoNode(node);
}

bool Topology::remove_delete_Arc(TopoArc*& arc, bool unlinkNodes, bool deleteArc)
{
    if (arc == nullptr)
        return false;
    removeFromArcTree(arc);
    const bool listed = takeOutOfList(m_arcs, m_arcHoles, arc);
    if (unlinkNodes)
        removeArcFromNodeSpoke(arc);
    if (deleteArc)
        TopoArc::destroyArc(arc);
    return listed;
}

void Topology::remove_delete_Arc(AlgorithmVectorT<TopoArc*>& arcs, bool unlinkNodes, bool deleteArcs)
{
    std::unordered_set<const TopoArc*> removed;
    TopoSerialSet<TopoNode> emptied;
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || !removed.insert(arc).second)
            continue;
        removeFromArcTree(arc);
        if (unlinkNodes)
            unlinkArcFromNodes(arc, emptied);
    }
    // One pass over each list instead of a search per entity.
    takeMembersOutOfList(m_arcs, m_arcHoles, removed);
    for (TopoNode* node : emptied)
        removeFromTopoNodeTree(node);
    removeNeedDeleteNode(emptied, m_nodes, true);
    if (!deleteArcs)
        return;
    std::unordered_set<const TopoArc*> deleted;
    for (TopoArc*& arc : arcs) {
        if (arc == nullptr)
            continue;
        if (deleted.insert(arc).second)
            TopoArc::destroyArc(arc);
        arc = nullptr;
    }
}

// removeArcFromNodeSpoke for a batch: a node left without spokes is
// unlinked from the arc and collected for deletion by the caller.
void Topology::unlinkArcFromNodes(TopoArc* arc, TopoSerialSet<TopoNode>& emptied)
{
    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    const bool closed = start != nullptr && start == end;
    if (start != nullptr) {
        start->removeArcSpoke(arc);
        if (start->getArcSpokeSize() == 0) {
            emptied.insert(start);
            arc->setStartNode(nullptr);
            if (closed)
                arc->setEndNode(nullptr);
        }
    }
    if (end != nullptr && !closed) {
        end->removeArcSpoke(arc);
        if (end->getArcSpokeSize() == 0) {
            emptied.insert(end);
            arc->setEndNode(nullptr);
        }
    }
}

void Topology::remove_delete_NetPolygon(NetPolygon*& polygon, bool deletePolygon, bool clearIslands)
{
    if (polygon == nullptr)
        return;
    removeFromNetPoygonTree(polygon);
    takeOutOfList(m_netPolygons, m_netPolygonHoles, polygon);
    if (!deletePolygon)
        return;
    if (clearIslands) {
        for (IslandPolygon* island : polygon->getIslandPolygons())
            if (island != nullptr)
                island->setOuterPolygon(nullptr);
    }
    NetPolygon::destroyNetPolygon(polygon);
}

void Topology::remove_delete_NetPolygon(AlgorithmVectorT<NetPolygon*>& polygons, bool deletePolygons,
                                        bool clearIslands)
{
    std::unordered_set<const NetPolygon*> removed;
    for (NetPolygon* polygon : polygons)
        if (polygon != nullptr && removed.insert(polygon).second)
            removeFromNetPoygonTree(polygon);
    takeMembersOutOfList(m_netPolygons, m_netPolygonHoles, removed);
    if (!deletePolygons)
        return;
    std::unordered_set<const NetPolygon*> deleted;
    for (NetPolygon*& polygon : polygons) {
        if (polygon == nullptr)
            continue;
        if (deleted.insert(polygon).second) {
            if (clearIslands) {
                for (IslandPolygon* island : polygon->getIslandPolygons())
                    if (island != nullptr)
                        island->setOuterPolygon(nullptr);
            }
            NetPolygon::destroyNetPolygon(polygon);
        }
        polygon = nullptr;
    }
}

void Topology::remove_delete_IslandPolyon(IslandPolygon*& island, bool deleteIsland)
{
    if (island == nullptr)
        return;
    removeFromIslandPolygonTree(island);
    takeOutOfList(m_islandPolygons, m_islandPolygonHoles, island);
    if (m_unlistedIslands != nullptr)
        m_unlistedIslands->insert(island);
    if (deleteIsland)
        IslandPolygon::destroyIslandPolygon(island);
}

void Topology::removeArcFromNodeSpoke(TopoArc* arc)
{
    if (arc == nullptr)
        return;
    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    // A piece whose line is at its nodes takes it before a node it is the
    // last spoke of goes.
    if (arc->m_lineAtNodes && ((start != nullptr && start->getArcSpokeSize() <= 1) ||
                               (end != nullptr && end->getArcSpokeSize() <= 1)))
        arc->makeLineFromNodes();
    const bool closed = start != nullptr && start == end;
    if (start != nullptr) {
        start->removeArcSpoke(arc);
        if (start->getArcSpokeSize() == 0) {
            remove_delete_Node(start);
            arc->setStartNode(nullptr);
            if (closed)
                arc->setEndNode(nullptr);
        }
    }
    if (end != nullptr && !closed) {
        end->removeArcSpoke(arc);
        if (end->getArcSpokeSize() == 0) {
            remove_delete_Node(end);
            arc->setEndNode(nullptr);
        }
    }
}

void Topology::removeNodeFromArc(TopoNode* node, TopoArc* arc, bool startLink, bool alsoEndLink)
{
    if (node == nullptr || arc == nullptr)
        return;
    node->removeArcSpoke(arc);
    if (node->getArcSpokeSize() != 0)
        return;
    remove_delete_Node(node);
    if (startLink)
        arc->setStartNode(nullptr);
    else
        arc->setEndNode(nullptr);
    if (alsoEndLink)
        arc->setEndNode(nullptr);
}

void Topology::removeNeedDeleteArc(const TopoSerialSet<TopoArc>& remove, AlgorithmVectorT<TopoArc*>& arcs,
                                   bool deleteArcs)
{
    if (&arcs == &m_arcs && m_listEditDepth > 0) {
        for (TopoArc* arc : remove) {
            takeOutOfList(m_arcs, m_arcHoles, arc);
            if (deleteArcs && arc != nullptr) {
                TopoArc* doomed = arc;
                TopoArc::destroyArc(doomed);
            }
        }
        return;
    }
    removeListedAndDelete(remove, arcs, deleteArcs, [](TopoArc*& arc) { TopoArc::destroyArc(arc); });
}

void Topology::removeNeedDeleteArc(const AlgorithmVectorT<TopoArc*>& remove, AlgorithmVectorT<TopoArc*>& arcs,
                                   bool deleteArcs)
{
    removeNeedDeleteArc(serialSetOf(remove), arcs, deleteArcs);
}

void Topology::removeNeedDeleteNode(const TopoSerialSet<TopoNode>& remove, AlgorithmVectorT<TopoNode*>& nodes,
                                    bool deleteNodes)
{
    if (&nodes == &m_nodes && m_listEditDepth > 0) {
        for (TopoNode* node : remove) {
            takeOutOfList(m_nodes, m_nodeHoles, node);
            if (deleteNodes && node != nullptr) {
                TopoNode* doomed = node;
                TopoNode::destroyTopoNode(doomed);
            }
        }
        return;
    }
    removeListedAndDelete(remove, nodes, deleteNodes, [](TopoNode*& node) { TopoNode::destroyTopoNode(node); });
}

void Topology::removeNeedDeleteNode(const AlgorithmVectorT<TopoNode*>& remove, AlgorithmVectorT<TopoNode*>& nodes,
                                    bool deleteNodes)
{
    removeNeedDeleteNode(serialSetOf(remove), nodes, deleteNodes);
}

void Topology::removeDeletedNodes(const TopoSerialBatch<TopoNode>& nodes)
{
    if (nodes.empty())
        return;
    const std::vector<TopoNode*>& ordered = nodes.ordered();
    if (m_listEditDepth > 0) {
        for (TopoNode* node : ordered)
            takeOutOfList(m_nodes, m_nodeHoles, node);
    } else {
        AlgorithmVectorT<TopoNode*> kept;
        kept.reserve(m_nodes.size() - std::min(m_nodes.size(), ordered.size()));
        for (TopoNode* node : m_nodes)
            if (node == nullptr || !nodes.contains(node))
                kept.push_back(node);
        if (kept.size() != m_nodes.size())
            m_nodes = std::move(kept);
    }
    // Each node frees its spoke list, a block of its own: the blocks are
    // asked for a few nodes ahead.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        EntityPrefetch::spokeListsAhead(ordered, i);
        TopoNode* doomed = ordered[i];
        TopoNode::destroyTopoNode(doomed);
    }
}

// ---- Update record ------------------------------------------------------------------------

void Topology::updateArcPostProcess(TopoUpdateInfo& info)
{
    openSingleEditScope();
    // An entity listed twice is deleted once; every entry is nulled. Only
    // an entity still indexed is still listed (the lists and the indexes
    // hold the same entities), and only those are looked for in the lists,
    // so that the record of one small edit does not rewrite whole lists.
    // A record of a long run of cuts lists every arc cut: the repeats are
    // found in one open-addressing table and nulled at once, so that every
    // entry left is deleted. The table goes before the arcs do: a large
    // block freed after the arcs' many small blocks (their lines and
    // vertices) would have the allocator merge all of those first.
    AlgorithmVectorT<TopoArc*>& removedArcs = *info.removedArcs;
    {
        // Serials are unique and a recorded arc stays allocated, so a record
        // in strictly rising creation order (as a run of cuts gives its
        // arcs) repeats none: the table is filled only from the first entry
        // out of that order on (null, a repeat or an older arc), with the
        // entries before it.
        TopologyPointerSet<TopoArc> arcs;
        bool rising = true;
        std::uint64_t lastSerial = 0;
        // The arcs still listed, each once, in record order.
        std::vector<TopoArc*> listedArcs;
        listedArcs.reserve(removedArcs.size());
        for (std::size_t i = 0; i < removedArcs.size(); ++i) {
            TopoArc*& arc = removedArcs[i];
            if (rising && arc != nullptr && (i == 0 || lastSerial < arc->getSerial())) {
                lastSerial = arc->getSerial();
            } else {
                if (rising) {
                    rising = false;
                    arcs = TopologyPointerSet<TopoArc>(removedArcs.size());
                    for (std::size_t k = 0; k < i; ++k)
                        arcs.insert(removedArcs[k]);
                }
                if (!arcs.insert(arc)) {
                    arc = nullptr;
                    continue;
                }
            }
            if (arc->m_indexRect.indexed) {
                removeFromArcTree(arc);
                listedArcs.push_back(arc);
            }
        }
        if (m_listEditDepth > 0) {
            for (const TopoArc* arc : listedArcs)
                takeOutOfList(m_arcs, m_arcHoles, arc);
        } else {
            // When every arc of the record is still listed (a run of cuts),
            // the table of the record, if one was filled, is the table of
            // the listed arcs; a few are compared directly and need none.
            const bool ownTable = listedArcs.size() > TopologyListEdit::kFewMembers &&
                (rising || listedArcs.size() != arcs.size());
            TopologyPointerSet<TopoArc> listed(ownTable ? listedArcs.size() : 0);
            if (ownTable)
                for (const TopoArc* arc : listedArcs)
                    listed.insert(arc);
            const TopologyPointerSet<TopoArc>& members = ownTable ? listed : arcs;
            TopologyListEdit::eraseMembers(m_arcs, listedArcs.data(), listedArcs.size(),
                                           [&members](const TopoArc* arc) { return members.contains(arc); });
        }
    }
    for (TopoArc*& arc : removedArcs) {
        if (arc != nullptr)
            TopoArc::destroyArc(arc);
        arc = nullptr;
    }

    std::unordered_set<const NetPolygon*> polygons;
    std::unordered_set<const NetPolygon*> listedPolygons;
    for (NetPolygon* polygon : *info.removedNetPolygons) {
        if (polygon != nullptr && polygons.insert(polygon).second && polygon->m_indexRect.indexed) {
            removeFromNetPoygonTree(polygon);
            listedPolygons.insert(polygon);
        }
    }
    takeMembersOutOfList(m_netPolygons, m_netPolygonHoles, listedPolygons);
    for (NetPolygon*& polygon : *info.removedNetPolygons) {
        if (polygon != nullptr && polygons.erase(polygon) != 0)
            NetPolygon::destroyNetPolygon(polygon);
        polygon = nullptr;
    }
}

// ---- Face maintenance ------------------------------------------------------------------------

void Topology::maintainTopologyAfterReplaceArc(TopoArc* arc, const AlgorithmVectorT<TopoArc*>& pieces)
{
    if (arc == nullptr)
        return;
    // As in the removal: an island in no face has nothing on the outer side
    // of its ring, so an arc with faces on both sides is not on that ring.
    const bool passOutlines = !m_replaceArcIslandFullSearch && arc->getLeftPolygon() != nullptr &&
                              arc->getRightPolygon() != nullptr;
    NetPolygon* left = arc->getLeftPolygon();
    NetPolygon* right = arc->getRightPolygon();
    maintainNetPolygonTopoAfterReplaceArc(left, arc, pieces);
    maintainNetPolygonTopoAfterReplaceArc(right, arc, pieces);
    // A face that the arc alone bounded (a closed arc round a face of no
    // area) is left with no arc by a replacement with nothing: it goes too,
    // unless it still holds islands, and the arc, deleted with the update's
    // others, names it no more.
    if (pieces.empty()) {
        const bool leftGone = dropEmptiedFace(*this, left);
        const bool rightGone = right == left ? leftGone : dropEmptiedFace(*this, right);
        if (leftGone)
            arc->setLeftPolygon(nullptr);
        if (rightGone)
            arc->setRightPolygon(nullptr);
    }
    for (IslandPolygon* island : searchIslandPolygons(arc->getEnvelope())) {
        if (island == nullptr || (passOutlines && island->getOuterPolygon() == nullptr))
            continue;
        if (island->containArc(arc)) {
            if (island->replaceArcByOhterArcs(arc, pieces, false))
                coverArcsInEnvelope(island, pieces);
            if (pieces.empty())
                dropEmptiedIsland(*this, island);
            break;
        }
    }
}

void Topology::maintainNetPolygonTopoAfterReplaceArc(NetPolygon* polygon, TopoArc* arc,
                                                     const AlgorithmVectorT<TopoArc*>& pieces)
{
    if (polygon == nullptr)
        return;
    if (polygon->replaceArcByOhterArcs(arc, pieces, false))
        coverArcsInEnvelope(polygon, pieces);
    IslandPolygon* emptied = nullptr;
    for (IslandPolygon* island : polygon->getIslandPolygons())
        if (island != nullptr && island->containArc(arc) && island->replaceArcByOhterArcs(arc, pieces, false)) {
            coverArcsInEnvelope(island, pieces);
            if (pieces.empty() && island->getArcsSize() == 0)
                emptied = island;
        }
    // Out of the face's island list once the walk over that list is done.
    dropEmptiedIsland(*this, emptied);
}

bool Topology::maintainArcTopologyAfterReplaceArc(TopoArc* removed, TopoArc* kept)
{
    if (removed == nullptr || kept == nullptr || removed->getLeftPolygon() == removed->getRightPolygon())
        return false;
    NetPolygon* left = removed->getLeftPolygon();
    NetPolygon* right = removed->getRightPolygon();
    if (!mergeCopiesWithFaces(removed, kept)) {
        if (left != nullptr)
            left->replaceArcByOhterArcs(removed, kept);
        if (right != nullptr)
            right->replaceArcByOhterArcs(removed, kept);

        const bool sameStart = kept->getStartNode() == removed->getStartNode();
        const bool leftCollapsed = isCollapsed(left);
        const bool rightCollapsed = isCollapsed(right);
        if (leftCollapsed) {
            if (sameStart)
                kept->setRightPolygon(right);
            else
                kept->setLeftPolygon(right);
        } else if (!rightCollapsed) {
            kept->setLeftPolygon(sameStart ? left : right);
            kept->setRightPolygon(sameStart ? right : left);
        } else {
            if (sameStart)
                kept->setLeftPolygon(left);
            else
                kept->setRightPolygon(left);
        }
        if (leftCollapsed)
            remove_delete_NetPolygon(left, true, true);
        if (rightCollapsed)
            remove_delete_NetPolygon(right, true, true);
    }

    for (IslandPolygon* island : searchIslandPolygons(removed->getEnvelope())) {
        if (island == nullptr || !island->containArc(removed))
            continue;
        island->replaceArcByOhterArcs(removed, kept);
        if (kept->getLeftPolygon() == kept->getRightPolygon())
            island->removeArc(kept);
        if (isCollapsed(island)) {
            if (island->getOuterPolygon() != nullptr)
                island->getOuterPolygon()->removeIslandPolygon(island);
            remove_delete_IslandPolyon(island, true);
        }
        break;
    }
    return true;
}

// Two copies of one arc, each with a face on a side, brought together (by a
// node fitting, or by snapping to the intersection tolerance), with a face
// between them (on the same side of both when they run against each
// other, on opposite sides when they run alike) that lies along the pair;
// its other arcs, if any, are further such copies. A face build over the
// merged arc would give the kept arc the faces outside the pair (none,
// outside the network) and no face between, so the face between loses
// both copies and goes once nothing else is left of it, and the removed
// copy's outer face takes the kept one in its place. The plain
// replacement gave the kept arc the removed copy's two sides, and its own
// outer face went on listing it. Where the face between is bounded by the
// pair alone, or the two outer faces are one face, that replacement
// already leaves what a build gives, and is kept.
bool Topology::mergeCopiesWithFaces(TopoArc* removed, TopoArc* kept)
{
    NetPolygon* removedLeft = removed->getLeftPolygon();
    NetPolygon* removedRight = removed->getRightPolygon();
    NetPolygon* keptLeft = kept->getLeftPolygon();
    NetPolygon* keptRight = kept->getRightPolygon();
    if (removedLeft == removedRight || keptLeft == keptRight)
        return false;
    const bool sameStart = kept->getStartNode() == removed->getStartNode();
    // The kept arc's side that faces the removed copy, and the face there.
    bool betweenOnKeptLeft = false;
    NetPolygon* between = nullptr;
    if (keptLeft != nullptr && keptLeft == (sameStart ? removedRight : removedLeft)) {
        betweenOnKeptLeft = true;
        between = keptLeft;
    } else if (keptRight != nullptr && keptRight == (sameStart ? removedLeft : removedRight)) {
        between = keptRight;
    }
    if (between == nullptr)
        return false;
    NetPolygon* keptOuter = betweenOnKeptLeft ? keptRight : keptLeft;
    NetPolygon* removedOuter = removedLeft == between ? removedRight : removedLeft;
    const bool pairAlone = between->getArcsSize() == 2 && kept->getStartNode() != kept->getEndNode();
    if ((keptOuter == removedOuter && keptOuter != nullptr) || pairAlone || !between->containArc(kept) ||
        !between->containArc(removed))
        return false;

    if (removedOuter != nullptr)
        removedOuter->replaceArcByOhterArcs(removed, kept);
    between->removeArc(removed);
    between->removeArc(kept);
    if (betweenOnKeptLeft)
        kept->setLeftPolygon(removedOuter);
    else
        kept->setRightPolygon(removedOuter);
    if (isCollapsed(between))
        remove_delete_NetPolygon(between, true, true);
    else
        between->clearPolygon();
    return true;
}

bool Topology::maintainArcTopologyAfterRemoveArc(TopoArc* arc)
{
    if (arc == nullptr || arc->getLeftPolygon() == arc->getRightPolygon())
        return false;
    if (arc->getLeftPolygon() != nullptr)
        arc->getLeftPolygon()->removeArc(arc);
    if (arc->getRightPolygon() != nullptr)
        arc->getRightPolygon()->removeArc(arc);
    // An island in no face has nothing on the outer side of its ring, so an
    // arc with faces on both sides is not on that ring. Such an island (the
    // outline of a whole network) meets the search for every arc, and
    // looking through its ring each time cost a pass over the outline per
    // joined arc.
    const bool faceOnBothSides = arc->getLeftPolygon() != nullptr && arc->getRightPolygon() != nullptr;
    for (IslandPolygon* island : searchIslandPolygons(arc->getEnvelope())) {
        if (island == nullptr || (faceOnBothSides && island->getOuterPolygon() == nullptr))
            continue;
        if (island->containArc(arc)) {
            island->removeArc(arc);
            break;
        }
    }
    return true;
}

} // namespace Algorithm
} // namespace Vel
