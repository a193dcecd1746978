/*
 * Turns a binary tree of triangles, in which parent and child share a side, into skeleton lines,
 * into the lengths of the pieces between its nodes, or into a single line along a path of nodes.
 * Drawing and measuring both check the whole tree first and then walk it with an explicit stack
 * instead of recursion. A line passes from triangle to triangle through points on the shared
 * sides, ends at leaves and, below the root, splits at the centre of a triangle with two children.
 * The lookups from a point to a triangle or path end decide where a path line starts.
 */
#include "skeleton/TriTreeSkeleton.h"

#include "skeleton/WeightedSkeletonPoints.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <algorithm>
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace TriTree {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

double distance(const Point& a, const Point& b)
{
    return Point::Distance(a, b, true);
}

Point copyOf(const Point& p)
{
    return Point(p.getX(), p.getY());
}

// Every point a walk reads must exist: each triangle complete, each node
// sharing a side with its parent. A tree that breaks this draws nothing
// rather than lines through undefined points.
bool isReadableTree(const Node* root)
{
    // The check covers the whole tree before anything is drawn, so the walks can use the results
    // of findCommonArc and getNode without testing them.
    std::vector<const Node*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        if (!isCompleteTriangle(node->value))
            return false;
        if (node->parent && !findCommonArc(node->parent->value, node->value))
            return false;
        if (node->left)
            stack.push_back(node->left);
        if (node->right)
            stack.push_back(node->right);
    }
    return true;
}

// Where the walks put their points: plain midpoints and centres, or the
// weighted ones when a weight table is given.
class SkeletonPoints {
public:
    explicit SkeletonPoints(const WeightTable* table) : m_table(table) {}

    // The point on the side child and node share.
    Point shared(const TriTopoPolygon* child, const TriTopoPolygon* node) const
    {
        Point out;
        if (m_table)
            weightedSharedEdgePoint(child, node, out, *m_table);
        else
            DelaunayBinaryTree::getCommonArcMidPoint(child, node, out);
        return out;
    }

    Point centre(const TriTopoPolygon* triangle) const
    {
        if (!m_table)
            return triangle->getCenter2();
        // Starts from the plain centre, so out is a defined point even if the weighted call leaves
        // it unchanged.
        Point out = triangle->getCenter2();
        weightedTriangleCentre(triangle, out, *m_table);
        return out;
    }

private:
    // Not owned; the table must outlive this object. Null selects the plain points.
    const WeightTable* m_table;
};

// The vertex a one-triangle tree draws its line from (mode 1: opposite the
// shortest side, otherwise the longest), the first of equals.
int chosenVertex(const TriTopoPolygon* triangle, unsigned char mode)
{
    const Point& v0 = triangle->getNode(0)->getPoint();
    const Point& v1 = triangle->getNode(1)->getPoint();
    const Point& v2 = triangle->getNode(2)->getPoint();
    // opposite[i] measures the side facing vertex i. For sides 3, 4, 5 the shortest side mode
    // chooses vertex 0 and the other case vertex 2; with both mode bits set the shortest side
    // wins.
    const double opposite[3] = {Point::Distance(v1, v2, false), Point::Distance(v2, v0, false),
                                Point::Distance(v0, v1, false)};
    int chosen = 0;
    for (int i = 1; i < 3; ++i) {
        const bool better = (mode & SkeletonMode_ShortestSide) ? opposite[i] < opposite[chosen]
                                                                : opposite[i] > opposite[chosen];
        if (better)
            chosen = i;
    }
    return chosen;
}

LineString* twoPointLine(const Point& a, const Point& b)
{
    LineString* line = GeometryFactory::createLineString();
    line->appendPoint(a.getX(), a.getY());
    line->appendPoint(b.getX(), b.getY());
    return line;
}

void oneTriangleLines(const TriTopoPolygon* triangle, MultiLineString* result, unsigned char mode,
                      const SkeletonPoints& points)
{
    // The side modes take precedence over the centre star, and a mode with none of these bits
    // draws nothing for a lone triangle.
    if (mode & (SkeletonMode_ShortestSide | SkeletonMode_LongestSide)) {
        const TriTopoNode* vertex = triangle->getNode(chosenVertex(triangle, mode));
        const TriTopoArc* side = triangle->getArcNotOnNode(vertex);
        if (side)
            result->addLineString(twoPointLine(vertex->getPoint(), arcMidPoint(side)), true);
        return;
    }
    if (mode & SkeletonMode_CentreStar) {
        const Point centre = points.centre(triangle);
        for (unsigned long long i = 0; i < 3; ++i)
            result->addLineString(twoPointLine(triangle->getNode(i)->getPoint(), centre), true);
    }
}

// Lines under construction, each owned by its item; whatever is left when
// the walk ends early is freed with the stack.
struct WorkItem {
    const Node* node;
    OwnedGeometry<LineString> line;
};

class WorkStack {
public:
    bool empty() const { return m_items.empty(); }
    void push(const Node* node, OwnedGeometry<LineString> line)
    {
        m_items.push_back(WorkItem{node, std::move(line)});
    }
    WorkItem pop()
    {
        WorkItem item = std::move(m_items.back());
        m_items.pop_back();
        return item;
    }

private:
    std::vector<WorkItem> m_items;
};

// Room for the points of most walk lines (a line per run between
// junctions and ends: four points on average over land-use polygons), made
// at once instead of growing from one point.
constexpr std::uint64_t kWalkLinePoints = 4;

OwnedGeometry<LineString> startLine(const Point& a)
{
    OwnedGeometry<LineString> line(GeometryFactory::createLineString());
    line->getPoints().reserve(kWalkLinePoints);
    line->appendPoint(a.getX(), a.getY());
    return line;
}

void addLine(MultiLineString* result, OwnedGeometry<LineString> line)
{
    // A line of one point is no line.
    if (line->getPointsCount() < 2)
        return;
    result->addLineString(line.release(), true);
}

void walkSkeleton(const Node* root, MultiLineString* result, unsigned char mode, const SkeletonPoints& points)
{
    if (!root || !result || !isReadableTree(root))
        return;
    const TriTopoPolygon* rootTriangle = root->value;
    // A node without a left child counts as a leaf throughout the walks, so an only child must
    // hang on the left.
    if (!root->left) {
        oneTriangleLines(rootTriangle, result, mode, points);
        return;
    }
    // result may already hold lines from earlier calls; the count marks where this tree's lines
    // begin, for the root correction at the end.
    const std::uint64_t firstLine = result->getCount();
    WorkStack stack;
    const TriTopoArc* rootSide = nullptr;
    if (!root->right) {
        rootSide = findCommonArc(rootTriangle, root->left->value);
        OwnedGeometry<LineString> line = startLine(rootTriangle->getNodeNotOnArc(rootSide)->getPoint());
        line->appendPoint(points.shared(root->left->value, rootTriangle));
        stack.push(root->left, std::move(line));
    } else {
        // A root with two children gets no centre point. Both lines start at the left shared point
        // p, and the right one carries the segment across the root triangle, so they join at p.
        const Point p = points.shared(root->left->value, rootTriangle);
        stack.push(root->left, startLine(p));
        OwnedGeometry<LineString> line = startLine(p);
        line->appendPoint(points.shared(root->right->value, rootTriangle));
        stack.push(root->right, std::move(line));
    }

    ClosureMap closures;
    collectClosureNodes(root, closures);
    std::unordered_set<const TriTopoPolygon*> closedJunctions;

    while (!stack.empty()) {
        WorkItem item = stack.pop();
        const Node* node = item.node;
        OwnedGeometry<LineString>& line = item.line;
        const TriTopoPolygon* triangle = node->value;
        if (!node->left) {
            if (node->flags & (Node::NodeFlag_Closure | Node::NodeFlag_RootClosure)) {
                // A closure leaf whose triangle is already noted is dropped and its line freed
                // with the item; otherwise the stretch between two junctions could be drawn from
                // both ends.
                if (closedJunctions.count(triangle))
                    continue;
                // A leaf flagged RootClosure alone ends at the shared side point it arrived with,
                // without the centre.
                if (node->hasFlag(Node::NodeFlag_Closure))
                    line->appendPoint(points.centre(triangle));
                addLine(result, std::move(line));
                // Notes the junction this line came from, for closure leaves on its triangle that
                // come up later in the walk.
                if (const Node* junction = findBranchAncestor(node))
                    closedJunctions.insert(junction->value);
            } else if (node->hasFlag(Node::NodeFlag_Cut)) {
                line->appendPoint(points.centre(triangle));
                addLine(result, std::move(line));
            } else {
                // An ordinary leaf: the line entered through side, so the corner off that side is
                // the candidate end, handed to appendEndPoint together with mode. Nodes here lie
                // below the root and must have their parent set.
                const TriTopoArc* side = findCommonArc(node->parent->value, triangle);
                appendEndPoint(triangle, side, line.get(), triangle->getNodeNotOnArc(side), mode);
                addLine(result, std::move(line));
            }
        } else if (!node->right) {
            // Closure lines end at the centre of their triangle, so a line that runs on through a
            // cut node of such a triangle has to touch the centre too, or the two would not meet.
            if (node->hasFlag(Node::NodeFlag_Cut) && closures.count(triangle))
                line->appendPoint(points.centre(triangle));
            line->appendPoint(points.shared(node->left->value, triangle));
            stack.push(node->left, std::move(line));
        } else {
            // A junction ends the incoming line at the centre and starts one line per child there,
            // so the three lines share exactly the same end point.
            const Point centre = points.centre(triangle);
            line->appendPoint(centre);
            addLine(result, std::move(line));
            OwnedGeometry<LineString> toLeft = startLine(centre);
            toLeft->appendPoint(points.shared(node->left->value, triangle));
            stack.push(node->left, std::move(toLeft));
            OwnedGeometry<LineString> toRight = startLine(centre);
            toRight->appendPoint(points.shared(node->right->value, triangle));
            stack.push(node->right, std::move(toRight));
        }
    }

    // The root end of the line that starts at the root's apex.
    if (rootSide && result->getCount() > firstLine) {
        // The root's line is the first one added: with one child the stack starts with that single
        // item, and no other line is begun until this one is finished.
        LineString* first = result->getLineString(firstLine);
        // Aligning reads the two points after the end, so a line of two points keeps the apex.
        if ((mode & SkeletonMode_AlignedEnd) && first->getPointsCount() > 2) {
            first->getPoint(0) = chooseEndPoint(rootTriangle, rootSide, first->getPoint(0), first->getPoint(1),
                                                first->getPoint(2));
        }
        // Comes after the alignment so that the centre wins when the root triangle is one of the
        // noted junctions.
        if (closedJunctions.count(rootTriangle))
            first->getPoint(0) = points.centre(rootTriangle);
    }
}

} // namespace

// ---- Tree walks --------------------------------------------------------------

void extractTreeSkeletonLines(const Node* root, MultiLineString* result, unsigned char mode)
{
    walkSkeleton(root, result, mode, SkeletonPoints(nullptr));
}

void extractWeightedTreeSkeletonLines(const Node* root, const AlgorithmVectorT<double>& labels,
                                      const AlgorithmVectorT<double>& weights, MultiLineString* result,
                                      unsigned char mode)
{
    const WeightTable table = buildWeightTable(labels, weights);
    walkSkeleton(root, result, mode, SkeletonPoints(&table));
}

// ---- Piece lengths -----------------------------------------------------------

namespace {

struct PieceItem {
    const Node* node;
    Point entry;
    // The point before the entry point on the line, when there is one.
    Point reference;
    bool hasReference;
};

// A piece between two nodes is keyed (parent, child), the end piece of a leaf (node, node).
// emplace keeps the value already stored for a key.
void record(SkeletonPieceTable& table, const Node* a, const Node* b, double length)
{
    table.emplace(std::make_pair(a, b), length);
}

} // namespace

void measureSkeletonPieces(const Node* root, SkeletonPieceTable& table, unsigned char mode)
{
    if (!root || !isReadableTree(root))
        return;
    const TriTopoPolygon* rootTriangle = root->value;
    const Node* left = root->left;
    if (!left) {
        if (mode & (SkeletonMode_ShortestSide | SkeletonMode_LongestSide)) {
            const TriTopoNode* vertex = rootTriangle->getNode(chosenVertex(rootTriangle, mode));
            const TriTopoArc* side = rootTriangle->getArcNotOnNode(vertex);
            if (side)
                record(table, root, root, distance(vertex->getPoint(), arcMidPoint(side)));
        } else if (mode & SkeletonMode_CentreStar) {
            record(table, root, root, distance(rootTriangle->getCenter2(), rootTriangle->getNode(0)->getPoint()));
        }
        return;
    }

    std::vector<PieceItem> stack;
    const TriTopoArc* rootSide = nullptr;
    Point rootApex;
    Point rootMid;
    if (!root->right) {
        rootSide = findCommonArc(rootTriangle, left->value);
        rootApex = copyOf(rootTriangle->getNodeNotOnArc(rootSide)->getPoint());
        rootMid = arcMidPoint(rootSide);
        record(table, root, left, distance(rootApex, rootMid));
        stack.push_back(PieceItem{left, rootMid, rootApex, true});
    } else {
        Point p1;
        Point p2;
        DelaunayBinaryTree::getCommonArcMidPoint(left->value, rootTriangle, p1);
        DelaunayBinaryTree::getCommonArcMidPoint(root->right->value, rootTriangle, p2);
        // The segment across the root is recorded whole under both children.
        const double d = distance(p2, p1);
        record(table, root, left, d);
        record(table, root, root->right, d);
        // The left line starts at p1, so no point lies before its entry; the right one comes from
        // p1 and can use it as reference.
        stack.push_back(PieceItem{left, p1, Point(), false});
        stack.push_back(PieceItem{root->right, p2, p1, true});
    }

    while (!stack.empty()) {
        // A copy, not a reference: the pushes below may reallocate the stack.
        const PieceItem item = stack.back();
        stack.pop_back();
        const Node* node = item.node;
        const TriTopoPolygon* triangle = node->value;
        const Point& p = item.entry;
        if (!node->left) {
            if (node->hasFlag(Node::NodeFlag_Closure)) {
                record(table, node, node, distance(p, triangle->getCenter2()));
                continue;
            }
            const TriTopoArc* side = findCommonArc(node->parent->value, triangle);
            const Point apex = copyOf(triangle->getNodeNotOnArc(side)->getPoint());
            double length = distance(p, apex);
            // Alignment needs the point before the entry; without one the length to the apex
            // stands.
            if ((mode & SkeletonMode_AlignedEnd) && item.hasReference)
                length = distance(chooseEndPoint(triangle, side, apex, p, item.reference), p);
            record(table, node, node, length);
        } else if (!node->right) {
            Point q;
            DelaunayBinaryTree::getCommonArcMidPoint(node->left->value, triangle, q);
            record(table, node, node->left, distance(p, q));
            stack.push_back(PieceItem{node->left, q, p, true});
        } else {
            const Point c = triangle->getCenter2();
            Point ql;
            Point qr;
            DelaunayBinaryTree::getCommonArcMidPoint(node->left->value, triangle, ql);
            DelaunayBinaryTree::getCommonArcMidPoint(node->right->value, triangle, qr);
            // The way from the entry to the centre is counted in both arms. With p to c 2, c to ql
            // 3 and c to qr 4 the recorded lengths are 5 and 6.
            record(table, node, node->left, distance(p, c) + distance(c, ql));
            stack.push_back(PieceItem{node->left, ql, c, true});
            record(table, node, node->right, distance(p, c) + distance(c, qr));
            stack.push_back(PieceItem{node->right, qr, c, true});
        }
    }

    if ((mode & SkeletonMode_AlignedEnd) && rootSide) {
        const Point reference = left->value->getCenter2();
        const Point aligned = chooseEndPoint(rootTriangle, rootSide, rootApex, rootMid, reference);
        // Assigned through [] because the unaligned length is already stored and record would keep
        // it.
        table[std::make_pair(root, left)] = distance(aligned, rootMid);
    }
}

// ---- Nodes and triangles for points ------------------------------------------

Node* findTreeNodeOfTriangle(Node* root, const TriTopoPolygon* triangle)
{
    if (!root)
        return nullptr;
    std::vector<Node*> stack;
    stack.push_back(root);
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        // If a triangle stands at several nodes, the first one met is returned: a node before its
        // children and the right subtree before the left.
        if (node->value == triangle)
            return node;
        if (node->left)
            stack.push_back(node->left);
        if (node->right)
            stack.push_back(node->right);
    }
    return nullptr;
}

namespace {

double sideLineDistance(const Point& point, const TriTopoArc* arc)
{
    return GeometryAlgorithm::cacPtDistToLine(arc->getStartNode()->getPoint(), arc->getEndNode()->getPoint(), point,
                                              true, false, GeometryAlgorithm::GeoALG_ZERO);
}

bool containsPoint(const TriTopoPolygon* triangle, const Point& point)
{
    return triangle->getNodesSize() == 3 &&
           TriTopoPolygon::pointInTriangle(triangle->getNode(0)->getPoint(), triangle->getNode(1)->getPoint(),
                                           triangle->getNode(2)->getPoint(), point);
}

template <class List>
TriTopoPolygon* containingOrNearest(const Point& point, const List& triangles)
{
    // Two passes, so that a containing triangle late in the list beats a merely near one early in
    // it.
    for (TriTopoPolygon* triangle : triangles) {
        if (triangle && containsPoint(triangle, point))
            return triangle;
    }
    TriTopoPolygon* nearest = nullptr;
    double best = 0.0;
    for (TriTopoPolygon* triangle : triangles) {
        // triangleEdgeDistance gives 0 for an incomplete triangle, which would win as nearest, so
        // such triangles are passed over. Of equal distances the first stays; null comes back when
        // no triangle is complete.
        if (!triangle || !isCompleteTriangle(triangle))
            continue;
        const double d = triangleEdgeDistance(point, triangle);
        if (!nearest || d < best) {
            nearest = triangle;
            best = d;
        }
    }
    return nearest;
}

} // namespace

TriTopoArc* findFarthestTriangleArc(const Point& point, const TriTopoPolygon* triangle)
{
    if (!isCompleteTriangle(triangle))
        return nullptr;
    TriTopoArc* farthest = triangle->getArc(0);
    double best = sideLineDistance(point, farthest);
    for (unsigned long long i = 1; i < 3; ++i) {
        const double d = sideLineDistance(point, triangle->getArc(i));
        // The strict comparison keeps the first of equally distant sides. For distances 1, 4, 2
        // arc 1 is returned.
        if (d > best) {
            best = d;
            farthest = triangle->getArc(i);
        }
    }
    return farthest;
}

double triangleEdgeDistance(const Point& point, const TriTopoPolygon* triangle)
{
    if (!isCompleteTriangle(triangle))
        return 0.0;
    double best = sideLineDistance(point, triangle->getArc(0));
    for (unsigned long long i = 1; i < 3; ++i)
        best = std::min(best, sideLineDistance(point, triangle->getArc(i)));
    return best;
}

TriTopoPolygon* findTriangleContainingPoint(const Point& point, const TriangleList& triangles)
{
    return triangles.empty() ? nullptr : containingOrNearest(point, triangles);
}

TriTopoPolygon* findSkeletonStartTriangle(const Point& point, const std::vector<TriTopoPolygon*>& triangles)
{
    return triangles.empty() ? nullptr : containingOrNearest(point, triangles);
}

Node* pickPathStartNode(const Point& point, const NodeList& path)
{
    if (path.empty())
        return nullptr;
    Node* first = path.front();
    Node* last = path.back();
    // The front node wins when both end triangles contain the point. With neither containing it
    // the nearer one is taken, and a tie goes to the back node.
    if (containsPoint(first->value, point))
        return first;
    if (containsPoint(last->value, point))
        return last;
    return triangleEdgeDistance(point, first->value) < triangleEdgeDistance(point, last->value) ? first : last;
}

// ---- Lines along paths -------------------------------------------------------

void appendSharedEdgeMidpoints(const TriangleList& path, LineString* line)
{
    // A path of k triangles gives k - 1 midpoints, so a single triangle adds none. The form i + 1
    // < size() also copes with an empty path, where size() - 1 would wrap round. Neighbours in the
    // path must share a side.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        Point mid;
        DelaunayBinaryTree::getCommonArcMidPoint(path[i], path[i + 1], mid);
        line->appendPoint(mid);
    }
}

void appendNodePathMidpoints(const NodeList& path, LineString* line)
{
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        Point mid;
        DelaunayBinaryTree::getCommonArcMidPoint(path[i]->value, path[i + 1]->value, mid);
        line->appendPoint(mid);
    }
}

namespace {

template <class List>
void reverseList(List& list)
{
    std::reverse(list.begin(), list.end());
}

} // namespace

LineString* buildSkeletonDirectionLine(NodeList& path, const Point& p1, const Point& p2)
{
    if (path.empty())
        return nullptr;
    LineString* line = GeometryFactory::createLineString();
    // Reverses the caller's own list when p1 belongs to the back end, so path is left running from
    // p1's end to p2's. Only p1 decides; p2 is appended as given. A path of three nodes gives p1,
    // two midpoints and p2.
    if (path.size() >= 2 && pickPathStartNode(p1, path) != path.front())
        reverseList(path);
    line->appendPoint(p1.getX(), p1.getY());
    if (path.size() >= 2)
        appendNodePathMidpoints(path, line);
    line->appendPoint(p2.getX(), p2.getY());
    return line;
}

LineString* buildSkeletonLineToPoint(NodeList& path, const Point& p, unsigned char mode)
{
    if (path.empty())
        return nullptr;
    if (path.size() == 1) {
        // With a single triangle there is no shared side to cross, so the line runs from p to the
        // middle of the side whose distance from p is greatest.
        const TriTopoArc* side = findFarthestTriangleArc(p, path[0]->value);
        if (!side)
            return nullptr;
        return twoPointLine(p, arcMidPoint(side));
    }
    // Turns the caller's list round if need be, so that the last node is the end away from p; the
    // end point below depends on this.
    if (pickPathStartNode(p, path) != path.front())
        reverseList(path);
    LineString* line = GeometryFactory::createLineString();
    line->appendPoint(p.getX(), p.getY());
    appendNodePathMidpoints(path, line);
    const TriTopoPolygon* last = path[path.size() - 1]->value;
    const TriTopoArc* side = findCommonArc(last, path[path.size() - 2]->value);
    appendEndPoint(last, side, line, last ? last->getNodeNotOnArc(side) : nullptr, mode);
    return line;
}

} // namespace TriTree
} // namespace Algorithm
} // namespace Vel
