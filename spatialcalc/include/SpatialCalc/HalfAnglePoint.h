#pragma once

// Where the bisector between two neighbouring branches of a centre-line
// junction reaches the polygon boundary (or the boundary vertex that stands
// in for it), as PolygonSplitClass records it per branch pair.

#include <Geometries/Point.h>

#include <cstdint>

namespace Vel {
namespace SpatialCalc {

struct HalfAnglePoint {
    // k of the branch pair (k, k + 1) in the node's branch list.
    std::uint64_t branchIndex = 0;
    // From the node to boundaryPoint.
    double distance = 0.0;
    Geometries::Point boundaryPoint;
    Geometries::Point nodePoint;
    // Ring of boundaryPoint: -1 the exterior, k hole k.
    std::int32_t ringIndex = -1;
    // Segment of that ring holding boundaryPoint.
    std::int32_t segmentIndex = -1;
};

} // namespace SpatialCalc
} // namespace Vel
