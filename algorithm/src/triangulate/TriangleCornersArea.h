#pragma once

// Private to the Algorithm library: the area of a triangle given by its
// three corners, shared by the triangulation record's measures.

#include <Geometries/Point.h>

#include <cmath>

namespace Vel {
namespace Algorithm {

// The unsigned area by the shoelace sum over the corners in their order,
// given as x, y pairs.
inline double cacTriangleCornersArea(const double corners[6])
{
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) {
        const int k = (j + 1) % 3;
        sum += corners[2 * j] * corners[2 * k + 1] - corners[2 * j + 1] * corners[2 * k];
    }
    return std::fabs(sum) / 2.0;
}

inline double cacTriangleCornersArea(const Geometries::Point corners[3])
{
    const double xy[6] = {corners[0].getX(), corners[0].getY(), corners[1].getX(),
                          corners[1].getY(), corners[2].getX(), corners[2].getY()};
    return cacTriangleCornersArea(xy);
}

} // namespace Algorithm
} // namespace Vel
