// Main-direction skeleton lines over a caller's triangle topology: a line
// between two given points, or from one point to the far end of the longest
// arm of the flagged area.

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>

#include "skeleton/TriTreeSkeleton.h"
#include "skeleton/TriTreeWalks.h"
#include "skeleton/SkeletonLineJoin.h"
#include "triangulate/TriangleFlagGuard.h"

#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Algorithm/triangulate/DelaunayTopology.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::MultiLineString;
using Geometries::Point;

namespace {

using TriTree::NodeList;
using TriTree::SkeletonPieceTable;
typedef TriTree::Tree TriangleTree;
typedef TriTree::Node TriangleNode;
typedef DelaunayTopology::TriTopoPolygonList TriangleList;


TriangleList trianglesAt(const DelaunayTopology& topology, const Point& point)
{
    return topology.getTriTopoPolygons(Envelope(point.getX(), point.getY(), point.getX(), point.getY()));
}

// The triangle of the flagged ones at the point that contains it, else the
// one whose side lines come nearest; null when none is flagged.
TriTopoPolygon* startTriangle(const TriangleList& atPoint, const Point& point)
{
    std::vector<TriTopoPolygon*> flagged;
    for (TriTopoPolygon* triangle : atPoint) {
        if (triangle->getFlag())
            flagged.push_back(triangle);
    }
    if (flagged.empty())
        return nullptr;
    return TriTree::findSkeletonStartTriangle(point, flagged);
}

// One line out of a collection that is taken over: its only line itself, or
// a copy of the longest (the first of equal lengths).
LineString* takeLongestLine(MultiLineString* lines)
{
    if (lines == nullptr)
        return nullptr;
    if (lines->getCount() == 1) {
        LineString* only = lines->getLineString(0);
        lines->clear(false);
        GeometryFactory::destoryGeometry(lines);
        return only;
    }
    const LineString* longest = nullptr;
    double longestLength = 0.0;
    for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
        const LineString* line = lines->getLineString(i);
        if (line == nullptr)
            continue;
        const double length = line->getLength();
        if (longest == nullptr || length > longestLength) {
            longest = line;
            longestLength = length;
        }
    }
    LineString* copy = longest != nullptr ? longest->clone() : nullptr;
    GeometryFactory::destoryGeometry(lines);
    return copy;
}

// The lines of the tree as one line: merged when there are several.
LineString* treeLineMerged(TriangleTree* tree, unsigned char mode)
{
    OwnedGeometry<MultiLineString> lines(DelaunayBinaryTree::extractSkeletonLines(tree, mode));
    return lines ? joinSkeletonLines(*lines) : nullptr;
}

void replacePoint(LineString& line, std::uint64_t index, const Point& point)
{
    line.erase(line.begin() + index);
    line.insert(index, point);
}

// Ends the merged line at a and b where its ends are corners of the
// triangles of a and b; the line keeps its direction, which may run from b
// to a.
void fitLineEnds(LineString& line, const TriTopoPolygon& triangleA, const TriTopoPolygon& triangleB, const Point& a,
                 const Point& b)
{
    if (line.isEmpty())
        return;
    const std::uint64_t last = line.getPointsCount() - 1;
    const Point f = line.getStart();
    const Point h = line.getEnd();
    if (triangleA.containPoint(f)) {
        if (f != a)
            replacePoint(line, 0, a);
        if (triangleB.containPoint(h) && h != b)
            replacePoint(line, last, b);
    } else if (triangleA.containPoint(h)) {
        if (h != a)
            replacePoint(line, last, a);
        if (triangleB.containPoint(f) && f != b)
            replacePoint(line, 0, b);
    }
}

// The line along the path between the nodes of a and b, after the tree was
// trimmed to that path.
LineString* pathLine(TriangleNode* nodeA, TriangleNode* nodeB, const Point& a, const Point& b)
{
    NodeList path;
    TriTree::collectPathToRoot(nodeA, path);
    NodeList pathB;
    TriTree::collectPathToRoot(nodeB, pathB);
    // nodeB up to the root, root left out, appended in reverse.
    for (std::size_t i = pathB.size() - 1; i-- > 0;)
        path.push_back(pathB[i]);
    return TriTree::buildSkeletonDirectionLine(path, a, b);
}

// The summed skeleton length from the point a in the root triangle out to
// the leaf of the path (leaf first, root last).
double pathLength(const NodeList& path, const Point& a, const SkeletonPieceTable& pieces)
{
    const std::size_t n = path.size();
    Point rootExit(a.getX(), a.getY());
    DelaunayBinaryTree::getCommonArcMidPoint(path[n - 2]->value, path[n - 1]->value, rootExit);
    double length = Point::Distance(a, rootExit, true);
    for (std::size_t k = n - 2; k >= 1; --k) {
        const SkeletonPieceTable::const_iterator piece = pieces.find(std::make_pair(path[k], path[k - 1]));
        // A piece missing from the table adds nothing to the length.
        if (piece != pieces.end())
            length += piece->second;
    }
    const SkeletonPieceTable::const_iterator end = pieces.find(std::make_pair(path[0], path[0]));
    if (end != pieces.end())
        length += end->second;
    return length;
}

// The longest arm seen from a in the root triangle, drawn from a to its end.
LineString* longestArmLine(TriangleNode* root, const Point& a, unsigned char mode)
{
    SkeletonPieceTable pieces;
    TriTree::measureSkeletonPieces(root, pieces, mode);
    NodeList leaves;
    TriTree::collectLeafNodes(root, leaves);
    NodeList best;
    double bestLength = 0.0;
    for (std::size_t i = 0; i < leaves.size(); ++i) {
        if (leaves[i] == root)
            continue;
        NodeList path;
        TriTree::collectPathToRoot(leaves[i], path);
        const double length = pathLength(path, a, pieces);
        if (best.empty() || length > bestLength) {
            best = path;
            bestLength = length;
        }
    }
    if (best.empty())
        return nullptr;
    return TriTree::buildSkeletonLineToPoint(best, a, mode);
}

} // namespace

LineString* PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(DelaunayTopology* topology, const Point& a,
                                                                       const Point& b, bool keepFlags)
{
    if (topology == nullptr)
        return nullptr;
    const TriangleList atA = trianglesAt(*topology, a);
    const TriangleList atB = trianglesAt(*topology, b);
    if (atA.empty() || atB.empty())
        return nullptr;
    TriTopoPolygon* triangleA = startTriangle(atA, a);
    if (triangleA == nullptr)
        return nullptr;
    TriTopoPolygon* triangleB = startTriangle(atB, b);
    if (triangleB == nullptr)
        return nullptr;
    if (triangleA == triangleB) {
        LineString* line = GeometryFactory::createLineString();
        line->appendPoint(a);
        line->appendPoint(triangleA->getCenter2());
        line->appendPoint(b);
        return line;
    }

    TriangleFlagGuard flags(topology, keepFlags);
    DelaunayBinaryTree trees(topology);
    trees.buildDelaunayBinaryTree(nullptr);
    TriangleTree* tree = trees.getTriBinaryTree();
    if (tree == nullptr)
        return nullptr;
    TriangleNode* nodeA = TriTree::findTreeNodeOfTriangle(tree->root, triangleA);
    TriangleNode* nodeB = TriTree::findTreeNodeOfTriangle(tree->root, triangleB);
    if (nodeA == nullptr || nodeB == nullptr)
        return nullptr;
    trees.trimNodesWithDirection(nodeB, tree, nodeA);

    NodeList branches;
    TriTree::collectBranchNodes(tree->root, branches);
    if (branches.empty())
        return pathLine(nodeA, nodeB, a, b);

    // Closure leaves left on the path keep branches: read the whole trimmed
    // tree and fit the ends of its merged line.
    LineString* line = treeLineMerged(tree, topology->getTriangleSkeletonMode());
    if (line != nullptr)
        fitLineEnds(*line, *triangleA, *triangleB, a, b);
    return line;
}

LineString* PolygonSkeletonExtractor::extractMainSkeletonDirectionLine(DelaunayTopology* topology, const Point& a,
                                                                       bool keepFlags)
{
    if (topology == nullptr)
        return nullptr;
    const TriangleList atA = trianglesAt(*topology, a);
    if (atA.empty())
        return nullptr;
    // A start inside a junction triangle has no single direction.
    std::vector<TriTopoPolygon*> candidates;
    for (TriTopoPolygon* triangle : atA) {
        if (triangle->getFlag() && triangle->getFlagedNeighborPolygonSize(true) != 3)
            candidates.push_back(triangle);
    }
    if (candidates.empty())
        return nullptr;
    TriTopoPolygon* start = TriTree::findSkeletonStartTriangle(a, candidates);
    if (start == nullptr)
        return nullptr;

    TriangleFlagGuard flags(topology, keepFlags);
    DelaunayBinaryTree trees(topology);
    trees.buildDelaunayBinaryTree(start);
    TriangleTree* tree = trees.getTriBinaryTree();
    if (tree == nullptr || tree->root == nullptr)
        return nullptr;
    const unsigned char mode = topology->getTriangleSkeletonMode();

    NodeList branches;
    TriTree::collectBranchNodes(tree->root, branches);
    if (!branches.empty())
        return longestArmLine(tree->root, a, mode);

    MultiLineString* lines = DelaunayBinaryTree::extractSkeletonLines(tree, mode);
    if (lines == nullptr)
        return nullptr;
    const bool single = lines->getCount() == 1;
    LineString* line = takeLongestLine(lines);
    if (line != nullptr && single && !line->isEmpty())
        replacePoint(*line, 0, a);
    return line;
}

} // namespace Algorithm
} // namespace Vel
