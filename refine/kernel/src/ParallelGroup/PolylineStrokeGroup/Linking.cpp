// Linking of the arcs that branched off a removed stroke: a new line for
// each, running on to the kept stroke, and the arcs to remove and to keep.
// Nothing here changes the topology.

#include <RefineKernel/ParallelGroup/PolylineStrokeGroup.h>

#include "StrokeWalk.h"

#include <CartoKernel/line/LineStringDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <limits>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Angles here are in radians and are passed on as fractions of this value, such as pi / 6 for 30
// degrees and pi / 3 for 60.
const double kLinkPi = Mathematics::MathT<double>::PI;

// Squared distance, which saves the root. A limit compared with it has to be squared as well.
double linkSquared(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// The vertex of the line next to the node's end: vertex 1 at the arc's
// start node, else the second-to-last. Null for a line of one vertex.
const Point* linkVertexNextTo(const LineString* line, const TopoArc* arc, const TopoNode* node)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return nullptr;
    // For a line of five vertices this is vertex 1 or vertex 3. An arc that starts and ends at the
    // node is read from its start. The line may be a replacement for the arc's own, as long as it
    // runs in the same direction.
    return &line->getPoint(arc->getStartNode() == node ? 1 : line->getPointsCount() - 2);
}

PolylineStrokeGroup::ArcList linkListOf(TopoArc* a, TopoArc* b = nullptr)
{
    PolylineStrokeGroup::ArcList out;
    out.push_back(a);
    if (b != nullptr)
        out.push_back(b);
    return out;
}

// Adds to what the set already holds, so several strokes can be gathered in one set.
void linkAddStroke(const PolylineStrokeGroup::Stroke& stroke, PolylineStrokeGroup::ArcSet& set)
{
    for (TopoArc* arc : stroke)
        if (arc != nullptr)
            set.insert(arc);
}

} // namespace

// ---- The phase ---------------------------------------------------------------------------

bool PolylineStrokeGroup::link()
{
    // The tolerances come from the topology, so nothing can be linked without one. The steps below
    // build on each other: branch lines first, then the sets of arcs to remove and to keep, and
    // last the dangles, which need both.
    if (m_topology == nullptr) {
        m_errorMessage = "parallel stroke groups: link: no topology is set";
        return false;
    }
    const double fuzzy = m_topology->getFuzzyTolerance();
    const double epsilon = m_topology->getIntersectionEpsilon();
    std::size_t asked = 0;
    // Lines from an earlier call may already be in the map. This copy lets the count at the end
    // leave them out.
    const ArcLineMap before = m_linkArcLines;
    for (std::size_t j = 0; j < m_removedStrokes.size() && j < m_selectedStrokes.size(); ++j) {
        // Entry j of the removed strokes belongs to entry j of the selected ones. The branches
        // need one definite target, so groups that keep several strokes, or none, are passed over.
        if (m_selectedStrokes[j].size() != 1 || m_removedStrokes[j].empty())
            continue;
        const std::uint64_t keptIndex = m_selectedStrokes[j][0];
        if (keptIndex >= m_parallelStrokes.size())
            continue;
        const Stroke& kept = m_parallelStrokes[keptIndex];
        for (std::uint64_t r : m_removedStrokes[j]) {
            if (r >= m_parallelStrokes.size())
                continue;
            const auto hit = m_strokeHitInfos.find(r);
            // A stroke with hit information is removed just where it ran beside the long one, so
            // branches are looked for at those arcs alone. Without a record the whole stroke goes.
            const Stroke& source = hit != m_strokeHitInfos.end() ? hit->second.first : m_parallelStrokes[r];
            NodeArcsMap links;
            cacLinkNodeArcs(source, kept, kLinkPi / 6, links);
            for (const auto& entry : links)
                asked += entry.second.size();
            // The length limit is the length of the whole stroke r, even when only part of it is
            // removed. The lines gather in one map, so a branch between two removed strokes can be
            // extended first at one end and then at the other.
            extendLinkArcs(kept, links, m_interValDis, kLinkPi / 3, cacArcsLength(m_parallelStrokes[r]), fuzzy,
                           epsilon, m_linkArcLines);
        }
    }
    cacRemoveRemainArcs(m_removeArcs, m_remainArcs);
    // Must follow the step before it, since it searches the nodes of m_removeArcs, and it must
    // follow the linking so that arcs which already have a new line are not treated as dangling.
    processDangleArcInTwoRemoveArcs(kLinkPi / 6);
    std::size_t linked = 0;
    // Lines made for dangles count as well, as long as they are new or differ from the line held
    // before.
    for (const auto& entry : m_linkArcLines) {
        const auto old = before.find(entry.first);
        if (entry.second != nullptr && (old == before.end() || old->second != entry.second))
            ++linked;
    }
    // Branch arcs left unlinked where others were linked are the Part's
    // rules at work; none linked of several asked for is a failed phase
    // the caller must see.
    if (asked > 0 && linked == 0) {
        m_errorMessage = "parallel stroke groups: link: none of the " + std::to_string(asked)
            + " branch arcs at the removed strokes could be carried on to the kept stroke";
        return false;
    }
    return true;
}

// Sorts the arcs of the handled strokes into those to remove and those to keep. Both sets are
// added to, not cleared, so entries from before this call stay in play.
void PolylineStrokeGroup::cacRemoveRemainArcs(ArcSet& removeArcs, ArcSet& remainArcs) const
{
    for (const std::vector<std::uint64_t>& group : m_removedStrokes)
        for (std::uint64_t r : group) {
            if (r >= m_parallelStrokes.size())
                continue;
            const auto hit = m_strokeHitInfos.find(r);
            // A partly removed stroke goes into both sets: the arcs beside the long line are
            // removed, the others stay.
            if (hit != m_strokeHitInfos.end()) {
                linkAddStroke(hit->second.first, removeArcs);
                linkAddStroke(hit->second.second, remainArcs);
            } else {
                linkAddStroke(m_parallelStrokes[r], removeArcs);
            }
        }
    for (const std::vector<std::uint64_t>& group : m_selectedStrokes)
        for (std::uint64_t s : group)
            if (s < m_parallelStrokes.size())
                linkAddStroke(m_parallelStrokes[s], remainArcs);
    // Removal wins. An arc that is reached both through a removed stroke and through a kept one
    // ends up in removeArcs alone.
    for (TopoArc* arc : removeArcs)
        remainArcs.erase(arc);
}

// ---- Branch arcs at the removed strokes' nodes ----------------------------------------------

void PolylineStrokeGroup::cacLinkNodeArcs(const Stroke& removed, const Stroke& kept, double angle,
                                          NodeArcsMap& links) const
{
    // Walks the nodes of the removed stroke and collects the arcs at each that would lose their
    // connection. On this early return links keeps its old content; otherwise it is replaced.
    if (removed.empty() || kept.empty())
        return;
    ParallelNodeSet keptNodes;
    ArcSet keptArcs;
    ArcSet removedArcs;
    for (TopoArc* arc : kept) {
        if (arc == nullptr)
            continue;
        keptArcs.insert(arc);
        keptNodes.insert(arc->getStartNode());
        keptNodes.insert(arc->getEndNode());
    }
    linkAddStroke(removed, removedArcs);
    NodeArcsMap result;
    ParallelNodeSet visited;
    for (TopoArc* arc : removed) {
        if (arc == nullptr)
            continue;
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            // Neighbouring arcs of a stroke share a node, and visited keeps it from being examined
            // again. A node with one spoke is a free end of the removed stroke, so nothing
            // branches off there.
            if (node == nullptr || visited.count(node) != 0 || node->getArcSpokeSize() == 1)
                continue;
            ArcList found;
            if (findNodeLinkArcs(node, removedArcs, keptArcs, keptNodes, angle, found) && !found.empty())
                result.emplace(node, found);
        }
        visited.insert(arc->getStartNode());
        visited.insert(arc->getEndNode());
    }
    links.swap(result);
}

// Picks the arcs at one node that should be carried on to the kept stroke. False means that the
// node needs no link. True can still come with an empty list, which the caller has to check.
bool PolylineStrokeGroup::findNodeLinkArcs(TopoNode* node, const ArcSet& removed, const ArcSet& kept,
                                           const ParallelNodeSet& keptNodes, double angle, ArcList& out) const
{
    ArcSet others;
    for (TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == nullptr)
            continue;
        // The kept stroke passes through this node itself, so whatever branches off here stays
        // connected.
        if (kept.count(spoke) != 0)
            return false;
        if (removed.count(spoke) == 0)
            others.insert(spoke);
    }
    if (others.empty())
        return false;
    ArcList list;
    for (TopoArc* arc : others)
        list.push_back(arc);
    std::vector<ArcList> groups;
    // Arcs that form a straight line through the node are paired, and the rest stay single.
    groupNodeArcsByAngle(node, list, angle, groups);

    ArcList singles;
    // A pair runs on through the node without the removed stroke, so the arcs left single are the
    // ones that count as branches.
    for (const ArcList& group : groups)
        if (group.size() == 1)
            singles.push_back(group[0]);
    if (singles.empty())
        return false;
    for (const ArcList& group : groups) {
        if (group.size() < 2)
            continue;
        // If a straight line through the node already leads to a node of the kept stroke, the
        // place is connected and a new line would double that link.
        for (const TopoArc* arc : group)
            if (keptNodes.count(StrokeWalk::otherNode(arc, node)) != 0)
                return false;
    }
    // Two single arcs with the same name ID are taken as one course that bends at the node, and
    // neither is a candidate. With IDs 12, 12 and 40 just the arc with 40 remains.
    std::map<int, ArcList> byName;
    for (TopoArc* arc : singles)
        byName[arc->getNameID()].push_back(arc);
    ArcList candidates;
    for (const auto& entry : byName)
        if (entry.second.size() == 1)
            candidates.push_back(entry.second[0]);
    // One candidate that already ends at the kept stroke is enough to leave the node alone, since
    // the others reach the stroke through it.
    for (const TopoArc* arc : candidates)
        if (keptNodes.count(StrokeWalk::otherNode(arc, node)) != 0)
            return false;
    out = candidates;
    return true;
}

// Pairs arcs that continue each other at the node. Two arcs match when the angle between them
// exceeds pi minus the given angle: for pi / 6 that is 150 degrees, so 170 makes a pair and 140
// leaves two single arcs.
void PolylineStrokeGroup::groupNodeArcsByAngle(TopoNode* node, const ArcList& arcs, double angle,
                                               std::vector<ArcList>& groups)
{
    groups.clear();
    const double straight = kLinkPi - angle;
    if (arcs.size() == 1) {
        groups.push_back(arcs);
        return;
    }
    if (arcs.size() == 2) {
        if (StrokeWalk::cacNodeAngleByVertex(arcs[0], arcs[1], node) > straight) {
            groups.push_back(arcs);
        } else {
            groups.push_back(linkListOf(arcs[0]));
            groups.push_back(linkListOf(arcs[1]));
        }
        return;
    }
    const std::size_t n = arcs.size();
    // The angle between two arcs is the same both ways, so it is measured once and stored twice.
    // The diagonal stays 0, which keeps an arc from being chosen as its own partner.
    std::vector<std::vector<double> > matrix(n, std::vector<double>(n, 0.0));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            matrix[i][j] = matrix[j][i] = StrokeWalk::cacNodeAngleByVertex(arcs[i], arcs[j], node);
    std::vector<bool> used(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (used[i])
            continue;
        // Looks for the arc that continues arc i most directly. With angles of 170 between arcs 0
        // and 1 and 95 from arc 2 to each of them, 0 and 1 form a pair. The best for arc 2 is 95,
        // so it stays single.
        std::size_t r = 0;
        for (std::size_t j = 1; j < n; ++j)
            if (matrix[i][j] > matrix[i][r])
                r = j;
        if (matrix[i][r] > straight) {
            groups.push_back(linkListOf(arcs[i], arcs[r]));
            used[i] = true;
            used[r] = true;
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!used[i])
            groups.push_back(linkListOf(arcs[i]));
}

// ---- New lines ------------------------------------------------------------------------------

void PolylineStrokeGroup::extendLinkArcs(const Stroke& targets, const NodeArcsMap& links, double interval,
                                         double angleLimit, double lengthLimit, double fuzzy, double epsilon,
                                         ArcLineMap& lines) const
{
    // For each node, finds a point P on the target stroke and lengthens one of the node's arcs to
    // it. The results go into lines, which owns them; the arcs and their own lines are not
    // changed.
    if (links.empty() || targets.empty())
        return;
    Geometries::GeoVectorT<LineString*> targetLines;
    // These are the arcs' own lines, not copies, so they must not be freed or edited here.
    for (TopoArc* arc : targets)
        if (arc != nullptr && arc->getLineString() != nullptr)
            targetLines.push_back(arc->getLineString());
    // Built once for the whole call, as the targets are the same for each node. A hit in the tree
    // is a number that leads through references to a segment.
    LinesSegmentRTree tree;
    LineSegmentReferences references;
    buildLinesSegmentRTree(targetLines, tree, references);

    for (const auto& entry : links) {
        TopoNode* node = entry.first;
        const ArcList& arcs = entry.second;
        if (arcs.empty())
            continue;
        Point p;
        if (!findLinkPoint(node, arcs, targetLines, tree, references, lengthLimit, interval, angleLimit, p, fuzzy,
                           epsilon))
            continue;

        // A line made earlier takes precedence over the arc's own, so a second extension continues
        // the first one instead of replacing it.
        const auto currentLine = [&lines](TopoArc* arc) -> const LineString* {
            const auto at = lines.find(arc);
            return at != lines.end() ? at->second : arc->getLineString();
        };
        TopoArc* arc = arcs[0];
        // One arc per node is extended: the one that heads most directly towards P, with the
        // largest angle at the node. At 100 and 165 degrees the second is taken. If no angle can
        // be measured, the first arc is used.
        if (arcs.size() > 1) {
            double best = -1.0;
            for (TopoArc* candidate : arcs) {
                const Point* v = linkVertexNextTo(currentLine(candidate), candidate, node);
                if (v == nullptr)
                    continue;
                const double a = GeometryAlgorithm::cacAngle(node->getPoint(), *v, p, GeometryAlgorithm::GeoALG_ZERO);
                if (a > best) {
                    best = a;
                    arc = candidate;
                }
            }
        }
        // Ownership differs here. A held line belongs to the map, while the arc's own line belongs
        // to the arc and is cloned so that it can be freed below like a held one.
        const auto held = lines.find(arc);
        LineString* base = nullptr;
        if (held != lines.end())
            base = held->second;
        else if (arc->getLineString() != nullptr)
            base = arc->getLineString()->clone();
        if (base == nullptr || base->getPointsCount() == 0) {
            if (held == lines.end())
                Geometries::GeometryFactory::destoryGeometry(base);
            continue;
        }
        // The vertices are copied, so the new line does not depend on base. The old end stays next
        // to P as a vertex, and the other branches at the node still touch the line there.
        Geometries::GeoVectorT<Point> points(static_cast<const LineString*>(base)->getPoints());
        // An end already carried to P (two removed strokes meeting at the
        // node link it twice) gets no repeated vertex.
        if (arc->getStartNode() == node && !(points[0] == p))
            points.insert(points.begin(), p);
        // Tested separately from the start and not as an alternative, so an arc that starts and
        // ends at the node gets P at both ends.
        if (arc->getEndNode() == node && !(points[points.size() - 1] == p))
            points.push_back(p);
        LineString* made = Geometries::GeometryFactory::createLineString(points);
        if (made == nullptr) {
            // The held entry stays as it was; a fresh clone is ours to free.
            if (held == lines.end())
                Geometries::GeometryFactory::destoryGeometry(base);
            continue;
        }
        // The old line is freed only once the new one exists. Its entry has to be erased first,
        // because emplace does not overwrite a key that is already there.
        Geometries::GeometryFactory::destoryGeometry(base);
        if (held != lines.end())
            lines.erase(held);
        lines.emplace(arc, made);
    }
}

// Chooses the point on the kept stroke where a link should end. The nearest point is the basis; a
// single arc may instead run on in its own direction if that meets the stroke soon enough. The
// point may be written even when the result is false, so callers must ignore it then.
bool PolylineStrokeGroup::findLinkPoint(TopoNode* node, const ArcList& arcs,
                                        Geometries::GeoVectorT<LineString*>& targetLines,
                                        const LinesSegmentRTree& tree, const LineSegmentReferences& references,
                                        double lengthLimit, double interval, double angleLimit, Point& out,
                                        double fuzzy, double epsilon) const
{
    if (arcs.empty() || node == nullptr)
        return false;
    const Point& n = node->getPoint();
    Point q;
    LineString* on = nullptr;
    if (!CartoKernel::LineStringDistance::cacNearestPoint(n, targetLines, q, on, false))
        return false;
    out = q;
    const double squaredLength = lengthLimit * lengthLimit;
    // Several arcs have no common direction to follow, so the nearest point is used and just the
    // distance is checked.
    if (arcs.size() > 1)
        return linkSquared(n, q) <= squaredLength;

    const Point* v = linkVertexNextTo(arcs[0]->getLineString(), arcs[0], node);
    if (v == nullptr)
        return false;
    // The ray starts at the node and ends at this probe point, so a crossing farther away than the
    // probe is not found.
    const Point probe = GeometryAlgorithm::cacPointOnLine(*v, n, 10.0 * interval);
    Point x;
    if (findRayCrossing(n, probe, x, tree, references, fuzzy, epsilon)) {
        double limit = squaredLength;
        // The crossing is used unless its squared distance is more than twice that of the nearest
        // point, which is about 1.41 times as far. With the nearest point 10 away, a crossing at
        // 14 is taken (196 against 200) and one at 15 is not (225).
        if (!(linkSquared(x, n) > 2.0 * linkSquared(q, n))) {
            out = x;
            // A crossing has its own limit of twice the interval: with an interval of 20 it may
            // lie up to 40 away. The nearest point keeps the length limit instead.
            limit = 4.0 * interval * interval;
        }
        if (linkSquared(n, out) > limit)
            return false;
        // The angle at the node between the arc and the new piece must not be below the limit, or
        // the line would fold back sharply on itself. An angle equal to the limit is accepted.
        return !(GeometryAlgorithm::cacAngle(n, *v, out, GeometryAlgorithm::GeoALG_ZERO) < angleLimit);
    }
    // Without a crossing the nearest point has to meet the same angle rule and the length limit.
    if (GeometryAlgorithm::cacAngle(n, *v, q, GeometryAlgorithm::GeoALG_ZERO) < angleLimit)
        return false;
    return linkSquared(n, q) <= squaredLength;
}

// Finds where the segment from n to e first meets a target segment, counted from n. out is written
// only when a crossing is found.
bool PolylineStrokeGroup::findRayCrossing(const Point& n, const Point& e, Point& out, const LinesSegmentRTree& tree,
                                          const LineSegmentReferences& references, double fuzzy, double epsilon)
{
    // The box is widened by the tolerance, so that a segment which just touches the ray within it
    // is still found. For a level or upright ray this also gives the box some width.
    double low[2] = {std::min(n.getX(), e.getX()) - fuzzy, std::min(n.getY(), e.getY()) - fuzzy};
    double high[2] = {std::max(n.getX(), e.getX()) + fuzzy, std::max(n.getY(), e.getY()) + fuzzy};
    std::vector<std::uint64_t> hits;
    tree.searchRect(low, high, hits);
    bool found = false;
    double best = std::numeric_limits<double>::infinity();
    for (std::uint64_t id : hits) {
        if (id >= references.size())
            continue;
        // A reference is a vertex number with its line, and the segment runs from that vertex to
        // the next one.
        const LineSegmentReference& ref = references[id];
        Point at;
        if (!isSegmentCrossing(n, e, ref.second->getPoint(ref.first), ref.second->getPoint(ref.first + 1), fuzzy,
                               epsilon, &at))
            continue;
        // The nearest crossing: the first in search order can lie beyond
        // another crossing of the stroke, and the line would cross it.
        const double d = linkSquared(at, n);
        if (!found || d < best) {
            found = true;
            best = d;
            out = at;
        }
    }
    return found;
}

// ---- Dangles between two removed arcs --------------------------------------------------

void PolylineStrokeGroup::processDangleArcInTwoRemoveArcs(double angle)
{
    // Handles arcs that end between removed arcs and did not get a line in the main pass. For
    // each, possible extensions to the nearby strokes are made and the shortest is kept.
    ArcStrokePositions infos;
    calcRemoveArcStrokeInfos(infos);
    NodeArcsMap dangles;
    collectDangleNodes(m_removeArcs, m_linkArcLines, dangles);
    for (const auto& entry : dangles) {
        const ArcList& arcs = entry.second;
        // The list holds the removed arcs and then the dangling one, so three entries are the
        // least for a dangle between two removed arcs.
        if (arcs.size() < 3)
            continue;
        // Relies on collectDangleNodes putting the dangling arc last; the loop below leaves that
        // entry out for the same reason.
        TopoArc* dangle = arcs.back();
        // A set, so that two arcs of the same removed stroke lead to one attempt and not to two
        // equal ones.
        std::set<StrokePosition> positions;
        for (std::size_t i = 0; i + 1 < arcs.size(); ++i) {
            const auto at = infos.find(arcs[i]);
            if (at != infos.end())
                positions.insert(at->second);
        }
        if (positions.empty())
            continue;
        CandidateLines candidates;
        bool abort = false;
        calcDangleArcNewLines(entry.first, dangle, positions, angle, candidates, abort);
        if (!candidates.empty() && !abort) {
            // The shortest line wins and the first one keeps a tie: lengths of 48, 31 and 31
            // select the second.
            std::size_t best = 0;
            for (std::size_t i = 1; i < candidates.size(); ++i)
                if (candidates[i].second < candidates[best].second)
                    best = i;
            // An arc can dangle at both ends and then comes up at two nodes. The line from the
            // first node stays. A clone is stored because the candidates themselves are freed
            // below.
            if (candidates[best].second > 0.0 && candidates[best].first != nullptr &&
                m_linkArcLines.count(dangle) == 0)
                m_linkArcLines.emplace(dangle, candidates[best].first->clone());
        }
        // The candidates are owned here and are freed in each case, also after an abort.
        for (auto& candidate : candidates)
            Geometries::GeometryFactory::destoryGeometry(candidate.first);
    }
}

// Maps each removed arc to its place (j, k), stroke k of removed group j, so that a node's arcs
// can be traced back to their strokes. Groups that do not keep exactly one stroke are left out,
// and an arc in two strokes keeps its first place.
void PolylineStrokeGroup::calcRemoveArcStrokeInfos(ArcStrokePositions& infos) const
{
    for (std::size_t j = 0; j < m_removedStrokes.size() && j < m_selectedStrokes.size(); ++j) {
        if (m_selectedStrokes[j].size() != 1)
            continue;
        for (std::size_t k = 0; k < m_removedStrokes[j].size(); ++k) {
            const std::uint64_t r = m_removedStrokes[j][k];
            if (r >= m_parallelStrokes.size())
                continue;
            const auto hit = m_strokeHitInfos.find(r);
            // The same choice as in link(): where hit information exists, just the arcs that are
            // really removed are entered.
            const Stroke& arcs = hit != m_strokeHitInfos.end() ? hit->second.first : m_parallelStrokes[r];
            for (TopoArc* arc : arcs)
                if (arc != nullptr)
                    infos.emplace(arc, StrokePosition(j, k));
        }
    }
}

// Finds the nodes of removed arcs where exactly one other spoke is left and has no new line yet.
// The result lists the removed arcs first and the leftover arc last, an order the caller depends
// on.
void PolylineStrokeGroup::collectDangleNodes(const ArcSet& removed, const ArcLineMap& lines, NodeArcsMap& dangles)
{
    ParallelNodeSet visited;
    for (TopoArc* arc : removed)
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()}) {
            // The insert doubles as the test: it reports failure for a node that has been seen
            // before.
            if (node == nullptr || !visited.insert(node).second)
                continue;
            ArcSet removedHere;
            TopoArc* other = nullptr;
            std::size_t others = 0;
            for (TopoArc* spoke : node->getArcSpokes()) {
                if (spoke == nullptr)
                    continue;
                if (removed.count(spoke) != 0) {
                    removedHere.insert(spoke);
                } else {
                    other = spoke;
                    ++others;
                }
            }
            // With no other spoke nothing is left hanging, and with two or more the leftover arcs
            // still hold each other at the node.
            if (others != 1 || lines.count(other) != 0)
                continue;
            ArcList list;
            for (TopoArc* r : removedHere)
                list.push_back(r);
            list.push_back(other);
            dangles.emplace(node, list);
        }
}

// Tries to carry the dangling arc on to the target of each position. The caller must free the
// lines it receives. It must also drop them when abort is set, because lines from earlier
// positions may already be in the list.
void PolylineStrokeGroup::calcDangleArcNewLines(TopoNode* node, TopoArc* dangle,
                                                const std::set<StrokePosition>& positions, double angle,
                                                CandidateLines& candidates, bool& abort) const
{
    const double fuzzy = m_topology == nullptr ? 0.0 : m_topology->getFuzzyTolerance();
    const double epsilon = m_topology == nullptr ? 0.0 : m_topology->getIntersectionEpsilon();
    for (const StrokePosition& position : positions) {
        Stroke targets;
        if (!getDangleTargetArcs(position, targets) || targets.empty())
            continue;
        // The dangling arc is part of the target itself, so it cannot be extended to it.
        if (std::find(targets.begin(), targets.end(), dangle) != targets.end())
            continue;
        // The other end already meets the target. Another link would close a small loop, so the
        // whole dangle is given up and not just this position.
        if (isArcFarEndOnArcs(targets, dangle, node)) {
            abort = true;
            return;
        }
        NodeArcsMap links;
        links.emplace(node, linkListOf(dangle));
        // A separate map keeps these trial lines out of m_linkArcLines until one is chosen. The
        // interval also serves as the length limit here, which makes the nearest-point rule
        // stricter than in link().
        ArcLineMap local;
        extendLinkArcs(targets, links, m_interValDis, angle, m_interValDis, fuzzy, epsilon, local);
        for (auto& entry : local) {
            // The line passes from the local map to candidates without a copy, so the map must not
            // free it.
            if (entry.first == dangle)
                candidates.emplace_back(entry.second, entry.second == nullptr ? 0.0 : entry.second->getLength());
            else
                Geometries::GeometryFactory::destoryGeometry(entry.second);
        }
    }
}

// Finds the arcs a dangle can be joined to. The place comes from an index built elsewhere, so each
// part of it is checked against the current lists before use.
bool PolylineStrokeGroup::getDangleTargetArcs(const StrokePosition& position, Stroke& targets) const
{
    const std::uint64_t j = position.first;
    if (j >= m_selectedStrokes.size() || j >= m_removedStrokes.size() || m_selectedStrokes[j].size() != 1 ||
        m_removedStrokes[j].empty() || position.second >= m_removedStrokes[j].size())
        return false;
    const std::uint64_t r = m_removedStrokes[j][position.second];
    const auto hit = m_strokeHitInfos.find(r);
    if (hit != m_strokeHitInfos.end()) {
        // Where just a part of the stroke was removed, the part that stays is the target, and not
        // the kept stroke of the group.
        targets = hit->second.second;
        return true;
    }
    const std::uint64_t kept = m_selectedStrokes[j][0];
    if (kept >= m_parallelStrokes.size())
        return false;
    targets = m_parallelStrokes[kept];
    return true;
}

// Tells whether the arc's end away from the given node lies on one of the arcs. Nodes are
// compared, not coordinates, so a mere touch without a shared node does not count.
bool PolylineStrokeGroup::isArcFarEndOnArcs(const Stroke& arcs, const TopoArc* arc, const TopoNode* node)
{
    ParallelNodeSet nodes;
    for (const TopoArc* a : arcs)
        if (a != nullptr) {
            nodes.insert(a->getStartNode());
            nodes.insert(a->getEndNode());
        }
    return nodes.count(StrokeWalk::otherNode(arc, node)) != 0;
}

// Collects the ends of the new lines that no longer lie on an end of their arc. Points are added
// to the list, and a point that two lines share is added twice.
void PolylineStrokeGroup::collectChangedEndPoints(const ArcLineMap& lines, std::vector<Point>& points,
                                                  double tolerance)
{
    for (const auto& entry : lines) {
        const TopoArc* arc = entry.first;
        const LineString* line = entry.second;
        if (arc == nullptr || line == nullptr || line->getPointsCount() == 0)
            continue;
        const Point& S = arc->getStartPoint();
        const Point& E = arc->getEndPoint();
        const Point& s = line->getStart();
        const Point& e = line->getEnd();
        const auto eq = [tolerance](const Point& a, const Point& b) { return Point::Equal(a, b, tolerance); };
        // The line may run in either direction compared with its arc. If both ends match in one of
        // the two ways, nothing has moved.
        if ((eq(s, S) && eq(e, E)) || (eq(s, E) && eq(e, S)))
            continue;
        // One end still matches, so the other is the new one. For an arc from (0, 0) to (10, 0)
        // and a line from (0, 0) over (10, 0) to (10, 4), the point (10, 4) is added.
        if (eq(s, S) || eq(s, E)) {
            points.push_back(e);
        } else if (eq(e, E) || eq(e, S)) {
            points.push_back(s);
        } else {
            // Neither end matches, which happens when a line was extended at both ends, so both
            // are added.
            points.push_back(s);
            points.push_back(e);
        }
    }
}

} // namespace RefineKernel
} // namespace Vel
