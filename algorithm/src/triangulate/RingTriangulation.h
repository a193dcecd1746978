#pragma once

// Private to the Algorithm library: the constrained Delaunay triangulation of
// a polygon of simple rings, made without the engine. The holes are bridged
// into the outer ring, ear clipping gives a first triangulation, and edge
// flips turn it into the constrained Delaunay one. Where that triangulation
// is unique it holds exactly the triangles the engine's constrained run
// keeps inside the polygon (in another order, from other corners), so the
// largest-triangle points can take it instead.
//
// Every triangle the clipping and the flips make turns counter-clockwise
// (exact signs, checked), and together their sides run along the rings
// once, the bridges cancelling out; with rings that are simple, apart and
// nested as a polygon's, such triangles cover the polygon exactly once.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

// The triangles of a polygon given by its rings, outer ring first: ring r
// holds the points from ringEnds[r - 1] (0 for the first) to ringEnds[r]
// of xy (x, y pairs; a closing copy of a ring's first point is left out by
// the caller). holePoints holds one point inside every hole (x, y pairs),
// the points the engine empties the holes from. Three corner indices into
// xy a triangle, counter-clockwise; coincident successive points count
// once. False, with no triangles to be used, when the triangles might differ
// from the engine's: a coordinate is not finite, a ring has fewer than three
// distinct points, there are more points or holes than the quadratic steps
// are worth, a ring touches or crosses itself or another, the rings do not
// nest as a polygon's, a hole point is not inside its hole, or some edge has
// a fourth corner exactly on the circle of a triangle beside it (the
// triangulation is then not unique).
bool triangulateSimpleRings(const double* xy, const std::size_t* ringEnds, std::size_t ringCount,
                            const double* holePoints, std::vector<std::uint32_t>& triangles);

} // namespace Algorithm
} // namespace Vel
