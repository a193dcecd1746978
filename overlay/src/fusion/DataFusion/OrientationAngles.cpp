// Directions and their smoothing for dataOrientation.

#include "OrientationAngles.h"

#include <cmath>

namespace Vel {
namespace OverlayOps {
namespace OrientationAngles {

namespace {
constexpr double kDegree = 3.14159265358979323846 / 180.0;
}

double normalized(double degrees)
{
    double angle = std::fmod(degrees, 360.0);
    if (angle < 0)
        angle += 360.0;
    return angle >= 360.0 ? 0.0 : angle;
}

double difference(double a, double b)
{
    const double d = std::fabs(normalized(a) - normalized(b));
    return d > 180.0 ? 360.0 - d : d;
}

double blend(double a, double weightA, double b, double weightB)
{
    const double x = weightA * std::cos(a * kDegree) + weightB * std::cos(b * kDegree);
    const double y = weightA * std::sin(a * kDegree) + weightB * std::sin(b * kDegree);
    return normalized(std::atan2(y, x) / kDegree);
}

double smoothed(double hit, double whole, double local)
{
    // Plain degree arithmetic would average 350 and 10 into 180: directions
    // are compared by their angular distance and blended as unit vectors.
    double angle = difference(hit, local) > difference(whole, local) ? blend(local, 0.6, whole, 0.4)
                                                                      : blend(local, 0.4, hit, 0.6);
    if (difference(whole, angle) > 150.0)
        angle = angle > 180.0 ? angle - 180.0 : angle + 180.0;
    return angle;
}

} // namespace OrientationAngles
} // namespace OverlayOps
} // namespace Vel
