#pragma once

#include <cstddef>
#include <vector>

namespace BenchVip {

struct HeightPoint {
    double x;
    double y;
    double h;
};

// The indices of the points the decimation keeps: a Delaunay triangulation
// started as the points' rectangle, every point inserted, then each point
// tested against the area-weighted mean plane of its triangles (triangles
// on the rectangle's corners left out) and removed when within delta.
std::vector<std::size_t> cgalDecimate(const std::vector<HeightPoint>& points, double delta);

} // namespace BenchVip
