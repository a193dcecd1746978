// Arc intersection: splitting arcs where they cross, overlap or nearly touch
// themselves (kStepSelfIntersections) or one another (kStepArcIntersections), and the replacement of an
// arc by its pieces.
//
// Cost: the segments of a run go into a packed index built once, so a full
// run costs a sort of the segments plus one query per segment; a partial run
// loads only the arcs near the given ones and keeps the arc index up to date
// instead of rebuilding it, so its cost follows the size of the change, not
// of the topology.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/locate/CGAlgorithms.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include "index/SegmentBoxIndex.h"
#include "topology/Topology/IndexRects.h"
#include "topology/Topology/IntersectionRun.h"
#include "topology/Topology/PairShortcuts.h"
#include "topology/Topology/SplitPairCounts.h"
#include "topology/Topology/SpareLines.h"
#include "topology/Topology/SplitPieces.h"
#include "topology/TopoSerialBatch.h"
#include <Algorithm/topology/TopologyPointerSet.h>
#include "topology/EntityPrefetch.h"
#include "topology/SmallStableSort.h"
#include "topology/TopologyListSlots.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

namespace {

void destroy(TopoArc* arc)
{
    TopoArc::destroyArc(arc);
}

// Up to this many arcs leave the arc list one by one (a search from the
// back, where new arcs are); more go in one filtering pass.
const std::size_t kFewArcs = 16;

// How many pieces ahead of the one being linked a split asks for the table
// slots the pieces look up.
const std::size_t kPiecesPrefetchedAhead = 4;
// The nodes those slots name are asked for half as far ahead, when the
// slots have come.
const std::size_t kNodesPrefetchedAhead = 2;

SegmentBoxIndex::Box boxOf(const Envelope& e)
{
    return SegmentBoxIndex::Box{e.getMinX(), e.getMinY(), e.getMaxX(), e.getMaxY()};
}

// (layer id, id) ascending; creation order among equal keys.
bool layerIdLess(const TopoArc* a, const TopoArc* b)
{
    if (a->getLayerID() != b->getLayerID())
        return a->getLayerID() < b->getLayerID();
    if (a->getID() != b->getID())
        return a->getID() < b->getID();
    return a->getSerial() < b->getSerial();
}

// What an arc looked like when its split points were found: an arc that a
// pseudo-node join extends before it is split is found again inside its
// longer line.
struct PendingShape {
    std::size_t count;
    Point first;
    Point last;
};

// Where the arc's original vertices now begin in its line; false when
// they cannot be found.
bool findOriginalVertices(const TopoArc* arc, const PendingShape& shape, std::size_t& offset)
{
    const std::size_t n = arc->getPointsCount();
    offset = 0;
    if (n == shape.count)
        return true;
    if (n < shape.count || shape.count == 0)
        return false;
    for (; offset + shape.count <= n; ++offset)
        if (arc->getPoint(offset) == shape.first && arc->getPoint(offset + shape.count - 1) == shape.last)
            return true;
    return false;
}

// Keeps the arcs from the slot on that pass, in their order; the slots
// before it stay as they are, and so does the list's room.
template <class Keep>
void keepInListFrom(AlgorithmVectorT<TopoArc*>& list, std::size_t from, Keep keep)
{
    TopoArc** data = list.data();
    std::size_t kept = from;
    for (std::size_t i = from; i < list.size(); ++i)
        if (keep(data[i]))
            data[kept++] = data[i];
    list.resize(kept);
}

// Keeps the arcs of the list that pass, in their order, moving them up in
// place: a copy of the list beside it would cost as much memory again. A
// list left at less than half its room moves to an exact copy.
template <class Keep>
void keepInList(AlgorithmVectorT<TopoArc*>& list, Keep keep)
{
    keepInListFrom(list, 0, keep);
    if (list.size() < list.capacity() / 2) {
        AlgorithmVectorT<TopoArc*> exact(list);
        list = std::move(exact);
    }
}

} // namespace

// ---- Self-intersection ----------------------------------------------------------------

void Topology::dealArcSelfIntersection()
{
    const ListEditPause pause(*this);
    const AlgorithmVectorT<TopoArc*> arcs(m_arcs);
    AlgorithmVectorT<TopoArc*> newArcs;
    AlgorithmVectorT<TopoArc*> replacedArcs;
    AlgorithmVectorT<TopoArc*> invalidArcs;
    dealArcSelfIntersection(arcs, newArcs, replacedArcs, invalidArcs, true);
}

void Topology::dealArcSelfIntersection(const AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& newArcs,
                                       AlgorithmVectorT<TopoArc*>& replacedArcs,
                                       AlgorithmVectorT<TopoArc*>& invalidArcs, bool deleteArcs)
{
    const bool whole = arcs.size() == getTopoArcsSize();
    // Only a pass over the whole list closes it up; a pass over a few arcs
    // keeps a ListEditScope's empty slots.
    if ((whole || &arcs == &m_arcs) && m_listEditDepth > 0) {
        const ListEditPause pause(*this);
        dealArcSelfIntersection(arcs, newArcs, replacedArcs, invalidArcs, deleteArcs);
        return;
    }
    // This step opens the log anew.
    writeLog("dealArcSelfIntersection() begin:\n", true);
    if (arcs.empty())
        return;
    const double tolerance = m_parameters.selfIntersectionTolerance != 0.0 ? m_parameters.selfIntersectionTolerance : m_parameters.fuzzyTolerance;
    const double nearMiss = (m_parameters.processType & kSwitchSelfNearMiss) ? tolerance : 0.0;
    // Made when the first arc needs it: a single edit's line of three
    // vertices does not (below).
    std::optional<IntersectionRun> run;
    // An arc listed twice is split once. A list that names no arc twice (a
    // topology's own, say) needs no set of the arcs seen: one sorted copy
    // of the addresses tells so.
    bool repeats = false;
    {
        std::vector<const TopoArc*> addresses;
        addresses.reserve(arcs.size());
        for (const TopoArc* arc : arcs)
            if (arc != nullptr)
                addresses.push_back(arc);
        std::sort(addresses.begin(), addresses.end(), std::less<const TopoArc*>());
        repeats = std::adjacent_find(addresses.begin(), addresses.end()) != addresses.end();
    }
    std::unordered_set<const TopoArc*> seen;
    std::vector<std::size_t> splitPositions;
    TopoSerialSet<TopoArc> touched;
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        TopoArc* arc = arcs[k];
        writeLogArc(arc);
        if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() < 3 ||
            (repeats && !seen.insert(arc).second))
            continue;
        // Two segments make one pair, and adjacent: without a near-miss
        // tolerance the pass finds something only where the line turns back
        // at its middle vertex (see IntersectionRun::adjacentFoldBack).
        if (arc->getPointsCount() == 3 && !(nearMiss > 0.0)) {
            const LineString& line = *arc->getLineString();
            if (!PairShortcuts::turnBack(line.getPoint(0), line.getPoint(1), line.getPoint(1), line.getPoint(2)))
                continue;
        }
        if (!run)
            run.emplace(*this, nearMiss, (m_parameters.processType & kSwitchSelfExtendOne) ? 4 : 3);
        run->initialArcSegments(arc);
        run->arcSelfIntersection();
        if (!run->hasSplitPoints(0))
            continue;
        // Points that only repeat the arc's own ends change nothing.
        SplitPointSequence& sequence = run->sequenceBuffer();
        if (!createArcPoints(*run, 0, 0, sequence))
            continue;
        AlgorithmVectorT<TopoArc*> pieces;
        createArcsFromPoints(sequence, pieces);
        splitPositions.push_back(k);
        addSplitPieces(*run, arc, pieces, true);
        for (TopoArc* piece : pieces) {
            newArcs.push_back(piece);
            touched.insert(piece);
        }
    }

    AlgorithmVectorT<TopoArc*> split;
    for (auto it = splitPositions.rbegin(); it != splitPositions.rend(); ++it)
        split.push_back(arcs[*it]);
    if (!split.empty()) {
        if (!deleteArcs)
            replacedArcs.insert(replacedArcs.end(), split.cbegin(), split.cend());
        remove_delete_Arc(split, true, deleteArcs);
    }

    if (whole) {
        removeInvalidArc(invalidArcs, false);
    } else {
        // The rest of the topology is left as valid as it was.
        for (TopoArc* arc : arcs)
            if (arc != nullptr && arc->m_indexRect.indexed)
                touched.insert(arc);
        removeInvalidArcsAmong(touched, invalidArcs, false);
    }
    if (deleteArcs) {
        std::unordered_set<const TopoArc*> deleted;
        for (TopoArc* arc : invalidArcs)
            if (arc != nullptr && deleted.insert(arc).second)
                destroy(arc);
        invalidArcs.clear();
    }
    writeLog("dealArcSelfIntersection() end:\n");
}

// ---- Arc-arc intersection -------------------------------------------------------------

namespace {

// Runs of this many arcs and more hand the heap's free pages back as they
// free their tables and the lines of the arcs they split.
const std::size_t kLargeRunArcs = 65536;

} // namespace

void Topology::dealArcsIntersection()
{
    const ListEditPause pause(*this);
    TopoSerialSet<TopoArc> removedArcs;
    AlgorithmVectorT<TopoArc*> newArcs;
    dealArcsIntersection(m_arcs, removedArcs, newArcs, false, true);
}

void Topology::dealArcsIntersection(const AlgorithmVectorT<TopoArc*>& arcs, TopoSerialSet<TopoArc>& removedArcs,
                                    AlgorithmVectorT<TopoArc*>& newArcs, bool partial, bool deleteArcs)
{
    // A full run reads the whole arc and node lists: it runs on closed-up
    // lists. A partial run finds its neighbours through the index and keeps
    // a ListEditScope's empty slots.
    if ((!partial || &arcs == &m_arcs) && m_listEditDepth > 0) {
        const ListEditPause pause(*this);
        dealArcsIntersection(arcs, removedArcs, newArcs, partial, deleteArcs);
        return;
    }
    if (arcs.size() < 2 && (getTopoArcsSize() == 0 || !partial))
        return;
    writeLog("dealArcsIntersection() begin:\n");
    IntersectionRun run(*this, (m_parameters.processType & kSwitchArcsNearMiss) ? m_parameters.fuzzyTolerance : 0.0,
                        (m_parameters.processType & kSwitchArcsExtendOne) ? 4 : 3);
    bool loaded = true;
    if (partial)
        loaded = run.initialArcSegments(arcs);
    else
        run.initialArcSegments();
    if (loaded)
        dealArcsIntersection(run, removedArcs, newArcs, deleteArcs);
    writeLog("dealArcsIntersection() end:\n");
}

void Topology::dealArcsIntersection(IntersectionRun& run, TopoSerialSet<TopoArc>& removedArcs,
                                    AlgorithmVectorT<TopoArc*>& newArcs, bool deleteArcs)
{
    run.intersectArcs();
    run.releaseIndex();
    // A large full run frees its index and its lists of every segment: their
    // pages go back before the split fills the entity pool.
    if (!run.isPartial() && run.slotCount() >= kLargeRunArcs)
        releaseFreeHeapPages();

    // Every arc made from here on has a larger serial number.
    const std::uint64_t firstNewSerial = TopoSerial::next();
    // A full run rebuilds the arc index once at its end, so the pieces skip
    // it meanwhile; a partial run keeps it up to date.
    const bool indexPieces = run.isPartial();
    if (!indexPieces) {
        m_arcTree.removeAll();
        m_arcIndexPending = false;
        m_pendingArcOrder = nullptr;
        m_deferredArcMoves.clear();
        for (TopoArc* arc : m_arcs)
            if (arc != nullptr)
                arc->m_indexRect.indexed = false;
        m_arcIndexSuspended = true;
    }

    if (!run.isPartial()) {
        run.rememberAllNodes();
        // The pieces' nodes are looked up in the run's table; the node
        // index is packed when next searched.
        deferNodeIndex();
    }
    if (m_parameters.splitArcCheckDuplicate)
        splitArcsOfRunCheckDuplicate(run, removedArcs, deleteArcs, indexPieces);
    else {
        run.setSplitArcsDeleted(deleteArcs);
        splitArcsOfRun(run, removedArcs, indexPieces);
        run.setSplitArcsDeleted(false);
    }

    if (run.isPartial() && !deleteArcs) {
        // The arcs made by the run are the tail of the list; inside a
        // ListEditScope empty slots may lie among them.
        std::size_t first = m_arcs.size();
        while (first > 0 && (m_arcs[first - 1] == nullptr || m_arcs[first - 1]->getSerial() > firstNewSerial))
            --first;
        for (std::size_t i = first; i < m_arcs.size(); ++i)
            if (m_arcs[i] != nullptr)
                newArcs.push_back(m_arcs[i]);
    }

    if (!removedArcs.empty()) {
        const std::vector<TopoArc*> split(removedArcs.begin(), removedArcs.end());
        eraseArcsFromList(split);
        if (deleteArcs)
            for (TopoArc* arc : split)
                destroy(arc);
    }
    if (!indexPieces) {
        // Every listed arc is in the index again, which is packed from
        // them when first needed.
        m_arcIndexSuspended = false;
        for (TopoArc* arc : m_arcs)
            if (arc != nullptr)
                arc->m_indexRect.indexed = true;
        m_arcIndexPending = true;
    }
}

void Topology::splitArcsOfRun(IntersectionRun& run, TopoSerialSet<TopoArc>& removedArcs, bool indexPieces)
{
    // A full build's pieces are mostly duplicates in pairs (every shared
    // boundary of a polygon layer is split from both of its rings), merged
    // by the duplicate step that follows. Where the counts show that a pair
    // stays a pair, the later piece settles it as soon as it is made: the
    // duplicate step would merge them the same way, and the arc that leaves
    // no longer stays beside all of the pieces until then.
    SplitPairCounts counts;
    const bool merging = prepareSplitMerging(run, counts);
    // Under a fuzzy tolerance such a split looks its nodes up as an exact
    // one does, in the run's table, and leaves the node index to be packed
    // when next searched: its nodes are not entered one by one, nor the
    // nodes its early joins delete taken out again.
    if (merging && m_parameters.fuzzyTolerance != 0.0) {
        run.matchNodesExactly();
        m_nodeIndexStale = true;
    }
    // The lines the pieces leave to their nodes are taken by the next ones.
    SpareLines::Scope spareLines;
    m_splitJoinMoves.clear();
    m_splitJoinMovesMade = 0;
    m_splitJoinedArcs = 0;
    // Every piece ends at a split point or at an end of its arc. The counts
    // know how many pieces the split makes: the list takes room for them
    // alone. Otherwise it grows geometrically: reserving the exact size on
    // every partial run would copy the whole arc list on each single-arc
    // insert.
    if (counts.finished()) {
        m_arcs.reserve(m_arcs.size() + counts.pieces());
    } else {
        const std::uint64_t needed = m_arcs.size() + run.points().size() + run.slotCount();
        if (needed > m_arcs.capacity())
            m_arcs.reserve(std::max<std::uint64_t>(needed, 2 * m_arcs.capacity()));
    }
    const std::uint64_t runFirstSerial = merging ? TopoSerial::next() : 0;
    m_relocatableSerial = runFirstSerial;
    std::size_t holes = 0;
    std::size_t nodeHoles = 0;
    std::vector<TopoNode*> settled;
    const bool joinsEarly = splitJoinsEarly(run);
    SplitMerge splitMerge{&counts, runFirstSerial, &holes, false, joinsEarly ? &settled : nullptr, !joinsEarly};
    // The record lives here: the topology lets go of it on every way out of
    // the loop below, a throw included.
    struct SplitMergeScope {
        SplitMerge*& held;
        ~SplitMergeScope() { held = nullptr; }
    } splitMergeScope{m_splitMerge};
    if (merging)
        m_splitMerge = &splitMerge;
    // The split points of each arc are freed once its pieces are made, so
    // that they do not stay beside all of the pieces.
    for (std::size_t slot = run.slotCount(); slot-- > 0;) {
        if (run.hasSplitPoints(slot)) {
            splitMerge.merged = false;
            settled.clear();
            const std::size_t forgotten = run.nodesForgotten();
            AlgorithmVectorT<TopoArc*> pieces = addArcsAndDeleteOriginalArc(run, slot, 0, removedArcs, indexPieces);
            if (merging && !pieces.empty()) {
                // The pieces that stay keep no line of their own until the
                // duplicate step: most are joined away there, and a line of
                // each would stay beside every other piece until then. The
                // pieces that were not merged as they were linked are merged
                // now.
                if (splitMerge.merged) {
                    for (TopoArc* piece : pieces)
                        keepLineAtNodes(piece);
                } else {
                    const std::uint64_t slotFirstSerial = pieces.front()->getSerial();
                    for (const TopoArc* piece : pieces)
                        if (piece->getPointsCount() == 2)
                            counts.prefetch(piece->getPoint(0), piece->getPoint(1));
                    for (TopoArc* piece : pieces)
                        if (TopoArc* stays = mergeSplitDuplicate(piece, counts, slotFirstSerial, runFirstSerial, holes))
                            keepLineAtNodes(stays);
                }
                // The arc just replaced (split last to first, it would head
                // the set) is deleted with the run anyway: it leaves the list
                // now, as a hole closed up with the merged pieces', instead
                // of staying beside all of the pieces. Otherwise it enters
                // the set of replaced arcs, as addArcsAndDeleteOriginalArc
                // enters it for other splits.
                TopoArc* arc = run.arc(slot);
                const bool heads = removedArcs.empty() || !TopoSerialLess()(*removedArcs.begin(), arc);
                const std::size_t at = heads ? risingSlotPlace(m_arcs, arc->m_listSlot, arc) : m_arcs.size();
                if (at != m_arcs.size()) {
                    if (!removedArcs.empty() && *removedArcs.begin() == arc)
                        removedArcs.erase(removedArcs.begin());
                    m_arcs[at] = nullptr;
                    ++holes;
                    destroy(arc);
                } else {
                    removedArcs.insert(removedArcs.begin(), arc);
                }
                // The runs of shared segments that nothing more can reach
                // are joined now, as the duplicate step's pass would join
                // them; not after a slot that deleted nodes (the run forgot
                // its nodes then), whose settled nodes are left to the pass.
                if (!settled.empty() && run.nodesForgotten() == forgotten)
                    joinSettledChains(run, counts, runFirstSerial, settled, holes, nodeHoles);
            }
            run.handBackPieceList(std::move(pieces));
        }
        run.releasePointsFrom(slot);
        // The lines of the split arcs go back to the heap meanwhile: their
        // pages are handed back now and then, 64 times over the loop (a
        // million-face mosaic freed ~64 MB of them in a sixteenth).
        if (merging && run.slotCount() >= kLargeRunArcs && slot % (run.slotCount() / 64 + 1) == 0) {
            // The merged and joined entities leave empty slots all over the
            // lists (most of a mosaic's pieces and nodes): closed up now and
            // then, the lists touch room for the entities that stay, not for
            // every one ever listed. Only once two thirds of a list are
            // empty: a close-up writes the new slot into every entity after
            // the first hole, and the holes the split arcs leave lie before
            // all of the pieces, so each close-up rewrites nearly every piece
            // and node made so far (in a large build, a cache miss each).
            // Closed up at an eighth empty, the lists were closed up at most
            // of the releases, for no lower peak of the split.
            if (3 * holes > 2 * m_arcs.size()) {
                closeUpInPlace(m_arcs);
                holes = 0;
            }
            if (3 * nodeHoles > 2 * m_nodes.size()) {
                closeUpInPlace(m_nodes);
                nodeHoles = 0;
            }
            releaseFreeHeapPages();
        }
    }
    // The counts are not read after the loop: their tables go before the
    // lists are closed up and copied below.
    m_splitMerge = nullptr;
    counts = SplitPairCounts();
    if (holes != 0) {
        keepInList(m_arcs, [](const TopoArc* arc) { return arc != nullptr; });
        numberSlots(m_arcs);
    }
    if (nodeHoles != 0) {
        AlgorithmVectorT<TopoNode*> kept;
        kept.reserve(m_nodes.size() - std::min(m_nodes.size(), nodeHoles));
        for (TopoNode* node : m_nodes)
            if (node != nullptr)
                kept.push_back(node);
        m_nodes = std::move(kept);
        numberSlots(m_nodes);
    }
    // The pass makes the spoke moves in its order, from the back of the
    // node list.
    std::sort(m_splitJoinMoves.begin(), m_splitJoinMoves.end(),
              [](const SplitJoinMove& a, const SplitJoinMove& b) { return a.serial > b.serial; });
    m_splitJoinMovesMade = 0;
    // The list took room for every piece, and the merged half left it: an
    // exact copy frees the rest for the steps that follow (a mosaic's
    // duplicate step holds its largest working lists beside it).
    if (merging && m_arcs.capacity() > m_arcs.size() + m_arcs.size() / 4) {
        AlgorithmVectorT<TopoArc*> exact(m_arcs);
        m_arcs = std::move(exact);
    }
}

void Topology::splitArcsOfRunCheckDuplicate(IntersectionRun& run, TopoSerialSet<TopoArc>& removedArcs,
                                            bool deleteArcs, bool indexPieces)
{
    // The arcs to split, indexed under their boxes before any split.
    std::vector<std::size_t> slots;
    std::vector<PendingShape> shapes;
    std::unordered_map<const TopoArc*, std::size_t> pendingOf;
    std::vector<SegmentBoxIndex::Box> zones;
    SegmentBoxIndex pending;
    for (std::size_t slot = 0; slot < run.slotCount(); ++slot) {
        if (!run.hasSplitPoints(slot))
            continue;
        const TopoArc* arc = run.arc(slot);
        pendingOf[arc] = slots.size();
        slots.push_back(slot);
        shapes.push_back(PendingShape{arc->getPointsCount(), arc->getStartPoint(), arc->getEndPoint()});
        zones.push_back(boxOf(arc->getEnvelope()));
        pending.add(zones.back());
    }
    pending.pack();
    std::vector<char> handled(slots.size(), 0);

    auto splitPending = [&](std::size_t k) {
        std::size_t offset = 0;
        if (!findOriginalVertices(run.arc(slots[k]), shapes[k], offset))
            return AlgorithmVectorT<TopoArc*>();
        return addArcsAndDeleteOriginalArc(run, slots[k], offset, removedArcs, indexPieces);
    };

    // New pieces not yet merged, under the boxes they were entered with.
    TopoArcRTree pieceIndex;
    std::unordered_map<const TopoArc*, SegmentBoxIndex::Box> pieceBoxes;
    auto removePiece = [&](const TopoArc* piece) {
        auto found = pieceBoxes.find(piece);
        if (found == pieceBoxes.end())
            return;
        const double min[2] = {found->second.minX, found->second.minY};
        const double max[2] = {found->second.maxX, found->second.maxY};
        pieceIndex.removeRect(min, max, const_cast<TopoArc*>(piece));
        pieceBoxes.erase(found);
    };

    std::vector<std::uint64_t> near;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        if (handled[k])
            continue;
        handled[k] = 1;
        const SegmentBoxIndex::Box zone = zones[k];
        AlgorithmVectorT<TopoArc*> collected = splitPending(k);
        if (collected.empty())
            continue;
        // Split the arcs around first, so that their pieces meet Z's.
        near.clear();
        pending.query(zone, near);
        std::sort(near.begin(), near.end());
        for (std::uint64_t other : near) {
            if (handled[other])
                continue;
            handled[other] = 1;
            const AlgorithmVectorT<TopoArc*> pieces = splitPending(other);
            collected.insert(collected.end(), pieces.cbegin(), pieces.cend());
        }
        for (TopoArc* piece : collected) {
            const SegmentBoxIndex::Box b = boxOf(piece->getEnvelope());
            const double min[2] = {b.minX, b.minY};
            const double max[2] = {b.maxX, b.maxY};
            pieceIndex.insertRect(min, max, piece);
            pieceBoxes[piece] = b;
        }

        const double min[2] = {zone.minX, zone.minY};
        const double max[2] = {zone.maxX, zone.maxY};
        std::vector<TopoArc*> hits = pieceIndex.searchRect(min, max);
        std::sort(hits.begin(), hits.end(), layerIdLess);
        AlgorithmVectorT<TopoArc*> examined;
        for (TopoArc* hit : hits)
            examined.push_back(hit);
        AlgorithmVectorT<TopoArc*> candidates(examined);
        AlgorithmVectorT<TopoArc*> merged;
        AlgorithmVectorT<TopoArc*> invalid;
        TopoSerialBatch<TopoNode> nodesToDelete;
        TopoSerialBatch<TopoArc> arcsToDelete;
        dealDuplicateArcs(candidates, merged, invalid, nodesToDelete, arcsToDelete, false, true);
        // The merge deletes the nodes it dissolves.
        run.forgetNodes();

        for (const TopoArc* arc : examined)
            if (!arc->getCommonFIDs().empty())
                removePiece(arc);
        // The arcs merged away have left the topology: they are deleted
        // here, or handed to the caller with the split arcs.
        merged.insert(merged.end(), invalid.cbegin(), invalid.cend());
        std::unordered_set<const TopoArc*> gone;
        for (TopoArc* arc : merged) {
            if (arc == nullptr || !gone.insert(arc).second)
                continue;
            removePiece(arc);
            auto pendingArc = pendingOf.find(arc);
            if (pendingArc != pendingOf.end())
                handled[pendingArc->second] = 1;
            if (removedArcs.count(arc) != 0)
                continue;
            if (deleteArcs)
                destroy(arc);
            else
                removedArcs.insert(arc);
        }
    }
}

// ---- Split points and pieces ----------------------------------------------------------------

namespace {

// Sorts split points by their distance, equal distances in their order of
// arrival. A segment holds a few points, sorted in place by the topology's
// short-list sort; a not-a-number distance orders nothing, so such a list
// keeps the library's stable sort and the order it gives.
void sortByDistanceKeepingArrival(std::vector<std::pair<double, Point> >& points)
{
    const auto nearer = [](const std::pair<double, Point>& a, const std::pair<double, Point>& b) {
        return a.first < b.first;
    };
    for (const auto& point : points) {
        if (std::isnan(point.first)) {
            std::stable_sort(points.begin(), points.end(), nearer);
            return;
        }
    }
    TopologySort::stableSort(points.begin(), points.end(), nearer);
}

// Under an intersection tolerance a split point is often another arc's
// vertex, taken where a crossing lies within the tolerance of it and so
// off the split leg's own line. Where that vertex is one of the line's own,
// the leg's piece up to it can come to run back exactly over another leg
// of the line: C, B, D with D a few millimetres from C, split at C on B-D,
// gives a piece running B, C back over C-B. The leg then takes the split
// points the other leg holds, in its own direction, as the pair tests give
// a leg lying there: else the pieces of the two overlap between the same
// nodes without being copies, and the faces made round them take one side
// of an arc twice. True when a point was added.
bool splitRetracedLegsAlike(const Point* vertices, std::size_t n, std::vector<std::pair<Point, bool> >& sequence)
{
    // The entry of each vertex; split points lie between the entries of
    // their leg's two vertices.
    std::vector<std::size_t> vertexEntry;
    vertexEntry.reserve(n);
    bool anySplit = false;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (sequence[i].second)
            anySplit = true;
        else
            vertexEntry.push_back(i);
    }
    if (!anySplit || vertexEntry.size() != n)
        return false;
    // The line's vertices by coordinates, made when first asked for on a
    // line long enough that a look through every vertex would cost.
    const std::size_t kLookThrough = 64;
    std::vector<std::pair<Point, std::size_t> > sorted;
    const auto less = [](const std::pair<Point, std::size_t>& a, const std::pair<Point, std::size_t>& b) {
        if (a.first.getX() != b.first.getX())
            return a.first.getX() < b.first.getX();
        if (a.first.getY() != b.first.getY())
            return a.first.getY() < b.first.getY();
        return a.second < b.second;
    };
    // Calls visit(j) for every vertex j at the point.
    const auto verticesAt = [&](const Point& point, auto visit) {
        if (n <= kLookThrough) {
            for (std::size_t j = 0; j < n; ++j)
                if (vertices[j] == point)
                    visit(j);
            return;
        }
        if (sorted.empty()) {
            sorted.reserve(n);
            for (std::size_t j = 0; j < n; ++j)
                sorted.emplace_back(vertices[j], j);
            std::sort(sorted.begin(), sorted.end(), less);
        }
        auto it = std::lower_bound(sorted.begin(), sorted.end(), std::make_pair(point, std::size_t(0)), less);
        for (; it != sorted.end() && it->first == point; ++it)
            visit(it->second);
    };
    // The points to go in before an entry, each list in order.
    std::vector<std::pair<std::size_t, std::vector<Point> > > added;
    // The leg a split point lies on: from the vertex last passed.
    std::size_t leg = 0;
    std::size_t passed = 0;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        if (!sequence[i].second) {
            leg = passed++;
            continue;
        }
        const Point& q = sequence[i].first;
        verticesAt(q, [&](std::size_t j) {
            if (j == leg || j == leg + 1)
                return;
            // The piece's segments either side of the split point.
            for (const std::size_t neighbour : {i - 1, i + 1}) {
                if (neighbour >= sequence.size())
                    continue;
                const Point& p = sequence[neighbour].first;
                for (std::size_t other = j > 0 ? j - 1 : j; other <= j && other + 1 < n; ++other) {
                    const std::size_t far = other == j ? j + 1 : j - 1;
                    if (other == leg || !(vertices[far] == p))
                        continue;
                    std::vector<Point> points;
                    for (std::size_t k = vertexEntry[other] + 1; k < vertexEntry[other + 1]; ++k) {
                        const Point& split = sequence[k].first;
                        if (!(split == vertices[other]) && !(split == vertices[other + 1]))
                            points.push_back(split);
                    }
                    if (points.empty())
                        continue;
                    const std::size_t from = std::min(neighbour, i);
                    if (!(sequence[from].first == vertices[other]))
                        std::reverse(points.begin(), points.end());
                    added.emplace_back(std::max(neighbour, i), std::move(points));
                }
            }
        });
    }
    if (added.empty())
        return false;
    // A piece's segment between two split points that are both vertices of
    // the line is found from either end: its points go in once.
    std::stable_sort(added.begin(), added.end(),
                     [](const std::pair<std::size_t, std::vector<Point> >& a,
                        const std::pair<std::size_t, std::vector<Point> >& b) { return a.first < b.first; });
    added.erase(std::unique(added.begin(), added.end()), added.end());
    std::vector<std::pair<Point, bool> > merged;
    merged.reserve(sequence.size() + added.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        for (; next < added.size() && added[next].first == i; ++next)
            for (const Point& point : added[next].second)
                merged.emplace_back(point, true);
        merged.push_back(sequence[i]);
    }
    sequence.swap(merged);
    return true;
}

} // namespace

bool Topology::createArcPoints(const IntersectionRun& run, std::size_t slot, std::size_t vertexOffset,
                               SplitPointSequence& sequence) const
{
    sequence.clear();
    const TopoArc* arc = run.arc(slot);
    if (arc == nullptr || arc->getLineString() == nullptr || arc->getPointsCount() == 0)
        return false;
    const LineString& line = *arc->getLineString();
    const std::size_t n = line.getPointsCount();
    const Point* vertices = line.getPoints().data();
    const Point& first = vertices[0];
    const Point& last = vertices[n - 1];
    const SplitPointTable& points = run.points();
    const std::size_t segments = run.segmentCount(slot);
    sequence.reserve(n + 2 * segments);
    sequence.emplace_back(first, false);

    bool split = false;
    std::vector<std::pair<double, Point> >& taken = run.segmentBuffer();
    for (std::size_t s = 0; s + 1 < n; ++s) {
        const std::size_t segment = s - vertexOffset;
        const bool listed = s >= vertexOffset && segment < segments;
        std::uint64_t entry = listed ? run.firstPoint(slot, segment) : SplitPointTable::kNone;
        if (entry != SplitPointTable::kNone) {
            // The arc's own first vertex on its first segment and its last
            // vertex on its last segment are not split points. Most
            // segments keep two points or fewer (a shared edge is split at
            // both of its ends): those are held here and ordered by one
            // comparison; more go through the buffer and its sort.
            const Point& from = vertices[s];
            double x[2] = {0.0, 0.0};
            double y[2] = {0.0, 0.0};
            std::size_t count = 0;
            for (; entry != SplitPointTable::kNone; entry = points.next(entry)) {
                double px;
                double py;
                run.pointOf(entry, vertices + s, px, py);
                if (IntersectionRun::isOwnEnd(s, n, px, py, first, last))
                    continue;
                if (count < 2) {
                    x[count] = px;
                    y[count] = py;
                } else {
                    if (count == 2) {
                        taken.clear();
                        taken.emplace_back(0.0, Point(x[0], y[0]));
                        taken.emplace_back(0.0, Point(x[1], y[1]));
                    }
                    taken.emplace_back(0.0, Point(px, py));
                }
                ++count;
            }
            if (count > 2) {
                // Nearest first; equal distances keep their order of arrival.
                for (auto& t : taken)
                    t.first = Point::Distance(from, t.second, false);
                sortByDistanceKeepingArrival(taken);
                for (const auto& t : taken)
                    sequence.emplace_back(t.second, true);
            } else if (count == 2) {
                // Point::Distance's arithmetic; the second goes first only
                // when nearer, as the stable sort orders two points (a
                // distance that is not a number orders nothing).
                const double dx0 = from.getX() - x[0];
                const double dy0 = from.getY() - y[0];
                const double dx1 = from.getX() - x[1];
                const double dy1 = from.getY() - y[1];
                const std::size_t nearer = dy1 * dy1 + dx1 * dx1 < dy0 * dy0 + dx0 * dx0 ? 1 : 0;
                sequence.emplace_back(Point(x[nearer], y[nearer]), true);
                sequence.emplace_back(Point(x[1 - nearer], y[1 - nearer]), true);
            } else if (count == 1) {
                sequence.emplace_back(Point(x[0], y[0]), true);
            }
            split = split || count != 0;
        }
        sequence.emplace_back(vertices[s + 1], false);
    }
    if (split && n >= 3 && m_parameters.intersectionEpsilon != 0.0 && m_retracedLegsSplitAlike)
        splitRetracedLegsAlike(vertices, n, sequence);
    return split;
}

namespace {

// The side of an arc that lies inside its turn at the vertex tip: 1 the
// left, -1 the right, 0 where that cannot be told (the tip not a vertex of
// the arc's own between its ends, met twice, or a turn straight back).
int sideInsideTurnAt(const TopoArc& arc, const Point& tip)
{
    const LineString* line = arc.getLineString();
    if (line == nullptr)
        return 0;
    const std::size_t n = static_cast<std::size_t>(line->getPointsCount());
    int side = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (!(line->getPoint(i) == tip))
            continue;
        if (side != 0)
            return 0;
        side = CGAlgorithms::orientationIndex(line->getPoint(i - 1), tip, line->getPoint(i + 1));
        if (side == 0)
            return 0;
    }
    return side;
}

// The line of the piece of the sequence's entries [begin, begin + count).
LineString* pieceLine(const std::vector<std::pair<Point, bool> >& sequence, std::size_t begin,
                      std::size_t count)
{
    // A piece of two vertices refills a spare line when there is one.
    if (count == 2) {
        if (LineString* spare = SpareLines::take()) {
            GeoVectorT<Point>& points = spare->getPoints();
            points[0] = sequence[begin].first;
            points[1] = sequence[begin + 1].first;
            return spare;
        }
    }
    // Filled in place: a vector built apart and moved in would cost one
    // more allocation and free for every piece.
    LineString* line = GeometryFactory::createLineString();
    GeoVectorT<Point>& points = line->getPoints();
    points.reserve(count);
    for (std::size_t i = begin; i < begin + count; ++i)
        points.push_back(sequence[i].first);
    return line;
}

} // namespace

void Topology::createArcsFromPoints(const SplitPointSequence& sequence, AlgorithmVectorT<TopoArc*>& arcs)
{
    // One piece more than there are split points, at most.
    std::size_t splits = 0;
    for (const auto& entry : sequence)
        splits += entry.second ? 1 : 0;
    arcs.reserve(arcs.size() + splits + 1);
    forEachSplitPiece(sequence, [&](std::size_t begin, std::size_t count) {
        arcs.push_back(new (m_entityPool) TopoArc(pieceLine(sequence, begin, count), true));
    });
}

AlgorithmVectorT<TopoArc*> Topology::addArcsAndDeleteOriginalArc(IntersectionRun& run, std::size_t slot,
                                                                std::size_t vertexOffset,
                                                                TopoSerialSet<TopoArc>& replaced, bool indexPieces)
{
    AlgorithmVectorT<TopoArc*> pieces = run.pieceList();
    TopoArc* arc = run.arc(slot);
    if (arc == nullptr)
        return pieces;
    writeLogArc(arc, "addArcsAndDeleteOriginalArc_originalArc:");
    SplitPointSequence& sequence = run.sequenceBuffer();
    // A sequence kept by the early duplicate merging's count is the one
    // createArcPoints makes here (from vertex 0, which that count reads).
    // Its pieces are kept with it.
    IntersectionRun::PieceBounds& bounds = run.pieceBounds();
    bounds.clear();
    const bool kept = vertexOffset == 0 && run.takeSequence(slot, sequence, bounds);
    // In a partial run most arcs meet the tested ones only at their own
    // ends: told so from the listed points, without laying out a sequence.
    if (!kept && (!run.hasSplitPoints(slot) || (run.isPartial() && run.listsOnlyOwnEnds(slot, vertexOffset)) ||
                  !createArcPoints(run, slot, vertexOffset, sequence)))
        return pieces;
    // A split that merges duplicates early links the pieces of an arc as
    // they come when they are two or more and none is closed (see
    // addSplitPieces), and the two-point ones that end at their nodes'
    // points then leave their lines to the nodes once the slot is split
    // (keepLineAtNodes). Such pieces are made without a line: it is made at
    // their linking only for one that keeps it.
    bool closed = false;
    if (m_splitMerge != nullptr) {
        if (!kept)
            forEachSplitPiece(sequence,
                              [&](std::size_t begin, std::size_t count) { bounds.emplace_back(begin, count); });
        for (const std::pair<std::size_t, std::size_t>& piece : bounds)
            closed = closed || sequence[piece.first].first == sequence[piece.first + piece.second - 1].first;
    }
    if (m_splitMerge == nullptr || closed || bounds.size() < 2) {
        bounds.clear();
        createArcsFromPoints(sequence, pieces);
    } else {
        pieces.reserve(bounds.size());
        for (const std::pair<std::size_t, std::size_t>& piece : bounds)
            pieces.push_back(piece.second == 2
                                 ? new (m_entityPool) TopoArc(nullptr, TopoArc::HeldLine())
                                 : new (m_entityPool) TopoArc(pieceLine(sequence, piece.first, piece.second), true));
    }
    // One piece from end to end is the arc again.
    if (isOriginalArcOfNewArc(pieces, arc, true))
        return pieces;
    // A piece of three vertices whose ends come to one node is a spike
    // from that node out to a tip and back, made a dangle from the tip by
    // the linking (normalizeThreePointFirstBackEqual): where the node cut
    // both legs of an arc running out and back round a face, the sliver
    // between the legs is gone and the dangle lies on the outer side of
    // the arc's turn at the tip, with that face on both flanks, as a build
    // of the pieces gives it. The tips are read before the linking, which
    // drops the spike's first vertex.
    std::unordered_map<const TopoArc*, Point> spikes;
    if (m_topoBuilded && arc->getLeftPolygon() != arc->getRightPolygon())
        for (const TopoArc* piece : pieces)
            if (piece->getPointsCount() == 3)
                spikes.emplace(piece, piece->getPoint(1));
    addSplitPieces(run, arc, pieces, indexPieces);
    if (isOriginalArcOfNewArc(pieces, arc, false)) {
        run.forgetNodes();
        return pieces;
    }
    std::vector<std::pair<TopoArc*, NetPolygon*> > dangles;
    for (TopoArc* piece : pieces) {
        if (spikes.empty())
            break;
        if (piece->getPointsCount() != 2 || piece->getStartNode() == piece->getEndNode())
            continue;
        const auto found = spikes.find(piece);
        if (found == spikes.cend() || !(piece->getStartPoint() == found->second))
            continue;
        const int inside = sideInsideTurnAt(*arc, found->second);
        if (inside == 0)
            continue;
        NetPolygon* outer = inside > 0 ? arc->getRightPolygon() : arc->getLeftPolygon();
        NetPolygon* inner = inside > 0 ? arc->getLeftPolygon() : arc->getRightPolygon();
        piece->setLeftPolygon(outer);
        piece->setRightPolygon(outer);
        dangles.emplace_back(piece, inner);
    }
    if (m_topoBuilded)
        maintainTopologyAfterReplaceArc(arc, pieces);
    // Neither face, each given every piece, lists the dangle: a build lists
    // no dangle in the face it lies in.
    for (const std::pair<TopoArc*, NetPolygon*>& dangle : dangles) {
        if (dangle.second != nullptr)
            dangle.second->removeArc(dangle.first);
        if (dangle.first->getLeftPolygon() != nullptr)
            dangle.first->getLeftPolygon()->removeArc(dangle.first);
    }
    removeFromArcTree(arc);
    // A node left without spokes is deleted.
    if (arc->getStartNode() == nullptr || arc->getStartNode()->getArcSpokeSize() <= 1 ||
        arc->getEndNode() == nullptr || arc->getEndNode()->getArcSpokeSize() <= 1)
        run.forgetNodes();
    removeArcFromNodeSpoke(arc);
    // Arcs are split from the last to the first: the hint makes each
    // insertion constant time. A merging split (splitArcsOfRun) settles
    // each arc that leaves pieces itself: it deletes most of them at once,
    // which would otherwise enter the set only to leave it.
    if (m_splitMerge == nullptr || pieces.empty())
        replaced.insert(replaced.begin(), arc);
    // A split arc that is deleted when the run ends frees its vertices now:
    // otherwise every input line would stay beside all of its pieces until
    // the last arc is split.
    if (run.splitArcsDeleted() && arc->getLineString() != nullptr) {
        LineString* line = arc->getLineString();
        line->getPoints() = GeoVectorT<Point>();
        if (static_cast<const LineString*>(line)->getPreparedEnvelope() != nullptr)
            line->getPreparedEnvelope()->reset();
    }
    return pieces;
}

void Topology::addSplitPieces(IntersectionRun& run, const TopoArc* source, AlgorithmVectorT<TopoArc*>& pieces,
                              bool indexPieces)
{
    // Linked as buildNodeAndArcTopo links them, except that a piece starts
    // at the node its predecessor ended at: the same split point would find
    // the same node again.
    TopoNode* previousEnd = nullptr;
    Point previousEndPoint;
    // In a full split that merges duplicates early, each two-point piece is
    // merged with its twin as it is linked (see splitArcsOfRun): a piece the
    // duplicate step would drop is never linked or listed, and a node at a
    // boundary two faces share never holds more than three spokes. Only
    // where no piece of the arc is closed: none is then degenerate, so the
    // checks after the loop see the pieces they would see otherwise.
    // The loops below set slots of the list to null but never change its
    // length: read once, not again at every test.
    const std::size_t count = pieces.size();
    // The two-point pieces of a split that merges early were made without
    // a line (see addArcsAndDeleteOriginalArc): their points are read from
    // the sequence they were made of.
    const SplitPointSequence& sequence = run.sequenceBuffer();
    const std::vector<std::pair<std::size_t, std::size_t> >& bounds = run.pieceBounds();
    const bool lineless = m_splitMerge != nullptr && count != 0 && bounds.size() == count;
    const auto waits = [&](std::size_t i) { return lineless && bounds[i].second == 2; };
    const auto firstOf = [&](std::size_t i) -> const Point& { return sequence[bounds[i].first].first; };
    const auto secondOf = [&](std::size_t i) -> const Point& { return sequence[bounds[i].first + 1].first; };
    bool early = m_splitMerge != nullptr && count >= 2;
    // (Pieces made without a line are none of them closed.)
    for (std::size_t i = 0; early && !lineless && i < count; ++i)
        early = !(pieces[i]->getStartPoint() == pieces[i]->getEndPoint());
    const std::uint64_t slotFirstSerial = count == 0 ? 0 : pieces.front()->getSerial();
    if (early)
        m_splitMerge->merged = true;
    const bool lendsLists = early && m_splitMerge->lendsFeatureLists;
    // The slots a piece looks up in the run's node table, in the ends'
    // counts (by a split that merges early) and in the pair counts (by an
    // early merge) lie all over those tables: they are asked for a few
    // pieces ahead of the piece being linked. Asked for all at once, the
    // requests of an arc's pieces outnumbered those the processor keeps
    // under way, and it waited at the requests themselves. Tables small
    // enough to stay in the cache are asked for nothing: the pieces of a
    // small topology's split then skip the passes over them.
    const bool countEnds = m_splitMerge != nullptr && m_splitMerge->settled != nullptr;
    const bool asksAhead = run.nodeLookupsPrefetched() ||
                           (countEnds && m_splitMerge->counts->endsPrefetched()) ||
                           (early && m_splitMerge->counts->pairsPrefetched());
    const std::size_t piecesAhead = asksAhead ? std::min(count, kPiecesPrefetchedAhead) : 0;
    const std::size_t nodesAhead = asksAhead ? std::min(count, kNodesPrefetchedAhead) : 0;
    const auto prefetchPiece = [&](std::size_t i) {
        const TopoArc* piece = pieces[i];
        const bool waiting = waits(i);
        const Point& start = waiting ? firstOf(i) : piece->getStartPoint();
        const Point& end = waiting ? secondOf(i) : piece->getEndPoint();
        if (i == 0) {
            run.prefetchNodeAt(start);
            if (countEnds)
                m_splitMerge->counts->prefetchEnd(start);
        }
        run.prefetchNodeAt(end);
        if (countEnds)
            m_splitMerge->counts->prefetchEnd(end);
        if (early && (waiting || piece->getPointsCount() == 2))
            m_splitMerge->counts->prefetch(waiting ? start : piece->getPoint(0), waiting ? end : piece->getPoint(1));
    };
    // The nodes the node table's slots name, once the slots have come.
    const auto prefetchNodes = [&](std::size_t i) {
        const bool waiting = waits(i);
        if (i == 0)
            run.prefetchNodeFoundAt(waiting ? firstOf(i) : pieces[i]->getStartPoint());
        run.prefetchNodeFoundAt(waiting ? secondOf(i) : pieces[i]->getEndPoint());
    };
    for (std::size_t i = 0; i < piecesAhead; ++i)
        prefetchPiece(i);
    for (std::size_t i = 0; i < nodesAhead; ++i)
        prefetchNodes(i);
    bool dropped = false;
    // Whether a linked piece has fewer than two points or starts and ends
    // at one node: no other piece is invalid by the checks after the loop.
    bool anyClosed = false;
    for (std::size_t at = 0; at < count; ++at) {
        if (asksAhead && at + kPiecesPrefetchedAhead < count)
            prefetchPiece(at + kPiecesPrefetchedAhead);
        if (asksAhead && at + kNodesPrefetchedAhead < count)
            prefetchNodes(at + kNodesPrefetchedAhead);
        TopoArc*& piece = pieces[at];
        piece->setLeftPolygon(source->getLeftPolygon());
        piece->setRightPolygon(source->getRightPolygon());
        piece->setSearchFlag(source->getSearchFlag());
        piece->setProperty(source, true, m_parameters.memoryLinkFIDs);

        const bool waiting = waits(at);
        const Point& first = waiting ? firstOf(at) : piece->getStartPoint();
        const Point startPoint(first.getX(), first.getY());
        const Point& last = waiting ? secondOf(at) : piece->getEndPoint();
        const Point endPoint(last.getX(), last.getY());
        TopoNode* start =
            previousEnd != nullptr && startPoint == previousEndPoint ? previousEnd : run.nodeAt(startPoint);
        TopoNode* end = run.nodeAt(endPoint);
        if (waiting && pointsAtNodes(firstOf(at), secondOf(at), start, end)) {
            // The piece's line would go to its nodes with its slot: it
            // takes the nodes' points at once.
            piece->m_startNode = start;
            piece->m_endNode = end;
            piece->m_lineAtNodes = true;
            m_linesAtNodes = true;
        } else {
            // The line the piece would have had from the start.
            if (waiting)
                piece->setLineStringDirectly(pieceLine(sequence, bounds[at].first, 2));
            piece->setStartNode(start);
            piece->setEndNode(end);
        }
        if (countEnds) {
            if (m_splitMerge->counts->arriveEnd(startPoint))
                m_splitMerge->settled->push_back(start);
            if (m_splitMerge->counts->arriveEnd(endPoint))
                m_splitMerge->settled->push_back(end);
        }
        TopoArc* twin =
            early ? splitTwinOf(piece, *m_splitMerge->counts, slotFirstSerial, m_splitMerge->runFirstSerial) : nullptr;
        previousEnd = end;
        previousEndPoint = endPoint;
        if (twin != nullptr && !splitPieceKept(piece, twin)) {
            // The twin takes the piece over; the piece was never linked.
            if (lendsLists)
                lendFeatureList(twin, piece);
            takeOverDuplicate(twin, piece);
            ++m_splitMergedDuplicates;
            // (A piece at its nodes' points leaves them without a line made
            // of them first.)
            if (piece->m_lineAtNodes) {
                piece->m_lineAtNodes = false;
                piece->m_startNode = nullptr;
                piece->m_endNode = nullptr;
            } else {
                piece->setStartNode(nullptr);
                piece->setEndNode(nullptr);
            }
            TopoArc::destroyArc(piece);
            piece = nullptr;
            dropped = true;
            continue;
        }
        start->addArcSpoke(piece);
        if (end != start)
            end->addArcSpoke(piece);
        anyClosed = anyClosed || start == end || piece->getPointsCount() < 2;
        appendToList(m_arcs, piece);
        if (indexPieces)
            addToTopoArcTree(piece);
        if (twin != nullptr) {
            // The piece takes the twin over, which leaves its nodes and its
            // slot of the list.
            const std::size_t at = risingSlotPlace(m_arcs, twin->m_listSlot, twin);
            if (at != m_arcs.size()) {
                if (lendsLists)
                    lendFeatureList(piece, twin);
                takeOverDuplicate(piece, twin);
                removeArcFromNodeSpoke(twin);
                m_arcs[at] = nullptr;
                ++*m_splitMerge->holes;
                ++m_splitMergedDuplicates;
                TopoArc::destroyArc(twin);
            }
        }
        if (piece->getPointsCount() == 3 && start == end) {
            // A spike is relinked afresh, which may renew its node.
            normalizeThreePointFirstBackEqual(piece, -1, -1);
            previousEnd = nullptr;
            run.forgetNodes();
        }
    }

    // The pieces linked move up in place: a list of them beside this one
    // would cost an allocation for every arc that loses a piece to its twin.
    if (dropped)
        keepInListFrom(pieces, 0, [](const TopoArc* piece) { return piece != nullptr; });

    // The pieces of a split mostly run between two different nodes, which
    // neither check takes for invalid: the passes over them are left out.
    if (!anyClosed)
        return;
    AlgorithmVectorT<TopoArc*> invalid;
    removeInvalidArc(pieces, invalid);
    removeInvalidArcThreePoint(pieces, invalid);
    if (invalid.empty())
        return;
    run.forgetNodes();
    std::unordered_set<const TopoArc*> doomed;
    for (TopoArc* piece : invalid) {
        if (!doomed.insert(piece).second)
            continue;
        removeFromArcTree(piece);
        removeArcFromNodeSpoke(piece);
    }
    // The pieces (each listed once) leave the arc list in one pass from the
    // first slot one of them holds, which keeps the order that erasing them
    // one by one would leave.
    std::size_t first = m_arcs.size();
    for (const TopoArc* piece : doomed) {
        const std::size_t slot = risingSlotPlace(m_arcs, piece->m_listSlot, piece);
        if (slot == m_arcs.size()) {
            first = 0;
            break;
        }
        first = std::min(first, slot);
    }
    keepInListFrom(m_arcs, first, [&](const TopoArc* arc) { return doomed.count(arc) == 0; });
    AlgorithmVectorT<TopoArc*> kept;
    kept.reserve(pieces.size());
    for (TopoArc* piece : pieces) {
        if (doomed.count(piece) == 0)
            kept.push_back(piece);
        else
            TopoArc::destroyArc(piece);
    }
    pieces = std::move(kept);
}

// ---- List and index upkeep ----------------------------------------------------------------

void Topology::eraseArcFromListTail(const TopoArc* arc)
{
    TopoArc* const* data = m_arcs.data();
    // The slot the arc was listed in, or one of the few below it when arcs
    // before it have left since, finds it without a scan; an arc is listed
    // once, so it is the one the scan from the back would find.
    std::size_t slot = m_arcs.size();
    if (arc != nullptr)
        slot = risingSlotPlace(m_arcs, arc->m_listSlot, arc);
    if (slot == m_arcs.size()) {
        for (std::size_t i = m_arcs.size(); i-- > 0;) {
            if (data[i] == arc) {
                slot = i;
                break;
            }
        }
        if (slot == m_arcs.size())
            return;
    }
    m_arcs.erase(m_arcs.begin() + static_cast<std::ptrdiff_t>(slot));
}

void Topology::eraseArcsFromList(const std::vector<TopoArc*>& arcs)
{
    if (arcs.empty())
        return;
    if (m_listEditDepth > 0) {
        for (const TopoArc* arc : arcs)
            takeOutOfList(m_arcs, m_arcHoles, arc);
        return;
    }
    if (arcs.size() > kFewArcs) {
        const TopologyPointerSet<TopoArc> leaving(arcs.begin(), arcs.end(), arcs.size());
        const bool nullLeaves = std::find(arcs.begin(), arcs.end(), nullptr) != arcs.end();
        keepInList(m_arcs, [&](const TopoArc* arc) { return arc == nullptr ? !nullLeaves : !leaving.contains(arc); });
        return;
    }
    // A few arcs: each is looked for from the back, where the arcs of a
    // partial run are; a plain comparison loop runs at memory speed.
    for (const TopoArc* arc : arcs)
        eraseArcFromListTail(arc);
}

void Topology::eraseArcsFromList(const TopoSerialBatch<TopoArc>& arcs)
{
    if (m_listEditDepth > 0 || arcs.size() <= kFewArcs) {
        eraseArcsFromList(arcs.ordered());
        return;
    }
    // One filtering pass; the members are known by their batch number.
    keepInList(m_arcs, [&](const TopoArc* arc) { return arc == nullptr || !arcs.contains(arc); });
}

void Topology::rebuildArcIndex()
{
    packArcIndex(PackRects::kAll);
}

void Topology::ensureArcIndex()
{
    if (m_arcIndexPending)
        packArcIndex(PackRects::kMarkedOnly);
}

void Topology::packArcIndex(PackRects which)
{
    m_arcIndexPending = false;
    // The order of the list when the index fell pending, should the list
    // have been reordered since: the packing depends on it.
    AlgorithmVectorT<TopoArc*>* order = m_pendingArcOrder;
    m_pendingArcOrder = nullptr;
    const AlgorithmVectorT<TopoArc*>& list = order != nullptr ? *order : m_arcs;
    // Arcs moved while the index waited enter under their envelopes of
    // before and move afterwards; a rebuild from the whole list makes the
    // tree of the arcs as they are.
    std::vector<std::pair<TopoArc*, Envelope>> moves;
    moves.swap(m_deferredArcMoves);
    if (which == PackRects::kAll)
        moves.clear();
    std::unordered_map<const TopoArc*, Envelope> before;
    for (const std::pair<TopoArc*, Envelope>& move : moves)
        before.emplace(move.first, move.second);
    // The arcs entered, in list order, and the centres of their rectangles.
    std::vector<TopoArc*> indexed;
    indexed.reserve(list.size());
    curve::CurveCentres centres(list.size());
    const bool entered = which == PackRects::kEntered;
    // Arcs fetched ahead when only the arcs themselves are read (16 left
    // the listing after a batch of cuts waiting on them; 64 was no better).
    const std::size_t ahead = 32;
    // The list does not change here: its slots are read where they lie
    // (the stores to the arcs and the lists made would otherwise have them
    // read again from the list at every slot).
    TopoArc* const* const arcs = list.data();
    const std::size_t slots = list.size();
    std::size_t i = 0;
    if (entered && before.empty()) {
        // The packing after a batch of splits: the arcs stand entered under
        // the rectangles they hold and none moved. Those are taken by a
        // lean loop that reads only the arcs, in a function of its own so
        // that its state (a taker of the centres' own included) stays in
        // registers instead of this function's frame; an arc not entered
        // yet takes the pass below from there on.
        const auto takeEntered = [](TopoArc* const* slot, std::size_t count, std::vector<TopoArc*>& into,
                                    curve::CurveCentres& taking) __attribute__((noinline)) {
            curve::CurveCentres::Taker taker = taking.taker();
            std::size_t k = 0;
            for (; k < count; ++k) {
                if (k + ahead < count && slot[k + ahead] != nullptr)
                    prefetchIndexRect(slot[k + ahead]->m_indexRect);
                TopoArc* arc = slot[k];
                if (arc == nullptr)
                    continue;
                const TopoIndexRect& rect = arc->m_indexRect;
                if (!rect.indexed)
                    break;
                into.push_back(arc);
                addToCentres(rect, taker);
            }
            taking.taken(taker);
            return k;
        };
        i = takeEntered(arcs, slots, indexed, centres);
    }
    curve::CurveCentres::Taker taker = centres.taker();
    for (; i < slots; ++i) {
        if (!entered && i % EntityPrefetch::kLoadRun == 0)
            // Each envelope reads the arc's line and vertices.
            EntityPrefetch::loadArcLines(list, i);
        else if (entered && i + ahead < slots)
            EntityPrefetch::touch(arcs[i + ahead]);
        TopoArc* arc = arcs[i];
        if (arc == nullptr)
            continue;
        TopoIndexRect& rect = arc->m_indexRect;
        if (which == PackRects::kMarkedOnly && !rect.indexed)
            continue;
        // An arc not entered yet reads its line and vertices; one moved
        // while the index waited enters under its envelope of before.
        const auto moved = before.empty() ? before.end() : before.find(arc);
        if (moved != before.end())
            rectOfEnvelope(moved->second, rect);
        else if (!entered || !rect.indexed)
            rectOfEnvelope(arc->getEnvelope(), rect);
        rect.indexed = true;
        indexed.push_back(arc);
        addToCentres(rect, taker);
    }
    centres.taken(taker);
    if (order != nullptr)
        *order = AlgorithmVectorT<TopoArc*>();
    packInCurveOrder(m_arcTree, indexed, centres);
    // The moves, as the step made them: out under the old envelope, in
    // under the new one.
    const bool suspended = m_arcIndexSuspended;
    m_arcIndexSuspended = false;
    for (const std::pair<TopoArc*, Envelope>& move : moves) {
        removeFromArcTree(move.first);
        addToTopoArcTree(move.first);
    }
    m_arcIndexSuspended = suspended;
}

void Topology::removeInvalidArcsAmong(const TopoSerialSet<TopoArc>& candidates, AlgorithmVectorT<TopoArc*>& output,
                                      bool deleteArcs)
{
    AlgorithmVectorT<TopoArc*> found;
    removeInvalidArc(candidates, found);
    std::unordered_set<const TopoArc*> seen;
    std::vector<TopoArc*> leaving;
    for (TopoArc* arc : found) {
        if (!seen.insert(arc).second)
            continue;
        leaving.push_back(arc);
        output.push_back(arc);
        removeFromArcTree(arc);
        removeArcFromNodeSpoke(arc);
    }
    eraseArcsFromList(leaving);
    if (!deleteArcs)
        return;
    for (TopoArc* arc : leaving)
        destroy(arc);
    output.clear();
}

} // namespace Algorithm
} // namespace Vel
