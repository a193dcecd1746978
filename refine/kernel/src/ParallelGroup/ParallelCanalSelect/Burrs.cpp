// The parallel canal selection's burrs: the nodes where a piece of a stroke
// ends, its measures against what surrounds it, the choice of a piece to
// stand for a burr, the redundant pieces of a line, the true ends of a
// piece, and the natural arcs given back to the result.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalGeometry.h"

#include "../../RoadShape/RoadShapeDetail.h"

#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::LineSegment;
using Geometries::Point;

namespace {

// The pieces of a stroke link into one line when they overlap less than
// this on each other.
const double kBurrLinkTolerance = 0.3;
// The smallest spoke distance of a piece with no spoke to measure.
const double kBurrNoSpokeDistance = 1000000.0;
// A candidate bent more than this (chord over length) never stands for a
// burr.
const double kBurrLeastCurvature = 0.8;

// The measures that need a chord, curvature and dangle degree, give 0 for a piece that does not
// pass this test, such as a ring with one node or a fork with three ends.
bool burrTwoDistinct(const ParallelCanalSelect::NodeList& nodes)
{
    return nodes.size() == 2 && nodes[0] != nullptr && nodes[1] != nullptr && nodes[0] != nodes[1];
}

const TopoArc* burrFirstArc(const ParallelCanalSelect::ArcList& piece)
{
    for (const TopoArc* arc : piece)
        if (arc != nullptr)
            return arc;
    return nullptr;
}

// A piece's measures, as replaceStrokeBurr compares them.
struct BurrMeasures {
    // The position in the candidate list; it finds the chosen piece again and breaks ties.
    std::uint64_t index = 0;
    // How many of the two ends are attached to something outside the burr and its candidates: 0, 1
    // or 2.
    std::uint64_t dangleDegree = 0;
    // How many ways lead from the ends to arcs of the same name, directly or across one boundary
    // arc.
    std::uint64_t spokeDegree = 0;
    double spaceDistance = 0.0;
    double nameLength = 0.0;
    // The length of the shortest such way, 0 for a direct one. It keeps the default when
    // spokeDegree is 0.
    double spokeDistance = kBurrNoSpokeDistance;
    // Chord over length: 1 for a straight piece, less the more it bends, and 0 when it cannot be
    // measured.
    double curvature = 0.0;
    double length = 0.0;
};

} // namespace

// ---- Burr nodes ------------------------------------------------------------------------------

void ParallelCanalSelect::getStrokeBurrNode(const ArcList& piece, NodeList& nodes) const
{
    // Appends to nodes without clearing it, so a caller that goes by the size must pass an empty
    // list.
    if (piece.empty())
        return;
    if (piece.size() == 1) {
        const TopoArc* arc = piece[0];
        if (arc == nullptr)
            return;
        if (arc->getStartNode() != nullptr)
            nodes.push_back(arc->getStartNode());
        // A closed arc has one node for both ends, and it is entered once.
        if (arc->getEndNode() != nullptr && arc->getEndNode() != arc->getStartNode())
            nodes.push_back(arc->getEndNode());
        return;
    }
    std::unordered_set<const TopoArc*> members;
    Algorithm::TopoSerialSet<TopoNode> ends;
    for (const TopoArc* arc : piece) {
        if (arc == nullptr)
            continue;
        members.insert(arc);
        for (TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
            if (node != nullptr)
                ends.insert(node);
    }
    const std::size_t before = nodes.size();
    // A node is an end when exactly one arc of the piece arrives there. For arcs A-B and B-C, A
    // and C count 1 and B counts 2, so the ends are A and C. With a third arc B-D, the ends are A,
    // C and D, so a forked piece gives more than two.
    for (TopoNode* node : ends) {
        // A closed arc arrives twice at its node: it does not end there.
        std::size_t arriving = 0;
        for (const TopoArc* spoke : node->getArcSpokes())
            if (spoke != nullptr && members.count(spoke) != 0)
                ++arriving;
        if (arriving == 1)
            nodes.push_back(node);
    }
    // The list may have held nodes on entry, so the test is whether it has grown, not whether it
    // is empty.
    if (nodes.size() > before)
        return;
    // The piece closes on itself.
    if (ends.size() <= 2) {
        for (TopoNode* node : ends)
            nodes.push_back(node);
        return;
    }
    TopoNode* from = nullptr;
    TopoNode* to = nullptr;
    // Starting below zero lets the first pair count even at distance 0, so from and to are set
    // whenever there is a node. For a ring without ends, the two nodes farthest apart stand in for
    // them. The cost grows with the square of the node count.
    double farthest = -1.0;
    for (TopoNode* a : ends) {
        for (TopoNode* b : ends) {
            const double distance = Point::Distance(a->getPoint(), b->getPoint(), false);
            if (distance > farthest) {
                farthest = distance;
                from = a;
                to = b;
            }
        }
    }
    nodes.push_back(from);
    if (to != from)
        nodes.push_back(to);
}

// One arc that ends the stroke at either of its nodes is enough to make the whole piece a burr.
bool ParallelCanalSelect::isStrokeBurr(const ArcList& piece) const
{
    for (TopoArc* arc : piece)
        if (arc != nullptr && (nodeIsStrokeEnd(arc->getStartNode(), arc) || nodeIsStrokeEnd(arc->getEndNode(), arc)))
            return true;
    return false;
}

// ---- Redundant pieces and natural arcs ----------------------------------------------------------

std::size_t ParallelCanalSelect::redundancySegment(const ArcList& piece, LineSegment& segment) const
{
    // Two ends give the chord between them. Any other number above zero gives a segment made from
    // the first end alone, and with no end the segment stays as it was passed. The count returned
    // tells the caller which case it was.
    NodeList burrs;
    getStrokeBurrNode(piece, burrs);
    if (burrs.size() == 2)
        segment = LineSegment(burrs[0]->getPoint(), burrs[1]->getPoint());
    else if (!burrs.empty())
        CanalDetail::segmentToFirstSpoke(burrs[0], segment);
    return burrs.size();
}

// Stands each piece for a segment, lets cacLinkStrokeArcsVec pick the pieces that make up one
// line, and appends those to kept in the order it gives.
void ParallelCanalSelect::removeRedundantArcs(const StrokeList& pieces, StrokeList& kept)
{
    std::vector<LineSegment> segments;
    segments.reserve(pieces.size());
    for (const ArcList& piece : pieces) {
        LineSegment segment;
        // A piece without exactly two ends is reported but still takes part.
        if (redundancySegment(piece, segment) != 2)
            m_diagnostics.print("removeRedundantArcs strokeBurrNode.size() != 2\n");
        // The segment is pushed whatever the count was, because pieces and segments are matched by
        // index.
        segments.push_back(segment);
    }
    // All pieces are offered, as indices 0 to size minus 1.
    StrokeIndexList candidates(pieces.size());
    std::iota(candidates.begin(), candidates.end(), std::uint64_t(0));
    StrokeIndexList line;
    cacLinkStrokeArcsVec(pieces, segments, candidates, line, kBurrLinkTolerance);
    for (std::uint64_t index : line)
        kept.push_back(pieces[index]);
}

void ParallelCanalSelect::addNoArtificialArcs(const ParallelArcSet& arcs)
{
    // The set starts from the arcs already in the result, and every arc added enters it too, so
    // this method adds no arc a second time.
    std::unordered_set<const TopoArc*> present(m_resultTopoArcs.begin(), m_resultTopoArcs.end());
    for (TopoArc* arc : arcs) {
        if (arc == nullptr || m_artificialLayerIDs.count(arc->getLayerID()) != 0)
            continue;
        if (present.insert(arc).second)
            m_resultTopoArcs.push_back(arc);
    }
}

// ---- Measures -----------------------------------------------------------------------------------

double ParallelCanalSelect::cacStrokeBurrSpaceDistance(const ArcList& piece, const LineSegment& segment) const
{
    // Without an agent point the distance is 0, the same as for a piece lying on the segment.
    Point agent;
    if (piece.empty() || !cacAgentPoint(piece, agent))
        return 0.0;
    return CanalDetail::lineDistance(agent, segment);
}

double ParallelCanalSelect::cacStrokeBurrCurvature(const ArcList& piece, const NodeList& burrNodes) const
{
    if (!burrTwoDistinct(burrNodes))
        return 0.0;
    const double length = cacArcsLength(piece);
    // Written as a negation so that a length that is not a number is refused together with zero,
    // before the division.
    if (!(length > 0.0))
        return 0.0;
    // A chord of 8 over a length of 10 gives 0.8, which just passes, as only values below the
    // limit are refused.
    return Point::Distance(burrNodes[0]->getPoint(), burrNodes[1]->getPoint(), true) / length;
}

double ParallelCanalSelect::cacStrokeBurrLength(const ArcList& piece) const
{
    return cacArcsLength(piece);
}

std::uint64_t ParallelCanalSelect::cacStrokeBurrDangleDegree(const NodeList& burrNodes,
                                                             const ParallelArcSet& arcs) const
{
    if (!burrTwoDistinct(burrNodes))
        return 0;
    // The break counts an end once however many outside arcs it has. When replaceStrokeBurr calls
    // this, arcs holds the burr and all candidates, so a piece that only touches other candidates
    // counts as unattached.
    std::uint64_t degree = 0;
    for (const TopoNode* node : burrNodes) {
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke != nullptr && arcs.count(spoke) == 0) {
                ++degree;
                break;
            }
        }
    }
    return degree;
}

std::uint64_t ParallelCanalSelect::cacStrokeBurrSpokeDegree(int nameId, const NodeList& burrNodes,
                                                            const ParallelArcSet& arcs, double& smallest) const
{
    // One record for each way to the name. A spoke that bears the name itself gives 0 and closes
    // its node, while several boundary arcs at one node each give a record. With boundary arcs of
    // 12 and 7 leading to the name, the degree is 2 and the smallest distance 7.
    std::vector<double> records;
    for (const TopoNode* node : burrNodes) {
        if (node == nullptr)
            continue;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spoke == nullptr || arcs.count(spoke) != 0)
                continue;
            if (spoke->getNameID() == nameId) {
                records.push_back(0.0);
                break;
            }
            if (m_boundaryArcs.count(spoke) == 0)
                continue;
            // A boundary arc that leads to the name.
            const TopoNode* far = RoadShapeDetail::farNode(spoke, node);
            if (far == nullptr)
                continue;
            // Only one step beyond the boundary arc is looked at, and the boundary arc itself is
            // left out, as it is a spoke of the far node too.
            for (const TopoArc* beyond : far->getArcSpokes()) {
                if (beyond != nullptr && beyond != spoke && beyond->getNameID() == nameId) {
                    records.push_back(RoadShapeDetail::lineLength(spoke));
                    break;
                }
            }
        }
    }
    // smallest is written only when there is a record; otherwise the caller's starting value
    // stands.
    if (!records.empty())
        smallest = *std::min_element(records.begin(), records.end());
    return records.size();
}

// ---- Burr replacement ----------------------------------------------------------------------------

namespace {

// Whether a candidate may stand for the burr, by the burr's dangle degree:
// attached outside at both ends, at one, or at none.
bool burrKeepsCandidate(const BurrMeasures& burr, const BurrMeasures& c, double smallStep, double replaceSmallStep)
{
    // A burr attached at both ends gives way only to a candidate that is also attached at both,
    // has at least as many ways to the name and lies within the replacing step. Each branch asks
    // for a strictly greater length or name length, so a burr that turns up among its own
    // candidates is refused.
    if (burr.dangleDegree >= 2) {
        if (c.dangleDegree <= 1 || c.spokeDegree < burr.spokeDegree || c.spaceDistance > replaceSmallStep)
            return false;
        // With no way to the name, the burr must lie at least the small step from the reference
        // line and the candidate at most that. spokeDistance is then still the default 1000000, so
        // the last test asks only for a distance under 500000.
        if (burr.spokeDegree == 0 && (smallStep > burr.spaceDistance || c.spaceDistance > smallStep ||
                                      burr.spokeDistance / 2 <= c.spaceDistance))
            return false;
        // The name must be strictly longer in all, so a candidate with an equal name length is
        // refused. The piece itself may be somewhat shorter: for a burr of 100 it has to be longer
        // than 60.
        if (burr.nameLength >= c.nameLength || 0.6 * burr.length >= c.length)
            return false;
        return !(c.curvature < kBurrLeastCurvature);
    }
    if (burr.dangleDegree == 1) {
        if (c.dangleDegree == 0)
            return false;
        // Between two pieces attached at one end, the longer wins if it is near. Beyond the small
        // step it must be at least twice as long: for a burr of 30, a candidate of 50 is refused
        // there and one of 60 may stand.
        if (c.dangleDegree == 1)
            return !(c.spokeDegree < burr.spokeDegree || c.spaceDistance > replaceSmallStep ||
                     burr.length >= c.length || (c.spaceDistance > smallStep && 2 * burr.length > c.length) ||
                     c.curvature < kBurrLeastCurvature);
        // A candidate attached at both ends is the better attached, so it needs only to be longer
        // and straight enough, at whatever distance.
        return !(burr.length >= c.length || c.curvature < kBurrLeastCurvature);
    }
    // From here on the burr is attached at neither end.
    if (c.curvature < kBurrLeastCurvature)
        return false;
    if (c.dangleDegree == 2)
        return burr.length < c.length;
    // The rule that a piece beyond the small step must be twice as long applies only to a
    // candidate that is unattached as well.
    return c.spokeDegree >= burr.spokeDegree && c.spaceDistance <= replaceSmallStep && burr.length < c.length &&
           (c.dangleDegree != 0 || c.spaceDistance <= smallStep || 2 * burr.length <= c.length);
}

} // namespace

// Measures the burr and its candidates alike, drops the candidates that may not stand for it, and
// adds the arcs of the best one left to the result. If none is left, the burr's own arcs are
// added, so a burr that has arcs is never lost.
void ParallelCanalSelect::replaceStrokeBurr(const ArcList& burr, const StrokeList& candidates)
{
    if (burr.empty())
        return;
    const LineSegment* referLine = nullptr;
    for (const TopoArc* arc : burr) {
        const auto found = m_arcReferLineIndex.find(arc);
        // The first arc with a usable index settles the reference line for the burr and for all
        // candidates, so their distances can be compared.
        if (found != m_arcReferLineIndex.end() && found->second < m_referLines.size()) {
            referLine = &m_referLines[found->second];
            break;
        }
    }
    // All pieces must be gathered before the first is measured, because both degrees count only
    // arcs outside this set.
    ParallelArcSet around;
    const auto gather = [&around](const ArcList& piece) {
        for (TopoArc* arc : piece)
            if (arc != nullptr)
                around.insert(arc);
    };
    gather(burr);
    for (const ArcList& piece : candidates)
        gather(piece);

    const auto measure = [&](const ArcList& piece, std::uint64_t index) {
        BurrMeasures m;
        m.index = index;
        const TopoArc* first = burrFirstArc(piece);
        // A piece without a single arc gets -1, but it has no ends either, so no spoke is compared
        // with that value.
        const int nameId = first != nullptr ? first->getNameID() : -1;
        NodeList ends;
        getStrokeBurrNode(piece, ends);
        m.dangleDegree = cacStrokeBurrDangleDegree(ends, around);
        m.spokeDegree = cacStrokeBurrSpokeDegree(nameId, ends, around, m.spokeDistance);
        // Without a reference line every distance is 0 and the upper limits all pass. A burr
        // attached at both ends with no way to the name then keeps no candidate as long as the
        // small step is above 0.
        m.spaceDistance = referLine != nullptr ? cacStrokeBurrSpaceDistance(piece, *referLine) : 0.0;
        m.nameLength = cacNameIDLength(nameId);
        m.curvature = cacStrokeBurrCurvature(piece, ends);
        m.length = cacArcsLength(piece);
        return m;
    };
    const BurrMeasures own = measure(burr, 0);
    std::vector<BurrMeasures> kept;
    for (std::uint64_t i = 0; i < candidates.size(); ++i) {
        const BurrMeasures m = measure(candidates[i], i);
        if (burrKeepsCandidate(own, m, m_smallStep, m_replaceSmallStep))
            kept.push_back(m);
    }
    const ArcList* chosen = &burr;
    if (!kept.empty()) {
        const bool byName = own.spokeDegree != 0;
        // The least element under this order is the best candidate: more attached ends, then more
        // ways to the name. If the burr has a way to the name itself, the longer name comes next,
        // otherwise the shorter distance. The index comes last, so of equal candidates the
        // earliest is taken and the choice does not depend on chance.
        const auto better = [byName](const BurrMeasures& a, const BurrMeasures& b) {
            if (a.dangleDegree != b.dangleDegree)
                return a.dangleDegree > b.dangleDegree;
            if (a.spokeDegree != b.spokeDegree)
                return a.spokeDegree > b.spokeDegree;
            if (byName && a.nameLength != b.nameLength)
                return a.nameLength > b.nameLength;
            if (!byName && a.spaceDistance != b.spaceDistance)
                return a.spaceDistance < b.spaceDistance;
            return a.index < b.index;
        };
        chosen = &candidates[std::min_element(kept.begin(), kept.end(), better)->index];
    }
    for (TopoArc* arc : *chosen)
        if (arc != nullptr)
            m_resultTopoArcs.push_back(arc);
}

// Appends the pieces that cross a line laid through the burr's agent point at right angles to the
// average direction. tree must hold the indices of pieces, since its hits are used to look them
// up.
void ParallelCanalSelect::searchPossibleReplaceStrokeBurrs(const StrokeList& pieces, const StrokeTree& tree,
                                                           const ArcList& burr, StrokeList& found) const
{
    Point agent;
    if (burr.empty() || !cacAgentPoint(burr, agent))
        return;
    const double halfPi = Mathematics::MathT<double>::PI_HALF;
    Geometries::GeoVectorT<Point> cross;
    // The line reaches the replacing step to each side. With a direction of 0, a step of 20 and
    // the agent at (100, 50), it runs from (100, 30) to (100, 70).
    for (double angle : {m_averageOriAngle - halfPi, m_averageOriAngle + halfPi})
        cross.push_back(Point(agent.getX() + std::cos(angle) * m_replaceSmallStep,
                              agent.getY() + std::sin(angle) * m_replaceSmallStep));
    // Which of the two points has the smaller coordinates depends on the direction, so the corners
    // are sorted out for each axis.
    const double low[2] = {std::min(cross[0].getX(), cross[1].getX()), std::min(cross[0].getY(), cross[1].getY())};
    const double high[2] = {std::max(cross[0].getX(), cross[1].getX()), std::max(cross[0].getY(), cross[1].getY())};
    std::vector<std::uint64_t> hits;
    tree.searchRect(low, high, hits);
    // Sorting puts the pieces found in their own order instead of the tree's, and it lets unique
    // drop every repeated index.
    std::sort(hits.begin(), hits.end());
    hits.erase(std::unique(hits.begin(), hits.end()), hits.end());
    if (hits.empty())
        return;

    Geometries::LineString* segment = Geometries::GeometryFactory::createLineString(cross);
    // The segment is tested against many arcs, so it is prepared once. Both objects are released
    // by hand at the end; a return added between here and there would leak them.
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(segment);
    for (std::uint64_t index : hits) {
        if (index >= pieces.size())
            continue;
        // The tree compares only rectangles, so each hit is checked against the real lines. One
        // crossing arc brings in the whole piece, and the break keeps it from entering twice.
        for (const TopoArc* arc : pieces[index]) {
            if (arc != nullptr && GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, arc->getLineString())) {
                found.push_back(pieces[index]);
                break;
            }
        }
    }
    // The prepared form was built on the segment, so it goes first.
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    Geometries::GeometryFactory::destoryGeometry(segment);
}

// ---- True nodes -------------------------------------------------------------------------------------

TopoNode* ParallelCanalSelect::cacNodeRelateNode(const ParallelArcSet& arcs, TopoNode* start) const
{
    // Walks from start along the arcs of the set as long as there is just one way on, and returns
    // the node where that stops: the other end of the strand or a fork. A start that meets no arc
    // of the set is its own answer.
    if (start == nullptr)
        return nullptr;
    TopoArc* crossed = nullptr;
    for (TopoArc* spoke : start->getArcSpokes()) {
        if (spoke != nullptr && arcs.count(spoke) != 0) {
            crossed = spoke;
            break;
        }
    }
    if (crossed == nullptr)
        return start;
    // A piece that closes into a ring would lead the walk round for ever:
    // it ends at the first node met again.
    std::unordered_set<const TopoNode*> met = {start};
    TopoNode* node = start;
    for (;;) {
        TopoNode* next = RoadShapeDetail::farNode(crossed, node);
        if (next == nullptr)
            return node;
        if (!met.insert(next).second)
            return next;
        node = next;
        TopoArc* onward = nullptr;
        std::size_t others = 0;
        for (TopoArc* spoke : node->getArcSpokes()) {
            // A closed arc stands twice among the spokes of its node. Skipping the one just noted
            // keeps it from being counted as a second way on.
            if (spoke == nullptr || spoke == crossed || spoke == onward || arcs.count(spoke) == 0)
                continue;
            onward = spoke;
            if (++others > 1)
                break;
        }
        // None onward is a dead end and two or more are a fork; the strand ends at this node in
        // both cases.
        if (others != 1)
            return node;
        crossed = onward;
    }
}

// Pairs each end with the node its strand leads to, in both directions. cacTrueNode uses this to
// keep the two ends of a short strand from being taken for neighbours across a gap.
void ParallelCanalSelect::cacNodeRelateNode(const ArcList& piece, const NodeList& burrNodes,
                                            NodeRelation& relation) const
{
    ParallelArcSet arcs;
    for (TopoArc* arc : piece)
        if (arc != nullptr)
            arcs.insert(arc);
    std::unordered_set<const TopoNode*> paired;
    for (TopoNode* node : burrNodes) {
        // An end already reached from its partner is skipped, so a strand is walked once.
        if (node == nullptr || paired.count(node) != 0)
            continue;
        TopoNode* related = cacNodeRelateNode(arcs, node);
        relation[node] = related;
        // Where several strands end in one fork, the fork's entry is that of the last strand
        // walked, while each end keeps its own.
        relation[related] = node;
        paired.insert(node);
        paired.insert(related);
    }
}

bool ParallelCanalSelect::cacTrueNode(double gap, NodeList& nodes, const NodeRelation& relation,
                                      NodeList& trueNodes) const
{
    // Nothing left to reduce: running again would change nothing.
    if (nodes.empty())
        return false;
    // Each node enters the tree as a rectangle without size, with the same point for both corners.
    NodeTree tree;
    for (TopoNode* node : nodes) {
        if (node == nullptr)
            continue;
        const double* corner = node->getPoint().getArray();
        tree.insertRect(corner, corner, node);
    }
    std::unordered_map<const TopoNode*, TopoNode*> closeOf;
    std::size_t withClose = 0;
    std::vector<TopoNode*> found;
    for (TopoNode* node : nodes) {
        if (node == nullptr)
            continue;
        const auto pair = relation.find(node);
        const TopoNode* related = pair == relation.end() ? nullptr : pair->second;
        const Point& at = node->getPoint();
        // The search area is a square, so nodes in its corners count although they are farther off
        // than gap: with a gap of 10, a node 9 away on both axes is found at a distance of about
        // 12.7.
        const double low[2] = {at.getX() - gap, at.getY() - gap};
        const double high[2] = {at.getX() + gap, at.getY() + gap};
        found.clear();
        tree.searchRect(low, high, found);
        // The nearest; of equal distances the first made.
        TopoNode* close = nullptr;
        double closeDistance = 0.0;
        for (TopoNode* other : found) {
            // The node itself lies in its own search area, and its partner on the strand is no
            // neighbour across a gap.
            if (other == node || other == related)
                continue;
            const double distance = Point::Distance(at, other->getPoint(), false);
            if (close == nullptr || distance < closeDistance ||
                (distance == closeDistance && Algorithm::TopoSerialLess()(other, close))) {
                close = other;
                closeDistance = distance;
            }
        }
        // With nothing near it, the node is a true end. Take strands from 0 to 100 and from 103 to
        // 200 on one line, and a gap of 5: the nodes at 0 and 200 come here, while those at 100
        // and 103 each note the other.
        if (close == nullptr) {
            trueNodes.push_back(node);
        } else if (closeOf.emplace(node, close).second) {
            ++withClose;
        }
    }
    if (withClose == 0 && trueNodes.size() < 3)
        return true;
    if (withClose > 2 || !trueNodes.empty()) {
        const std::unordered_set<const TopoNode*> held(trueNodes.begin(), trueNodes.end());
        NodeList rest;
        for (TopoNode* node : nodes)
            if (node != nullptr && held.count(node) == 0)
                rest.push_back(node);
        // Nodes that are each other's closest pair off across a gap: the
        // pieces go on there, so neither is an end.
        std::unordered_set<const TopoNode*> mutual;
        for (TopoNode* node : rest) {
            const auto close = closeOf.find(node);
            if (close == closeOf.end())
                continue;
            // Being closest has to hold both ways. If a node's closest neighbour has a nearer one
            // of its own, the node is not paired off.
            const auto back = closeOf.find(close->second);
            if (back != closeOf.end() && back->second == node)
                mutual.insert(node);
        }
        if (!mutual.empty()) {
            NodeList remaining;
            for (TopoNode* node : rest)
                if (mutual.count(node) == 0)
                    remaining.push_back(node);
            nodes = std::move(remaining);
            return false;
        }
        // No two nodes chose each other, so no gap is bridged and the nodes with a neighbour count
        // as ends too.
        trueNodes.insert(trueNodes.end(), rest.begin(), rest.end());
        return false;
    }
    trueNodes.insert(trueNodes.end(), nodes.begin(), nodes.end());
    return true;
}

bool ParallelCanalSelect::cacStrokeTrueNode(double gap, const ArcList& piece, NodeList& trueNodes) const
{
    NodeList burrs;
    getStrokeBurrNode(piece, burrs);
    // With two ends or fewer there is no gap to look for, and the burr nodes are the true ends as
    // they are.
    if (burrs.size() <= 2) {
        trueNodes.insert(trueNodes.end(), burrs.begin(), burrs.end());
        return true;
    }
    // The partners come from the whole piece and must be known before the first pass, which looks
    // them up for every node.
    NodeRelation relation;
    cacNodeRelateNode(piece, burrs, relation);
    // A pass that runs again has added at least one true node or taken
    // them all, so the passes end (the first of three nodes or more never
    // runs again).
    NodeList held;
    while (cacTrueNode(gap, burrs, relation, held)) {
    }
    // The passes fill a list of their own because cacTrueNode decides by how many true nodes it
    // holds; nodes already in the caller's list would change that decision.
    trueNodes.insert(trueNodes.end(), held.begin(), held.end());
    return true;
}

} // namespace RefineKernel
} // namespace Vel
