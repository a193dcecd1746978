#ifndef VEL_REFINEKERNEL_LINESEGMENTCROSS_H
#define VEL_REFINEKERNEL_LINESEGMENTCROSS_H

// Crossing tests between line segments, over an R-tree of the segments of a
// set of lines. The extension of arcs onto a kept double line, the relinking
// of parallel strokes and the arc matching share them.
//
// Two segments cross when LineSegment::IntersectionWithInformation (mode 4)
// places their meeting point strictly inside at least one of them: segments
// that meet only at an end point of both do not cross, a segment ending
// inside another does, and collinear overlaps do not count.

#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries

namespace RefineKernel {

// Segment j of the line runs from its vertex j to vertex j + 1.
typedef std::pair<std::uint64_t, const Geometries::LineString*> LineSegmentReference;
typedef std::vector<LineSegmentReference> LineSegmentReferences;
// Ids are positions in the reference vector.
typedef Algorithm::RTree<std::uint64_t> LinesSegmentRTree;

// Whether p0 -> p1 and q0 -> q1 cross, and where (written only then).
bool isSegmentCrossing(const Geometries::Point& p0, const Geometries::Point& p1, const Geometries::Point& q0,
                       const Geometries::Point& q1, double tolerance1, double tolerance2, Geometries::Point* at);

// Of the segments of the line that P -> Q crosses, the one whose crossing
// lies nearest to P (the first on ties): its vertices and the crossing.
// False when none crosses or the line has fewer than two vertices. X is
// written with every crossing found on the way.
bool cacLineCrossPoints(const Geometries::Point& p, const Geometries::Point& q, const Geometries::LineString* line,
                        Geometries::Point& s0, Geometries::Point& s1, Geometries::Point& x, double tolerance1,
                        double tolerance2);

// Indexes every segment of every line of at least two vertices, in line and
// segment order, appending its reference; the tree id of a segment is the
// position of its reference.
void buildLinesSegmentRTree(const Geometries::GeoVectorT<Geometries::LineString*>& lines, LinesSegmentRTree& tree,
                            LineSegmentReferences& references);

// Whether exactly one indexed segment near P -> Q (its box grown by expand)
// meets it (LineSegment::Intersection with the tolerance); X takes each
// meeting point found. A segment touching P counts.
bool cacSingleCrossPoint(const Geometries::Point& p, const Geometries::Point& q, Geometries::Point& x,
                         const LinesSegmentRTree& tree, const LineSegmentReferences& references, double expand,
                         double tolerance);

// False at the first indexed segment (in search order, boxes grown by
// tolerance1) that P -> Q crosses, X then the crossing; true when none does.
bool isSegmentFreeOfCross(const Geometries::Point& p, const Geometries::Point& q, Geometries::Point& x,
                          const LinesSegmentRTree& tree, const LineSegmentReferences& references, double tolerance1,
                          double tolerance2);

// Whether any two segments of the lines cross (the segments of one line
// among them): a segment never crosses itself or a neighbour it only
// touches at their shared vertex.
bool hasLinesCross(const Geometries::GeoVectorT<Geometries::LineString*>& lines, double tolerance1,
                   double tolerance2);

} // namespace RefineKernel
} // namespace Vel

#endif
