// Ranking of the candidate arcs before strokes are seeded, and the test for
// main-road nodes that feeds it.

#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include <CartoKernel/arcedit/TopoArcDelete.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Envelope.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// Turns the candidate arcs into ArcRank records and sorts them into the order in which strokes are
// seeded. sortArc loads the arc envelopes into an R-tree, tests both ends of an arc with
// isMainRoadTopoNode, and from the answers, the spoke counts and the lengths fills one record per
// arc. Angles are in radians, measured at the node, with pi meaning straight on. orderOf and the
// step limit in runLength read m_arcOrder, so buildArcOrder has to run before sortArc. Main-road
// nodes found on the way are kept in m_mainRoadNodes.
const double kPi = Mathematics::MathT<double>::PI;
// A direction vertex whose turn towards the next vertex is sharper than
// this is kept; a gently bent first vertex is skipped.
const double kBentFirstVertex = kPi / 2.0 + 0.5;
// The four-spoke main-road test: the arc goes straight on (third angle
// within this of pi) ...
const double kFourStraight = 0.17;
// ... and the two other spokes leave within this of straight on ...
const double kFourSideSpread = 1.04;
// ... and within this of each other.
const double kFourSidePair = 0.34;
// Chord factors that tell two-vertex arcs and their two-vertex parallels
// apart in the weight.
const double kTwoVertexChord = 1.00000001;
// Both factors differ from 1 by one part in 100 million, so they decide between nearly equal
// weights: a chord of 500 becomes 500.000005 with the first and 499.999995 with this one.
const double kTwoVertexParallel = 0.99999999;

// An arc without a line counts as length 0, so it adds nothing to the sum of a run.
double lengthOf(const TopoArc* arc)
{
    return arc->getLineString() == nullptr ? 0.0 : arc->getLineString()->getLength();
}

bool isClosed(const TopoArc* arc) { return arc->getStartNode() == arc->getEndNode(); }

// The node must be one of the arc's own ends, since a foreign node gets the start node back. A
// closed arc returns the node it was given.
TopoNode* otherEnd(const TopoArc* arc, const TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

// The direction point of an arc at one of its nodes for the main-road test.
const Point& mainRoadDirectionPoint(const TopoArc* arc, const TopoNode* node)
{
    const std::size_t n = arc->getPointsCount();
    // A road arc has two vertices at least; a lesser one has no direction.
    if (n < 2)
        return node->getPoint();
    // A closed arc matches here first and is therefore read from its start side.
    const bool atStart = arc->getStartNode() == node;
    const Point& near = atStart ? arc->getPoint(1) : arc->getPoint(n - 2);
    if (n <= 2)
        return near;
    const Point& far = atStart ? arc->getPoint(2) : arc->getPoint(n - 3);
    // The angle is taken at the near vertex between the node and the far one. A straight arc gives
    // 3.14, above the limit of about 2.07, so the far vertex is used; a right-angled corner gives
    // 1.57 and keeps the near one.
    const double turn = GeometryAlgorithm::cacAngle(near, node->getPoint(), far, GeometryAlgorithm::GeoALG_ZERO);
    return turn < kBentFirstVertex ? near : far;
}

Geometries::Envelope widened(const Point& point, double by)
{
    Geometries::Envelope envelope;
    // The point goes in first, so that the fresh envelope has a place to grow from.
    envelope.expandToInclude(point);
    envelope.expandBy(by);
    return envelope;
}

} // namespace

// Collects the angles between the arc and the other spokes, sorts them and tests the pattern by
// spoke count. The answer belongs to the pair of arc and node: the same node can pass for one arc
// and fail for another.
bool RoadNetworkProcessor::isMainRoadTopoNode(const TopoArc* arc, const TopoNode* node) const
{
    if (arc == nullptr || node == nullptr || arc->getPointsCount() < 2)
        return false;
    const std::size_t d = node->getArcSpokeSize();
    if (d < 4)
        return false;
    const double eps = m_angleEpsilon;
    const double wide = 2.0 * eps + kPi / 2.0;
    const Point& nodePoint = node->getPoint();
    const Point& arcPoint = mainRoadDirectionPoint(arc, node);
    std::vector<double> theta;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (spoke == arc || spoke == nullptr || spoke->getPointsCount() < 2)
            continue;
        theta.push_back(GeometryAlgorithm::cacAngle(nodePoint, arcPoint, mainRoadDirectionPoint(spoke, node),
                                                    GeometryAlgorithm::GeoALG_ZERO));
    }
    std::sort(theta.begin(), theta.end());
    // A spoke skipped above leaves fewer than d - 1 angles, and the node is then rejected. This
    // also guarantees that theta[2], and theta[4] with six spokes, exist below.
    if (theta.size() + 1 < d || theta.size() < 3)
        return false;
    // Angles 2.3, 2.5 and 3.1 pass: 3.1 is 0.04 from pi, 2.3 is 0.84 from pi and the pair is 0.2
    // apart. A plain cross with 1.57, 1.57 and 3.14 fails, as 1.57 is too far from pi.
    if (d == 4)
        return std::fabs(theta[2] - kPi) < kFourStraight && std::fabs(theta[0] - kPi) < kFourSideSpread &&
               std::fabs(theta[1] - theta[0]) < kFourSidePair;
    // Six spokes may also hold a narrow pair beside the arc. With eps 0.2, the angles 0.1, 0.25,
    // 2.0, 2.1 and 3.0 pass here, though 0.1 would fail the last test.
    if (d == 6 && theta[4] > kPi - eps && theta[0] < 2.0 * eps && theta[1] < 2.0 * eps &&
        std::fabs(theta[0] - theta[1]) < eps && theta[2] > wide && theta[3] > wide &&
        std::fabs(theta[2] - theta[3]) < eps)
        return true;
    // The angles are sorted, so testing the smallest shows that the other spokes all leave on the
    // far side of the node.
    return theta[0] > wide;
}

// The set refuses repeats, while the vector keeps the nodes in the order they were found.
void RoadNetworkProcessor::addMainRoadNode(TopoNode* node)
{
    if (m_mainRoadNodeSet.insert(node).second)
        m_mainRoadNodes.push_back(node);
}

// Gives the total length of the chain the arc lies in. A plain run is stored in runs under each of
// its members, so later calls for those arcs return at once.
double RoadNetworkProcessor::runLength(TopoArc* arc, std::unordered_map<const TopoArc*, double>& runs) const
{
    const auto known = runs.find(arc);
    if (known != runs.end())
        return known->second;
    // The run of arcs through pseudo nodes, walked once for all its arcs.
    // Runs that close on themselves or hold a closed arc are measured arc
    // by arc as the dangle measure defines them.
    std::vector<TopoArc*> run(1, arc);
    bool plain = !isClosed(arc);
    // A walk that takes more steps than the topology has arcs is going round in circles, and this
    // bound ends it.
    const std::size_t limit = m_arcOrder.size() + 1;
    for (int side = 0; side < 2 && plain; ++side) {
        std::vector<TopoArc*> walked;
        TopoArc* current = arc;
        TopoNode* node = side == 0 ? arc->getEndNode() : arc->getStartNode();
        while (plain && node != nullptr && node->getArcSpokeSize() == 2) {
            TopoArc* next = node->getSpoke(0) == current ? node->getSpoke(1) : node->getSpoke(0);
            // Coming back to the starting arc means the run is a ring, which has no two ends to
            // measure between.
            if (next == nullptr || next == arc || isClosed(next) || walked.size() > limit) {
                plain = false;
                break;
            }
            walked.push_back(next);
            current = next;
            node = otherEnd(next, node);
        }
        // The second walk leads away from the arc, so it is reversed and put in front. The run
        // then lists its arcs from one end to the other.
        if (side == 0)
            run.insert(run.end(), walked.begin(), walked.end());
        else
            run.insert(run.begin(), walked.rbegin(), walked.rend());
    }
    // This result is not stored in runs, so another arc of the same ring is measured on its own.
    if (!plain)
        return CartoKernel::TopoArcDelete::cacLengthOfDangleArc(arc);
    double sum = 0.0;
    for (const TopoArc* member : run)
        sum += lengthOf(member);
    for (const TopoArc* member : run)
        runs[member] = sum;
    return sum;
}

// Appends one record per candidate and then sorts the whole vector, so the caller empties it
// first. Candidates must not be null.
void RoadNetworkProcessor::sortArc(const Stroke& candidates, std::vector<ArcRank>& ranked)
{
    typedef Algorithm::RTree<std::size_t> ArcTree;
    ArcTree tree;
    {
        std::vector<Algorithm::RTreeRect> rects;
        std::vector<std::size_t> ids;
        rects.reserve(candidates.size());
        ids.reserve(candidates.size());
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            const Geometries::Envelope envelope = candidates[i]->getEnvelope();
            Algorithm::RTreeRect rect;
            rect.m_min[0] = envelope.getMinX();
            rect.m_min[1] = envelope.getMinY();
            rect.m_max[0] = envelope.getMaxX();
            rect.m_max[1] = envelope.getMaxY();
            rects.push_back(rect);
            ids.push_back(i);
        }
        tree.bulkLoad(rects, ids);
    }
    std::vector<std::size_t> hits;
    // Counts the candidates whose envelopes meet the box around the node. The arcs' true shapes
    // are not checked, so a long diagonal arc can count without coming near.
    const auto countNear = [&](const TopoNode* node) -> std::uint64_t {
        const Geometries::Envelope box = widened(node->getPoint(), m_nodeNearByBuffer);
        const double lo[2] = {box.getMinX(), box.getMinY()};
        const double hi[2] = {box.getMaxX(), box.getMaxY()};
        hits.clear();
        tree.searchRect(lo, hi, hits);
        return hits.size();
    };

    std::unordered_map<const TopoArc*, double> runs;
    runs.reserve(candidates.size());
    ranked.reserve(ranked.size() + candidates.size());
    for (TopoArc* arc : candidates) {
        TopoNode* s = arc->getStartNode();
        TopoNode* e = arc->getEndNode();
        ArcRank rank;
        rank.arc = arc;
        rank.order = orderOf(arc);
        rank.layerID = arc->getLayerID();
        rank.startMainRoadNode = isMainRoadTopoNode(arc, s);
        rank.endMainRoadNode = isMainRoadTopoNode(arc, e);
        if (rank.startMainRoadNode)
            addMainRoadNode(s);
        if (rank.endMainRoadNode)
            addMainRoadNode(e);
        rank.noMainRoadNode = !(rank.startMainRoadNode || rank.endMainRoadNode);
        // With main-road nodes at both ends, the start node alone supplies the count.
        if (rank.startMainRoadNode)
            rank.nearArcCount = countNear(s);
        else if (rank.endMainRoadNode)
            rank.nearArcCount = countNear(e);
        const std::size_t sc = s == nullptr ? 0 : s->getArcSpokeSize();
        const std::size_t tc = e == nullptr ? 0 : e->getArcSpokeSize();
        rank.spokeSum = sc + tc;
        // An end with two spokes is a mere pass-through, so the arc is ranked by its whole run and
        // not by its own piece.
        rank.length = (sc == 2 || tc == 2) ? runLength(arc, runs) : lengthOf(arc);

        double chord = GeometryAlgorithm::cacPtDist(arc->getStartPoint(), arc->getEndPoint(), true);
        if (arc->getPointsCount() == 2)
            chord *= kTwoVertexChord;
        double f = chord;
        if (sc != 1 && tc != 1 && e != nullptr) {
            // The first spoke that joins both nodes decides, and that can be the arc itself, so
            // the order of the spokes matters.
            for (const TopoArc* spoke : e->getArcSpokes()) {
                if (spoke == nullptr || (spoke->getStartNode() != s && spoke->getEndNode() != s))
                    continue;
                if (spoke->getPointsCount() == 2)
                    f = chord * kTwoVertexParallel;
                break;
            }
        }
        const long long sum = static_cast<long long>(sc + tc);
        // The factor below is |k| + 1: spoke counts 3 and 4 sum to 7 and give 2, a sum of 10 gives
        // 3, and a sum of 6 or a dead end gives 1.
        const long long k = (sc == 1 || tc == 1 || sum == 6) ? 0 : sum - 8;
        // Arcs with a main-road node get weight 0 and so fall behind in the weight order that
        // process uses for its second pass.
        rank.weight = static_cast<double>(std::llabs(k) + 1) * (rank.noMainRoadNode ? 1.0 : 0.0) * f;
        ranked.push_back(rank);
    }

    const bool byLayer = !(m_linkMode == 0 || m_linkMode == 7 || m_linkMode == 9 || m_linkMode == 13 ||
                           m_linkMode == 14);
    const bool byLength = m_isLinkByLengthOrSpokeSize;
    std::sort(ranked.begin(), ranked.end(), [byLayer, byLength](const ArcRank& x, const ArcRank& y) {
        if (byLayer && x.layerID != y.layerID)
            return x.layerID < y.layerID;
        const std::uint64_t ax = x.arc->getAttribute();
        const std::uint64_t ay = y.arc->getAttribute();
        if (ax != ay)
            return ax < ay;
        // Length takes the place of the main-road test, so with byLength set main-road arcs need
        // not come first.
        if (byLength) {
            if (x.length != y.length)
                return x.length > y.length;
        } else if (x.noMainRoadNode != y.noMainRoadNode) {
            return !x.noMainRoadNode;
        }
        if (x.spokeSum != y.spokeSum)
            return x.spokeSum > y.spokeSum;
        if (x.nearArcCount != y.nearArcCount)
            return x.nearArcCount > y.nearArcCount;
        // The topology's order settles full ties, as std::sort does not keep equal elements in
        // place.
        return x.order < y.order;
    });
}

} // namespace RefineKernel
} // namespace Vel
