#include "ObstacleSegments.h"

#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using NarrowSplitDetail::certainTurn;
using NarrowSplitDetail::Meeting;
using NarrowSplitDetail::segmentsMeet;

ObstacleSegments::ObstacleSegments(const std::vector<const Geometries::LineString*>& lines)
{
    std::vector<Segment> segments;
    std::size_t vertices = 0;
    for (const Geometries::LineString* line : lines)
        vertices += line->getPointsCount();
    segments.reserve(vertices);
    m_minX = m_minY = HUGE_VAL;
    m_maxX = m_maxY = -HUGE_VAL;
    for (const Geometries::LineString* line : lines) {
        for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
            const Geometries::Point& p = line->getPoint(i);
            const Geometries::Point& q = line->getPoint(i + 1);
            segments.push_back(Segment{p.getX(), p.getY(), q.getX(), q.getY()});
        }
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i) {
            const Geometries::Point& p = line->getPoint(i);
            m_minX = std::min(m_minX, p.getX());
            m_minY = std::min(m_minY, p.getY());
            m_maxX = std::max(m_maxX, p.getX());
            m_maxY = std::max(m_maxY, p.getY());
        }
    }
    if (segments.empty())
        return;
    // About one square cell a segment over the lines' extent, never more
    // than four.
    const double width = m_maxX - m_minX;
    const double height = m_maxY - m_minY;
    const double count = static_cast<double>(segments.size());
    double side = 1;
    if (width > 0 && height > 0)
        side = std::sqrt(width * height / count);
    else if (width > 0 || height > 0)
        side = std::max(width, height) / count;
    const double limit = 4 * count + 16;
    const double columns = std::min(std::floor(width / side) + 1, limit);
    const double rows = std::min(std::floor(height / side) + 1, std::max(1.0, std::floor(limit / columns)));
    m_columns = static_cast<std::uint32_t>(columns);
    m_rows = static_cast<std::uint32_t>(rows);
    m_scaleX = width > 0 ? columns / width : 1;
    m_scaleY = height > 0 ? rows / height : 1;
    // Counted, then filled: each segment in every cell its box meets.
    m_cellStart.assign(static_cast<std::size_t>(m_columns) * m_rows + 1, 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (const Segment& s : segments) {
            const std::uint32_t c0 = column(std::min(s.x0, s.x1));
            const std::uint32_t c1 = column(std::max(s.x0, s.x1));
            const std::uint32_t r0 = row(std::min(s.y0, s.y1));
            const std::uint32_t r1 = row(std::max(s.y0, s.y1));
            for (std::uint32_t r = r0; r <= r1; ++r) {
                for (std::uint32_t c = c0; c <= c1; ++c) {
                    const std::size_t cell = static_cast<std::size_t>(r) * m_columns + c;
                    if (pass == 0)
                        ++m_cellStart[cell + 1];
                    else
                        m_cells[m_cellStart[cell]++] = s;
                }
            }
        }
        if (pass == 0) {
            for (std::size_t i = 1; i < m_cellStart.size(); ++i)
                m_cellStart[i] += m_cellStart[i - 1];
            m_cells.resize(m_cellStart.back());
        } else {
            // Each start was moved on to the next cell's: put them back.
            for (std::size_t i = m_cellStart.size() - 1; i > 0; --i)
                m_cellStart[i] = m_cellStart[i - 1];
            m_cellStart[0] = 0;
        }
    }
}

std::uint32_t ObstacleSegments::column(double x) const
{
    // Monotone in x, so that boxes that meet share a cell.
    const double v = (x - m_minX) * m_scaleX;
    if (!(v > 0))
        return 0;
    if (v >= m_columns - 1)
        return m_columns - 1;
    return static_cast<std::uint32_t>(v);
}

std::uint32_t ObstacleSegments::row(double y) const
{
    const double v = (y - m_minY) * m_scaleY;
    if (!(v > 0))
        return 0;
    if (v >= m_rows - 1)
        return m_rows - 1;
    return static_cast<std::uint32_t>(v);
}

Meeting ObstacleSegments::meets(const Algorithm::TriTopoPolygon* triangle) const
{
    if (triangle->getNodesSize() != 3)
        return Meeting::kUnsure;
    double x[3];
    double y[3];
    for (unsigned long long i = 0; i < 3; ++i) {
        const Geometries::Point& p = triangle->getNode(i)->getPoint();
        x[i] = p.getX();
        y[i] = p.getY();
        if (!std::isfinite(x[i]) || !std::isfinite(y[i]))
            return Meeting::kUnsure;
    }
    // A flat (or nearly flat) triangle has no certain inside.
    const int turn = certainTurn(x[0], y[0], x[1], y[1], x[2], y[2]);
    if (turn == 0)
        return Meeting::kUnsure;
    const double lowX = std::min({x[0], x[1], x[2]});
    const double lowY = std::min({y[0], y[1], y[2]});
    const double highX = std::max({x[0], x[1], x[2]});
    const double highY = std::max({y[0], y[1], y[2]});
    if (m_cells.empty() || highX < m_minX || lowX > m_maxX || highY < m_minY || lowY > m_maxY)
        return Meeting::kNo;
    // Where a point lies to the triangle: 1 inside, -1 outside, 0 too close
    // to an edge to tell. Beyond the triangle's box it is outside for sure.
    const auto side = [&](double px, double py) {
        if (px < lowX || px > highX || py < lowY || py > highY)
            return -1;
        int found = 1;
        for (int i = 0; i < 3; ++i) {
            const int j = i == 2 ? 0 : i + 1;
            const int t = certainTurn(x[i], y[i], x[j], y[j], px, py);
            if (t == -turn)
                return -1;
            if (t == 0)
                found = 0;
        }
        return found;
    };
    Meeting result = Meeting::kNo;
    const std::uint32_t c0 = column(lowX);
    const std::uint32_t c1 = column(highX);
    const std::uint32_t r0 = row(lowY);
    const std::uint32_t r1 = row(highY);
    for (std::uint32_t r = r0; r <= r1; ++r) {
        const std::size_t first = static_cast<std::size_t>(r) * m_columns;
        const std::uint32_t end = m_cellStart[first + c1 + 1];
        // A segment in several cells is tested in each: the answer is the same.
        for (std::uint32_t k = m_cellStart[first + c0]; k < end; ++k) {
            const Segment& s = m_cells[k];
            if (std::max(s.x0, s.x1) < lowX || std::min(s.x0, s.x1) > highX || std::max(s.y0, s.y1) < lowY ||
                std::min(s.y0, s.y1) > highY)
                continue;
            // A line wholly inside has its vertices there.
            const int a = side(s.x0, s.y0);
            const int b = side(s.x1, s.y1);
            if (a > 0 || b > 0)
                return Meeting::kYes;
            if (a == 0 || b == 0)
                result = Meeting::kUnsure;
            for (int i = 0; i < 3; ++i) {
                const int j = i == 2 ? 0 : i + 1;
                const Meeting meeting = segmentsMeet(s.x0, s.y0, s.x1, s.y1, x[i], y[i], x[j], y[j]);
                if (meeting == Meeting::kYes)
                    return Meeting::kYes;
                if (meeting == Meeting::kUnsure)
                    result = Meeting::kUnsure;
            }
        }
    }
    return result;
}

} // namespace CartoKernel
} // namespace Vel
