/*
 * Keeps an ordered list of 2D vertices by value and measures, edits and reverses it. Envelope,
 * closedness and reversal work is handed to the shared vertex-list helpers, while lengths are
 * summed here from Point::Distance. Each editing method touches m_changeStamp before it changes
 * m_points, and a new editing method must do the same.
 */
#include <Geometries/LineString.h>

#include <cmath>

#include "VertexList.h"

namespace Vel {
namespace Geometries {

LineString::LineString()
{
}

LineString::LineString(const PointVector& points) : m_points(points)
{
}

LineString::LineString(PointVector&& points) : m_points(std::move(points))
{
}

LineString::LineString(const LineString& other) = default;

LineString::~LineString() = default;

Envelope LineString::getEnvelope() const
{
    return detail::envelopeOfVertices(m_points);
}

Envelope* LineString::getPreparedEnvelope()
{
    // Computed on the first call and again only once the cached envelope is invalid; the cache
    // keeps ownership, so callers must not delete the result.
    return m_preparedEnvelope.prepare(*this);
}

LineString* LineString::clone() const
{
    return new LineString(*this);
}

// The flag is ignored: points are held by value, so there is no ownership to hand back.
void LineString::clear(bool)
{
    m_changeStamp.touch();
    m_points.clear();
}

bool LineString::isClosed() const
{
    return detail::isClosedVertexList(m_points);
}

double LineString::getLength() const
{
    double length = 0.0;
    // Starting at 1 keeps i - 1 in range and gives 0 for an empty or one-point line. The true
    // argument asks for rooted distances: segments of 3 and 4 add up to 7, not 9 + 16 = 25.
    for (std::uint64_t i = 1; i < m_points.size(); ++i)
        length += Point::Distance(m_points[i - 1], m_points[i], true);
    return length;
}

// Stops at the first segment that takes the sum past the limit. With segments 3, 4 and 10 and a
// limit of 5, it returns after the second, at 7. A line exactly as long as the limit is not
// longer.
bool LineString::isLonger(double length)
{
    double sum = 0.0;
    for (std::uint64_t i = 1; i < m_points.size(); ++i) {
        sum += Point::Distance(m_points[i - 1], m_points[i], true);
        if (sum > length)
            return true;
    }
    return false;
}

void LineString::reverse()
{
    m_changeStamp.touch();
    detail::reverseVertices(m_points);
}

void LineString::appendPoint(double x, double y)
{
    m_changeStamp.touch();
    m_points.push_back(Point(x, y));
}

void LineString::appendPoint(const Point& p)
{
    m_changeStamp.touch();
    m_points.push_back(p);
}

void LineString::appendPoints(const PointVector& points)
{
    m_changeStamp.touch();
    m_points.insert(m_points.end(), points.begin(), points.end());
}

void LineString::insert(const_iterator position, const Point& p)
{
    m_changeStamp.touch();
    m_points.insert(position, p);
}

void LineString::insert(std::uint64_t index, const Point& p)
{
    m_changeStamp.touch();
    // An index equal to the size appends; a larger one is out of range and is not checked.
    m_points.insert(m_points.begin() + static_cast<std::ptrdiff_t>(index), p);
}

LineString::iterator LineString::erase(const_iterator position)
{
    m_changeStamp.touch();
    return m_points.erase(position);
}

LineString::iterator LineString::erase(const_iterator first, const_iterator last)
{
    m_changeStamp.touch();
    return m_points.erase(first, last);
}

// Leaves the source as it was and returns a new line that the caller owns; line must not be null.
LineString* LineString::Reversation(const LineString* line)
{
    LineString* reversed = line->clone();
    reversed->reverse();
    return reversed;
}

} // namespace Geometries
} // namespace Vel
