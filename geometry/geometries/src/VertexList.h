#ifndef VEL_GEOMETRIES_SRC_VERTEXLIST_H
#define VEL_GEOMETRIES_SRC_VERTEXLIST_H

// Operations shared by the plane and Z vertex lists; x and y only.

#include <cfloat>
#include <cstdint>
#include <utility>

#include <Geometries/Envelope.h>
#include <Geometries/EnvelopeCorners.h>

namespace Vel {
namespace Geometries {
namespace detail {

using Corners = EnvelopeCorners;

// Starts from the empty envelope and includes every vertex by the point rule.
template <class PointVector>
Envelope envelopeOfVertices(const PointVector& points)
{
    Corners corners;
    for (const auto& p : points)
        corners.include(p.getX(), p.getY());
    return Envelope(corners.minX, corners.minY, corners.maxX, corners.maxY);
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
