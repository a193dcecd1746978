#pragma once

// CGAL used directly: the constrained Delaunay triangulation of polylines,
// crossing segments meeting in new vertices. Returns the face count.

#include <cstddef>
#include <vector>

namespace CgalLines {

// Each polyline as x, y pairs.
std::size_t triangulate(const std::vector<std::vector<double> >& lines);

} // namespace CgalLines
