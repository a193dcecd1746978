// The self-intersection test of a contour line.
//
// Every pair of segments that meet is classified as the plain pairwise scan
// would: a crossing inside both segments answers at once; a meeting at an
// end point of either segment, between segments that are not consecutive,
// is a touching pair, and a vertex on which one segment touches two
// consecutive segments is a crossing when the segment's end points are not
// strictly on one side of the line through that vertex's neighbours.
//
// The candidate pairs are the pairs of segments whose envelopes meet,
// found without looking at all pairs (a contour of 100k vertices would take
// seconds). The line is cut into monotone chains (runs of segments whose x
// and y never turn back), whose envelopes are the boxes of their end points
// and nest by halves. A uniform grid of chain envelopes gives the chain
// pairs: a pair is looked at in the one cell holding the lower-left corner
// of the intersection of their envelopes. Two chains are then compared by
// halving their segment ranges while the envelopes meet; within one chain,
// a segment's envelope meets those of later segments in one unbroken run
// from the next but one, so a short scan finds them. Each pair of segments
// whose envelopes meet is thus tested exactly once. A grid of segments
// instead would fill its cells with ever more segments as a line of fixed
// extent gets denser. The verdict does not depend on the order of the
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
// Grid cells per chain: about one chain a cell keeps both the cell count and
// the pairs per cell small (measured on contour sheets and dense rings).
const double kCellsPerChain = 2.0;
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
        const double cells = std::max(1.0, static_cast<double>(boxes.size()) * kCellsPerChain);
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

// The pairs of segments whose envelopes meet, each tested once: a crossing
// inside both segments ends the search, a meeting at an end point of either
// is kept as a touching pair.
class PairSearch {
public:
    PairSearch(const Geometries::LineString::PointVector& points, double tolerance, double margin,
               std::vector<std::pair<std::size_t, std::size_t>>& touching)
        : m_points(points), m_tolerance(tolerance), m_margin(margin), m_touching(touching)
    {
    }

    // The envelope of segments first..last of one chain: the box of its end
    // points, as every inner vertex lies between them.
    SegmentBox box(std::size_t first, std::size_t last) const
    {
        const Point& a = m_points[first];
        const Point& b = m_points[last + 1];
        return {std::min(a.getX(), b.getX()) - m_margin, std::min(a.getY(), b.getY()) - m_margin,
                std::max(a.getX(), b.getX()) + m_margin, std::max(a.getY(), b.getY()) + m_margin};
    }

    static bool apart(const SegmentBox& a, const SegmentBox& b)
    {
        return a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY;
    }

    // Segments i < j of one chain [first, last]: the envelope of j moves
    // away from that of i as j grows, so the run of meeting envelopes ends
    // at the first that does not meet.
    bool withinChain(std::size_t first, std::size_t last)
    {
        for (std::size_t i = first; i + 2 <= last; ++i) {
            const SegmentBox bi = box(i, i);
            for (std::size_t j = i + 2; j <= last; ++j) {
                if (apart(bi, box(j, j)))
                    break;
                if (test(i, j))
                    return true;
            }
        }
        return false;
    }

    // Segments a0..a1 of one chain against b0..b1 of another, halving the
    // longer range while the envelopes meet (depth: the log of the ranges).
    bool betweenChains(std::size_t a0, std::size_t a1, std::size_t b0, std::size_t b1)
    {
        if (apart(box(a0, a1), box(b0, b1)))
            return false;
        if (a0 == a1 && b0 == b1)
            return test(std::min(a0, b0), std::max(a0, b0));
        if (a1 - a0 >= b1 - b0) {
            const std::size_t middle = a0 + (a1 - a0) / 2;
            return betweenChains(a0, middle, b0, b1) || betweenChains(middle + 1, a1, b0, b1);
        }
        const std::size_t middle = b0 + (b1 - b0) / 2;
        return betweenChains(a0, a1, b0, middle) || betweenChains(a0, a1, middle + 1, b1);
    }

private:
    // Segments i < j whose envelopes meet.
    bool test(std::size_t i, std::size_t j)
    {
        // Consecutive segments meet only at their shared vertex (or,
        // collinear, not at all for the intersection): never a crossing,
        // never a touching pair.
        if (j == i + 1)
            return false;
        const LineSegment si(m_points[i], m_points[i + 1]);
        const LineSegment sj(m_points[j], m_points[j + 1]);
        const LineSegment::IntersectionResult meeting = LineSegment::Intersection(si, sj, kParameterTolerance);
        if (!meeting.first)
            return false;
        if (classify(meeting.second, si, m_tolerance) == -1 && classify(meeting.second, sj, m_tolerance) == -1)
            return true;
        m_touching.emplace_back(i, j);
        return false;
    }

    const Geometries::LineString::PointVector& m_points;
    double m_tolerance;
    double m_margin;
    std::vector<std::pair<std::size_t, std::size_t>>& m_touching;
};

// -1, 0 or 1: the direction of b - a along one axis.
int direction(double a, double b) { return (b > a ? 1 : 0) - (b < a ? 1 : 0); }

// The monotone chains of the line as [first, last] segment ranges: a chain
// ends before the segment that would turn its x or y direction back.
std::vector<std::pair<std::size_t, std::size_t>> monotoneChains(const Geometries::LineString::PointVector& points)
{
    std::vector<std::pair<std::size_t, std::size_t>> chains;
    const std::size_t segments = points.size() - 1;
    std::size_t first = 0;
    int dx = 0, dy = 0;
    for (std::size_t k = 0; k < segments; ++k) {
        const int sx = direction(points[k].getX(), points[k + 1].getX());
        const int sy = direction(points[k].getY(), points[k + 1].getY());
        if ((sx != 0 && dx != 0 && sx != dx) || (sy != 0 && dy != 0 && sy != dy)) {
            chains.emplace_back(first, k - 1);
            first = k;
            dx = 0;
            dy = 0;
        }
        dx = dx != 0 ? dx : sx;
        dy = dy != 0 ? dy : sy;
    }
    chains.emplace_back(first, segments - 1);
    return chains;
}

} // namespace

bool Contour_Algorithm::isSelfIntersect(const LineString* line, double tolerance)
{
    if (line == nullptr || line->getPointsCount() < 3)
        return false;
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
    std::vector<std::pair<std::size_t, std::size_t>> touching;
    PairSearch search(points, tolerance, margin, touching);
    const std::vector<std::pair<std::size_t, std::size_t>> chains = monotoneChains(points);
    std::vector<SegmentBox> boxes(chains.size());
    for (std::size_t c = 0; c < chains.size(); ++c) {
        if (search.withinChain(chains[c].first, chains[c].second))
            return true;
        boxes[c] = search.box(chains[c].first, chains[c].second);
    }
    const SegmentGrid grid(boxes, minX - margin, minY - margin, maxX + margin, maxY + margin);

    for (std::size_t cell = 0; cell < grid.cellCount(); ++cell) {
        const std::int64_t cellColumn = static_cast<std::int64_t>(cell) % grid.columns();
        const std::int64_t cellRow = static_cast<std::int64_t>(cell) / grid.columns();
        for (const std::uint32_t* p = grid.begin(cell); p != grid.end(cell); ++p) {
            for (const std::uint32_t* q = p + 1; q != grid.end(cell); ++q) {
                const SegmentBox& bp = boxes[*p];
                const SegmentBox& bq = boxes[*q];
                if (PairSearch::apart(bp, bq))
                    continue;
                // The pair belongs to the cell of its common lower-left corner.
                if (grid.column(std::max(bp.minX, bq.minX)) != cellColumn
                    || grid.row(std::max(bp.minY, bq.minY)) != cellRow)
                    continue;
                if (search.betweenChains(chains[*p].first, chains[*p].second, chains[*q].first, chains[*q].second))
                    return true;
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
