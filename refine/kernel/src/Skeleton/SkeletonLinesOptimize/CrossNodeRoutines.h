#pragma once

// Routines of the three-way junction rebuild (SkeletonLinesOptimize::
// processCrossNode) that the cross-arc collapse shares, and the flagged
// triangle lookup the end-triangle passes use too.
//
// A spoke is read from the node outwards: with its end flag set the spoke's
// last vertex is the node vertex, else its first. All lengths are squared.

#include <RefineKernel/Skeleton/SkeletonLinesOptimize.h>

#include <Geometries/Point.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TopoArc;
class TopoNode;
class TriTopoPolygon;
} // namespace Algorithm

namespace RefineKernel {
namespace CrossNodeRoutines {

// The first flagged triangle of the triangulation holding the point in its
// interior; null when none does.
Algorithm::TriTopoPolygon* findFlagedTriangleContainingPoint(const Geometries::Point& point,
                                                             const Algorithm::DelaunayTopology* triangulation);

// How far the three spokes of a junction are cut back (squared): from the
// squared distances d of the spokes' vertices next to the node. When two
// spokes leave nearly together (within 10 degrees) and the third runs
// opposite, specialCut is set to the smallest d and specialSpoke to the
// opposite spoke, or to one of the two whose far end the node point does not
// project between; the result is then (smallest + largest d) / 2. Otherwise,
// with d1 <= d2: 3 d1 when d2 / d1 > 100, 1.5 d1 when above 3.8, else
// (d1 + d2) / 2. 0 when a vertex next to the node lies on the node point, or
// for a null or too short line. The caller zeroes both outputs first.
double cacCrossNodeCutLength(const Geometries::Point& nodePoint, const Geometries::LineString* const spokes[3],
                             const bool ends[3], double& specialCut, std::size_t& specialSpoke);

// The squared width of the polygon at the skeleton segment p-q: the squared
// distance from the corner that the two triangle edges p and q lie on share to
// the line of the triangle's other two corners, in the flagged triangle
// holding the segment's midpoint. 0 when no flagged triangle holds it or p and
// q do not lie on two different edges of it (within squared distance 0.1).
double cacSkeletonSegmentWidth(const Geometries::Point& p, const Geometries::Point& q,
                               const Algorithm::DelaunayTopology* triangulation);

// Appends the vertices beyond start (away from the node) that continue the
// line straight: each next vertex while the angle at the vertex before it
// differs from pi by at most tolerance. False when the node is null, the line
// has fewer than three vertices or nothing was appended.
bool collectStraightPoints(const Geometries::LineString* line, const Algorithm::TopoNode* node, bool end,
                           std::size_t start, std::vector<Geometries::Point>& points,
                           std::vector<std::size_t>& indices, double tolerance);

// The perpendicular foot of p on the first segment, walked from the node end,
// that holds it; passed lists the vertices walked over before that segment
// (the first vertices of the segments after the first one). False when no
// segment holds the foot.
bool findFootOnLine(const Geometries::Point& p, const Geometries::LineString* line, bool end,
                    Geometries::Point& foot, std::vector<std::size_t>& passed);

// For each spoke: the vertices strictly between its vertex indices[i] and its
// node vertex are erased and the node vertex is set to the junction (vertex
// j itself when it is the node vertex). A null spoke or an index outside its
// line leaves that spoke unchanged.
void trimSpokesToJunction(Geometries::LineString* const spokes[3], const std::size_t indices[3], const bool ends[3],
                          const Geometries::Point& junction);

// trimSpokesToJunction for the node's arcs, each arc's node end told by the
// node point equal to the arc's last vertex.
void trimArcsToJunction(const Algorithm::TopoNode* node, Algorithm::TopoArc* const arcs[3],
                        const std::size_t indices[3], const Geometries::Point& junction);

// One record per spoke of the node (a spoke without arc or line string is
// skipped): its line string, its direction point with that point's vertex
// index, and its end flag. A spoke the pre-processing stripped (in
// preProcessed for the node) points at its vertex next to the node, or with
// tShapeLength > 0 at its direction point for the squared tShapeLength;
// the others at their direction point (cacArcDirectionPoint, limit 0).
void getSpokeDirectionPoints(const Algorithm::TopoNode* node, std::vector<Geometries::LineString*>& lines,
                             std::vector<Geometries::Point>& dir, std::vector<std::size_t>& indices,
                             std::vector<bool>& ends, const SkeletonLinesOptimize::NodeArcSetMap& preProcessed,
                             double tShapeLength);

// Which of two spokes a point's foot goes to: preferred when the foot of p on
// the line from the node point to dir[preferred] lies between them, else
// alternative when that holds for dir[alternative], else the one of the two
// whose direction point is strictly nearer the foot of p on the line through
// both (alternative on a tie). dir holds one direction point per spoke.
std::size_t selectFootSpoke(const Algorithm::TopoNode* node, const std::vector<Geometries::Point>& dir,
                            const Geometries::Point& p, std::size_t preferred, std::size_t alternative);

// Whether p (the direction point of spoke `spoke`, or a vertex of it) has a
// foot on the line (findFootOnLine) that p and the direction points of the
// other spokes reach inside the flagged triangles; distance is then the
// squared distance from the foot to p.
bool isReachableFoot(const Geometries::Point& p, std::size_t spoke, const Geometries::LineString* line, bool end,
                     const std::vector<Geometries::Point>& dir, const Algorithm::DelaunayTopology* triangulation,
                     double& distance);

// The line length of the arc less its first segment when its start node has
// more than two spokes and its last when its end node has (arcs of more than
// two vertices only); 0 for a null arc or one without a line.
double cacArcTrimmedLength(const Algorithm::TopoArc* arc);

} // namespace CrossNodeRoutines
} // namespace RefineKernel
} // namespace Vel
