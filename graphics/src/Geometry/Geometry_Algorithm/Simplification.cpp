/*
 * Thins lines by keeping vertices that stand farther than the tolerance from the chord between two
 * kept ones. One template searches through an index reader, so raw coordinate arrays and line
 * strings share it. It returns indices in order of discovery; the callers sort them, and the ring
 * collapse has to read them before that sort. The array form hands back indices, while the
 * geometry form rewrites each line in place.
 */
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Vel {
namespace GraphicsKit {

namespace {

// Douglas-Peucker over count vertices read through xy(i) -> (x, y). The
// kept indices in the order they are found: vertex 0, the farthest vertex
// of each range before the ranges on either side of it (left first), the
// vertex before a set-aside closure, the last vertex. Ranges wait on an
// explicit stack, so long lines cannot exhaust the call stack.
template <class XY>
std::vector<std::int32_t> geometryAlgorithmDouglasPeucker(double tolerance, std::int32_t count, XY xy)
{
    std::vector<std::int32_t> kept;
    std::int32_t n = count;
    const auto first = count > 0 ? xy(0) : std::pair<double, double>(0.0, 0.0);
    // Trailing vertices equal to the first are set aside, since a chord with equal ends has no
    // direction. For A B C A A, n drops from 5 to 3, the search runs over A to C, and the result
    // ends with indices 2 and 4. When all vertices are equal, n reaches 1 and the result is empty.
    while (n > 1 && xy(n - 1) == first)
        --n;
    if (n < 2)
        return kept;
    const double limit = tolerance * tolerance;
    kept.push_back(0);
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    if (n > 2)
        ranges.emplace_back(0, n - 1);
    while (!ranges.empty()) {
        const auto [start, end] = ranges.back();
        ranges.pop_back();
        if (end - start < 2)
            continue;
        const auto a = xy(start);
        const auto b = xy(end);
        std::int32_t found = -1;
        double farthest = -1.0;
        for (std::int32_t i = start + 1; i < end; ++i) {
            const auto p = xy(i);
            const double d =
                Geometry_Algorithm::cacPtDistToLine(a.first, a.second, b.first, b.second, p.first, p.second, true, false);
            // The first of equally far vertices wins.
            if (d > farthest) {
                farthest = d;
                found = i;
            }
        }
        // Both sides are squared distances: tolerance 0.5 gives the limit 0.25, so a vertex 2 off
        // the chord (4 squared) splits the range. The limit is never negative, so found is a real
        // index past this test.
        if (!(farthest > limit))
            continue;
        kept.push_back(found);
        ranges.emplace_back(found, end);
        ranges.emplace_back(start, found);
    }
    if (n < count)
        kept.push_back(n - 1);
    kept.push_back(count - 1);
    return kept;
}

} // namespace

void Geometry_Algorithm::simplifyLines(double tolerance, std::int32_t count, const double* xs, const double* ys,
                                       std::int32_t& keptCount, std::int32_t*& keptIndices)
{
    keptCount = 0;
    keptIndices = nullptr;
    if (count <= 0 || !xs || !ys)
        return;
    std::vector<std::int32_t> kept = geometryAlgorithmDouglasPeucker(
        tolerance, count, [xs, ys](std::int32_t i) { return std::pair<double, double>(xs[i], ys[i]); });
    if (kept.empty())
        return;
    std::sort(kept.begin(), kept.end());
    keptCount = static_cast<std::int32_t>(kept.size());
    // The caller takes over this array and has to release it with delete[]; the early returns
    // leave null and a count of 0.
    keptIndices = new std::int32_t[kept.size()];
    std::copy(kept.begin(), kept.end(), keptIndices);
}

void Geometry_Algorithm::simplifyLines(double tolerance, Geometry* geometry, bool collapseRings)
{
    if (!geometry)
        return;
    GeoVectorT<LineString*> lines;
    geometry2LineStringAry(geometry, lines);
    for (LineString* line : lines) {
        if (!line)
            continue;
        const auto count = static_cast<std::int32_t>(line->getPointsCount());
        const LineString& source = *line;
        std::vector<std::int32_t> kept = geometryAlgorithmDouglasPeucker(tolerance, count, [&source](std::int32_t i) {
            const Point& p = source.getPoint(static_cast<std::uint64_t>(i));
            return std::pair<double, double>(p.getX(), p.getY());
        });
        if (collapseRings && count > 0 && line->isClosed()) {
            // Relies on the order of discovery: start, farthest vertex, last vertex before the
            // closure, closure. If the third lies within tolerance of the line through the first
            // two, the ring has no width left and shrinks to those two points.
            if (kept.size() == 4) {
                const Point& a = line->getPoint(static_cast<std::uint64_t>(kept[0]));
                const Point& b = line->getPoint(static_cast<std::uint64_t>(kept[1]));
                const Point& c = line->getPoint(static_cast<std::uint64_t>(kept[2]));
                if (cacPtDistToLine(a, b, c, true, false) <= tolerance * tolerance)
                    kept.resize(2);
            } else if (kept.size() == 3) {
                kept.resize(2);
            }
        }
        std::sort(kept.begin(), kept.end());
        GeoVectorT<Point> points;
        if (kept.size() >= 2)
            for (std::int32_t i : kept)
                points.push_back(line->getPoint(static_cast<std::uint64_t>(i)));
        // The points are copied out beforehand because clearing drops the vertices that the
        // indices refer to. A line with no kept index ends up empty.
        line->clear(true);
        if (!points.empty())
            line->appendPoints(points);
    }
}

} // namespace GraphicsKit
} // namespace Vel
