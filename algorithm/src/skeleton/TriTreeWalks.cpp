/*
 * Gathers node lists, area sums and border flags from triangle binary trees, and works out where a
 * line ends inside an end triangle. The subtree functions run through walkSubtree, so they share
 * one visiting order and one way of leaving out a branch. The ancestor functions climb parent
 * links instead, and findFirstCommonNode can compare the paths this gives. For line ends,
 * appendEndPoint and cacEndPointDistance both rely on chooseEndPoint, so an aligned end and its
 * length use the same rule. Output lists are added to and never cleared, so the caller decides
 * what they hold at the start.
 */
#include "skeleton/TriTreeWalks.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>

#include <unordered_map>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace TriTree {

using Geometries::Point;

namespace {

// Pre-order, right subtree first: push left, then right.
template <class Visit>
void walkSubtree(const Node* node, const Node* skip, Visit visit)
{
    // The start node is tested against skip as well, so a walk that begins at the skipped node
    // visits nothing.
    if (!node || node == skip)
        return;
    std::vector<const Node*> stack;
    stack.push_back(node);
    while (!stack.empty()) {
        const Node* current = stack.back();
        stack.pop_back();
        // The children are read after the visit, so a visitor must leave the node and its links in
        // place. With a left child L and a right child R that has a left child RL, the order is
        // start, R, RL, L.
        visit(current);
        if (current->left && current->left != skip)
            stack.push_back(current->left);
        if (current->right && current->right != skip)
            stack.push_back(current->right);
    }
}

} // namespace

// ---- Node lists --------------------------------------------------------------

void collectBranchNodes(const Node* node, NodeList& out)
{
    walkSubtree(node, nullptr, [&out](const Node* n) {
        // A root with two children fails the parent test and is left out. The const_cast only fits
        // the list's element type; the walk changes nothing.
        if (n->parent && n->left && n->right)
            out.push_back(const_cast<Node*>(n));
    });
}

void collectLeafNodes(const Node* node, NodeList& out)
{
    walkSubtree(node, nullptr, [&out, node](const Node* n) {
        // A childless start node is taken once, by the first test. The second test adds a start
        // node with children only when it has no parent, so a walk begun in the middle of a tree
        // yields leaves alone.
        if (!n->left && !n->right)
            out.push_back(const_cast<Node*>(n));
        else if (n == node && !n->parent)
            out.push_back(const_cast<Node*>(n));
    });
}

void findBranchNodes(const Node* node, NodeList& out)
{
    walkSubtree(node, nullptr, [&out](const Node* n) {
        // Only the right link is tested: a node with a right child and no left one is listed here
        // but not by collectBranchNodes.
        if (n->parent && n->right)
            out.push_back(const_cast<Node*>(n));
    });
}

void collectClosureNodes(const Node* node, ClosureMap& closures)
{
    walkSubtree(node, nullptr, [&closures](const Node* n) {
        if (n->hasFlag(Node::NodeFlag_Closure))
            closures[n->value].push_back(const_cast<Node*>(n));
    });
}

// ---- Sums and flags ----------------------------------------------------------

void sumSubtreeArea(const Node* node, double& sum, const Node* skip)
{
    walkSubtree(node, skip, [&sum](const Node* n) {
        // A node without a triangle adds nothing, but its children are still walked.
        if (n->value)
            sum += n->value->getArea();
    });
}

double subtreeArea(const Node* node, const Node* skip)
{
    double sum = 0.0;
    sumSubtreeArea(node, sum, skip);
    return sum;
}

bool touchesOuterArc(const TriTopoPolygon* triangle)
{
    for (unsigned long long i = 0; triangle && i < 3; ++i) {
        const TriTopoArc* arc = triangle->getArc(i);
        if (arc && (!arc->getLeftPolygon() || !arc->getRightPolygon()))
            return true;
    }
    return false;
}

bool subtreeTouchesOuterArc(const Node* node, const Node* skip)
{
    bool touches = false;
    // After the first hit the short-circuit spares the arc tests, though the walk still runs
    // through the remaining nodes.
    walkSubtree(node, skip, [&touches](const Node* n) { touches = touches || touchesOuterArc(n->value); });
    return touches;
}

// ---- Small functions ---------------------------------------------------------

TriTopoArc* findCommonArc(const TriTopoPolygon* a, const TriTopoPolygon* b)
{
    if (!a || !b)
        return nullptr;
    for (unsigned long long i = 0; i < b->getArcsSize(); ++i) {
        TriTopoArc* arc = b->getArc(i);
        if (arc && a->containArc(arc))
            return arc;
    }
    return nullptr;
}

Node* findBranchAncestor(const Node* node)
{
    if (!node)
        return nullptr;
    // The climb starts at the parent, so the node is never its own answer, and a root is returned
    // only if it has two children or the cut flag.
    for (Node* up = node->parent; up; up = up->parent) {
        if ((up->left && up->right) || up->hasFlag(Node::NodeFlag_Cut))
            return up;
    }
    return nullptr;
}

Node* getRootNode(const Node* node)
{
    if (!node)
        return nullptr;
    while (node->parent)
        node = node->parent;
    return const_cast<Node*>(node);
}

void collectPathToRoot(Node* node, NodeList& out)
{
    // The node comes first and the root last. Two such paths from one tree therefore meet, in
    // findFirstCommonNode, at the nearest node they share.
    for (; node; node = node->parent)
        out.push_back(node);
}

CommonNode findFirstCommonNode(const NodeList& first, const NodeList& second)
{
    // For the lists n1, n2, r and n3, n4, n2, r the first is walked: n1 is not found, n2 is, and
    // the result is n2 with positions 1 and 2.
    const bool walkSecond = second.size() < first.size();
    const NodeList& walked = walkSecond ? second : first;
    const NodeList& other = walkSecond ? first : second;
    // Positions of the other list by node, the first occurrence kept, so
    // that two paths of a deep tree meet in linear time.
    std::unordered_map<const Node*, std::size_t> positions;
    positions.reserve(other.size());
    for (std::size_t i = 0; i < other.size(); ++i)
        positions.emplace(other[i], i);
    for (std::size_t i = 0; i < walked.size(); ++i) {
        const auto found = positions.find(walked[i]);
        if (found == positions.end())
            continue;
        // The positions are put back in argument order, since either argument may be the walked
        // list.
        if (walkSecond)
            return CommonNode{walked[i], found->second, i};
        return CommonNode{walked[i], i, found->second};
    }
    return CommonNode{nullptr, 0, 0};
}

bool isCompleteTriangle(const TriTopoPolygon* triangle)
{
    if (!triangle || triangle->getNodesSize() != 3 || triangle->getArcsSize() != 3)
        return false;
    for (unsigned long long i = 0; i < 3; ++i) {
        const TriTopoArc* arc = triangle->getArc(i);
        if (!arc || !arc->getStartNode() || !arc->getEndNode())
            return false;
    }
    return true;
}

Point arcMidPoint(const TriTopoArc* arc)
{
    // Neither the arc nor its end nodes are tested here; the caller must have done so, as
    // chooseEndPoint does for each side.
    return GeometryAlgorithm::cacPointOnLine(arc->getStartNode()->getPoint(), arc->getEndNode()->getPoint(), 0.5);
}

// ---- Line ends ---------------------------------------------------------------

Point chooseByLargestAngle(const Point& c0, const Point& c1, const Point& c2, const Point& last,
                           const Point& secondLast)
{
    const Point* candidates[3] = {&c0, &c1, &c2};
    const Point* best = candidates[0];
    // Going straight on gives the largest angle: coming from (0, 0) to (1, 0), a candidate at (2,
    // 0) makes a half turn and beats one at (1, 1), which makes a quarter turn.
    double bestAngle = GeometryAlgorithm::cacAngle(last, secondLast, c0, GeometryAlgorithm::GeoALG_ZERO);
    for (int i = 1; i < 3; ++i) {
        const double angle =
            GeometryAlgorithm::cacAngle(last, secondLast, *candidates[i], GeometryAlgorithm::GeoALG_ZERO);
        if (angle > bestAngle) {
            bestAngle = angle;
            best = candidates[i];
        }
    }
    return Point(best->getX(), best->getY());
}

Point chooseEndPoint(const TriTopoPolygon* triangle, const TriTopoArc* arc, const Point& apex, const Point& last,
                     const Point& secondLast)
{
    // A side that cannot be read leaves the apex in its place.
    Point candidates[2] = {apex, apex};
    int found = 0;
    for (unsigned long long i = 0; triangle && i < triangle->getArcsSize() && found < 2; ++i) {
        const TriTopoArc* side = triangle->getArc(i);
        if (!side || side == arc || !side->getStartNode() || !side->getEndNode())
            continue;
        candidates[found++] = arcMidPoint(side);
    }
    // The apex goes last because the earlier candidate wins a tie, so a midpoint at an equal angle
    // is preferred to it.
    return chooseByLargestAngle(candidates[0], candidates[1], apex, last, secondLast);
}

void appendEndPoint(const TriTopoPolygon* triangle, const TriTopoArc* arc, Geometries::LineString* line,
                    const TriTopoNode* apex, unsigned char mode)
{
    if (!line || !apex)
        return;
    const Point& apexPoint = apex->getPoint();
    const std::uint64_t count = line->getPointsCount();
    // Two points are needed to give the line a direction; a shorter line ends at the apex whatever
    // the mode.
    if ((mode & SkeletonMode_AlignedEnd) && count > 1) {
        const Point last = line->getPoint(count - 1);
        const Point secondLast = line->getPoint(count - 2);
        line->appendPoint(chooseEndPoint(triangle, arc, apexPoint, last, secondLast));
        if (mode & SkeletonMode_AlignedEndAndApex)
            line->appendPoint(apexPoint.getX(), apexPoint.getY());
        return;
    }
    line->appendPoint(apexPoint.getX(), apexPoint.getY());
}

double cacEndPointDistance(const TriTopoPolygon* triangle, const TriTopoArc* arc, const Point& apex,
                           const Point& last, const Point& secondLast, unsigned char mode)
{
    // The marker is compared exactly, so it has to be passed as the constant itself. One marked
    // coordinate is enough to fall back to the distance to the apex.
    if ((mode & SkeletonMode_AlignedEnd) && secondLast.getX() != MissingPointMarker &&
        secondLast.getY() != MissingPointMarker) {
        const Point chosen = chooseEndPoint(triangle, arc, apex, last, secondLast);
        return GeometryAlgorithm::cacPtDist(chosen, last, true);
    }
    return GeometryAlgorithm::cacPtDist(last, apex, true);
}

} // namespace TriTree
} // namespace Algorithm
} // namespace Vel
