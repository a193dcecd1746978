#pragma once

// CGAL's interior straight skeleton used directly, as a program without the
// kernel would compute the centre lines of a polygon.

#include <cstddef>
#include <vector>

namespace StraightSkeletonCgal {

// rings: the exterior first, then the holes, each a list of x, y pairs
// without the closing vertex. Returns the number of skeleton edges, 0 when
// CGAL gives no skeleton.
std::size_t interiorSkeletonEdges(const std::vector<std::vector<double> >& rings);

} // namespace StraightSkeletonCgal
