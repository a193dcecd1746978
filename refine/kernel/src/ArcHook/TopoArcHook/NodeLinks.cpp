// The node link passes of the arc hook: dangles pointing at each other
// linked across a gap (0x80), and T-junctions whose stems lie on one line
// linked across the gap between their bars (0x100). Near means inside the
// square window of the distance round a node, through the topology's node
// index.

#include <RefineKernel/ArcHook/ArcHookJunctions.h>
#include <RefineKernel/ArcHook/TopoArcHook.h>

#include "../ArcHookSupport.h"
#include "LinkFrame.h"

#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoSerial.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Vector.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using ArcHookLinks::LinkArcs;
using ArcHookLinks::LinkCrossingTest;
using ArcHookLinks::LinkPairMap;
using ArcHookLinks::dangleArcOf;
using ArcHookLinks::farNodeOf;
using Geometries::Envelope;
using Geometries::Point;
using Geometries::Vector;

namespace {

const double kNodeLinkPi = Mathematics::MathT<double>::PI;
// Share of new arcs above which an update rebuilds the faces whole.
const double kNodeLinkRebuildRatio = 0.2;
// How far beyond the fuzzy tolerance a node may lie from the arc end it sits
// at, for the dangles looked at again round the ends of an update's arcs:
// rounding only; a wider look costs a few more dangles, never a choice.
const double kNodeLinkEndTolerance = 1e-6;
// Nodes a scan of every node passes over in the time of one look round the
// ends of a cell (or in the reading of an end of an update's arcs): with
// fewer nodes a look (an end), a sweep's update is followed by a scan.
const std::size_t kNodeLinkLooksPerScan = 8;
const std::size_t kNodeLinkEndsPerScan = 4;

// The direction in which the arc leaves the node, pointing back into it:
// towards its other node (chord), or its vertex next to the node.
Vector arcDirectionAt(const TopoArc* arc, const TopoNode* node, bool segmentMode)
{
    const Point& towards =
        segmentMode ? innerVertexAt(arc, node) : ArcEndVertices(arc, node).at(arc->getPointsCount() - 1);
    return towards - node->getPoint();
}

struct NodeLinkCandidate {
    TopoNode* node;
    double deviation;
};

// An anchor's entry in the rank table: how many candidates it accepted,
// how far its best one deviates from straight, and which it is.
struct NodeLinkRank {
    std::size_t count;
    double deviation;
    TopoNode* partner;
};

// A dangle's choice: its partner, and how many it could have chosen from
// and how straight the chosen one is. The point is the node's when it
// chose, read without the node, which may be gone since.
struct NodeLinkChoice {
    TopoNode* node;
    std::uint64_t serial;
    Point point;
    NodeLinkRank rank;
};

// The first and last vertices of an arc.
void appendEnds(const TopoArc* arc, std::vector<Point>& ends)
{
    if (arc == nullptr || arc->getPointsCount() == 0)
        return;
    ends.push_back(arc->getPoint(0));
    ends.push_back(arc->getPoint(arc->getPointsCount() - 1));
}

// The points of the list on a grid of cells as wide as the reach, sorted by
// cell, to ask whether any lies within the reach of a point (in both
// coordinates).
class NodeLinkEndGrid {
public:
    NodeLinkEndGrid(const std::vector<Point>& points, double reach) : m_reach(reach)
    {
        m_cells.reserve(points.size());
        for (const Point& p : points)
            m_cells.emplace_back(keyOf(cellOf(p.getX()), cellOf(p.getY())), p);
        std::sort(m_cells.begin(), m_cells.end(),
                  [](const Cell& a, const Cell& b) { return a.first < b.first; });
    }
    // The envelopes of the points of each cell (of the cells sharing a
    // key), each expanded by the reach and the margin: every point within
    // the reach of one of the list lies in one of them.
    std::vector<Envelope> windows(double margin) const
    {
        std::vector<Envelope> out;
        for (std::size_t i = 0; i < m_cells.size();) {
            Envelope window(m_cells[i].second, m_cells[i].second);
            std::size_t j = i + 1;
            for (; j < m_cells.size() && m_cells[j].first == m_cells[i].first; ++j)
                window.expandToInclude(m_cells[j].second);
            window.expandBy(m_reach + margin);
            out.push_back(window);
            i = j;
        }
        return out;
    }
    bool reaches(const Point& p) const
    {
        const long long cx = cellOf(p.getX());
        const long long cy = cellOf(p.getY());
        for (long long x = cx - 1; x <= cx + 1; ++x)
            for (long long y = cy - 1; y <= cy + 1; ++y) {
                const std::uint64_t key = keyOf(x, y);
                auto cell = std::lower_bound(m_cells.begin(), m_cells.end(), key,
                                             [](const Cell& c, std::uint64_t k) { return c.first < k; });
                // Cells sharing a key only cost a look at their points.
                for (; cell != m_cells.end() && cell->first == key; ++cell)
                    if (std::fabs(cell->second.getX() - p.getX()) <= m_reach &&
                        std::fabs(cell->second.getY() - p.getY()) <= m_reach)
                        return true;
            }
        return false;
    }

private:
    typedef std::pair<std::uint64_t, Point> Cell;
    long long cellOf(double v) const { return static_cast<long long>(std::floor(v / m_reach)); }
    static std::uint64_t keyOf(long long x, long long y)
    {
        return (static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull) ^ static_cast<std::uint64_t>(y);
    }
    double m_reach;
    std::vector<Cell> m_cells;
};

bool sharesAnArc(const TopoNode* a, const TopoNode* b)
{
    for (const TopoArc* spoke : a->getArcSpokes())
        if (spoke != nullptr && ArcHookGeometry::isSpokeOf(spoke, b))
            return true;
    return false;
}

} // namespace

// The sweeps' links are those of a scan of every node each sweep, but after
// a sweep whose update was small beside the topology no scan follows:
// a dangle's choice reads its own arc and the dangles within the distance of
// it, so an insertion changes only the choices of the dangles within the
// distance of an end of an arc its record lists (or of a link). Those are
// made again, the others kept.
void TopoArcHook::dealNodeLink(double distance, bool segmentMode)
{
    if (m_topology == nullptr || distance <= 0.0)
        return;
    const double squaredDistance = distance * distance;
    const bool bendTest = (m_bendStyle & kBendNodeLinks) != 0;
    std::unique_ptr<LinkCrossingTest> crossing;
    if ((m_extendStyle & kLinkCrossingTest) != 0)
        crossing.reset(new LinkCrossingTest(m_topology));
    const Algorithm::TopoSerialLess bySerial;

    std::vector<std::pair<Algorithm::RTreeRect, TopoNode*> > near;
    std::vector<NodeLinkCandidate> candidates;
    // The choice of one dangle, made as a scan of every node makes it.
    auto choose = [&](TopoNode* node, TopoArc* arc, NodeLinkChoice& choice) {
        if ((bendTest && ArcHookLinks::chordRatio(arc->getLineString()) < m_bendRatio) || !isLineArc(arc))
            return false;
        near.clear();
        m_topology->searchTopoNodeEntries(ArcHookGeometry::squareAround(node->getPoint(), distance), near);
        const Vector v = arcDirectionAt(arc, node, segmentMode);
        const TopoNode* far = farNodeOf(arc, node);
        candidates.clear();
        for (const auto& entry : near) {
            TopoNode* other = entry.second;
            const TopoArc* otherArc = dangleArcOf(other);
            if (other == node || otherArc == nullptr || otherArc == arc ||
                ArcHookLinks::squaredDistance(node, other) > squaredDistance || farNodeOf(otherArc, other) == far)
                continue;
            const Vector w = other->getPoint() - node->getPoint();
            const double alpha = Vector::Angle(v, w);
            if (std::fabs(kNodeLinkPi - alpha) > m_nodeLinkAngleEpsilon)
                continue;
            const double beta = Vector::Angle(arcDirectionAt(otherArc, other, segmentMode), -w);
            if (std::fabs(kNodeLinkPi - beta) > m_nodeLinkAngleEpsilon)
                continue;
            candidates.push_back(NodeLinkCandidate{other, kNodeLinkPi - alpha});
        }
        if (candidates.empty())
            return false;
        auto straighter = [&bySerial](const NodeLinkCandidate& a, const NodeLinkCandidate& b) {
            if (a.deviation != b.deviation)
                return a.deviation < b.deviation;
            return bySerial(a.node, b.node);
        };
        const NodeLinkCandidate best = *std::min_element(candidates.begin(), candidates.end(), straighter);
        if (bendTest && ArcHookLinks::chordRatio(best.node->getSpoke(0)->getLineString()) < m_bendRatio)
            return false;
        choice = NodeLinkChoice{node, node->getSerial(), node->getPoint(),
                                NodeLinkRank{candidates.size(), best.deviation, best.node}};
        return true;
    };

    // The choices of the dangles that made one, by creation serial (the
    // order of the pairs), each serial once.
    std::vector<NodeLinkChoice> choices;
    auto bySerialOf = [](const NodeLinkChoice& a, const NodeLinkChoice& b) { return a.serial < b.serial; };
    auto scanAll = [&]() {
        choices.clear();
        NodeLinkChoice choice;
        for (TopoNode* node : m_topology->getTopoNodes()) {
            TopoArc* arc = dangleArcOf(node);
            if (arc != nullptr && choose(node, arc, choice))
                choices.push_back(choice);
        }
        std::sort(choices.begin(), choices.end(), bySerialOf);
    };
    scanAll();

    // Every sweep that inserts links takes at least two dangles away: the
    // node count bounds the sweeps.
    const std::size_t sweepLimit = m_topology->getTopoNodesSize() + 1;
    std::vector<Point> ends;
    for (std::size_t sweep = 0; sweep < sweepLimit; ++sweep) {
        LinkPairMap pairs;
        std::map<TopoNode*, NodeLinkRank, Algorithm::TopoSerialLess> ranks;
        for (const NodeLinkChoice& choice : choices) {
            pairs.emplace_hint(pairs.end(), choice.node, ArcHookLinks::LinkNodeSet{choice.node, choice.rank.partner});
            ranks.emplace_hint(ranks.end(), choice.node, choice.rank);
        }
        if (pairs.empty())
            break;

        LinkArcs links;
        auto link = [&](TopoNode* p, TopoNode* q) {
            if (crossing && !crossing->passes(p, q))
                return;
            // The longer of the two dangle arcs, the second's when equal.
            const TopoArc* arcP = p->getSpoke(0);
            const TopoArc* arcQ = q->getSpoke(0);
            const TopoArc* longer =
                arcP->getLineString()->getLength() > arcQ->getLineString()->getLength() ? arcP : arcQ;
            links.add(ArcHookLinks::makeLinkArc(longer, p, q));
        };
        for (const ArcHookLinks::LinkGroup& group : ArcHookLinks::buildLinkGroups(pairs)) {
            if (group.size() == 2) {
                link(group[0], group[1]);
                continue;
            }
            // A longer chain of choices: the member with the fewest
            // candidates, then the straightest, links to its own partner.
            const std::pair<TopoNode* const, NodeLinkRank>* first = nullptr;
            for (TopoNode* member : group) {
                const auto found = ranks.find(member);
                if (found == ranks.end())
                    continue;
                if (first == nullptr || found->second.count < first->second.count ||
                    (found->second.count == first->second.count && found->second.deviation < first->second.deviation))
                    first = &*found;
            }
            if (first != nullptr)
                link(first->first, first->second.partner);
        }
        if (links.empty())
            break;
        ends.clear();
        for (const TopoArc* arc : links.arcs())
            appendEnds(arc, ends);
        Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(links.arcs(), true, kNodeLinkRebuildRatio);
        links.handedOver();
        // An update of many arcs against the nodes: a scan of them all costs
        // less than the looks round their ends, and than reading the ends.
        const std::size_t recorded =
            ends.size() + 2 * (info.addedArcs->size() + info.removedArcs->size() + info.changedArcs->size());
        if (m_nodeLinkFullRescan || recorded * kNodeLinkEndsPerScan > m_topology->getTopoNodesSize()) {
            finishUpdate(info);
            scanAll();
            continue;
        }
        // The record's arcs are read before the post-processing lets the
        // removed ones go.
        for (const Algorithm::AlgorithmVectorT<TopoArc*>* list : {info.addedArcs, info.removedArcs, info.changedArcs})
            for (const TopoArc* arc : *list)
                appendEnds(arc, ends);
        finishUpdate(info);
        std::sort(ends.begin(), ends.end(), [](const Point& a, const Point& b) {
            return a.getX() != b.getX() ? a.getX() < b.getX() : a.getY() < b.getY();
        });
        ends.erase(std::unique(ends.begin(), ends.end(),
                               [](const Point& a, const Point& b) {
                                   return a.getX() == b.getX() && a.getY() == b.getY();
                               }),
                   ends.end());
        // A node the insertion made, took or moved lies at an end, moved by
        // no more than the fuzzy tolerance, so the choices that may have
        // changed are those within the distance and that tolerance of an
        // end: they go (their nodes may be gone), and every dangle there
        // chooses again.
        const double reach = distance + m_topology->getFuzzyTolerance() + kNodeLinkEndTolerance;
        const NodeLinkEndGrid grid(ends, reach);
        // The looks reach a little farther than the choices that go, so
        // that rounding never leaves a dangle there without its choice.
        const std::vector<Envelope> windows = grid.windows(kNodeLinkEndTolerance);
        // Many looks against the nodes: a scan of them all costs less.
        if (windows.size() * kNodeLinkLooksPerScan > m_topology->getTopoNodesSize()) {
            scanAll();
            continue;
        }
        std::unordered_set<std::uint64_t> seen;
        std::vector<TopoNode*> again;
        for (const Envelope& window : windows) {
            near.clear();
            m_topology->searchTopoNodeEntries(window, near);
            for (const auto& entry : near)
                if (dangleArcOf(entry.second) != nullptr && seen.insert(entry.second->getSerial()).second)
                    again.push_back(entry.second);
        }
        choices.erase(std::remove_if(choices.begin(), choices.end(),
                                     [&](const NodeLinkChoice& held) {
                                         return grid.reaches(held.point) || seen.count(held.serial) != 0;
                                     }),
                      choices.end());
        NodeLinkChoice choice;
        for (TopoNode* node : again)
            if (choose(node, dangleArcOf(node), choice))
                choices.push_back(choice);
        std::sort(choices.begin(), choices.end(), bySerialOf);
    }
}

// ---- Links between T-junctions --------------------------------------------------------------

namespace {

// A T-junction with accepted partners: how many, and the one to link to.
struct TLinkEntry {
    TopoNode* node;
    TopoArc* stem;
    std::size_t rank;
    std::uint64_t serial;
    std::size_t count;
    TopoNode* target;
    std::uint64_t targetSerial;
};

// The sweep's best T-junction first: the most accepted partners, then the
// first in the topology's node list.
struct TLinkOrder {
    std::size_t count;
    std::size_t rank;
    std::uint64_t serial;
    bool operator<(const TLinkOrder& other) const
    {
        if (count != other.count)
            return count > other.count;
        if (rank != other.rank)
            return rank < other.rank;
        return serial < other.serial;
    }
};

// The accepted partners of every T-junction, kept from sweep to sweep, by
// creation serial: an entry is dropped without its node being read.
class TLinkTable {
public:
    void insert(const TLinkEntry& entry)
    {
        m_entries.emplace(entry.serial, entry);
        m_order.insert(TLinkOrder{entry.count, entry.rank, entry.serial});
    }
    void erase(std::uint64_t serial)
    {
        const auto entry = m_entries.find(serial);
        if (entry == m_entries.end())
            return;
        m_order.erase(TLinkOrder{entry->second.count, entry->second.rank, serial});
        m_entries.erase(entry);
    }
    const TLinkEntry* best() const
    {
        return m_order.empty() ? nullptr : &m_entries.at(m_order.begin()->serial);
    }
    const TLinkEntry* find(std::uint64_t serial) const
    {
        const auto entry = m_entries.find(serial);
        return entry == m_entries.end() ? nullptr : &entry->second;
    }

private:
    std::unordered_map<std::uint64_t, TLinkEntry> m_entries;
    std::set<TLinkOrder> m_order;
};

} // namespace

// One link a sweep, as the pass is defined, but the accepted partners of
// each junction are kept from sweep to sweep: a link changes only the
// junctions within the distance of what its insertion touched (its own
// envelope and those of the arcs its record lists), and only those are
// looked at again. The links and their order are those of a full rescan.
void TopoArcHook::dealTNodeLink(double distance)
{
    if (m_topology == nullptr || distance <= 0.0 || m_angleEpsilon < 0.0)
        return;
    const double squaredDistance = distance * distance;
    // One insertion per sweep: the lists keep their empty slots between
    // them instead of being closed up each time.
    const Algorithm::Topology::ListEditScope scope(m_topology);

    // The rank of a node is its place in the node list, which the nodes
    // join in creation order: the serial itself, unless the list was
    // ordered otherwise; then the place at the start, the nodes made later
    // following in creation order.
    std::unordered_map<std::uint64_t, std::size_t> places;
    bool listInCreationOrder = true;
    {
        const Algorithm::AlgorithmVectorT<TopoNode*>& nodes = m_topology->getTopoNodes();
        for (std::size_t i = 1; i < nodes.size() && listInCreationOrder; ++i)
            listInCreationOrder = nodes[i - 1]->getSerial() < nodes[i]->getSerial();
        if (!listInCreationOrder)
            for (std::size_t i = 0; i < nodes.size(); ++i)
                places.emplace(nodes[i]->getSerial(), i);
    }
    auto rankOf = [&](const TopoNode* node) {
        if (listInCreationOrder)
            return static_cast<std::size_t>(node->getSerial());
        const auto place = places.find(node->getSerial());
        return place != places.end() ? place->second : std::numeric_limits<std::size_t>::max();
    };

    std::vector<std::pair<Algorithm::RTreeRect, TopoNode*> > near;
    TLinkTable table;
    auto consider = [&](TopoNode* node) {
        if (node == nullptr || node->getArcSpokeSize() != 3)
            return;
        TopoArc* stem = cacTJunctionStem(node, m_angleEpsilon);
        if (stem == nullptr)
            return;
        near.clear();
        m_topology->searchTopoNodeEntries(ArcHookGeometry::squareAround(node->getPoint(), distance), near);
        const Vector v = innerVertexAt(stem, node) - node->getPoint();
        TLinkEntry entry{node, stem, 0, node->getSerial(), 0, nullptr, 0};
        double bestDeviation = 0.0;
        for (const auto& found : near) {
            TopoNode* other = found.second;
            if (other == node || other->getArcSpokeSize() != 3 ||
                ArcHookLinks::squaredDistance(node, other) > squaredDistance || sharesAnArc(node, other))
                continue;
            const TopoArc* otherStem = cacTJunctionStem(other, m_angleEpsilon);
            if (otherStem == nullptr)
                continue;
            // The link must leave each junction opposite its stem.
            const Vector w = other->getPoint() - node->getPoint();
            const double deviation = kNodeLinkPi - Vector::Angle(v, w);
            if (!(deviation <= m_nodeLinkAngleEpsilon))
                continue;
            const Vector u = innerVertexAt(otherStem, other) - other->getPoint();
            if (!(kNodeLinkPi - Vector::Angle(u, -w) <= m_nodeLinkAngleEpsilon))
                continue;
            ++entry.count;
            if (entry.target == nullptr || deviation < bestDeviation ||
                (deviation == bestDeviation && other->getSerial() < entry.targetSerial)) {
                entry.target = other;
                entry.targetSerial = other->getSerial();
                bestDeviation = deviation;
            }
        }
        if (entry.count == 0)
            return;
        entry.rank = rankOf(node);
        table.insert(entry);
    };
    for (TopoNode* node : m_topology->getTopoNodes())
        consider(node);

    // Each sweep links two junctions, which then have four arcs: the node
    // count bounds the sweeps.
    const std::size_t sweepLimit = m_topology->getTopoNodesSize() + 1;
    const double reach = distance + m_topology->getFuzzyTolerance();
    std::vector<Envelope> touched;
    std::unordered_set<std::uint64_t> seen;
    std::vector<TopoNode*> again;
    for (std::size_t sweep = 0; sweep < sweepLimit; ++sweep) {
        const TLinkEntry* best = table.best();
        if (best == nullptr)
            break;
        const std::uint64_t bestSerial = best->serial;
        const std::uint64_t targetSerial = best->targetSerial;
        const Point from = best->node->getPoint();
        const Point to = best->target->getPoint();
        Geometries::GeoVectorT<Point> points;
        points.push_back(from);
        points.push_back(to);
        TopoArc* arc = TopoArc::createArc(Geometries::GeometryFactory::createLineString(std::move(points)), true);
        arc->setLayerID(best->stem->getLayerID());
        arc->setID(best->stem->getID());

        // The insertion may snap and merge nodes within the fuzzy
        // tolerance of the link: the entries that may come to name such a
        // node lie within the distance of that, and go first, while their
        // nodes can still be read.
        touched.clear();
        touched.push_back(ArcHookGeometry::segmentEnvelope(from, to));
        touched.back().expandBy(reach);
        near.clear();
        m_topology->searchTopoNodeEntries(touched.back(), near);
        for (const auto& found : near)
            table.erase(found.second->getSerial());

        Algorithm::TopoUpdateInfo info = m_topology->updateInsertArc(arc, true);
        // Junctions whose arcs the insertion changed lie on the arcs its
        // record lists; those within the distance of them may have new
        // partners.
        for (const Algorithm::AlgorithmVectorT<TopoArc*>* list : {info.addedArcs, info.removedArcs, info.changedArcs})
            for (const TopoArc* changed : *list)
                if (changed != nullptr && changed->getPointsCount() > 0) {
                    touched.push_back(changed->getEnvelope());
                    touched.back().expandBy(reach);
                }
        finishUpdate(info);
        seen.clear();
        again.clear();
        for (const Envelope& window : touched) {
            near.clear();
            m_topology->searchTopoNodeEntries(window, near);
            for (const auto& found : near)
                if (seen.insert(found.second->getSerial()).second)
                    again.push_back(found.second);
        }
        for (TopoNode* node : again) {
            table.erase(node->getSerial());
            consider(node);
        }
        // A link the topology did not take would be chosen again forever.
        const TLinkEntry* unlinked = table.find(bestSerial);
        if (unlinked != nullptr && unlinked->targetSerial == targetSerial)
            break;
    }
}

} // namespace RefineKernel
} // namespace Vel
