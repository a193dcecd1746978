/*
 * Walks binary trees of triangles to list and classify their nodes and to add up areas and
 * skeleton lengths. A tree's length is the sum of one piece per node, chosen by nodeLength from
 * the node's links. The overloads without a tree add up m_triBinaryTrees and keep the sums in
 * m_cachedTotalArea and m_cachedTotalLength, where a negative value means not yet computed. The
 * trimming methods call forgetTotals before they cut; other code that changes a tree needs the
 * same call.
 */
#include <Algorithm/skeleton/DelaunayBinaryTree.h>

#include "skeleton/TriTreeWalks.h"

#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Point;

typedef DelaunayBinaryTree::TriBinaryTree TriBinaryTree;
typedef DelaunayBinaryTree::TriBinaryNode TriBinaryNode;

namespace {

// Pre-order, right subtree first, over every node of the tree.
template <class Visit>
void walkTree(const TriBinaryTree* tree, Visit visit)
{
    if (!tree || !tree->root)
        return;
    std::vector<const TriBinaryNode*> stack;
    stack.push_back(tree->root);
    while (!stack.empty()) {
        const TriBinaryNode* node = stack.back();
        stack.pop_back();
        visit(node);
        if (node->left)
            stack.push_back(node->left);
        if (node->right)
            stack.push_back(node->right);
    }
}

double distance(const Point& a, const Point& b)
{
    return Point::Distance(a, b, true);
}

// Junction: the centre's distances to the midpoints of the three sides.
double junctionNodeLength(const TriTopoPolygon* triangle)
{
    if (!TriTree::isCompleteTriangle(triangle))
        return 0.0;
    const Point centre = triangle->getCenter();
    const Point& p0 = triangle->getNode(0)->getPoint();
    const Point& p1 = triangle->getNode(1)->getPoint();
    const Point& p2 = triangle->getNode(2)->getPoint();
    const Point m01((p0.getX() + p1.getX()) * 0.5, (p0.getY() + p1.getY()) * 0.5);
    const Point m02((p0.getX() + p2.getX()) * 0.5, (p0.getY() + p2.getY()) * 0.5);
    const Point m12((p1.getX() + p2.getX()) * 0.5, (p1.getY() + p2.getY()) * 0.5);
    return distance(centre, m01) + distance(centre, m02) + distance(centre, m12);
}

// End: from the vertex the neighbour lacks to the side they share.
double endNodeLength(const TriTopoPolygon* triangle, const TriTopoPolygon* neighbour)
{
    if (!neighbour || !TriTree::isCompleteTriangle(triangle) || !TriTree::isCompleteTriangle(neighbour))
        return 0.0;
    // Takes the first vertex the neighbour does not hold. For (0,0), (2,0), (1,3) and a neighbour
    // holding the first two, the piece runs from (1,3) to (1,0). If the neighbour holds all three,
    // the result is 0.
    for (unsigned long long i = 0; i < 3; ++i) {
        const TriTopoNode* vertex = triangle->getNode(i);
        if (neighbour->containNode(vertex))
            continue;
        Point shared;
        DelaunayBinaryTree::getCommonArcMidPoint(neighbour, triangle, shared);
        return distance(vertex->getPoint(), shared);
    }
    return 0.0;
}

// Trunk: between the midpoints of the sides shared with the two neighbours.
double trunkNodeLength(const TriTopoPolygon* triangle, const TriTopoPolygon* first, const TriTopoPolygon* second)
{
    if (!first || !second || !TriTree::isCompleteTriangle(triangle) || !TriTree::isCompleteTriangle(first) ||
        !TriTree::isCompleteTriangle(second))
        return 0.0;
    Point a;
    Point b;
    DelaunayBinaryTree::getCommonArcMidPoint(triangle, first, a);
    DelaunayBinaryTree::getCommonArcMidPoint(triangle, second, b);
    return distance(a, b);
}

// Two children make a junction with or without a parent, so that case is tested first. With a
// parent, one child gives a trunk piece and no child an end piece; a root with fewer than two
// children adds 0.
double nodeLength(const TriBinaryNode* node)
{
    const TriBinaryNode* only = node->left ? node->left : node->right;
    if (node->left && node->right)
        return junctionNodeLength(node->value);
    if (!only)
        return node->parent ? endNodeLength(node->value, node->parent->value) : 0.0;
    return node->parent ? trunkNodeLength(node->value, node->parent->value, only->value) : 0.0;
}

} // namespace

// ---- Node lists --------------------------------------------------------------

void DelaunayBinaryTree::getTrianglesOfBinaryTree(const TriBinaryTree* tree, TriTopoPolygonList& out)
{
    out.clear();
    // The value is not checked, so a node without a triangle puts a null entry in the list.
    walkTree(tree, [&out](const TriBinaryNode* node) { out.push_back(node->value); });
}

void DelaunayBinaryTree::getBranchNodes(TriBinaryNodeList& out, const TriBinaryTree* tree) const
{
    tree = currentTree(tree);
    if (tree)
        TriTree::collectBranchNodes(tree->root, out);
}

void DelaunayBinaryTree::getLeaveNodes(TriBinaryNodeList& out, const TriBinaryTree* tree) const
{
    tree = currentTree(tree);
    if (tree)
        TriTree::collectLeafNodes(tree->root, out);
}

// For a node with a parent the class is the number of its links: the parent plus one or two
// children. Only the right child is tested for class 3, so a lone child has to sit on the left;
// trimNodesWithDirection moves one there for this reason of order. findFirstBranchNode searches
// for class 3.
int DelaunayBinaryTree::getNodeClass(const TriBinaryNode* node)
{
    if (!node)
        return 0;
    if (!node->parent)
        return node->left && node->right ? 2 : 1;
    if (node->right)
        return 3;
    return node->left ? 2 : 1;
}

// ---- Areas -------------------------------------------------------------------

AlgorithmVectorT<double> DelaunayBinaryTree::getNodeBranchArea(const TriBinaryNode* node)
{
    AlgorithmVectorT<double> areas;
    if (!node)
        return areas;
    const double left = TriTree::subtreeArea(node->left);
    const double right = TriTree::subtreeArea(node->right);
    if (!node->parent) {
        if (node->left && node->right) {
            areas.push_back(TriTree::subtreeArea(node));
            areas.push_back(left);
        } else if (node->left) {
            areas.push_back(left);
        }
        return areas;
    }
    // With a parent, the entries come in the order up, left, right, which Direction in the
    // trimming code follows. The right area is added only beside a left one, so a node with a left
    // child alone gives two entries.
    areas.push_back(TriTree::subtreeArea(TriTree::getRootNode(node), node));
    if (node->left)
        areas.push_back(left);
    if (node->left && node->right)
        areas.push_back(right);
    return areas;
}

double DelaunayBinaryTree::getTotalArea(const TriBinaryTree* tree)
{
    return tree ? TriTree::subtreeArea(tree->root) : 0.0;
}

double DelaunayBinaryTree::getTotalLength(const TriBinaryTree* tree)
{
    double sum = 0.0;
    walkTree(tree, [&sum](const TriBinaryNode* node) { sum += nodeLength(node); });
    return sum;
}

double DelaunayBinaryTree::getTotalArea()
{
    // Zero is a valid stored sum, so an empty list of trees is not added up again.
    if (m_cachedTotalArea >= 0.0)
        return m_cachedTotalArea;
    double sum = 0.0;
    for (const TriBinaryTree* tree : m_triBinaryTrees)
        sum += getTotalArea(tree);
    m_cachedTotalArea = sum;
    return sum;
}

double DelaunayBinaryTree::getTotalLength()
{
    if (m_cachedTotalLength >= 0.0)
        return m_cachedTotalLength;
    double sum = 0.0;
    for (const TriBinaryTree* tree : m_triBinaryTrees)
        sum += getTotalLength(tree);
    m_cachedTotalLength = sum;
    return sum;
}

// ---- Shared side -------------------------------------------------------------

void DelaunayBinaryTree::getCommonArcMidPoint(const TriTopoPolygon* a, const TriTopoPolygon* b, Point& out)
{
    // On a null argument or when a is not a triangle, out keeps the value the caller gave it.
    if (!a || !b || a->getNodesSize() != 3)
        return;
    const TriTopoNode* first;
    const TriTopoNode* second;
    // Relies on the triangles sharing a side, so testing two nodes of a is enough. With a = (0,0),
    // (4,0), (0,2) and b holding the first and third, node 0 is found and node 1 is not, which
    // leaves side 0-2 and the midpoint (0,1).
    if (!b->containNode(a->getNode(0))) {
        first = a->getNode(1);
        second = a->getNode(2);
    } else if (b->containNode(a->getNode(1))) {
        first = a->getNode(0);
        second = a->getNode(1);
    } else {
        first = a->getNode(0);
        second = a->getNode(2);
    }
    const Point& p = first->getPoint();
    const Point& q = second->getPoint();
    out = Point((p.getX() + q.getX()) * 0.5, (p.getY() + q.getY()) * 0.5);
}

} // namespace Algorithm
} // namespace Vel
