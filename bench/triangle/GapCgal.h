#pragma once

// CGAL used directly, as a program without the triangulation classes would
// triangulate the space between rings: every ring vertex inserted, every
// ring segment a constraint, the convex hull meshed, and the faces flagged
// by nesting depth (odd depth: inside a ring).

#include <cstddef>
#include <vector>

namespace GapCgal {

struct Result {
    std::size_t triangles = 0;
    std::size_t between = 0; // faces outside every ring (flag true)
};

// rings: each a list of x, y pairs without the closing vertex.
void triangulateGaps(const std::vector<std::vector<double> >& rings, Result& result);

} // namespace GapCgal
