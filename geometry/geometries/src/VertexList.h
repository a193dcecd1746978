#ifndef VEL_GEOMETRIES_SRC_VERTEXLIST_H
#define VEL_GEOMETRIES_SRC_VERTEXLIST_H

// Operations shared by the plane and Z vertex lists; x and y only.

#include <cfloat>
#include <cstdint>
#include <utility>

#include <Geometries/Envelope.h>

namespace Vel {
namespace Geometries {
namespace detail {

// Starts from the empty envelope and includes every vertex by the point rule.
template <class PointVector>
Envelope envelopeOfVertices(const PointVector& points)
{
    // The same comparisons as Envelope::expandToInclude, on locals: the
    // corners then stay in registers instead of being stored per vertex.
    double minX = DBL_MAX;
    double minY = DBL_MAX;
    double maxX = -DBL_MAX;
    double maxY = -DBL_MAX;
    for (const auto& p : points) {
        const double x = p.getX();
        const double y = p.getY();
        if (minX > x)
            minX = x;
        if (minY > y)
            minY = y;
        if (x > maxX)
            maxX = x;
        if (y > maxY)
            maxY = y;
    }
    return Envelope(minX, minY, maxX, maxY);
}

// First and last vertex with exactly equal x and y; false without vertices.
template <class PointVector>
bool isClosedVertexList(const PointVector& points)
{
    if (points.empty())
        return false;
    const auto& first = points.front();
    const auto& last = points.back();
    return first.getX() == last.getX() && first.getY() == last.getY();
}

// Swaps the vertices pairwise towards the middle.
template <class PointVector>
void reverseVertices(PointVector& points)
{
    std::uint64_t i = 0;
    std::uint64_t j = points.size();
    while (j > i + 1) {
        --j;
        std::swap(points[i], points[j]);
        ++i;
    }
}

} // namespace detail
} // namespace Geometries
} // namespace Vel

#endif
