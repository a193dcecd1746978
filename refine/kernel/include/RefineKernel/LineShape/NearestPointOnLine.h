#pragma once

// Where a point comes closest to a line string: the nearest vertex, the
// nearest segment and the nearest point with its segment. A segment is
// named by the index i of its first vertex (it runs from vertex i to i + 1).
//
// Position codes of a point against a segment: 1 when the perpendicular
// foot lies on the segment, 2 when the nearest point is an end point, 0 only
// with undefined coordinates. The segment functions give squared distances;
// cacVertexDistances gives a true distance.
//
// The segment searches visit the segments in line order and keep those
// whose boxes meet the search window (the point grown by the radius), which
// is what a segment index would hand back, with a fixed order: of two
// segments sharing the nearest vertex the later one (higher index) is
// reported by cacNearestPointOnLine.

#include <Geometries/Point.h>

#include <cstdint>
#include <utility>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace RefineKernel {

// The distance to the nearest vertex and its index (the lowest among equal
// distances); (-1, 0) for a line without vertices or a null line.
std::pair<double, std::uint64_t> cacVertexDistances(const Geometries::Point& point,
                                                    const Geometries::LineString* line);

// The squared distance of p from the segment a-b in out; the position code.
int cacPointSegmentDistance(const Geometries::Point& p, const Geometries::Point& a, const Geometries::Point& b,
                            double& out);
// The same with the nearest point of the segment in foot.
int projectPointToSegment(const Geometries::Point& p, const Geometries::Point& a, const Geometries::Point& b,
                          Geometries::Point& foot, double& out);

// A negative radius searches as far as the nearest vertex, so it always
// finds a segment of a line of two or more vertices. False, with the outputs
// untouched, when no segment lies in the window.
bool cacNearestSegment(const Geometries::Point& point, const Geometries::LineString* line, std::uint64_t& segment,
                       double& squaredDistance, double radius);
bool cacNearestPointOnLine(const Geometries::Point& point, const Geometries::LineString* line,
                           std::uint64_t& segment, double& squaredDistance, Geometries::Point& nearest,
                           bool& interior, double radius);

} // namespace RefineKernel
} // namespace Vel
