#pragma once

// Private to the Algorithm library: the Douglas-Peucker split of a vertex
// range, shared by the geometry compressor and its tests.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Algorithm {
namespace DouglasPeucker {

// Scans of a stretch's vertices allowed per vertex of the line before the
// farthest vertex is looked up in a tree of boxes instead: a split that
// cuts a stretch in halves scans each vertex about log2(n) times, one that
// peels a vertex off its end (a zigzag) n times.
constexpr std::size_t kScansPerVertex = 32;

// Marks keep[i] = 1 for every vertex strictly between a and b that the
// split keeps: the vertex farthest from the chord of a stretch (the first
// of equal distances) when its distance is not below the tolerance, then
// the same on both sides of it. The distance is |A x + B y + C| / sqrt(A A
// + B B) over the chord's Line constants, evaluated as written. Stretches
// go on an explicit stack. Once the vertices scanned reach scanBudget, the
// farthest vertex of a stretch of more than shortStretch interior vertices
// comes from a tree of boxes over the line, which finds the same vertex
// without visiting the boxes that cannot hold it; kDefault means
// kScansPerVertex per vertex and a few hundred vertices.
constexpr std::size_t kDefault = ~std::size_t(0);
void markKept(const Geometries::GeoVectorT<Geometries::Point>& points, std::size_t a, std::size_t b,
              double tolerance, std::vector<unsigned char>& keep, std::size_t scanBudget = kDefault,
              std::size_t shortStretch = kDefault);

} // namespace DouglasPeucker
} // namespace Algorithm
} // namespace Vel
