/*
 * Turns a Delaunay triangulation record into centre lines by way of a binary tree of neighbouring
 * triangles. Each run picks a root with findSearchRoot and lets growSearchTree link triangles to
 * the one they were entered from. mainPathLine then prunes the tree to a main path and joins the
 * two chains leaving its root, while originLines and voronoiLines keep the branches and let
 * traceSearchTreeLines draw them with points from a node function. Helpers that take a triangle
 * index test it against triangleCount, because the record's count and arrays may disagree. Child
 * counts are set while growing and are not updated by pruning.
 */
#include "skeleton/TriangleSearchTree.h"
#include "triangulate/TriangleCornersArea.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

const unsigned long long kNone = Delaunay::NO_NEIGHBOR;

// The plain points win when there are any; the points with z are read only if that list is empty,
// and their z is dropped. An index past the chosen list gives false and leaves out unchanged.
bool recordPoint(const Delaunay::DelaunayTriangulation& record, unsigned long long i, Point& out)
{
    if (!record.points.empty()) {
        if (i >= record.points.size())
            return false;
        out = Point(record.points[i].getX(), record.points[i].getY());
        return true;
    }
    if (i >= record.pointZs.size())
        return false;
    out = Point(record.pointZs[i].getX(), record.pointZs[i].getY());
    return true;
}

bool triangleCorners(const Delaunay::DelaunayTriangulation& record, unsigned long long t, Point corners[3])
{
    if (t >= TriangleSearchTree::triangleCount(record) || record.triangles[t].size() != 3)
        return false;
    // When a later corner cannot be read, the earlier entries are already overwritten, so the
    // array is usable only if the result is true.
    for (int k = 0; k < 3; ++k)
        if (!recordPoint(record, record.triangles[t][k], corners[k]))
            return false;
    return true;
}

// A triangle index outside the record counts as having no corners, so the answer is false for
// every point.
bool isCornerOf(const Delaunay::DelaunayTriangulation& record, unsigned long long index, unsigned long long t)
{
    if (t >= TriangleSearchTree::triangleCount(record))
        return false;
    const Delaunay::IndexList& corners = record.triangles[t];
    return std::find(corners.begin(), corners.end(), index) != corners.end();
}

Point centroid(const Point corners[3])
{
    return Point((corners[2].getX() + (corners[1].getX() + corners[0].getX())) / 3.0,
                 (corners[2].getY() + (corners[1].getY() + corners[0].getY())) / 3.0);
}

// The midpoint of the corners of t that are also corners of from (the
// first two, in t's corner order); false when they share fewer than two.
bool sharedEdgeMidpoint(const Delaunay::DelaunayTriangulation& record, unsigned long long t, unsigned long long from,
                        Point& out)
{
    if (t >= TriangleSearchTree::triangleCount(record) || record.triangles[t].size() != 3)
        return false;
    Point shared[2];
    int count = 0;
    for (int k = 0; k < 3 && count < 2; ++k) {
        const unsigned long long corner = record.triangles[t][k];
        // count moves on only when the point was read, so the slot of a failed corner is reused.
        // For t with corners 4, 5, 6 and from with 6, 4, 9, the points 4 and 6 are taken and their
        // midpoint is returned.
        if (isCornerOf(record, corner, from) && recordPoint(record, corner, shared[count]))
            ++count;
    }
    if (count < 2)
        return false;
    out = Point((shared[0].getX() + shared[1].getX()) * 0.5, (shared[0].getY() + shared[1].getY()) * 0.5);
    return true;
}

// The corners of t that are not corners of from, in corner order.
void apexCorners(const Delaunay::DelaunayTriangulation& record, unsigned long long t, unsigned long long from,
                 GeoVectorT<Point>& out)
{
    if (t >= TriangleSearchTree::triangleCount(record))
        return;
    for (unsigned long long corner : record.triangles[t]) {
        Point p;
        // Between neighbours that share two corners just one is left, the tip opposite the shared
        // side.
        if (!isCornerOf(record, corner, from) && recordPoint(record, corner, p))
            out.push_back(p);
    }
}

// The first corner of t away from its first neighbour.
bool apexAgainstFirstNeighbour(const Delaunay::DelaunayTriangulation& record, unsigned long long t, Point& out)
{
    if (t >= TriangleSearchTree::triangleCount(record))
        return false;
    for (unsigned long long neighbour : record.neighbors[t]) {
        // Only the first real neighbour is looked at: if it has all the corners of t, the search
        // ends with false and the next neighbour is not tried.
        if (neighbour == kNone)
            continue;
        for (unsigned long long corner : record.triangles[t])
            if (!isCornerOf(record, corner, neighbour))
                return recordPoint(record, corner, out);
        return false;
    }
    return false;
}

bool hasNeighbour(const Delaunay::DelaunayTriangulation& record, unsigned long long t)
{
    if (t >= TriangleSearchTree::triangleCount(record))
        return false;
    for (unsigned long long neighbour : record.neighbors[t])
        if (neighbour != kNone)
            return true;
    return false;
}

// ---- Area pruning ----------------------------------------------------------------------------

// Sums over positions of a pre-order tour, so that a subtree is a range.
class AreaSums {
public:
    // m_tree has one entry more than there are values because its indices start at 1; entry 0
    // stays unused.
    explicit AreaSums(std::size_t size) : m_tree(size + 1, 0.0), m_value(size, 0.0) {}

    // Spreads the difference from the old value, so setting 0 takes an area back out of the sums.
    // i & (~i + 1) is the lowest set bit of i: with eight values and k = 2, entries 3, 4 and 8 are
    // changed.
    void set(std::size_t k, double value)
    {
        const double delta = value - m_value[k];
        m_value[k] = value;
        for (std::size_t i = k + 1; i < m_tree.size(); i += i & (~i + 1))
            m_tree[i] += delta;
    }
    // Sum over positions [first, last).
    double sum(std::size_t first, std::size_t last) const { return prefix(last) - prefix(first); }
    double total() const { return prefix(m_value.size()); }

private:
    // Drops the lowest set bit at each step, which takes logarithmic time. prefix(6) adds entries
    // 6 and 4, covering positions 4 to 5 and 0 to 3.
    double prefix(std::size_t count) const
    {
        double s = 0.0;
        for (std::size_t i = count; i > 0; i -= i & (~i + 1))
            s += m_tree[i];
        return s;
    }

    std::vector<double> m_tree;
    std::vector<double> m_value;
};

// The tree during pruning: nodes by pre-order position with the end of
// their subtree range; freed nodes are marked dead and their area leaves
// the sums, so subtree and whole-tree areas are range sums.
class PruneState {
public:
    // Numbers the nodes, derives the range ends and loads the areas. Positions stay fixed
    // afterwards, even as nodes are freed. The tree must gain no nodes while this state is in use,
    // since position() throws for a node it has not numbered.
    explicit PruneState(TriangleSearchTree::Node* root) : m_sums(0)
    {
        std::vector<TriangleSearchTree::Node*> stack{root};
        while (!stack.empty()) {
            TriangleSearchTree::Node* node = stack.back();
            stack.pop_back();
            m_position.emplace(node, m_nodes.size());
            m_nodes.push_back(node);
            // Right is pushed first, so left is popped and numbered first. The whole left subtree
            // is finished before the right one begins, which gives each subtree an unbroken run of
            // positions.
            if (node->right != nullptr)
                stack.push_back(node->right);
            if (node->left != nullptr)
                stack.push_back(node->left);
        }
        m_end.assign(m_nodes.size(), 0);
        // Children have higher positions than their parent, so going backwards finds their ends
        // ready. A node at 1 with leaves at 2 and 3 gets the end 4, and its subtree is [1, 4).
        for (std::size_t k = m_nodes.size(); k-- > 0;) {
            std::size_t end = k + 1;
            for (const TriangleSearchTree::Node* child : {m_nodes[k]->left, m_nodes[k]->right})
                if (child != nullptr)
                    end = std::max(end, m_end[position(child)]);
            m_end[k] = end;
        }
        m_sums = AreaSums(m_nodes.size());
        for (std::size_t k = 0; k < m_nodes.size(); ++k)
            m_sums.set(k, m_nodes[k]->value.area);
        m_alive.assign(m_nodes.size(), 1);
    }

    std::size_t position(const TriangleSearchTree::Node* node) const { return m_position.at(node); }
    // To be asked before node(k) is dereferenced, because m_nodes keeps the pointers of freed
    // nodes.
    bool alive(std::size_t k) const { return m_alive[k] != 0; }
    TriangleSearchTree::Node* node(std::size_t k) const { return m_nodes[k]; }
    double subtreeArea(const TriangleSearchTree::Node* node) const
    {
        const std::size_t k = position(node);
        return m_sums.sum(k, m_end[k]);
    }
    double treeArea() const { return m_sums.total(); }

    // Frees the node and everything below it, unlinking it from its parent.
    void freeSubtree(TriangleSearchTree::Node* top)
    {
        if (top == nullptr)
            return;
        // The parent's link is cleared so that the remaining tree does not point at a deleted
        // node. For side branches, freeAbove has already cleared the parent, and this step is
        // skipped.
        if (TriangleSearchTree::Node* up = top->parent) {
            if (up->left == top)
                up->left = nullptr;
            if (up->right == top)
                up->right = nullptr;
        }
        std::vector<TriangleSearchTree::Node*> stack{top};
        while (!stack.empty()) {
            TriangleSearchTree::Node* node = stack.back();
            stack.pop_back();
            // The children are stacked before release deletes the node that holds their links.
            if (node->left != nullptr)
                stack.push_back(node->left);
            if (node->right != nullptr)
                stack.push_back(node->right);
            release(node);
        }
    }

    // Frees everything above the node, which becomes the root.
    void freeAbove(TriangleSearchTree::Node* node)
    {
        // came marks the branch the climb arrived from. It is passed over at each ancestor;
        // otherwise the first step would free the very subtree that is to be kept.
        const TriangleSearchTree::Node* came = node;
        TriangleSearchTree::Node* ancestor = node->parent;
        // This makes the node a root, but the tree object is not known here, so the caller has to
        // store the node as tree.root.
        node->parent = nullptr;
        while (ancestor != nullptr) {
            // The next ancestor is read now because this one is deleted before the loop moves on.
            TriangleSearchTree::Node* up = ancestor->parent;
            for (TriangleSearchTree::Node* child : {ancestor->left, ancestor->right})
                if (child != nullptr && child != came) {
                    child->parent = nullptr;
                    freeSubtree(child);
                }
            release(ancestor);
            came = ancestor;
            ancestor = up;
        }
    }

private:
    void release(TriangleSearchTree::Node* node)
    {
        const std::size_t k = position(node);
        // Zeroing the area keeps the range sums of the remaining ancestors right without
        // renumbering any node.
        m_sums.set(k, 0.0);
        m_alive[k] = 0;
        delete node;
    }

    std::vector<TriangleSearchTree::Node*> m_nodes;
    std::unordered_map<const TriangleSearchTree::Node*, std::size_t> m_position;
    std::vector<std::size_t> m_end;
    std::vector<char> m_alive;
    AreaSums m_sums;
};

} // namespace

unsigned long long TriangleSearchTree::triangleCount(const Record& record)
{
    if (record.triangleCount <= 0)
        return 0;
    // Taking the smallest of the three makes any index below the result valid in both arrays. A
    // stated count of 10 with 8 triangles and 9 neighbour lists gives 8.
    unsigned long long count = static_cast<unsigned long long>(record.triangleCount);
    count = std::min<unsigned long long>(count, record.triangles.size());
    return std::min<unsigned long long>(count, record.neighbors.size());
}

double TriangleSearchTree::triangleArea(const Record& record, unsigned long long t)
{
    Point corners[3];
    // An unreadable triangle weighs 0, so it can still have a node but adds nothing to the weight
    // of its branch.
    if (!triangleCorners(record, t, corners))
        return 0.0;
    return cacTriangleCornersArea(corners);
}

// ---- Steps ---------------------------------------------------------------------------------

SearchTriangleInfo TriangleSearchTree::findSearchRoot(const Record& record)
{
    const unsigned long long count = triangleCount(record);
    for (unsigned long long t = 0; t < count; ++t) {
        const Delaunay::IndexList& neighbours = record.neighbors[t];
        // Exactly two missing neighbours mark a triangle attached by one side, a tip from which
        // the tree grows one way. An isolated triangle with three missing is passed over.
        if (std::count(neighbours.begin(), neighbours.end(), kNone) == 2)
            return SearchTriangleInfo{t, kNone, triangleArea(record, t), 0};
    }
    // Without such a tip, for example in a closed ring of triangles, triangle 0 starts the tree,
    // with an area of 0.
    return SearchTriangleInfo{0, 0, 0.0, 0};
}

void TriangleSearchTree::growSearchTree(Node* root, const Record& record, std::vector<char>& visited)
{
    const unsigned long long count = triangleCount(record);
    visited.assign(static_cast<std::size_t>(count), 0);
    if (root == nullptr)
        return;
    std::vector<Node*> stack{root};
    std::vector<SearchTriangleInfo> candidates;
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        if (node == nullptr || node->value.triangleIndex >= count)
            continue;
        const unsigned long long t = node->value.triangleIndex;
        candidates.clear();
        // The order of the record's neighbours decides which candidate becomes the left child. The
        // entry < count test also protects the access to visited that follows it.
        for (unsigned long long entry : record.neighbors[t])
            if (entry != kNone && entry != node->value.fromIndex && entry < count && visited[entry] == 0)
                candidates.push_back(SearchTriangleInfo{entry, t, triangleArea(record, entry), 0});
        Node* children[2] = {nullptr, nullptr};
        switch (candidates.size()) {
        case 0:
            node->value.childCount = 0;
            break;
        case 1:
            children[0] = node->left = new Node(candidates[0], node);
            // A root with one child keeps the count of 0 it was created with; originNodePoints
            // deals with a root that has neighbours before it reads the count.
            if (node->parent != nullptr)
                node->value.childCount = 1;
            break;
        case 2:
            children[0] = node->left = new Node(candidates[0], node);
            children[1] = node->right = new Node(candidates[1], node);
            node->value.childCount = 2;
            break;
        default:
            // Three candidates: only a fallback root, whose from index
            // excludes nothing; it grows no children.
            break;
        }
        for (Node* child : children) {
            if (child == nullptr)
                continue;
            // Marking at creation, not when popped, keeps another branch from claiming a triangle
            // that still waits on the stack, as can happen around a hole. The right child is
            // popped first, so its branch is grown in full before the left one.
            visited[child->value.triangleIndex] = 1;
            stack.push_back(child);
        }
    }
}

double TriangleSearchTree::sumSearchSubtreeArea(const Node* node)
{
    double sum = 0.0;
    std::vector<const Node*> stack;
    if (node != nullptr)
        stack.push_back(node);
    // The explicit stack keeps a long chain of triangles from exhausting the call stack.
    while (!stack.empty()) {
        const Node* current = stack.back();
        stack.pop_back();
        sum += current->value.area;
        if (current->left != nullptr)
            stack.push_back(current->left);
        if (current->right != nullptr)
            stack.push_back(current->right);
    }
    return sum;
}

// Climbs to the root, adding each ancestor and the subtree on its other side; together this is the
// area outside the node's own subtree. With a root of area 1 and leaves of 2 and 3, the leaf of 2
// gets 1 + 3 = 4.
double TriangleSearchTree::sumSearchUpperArea(const Node* node)
{
    double sum = 0.0;
    const Node* came = node;
    for (const Node* ancestor = node != nullptr ? node->parent : nullptr; ancestor != nullptr;
         ancestor = ancestor->parent) {
        sum += ancestor->value.area;
        for (const Node* child : {ancestor->left, ancestor->right})
            if (child != nullptr && child != came)
                sum += sumSearchSubtreeArea(child);
        came = ancestor;
    }
    return sum;
}

void TriangleSearchTree::pruneToMainPath(Tree& tree, const Record&)
{
    if (tree.root == nullptr)
        return;
    // Subtree and upper areas come from range sums over a pre-order tour,
    // kept up to date as branches are freed, instead of subtree walks at
    // every junction.
    PruneState state(tree.root);
    // Positions are stacked instead of pointers, so an entry whose node has been freed in the
    // meantime is recognised by alive without touching the node.
    std::vector<std::size_t> stack{state.position(tree.root)};
    while (!stack.empty()) {
        const std::size_t k = stack.back();
        stack.pop_back();
        if (!state.alive(k))
            continue;
        Node* node = state.node(k);
        if (node->left != nullptr && node->right != nullptr) {
            // At a root with two children nothing is cut: both sides belong to the path, and each
            // is followed on its own.
            if (node->parent == nullptr) {
                stack.push_back(state.position(node->left));
                stack.push_back(state.position(node->right));
                continue;
            }
            // Three branches meet here: the two children and everything outside this subtree. The
            // one with the smallest area goes. With upper 2, left 5 and right 3 the node becomes
            // the root and keeps both children; with upper 6 instead, the right child is freed.
            const double left = state.subtreeArea(node->left);
            const double right = state.subtreeArea(node->right);
            const double upper = state.treeArea() - state.subtreeArea(node);
            bool cutUpper = upper <= left && upper <= right;
            const bool cutLeft = left <= upper && left <= right;
            const bool cutRight = right <= upper && right <= left;
            // Areas that do not compare (not finite) still cut a branch, so
            // the junction is resolved and the walk goes on.
            if (!cutUpper && !cutLeft && !cutRight)
                cutUpper = true;
            // tree.root has to move at once, since the old root is among the nodes just freed.
            if (cutUpper) {
                state.freeAbove(node);
                tree.root = node;
            }
            if (cutLeft)
                state.freeSubtree(node->left);
            if (cutRight)
                state.freeSubtree(node->right);
            // The node is taken up again in its new shape, for example as a root with two children
            // or as a link with one child to follow.
            stack.push_back(k);
            continue;
        }
        Node* child = node->left != nullptr ? node->left : node->right;
        if (child != nullptr)
            stack.push_back(state.position(child));
    }
}

bool TriangleSearchTree::mainPathRootPoint(const Record& record, const Node* root, Point& point)
{
    if (root == nullptr)
        return false;
    const unsigned long long t = root->value.triangleIndex;
    // With two chains the line passes through the root, so its centroid is used; otherwise the
    // root is an end of the line and gives the corner away from its neighbour.
    if (root->left != nullptr && root->right != nullptr) {
        Point corners[3];
        if (!triangleCorners(record, t, corners))
            return false;
        point = centroid(corners);
        return true;
    }
    return apexAgainstFirstNeighbour(record, t, point);
}

GeoVectorT<Point> TriangleSearchTree::mainPathChainPoints(const Record& record, const Node* first)
{
    GeoVectorT<Point> points;
    // This expects a pruned chain: where a node had two children, only the left one would be
    // followed.
    for (const Node* node = first; node != nullptr; node = node->left != nullptr ? node->left : node->right) {
        const SearchTriangleInfo& info = node->value;
        Point midpoint;
        if (sharedEdgeMidpoint(record, info.triangleIndex, info.fromIndex, midpoint))
            points.push_back(midpoint);
        // A count of 0 marks a node that was a leaf when the tree was grown; its tip follows the
        // midpoint of the side it was entered through.
        if (info.childCount == 0)
            apexCorners(record, info.triangleIndex, info.fromIndex, points);
    }
    return points;
}

void TriangleSearchTree::traceSearchTreeLines(const Node* root, const Record& record, LineString* first,
                                              MultiLineString* result, NodePoints nodePoints)
{
    // first belongs to this function from the call on, so it is destroyed even when nothing can be
    // drawn.
    if (result == nullptr || nodePoints == nullptr) {
        GeometryFactory::destoryGeometry(first);
        return;
    }
    std::vector<std::pair<const Node*, LineString*> > stack{{root, first}};
    // Each popped line is destroyed, added to the result or pushed again, so none is left without
    // an owner.
    while (!stack.empty()) {
        const Node* node = stack.back().first;
        LineString* line = stack.back().second;
        stack.pop_back();
        if (node == nullptr || line == nullptr) {
            GeometryFactory::destoryGeometry(line);
            continue;
        }
        line->appendPoints(nodePoints(record, node));
        if (node->left == nullptr && node->right == nullptr) {
            result->addLineString(line, true);
            continue;
        }
        if (node->value.childCount == 2 && node->left != nullptr && node->right != nullptr) {
            result->addLineString(line, true);
            LineString* branches[2] = {GeometryFactory::createLineString(), GeometryFactory::createLineString()};
            // The finished line is read after it was added, so the result must keep that same
            // object alive. Both branches start at its last point, which joins the three lines at
            // the junction; an empty line gives them no start point.
            if (!line->isEmpty())
                for (LineString* branch : branches)
                    branch->appendPoint(line->getEnd());
            stack.emplace_back(node->left, branches[0]);
            stack.emplace_back(node->right, branches[1]);
        } else {
            // With a single child the same line goes on, so a run of triangles without a junction
            // becomes one line.
            stack.emplace_back(node->left != nullptr ? node->left : node->right, line);
        }
    }
}

GeoVectorT<Point> TriangleSearchTree::originNodePoints(const Record& record, const Node* node)
{
    GeoVectorT<Point> points;
    if (node == nullptr)
        return points;
    const SearchTriangleInfo& info = node->value;
    // A root was not entered through any side, so there is no entry midpoint and its tip starts
    // the line.
    if (node->parent == nullptr && hasNeighbour(record, info.triangleIndex)) {
        Point apex;
        if (apexAgainstFirstNeighbour(record, info.triangleIndex, apex))
            points.push_back(apex);
        return points;
    }
    Point midpoint;
    if (sharedEdgeMidpoint(record, info.triangleIndex, info.fromIndex, midpoint))
        points.push_back(midpoint);
    // The points follow the direction of travel. At a junction the centroid must come last,
    // because traceSearchTreeLines starts both branches from the end of the line.
    if (info.childCount == 0) {
        apexCorners(record, info.triangleIndex, info.fromIndex, points);
    } else if (info.childCount == 2) {
        Point corners[3];
        if (triangleCorners(record, info.triangleIndex, corners))
            points.push_back(centroid(corners));
    }
    return points;
}

GeoVectorT<Point> TriangleSearchTree::voronoiNodePoints(const Record& record, const Node* node)
{
    GeoVectorT<Point> points;
    Point corners[3];
    // A triangle that cannot be read gives no point, and its line runs straight on to the next
    // node's point.
    if (node != nullptr && triangleCorners(record, node->value.triangleIndex, corners))
        points.push_back(circumcentre(corners[0], corners[1], corners[2]));
    return points;
}

// Works relative to a and adds it back at the end. For a = (0, 0), b = (4, 0) and c = (0, 2), d is
// 16, b2 is 16 and c2 is 4, which gives (2, 1), the middle of the longest side.
Point TriangleSearchTree::circumcentre(const Point& a, const Point& b, const Point& c)
{
    const double bx = b.getX() - a.getX();
    const double by = b.getY() - a.getY();
    const double cx = c.getX() - a.getX();
    const double cy = c.getY() - a.getY();
    const double d = 2.0 * (bx * cy - cx * by);
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    // d is 0 for corners on one line. For nearly flat triangles the division can overflow, and the
    // finite test sends that case to the centroid too.
    if (d != 0.0) {
        const double x = a.getX() + (cy * b2 - by * c2) / d;
        const double y = a.getY() + (bx * c2 - cx * b2) / d;
        if (std::isfinite(x) && std::isfinite(y))
            return Point(x, y);
    }
    const Point corners[3] = {a, b, c};
    return centroid(corners);
}

// ---- Whole runs ------------------------------------------------------------------------------

LineString* TriangleSearchTree::mainPathLine(const Record& record)
{
    if (triangleCount(record) < 2)
        return nullptr;
    Tree tree(new Node(findSearchRoot(record)));
    std::vector<char> visited;
    growSearchTree(tree.root, record, visited);
    pruneToMainPath(tree, record);

    // The root is read only after pruning, which may have freed the first root and put another
    // node in its place.
    const Node* root = tree.root;
    Point rootPoint;
    if (!mainPathRootPoint(record, root, rootPoint))
        return nullptr;
    const GeoVectorT<Point> before = mainPathChainPoints(record, root->left);
    const GeoVectorT<Point> after = mainPathChainPoints(record, root->right);
    GeoVectorT<Point> points;
    points.reserve(before.size() + after.size() + 1);
    // Both chains run outwards from the root, so the left one is added backwards. With before =
    // p1, p2 and after = q1 the line is p2, p1, root point, q1.
    for (std::size_t i = before.size(); i-- > 0;)
        points.push_back(before[i]);
    points.push_back(rootPoint);
    for (const Point& p : after)
        points.push_back(p);
    if (points.size() < 2)
        return nullptr;
    return GeometryFactory::createLineString(std::move(points));
}

MultiLineString* TriangleSearchTree::originLines(const Record& record)
{
    if (triangleCount(record) < 2)
        return nullptr;
    Tree tree(new Node(findSearchRoot(record)));
    std::vector<char> visited;
    growSearchTree(tree.root, record, visited);
    MultiLineString* result = GeometryFactory::createMultiLineString();
    traceSearchTreeLines(tree.root, record, GeometryFactory::createLineString(), result, &originNodePoints);
    // Null stands for no lines, so the empty result is destroyed here and not handed to the
    // caller.
    if (result->getCount() == 0) {
        GeometryFactory::destoryGeometry(result);
        return nullptr;
    }
    return result;
}

bool TriangleSearchTree::voronoiLines(const Record& record, MultiLineString* result)
{
    // A refused call leaves result untouched. Otherwise the lines are added to what it already
    // holds, and true says only that the trace ran.
    if (triangleCount(record) < 2 || result == nullptr)
        return false;
    Tree tree(new Node(findSearchRoot(record)));
    std::vector<char> visited;
    growSearchTree(tree.root, record, visited);
    traceSearchTreeLines(tree.root, record, GeometryFactory::createLineString(), result, &voronoiNodePoints);
    return true;
}

} // namespace Algorithm
} // namespace Vel
