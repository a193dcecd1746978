// The box of a segment as the R-tree takes it, and a line's segments indexed
// by their position.

#pragma once

#include <Algorithm/index/RTree.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstdint>

namespace Vel {
namespace Algorithm {

inline void segmentRect(const Geometries::Point& a, const Geometries::Point& b, double lo[2], double hi[2])
{
    lo[0] = std::fmin(a.getX(), b.getX());
    lo[1] = std::fmin(a.getY(), b.getY());
    hi[0] = std::fmax(a.getX(), b.getX());
    hi[1] = std::fmax(a.getY(), b.getY());
}

// Segment k (vertex k to vertex k + 1) under id k, in vertex order.
inline void indexSegmentRects(const Geometries::LineString* line, RTree<std::uint64_t>& tree)
{
    for (std::uint64_t k = 0; k + 1 < line->getPointsCount(); ++k) {
        double lo[2], hi[2];
        segmentRect(line->getPoint(k), line->getPoint(k + 1), lo, hi);
        tree.insertRect(lo, hi, k);
    }
}

}  // namespace Algorithm
}  // namespace Vel
