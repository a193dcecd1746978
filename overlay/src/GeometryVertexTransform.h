#pragma once

#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Point;
} // namespace Geometries

namespace OverlayOps {

// Every vertex of a geometry, as a point to edit in place: a point itself,
// the vertices of a line string or ring, the exterior ring and then the
// holes of a polygon, and the members of a multi geometry or collection in
// member order; the Z kinds included (their z stays as it is).
std::vector<Geometries::Point*> collectVertices(Geometries::Geometry* geometry);

// Drops the cached envelopes of the geometry and all its parts after their
// vertices were moved, so that the next use computes them afresh.
void resetPreparedEnvelopes(Geometries::Geometry* geometry);

} // namespace OverlayOps
} // namespace Vel
