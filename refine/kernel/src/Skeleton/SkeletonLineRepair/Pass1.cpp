/*
 * Extends inner arcs that end freely by growing new lines through the triangulation. process1
 * gathers the free ends and first tries processUnlinkInArc, which searches a tree of triangles for
 * a vertex of another inner arc. Ends still open then follow the longest tree path, which is cut,
 * shortened or straightened where needed. Arc identity travels as the vertex attribute, the arc's
 * position in the inner list, so that list has to match the current triangulation. Triangle flags
 * are shared state too: a cleared flag closes a triangle to the tree search.
 */
#include <RefineKernel/Skeleton/SkeletonLineRepair.h>

#include "../SkeletonRepairFrame.h"
#include "TreePathLines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/BinaryTreeT.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyUtil.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <GeosBridge/GeometryPreparedAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;
namespace Paths = SkeletonTreePaths;

// Below this angle (radians) at the end a second-stage line turns back
// towards its own arc.
constexpr double kPass1TurnBackAngle = 1.57;
// Where the turn-back probe starts: this fraction of the way from the
// line's far end towards the end.
constexpr double kPass1ProbeRatio = 0.01;
// Skeleton mode bit under which the last point of an extracted line is dropped.
constexpr unsigned char kPass1ModeLineTriangles = 0x10;

// Exact comparison without tolerance, meant for positions taken over unchanged from the same
// vertex.
bool pass1SamePosition(const Point& a, const Point& b)
{
    return a.getX() == b.getX() && a.getY() == b.getY();
}

// The arc with the lowest layer ID wins, then the longest, then the first met. Of layer 2 with
// length 9, layer 1 with length 3 and layer 1 with length 5, the last is chosen. A node without
// arcs gives null.
const TopoArc* pass1SelectAttributeArc(const TopoNode* node)
{
    const TopoArc* best = nullptr;
    int bestLayer = 0;
    double bestLength = 0.0;
    for (std::size_t s = 0; s < node->getArcSpokeSize(); ++s) {
        const TopoArc* arc = node->getSpoke(s);
        if (!arc)
            continue;
        const int layer = Paths::getArcMinLayerID(arc);
        const double length = arc->getLineString() ? arc->getLineString()->getLength() : 0.0;
        if (!best || layer < bestLayer || (layer == bestLayer && length > bestLength)) {
            best = arc;
            bestLayer = layer;
            bestLength = length;
        }
    }
    return best;
}

bool pass1IsSameYAndRightOf(const TopoNode* a, const TopoNode* b)
{
    return a->getPoint().getY() == b->getPoint().getY() && a->getPoint().getX() > b->getPoint().getX();
}

// The vertex of the end's arc next to the end.
Point pass1NeighbourVertex(const TopoArc* arc, const TopoNode* end)
{
    const std::size_t count = arc->getPointsCount();
    if (count < 2)
        return end->getPoint();
    // With 5 points this is point 1 at the start and point 3 at the end of the arc.
    return arc->getLineString()->getPoint(arc->getStartNode() == end ? 1 : count - 2);
}

// At least two points are left: a line of 3 points loses its last, a line of 2 stays as it is.
void pass1DropLastPointInLineMode(Geometries::LineString* line, unsigned char mode)
{
    if ((mode & kPass1ModeLineTriangles) && line && line->getPointsCount() > 2)
        line->getPoints().pop_back();
}

bool pass1TriangleHasVertexAt(const TriTopoPolygon* t, const Point& p)
{
    for (unsigned long long v = 0; v < t->getNodesSize(); ++v)
        if (pass1SamePosition(t->getNode(v)->getPoint(), p))
            return true;
    return false;
}

// How many leading points after the end a second-stage line spends in the
// fan of triangles round the end: points that are midpoints of edges from the
// end to the fan's other corners. A line that never leaves the fan has none.
std::size_t pass1FanPointCount(const Algorithm::DelaunayTopology* triangulation, const Point& end,
                               const Geometries::LineString& line)
{
    // Midpoints as the path lines make them, within rounding at map sizes.
    constexpr double kSameMidpoint = 1e-7;
    std::vector<Point> midpoints;
    // The search by envelope may return triangles that merely lie near or over the point, so each
    // one is checked for a corner exactly at the end.
    for (TriTopoPolygon* t : triangulation->getTriTopoPolygons(end.getEnvelope())) {
        if (!t || !pass1TriangleHasVertexAt(t, end))
            continue;
        for (unsigned long long v = 0; v < t->getNodesSize(); ++v) {
            const Point& corner = t->getNode(v)->getPoint();
            if (!pass1SamePosition(corner, end))
                midpoints.emplace_back((corner.getX() + end.getX()) / 2.0, (corner.getY() + end.getY()) / 2.0);
        }
    }
    auto inFan = [&](const Point& p) {
        for (const Point& m : midpoints)
            if (std::fabs(m.getX() - p.getX()) <= kSameMidpoint && std::fabs(m.getY() - p.getY()) <= kSameMidpoint)
                return true;
        return false;
    };
    std::size_t count = 0;
    // Point 0 is the end itself, so counting begins at point 1 and stops at the first point that
    // is no fan midpoint.
    while (count + 1 < line.getPointsCount() && inFan(line.getPoint(count + 1)))
        ++count;
    // If points 1 and 2 of a 6-point line are fan midpoints and point 3 is not, the count is 2 and
    // point 3 is where the line leaves the fan. If the line runs out inside the fan, 0 tells the
    // caller to leave it alone.
    return count + 1 < line.getPointsCount() ? count : 0;
}

typedef Algorithm::RTree<TopoNode*> Pass1EndNodeIndex;

// The index narrows the candidates by a rectangle of zero size; the exact comparison decides. Null
// means no end node lies there.
TopoNode* pass1EndNodeAt(const Pass1EndNodeIndex& index, const Point& p)
{
    const double at[2] = {p.getX(), p.getY()};
    std::vector<TopoNode*> found;
    index.searchRect(at, at, found);
    for (TopoNode* node : found)
        if (pass1SamePosition(node->getPoint(), p))
            return node;
    return nullptr;
}

} // namespace

// Returns 2 for a missing or closed triangle, 1 when a corner lies on another inner arc, with that
// corner stored in target, and 0 otherwise. target is written just in the case of 1.
int SkeletonLineRepair::checkIsNodeOnDiffLine(const TriTopoPolygon* triangle, std::uint64_t inCount,
                                              double attribute, Point& target) const
{
    if (!triangle || !triangle->getFlag())
        return 2;
    // With 3 inner arcs and the own attribute 1, the values 0 and 2 qualify; 1 is the own arc, and
    // 3 and above belong to the outline.
    const double bound = static_cast<double>(inCount);
    // Vertices made by the triangulation (attribute below 0) lie on no arc.
    auto onOtherArc = [&](double v) { return v >= 0.0 && v < bound && v != attribute; };
    for (unsigned long long i = 0; i < triangle->getNodesSize(); ++i) {
        const TriTopoNode* node = triangle->getNode(i);
        Algorithm::AlgorithmVectorT<double> values;
        bool qualifies = false;
        // Several arcs can meet at one position, so all values known there are looked at and one
        // match is enough. The node's own attribute is used when the lookup gives nothing.
        if (m_frame->triangleGenerate && m_frame->triangleGenerate->searchNodeAttributes(node->getPoint(), values, 0.0)) {
            for (double v : values)
                qualifies = qualifies || onOtherArc(v);
        } else {
            qualifies = onOtherArc(node->getAttribute());
        }
        if (qualifies) {
            target = node->getPoint();
            return 1;
        }
    }
    return 0;
}

// Depth-first search with its own stack. path holds the chain of tree nodes from the root to the
// current position, so dead ends have to be taken off it before another branch continues. The
// search ends at the first triangle that touches another inner arc.
void SkeletonLineRepair::findPath(TriangleTreeNode* root, std::vector<TriangleTreeNode*>& path,
                                  std::uint64_t inCount, double attribute, Point& target) const
{
    std::vector<TriangleTreeNode*> stack{root};
    std::set<const TriangleTreeNode*> visited;
    // Drops the tail of the path back to the nearest node with two children, the last place where
    // another way could be open.
    auto cutToBranch = [&path]() {
        while (!path.empty() && !(path.back()->left && path.back()->right))
            path.pop_back();
    };
    while (!stack.empty()) {
        TriangleTreeNode* c = stack.back();
        stack.pop_back();
        if (!c)
            continue;
        if (checkIsNodeOnDiffLine(c->value, inCount, attribute, target) == 1) {
            visited.insert(c);
            path.push_back(c);
            return;
        }
        // A node without a left child is treated as a leaf and is not put on the path. The parent
        // of the next node on the stack shows how far the path has to be cut back, so that this
        // next node attaches to its own parent.
        if (!c->left) {
            const TriangleTreeNode* g = !stack.empty() && stack.back() ? stack.back()->parent : nullptr;
            if (g) {
                while (!path.empty() && path.back() != g)
                    path.pop_back();
            } else {
                cutToBranch();
            }
            continue;
        }
        TriangleTreeNode* d1 = c->left;
        TriangleTreeNode* d2 = c->right;
        const bool firstClosed = checkIsNodeOnDiffLine(d1->value, inCount, attribute, target) == 2;
        const bool secondClosed = d2 && checkIsNodeOnDiffLine(d2->value, inCount, attribute, target) == 2;
        // One closed child is enough to stop the descent at this node, even if the other child is
        // open.
        if (firstClosed || secondClosed) {
            cutToBranch();
            continue;
        }
        visited.insert(c);
        path.push_back(c);
        if (!visited.count(d1))
            stack.push_back(d1);
        // Pushed last and therefore popped first: the right branch is searched before the left
        // one.
        if (d2 && !visited.count(d2))
            stack.push_back(d2);
    }
}

// Builds the line from the end over the midpoints between successive triangles of the path to the
// vertex found. Returns null when no target was set or the path is empty; otherwise the caller
// owns the line.
Geometries::LineString* SkeletonLineRepair::extractLineAccessToNode(TriangleTreeNode* root, const Point& end,
                                                                   std::uint64_t inCount, double attribute) const
{
    Point target = Paths::unsetPoint();
    std::vector<TriangleTreeNode*> path;
    findPath(root, path, inCount, attribute, target);
    if (Paths::isUnset(target) || path.empty())
        return nullptr;
    Geometries::GeoVectorT<Point> points;
    points.push_back(end);
    Paths::appendPathCommonArcMidPoints(path, points);
    points.push_back(target);
    return Geometries::GeometryFactory::createLineString(std::move(points));
}

Geometries::LineString* SkeletonLineRepair::processUnlinkInArc(const TopoArc* arc, const Point& end,
                                                               std::uint64_t inCount)
{
    Algorithm::DelaunayTopology* triangulation = m_frame->delaunayTopology;
    if (!triangulation || !arc)
        return nullptr;
    const TopoNode* endNode = pass1SamePosition(arc->getStartNode()->getPoint(), end) ? arc->getStartNode() : arc->getEndNode();
    // The neighbouring vertex gives the direction in which the arc arrives at its end.
    const Point f = pass1NeighbourVertex(arc, endNode);
    const Geometries::Envelope box(end.getX(), end.getY(), end.getX(), end.getY());
    TriTopoPolygon* chosen = nullptr;
    double bestAngle = -1.0;
    std::size_t candidates = 0;
    for (TriTopoPolygon* t : triangulation->getTriTopoPolygons(box)) {
        // Skips closed triangles and those whose three neighbours are all still open.
        if (!t || !t->getFlag() || t->getFlagedNeighborPolygonSize(true) == 3)
            continue;
        bool atEnd = false;
        // The corner at the end must carry an attribute other than -1, the value of a vertex that
        // belongs to no arc.
        for (unsigned long long v = 0; v < t->getNodesSize(); ++v)
            atEnd = atEnd || (pass1SamePosition(t->getNode(v)->getPoint(), end) && t->getNode(v)->getAttribute() != -1.0);
        if (!atEnd)
            continue;
        ++candidates;
        // The angle at the end between the arc's last segment and the triangle's centre. The
        // largest one wins, which is the triangle lying most nearly straight ahead of the arc: 170
        // degrees beats 95.
        const double angle = GeometryAlgorithm::cacAngle(end, f, t->getCenter2(), GeometryAlgorithm::GeoALG_ZERO);
        if (!chosen || angle > bestAngle) {
            chosen = t;
            bestAngle = angle;
        }
    }
    if (!chosen)
        return nullptr;
    double attribute = -1.0;
    // The attribute at the end identifies the arc itself, so that the search does not accept the
    // arc's own vertices as a target.
    for (unsigned long long v = 0; v < chosen->getNodesSize(); ++v)
        if (pass1SamePosition(chosen->getNode(v)->getPoint(), end)) {
            attribute = chosen->getNode(v)->getAttribute();
            break;
        }
    if (m_frame->triangleGroups.empty())
        return nullptr;
    // The tree is built from the triangles of the group that holds the chosen one. Without a known
    // group there is nothing to search.
    auto group = m_frame->triangleGroupIndex.find(chosen);
    if (group == m_frame->triangleGroupIndex.end() || group->second >= m_frame->triangleGroups.size())
        return nullptr;
    Algorithm::DelaunayBinaryTree::TriBinaryTree* tree =
        Algorithm::DelaunayBinaryTree::cacTriBinaryTree(m_frame->triangleGroups[group->second], chosen, 0);
    Geometries::LineString* line = nullptr;
    if (tree && tree->root && tree->root->value)
        line = extractLineAccessToNode(tree->root, end, inCount, attribute);
    // The path used for the line points into this tree, so the tree can go just after the line has
    // been built.
    Algorithm::DelaunayBinaryTree::destroyTriBinaryTree(tree);
    // The line was built leading away from the end. At the arc's start node it is turned round, so
    // that it runs into the arc in the arc's own direction.
    if (line && arc->getStartNode() == endNode)
        line->reverse();
    return line;
}

bool SkeletonLineRepair::process1(LineList& lines, IdPairList& lineIDs, TopoArcList& inArcs, TopoArcList& outArcs,
                                  TopoArcList& outlineArcs)
{
    // Inserting the previous lines first makes them inner arcs with attributes of their own, so
    // they can be extended or reached in this cycle. It also empties the list, which then holds
    // just the lines found now.
    if (!lines.empty())
        updateTriTopology(lines, lineIDs, inArcs, outArcs, outlineArcs, true, false);
    return process1(inArcs, lines, lineIDs);
}

// One cycle over the free ends. Returns false when there are no inner arcs, no free ends or no new
// lines, which is also when the caller's repeat loop comes to rest.
bool SkeletonLineRepair::process1(const TopoArcList& inArcs, LineList& lines, IdPairList& lineIDs)
{
    if (inArcs.empty())
        return false;
    // Has to be the inner arc count the triangulation was built with, as attributes below it are
    // read as inner arcs.
    const std::uint64_t n = inArcs.size();
    // Lines already in the list are not added to the result again at the end.
    const std::size_t firstNew = lines.size();

    // 1. and 2. The end nodes, top-down.
    std::vector<TopoNode*> ends;
    Pass1EndNodeIndex index;
    // A free end is a node with a single spoke. Loops are skipped, since they have no open end to
    // extend.
    for (TopoNode* node : Algorithm::TopologyUtil::getNodesFromArcs(inArcs)) {
        if (!node || node->getArcSpokeSize() != 1)
            continue;
        const TopoArc* arc = node->getSpoke(0);
        if (!arc || arc->getStartNode() == arc->getEndNode())
            continue;
        ends.push_back(node);
        const double at[2] = {node->getPoint().getX(), node->getPoint().getY()};
        index.insertRect(at, at, node);
    }
    if (ends.empty())
        return false;
    // Highest end first, and from right to left at equal height. The order matters in the second
    // stage, where a finished line clears the flags of the triangles on its path before the next
    // end is treated.
    std::stable_sort(ends.begin(), ends.end(), [](const TopoNode* a, const TopoNode* b) {
        if (a->getPoint().getY() != b->getPoint().getY())
            return a->getPoint().getY() > b->getPoint().getY();
        return pass1IsSameYAndRightOf(a, b);
    });
    std::set<const TopoNode*> handled;

    // 3. First stage: along the triangle tree to a vertex of another arc.
    for (TopoNode* node : ends) {
        if (handled.count(node))
            continue;
        // This stage runs over all ends before the second one begins, so a link to another arc
        // takes precedence over a mere extension.
        Geometries::LineString* line = processUnlinkInArc(node->getSpoke(0), node->getPoint(), n);
        if (!line)
            continue;
        handled.insert(node);
        if (line->getPointsCount() > 0)
            if (TopoNode* other = pass1EndNodeAt(index, line->getPoint(line->getPointsCount() - 1)))
                handled.insert(other);
        addExtractLines(line, pass1SelectAttributeArc(node), lines, lineIDs);
    }

    // 4. Second stage: along the longest tree path beyond the end.
    Algorithm::DelaunayTopology* triangulation = m_frame->delaunayTopology;
    // Handles the ends that the first stage left open. It needs a triangulation and a start
    // triangle; an end without them stays as it is.
    for (TopoNode* node : ends) {
        if (handled.count(node) || !triangulation)
            continue;
        const Point end = node->getPoint();
        const Point f = pass1NeighbourVertex(node->getSpoke(0), node);
        TriTopoPolygon* start = Paths::findStartTriangle(triangulation, true, end, f);
        if (!start)
            continue;
        const unsigned char mode = triangulation->getTriangleSkeletonMode();
        Paths::TriangleList path;
        Geometries::LineString* line = Paths::extractLongestTreeLine(triangulation, start, end, path, f, &m_messages);
        if (!line)
            continue;
        pass1DropLastPointInLineMode(line, mode);

        // The path is turned so that it runs from the far side back to the start triangle. The
        // scan below therefore meets the inner arc vertex farthest along the path first.
        if (path.size() > 1) {
            if (path.front() == start)
                std::reverse(path.begin(), path.end());
            std::size_t found = path.size();
            const TriTopoNode* targetNode = nullptr;
            for (std::size_t i = 0; i < path.size() && !targetNode; ++i) {
                targetNode = Paths::findNodeWithAttributeLessThan(path[i], static_cast<double>(n),
                                                                  m_frame->triangleGenerate);
                if (targetNode)
                    found = i;
            }
            if (targetNode) {
                // The line can be shortened to end at this vertex. If it is found at position 2 of
                // a path of 5 triangles, positions 2 to 4 are kept, the last being the start
                // triangle.
                const Point target = targetNode->getPoint();
                const Paths::TriangleList whole = path;
                Paths::TriangleList cut;
                for (std::size_t i = found; i < path.size(); ++i)
                    cut.push_back(path[i]);
                // The attribute test also accepts the arc's own end. When the vertex found is that
                // end and the whole cut path circles round it, cutting would leave no real
                // extension, so the full path is kept.
                bool aroundEnd = pass1SamePosition(target, end);
                for (std::size_t i = 0; i < cut.size() && aroundEnd; ++i)
                    aroundEnd = pass1TriangleHasVertexAt(cut[i], end);
                if (aroundEnd) {
                    path = whole;
                } else {
                    path = cut;
                    if (Geometries::LineString* cutLine = Paths::extractTrianglesSkeletonLine(end, start, cut)) {
                        pass1DropLastPointInLineMode(cutLine, mode);
                        // The last point is moved onto the vertex itself, so the line meets the
                        // other arc exactly.
                        cutLine->getPoint(cutLine->getPointsCount() - 1) = target;
                        // The triangle at the target leaves the path, so its flag is not cleared
                        // below and it stays open for other ends.
                        path.erase(path.begin());
                        Geometries::GeometryFactory::destoryGeometry(line);
                        line = cutLine;
                    }
                }
            }
        }

        // 6. A line turning back towards its own arc.
        const Point h = line->getPoint(line->getPointsCount() - 1);
        // The angle is taken at the end, between the arc's neighbouring vertex and the line's far
        // point. Below about 90 degrees the line heads back along its own arc.
        if (GeometryAlgorithm::cacAngle(end, f, h, GeometryAlgorithm::GeoALG_ZERO) < kPass1TurnBackAngle) {
            Geometries::GeoVectorT<Point> probePoints;
            // The probe stops just short of the far point, which may lie on the outline. For a far
            // point 100 units away it starts 1 unit in.
            probePoints.push_back(GeometryAlgorithm::cacPointOnLine(h, end, kPass1ProbeRatio));
            probePoints.push_back(end);
            Geometries::LineString* probe = Geometries::GeometryFactory::createLineString(std::move(probePoints));
            const bool inside = m_frame->polygonContains(probe);
            Geometries::GeometryFactory::destoryGeometry(probe);
            if (inside) {
                path.clear();
                Geometries::LineString* shorter =
                    Paths::extractShortestTreeLine(triangulation, end, path, f, &m_messages);
                if (shorter) {
                    pass1DropLastPointInLineMode(shorter, mode);
                    // The replacement has to be strictly shorter. Whichever line loses is
                    // destroyed here, as neither is in m_ownedLines yet.
                    if (shorter->getLength() < line->getLength()) {
                        Geometries::GeometryFactory::destoryGeometry(line);
                        line = shorter;
                    } else {
                        Geometries::GeometryFactory::destoryGeometry(shorter);
                    }
                }
            }
        }

        // A line that winds round its end through the fan there, along the
        // bar of a T before it climbs the arm, is drawn straight across from
        // the end to where it leaves the fan, when that stays inside.
        if (const std::size_t fan = pass1FanPointCount(triangulation, end, *line)) {
            // The probe is the straight piece that would replace the fan points. It is built and
            // destroyed here just to ask whether the polygon contains it.
            Geometries::GeoVectorT<Point> across;
            across.push_back(end);
            across.push_back(line->getPoint(fan + 1));
            Geometries::LineString* probe = Geometries::GeometryFactory::createLineString(std::move(across));
            const bool inside = m_frame->polygonContains(probe);
            Geometries::GeometryFactory::destoryGeometry(probe);
            if (inside) {
                // Point 0 stays and the fan points are left out: with 6 points and a fan count of
                // 2, points 0, 3, 4 and 5 remain.
                Geometries::GeoVectorT<Point> points;
                points.push_back(line->getPoint(0));
                for (std::size_t i = fan + 1; i < line->getPointsCount(); ++i)
                    points.push_back(line->getPoint(i));
                Geometries::GeometryFactory::destoryGeometry(line);
                line = Geometries::GeometryFactory::createLineString(std::move(points));
            }
        }

        // 7. and 8.
        for (TriTopoPolygon* t : path)
            if (t)
                t->setFlag(false);
        handled.insert(node);
        // From here on m_ownedLines owns the line, which must not be destroyed or replaced by hand
        // any more.
        addExtractLines(line, pass1SelectAttributeArc(node), lines, lineIDs);
    }

    // 5. The cycle's lines join the result.
    if (lines.size() == firstNew)
        return false;
    // The result borrows the same pointers as lines. They outlive the next cycle's insertion,
    // which empties lines without freeing them.
    for (std::size_t i = firstNew; i < lines.size(); ++i) {
        m_resLines.push_back(lines[i]);
        m_resLineIDs.push_back(lineIDs[i]);
    }
    return true;
}

} // namespace RefineKernel
} // namespace Vel
