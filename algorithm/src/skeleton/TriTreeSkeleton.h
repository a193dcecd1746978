#pragma once

// Skeleton (centre) lines read off triangle binary trees: lines through the
// midpoints of shared sides that meet at the centres of junction triangles
// and end inside end triangles as the skeleton mode says; the length of
// every skeleton piece of a tree; the node or triangle for a point; lines
// along a path of nodes.
//
// Skeleton mode bits: 1 a one-triangle tree gives the line from the vertex
// opposite its shortest side to that side's midpoint, 2 the same with the
// longest side, 4 three lines from the vertices to the centre; 8 and 16 as
// for appendEndPoint.

#include "skeleton/TriTreeWalks.h"

#include <map>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class MultiLineString;
} // namespace Geometries

namespace Algorithm {
namespace TriTree {

const unsigned char SkeletonMode_ShortestSide = 1;
const unsigned char SkeletonMode_LongestSide = 2;
const unsigned char SkeletonMode_CentreStar = 4;

// (node, child) -> length of the piece from the node's entry point to the
// child's; (node, node) -> the end piece of an end node.
typedef std::map<std::pair<const Node*, const Node*>, double> SkeletonPieceTable;

// Appends the skeleton lines of the tree below root to result (empty when
// the walk starts). A tree holding a triangle whose points cannot be read,
// or a parent and child sharing no side, draws nothing.
void extractTreeSkeletonLines(const Node* root, Geometries::MultiLineString* result, unsigned char mode);
// The same with points placed by label weights (labels and weights of one
// length; otherwise plain midpoints and centres are used).
void extractWeightedTreeSkeletonLines(const Node* root, const AlgorithmVectorT<double>& labels,
                                      const AlgorithmVectorT<double>& weights, Geometries::MultiLineString* result,
                                      unsigned char mode);
// Fills the table with the length of every piece extractTreeSkeletonLines
// would draw. Root not null.
void measureSkeletonPieces(const Node* root, SkeletonPieceTable& table, unsigned char mode);

// The first node holding the triangle, right subtree searched first.
Node* findTreeNodeOfTriangle(Node* root, const TriTopoPolygon* triangle);
// The side whose line lies farthest from the point (the first of equals).
TriTopoArc* findFarthestTriangleArc(const Geometries::Point& point, const TriTopoPolygon* triangle);
// The smallest squared distance of the point to the lines of the sides.
double triangleEdgeDistance(const Geometries::Point& point, const TriTopoPolygon* triangle);
// The first triangle containing the point, else the one with the smallest
// triangleEdgeDistance; null for an empty list.
TriTopoPolygon* findTriangleContainingPoint(const Geometries::Point& point, const TriangleList& triangles);
TriTopoPolygon* findSkeletonStartTriangle(const Geometries::Point& point,
                                          const std::vector<TriTopoPolygon*>& triangles);
// The first or last node of the path, whichever the point belongs to.
Node* pickPathStartNode(const Geometries::Point& point, const NodeList& path);
// The shared-side midpoint of every consecutive pair of the path.
void appendSharedEdgeMidpoints(const TriangleList& path, Geometries::LineString* line);
void appendNodePathMidpoints(const NodeList& path, Geometries::LineString* line);
// p1, the shared-side midpoints along the path, p2; the path is reversed in
// place when p1 belongs to its last node. Null for an empty path.
Geometries::LineString* buildSkeletonDirectionLine(NodeList& path, const Geometries::Point& p1,
                                                   const Geometries::Point& p2);
// p, the shared-side midpoints, and the end in the last triangle by the
// mode. Null for an empty path.
Geometries::LineString* buildSkeletonLineToPoint(NodeList& path, const Geometries::Point& p, unsigned char mode);

} // namespace TriTree
} // namespace Algorithm
} // namespace Vel
