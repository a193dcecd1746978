// The box of a segment as the R-tree takes it, and a line's segments indexed
// by their position.

#pragma once

#include <Algorithm/index/RTree.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

inline void segmentRect(const Geometries::Point& a, const Geometries::Point& b, double lo[2], double hi[2])
{
    lo[0] = std::fmin(a.getX(), b.getX());
    lo[1] = std::fmin(a.getY(), b.getY());
    hi[0] = std::fmax(a.getX(), b.getX());
    hi[1] = std::fmax(a.getY(), b.getY());
}

// Segment k (vertex k to vertex k + 1) under id k, in vertex order. The
// tree's contents are replaced: consecutive segments lie close together, so
// they are packed into leaves as they come (far faster than one insert per
// segment, which dominated the preparation of long rings).
inline void indexSegmentRects(const Geometries::LineString* line, RTree<std::uint64_t>& tree)
{
    std::vector<RTreeRect> rects;
    std::vector<std::uint64_t> ids;
    const std::uint64_t n = line->getPointsCount();
    rects.reserve(n > 0 ? n - 1 : 0);
    ids.reserve(n > 0 ? n - 1 : 0);
    for (std::uint64_t k = 0; k + 1 < n; ++k) {
        RTreeRect rect;
        segmentRect(line->getPoint(k), line->getPoint(k + 1), rect.m_min, rect.m_max);
        rects.push_back(rect);
        ids.push_back(k);
    }
    tree.bulkLoadInOrder(rects, ids);
}

}  // namespace Algorithm
}  // namespace Vel
