/*
 * Gives outside junctions that continue exactly one source line a connection to the inside lines.
 * process2 first feeds the previous run's lines into the topology, then picks the candidate nodes
 * and handles them from top to bottom. Each candidate gets a straight link to the nearest inside
 * line if that link passes the tests. Otherwise processExteriorLine searches a binary tree of
 * triangles for a way to an inside line. Triangle flags are the state shared by both routes:
 * accepted links and found paths clear them, and findPath ends only in a triangle that is still
 * flagged. New lines are also kept in a segment index so that later straight links do not cross
 * them.
 */
#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "../SkeletonRepairFrame.h"
#include "TreePathLines.h"

#include <Algorithm/skeleton/BinaryTreeT.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/line/NearestLineSearch.h>
#include <CartoKernel/skeleton/SkeletonLineRepairAngle.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <RefineKernel/ArcRepair/ArcRepairRoutines.h>

#include <algorithm>
#include <set>
#include <utility>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::LineString;
using Geometries::Point;
namespace Paths = SkeletonTreePaths;

// Repair angles of the link ends (122.4 and 61.2 degrees).
constexpr double kPass2EndAngle = 2.136282968;
// Half of kPass2EndAngle; both are in radians and are passed to repairEndPoint together.
constexpr double kPass2JunctionAngle = 1.068141484;
// The link's test segment leaves out this fraction at the outside node.
constexpr double kPass2TestStart = 0.01;

// Pairs of layer ID and arc ID, in that order; lookups must build the pair the same way round.
typedef std::set<std::pair<int, int>> Pass2IdSet;

// Spokes are counted, not distinct identities. A source line that passes through the node on two
// spokes gives 2 hits and the node is rejected, while a line that ends there gives 1.
bool pass2IsSingleSourceSpokeNode(const TopoNode* node, const Pass2IdSet& identities)
{
    std::size_t hits = 0;
    for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s) {
        const TopoArc* arc = node->getSpoke(s);
        if (arc && identities.count(std::make_pair(arc->getLayerID(), arc->getID())))
            ++hits;
    }
    return hits == 1;
}

// Returns the first spoke that neither belongs to layerId nor shares its course with that layer.
// If there is none, spoke 0 is the fallback, so the result may still be an arc of layerId, and it
// is null for a node without spokes.
const TopoArc* pass2GetOtherLayerSpoke(const TopoNode* node, int layerId)
{
    for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s) {
        const TopoArc* arc = node->getSpoke(s);
        if (!arc || arc->getLayerID() == layerId)
            continue;
        bool common = false;
        const Algorithm::AlgorithmVectorT<int>& fids = arc->getCommonFIDs();
        // The list is flat, with the layer on the even positions, hence the step of 2. For {5, 12,
        // 7, 3} and layerId 7, i = 0 compares 5 and i = 2 compares 7, so the arc is common. The
        // test on i + 1 leaves out an incomplete last pair.
        for (std::size_t i = 0; i + 1 < fids.size() && !common; i += 2)
            common = fids[i] == layerId;
        if (!common)
            return arc;
    }
    return node->getArcSpokeSize() > 0 ? node->getSpoke(0) : nullptr;
}

// Needs at least one point, because point 0 seeds the minima and maxima;
// pass2CollectTrianglesOnLine checks this before it calls.
Geometries::Envelope pass2LineEnvelope(const LineString* line)
{
    double minX = line->getPoint(0).getX(), maxX = minX;
    double minY = line->getPoint(0).getY(), maxY = minY;
    for (std::size_t i = 1; i < line->getPointsCount(); ++i) {
        const Point& p = line->getPoint(i);
        minX = std::min(minX, p.getX());
        maxX = std::max(maxX, p.getX());
        minY = std::min(minY, p.getY());
        maxY = std::max(maxY, p.getY());
    }
    return Geometries::Envelope(minX, minY, maxX, maxY);
}

// Every triangle (flagged or not) whose outline the line meets.
void pass2CollectTrianglesOnLine(const LineString* line, const Algorithm::DelaunayTopology* triangulation,
                                 std::vector<TriTopoPolygon*>& triangles)
{
    if (!line || !triangulation || line->getPointsCount() == 0)
        return;
    // The line is prepared once because it is tested against many outlines. The envelope query
    // below only narrows the choice; the intersection test decides.
    GeosBridge::PreparedGeometry* prepared = GeosBridge::GeometryPreparedAlgo::create(line);
    if (!prepared)
        return;
    for (TriTopoPolygon* t : triangulation->getTriTopoPolygons(pass2LineEnvelope(line))) {
        if (!t || t->getNodesSize() < 3)
            continue;
        Geometries::GeoVectorT<Point> ring;
        for (unsigned long long v = 0; v < 3; ++v)
            ring.push_back(t->getNode(v)->getPoint());
        // The first corner is repeated to close the ring; without it the third side would not be
        // tested.
        ring.push_back(t->getNode(0)->getPoint());
        LineString* outline = Geometries::GeometryFactory::createLineString(std::move(ring));
        if (GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, outline))
            triangles.push_back(t);
        Geometries::GeometryFactory::destoryGeometry(outline);
    }
    GeosBridge::GeometryPreparedAlgo::destroy(prepared);
}

// The test is a square around p, not a circle. With a tolerance of 0.5, a node 0.4 away in both x
// and y counts as near although its distance is about 0.57.
bool pass2NodeNear(const Algorithm::RTree<TopoNode*>& tree, const Point& p, double tolerance)
{
    const double lo[2] = {p.getX() - tolerance, p.getY() - tolerance};
    const double hi[2] = {p.getX() + tolerance, p.getY() + tolerance};
    std::vector<TopoNode*> found;
    tree.searchRect(lo, hi, found);
    return !found.empty();
}


} // namespace

// Depth-first search with its own stack instead of recursion. While it runs, path holds the chain
// of expanded nodes from the root down to the current one. end is written only on success, so the
// caller must pass it in unset to tell the outcomes apart.
void SkeletonLineRepair::findPath(TriangleTreeNode* root, std::vector<TriangleTreeNode*>& path,
                                  std::uint64_t insideCount, Point& end) const
{
    const double bound = static_cast<double>(insideCount);
    std::vector<TriangleTreeNode*> stack{root};
    // A node popped again is not expanded again, so the search ends.
    std::set<const TriangleTreeNode*> visited;
    while (!stack.empty()) {
        TriangleTreeNode* x = stack.back();
        stack.pop_back();
        if (!x || !visited.insert(x).second)
            continue;
        // Only a flagged triangle can end the path, so triangles already used by an earlier line
        // of the run are passed through but not accepted as a goal.
        if (x->value && x->value->getFlag()) {
            for (unsigned long long v = 0; v < x->value->getNodesSize() && v < 3; ++v) {
                if (SkeletonTreePaths::isCornerOnInsideLine(x->value->getNode(v), bound, m_frame->triangleGenerate)) {
                    end = x->value->getNode(v)->getPoint();
                    path.push_back(x);
                    return;
                }
            }
        }
        // The right child is pushed last and so popped first: the right subtree is searched
        // completely before the left one.
        if (x->left) {
            path.push_back(x);
            stack.push_back(x->left);
            if (x->right)
                stack.push_back(x->right);
            continue;
        }
        // Dead end: path must shrink to the parent of the node that is popped next. Say root R has
        // children A and B, and B has the single leaf B1. After B1 fails, path is {R, B} and the
        // stack holds A, whose parent is R, so B is removed. With an empty stack, path is cut back
        // to the nearest node with two children.
        const TriangleTreeNode* top = !stack.empty() && stack.back() ? stack.back()->parent : nullptr;
        while (!path.empty()) {
            if (top ? path.back() == top : (path.back()->left && path.back()->right))
                break;
            path.pop_back();
        }
    }
}

// Joins start, the midpoints of the arcs shared by the path's triangles, and the corner found on
// the inside line. Returns null when the search finds no such corner; otherwise the new line is
// the caller's to store or destroy.
LineString* SkeletonLineRepair::extractLineAccessToLine(TriangleTreeNode*& root, const Point* start,
                                                        std::uint64_t insideCount)
{
    Point end = Paths::unsetPoint();
    std::vector<TriangleTreeNode*> path;
    findPath(root, path, insideCount, end);
    // A non-empty path alone does not mean success: after a failed search a root with two children
    // can remain in it. The unset end point is what shows the failure.
    if (Paths::isUnset(end) || path.empty())
        return nullptr;
    // Flags are cleared only after a successful search, so a failed one leaves the triangles
    // available to later candidates.
    for (TriangleTreeNode* node : path)
        if (node->value)
            node->value->setFlag(false);
    Geometries::GeoVectorT<Point> points;
    points.push_back(*start);
    Paths::appendPathCommonArcMidPoints(path, points);
    points.push_back(end);
    return Geometries::GeometryFactory::createLineString(std::move(points));
}

// Finds the start triangle from the point and direction, looks up the group it belongs to and
// searches the tree built over that group. Null means that one of these steps had no result.
LineString* SkeletonLineRepair::processExteriorLine(Algorithm::DelaunayTopology* triangulation, const Point* start,
                                                    const Point* direction, std::uint64_t insideCount)
{
    if (!triangulation || !start || !direction)
        return nullptr;
    TriTopoPolygon* first = Paths::findStartTriangle(triangulation, true, *start, *direction);
    if (!first || m_frame->triangleGroupIndex.empty() || m_frame->triangleGroups.empty())
        return nullptr;
    // The index maps a triangle to a position in triangleGroups. These are two separate
    // containers, so the position is checked against the group count before it is used.
    auto group = m_frame->triangleGroupIndex.find(first);
    if (group == m_frame->triangleGroupIndex.end() || group->second >= m_frame->triangleGroups.size())
        return nullptr;
    Algorithm::DelaunayBinaryTree::TriBinaryTree* tree =
        Algorithm::DelaunayBinaryTree::cacTriBinaryTree(m_frame->triangleGroups[group->second], first, 0);
    LineString* line = nullptr;
    if (tree && tree->root && tree->root->value)
        line = extractLineAccessToLine(tree->root, start, insideCount);
    // The tree serves only this one search and is destroyed whether or not a line was found.
    Algorithm::DelaunayBinaryTree::destroyTriBinaryTree(tree);
    return line;
}

// Returns true only if this run added a line. lines and lineIDs run in parallel: entry i of one
// belongs to entry i of the other.
bool SkeletonLineRepair::process2(LineList& lines, IdPairList& lineIDs, TopoArcList& inArcs, TopoArcList& outArcs,
                                  TopoArcList& outlineArcs, bool markLineTriangles)
{
    // 1. The last run's lines into the topology.
    if (!lines.empty())
        updateTriTopology(lines, lineIDs, inArcs, outArcs, outlineArcs, markLineTriangles, false);
    // Tested after the update rather than on entry, because the update is handed the arc lists as
    // well.
    if (outArcs.empty())
        return false;

    // 3. Junctions outside continuing exactly one input line.
    Pass2IdSet identities(m_frame->srsLineIDs.begin(), m_frame->srsLineIDs.end());
    const Algorithm::AlgorithmVectorT<TopoNode*> ends = Algorithm::TopologyUtil::getNodesFromArcs(outArcs);
    std::vector<TopoNode*> candidates;
    for (TopoNode* node : ends)
        if (node && node->getArcSpokeSize() >= 3 && pass2IsSingleSourceSpokeNode(node, identities))
            candidates.push_back(node);
    if (candidates.empty())
        return false;

    // 4. The inside lines and the outside-arc end nodes.
    LineList insideLines;
    for (TopoArc* arc : inArcs)
        if (arc && arc->getLineString())
            insideLines.push_back(arc->getLineString());
    // The inside lines stay as they are for the whole run (new lines reach
    // the topology with the next update): one segment index serves every
    // nearest-point search of the run.
    CartoKernel::NearestLineSearch nearest(insideLines);
    nearest.buildIndex();
    // The tree is a member and would otherwise still hold the nodes of an earlier run.
    m_outArcNodeTree.removeAll();
    for (TopoNode* node : ends) {
        if (!node)
            continue;
        // A rectangle of zero size finds what lies at this position; the exact comparison below
        // then keeps a second node with the same coordinates out of the tree.
        const double at[2] = {node->getPoint().getX(), node->getPoint().getY()};
        bool present = false;
        for (TopoNode* other : m_outArcNodeTree.searchRect(at, at))
            present = present || (other->getPoint().getX() == at[0] && other->getPoint().getY() == at[1]);
        if (!present)
            m_outArcNodeTree.insertRect(at, at, node);
    }

    // 5. Top-down, right to left on one height.
    std::stable_sort(candidates.begin(), candidates.end(), [](const TopoNode* a, const TopoNode* b) {
        // The order affects the result, since a link accepted early can block a later one that
        // crosses it. Nodes at (1,5), (4,5) and (2,7) are handled as (2,7), (4,5), (1,5).
        if (a->getPoint().getY() != b->getPoint().getY())
            return a->getPoint().getY() > b->getPoint().getY();
        return a->getPoint().getX() > b->getPoint().getX();
    });

    const double tolerance = m_frame->topology->getFuzzyTolerance();
    const double epsilon = m_frame->topology->getIntersectionEpsilon();
    // lines may already hold entries at this point; everything from this index on was added by
    // this run.
    const std::size_t firstNew = lines.size();
    SegmentRTree newSegments;
    SegmentEntryList newEntries;
    // One work line is lent to each repairEndPoint call and destroyed after the loop, so the loop
    // must not be left by a return.
    LineString* work = Geometries::GeometryFactory::createLineString(Geometries::GeoVectorT<Point>());

    // 6. One line for each candidate.
    for (TopoNode* node : candidates) {
        // This arc gives the new line its label and, on the triangle route, its direction.
        const TopoArc* a = pass2GetOtherLayerSpoke(node, m_frame->sourcePolygonLayerID);
        if (!a)
            continue;
        const Point p = node->getPoint();
        Point q;
        LineString* nearestLine = nullptr;
        bool linkable = !insideLines.empty() && nearest.nearest(p, q, nearestLine);
        LineString* link = nullptr;
        if (linkable) {
            Geometries::GeoVectorT<Point> two;
            two.push_back(p);
            two.push_back(q);
            link = Geometries::GeometryFactory::createLineString(std::move(two));
            // For p = (0,0) and q = (100,0) the tested segment starts at (1,0). Contact with other
            // geometry right at the node therefore does not decide the containment and crossing
            // tests. The link itself still starts at p.
            const Point from(p.getX() + (q.getX() - p.getX()) * kPass2TestStart,
                             p.getY() + (q.getY() - p.getY()) * kPass2TestStart);
            Geometries::GeoVectorT<Point> testPoints;
            testPoints.push_back(from);
            testPoints.push_back(q);
            LineString* test = Geometries::GeometryFactory::createLineString(std::move(testPoints));
            // The straight link must lie within the polygon, and its far end must not fall on the
            // end node of an outside arc.
            linkable = m_frame->polygonContains(test) && !pass2NodeNear(m_outArcNodeTree, q, tolerance);
            Geometries::GeometryFactory::destoryGeometry(test);
            // A crossing skips the node altogether, whereas a link that fails the tests above goes
            // on to the triangle route.
            if (linkable && searchSegmentIntersections(Geometries::LineSegment(from, q), newSegments, newEntries,
                                                       tolerance, epsilon)) {
                // Would cross a line of this run: no line for this node now.
                Geometries::GeometryFactory::destoryGeometry(link);
                continue;
            }
        }
        if (linkable) {
            if (nearestLine)
                CartoKernel::SkeletonLineRepairAngle::repairEndPoint(tolerance, m_frame->preparedSourcePolygon,
                                                                     nearest, nearestLine, work, link,
                                                                     kPass2EndAngle, kPass2JunctionAngle, false);
            // Collected after the end repair, so that the triangles match the line as it is
            // stored.
            std::vector<TriTopoPolygon*> under;
            pass2CollectTrianglesOnLine(link, m_frame->delaunayTopology, under);
            addExtractLines(link, a, lines, lineIDs);
            buildSegmentRTree(link, newSegments, newEntries);
            // Covered triangles lose their flag, so a triangle path of a later candidate cannot
            // end in them.
            for (TriTopoPolygon* t : under)
                t->setFlag(false);
            continue;
        }
        Geometries::GeometryFactory::destoryGeometry(link);

        // The path through the triangles.
        const std::size_t count = a->getPointsCount();
        if (count < 2)
            continue;
        // Takes the arc's point next to the node as the direction. On an arc of 5 points this is
        // point 1 if the arc starts at the node and point 3 if it ends there.
        const Point d = a->getLineString()->getPoint(a->getStartNode() == node ? 1 : count - 2);
        LineString* line = processExteriorLine(m_frame->delaunayTopology, &p, &d, insideLines.size());
        if (!line)
            continue;
        const Point last = line->getPoint(line->getPointsCount() - 1);
        // A path that comes out at an outside arc's end node would not connect to an inside line
        // there, so it is dropped.
        if (pass2NodeNear(m_outArcNodeTree, last, tolerance)) {
            Geometries::GeometryFactory::destoryGeometry(line);
            continue;
        }
        Point lastNearest;
        LineString* lastLine = nullptr;
        if (!insideLines.empty() && nearest.nearest(last, lastNearest, lastLine) && lastLine)
            CartoKernel::SkeletonLineRepairAngle::repairEndPoint(tolerance, m_frame->preparedSourcePolygon,
                                                                 nearest, lastLine, work, line, kPass2EndAngle,
                                                                 kPass2JunctionAngle, true);
        addExtractLines(line, a, lines, lineIDs);
        // Path lines are not tested against this index themselves, but they are entered so that
        // later straight links are tested against them.
        buildSegmentRTree(line, newSegments, newEntries);
    }
    Geometries::GeometryFactory::destoryGeometry(work);

    // 7. This run's lines join the result.
    for (std::size_t i = firstNew; i < lines.size(); ++i) {
        // The result receives the same pointers that lines holds, so a line is not to be destroyed
        // through both lists.
        m_resLines.push_back(lines[i]);
        m_resLineIDs.push_back(lineIDs[i]);
    }
    return lines.size() > firstNew;
}

} // namespace RefineKernel
} // namespace Vel
