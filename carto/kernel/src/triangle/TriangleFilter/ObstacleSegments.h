#pragma once

// The segments of line obstacles in a uniform grid, to tell whether the
// lines meet a closed triangle without building a prepared geometry for
// it. The answer is decided by orientation signs where they are certain,
// which makes it the exact answer, as the prepared test's; touching,
// collinear and near-miss cases are left unsure for that test.

#include "../../split/PolygonNarrowSplit/LineTriangleMeeting.h"

#include <cstdint>
#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries
namespace Algorithm {
class TriTopoPolygon;
} // namespace Algorithm

namespace CartoKernel {

class ObstacleSegments {
public:
    // Lines of at least two vertices, all finite.
    explicit ObstacleSegments(const std::vector<const Geometries::LineString*>& lines);

    // Whether a line meets the triangle: crosses or touches its outline, or
    // lies inside it. Unsure for a triangle without three finite corners or
    // with no certain turn.
    NarrowSplitDetail::Meeting meets(const Algorithm::TriTopoPolygon* triangle) const;

private:
    struct Segment {
        double x0, y0, x1, y1;
    };

    std::uint32_t column(double x) const;
    std::uint32_t row(double y) const;

    // The grid: cell (c, r) holds m_cells[m_cellStart[r * m_columns + c]]
    // up to the next cell's start, every segment whose box meets the cell.
    double m_minX = 0;
    double m_minY = 0;
    double m_maxX = 0;
    double m_maxY = 0;
    double m_scaleX = 1; // cells per unit
    double m_scaleY = 1;
    std::uint32_t m_columns = 0;
    std::uint32_t m_rows = 0;
    std::vector<std::uint32_t> m_cellStart;
    std::vector<Segment> m_cells;
};

} // namespace CartoKernel
} // namespace Vel
