#pragma once

// Memory hints for the passes of the triangle filter over lists of
// triangles. On a large triangulation each triangle's arcs, nodes and
// neighbours lie far apart in memory, and a pass waits on them one after
// another; asking for those of a triangle a few places ahead lets the loads
// overlap. The hints change nothing but timing.

#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <cstddef>

namespace Vel {
namespace CartoKernel {
namespace TriangleFilterPrefetch {

// How far ahead the triangle itself (read for the addresses it holds) and
// what it points to are asked for.
constexpr std::size_t kTriangleAhead = 16;
constexpr std::size_t kPartsAhead = 8;

// Always inlined: GCC counts a prefetch as no side effect, so that a call
// to a function made only of prefetches, or a loop made only of them, may
// be dropped as dead before it is inlined.
__attribute__((always_inline)) inline void touch(const void* address)
{
    if (address != nullptr)
        __builtin_prefetch(address);
}

enum Parts : unsigned { kArcs = 1, kNodes = 2, kNeighbours = 4 };

__attribute__((always_inline)) inline void parts(const Algorithm::TriTopoPolygon* triangle, unsigned which)
{
    if (triangle == nullptr)
        return;
    if ((which & kArcs) != 0) {
        touch(triangle->getArc(0));
        touch(triangle->getArc(1));
        touch(triangle->getArc(2));
    }
    if ((which & kNodes) != 0) {
        touch(triangle->getNode(0));
        touch(triangle->getNode(1));
        touch(triangle->getNode(2));
    }
    if ((which & kNeighbours) != 0) {
        touch(triangle->getNeighborPolygon(0));
        touch(triangle->getNeighborPolygon(1));
        touch(triangle->getNeighborPolygon(2));
    }
}

// Before position i of a list of n triangles is worked on.
template <class List>
__attribute__((always_inline)) inline void ahead(const List& triangles, std::size_t i, std::size_t n, unsigned which)
{
    if (i + kTriangleAhead < n)
        touch(triangles[i + kTriangleAhead]);
    if (i + kPartsAhead < n)
        parts(triangles[i + kPartsAhead], which);
}

} // namespace TriangleFilterPrefetch
} // namespace CartoKernel
} // namespace Vel
