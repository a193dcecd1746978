// Face building: net polygons and island polygons traced from the linked
// arcs by walking round each face with the turning rule of the spoke order,
// and the services that the incremental update reuses.

#include <Algorithm/topology/Topology.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyPointerSet.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "locate/PreparedRing.h"
#include "topology/EntityPrefetch.h"
#include "topology/SmallStableSort.h"
#include "topology/Topology/RingCache.h"
#include "topology/Topology/WalkBridges.h"
#include "topology/TopologyListSlots.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;

namespace {

bool isDone(const TopoArc* arc)
{
    return arc->getSearchFlag() == SearchFlag_BothDone || arc->getSearchFlag() == SearchFlag_Pending;
}

bool isClosed(const TopoArc* arc)
{
    return arc->getStartNode() == arc->getEndNode();
}

TopoNode* otherEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// Turns a ring that Topology::searchPolygon walked from the start arc's
// node `from` into the one it walks from the arc's other end, when that
// walk is the same ring backwards: the start arc, then the others in
// reverse order. It is when, at every node of the way back, the turn the
// walk takes (TopologyUtil::getNextSearchArc) is the arc the ring came in
// by, which holds where each node has only those two arcs open (a plain
// ring of the walkable arcs, the usual face). The nodes of a walked ring
// are distinct, so the way back meets none twice and reaches `from` with
// its last arc only. False, with the ring unchanged, where any turn differs:
// the walk itself must then be made.
bool reverseWalkedRing(std::vector<TopoArc*>& ring, const TopoNode* from)
{
    const std::size_t n = ring.size();
    if (n < 2)
        return false;
    const TopoArc* incoming = ring[0];
    const TopoNode* current = otherEnd(incoming, from);
    for (std::size_t i = n - 1; i >= 1; --i) {
        const TopoArc* expected = ring[i];
        if (TopologyUtil::getNextSearchArc(current, incoming) != expected || expected == incoming ||
            (expected->getStartNode() == current && expected->getEndNode() == current))
            return false;
        const TopoNode* far = otherEnd(expected, current);
        if (far == nullptr || (far == from) != (i == 1))
            return false;
        incoming = expected;
        current = far;
    }
    std::reverse(ring.begin() + 1, ring.end());
    return true;
}

// The steps a ring walk takes down the spoke `arc` to `far` and back,
// when all it can meet there is a stub: 0 when the walk could go further
// (the far end has a spoke to a node of more than one spoke). The far end
// is neither the walk's goal nor on its stack (the caller has looked), so
// the walk comes back along `arc` having closed nothing, and
// turns there as from any spoke it came back by. Counted as the walk
// counts them, so that a walk gives up at its cap where it gave up before:
// one step there, one at each spoke it walks at the far end (down a stub
// and back two, past a closed arc or an arc without a far node one) and
// one back. The far end's flags are read as the walk reads them, once the
// walk's opener has been told of the node (`open`); a stub's only spoke is
// the arc that leads to it, already decided where the walk came from, so
// the opener need not hear of a stub.
template <class Open>
std::size_t deadEndSteps(const TopoArc* arc, TopoNode* far, const Open& open)
{
    if (far->getArcSpokeSize() == 1)
        return 2;
    for (const TopoArc* spoke : far->getArcSpokes()) {
        if (spoke == arc || spoke == nullptr)
            continue;
        const TopoNode* beyond = otherEnd(spoke, far);
        if (beyond != nullptr && beyond != far && beyond->getArcSpokeSize() != 1)
            return 0;
    }
    open(far);
    std::size_t steps = 2;
    for (const TopoArc* spoke : far->getArcSpokes()) {
        if (spoke == arc || spoke == nullptr || isDone(spoke))
            continue;
        const TopoNode* beyond = otherEnd(spoke, far);
        steps += beyond == nullptr || beyond == far ? 1 : 2;
    }
    return steps;
}

} // namespace

// The working list of one face build: the arcs not yet finished, in list
// order, as a linked list so that finishing an arc costs O(1), with the arcs
// that have one side done kept in list order for the start-arc choice. The
// one-side-done arcs are a flag per position and a min-heap of positions
// whose entries are dropped lazily once their flag is down (a position
// raised again is pushed again), so the first of them is the heap's top. An
// arc's position is read from a table by the arc's list slot when the arcs'
// slots are distinct and small (as the topology numbers them), and found
// by binary search in the (arc, position) pairs otherwise; an arc listed
// twice answers with its first position.
class Topology::BuildQueue {
public:
    // tops, when not empty, holds the maximum y of each arc (as the sort by
    // envelope found it): the arcs are then not read again for it. The
    // queue takes over the list of arcs.
    BuildQueue(std::vector<TopoArc*>&& list, std::vector<double>&& tops)
        : m_order(std::move(list)), m_next(m_order.size()), m_prev(m_order.size()), m_alive(m_order.size(), 1),
          m_top(std::move(tops)), m_sided(m_order.size(), 0), m_head(m_order.empty() ? -1 : 0)
    {
        const std::vector<TopoArc*>& arcs = m_order;
        const int n = static_cast<int>(arcs.size());
        // Room for every position raised once, so that the heap does not
        // grow push by push.
        std::vector<int> heapRoom;
        heapRoom.reserve(arcs.size());
        m_sidedHeap = std::priority_queue<int, std::vector<int>, std::greater<int> >(std::greater<int>(),
                                                                                   std::move(heapRoom));
        const bool topsKnown = m_top.size() == arcs.size();
        if (!topsKnown)
            m_top.assign(arcs.size(), 0.0);
        // The list slots are read in the same pass as the flags.
        std::vector<std::uint32_t> slots(arcs.size());
        for (int i = 0; i < n; ++i) {
            m_next[i] = i + 1 < n ? i + 1 : -1;
            m_prev[i] = i - 1;
            if (!topsKnown)
                m_top[i] = arcs[i]->getEnvelope().getMaxY();
            slots[i] = static_cast<std::uint32_t>(static_cast<std::size_t>(arcs[i]->m_listSlot));
            refresh(i);
        }
        if (!indexBySlot(slots)) {
            m_position.reserve(arcs.size());
            for (int i = 0; i < n; ++i)
                m_position.emplace_back(arcs[i], i);
            std::sort(m_position.begin(), m_position.end(), PositionLess());
            m_positionSamples.reserve(m_position.size() / kPositionSampleStep);
            for (std::size_t i = kPositionSampleStep; i < m_position.size(); i += kPositionSampleStep)
                m_positionSamples.push_back(m_position[i].first);
        }
        // Tops that never rise along the list put each row (the arcs of one
        // top) in one run of positions.
        m_topsSorted = true;
        for (int i = 1; i < n && m_topsSorted; ++i)
            m_topsSorted = m_top[i] <= m_top[i - 1];
    }

    int head() const { return m_head; }
    int next(int position) const { return m_next[position]; }
    TopoArc* arc(int position) const { return m_order[position]; }
    double top(int position) const { return m_top[position]; }
    // The first arc in list order with one side done, or -1.
    int firstSided()
    {
        while (!m_sidedHeap.empty() && m_sided[m_sidedHeap.top()] == 0)
            m_sidedHeap.pop();
        return m_sidedHeap.empty() ? -1 : m_sidedHeap.top();
    }

    bool isAlive(int position) const { return position >= 0 && m_alive[position] != 0; }

    // The pairs are ordered by address and the rings ask in the plane's
    // order: every kPositionSampleStep-th pair's arc, in a table small
    // enough to stay in the cache, picks the run of pairs that holds the
    // arc's first entry, and the binary search ends inside that run instead
    // of missing the cache at each of its steps over the whole table.
    int positionOf(const TopoArc* arc) const
    {
        if (m_bySlotExact) {
            // Every listed arc sits at its own slot: an arc found elsewhere
            // is not in the list.
            const std::size_t slot = arc->m_listSlot;
            if (slot >= m_bySlot.size())
                return -1;
            const int position = m_bySlot[slot];
            return position >= 0 && m_order[static_cast<std::size_t>(position)] == arc ? position : -1;
        }
        const std::size_t before = static_cast<std::size_t>(
            std::lower_bound(m_positionSamples.begin(), m_positionSamples.end(), arc, std::less<const TopoArc*>()) -
            m_positionSamples.begin());
        // The samples below the arc's first entry are the ones before it:
        // that entry lies after the last of them, up to the next sample.
        const std::size_t from = before * kPositionSampleStep;
        const std::size_t to = std::min(m_position.size(), (before + 1) * kPositionSampleStep + 1);
        const auto end = m_position.begin() + static_cast<std::ptrdiff_t>(to);
        auto found =
            std::lower_bound(m_position.begin() + static_cast<std::ptrdiff_t>(from), end, Entry(arc, -1), PositionLess());
        return found == end || found->first != arc ? -1 : found->second;
    }

    // Takes the arc out of the list.
    void finish(int position)
    {
        if (position < 0 || !m_alive[position])
            return;
        m_alive[position] = 0;
        m_sided[position] = 0;
        if (m_prev[position] >= 0)
            m_next[m_prev[position]] = m_next[position];
        else
            m_head = m_next[position];
        if (m_next[position] >= 0)
            m_prev[m_next[position]] = m_prev[position];
    }

    // Records a change of the arc's search flag.
    void refresh(int position)
    {
        if (position < 0 || !m_alive[position])
            return;
        const SearchFlag flag = m_order[position]->getSearchFlag();
        if (flag == SearchFlag_RightDone || flag == SearchFlag_LeftDone) {
            if (m_sided[position] == 0) {
                m_sided[position] = 1;
                m_sidedHeap.push(position);
            }
        } else {
            m_sided[position] = 0;
        }
    }

    // The start-arc choice among the arcs sharing the top of the arc at the
    // position, which must be the first arc in list order whose flag is
    // none, answered from what is kept of its row: the same answer as the
    // scan of the row, without a scan per call (on a raster mosaic the row
    // is long and is asked for once per piece on it). Between calls arcs
    // only leave the open set (alive with no side done), so the row's
    // arcs with both ends below the top and the ones after the position
    // are walked by cursors that only move on, and its top-line nodes sit
    // in a heap whose entries drop out once their arc leaves the set.
    // A second heap in the opposite order tells when one node is left on
    // the top line, where closed arcs decide. False when the row cannot be
    // answered so (unsorted tops, a coordinate that is not a number).
    bool topmostInRow(int position, TopoArc*& chosen)
    {
        if (!m_topsSorted)
            return false;
        if (position < m_rowBegin || position >= m_rowEnd)
            keepRow(position);
        if (!m_rowFast)
            return false;
        while (m_rowBelowAt < m_rowBelow.size() && !isOpen(m_rowBelow[m_rowBelowAt]))
            ++m_rowBelowAt;
        if (m_rowBelowAt < m_rowBelow.size()) {
            chosen = m_order[m_rowBelow[m_rowBelowAt]];
            return true;
        }
        int q = std::max(m_rowNextAt, position + 1);
        while (q < m_rowEnd && !isOpen(q))
            ++q;
        m_rowNextAt = q;
        if (q >= m_rowEnd) {
            chosen = m_order[position];
            return true;
        }
        prune(m_rowNodes, TopNodeAfter());
        if (m_rowNodes.empty()) {
            chosen = nullptr;
            return true;
        }
        TopoNode* rightmost = m_rowNodes.front().node;
        prune(m_rowNodesLeft, TopNodeBefore());
        if (m_rowNodesLeft.front().node == rightmost) {
            // One node on the top line: two closed arcs there start at the
            // first open arc.
            int closedThere = 0;
            for (int q : m_rowClosed)
                if (isOpen(q) && m_order[q]->getStartNode() == rightmost && m_order[q]->getEndNode() == rightmost)
                    ++closedThere;
            if (closedThere >= 2) {
                chosen = m_order[position];
                return true;
            }
        }
        chosen = lastOpenSpoke(rightmost);
        return true;
    }

    // The last spoke of the node whose flag is none.
    static TopoArc* lastOpenSpoke(const TopoNode* node)
    {
        const AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
        for (std::size_t i = spokes.size(); i-- > 0;)
            if (spokes[i] != nullptr && spokes[i]->getSearchFlag() == SearchFlag_None)
                return spokes[i];
        return nullptr;
    }

    static bool endsBelowTop(const TopoArc* arc, double top)
    {
        return arc->getPointsCount() > 0 && arc->getStartPoint().getY() != top && arc->getEndPoint().getY() != top;
    }

private:
    // The table of first positions by list slot, when no two different
    // arcs share a slot and the slots stay below a few times the arc count:
    // true when it was made, and then it answers every look-up.
    bool indexBySlot(const std::vector<std::uint32_t>& slots)
    {
        const std::size_t n = m_order.size();
        const std::size_t limit = 2 * n + 64;
        std::size_t largest = 0;
        for (const std::uint32_t slot : slots) {
            if (slot >= limit)
                return false;
            largest = std::max<std::size_t>(largest, slot);
        }
        m_bySlot.assign(n == 0 ? 0 : largest + 1, -1);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t slot = slots[i];
            const int held = m_bySlot[slot];
            if (held < 0) {
                m_bySlot[slot] = static_cast<int>(i);
            } else if (m_order[static_cast<std::size_t>(held)] != m_order[i]) {
                std::vector<int>().swap(m_bySlot);
                return false;
            }
        }
        m_bySlotExact = true;
        return true;
    }

    // A node on the top line of an arc of the kept row.
    struct TopNode {
        double x;
        TopoNode* node;
        int position;
    };
    // Heap order: the rightmost node first, of equal x the lowest serial.
    struct TopNodeAfter {
        bool operator()(const TopNode& a, const TopNode& b) const
        {
            if (a.x != b.x)
                return a.x < b.x;
            return TopoSerialLess()(b.node, a.node);
        }
    };

    struct TopNodeBefore {
        bool operator()(const TopNode& a, const TopNode& b) const { return TopNodeAfter()(b, a); }
    };

    // Drops the heap's first entries whose arcs are no longer open.
    template <class Order>
    void prune(std::vector<TopNode>& heap, Order order) const
    {
        while (!heap.empty() && !isOpen(heap.front().position)) {
            std::pop_heap(heap.begin(), heap.end(), order);
            heap.pop_back();
        }
    }

    bool isOpen(int position) const
    {
        return m_alive[position] != 0 && m_order[position]->getSearchFlag() == SearchFlag_None;
    }

    void keepRow(int position)
    {
        const int n = static_cast<int>(m_order.size());
        const double top = m_top[position];
        m_rowBegin = position;
        m_rowEnd = position;
        while (m_rowEnd < n && m_top[m_rowEnd] == top)
            ++m_rowEnd;
        m_rowFast = m_rowEnd > position;
        m_rowBelow.clear();
        m_rowBelowAt = 0;
        m_rowNextAt = position + 1;
        m_rowNodes.clear();
        m_rowClosed.clear();
        for (int q = position; q < m_rowEnd && m_rowFast; ++q) {
            if (!isOpen(q))
                continue;
            TopoArc* arc = m_order[q];
            if (endsBelowTop(arc, top)) {
                m_rowBelow.push_back(q);
                continue;
            }
            TopoNode* ends[2] = {arc->getStartNode(), arc->getEndNode()};
            if (ends[0] != nullptr && ends[0] == ends[1])
                m_rowClosed.push_back(q);
            for (TopoNode* node : ends) {
                if (node == nullptr || node->getPoint().getY() != top)
                    continue;
                const double x = node->getPoint().getX();
                if (std::isnan(x))
                    m_rowFast = false;
                m_rowNodes.push_back(TopNode{x, node, q});
            }
        }
        std::make_heap(m_rowNodes.begin(), m_rowNodes.end(), TopNodeAfter());
        m_rowNodesLeft = m_rowNodes;
        std::make_heap(m_rowNodesLeft.begin(), m_rowNodesLeft.end(), TopNodeBefore());
    }

    using Entry = std::pair<const TopoArc*, int>;
    // By arc address, then position (positions are never negative).
    struct PositionLess {
        bool operator()(const Entry& a, const Entry& b) const
        {
            if (a.first != b.first)
                return std::less<const TopoArc*>()(a.first, b.first);
            return a.second < b.second;
        }
    };

    std::vector<TopoArc*> m_order;
    std::vector<int> m_next;
    std::vector<int> m_prev;
    std::vector<char> m_alive;
    std::vector<double> m_top;
    // The first position of each list slot's arc, -1 for none.
    std::vector<int> m_bySlot;
    bool m_bySlotExact = false;
    std::vector<Entry> m_position;
    // One arc in this many of the pairs samples the table above.
    static constexpr std::size_t kPositionSampleStep = 64;
    std::vector<const TopoArc*> m_positionSamples;
    std::vector<char> m_sided;
    std::priority_queue<int, std::vector<int>, std::greater<int> > m_sidedHeap;
    int m_head;
    bool m_topsSorted = false;
    // The kept row: its positions from the first asked for, the arcs with
    // both ends below its top, the cursors, the heaps of top-line nodes
    // (rightmost first, leftmost first) and its closed arcs.
    int m_rowBegin = -1;
    int m_rowEnd = -1;
    bool m_rowFast = false;
    std::vector<int> m_rowBelow;
    std::size_t m_rowBelowAt = 0;
    int m_rowNextAt = 0;
    std::vector<TopNode> m_rowNodes;
    std::vector<TopNode> m_rowNodesLeft;
    std::vector<int> m_rowClosed;
};

// ---- Entry points ------------------------------------------------------------------------

void Topology::buildTopoPolygon()
{
    const ListEditPause pause(*this);
    writeLog("buildTopoPolygon() begin:\n");
    std::vector<double> tops;
    buildTopoPolygonPreprocessor(m_arcs, m_nodes, true, &tops);
    buildTopoPolygon(m_arcs, std::move(tops));
    // The build sorted the arc list by envelope: the arcs take their new
    // slots, or the first removal after it would search the whole list for
    // its arc and renumber it.
    numberSlots(m_arcs);
    writeLog("buildTopoPolygon() end:\n");
}

void Topology::buildTopoPolygonPreprocessor(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoNode*>& nodes,
                                            bool reset)
{
    buildTopoPolygonPreprocessor(arcs, nodes, reset, nullptr);
}

void Topology::buildTopoPolygonPreprocessor(AlgorithmVectorT<TopoArc*>& arcs, AlgorithmVectorT<TopoNode*>& nodes,
                                            bool reset, std::vector<double>* tops)
{
    const ListEditPause pause(*this);
    if (reset) {
        if (!m_netPolygons.empty() || !m_islandPolygons.empty())
            clearNodeArcPolygons(false, false, false);
        for (TopoArc* arc : arcs)
            if (arc != nullptr)
                TopologyUtil::setTopoPolygonNull(arc);
    }
    if (arcs.empty() || nodes.empty())
        return;

    const bool fetchAhead = EntityPrefetch::fetchesAhead(m_arcs.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (fetchAhead)
            EntityPrefetch::nodesAhead(nodes, i);
        TopoNode* node = nodes[i];
        if (node == nullptr || node->getArcSpokeSize() != 1)
            continue;
        TopoArc* arc = node->getSpoke(0);
        if (arc != nullptr && !isClosed(arc))
            arc->setSearchFlag(SearchFlag_BothDone);
    }
    pruneDangles(nodes);

    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (fetchAhead)
            EntityPrefetch::nodesAhead(nodes, i, EntityPrefetch::kSpokeLines);
        TopologyUtil::sortArcSpokesByAngle(nodes[i]);
    }
    if (tops != nullptr)
        TopologyUtil::sortTopoArcsByEnvelope(arcs, *tops);
    else
        TopologyUtil::sortTopoArcsByEnvelope(arcs);
}

// Marks trees of dangling arcs from their loose ends inwards: a node with
// two or more spokes of which exactly one is not yet excluded excludes that
// one. The marks only grow and a node's rule depends only on its own spokes,
// so a work list reaches the same end state as repeated passes over the
// node list, without a pass per arc of a long chain. The listed nodes are
// visited in order first, then the far ends they queued, first in first
// out. A node that sits at its own slot of the list is known listed and is
// marked done by that slot; sets by address are kept for the others only,
// and the set of listed nodes is only made once such a node is asked about:
// with the topology's own list that is almost never, where a set of every
// node of a large topology with dangles cost more than the rest of the
// pruning.
void Topology::pruneDangles(AlgorithmVectorT<TopoNode*>& nodes)
{
    std::unordered_set<const TopoNode*> listed;
    bool listedMade = false;
    std::vector<char> inactiveAtSlot(nodes.size(), 0);
    std::unordered_set<const TopoNode*> inactive;
    std::deque<TopoNode*> work;
    auto atOwnSlot = [&nodes](const TopoNode* node) {
        const std::size_t slot = node->m_listSlot;
        return slot < nodes.size() && nodes[slot] == node;
    };
    auto isInactive = [&](const TopoNode* node) {
        if (atOwnSlot(node))
            return inactiveAtSlot[node->m_listSlot] != 0;
        return inactive.count(node) != 0;
    };
    auto isListed = [&](const TopoNode* node) {
        if (atOwnSlot(node))
            return true;
        if (!listedMade) {
            listed.insert(nodes.begin(), nodes.end());
            listedMade = true;
        }
        return listed.count(node) != 0;
    };
    auto visit = [&](TopoNode* node) {
        if (node == nullptr || node->getArcSpokeSize() < 2 || isInactive(node))
            return;
        TopoArc* remaining = nullptr;
        int open = 0;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke != nullptr && spoke->getSearchFlag() != SearchFlag_BothDone) {
                remaining = spoke;
                ++open;
            }
        }
        if (open != 1 || isClosed(remaining))
            return;
        remaining->setSearchFlag(SearchFlag_BothDone);
        if (atOwnSlot(node))
            inactiveAtSlot[node->m_listSlot] = 1;
        else
            inactive.insert(node);
        TopoNode* far = otherEnd(remaining, node);
        if (far == nullptr || isInactive(far))
            return;
        if (isListed(far))
            work.push_back(far);
    };
    const bool fetchAhead = EntityPrefetch::fetchesAhead(m_arcs.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (fetchAhead)
            EntityPrefetch::nodesAhead(nodes, i, EntityPrefetch::kSpokes);
        visit(nodes[i]);
    }
    while (!work.empty()) {
        TopoNode* node = work.front();
        work.pop_front();
        visit(node);
    }
}

void Topology::buildTopoPolygon(AlgorithmVectorT<TopoArc*>& arcs)
{
    buildTopoPolygon(arcs, std::vector<double>());
}

void Topology::buildTopoPolygon(AlgorithmVectorT<TopoArc*>& arcs, std::vector<double>&& tops)
{
    const ListEditPause pause(*this);
    m_topoBuilded = true;
    if (arcs.empty())
        return;
    const RingCacheScope ringCache(*this);

    // The tops of the arcs walked, when those of the whole list are known.
    const bool topsKnown = tops.size() == arcs.size();
    // Every arc ends up done (and is finished once): room for all, so that
    // the list does not grow arc by arc. The arcs to walk are counted
    // first, so that their list, which the queue keeps, has no spare room.
    std::vector<TopoArc*> done;
    done.reserve(arcs.size());
    std::size_t toWalk = 0;
    for (const TopoArc* arc : arcs)
        if (arc != nullptr && !isDone(arc))
            ++toWalk;
    std::vector<TopoArc*> walking;
    walking.reserve(toWalk);
    std::size_t walked = 0;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        TopoArc* arc = arcs[i];
        if (arc == nullptr)
            continue;
        if (isDone(arc)) {
            done.push_back(arc);
        } else {
            walking.push_back(arc);
            if (topsKnown)
                tops[walked++] = tops[i];
        }
    }
    if (topsKnown)
        tops.resize(walked);
    else
        tops.clear();

    BuildQueue queue(std::move(walking), std::move(tops));
    while (TopoArc* start = selectStartSearchArc(queue)) {
        writeLogArc(start);
        // The walks have come down to the start arc's top.
        if (m_ringCache->dropDue())
            m_ringCache->dropAbove(start->getEnvelope().getMaxY());
        const SearchFlag startFlag = start->getSearchFlag();
        TopoNode* node = nullptr;
        const TracedRing ring = searchPolygonFromStartSearchArc(start, node);
        if (ring.empty()) {
            start->setSearchFlag(SearchFlag_BothDone);
            done.push_back(start);
            queue.finish(queue.positionOf(start));
            continue;
        }

        const bool island = startFlag == SearchFlag_None;
        IslandPolygon* islandPolygon = nullptr;
        NetPolygon* netPolygon = nullptr;
        NetPolygon* outerPolygon = nullptr;
        createTopoPolygonSearchedArcs(ring, island, islandPolygon, netPolygon, outerPolygon);
        maintainTopoPolygonSearchedArcsTopo(ring, island, islandPolygon, netPolygon, outerPolygon);
        addNetPolygonDirectly(netPolygon);
        addIslandPolygonDirectly(islandPolygon);

        for (TopoArc* arc : ring) {
            const int position = queue.positionOf(arc);
            if (isDone(arc)) {
                if (queue.isAlive(position)) {
                    done.push_back(arc);
                    queue.finish(position);
                }
            } else {
                queue.refresh(position);
            }
        }
    }

    // The arcs never finished, in list order, then the done ones, straight
    // into the list: clearing keeps its room, which holds them all.
    arcs.clear();
    for (int p = queue.head(); p >= 0; p = queue.next(p))
        arcs.push_back(queue.arc(p));
    for (TopoArc* arc : done)
        arcs.push_back(arc);

    // The list is in envelope order now, not in that of the arcs' memory:
    // a large topology fetches each arc, line and vertex block ahead.
    const bool fetchAhead = EntityPrefetch::fetchesAhead(m_arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        if (fetchAhead)
            EntityPrefetch::arcsAhead(arcs, i);
        TopoArc* arc = arcs[i];
        if (arc->getLeftPolygon() == nullptr && arc->getRightPolygon() == nullptr)
            TopologyUtil::setLeftRightPolygon(arc, findNetPolygonContainArc(arc));
    }
}

// ---- Start arc and start node ---------------------------------------------------------------

TopoArc* Topology::selectStartSearchArc(BuildQueue& queue)
{
    const int sided = queue.firstSided();
    if (sided >= 0)
        return queue.arc(sided);
    bool first = true;
    for (int p = queue.head(); p >= 0; p = queue.next(p)) {
        if (queue.arc(p)->getSearchFlag() != SearchFlag_None)
            continue;
        if (first) {
            first = false;
            TopoArc* chosen = nullptr;
            if (queue.topmostInRow(p, chosen)) {
                if (chosen != nullptr)
                    return chosen;
                continue;
            }
        }
        if (TopoArc* chosen = selectTopmostStart(queue, p))
            return chosen;
    }
    return nullptr;
}

// Among the arcs that share the topmost y of the arc at the position, the
// one whose walk keeps the outside of the piece on its right.
TopoArc* Topology::selectTopmostStart(BuildQueue& queue, int position)
{
    const double top = queue.top(position);
    // The first candidate in list order whose ends both lie below the top is
    // the answer: the candidates after it are not needed (on a raster
    // mosaic a whole row of arcs shares one top).
    auto endsBelowTop = [top](const TopoArc* arc) { return BuildQueue::endsBelowTop(arc, top); };
    std::vector<TopoArc*> candidates(1, queue.arc(position));
    if (endsBelowTop(candidates.front()))
        return candidates.front();
    for (int q = queue.next(position); q >= 0; q = queue.next(q)) {
        if (queue.arc(q)->getSearchFlag() != SearchFlag_None)
            continue;
        if (queue.top(q) != top)
            break;
        if (endsBelowTop(queue.arc(q)))
            return queue.arc(q);
        candidates.push_back(queue.arc(q));
    }
    if (candidates.size() == 1)
        return candidates.front();

    // The candidates' nodes on the top line, each once in creation order:
    // a sorted array rather than a set with a tree node per node.
    std::vector<TopoNode*> topNodes;
    for (TopoArc* arc : candidates) {
        if (arc->getStartNode() != nullptr && arc->getStartNode()->getPoint().getY() == top)
            topNodes.push_back(arc->getStartNode());
        if (arc->getEndNode() != nullptr && arc->getEndNode()->getPoint().getY() == top)
            topNodes.push_back(arc->getEndNode());
    }
    std::sort(topNodes.begin(), topNodes.end(), TopoSerialLess());
    topNodes.erase(std::unique(topNodes.begin(), topNodes.end()), topNodes.end());
    if (topNodes.empty())
        return nullptr;
    if (topNodes.size() == 1) {
        const TopoNode* only = topNodes.front();
        int closedThere = 0;
        for (const TopoArc* arc : candidates)
            if (arc->getStartNode() == only && arc->getEndNode() == only)
                ++closedThere;
        if (closedThere >= 2)
            return candidates.front();
    }

    TopoNode* rightmost = nullptr;
    for (TopoNode* node : topNodes)
        if (rightmost == nullptr || node->getPoint().getX() > rightmost->getPoint().getX())
            rightmost = node;
    return BuildQueue::lastOpenSpoke(rightmost);
}

TopoNode* Topology::selectStartNode(const TopoArc* arc) const
{
    if (arc == nullptr || arc->getSearchFlag() == SearchFlag_Pending)
        return nullptr;
    if (arc->getSearchFlag() == SearchFlag_RightDone)
        return arc->getStartNode();
    if (arc->getSearchFlag() != SearchFlag_None)
        return arc->getEndNode();

    TopoNode* start = arc->getStartNode();
    TopoNode* end = arc->getEndNode();
    if (start == nullptr || end == nullptr)
        return nullptr;
    if (start->getArcSpokeSize() == 1)
        return start;
    if (end->getArcSpokeSize() == 1)
        return end;

    const double top = arc->getEnvelope().getMaxY();
    const Point& s = start->getPoint();
    const Point& e = end->getPoint();
    if (s.getY() == top) {
        if (e.getY() == top)
            return s.getX() > e.getX() ? start : end;
        return start;
    }
    if (e.getY() == top)
        return end;
    if (start == end || arc->getLineString() == nullptr)
        return start;

    // The highest point lies inside the arc: the turn there tells on which
    // side the outside lies.
    const LineString* line = arc->getLineString();
    const std::size_t n = line->getPointsCount();
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (line->getPoint(i).getY() != top)
            continue;
        GeoVectorT<Point> corner;
        corner.reserve(4);
        corner.push_back(line->getPoint(i - 1));
        corner.push_back(line->getPoint(i));
        corner.push_back(line->getPoint(i + 1));
        corner.push_back(line->getPoint(i - 1));
        return LinearRing::isCounterclockwise(corner) ? end : start;
    }
    return start;
}

// ---- Ring tracing -------------------------------------------------------------------------------

Topology::TracedRing Topology::searchPolygon(TopoArc* arc, TopoNode* node)
{
    const std::size_t kShortStack = 32;
    static constexpr std::size_t kKeptWalkNodes = 4096;
    // Past the turns of any usual face.
    static constexpr std::size_t kFirstKeptWalkTurn = 256;
    TracedRing ring;
    if (arc == nullptr || node == nullptr)
        return ring;
    TopoNode* other = arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
    if (arc->getStartNode() == node && arc->getEndNode() == node) {
        ring.push_back(arc);
        return ring;
    }
    if (other == nullptr || node->getArcSpokeSize() == 1 || other->getArcSpokeSize() == 1)
        return ring;

    // Room for a usual face from the start: no growing allocations.
    std::vector<TopoArc*> arcStack;
    arcStack.reserve(8);
    arcStack.push_back(arc);
    std::vector<TopoNode*>& nodeStack = m_walkNodes;
    struct WalkScope {
        std::vector<TopoNode*>& nodes;
        ~WalkScope()
        {
            nodes.clear();
            if (nodes.capacity() > kKeptWalkNodes)
                std::vector<TopoNode*>().swap(nodes);
        }
    } walkScope{nodeStack};
    nodeStack.reserve(kShortStack + 1);
    nodeStack.push_back(node);
    if (m_walkOpener != nullptr)
        m_walkOpener->open(node);
    // The nodes of the stack: looked for in the stack itself while it is
    // short (most faces), through a table of their places in it once it
    // grows long. A node popped keeps its entry: the place it names no
    // longer holds it (or lies past the top), so nothing is erased and the
    // table asks the heap only as it doubles, not once per node pushed.
    std::unique_ptr<TopologyPointerMap<TopoNode> > stackPlaces;
    bool indexed = false;
    auto isOnStack = [&](const TopoNode* n) {
        if (!indexed)
            return std::find(nodeStack.begin(), nodeStack.end(), n) != nodeStack.end();
        const std::size_t* place = stackPlaces->find(n);
        return place != nullptr && *place < nodeStack.size() && nodeStack[*place] == n;
    };
    auto openNode = [this](TopoNode* n) {
        if (m_walkOpener != nullptr)
            m_walkOpener->open(n);
    };
    auto popNode = [&]() { nodeStack.pop_back(); };
    TopoArc* candidate = TopologyUtil::getNextSearchArc(node, arc);

    // A walk takes each turn at most a few times; the cap only guards
    // against a malformed spoke order sending it round for ever.
    const std::size_t limit = 8 * (getTopoArcsSize() + 16);
    std::size_t step = 0;
    struct SpendScope {
        WalkBridges* bridges;
        const std::size_t& steps;
        ~SpendScope()
        {
            if (bridges != nullptr)
                bridges->spend(steps + 1);
        }
    } spendScope{m_walkBridges, step};
    // The walk is its arcs and its next turn (its nodes follow from its
    // arcs), and the flags it reads are those of the nodes opened so far:
    // a walk that comes back to an earlier state with no node opened since
    // goes round from there for ever and gives up at its cap with no ring.
    // The state is kept at the first kept turn and at each turn twice as
    // far on, and compared with every turn after it (Brent's method): a
    // walk round a loop of n turns entered after m is caught by its turn
    // 2 max(m, n, 256) + n; the short walks of usual faces keep none. The
    // steps spent are those taken, not the cap's, which alone would have
    // had the repair search the whole topology for its bridges.
    const bool watchLoop = !m_walkRoundToCap;
    auto opened = [this]() { return m_walkOpener != nullptr ? m_walkOpener->openedNodes() : std::size_t(0); };
    std::size_t turn = 0;
    std::size_t keepAt = kFirstKeptWalkTurn;
    std::vector<TopoArc*> keptArcs;
    TopoArc* keptCandidate = nullptr;
    std::size_t keptOpened = 0;
    for (; step < limit; ++step) {
        TopoNode* current = nodeStack.back();
        TopoArc* incoming = arcStack.back();
        if (watchLoop && ++turn >= kFirstKeptWalkTurn) {
            if (turn == keepAt) {
                keptArcs = arcStack;
                keptCandidate = candidate;
                keptOpened = opened();
                keepAt *= 2;
            } else if (candidate == keptCandidate && arcStack.size() == keptArcs.size() &&
                       incoming == keptArcs.back() && opened() == keptOpened && arcStack == keptArcs) {
                break;
            }
        }
        if (candidate == nullptr || candidate == incoming) {
            if (incoming == arc)
                return TracedRing();
            TopoArc* back = arcStack.back();
            arcStack.pop_back();
            popNode();
            candidate = TopologyUtil::getNextSearchArc(nodeStack.back(), back);
            continue;
        }
        if (candidate->getStartNode() == current && candidate->getEndNode() == current) {
            candidate = TopologyUtil::getNextSearchArc(current, candidate);
            continue;
        }
        TopoNode* far = otherEnd(candidate, current);
        if (far == other) {
            arcStack.push_back(candidate);
            return arcStack;
        }
        if (far == nullptr) {
            candidate = TopologyUtil::getNextSearchArc(current, candidate);
            continue;
        }
        if (isOnStack(far)) {
            // The loop just closed does not hold the start arc: drop it.
            while (nodeStack.back() != far) {
                popNode();
                arcStack.pop_back();
            }
            candidate = TopologyUtil::getNextSearchArc(far, candidate);
            continue;
        }
        if (!m_deadEndFullWalk) {
            const std::size_t skipped = deadEndSteps(candidate, far, openNode);
            if (skipped != 0) {
                step += skipped - 1;
                candidate = TopologyUtil::getNextSearchArc(current, candidate);
                continue;
            }
            // Past a bridge the walk would have taken steps that are not
            // counted: it gives up at its cap later than before, which only
            // a spoke order that sends it round for ever lets it reach (a
            // walk over sound spoke orders takes each side of an arc once).
            if (m_walkBridges != nullptr && m_walkBridges->isBridge(candidate)) {
                candidate = TopologyUtil::getNextSearchArc(current, candidate);
                continue;
            }
        }
        arcStack.push_back(candidate);
        nodeStack.push_back(far);
        if (indexed) {
            stackPlaces->set(far, nodeStack.size() - 1);
        } else if (nodeStack.size() > kShortStack) {
            stackPlaces.reset(new TopologyPointerMap<TopoNode>());
            stackPlaces->reserve(4 * nodeStack.size());
            for (std::size_t place = 0; place < nodeStack.size(); ++place)
                stackPlaces->set(nodeStack[place], place);
            indexed = true;
        }
        if (m_walkOpener != nullptr)
            m_walkOpener->open(far);
        candidate = TopologyUtil::getNextSearchArc(far, candidate);
    }
    writeLog("buildTopoPolygon(): a face walk did not close\n");
    return TracedRing();
}

Topology::TracedRing Topology::searchPolygonFromStartSearchArc(TopoArc* arc, TopoNode*& node)
{
    node = selectStartNode(arc);
    return searchPolygon(arc, node);
}

Topology::TracedRing Topology::searchPolygonFromReverseNode(TopoArc* arc, TopoNode*& node)
{
    if (arc == nullptr)
        return TracedRing();
    node = node == arc->getStartNode() ? arc->getEndNode() : arc->getStartNode();
    return searchPolygon(arc, node);
}

Topology::TracedRing Topology::searchPolygonPNFromStartSearchArc(TopoArc* arc, TopoNode*& node)
{
    TracedRing ring = searchPolygonFromStartSearchArc(arc, node);
    if (ring.empty() || TopologyUtil::isClockwiseSearch(ring, arc, node))
        return ring;
    // Most rings are walked the same way back: turned round in place
    // instead of walked again.
    if (reverseWalkedRing(ring, node)) {
        node = otherEnd(arc, node);
        return ring;
    }
    return searchPolygonFromReverseNode(arc, node);
}

// ---- Making the faces ---------------------------------------------------------------------------

void Topology::createTopoPolygonSearchedArcs(const TracedRing& ring, bool island, IslandPolygon*& islandPolygon,
                                             NetPolygon*& netPolygon, NetPolygon*& outerPolygon)
{
    // The list takes room for the ring's arcs at once: grown arc by arc
    // from room for four, it held about twice the arcs of a face and four
    // times those of an island (mostly one closed arc): at a million
    // faces, some 30 MB of the face build's memory.
    if (!island) {
        netPolygon = NetPolygon::createNetPolygon();
        static_cast<TopoPolygon*>(netPolygon)->m_arcs.reserve(ring.size());
        for (TopoArc* arc : ring)
            netPolygon->addArc(arc);
        return;
    }
    islandPolygon = IslandPolygon::createIslandPolygon();
    static_cast<TopoPolygon*>(islandPolygon)->m_arcs.reserve(ring.size());
    for (TopoArc* arc : ring)
        islandPolygon->addArc(arc);
    outerPolygon = getOuterNetPolygon(islandPolygon);
    islandPolygon->setOuterPolygon(outerPolygon);
    if (outerPolygon != nullptr)
        outerPolygon->addIslandPolygon(islandPolygon);
}

void Topology::maintainTopoPolygonSearchedArcsTopo(const TracedRing& ring, bool island,
                                                   IslandPolygon*& islandPolygon, NetPolygon*& netPolygon,
                                                   NetPolygon*& outerPolygon)
{
    if (ring.empty())
        return;
    NetPolygon* face = island ? outerPolygon : netPolygon;

    if (ring.size() == 1) {
        // A closed arc bounds a net polygon on one side and is the outline
        // of its piece on the other.
        TopoArc* arc = ring[0];
        arc->setSearchFlag(SearchFlag_BothDone);
        createTopoPolygonSearchedArcs(ring, !island, islandPolygon, netPolygon, outerPolygon);
        const bool ccw = LinearRing::isCounterclockwise(arc->getLineString()->getPoints());
        arc->setLeftPolygon(ccw ? netPolygon : outerPolygon);
        arc->setRightPolygon(ccw ? outerPolygon : netPolygon);
        return;
    }

    if (ring.size() == 2) {
        TopoArc* s = ring[0];
        TopoArc* t = ring[1];
        const GeoVectorT<Point>& sp = s->getLineString()->getPoints();
        const GeoVectorT<Point>& tp = t->getLineString()->getPoints();
        GeoVectorT<Point> vertices;
        vertices.reserve(sp.size() + tp.size());
        for (std::size_t i = 0; i + 1 < sp.size(); ++i)
            vertices.push_back(sp[i]);
        if (t->getStartNode() == s->getEndNode()) {
            for (std::size_t i = 0; i < tp.size(); ++i)
                vertices.push_back(tp[i]);
        } else {
            for (std::size_t i = tp.size(); i-- > 0;)
                vertices.push_back(tp[i]);
        }
        const bool a = LinearRing::isCounterclockwise(vertices);
        const TopoNode* p = a ? s->getEndNode() : s->getStartNode();
        const bool f = t->getStartNode() == p;

        if (s->getSearchFlag() != SearchFlag_None && t->getSearchFlag() != SearchFlag_None) {
            s->setSearchFlag(SearchFlag_BothDone);
            t->setSearchFlag(SearchFlag_BothDone);
        } else if (!island) {
            s->setSearchFlag(SearchFlag_BothDone);
            t->setSearchFlag(f ? SearchFlag_LeftDone : SearchFlag_RightDone);
        } else {
            s->setSearchFlag(a ? SearchFlag_RightDone : SearchFlag_LeftDone);
            t->setSearchFlag(f ? SearchFlag_RightDone : SearchFlag_LeftDone);
        }
        if (!island) {
            if (a)
                s->setLeftPolygon(face);
            else
                s->setRightPolygon(face);
            if (f)
                t->setLeftPolygon(face);
            else
                t->setRightPolygon(face);
        } else {
            if (a)
                s->setRightPolygon(face);
            else
                s->setLeftPolygon(face);
            if (f)
                t->setRightPolygon(face);
            else
                t->setLeftPolygon(face);
        }
        return;
    }

    for (std::size_t i = 0; i < ring.size(); ++i) {
        TopoArc* arc = ring[i];
        const TopoArc* previous = ring[i == 0 ? ring.size() - 1 : i - 1];
        const bool forward =
            arc->getStartNode() == previous->getStartNode() || arc->getStartNode() == previous->getEndNode();
        const bool touched = arc->getSearchFlag() != SearchFlag_None;
        if (forward) {
            arc->setSearchFlag(touched ? SearchFlag_BothDone : SearchFlag_RightDone);
            arc->setRightPolygon(face);
        } else {
            arc->setSearchFlag(touched ? SearchFlag_BothDone : SearchFlag_LeftDone);
            arc->setLeftPolygon(face);
        }
    }
}

std::pair<NetPolygon*, IslandPolygon*> Topology::dealSearchedArcs(const TracedRing& ring, bool island)
{
    IslandPolygon* islandPolygon = nullptr;
    NetPolygon* netPolygon = nullptr;
    NetPolygon* outerPolygon = nullptr;
    if (ring.empty())
        return std::make_pair(netPolygon, islandPolygon);
    createTopoPolygonSearchedArcs(ring, island, islandPolygon, netPolygon, outerPolygon);
    maintainTopoPolygonSearchedArcsTopo(ring, island, islandPolygon, netPolygon, outerPolygon);
    return std::make_pair(netPolygon, islandPolygon);
}

bool Topology::searchNetPolygon(const TracedRing& ring, AlgorithmVectorT<NetPolygon*>& polygons,
                                NetPolygon*& polygon, bool add)
{
    polygon = dealSearchedArcs(ring, false).first;
    if (polygon != nullptr && add) {
        polygons.push_back(polygon);
        addNetPolygonDirectly(polygon);
    }
    return polygon != nullptr;
}

bool Topology::searchIslandPolygon(const TracedRing& ring, AlgorithmVectorT<IslandPolygon*>& islands,
                                   IslandPolygon*& island, bool add)
{
    island = dealSearchedArcs(ring, true).second;
    if (island != nullptr && add) {
        islands.push_back(island);
        addIslandPolygonDirectly(island);
    }
    return island != nullptr;
}

// ---- Containing faces ----------------------------------------------------------------------------

bool Topology::outerCandidateContains(NetPolygon* candidate, const TopoPolygon* polygon)
{
    const Polygon* shape = RingCache::shapeThrough(m_ringCache, candidate);
    if (shape == nullptr || shape->getExteriorRing() == nullptr)
        return false;
    const LinearRing* ring = shape->getExteriorRing();
    if (!TopologyUtil::hasCommonNode(candidate, polygon)) {
        const TopoArc* first = polygon->getArc(0);
        return first != nullptr && first->getPointsCount() > 0 &&
               faceRingContainsPointBase(candidate, first->getStartPoint());
    }
    // Touching faces: every vertex must be a vertex of the ring or inside it.
    std::unique_ptr<RingVertexSet> own;
    const RingVertexSet* kept = m_ringCache != nullptr ? m_ringCache->vertices(candidate) : nullptr;
    if (kept == nullptr)
        own = std::make_unique<RingVertexSet>(ring);
    const RingVertexSet& vertices = kept != nullptr ? *kept : *own;
    for (const TopoArc* arc : polygon->getTopoArcs()) {
        if (arc == nullptr)
            continue;
        for (std::size_t i = 0; i < arc->getPointsCount(); ++i) {
            const Point& p = arc->getPoint(i);
            if (!vertices.contains(p) && !faceRingContainsPointBase(candidate, p))
                return false;
        }
        if (arc->getPointsCount() == 2) {
            const Point mid((arc->getPoint(0).getX() + arc->getPoint(1).getX()) / 2.0,
                            (arc->getPoint(0).getY() + arc->getPoint(1).getY()) / 2.0);
            if (!faceRingContainsPointBase(candidate, mid))
                return false;
        }
    }
    return true;
}

AlgorithmVectorT<NetPolygon*> Topology::getOuterNetPolygons(const TopoPolygon* polygon, bool firstOnly)
{
    AlgorithmVectorT<NetPolygon*> result;
    if (polygon == nullptr)
        return result;
    const Envelope& envelope = polygon->getEnvelope();
    // An empty envelope overlaps nothing in the index.
    if (!(envelope.getMinX() <= envelope.getMaxX()) || !(envelope.getMinY() <= envelope.getMaxY()))
        return result;
    // A face can hold the polygon only if its envelope holds the polygon's,
    // and so the polygon's centre: the index is searched at that point. The
    // search walks the tree in the same order whatever the window, so the
    // candidates come in the order a search over the whole envelope gives
    // them, without the faces that merely overlap it (every face of the
    // topology, for the outer island of a large network).
    const Envelope centre((envelope.getMinX() + envelope.getMaxX()) / 2.0,
                          (envelope.getMinY() + envelope.getMaxY()) / 2.0,
                          (envelope.getMinX() + envelope.getMaxX()) / 2.0,
                          (envelope.getMinY() + envelope.getMaxY()) / 2.0);
    std::vector<NetPolygon*> candidates;
    for (NetPolygon* candidate : searchNetPolygons(centre))
        if (candidate != nullptr && candidate->getEnvelope().contain(envelope))
            candidates.push_back(candidate);
    for (std::size_t i = candidates.size(); i-- > 0;) {
        if (candidates[i]->arcsIdentity(polygon)) {
            candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    NetPolygon::sortNetPolygonByEnvelope(candidates);
    for (NetPolygon* candidate : candidates) {
        if (!outerCandidateContains(candidate, polygon))
            continue;
        result.push_back(candidate);
        if (firstOnly)
            break;
    }
    return result;
}

NetPolygon* Topology::getOuterNetPolygon(const TopoPolygon* polygon)
{
    AlgorithmVectorT<NetPolygon*> outer = getOuterNetPolygons(polygon, true);
    return outer.empty() ? nullptr : outer[0];
}

NetPolygon* Topology::findNetPolygonContainArc(const TopoArc* arc)
{
    return findNetPolygonContainArc(arc, false);
}

NetPolygon* Topology::findNetPolygonContainArc(const TopoArc* arc, bool bySpokes)
{
    if (arc == nullptr)
        return nullptr;
    const Envelope envelope = arc->getEnvelope();
    std::vector<NetPolygon*> candidates;
    for (NetPolygon* candidate : searchNetPolygons(envelope)) {
        if (candidate != nullptr && mayHoldArc(candidate, arc, envelope))
            candidates.push_back(candidate);
    }
    if (candidates.empty())
        return nullptr;
    // Nested faces first.
    TopologySort::stableSort(candidates.begin(), candidates.end(), [](const NetPolygon* a, const NetPolygon* b) {
        if (a->getEnvelope().getMaxY() != b->getEnvelope().getMaxY())
            return a->getEnvelope().getMaxY() < b->getEnvelope().getMaxY();
        return a->getEnvelope().getMinY() > b->getEnvelope().getMinY();
    });
    Point delegate(0.0, 0.0);
    if (!TopologyUtil::getDelegatePoint(arc, delegate, true))
        return nullptr;
    for (NetPolygon* candidate : candidates)
        if (faceContainsPoint(candidate, delegate) && !(bySpokes && leavesFaceAlongItsSide(arc, candidate)))
            return candidate;
    return nullptr;
}

bool Topology::mayHoldArc(const NetPolygon* face, const TopoArc* arc, const Envelope& envelope)
{
    return face->getEnvelope().contain(envelope) && (face->getArcsSize() == 0 || !face->containArc(arc));
}

bool Topology::faceContainsPoint(const TopoPolygon* face, const Point& point)
{
    PreparedRing* prepared = m_ringCache != nullptr ? m_ringCache->prepared(face) : nullptr;
    if (prepared != nullptr)
        return prepared->containPoint(point);
    const Polygon* shape = RingCache::shapeThrough(m_ringCache, face);
    return shape != nullptr && shape->containPoint(point);
}

bool Topology::faceRingContainsPointBase(const TopoPolygon* face, const Point& point)
{
    PreparedRing* prepared = m_ringCache != nullptr ? m_ringCache->prepared(face) : nullptr;
    if (prepared != nullptr)
        return prepared->containPointBase(point);
    const Polygon* shape = RingCache::shapeThrough(m_ringCache, face);
    return shape != nullptr && TopologyUtil::containPointBase(shape->getExteriorRing(), point);
}

// ---- Maintenance ---------------------------------------------------------------------------------

void Topology::removeInvalidPolygons()
{
    const ListEditPause pause(*this);
    for (std::size_t i = m_netPolygons.size(); i-- > 0;) {
        if (i >= m_netPolygons.size())
            continue;
        NetPolygon* polygon = m_netPolygons[i];
        if (polygon == nullptr)
            continue;
        const std::size_t count = polygon->getArcsSize();
        TopoArc* only = count == 1 ? polygon->getArc(0) : nullptr;
        if (count >= 2 || (only != nullptr && isClosed(only)))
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
    for (std::size_t i = m_islandPolygons.size(); i-- > 0;) {
        if (i >= m_islandPolygons.size())
            continue;
        IslandPolygon* island = m_islandPolygons[i];
        if (island == nullptr)
            continue;
        const std::size_t count = island->getArcsSize();
        const TopoArc* only = count == 1 ? island->getArc(0) : nullptr;
        if (count >= 2 || (only != nullptr && isClosed(only)))
            continue;
        if (island->getOuterPolygon() != nullptr)
            island->getOuterPolygon()->removeIslandPolygon(island);
        remove_delete_IslandPolyon(island, true);
    }
}

void Topology::setArcNeighbourPolygon(AlgorithmVectorT<TopoArc*>& arcs)
{
    for (TopoArc* arc : arcs)
        setArcNeighbourPolygon(arc);
}

void Topology::setArcNeighbourPolygon(TopoArc* arc)
{
    if (arc == nullptr || arc->getLeftPolygon() != nullptr || arc->getRightPolygon() != nullptr)
        return;
    TopologyUtil::setLeftRightPolygon(arc, findNetPolygonContainArc(arc));
}

void Topology::setArcNeighbourPolygon(AlgorithmVectorT<TopoArc*>& arcs, NetPolygon* newPolygon,
                                      NetPolygon* oldPolygon)
{
    for (TopoArc* arc : arcs)
        setArcNeighbourPolygon(arc, newPolygon, oldPolygon);
}

void Topology::setArcNeighbourPolygon(TopoArc* arc, NetPolygon* newPolygon, NetPolygon* oldPolygon)
{
    if (arc == nullptr)
        return;
    if (arc->getLeftPolygon() == oldPolygon)
        arc->setLeftPolygon(newPolygon);
    else if (arc->getRightPolygon() == oldPolygon)
        arc->setRightPolygon(newPolygon);
}

void Topology::setIsolaedArcsNeighbourPolygon(AlgorithmVectorT<TopoArc*>& arcs, NetPolygon* polygon)
{
    for (TopoArc* arc : arcs)
        TopologyUtil::setLeftRightPolygon(arc, polygon);
}

void Topology::maintainIslandTopology(IslandPolygon* island, NetPolygon* newOuter, NetPolygon* oldOuter)
{
    if (island == nullptr)
        return;
    setArcNeighbourPolygon(island->getTopoArcs(), newOuter, oldOuter);
    island->setOuterPolygon(newOuter);
    if (newOuter != nullptr)
        newOuter->addIslandPolygon(island);
}

void Topology::maintainIslandTopology(AlgorithmVectorT<IslandPolygon*>& islands, NetPolygon* newOuter,
                                      NetPolygon* oldOuter)
{
    for (IslandPolygon* island : islands)
        maintainIslandTopology(island, newOuter, oldOuter);
}

} // namespace Algorithm
} // namespace Vel
