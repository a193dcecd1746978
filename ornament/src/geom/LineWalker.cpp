#include "geom/LineWalker.h"

#include <Algorithm/geom/GeometryAlgorithm.h>

namespace Vel {
namespace OrnamentKernel {

using Geometries::Point;
using Algorithm::GeometryAlgorithm;

LineWalker::LineWalker(const Geometries::LineString* line) : m_line(line)
{
    if (line != nullptr && line->getPointsCount() >= 2) {
        m_segments = static_cast<std::size_t>(line->getPointsCount() - 1);
        m_length = line->getLength();
    }
}

std::size_t LineWalker::advance(double target)
{
    // Not "target < m_last": a NaN target, or one after a NaN, restarts too.
    if (!(target >= m_last) || m_index == 0) {
        m_index = 0;
        m_before = 0.0;
    }
    m_last = target;
    while (m_index < m_segments) {
        m_segment = Point::Distance(m_line->getPoint(m_index), m_line->getPoint(m_index + 1), true);
        m_end = m_before + m_segment;
        if (m_end >= target)
            return m_index;
        m_before = m_end;
        ++m_index;
    }
    return kNone;
}

Point LineWalker::pointAtRatio(double t)
{
    if (!usable())
        return Point(0.0, 0.0);
    if (t == 0.0)
        return m_line->getStart();
    if (t == 1.0)
        return m_line->getEnd();
    const double target = m_length * t;
    const std::size_t k = advance(target);
    if (k == kNone)
        return m_line->getEnd();
    const Point& end = m_line->getPoint(k + 1);
    // A zero-length segment can only be reached by a target before the
    // start; its end vertex stands for it.
    if (m_end == target || m_segment == 0.0)
        return end;
    const double r = (m_end - target) / m_segment;
    Point out;
    GeometryAlgorithm::cacPointOnLine(end, m_line->getPoint(k), out, r, true, GeometryAlgorithm::GeoALG_ZERO);
    return out;
}

std::size_t LineWalker::carrier(double s)
{
    const std::size_t k = advance(s);
    return k == kNone ? m_segments - 1 : k;
}

} // namespace OrnamentKernel
} // namespace Vel
