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

double coordinateRounding(double largest)
{
    return kCoordinateRoundingUnits * DBL_EPSILON * largest;
}

double largestCoordinate(double ax, double ay, double bx, double by)
{
    return std::max(std::max(std::fabs(ax), std::fabs(ay)), std::max(std::fabs(bx), std::fabs(by)));
}

} // namespace

bool PointsOnSegments::coincide(double ax, double ay, double bx, double by)
{
    const double tol = coordinateRounding(largestCoordinate(ax, ay, bx, by));
    const double dx = bx - ax;
    const double dy = by - ay;
    return dx * dx + dy * dy <= tol * tol;
}

double PointsOnSegments::tolerance(double ax, double ay, double bx, double by, int splitDepth)
{
    const double finestPiece = std::ldexp(std::hypot(bx - ax, by - ay), -splitDepth);
    return std::max(coordinateRounding(largestCoordinate(ax, ay, bx, by)), finestPiece);
}

void PointsOnSegments::find(const std::vector<double>& xy, const std::vector<std::size_t>& points,
                            const std::vector<std::size_t>& ends, int splitDepth)
{
    const std::size_t segmentCount = ends.size() / 2;
    m_first.assign(segmentCount + 1, 0);
    m_points.clear();
    if (points.size() < 3 || segmentCount == 0)
        return;
    SegmentBoxIndex index;
    index.reserve(points.size());
    for (std::size_t p : points)
        index.add(xy[2 * p], xy[2 * p + 1], xy[2 * p], xy[2 * p + 1]);
    index.pack();

    std::vector<std::uint64_t> found;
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
        const double length = std::hypot(dx, dy);
        if (!(length > 0.0))
            continue;
        const double tol = tolerance(ax, ay, bx, by, splitDepth);
        found.clear();
        index.query(SegmentBoxIndex::Box{std::min(ax, bx) - tol, std::min(ay, by) - tol, std::max(ax, bx) + tol,
                                         std::max(ay, by) + tol},
                    found);
        // Distances are compared multiplied by the length: the cross
        // product is the distance from the line times the length, the dot
        // product the distance along it from the start times the length.
        const double off = tol * length;
        const double margin = coordinateRounding(largestCoordinate(ax, ay, bx, by)) * length;
        along.clear();
        for (std::uint64_t k : found) {
            const std::size_t c = points[static_cast<std::size_t>(k)];
            if (c == a || c == b)
                continue;
            const double ux = xy[2 * c] - ax;
            const double uy = xy[2 * c + 1] - ay;
            const double dot = dx * ux + dy * uy;
            if (std::fabs(dx * uy - dy * ux) <= off && dot > margin && dot < length * length - margin)
                along.push_back(std::make_pair(dot, c));
        }
        std::sort(along.begin(), along.end());
        for (const std::pair<double, std::size_t>& p : along)
            m_points.push_back(p.second);
    }
    m_first[segmentCount] = m_points.size();
}

} // namespace Algorithm
} // namespace Vel
