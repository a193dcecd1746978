#pragma once

// CGAL's convex hull peeled layer by layer, kept in its own source so that
// only it sees CGAL.

#include <cstddef>
#include <vector>

namespace CgalHullPeel {

// The points (x0, y0, x1, y1, ...) peeled by repeated CGAL::convex_hull_2
// until fewer than three points are left or the hull has fewer than three
// vertices; every point at a hull vertex's position leaves with it. The
// number of layers; vertices receives the number of hull vertices over
// all layers.
std::size_t peel(const std::vector<double>& xy, std::size_t& vertices);

} // namespace CgalHullPeel
