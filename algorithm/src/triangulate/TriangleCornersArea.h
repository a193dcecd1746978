#pragma once

// Private to the Algorithm library: the area of a triangle given by its
// three corners, shared by the triangulation record's measures.

#include <Geometries/Point.h>

#include <cmath>

namespace Vel {
namespace Algorithm {

// The unsigned area by the shoelace sum over the corners in their order.
inline double cacTriangleCornersArea(const Geometries::Point corners[3])
{
    double sum = 0.0;
    for (int j = 0; j < 3; ++j) {
        const Geometries::Point& p = corners[j];
        const Geometries::Point& q = corners[(j + 1) % 3];
        sum += p.getX() * q.getY() - p.getY() * q.getX();
    }
    return std::fabs(sum) / 2.0;
}

} // namespace Algorithm
} // namespace Vel
