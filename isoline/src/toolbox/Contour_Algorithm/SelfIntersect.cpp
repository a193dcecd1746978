// The self-intersection test of a contour line.
//
// Every pair of segments that meet is classified as the plain pairwise scan
// would: a crossing inside both segments answers at once; a meeting at an
// end point of either segment, between segments that are not consecutive,
// is a touching pair, and a vertex on which one segment touches two
// consecutive segments is a crossing when the segment's end points are not
// strictly on one side of the line through that vertex's neighbours.
//
// The candidate pairs come from a uniform grid of segment envelopes instead
// of all pairs (a contour of 100k vertices would take seconds): a pair is
// looked at in the one cell holding the lower-left corner of the
// intersection of its two envelopes, so each pair whose envelopes meet is
// tested exactly once. The verdict does not depend on the order of the
// tests: a crossing anywhere answers true, and the touching rule looks at
// the whole set of touching pairs.

#include <IsolineKernel/toolbox/Contour_Algorithm.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace IsolineKernel {

using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;

namespace {

const double kParameterTolerance = 1e-10;
// Grid cells per segment: about one segment a cell keeps both the cell count
// and the pairs per cell small (measured on contour sheets and dense rings).
const double kCellsPerSegment = 2.0;
// Envelopes grow by this share of the line's extent so that a meeting found
// within the intersection's rounding never falls between two cells.
const double kEnvelopeMargin = 1e-9;

struct SegmentBox {
    double minX, minY, maxX, maxY;
};

// -1 inside the segment, 1 at its start, 2 at its end.
int classify(const Point& x, const LineSegment& segment, double tolerance)
{
    if (Point::Equal(x, segment.getStart(), tolerance))
        return 1;
    if (Point::Equal(x, segment.getEnd(), tolerance))
        return 2;
    return -1;
}

class SegmentGrid {
public:
    SegmentGrid(const std::vector<SegmentBox>& boxes, double minX, double minY, double maxX, double maxY)
        : m_minX(minX), m_minY(minY)
    {
        const double width = std::max(maxX - minX, 0.0), height = std::max(maxY - minY, 0.0);
        const double cells = std::max(1.0, static_cast<double>(boxes.size()) * kCellsPerSegment);
        double size = std::sqrt(width * height / cells);
        if (!(size > 0.0))
            size = std::max(width, height) / cells;
        if (!(size > 0.0))
            size = 1.0;
        m_cellSize = size;
        m_columns = std::max<std::int64_t>(1, static_cast<std::int64_t>(width / size) + 1);
        m_rows = std::max<std::int64_t>(1, static_cast<std::int64_t>(height / size) + 1);
        m_start.assign(static_cast<std::size_t>(m_columns * m_rows + 1), 0);
        // Counting sort of the (cell, segment) entries into one array.
        for (int pass = 0; pass < 2; ++pass) {
            std::vector<std::size_t> next;
            if (pass == 1) {
                for (std::size_t c = 1; c < m_start.size(); ++c)
                    m_start[c] += m_start[c - 1];
                m_entries.resize(m_start.back());
                next.assign(m_start.begin(), m_start.end() - 1);
            }
            for (std::size_t s = 0; s < boxes.size(); ++s) {
                const std::int64_t c0 = column(boxes[s].minX), c1 = column(boxes[s].maxX);
                const std::int64_t r0 = row(boxes[s].minY), r1 = row(boxes[s].maxY);
                for (std::int64_t r = r0; r <= r1; ++r) {
                    for (std::int64_t c = c0; c <= c1; ++c) {
                        const std::size_t cell = static_cast<std::size_t>(r * m_columns + c);
                        if (pass == 0)
                            ++m_start[cell + 1];
                        else
                            m_entries[next[cell]++] = static_cast<std::uint32_t>(s);
                    }
                }
            }
        }
    }

    std::int64_t column(double x) const { return clampIndex((x - m_minX) / m_cellSize, m_columns); }
    std::int64_t row(double y) const { return clampIndex((y - m_minY) / m_cellSize, m_rows); }
    std::size_t cellCount() const { return m_start.size() - 1; }
    std::int64_t columns() const { return m_columns; }
    const std::uint32_t* begin(std::size_t cell) const { return m_entries.data() + m_start[cell]; }
    const std::uint32_t* end(std::size_t cell) const { return m_entries.data() + m_start[cell + 1]; }

private:
    static std::int64_t clampIndex(double value, std::int64_t count)
    {
        if (!(value > 0.0))
            return 0;
        const double top = static_cast<double>(count - 1);
        return value >= top ? count - 1 : static_cast<std::int64_t>(value);
    }

    double m_minX, m_minY, m_cellSize = 1.0;
    std::int64_t m_columns = 1, m_rows = 1;
    std::vector<std::size_t> m_start;
    std::vector<std::uint32_t> m_entries;
};

} // namespace

bool Contour_Algorithm::isSelfIntersect(const LineString* line, double tolerance)
{
    if (line == nullptr || line->getPointsCount() < 3)
        return false;
    const std::size_t segments = static_cast<std::size_t>(line->getPointsCount() - 1);
    const auto& points = line->getPoints();

    double minX = points[0].getX(), maxX = minX, minY = points[0].getY(), maxY = minY;
    for (const Point& p : points) {
        minX = std::min(minX, p.getX());
        maxX = std::max(maxX, p.getX());
        minY = std::min(minY, p.getY());
        maxY = std::max(maxY, p.getY());
    }
    const double margin = kEnvelopeMargin * std::max({maxX - minX, maxY - minY, std::fabs(minX), std::fabs(maxX),
                                                      std::fabs(minY), std::fabs(maxY), 1.0});
    std::vector<SegmentBox> boxes(segments);
    for (std::size_t k = 0; k < segments; ++k) {
        const Point& a = points[k];
        const Point& b = points[k + 1];
        boxes[k] = {std::min(a.getX(), b.getX()) - margin, std::min(a.getY(), b.getY()) - margin,
                    std::max(a.getX(), b.getX()) + margin, std::max(a.getY(), b.getY()) + margin};
    }
    const SegmentGrid grid(boxes, minX - margin, minY - margin, maxX + margin, maxY + margin);

    std::vector<std::pair<std::size_t, std::size_t>> touching;
    for (std::size_t cell = 0; cell < grid.cellCount(); ++cell) {
        const std::int64_t cellColumn = static_cast<std::int64_t>(cell) % grid.columns();
        const std::int64_t cellRow = static_cast<std::int64_t>(cell) / grid.columns();
        for (const std::uint32_t* p = grid.begin(cell); p != grid.end(cell); ++p) {
            for (const std::uint32_t* q = p + 1; q != grid.end(cell); ++q) {
                const std::size_t i = std::min(*p, *q), j = std::max(*p, *q);
                // Consecutive segments meet only at their shared vertex (or,
                // collinear, not at all for the intersection): never a
                // crossing, never a touching pair.
                if (j == i + 1)
                    continue;
                const SegmentBox& bi = boxes[i];
                const SegmentBox& bj = boxes[j];
                if (bi.maxX < bj.minX || bj.maxX < bi.minX || bi.maxY < bj.minY || bj.maxY < bi.minY)
                    continue;
                // The pair belongs to the cell of its common lower-left corner.
                if (grid.column(std::max(bi.minX, bj.minX)) != cellColumn
                    || grid.row(std::max(bi.minY, bj.minY)) != cellRow)
                    continue;
                const LineSegment si(points[i], points[i + 1]);
                const LineSegment sj(points[j], points[j + 1]);
                const LineSegment::IntersectionResult meeting = LineSegment::Intersection(si, sj, kParameterTolerance);
                if (!meeting.first)
                    continue;
                if (classify(meeting.second, si, tolerance) == -1 && classify(meeting.second, sj, tolerance) == -1)
                    return true;
                touching.emplace_back(i, j);
            }
        }
    }

    std::sort(touching.begin(), touching.end());
    for (const auto& pair : touching) {
        const std::size_t i = pair.first, j = pair.second;
        if (j + 2 >= points.size() || !std::binary_search(touching.begin(), touching.end(), std::make_pair(i, j + 1)))
            continue;
        const Geometries::Line through(points[j], points[j + 2]);
        if (!isOnTheSameSide(points[i], points[i + 1], through))
            return true;
    }
    return false;
}

} // namespace IsolineKernel
} // namespace Vel
