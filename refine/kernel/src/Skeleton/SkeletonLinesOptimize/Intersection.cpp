// The junction pass: cross arcs collapsed, cross burrs removed, the vertices
// next to three-spoke nodes stripped where arcs turn back, run straight or
// zig-zag, three-spoke junctions rebuilt and the topology cleaned.
//
// Arcs and nodes that a step frees may still be named by a list made before
// it; such entries are recognised by their creation serials, never by their
// addresses (a freed address can come back for a new arc).

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include "CrossNodeRoutines.h"

#include "../SkeletonNodeSpokes.h"

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

// The candidates of the cross-arc phase: the arcs of attribute 0 ordered by
// trimmed length, ties by creation. The order is kept up to date from what
// each change removed, added and touched instead of being sorted again for
// every iteration.
//
// A candidate whose test failed is parked: its test reads only its two nodes,
// their spokes and the spoke counts of those spokes' far nodes, so it gives
// the same answer until a change touches that neighbourhood, which wakes it
// (back into the order with its length measured again). An iteration thus
// walks only the candidates whose answer may differ from the last one.
// Arcs are named by creation serial; a serial no longer live is an arc that
// left the topology.
//
// A tiny arc is walked in every iteration for the node fitting it asks for,
// but once its collapse failed it fails again until a change wakes it: it
// is spared, kept under its key beside the order, and the walk, passing its
// key, asks only for its fitting (a cursor marks the spared keys an
// iteration has passed).
class IntersectionCandidates {
public:
    typedef std::pair<double, std::uint64_t> Key;
    typedef std::set<Key>::const_iterator Position;

    // `rekeysEveryWoken`: a woken candidate still in the order under its
    // length leaves it and comes back all the same.
    IntersectionCandidates(Algorithm::Topology* topology, bool rekeysEveryWoken)
        : m_topology(topology), m_rekeysEveryWoken(rekeysEveryWoken)
    {
        rebuild();
    }

    // Every arc of the topology again, none parked or spared.
    void rebuild()
    {
        m_order.clear();
        m_spared.clear();
        m_sparedCursor = m_spared.end();
        m_live.clear();
        for (TopoArc* arc : m_topology->getTopoArcs())
            insert(arc);
    }

    // The start of an iteration: the first candidate, no spared key passed.
    Position restart()
    {
        m_sparedCursor = m_spared.begin();
        return m_order.begin();
    }
    Position end() const { return m_order.end(); }

    // The next spared key the walk passes before the position, if any; the
    // cursor moves past it.
    bool nextSpared(Position at, Key& key)
    {
        if (m_sparedCursor == m_spared.end() || (at != m_order.end() && !(*m_sparedCursor < *at)))
            return false;
        key = *m_sparedCursor++;
        return true;
    }
    // Moves the cursor at once past the spared keys before the position
    // whose length is at most `upTo`; false when it passes none, else the
    // length of the last key passed.
    bool passSpared(Position at, double upTo, double& last)
    {
        if (m_sparedCursor == m_spared.end())
            return false;
        auto to = m_spared.upper_bound(Key(upTo, std::numeric_limits<std::uint64_t>::max()));
        if (at != m_order.end()) {
            const auto before = m_spared.lower_bound(*at);
            if (before != m_spared.end() && (to == m_spared.end() || *before < *to))
                to = before;
        }
        if (to != m_spared.end() && !(*m_sparedCursor < *to))
            return false;
        last = std::prev(to)->first;
        m_sparedCursor = to;
        return true;
    }
    // Takes the tiny candidate at the position out of the order as spared;
    // the position after it.
    Position spare(Position at)
    {
        auto found = m_live.find(at->second);
        if (found != m_live.end()) {
            found->second.state = kSpared;
            m_spared.insert(*at);
        }
        return m_order.erase(at);
    }
    // Every spared key back into the order as it stood (a change may have
    // reached them unseen); the first position after the key.
    Position unspare(const Key& after)
    {
        for (const Key& key : m_spared) {
            m_live[key.second].state = kInOrder;
            m_order.insert(key);
        }
        m_spared.clear();
        m_sparedCursor = m_spared.end();
        return m_order.upper_bound(after);
    }

    TopoArc* live(std::uint64_t serial) const
    {
        auto found = m_live.find(serial);
        return found == m_live.end() ? nullptr : found->second.arc;
    }

    // Takes the candidate at the position out of the walk until woken; the
    // position after it.
    Position park(Position at)
    {
        auto found = m_live.find(at->second);
        if (found != m_live.end())
            found->second.state = kParked;
        return m_order.erase(at);
    }

    // The arc has left the topology (no position of a walk may name it).
    void removed(std::uint64_t serial)
    {
        auto found = m_live.find(serial);
        if (found == m_live.end())
            return;
        leave(found->second, serial);
        m_live.erase(found);
    }
    // A new arc of the topology.
    void added(TopoArc* arc) { insert(arc); }
    // The arc's neighbourhood changed: measured again and back in the walk.
    // Most candidates a collapse wakes were never walked since the last
    // time and keep their length: taking such a key out of the order and
    // putting it back leaves the order as it was, and on a large network
    // those two searches of the order were most of the pass.
    void wake(const TopoArc* arc)
    {
        if (!arc)
            return;
        if (m_inWakes && !m_wokenArcs.insert(arc->getSerial()).second)
            return;
        auto found = m_live.find(arc->getSerial());
        if (found == m_live.end())
            return;
        const double length = CrossNodeRoutines::cacArcTrimmedLength(found->second.arc);
        if (!m_rekeysEveryWoken && found->second.state == kInOrder && length == found->second.length)
            return;
        leave(found->second, arc->getSerial());
        found->second.length = length;
        found->second.state = kInOrder;
        m_order.insert(Key(found->second.length, arc->getSerial()));
    }
    // Wakes the spokes of the node and of the spokes' far nodes.
    void wakeAround(const TopoNode* node)
    {
        if (!node || (m_inWakes && !m_wokenNodes.insert(node->getSerial()).second))
            return;
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke)
                continue;
            wake(spoke);
            for (const TopoNode* far : {spoke->getStartNode(), spoke->getEndNode()})
                if (far && far != node)
                    for (const TopoArc* other : far->getArcSpokes())
                        wake(other);
        }
    }

    // The wakes and additions asked from here to endWakes() see one state
    // of the topology (no arc or node is edited or freed in between), so an
    // arc is measured and a node's neighbourhood walked once there: every
    // copy a collapse adds ends at the one merged node, which was walked
    // round again for each of them, and each time its arcs measured again.
    void beginWakes()
    {
        m_inWakes = !m_rekeysEveryWoken;
        m_wokenArcs.clear();
        m_wokenNodes.clear();
    }
    void endWakes() { m_inWakes = false; }

private:
    enum State { kInOrder, kParked, kSpared };
    struct Entry {
        TopoArc* arc;
        double length;
        State state;
    };

    // The entry out of the order or the spared keys, whichever holds it.
    void leave(const Entry& entry, std::uint64_t serial)
    {
        const Key key(entry.length, serial);
        if (entry.state == kInOrder) {
            m_order.erase(key);
        } else if (entry.state == kSpared) {
            auto spared = m_spared.find(key);
            if (spared == m_sparedCursor)
                ++m_sparedCursor;
            if (spared != m_spared.end())
                m_spared.erase(spared);
        }
    }

    void insert(TopoArc* arc)
    {
        if (!arc || arc->getAttribute() != 0)
            return;
        if (m_live.count(arc->getSerial())) {
            wake(arc);
            return;
        }
        if (m_inWakes)
            m_wokenArcs.insert(arc->getSerial());
        const double length = CrossNodeRoutines::cacArcTrimmedLength(arc);
        m_live.emplace(arc->getSerial(), Entry{arc, length, kInOrder});
        m_order.insert(Key(length, arc->getSerial()));
    }

    Algorithm::Topology* m_topology;
    bool m_rekeysEveryWoken;
    std::set<Key> m_order;
    std::set<Key> m_spared;
    std::set<Key>::const_iterator m_sparedCursor = m_spared.end();
    std::unordered_map<std::uint64_t, Entry> m_live;
    bool m_inWakes = false;
    std::unordered_set<std::uint64_t> m_wokenArcs;
    std::unordered_set<std::uint64_t> m_wokenNodes;
};

// The serials of the node's spokes.
void intersectionSpokeSerials(const TopoNode* node, std::vector<std::uint64_t>& serials)
{
    for (const TopoArc* spoke : node->getArcSpokes())
        if (spoke)
            serials.push_back(spoke->getSerial());
}

// The longest trimmed length among the spokes of both nodes other than the
// arc.
double intersectionLongestShoulder(const TopoArc* arc)
{
    double longest = 0.0;
    for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (spoke != arc)
                longest = std::max(longest, CrossNodeRoutines::cacArcTrimmedLength(spoke));
        }
    }
    return longest;
}

bool intersectionHasClosedSpoke(const TopoNode* node)
{
    for (const TopoArc* spoke : node->getArcSpokes())
        if (spoke && spoke->getStartNode() == spoke->getEndNode())
            return true;
    return false;
}

// The vertex of the arc one step farther from the node than index k, the
// end node read first.
std::size_t intersectionAwayIndex(const TopoArc* arc, const TopoNode* node, std::size_t k)
{
    return arc->getEndNode() == node ? k - 1 : k + 1;
}

void intersectionErase(LineString* line, std::size_t index)
{
    line->erase(line->getPoints().begin() + static_cast<std::ptrdiff_t>(index));
}

// Whether the node fitting asked after a tiny arc could change anything,
// and over which nodes: a whole fitting reads every node and arc of the
// topology, and on a large network nearly all of those asked find no two
// nodes in reach. A fitting at tolerance t merges nodes only where two lie
// within t plus the intersection epsilon of each other in both axes, and
// removes only arcs that are invalid (TopologyUtil::isSimpleInvalid); with
// neither it leaves the topology as it was.
//
// The spacing is a lower bound of the axis distance between any two nodes
// (capped at the largest reach a fitting of a tiny arc can have), measured
// over every node once and lowered at the nodes of the arcs each change
// adds: fittings and removals only take nodes away, which never brings two
// nearer. Arcs are known valid after a scan of the whole list, which a
// fitting that ran calls for again, and the arcs a change adds (and those
// at their nodes) are checked as they come.
//
// The nodes met on the way, those with another within that largest reach,
// are kept with the same bound of the axis distance to their nearest. Only
// a node with another within a fitting's distance keeps its place and takes
// the arcs of the others: with every arc valid, the fitting over the nodes
// whose bound is within that distance (in the order of the node list, which
// the fitting's ties follow) is the whole fitting. After it the spacing is
// measured again over the kept nodes alone.
//
// The near nodes are kept by creation serial with their point, never by
// address (a freed node's room may come back as a new node). The node list
// rises by serial when the pass begins as a rule (checked once; else every
// read walks the list): nodes are made just before they are appended, with
// a serial past every other, and removals keep the order. So the serial
// order of the near nodes is their order in the list, and a near node is
// still listed when the node index holds it at its point (nodes never move
// in this phase): neither the near nodes nor their spacing need the whole
// list.
//
// A node leaves only where an edit removes or joins arcs at it: the nodes
// round each edit (those it starts from and their spokes' far nodes) are
// noted before it, and when the spacing is measured again, only the near
// nodes among them that left and the near nodes within reach of those are
// read: the bounds of all others are still the least over their listed
// neighbours (a node that comes is lowered at as it comes). A whole fitting
// may remove nodes anywhere: every near node is read again after it.
// A margin over the rounding of a search square's corners.
const double kIntersectionSquareMargin = 1e-9;

class IntersectionFittingWatch {
public:
    enum class Fitting { Spared, Near, Whole };

    IntersectionFittingWatch(Algorithm::Topology* topology, double smallCrossLength, bool fullWalk)
        : m_topology(topology), m_reach(smallCrossLength + topology->getIntersectionEpsilon()), m_fullWalk(fullWalk)
    {
    }

    // Spared when a fitting at the tolerance would merge and remove
    // nothing; Near when one over nearNodes(tolerance) gives the whole
    // one's result.
    Fitting askFitting(double tolerance)
    {
        if (m_invalidSeen)
            return Fitting::Whole;
        if (!m_arcsChecked) {
            for (const TopoArc* arc : m_topology->getTopoArcs())
                if (Algorithm::TopologyUtil::isSimpleInvalid(arc)) {
                    m_invalidSeen = true;
                    return Fitting::Whole;
                }
            m_arcsChecked = true;
        }
        const double distance = tolerance + m_topology->getIntersectionEpsilon();
        if (!(distance < m_reach))
            return Fitting::Whole;
        if (!m_measured)
            measure();
        return sparedAt(distance) ? Fitting::Spared : Fitting::Near;
    }

    // The longest tolerance askFitting would answer Spared for as things
    // stand, without reading the topology; below 0 when it would read it
    // first (or answer otherwise for every tolerance). The answer falls
    // from Spared once with the tolerance, rounding included, so the
    // longest one is found by halving the range of the doubles' bits.
    double sparedUpTo() const
    {
        if (m_invalidSeen || !m_arcsChecked || !m_measured)
            return -1.0;
        const auto spared = [this](double tolerance) {
            const double distance = tolerance + m_topology->getIntersectionEpsilon();
            return distance < m_reach && sparedAt(distance);
        };
        const auto bits = [](double value) {
            std::uint64_t word;
            std::memcpy(&word, &value, sizeof word);
            return word;
        };
        const auto value = [](std::uint64_t word) {
            double number;
            std::memcpy(&number, &word, sizeof number);
            return number;
        };
        if (!spared(0.0))
            return -1.0;
        // Positive doubles order as their bits do.
        std::uint64_t low = bits(0.0);
        std::uint64_t high = bits(m_reach);
        if (spared(m_reach))
            return m_reach;
        while (high - low > 1) {
            const std::uint64_t middle = low + (high - low) / 2;
            if (spared(value(middle)))
                low = middle;
            else
                high = middle;
        }
        return value(low);
    }

private:
    bool sparedAt(double distance) const { return m_spacing > distance + kIntersectionSquareMargin; }

public:
    // The nodes that may have another within the fitting's distance, in list
    // order.
    Algorithm::AlgorithmVectorT<TopoNode*> nearNodes(double tolerance)
    {
        const double distance = tolerance + m_topology->getIntersectionEpsilon() + kIntersectionSquareMargin;
        Algorithm::AlgorithmVectorT<TopoNode*> nodes;
        if (!listedBySerial()) {
            for (TopoNode* node : m_topology->getTopoNodes()) {
                if (!node)
                    continue;
                const auto near = m_near.find(node->getSerial());
                if (near != m_near.end() && !(near->second.bound > distance))
                    nodes.push_back(node);
            }
            return nodes;
        }
        // A near node gone since is passed over, as the list would pass it;
        // its entry goes with it (no node comes back under its serial).
        std::vector<std::uint64_t> gone;
        for (auto at = m_byBound.begin(); at != m_byBound.end() && !(at->first > distance); ++at) {
            TopoNode* node = listed(at->second, m_near.at(at->second).point, kIntersectionSquareMargin, m_found);
            if (node)
                nodes.push_back(node);
            else
                gone.push_back(at->second);
        }
        for (std::uint64_t serial : gone) {
            m_left.push_back(m_near.at(serial).point);
            forget(serial);
        }
        std::sort(nodes.begin(), nodes.end(), Algorithm::TopoSerialLess());
        return nodes;
    }

    // A fitting over the near nodes ran while every arc was known valid:
    // it edited only the arcs now at the nodes still standing round it, so
    // those alone are read again.
    void fittedNear(bool changed, const std::vector<const TopoArc*>& edited)
    {
        if (!changed)
            return;
        m_measured = false;
        for (const TopoArc* arc : edited)
            if (Algorithm::TopologyUtil::isSimpleInvalid(arc)) {
                m_invalidSeen = true;
                return;
            }
    }

    // A fitting ran: what it removed is read again before the next is
    // spared.
    void fitted(bool changed)
    {
        m_arcsChecked = false;
        m_invalidSeen = false;
        if (changed) {
            m_measured = false;
            m_everyNodeMayLeave = true;
        }
    }

    // An edit starting from the node is about to remove or join arcs: the
    // node and its spokes' far nodes may leave.
    void mayLeaveAround(const TopoNode* node)
    {
        if (!node || !m_nearKnown || m_everyNodeMayLeave || !listedBySerial())
            return;
        mayLeave(node);
        for (const TopoArc* spoke : node->getArcSpokes())
            if (spoke)
                for (const TopoNode* far : {spoke->getStartNode(), spoke->getEndNode()})
                    if (far && far != node)
                        mayLeave(far);
    }

    // A change added or reshaped the arc.
    void touched(const TopoArc* arc)
    {
        if (!arc)
            return;
        if (Algorithm::TopologyUtil::isSimpleInvalid(arc))
            m_invalidSeen = true;
        for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            if (!node)
                continue;
            for (const TopoArc* spoke : node->getArcSpokes())
                if (Algorithm::TopologyUtil::isSimpleInvalid(spoke))
                    m_invalidSeen = true;
            // The near nodes stay complete while the spacing waits.
            if (m_nearKnown)
                lowerAt(node);
        }
    }

private:
    // Over every node the first time, then over the near nodes still
    // listed: no others have a node within reach.
    void measure()
    {
        m_spacing = m_reach;
        if (!m_nearKnown) {
            std::uint64_t last = 0;
            m_risingSerials = true;
            for (const TopoNode* node : m_topology->getTopoNodes()) {
                if (!node)
                    continue;
                if (node->getSerial() <= last)
                    m_risingSerials = false;
                last = node->getSerial();
                lowerAt(node);
            }
            m_nearKnown = true;
        } else if (listedBySerial() && !m_everyNodeMayLeave) {
            remeasureRoundLeft();
            if (!m_byBound.empty())
                m_spacing = std::min(m_spacing, m_byBound.begin()->first);
        } else {
            std::unordered_map<std::uint64_t, Near> before;
            before.swap(m_near);
            m_byBound.clear();
            if (!listedBySerial()) {
                // Entries of nodes deleted since are passed over with the list.
                for (const TopoNode* node : m_topology->getTopoNodes())
                    if (node && before.count(node->getSerial()) != 0)
                        lowerAt(node);
            } else {
                // The bounds are minima and the spacing their least, so the
                // order the near nodes are read in does not count. The search
                // round each one within reach finds it too while it is listed.
                for (const auto& entry : before)
                    if (const TopoNode* node = listed(entry.first, entry.second.point, m_reach, m_found))
                        lowerAmong(node, m_found);
            }
        }
        m_left.clear();
        m_mayLeave.clear();
        m_everyNodeMayLeave = false;
        m_measured = true;
    }

    bool listedBySerial() const { return m_risingSerials && !m_fullWalk; }

    void mayLeave(const TopoNode* node)
    {
        if (m_near.count(node->getSerial()) != 0)
            m_mayLeave.push_back(node->getSerial());
    }

    // The near nodes noted that left drop out; those within reach of any
    // that left are measured again from their listed neighbours alone (a
    // few more than those whose nearest left: the search is widened over
    // the rounding of its square's corners, and a bound measured again
    // where its nearest is still listed comes out as it was).
    void remeasureRoundLeft()
    {
        for (std::uint64_t serial : m_mayLeave) {
            const auto near = m_near.find(serial);
            if (near == m_near.end())
                continue;
            if (!listed(serial, near->second.point, kIntersectionSquareMargin, m_found)) {
                m_left.push_back(near->second.point);
                forget(serial);
            }
        }
        std::vector<const TopoNode*> again;
        std::unordered_set<std::uint64_t> seen;
        for (const Point& point : m_left)
            for (const TopoNode* node : m_topology->findTopoNode(point, 2 * m_reach))
                if (node && m_near.count(node->getSerial()) != 0 && seen.insert(node->getSerial()).second)
                    again.push_back(node);
        // Every bound to measure again is dropped first: a bound lowered
        // from a neighbour measured before it would otherwise keep its
        // old least.
        for (const TopoNode* node : again)
            forget(node->getSerial());
        for (const TopoNode* node : again)
            lowerAt(node);
    }

    // The node of the serial if the node index holds it within `reach` of
    // the point, with everything the search found.
    TopoNode* listed(std::uint64_t serial, const Point& point, double reach,
                     Algorithm::AlgorithmVectorT<TopoNode*>& found)
    {
        found = m_topology->findTopoNode(point, reach);
        for (TopoNode* node : found)
            if (node && node->getSerial() == serial)
                return node;
        return nullptr;
    }

    void lowerAt(const TopoNode* node)
    {
        if (!node)
            return;
        lowerAmong(node, m_topology->findTopoNode(node->getPoint(), m_reach));
    }

    // The spacing lowered to the axis distance from the node to each node
    // within reach, less the rounding of coordinates of their size.
    void lowerAmong(const TopoNode* node, const Algorithm::AlgorithmVectorT<TopoNode*>& inReach)
    {
        const Point& p = node->getPoint();
        for (const TopoNode* other : inReach) {
            if (!other || other == node)
                continue;
            const Point& q = other->getPoint();
            const double apart = std::max(std::fabs(q.getX() - p.getX()), std::fabs(q.getY() - p.getY()));
            const double size = std::max({std::fabs(p.getX()), std::fabs(p.getY()), std::fabs(q.getX()),
                                          std::fabs(q.getY())});
            const double bound = apart - 4 * std::numeric_limits<double>::epsilon() * size;
            m_spacing = std::min(m_spacing, bound);
            lowerBound(node, bound);
            lowerBound(other, bound);
        }
    }

    void lowerBound(const TopoNode* node, double bound)
    {
        const auto kept = m_near.emplace(node->getSerial(), Near{node->getPoint(), bound});
        if (kept.second) {
            m_byBound.emplace(bound, node->getSerial());
        } else if (bound < kept.first->second.bound) {
            m_byBound.erase(std::make_pair(kept.first->second.bound, node->getSerial()));
            kept.first->second.bound = bound;
            m_byBound.emplace(bound, node->getSerial());
        }
    }

    void forget(std::uint64_t serial)
    {
        const auto near = m_near.find(serial);
        if (near == m_near.end())
            return;
        m_byBound.erase(std::make_pair(near->second.bound, serial));
        m_near.erase(near);
    }

    struct Near {
        Point point;
        double bound;
    };

    Algorithm::Topology* m_topology;
    double m_reach;
    bool m_fullWalk;
    double m_spacing = 0.0;
    bool m_measured = false;
    // Every node with another within reach is in m_near, with a bound at
    // most the axis distance to its nearest (nodes only go away); m_byBound
    // holds the same by bound.
    bool m_nearKnown = false;
    bool m_risingSerials = false;
    std::unordered_map<std::uint64_t, Near> m_near;
    std::set<std::pair<double, std::uint64_t>> m_byBound;
    Algorithm::AlgorithmVectorT<TopoNode*> m_found;
    // Since the spacing was last measured: the near nodes that may have
    // left, the points of those seen to have left, and whether a whole
    // fitting ran.
    std::vector<std::uint64_t> m_mayLeave;
    std::vector<Point> m_left;
    bool m_everyNodeMayLeave = false;
    bool m_arcsChecked = false;
    bool m_invalidSeen = false;
};

// What the node fittings over the near nodes changed since the work list
// was last brought up to date after a merge. Such a fitting reads and edits
// only the near nodes, their spokes and those spokes' far nodes: it moves
// the ends of spokes onto the node that keeps its place, deletes the nodes
// merged away and removes arcs among those spokes, and no node moves. So
// re-keying the spokes round the nodes still standing there (and dropping
// the spokes gone) leaves every candidate answering as it would after the
// list was rebuilt from every arc, and the walk from the front takes the
// same decisions in the same order. A whole fitting may reach anything:
// the list is rebuilt after it.
class IntersectionRefitWatch {
public:
    explicit IntersectionRefitWatch(Algorithm::Topology* topology) : m_topology(topology) {}

    // The near nodes a fitting is about to run over: their neighbourhood,
    // named by serial (the fitting frees what it deletes).
    void before(const Algorithm::AlgorithmVectorT<TopoNode*>& nodes)
    {
        m_spokesBefore.clear();
        m_marksBefore.clear();
        m_seenBefore.clear();
        for (const TopoNode* node : nodes) {
            if (!node)
                continue;
            mark(node, m_marksBefore, m_seenBefore);
            for (const TopoArc* spoke : node->getArcSpokes()) {
                if (!spoke)
                    continue;
                m_spokesBefore.push_back(spoke->getSerial());
                for (const TopoNode* far : {spoke->getStartNode(), spoke->getEndNode()})
                    if (far && far != node)
                        mark(far, m_marksBefore, m_seenBefore);
            }
        }
    }
    // The fitting ran over the nodes given to before() and changed the
    // lists: the spokes it removed and the nodes round its edits are kept
    // until the work list is brought up to date.
    // The arcs now standing at those nodes are added to the list.
    void afterNear(std::vector<const TopoArc*>& standingArcs)
    {
        std::unordered_set<std::uint64_t> standing;
        for (const Mark& at : m_marksBefore) {
            TopoNode* node = find(at);
            if (!node)
                continue;
            for (const TopoArc* spoke : node->getArcSpokes())
                if (spoke && standing.insert(spoke->getSerial()).second)
                    standingArcs.push_back(spoke);
            mark(node, m_pendingMarks, m_pendingSerials);
        }
        for (std::uint64_t serial : m_spokesBefore)
            if (standing.count(serial) == 0)
                m_pendingRemoved.push_back(serial);
    }
    // A whole fitting changed the lists.
    void afterWhole() { m_whole = true; }

    // The work list after a fitting that merged: rebuilt from every arc
    // where a whole fitting ran since the last time (or the caller asks
    // for it), otherwise only the spokes round what the fittings edited
    // re-keyed.
    void bringUpToDate(IntersectionCandidates& candidates, bool rebuild)
    {
        if (rebuild || m_whole) {
            candidates.rebuild();
        } else {
            for (std::uint64_t serial : m_pendingRemoved)
                candidates.removed(serial);
            candidates.beginWakes();
            for (const Mark& at : m_pendingMarks)
                candidates.wakeAround(find(at));
            candidates.endWakes();
        }
        m_whole = false;
        m_pendingRemoved.clear();
        m_pendingMarks.clear();
        m_pendingSerials.clear();
    }

private:
    struct Mark {
        std::uint64_t serial;
        Point point;
    };

    static void mark(const TopoNode* node, std::vector<Mark>& marks, std::unordered_set<std::uint64_t>& seen)
    {
        if (seen.insert(node->getSerial()).second)
            marks.push_back(Mark{node->getSerial(), node->getPoint()});
    }
    // The node of the serial if it is still in the topology (nodes keep
    // their places).
    TopoNode* find(const Mark& at)
    {
        for (TopoNode* node : m_topology->findTopoNode(at.point, kIntersectionSquareMargin))
            if (node && node->getSerial() == at.serial)
                return node;
        return nullptr;
    }

    Algorithm::Topology* m_topology;
    std::vector<std::uint64_t> m_spokesBefore;
    std::vector<Mark> m_marksBefore;
    std::unordered_set<std::uint64_t> m_seenBefore;
    std::vector<std::uint64_t> m_pendingRemoved;
    std::vector<Mark> m_pendingMarks;
    std::unordered_set<std::uint64_t> m_pendingSerials;
    bool m_whole = false;
};

} // namespace

void SkeletonLinesOptimize::dealIntersection()
{
    if (!m_topology)
        return;
    // The spokes gathered at three-spoke nodes belong to this run: nodes and
    // arcs of an earlier run are gone.
    m_crossNodePreProcessArcs.clear();

    // Phase 1: cross arcs. An iteration ends at its first collapse; the
    // next walks the order brought up to date from the collapse.
    if (m_crossLength > 0.0 || m_crossLongShoulderRatio > 0.0) {
        // One collapse at a time: no pass over the whole lists per update.
        Algorithm::Topology::ListEditScope edits(m_topology);
        IntersectionCandidates candidates(m_topology, m_intersectionRekeysEveryWoken);
        IntersectionFittingWatch watch(m_topology, m_smallCrossLength, m_intersectionNearNodesFullWalk);
        IntersectionRefitWatch refits(m_topology);
        std::size_t iteration = 1;
        // No two nodes lie within this of each other (a fitting at it merged
        // nothing and no node has come near another since); a fitting at a
        // tolerance up to it would merge nothing and is not run. Below 0:
        // nothing known.
        double fittedApart = -1.0;
        // The node fitting a tiny arc of the length asks for, where it may
        // change something; true when it merged nodes. `changed` tells that
        // it ran and changed the lists, so that what was spared is walked
        // again.
        auto fitAfterTiny = [&](double length, bool& changed) {
            changed = false;
            if (iteration < 2 || !(length > fittedApart))
                return false;
            const IntersectionFittingWatch::Fitting fitting = watch.askFitting(length);
            if (fitting == IntersectionFittingWatch::Fitting::Spared) {
                fittedApart = length;
                return false;
            }
            const std::size_t nodesBefore = m_topology->getTopoNodesSize();
            const std::size_t arcsBefore = m_topology->getTopoArcsSize();
            m_topology->setFuzzyTolerance(length);
            const bool near = fitting == IntersectionFittingWatch::Fitting::Near;
            if (near) {
                Algorithm::AlgorithmVectorT<TopoArc*> removed;
                const Algorithm::AlgorithmVectorT<TopoNode*> nodes = watch.nearNodes(length);
                refits.before(nodes);
                for (const TopoNode* node : nodes)
                    watch.mayLeaveAround(node);
                m_topology->dealNodeFitting(nodes, removed, length, true);
            } else {
                m_topology->dealNodeFitting();
            }
            m_topology->setFuzzyTolerance(m_fuzzyTolerance);
            // Every merge takes a node away.
            const bool refitted = m_topology->getTopoNodesSize() != nodesBefore;
            fittedApart = refitted ? -1.0 : length;
            changed = refitted || m_topology->getTopoArcsSize() != arcsBefore;
            if (near) {
                std::vector<const TopoArc*> standing;
                if (changed)
                    refits.afterNear(standing);
                watch.fittedNear(changed, standing);
            } else {
                if (changed)
                    refits.afterWhole();
                watch.fitted(changed);
            }
            return refitted;
        };
        IntersectionCandidates::Position at = candidates.restart();
        for (;;) {
            // The spared tiny arcs the walk passes before this position.
            IntersectionCandidates::Key key;
            bool restarted = false;
            while (candidates.nextSpared(at, key)) {
                bool changed = false;
                if (fitAfterTiny(key.first, changed)) {
                    refits.bringUpToDate(candidates, m_intersectionRebuildsAfterRefit);
                    at = candidates.restart();
                    restarted = true;
                    break;
                }
                if (changed) {
                    at = candidates.unspare(key);
                    continue;
                }
                // The keys after it the same answer awaits (no fitting in
                // the first iteration; none at a length already known to
                // merge nothing or known to be spared) are passed at once:
                // walking each of them after every merge cost the number of
                // tiny arcs per merge.
                const double upTo = iteration < 2 ? std::numeric_limits<double>::infinity()
                                                  : std::max(fittedApart, watch.sparedUpTo());
                double last = 0.0;
                if (candidates.passSpared(at, upTo, last) && iteration >= 2)
                    fittedApart = std::max(fittedApart, last);
            }
            if (restarted)
                continue;
            if (at == candidates.end())
                break;
            TopoArc* arc = candidates.live(at->second);
            TopoNode* s = arc ? arc->getStartNode() : nullptr;
            TopoNode* e = arc ? arc->getEndNode() : nullptr;
            if (!s || !e) {
                at = candidates.park(at);
                continue;
            }
            if (s == e) {
                if (arc->getPointsCount() > 4) {
                    at = candidates.park(at);
                    continue;
                }
                // A small closed arc goes; the walk then starts again at the
                // front, where only candidates not yet walked or woken by
                // the deletion stand.
                std::vector<std::uint64_t> others;
                intersectionSpokeSerials(s, others);
                watch.mayLeaveAround(s);
                candidates.removed(arc->getSerial());
                Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(arc, true);
                for (const TopoArc* gone : *info.removedArcs)
                    if (gone)
                        candidates.removed(gone->getSerial());
                m_topology->updateArcPostProcess(info);
                candidates.beginWakes();
                for (const TopoArc* kept : *info.changedArcs) {
                    watch.touched(kept);
                    if (kept) {
                        candidates.wakeAround(kept->getStartNode());
                        candidates.wakeAround(kept->getEndNode());
                    }
                }
                for (std::uint64_t serial : others) {
                    if (const TopoArc* other = candidates.live(serial)) {
                        candidates.wakeAround(other->getStartNode());
                        candidates.wakeAround(other->getEndNode());
                    }
                }
                candidates.endWakes();
                at = candidates.restart();
                continue;
            }
            if (spokeCount(s) <= 2 || spokeCount(e) <= 2) {
                at = candidates.park(at);
                continue;
            }
            const double length = CrossNodeRoutines::cacArcTrimmedLength(arc);
            const bool shoulder = m_crossLongShoulderRatio > 0.0 &&
                                  intersectionLongestShoulder(arc) > m_crossLongShoulderRatio * length;
            const bool isShort = m_crossLength > 0.0 && length < m_crossLength;
            bool taken;
            if (m_crossLength > 0.0 && m_crossLongShoulderRatio > 0.0)
                taken = isShort && shoulder;
            else if (m_crossLongShoulderRatio > 0.0)
                taken = shoulder;
            else
                taken = isShort;
            if (!taken) {
                at = candidates.park(at);
                continue;
            }
            std::vector<std::uint64_t> replaced;
            intersectionSpokeSerials(s, replaced);
            intersectionSpokeSerials(e, replaced);
            ArcList added;
            watch.mayLeaveAround(s);
            watch.mayLeaveAround(e);
            const bool done = collapseCrossArc(arc, &added);
            if (done) {
                for (std::uint64_t serial : replaced)
                    candidates.removed(serial);
                candidates.beginWakes();
                for (TopoArc* copy : added)
                    candidates.added(copy);
                for (TopoArc* copy : added) {
                    watch.touched(copy);
                    for (const TopoNode* node : {copy->getStartNode(), copy->getEndNode()}) {
                        candidates.wakeAround(node);
                        // The merged node is the only new point: a node within
                        // the fitted tolerance of it ends what is known.
                        if (node && fittedApart > 0.0 &&
                            m_topology->findTopoNode(node->getPoint(), fittedApart).size() > 1)
                            fittedApart = -1.0;
                    }
                }
                candidates.endWakes();
            }
            // A tiny arc is followed by node fitting in every iteration from
            // the second on, so it is never parked (only spared once its
            // collapse failed). A fitting at tolerance 0 (or less) merges
            // nothing, since no two nodes of the topology share a point: such
            // an arc is no tiny arc here.
            const bool tiny = length < m_smallCrossLength && length > 0.0;
            bool changed = false;
            const bool refitted = tiny && fitAfterTiny(length, changed);
            if (refitted)
                refits.bringUpToDate(candidates, m_intersectionRebuildsAfterRefit);
            if (done) {
                ++iteration;
                at = candidates.restart();
            } else if (refitted) {
                at = candidates.restart();
            } else if (tiny && changed) {
                const IntersectionCandidates::Key passed = *at;
                at = candidates.unspare(passed);
            } else if (tiny) {
                at = candidates.spare(at);
            } else {
                at = candidates.park(at);
            }
        }
    }
    m_topology->setFuzzyTolerance(m_fuzzyTolerance);

    // Phase 2: cross burrs.
    NodeList nodes;
    for (TopoNode* node : m_topology->getTopoNodes())
        if (node && node->getArcSpokeSize() > 3)
            nodes.push_back(node);
    dealCrossBurr(nodes);
    nodes.clear();
    for (TopoNode* node : m_topology->getTopoNodes())
        if (node && node->getArcSpokeSize() == 3)
            nodes.push_back(node);
    dealCrossBurr2(nodes);

    // Phase 3: the vertices next to three-spoke nodes.
    nodes.clear();
    for (TopoNode* node : m_topology->getTopoNodes())
        if (node && node->getArcSpokeSize() == 3)
            nodes.push_back(node);
    for (TopoNode* node : nodes)
        preProcessCrossNode(node);
    for (TopoNode* node : nodes)
        preProcessCrossNode2(node);

    // Phase 4: three-spoke junctions, the busiest first.
    // The nodes are carried from round to round by serial: the pointers of
    // a list made before a change are read only through the nodes found in
    // the topology by serial when the round begins.
    std::vector<std::uint64_t> working;
    for (TopoNode* node : m_topology->getTopoNodes())
        if (node && node->getArcSpokeSize() == 3 && !intersectionHasClosedSpoke(node))
            working.push_back(node->getSerial());
    if (working.empty())
        return;
    TopoArcRTree tree;
    buildArcTree(tree);
    const double r = m_crossLength / 5.0;
    std::vector<TopoArc*> found;
    NodeList retry;
    for (std::size_t round = 0; round < 3 && !working.empty(); ++round) {
        std::unordered_map<std::uint64_t, TopoNode*> present;
        for (TopoNode* node : m_topology->getTopoNodes())
            if (node)
                present.emplace(node->getSerial(), node);
        std::vector<std::pair<std::size_t, TopoNode*>> counted;
        for (std::uint64_t serial : working) {
            auto live = present.find(serial);
            if (live == present.end())
                continue;
            const Point& p = live->second->getPoint();
            const double lo[2] = {p.getX() - r, p.getY() - r};
            const double hi[2] = {p.getX() + r, p.getY() + r};
            found.clear();
            tree.searchRect(lo, hi, found);
            counted.emplace_back(found.size(), live->second);
        }
        std::stable_sort(counted.begin(), counted.end(),
                         [](const std::pair<std::size_t, TopoNode*>& a, const std::pair<std::size_t, TopoNode*>& b) {
                             if (a.first != b.first)
                                 return a.first > b.first;
                             return a.second->getSerial() < b.second->getSerial();
                         });
        working.clear();
        for (const auto& entry : counted) {
            retry.clear();
            processCrossNode(entry.second, retry);
            for (const TopoNode* node : retry)
                if (node)
                    working.push_back(node->getSerial());
        }
    }

    // Phase 5: clean-up.
    m_topology->normalize();
    m_topology->dealArcSelfIntersection();
    m_topology->dealArcsIntersection();
    m_topology->dealRedundancyVertex();
    m_topology->dealNodeFitting();
    m_topology->dealDuplicateArcs();
    m_topology->dealPsudoNode();
    // The clean-up rebuilt the nodes: no entry may outlive them.
    m_crossNodePreProcessArcs.clear();
}

void SkeletonLinesOptimize::buildArcTree(TopoArcRTree& tree)
{
    if (!m_topology)
        return;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (!arc || !arc->getLineString())
            continue;
        const Geometries::Envelope box = arc->getEnvelope();
        const double lo[2] = {box.getMinX(), box.getMinY()};
        const double hi[2] = {box.getMaxX(), box.getMaxY()};
        tree.insertRect(lo, hi, arc);
    }
}

void SkeletonLinesOptimize::preProcessCrossNode(TopoNode* node)
{
    if (!node || node->getArcSpokeSize() < 3)
        return;
    const double back = 1.5 * m_angleEpsilon;
    const double straight = piValue() - 0.25 * m_angleEpsilon;
    for (TopoArc* spoke : node->getArcSpokes()) {
        LineString* line = spoke ? spoke->getLineString() : nullptr;
        if (!line || line->getPointsCount() < 3)
            continue;
        const std::size_t k = nextVertexIndex(spoke, node);
        const std::size_t w = intersectionAwayIndex(spoke, node, k);
        const double angle = angleAt(line->getPoint(k), node->getPoint(), line->getPoint(w));
        if (!(angle < back || angle > straight))
            continue;
        if (!isSegmentInFlagTriangles(m_delaunayTopology, line->getPoint(k + 1), line->getPoint(k - 1)))
            continue;
        intersectionErase(line, k);
        m_crossNodePreProcessArcs[node].insert(spoke);
    }
}

void SkeletonLinesOptimize::preProcessCrossNode2(TopoNode* node)
{
    if (!node || node->getArcSpokeSize() < 3)
        return;
    const double limit = piValue() / 4.0;
    for (TopoArc* spoke : node->getArcSpokes()) {
        while (isPreProcessArc(spoke, node, limit))
            m_crossNodePreProcessArcs[node].insert(spoke);
    }
}

bool SkeletonLinesOptimize::isPreProcessArc(TopoArc* arc, TopoNode* node, double limit)
{
    LineString* line = arc && node ? arc->getLineString() : nullptr;
    if (!line || line->getPointsCount() < 3)
        return false;
    const std::size_t n = line->getPointsCount();
    const bool atEnd = arc->getEndNode() == node;
    // The run of sharp turns from the vertex next to the node, never the far
    // end vertex.
    std::vector<std::size_t> run;
    for (std::size_t k = atEnd ? n - 2 : 1; k >= 1 && k <= n - 2; k = atEnd ? k - 1 : k + 1) {
        const double turn = GeometryAlgorithm::cacAngle(line->getPoint(k), line->getPoint(k - 1),
                                                        line->getPoint(k + 1), line->getPoint(k),
                                                        GeometryAlgorithm::GeoALG_ZERO);
        if (!(turn > limit))
            break;
        run.push_back(k);
    }
    if (run.empty())
        return false;
    std::sort(run.begin(), run.end(), [](std::size_t a, std::size_t b) { return a > b; });
    const std::size_t h = run.front();
    const std::size_t l = run.back();
    auto eraseRun = [&](const std::vector<std::size_t>& indices) {
        for (std::size_t index : indices)
            intersectionErase(line, index);
    };
    if (isSegmentInFlagTriangles(m_delaunayTopology, line->getPoint(h + 1), line->getPoint(l - 1))) {
        eraseRun(run);
        return true;
    }
    if (run.size() < 2)
        return false;
    // Keep the run's vertex next to the node and shortcut from it.
    if (atEnd) {
        if (!isSegmentInFlagTriangles(m_delaunayTopology, line->getPoint(h), line->getPoint(l - 1)))
            return false;
        run.erase(run.begin());
    } else {
        if (!isSegmentInFlagTriangles(m_delaunayTopology, line->getPoint(h + 1), line->getPoint(l)))
            return false;
        run.pop_back();
    }
    eraseRun(run);
    return true;
}

} // namespace RefineKernel
} // namespace Vel
