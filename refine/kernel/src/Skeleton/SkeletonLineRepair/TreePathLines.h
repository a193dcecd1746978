#pragma once

// Lines drawn from a point (mostly the free end of an arc) through the
// triangles of the repair triangulation: the start triangle at the point,
// a binary tree of triangles grown from it, the skeleton length of every
// root-to-leaf path and the line along the chosen path. Every line starts
// exactly at the given point; every triangle list given back ends with the
// start triangle. Nothing here changes a triangle flag. Lines are new and
// belong to the caller.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Algorithm/skeleton/BinTreeNodeT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace Algorithm {
class DelaunayBinaryTree;
class DelaunayTopology;
class TopoArc;
class TriTopoArc;
class TriTopoNode;
class TriTopoPolygon;
} // namespace Algorithm
namespace CartoKernel {
class TriangleGenerate;
} // namespace CartoKernel

namespace RefineKernel {
namespace SkeletonTreePaths {

typedef Algorithm::BinTreeNodeT<Algorithm::TriTopoPolygon*> TreeNode;
typedef std::vector<TreeNode*> TreeNodeList;
typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;
// Keyed by (node, child); (leaf, leaf) holds the leaf's own piece.
typedef std::map<std::pair<const TreeNode*, const TreeNode*>, double> LengthMap;
typedef std::vector<std::string> MessageList;

// The point not set yet.
constexpr double kUnsetCoordinate = 1e20;
inline Geometries::Point unsetPoint() { return Geometries::Point(kUnsetCoordinate, kUnsetCoordinate); }
inline bool isUnset(const Geometries::Point& p) { return p.getX() == kUnsetCoordinate && p.getY() == kUnsetCoordinate; }

// Skeleton mode bits read here.
constexpr unsigned char kModeShortestEdgeVertex = 0x01;
constexpr unsigned char kModeLongestEdgeVertex = 0x02;
constexpr unsigned char kModeFirstVertexToCenter = 0x04;
constexpr unsigned char kModeLeafByDirection = 0x08;
constexpr unsigned char kModeRepeatFanEnd = 0x10;
// Added to the mode of a copy a line is cut from.
constexpr unsigned char kCopyModeAddend = 24;

extern const char* const kLengthSearchMessage;

// ---- Triangle utilities ---------------------------------------------------

Algorithm::TriTopoArc* getTrianglesCommonArc(const Algorithm::TriTopoPolygon* a, const Algorithm::TriTopoPolygon* b);
// The middle of the edge between its two end nodes.
Geometries::Point edgeMidPoint(const Algorithm::TriTopoArc* edge);
void appendCommonArcMidPoints(const TriangleList& triangles, Geometries::GeoVectorT<Geometries::Point>& points);
void appendPathCommonArcMidPoints(const TreeNodeList& nodes, Geometries::GeoVectorT<Geometries::Point>& points);
bool hasAttributeLessThan(const Algorithm::TriTopoNode* node, double bound,
                          const CartoKernel::TriangleGenerate* generate);
bool hasOnlyAttributesLessThan(const Algorithm::TriTopoNode* node, double bound,
                               const CartoKernel::TriangleGenerate* generate);
// A corner on one of the first bound arcs (the inside lines), by its own
// position or one recorded at its point. Unlike hasAttributeLessThan,
// vertices the triangulation made itself (position below 0) lie on no line.
bool isCornerOnInsideLine(const Algorithm::TriTopoNode* node, double bound,
                          const CartoKernel::TriangleGenerate* generate);
// The first corner of the triangle (node order) on an inside line, or null.
Algorithm::TriTopoNode* findCornerOnInsideLine(const Algorithm::TriTopoPolygon* triangle, double bound,
                                               const CartoKernel::TriangleGenerate* generate);
Algorithm::TriTopoNode* findNodeWithAttributeLessThan(const Algorithm::TriTopoPolygon* triangle, double bound,
                                                      const CartoKernel::TriangleGenerate* generate);

// ---- Start triangle and lines ---------------------------------------------

// A flagged triangle holding the point with other than three flagged
// neighbours; with choose, the one pointing most directly away from the
// direction point (the first in query order among equal angles).
Algorithm::TriTopoPolygon* findStartTriangle(const Algorithm::DelaunayTopology* triangulation, bool choose,
                                             const Geometries::Point& point, const Geometries::Point& direction);
// Null when the tree branches (branchNodes then lists the branch nodes) or
// yields nothing.
Geometries::LineString* extractUnbranchedTreeLine(Algorithm::DelaunayTopology* triangulation,
                                                  Algorithm::TriTopoPolygon* start, const Geometries::Point& point,
                                                  TriangleList& triangles, const Geometries::Point& direction,
                                                  Algorithm::DelaunayBinaryTree& tree,
                                                  std::vector<TreeNode*>& branchNodes, bool shortest);
// A leaf whose path (leaf first, root last) passes leafWins gets
// kLeafBonus added to its length, so it wins over every path measured
// without it, and no further leaf is measured.
typedef std::function<bool(const TreeNodeList& path)> LeafWinTest;
constexpr double kLeafBonus = 1e20;
Geometries::LineString* extractLongestTreeLine(Algorithm::DelaunayTopology* triangulation,
                                               Algorithm::TriTopoPolygon* start, const Geometries::Point& point,
                                               TriangleList& triangles, const Geometries::Point& direction,
                                               MessageList* messages, const LeafWinTest* leafWins = nullptr);
Geometries::LineString* extractShortestTreeLine(Algorithm::DelaunayTopology* triangulation,
                                                const Geometries::Point& point, TriangleList& triangles,
                                                const Geometries::Point& direction, MessageList* messages);

// ---- Path lengths -----------------------------------------------------------

void cacTreeSkeletonLengths(const TreeNode* root, LengthMap& lengths, unsigned char mode);
// The length of the path from the leaf to the root; one message for each
// missing inner piece.
double cacPathLength(const TreeNodeList& path, const Geometries::Point& start, const LengthMap& lengths,
                     MessageList* messages);
void getTreePathToRoot(TreeNode* node, TreeNodeList& out);
Geometries::LineString* extractTreePathSkeletonLine(const Geometries::Point& point,
                                                    const Algorithm::TriTopoPolygon* start, const TreeNodeList& nodes);
Geometries::LineString* extractTrianglesSkeletonLine(const Geometries::Point& point,
                                                     const Algorithm::TriTopoPolygon* start,
                                                     const TriangleList& triangles);

// ---- Line labels --------------------------------------------------------------

// The smallest layer id of the arc's own and shared records.
int getArcMinLayerID(const Algorithm::TopoArc* arc);
// The arc whose ids label new lines: the longest arc of the layer group
// (by getArcMinLayerID) with the greatest total length; null for none.
Algorithm::TopoArc* getDominantLayerArc(const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs);

// ---- Small helpers ------------------------------------------------------------

void getTreeNodesPreorder(TreeNode* node, TreeNodeList& out);
void getTreeTriangles(TreeNode* node, TriangleList& out);
void getLeftChainNodes(TreeNode* node, TreeNodeList& out);
void getTreeSideTriangles(TreeNode* root, TriangleList& out, bool firstSide);
TriangleList getOtherFlaggedNeighbors(const TreeNode* node);
Geometries::Point cacLeafEndPoint(const Algorithm::TriTopoPolygon* triangle, const Algorithm::TriTopoArc* entry,
                                  const Geometries::Point& farVertex, const Geometries::Point& entryPoint,
                                  const Geometries::Point& reference);
Geometries::Point selectStraightestPoint(const Geometries::Point candidates[3], const Geometries::Point& pivot,
                                         const Geometries::Point& reference);
double cacRootEndLength(const Algorithm::TriTopoPolygon* triangle, const Algorithm::TriTopoArc* exit,
                        const Geometries::Point& vertex, const Geometries::Point& midpoint,
                        const Geometries::Point& reference);

} // namespace SkeletonTreePaths
} // namespace RefineKernel
} // namespace Vel
