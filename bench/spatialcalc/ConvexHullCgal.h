#pragma once

// CGAL's convex_hull_2 over plain coordinates, behind a header without CGAL,
// so that only its own source sees CGAL's headers.

#include <cstddef>
#include <vector>

namespace SpatialCalcBench {

// The hull vertex count of the points (x0, y0, x1, y1, ...).
std::size_t cgalConvexHull(const std::vector<double>& xy);

} // namespace SpatialCalcBench
