#pragma once

// Skeleton lines read off the plain record of a triangulation run: the
// neighbour lists are walked from an end triangle into a binary tree of
// search records, which is then either pruned to one path by triangle area
// (the main line) or traced into lines (through shared-edge midpoints, or
// through circumcentres). Private to the library: the polygon skeleton
// extractor calls it.
//
// Every triangle reached through neighbour links occurs once in a tree, so
// per-triangle tables (visited marks, tour positions) serve as node
// tables; all walks use explicit stacks.

#include <Algorithm/skeleton/BinTreeNodeT.h>
#include <Algorithm/skeleton/BinaryTreeT.h>
#include <Algorithm/triangulate/Delaunay.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class MultiLineString;
} // namespace Geometries

namespace Algorithm {

struct SearchTriangleInfo {
    unsigned long long triangleIndex;
    // The triangle of the parent; all ones at a normal root.
    unsigned long long fromIndex;
    double area;
    // Children the node got while the tree grew; pruning leaves it.
    std::int32_t childCount;
};

class TriangleSearchTree {
public:
    typedef Delaunay::DelaunayTriangulation Record;
    typedef BinTreeNodeT<SearchTriangleInfo> Node;
    typedef BinaryTreeT<SearchTriangleInfo> Tree;
    typedef Geometries::GeoVectorT<Geometries::Point> (*NodePoints)(const Record& record, const Node* node);

    // ---- Steps ----------------------------------------------------------

    // The first triangle with exactly one neighbour; without one, triangle
    // 0 with itself as from index and area 0.
    static SearchTriangleInfo findSearchRoot(const Record& record);
    // Grows the children of the root over the neighbour lists; visited is
    // resized to the triangle count and marks every triangle entered as a
    // child (the root's own triangle is not marked).
    static void growSearchTree(Node* root, const Record& record, std::vector<char>& visited);
    static double sumSearchSubtreeArea(const Node* node);
    static double sumSearchUpperArea(const Node* node);
    // Cuts, at every junction, each branch whose area is not greater than
    // both others, until the tree is one path; the root may change.
    static void pruneToMainPath(Tree& tree, const Record& record);
    // The centroid of the root's triangle when it has two children, else
    // its corner away from its first neighbour; false when it has none.
    static bool mainPathRootPoint(const Record& record, const Node* root, Geometries::Point& point);
    static Geometries::GeoVectorT<Geometries::Point> mainPathChainPoints(const Record& record, const Node* first);
    // Traces the tree into lines added to result (adopted); first is the
    // line the root starts and is adopted too.
    static void traceSearchTreeLines(const Node* root, const Record& record, Geometries::LineString* first,
                                     Geometries::MultiLineString* result, NodePoints nodePoints);
    static Geometries::GeoVectorT<Geometries::Point> originNodePoints(const Record& record, const Node* node);
    static Geometries::GeoVectorT<Geometries::Point> voronoiNodePoints(const Record& record, const Node* node);
    // The circumcentre; the centroid for collinear corners, which have none.
    static Geometries::Point circumcentre(const Geometries::Point& a, const Geometries::Point& b,
                                          const Geometries::Point& c);

    // ---- Whole runs over a record -----------------------------------------

    // The main path line; null for fewer than two triangles or a path of one
    // point.
    static Geometries::LineString* mainPathLine(const Record& record);
    // The origin lines; null for fewer than two triangles or no line.
    static Geometries::MultiLineString* originLines(const Record& record);
    // The Voronoi lines added to result; false (nothing added) for fewer
    // than two triangles.
    static bool voronoiLines(const Record& record, Geometries::MultiLineString* result);

    static unsigned long long triangleCount(const Record& record);
    static double triangleArea(const Record& record, unsigned long long t);
};

} // namespace Algorithm
} // namespace Vel
