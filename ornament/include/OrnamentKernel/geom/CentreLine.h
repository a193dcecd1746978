#pragma once

// The line midway between two lines, sampled at a regular interval.

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace OrnamentKernel {

// The line through the midpoints of points taken at the same steps along a
// and b (b read backwards when a's first vertex is nearer b's last vertex).
// Each line holds n whole intervals and the shorter count n sets the number
// of samples, n + 1; the line with more whole intervals takes a longer step.
// With n = 0 (a line shorter than the interval) the result runs from the
// midpoint of the first vertices to the midpoint of the last ones. Null for
// a null line or one of fewer than two vertices, an interval of 0 or less
// (or not a number), or a count of intervals beyond the 32-bit range.
// Owned by the caller.
Geometries::LineString* cacCentreLine(const Geometries::LineString* a, const Geometries::LineString* b,
    double interval);

} // namespace OrnamentKernel
} // namespace Vel
