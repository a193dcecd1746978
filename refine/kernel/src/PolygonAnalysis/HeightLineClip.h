#pragma once

// The height line of a triangle whose foot falls beyond its bottom edge,
// ended where it leaves the polygon it splits.

namespace Vel {
namespace Geometries {
class Geometry;
class Point;
} // namespace Geometries

namespace RefineKernel {
namespace PolygonSplit {

// The line from apex (a vertex of the source's boundary) toward foot runs
// up to the first point after the apex where it meets the boundary of the
// source (a polygon or multipolygon, holes included), or to the foot when
// it meets none; end receives that point. False (no line) when the line
// does not run inside the source from the apex on, or for a source of
// another kind.
// Whether p lies inside the polygon or multipolygon (not on its boundary,
// not in a hole); false for other kinds.
bool sourceHolds(const Geometries::Geometry* source, const Geometries::Point& p);

bool clipHeightLine(const Geometries::Point& apex, const Geometries::Point& foot,
                    const Geometries::Geometry* source, Geometries::Point& end);

} // namespace PolygonSplit
} // namespace RefineKernel
} // namespace Vel
