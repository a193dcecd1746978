#pragma once

// Walks and small functions over triangle binary trees shared inside the
// library: node lists, subtree sums, the closure map, the side two
// triangles share, line ends in end triangles and paths to the root. All
// walks use explicit stacks and visit each node once; where an order is
// stated it is pre-order with the right subtree before the left one.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/skeleton/DelaunayBinaryTree.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <map>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace Algorithm {

class TriTopoArc;
class TriTopoNode;
class TriTopoPolygon;

namespace TriTree {

typedef DelaunayBinaryTree::TriBinaryNode Node;
typedef DelaunayBinaryTree::TriBinaryTree Tree;
typedef DelaunayBinaryTree::TriBinaryNodeList NodeList;
typedef DelaunayBinaryTree::TriTopoPolygonList TriangleList;
// Triangle -> the closure leaves (flag 1) repeating it, in walk order.
typedef std::map<const TriTopoPolygon*, NodeList> ClosureMap;

// The x or y of a point standing for a second-last point a line lacks.
const double MissingPointMarker = 1e20;

// Skeleton mode bits read by the line-end rules.
const unsigned char SkeletonMode_AlignedEnd = 8;
const unsigned char SkeletonMode_AlignedEndAndApex = 16;

// ---- Node lists ------------------------------------------------------------

// Nodes with a parent and two children.
void collectBranchNodes(const Node* node, NodeList& out);
// Nodes without children, and the start node when it has children.
void collectLeafNodes(const Node* node, NodeList& out);
// Nodes with a parent and a right child.
void findBranchNodes(const Node* node, NodeList& out);
// The closure leaves (flag bit 1) of the subtree by triangle.
void collectClosureNodes(const Node* node, ClosureMap& closures);

// ---- Sums and flags --------------------------------------------------------

// Adds the area of the triangle of every node of the subtree to sum, not
// entering the child skip.
void sumSubtreeArea(const Node* node, double& sum, const Node* skip);
double subtreeArea(const Node* node, const Node* skip = nullptr);
// True when one of the triangle's first three arcs lies on the outer
// border of the triangulation (a triangle on one side only).
bool touchesOuterArc(const TriTopoPolygon* triangle);
// True when a triangle of the subtree (not entering skip) touches the
// outer border.
bool subtreeTouchesOuterArc(const Node* node, const Node* skip);

// ---- Small functions -------------------------------------------------------

// The first arc of b, in b's arc order, that is also an arc of a.
TriTopoArc* findCommonArc(const TriTopoPolygon* a, const TriTopoPolygon* b);
// The nearest proper ancestor with two children or the cut mark.
Node* findBranchAncestor(const Node* node);
Node* getRootNode(const Node* node);
// Appends the node and its ancestors up to the root.
void collectPathToRoot(Node* node, NodeList& out);

struct CommonNode {
    Node* node;
    std::size_t first;
    std::size_t second;
};
// The first node of the shorter list (the second when strictly shorter)
// that occurs in the other list, with its positions; (null, 0, 0) when none.
CommonNode findFirstCommonNode(const NodeList& first, const NodeList& second);

// A triangle with three nodes and three arcs, whose points can be read.
bool isCompleteTriangle(const TriTopoPolygon* triangle);
// The midpoint of the arc's two end points.
Geometries::Point arcMidPoint(const TriTopoArc* arc);

// ---- Line ends -------------------------------------------------------------

// The candidate whose angle at last, between the directions to secondLast
// and to it, is largest; the earlier of equal angles.
Geometries::Point chooseByLargestAngle(const Geometries::Point& c0, const Geometries::Point& c1,
                                       const Geometries::Point& c2, const Geometries::Point& last,
                                       const Geometries::Point& secondLast);
// Of the midpoints of the triangle's first two arcs other than arc, and the
// apex, the one continuing secondLast -> last most nearly straight.
Geometries::Point chooseEndPoint(const TriTopoPolygon* triangle, const TriTopoArc* arc,
                                 const Geometries::Point& apex, const Geometries::Point& last,
                                 const Geometries::Point& secondLast);
// Appends the end of a line entering the triangle through arc: the apex,
// or with mode bit 8 on a line of two points or more the aligned
// candidate (then the apex too with bit 16). Nothing for a null apex.
void appendEndPoint(const TriTopoPolygon* triangle, const TriTopoArc* arc, Geometries::LineString* line,
                    const TriTopoNode* apex, unsigned char mode);
// The length of that end piece from last; the plain distance to the apex
// without bit 8 or when secondLast is the missing-point marker.
double cacEndPointDistance(const TriTopoPolygon* triangle, const TriTopoArc* arc, const Geometries::Point& apex,
                           const Geometries::Point& last, const Geometries::Point& secondLast, unsigned char mode);

} // namespace TriTree
} // namespace Algorithm
} // namespace Vel
