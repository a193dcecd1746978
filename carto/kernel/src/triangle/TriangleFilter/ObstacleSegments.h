#pragma once

// The segments of line obstacles in a uniform grid, to tell whether the
// lines meet a closed triangle without building a prepared geometry for
// it. The answer is decided by orientation signs where they are certain,
// which makes it the exact answer, as the prepared test's; touching,
// collinear and near-miss cases are left unsure for that test.

#include "../../split/PolygonNarrowSplit/LineTriangleMeeting.h"

#include <Algorithm/index/RTree.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class TriTopoPolygon;
} // namespace Algorithm

namespace CartoKernel {

class ObstacleSegments {
public:
    // Takes the segments of a line (or of every line of a multi-line) of
    // at least two vertices, all finite, and gives its box; false, with
    // nothing taken, for any other geometry.
    bool add(const Geometries::Geometry* obstacle, Algorithm::RTreeRect& box);
    // Room for the segments of lines of about this many vertices.
    void reserve(std::size_t vertices) { m_segments.reserve(vertices); }
    // Puts the segments taken into the grid; called once, after the adds.
    void index();
    bool empty() const { return m_segments.empty() && m_cells.empty(); }

    // Whether a line meets the triangle: crosses or touches its outline, or
    // lies inside it. Unsure for a triangle without three finite corners or
    // with no certain turn.
    NarrowSplitDetail::Meeting meets(const Algorithm::TriTopoPolygon* triangle) const;

private:
    struct Segment {
        double x0, y0, x1, y1;
    };

    bool addLine(const Geometries::Geometry* line, Algorithm::RTreeRect& box);

    // The cell of a coordinate, clamped to the grid: monotone, so that
    // boxes that meet share a cell.
    std::uint32_t column(double x) const { return cell((x - m_minX) * m_scaleX, m_columns); }
    std::uint32_t row(double y) const { return cell((y - m_minY) * m_scaleY, m_rows); }
    static std::uint32_t cell(double v, std::uint32_t count)
    {
        if (!(v > 0))
            return 0;
        if (v >= count - 1)
            return count - 1;
        return static_cast<std::uint32_t>(v);
    }

    // The segments taken, in the order of the lines, until the grid holds
    // them.
    std::vector<Segment> m_segments;
    // The grid: cell (c, r) holds a copy of every segment whose box meets
    // it, m_cells[m_cellStart[r * m_columns + c]] up to the next cell's
    // start, so that a triangle reads its cells' segments in a row.
    double m_minX = HUGE_VAL;
    double m_minY = HUGE_VAL;
    double m_maxX = -HUGE_VAL;
    double m_maxY = -HUGE_VAL;
    double m_scaleX = 1; // cells per unit
    double m_scaleY = 1;
    std::uint32_t m_columns = 0;
    std::uint32_t m_rows = 0;
    std::vector<std::uint32_t> m_cellStart;
    std::vector<Segment> m_cells;
};

} // namespace CartoKernel
} // namespace Vel
