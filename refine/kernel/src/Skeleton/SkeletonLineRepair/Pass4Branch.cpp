/*
 * Traces one branch of a skeleton through a triangulation, from a start triangle out to a far end,
 * and returns it as a line or null when the branch is dropped. The helpers answer small questions
 * about triangles, edges and nodes; processBranchSkeleton finds the longest path, picks an exit
 * edge, settles the far end, applies the length tests and joins the root end to the nearest inside
 * line. Triangle flags are the state shared between branches: a path clears the flags of its
 * triangles, and later steps read them, so the order of the steps matters. Lines under
 * construction stay in BranchOwnedLine so that an early return frees them.
 */
#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "../SkeletonRepairFrame.h"
#include "TreePathLines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/BinTreeNodeT.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <CartoKernel/line/NearestLineSearch.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Mathematics/MathT.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::LineString;
using Geometries::Point;
namespace Paths = SkeletonTreePaths;

// Compares triangles by address, for a quick test whether a neighbour belongs to the path being
// built.
typedef std::set<TriTopoPolygon*> BranchTriangleSet;

// Both type constants are single bits tested with a mask, so other bits set in the same type value
// do not disturb the test.
constexpr unsigned char kBranchInsideType = 0x40;
constexpr unsigned char kBranchConstrainedEdge = 0x01;
// The end repair of a branch: an end straighter than this is kept, a
// junction at least this open on both sides too.
constexpr double kBranchEndAngle = 2.136282968;
// In radians like the other angles here: about 61.2 degrees, half of kBranchEndAngle, which is
// about 122.4 degrees.
constexpr double kBranchJunctionAngle = 1.068141484;
// 135 and 28.8 degrees.
constexpr double kBranchOpenAngle = 2.35619445;
constexpr double kBranchSharpAngle = 0.502654816;
// The end test segments start this fraction of the way to their target.
constexpr double kBranchTestStart = 0.01;
// The lowest sharp angle at the exit that does not count.
constexpr double kBranchNoSharpAngle = 20.0;

// A null triangle counts as not inside, so callers can pass the far side of a border edge
// unchecked.
bool branchIsInside(const TriTopoPolygon* t) { return t && (t->getType() & kBranchInsideType) != 0; }
// A null edge counts as not constrained. Loops that go on to use the edge therefore test it for
// null first.
bool branchIsConstrained(const TriTopoArc* e) { return e && (e->getType() & kBranchConstrainedEdge) != 0; }

// A value naming one of the first bound arcs (the inside lines). Vertices
// the triangulation made itself (attribute below 0) lie on no line.
bool branchNamesInsideLine(double value, double bound) { return value >= 0.0 && value < bound; }


// On inside lines and on nothing else.
bool branchOnlyOnInsideLines(const TriTopoNode* node, double bound, const CartoKernel::TriangleGenerate* generate)
{
    // The node's own attribute is the cheap first test: outside 0 to bound, the answer is already
    // no.
    if (!node || !branchNamesInsideLine(node->getAttribute(), bound))
        return false;
    // With no generator to ask, the attribute alone decides.
    if (!generate)
        return true;
    Algorithm::AlgorithmVectorT<double> values;
    // A node carries one attribute although several arcs may meet at its point, so the generator
    // is asked for all values there. If it finds none, the attribute checked above stands.
    if (!const_cast<CartoKernel::TriangleGenerate*>(generate)->searchNodeAttributes(node->getPoint(), values, 0.0))
        return true;
    // One foreign value is enough to refuse. With bound 3 and the values 1 and 5, the 1 names an
    // inside line but the 5 does not, so the answer is false.
    for (double v : values)
        if (!branchNamesInsideLine(v, bound))
            return false;
    return true;
}

// The first or last point of one of the lines.
bool branchEndsALine(const Point& p, const SkeletonLineRepair::LineList& lines, double tolerance)
{
    // Null and empty lines are passed over; testing n first also keeps n - 1 from wrapping round.
    // A line with a single point is compared with that point twice, which does no harm.
    for (const LineString* l : lines) {
        const std::size_t n = l ? l->getPointsCount() : 0;
        if (n > 0 && (Point::Equal(l->getPoint(0), p, tolerance) || Point::Equal(l->getPoint(n - 1), p, tolerance)))
            return true;
    }
    return false;
}

// The triangle on the other side of the edge, null where there is none. t must border the edge:
// for a triangle on neither side the left one comes back.
TriTopoPolygon* branchAcross(TriTopoArc* edge, const TriTopoPolygon* t)
{
    if (!edge)
        return nullptr;
    return edge->getLeftPolygon() == t ? edge->getRightPolygon() : edge->getLeftPolygon();
}

// The leaf borders, across an open edge, an inside triangle that no path
// may enter any more and that has no corner on an inside line: one an
// earlier branch of the run went through.
bool branchLeafMeetsUsedArm(TriTopoPolygon* leaf, const BranchTriangleSet& pathSet, double bound,
                            const CartoKernel::TriangleGenerate* generate)
{
    for (unsigned long long a = 0; a < leaf->getArcsSize(); ++a) {
        TriTopoArc* edge = leaf->getArc(a);
        if (!edge || branchIsConstrained(edge))
            continue;
        TriTopoPolygon* other = branchAcross(edge, leaf);
        // A neighbour whose flag is still set can be entered by a later path, and one in pathSet
        // belongs to this very branch. Neither is a trace of an earlier arm.
        if (!branchIsInside(other) || other->getFlag() || pathSet.count(other))
            continue;
        if (!Paths::findCornerOnInsideLine(other, bound, generate))
            return true;
    }
    return false;
}

// Looks for a node at exactly this point, without tolerance. The query rectangle has no extent,
// and the coordinates of each hit are compared again.
bool branchPointHits(Algorithm::RTree<Algorithm::TriTopoNode*>& index, const Point& p)
{
    const double at[2] = {p.getX(), p.getY()};
    for (const TriTopoNode* node : index.searchRect(at, at))
        if (node && node->getPoint().getX() == p.getX() && node->getPoint().getY() == p.getY())
            return true;
    return false;
}

// The node of an inside line in the inside triangle across the edge, not
// on the path; null across a constrained edge.
TriTopoNode* getInLineNodeAcrossArc(TriTopoArc* edge, const TriTopoPolygon* triangle, double bound,
                                    const CartoKernel::TriangleGenerate* generate, const BranchTriangleSet& pathSet)
{
    // A constrained edge closes the way: a corner behind it must not become a link target, since
    // the link would cross the constraint.
    if (!edge || branchIsConstrained(edge))
        return nullptr;
    TriTopoPolygon* other = branchAcross(edge, triangle);
    if (!branchIsInside(other) || pathSet.count(other))
        return nullptr;
    return Paths::findCornerOnInsideLine(other, bound, generate);
}

// The first node of the inside triangle across the edge (not on the path)
// that ends an outside arc.
TriTopoNode* getOutArcNodeAcrossArc(TriTopoArc* edge, const TriTopoPolygon* triangle,
                                    Algorithm::RTree<Algorithm::TopoNode*>& outArcNodeTree,
                                    const BranchTriangleSet& pathSet)
{
    // The edge's type is not looked at here; the caller has to leave out constrained edges before
    // calling. A null edge gives a null neighbour and ends in the next test.
    TriTopoPolygon* other = branchAcross(edge, triangle);
    if (!branchIsInside(other) || pathSet.count(other))
        return nullptr;
    for (unsigned long long v = 0; v < other->getNodesSize(); ++v) {
        TriTopoNode* node = other->getNode(v);
        if (!node)
            continue;
        const double at[2] = {node->getPoint().getX(), node->getPoint().getY()};
        if (!outArcNodeTree.searchRect(at, at).empty())
            return node;
    }
    return nullptr;
}

// A leaf next to a node of a start triangle: the node of an inside line
// across one of its edges, off the path (an arm touching an inside arc).
TriTopoNode* findLeafInLineNode(const TriTopoPolygon* leaf, Algorithm::RTree<Algorithm::TriTopoNode*>& nodeIndex,
                                double bound, const CartoKernel::TriangleGenerate* generate,
                                const BranchTriangleSet& pathSet)
{
    if (!leaf)
        return nullptr;
    // The first corner that coincides with an indexed node decides. The edges scanned after it do
    // not depend on which corner matched, so trying another corner would only repeat the same
    // scan.
    for (unsigned long long v = 0; v < leaf->getNodesSize(); ++v) {
        const TriTopoNode* node = leaf->getNode(v);
        if (!node || !branchPointHits(nodeIndex, node->getPoint()))
            continue;
        for (unsigned long long a = 0; a < leaf->getArcsSize(); ++a)
            if (TriTopoNode* found = getInLineNodeAcrossArc(leaf->getArc(a), leaf, bound, generate, pathSet))
                return found;
        return nullptr;
    }
    return nullptr;
}

// The longest tree path from the root triangle, a leaf next to another
// inside arc winning over every other; path gets its triangles, leaf first.
LineString* searchLongestBranchLine(Algorithm::DelaunayTopology* triangulation, TriTopoPolygon* root,
                                    const Point& rootPoint, Paths::TriangleList& path, const Point& targetPoint,
                                    Algorithm::RTree<Algorithm::TriTopoNode*>& nodeIndex, double bound,
                                    const CartoKernel::TriangleGenerate* generate, Paths::MessageList* messages)
{
    // The test gets the tree nodes of one candidate path, leaf at the front. It first collects all
    // their triangles, because a corner found in a triangle of the path itself would not show that
    // the arm touches another inside arc.
    const Paths::LeafWinTest leafWins = [&](const Paths::TreeNodeList& leafPath) {
        BranchTriangleSet pathSet;
        for (const Paths::TreeNode* node : leafPath)
            if (node && node->value)
                pathSet.insert(node->value);
        return !leafPath.empty() && leafPath.front() &&
               findLeafInLineNode(leafPath.front()->value, nodeIndex, bound, generate, pathSet) != nullptr;
    };
    // The test is passed by address and captures its surroundings by reference, so it is valid
    // only while this call runs and must not be kept.
    return Paths::extractLongestTreeLine(triangulation, root, rootPoint, path, targetPoint, messages, &leafWins);
}

// Lines are made by GeometryFactory and have to go back to it, so a unique_ptr with the default
// delete would not do.
struct BranchLineRelease {
    void operator()(LineString* line) const
    {
        Geometries::Geometry* owned = line;
        Geometries::GeometryFactory::destoryGeometry(owned);
    }
};
typedef std::unique_ptr<LineString, BranchLineRelease> BranchOwnedLine;

// Takes over the points, leaving the caller's vector to be thrown away, and returns the line
// already owned.
BranchOwnedLine branchLineOf(Geometries::GeoVectorT<Point>&& points)
{
    return BranchOwnedLine(Geometries::GeometryFactory::createLineString(std::move(points)));
}

// The angle at the first point between the directions to the other two, in radians. Values near pi
// mean that the way from a to b runs almost straight through; small values mean that a and b lie
// in nearly the same direction.
double branchAngle(const Point& at, const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacAngle(at, a, b, GeometryAlgorithm::GeoALG_ZERO);
}

// Adds up the segments but the one at the root end. A line of four points counts the first two of
// its three segments; with two points or fewer the result is 0. Writing k + 2 < count avoids the
// wrap-round that count - 2 would bring on a short line.
double branchLengthWithoutLastSegment(const LineString* line)
{
    double length = 0.0;
    for (std::size_t k = 0; k + 2 < line->getPointsCount(); ++k)
        length += GeometryAlgorithm::cacPtDist(line->getPoint(k), line->getPoint(k + 1), true);
    return length;
}

} // namespace

// The returned line belongs to the caller. Null means no branch, but not that nothing happened:
// once step 7 has run, the path's triangles stay unflagged and an entry made in doneSet stays
// there, even if a length test then drops the branch.
LineString* SkeletonLineRepair::processBranchSkeleton(TriTopoPolygon* startTriangle, LineList& insideLines,
                                                      CartoKernel::NearestLineSearch& nearest,
                                                      const StartTriangleList& startList, StartNodeIndex& nodeIndex,
                                                      const StartNodeMap& nodeMap, StartPositionSet& doneSet,
                                                      std::size_t startIndex, LineList* runLines)
{
    Algorithm::DelaunayTopology* triangulation = m_frame->delaunayTopology;
    if (!startTriangle || !triangulation)
        return nullptr;
    const CartoKernel::TriangleGenerate* generate = m_frame->triangleGenerate;
    // Node attributes are positions, and the inside lines take up the first ones. With four inside
    // lines, 3 names one of them and 4 does not, so insideLines must match the lines the
    // triangulation was built with, in number and order.
    const double bound = static_cast<double>(insideLines.size());
    const double tolerance = m_frame->topology->getFuzzyTolerance();

    // 1-3. The longest path from the start triangle, measured toward the
    // nearest inside point.
    const Point c = startTriangle->getCenter();
    // e is the nearest inside point to the centre and eLine the line it lies on. Both are used
    // again at the very end, when the root end is joined, and e also serves as the direction in
    // step 6.
    Point e;
    LineString* eLine = nullptr;
    if (!nearest.nearest(c, e, eLine))
        return nullptr;
    TriTopoPolygon* root = Paths::findStartTriangle(triangulation, false, c, e);
    if (!root)
        return nullptr;
    Paths::TriangleList path;
    // The line comes back running from the root outwards, while path has the leaf first. Step 5
    // turns the line so that both begin at the far end.
    BranchOwnedLine line(searchLongestBranchLine(triangulation, root, c, path, e, nodeIndex, bound, generate,
                                                 &m_messages));
    if (!line || line->getPointsCount() < 2)
        return nullptr;

    // 4. A path of one triangle runs from the midpoint of its edge to an
    // unflagged inside neighbour to the corner across.
    if (path.size() == 1) {
        const TriTopoPolygon* p = path[0];
        for (unsigned long long a = 0; a < p->getArcsSize(); ++a) {
            const TriTopoArc* x = p->getArc(a);
            if (!x || branchIsConstrained(x) || !x->getLeftPolygon() || !x->getRightPolygon())
                continue;
            const TriTopoPolygon* l = x->getLeftPolygon();
            const TriTopoPolygon* r = x->getRightPolygon();
            // One side must be flagged and the other not, with the unflagged side inside. The test
            // reads the flag of the path's own triangle as well, so it has to run before step 7
            // clears that flag.
            const bool open = (l->getFlag() && !r->getFlag() && branchIsInside(r)) ||
                              (r->getFlag() && !l->getFlag() && branchIsInside(l));
            const TriTopoNode* across = p->getNodeNotOnArc(x);
            if (!open || !across)
                continue;
            // Midpoint first and corner second keeps the root-outwards direction of the searched
            // line; the reversal in step 5 then makes the corner the far end.
            Geometries::GeoVectorT<Point> two;
            two.push_back(SkeletonTreePaths::edgeMidPoint(x));
            two.push_back(across->getPoint());
            line = branchLineOf(std::move(two));
            break;
        }
    }

    // 5. From the far end to the start triangle's centre.
    line->reverse();

    // 6. The edge the line leaves the start triangle by.
    TriTopoArc* exitEdge = nullptr;
    bool secondChoice = false;
    if (path.size() > 1 && line->getPointsCount() > 2) {
        // The point before the centre is where the line comes into the start triangle. The edge
        // closest to it is taken as the entry and ruled out as an exit.
        const Point before = line->getPoint(line->getPointsCount() - 2);
        unsigned long long entry = 0;
        double entryDistance = 0.0;
        bool haveEntry = false;
        for (unsigned long long a = 0; a < startTriangle->getArcsSize(); ++a) {
            const TriTopoArc* x = startTriangle->getArc(a);
            if (!x)
                continue;
            const double d = GeometryAlgorithm::cacPtDistToLine(x->getStartNode()->getPoint(),
                                                                x->getEndNode()->getPoint(), before, true, true,
                                                                GeometryAlgorithm::GeoALG_ZERO);
            if (!haveEntry || d < entryDistance) {
                entry = a;
                entryDistance = d;
                haveEntry = true;
            }
        }
        // The remaining edges are ranked by how straight the way from the last point before the
        // triangle, through the edge's midpoint, runs on to e. Angles of 2.6 and 1.4 put the edge
        // with 2.6 first.
        std::vector<std::pair<double, TriTopoArc*>> candidates;
        for (unsigned long long a = 0; a < startTriangle->getArcsSize(); ++a) {
            TriTopoArc* x = startTriangle->getArc(a);
            if (!x || a == entry)
                continue;
            candidates.emplace_back(branchAngle(SkeletonTreePaths::edgeMidPoint(x), before, e), x);
        }
        // A stable sort keeps edges with equal angles in the triangle's own order, so the choice
        // does not vary.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const std::pair<double, TriTopoArc*>& a, const std::pair<double, TriTopoArc*>& b) {
                             return a.first > b.first;
                         });
        auto opensBothSides = [](const TriTopoArc* x) {
            return branchIsInside(x->getLeftPolygon()) && branchIsInside(x->getRightPolygon());
        };
        // The straightest edge is taken if both its sides are inside, and the line then ends at
        // its midpoint instead of the centre. The second one is considered only when the first is
        // constrained, and then the line's end stays at the centre. In any other case exitEdge
        // remains null and the sharp-angle test of step 11 has nothing to work on.
        if (!candidates.empty() && opensBothSides(candidates[0].second)) {
            exitEdge = candidates[0].second;
            line->getPoint(line->getPointsCount() - 1) = SkeletonTreePaths::edgeMidPoint(exitEdge);
        } else if (candidates.size() >= 2 && branchIsConstrained(candidates[0].second) &&
                   opensBothSides(candidates[1].second)) {
            exitEdge = candidates[1].second;
            secondChoice = true;
        }
    }

    // 7. The arm is used.
    for (TriTopoPolygon* t : path)
        t->setFlag(false);

    // 8-9. The corners of start triangles at the far end; a repeated end
    // point goes.
    const Point s = line->getPoint(0);
    // s is a copy, since the line's first point may be erased or moved below, while the hits and
    // the distance test in step 11 need the far end as the search gave it.
    std::vector<TriTopoNode*> hits;
    {
        const double at[2] = {s.getX(), s.getY()};
        for (TriTopoNode* node : nodeIndex.searchRect(at, at))
            if (node && node->getPoint().getX() == s.getX() && node->getPoint().getY() == s.getY())
                hits.push_back(node);
    }
    // Erased only from lines of more than two points, so at least two are left and the line keeps
    // a segment.
    if ((triangulation->getTriangleSkeletonMode() & Paths::kModeRepeatFanEnd) && line->getPointsCount() > 2)
        line->getPoints().erase(line->getPoints().begin());

    // 10. The far end.
    const BranchTriangleSet pathSet(path.begin(), path.end());
    // Working line handed to the end repair by both ends. The owner beside it frees it on every
    // way out.
    LineString* work = Geometries::GeometryFactory::createLineString(Geometries::GeoVectorT<Point>());
    BranchOwnedLine workOwner(work);
    bool snapped = false;
    // Sets k to the place in startList of the first hit. It fails when the node is not in the map
    // or the place lies beyond the list; k may be read only after success.
    auto startPosition = [&](std::size_t& k) {
        if (hits.empty())
            return false;
        auto found = nodeMap.find(hits.front());
        if (found == nodeMap.end())
            return false;
        k = found->second;
        return k < startList.size();
    };
    // At most one node for each edge, in edge order, so a triangle gives three at the most. The
    // single-triangle case below relies on that order.
    auto inLineCandidates = [&](const TriTopoPolygon* q) {
        std::vector<TriTopoNode*> out;
        for (unsigned long long a = 0; q && a < q->getArcsSize(); ++a)
            if (TriTopoNode* node = getInLineNodeAcrossArc(q->getArc(a), q, bound, generate, pathSet))
                out.push_back(node);
        return out;
    };
    // Moves the start a hundredth of the way along before asking whether the segment is inside.
    // From (0,0) to (10,0), the piece tested begins at (0.1,0), so contact with the border at the
    // starting point itself does not count.
    auto testSegmentInside = [&](const Point& from, const Point& to) {
        Geometries::GeoVectorT<Point> two;
        two.push_back(GeometryAlgorithm::cacPointOnLine(from, to, kBranchTestStart));
        two.push_back(to);
        BranchOwnedLine test = branchLineOf(std::move(two));
        return m_frame->polygonContains(test.get());
    };
    // Works on the back of the line only. To join the far end, the caller has to reverse the line
    // before and after the call.
    auto attachEnd = [&](const Point& target, LineString* targetLine) {
        line->getPoints().push_back(target);
        LineString* near = targetLine;
        CartoKernel::SkeletonLineRepairAngle::repairEndPoint(tolerance, m_frame->preparedSourcePolygon, nearest, near,
                                                             work, line.get(), kBranchEndAngle,
                                                             kBranchJunctionAngle, false);
    };
    std::size_t k = 0;
    if (!hits.empty() && path.size() >= 2) {
        // The arm has run into another start triangle. That position is recorded as done even if
        // no corner to join is found there.
        if (startPosition(k) && k != startIndex) {
            doneSet.insert(k);
            const std::vector<TriTopoNode*> candidates = inLineCandidates(startList[k].first);
            if (!candidates.empty()) {
                const Point f = line->getPoint(0);
                Point b;
                LineString* bLine = nullptr;
                bool joined = false;
                if (nearest.nearest(f, b, bLine) && testSegmentInside(f, b)) {
                    // The end repair may change more than the added point, so the whole point list
                    // is kept and put back when the result is no use.
                    const Geometries::GeoVectorT<Point> before = line->getPoints();
                    line->reverse();
                    attachEnd(b, bLine);
                    line->reverse();
                    // The end repair may walk the far end back onto the point
                    // the root end goes to: the branch would only run out and
                    // back. The far end goes to a corner across instead.
                    joined = !Point::Equal(line->getPoint(0), e, tolerance);
                    if (!joined)
                        line->getPoints() = before;
                }
                if (!joined) {
                    // Falls back on the nearest of the corners across the triangle's edges. The
                    // distances are only compared with one another here, never with a length.
                    const TriTopoNode* to = candidates.front();
                    double best = GeometryAlgorithm::cacPtDist(f, to->getPoint(), false);
                    for (const TriTopoNode* node : candidates) {
                        const double d = GeometryAlgorithm::cacPtDist(f, node->getPoint(), false);
                        if (d < best) {
                            best = d;
                            to = node;
                        }
                    }
                    line->getPoint(0) = to->getPoint();
                }
                // A far end tied to something leads somewhere, so snapped switches off the length
                // tests of step 11 and the last one before the return.
                snapped = true;
            }
        }
    } else if (!hits.empty() && path.size() == 1) {
        if (startPosition(k)) {
            // Both the start triangle and the one at the far end qualify here, unlike in the
            // longer case above, where the branch's own start is left out.
            const TriTopoPolygon* q = k == startIndex ? startTriangle : startList[k].first;
            const std::vector<TriTopoNode*> candidates = inLineCandidates(q);
            // With two corners the line runs corner, centre, corner. A third adds a spur in the
            // same line: corners A, B, C give A, centre, C, centre, B. This line is returned as it
            // is, without root join or length tests; the searched line is freed by its owner.
            if (candidates.size() >= 2) {
                const Point centre = path[0]->getCenter();
                Geometries::GeoVectorT<Point> points;
                points.push_back(candidates.front()->getPoint());
                points.push_back(centre);
                points.push_back(candidates.back()->getPoint());
                if (candidates.size() >= 3) {
                    points.push_back(centre);
                    points.push_back(candidates[1]->getPoint());
                }
                return branchLineOf(std::move(points)).release();
            }
        }
    } else if (hits.empty() && path.size() >= 2) {
        // The far end lies on no start triangle. The first open edge of the leaf with an outside
        // arc's end behind it decides, and the far end moves onto that end.
        TriTopoPolygon* leaf = path[0];
        for (unsigned long long a = 0; a < leaf->getArcsSize(); ++a) {
            TriTopoArc* edge = leaf->getArc(a);
            if (!edge || branchIsConstrained(edge))
                continue;
            if (const TriTopoNode* node = getOutArcNodeAcrossArc(edge, leaf, m_outArcNodeTree, pathSet)) {
                line->getPoint(0) = node->getPoint();
                snapped = true;
                break;
            }
        }
    }

    // A far end stopped by the triangles of a branch made earlier in this
    // run joins that branch. It is no inside line yet, so nothing else
    // links the end, and the clean-up would clear a branch with a free end
    // away whole, however long it is.
    if (!snapped && hits.empty() && path.size() >= 2 && runLines && !runLines->empty() &&
        branchLeafMeetsUsedArm(path[0], pathSet, bound, generate)) {
        // A connection found here puts a point in front of the line but leaves snapped false, so
        // the branch still has to pass the length tests, with the added segment counted. A target
        // within tolerance of f is refused, as it would add a segment of almost no length.
        const Point f = line->getPoint(0);
        Point to;
        LineString* toLine = nullptr;
        if (CartoKernel::LineStringDistance::cacNearestPoint(f, *runLines, to, toLine, false) &&
            !Point::Equal(f, to, tolerance) && testSegmentInside(f, to))
            line->getPoints().insert(line->getPoints().begin(), to);
    }

    // 11. Length tests.
    bool applyLength = true;
    if (!snapped) {
        double smallest = kBranchNoSharpAngle;
        // Looks past the exit edge, at the triangle the line would enter next; v is its corner
        // opposite that edge.
        const TriTopoPolygon* q = exitEdge ? branchAcross(exitEdge, startTriangle) : nullptr;
        if (q && !q->getFlag()) {
            const Point last = line->getPoint(line->getPointsCount() - 1);
            const TriTopoNode* v = q->getNodeNotOnArc(exitEdge);
            // Only a line's end can be continued by a branch. Where an inside
            // line merely bends at v, a branch lying straight on from one of
            // its segments continues nothing and is measured like any other.
            const bool vEndsLine = v && branchEndsALine(v->getPoint(), insideLines, tolerance);
            // Each spoke running between v and another node that lies only on inside lines is
            // compared with the direction back to the branch's end.
            for (unsigned long long k2 = 0; v && k2 < v->getArcSpokeSize(); ++k2) {
                const TriTopoArc* spoke = v->getSpoke(k2);
                if (!spoke)
                    continue;
                const TriTopoNode* w = spoke->getStartNode() == v ? spoke->getEndNode() : spoke->getStartNode();
                if (!branchOnlyOnInsideLines(v, bound, generate) || !branchOnlyOnInsideLines(w, bound, generate))
                    continue;
                const double alpha = branchAngle(v->getPoint(), last, w->getPoint());
                // Above 135 degrees the spoke carries on from the branch. The length test is
                // waived if v is itself the nearest inside point or if a further angle agrees. For
                // the first choice, the two angles at v must exceed pi + 0.5027, about 3.644: with
                // alpha at 2.8, the other must be above roughly 0.844.
                if (vEndsLine && alpha > kBranchOpenAngle) {
                    Point b;
                    LineString* bLine = nullptr;
                    if (nearest.nearest(last, b, bLine)) {
                        if (Point::Equal(v->getPoint(), b, tolerance))
                            applyLength = false;
                        else if (secondChoice && branchAngle(b, last, v->getPoint()) > kBranchOpenAngle)
                            applyLength = false;
                        else if (!secondChoice &&
                                 alpha + branchAngle(v->getPoint(), last, b) >
                                     Mathematics::MathT<double>::PI + kBranchSharpAngle)
                            applyLength = false;
                    }
                }
                // Only sharp angles are recorded, so smallest keeps its start value of 20, beyond
                // any angle in radians, when no spoke is sharp.
                if (alpha < kBranchSharpAngle)
                    smallest = std::min(smallest, alpha);
            }
        }
        // Leaves out the segment at the root end, which lies in the start triangle. A
        // m_branchLength of 0 or less turns the length tests off.
        if (applyLength && m_branchLength > 0 && branchLengthWithoutLastSegment(line.get()) < m_branchLength)
            return nullptr;
        // A branch that meets an inside line at a narrow angle must also reach far enough from the
        // exit edge. The distance runs from the original far end to its foot on that edge and
        // counts only if the foot falls within the edge. This holds even where applyLength has
        // been waived.
        if (m_branchLength > 0 && exitEdge && smallest < kBranchSharpAngle) {
            const Point& a = exitEdge->getStartNode()->getPoint();
            const Point& b = exitEdge->getEndNode()->getPoint();
            Point foot;
            GeometryAlgorithm::cacPrjPoint2Line(a, b, s, foot, GeometryAlgorithm::GeoALG_ZERO);
            if (GeometryAlgorithm::checkPointOnLine(a, b, foot, GeometryAlgorithm::GeoALG_ZERO) &&
                GeometryAlgorithm::cacPtDist(s, foot, true) < m_branchLength)
                return nullptr;
        }
    }

    // 12. The root end joins the inside lines.
    const Point end = line->getPoint(line->getPointsCount() - 1);
    // The straight way to e comes first. If it leaves the polygon, a link through the path's
    // triangles is tried, and failing that a corner of an inside line across one of the start
    // triangle's edges.
    if (testSegmentInside(end, e)) {
        attachEnd(e, eLine);
    } else {
        std::vector<TriTopoPolygon*> pathTriangles(path.begin(), path.end());
        BranchOwnedLine link(breakPointLinkToInArc(end, insideLines.size(), pathTriangles));
        if (link) {
            line->getPoints().pop_back();
            for (std::size_t p = 1; p < link->getPointsCount(); ++p)
                line->getPoints().push_back(link->getPoint(p));
        } else {
            for (unsigned long long a = 0; a < startTriangle->getArcsSize(); ++a)
                if (const TriTopoNode* node =
                        getInLineNodeAcrossArc(startTriangle->getArc(a), startTriangle, bound, generate, pathSet)) {
                    line->getPoints().push_back(node->getPoint());
                    break;
                }
        }
        if (line->getPointsCount() > 1) {
            const Point before = line->getPoint(line->getPointsCount() - 2);
            Point b;
            LineString* bLine = nullptr;
            if (nearest.nearest(before, b, bLine) && testSegmentInside(before, b))
                attachEnd(b, bLine);
        }
    }

    // 13-14. From the inside line out to the far end.
    line->reverse();
    // A last check on the finished line, now including the joined root end, which the earlier test
    // could not measure.
    if (!snapped && applyLength && m_branchLength > 0 && line->getLength() < m_branchLength)
        return nullptr;
    // Gives up ownership; from here the caller has to free the line.
    return line.release();
}

} // namespace RefineKernel
} // namespace Vel
