// The build driver, and the insertion and modification of arcs in a built
// topology: new arcs are cleaned against the topology with the list forms
// of the cleaning steps, linked, and then either the faces round them are
// repaired or, when too many arcs are new, all faces are rebuilt.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/SimpleTopoNode.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateJoin.h>
#include <Algorithm/topology/TopologyPointerSet.h>
#include <Algorithm/topology/TopologyUtil.h>

#include "topology/SmallStableSort.h"
#include "topology/Topology/IndexRects.h"
#include "topology/TopologyListEdit.h"
#include "topology/TopologyListSlots.h"
#include <Geometries/GeometryFactory.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::LineString;

using TopologyListEdit::assignFrom;

namespace {

// Bit 0 of an arc's flag marks the arcs being inserted while they pass the
// cleaning steps; the pieces they are split into copy it.
const int kNewArcBit = 0;

// The fewest arcs after a build's split for which the heap's free pages are
// handed back.
const std::size_t kReleasedAfterSplitArcsAtLeast = 65536;

// Default share of new arcs above which all faces are rebuilt.
const double kDefaultRebuildRatio = 0.2;

// Inserted arcs enter the arc index by one packing of the whole list
// rather than one insertion each when they are at least this share of the
// arcs held: a packing costs little per arc, an insertion grows with the
// tree.
const std::size_t kBatchedInsertShareDivisor = 4;

void appendAll(AlgorithmVectorT<TopoArc*>& to, const AlgorithmVectorT<TopoArc*>& from)
{
    to.insert(to.end(), from.cbegin(), from.cend());
}

void appendAll(AlgorithmVectorT<TopoArc*>& to, const std::vector<TopoArc*>& from)
{
    for (TopoArc* arc : from)
        to.push_back(arc);
}

// Drops from the list the arcs about to be deleted.
void dropAll(std::vector<TopoArc*>& list, const AlgorithmVectorT<TopoArc*>& doomed)
{
    if (list.empty() || doomed.empty())
        return;
    const std::unordered_set<const TopoArc*> gone(doomed.cbegin(), doomed.cend());
    list.erase(std::remove_if(list.begin(), list.end(), [&gone](const TopoArc* arc) { return gone.count(arc) != 0; }),
               list.end());
}

// Sets a pointer the topology holds while a step runs, and clears it on
// every way out of the step.
template <class T>
class HeldWhile {
public:
    HeldWhile(const T*& held, const T* value) : m_held(held) { m_held = value; }
    ~HeldWhile() { m_held = nullptr; }
    HeldWhile(const HeldWhile&) = delete;
    HeldWhile& operator=(const HeldWhile&) = delete;

private:
    const T*& m_held;
};

} // namespace

// ---- The build driver ---------------------------------------------------------------------------

void Topology::dealNodeArcTopology(std::uint16_t flags)
{
    const ListEditPause pause(*this);
    if (flags & kStepSelfIntersections) {
        // An arc index still waiting to be packed (the arcs of a build
        // input) is packed from the list when first needed, and the
        // arc-arc step empties the index and leaves it waiting again: the
        // self-intersection step between them reads no index, so its
        // pieces and split arcs only change their marks instead of packing
        // the tree at the first split and entering them one by one.
        const bool deferIndex = (flags & kStepArcIntersections) && m_arcIndexPending && m_pendingArcOrder == nullptr &&
                                m_deferredArcMoves.empty() && !m_arcIndexSuspended;
        if (deferIndex)
            m_arcIndexSuspended = true;
        dealArcSelfIntersection();
        if (deferIndex)
            m_arcIndexSuspended = false;
    }
    if (flags & kStepArcIntersections) {
        // With the duplicate step to follow, the split may merge duplicate
        // pieces at once (see splitArcsOfRun); the steps between leave them
        // alone.
        m_mergeSplitDuplicates = (flags & kStepDuplicateArcs) != 0;
        dealArcsIntersection();
        m_mergeSplitDuplicates = false;
        // A large split frees its tables and the split arcs' lines at its
        // end: their pages go back before the steps that follow hold their
        // working lists beside the pieces.
        if (getTopoArcsSize() >= kReleasedAfterSplitArcsAtLeast)
            releaseFreeHeapPages();
    }
    if (flags & kStepRedundantVertices)
        dealRedundancyVertex();
    if (flags & kStepNodeFitting)
        dealNodeFitting();
    // The node cells serve the lookups of the split and of node fitting,
    // by the hundred thousand; the steps after them look nodes up by the
    // handful, and the duplicate step holds the build's largest memory: the
    // cells go before it.
    m_nodeCells.stop();
    if (flags & kStepDuplicateArcs)
        dealDuplicateArcs();
    endSplitJoins();
    m_splitMergedDuplicates = 0;
    // The pieces of the split that kept their lines at their nodes and
    // were not joined away get them back: nothing after this reads them
    // otherwise.
    makeLinesOfPieces();
    relocateSplitEntities(m_relocatableSerial);
    m_relocatableSerial = 0;
    if (flags & kStepPseudoNodes)
        dealPsudoNode();
    if (flags & kStepLongDangles)
        dealLongDangleArcExtend();
    if (flags & kStepShortDangles)
        dealShortDangleArc(true);
    if (flags & kStepFaces) {
        buildTopoPolygon();
        // The face build's queue and ring caches, and the lists the steps
        // before it freed, lie free in the heap: their pages go back before
        // the indexes are packed, which would otherwise add their memory
        // on top (at a million faces, the build's largest).
        if (getTopoArcsSize() >= kReleasedAfterSplitArcsAtLeast)
            releaseFreeHeapPages();
    }
    if (flags & kStepSimpleNodes)
        buildSimpleNodeTopo();
    // The steps leave their indexes to be packed when next needed; the
    // build hands them over ready, so that the first search or edit after
    // it does not wait for them. The faces the face build entered into the
    // empty face tree are packed too: otherwise the first edit, which
    // takes a face out or searches one, packs every face of the topology.
    ensureArcIndex();
    ensureNodeIndex();
    if (flags & kStepFaces) {
        applyFaceTreeEdits();
        packHeldIslands();
    }
    // Outside an edit scope the steps close their lists up without
    // numbering the slots again: numbered here, the first removal after the
    // build finds its entity where the hint says instead of searching and
    // numbering a whole list.
    numberSlots(m_nodes);
    numberSlots(m_arcs);
    numberSlots(m_netPolygons);
    numberSlots(m_islandPolygons);
}

// ---- Insertion -----------------------------------------------------------------------------------

TopoUpdateInfo Topology::updateInsertArc(TopoArc* arc, bool psudoNode)
{
    AlgorithmVectorT<TopoArc*> arcs;
    if (arc != nullptr)
        arcs.push_back(arc);
    return updateInsertArc(arcs, psudoNode, kDefaultRebuildRatio);
}

TopoUpdateInfo Topology::updateInsertArc(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode, double rebuildRatio)
{
    openSingleEditScope();
    return insertArcs(arcs, psudoNode, rebuildRatio, nullptr);
}

TopoUpdateInfo Topology::insertArcs(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode, double rebuildRatio,
                                    const RemovedEnds* heldEnds)
{
    // No pause here: inside a ListEditScope an insertion keeps the lists'
    // empty slots, so one edit costs what its neighbourhood costs. The steps
    // below that read whole lists close them up themselves.
    TopoUpdateInfo info;
    if (arcs.empty())
        return info;
    // The arcs not yet in the topology, each once, in creation order. The
    // index answers whether an arc is held, so the topology's own list is
    // neither sorted nor scanned: one insertion costs what its
    // neighbourhood costs.
    std::vector<TopoArc*> distinct;
    for (TopoArc* arc : arcs)
        if (arc != nullptr && !isArcInTopology(arc))
            distinct.push_back(arc);
    if (distinct.empty())
        return info;
    TopologySort::sortUniqueBySerial(distinct);
    AlgorithmVectorT<TopoArc*> kept;
    assignFrom(kept, distinct);

    const std::size_t held = getTopoArcsSize();
    const bool wasEmpty = held == 0;
    const std::uint64_t lastHeldSerial = TopoSerial::last();
    std::vector<bool> refused(kept.size(), false);
    const bool batch = !wasEmpty && kept.size() * kBatchedInsertShareDivisor >= held;
    if (batch)
        beginArcBatch();
    // Into an empty topology the arcs go as the input of a build, whose
    // intersection step packs both indexes once: the held end nodes of a
    // modification are looked up through the node index, so they keep the
    // insertion one arc at a time.
    const bool asBuildInput = wasEmpty && heldEnds == nullptr;
    if (asBuildInput)
        beginBuildInput();
    {
        // Linking the arcs deletes no node (an arc taken off a node again
        // leaves every node it did not make with its other spokes): the
        // held end nodes stay in the topology until the arcs are linked.
        const HeldWhile<RemovedEnds> held(m_heldEndNodes, heldEnds);
        for (std::size_t i = kept.size(); i-- > 0;) {
            TopoArc* arc = kept[i];
            TopologyUtil::setTopoNull(arc);
            if (!wasEmpty)
                TopologyUtil::setTopoArcFlag(arc, kNewArcBit);
            addTopoArc(arc, true, -1, -1);
            refused[i] = arc == nullptr;
        }
    }
    if (asBuildInput)
        endBuildInput();
    if (batch)
        endArcBatch();
    AlgorithmVectorT<TopoArc*> added;
    for (std::size_t i = 0; i < kept.size(); ++i)
        if (!refused[i])
            added.push_back(kept[i]);

    if (wasEmpty) {
        // A first insertion builds the arcs and the simple nodes, the faces
        // too when the topology had them, and joins pseudo nodes only when
        // asked: the flag holds for a built topology as for any other.
        const std::uint16_t arcSteps = psudoNode ? kStepsArcCleanup : kStepsPlanarArcs;
        const std::uint16_t faceSteps = m_topoBuilded ? kStepFaces : std::uint16_t(0);
        const std::uint16_t steps = arcSteps | faceSteps | kStepSimpleNodes;
        dealNodeArcTopology(steps);
        closeUpLists();
        *info.addedArcs = m_arcs;
        *info.addedNetPolygons = m_netPolygons;
        *info.addedIslandPolygons = m_islandPolygons;
        return info;
    }

    std::vector<TopoArc*> moreAdded;
    AlgorithmVectorT<TopoNode*> nodes = prepareInsertArc(added, psudoNode, info, moreAdded, lastHeldSerial);
    for (TopoArc* arc : added)
        TopologyUtil::clearTopoArcFlag(arc, kNewArcBit);
    if (m_topoBuilded && !added.empty()) {
        if (static_cast<double>(added.size()) > static_cast<double>(held) * rebuildRatio) {
            // Every face is made again: the old ones are listed as removed
            // (and deleted by the post-processing, not here, as a caller
            // may hold them) and the new ones as added.
            clearNodeArcPolygons(false, false, false, info.removedNetPolygons);
            buildTopoPolygon();
            buildSimpleNodeTopo();
            closeUpLists();
            *info.addedNetPolygons = m_netPolygons;
            *info.addedIslandPolygons = m_islandPolygons;
        } else {
            repairAroundArcs(added, nodes, info, false);
        }
    } else if (!info.removedArcs->empty()) {
        // No face work relates the points again: those on arcs the steps
        // replaced (a held arc cut or merged with its copy) would keep
        // naming arcs that post-processing deletes.
        buildSimpleNodeTopo(info, 1);
    }
    // The face repair lists the arcs it placed; the pieces of the held arcs
    // the new ones split are new arcs as well.
    appendAll(*info.addedArcs, moreAdded);
    return info;
}

// The arcs of the candidates that are still in the topology and carry the
// new mark, in creation order. Every arc that can carry the mark after a
// step is a candidate taken before it: an arc of the new list or a spoke of
// one of their end nodes (a neighbour that absorbed a new arc).
AlgorithmVectorT<TopoArc*> Topology::markedArcsAmong(const std::vector<TopoArc*>& candidates) const
{
    std::vector<TopoArc*> marked;
    for (TopoArc* arc : candidates)
        if (arc->m_indexRect.indexed && TopologyUtil::isTopoArcFlag(arc, kNewArcBit))
            marked.push_back(arc);
    TopologySort::sortUniqueBySerial(marked);
    AlgorithmVectorT<TopoArc*> arcs;
    assignFrom(arcs, marked);
    return arcs;
}

std::vector<TopoArc*> Topology::arcsAndNeighbours(const AlgorithmVectorT<TopoArc*>& arcs)
{
    std::vector<TopoArc*> candidates;
    // About three arcs a new arc: itself and a spoke or two at its ends.
    TopologyPointerSet<TopoArc> seen(3 * arcs.size());
    auto take = [&](TopoArc* arc) {
        if (arc != nullptr && seen.insert(arc))
            candidates.push_back(arc);
    };
    for (TopoArc* arc : arcs)
        take(arc);
    for (TopoNode* node : TopologyUtil::getNodesFromArcs(arcs))
        for (TopoArc* spoke : node->getArcSpokes())
            take(spoke);
    return candidates;
}

AlgorithmVectorT<TopoNode*> Topology::prepareInsertArc(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode,
                                                       TopoUpdateInfo& info, std::vector<TopoArc*>& moreAdded,
                                                       std::uint64_t lastHeldSerial)
{
    AlgorithmVectorT<TopoNode*> nodes;
    if (arcs.empty())
        return nodes;
    // Every arc that enters the topology here: the new arcs and every piece
    // the steps cut, of new and of held arcs alike. The new mark does not
    // tell them all (a held arc's pieces never carry it, and a new arc that
    // takes a held duplicate's place loses it), so they are followed apart,
    // and left out wherever a step deletes arcs at once, so that no deleted
    // one is read.
    std::vector<TopoArc*> entered(arcs.cbegin(), arcs.cend());
    auto deleteAtOnce = [&entered, this](AlgorithmVectorT<TopoArc*>& doomed) {
        dropAll(entered, doomed);
        deleteArcsAtOnce(doomed);
    };

    // Self-intersections of the new arcs.
    {
        AlgorithmVectorT<TopoArc*> pieces;
        AlgorithmVectorT<TopoArc*> replaced;
        AlgorithmVectorT<TopoArc*> invalid;
        dealArcSelfIntersection(arcs, pieces, replaced, invalid, false);
        appendAll(*info.removedArcs, replaced);
        std::unordered_set<const TopoArc*> gone(replaced.begin(), replaced.end());
        gone.insert(invalid.begin(), invalid.end());
        AlgorithmVectorT<TopoArc*> remaining;
        for (TopoArc* arc : arcs)
            if (gone.count(arc) == 0)
                remaining.push_back(arc);
        for (TopoArc* piece : pieces)
            if (gone.count(piece) == 0)
                remaining.push_back(piece);
        entered.insert(entered.end(), pieces.cbegin(), pieces.cend());
        deleteAtOnce(invalid);
        arcs = std::move(remaining);
        if (arcs.empty())
            return nodes;
    }

    // Crossings with the rest of the topology.
    {
        TopoSerialSet<TopoArc> split;
        AlgorithmVectorT<TopoArc*> pieces;
        dealArcsIntersection(arcs, split, pieces, true, false);
        AlgorithmVectorT<TopoArc*> remaining;
        for (TopoArc* arc : arcs)
            if (split.count(arc) == 0)
                remaining.push_back(arc);
        appendAll(remaining, pieces);
        for (TopoArc* arc : split)
            info.removedArcs->push_back(arc);
        entered.insert(entered.end(), pieces.cbegin(), pieces.cend());
        arcs = std::move(remaining);
        // The pieces of a split arc join its old nodes' spokes at the end of
        // the list; face walks need them in angle order.
        if (m_topoBuilded && !split.empty()) {
            AlgorithmVectorT<TopoNode*> touched = TopologyUtil::getNodesFromArcs(pieces);
            TopologyUtil::sortNodesArcSpokesByAngle(touched);
        }
    }

    dealRedundancyVertex(arcs);

    // The held arcs at the nodes the fitting kept, which it may have made
    // copies of one another.
    std::vector<TopoArc*> fittedSpokes;
    // Node fitting round the new arcs: with a tolerance of 0 the step does
    // nothing. The nodes of a built topology are already fitted, so only
    // the new arcs' end nodes and the nodes within reach of them can merge.
    if (m_parameters.fuzzyTolerance != 0.0) {
        const double reach = m_parameters.fuzzyTolerance + m_parameters.intersectionEpsilon;
        // The nodes in reach, each once in creation order, from one search
        // per end node into one buffer. When no search finds a node besides
        // its own, the nodes are the end nodes, each alone in its reach, and
        // the step need not search round them again.
        std::vector<TopoNode*> near;
        std::vector<TopoNode*> found;
        bool alone = true;
        ensureNodeIndex();
        for (TopoNode* node : TopologyUtil::getNodesFromArcs(arcs)) {
            nodesInSquare(node->getPoint(), reach, found);
            alone = alone && found.size() < 2;
            near.insert(near.end(), found.cbegin(), found.cend());
        }
        TopologySort::sortUniqueBySerial(near);
        AlgorithmVectorT<TopoNode*> fitted;
        assignFrom(fitted, near);
        AlgorithmVectorT<TopoArc*> collapsed;
        dealNodeFitting(fitted, collapsed, m_parameters.fuzzyTolerance, false, alone, &fittedSpokes);
        if (!collapsed.empty()) {
            const std::unordered_set<const TopoArc*> gone(collapsed.begin(), collapsed.end());
            AlgorithmVectorT<TopoArc*> remaining;
            for (TopoArc* arc : arcs)
                if (gone.count(arc) == 0)
                    remaining.push_back(arc);
            arcs = std::move(remaining);
            dropAll(fittedSpokes, collapsed);
            // The arcs among them that were held before and are not being
            // inserted again leave as removed, deleted by the
            // post-processing: a caller that follows the record (an index of
            // the arcs, say) still lists them.
            TopologyPointerSet<TopoArc> held(collapsed.size());
            for (TopoArc* arc : collapsed)
                if (arc != nullptr && arc->getSerial() <= lastHeldSerial &&
                    !TopologyUtil::isTopoArcFlag(arc, kNewArcBit) && held.insert(arc))
                    info.removedArcs->push_back(arc);
            dropAll(entered, collapsed);
            deleteArcsAtOnce(collapsed, &held);
        }
    }

    // Duplicates among the new arcs and against their neighbours. The new
    // list is then made of the arcs that still carry the mark, found among
    // the arcs near the new ones rather than by a pass over all arcs.
    {
        const std::vector<TopoArc*> candidates = arcsAndNeighbours(arcs);
        AlgorithmVectorT<TopoArc*> duplicates;
        AlgorithmVectorT<TopoArc*> invalid;
        dealDuplicateArcs(arcs, duplicates, invalid, false, true);
        appendAll(*info.removedArcs, duplicates);
        arcs = markedArcsAmong(candidates);
        dropAll(fittedSpokes, invalid);
        deleteAtOnce(invalid);
    }

    // The merge above starts from the new arcs. Two held arcs whose ends
    // the fitting moved onto the same two nodes along the same line are
    // copies that no new arc is, and a face made or kept over such a pair
    // names faces beside it that do not list it: they are merged as a
    // build merges them, where there are any.
    if (!fittedSpokes.empty()) {
        const std::vector<TopoArc*> candidates = arcsAndNeighbours(arcs);
        AlgorithmVectorT<TopoArc*> duplicates;
        AlgorithmVectorT<TopoArc*> invalid;
        mergeHeldCopies(fittedSpokes, duplicates, invalid);
        if (!duplicates.empty() || !invalid.empty()) {
            appendAll(*info.removedArcs, duplicates);
            arcs = markedArcsAmong(candidates);
            deleteAtOnce(invalid);
        }
    }

    if (psudoNode && !arcs.empty()) {
        const std::vector<TopoArc*> candidates = arcsAndNeighbours(arcs);
        AlgorithmVectorT<TopoArc*> invalid;
        dealPsudoNode(arcs, invalid, info, false);
        arcs = markedArcsAmong(candidates);
        deleteAtOnce(invalid);
        info.addedArcs->clear();
        if (!info.changedArcs->empty()) {
            AlgorithmVectorT<TopoArc*> changed(*info.changedArcs);
            TopologyUtil::aggregateOperate(arcs, changed, 0);
        }
    }
    if (psudoNode)
        joinPlacedArcsAtNewNodes(arcs, entered, lastHeldSerial, info);
    // Taken after the pseudo-node steps, which delete the nodes they join at.
    nodes = TopologyUtil::getNodesFromArcs(arcs);
    appendAll(*info.addedArcs, arcs);
    // Of the arcs that entered, those still held that no later step took
    // out and that are not on the new list already.
    std::unordered_set<const TopoArc*> listed(info.removedArcs->cbegin(), info.removedArcs->cend());
    listed.insert(arcs.cbegin(), arcs.cend());
    for (TopoArc* arc : entered)
        if (arc->m_indexRect.indexed && listed.insert(arc).second)
            moreAdded.push_back(arc);
    return nodes;
}

// A new arc that took a held duplicate's place carries no mark, nor do the
// pieces of held arcs, so the pseudo-node step of the marked arcs never
// looks where only such arcs meet: at the nodes this insertion made where a
// held arc was cut at the ends of a copy of a part of it, or at every
// vertex it shares with a copy of it. Those arcs have their faces already
// (the split and the duplicate merge kept them up), and so has the arc
// that joins two of them: it takes no face repair and is listed with the
// arcs that entered, the arcs it absorbs as removed.
void Topology::joinPlacedArcsAtNewNodes(const AlgorithmVectorT<TopoArc*>& marked, std::vector<TopoArc*>& entered,
                                        std::uint64_t lastHeldSerial, TopoUpdateInfo& info)
{
    TopologyPointerSet<TopoNode> examined(2 * marked.size());
    for (TopoNode* node : TopologyUtil::getNodesFromArcs(marked))
        examined.insert(node);
    AlgorithmVectorT<TopoNode*> nodes;
    for (const TopoArc* arc : entered) {
        if (!arc->m_indexRect.indexed || TopologyUtil::isTopoArcFlag(arc, kNewArcBit))
            continue;
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr && node->getSerial() > lastHeldSerial && examined.insert(node))
                nodes.push_back(node);
    }
    if (nodes.empty())
        return;
    std::sort(nodes.begin(), nodes.end(), TopoSerialLess());
    AlgorithmVectorT<TopoArc*> kept;
    AlgorithmVectorT<TopoArc*> invalid;
    dealPsudoNode(nodes, *info.removedArcs, kept, invalid, false);
    TopologyUtil::removeDuplicate(*info.removedArcs, invalid);
    dropAll(entered, invalid);
    deleteArcsAtOnce(invalid);
}

// After arcs were removed: joins the arcs at the nodes that became pseudo
// nodes. Only the removed arcs' end nodes changed their degree, so only
// they are looked at, in creation order as a pass over every node would
// meet them. The record lists the absorbed arcs as removed and the arcs
// that took them in as changed; its added arcs lose those that left.
void Topology::joinPseudoNodesAfterRemoval(const TopoSerialSet<TopoNode>& ends, TopoUpdateInfo& info)
{
    AlgorithmVectorT<TopoNode*> nodes;
    for (TopoNode* node : ends)
        if (node != nullptr && node->getArcSpokeSize() != 0)
            nodes.push_back(node);
    if (nodes.empty())
        return;
    AlgorithmVectorT<TopoArc*> invalid;
    const std::size_t before = info.removedArcs->size();
    dealPsudoNode(nodes, *info.removedArcs, *info.changedArcs, invalid, false);
    if (info.removedArcs->size() == before && invalid.empty())
        return;
    // The arcs the joins absorbed, read before the record is reordered.
    TopoUpdateInfo gone;
    gone.removedArcs->insert(gone.removedArcs->end(), info.removedArcs->cbegin() + static_cast<std::ptrdiff_t>(before),
                             info.removedArcs->cend());
    appendAll(*gone.removedArcs, invalid);
    AlgorithmVectorT<TopoArc*> given(*info.addedArcs);
    TopologyUtil::aggregateOperate(given, *info.removedArcs, *info.addedArcs, 2);
    TopologyUtil::removeDuplicate(*info.removedArcs, invalid);
    TopologyUtil::removeDuplicate(*info.addedArcs, invalid);
    TopologyUtil::removeDuplicate(*info.changedArcs, *info.removedArcs);
    if (!m_simpleNodes.empty())
        buildSimpleNodeTopo(gone, 1);
    deleteArcsAtOnce(invalid);
}

// The same over the whole topology: every pseudo node is joined, and the
// record's added arcs become every arc left.
void Topology::joinAllPseudoNodesAfterRemoval(TopoUpdateInfo& info)
{
    const ListEditPause pause(*this);
    AlgorithmVectorT<TopoArc*> rest(m_arcs);
    AlgorithmVectorT<TopoArc*> invalid;
    const std::size_t before = info.removedArcs->size();
    dealPsudoNode(rest, invalid, info, false);
    if (!m_simpleNodes.empty()) {
        TopoUpdateInfo gone;
        gone.removedArcs->insert(gone.removedArcs->end(), info.removedArcs->cbegin() + static_cast<std::ptrdiff_t>(before),
                                 info.removedArcs->cend());
        appendAll(*gone.removedArcs, invalid);
        buildSimpleNodeTopo(gone, 1);
    }
    deleteArcsAtOnce(invalid);
}

// ---- Modification --------------------------------------------------------------------------------

// The end nodes of arcs about to be removed (without joining pseudo nodes)
// that the removal leaves in the topology. Such a removal deletes a node
// only when it takes the node's last spoke, so a node keeps its place when
// it has more spokes than the removed arcs take from it. An arc is taken as
// removed when the removal nulled its nodes: an arc of no topology keeps
// them, and its nodes are not counted. Only the nodes of a few arcs are
// kept: every lookup compares its point with each of them.
class Topology::RemovedEnds {
public:
    static constexpr std::size_t kArcsAtMost = 4;

    explicit RemovedEnds(const AlgorithmVectorT<TopoArc*>& arcs)
    {
        if (arcs.size() > kArcsAtMost)
            return;
        for (const TopoArc* arc : arcs) {
            // Read before the removal unlinks the nodes: an arc of the
            // topology is indexed, and its nodes are alive.
            if (arc == nullptr || !arc->m_indexRect.indexed)
                continue;
            m_arcs[m_arcCount++] = {arc, arc->getStartNode(), arc->getEndNode()};
            for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
                if (node != nullptr && find(node) == nullptr)
                    m_ends[m_endCount++] = {node, node->getArcSpokeSize(), 0};
        }
    }

    // After the removal, before the removed arcs are deleted: keeps the
    // nodes that outlive it.
    void keepSurvivors()
    {
        for (std::size_t i = 0; i < m_arcCount; ++i) {
            const ArcEnds& entry = m_arcs[i];
            if (entry.arc->getStartNode() != nullptr || entry.arc->getEndNode() != nullptr)
                continue;
            // A closed arc is one spoke of its node.
            if (entry.start != nullptr)
                ++find(entry.start)->taken;
            if (entry.end != nullptr && entry.end != entry.start)
                ++find(entry.end)->taken;
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < m_endCount; ++i)
            if (m_ends[i].taken != 0 && m_ends[i].spokes > m_ends[i].taken)
                m_ends[kept++] = m_ends[i];
        m_endCount = kept;
    }

    std::size_t size() const { return m_endCount; }
    TopoNode* node(std::size_t i) const { return m_ends[i].node; }

private:
    struct ArcEnds {
        const TopoArc* arc;
        TopoNode* start;
        TopoNode* end;
    };
    struct End {
        TopoNode* node;
        std::size_t spokes;
        std::size_t taken;
    };
    End* find(const TopoNode* node)
    {
        for (std::size_t i = 0; i < m_endCount; ++i)
            if (m_ends[i].node == node)
                return &m_ends[i];
        return nullptr;
    }
    ArcEnds m_arcs[kArcsAtMost];
    std::size_t m_arcCount = 0;
    End m_ends[2 * kArcsAtMost];
    std::size_t m_endCount = 0;
};

// With no fuzzy tolerance the search's window is the point, and it finds
// the first node entered under a rectangle that meets the point and sitting
// exactly on it. A topology holds one node at a point (no step depends on
// the order the index yields nodes in, see deferNodeIndex), so a held node
// there is the one the search finds, without reading the tree's branches
// down to it.
TopoNode* Topology::heldEndNodeAt(const Geometries::Point& point) const
{
    if (m_heldEndNodes == nullptr || m_parameters.fuzzyTolerance != 0.0)
        return nullptr;
    const RTreeRect window{{point.getX(), point.getY()}, {point.getX(), point.getY()}};
    for (std::size_t i = 0; i < m_heldEndNodes->size(); ++i) {
        TopoNode* node = m_heldEndNodes->node(i);
        const TopoIndexRect& rect = node->m_indexRect;
        if (!rect.indexed)
            continue;
        if (RTreeMeasure::overlap(window, treeRectOf(rect)) && Geometries::Point::Equal(node->getPoint(), point, 0.0))
            return node;
    }
    return nullptr;
}

// A modification of one arc whose removal merges the two faces on its
// sides. The new arc lies in the merged face when its interior meets no
// other arc and it leaves the old arc's start node between the same two
// spokes as the old arc did: that gap at the node lay in one of the two
// faces on either side of the old arc, and after the removal it lies in the
// merged one. The interior meets no other arc when the insertion linked
// the new arc as it is, between the old arc's end nodes, and split and
// merged nothing (a crossing, a touch or an overlap splits or merges an
// arc). The face search would find the same face: of the faces whose outer
// ring holds a point of the arc, the merged face holds it in its own area,
// and every other one holds it in one of its islands, so it holds the
// merged face's ring inside its own, with a higher top and a lower bottom,
// and comes after it in the search's order. The merged face is still
// checked as the search checks its candidates.
class Topology::MergedFace {
public:
    // Read before the removal: the spokes at the start node are in angle
    // order, as face walks need them.
    MergedFace(const AlgorithmVectorT<TopoArc*>& arcs, const AlgorithmVectorT<TopoArc*>& made)
    {
        if (arcs.size() != 1 || made.size() != 1 || arcs[0] == nullptr || !arcs[0]->m_indexRect.indexed)
            return;
        const TopoArc* arc = arcs[0];
        m_left = arc->getLeftPolygon();
        m_right = arc->getRightPolygon();
        m_start = arc->getStartNode();
        m_end = arc->getEndNode();
        if (m_left == nullptr || m_right == nullptr || m_left == m_right || m_start == nullptr ||
            m_end == nullptr || m_start == m_end)
            return;
        if (!neighboursAt(m_start, arc, m_before, m_after))
            return;
        m_made = made[0];
    }

    // After the removal, before its post-processing: the face it merged the
    // two sides into, when the record tells no more than that merge.
    void keepMerged(const TopoUpdateInfo& removal)
    {
        if (m_made == nullptr || removal.addedNetPolygons->size() != 1 || removal.removedNetPolygons->size() != 2)
            return;
        const AlgorithmVectorT<NetPolygon*>& removed = *removal.removedNetPolygons;
        if (!((removed[0] == m_left && removed[1] == m_right) || (removed[0] == m_right && removed[1] == m_left)))
            return;
        m_merged = (*removal.addedNetPolygons)[0];
    }

    // The merged face when the arc, inserted as described above, lies in it
    // by its spokes; null otherwise.
    NetPolygon* candidateFor(const TopoArc* arc, const TopoUpdateInfo& info) const
    {
        if (m_merged == nullptr || arc != m_made || !info.removedArcs->empty() || info.addedArcs->size() != 1 ||
            (*info.addedArcs)[0] != arc || !m_merged->m_indexRect.indexed)
            return nullptr;
        const TopoNode* start = arc->getStartNode();
        const TopoNode* end = arc->getEndNode();
        if (!((start == m_start && end == m_end) || (start == m_end && end == m_start)))
            return nullptr;
        const TopoArc* before = nullptr;
        const TopoArc* after = nullptr;
        if (!neighboursAt(m_start, arc, before, after) || before != m_before || after != m_after)
            return nullptr;
        return m_merged;
    }

private:
    // The spokes before and after the arc at the node, in the node's order
    // round it; false when the arc is not there once or either neighbour
    // is closed (both its ends at the node, so that its name alone does not
    // tell which gap is meant).
    static bool neighboursAt(const TopoNode* node, const TopoArc* arc, const TopoArc*& before, const TopoArc*& after)
    {
        const AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
        const std::size_t n = spokes.size();
        std::size_t at = n;
        for (std::size_t i = 0; i < n; ++i) {
            if (spokes[i] != arc)
                continue;
            if (at != n)
                return false;
            at = i;
        }
        if (at == n || n < 2)
            return false;
        before = spokes[(at + n - 1) % n];
        after = spokes[(at + 1) % n];
        for (const TopoArc* spoke : {before, after})
            if (spoke == nullptr || spoke->getStartNode() == spoke->getEndNode())
                return false;
        return true;
    }

    NetPolygon* m_left = nullptr;
    NetPolygon* m_right = nullptr;
    const TopoNode* m_start = nullptr;
    const TopoNode* m_end = nullptr;
    const TopoArc* m_before = nullptr;
    const TopoArc* m_after = nullptr;
    const TopoArc* m_made = nullptr;
    NetPolygon* m_merged = nullptr;
};

NetPolygon* Topology::mergedFaceHolding(const TopoArc* arc, const TopoUpdateInfo& info)
{
    NetPolygon* face = m_mergedFace != nullptr ? m_mergedFace->candidateFor(arc, info) : nullptr;
    if (face == nullptr)
        return nullptr;
    // The checks the search makes of a candidate.
    if (!mayHoldArc(face, arc, arc->getEnvelope()))
        return nullptr;
    Geometries::Point delegate(0.0, 0.0);
    if (!TopologyUtil::getDelegatePoint(arc, delegate, true) || !faceContainsPoint(face, delegate))
        return nullptr;
    return face;
}

TopoUpdateInfo Topology::updateModifyArc(TopoArc* arc, LineString* line, bool takeOver, bool psudoNode)
{
    AlgorithmVectorT<TopoArc*> arcs;
    arcs.push_back(arc);
    GeoVectorT<LineString*> lines;
    lines.push_back(line);
    return updateModifyArc(arcs, lines, takeOver, psudoNode, kDefaultRebuildRatio);
}

TopoUpdateInfo Topology::updateModifyArc(AlgorithmVectorT<TopoArc*>& arcs, const GeoVectorT<LineString*>& lines,
                                         bool takeOver, bool psudoNode, double rebuildRatio)
{
    if (arcs.empty() || arcs.size() != lines.size())
        return TopoUpdateInfo();
    openSingleEditScope();
    AlgorithmVectorT<TopoArc*> old;
    AlgorithmVectorT<TopoArc*> made;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        LineString* line = lines[i];
        if (arc != nullptr)
            old.push_back(arc);
        if (arc == nullptr || line == nullptr) {
            // A line handed over with no arc to take it is released.
            if (takeOver)
                Geometries::GeometryFactory::destoryGeometry(line);
            continue;
        }
        TopoArc* replacement = TopoArc::createArc(line, takeOver);
        if (replacement == nullptr) {
            if (takeOver)
                Geometries::GeometryFactory::destoryGeometry(line);
            continue;
        }
        replacement->setProperty(arc, true, true);
        made.push_back(replacement);
    }
    // The new arcs mostly end where the old ones did: the old arcs' end
    // nodes that outlive the removal answer the lookups of those ends.
    RemovedEnds ends(old);
    MergedFace merged(old, made);
    // The record lists the removal too: the old arcs and faces stay
    // allocated until the caller's post-processing, like those of any
    // removal, so that a caller holding them learns they went.
    TopoUpdateInfo removal = updateRemoveArc(old, false);
    ends.keepSurvivors();
    merged.keepMerged(removal);
    const TopoUpdateJoin join(this, removal);
    const HeldWhile<MergedFace> held(m_mergedFace, &merged);
    return join.join(insertArcs(made, psudoNode, rebuildRatio, ends.size() != 0 ? &ends : nullptr));
}

TopoUpdateInfo Topology::updateAddArc(TopoArc* arc, bool psudoNode)
{
    TopoUpdateInfo info = updateInsertArc(arc, psudoNode);
    updateArcPostProcess(info);
    return info;
}

TopoUpdateInfo Topology::updateAddArc(AlgorithmVectorT<TopoArc*>& arcs, bool psudoNode, double rebuildRatio)
{
    TopoUpdateInfo info = updateInsertArc(arcs, psudoNode, rebuildRatio);
    updateArcPostProcess(info);
    return info;
}

TopoUpdateInfo Topology::updateReplaceArc(AlgorithmVectorT<TopoArc*>& arcs, const GeoVectorT<LineString*>& lines,
                                          bool takeOver, bool psudoNode, double rebuildRatio)
{
    TopoUpdateInfo info = updateModifyArc(arcs, lines, takeOver, psudoNode, rebuildRatio);
    updateArcPostProcess(info);
    return info;
}

} // namespace Algorithm
} // namespace Vel
