#pragma once

// A line moved sideways by a fixed distance, for the narrow double arcs of
// the data tests and benchmarks: each vertex moves along the bisector of
// its segments' normals (to the left of the line's direction for a positive
// shift), so the copy runs beside the line without crossing it.

#include <Geometries/Point.h>

#include <cmath>
#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace ArcSnapTest {

inline std::vector<Geometries::Point> lineBeside(const std::vector<Geometries::Point>& line, double shift)
{
    std::vector<Geometries::Point> out;
    const std::size_t n = line.size();
    for (std::size_t i = 0; i < n; ++i) {
        double nx = 0.0, ny = 0.0;
        // The segments at vertex i: before it and after it.
        for (std::size_t s = i > 0 ? i - 1 : 0; s <= i && s + 1 < n; ++s) {
            const double dx = line[s + 1].getX() - line[s].getX();
            const double dy = line[s + 1].getY() - line[s].getY();
            const double length = std::sqrt(dx * dx + dy * dy);
            if (length > 0.0) {
                nx -= dy / length;
                ny += dx / length;
            }
        }
        const double length = std::sqrt(nx * nx + ny * ny);
        if (length == 0.0)
            out.push_back(line[i]);
        else
            out.emplace_back(line[i].getX() + nx / length * shift, line[i].getY() + ny / length * shift);
    }
    return out;
}

} // namespace ArcSnapTest
} // namespace RefineKernel
} // namespace Vel
