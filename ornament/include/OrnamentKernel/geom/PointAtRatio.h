#pragma once

// The point at a fraction of a line's length.

#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace OrnamentKernel {

// The point at distance t * L along the line (L its length). t = 0 gives the
// first vertex and t = 1 the last one exactly; a target that ends a segment
// exactly gives that segment's end vertex unchanged. A null line or one of
// fewer than two vertices gives (0, 0); a target beyond the summed segment
// lengths (or not a number) gives the last vertex.
Geometries::Point cacPointAtRatio(const Geometries::LineString* line, double t);

} // namespace OrnamentKernel
} // namespace Vel
