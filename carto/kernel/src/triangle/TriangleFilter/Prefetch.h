#pragma once

// Memory hints for the passes of the triangle filter over lists of
// triangles. On a large triangulation each triangle's arcs, nodes and
// neighbours lie far apart in memory, and a pass waits on them one after
// another; asking for those of a triangle a few places ahead lets the loads
// overlap. The hints change nothing but timing.

#include <Algorithm/triangulate/TriTopoArc.h>
#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>

#include <cstddef>

namespace Vel {
namespace CartoKernel {
namespace TriangleFilterPrefetch {

// How far ahead the triangle itself (read for the addresses it holds) and
// what it points to are asked for.
constexpr std::size_t kTriangleAhead = 16;
constexpr std::size_t kPartsAhead = 8;

// The helpers are always inlined: GCC counts a prefetch as no side effect,
// so that a call to a function made only of prefetches, or a loop made only
// of them, may be dropped as dead before it is inlined.

// Both ends of an entity: a pooled triangle or arc mostly spans two cache
// lines (a triangle's flag and counts lie in its second), and a hint for
// its address alone brings in only the first.
template <class Entity>
__attribute__((always_inline)) inline void touchWhole(const Entity* entity)
{
    if (entity != nullptr) {
        __builtin_prefetch(entity);
        __builtin_prefetch(reinterpret_cast<const char*>(entity) + sizeof(Entity) - 1);
    }
}

// A node's point and attribute lead its record; the spoke lists after them
// are not read by the filter.
__attribute__((always_inline)) inline void touchNode(const Algorithm::TriTopoNode* node)
{
    if (node != nullptr) {
        __builtin_prefetch(node);
        __builtin_prefetch(reinterpret_cast<const char*>(node) + sizeof(Geometries::Point) + 2 * sizeof(double) - 1);
    }
}

enum Parts : unsigned { kArcs = 1, kNodes = 2, kNeighbours = 4 };

__attribute__((always_inline)) inline void parts(const Algorithm::TriTopoPolygon* triangle, unsigned which)
{
    if (triangle == nullptr)
        return;
    if ((which & kArcs) != 0) {
        touchWhole(triangle->getArc(0));
        touchWhole(triangle->getArc(1));
        touchWhole(triangle->getArc(2));
    }
    if ((which & kNodes) != 0) {
        touchNode(triangle->getNode(0));
        touchNode(triangle->getNode(1));
        touchNode(triangle->getNode(2));
    }
    if ((which & kNeighbours) != 0) {
        touchWhole(triangle->getNeighborPolygon(0));
        touchWhole(triangle->getNeighborPolygon(1));
        touchWhole(triangle->getNeighborPolygon(2));
    }
}

// Before position i of a list of n triangles is worked on.
template <class List>
__attribute__((always_inline)) inline void ahead(const List& triangles, std::size_t i, std::size_t n, unsigned which)
{
    if (i + kTriangleAhead < n)
        touchWhole(triangles[i + kTriangleAhead]);
    if (i + kPartsAhead < n)
        parts(triangles[i + kPartsAhead], which);
}

} // namespace TriangleFilterPrefetch
} // namespace CartoKernel
} // namespace Vel
