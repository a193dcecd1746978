// The triangle-tree method: an interior point on a junction or on the most
// evenly balanced triangle of the tree over the polygon's triangulation.

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>

#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include "interiorpoint/InteriorPointMeans.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::Point;
using Geometries::Polygon;

namespace {

typedef DelaunayBinaryTree::TriBinaryNode TreeNode;
typedef std::set<const TriTopoPolygon*> TriangleSet;

// Branch labels: the parent side, the left and the right subtree.
enum BranchLabel { BRANCH_PARENT = 1, BRANCH_LEFT = 2, BRANCH_RIGHT = 3 };

// Triangle-tree shaping of the polygon's triangulation.
const unsigned char TINY_FLAT_TYPE_BITS = 2;
const double TINY_FLAT_ANGLE_TOLERANCE = 0.0001;
const double TINY_FLAT_RATIO = 1.1;
// A neighbour across the second longest side wins when that side is nearly
// as long and the neighbour clearly larger.
const double SIDE_PREFERENCE_RATIO = 1.2;
// The imbalance of three branches ignores the smallest one when the middle
// one is more than this many times larger.
const double SMALL_BRANCH_RATIO = 2.0;
// A chosen triangle covering more than this share of the polygon keeps its
// centroid.
const double LARGE_TRIANGLE_SHARE = 0.5;

Point midPoint(const TriTopoArc* arc)
{
    const Point& a = arc->getStartNode()->getPoint();
    const Point& b = arc->getEndNode()->getPoint();
    return Point((a.getX() + b.getX()) / 2.0, (a.getY() + b.getY()) / 2.0);
}

// Nodes in depth-first order (explicit stack) with a parent and at least
// minChildren children.
void collectNodes(TreeNode* root, int minChildren, std::vector<TreeNode*>& out)
{
    std::set<const TreeNode*> visited;
    std::vector<TreeNode*> stack(1, root);
    while (!stack.empty()) {
        TreeNode* node = stack.back();
        stack.pop_back();
        if (node == nullptr || !visited.insert(node).second)
            continue;
        const int children = (node->left != nullptr ? 1 : 0) + (node->right != nullptr ? 1 : 0);
        if (node->parent != nullptr && children >= minChildren)
            out.push_back(node);
        stack.push_back(node->right);
        stack.push_back(node->left);
    }
}

void collectBranchNodes(TreeNode* root, std::vector<TreeNode*>& out)
{
    collectNodes(root, 2, out);
}

void collectInnerNodes(TreeNode* root, std::vector<TreeNode*>& out)
{
    collectNodes(root, 1, out);
}

// The distinct triangles of the subtree of start, never entering skip. A
// child whose triangle is already listed (a closure of a cycle) is not
// entered either.
void collectTriangles(const TreeNode* start, const TreeNode* skip, TriangleSet& out)
{
    if (start == nullptr || start == skip)
        return;
    std::vector<const TreeNode*> stack(1, start);
    out.insert(start->value);
    while (!stack.empty()) {
        const TreeNode* node = stack.back();
        stack.pop_back();
        for (const TreeNode* child : {node->left, node->right}) {
            if (child == nullptr || child == skip || out.count(child->value) > 0)
                continue;
            out.insert(child->value);
            stack.push_back(child);
        }
    }
}

void collectSubtreeTriangleSet(const TreeNode* node, TriangleSet& out)
{
    collectTriangles(node, nullptr, out);
}

void collectSubtreeTrianglesExcept(const TreeNode* root, const TreeNode* node, TriangleSet& out)
{
    collectTriangles(root, node, out);
}

double sumAreas(const TriangleSet& triangles)
{
    double area = 0.0;
    for (const TriTopoPolygon* t : triangles)
        area += t->getArea();
    return area;
}

// (label, area) of the parent side and of each child's subtree.
std::vector<std::pair<int, double> > cacLabelledBranchAreas(const TreeNode* node, const TreeNode* root)
{
    std::vector<std::pair<int, double> > branches;
    TriangleSet up;
    collectSubtreeTrianglesExcept(root, node, up);
    branches.push_back(std::make_pair(static_cast<int>(BRANCH_PARENT), sumAreas(up)));
    if (node->left != nullptr) {
        TriangleSet left;
        collectSubtreeTriangleSet(node->left, left);
        branches.push_back(std::make_pair(static_cast<int>(BRANCH_LEFT), sumAreas(left)));
    }
    if (node->right != nullptr) {
        TriangleSet right;
        collectSubtreeTriangleSet(node->right, right);
        branches.push_back(std::make_pair(static_cast<int>(BRANCH_RIGHT), sumAreas(right)));
    }
    return branches;
}

bool getCommonArcs(const TriTopoPolygon* a, const TriTopoPolygon* b, std::vector<TriTopoArc*>& out)
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    for (unsigned long long i = 0; i < a->getArcsSize(); ++i)
        if (b->containArc(a->getArc(i)))
            out.push_back(a->getArc(i));
    return !out.empty();
}

TriTopoArc* getFirstCommonArc(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    std::vector<TriTopoArc*> arcs;
    return getCommonArcs(a, b, arcs) ? arcs.front() : nullptr;
}

const TreeNode* neighbourTowards(const TreeNode* node, int label)
{
    return label == BRANCH_PARENT ? node->parent : (label == BRANCH_LEFT ? node->left : node->right);
}

// The midpoint of the side leading into the largest part of the tree seen
// from the branch node.
Point cacLargestBranchArcMidPoint(const TreeNode* node, const TreeNode* root)
{
    std::vector<std::pair<int, double> > branches = cacLabelledBranchAreas(node, root);
    std::stable_sort(branches.begin(), branches.end(),
                     [](const std::pair<int, double>& a, const std::pair<int, double>& b) {
                         return a.second > b.second;
                     });
    for (const std::pair<int, double>& branch : branches) {
        const TreeNode* neighbour = neighbourTowards(node, branch.first);
        if (neighbour == nullptr)
            continue;
        if (const TriTopoArc* arc = getFirstCommonArc(node->value, neighbour->value))
            return midPoint(arc);
    }
    return node->value->getCenter();
}

bool isInteriorArc(const TriTopoArc* arc)
{
    const TriTopoPolygon* left = arc->getLeftPolygon();
    const TriTopoPolygon* right = arc->getRightPolygon();
    return left != nullptr && right != nullptr && left->getFlag() && right->getFlag();
}

const TriTopoPolygon* across(const TriTopoArc* arc, const TriTopoPolygon* triangle)
{
    return arc->getLeftPolygon() == triangle ? arc->getRightPolygon() : arc->getLeftPolygon();
}

// The midpoint of an interior side of the triangle, preferring the longest
// unless the second is nearly as long and leads into a clearly larger
// neighbour. A triangle without interior sides (no flagged neighbour) gives
// its centroid.
Point* cacInteriorArcMidPoint(const TriTopoPolygon* triangle)
{
    std::vector<const TriTopoArc*> arcs;
    for (unsigned long long i = 0; i < triangle->getArcsSize(); ++i)
        arcs.push_back(triangle->getArc(i));
    std::stable_sort(arcs.begin(), arcs.end(), [](const TriTopoArc* a, const TriTopoArc* b) {
        return a->getArcLength() > b->getArcLength();
    });
    std::vector<const TriTopoArc*> interior;
    for (const TriTopoArc* arc : arcs)
        if (isInteriorArc(arc))
            interior.push_back(arc);
    if (interior.empty())
        return GeometryFactory::createPoint(triangle->getCenter());
    const TriTopoArc* chosen = interior[0];
    if (interior.size() >= 2) {
        const TriTopoArc* e1 = interior[0];
        const TriTopoArc* e2 = interior[1];
        if (e1->getArcLength() < SIDE_PREFERENCE_RATIO * e2->getArcLength() &&
            across(e2, triangle)->getArea() > SIDE_PREFERENCE_RATIO * across(e1, triangle)->getArea())
            chosen = e2;
    }
    return GeometryFactory::createPoint(midPoint(chosen));
}

Point* largestFlaggedTriangleArcMidPoint(const DelaunayTopology::TriTopoPolygonList& flagged)
{
    const TriTopoPolygon* largest = flagged[0];
    for (std::size_t i = 1; i < flagged.size(); ++i)
        if (flagged[i]->getArea() > largest->getArea())
            largest = flagged[i];
    return cacInteriorArcMidPoint(largest);
}

double ratio(double larger, double smaller)
{
    if (smaller > 0.0)
        return larger / smaller;
    return larger > 0.0 ? std::numeric_limits<double>::infinity() : 1.0;
}

// How unevenly the branches around the node split the tree, and the label
// of the largest branch.
double cacImbalance(const TreeNode* node, const TreeNode* root, int& largestLabel)
{
    std::vector<std::pair<int, double> > branches = cacLabelledBranchAreas(node, root);
    std::stable_sort(branches.begin(), branches.end(),
                     [](const std::pair<int, double>& a, const std::pair<int, double>& b) {
                         return a.second < b.second;
                     });
    largestLabel = branches.back().first;
    if (branches.size() == 2)
        return ratio(branches[1].second, branches[0].second);
    const double g = ratio(branches[1].second, branches[0].second);
    const double f = ratio(branches[2].second, branches[1].second);
    return g > SMALL_BRANCH_RATIO ? f : (f + g) * 0.5;
}

// The polygon's triangulation with the triangles inside it flagged, and the
// tree over them; the caller's point comes from a method working on them.
class TriangleTree {
public:
    explicit TriangleTree(const Polygon* polygon) : m_polygon(polygon)
    {
        m_topology.addGeometry(polygon, -1.0, true, false);
        m_topology.buildDelaunayTopology(Delaunay::DelaunayType_SplitSegmentsHull, false);
        m_topology.setTriangleFlagInGeometry(polygon, true, false);
        m_topology.setTinyFlatTriangleFlag(true, false, TINY_FLAT_TYPE_BITS, TINY_FLAT_ANGLE_TOLERANCE,
                                           TINY_FLAT_RATIO);
        m_flagged = m_topology.getFlagedTriTopoPolygons(true);
        if (m_flagged.size() >= 2) {
            m_tree.setDelaunayTopology(&m_topology);
            m_tree.setStartTriTopoPolygonMode(DelaunayBinaryTree::StartMode_ListOrder);
            m_tree.buildDelaunayBinaryTree(nullptr);
        }
    }

    // Null when no triangle is flagged, the point of a single triangle, or
    // the point of the method over the tree (null when no tree grew).
    template <class Method>
    Point* pointBy(Method method)
    {
        if (m_flagged.empty())
            return nullptr;
        if (m_flagged.size() == 1) {
            const TriTopoPolygon* t = m_flagged[0];
            GeoVectorT<Point> corners;
            for (unsigned long long i = 0; i < 3; ++i)
                corners.push_back(t->getNode(i)->getPoint());
            corners.push_back(t->getNode(0)->getPoint());
            return GeometryFactory::createPoint(InteriorPointMeans::cacMeanPoint(corners));
        }
        const DelaunayBinaryTree::TriBinaryTree* tree = m_tree.getTriBinaryTree();
        if (tree == nullptr || tree->root == nullptr)
            return nullptr;
        return method(tree->root, m_flagged, m_polygon);
    }

private:
    const Polygon* m_polygon;
    DelaunayTopology m_topology;
    DelaunayTopology::TriTopoPolygonList m_flagged;
    DelaunayBinaryTree m_tree;
};

Point* extractInteriorPointByBranchNodes(TreeNode* root, const DelaunayTopology::TriTopoPolygonList& flagged,
                                         const Polygon*)
{
    std::vector<TreeNode*> branches;
    collectBranchNodes(root, branches);
    if (branches.empty())
        return largestFlaggedTriangleArcMidPoint(flagged);
    if (branches.size() == 1)
        return GeometryFactory::createPoint(cacLargestBranchArcMidPoint(branches[0], root));
    std::stable_sort(branches.begin(), branches.end(), [](const TreeNode* a, const TreeNode* b) {
        return a->value->getArea() > b->value->getArea();
    });
    if (const TriTopoArc* arc = getFirstCommonArc(branches[0]->value, branches[1]->value))
        return GeometryFactory::createPoint(midPoint(arc));
    return GeometryFactory::createPoint(cacLargestBranchArcMidPoint(branches[0], root));
}

Point* extractInteriorPointByBranchBalance(TreeNode* root, const DelaunayTopology::TriTopoPolygonList& flagged,
                                           const Polygon* polygon)
{
    std::vector<TreeNode*> inner;
    collectInnerNodes(root, inner);
    if (inner.empty())
        return largestFlaggedTriangleArcMidPoint(flagged);
    const TreeNode* chosen = nullptr;
    int chosenLabel = BRANCH_PARENT;
    double smallest = 0.0;
    for (const TreeNode* node : inner) {
        int label = BRANCH_PARENT;
        const double imbalance = cacImbalance(node, root, label);
        if (chosen == nullptr || imbalance < smallest) {
            chosen = node;
            chosenLabel = label;
            smallest = imbalance;
        }
    }
    const TreeNode* neighbour = neighbourTowards(chosen, chosenLabel);
    const TriTopoArc* arc = neighbour != nullptr ? getFirstCommonArc(chosen->value, neighbour->value) : nullptr;
    const double area = polygon->getAera();
    if (arc != nullptr && area > 0.0 && chosen->value->getArea() / area <= LARGE_TRIANGLE_SHARE)
        return GeometryFactory::createPoint(midPoint(arc));
    return GeometryFactory::createPoint(chosen->value->getCenter());
}

} // namespace

Point* GeometryInteriorPointExtractor::extractPolygonInteriorPoint2(const Polygon* polygon, unsigned char methods)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return nullptr;
    const GeoVectorT<Point>& ring = polygon->getExteriorRing()->getPoints();
    if (ring.size() < 4)
        return nullptr;
    if (ring.size() == 4 && polygon->getInteriorRingsCount() == 0)
        return GeometryFactory::createPoint(InteriorPointMeans::cacRingMeanPoint(ring));
    Point* point = nullptr;
    if ((methods & 1) != 0)
        point = TriangleTree(polygon).pointBy(extractInteriorPointByBranchNodes);
    else if ((methods & 2) != 0)
        point = TriangleTree(polygon).pointBy(extractInteriorPointByBranchBalance);
    if (point != nullptr)
        return point;
    return GeometryFactory::createPoint(InteriorPointMeans::cacRingMeanPoint(ring));
}

} // namespace Algorithm
} // namespace Vel
