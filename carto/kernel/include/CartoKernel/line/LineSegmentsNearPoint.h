#pragma once

// Locates a point on a line: among the segments whose boxes meet the square
// of half-size `distance` around the point, the one with the nearest point
// (the perpendicular foot when it falls within the segment, else the nearer
// end vertex). The first nearest in search order wins, except that when the
// next candidate has exactly the same nearest point (a shared vertex) the
// next one, the following segment, is reported. A negative distance becomes
// the point's distance to the line. False when no segment is a candidate.

#include <cstdint>

namespace Vel {
namespace Geometries {
class LineString;
class Point;
} // namespace Geometries

namespace CartoKernel {

class LineSegmentRTree;

// Builds a segment index of the line for the call.
bool findLineSegmentsNearPoint(const Geometries::Point& point, const Geometries::LineString* line,
                               std::uint64_t& segmentIndex, double& squaredDistance, Geometries::Point& foot,
                               bool& onSegment, double distance);
// Over a segment index that holds the line (built once when many points are
// located on one line); segments of other lines in the index are ignored.
bool findLineSegmentsNearPoint(LineSegmentRTree& index, const Geometries::Point& point,
                               const Geometries::LineString* line, std::uint64_t& segmentIndex,
                               double& squaredDistance, Geometries::Point& foot, bool& onSegment, double distance);

} // namespace CartoKernel
} // namespace Vel
