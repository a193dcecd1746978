#pragma once

// Directions in degrees counter-clockwise from east, in [0, 360), and the
// smoothing of dataOrientation, which must treat 359 and 1 as 2 apart.

namespace Vel {
namespace OverlayOps {
namespace OrientationAngles {

// The angle folded into [0, 360).
double normalized(double degrees);
// The angular distance of two directions, in [0, 180].
double difference(double a, double b);
// The direction of weightA x (unit vector of a) + weightB x (unit vector of
// b), in [0, 360).
double blend(double a, double weightA, double b, double weightB);
// The smoothed direction of a line at a point: hit is the direction of the
// hit segment's start to the point, whole that of the part's first to last
// vertex, local that of the vertices offsetSize either side. The local
// direction is blended with whichever of the other two lies nearer to it
// (0.6 local + 0.4 whole when the hit direction is the farther, else 0.4
// local + 0.6 hit), and the result is turned by half a turn when it points
// more than 150 degrees away from the whole part.
double smoothed(double hit, double whole, double local);

} // namespace OrientationAngles
} // namespace OverlayOps
} // namespace Vel
