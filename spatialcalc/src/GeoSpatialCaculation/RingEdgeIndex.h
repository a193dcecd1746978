#pragma once

// A static index over the edges of a polygon's rings (a packed R-tree,
// bulk-loaded by sorting), for the polygon tests that would otherwise compare
// every edge with every edge or walk every edge for each point. The answers
// through it equal those of the plain walks: a candidate search returns a
// superset of the edges whose boxes meet the query box, and the caller
// applies the same per-edge tests.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace Vel {
namespace SpatialCalc {

class RingEdgeIndex {
public:
    typedef Geometries::Point Point;

    struct Edge {
        const Point* start;
        const Point* end;
        // -1 the exterior, else the hole.
        int ring;
    };

    // Rings above this many vertices in all make the polygon tests use the
    // index; below it the plain walks are as fast.
    static constexpr std::size_t kIndexedVertices = 256;

    explicit RingEdgeIndex(const Geometries::Polygon* polygon);

    static bool worthIndexing(const Geometries::Polygon* polygon);

    // Calls visit(edge) for every edge whose box meets the box [minX, maxX]
    // x [minY, maxY]; stops and returns true as soon as visit does.
    template <class Visit>
    bool search(double minX, double minY, double maxX, double maxY, Visit visit) const;

    // PointInPolygon through the index: the same answer.
    int pointInPolygon(const Point& p) const;

private:
    struct Box {
        double minX, minY, maxX, maxY;
        bool meets(double x0, double y0, double x1, double y1) const
        {
            return !(minX > x1 || x0 > maxX || minY > y1 || y0 > maxY);
        }
    };

    int pointInRing(const Point& p, int ring) const;

    const Geometries::Polygon* m_polygon;
    // The ring boxes, exterior first, computed once.
    std::vector<Geometries::Envelope> m_ringBoxes;
    std::vector<Edge> m_edges;
    // Level 0: one box per edge, in m_edges order; each higher level one box
    // per kFanout boxes of the level below.
    std::vector<std::vector<Box> > m_levels;
    static constexpr std::size_t kFanout = 8;
};

template <class Visit>
bool RingEdgeIndex::search(double minX, double minY, double maxX, double maxY, Visit visit) const
{
    if (m_levels.empty())
        return false;
    // Depth-first over the levels with an explicit stack of (level, index).
    std::size_t stack[128][2];
    std::size_t depth = 0;
    const std::size_t top = m_levels.size() - 1;
    for (std::size_t i = 0; i < m_levels[top].size(); ++i) {
        stack[0][0] = top;
        stack[0][1] = i;
        depth = 1;
        while (depth > 0) {
            --depth;
            const std::size_t level = stack[depth][0];
            const std::size_t index = stack[depth][1];
            if (!m_levels[level][index].meets(minX, minY, maxX, maxY))
                continue;
            if (level == 0) {
                if (visit(m_edges[index]))
                    return true;
                continue;
            }
            const std::size_t first = index * kFanout;
            const std::size_t last = std::min(first + kFanout, m_levels[level - 1].size());
            for (std::size_t child = last; child-- > first;) {
                stack[depth][0] = level - 1;
                stack[depth][1] = child;
                ++depth;
            }
        }
    }
    return false;
}

} // namespace SpatialCalc
} // namespace Vel
