#pragma once

#include <cmath>

namespace Vel {
namespace CartoKernel {
namespace detail {

// How far two azimuths (degrees) meeting at a node are from a straight
// continuation: 0 when they point exactly apart.
inline double straightness(double a, double b)
{
    return std::fabs(std::fabs(a - b) - 180.0);
}

} // namespace detail
} // namespace CartoKernel
} // namespace Vel
