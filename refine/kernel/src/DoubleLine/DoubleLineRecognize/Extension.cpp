// Extension of the arcs that met a removed bank of a double line onto the
// kept chain: straight on until they cross it, else to its nearest point,
// else, where one arc is left at a node, to its nearest node.

#include <RefineKernel/DoubleLine/DoubleLineRecognize.h>

#include "DoubleLineGeometry.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Bits of extendProcessMode.
const std::uint64_t kModeAngleTests = 1;
// Where the node is found hanging, this bit takes the prolongation factor from m_extendLengthRatio
// and refuses a nearest-point line longer than twice the arc being left.
const std::uint64_t kModeHangingLength = 2;
// Tests a new line against the arcs near the node. Without this bit a straight prolongation is
// accepted unchecked, while the nearest-point line is not drawn at all.
const std::uint64_t kModeNetworkCheck = 4;
// The half turn of the angle tests (3.14, as the results are fixed on it).
const double kExtendHalfTurn = 3.14;
// A node lying on the point itself is never its nearest node.
const double kSelfNodeDistance = 1e33;

// The caller owns the line. It ends up as a raw pointer in the extension map, so code that erases
// an entry has to pass its lines to destoryGeometry first.
LineString* twoPointLine(const Point& a, const Point& b)
{
    LineString* line = Geometries::GeometryFactory::createLineString();
    line->appendPoint(a);
    line->appendPoint(b);
    return line;
}

// Whether the angle folds back (near 0) or runs straight on (near 3.14).
bool foldsOrRunsOn(double angle, double tolerance)
{
    // Both bounds are strict. With a tolerance of 0.2, an angle of 0.1 folds back, 3.0 runs on
    // (0.14 off) and 1.57 does neither. An exact half turn is about 0.0016 off the constant, so it
    // passes only with a tolerance above that.
    return angle < tolerance || std::fabs(angle - kExtendHalfTurn) < tolerance;
}

// Whether the prolongation N -> X meets no indexed segment but the arc it
// prolongs, at N. That arc's last segment always meets it there, though
// the segment test reports nothing for a collinear pair, as a straight
// prolongation of a straight arc is: counted as one meet whatever the
// test says, so that only another arc in the way refuses the line.
bool meetsOnlyItsArc(const Point& n, const Point& x, const LineString* own, const LinesSegmentRTree& tree,
                     const LineSegmentReferences& references, double expand, double tolerance)
{
    // The margin keeps the box from having no width when the line is horizontal or vertical, so
    // segments that just touch it within the tolerance are still returned.
    double low[2] = {std::min(n.getX(), x.getX()) - expand, std::min(n.getY(), x.getY()) - expand};
    double high[2] = {std::max(n.getX(), x.getX()) + expand, std::max(n.getY(), x.getY()) + expand};
    std::vector<std::uint64_t> hits;
    tree.searchRect(low, high, hits);
    const Geometries::LineSegment nx(n, x);
    int count = 0;
    for (std::uint64_t id : hits) {
        const LineSegmentReference& ref = references[id];
        const Point& s0 = ref.second->getPoint(ref.first);
        const Point& s1 = ref.second->getPoint(ref.first + 1);
        // Segments of the prolonged arc that do not touch N get the normal test below, so a line
        // that runs back into its own arc further along is refused.
        if (ref.second == own && (s0 == n || s1 == n)) {
            ++count;
            continue;
        }
        if (Geometries::LineSegment::Intersection(nx, Geometries::LineSegment(s0, s1), tolerance).first)
            ++count;
    }
    // Zero meets refuse the line too, which happens when the prolonged arc is itself not in the
    // index and nothing else is in the way.
    return count == 1;
}

} // namespace

// Distances are compared squared, hence the squared radius at the end. With a radius of 5 and
// squared distances 30 and 16, the second node wins and passes, as 16 is within 25. On a tie the
// lower index stays; -1 means no node within reach.
int findNearestNodeIndex(const Point& point, const Algorithm::AlgorithmVectorT<TopoNode*>& nodes, double radius)
{
    int best = -1;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i] == nullptr)
            continue;
        double d = GeometryAlgorithm::cacPtDist(point, nodes[i]->getPoint(), false);
        // The node stays in the running with a huge distance instead of being skipped, so if it is
        // the sole candidate the radius test below turns it down.
        if (d == 0.0)
            d = kSelfNodeDistance;
        if (best < 0 || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    if (best < 0 || bestDistance > radius * radius)
        return -1;
    return best;
}

// Collects the lines a new line from this node must not meet. The result depends on the node, so
// one index must not be reused for another; the whole line of an arc is indexed even if just part
// of it lies in the window.
void DoubleLineRecognize::buildNearArcsIndex(const TopoNode* node, const ArcSet& keptArcs, NearArcsIndex& out)
{
    // Set before the search so that a node with no arcs to index is remembered as done and not
    // searched again.
    out.built = true;
    Geometries::Envelope window;
    window.expandToInclude(node->getPoint());
    window.expandBy(m_distanceEpsilon);
    std::vector<TopoArc*> found;
    m_topology->searchTopoArcs(window, found);
    // Sorting by serial makes the order of the indexed lines independent of the order in which the
    // search returns the arcs.
    std::sort(found.begin(), found.end(), Algorithm::TopoSerialLess());
    for (TopoArc* arc : found) {
        // A new line ends on a kept arc, so indexing the kept arcs would count that wanted meeting
        // as an obstacle.
        if (arc == nullptr || m_extendArcSet.count(arc) != 0 || keptArcs.count(arc) != 0)
            continue;
        if (arc->getLineString() != nullptr)
            out.lines.push_back(arc->getLineString());
    }
    buildLinesSegmentRTree(out.lines, out.tree, out.references);
}

// Returns true only when the nearest-point line was drawn. A successful straight prolongation
// returns false as well, and the caller then tries isHangLineAfterDel, which backs off because a
// line already ends at the node.
bool DoubleLineRecognize::extendLineProcess(TopoArc* a, TopoNode* node, const Chain& kept,
                                            const KeptChainIndex& keptIndex, ExtensionLines& extensionLines,
                                            ArcSet& extended)
{
    const std::size_t degree = node->getArcSpokeSize();
    if (degree > 3)
        return false;
    TopoNode* n2 = farEndNode(a, node);
    if (n2 == nullptr)
        return false;
    // With a taken away, two arcs remain here. If they already form one straight run, say an angle
    // of 3.10 with a tolerance of 0.2, or fold onto each other, nothing is left dangling and the
    // node stays as it is.
    if (degree == 3 && (m_extendProcessMode & kModeAngleTests) != 0) {
        std::vector<const Point*> far;
        for (TopoArc* b : node->getArcSpokes())
            if (b != a && b != nullptr)
                far.push_back(&farEndPoint(b, node));
        if (far.size() == 2) {
            const double theta =
                GeometryAlgorithm::cacAngle(node->getPoint(), *far[0], *far[1], GeometryAlgorithm::GeoALG_ZERO);
            if (foldsOrRunsOn(theta, m_extendAngle))
                return false;
        }
    }

    const ArcSet keptArcs(kept.begin(), kept.end());
    NearArcsIndex near;
    const double fuzzy = m_topology->getFuzzyTolerance();
    const double intersection = m_topology->getIntersectionEpsilon();
    std::uint64_t hangCount = 0;
    bool hanging = false;
    bool extendedAny = false;
    TopoArc* found = nullptr;
    std::vector<std::uint64_t> hitArcs;
    std::vector<std::uint64_t> hits;
    for (TopoArc* b : node->getArcSpokes()) {
        if (b == a || b == nullptr)
            continue;
        TopoNode* n3 = farEndNode(b, node);
        if (n3 == nullptr)
            continue;
        // The angle is taken between the far nodes of a and b, not their nearest vertices. Where b
        // runs straight on from a, its prolongation would retrace a, so b is passed over.
        const double theta =
            GeometryAlgorithm::cacAngle(node->getPoint(), n2->getPoint(), n3->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
        if (foldsOrRunsOn(theta, m_extendAngle))
            continue;
        // Remembers the last spoke that passed the angle test; the nearest-point line below is
        // credited to it.
        found = b;
        for (TopoArc* spoke : n3->getArcSpokes())
            if (m_extendArcSet.count(spoke) == 0)
                ++hangCount;
        if (hangCount == 1)
            hanging = true;
        const double bLength = b->getLineString() == nullptr ? 0.0 : b->getLineString()->getLength();
        // The factor grows as b gets shorter, so short arcs still reach across the gap. With an
        // epsilon of 5, a length of 40 gives 20 / 40 + 2 = 2.5 and a length of 10 gives 4.
        const double t = ((m_extendProcessMode & kModeHangingLength) != 0 && hanging)
                             ? m_extendLengthRatio
                             : 4.0 * m_distanceEpsilon / bLength + 2.0;
        const Point far = GeometryAlgorithm::cacPointOnLine(n3->getPoint(), node->getPoint(), t);

        // The kept chain's arcs the prolongation's box meets, in chain order:
        // the first arc crossed wins, as over the whole chain.
        double low[2] = {std::min(node->getPoint().getX(), far.getX()), std::min(node->getPoint().getY(), far.getY())};
        double high[2] = {std::max(node->getPoint().getX(), far.getX()), std::max(node->getPoint().getY(), far.getY())};
        hits.clear();
        keptIndex.tree.searchRect(low, high, hits);
        hitArcs.clear();
        for (std::uint64_t id : hits)
            hitArcs.push_back(keptIndex.arcOfReference[id]);
        // The search returns segments in no promised order and may hit one arc several times. Hits
        // on positions 4, 1, 4 become 1, 4.
        std::sort(hitArcs.begin(), hitArcs.end());
        hitArcs.erase(std::unique(hitArcs.begin(), hitArcs.end()), hitArcs.end());

        for (std::uint64_t position : hitArcs) {
            TopoArc* c = kept[position];
            // A kept arc that ends at this node would be met at the node itself, giving a line of
            // no length.
            if (c->getStartNode() == node || c->getEndNode() == node)
                continue;
            const LineString* cLine = c->getLineString();
            Point s0;
            Point s1;
            Point x;
            if (cLine == nullptr || cLine->getPointsCount() < 2 ||
                !cacLineCrossPoints(node->getPoint(), far, cLine, s0, s1, x, 0.0, 0.0))
                continue;
            if ((m_extendProcessMode & kModeNetworkCheck) != 0) {
                // The index is built at the first need and then shared by the other spokes and the
                // nearest-point case, as all of them start from the same node.
                if (!near.built)
                    buildNearArcsIndex(node, keptArcs, near);
                // The test runs to the crossing x, not to the far point, so arcs beyond the kept
                // chain do not matter. A refusal moves on to the next kept arc.
                if (!meetsOnlyItsArc(node->getPoint(), x, b->getLineString(), near.tree, near.references, fuzzy,
                                     intersection))
                    continue;
            }
            extendedAny = true;
            extended.insert(b);
            extensionLines[b].push_back(twoPointLine(node->getPoint(), x));
            // Ends the search for this spoke only; another spoke of the node can still get its own
            // line.
            break;
        }
    }
    if (extendedAny || found == nullptr)
        return false;

    // Nearest-point fallback for the last arc that could be prolonged.
    Point nearest;
    TopoArc* on = nullptr;
    if (!cacNearestPointOnArcs(node->getPoint(), kept, nearest, on))
        return false;
    const double theta =
        GeometryAlgorithm::cacAngle(node->getPoint(), nearest, n2->getPoint(), GeometryAlgorithm::GeoALG_ZERO);
    // A nearest point lying in the direction of a is refused just in the angle mode, while one
    // lying straight opposite a is refused in every mode.
    if ((m_extendProcessMode & kModeAngleTests) != 0 && theta < m_extendAngle)
        return false;
    if (std::fabs(theta - kExtendHalfTurn) < m_extendAngle)
        return false;
    const double reach = GeometryAlgorithm::cacPtDist(node->getPoint(), nearest, true);
    // Written as a negated comparison so that a reach equal to the limit, or one that is not a
    // number, is refused.
    if (!(reach < m_connectEpsilon))
        return false;
    const double aLength = a->getLineString() == nullptr ? 0.0 : a->getLineString()->getLength();
    // For a hanging node with a of length 3, a reach of 7 is refused because it exceeds 6.
    if ((m_extendProcessMode & kModeHangingLength) != 0 && hanging && reach > 2.0 * aLength)
        return false;
    if ((m_extendProcessMode & kModeNetworkCheck) == 0)
        return false;
    if (!near.built)
        buildNearArcsIndex(node, keptArcs, near);
    Point meet;
    if (!isSegmentFreeOfCross(node->getPoint(), nearest, meet, near.tree, near.references, fuzzy, intersection))
        return false;
    extended.insert(found);
    extensionLines[found].push_back(twoPointLine(node->getPoint(), nearest));
    return true;
}

// Acts when exactly one spoke of the node lies outside m_extendArcSet: that arc is tied to the
// nearest kept node by a straight line. Returns true only if a line was added.
bool DoubleLineRecognize::isHangLineAfterDel(TopoArc* a, TopoNode* node, const NodeList& keptNodes,
                                             ExtensionLines& extensionLines, ArcSet& extended)
{
    if (keptNodes.empty() || node->getArcSpokeSize() == 0)
        return false;
    std::size_t count = 0;
    TopoArc* b = nullptr;
    for (TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && m_extendArcSet.count(spoke) == 0) {
            ++count;
            b = spoke;
        }
    if (count != 1)
        return false;
    // A copy is needed because the ends of a are struck out for this call, while keptNodes serves
    // the whole run. Left in, the far end of a could win and the line would just replace a.
    NodeList candidates = keptNodes;
    for (const TopoNode* own : {a->getStartNode(), a->getEndNode()}) {
        const auto at = std::find(candidates.begin(), candidates.end(), own);
        if (at != candidates.end())
            candidates.erase(at);
    }
    const int i = findNearestNodeIndex(node->getPoint(), candidates, m_dangleConnectEpsilon);
    if (i < 0)
        return false;
    const Point& from = candidates[static_cast<std::size_t>(i)]->getPoint();
    const Point& to = node->getPoint();
    auto entry = extensionLines.find(b);
    // The arc may already have a line ending at this node, for instance from extendLineProcess,
    // and a second one would join the node twice. An empty line is skipped first, since its last
    // index would wrap around.
    if (entry != extensionLines.end()) {
        for (const LineString* line : entry->second) {
            if (line->getPointsCount() == 0)
                continue;
            if (line->getPoint(0) == to || line->getPoint(line->getPointsCount() - 1) == to)
                return false;
        }
    }
    extensionLines[b].push_back(twoPointLine(from, to));
    extended.insert(b);
    return true;
}

// Returns false when the new lines cross one another, and then drops them all instead of picking
// some. The lines already held by an extended arc are tested and freed along with the new ones.
bool DoubleLineRecognize::extendLine(const Chain& kept, const ChainList& removedChains, ExtensionLines& extensionLines)
{
    ArcSet extended;
    NodeSet visited;
    const NodeList keptNodes = Algorithm::TopologyUtil::getNodesFromArcs(kept);

    KeptChainIndex keptIndex;
    {
        Geometries::GeoVectorT<LineString*> lines;
        std::unordered_map<const LineString*, std::uint64_t> positionOfLine;
        for (std::uint64_t i = 0; i < kept.size(); ++i) {
            LineString* line = kept[i]->getLineString();
            if (line == nullptr || positionOfLine.count(line) != 0)
                continue;
            lines.push_back(line);
            positionOfLine.emplace(line, i);
        }
        buildLinesSegmentRTree(lines, keptIndex.tree, keptIndex.references);
        // Filled in the order of the references, so a segment id from the tree indexes both lists.
        // Rebuilding one without the other would map hits to wrong arcs.
        for (const LineSegmentReference& ref : keptIndex.references)
            keptIndex.arcOfReference.push_back(positionOfLine.at(ref.second));
    }

    for (const Chain& chain : removedChains)
        for (TopoArc* a : chain) {
            TopoNode* s = a->getStartNode();
            TopoNode* e = a->getEndNode();
            // A null end counts as visited, which is what keeps the loop below from dereferencing
            // it.
            const bool sVisited = s == nullptr || visited.count(s) != 0;
            const bool eVisited = e == nullptr || visited.count(e) != 0;
            for (const std::pair<TopoNode*, bool>& end : {std::make_pair(s, sVisited), std::make_pair(e, eVisited)}) {
                // With a single spoke the node has no arc but a, so there is nothing to extend.
                if (end.second || end.first->getArcSpokeSize() == 1)
                    continue;
                if (!extendLineProcess(a, end.first, kept, keptIndex, extensionLines, extended))
                    isHangLineAfterDel(a, end.first, keptNodes, extensionLines, extended);
                // Marked whether or not a line was drawn, so a node shared by two removed arcs is
                // tried once, with the first of them.
                visited.insert(end.first);
            }
        }

    Geometries::GeoVectorT<LineString*> lines;
    for (TopoArc* arc : extended) {
        const auto entry = extensionLines.find(arc);
        if (entry != extensionLines.end())
            for (LineString* line : entry->second)
                lines.push_back(line);
    }
    if (!hasLinesCross(lines, m_topology->getFuzzyTolerance(), m_topology->getIntersectionEpsilon()))
        return true;
    for (TopoArc* arc : extended) {
        const auto entry = extensionLines.find(arc);
        if (entry == extensionLines.end())
            continue;
        // The map holds raw pointers, so the lines must be freed before the entry goes.
        for (LineString* line : entry->second)
            Geometries::GeometryFactory::destoryGeometry(line);
        extensionLines.erase(entry);
    }
    return false;
}

// Drops the lines of arcs that are in m_extendArcSet but not in removedArcs; all other entries
// stay. The result is true in every case.
bool DoubleLineRecognize::delAllConArc(ExtensionLines& extensionLines, const ArcList& removedArcs)
{
    const ArcSet removed(removedArcs.begin(), removedArcs.end());
    for (auto it = extensionLines.begin(); it != extensionLines.end();) {
        if (m_extendArcSet.count(it->first) != 0 && removed.count(it->first) == 0) {
            for (LineString* line : it->second)
                Geometries::GeometryFactory::destoryGeometry(line);
            it = extensionLines.erase(it);
        } else {
            ++it;
        }
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
