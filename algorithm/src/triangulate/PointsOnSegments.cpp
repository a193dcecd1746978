#include "triangulate/PointsOnSegments.h"

#include "index/SegmentBoxIndex.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <utility>

namespace Vel {
namespace Algorithm {

namespace {

// A point densified along a segment lies within about one unit in the last
// place of its coordinates off the segment's line, and two copies of a
// point computed from different ends as far from each other; this many
// leave room for the rounding of the tests themselves.
constexpr double kCoordinateRoundingUnits = 16.0;

// The grid's cells are about as wide as the segments are long, so that a
// segment's search reads a few cells of a few points each. Where the
// squares of the cells' counts add up to more than this many times the
// points, the points spread too unevenly for the grid (a dense cluster in
// a wide extent, whose segments would each read the whole cluster): an
// R-tree serves them instead.
constexpr double kMostCellLoad = 64.0;
// A segment whose box covers more cells than this (a long one) is searched
// column by column, in the cells its line passes.
constexpr std::size_t kMostCellsOfABox = 16;

// The points in the cells of a uniform grid.
class PointGrid {
public:
    // False when the points spread too unevenly (or the extent is empty).
    bool build(const std::vector<double>& xy, const std::vector<std::size_t>& points, double cellSize)
    {
        double minX = xy[2 * points[0]];
        double minY = xy[2 * points[0] + 1];
        double maxX = minX;
        double maxY = minY;
        for (std::size_t p : points) {
            minX = std::min(minX, xy[2 * p]);
            maxX = std::max(maxX, xy[2 * p]);
            minY = std::min(minY, xy[2 * p + 1]);
            maxY = std::max(maxY, xy[2 * p + 1]);
        }
        const double width = maxX - minX;
        const double height = maxY - minY;
        const double n = static_cast<double>(points.size());
        // No more cells than about twice the points.
        m_cell = std::max(cellSize,
                          std::max(std::sqrt(width * height / (2.0 * n)), std::max(width, height) / (2.0 * n)));
        if (!(m_cell > 0.0) || !std::isfinite(m_cell))
            return false;
        m_minX = minX;
        m_minY = minY;
        m_columns = static_cast<std::size_t>(width / m_cell) + 1;
        m_rows = static_cast<std::size_t>(height / m_cell) + 1;
        if (static_cast<double>(m_columns) * static_cast<double>(m_rows) > 8.0 * n + 16.0 ||
            static_cast<double>(m_columns) * static_cast<double>(m_rows) >= static_cast<double>(UINT32_MAX))
            return false;
        m_inverse = 1.0 / m_cell;
        m_start.assign(m_columns * m_rows + 1, 0);
        std::vector<std::uint32_t> cells(points.size());
        for (std::size_t k = 0; k < points.size(); ++k) {
            cells[k] = static_cast<std::uint32_t>(cellOf(xy[2 * points[k]], xy[2 * points[k] + 1]));
            ++m_start[cells[k] + 1];
        }
        double load = 0.0;
        for (std::size_t c = 1; c < m_start.size(); ++c) {
            load += static_cast<double>(m_start[c]) * static_cast<double>(m_start[c]);
            m_start[c] += m_start[c - 1];
        }
        if (load > kMostCellLoad * n)
            return false;
        m_entries.resize(points.size());
        std::vector<std::uint32_t> next(m_start.begin(), m_start.end() - 1);
        for (std::size_t k = 0; k < points.size(); ++k)
            m_entries[next[cells[k]]++] = static_cast<std::uint32_t>(k);
        return true;
    }

    // Calls visit(k) for every point points[k] in the cells within reach of
    // the segment from (ax, ay) to (bx, by), and some more.
    template <class Visit>
    void search(double ax, double ay, double bx, double by, double reach, Visit visit) const
    {
        const std::size_t c0 = column(std::min(ax, bx) - reach);
        const std::size_t c1 = column(std::max(ax, bx) + reach);
        const std::size_t r0 = row(std::min(ay, by) - reach);
        const std::size_t r1 = row(std::max(ay, by) + reach);
        if ((c1 - c0 + 1) * (r1 - r0 + 1) <= kMostCellsOfABox) {
            for (std::size_t r = r0; r <= r1; ++r)
                visitCells(r * m_columns + c0, r * m_columns + c1, visit);
            return;
        }
        // A point within reach of the segment lies within reach of a point
        // of it less than reach beyond the point's column: in the rows the
        // segment spans over the column widened by reach, widened by reach
        // too (and by a row each way for the rounding of that span).
        const double lowX = std::min(ax, bx);
        const double highX = std::max(ax, bx);
        for (std::size_t c = c0; c <= c1; ++c) {
            const double x0 = std::min(std::max(m_minX + static_cast<double>(c) * m_cell - reach, lowX), highX);
            const double x1 = std::min(std::max(m_minX + static_cast<double>(c + 1) * m_cell + reach, lowX), highX);
            double y0 = std::min(ay, by);
            double y1 = std::max(ay, by);
            if (bx != ax) {
                const double slope = (by - ay) / (bx - ax);
                const double at0 = ay + (x0 - ax) * slope;
                const double at1 = ay + (x1 - ax) * slope;
                y0 = std::min(at0, at1);
                y1 = std::max(at0, at1);
            }
            const std::size_t first = std::max(row(y0 - reach), r0 + 1) - 1;
            const std::size_t last = std::min(row(y1 + reach) + 1, r1);
            for (std::size_t r = first; r <= last; ++r)
                visitCells(r * m_columns + c, r * m_columns + c, visit);
        }
    }

private:
    std::size_t column(double x) const { return place(x - m_minX, m_columns); }
    std::size_t row(double y) const { return place(y - m_minY, m_rows); }
    std::size_t place(double offset, std::size_t count) const
    {
        const double at = offset * m_inverse;
        if (!(at > 0.0))
            return 0;
        return at >= static_cast<double>(count - 1) ? count - 1 : static_cast<std::size_t>(at);
    }
    std::size_t cellOf(double x, double y) const { return row(y) * m_columns + column(x); }

    template <class Visit>
    void visitCells(std::size_t first, std::size_t last, Visit& visit) const
    {
        for (std::uint32_t e = m_start[first]; e < m_start[last + 1]; ++e)
            visit(m_entries[e]);
    }

    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_cell = 1.0;
    double m_inverse = 1.0;
    std::size_t m_columns = 1;
    std::size_t m_rows = 1;
    std::vector<std::uint32_t> m_start;   // entries of cell c: m_start[c] up to m_start[c + 1]
    std::vector<std::uint32_t> m_entries; // places in points
};

} // namespace

// The points in a grid, or in an R-tree where they spread too unevenly.
struct PointsOnSegments::Index {
    PointGrid grid;
    bool gridded = false;
    SegmentBoxIndex tree;
    mutable std::vector<std::uint64_t> found;
};

PointsOnSegments::PointsOnSegments() = default;

PointsOnSegments::~PointsOnSegments() = default;

double PointsOnSegments::rounding(double largest)
{
    return kCoordinateRoundingUnits * DBL_EPSILON * largest;
}

void PointsOnSegments::index(const std::vector<double>& xy, const std::vector<std::size_t>& points,
                             const std::vector<std::size_t>& ends)
{
    m_xy = &xy;
    m_indexed = points;
    m_index.reset();
    m_first.clear();
    m_points.clear();
    if (points.size() < 2 || points.size() > UINT32_MAX)
        return;
    double largest = 0.0;
    for (std::size_t p : points)
        largest = std::max(largest, std::max(std::fabs(xy[2 * p]), std::fabs(xy[2 * p + 1])));
    m_rounding = rounding(largest);
    // The cells about as wide as a segment's box, on average.
    double extents = 0.0;
    std::size_t counted = 0;
    const std::size_t count = xy.size() / 2;
    for (std::size_t s = 0; s + 1 < ends.size(); s += 2) {
        const std::size_t a = ends[s];
        const std::size_t b = ends[s + 1];
        if (a >= count || b >= count)
            continue;
        extents += std::max(std::fabs(xy[2 * b] - xy[2 * a]), std::fabs(xy[2 * b + 1] - xy[2 * a + 1]));
        ++counted;
    }
    m_index.reset(new Index());
    m_index->gridded = m_index->grid.build(xy, points, counted > 0 ? extents / static_cast<double>(counted) : 0.0);
    if (!m_index->gridded) {
        m_index->tree.reserve(points.size());
        for (std::size_t p : points)
            m_index->tree.add(xy[2 * p], xy[2 * p + 1], xy[2 * p], xy[2 * p + 1]);
        m_index->tree.pack();
    }
}

template <class Visit>
void PointsOnSegments::search(double ax, double ay, double bx, double by, double reach, Visit visit) const
{
    if (m_index->gridded) {
        m_index->grid.search(ax, ay, bx, by, reach, visit);
        return;
    }
    std::vector<std::uint64_t>& found = m_index->found;
    found.clear();
    m_index->tree.query(SegmentBoxIndex::Box{std::min(ax, bx) - reach, std::min(ay, by) - reach,
                                             std::max(ax, bx) + reach, std::max(ay, by) + reach},
                        found);
    for (std::uint64_t k : found)
        visit(static_cast<std::size_t>(k));
}

std::vector<std::pair<std::size_t, std::size_t> > PointsOnSegments::coincident() const
{
    std::vector<std::pair<std::size_t, std::size_t> > pairs;
    if (!m_index)
        return pairs;
    const std::vector<double>& xy = *m_xy;
    const double limit = m_rounding * m_rounding;
    for (std::size_t k = 0; k < m_indexed.size(); ++k) {
        const std::size_t p = m_indexed[k];
        const double x = xy[2 * p];
        const double y = xy[2 * p + 1];
        search(x, y, x, y, m_rounding, [&](std::size_t other) {
            if (other <= k)
                return;
            const std::size_t q = m_indexed[other];
            const double dx = xy[2 * q] - x;
            const double dy = xy[2 * q + 1] - y;
            if (dx * dx + dy * dy <= limit)
                pairs.push_back(std::make_pair(std::min(p, q), std::max(p, q)));
        });
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

void PointsOnSegments::find(const std::vector<std::size_t>& ends, int splitDepth,
                            const std::vector<std::size_t>* merged)
{
    const std::size_t segmentCount = ends.size() / 2;
    m_first.assign(segmentCount + 1, 0);
    m_points.clear();
    if (!m_index || m_indexed.size() < 3)
        return;
    const std::vector<double>& xy = *m_xy;
    const double margin = m_rounding;
    std::vector<std::pair<double, std::size_t> > along;
    for (std::size_t s = 0; s < segmentCount; ++s) {
        m_first[s] = m_points.size();
        const std::size_t a = ends[2 * s];
        const std::size_t b = ends[2 * s + 1];
        const double ax = xy[2 * a];
        const double ay = xy[2 * a + 1];
        const double bx = xy[2 * b];
        const double by = xy[2 * b + 1];
        const double dx = bx - ax;
        const double dy = by - ay;
        const double length = std::sqrt(dx * dx + dy * dy);
        if (!(length > 0.0))
            continue;
        const double reach = std::max(margin, std::ldexp(length, -splitDepth));
        // Distances are compared multiplied by the length: the cross
        // product is the distance from the line times the length, the dot
        // product the distance along it from the start times the length.
        const double off = reach * length;
        const double inside = margin * length;
        along.clear();
        search(ax, ay, bx, by, reach, [&](std::size_t k) {
            const std::size_t c = m_indexed[k];
            if (c == a || c == b || (merged && (*merged)[c] != c))
                return;
            const double ux = xy[2 * c] - ax;
            const double uy = xy[2 * c + 1] - ay;
            const double dot = dx * ux + dy * uy;
            if (std::fabs(dx * uy - dy * ux) <= off && dot > inside && dot < length * length - inside)
                along.push_back(std::make_pair(dot, c));
        });
        std::sort(along.begin(), along.end());
        for (const std::pair<double, std::size_t>& p : along)
            m_points.push_back(p.second);
    }
    m_first[segmentCount] = m_points.size();
}

} // namespace Algorithm
} // namespace Vel
