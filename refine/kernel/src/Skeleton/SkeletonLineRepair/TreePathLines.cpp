/*
 * Turns a flagged part of a Delaunay triangulation into one skeleton line that starts at a given
 * point. A binary tree of triangles is built from the start triangle; if it has no branches, the
 * line is read straight from that tree. Otherwise the skeleton length inside each tree triangle is
 * stored in a LengthMap, the path from each leaf to the root is summed from it, and the longest or
 * shortest path is extracted through a reduced copy of the triangulation. The tree must be built
 * before lengths, leaves or paths are taken from it. The remaining functions test vertex
 * attributes and choose arcs by layer.
 */
#include "TreePathLines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/BinaryTreeT.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <CartoKernel/triangle/TriangleGenerate.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>

namespace Vel {
namespace RefineKernel {
namespace SkeletonTreePaths {

// Reported by cacPathLength when an inner step of a path has no stored length. The sum carries on
// without that step, so the message tells the caller that the length is too small.
const char* const kLengthSearchMessage = "error in length search!";

namespace {

using Algorithm::GeometryAlgorithm;
using Algorithm::TriTopoArc;
using Algorithm::TriTopoNode;
using Algorithm::TriTopoPolygon;
using Geometries::Point;

// The lengths stored in the LengthMap and the first piece added by cacPathLength both come from
// this call, so their sums can be compared with each other.
double treePathDistance(const Point& a, const Point& b)
{
    return GeometryAlgorithm::cacPtDist(a, b, true);
}

// Both triangles must share an edge, because the result is the midpoint of that common edge.
Point treePathMiddle(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    Point out(0.0, 0.0);
    Algorithm::DelaunayBinaryTree::getCommonArcMidPoint(a, b, out);
    return out;
}

// The triangle's vertex that is not on the edge; null when the edge is null.
const TriTopoNode* treePathVertexOffEdge(const TriTopoPolygon* t, const TriTopoArc* edge)
{
    if (!t || !edge)
        return nullptr;
    // Vertices are compared by node identity and not by coordinates, so the edge has to come from
    // the same topology as the triangle.
    for (unsigned long long v = 0; v < t->getNodesSize(); ++v) {
        const TriTopoNode* node = t->getNode(v);
        if (node != edge->getStartNode() && node != edge->getEndNode())
            return node;
    }
    return nullptr;
}

// A tree node has only a left and a right child, so a triangle with three flagged neighbours is
// refused as a root. The triangle must also carry the flag itself and contain the point.
bool treePathQualifiesAsStart(const TriTopoPolygon* t, const Point& point)
{
    return t && t->getFlag() && t->getFlagedNeighborPolygonSize(true) != 3 && t->isInteriorPoint(point);
}

// A box of zero width and height, used to ask the topology for the triangles at a single position.
Geometries::Envelope treePathPointBox(const Point& p)
{
    return Geometries::Envelope(p.getX(), p.getY(), p.getX(), p.getY());
}

Geometries::LineString* treePathLineOf(Geometries::GeoVectorT<Point>&& points)
{
    return Geometries::GeometryFactory::createLineString(std::move(points));
}

// Lets unique_ptr give the geometry back through the factory instead of delete. The local
// base-class pointer is what the factory call receives.
struct TreePathMultiLineRelease {
    void operator()(Geometries::MultiLineString* g) const
    {
        Geometries::Geometry* owned = g;
        Geometries::GeometryFactory::destoryGeometry(owned);
    }
};
typedef std::unique_ptr<Geometries::MultiLineString, TreePathMultiLineRelease> TreePathOwnedMultiLine;

// Destroys a copied topology through its own destroy function when the owning unique_ptr goes out
// of scope, which covers the early returns too.
struct TreePathTopologyRelease {
    void operator()(Algorithm::DelaunayTopology* t) const { Algorithm::DelaunayTopology::destroy(t); }
};

// The shared tree walk of the longest and the shortest search.
Geometries::LineString* treePathExtractMeasuredTreeLine(Algorithm::DelaunayTopology* triangulation, TriTopoPolygon* start,
                                                const Point& point, TriangleList& triangles, const Point& direction,
                                                MessageList* messages, bool shortest,
                                                const LeafWinTest* leafWins)
{
    // Tries the unbranched case first and measures leaves only when that gives no line. The
    // direction matters only to the unbranched case; here the choice rests on length and on the
    // optional leafWins test.
    if (!triangulation || !start)
        return nullptr;
    Algorithm::DelaunayBinaryTree tree;
    TreeNodeList branchNodes;
    // The call also fills tree, and the code below reads that same tree, so it must run before
    // getTriBinaryTree even when it returns null.
    if (Geometries::LineString* line = extractUnbranchedTreeLine(triangulation, start, point, triangles, direction,
                                                                 tree, branchNodes, shortest))
        return line;
    const Algorithm::DelaunayBinaryTree::TriBinaryTree* built = tree.getTriBinaryTree();
    if (!built || !built->root)
        return nullptr;
    TreeNode* root = built->root;
    // Lengths are worked out once for the whole tree, then shared by all the leaf paths, which
    // overlap near the root.
    LengthMap lengths;
    cacTreeSkeletonLengths(root, lengths, triangulation->getTriangleSkeletonMode());
    Algorithm::DelaunayBinaryTree::TriBinaryNodeList leaves;
    tree.getLeaveNodes(leaves, built);
    TreeNodeList best;
    double bestLength = 0.0;
    for (TreeNode* leaf : leaves) {
        // A path made of the root alone measures 0.0 in cacPathLength and would win the shortest
        // search, so the root is not accepted as a leaf.
        if (!leaf || leaf == root)
            continue;
        TreeNodeList path;
        getTreePathToRoot(leaf, path);
        double length = cacPathLength(path, point, lengths, messages);
        // leafWins may be null or an empty function; both mean that no leaf gets the bonus. The
        // bonus is added before the comparison below, so it counts towards the leaf's measured
        // length.
        const bool wins = leafWins && *leafWins && (*leafWins)(path);
        if (wins)
            length += kLeafBonus;
        // best.empty() lets the first leaf in whatever its length, so bestLength needs no special
        // start value. With leaf lengths 7, 4 and 9 the longest search ends on 9 and the shortest
        // on 4. The strict comparison keeps the earlier leaf on a tie.
        if (best.empty() || (shortest ? length < bestLength : length > bestLength)) {
            best = path;
            bestLength = length;
        }
        // The first leaf accepted by leafWins ends the search, so the order of the leaves list
        // matters and later leaves are not measured.
        if (wins)
            break;
    }
    if (best.empty())
        return nullptr;
    Geometries::LineString* line = extractTreePathSkeletonLine(point, root->value, best);
    // The path runs from leaf to root, so the start triangle is appended last. The unbranched case
    // reverses its list to give the same order.
    for (const TreeNode* node : best)
        triangles.push_back(node->value);
    return line;
}

} // namespace

// ---- Triangle utilities ---------------------------------------------------

Algorithm::TriTopoArc* getTrianglesCommonArc(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    if (!a || !b)
        return nullptr;
    // Returns null when the triangles are not neighbours. treePathVertexOffEdge turns a null edge
    // into a null vertex, so callers that chain the two need to test only the vertex.
    for (unsigned long long i = 0; i < 3; ++i) {
        TriTopoArc* edge = b->getArc(i);
        if (edge && a->containArc(edge))
            return edge;
    }
    return nullptr;
}

// Adds one point for each consecutive pair, so n triangles give n - 1 points, and an empty or
// single-entry list gives none. Writing the test as i + 1 < size avoids the unsigned wrap that
// size - 1 would cause on an empty list.
void appendCommonArcMidPoints(const TriangleList& triangles, Geometries::GeoVectorT<Point>& points)
{
    for (std::size_t i = 0; i + 1 < triangles.size(); ++i)
        points.push_back(treePathMiddle(triangles[i], triangles[i + 1]));
}

void appendPathCommonArcMidPoints(const TreeNodeList& nodes, Geometries::GeoVectorT<Point>& points)
{
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i)
        points.push_back(treePathMiddle(nodes[i]->value, nodes[i + 1]->value));
}

// True when at least one value is below the bound: the node's own attribute is tried first, then
// the values the generator finds at the same position. Without a generator the node's own
// attribute decides alone.
bool hasAttributeLessThan(const TriTopoNode* node, double bound, const CartoKernel::TriangleGenerate* generate)
{
    if (!node)
        return false;
    if (node->getAttribute() < bound)
        return true;
    if (!generate)
        return false;
    Algorithm::AlgorithmVectorT<double> values;
    // searchNodeAttributes cannot be called through the const pointer, hence the cast.
    const_cast<CartoKernel::TriangleGenerate*>(generate)->searchNodeAttributes(node->getPoint(), values, 0.0);
    for (double v : values)
        if (v < bound)
            return true;
    return false;
}

// The strict counterpart of hasAttributeLessThan: one value at or above the bound is enough to
// fail. With bound 10, the values 3 and 12 pass the other test but fail this one.
bool hasOnlyAttributesLessThan(const TriTopoNode* node, double bound, const CartoKernel::TriangleGenerate* generate)
{
    if (!node || !(node->getAttribute() < bound))
        return false;
    if (!generate)
        return true;
    Algorithm::AlgorithmVectorT<double> values;
    // When the search reports nothing found, the node's own attribute has already passed and
    // settles the answer.
    if (!const_cast<CartoKernel::TriangleGenerate*>(generate)->searchNodeAttributes(node->getPoint(), values, 0.0))
        return true;
    // Written as !(v < bound) so that a NaN value also counts as not below the bound.
    for (double v : values)
        if (!(v < bound))
            return false;
    return true;
}

// Returns the first matching vertex in the triangle's own node order, or null when none matches.
Algorithm::TriTopoNode* findNodeWithAttributeLessThan(const TriTopoPolygon* triangle, double bound,
                                                      const CartoKernel::TriangleGenerate* generate)
{
    if (!triangle)
        return nullptr;
    for (unsigned long long v = 0; v < triangle->getNodesSize(); ++v)
        if (hasAttributeLessThan(triangle->getNode(v), bound, generate))
            return triangle->getNode(v);
    return nullptr;
}

// ---- Start triangle and lines ---------------------------------------------

Algorithm::TriTopoPolygon* findStartTriangle(const Algorithm::DelaunayTopology* triangulation, bool choose,
                                             const Point& point, const Point& direction)
{
    if (!triangulation)
        return nullptr;
    // With choose off, the first qualifying triangle is returned at once. With choose on, all of
    // them are collected, which matters when the point lies on a shared edge or vertex and several
    // triangles contain it.
    TriangleList chosen;
    for (TriTopoPolygon* t : triangulation->getTriTopoPolygons(treePathPointBox(point))) {
        if (!treePathQualifiesAsStart(t, point))
            continue;
        if (!choose)
            return t;
        chosen.push_back(t);
    }
    if (chosen.empty())
        return nullptr;
    TriTopoPolygon* best = chosen.front();
    // Starts below zero so that an angle of 0 can still win. If no angle beats it, the first
    // candidate stays chosen.
    double bestAngle = -1.0;
    if (chosen.size() == 1)
        return best;
    for (TriTopoPolygon* t : chosen) {
        const double angle = GeometryAlgorithm::cacAngle(point, direction, t->getCenter2(), GeometryAlgorithm::GeoALG_ZERO);
        if (angle > bestAngle) {
            bestAngle = angle;
            best = t;
        }
    }
    return best;
}

// Returns a line only for a tree without branch nodes. When branches exist it returns null but
// leaves tree built and branchNodes filled for the caller. The list triangles should be empty on
// entry, because its size is compared with the fan and the whole list is reversed at the end. The
// caller owns the returned line.
Geometries::LineString* extractUnbranchedTreeLine(Algorithm::DelaunayTopology* triangulation, TriTopoPolygon* start,
                                                  const Point& point, TriangleList& triangles, const Point& direction,
                                                  Algorithm::DelaunayBinaryTree& tree, TreeNodeList& branchNodes,
                                                  bool shortest)
{
    if (!start || !triangulation)
        return nullptr;
    tree.setDelaunayTopology(triangulation);
    tree.buildDelaunayBinaryTree(start);
    const Algorithm::DelaunayBinaryTree::TriBinaryTree* built = tree.getTriBinaryTree();
    if (!built || !built->root)
        return nullptr;
    Algorithm::DelaunayBinaryTree::TriBinaryNodeList branches;
    tree.getBranchNodes(branches, built);
    branchNodes.assign(branches.begin(), branches.end());
    if (!branchNodes.empty())
        return nullptr;
    TreeNode* root = built->root;
    getTreeTriangles(root, triangles);

    // The point counts as a vertex of the start triangle only when both coordinates match exactly,
    // with no tolerance.
    const TriTopoNode* startVertex = nullptr;
    for (unsigned long long v = 0; v < start->getNodesSize() && !startVertex; ++v)
        if (start->getNode(v)->getPoint().getX() == point.getX() && start->getNode(v)->getPoint().getY() == point.getY())
            startVertex = start->getNode(v);
    // Collects the flagged triangles around that vertex. Neighbouring spokes share a triangle, so
    // a set is needed to keep the count right.
    std::set<const TriTopoPolygon*> fan;
    if (startVertex)
        for (unsigned long long k = 0; k < startVertex->getArcSpokeSize(); ++k) {
            const TriTopoArc* spoke = startVertex->getSpoke(k);
            if (!spoke)
                continue;
            if (spoke->getLeftPolygon() && spoke->getLeftPolygon()->getFlag())
                fan.insert(spoke->getLeftPolygon());
            if (spoke->getRightPolygon() && spoke->getRightPolygon()->getFlag())
                fan.insert(spoke->getRightPolygon());
        }

    Geometries::LineString* line = nullptr;
    // When the fan is as large as the tree, the region is handled as triangles around one vertex.
    // The line is then a single segment from the point to the midpoint of an opposite edge, the
    // one with the largest angle against direction. For an edge from (4,0) to (0,4) that end is
    // (2,2).
    if (!fan.empty() && fan.size() == triangles.size()) {
        Point best(0.0, 0.0);
        double bestAngle = -1.0;
        for (const TriTopoPolygon* t : triangles) {
            const TriTopoArc* opposite = t->getArcNotOnNode(startVertex);
            if (!opposite)
                continue;
            const Point mid = edgeMidPoint(opposite);
            const double angle = GeometryAlgorithm::cacAngle(point, direction, mid, GeometryAlgorithm::GeoALG_ZERO);
            if (angle > bestAngle) {
                bestAngle = angle;
                best = mid;
            }
        }
        // Still at its start value, so no triangle offered an opposite edge with a usable angle
        // and there is no end point to draw to.
        if (bestAngle < 0.0)
            return nullptr;
        Geometries::GeoVectorT<Point> points;
        points.push_back(point);
        points.push_back(best);
        // In this mode the end point is stored twice, giving a line of three points instead of
        // two.
        if (triangulation->getTriangleSkeletonMode() & kModeRepeatFanEnd)
            points.push_back(best);
        line = treePathLineOf(std::move(points));
    } else {
        // The lines belong to this scope and are released with it, so the chosen member is cloned
        // before it is returned.
        TreePathOwnedMultiLine lines(tree.extractSkeletonLinesByTree(built));
        if (!lines || lines->getCount() == 0)
            return nullptr;
        const Geometries::LineString* chosen = nullptr;
        double chosenLength = 0.0;
        for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
            const auto* member = dynamic_cast<const Geometries::LineString*>(lines->getGeometry(i));
            if (!member || member->getPointsCount() == 0)
                continue;
            const double length = member->getLength();
            if (!chosen || (shortest ? length < chosenLength : length > chosenLength)) {
                chosen = member;
                chosenLength = length;
            }
        }
        if (!chosen)
            return nullptr;
        line = chosen->clone();
        // With two or more lines the tree leaves the root on two sides, so the triangle list is
        // rebuilt to hold just one of them. The left side is taken when the middle of the line's
        // first segment lies outside the start triangle, the right side when it lies inside.
        if (lines->getCount() >= 2 && line->getPointsCount() >= 2) {
            const Point& a = line->getPoint(0);
            const Point& b = line->getPoint(1);
            const Point firstMid((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
            triangles.clear();
            getTreeSideTriangles(root, triangles, !start->isInteriorPoint(firstMid));
        }
    }
    // The list was gathered from the root outwards; reversing it puts the start triangle last.
    std::reverse(triangles.begin(), triangles.end());
    // getPoint gives a reference, so this overwrites the first vertex and makes the line begin
    // exactly at the requested point.
    line->getPoint(0) = point;
    return line;
}

Geometries::LineString* extractLongestTreeLine(Algorithm::DelaunayTopology* triangulation, TriTopoPolygon* start,
                                               const Point& point, TriangleList& triangles, const Point& direction,
                                               MessageList* messages, const LeafWinTest* leafWins)
{
    return treePathExtractMeasuredTreeLine(triangulation, start, point, triangles, direction, messages, false,
                                           leafWins);
}

Geometries::LineString* extractShortestTreeLine(Algorithm::DelaunayTopology* triangulation, const Point& point,
                                                TriangleList& triangles, const Point& direction, MessageList* messages)
{
    if (!triangulation)
        return nullptr;
    // Takes the first qualifying triangle without comparing angles. A null result is handled by
    // the shared search, which returns null for it.
    TriTopoPolygon* start = findStartTriangle(triangulation, false, point, direction);
    return treePathExtractMeasuredTreeLine(triangulation, start, point, triangles, direction, messages, true,
                                           nullptr);
}

// ---- Path lengths -----------------------------------------------------------

void cacTreeSkeletonLengths(const TreeNode* root, LengthMap& lengths, unsigned char mode)
{
    // Fills the map with one length per step. The key (parent, child) holds the skeleton length
    // inside the parent triangle on the way to that child, and (leaf, leaf) holds the closing
    // piece inside the leaf. Each stack entry pairs a node with the point where the skeleton
    // enters it, the midpoint of the edge shared with its parent.
    if (!root || !root->value)
        return;
    const TriTopoPolygon* rootTriangle = root->value;
    const TreeNode* c1 = root->left;
    const TreeNode* c2 = root->right;
    std::vector<std::pair<const TreeNode*, Point>> stack;
    if (!c1) {
        if (mode & (kModeShortestEdgeVertex | kModeLongestEdgeVertex)) {
            // If both bits are set, the shortest edge takes precedence.
            const bool shortestEdge = (mode & kModeShortestEdgeVertex) != 0;
            const TriTopoNode* chosen = nullptr;
            const TriTopoArc* chosenEdge = nullptr;
            double chosenLength = 0.0;
            for (unsigned long long v = 0; v < rootTriangle->getNodesSize(); ++v) {
                const TriTopoArc* edge = rootTriangle->getArcNotOnNode(rootTriangle->getNode(v));
                if (!edge)
                    continue;
                const double length = treePathDistance(edge->getStartNode()->getPoint(), edge->getEndNode()->getPoint());
                // Picks an edge and the vertex opposite to it. For the triangle (0,0), (3,0),
                // (0,4) the shortest edge is 3 long with midpoint (1.5,0), so the stored length is
                // its distance to (0,4), about 4.27.
                if (!chosen || (shortestEdge ? length < chosenLength : length > chosenLength)) {
                    chosen = rootTriangle->getNode(v);
                    chosenEdge = edge;
                    chosenLength = length;
                }
            }
            if (chosen)
                lengths.emplace(std::make_pair(root, root), treePathDistance(chosen->getPoint(), edgeMidPoint(chosenEdge)));
        } else if ((mode & kModeFirstVertexToCenter) && rootTriangle->getNode(0)) {
            lengths.emplace(std::make_pair(root, root),
                            treePathDistance(rootTriangle->getNode(0)->getPoint(), rootTriangle->getCenter2()));
        }
        return;
    }
    if (c2) {
        // The skeleton crosses the root from one shared edge to the other, and both children get
        // that whole distance as their entry.
        const Point m1 = treePathMiddle(rootTriangle, c1->value);
        const Point m2 = treePathMiddle(rootTriangle, c2->value);
        const double d = treePathDistance(m1, m2);
        lengths.emplace(std::make_pair(root, c1), d);
        lengths.emplace(std::make_pair(root, c2), d);
        stack.emplace_back(c1, m1);
        stack.emplace_back(c2, m2);
    } else {
        // With one child, the skeleton runs from the vertex opposite the shared edge to that
        // edge's midpoint. If no such vertex is found, nothing is pushed and the rest of the tree
        // gets no lengths.
        const TriTopoArc* edge = getTrianglesCommonArc(rootTriangle, c1->value);
        const TriTopoNode* v = treePathVertexOffEdge(rootTriangle, edge);
        if (v) {
            const Point m = edgeMidPoint(edge);
            lengths.emplace(std::make_pair(root, c1), treePathDistance(v->getPoint(), m));
            stack.emplace_back(c1, m);
        }
    }
    // Holds the entry point of the node handled just before, which serves as the reference for the
    // direction of a leaf's end. It stays unset until one node has been handled.
    Point previous = unsetPoint();
    while (!stack.empty()) {
        const TreeNode* g = stack.back().first;
        const Point p = stack.back().second;
        stack.pop_back();
        const TriTopoPolygon* t = g->value;
        if (!t) {
            previous = p;
            continue;
        }
        const bool ring = g->hasFlag(TreeNode::NodeFlag_Closure);
        if (g->left && g->right) {
            // At a branch the skeleton bends through the triangle's centre. If the entry point is
            // 2 from the centre and the two exits are 3 and 4 away, the entries are 5 and 6.
            const Point k = t->getCenter2();
            const Point m1 = treePathMiddle(t, g->left->value);
            const Point m2 = treePathMiddle(t, g->right->value);
            lengths.emplace(std::make_pair(g, g->left), treePathDistance(k, p) + treePathDistance(k, m1));
            lengths.emplace(std::make_pair(g, g->right), treePathDistance(k, p) + treePathDistance(k, m2));
            stack.emplace_back(g->left, m1);
            stack.emplace_back(g->right, m2);
        } else if (g->left) {
            const Point m = treePathMiddle(g->left->value, t);
            // A node with the closure flag is routed through the centre even with a single child;
            // a plain one is crossed in a straight line from edge midpoint to edge midpoint.
            if (ring) {
                const Point k = t->getCenter2();
                lengths.emplace(std::make_pair(g, g->left), treePathDistance(p, k) + treePathDistance(m, k));
            } else {
                lengths.emplace(std::make_pair(g, g->left), treePathDistance(m, p));
            }
            stack.emplace_back(g->left, m);
        } else if (ring) {
            // A leaf that closes a ring ends at its other flagged neighbours instead of at a
            // vertex. One neighbour gives a straight piece, two give the way to the centre plus
            // both arms. For any other count no entry is stored, and cacPathLength then adds
            // nothing for the leaf.
            const TriangleList others = getOtherFlaggedNeighbors(g);
            if (others.size() == 1) {
                lengths.emplace(std::make_pair(g, g), treePathDistance(treePathMiddle(others[0], t), p));
            } else if (others.size() == 2) {
                const Point k = t->getCenter2();
                lengths.emplace(std::make_pair(g, g), treePathDistance(k, p) + treePathDistance(k, treePathMiddle(others[0], t)) +
                                                          treePathDistance(k, treePathMiddle(others[1], t)));
            }
        } else {
            // An ordinary leaf ends at the vertex opposite its entry edge, unless the direction
            // mode lets cacLeafEndPoint choose a straighter end.
            const TriTopoArc* edge = g->parent ? getTrianglesCommonArc(t, g->parent->value) : nullptr;
            const TriTopoNode* v = treePathVertexOffEdge(t, edge);
            if (v) {
                double length = treePathDistance(v->getPoint(), p);
                if ((mode & kModeLeafByDirection) && !isUnset(previous))
                    length = treePathDistance(cacLeafEndPoint(t, edge, v->getPoint(), p, previous), p);
                lengths.emplace(std::make_pair(g, g), length);
            }
        }
        previous = p;
    }
    // Applies the direction rule to the root's own end, using the child's centre as reference. The
    // entry was already stored above, and emplace would keep the old value, so it is assigned
    // through operator[].
    if ((mode & kModeLeafByDirection) && c1 && !c2) {
        const TriTopoArc* edge = getTrianglesCommonArc(rootTriangle, c1->value);
        const TriTopoNode* v = treePathVertexOffEdge(rootTriangle, edge);
        if (v && c1->value)
            lengths[std::make_pair(root, c1)] =
                cacRootEndLength(rootTriangle, edge, v->getPoint(), edgeMidPoint(edge), c1->value->getCenter2());
    }
}

// The path must run from leaf to root. For {leaf, n, root} the sum is the distance from start to
// the midpoint between root and n, plus the entries (n, leaf) and (leaf, leaf). The root's own
// entries are not read, since the first piece is measured from the actual start point instead.
double cacPathLength(const TreeNodeList& path, const Point& start, const LengthMap& lengths, MessageList* messages)
{
    const std::size_t k = path.size();
    if (k < 2)
        return 0.0;
    double length = treePathDistance(treePathMiddle(path[k - 2]->value, path[k - 1]->value), start);
    // Counts down an unsigned index. It stops at 1 because path[j - 1] is read, and k >= 2 from
    // the check above keeps k - 2 from wrapping.
    for (std::size_t j = k - 2; j >= 1; --j) {
        auto found = lengths.find(std::make_pair(path[j], path[j - 1]));
        if (found != lengths.end())
            length += found->second;
        else if (messages)
            messages->push_back(kLengthSearchMessage);
    }
    // A missing closing piece is not reported, since some leaves get no such entry.
    auto own = lengths.find(std::make_pair(path[0], path[0]));
    if (own != lengths.end())
        length += own->second;
    return length;
}

// Appends the node first and the root last, the order that cacPathLength and the triangle lists
// rely on.
void getTreePathToRoot(TreeNode* node, TreeNodeList& out)
{
    for (TreeNode* n = node; n; n = n->parent)
        out.push_back(n);
}

Geometries::LineString* extractTreePathSkeletonLine(const Point& point, const TriTopoPolygon* start,
                                                    const TreeNodeList& nodes)
{
    TriangleList triangles;
    for (const TreeNode* node : nodes)
        if (node && node->value)
            triangles.push_back(node->value);
    return extractTrianglesSkeletonLine(point, start, triangles);
}

// Copies only the given triangles into a topology of their own, so that a tree built there cannot
// wander into other branches. Returns null when there is no start, no triangle or no usable line;
// otherwise the caller owns the result.
Geometries::LineString* extractTrianglesSkeletonLine(const Point& point, const TriTopoPolygon* start,
                                                     const TriangleList& triangles)
{
    if (!start || triangles.empty())
        return nullptr;
    std::unique_ptr<Algorithm::DelaunayTopology, TreePathTopologyRelease> copy(
        Algorithm::DelaunayTopology::copyDelaunay(triangles));
    if (!copy)
        return nullptr;
    copy->setTriangleSkeletonMode(static_cast<unsigned char>(copy->getTriangleSkeletonMode() + kCopyModeAddend));
    // The copy is searched by position, not by pointer: the centre of the original start triangle
    // identifies its counterpart in the copy.
    const Point centre = start->getCenter();
    const TriangleList covering = copy->getTriTopoPolygons(treePathPointBox(centre));
    if (covering.empty())
        return nullptr;
    TriTopoPolygon* copyStart = nullptr;
    for (TriTopoPolygon* t : covering)
        if (t && t->isInteriorPoint(centre)) {
            copyStart = t;
            break;
        }
    Geometries::LineString* line = nullptr;
    {
        // The tree and its lines live in this inner block, so both are gone before the copied
        // topology is destroyed.
        Algorithm::DelaunayBinaryTree tree(copy.get());
        tree.buildDelaunayBinaryTree(copyStart);
        const Algorithm::DelaunayBinaryTree::TriBinaryTree* built = tree.getTriBinaryTree();
        if (!built || !built->root)
            return nullptr;
        TreePathOwnedMultiLine lines(tree.extractSkeletonLinesByTree(built));
        if (lines && lines->getCount() > 0)
            if (const auto* first = dynamic_cast<const Geometries::LineString*>(lines->getGeometry(0)))
                if (first->getPointsCount() > 0) {
                    // Cloned because the collection that holds it is released at the end of the
                    // block. Only the first line is used.
                    line = first->clone();
                    line->getPoint(0) = point;
                }
    }
    return line;
}

// ---- Small helpers ------------------------------------------------------------

void getTreeNodesPreorder(TreeNode* node, TreeNodeList& out)
{
    if (!node)
        return;
    // Uses its own stack rather than recursion, so a long chain of triangles cannot exhaust the
    // call stack. The left child is pushed first and therefore comes out last: a root A with left
    // B and right C gives A, C, B.
    std::vector<TreeNode*> stack{node};
    while (!stack.empty()) {
        TreeNode* n = stack.back();
        stack.pop_back();
        out.push_back(n);
        if (n->left)
            stack.push_back(n->left);
        if (n->right)
            stack.push_back(n->right);
    }
}

void getTreeTriangles(TreeNode* node, TriangleList& out)
{
    TreeNodeList nodes;
    getTreeNodesPreorder(node, nodes);
    for (TreeNode* n : nodes)
        out.push_back(n->value);
}

// Follows left links only, so right subtrees are left out. In a part of the tree without branches
// this still reaches the end, provided single children sit on the left.
void getLeftChainNodes(TreeNode* node, TreeNodeList& out)
{
    for (TreeNode* n = node; n; n = n->left)
        out.push_back(n);
}

// Puts the root first, then one of its children with that child's left chain. Even for the right
// side, only the first step goes right.
void getTreeSideTriangles(TreeNode* root, TriangleList& out, bool firstSide)
{
    if (!root)
        return;
    out.push_back(root->value);
    TreeNodeList chain;
    getLeftChainNodes(firstSide ? root->left : root->right, chain);
    for (TreeNode* n : chain)
        out.push_back(n->value);
}

TriangleList getOtherFlaggedNeighbors(const TreeNode* node)
{
    TriangleList out;
    if (!node || !node->value)
        return out;
    const TriTopoPolygon* t = node->value;
    const TriTopoPolygon* parent = node->parent ? node->parent->value : nullptr;
    for (unsigned long long i = 0; i < t->getFlagedNeighborPolygonSize(true); ++i) {
        TriTopoPolygon* n = t->getFlagedNeighborPolygon(i, true);
        // The parent is left out because the skeleton has already come in from there. What remains
        // are the neighbours through which a ring closes.
        if (n && n->getFlag() && n->getFlagedNeighborPolygonSize(true) >= 1 && n != parent)
            out.push_back(n);
    }
    return out;
}

Point cacLeafEndPoint(const TriTopoPolygon* triangle, const TriTopoArc* entry, const Point& farVertex,
                      const Point& entryPoint, const Point& reference)
{
    // All slots start as the far vertex, so a missing edge leaves a valid candidate behind.
    // Normally the first two become the midpoints of the edges other than the entry edge.
    Point candidates[3] = {farVertex, farVertex, farVertex};
    std::size_t count = 0;
    for (unsigned long long i = 0; i < 3 && count < 2; ++i) {
        const TriTopoArc* edge = triangle ? triangle->getArc(i) : nullptr;
        if (edge && edge != entry)
            candidates[count++] = edgeMidPoint(edge);
    }
    candidates[2] = farVertex;
    return selectStraightestPoint(candidates, entryPoint, reference);
}

// Expects exactly three candidates. The strict comparison keeps the earlier one on equal angles,
// so cacLeafEndPoint prefers an edge midpoint to the far vertex.
Point selectStraightestPoint(const Point candidates[3], const Point& pivot, const Point& reference)
{
    std::size_t best = 0;
    double bestAngle = -1.0;
    for (std::size_t i = 0; i < 3; ++i) {
        const double angle = GeometryAlgorithm::cacAngle(pivot, reference, candidates[i], GeometryAlgorithm::GeoALG_ZERO);
        if (angle > bestAngle) {
            bestAngle = angle;
            best = i;
        }
    }
    return candidates[best];
}

double cacRootEndLength(const TriTopoPolygon* triangle, const TriTopoArc* exit, const Point& vertex,
                        const Point& midpoint, const Point& reference)
{
    // Without a reference there is no direction to follow, so the plain distance from the vertex
    // to the midpoint is used.
    if (isUnset(reference))
        return treePathDistance(vertex, midpoint);
    return treePathDistance(cacLeafEndPoint(triangle, exit, vertex, midpoint, reference), midpoint);
}

int getArcMinLayerID(const Algorithm::TopoArc* arc)
{
    int smallest = arc->getLayerID();
    const Algorithm::AlgorithmVectorT<int>& common = arc->getCommonFIDs();
    // Only the entries at even positions are compared, here and in the link list. With layer 4 and
    // a list of 5, 9, 3, 1 the values 5 and 3 are looked at and the result is 3.
    for (std::size_t i = 0; i < common.size(); i += 2)
        smallest = std::min(smallest, common[i]);
    const Algorithm::AlgorithmVectorT<int>& link = arc->getLinkFIDs();
    for (std::size_t i = 0; i < link.size(); i += 2)
        smallest = std::min(smallest, link[i]);
    return smallest;
}

// Groups the arcs by their smallest layer id, finds the group with the greatest total length and
// returns its longest arc. Lengths 4 and 3 under key 1 beat a single 5 under key 2, since 7 > 5,
// and the arc of length 4 is returned.
Algorithm::TopoArc* getDominantLayerArc(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs)
{
    if (arcs.empty())
        return nullptr;
    if (arcs.size() == 1)
        return arcs[0];
    // (key, -length, position): key ascending, longest first, then list order.
    std::vector<std::tuple<int, double, std::size_t>> order;
    std::map<int, double> sums;
    order.reserve(arcs.size());
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        const Algorithm::TopoArc* arc = arcs[i];
        if (!arc)
            continue;
        const int key = getArcMinLayerID(arc);
        const double length = arc->getLineString() ? arc->getLineString()->getLength() : 0.0;
        // The length is negated so that the ascending sort puts the longest arc of each key first;
        // the position settles equal lengths in favour of the earlier arc.
        order.emplace_back(key, -length, i);
        sums[key] += length;
    }
    if (order.empty())
        return nullptr;
    std::sort(order.begin(), order.end());
    // The map is ordered by key, and only a strictly larger sum replaces the current one, so the
    // smallest key wins a tie.
    int bestKey = sums.begin()->first;
    double bestSum = sums.begin()->second;
    for (const auto& entry : sums) {
        if (entry.second > bestSum) {
            bestKey = entry.first;
            bestSum = entry.second;
        }
    }
    for (const auto& entry : order) {
        if (std::get<0>(entry) == bestKey)
            return arcs[std::get<2>(entry)];
    }
    return nullptr;
}

bool isCornerOnInsideLine(const Algorithm::TriTopoNode* node, double bound,
                          const CartoKernel::TriangleGenerate* generate)
{
    if (!node)
        return false;
    // Unlike hasAttributeLessThan, this rejects negative values. With bound 10, both 0 and 9.5 are
    // inside, while -1 and 10 are not.
    auto inside = [bound](double v) { return v >= 0.0 && v < bound; };
    if (inside(node->getAttribute()))
        return true;
    if (!generate)
        return false;
    Algorithm::AlgorithmVectorT<double> values;
    const_cast<CartoKernel::TriangleGenerate*>(generate)->searchNodeAttributes(node->getPoint(), values, 0.0);
    for (double v : values)
        if (inside(v))
            return true;
    return false;
}

Algorithm::TriTopoNode* findCornerOnInsideLine(const Algorithm::TriTopoPolygon* triangle, double bound,
                                               const CartoKernel::TriangleGenerate* generate)
{
    // A null triangle fails the loop condition at once, so it gives null just like a triangle with
    // no matching corner.
    for (unsigned long long v = 0; triangle && v < triangle->getNodesSize(); ++v)
        if (isCornerOnInsideLine(triangle->getNode(v), bound, generate))
            return triangle->getNode(v);
    return nullptr;
}

// The edge and both its end nodes must exist, as nothing is tested here. An edge from (0,0) to
// (4,2) gives (2,1).
Point edgeMidPoint(const TriTopoArc* edge)
{
    const Point& a = edge->getStartNode()->getPoint();
    const Point& b = edge->getEndNode()->getPoint();
    return Point((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
}

} // namespace SkeletonTreePaths
} // namespace RefineKernel
} // namespace Vel
