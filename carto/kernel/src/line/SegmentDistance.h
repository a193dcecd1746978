#pragma once

// The squared distance from a point to a segment: to the point's foot on the
// segment's line, clamped to the segment's ends (a segment of length 0 is
// its start point).

#include <Geometries/Point.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {

inline double squaredSegmentDistance(const Geometries::Point& p, const Geometries::Point& a, const Geometries::Point& b)
{
    const double dx = b.getX() - a.getX();
    const double dy = b.getY() - a.getY();
    const double length2 = dx * dx + dy * dy;
    double t = 0;
    if (length2 > 0)
        t = std::max(0.0, std::min(1.0, ((p.getX() - a.getX()) * dx + (p.getY() - a.getY()) * dy) / length2));
    const double ex = a.getX() + t * dx - p.getX();
    const double ey = a.getY() + t * dy - p.getY();
    return ex * ex + ey * ey;
}

} // namespace CartoKernel
} // namespace Vel
