#pragma once

// Private to the Algorithm library: the centroid of the largest triangle of a
// polygon's or ring's constrained triangulation, for the interior and hole
// points. It runs the triangulation a Delaunay object would run on the same
// rings (type Constrained) but lists only the triangles' corners, so the
// answer is that of scanning the Delaunay record: the first largest triangle
// in the record's order, its centroid from its corners in their order.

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
