#pragma once

// Private to the Algorithm library: the constrained Delaunay triangulation of
// one simple ring, made without the engine. Ear clipping gives a first
// triangulation, edge flips turn it into the constrained Delaunay one. Where
// that triangulation is unique it holds exactly the triangles the engine's
// constrained run keeps inside the ring (in another order, from other
// corners), so the largest-triangle points can take it instead.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

// The triangles of the ring given by count points (x, y pairs; a closing
// copy of the first point is left out by the caller), three corner indices
// into xy a triangle, counter-clockwise. Coincident successive points count
// once. False, with no triangles to be used, when the triangles might differ
// from the engine's: a coordinate is not finite, the ring has fewer than
// three distinct points or more than the quadratic clipping is worth,
// touches or crosses itself, or some edge has a fourth corner exactly on the
// circle of a triangle beside it (the triangulation is then not unique).
bool triangulateSimpleRing(const double* xy, std::size_t count, std::vector<std::uint32_t>& triangles);

} // namespace Algorithm
} // namespace Vel
