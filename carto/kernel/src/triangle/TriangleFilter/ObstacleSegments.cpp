/*
 * Collects the segments of line obstacles, spreads them over a uniform grid and tells whether any
 * of them meets a closed triangle. Each add appends segments to m_segments and widens the shared
 * extent; index then derives the grid from that extent and moves the segments into its cells;
 * meets reads only the cells. The calls must come in that order, because cell numbers depend on
 * the final extent. Answers come from orientation signs, and a case whose signs are uncertain is
 * reported as unsure instead of being guessed.
 */
#include "ObstacleSegments.h"

#include <Algorithm/triangulate/TriTopoNode.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using NarrowSplitDetail::certainTurn;
using NarrowSplitDetail::Meeting;
using NarrowSplitDetail::segmentsMeet;

namespace {

// A line as the prepared test reads it, with a segment to test: at least two
// vertices. Rings on their own convert by rules of their own and are left
// to that test; in a multi-line they are lines like any other.
bool lineOfAtLeastTwo(const Geometries::Geometry* geometry, bool member)
{
    if (geometry == nullptr)
        return false;
    const Geometries::GeometryType type = geometry->getGeometryType();
    if (type != Geometries::GeometryType_LineString && !(member && type == Geometries::GeometryType_LinearRing))
        return false;
    // The cast is unchecked, so the type test has to come first.
    return static_cast<const Geometries::LineString*>(geometry)->getPointsCount() >= 2;
}

} // namespace

bool ObstacleSegments::add(const Geometries::Geometry* obstacle, Algorithm::RTreeRect& box)
{
    if (obstacle == nullptr)
        return false;
    // An inverted box lets the first vertex set all four bounds. After a failure it may hold a
    // partial extent, so it means something only when true is returned.
    box = Algorithm::RTreeRect{{HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}};
    const std::size_t before = m_segments.size();
    bool taken = false;
    if (obstacle->getGeometryType() == Geometries::GeometryType_MultiLineString) {
        const auto* multi = static_cast<const Geometries::MultiLineString*>(obstacle);
        // A multi-line is taken whole or not at all: an empty one is refused, and the first member
        // that fails ends the loop.
        taken = multi->getCount() > 0;
        for (std::uint64_t i = 0; i < multi->getCount() && taken; ++i)
            taken = lineOfAtLeastTwo(multi->getGeometry(i), true) && addLine(multi->getGeometry(i), box);
    } else {
        taken = lineOfAtLeastTwo(obstacle, false) && addLine(obstacle, box);
    }
    if (!taken) {
        // Lines ahead of the failing one have already pushed their segments; these are dropped
        // here. The shared extent needs no undoing, as it is widened only after success.
        m_segments.resize(before);
        return false;
    }
    m_minX = std::min(m_minX, box.m_min[0]);
    m_minY = std::min(m_minY, box.m_min[1]);
    m_maxX = std::max(m_maxX, box.m_max[0]);
    m_maxY = std::max(m_maxY, box.m_max[1]);
    return true;
}

bool ObstacleSegments::addLine(const Geometries::Geometry* geometry, Algorithm::RTreeRect& box)
{
    const auto& points = static_cast<const Geometries::LineString*>(geometry)->getPoints();
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = points[i].getX();
        const double y = points[i].getY();
        // Tested before the box is touched: a non-finite bound would reach the extent and spoil
        // the cell size computed in index.
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        box.m_min[0] = std::min(box.m_min[0], x);
        box.m_min[1] = std::min(box.m_min[1], y);
        box.m_max[0] = std::max(box.m_max[0], x);
        box.m_max[1] = std::max(box.m_max[1], y);
        if (i > 0)
            m_segments.push_back(Segment{points[i - 1].getX(), points[i - 1].getY(), x, y});
    }
    return true;
}

void ObstacleSegments::index()
{
    if (m_segments.empty())
        return;
    // About one square cell a segment over the lines' extent, never more
    // than four.
    const double width = m_maxX - m_minX;
    const double height = m_maxY - m_minY;
    const double count = static_cast<double>(m_segments.size());
    double side = 1;
    // For example, 200 segments over 100 by 50 give a side of sqrt(5000 / 200) = 5, hence 21
    // columns and 11 rows. A flat extent is divided along its one length, and a single point keeps
    // side 1 and gets one cell.
    if (width > 0 && height > 0)
        side = std::sqrt(width * height / count);
    else if (width > 0 || height > 0)
        side = std::max(width, height) / count;
    // Bounds the cells of long, thin extents: 100 segments over 10000 by 0.01 have side 1 and
    // would ask for 10001 columns, but get 416 and a single row.
    const double limit = 4 * count + 16;
    const double columns = std::min(std::floor(width / side) + 1, limit);
    const double rows = std::min(std::floor(height / side) + 1, std::max(1.0, std::floor(limit / columns)));
    m_columns = static_cast<std::uint32_t>(columns);
    m_rows = static_cast<std::uint32_t>(rows);
    m_scaleX = width > 0 ? columns / width : 1;
    m_scaleY = height > 0 ? rows / height : 1;
    // Counted, then filled: each segment in every cell its box meets.
    m_cellStart.assign(static_cast<std::size_t>(m_columns) * m_rows + 1, 0);
    // The first pass counts each cell one slot late, so that the running sum turns counts into
    // starts: counts 2, 0, 3 become 0, 2, 2, 5. The second pass uses each start as a write
    // position, leaving 2, 2, 5, 5, which the shift afterwards restores.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::uint32_t k = 0; k < m_segments.size(); ++k) {
            const Segment& s = m_segments[k];
            const std::uint32_t c0 = column(std::min(s.x0, s.x1));
            const std::uint32_t c1 = column(std::max(s.x0, s.x1));
            const std::uint32_t r0 = row(std::min(s.y0, s.y1));
            const std::uint32_t r1 = row(std::max(s.y0, s.y1));
            for (std::uint32_t r = r0; r <= r1; ++r) {
                const std::size_t first = static_cast<std::size_t>(r) * m_columns;
                for (std::uint32_t c = c0; c <= c1; ++c) {
                    if (pass == 0)
                        ++m_cellStart[first + c + 1];
                    else
                        m_cells[m_cellStart[first + c]++] = s;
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
    // Swapping with a temporary releases the memory, which clear would keep.
    std::vector<Segment>().swap(m_segments);
}

// Returns yes at the first certain hit. An unsure segment is only remembered, since a later one
// may still settle the answer; no means that every candidate was ruled out.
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
    // The test for empty cells also guards the lookups below, as m_cellStart has no entries before
    // the grid is built. Boxes that merely touch are still examined.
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
            // Comparing with the triangle's own turn makes this work for either winding. One
            // certain opposite sign proves the point outside, so an uncertain edge does not end
            // the loop.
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
        // Cells of a row are stored consecutively, so one range covers columns c0 to c1. For the
        // last cell of the grid, the end is the extra final entry of m_cellStart.
        const std::uint32_t end = m_cellStart[first + c1 + 1];
        // A segment in several cells is tested in each: the answer is the same.
        for (std::uint32_t k = m_cellStart[first + c0]; k < end; ++k) {
            const Segment& s = m_cells[k];
            // Sharing a cell does not mean that the boxes meet, so they are compared before the
            // costlier turn tests.
            if (std::max(s.x0, s.x1) < lowX || std::min(s.x0, s.x1) > highX || std::max(s.y0, s.y1) < lowY ||
                std::min(s.y0, s.y1) > highY)
                continue;
            // The triangle wholly on one side of the segment's line misses it.
            const int t0 = certainTurn(s.x0, s.y0, s.x1, s.y1, x[0], y[0]);
            if (t0 != 0 && t0 == certainTurn(s.x0, s.y0, s.x1, s.y1, x[1], y[1]) &&
                t0 == certainTurn(s.x0, s.y0, s.x1, s.y1, x[2], y[2]))
                continue;
            // A line wholly inside has its vertices there.
            const int a = side(s.x0, s.y0);
            const int b = side(s.x1, s.y1);
            if (a > 0 || b > 0)
                return Meeting::kYes;
            if (a == 0 || b == 0)
                result = Meeting::kUnsure;
            // Still needed when both ends are outside: the segment from (-1, 1) to (5, 1) passes
            // through the triangle (0, 0), (4, 0), (0, 4) with neither end in it.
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
