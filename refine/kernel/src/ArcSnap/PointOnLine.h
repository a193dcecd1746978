#pragma once

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries

namespace RefineKernel {
namespace ArcSnap {

// The point touches the line or the line contains it, by the exact GEOS
// predicates; false for a null line.
bool pointOnLine(const Geometries::Point& point, const Geometries::LineString* line);

} // namespace ArcSnap
} // namespace RefineKernel
} // namespace Vel
