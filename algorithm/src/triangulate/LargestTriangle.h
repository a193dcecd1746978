#pragma once

// Private to the Algorithm library: the centroid of the largest triangle of a
// polygon's or ring's constrained triangulation, for the interior and hole
// points. The triangles are those a Delaunay object's run on the same rings
// (type Constrained) keeps: from the polygon's own triangulation where it
// vouches for them (RingTriangulation.h), otherwise from the engine, which
// then lists only the triangles' corners. The largest triangle and its
// centroid are chosen as LargestTriangleChoice says, whatever the order of
// the triangles and their corners, so both ways give the same point.

#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class LinearRing;
class Polygon;
} // namespace Geometries

namespace Algorithm {

// The rings of the polygon constrain the triangulation; with holes, the
// triangles inside the holes are removed through each hole's own hole point.
// False when the triangulation has no triangle.
bool cacLargestTriangleCenter(const Geometries::Polygon* polygon, bool holes, Geometries::Point& center);

// The ring alone constrains the triangulation.
bool cacLargestTriangleCenter(const Geometries::LinearRing* ring, Geometries::Point& center);

} // namespace Algorithm
} // namespace Vel
