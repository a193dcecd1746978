/*
 * Keeps an ordered list of vertices with x, y and z by value, and measures, edits and reverses it.
 * Envelope, closedness and reversal go through the same vertex-list helpers as the 2D line, and
 * length is summed here from PointZ::Distance. Edits act directly on m_points, with no other state
 * updated along the way.
 */
#include <Geometries/LineStringZ.h>

#include <cmath>

#include "VertexList.h"

namespace Vel {
namespace Geometries {

LineStringZ::LineStringZ()
{
}

LineStringZ::LineStringZ(const PointVector& points) : m_points(points)
{
}

LineStringZ::LineStringZ(PointVector&& points) : m_points(std::move(points))
{
}

LineStringZ::LineStringZ(const LineStringZ& other) = default;

LineStringZ::~LineStringZ() = default;

Envelope LineStringZ::getEnvelope() const
{
    return detail::envelopeOfVertices(m_points);
}

Envelope* LineStringZ::getPreparedEnvelope()
{
    // The returned envelope stays owned by the cache and is recomputed only when found invalid, so
    // an edit does not by itself bring it up to date.
    return m_preparedEnvelope.prepare(*this);
}

LineStringZ* LineStringZ::clone() const
{
    return new LineStringZ(*this);
}

// The flag has no effect, since the points are values and go away with the list.
void LineStringZ::clear(bool)
{
    m_points.clear();
}

bool LineStringZ::isClosed() const
{
    return detail::isClosedVertexList(m_points);
}

double LineStringZ::getLength() const
{
    double length = 0.0;
    // Height counts towards the length: (0,0,0), (2,3,6), (2,3,7) gives 7 + 1 = 8. Fewer than two
    // points give 0.
    for (std::uint64_t i = 1; i < m_points.size(); ++i)
        length += PointZ::Distance(m_points[i - 1], m_points[i]);
    return length;
}

void LineStringZ::reverse()
{
    detail::reverseVertices(m_points);
}

void LineStringZ::appendPoint(double x, double y, double z)
{
    m_points.push_back(PointZ(x, y, z));
}

void LineStringZ::appendPoint(const PointZ& p)
{
    m_points.push_back(p);
}

void LineStringZ::appendPoints(const PointVector& points)
{
    m_points.insert(m_points.end(), points.begin(), points.end());
}

void LineStringZ::insert(const_iterator position, const PointZ& p)
{
    m_points.insert(position, p);
}

void LineStringZ::insert(std::uint64_t index, const PointZ& p)
{
    // Valid indexes run from 0 to the size, the last of which appends; nothing checks the range.
    m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(index), p);
}

LineStringZ::iterator LineStringZ::erase(const_iterator position)
{
    return m_points.erase(position);
}

LineStringZ::iterator LineStringZ::erase(const_iterator first, const_iterator last)
{
    // Removes the half-open range, so the vertex at last stays and equal iterators remove nothing.
    return m_points.erase(first, last);
}

// Works on a clone, so the input keeps its order. The caller owns the result, and line must not be
// null.
LineStringZ* LineStringZ::Reversation(const LineStringZ* line)
{
    LineStringZ* reversed = line->clone();
    reversed->reverse();
    return reversed;
}

} // namespace Geometries
} // namespace Vel
