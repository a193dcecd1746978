#ifndef VEL_BENCH_TRIANGULATION_DIRECTCGAL_H
#define VEL_BENCH_TRIANGULATION_DIRECTCGAL_H

// CGAL used directly, as a program without the front end would: the same
// input, the triangles and neighbours read back as flat index lists.

#include <cstddef>
#include <vector>

namespace DirectCgal {

struct Result {
    std::vector<std::size_t> triangles;  // three corners a triangle
    std::vector<std::size_t> neighbours; // three a triangle, SIZE_MAX for none
};

// A Delaunay triangulation of the points (x, y pairs).
void delaunay(const std::vector<double>& xy, Result& result);

// A constrained Delaunay triangulation of the points and segments (index
// pairs) with the triangles outside the segment-bounded region removed.
void constrainedInside(const std::vector<double>& xy, const std::vector<std::size_t>& segments, Result& result);

// The same inside CGAL's Constrained_triangulation_plus_2, the layer that
// keeps every input segment's pieces (what the front end is built on).
void constrainedPlusInside(const std::vector<double>& xy, const std::vector<std::size_t>& segments, Result& result);

} // namespace DirectCgal

#endif
