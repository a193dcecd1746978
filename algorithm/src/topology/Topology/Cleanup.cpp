// Vertex and node clean-up: redundant vertices (kStepRedundantVertices),
// node fitting (kStepNodeFitting), duplicate arcs (kStepDuplicateArcs) and
// pseudo nodes (kStepPseudoNodes).
//
// Runs over part of a topology (the incremental update hands over a few
// arcs or nodes) look for degenerate arcs among the arcs they touched only,
// the rest of the topology being valid already; runs over the whole
// topology scan all of it.

#include <Algorithm/topology/Topology.h>

#include "topology/EntityPrefetch.h"
#include "topology/TopoSerialBatch.h"
#include "topology/TopologyListSlots.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyPointerSet.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::LineString;
using Geometries::Point;

namespace {

// The fewest arcs of a duplicate pass whose joins hand the heap's free
// pages back.
const std::size_t kReleasedJoinedArcsAtLeast = 65536;

void destroy(TopoArc* arc)
{
    TopoArc::destroyArc(arc);
}

void resetPreparedEnvelope(LineString* line)
{
    if (line != nullptr && static_cast<const LineString*>(line)->getPreparedEnvelope() != nullptr)
        line->getPreparedEnvelope()->reset();
}

// Frees an arc's line, vertices and all, leaving it without one. A split
// makes each piece's line object and vertex block one after the other, so
// on the heap they leave one hole together, which the neighbours the same pass
// frees widen into room for the growing lines of its joins; the vertices
// alone would leave holes too small for any of them, between line objects
// still alive, and the joins would take fresh memory instead.
void releaseLine(TopoArc* arc)
{
    arc->setLineString(nullptr, true);
}

// Frees the lists of features an arc holds (memory of their own each).
void releaseFeatureLists(TopoArc* arc)
{
    arc->getCommonFIDs() = AlgorithmVectorT<int>();
    arc->getLinkFIDs() = AlgorithmVectorT<int>();
    arc->getSharedNameIDs() = AlgorithmVectorT<int>();
}

bool sameCoordinates(const Point& a, const Point& b)
{
    return a.getX() == b.getX() && a.getY() == b.getY();
}

// Two segments with the same two vertices, either way round: their
// envelopes are equal, which makes them duplicates by
// TopologyUtil::isDuplicateArc once their end nodes agree (the pieces of a
// shared boundary split at every vertex, nearly all duplicates of a
// polygon mosaic).
bool sameSegment(const TopoArc* a, const TopoArc* b)
{
    if (a->getPointsCount() != 2 || b->getPointsCount() != 2)
        return false;
    const Point& a0 = a->getPoint(0);
    const Point& a1 = a->getPoint(1);
    const Point& b0 = b->getPoint(0);
    const Point& b1 = b->getPoint(1);
    return (sameCoordinates(a0, b0) && sameCoordinates(a1, b1)) || (sameCoordinates(a0, b1) && sameCoordinates(a1, b0));
}

// What TopologyUtil::getDuplicateArcs finds, into a list kept from arc to
// arc. Most spokes of the start node end elsewhere: they are passed over
// here, without the full comparison.
void duplicatesAtStart(const TopoArc* arc, double tolerance, std::vector<TopoArc*>& duplicates)
{
    duplicates.clear();
    const TopoNode* start = arc->getStartNode();
    if (start == nullptr)
        return;
    const TopoNode* end = arc->getEndNode();
    for (TopoArc* spoke : start->getArcSpokes()) {
        if (spoke == arc || spoke == nullptr)
            continue;
        const TopoNode* a = spoke->getStartNode();
        const TopoNode* b = spoke->getEndNode();
        if ((a != start && a != end) || (b != start && b != end))
            continue;
        if (sameSegment(arc, spoke) || TopologyUtil::isDuplicateArc(arc, spoke, tolerance))
            duplicates.push_back(spoke);
    }
}

// (layer id, id) ascending, the list order among equal keys; null last.
// The keys are read once, not at every comparison, and runs of neighbours
// with one key (the pieces of one split arc lie side by side) are sorted as
// one entry: a run holds consecutive positions, so ordering runs of equal
// keys by their first position gives the list order inside the key.
void sortByLayerAndId(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>* unsorted)
{
    struct Run {
        bool null;
        int layerId;
        int id;
        std::size_t begin;
        std::size_t end;
        bool sameKey(bool n, int layer, int i) const { return null == n && (n || (layerId == layer && id == i)); }
        bool operator<(const Run& o) const
        {
            if (null != o.null)
                return o.null;
            if (layerId != o.layerId)
                return layerId < o.layerId;
            if (id != o.id)
                return id < o.id;
            return begin < o.begin;
        }
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const TopoArc* arc = arcs[i];
        const bool null = arc == nullptr;
        const int layer = null ? 0 : arc->getLayerID();
        const int id = null ? 0 : arc->getID();
        if (!runs.empty() && runs.back().sameKey(null, layer, id))
            runs.back().end = i + 1;
        else
            runs.push_back(Run{null, layer, id, i, i + 1});
    }
    if (std::is_sorted(runs.begin(), runs.end()))
        return;
    std::sort(runs.begin(), runs.end());
    AlgorithmVectorT<TopoArc*> sorted;
    sorted.reserve(arcs.size());
    for (const Run& run : runs)
        for (std::size_t i = run.begin; i < run.end; ++i)
            sorted.push_back(arcs[i]);
    if (unsorted != nullptr)
        *unsorted = std::move(arcs);
    arcs = std::move(sorted);
}

// The members of a set, read without comparing them: safe even when some of
// them have been deleted meanwhile.
template <class T>
std::unordered_set<const T*> addressesOf(const TopoSerialSet<T>& set)
{
    std::unordered_set<const T*> addresses;
    addresses.reserve(set.size());
    for (const T* item : set)
        addresses.insert(item);
    return addresses;
}

template <class T>
std::unordered_set<const T*> addressesOf(const TopoSerialBatch<T>& batch)
{
    std::unordered_set<const T*> addresses;
    addresses.reserve(batch.size());
    for (const T* item : batch.items())
        addresses.insert(item);
    return addresses;
}

// The arcs gathered (with repeats) in creation order, each once, less those
// of the batch: what a tree by serial holds after the batch's arcs were
// erased from it. Every arc must be alive: the serials and the batch's marks
// are read on the arcs. The serials are read once each, for the sort.
AlgorithmVectorT<TopoArc*> serialOrderedLeft(const AlgorithmVectorT<TopoArc*>& gathered,
                                             const TopoSerialBatch<TopoArc>& gone)
{
    std::vector<std::pair<std::uint64_t, TopoArc*> > keyed;
    keyed.reserve(gathered.size());
    for (TopoArc* arc : gathered)
        if (!gone.contains(arc))
            keyed.emplace_back(arc->getSerial(), arc);
    std::sort(keyed.begin(), keyed.end(),
              [](const std::pair<std::uint64_t, TopoArc*>& a, const std::pair<std::uint64_t, TopoArc*>& b) {
                  return a.first < b.first;
              });
    AlgorithmVectorT<TopoArc*> ordered;
    ordered.reserve(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        if (i == 0 || keyed[i].first != keyed[i - 1].first)
            ordered.push_back(keyed[i].second);
    return ordered;
}

void dropFromList(AlgorithmVectorT<TopoArc*>& list, const std::unordered_set<const TopoArc*>& drop)
{
    if (drop.empty())
        return;
    AlgorithmVectorT<TopoArc*> kept;
    kept.reserve(list.size());
    for (TopoArc* arc : list)
        if (drop.count(arc) == 0)
            kept.push_back(arc);
    if (kept.size() != list.size())
        list = std::move(kept);
}

// The kept vertices of a line after close-vertex removal with the squared
// tolerance; false when none goes.
bool keptVertices(const GeoVectorT<Point>& points, double squaredTolerance, std::vector<char>& marked,
                  GeoVectorT<Point>& kept)
{
    const std::size_t n = points.size();
    marked.assign(n, 0);
    bool any = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        if (!(Point::Distance(points[i], points[i + 1], false) <= squaredTolerance))
            continue;
        // On the last pair the one before the end goes, so the end stays.
        const std::size_t doomed = i + 2 == n ? n - 2 : i + 1;
        if (!marked[doomed]) {
            marked[doomed] = 1;
            any = true;
        }
    }
    std::size_t count = n;
    for (char m : marked)
        count -= m ? 1 : 0;
    // Exact repeats at either end of what is left.
    const std::size_t lastKept = n - 1;
    std::size_t beforeLast = n;
    for (std::size_t i = n - 1; i-- > 0;)
        if (!marked[i]) {
            beforeLast = i;
            break;
        }
    if (count > 2 && beforeLast < n && points[beforeLast] == points[lastKept]) {
        marked[beforeLast] = 1;
        --count;
        any = true;
    }
    std::size_t second = n;
    for (std::size_t i = 1; i < n; ++i)
        if (!marked[i]) {
            second = i;
            break;
        }
    if (count > 2 && second < n - 1 && points[second] == points[0]) {
        marked[second] = 1;
        any = true;
    }
    if (!any)
        return false;
    kept = GeoVectorT<Point>();
    kept.reserve(count);
    for (std::size_t i = 0; i < n; ++i)
        if (!marked[i])
            kept.push_back(points[i]);
    return true;
}

} // namespace

// ---- Redundant vertices ------------------------------------------------------------------

void Topology::dealRedundancyVertex()
{
    const ListEditPause pause(*this);
    dealRedundancyVertex(m_arcs);
}

void Topology::dealRedundancyVertex(const AlgorithmVectorT<TopoArc*>& arcs)
{
    // Vertices only: the lists are not read, and an empty slot is skipped.
    const double squaredTolerance = m_parameters.redundancyVertexTolerance * m_parameters.redundancyVertexTolerance;
    // An index still to be packed from the list (after a full intersection
    // run) is not packed for the moves: they wait for the packing (see
    // m_deferredArcMoves), and a rebuild from the list before anything
    // reads the index, as the duplicate step makes after removing many
    // arcs, spares the packing of the tree it replaces. Only over the
    // topology's own list, where no arc comes twice.
    const bool deferMoves = m_arcIndexPending && !m_arcIndexSuspended && m_deferredArcMoves.empty() && &arcs == &m_arcs;
    std::vector<char> marked;
    GeoVectorT<Point> kept;
    for (TopoArc* arc : arcs) {
        // The count first: asking a piece with its line at its nodes (two
        // points) for its line would make one.
        if (arc == nullptr || arc->getPointsCount() <= 2 || arc->getLineString() == nullptr)
            continue;
        LineString* line = arc->getLineString();
        if (!keptVertices(line->getPoints(), squaredTolerance, marked, kept))
            continue;
        // The arc leaves the index under its old envelope and comes back
        // under the new one.
        const bool indexed = arc->m_indexRect.indexed;
        const bool deferred = indexed && deferMoves;
        if (deferred)
            m_deferredArcMoves.emplace_back(arc, arc->getEnvelope());
        else if (indexed)
            removeFromArcTree(arc);
        line->getPoints() = std::move(kept);
        resetPreparedEnvelope(line);
        if (indexed && !deferred)
            addToTopoArcTree(arc);
    }
}

// ---- Node fitting --------------------------------------------------------------------------

void Topology::dealNodeFitting()
{
    const ListEditPause pause(*this);
    const AlgorithmVectorT<TopoNode*> nodes(m_nodes);
    AlgorithmVectorT<TopoArc*> arcs;
    dealNodeFitting(nodes, arcs, m_parameters.fuzzyTolerance, true);
}

void Topology::dealNodeFitting(const AlgorithmVectorT<TopoNode*>& nodes, AlgorithmVectorT<TopoArc*>& arcs,
                               double tolerance, bool deleteArcs, bool alone, std::vector<TopoArc*>* fittedSpokes)
{
    if (tolerance == 0.0 || getTopoArcsSize() == 0)
        return;
    const bool whole = nodes.size() == getTopoNodesSize();
    // A pass over as many nodes as the topology holds reads the whole
    // lists: it runs on closed-up lists, as outside a ListEditScope. A pass
    // round a few nodes keeps the scope's empty slots.
    if (whole && m_listEditDepth > 0) {
        const ListEditPause pause(*this);
        dealNodeFitting(nodes, arcs, tolerance, deleteArcs, alone, fittedSpokes);
        return;
    }
    writeLog("dealNodeFitting() begin:\n");
    auto spokesOfNodes = [](const AlgorithmVectorT<TopoNode*>& of, const TopoSerialSet<TopoNode>* skip) {
        TopoSerialSet<TopoArc> spokes;
        for (TopoNode* node : of)
            if (node != nullptr && (skip == nullptr || skip->count(node) == 0))
                for (TopoArc* arc : node->getArcSpokes())
                    if (arc != nullptr)
                        spokes.insert(arc);
        return spokes;
    };
    const std::size_t nodesBefore = getTopoNodesSize();
    if (whole)
        removeInvalidArc(arcs, deleteArcs);
    else
        removeInvalidArcsAmong(spokesOfNodes(nodes, nullptr), arcs, deleteArcs);
    // The check deletes the nodes that the arcs it removes leave without
    // spokes, and the caller's list may hold them: the rest of the pass
    // reads only the nodes still listed (the others become nulls in place,
    // so that the order of the rest stays).
    const bool nodesDeleted = getTopoNodesSize() != nodesBefore;
    AlgorithmVectorT<TopoNode*> stillListed;
    if (nodesDeleted) {
        std::unordered_set<const TopoNode*> listed;
        for (const TopoNode* node : m_nodes)
            if (node != nullptr)
                listed.insert(node);
        stillListed.reserve(nodes.size());
        for (TopoNode* node : nodes)
            stillListed.push_back(listed.count(node) != 0 ? node : nullptr);
    }
    const AlgorithmVectorT<TopoNode*>& live = nodesDeleted ? stillListed : nodes;

    const double distance = tolerance + m_parameters.intersectionEpsilon;
    const double squaredDistance = distance * distance;
    const bool distanceTest = (m_parameters.processType & kSwitchFitWithoutDistanceTest) == 0;
    const bool lengthTest = tolerance > m_parameters.fuzzyTolerance;

    ensureNodeIndex();
    // Nodes with a neighbour in reach, and those with two or more.
    TopoSerialSet<TopoNode> candidates;
    std::vector<std::pair<std::size_t, TopoNode*> > clusters;
    // Only the number of nodes in reach counts: one buffer takes every
    // search's hits instead of a list made and freed for each node.
    std::vector<TopoNode*> inReach;
    for (std::size_t i = 0; i < live.size(); ++i) {
        TopoNode* node = live[i];
        if (node == nullptr || alone)
            continue;
        prefetchNodeLookups(live, i, distance);
        nodesInSquare(node->getPoint(), distance, inReach);
        const std::size_t found = inReach.size();
        if (found >= 2)
            candidates.insert(node);
        if (found >= 3)
            clusters.emplace_back(found, node);
    }
    // The node with the most neighbours first: it keeps its place and the
    // others move onto it. Equal counts keep the order of the node list.
    std::stable_sort(clusters.begin(), clusters.end(),
                     [](const std::pair<std::size_t, TopoNode*>& a, const std::pair<std::size_t, TopoNode*>& b) {
                         return a.first > b.first;
                     });

    TopoSerialSet<TopoNode> nodesToDelete;
    TopoSerialSet<TopoArc> arcsToDelete;
    bool longer = false;
    for (const auto& cluster : clusters)
        processNodeFitting(cluster.second, nodesToDelete, arcsToDelete, longer, lengthTest, distanceTest, distance,
                           tolerance, squaredDistance);
    for (TopoNode* node : candidates)
        if (nodesToDelete.count(node) == 0)
            processNodeFitting(node, nodesToDelete, arcsToDelete, longer, lengthTest, distanceTest, distance,
                               tolerance, squaredDistance);

    // The arcs to check afterwards, taken while every listed node is alive.
    TopoSerialSet<TopoArc> touched;
    const bool handSpokes = fittedSpokes != nullptr && !nodesToDelete.empty();
    if (!whole || handSpokes) {
        touched = spokesOfNodes(live, &nodesToDelete);
        for (TopoArc* arc : arcsToDelete)
            touched.erase(arc);
    }
    removeNeedDeleteNode(nodesToDelete, m_nodes, true);

    if (!arcsToDelete.empty()) {
        if (m_topoBuilded)
            for (TopoArc* arc : arcsToDelete)
                maintainArcTopologyAfterRemoveArc(arc);
        AlgorithmVectorT<TopoArc*> collapsed;
        for (TopoArc* arc : arcsToDelete)
            collapsed.push_back(arc);
        if (!deleteArcs)
            arcs.insert(arcs.end(), collapsed.cbegin(), collapsed.cend());
        remove_delete_Arc(collapsed, true, deleteArcs);
        if (m_topoBuilded) {
            // The collapsed arcs handed back still name the faces they left,
            // and a face that kept one arc of two is deleted here: the caller
            // would follow that name when it deletes the arcs.
            TopologyPointerSet<NetPolygon> named(2 * collapsed.size());
            if (!deleteArcs)
                for (const TopoArc* arc : collapsed)
                    for (NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()})
                        if (side != nullptr)
                            named.insert(side);
            removeInvalidPolygons();
            if (!named.empty()) {
                TopologyPointerSet<NetPolygon> alive(named.size());
                for (const NetPolygon* face : m_netPolygons)
                    if (named.contains(face))
                        alive.insert(face);
                for (TopoArc* arc : collapsed) {
                    if (named.contains(arc->getLeftPolygon()) && !alive.contains(arc->getLeftPolygon()))
                        arc->setLeftPolygon(nullptr);
                    if (named.contains(arc->getRightPolygon()) && !alive.contains(arc->getRightPolygon()))
                        arc->setRightPolygon(nullptr);
                }
            }
        }
    }

    const std::size_t handedBefore = arcs.size();
    if (whole)
        removeInvalidArc(arcs, deleteArcs);
    else
        removeInvalidArcsAmong(touched, arcs, deleteArcs);
    if (handSpokes) {
        // The arcs the last check took out are no spokes any more (and with
        // deleteArcs no arcs at all).
        const std::unordered_set<const TopoArc*> invalid(arcs.cbegin() + static_cast<std::ptrdiff_t>(handedBefore),
                                                         arcs.cend());
        for (TopoArc* arc : touched)
            if (invalid.count(arc) == 0)
                fittedSpokes->push_back(arc);
    }
    writeLog("dealNodeFitting() end:\n");
}

void Topology::processNodeFitting(TopoNode* node, TopoSerialSet<TopoNode>& nodesToDelete,
                                  TopoSerialSet<TopoArc>& arcsToDelete, bool& longer, bool lengthTest,
                                  bool distanceTest, double searchDistance, double tolerance,
                                  double squaredSearchDistance)
{
    if (node == nullptr || nodesToDelete.count(node) != 0)
        return;
    const Point& p = node->getPoint();
    std::vector<TopoNode*> found;
    nodesInSquare(p, searchDistance, found);
    if (found.size() < 2)
        return;
    for (TopoNode* merged : found) {
        if (merged == nullptr || merged == node)
            continue;
        if (distanceTest && !Point::Equal2(merged->getPoint(), p, squaredSearchDistance))
            continue;
        const AlgorithmVectorT<TopoArc*> spokes(merged->getArcSpokes());
        for (TopoArc* arc : spokes) {
            if (arc == nullptr)
                continue;
            if (lengthTest)
                longer = arc->getLineString()->isLonger(tolerance);
            removeFromArcTree(arc);
            if (arc->getStartNode() == merged && arc->getEndNode() == merged)
                TopologyUtil::setStartEndNode(arc, node);
            else if (arc->getStartNode() == merged)
                arc->setStartNode(node);
            else if (arc->getEndNode() == merged)
                arc->setEndNode(node);
            resetPreparedEnvelope(arc->getLineString());
            addToTopoArcTree(arc);

            const AlgorithmVectorT<TopoArc*>& own = node->getArcSpokes();
            if (std::find(own.begin(), own.end(), arc) == own.end())
                node->addArcSpoke(arc);

            const bool loop = arc->getStartNode() == arc->getEndNode();
            const std::size_t points = arc->getPointsCount();
            const bool collapsed = lengthTest ? (!longer && loop) : (points < 2 || (points == 2 && loop));
            if (collapsed)
                arcsToDelete.insert(arc);
        }
        removeFromTopoNodeTree(merged);
        nodesToDelete.insert(merged);
    }
}

// ---- Duplicate arcs --------------------------------------------------------------------------

void Topology::mergeHeldCopies(const std::vector<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& removedArcs,
                               AlgorithmVectorT<TopoArc*>& invalidArcs)
{
    const double tolerance = duplicateArcsTolerance();
    AlgorithmVectorT<TopoArc*> paired;
    std::vector<TopoArc*> duplicates;
    for (TopoArc* arc : arcs) {
        if (!arc->m_indexRect.indexed)
            continue;
        duplicatesAtStart(arc, tolerance, duplicates);
        if (!duplicates.empty())
            paired.push_back(arc);
    }
    if (!paired.empty())
        dealDuplicateArcs(paired, removedArcs, invalidArcs, false, true);
}

void Topology::dealDuplicateArcs()
{
    const ListEditPause pause(*this);
    AlgorithmVectorT<TopoArc*> removedArcs;
    AlgorithmVectorT<TopoArc*> invalidArcs;
    dealDuplicateArcs(m_arcs, removedArcs, invalidArcs, true, false);
}

void Topology::dealDuplicateArcs(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& removedArcs,
                                 AlgorithmVectorT<TopoArc*>& invalidArcs, bool deleteArcs, bool aggregate)
{
    const bool whole = arcs.size() == getTopoArcsSize();
    // As for node fitting: only a pass over the whole list closes it up.
    if ((whole || &arcs == &m_arcs) && m_listEditDepth > 0) {
        const ListEditPause pause(*this);
        dealDuplicateArcs(arcs, removedArcs, invalidArcs, deleteArcs, aggregate);
        return;
    }
    writeLog("dealDuplicateArcs() begin:\n");
    if (arcs.empty())
        return;
    // An arc index left pending by a full intersection run is packed in the
    // list order of that moment, which the sort changes.
    AlgorithmVectorT<TopoArc*> unsorted;
    const bool keepOrder = m_arcIndexPending && &arcs == &m_arcs;
    sortByLayerAndId(arcs, keepOrder ? &unsorted : nullptr);
    if (keepOrder && !unsorted.empty())
        m_pendingArcOrder = &unsorted;

    // A pass that merged something may have made new duplicates by joining
    // arcs at pseudo nodes; each pass removes at least one arc.
    while (true) {
        TopoSerialBatch<TopoNode> nodesToDelete;
        TopoSerialBatch<TopoArc> arcsToDelete;
        if (whole) {
            // A mosaic's pieces are nearly all duplicates or joined away.
            arcsToDelete.reserve(arcs.size());
            nodesToDelete.reserve(getTopoNodesSize());
        }
        if (!dealDuplicateArcs(arcs, removedArcs, invalidArcs, nodesToDelete, arcsToDelete, deleteArcs, aggregate))
            break;
        if (aggregate)
            TopologyUtil::aggregateOperate(arcs, removedArcs, 2);
    }

    if (whole) {
        removeInvalidArc(invalidArcs, deleteArcs);
    } else {
        TopoSerialSet<TopoArc> touched;
        for (TopoArc* arc : arcs)
            if (arc != nullptr)
                touched.insert(arc);
        removeInvalidArcsAmong(touched, invalidArcs, deleteArcs);
    }
    // Nothing needed the index: it is packed now, while the old order lives.
    if (m_pendingArcOrder != nullptr) {
        ensureArcIndex();
        m_pendingArcOrder = nullptr;
    }
    writeLog("dealDuplicateArcs() end:\n");
}

void Topology::takeOverInnerSides(TopoArc* kept, const TopoArc* duplicate)
{
    // A duplicate with one face on both sides (a dead end or a bridge in
    // it) is in none of that face's lists, so the face upkeep of the merge
    // has nothing to replace; a kept arc not yet placed (one being
    // inserted) takes that face on both sides from it.
    NetPolygon* face = duplicate->getLeftPolygon();
    if (face == nullptr || face != duplicate->getRightPolygon() || kept->getLeftPolygon() != nullptr ||
        kept->getRightPolygon() != nullptr)
        return;
    kept->setLeftPolygon(face);
    kept->setRightPolygon(face);
}

double Topology::duplicateArcsTolerance() const
{
    return m_parameters.duplicateArcTolerance != 0.0 ? m_parameters.duplicateArcTolerance
                                                     : m_parameters.fuzzyTolerance;
}

bool Topology::dealDuplicateArcs(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& removedArcs,
                                 AlgorithmVectorT<TopoArc*>& invalidArcs, TopoSerialBatch<TopoNode>& nodesToDelete,
                                 TopoSerialBatch<TopoArc>& arcsToDelete, bool deleteArcs, bool aggregate)
{
    const double tolerance = duplicateArcsTolerance();
    const bool whole = arcs.size() == getTopoArcsSize();
    // The duplicates a full run's split merged already (see
    // splitArcsOfRun) count as found by this pass, the first over the
    // whole list after that run.
    std::size_t mergedInSplit = 0;
    if (whole && &arcs == &m_arcs)
        std::swap(mergedInSplit, m_splitMergedDuplicates);
    bool found = mergedInSplit != 0;
    // Nothing below reads the arc index before the pseudo-node pass, so the
    // duplicates leave it after the loop: one by one when they are few, or,
    // in a pass over the topology's own list (which holds no arc that must
    // stay out of the index), by rebuilding it when they are many (every
    // shared boundary of a polygon layer, say).
    std::vector<TopoArc*> unindexed;
    if (whole)
        unindexed.reserve(arcs.size() / 2);
    std::vector<TopoArc*> duplicates;
    const bool fetchAhead = EntityPrefetch::fetchesAhead(m_arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (fetchAhead)
            EntityPrefetch::startSpokesAhead(arcs, i);
        TopoArc* arc = arcs[i];
        if (arc == nullptr)
            continue;
        writeLogArc(arc);
        if (arcsToDelete.count(arc) != 0)
            continue;
        duplicatesAtStart(arc, tolerance, duplicates);
        for (TopoArc* duplicate : duplicates) {
            takeOverDuplicate(arc, duplicate);
            if (m_topoBuilded && !maintainArcTopologyAfterReplaceArc(duplicate, arc))
                takeOverInnerSides(arc, duplicate);
            unindexed.push_back(duplicate);
            removeArcFromNodeSpoke(duplicate);
            // The kept arc may have joined the spokes last (an arc being
            // inserted): in a built topology the face walks need them in
            // angle order, as a full build leaves them.
            if (m_topoBuilded)
                TopologyUtil::sortNodeArcSpokesByAngle(arc);
            arcsToDelete.insert(duplicate);
            if (!deleteArcs)
                removedArcs.push_back(duplicate);
            found = true;
        }
    }
    if (!found)
        return false;
    // Counted as if the duplicates merged in the split, and the pieces it
    // joined, were still listed.
    const std::size_t joinedInSplit = whole && &arcs == &m_arcs ? m_splitJoinedArcs : 0;
    const bool rebuildIndex = &arcs == &m_arcs && unindexed.size() + mergedInSplit >
                                                      (m_arcs.size() + mergedInSplit + joinedInSplit) / 8;
    for (TopoArc* duplicate : unindexed) {
        if (rebuildIndex)
            duplicate->m_indexRect.indexed = false;
        else
            removeFromArcTree(duplicate);
        // As for the arcs the pseudo-node pass absorbs: a duplicate deleted
        // at the end of that pass is never read again (it has left its nodes
        // and the index), and its line goes back to the heap now rather
        // than stay beside every join the pass makes.
        if (deleteArcs)
            releaseLine(duplicate);
    }
    std::vector<TopoArc*>().swap(unindexed);
    if (aggregate)
        dropFromList(arcs, addressesOf(arcsToDelete));

    if (m_parameters.mainIDNormalize) {
        for (TopoArc* arc : arcs) {
            if (arc == nullptr || (!aggregate && arcsToDelete.count(arc) != 0))
                continue;
            arc->unionCommonFIDs(nullptr, true);
            arc->unionNameIDs(nullptr, true);
        }
    }

    // A whole pass reads the topology's own node list, as the pseudo-node
    // step does: the joins leave the list as it is until the pass ends.
    AlgorithmVectorT<TopoNode*> someNodes;
    if (whole) {
        closeUpLists();
    } else {
        const std::vector<TopoArc*>& removed = arcsToDelete.ordered();
        someNodes = TopologyUtil::getNodesFromArcs(removed);
    }
    const AlgorithmVectorT<TopoNode*>& nodes = whole ? m_nodes : someNodes;
    // Arcs that now meet alone at a node are joined when they come from the
    // same features.
    const unsigned char style = m_parameters.linkArcStyle;
    m_parameters.linkArcStyle = static_cast<unsigned char>(style | 0x8);
    // The pass below reads no arc index; when the index is rebuilt after it,
    // the arcs it joins need not leave and re-enter the full tree one by
    // one: they work on an empty one, and the rebuild makes the same tree
    // either way (it depends on the arc list only).
    if (rebuildIndex) {
        // So many duplicates leave most nodes to be joined: the nodes leave
        // an index that is packed when next searched.
        if (whole)
            deferNodeIndex();
        m_arcTree.removeAll();
        m_arcIndexPending = false;
        m_deferredArcMoves.clear();
        if (m_pendingArcOrder != nullptr)
            *m_pendingArcOrder = AlgorithmVectorT<TopoArc*>();
        m_pendingArcOrder = nullptr;
        m_arcIndexSuspended = true;
    }
    AlgorithmVectorT<TopoArc*> keptArcs;
    const std::size_t invalidBefore = invalidArcs.size();
    dealPsudoNode(nodes, removedArcs, keptArcs, invalidArcs, nodesToDelete, arcsToDelete, deleteArcs);
    m_parameters.linkArcStyle = style;
    // The joins let go of the lines of the arcs they absorbed: a large
    // pass hands their pages back before the index is rebuilt beside the
    // arcs.
    if (whole && rebuildIndex && arcs.size() >= kReleasedJoinedArcsAtLeast)
        releaseFreeHeapPages();
    // The duplicates have left the arc list now.
    if (rebuildIndex) {
        m_arcIndexSuspended = false;
        rebuildArcIndex();
    }

    // A list other than the topology's own must not keep arcs that left the
    // topology (deleted ones least of all).
    if (&arcs != &m_arcs) {
        std::unordered_set<const TopoArc*> gone = addressesOf(arcsToDelete);
        for (std::size_t i = invalidBefore; i < invalidArcs.size(); ++i)
            gone.insert(invalidArcs[i]);
        dropFromList(arcs, gone);
    }
    return true;
}

// ---- Pseudo nodes ------------------------------------------------------------------------------

void Topology::dealPsudoNode()
{
    const ListEditPause pause(*this);
    AlgorithmVectorT<TopoArc*> removedAndKept;
    AlgorithmVectorT<TopoArc*> invalidArcs;
    dealPsudoNode(m_nodes, removedAndKept, removedAndKept, invalidArcs, true);
}

void Topology::dealPsudoNode(const AlgorithmVectorT<TopoNode*>& nodes, AlgorithmVectorT<TopoArc*>& removedArcs,
                             AlgorithmVectorT<TopoArc*>& keptArcs, AlgorithmVectorT<TopoArc*>& invalidArcs,
                             bool deleteArcs)
{
    writeLog("dealPsudoNode() begin:\n");
    TopoSerialBatch<TopoNode> nodesToDelete;
    TopoSerialBatch<TopoArc> arcsToDelete;
    dealPsudoNode(nodes, removedArcs, keptArcs, invalidArcs, nodesToDelete, arcsToDelete, deleteArcs);
    writeLog("dealPsudoNode() end:\n");
}

void Topology::dealPsudoNode(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoArc*>& invalidArcs,
                             TopoUpdateInfo& info, bool deleteArcs)
{
    if (arcs.empty())
        return;
    const AlgorithmVectorT<TopoNode*> nodes = TopologyUtil::getNodesFromArcs(arcs);
    dealPsudoNode(nodes, *info.removedArcs, *info.changedArcs, invalidArcs, false);
    AlgorithmVectorT<TopoArc*> given(arcs);
    TopologyUtil::aggregateOperate(given, *info.removedArcs, *info.addedArcs, 2);
    TopologyUtil::removeDuplicate(*info.removedArcs, invalidArcs);
    TopologyUtil::removeDuplicate(*info.addedArcs, invalidArcs);
    TopologyUtil::removeDuplicate(*info.changedArcs, *info.removedArcs);
    arcs = *info.addedArcs;
    if (!deleteArcs)
        return;
    // Deleted here, so neither list may keep them: post-processing the
    // record would delete them a second time.
    std::unordered_set<const TopoArc*> seen;
    std::vector<TopoArc*> doomed;
    for (const AlgorithmVectorT<TopoArc*>* list : {&invalidArcs, info.removedArcs})
        for (TopoArc* arc : *list)
            if (arc != nullptr && seen.insert(arc).second)
                doomed.push_back(arc);
    for (TopoArc* arc : doomed)
        removeFromArcTree(arc);
    eraseArcsFromList(doomed);
    for (TopoArc* arc : doomed)
        destroy(arc);
    invalidArcs.clear();
    info.removedArcs->clear();
}

void Topology::dealPsudoNode(const AlgorithmVectorT<TopoNode*>& nodes, AlgorithmVectorT<TopoArc*>& removedArcs,
                             AlgorithmVectorT<TopoArc*>& keptArcs, AlgorithmVectorT<TopoArc*>& invalidArcs,
                             TopoSerialBatch<TopoNode>& nodesToDelete, TopoSerialBatch<TopoArc>& arcsToDelete,
                             bool deleteArcs)
{
    // A pass over as many nodes as the topology holds reads the whole arc
    // list: it runs on closed-up lists, as outside a ListEditScope.
    if (m_listEditDepth > 0 && nodes.size() == getTopoNodesSize()) {
        const ListEditPause pause(*this);
        dealPsudoNode(nodes, removedArcs, keptArcs, invalidArcs, nodesToDelete, arcsToDelete, deleteArcs);
        return;
    }
    const bool whole = nodes.size() == getTopoNodesSize();
    // The arcs at the nodes, checked for arcs left invalid when a join was
    // made, from the last created: gathered with repeats and put in serial
    // order once, then, as a tree by serial would hold them (serials are
    // never shared, so the order is the tree's).
    const bool tree = m_pseudoNodeJoinArcTree;
    TopoSerialSet<TopoArc> touchedTree;
    AlgorithmVectorT<TopoArc*> touched;
    auto touch = [&](TopoArc* arc) {
        if (tree)
            touchedTree.insert(arc);
        else
            touched.push_back(arc);
    };
    if (!whole)
        for (const TopoNode* node : nodes)
            if (node != nullptr)
                for (TopoArc* arc : node->getArcSpokes())
                    if (arc != nullptr)
                        touch(arc);

    // Backwards, with every deletion deferred to the end of the pass. The
    // spoke moves of the joins a split made early are made where the pass
    // would have made those joins.
    const bool linesFreedBefore = m_absorbedLinesFreed;
    m_absorbedLinesFreed = deleteArcs;
    const bool splitMoves = whole && &nodes == &m_nodes && m_splitJoinMovesMade < m_splitJoinMoves.size();
    const bool fetchAhead = EntityPrefetch::fetchesAhead(m_arcs.size());
    for (std::size_t i = nodes.size(); i-- > 0;) {
        if (fetchAhead)
            EntityPrefetch::joinedNodesBehind(nodes, i);
        TopoNode* node = nodes[i];
        if (splitMoves && node != nullptr)
            moveSplitJoinSpokes(node->getSerial());
        // Only a node with two spokes can be a pseudo node: the set is
        // asked about those alone.
        if (node == nullptr || node->getArcSpokeSize() != 2 || nodesToDelete.count(node) != 0 || !isPsudoNode(node))
            continue;
        TopoArc* kept = node->getSpoke(0);
        TopoArc* absorbed = node->getSpoke(1);
        if (linkArcs(kept, absorbed, node) == nullptr)
            continue;
        removeFromTopoNodeTree(node);
        if (m_parameters.memoryLinkFIDs) {
            kept->unionLinkFIDs(absorbed, m_parameters.mainIDNormalize);
            kept->unionNameIDs(absorbed, m_parameters.mainIDNormalize);
            TopologyUtil::normalizeArcAttribute(kept, absorbed);
        }
        nodesToDelete.insert(node);
        writeLogArc(absorbed, "\tneedDeleteArc");
        removeFromArcTree(absorbed);
        removeArcFromNodeSpoke(absorbed);
        arcsToDelete.insert(absorbed);
        // An arc deleted at the end of the pass is never read again: its
        // line (a copy of whose vertices the kept arc now holds) goes back
        // to the heap at once, so that the joins that follow reuse that
        // memory instead of piling up every intermediate line of a long
        // chain.
        if (deleteArcs) {
            releaseLine(absorbed);
            // So do its lists of features (what the kept arc takes of them
            // it took above) and the spoke list of the node, which the pass
            // passes over from now on (it has no two spokes left) and
            // deletes at its end: a mosaic's pass joins millions of pieces,
            // and the lines of the arcs that stay grow meanwhile.
            releaseFeatureLists(absorbed);
            node->m_arcSpokes = AlgorithmVectorT<TopoArc*>();
        }
        // A whole pass checks every arc afterwards and needs no list.
        if (!whole)
            touch(kept);
        if (!deleteArcs) {
            removedArcs.push_back(absorbed);
            keptArcs.push_back(kept);
        }
    }
    m_absorbedLinesFreed = linesFreedBefore;
    if (splitMoves)
        moveSplitJoinSpokes(0);

    if (!arcsToDelete.empty()) {
        // Read in place: the batch changes no more, and the list is left
        // before any of its arcs is deleted.
        const std::vector<TopoArc*>& absorbed = arcsToDelete.ordered();
        // Chosen while every arc is alive: the arcs to delete may go below.
        if (!whole && tree)
            for (TopoArc* arc : absorbed)
                touchedTree.erase(arc);
        if (!whole && !tree)
            touched = serialOrderedLeft(touched, arcsToDelete);
        eraseArcsFromList(arcsToDelete);
        if (deleteArcs)
            for (TopoArc* arc : absorbed)
                destroy(arc);
        AlgorithmVectorT<TopoArc*> invalid;
        if (whole)
            removeInvalidArc(m_arcs, invalid);
        else if (tree)
            removeInvalidArc(touchedTree, invalid);
        else
            removeInvalidArc(touched, invalid);
        std::unordered_set<const TopoArc*> seen;
        std::vector<TopoArc*> leaving;
        for (TopoArc* arc : invalid) {
            if (!seen.insert(arc).second)
                continue;
            leaving.push_back(arc);
            removeFromArcTree(arc);
            removeArcFromNodeSpoke(arc);
            // A deleted arc is not handed back.
            if (!deleteArcs)
                invalidArcs.push_back(arc);
        }
        eraseArcsFromList(leaving);
        if (deleteArcs)
            for (TopoArc* arc : leaving)
                destroy(arc);
    }
    if (!nodesToDelete.empty())
        removeDeletedNodes(nodesToDelete);
}

} // namespace Algorithm
} // namespace Vel
