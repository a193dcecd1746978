#pragma once

// The main skeleton line of a ring read straight off the lists of its
// constrained triangulation (convex hull meshed), for the ring form of
// PolygonSkeletonExtractor::extractMainSkeletonLine: the same steps as over
// a triangle topology (triangles flagged by centroid, nearly flat slivers
// deselected, one tree grown from the first end triangle, trimmed to its
// main chain, its lines merged), on plain arrays instead of topology
// entities, nodes and index trees.
//
// It answers only where the flagged triangles form no cycle and the lists
// are regular (every edge seen from its two sides alike, three distinct
// corners a triangle, an end triangle to start from); anywhere else it
// declines and the caller builds the full topology from the same
// triangulation.

namespace Vel {
namespace Geometries {
class LineString;
class LinearRing;
class Point;
} // namespace Geometries

namespace Algorithm {

class Delaunay;

namespace RingSkeleton {

// True when answered: line is then the main skeleton line (new, owned by
// the caller). False, line null, when the caller must build the topology
// instead. The triangulation is that of the ring with the ring as
// constraint and flat lists; the slivers are those of
// DelaunayTopology::setTinyFlatTriangleFlag with the tolerance and a ratio
// other than 0; the line ends at the apexes of its end triangles, as a new
// topology's skeleton mode (1) draws it.
bool mainSkeletonLine(const Delaunay& delaunay, const Geometries::LinearRing* ring, double angleTolerance,
                      double flatRatio, Geometries::LineString*& line);

// The first and last points of the line mainSkeletonLine answers with (in
// either order), without drawing the line: true when answered; false, the
// points untouched, where mainSkeletonLine declines and also where the
// join of two arms might not end at the arms' ends.
bool mainSkeletonEnds(const Delaunay& delaunay, const Geometries::LinearRing* ring, double angleTolerance,
                      double flatRatio, Geometries::Point& first, Geometries::Point& last);

// What the ring form of PolygonSkeletonExtractor::extractMainSkeletonLine
// gives, told by the ends of its line only (all that a cut of the ring at
// them reads): no line string, an empty one, or one from first to last (in
// either order). The triangulation's line is not drawn where its ends are
// sure without it.
enum class RingEnds { NoLine, EmptyLine, Ends };
RingEnds mainSkeletonEnds(const Geometries::LinearRing* ring, Geometries::Point& first, Geometries::Point& last);

} // namespace RingSkeleton
} // namespace Algorithm
} // namespace Vel
