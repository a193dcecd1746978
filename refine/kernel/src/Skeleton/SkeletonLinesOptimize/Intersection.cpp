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
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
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
// each change removed and added instead of being sorted again for every
// iteration; an iteration walks the order as it stood when it began, and
// the arcs a change freed meanwhile are skipped by serial.
class IntersectionCandidates {
public:
    typedef std::pair<double, std::uint64_t> Key;

    explicit IntersectionCandidates(Algorithm::Topology* topology) : m_topology(topology) { rebuild(); }

    // Every arc of the topology again.
    void rebuild()
    {
        m_order.clear();
        m_live.clear();
        m_pendingErase.clear();
        m_pendingRekey.clear();
        for (TopoArc* arc : m_topology->getTopoArcs())
            insert(arc);
    }

    const std::set<Key>& order() const { return m_order; }

    // The arc of the serial while it is in the topology, else null.
    TopoArc* live(std::uint64_t serial) const
    {
        auto found = m_live.find(serial);
        return found == m_live.end() ? nullptr : found->second.first;
    }

    // The arc has left the topology; its place in the order goes when the
    // walk is over.
    void removed(std::uint64_t serial)
    {
        auto found = m_live.find(serial);
        if (found == m_live.end())
            return;
        m_pendingErase.push_back(Key(found->second.second, serial));
        m_live.erase(found);
    }
    // The arc's trimmed length may have changed.
    void changed(std::uint64_t serial) { m_pendingRekey.push_back(serial); }
    // A new arc of the topology (taken into the order when the walk is over).
    void added(TopoArc* arc) { m_pendingAdd.push_back(arc); }
    // After a step over the whole topology: the live arcs are read again at
    // once, the order when the walk is over.
    void replacedAll()
    {
        m_live.clear();
        for (TopoArc* arc : m_topology->getTopoArcs())
            if (arc && arc->getAttribute() == 0)
                m_live.emplace(arc->getSerial(), std::make_pair(arc, 0.0));
        m_stale = true;
    }

    // Brings the order up to date; no walk may be under way.
    void settle()
    {
        if (m_stale) {
            m_stale = false;
            m_pendingAdd.clear();
            rebuild();
            return;
        }
        for (const Key& key : m_pendingErase)
            m_order.erase(key);
        m_pendingErase.clear();
        for (TopoArc* arc : m_pendingAdd)
            insert(arc);
        m_pendingAdd.clear();
        for (std::uint64_t serial : m_pendingRekey) {
            auto found = m_live.find(serial);
            if (found == m_live.end())
                continue;
            m_order.erase(Key(found->second.second, serial));
            const double length = CrossNodeRoutines::cacArcTrimmedLength(found->second.first);
            found->second.second = length;
            m_order.insert(Key(length, serial));
        }
        m_pendingRekey.clear();
    }

private:
    void insert(TopoArc* arc)
    {
        if (!arc || arc->getAttribute() != 0)
            return;
        const double length = CrossNodeRoutines::cacArcTrimmedLength(arc);
        auto placed = m_live.emplace(arc->getSerial(), std::make_pair(arc, length));
        if (!placed.second) {
            m_order.erase(Key(placed.first->second.second, arc->getSerial()));
            placed.first->second = std::make_pair(arc, length);
        }
        m_order.insert(Key(length, arc->getSerial()));
    }

    Algorithm::Topology* m_topology;
    std::set<Key> m_order;
    std::unordered_map<std::uint64_t, std::pair<TopoArc*, double>> m_live;
    std::vector<Key> m_pendingErase;
    std::vector<std::uint64_t> m_pendingRekey;
    std::vector<TopoArc*> m_pendingAdd;
    bool m_stale = false;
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

} // namespace

void SkeletonLinesOptimize::dealIntersection()
{
    if (!m_topology)
        return;

    // Phase 1: cross arcs.
    if (m_crossLength > 0.0 || m_crossLongShoulderRatio > 0.0) {
        IntersectionCandidates candidates(m_topology);
        bool collapsed = true;
        for (std::size_t iteration = 1; collapsed; ++iteration) {
            collapsed = false;
            for (const IntersectionCandidates::Key& key : candidates.order()) {
                TopoArc* arc = candidates.live(key.second);
                if (!arc)
                    continue;
                TopoNode* s = arc->getStartNode();
                TopoNode* e = arc->getEndNode();
                if (!s || !e)
                    continue;
                if (s == e) {
                    if (arc->getPointsCount() > 4)
                        continue;
                    std::vector<std::uint64_t> others;
                    intersectionSpokeSerials(s, others);
                    candidates.removed(arc->getSerial());
                    Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(arc, true);
                    for (const TopoArc* gone : *info.removedArcs)
                        if (gone)
                            candidates.removed(gone->getSerial());
                    for (const TopoArc* kept : *info.changedArcs)
                        if (kept)
                            candidates.changed(kept->getSerial());
                    for (std::uint64_t serial : others)
                        candidates.changed(serial);
                    m_topology->updateArcPostProcess(info);
                    continue;
                }
                if (spokeCount(s) <= 2 || spokeCount(e) <= 2)
                    continue;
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
                if (!taken)
                    continue;
                std::vector<std::uint64_t> replaced;
                intersectionSpokeSerials(s, replaced);
                intersectionSpokeSerials(e, replaced);
                ArcList added;
                const bool done = collapseCrossArc(arc, &added);
                if (done) {
                    for (std::uint64_t serial : replaced)
                        candidates.removed(serial);
                    for (TopoArc* copy : added)
                        candidates.added(copy);
                    // The spokes at the copies' nodes count their new
                    // neighbours.
                    for (TopoArc* copy : added)
                        for (const TopoNode* node : {copy->getStartNode(), copy->getEndNode()})
                            if (node)
                                for (const TopoArc* spoke : node->getArcSpokes())
                                    if (spoke)
                                        candidates.changed(spoke->getSerial());
                }
                if (iteration >= 2 && length < m_smallCrossLength) {
                    m_topology->setFuzzyTolerance(length);
                    m_topology->dealNodeFitting();
                    m_topology->setFuzzyTolerance(m_fuzzyTolerance);
                    candidates.replacedAll();
                }
                if (done) {
                    collapsed = true;
                    break;
                }
            }
            candidates.settle();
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
