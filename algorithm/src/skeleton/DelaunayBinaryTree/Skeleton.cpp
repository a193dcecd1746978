/*
 * Turns trees and paths of triangles into skeleton lines. The tree methods settle which tree and
 * mode to use, let the TriTree walks fill a new MultiLineString, and return null if nothing was
 * drawn. The path methods start at a given point and run through the midpoints of the sides that
 * consecutive triangles share, so they need a path in neighbour order, which sortSearchedPath can
 * produce for an unbranched chain. Returned geometry is not kept here, so releasing it falls to
 * the caller.
 */
#include <Algorithm/skeleton/DelaunayBinaryTree.h>

#include "skeleton/TriTreeSkeleton.h"
#include "skeleton/TriTreeWalks.h"

#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

typedef DelaunayBinaryTree::TriBinaryTree TriBinaryTree;
typedef DelaunayBinaryTree::TriBinaryNode TriBinaryNode;
typedef DelaunayBinaryTree::TriTopoPolygonList TriTopoPolygonList;

namespace {

// The result of a walk, or null when the walk drew no line.
MultiLineString* keepIfAny(MultiLineString* lines)
{
    // Takes over the collection: an empty one is destroyed here, so callers must go on with the
    // returned pointer and not the one they passed.
    if (lines->getCount() == 0) {
        GeometryFactory::destoryGeometry(lines);
        return nullptr;
    }
    return lines;
}

} // namespace

// ---- Skeleton lines of trees -------------------------------------------------

MultiLineString* DelaunayBinaryTree::extractSkeletonLines(const TriBinaryTree* tree, unsigned char mode)
{
    if (!tree)
        return nullptr;
    MultiLineString* lines = GeometryFactory::createMultiLineString();
    TriTree::extractTreeSkeletonLines(tree->root, lines, mode);
    return keepIfAny(lines);
}

MultiLineString* DelaunayBinaryTree::extractSkeletonLines(const AlgorithmVectorT<double>& labels,
                                                          const AlgorithmVectorT<double>& weights,
                                                          const TriBinaryTree* tree, unsigned char mode)
{
    // Without weights the labels are ignored too, and the plain overload does its own null check
    // on the tree.
    if (weights.empty())
        return extractSkeletonLines(tree, mode);
    if (!tree)
        return nullptr;
    MultiLineString* lines = GeometryFactory::createMultiLineString();
    TriTree::extractWeightedTreeSkeletonLines(tree->root, labels, weights, lines, mode);
    return keepIfAny(lines);
}

MultiLineString* DelaunayBinaryTree::extractSkeletonLinesByTree(const TriBinaryTree* tree) const
{
    // The mode lives in the topology; without one there is nothing to read.
    if (!m_delaunayTopology)
        return nullptr;
    // currentTree may yield null; the static overload then returns null as well.
    return extractSkeletonLines(currentTree(tree), m_delaunayTopology->getTriangleSkeletonMode());
}

MultiLineString* DelaunayBinaryTree::extractSkeletonLinesByTree(const AlgorithmVectorT<double>& labels,
                                                                const AlgorithmVectorT<double>& weights,
                                                                const TriBinaryTree* tree) const
{
    if (!m_delaunayTopology)
        return nullptr;
    return extractSkeletonLines(labels, weights, currentTree(tree), m_delaunayTopology->getTriangleSkeletonMode());
}

TriBinaryNode* DelaunayBinaryTree::getTriBinaryNodeByTriPolygon(const TriTopoPolygon* triangle,
                                                                const TriBinaryTree* tree) const
{
    tree = currentTree(tree);
    return tree ? TriTree::findTreeNodeOfTriangle(tree->root, triangle) : nullptr;
}

// ---- Lines along triangle paths ----------------------------------------------

TriTopoPolygon* DelaunayBinaryTree::cacStartTriTopoPolygon(const TriTopoPolygonList& path, const Point& point)
{
    return TriTree::findTriangleContainingPoint(point, path);
}

// May reverse the caller's path in place. With p1 in the last of T1, T2, T3 the path becomes T3,
// T2, T1; any search result other than path[0] triggers this, and p2 plays no part in the choice.
LineString* DelaunayBinaryTree::extractLineString(TriTopoPolygonList& path, const Point& p1, const Point& p2)
{
    if (path.empty())
        return nullptr;
    LineString* line = GeometryFactory::createLineString();
    if (path.size() >= 2) {
        if (cacStartTriTopoPolygon(path, p1) != path[0])
            std::reverse(path.begin(), path.end());
        line->appendPoint(p1.getX(), p1.getY());
        TriTree::appendSharedEdgeMidpoints(path, line);
    } else {
        // A single triangle has no shared side to pass through, so the line is just p1 to p2.
        line->appendPoint(p1.getX(), p1.getY());
    }
    line->appendPoint(p2.getX(), p2.getY());
    return line;
}

LineString* DelaunayBinaryTree::extractLineString(TriTopoPolygonList& path, const Point& p, unsigned char mode)
{
    if (path.empty())
        return nullptr;
    if (path.size() == 1) {
        const TriTopoArc* side = TriTree::findFarthestTriangleArc(p, path[0]);
        // Tested before the line is created, so this exit has nothing to release.
        if (!side)
            return nullptr;
        LineString* line = GeometryFactory::createLineString();
        line->appendPoint(p.getX(), p.getY());
        line->appendPoint(TriTree::arcMidPoint(side));
        return line;
    }
    if (cacStartTriTopoPolygon(path, p) != path[0])
        std::reverse(path.begin(), path.end());
    LineString* line = GeometryFactory::createLineString();
    line->appendPoint(p.getX(), p.getY());
    TriTree::appendSharedEdgeMidpoints(path, line);
    // Must follow the reversal, since the end is the triangle farthest along the path from p. The
    // side it was entered by and the node opposite that side are handed over with the mode to
    // finish the line. At least two triangles are present here, so size() - 2 is a valid index.
    const TriTopoPolygon* last = path[path.size() - 1];
    const TriTopoArc* side = TriTree::findCommonArc(last, path[path.size() - 2]);
    TriTree::appendEndPoint(last, side, line, last ? last->getNodeNotOnArc(side) : nullptr, mode);
    return line;
}

// Rebuilds the path as a depth-first walk from start over flagged neighbours that belong to it.
// For a chain A-B-C-D given as C, A, D, B, starting at A yields A, B, C, D; starting at B yields
// one arm after the other, so start should be an end of the chain. Members not reached are
// dropped, and start is kept even if it is unflagged or not a member.
void DelaunayBinaryTree::sortSearchedPath(TriTopoPolygonList& path, TriTopoPolygon* start)
{
    const std::unordered_set<const TriTopoPolygon*> members(path.begin(), path.end());
    std::unordered_set<const TriTopoPolygon*> visited;
    TriTopoPolygonList ordered;
    std::vector<TriTopoPolygon*> stack;
    stack.push_back(start);
    while (!stack.empty()) {
        TriTopoPolygon* triangle = stack.back();
        stack.pop_back();
        // A triangle can be pushed by several neighbours before its first visit, so later copies
        // are skipped. A null start also ends here and leaves the path empty.
        if (!triangle || visited.count(triangle))
            continue;
        ordered.push_back(triangle);
        visited.insert(triangle);
        for (unsigned long long i = 0; i < triangle->getNeighborPolygonSize(); ++i) {
            TriTopoPolygon* neighbour = triangle->getNeighborPolygon(i);
            if (neighbour && neighbour->getFlag() && members.count(neighbour) && !visited.count(neighbour))
                stack.push_back(neighbour);
        }
    }
    path = ordered;
}

} // namespace Algorithm
} // namespace Vel
