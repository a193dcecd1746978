// Short side branches at the three-way junctions of the skeleton network:
// branch dangles removed where they leave the junction triangle through an
// edge midpoint, bent into the border or straightened, the shortest dangle
// chains removed one by one, and clusters of very short arcs between
// junctions contracted into one node.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <RefineKernel/Skeleton/SkeletonArcMeasures.h>
#include <RefineKernel/Skeleton/SkeletonDangleRoutines.h>

#include "../SkeletonNodeSpokes.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopoUpdateInfo.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/arcedit/TopoArcDelete.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/Vector.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoPolygon;
using CartoKernel::TopoArcDelete;
using Geometries::LineString;
using Geometries::Point;
using namespace SkeletonNodeSpokes;

typedef Algorithm::AlgorithmVectorT<TopoArc*> BranchArcList;

// Arc type of a dangle (TopoArcDelete::getTopoArcType).
constexpr unsigned char kBranchDangleType = 2;
// Constrained edge bit of a triangle edge.
constexpr unsigned char kBranchBorderEdge = 0x01;
// Short arcs of a cluster have at most this many vertices.
constexpr std::size_t kClusterArcVertices = 4;
// The whole clean-up of the topology after lines changed.
constexpr std::uint16_t kBranchCleanSteps = 255;
// Where the bent vertices sit along their base edges.
constexpr double kBendNear = 0.05;
constexpr double kBendFar = 0.95;

const Point& branchEdgeStart(const TriTopoArc* edge)
{
    return edge->getStartNode()->getPoint();
}

const Point& branchEdgeEnd(const TriTopoArc* edge)
{
    return edge->getEndNode()->getPoint();
}

bool isBranchDangle(const TopoArc* arc)
{
    return TopoArcDelete::getTopoArcType(arc) == kBranchDangleType;
}

// The vertex of the arc k places from the node (1 the next vertex).
const Point& branchVertexFromNode(const TopoArc* arc, bool nodeAtStart, std::size_t k)
{
    // With five vertices and the node at the end, k = 1 gives index 3 and k = 2 gives index 2. k
    // must stay below the vertex count, because the unsigned subtraction would wrap; callers check
    // the count beforehand.
    return arc->getPoint(nodeAtStart ? k : arc->getPointsCount() - 1 - k);
}

// The chain from the spoke away from the node through two-spoke nodes: the
// node where it ends, its arcs appended.
TopoNode* branchChainAway(TopoArc* spoke, const TopoNode* node, BranchArcList& chain)
{
    const TopoNode* far = spokeFarNode(spoke, node);
    // A spoke that comes straight back to the node has no further node to walk from, so the chain
    // is this one arc and ends where it began.
    if (far == node) {
        chain.push_back(spoke);
        return const_cast<TopoNode*>(node);
    }
    return TopoArcDelete::cacFalseLinkNode(spoke, far, chain);
}

// The first triangle whose box covers the point and that holds it.
TriTopoPolygon* branchJunctionTriangle(const Point& p, const Algorithm::DelaunayTopology* triangulation)
{
    Geometries::Envelope box(p, p);
    // The box query only narrows the search: a triangle's box can cover the point while the
    // triangle does not, hence the second test. Null means that no triangle found holds the point.
    for (TriTopoPolygon* t : triangulation->getTriTopoPolygons(box)) {
        if (t && t->isInteriorPoint(p))
            return t;
    }
    return nullptr;
}

template <typename List, typename T>
bool branchContains(const List& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

} // namespace

// True for exactly three non-null spokes, none of which starts and ends at the same node. Callers
// rely on this to index the spokes 0 to 2 and to use them without further null tests.
bool isPlainThreeSpokeNode(const TopoNode* node)
{
    if (spokeCount(node) != 3)
        return false;
    for (const TopoArc* spoke : node->getArcSpokes()) {
        if (!spoke || spoke->getStartNode() == spoke->getEndNode())
            return false;
    }
    return true;
}

// Measures the line without the segment at the chosen end, which callers use for the piece next to
// the junction. Segments of 3, 4 and 5 with atStart give 9. A line of two points or fewer keeps
// its whole length, since nothing would remain after the cut, and a null line counts as 0.
double cacLineLengthLessEndSegment(const LineString* line, bool atStart)
{
    if (!line)
        return 0.0;
    const std::size_t n = line->getPointsCount();
    const double length = line->getLength();
    if (n <= 2)
        return length;
    if (atStart)
        return length - pointDistance(line->getPoint(0), line->getPoint(1));
    return length - pointDistance(line->getPoint(n - 2), line->getPoint(n - 1));
}

// Collects the edges whose boxes touch a square of half-width tolerance around the point, then
// picks the nearest by distance to the segment. Null is returned without a triangulation, when
// nothing is found, or when the nearest of several lies too far away.
TriTopoArc* findNearestTriArc(const Point& point, const Algorithm::DelaunayTopology* triangulation, double tolerance)
{
    if (!triangulation)
        return nullptr;
    Geometries::Envelope box(point, point);
    box.expandBy(tolerance);
    const Algorithm::DelaunayTopology::TriTopoArcList found = triangulation->searchTriTopoArcs(box);
    if (found.empty())
        return nullptr;
    // A single hit is returned as it is; distances are measured and held against the tolerance
    // when there are several.
    if (found.size() == 1)
        return found[0];
    TriTopoArc* best = nullptr;
    double bestDistance = 0.0;
    for (TriTopoArc* edge : found) {
        if (!edge || !edge->getStartNode() || !edge->getEndNode())
            continue;
        const double d = GeometryAlgorithm::cacPtDistToLine(branchEdgeStart(edge), branchEdgeEnd(edge), point, true, false,
                                                            GeometryAlgorithm::GeoALG_ZERO);
        // The strict comparison keeps the first edge found among equally near ones.
        if (!best || d < bestDistance) {
            best = edge;
            bestDistance = d;
        }
    }
    // The distances are squares, so the tolerance is squared too: with a tolerance of 0.1 the best
    // value must be below 0.01.
    return best && bestDistance < tolerance * tolerance ? best : nullptr;
}

// Looks at the junction a dangle hangs from and decides which of its dead-end chains should go,
// which need not be the dangle passed in. It walks from the dangle through two-spoke nodes to the
// junction m, measures the chain behind each spoke of m, and puts the outermost arc of the
// selected chain with the chain's length in chosen. On false, chosen holds a null arc and 0.
bool selectDangleToRemove(SkeletonArcLength& chosen, TopoArc* dangle, double limit, bool minus)
{
    chosen = SkeletonArcLength(nullptr, 0.0);
    // At least one end must be free, that is, have a single spoke; otherwise the arc is no dangle.
    if (!dangle || (spokeCount(dangle->getStartNode()) != 1 && spokeCount(dangle->getEndNode()) != 1))
        return false;
    const TopoNode* attached = TopoArcDelete::getNoDangleNode(dangle);
    if (!attached)
        return false;
    BranchArcList own;
    TopoNode* m = TopoArcDelete::cacFalseLinkNode(dangle, attached, own);
    if (own.empty() || !m)
        return false;
    SkeletonArcLengthList through;
    SkeletonArcLengthList shorts;
    // Maps a spoke at m to the last arc of its chain, the one with the free end. Choices are made
    // on spokes at the junction, but the caller starts its removal from the outer end.
    std::map<TopoArc*, TopoArc*, Algorithm::TopoSerialLess> tips;
    for (TopoArc* spoke : m->getArcSpokes()) {
        if (!spoke)
            continue;
        BranchArcList chain;
        const TopoNode* end = branchChainAway(spoke, m, chain);
        if (chain.empty() || !end)
            continue;
        const double length = cacDangleArcsLength(chain, minus, nullptr, 0.0, false);
        // Chains that run on to another junction go to through, dead ends up to limit go to
        // shorts. A dead end longer than limit enters neither list and so takes no part in the
        // choice.
        if (spokeCount(end) != 1) {
            through.emplace_back(spoke, length);
        } else if (length <= limit) {
            shorts.emplace_back(spoke, length);
            tips[spoke] = chain.back();
        }
    }
    auto byLength = [](const SkeletonArcLength& a, const SkeletonArcLength& b) { return a.second < b.second; };
    SkeletonArcLength pick(nullptr, 0.0);
    if (shorts.size() >= 2) {
        // Where the skeleton runs on past the junction, the longest such chain serves as the main
        // direction against which the short dead ends are compared. The selection must be strictly
        // below limit, otherwise nothing is picked.
        if (!through.empty()) {
            std::stable_sort(through.begin(), through.end(), [](const SkeletonArcLength& a, const SkeletonArcLength& b) {
                return a.second > b.second;
            });
            SkeletonArcLengthList candidates = shorts;
            const SkeletonArcLength selected = selectShortDangleArc(candidates, through[0].first, m);
            if (selected.first && selected.second < limit)
                pick = selected;
        } else {
            std::stable_sort(shorts.begin(), shorts.end(), byLength);
            pick = shorts[0];
            // Lengths in shorts are at most limit, so the first length test holds just for a
            // longest chain equal to it. With limit 10 and lengths 4, 6 and 10, the two shorter
            // chains compete by their angle to the longest: for angles of 80 and 150 degrees the
            // first goes, and the straighter pair stays as one line.
            if (shorts.size() == 3 && !(shorts[2].second < limit) && shorts[1].second < limit) {
                const double first = cacArcsAngleAtNode(shorts[0].first, m, shorts[2].first);
                const double second = cacArcsAngleAtNode(shorts[1].first, m, shorts[2].first);
                pick = first < second ? shorts[0] : shorts[1];
            }
        }
    } else if (shorts.size() == 1 && spokeCount(m) != 1) {
        pick = shorts[0];
    }
    if (!pick.first)
        return false;
    auto tip = tips.find(pick.first);
    chosen = SkeletonArcLength(tip != tips.end() ? tip->second : pick.first, pick.second);
    return true;
}

void addNodeArc(TopoNode* node, TopoArc* arc, DangleNodeArcMap& sets)
{
    sets[node].insert(arc);
}

// Joins sets that share an arc, directly or through other sets, and appends the resulting groups
// to groups without clearing it. For {a, b}, {c, d}, {b, c} the third set touches groups 0 and 1,
// so group 0 ends up with a, b, c and d, and group 1 is dropped.
void mergeArcGroupMap(const DangleArcGroupMap& sets, DangleArcGroups& groups)
{
    std::vector<DangleArcSet> all;
    std::vector<bool> merged;
    // Gives the number of the live group holding an arc. It must not point at a group already
    // merged away, or later arcs would be added to a group that is left out of the result.
    std::map<TopoArc*, std::size_t, Algorithm::TopoSerialLess> index;
    for (const auto& entry : sets) {
        const DangleArcSet& s = entry.second;
        std::set<std::size_t> placed;
        for (TopoArc* arc : s) {
            auto found = index.find(arc);
            if (found != index.end())
                placed.insert(found->second);
        }
        std::size_t g;
        if (!placed.empty()) {
            g = *placed.begin();
            all[g].insert(s.begin(), s.end());
            for (std::size_t other : placed) {
                if (other == g)
                    continue;
                all[g].insert(all[other].begin(), all[other].end());
                // The absorbed group stays in its slot with a mark, because erasing it would shift
                // the numbers stored in index. The last loop skips marked slots.
                merged[other] = true;
                for (TopoArc* arc : all[other])
                    index[arc] = g;
            }
        } else {
            g = all.size();
            all.push_back(s);
            merged.push_back(false);
        }
        // emplace leaves existing entries alone, which is right here: arcs already indexed
        // belonged to g or were just moved to it.
        for (TopoArc* arc : s)
            index.emplace(arc, g);
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!merged[i])
            groups.push_back(all[i]);
    }
}

// The plain mean of the node positions; a node shared by several arcs counts once because the
// input is a set. The empty set gives the origin and avoids a division by zero.
Point cacNodesCentroid(const DangleNodeSet& nodes)
{
    double x = 0.0;
    double y = 0.0;
    for (const TopoNode* node : nodes) {
        x += node->getPoint().getX();
        y += node->getPoint().getY();
    }
    if (nodes.empty())
        return Point(0.0, 0.0);
    const double n = static_cast<double>(nodes.size());
    return Point(x / n, y / n);
}

// Tests whether the spokes that leave a cluster would still be well spread if they all met at
// centre. Two joined three-way nodes have four outer spokes, hence six pairs, and one pair closer
// than angle rejects the cluster. With fewer than two outer spokes there is nothing to compare and
// the result is true.
bool checkClusterSpokeAngles(const DangleNodeSet& nodes, const DangleArcSet& cluster, const Point& centre,
                             double angle)
{
    std::vector<Point> directions;
    for (const TopoNode* node : nodes) {
        for (const TopoArc* spoke : node->getArcSpokes()) {
            if (!spoke || cluster.count(const_cast<TopoArc*>(spoke)) || spoke->getPointsCount() < 2)
                continue;
            // The direction runs from centre to the vertex next to the node, since that is the
            // first segment the spoke will have after the contraction, not the one it has now.
            directions.push_back(spoke->getPoint(nextVertexIndex(spoke, node)));
        }
    }
    for (std::size_t i = 0; i < directions.size(); ++i) {
        for (std::size_t j = i + 1; j < directions.size(); ++j) {
            if (Geometries::Vector::Angle(directions[i] - centre, directions[j] - centre) < angle)
                return false;
        }
    }
    return true;
}

// Repeats three steps: removal at edge midpoints, reshaping, then removal of the shortest chains.
// Another round follows only if the last step removed something, because a removal can change
// which nodes are three-way junctions and so give the first two steps new work.
void SkeletonLinesOptimize::dealBranchDangleArc()
{
    if (!m_topology)
        return;
    // Every round removes arcs, so the arcs held bound the rounds.
    std::size_t rounds = m_topology->getTopoArcsSize() + 1;
    do {
        removeBranchArc();
        adjustBranchDangleArcShape();
    } while (dealBranchDangleArc2() && rounds-- > 0);
}

// Cleans the dangles first, then contracts groups of short arcs whose two ends are three-spoke
// nodes. Each group moves to the centroid of its nodes if the remaining spokes stay far enough
// apart there; a group that fails the angle test is left as it is.
void SkeletonLinesOptimize::dealIntersection2()
{
    if (!m_topology)
        return;
    dealBranchDangleArc();

    DangleNodeArcMap nodeSets;
    BranchArcList shortArcs;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (!arc || arc->getPointsCount() > kClusterArcVertices || spokeCount(arc->getStartNode()) != 3 ||
            spokeCount(arc->getEndNode()) != 3)
            continue;
        shortArcs.push_back(arc);
        addNodeArc(arc->getStartNode(), arc, nodeSets);
        addNodeArc(arc->getEndNode(), arc, nodeSets);
    }
    if (shortArcs.empty())
        return;
    // For each short arc, the short arcs at both of its ends, itself included. A run a, b, c gives
    // {a, b}, {a, b, c} and {b, c}, which mergeArcGroupMap turns into one group, so a whole
    // cluster collapses to one point.
    DangleArcGroupMap unions;
    for (TopoArc* arc : shortArcs) {
        DangleArcSet& u = unions[arc];
        const DangleArcSet& a = nodeSets[arc->getStartNode()];
        const DangleArcSet& b = nodeSets[arc->getEndNode()];
        u.insert(a.begin(), a.end());
        u.insert(b.begin(), b.end());
    }
    DangleArcGroups groups;
    mergeArcGroupMap(unions, groups);
    bool contracted = false;
    for (const DangleArcSet& group : groups) {
        DangleNodeSet nodes;
        for (TopoArc* arc : group) {
            nodes.insert(arc->getStartNode());
            nodes.insert(arc->getEndNode());
        }
        const Point centre = cacNodesCentroid(nodes);
        if (!checkClusterSpokeAngles(nodes, group, centre, m_iShapeFittingAngle))
            continue;
        for (TopoNode* node : nodes) {
            for (TopoArc* spoke : node->getArcSpokes()) {
                // The line is fetched again for each node: a spoke joining two clusters is moved
                // once at either end, and the second move must start from the result of the first.
                LineString* line = spoke ? spoke->getLineString() : nullptr;
                if (!line || line->getPointsCount() == 0)
                    continue;
                Geometries::GeoVectorT<Point> points = line->getPoints();
                // Two separate tests, not an else, so that an arc starting and ending at this node
                // has both ends moved.
                if (spoke->getStartNode() == node)
                    points.front() = centre;
                if (spoke->getEndNode() == node)
                    points.back() = centre;
                spoke->setLineString(Geometries::GeometryFactory::createLineString(points), true);
            }
        }
        // After the loop above, both ends of the cluster's own arcs lie on centre, so their lines
        // are emptied and only the outer spokes keep a shape.
        for (TopoArc* arc : group) {
            if (LineString* line = arc->getLineString())
                line->clear(true);
        }
        contracted = true;
    }
    // Runs once after all groups, because the groups hold arc and node pointers collected before
    // any line was changed.
    if (contracted) {
        m_topology->normalize();
        m_topology->dealNodeArcTopology(kBranchCleanSteps);
    }
}

// Removes dangles at three-way junctions whose free end lies close to the triangle edge they leave
// through. The widest pair of spokes supplies the candidate, and its geometry is tested against
// the junction triangle. Returns true once a candidate was chosen, even if the attribute filter
// then leaves nothing to remove.
bool SkeletonLinesOptimize::removeBranchArc()
{
    if (!m_topology || !m_delaunayTopology || m_tShapeLength <= 0)
        return false;
    const double t = m_tShapeLength;
    const double t2 = t * t;
    BranchArcList chosen;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        if (!isPlainThreeSpokeNode(node))
            continue;
        TopoArc* arcs[3] = {node->getArcSpokes()[0], node->getArcSpokes()[1], node->getArcSpokes()[2]};
        bool dangle[3];
        bool any = false;
        for (int k = 0; k < 3; ++k) {
            dangle[k] = spokeCount(spokeFarNode(arcs[k], node)) == 1;
            any = any || dangle[k];
        }
        if (!any)
            continue;
        // Entry k is the angle between spoke k and the next one, wrapping from 2 to 0. Angles of
        // 90, 150 and 120 degrees give widest = 1, so i = 1 and j = 2, and spoke 0 is not
        // considered even if it is a dangle.
        int widest = 0;
        double widestAngle = -1.0;
        for (int k = 0; k < 3; ++k) {
            const double a = cacArcsAngleAtNode(arcs[(k + 1) % 3], node, arcs[k]);
            if (a > widestAngle) {
                widestAngle = a;
                widest = k;
            }
        }
        const int i = widest;
        const int j = (widest + 1) % 3;
        int pick;
        // When both spokes of the pair are dangles the shorter is the candidate, with i kept on
        // equal lengths. When neither is, the node is skipped.
        if (dangle[i] && dangle[j])
            pick = arcLineLength(arcs[j]) < arcLineLength(arcs[i]) ? j : i;
        else if (dangle[i])
            pick = i;
        else if (dangle[j])
            pick = j;
        else
            continue;
        TopoArc* candidate = arcs[pick];
        TopoArc* other = arcs[pick == i ? j : i];
        // Besides sparing arcs with an attribute, this guarantees at least three vertices on both
        // spokes, which the lookup of the vertex two places from the node depends on.
        if (branchContains(chosen, candidate) || candidate->getAttribute() != 0 || candidate->getPointsCount() <= 2 ||
            other->getPointsCount() <= 2)
            continue;
        const bool candidateAtStart = candidate->getStartNode() == node;
        const bool otherAtStart = other->getStartNode() == node;
        // Taken two vertices out, the spokes must not open by more than a right angle, so only
        // pairs that bend towards the same side go on.
        if (angleAt(node->getPoint(), branchVertexFromNode(candidate, candidateAtStart, 2),
                    branchVertexFromNode(other, otherAtStart, 2)) > piValue() / 2)
            continue;
        const TriTopoPolygon* triangle = branchJunctionTriangle(node->getPoint(), m_delaunayTopology);
        if (!triangle)
            continue;
        const Point& next = branchVertexFromNode(candidate, candidateAtStart, 1);
        const TriTopoArc* edge = nullptr;
        // Finds the edge of the junction triangle whose midpoint is the candidate's next vertex. A
        // candidate that leaves the triangle elsewhere has no such edge and is kept.
        for (unsigned long long k = 0; k < 3; ++k) {
            const TriTopoArc* e = triangle->getArc(k);
            if (e && e->getStartNode() && e->getEndNode() &&
                Point::Equal(cacMidPoint(branchEdgeStart(e), branchEdgeEnd(e)), next, m_fuzzyTolerance)) {
                edge = e;
                break;
            }
        }
        if (!edge)
            continue;
        const Point& tip = tipAt(candidate, node);
        Point foot;
        GeometryAlgorithm::cacPrjPoint2Line(branchEdgeStart(edge), branchEdgeEnd(edge), tip, foot, GeometryAlgorithm::GeoALG_ZERO);
        if (!(GeometryAlgorithm::cacPtDist(tip, foot, false) < t2))
            continue;
        // Distances are squared throughout. With a length of 10, a tip 6 from the edge's line
        // whose foot falls 8 beyond an edge end passes, since 36 and 64 are both below 100; a foot
        // on the edge itself needs no end distance.
        const double toEnds = std::min(GeometryAlgorithm::cacPtDist(foot, branchEdgeStart(edge), false),
                                       GeometryAlgorithm::cacPtDist(foot, branchEdgeEnd(edge), false));
        if (GeometryAlgorithm::checkPointOnLine(branchEdgeStart(edge), branchEdgeEnd(edge), foot, GeometryAlgorithm::GeoALG_ZERO) ||
            toEnds < t2)
            chosen.push_back(candidate);
    }
    if (chosen.empty())
        return false;
    // Arcs are removed after the node loop, so the node list is not changed while it is walked.
    // The attribute filter applies only when restrict points are set.
    BranchArcList removal = m_restrictPoints.empty() ? chosen : getNoAttributeArcs(chosen);
    if (!removal.empty()) {
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(removal, true);
        m_topology->updateArcPostProcess(info);
    }
    return true;
}

// Refills the search tree with the constrained edges of the triangulation, each stored under its
// box. It is emptied first, so without a triangulation the tree is left empty rather than holding
// edges from an earlier run.
void SkeletonLinesOptimize::buildBorderTriArcTree()
{
    m_borderTriArcTree.removeAll();
    if (!m_delaunayTopology)
        return;
    for (TriTopoArc* edge : m_delaunayTopology->getTriTopoArcs()) {
        if (!edge || !(edge->getType() & kBranchBorderEdge))
            continue;
        const Geometries::Envelope box = edge->getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        m_borderTriArcTree.insertRect(low, high, edge);
    }
}

// Reshapes at most one dangle per three-way junction. If the straight chord between its ends
// crosses a border edge, the line is bent by moving two vertices along their base edges; otherwise
// it is replaced by a straight line with one vertex on its base edge. Returns whether any line was
// replaced.
bool SkeletonLinesOptimize::adjustBranchDangleArcShape()
{
    if (!m_topology)
        return false;
    buildBorderTriArcTree();
    bool changed = false;
    std::size_t i = 0;
    for (TopoNode* node : m_topology->getTopoNodes()) {
        // Counts every node, including those skipped, because the number serves as the node's
        // position in the messages.
        const std::size_t index = i++;
        if (!isPlainThreeSpokeNode(node))
            continue;
        std::vector<TopoArc*> dangles;
        for (TopoArc* spoke : node->getArcSpokes()) {
            if (spokeCount(spokeFarNode(spoke, node)) == 1)
                dangles.push_back(spoke);
        }
        if (dangles.empty())
            continue;
        TopoArc* dangle = dangles[0];
        // Among several dangles the shortest is taken, and only up to m_tShapeLength. A single
        // dangle is taken whatever its length.
        if (dangles.size() >= 2) {
            double shortest = 0.0;
            for (std::size_t k = 0; k < dangles.size(); ++k) {
                const double length = cacDangleArcLength(dangles[k], m_dangleLengthMinus, nullptr, 0.0, false);
                if (k == 0 || length < shortest) {
                    shortest = length;
                    dangle = dangles[k];
                }
            }
            if (shortest > m_tShapeLength)
                continue;
        }
        LineString* line = dangle->getLineString();
        if (!line || line->getPointsCount() < 2)
            continue;
        const bool nodeAtStart = dangle->getStartNode() == node;
        const Geometries::LineSegment chord(dangle->getStartPoint(), dangle->getEndPoint());
        const Geometries::Envelope box = chord.getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        std::vector<TriTopoArc*> borders;
        m_borderTriArcTree.searchRect(low, high, borders);
        bool crosses = false;
        // The box search returns edges near the chord that may still miss it, so each is
        // intersected until one reports an InsideSegment hit.
        for (const TriTopoArc* edge : borders) {
            const Geometries::LineSegment side(branchEdgeStart(edge), branchEdgeEnd(edge));
            const Geometries::LineSegment::IntersectionInfo info = Geometries::LineSegment::IntersectionWithInformation(
                chord, side, m_fuzzyTolerance, m_intersectionEpsilon, 0);
            if (info.first.first == Geometries::LineSegment::InsideSegment) {
                crosses = true;
                break;
            }
        }
        char message[160];
        if (crosses) {
            std::vector<TriTopoArc*> bases;
            const std::size_t n = line->getPointsCount();
            // Walks outwards from the junction and keeps the first two different edges found.
            // Neighbouring vertices may resolve to the same edge, which must not count twice.
            for (std::size_t k = 1; k < n && bases.size() < 2; ++k) {
                TriTopoArc* base =
                    findNearestTriArc(branchVertexFromNode(dangle, nodeAtStart, k), m_delaunayTopology, m_fuzzyTolerance);
                if (base && !branchContains(bases, base))
                    bases.push_back(base);
            }
            // The replacement below writes the second and third vertices from the node, so it
            // needs two edges and at least three vertices; otherwise n - 3 would wrap.
            if (bases.size() < 2 || n < 3) {
                std::snprintf(message, sizeof(message), "baseArcs count is 1, i is %zu.", index);
                m_messages.push_back(message);
                continue;
            }
            const TriTopoArc* e1 = bases[0];
            const TriTopoArc* e2 = bases[1];
            double r1 = kBendNear;
            double r2 = kBendNear;
            // Picks the ratios so that both bends take the same position relative to the corner
            // the two edges share. Shared start nodes give 0.95 on both edges, an end meeting a
            // start gives one of each, and shared end nodes fall through with 0.05 on both.
            if (e2->getStartNode() == e1->getStartNode()) {
                r1 = kBendFar;
                r2 = kBendFar;
            } else if (e2->getEndNode() == e1->getStartNode()) {
                r1 = kBendFar;
            } else if (e2->getStartNode() == e1->getEndNode()) {
                r2 = kBendFar;
            }
            Point p1;
            Point p2;
            GeometryAlgorithm::cacPointOnLine(branchEdgeStart(e1), branchEdgeEnd(e1), p1, r1, true, GeometryAlgorithm::GeoALG_ZERO);
            GeometryAlgorithm::cacPointOnLine(branchEdgeStart(e2), branchEdgeEnd(e2), p2, r2, true, GeometryAlgorithm::GeoALG_ZERO);
            Geometries::GeoVectorT<Point> points = line->getPoints();
            // Counted from the junction: with six vertices and the node at the end, indices 4 and
            // 3 are replaced.
            points[nodeAtStart ? 1 : n - 2] = p1;
            points[nodeAtStart ? 2 : n - 3] = p2;
            LineString* bent = Geometries::GeometryFactory::createLineString(points);
            // The bend is accepted only if the line without its junction segment stays below
            // m_tShapeLength. A rejected line was given to no arc and is destroyed here.
            if (cacLineLengthLessEndSegment(bent, nodeAtStart) < m_tShapeLength) {
                dangle->setLineString(bent, true);
                changed = true;
            } else {
                Geometries::GeometryFactory::destoryGeometry(bent);
            }
            // A dangle whose chord crosses the border is finished here, bent or not; straightening
            // it would put it across the border.
            continue;
        }
        const TriTopoArc* base =
            findNearestTriArc(branchVertexFromNode(dangle, nodeAtStart, 1), m_delaunayTopology, m_fuzzyTolerance);
        if (!base) {
            m_messages.push_back("not find baseArc!");
            continue;
        }
        const Geometries::LineSegment::IntersectionResult hit = Geometries::LineSegment::Intersection(
            chord, Geometries::LineSegment(branchEdgeStart(base), branchEdgeEnd(base)), 1e-10);
        if (!hit.first) {
            std::snprintf(message, sizeof(message), "not intersect Edge-%zu!(%.10f, %.10f)", index,
                          node->getPoint().getX(), node->getPoint().getY());
            m_messages.push_back(message);
            continue;
        }
        // The crossing lies on the chord, so the new line is straight while its middle vertex
        // still marks where it passes the base edge.
        Geometries::GeoVectorT<Point> points;
        points.push_back(node->getPoint());
        points.push_back(hit.second);
        points.push_back(tipAt(dangle, node));
        dangle->setLineString(Geometries::GeometryFactory::createLineString(points), true);
        changed = true;
    }
    if (changed) {
        m_topology->normalize();
        m_topology->dealNodeArcTopology(kBranchCleanSteps);
    }
    return changed;
}

// Removes dangles one at a time, shortest first, and remeasures the affected ones after each
// removal, since a removal can lengthen a neighbour or create a new dangle. Returns true if at
// least one arc was removed, which makes dealBranchDangleArc run another round.
bool SkeletonLinesOptimize::dealBranchDangleArc2()
{
    if (!m_topology)
        return false;
    SkeletonArcLengthList candidates;
    for (TopoArc* arc : m_topology->getTopoArcs()) {
        if (isBranchDangle(arc) && arc->getAttribute() == 0)
            candidates.emplace_back(arc, 0.0);
    }
    if (candidates.empty())
        return false;
    // A network of three arcs that are all dangles is a single three-way star; its arcs are
    // measured without the reduction.
    bool minus = m_dangleLengthMinus;
    if (minus && m_topology->getTopoArcsSize() == 3 && candidates.size() == 3)
        minus = false;
    const double tolerance = m_topology->getFuzzyTolerance();
    auto lengthOf = [&](TopoArc* arc) { return cacDangleChainLength(arc, minus, m_delaunayTopology, tolerance); };
    for (SkeletonArcLength& c : candidates)
        c.second = lengthOf(c.first);
    auto byLength = [](const SkeletonArcLength& a, const SkeletonArcLength& b) { return a.second < b.second; };
    std::stable_sort(candidates.begin(), candidates.end(), byLength);

    const double t = m_tShapeLength;
    auto select = [&]() {
        SkeletonArcLength chosen(nullptr, 0.0);
        if (t <= 0)
            return chosen;
        for (const SkeletonArcLength& c : candidates) {
            if (c.first->getAttribute() != 0)
                continue;
            // The list is sorted by length, so nothing after the first candidate above t can
            // qualify.
            if (c.second > t)
                break;
            if (selectDangleToRemove(chosen, c.first, t, minus))
                return chosen;
        }
        return SkeletonArcLength(nullptr, 0.0);
    };
    bool removed = false;
    Algorithm::Topology::ListEditScope edits(m_topology);
    // Each round removes at least one arc.
    std::size_t rounds = m_topology->getTopoArcsSize() + 1;
    SkeletonArcLength selected = select();
    // select admits a length equal to t, but removal needs less than t, so a pick of exactly t
    // ends the loop.
    while (selected.first && selected.second < t && rounds-- > 0) {
        TopoArc* arc = selected.first;
        TopoNode* junction = const_cast<TopoNode*>(TopoArcDelete::getNoDangleNode(arc));
        if (!junction)
            break;
        BranchArcList removal;
        BranchArcList linked;
        // At a two-spoke node the dangle is the outer piece of a longer chain, and the chain's
        // arcs are removed together. At a real junction only the arc itself goes. The linked arcs
        // are collected in both cases before the removal, while the arc is still attached.
        if (spokeCount(junction) == 2) {
            TopoArcDelete::getFalseDangleArc(arc, junction, removal);
            if (removal.size() > 1) {
                BranchArcList walk;
                TopoNode* far = TopoArcDelete::cacFalseLinkNode(arc, junction, walk);
                if (far && !walk.empty())
                    TopoArcDelete::cacLinkDangleArcs(far, walk.back(), linked);
            }
        } else {
            TopoArcDelete::cacLinkDangleArcs(junction, arc, linked);
            removal.push_back(arc);
        }
        Algorithm::TopoUpdateInfo info = m_topology->updateRemoveArc(removal, false);
        const BranchArcList& removedArcs = *info.removedArcs;
        auto isRemoved = [&](const TopoArc* a) { return branchContains(removedArcs, a); };
        // Refreshes the length of a listed candidate, or adds an arc that has now become a dangle
        // without an attribute. Removed arcs are passed over.
        auto recompute = [&](TopoArc* a) {
            if (!a || isRemoved(a))
                return;
            for (SkeletonArcLength& c : candidates) {
                if (c.first == a) {
                    c.second = lengthOf(a);
                    return;
                }
            }
            if (isBranchDangle(a) && a->getAttribute() == 0)
                candidates.emplace_back(a, lengthOf(a));
        };
        for (TopoArc* a : *info.changedArcs)
            recompute(a);
        // These neighbours are only remeasured if they are already candidates; new candidates come
        // from the changed arcs above.
        for (TopoArc* a : linked) {
            for (SkeletonArcLength& c : candidates) {
                if (c.first == a && !isRemoved(a))
                    c.second = lengthOf(a);
            }
        }
        // Removed arcs must leave the list before the next select, which reads the attribute of
        // each candidate it visits.
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](const SkeletonArcLength& c) { return isRemoved(c.first); }),
                         candidates.end());
        if (!removedArcs.empty())
            removed = true;
        m_topology->updateArcPostProcess(info);
        // Lengths have changed and new entries stand at the end, so the order that select relies
        // on has to be restored first.
        std::stable_sort(candidates.begin(), candidates.end(), byLength);
        selected = select();
    }
    return removed;
}

} // namespace RefineKernel
} // namespace Vel
