// The parallel canal selection's stroke splitting and grouping: chains of a
// stroke (across gaps when asked), the two direction groups, and the agent
// points, stepped points, bands and reference lines of the selection sweep.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "../../RoadShape/RoadShapeDetail.h"

#include <CartoKernel/arcedit/ConnectedGroups.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineSegment;
using Geometries::Point;

// ---- Chains ----------------------------------------------------------------------------

void ParallelCanalSelect::splitStroke(const ArcList& arcs, StrokeList& pieces)
{
    chainWalk(arcs, nullptr, pieces);
}

void ParallelCanalSelect::splitStroke(const ArcList& arcs, double g, StrokeList& pieces)
{
    chainWalk(arcs, &g, pieces);
}

// Takes each arc not yet visited and walks out from both its nodes, gathering what it meets into
// one piece. A null gap joins arcs only at shared nodes; otherwise gap is the half width of the
// window searched where a node offers no further arc.
void ParallelCanalSelect::chainWalk(const ArcList& arcs, const double* gap, StrokeList& pieces)
{
    if (arcs.empty())
        return;
    // A lone arc is passed through as given, with no look at its nodes, so even one without nodes
    // comes back as a piece here, which the walk below would not give.
    if (arcs.size() == 1) {
        pieces.push_back(arcs);
        return;
    }
    ParallelArcSet input;
    for (TopoArc* arc : arcs)
        if (arc != nullptr)
            input.insert(arc);
    // A node's spokes can include arcs of the topology outside the input; this lookup keeps the
    // walk from straying onto them.
    std::unordered_set<const TopoArc*> inputLookup(input.begin(), input.end());
    std::unordered_set<const TopoArc*> visited;

    NodeTree nodeTree;
    // Kept across pieces, not per piece, so a jump never lands on a node that an earlier piece has
    // already walked through.
    std::unordered_set<const TopoNode*> visitedNodes;
    if (gap != nullptr) {
        for (TopoNode* node : Algorithm::TopologyUtil::getNodesFromArcs(arcs)) {
            const double* corner = node->getPoint().getArray();
            nodeTree.insertRect(corner, corner, node);
        }
    }

    typedef std::pair<TopoArc*, TopoNode*> Step;
    std::vector<Step> stack;
    std::vector<TopoNode*> found;
    // Every input arc starts at most one piece, so the walk ends even where
    // an arc is never reached (an arc without nodes, a node without spokes).
    for (TopoArc* start : input) {
        if (visited.count(start) != 0)
            continue;
        ParallelArcSet piece;
        stack.clear();
        // The end node lies on top of the stack, so the walk runs dry on that side before it turns
        // to the start node. On a closed ring, visited is what stops it from going round again.
        stack.emplace_back(start, start->getStartNode());
        stack.emplace_back(start, start->getEndNode());
        while (!stack.empty()) {
            TopoArc* arc = stack.back().first;
            TopoNode* node = stack.back().second;
            stack.pop_back();
            if (arc == nullptr || node == nullptr)
                continue;
            const Algorithm::AlgorithmVectorT<TopoArc*>& spokes = node->getArcSpokes();
            if (spokes.empty()) {
                m_diagnostics.print("error: spokeCount == 0\n");
                continue;
            }
            // Entered only once the node is known to have spokes. The starting arc passes here for
            // each of its two nodes, and the set absorbs the repeat.
            piece.insert(arc);
            visited.insert(arc);
            if (gap != nullptr)
                visitedNodes.insert(node);
            // One continuation only: the other branches of a junction start
            // pieces of their own.
            TopoArc* next = nullptr;
            if (spokes.size() > 1) {
                for (TopoArc* spoke : spokes) {
                    if (spoke != nullptr && spoke != arc && visited.count(spoke) == 0 && inputLookup.count(spoke) != 0) {
                        next = spoke;
                        break;
                    }
                }
            }
            if (next != nullptr) {
                // The step carries the far node of the next arc, so the walk leaves each arc at
                // the end opposite to where it came in.
                stack.emplace_back(next, RoadShapeDetail::farNode(next, node));
                continue;
            }
            if (gap == nullptr)
                continue;

            // Across a gap: to the nearest node in the window not yet met.
            // Only the window bounds the search, so a node in its corner,
            // farther than the gap, may still be the nearest.
            const Point& at = node->getPoint();
            const double low[2] = {at.getX() - *gap, at.getY() - *gap};
            const double high[2] = {at.getX() + *gap, at.getY() + *gap};
            found.clear();
            nodeTree.searchRect(low, high, found);
            // The node lies in its own window, so a single hit means that there is no neighbour.
            if (found.size() < 2)
                continue;
            const TopoNode* far = RoadShapeDetail::farNode(arc, node);
            TopoNode* nearest = nullptr;
            double nearestDistance = 0.0;
            for (TopoNode* candidate : found) {
                // The arc's other end needs its own test: while the first side of the starting arc
                // is walked, its other node is not yet in visitedNodes, and an arc shorter than
                // the gap would jump back onto itself.
                if (candidate == node || candidate == far || visitedNodes.count(candidate) != 0)
                    continue;
                const double distance = Point::Distance(at, candidate->getPoint(), false);
                if (nearest == nullptr || distance < nearestDistance) {
                    nearest = candidate;
                    nearestDistance = distance;
                }
            }
            if (nearest == nullptr)
                continue;
            for (TopoArc* spoke : nearest->getArcSpokes()) {
                if (spoke != nullptr && inputLookup.count(spoke) != 0 && piece.count(spoke) == 0) {
                    stack.emplace_back(spoke, RoadShapeDetail::farNode(spoke, nearest));
                    break;
                }
            }
        }
        if (piece.empty())
            continue;
        // The arcs come out in the order of the set, not end to end along the chain, so a caller
        // cannot take the first and last arc for the chain's ends.
        ArcList chain;
        for (TopoArc* arc : piece)
            chain.push_back(arc);
        pieces.push_back(chain);
    }
}

// Cuts the arcs into chains, then puts back together those whose ends lie near each other. True
// means at least two pieces were added; false still adds the arcs as one whole piece, unless no
// chain was found, when nothing is added.
bool ParallelCanalSelect::splitStroke2(const ArcList& arcs, double g, StrokeList& pieces)
{
    StrokeList chains;
    splitStroke(arcs, chains);
    if (chains.empty())
        return false;
    if (chains.size() == 1) {
        pieces.push_back(arcs);
        return false;
    }

    typedef Algorithm::TopoSerialSet<TopoNode> NodeSet;
    typedef std::map<TopoNode*, NodeSet, Algorithm::TopoSerialLess> NodeSets;
    std::vector<NodeList> chainEnds(chains.size());
    NodeRelation partners;
    NodeSet ends;
    for (std::size_t i = 0; i < chains.size(); ++i) {
        getStrokeBurrNode(chains[i], chainEnds[i]);
        ends.insert(chainEnds[i].begin(), chainEnds[i].end());
        // A chain's two ends stay together, however far apart they are.
        if (chainEnds[i].size() == 2) {
            partners.emplace(chainEnds[i][0], chainEnds[i][1]);
            partners.emplace(chainEnds[i][1], chainEnds[i][0]);
        }
    }
    NodeTree tree;
    for (TopoNode* node : ends) {
        const double* corner = node->getPoint().getArray();
        tree.insertRect(corner, corner, node);
    }
    NodeSets nearby;
    std::vector<TopoNode*> found;
    for (TopoNode* node : ends) {
        const Point& at = node->getPoint();
        // The window is square, so the reach is g along each axis: with g = 10, ends at (0,0) and
        // (9,9) count as near though they are about 12.7 apart.
        const double low[2] = {at.getX() - g, at.getY() - g};
        const double high[2] = {at.getX() + g, at.getY() + g};
        found.clear();
        tree.searchRect(low, high, found);
        NodeSet& set = nearby[node];
        set.insert(node);
        set.insert(found.begin(), found.end());
    }
    // Each end also takes its partner's window, which makes the sets of one chain overlap. With
    // chains a1-a2 and b1-b2 and only a2 near b1, a1 gets {a1, a2, b1} and b1 gets {a2, b1, b2},
    // so all four fall into one group and the stroke stays whole.
    NodeSets joined = nearby;
    for (const auto& pair : partners)
        joined[pair.first].insert(nearby[pair.second].begin(), nearby[pair.second].end());
    std::vector<NodeSet> groups;
    CartoKernel::groupOverlappingSets(joined, groups);
    if (groups.size() < 2) {
        pieces.push_back(arcs);
        return false;
    }

    std::map<const TopoNode*, std::size_t, Algorithm::TopoSerialLess> groupOf;
    for (std::size_t k = 0; k < groups.size(); ++k)
        for (TopoNode* node : groups[k])
            groupOf.emplace(node, k);
    // A chain's ends share a group, so each chain joins exactly one piece;
    // a chain without nodes (not met in a built topology) is a piece alone.
    StrokeList grouped(groups.size());
    for (std::size_t i = 0; i < chains.size(); ++i) {
        if (chainEnds[i].empty()) {
            // Added behind the slots of the groups, so the indexes held in groupOf stay valid.
            grouped.push_back(chains[i]);
            continue;
        }
        // Every end has a set of its own in joined, so the lookup finds a group, and the first end
        // speaks for both.
        ArcList& piece = grouped[groupOf.at(chainEnds[i].front())];
        piece.insert(piece.end(), chains[i].begin(), chains[i].end());
    }
    pieces.insert(pieces.end(), grouped.begin(), grouped.end());
    return true;
}

void ParallelCanalSelect::preProcessStrokes2(std::uint64_t n)
{
    if (!takeDominantDirection(n))
        return;
    const double gap = pieceGap();

    // Only bent strokes are cut, by the direction of each arc alone.
    StrokeList whole;
    StrokeList cut;
    for (std::uint64_t i = 0; i < m_strokes.size(); ++i) {
        const ArcList& stroke = m_strokes[i];
        ArcList aligned;
        ArcList other;
        // Written as a negated comparison, so a stroke exactly at the ratio, or one whose
        // straightness is not a number, counts as bent.
        const bool bent = stroke.size() >= 2 && !(strokeStraightness(i) > m_bendRatio);
        if (!bent || !sortByDirection(stroke, aligned, other)) {
            whole.push_back(stroke);
            continue;
        }
        for (const ArcList* part : {&aligned, &other}) {
            // An empty part also goes to splitStroke2, which finds no chain in it and adds
            // nothing. The result is not needed, as the pieces are added either way.
            if (part->size() == 1)
                cut.push_back(*part);
            else
                splitStroke2(*part, gap, cut);
        }
    }
    // Exchanged only after the loop, because strokeStraightness works by index into the old list.
    // Uncut strokes now come first and cut pieces last, so stroke indexes taken earlier no longer
    // hold.
    std::swap(m_strokes, whole);
    m_strokes.insert(m_strokes.end(), cut.begin(), cut.end());

    // Rebuilt in step with m_strokes: entry i must belong to stroke i.
    m_strokeStartEndSegments.clear();
    for (const ArcList& stroke : m_strokes) {
        LineSegment segment;
        calcStrokeDelegateSegment2(stroke, gap, segment);
        m_strokeStartEndSegments.push_back(segment);
    }
    fillAgentsAndLengths();
}

// ---- Groups ------------------------------------------------------------------------------

void ParallelCanalSelect::groupStrokes(std::uint64_t n)
{
    if (n >= m_strokes.size())
        return;
    // Only used as a test that there are strokes to judge by; the list itself is not read again.
    StrokeIndexList longest;
    if (!getMaxLenStrokes(longest, n) || longest.empty())
        return;
    const std::pair<double, double> angles = calcAverageOriAngle(n);
    m_averageOriAngle = angles.first;
    // Strokes within m_angleDiffEpsilon of the average, the limit included, go to the first group
    // and the rest to the second. Both lists are appended to, so they must be empty on entry.
    for (std::uint64_t i = 0; i < m_strokes.size(); ++i) {
        double angle = 0.0;
        calcOriAngle(i, angle);
        (orientationGap(m_averageOriAngle, angle) <= m_angleDiffEpsilon ? m_firstGroup : m_secondGroup).push_back(i);
    }

    // 2 pi: there is no second direction to turn to.
    const double secondary = angles.second;
    // The second group takes over only if it is strictly longer; a tie keeps the first. From here
    // on m_firstGroup, m_averageOriAngle and m_mainDirVertical have to change together.
    if (!(cacArcsLength(m_secondGroup) > cacArcsLength(m_firstGroup)) ||
        secondary == Mathematics::MathT<double>::PI_TWO)
        return;
    std::swap(m_firstGroup, m_secondGroup);
    m_averageOriAngle = secondary;
    if (m_firstGroup.size() > 5) {
        StrokeIndexList straight;
        getMaxLenStrokes(m_firstGroup, straight, n);
        std::vector<double> directions;
        for (std::uint64_t index : straight) {
            double angle = 0.0;
            calcOriAngle(index, angle);
            directions.push_back(angle);
        }
        // Aligned before sorting, since line directions wrap at pi: 0.02 and 3.12 are nearly the
        // same line, yet they would sort to opposite ends and spoil the median.
        alignAngles(directions, m_averageOriAngle);
        std::sort(directions.begin(), directions.end());
        if (directions.size() >= 2) {
            // For an even count this is the upper of the middle two. With 1.50, 1.52, 1.55 and
            // 2.40 and an epsilon of 0.1, the median is 1.55 and the stray 2.40 is left out of the
            // mean.
            const double median = directions[directions.size() / 2];
            std::vector<double> near;
            for (double angle : directions)
                if (std::fabs(angle - median) < m_angleDiffEpsilon)
                    near.push_back(angle);
            if (!near.empty())
                m_averageOriAngle = wrapLineAngle(meanAngle(near));
        }
    }
    m_mainDirVertical = !m_mainDirVertical;
}

// ---- Points, bands and reference lines -------------------------------------------------------

bool ParallelCanalSelect::cacAgentPoint(const ArcList& arcs, Point& point) const
{
    // A plain mean of vertices, not weighted by length: a joint counts once per arc and dense
    // stretches pull harder. Arcs (0,0)-(10,0) and (10,0)-(10,10) give (7.5, 2.5), which lies off
    // the stroke. With no vertices, point is left untouched.
    double sumX = 0.0;
    double sumY = 0.0;
    std::size_t count = 0;
    for (const TopoArc* arc : arcs) {
        if (arc == nullptr)
            continue;
        const std::size_t vertices = arc->getPointsCount();
        for (std::size_t i = 0; i < vertices; ++i) {
            sumX += arc->getPoint(i).getX();
            sumY += arc->getPoint(i).getY();
        }
        count += vertices;
    }
    if (count == 0)
        return false;
    point = Point(sumX / static_cast<double>(count), sumY / static_cast<double>(count));
    return true;
}

// A negative strokeIndex steps from the origin passed in; otherwise origin is overwritten with the
// stroke's agent point. On false neither point is changed. From (10,20), a distance of 5 with
// positive false and alongX true gives (5,20).
bool ParallelCanalSelect::cacStepPoint(int strokeIndex, bool positive, double distance, bool alongX, Point& origin,
                                       Point& stepped) const
{
    if (strokeIndex >= 0) {
        const std::size_t index = static_cast<std::size_t>(strokeIndex);
        if (index >= m_strokes.size() || m_strokes[index].empty() || index >= m_strokeAgentPoints.size())
            return false;
        origin = m_strokeAgentPoints[index];
    }
    const double step = positive ? distance : -distance;
    stepped = origin;
    if (alongX)
        stepped.setX(origin.getX() + step);
    else
        stepped.setY(origin.getY() + step);
    return true;
}

void ParallelCanalSelect::measureBlock()
{
    // A diagonal of 0 stands for not yet measured, so later calls return at once and a changed
    // polygon is picked up only after the diagonal is set back to 0.
    if (m_blockDiagonal != 0.0 || m_blockPolygon == nullptr)
        return;
    if (!m_blockEnvelope)
        m_blockEnvelope.reset(new Geometries::Envelope());
    *m_blockEnvelope = m_blockPolygon->getEnvelope();
    const double width = m_blockEnvelope->getWidth();
    const double height = m_blockEnvelope->getHeight();
    // An empty block (no ring) has no extent.
    if (width >= 0.0 && height >= 0.0)
        m_blockDiagonal = std::sqrt(width * width + height * height);
}

// Reads m_blockDiagonal but cannot measure it, so measureBlock must run first. For a 30 by 40
// block the diagonal is 50, and (10,10) at angle 0 goes to (60,10).
Point ParallelCanalSelect::farPoint(const Point& p, double angle) const
{
    // The whole diagonal, wherever p lies: the searches meet only block
    // strokes and the sweep clips its lines by the block.
    return Point(p.getX() + std::cos(angle) * m_blockDiagonal, p.getY() + std::sin(angle) * m_blockDiagonal);
}

namespace {

double canalOppositeAngle(double angle)
{
    // Keeps an angle from 0 to 2 pi within that range: pi / 2 gives 3 pi / 2 and back again, while
    // pi itself gives 2 pi.
    const double pi = Mathematics::MathT<double>::PI;
    return angle > pi ? angle - pi : angle + pi;
}

} // namespace

// Builds the band between two parallel lines through p1 and p2 in the given direction, each
// reaching one block diagonal both ways from its point. Returns null when there is no block.
Geometries::Geometry* ParallelCanalSelect::cacBufferGeos(const Point& p1, const Point& p2, double angle)
{
    if (m_blockPolygon == nullptr)
        return nullptr;
    measureBlock();
    const double opposite = canalOppositeAngle(angle);
    const Point a1 = farPoint(p1, angle);
    const Point a2 = farPoint(p1, opposite);
    const Point b1 = farPoint(p2, angle);
    const Point b2 = farPoint(p2, opposite);
    Geometries::GeoVectorT<Point> ring;
    // Out along the first line and back along the second, so the sides do not cross; the first
    // corner is repeated to close the ring.
    for (const Point* corner : {&a2, &a1, &b1, &b2, &a2})
        ring.push_back(*corner);
    return Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(ring), true);
}

LineSegment ParallelCanalSelect::cacReferLine(const Point& centre, double angle)
{
    // Has to come before farPoint: while the diagonal is 0, both ends would fall on centre. Once
    // measured, the line is two diagonals long with centre at its middle.
    measureBlock();
    return LineSegment(farPoint(centre, angle), farPoint(centre, canalOppositeAngle(angle)));
}

} // namespace RefineKernel
} // namespace Vel
