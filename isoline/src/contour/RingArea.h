#pragma once

// Shoelace measures read straight from a closed line string's vertices: a
// contour read from a layer is a LineString, never a LinearRing, so the
// ring class's own measures are not at hand.

#include <Geometries/LineString.h>

#include <cmath>

namespace Vel {
namespace IsolineKernel {

// Positive for counter-clockwise vertices with the y axis up.
inline double signedRingArea(const Geometries::LineString& line)
{
    const std::uint64_t n = line.getPointsCount();
    if (n < 3)
        return 0.0;
    double sum = 0.0;
    // Relative to the first vertex, which keeps large map coordinates from
    // swamping the sum.
    const double x0 = line.getPoint(0).getX();
    const double y0 = line.getPoint(0).getY();
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        const Geometries::Point& a = line.getPoint(i);
        const Geometries::Point& b = line.getPoint(i + 1);
        sum += (a.getX() - x0) * (b.getY() - y0) - (b.getX() - x0) * (a.getY() - y0);
    }
    return sum * 0.5;
}

inline double ringArea(const Geometries::LineString& line) { return std::fabs(signedRingArea(line)); }

} // namespace IsolineKernel
} // namespace Vel
