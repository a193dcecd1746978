#pragma once

namespace Vel {
namespace CartoKernel {

// The angle c moved to the side that the turn from direction a to direction
// b (both radians in [0, 2pi)) indicates: c for a turn into the first or
// third quarter, 2pi - c for one into the second or fourth, c + 2pi when a
// third-quadrant a turns to a first-quadrant b or a fourth-quadrant a to a
// second-quadrant b through the third quarter. A direction exactly on an
// axis leaves out untouched.
void resolveQuadrantAngle(double a, double b, double c, double* out);

} // namespace CartoKernel
} // namespace Vel
