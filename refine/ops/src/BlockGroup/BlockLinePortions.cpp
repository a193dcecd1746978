/*
 * Cuts out of a polyline the stretches that other polylines do not run along. Positions are
 * lengths measured from the first vertex: each covering line is reduced to at most one range of
 * positions, the ranges are sorted and swept once, and the gaps between them are cut out as new
 * lines. The helpers hand the table of cumulative lengths along and keep no state between calls.
 */
#include "BlockLinePortions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vel {
namespace RefineOps {
namespace BlockLinePortions {

using Geometries::Point;

namespace {

// One entry per vertex, starting at 0 and never falling, which the binary search in portionPointAt
// relies on. Points (0,0), (3,4), (3,10) give 0, 5, 11.
std::vector<double> portionCumulative(const Line& line)
{
    std::vector<double> cumulative(line.size(), 0.0);
    for (std::size_t i = 1; i < line.size(); ++i)
        cumulative[i] = cumulative[i - 1] + std::hypot(line[i].X() - line[i - 1].X(), line[i].Y() - line[i - 1].Y());
    return cumulative;
}

// The distance of p from the line and, in at, the position along the line
// of the nearest point.
double portionProject(const Line& line, const std::vector<double>& cumulative, const Point& p, double& at)
{
    double best = HUGE_VAL;
    at = 0.0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const double dx = line[i].X() - line[i - 1].X(), dy = line[i].Y() - line[i - 1].Y();
        const double squared = dx * dx + dy * dy;
        // Clamping t to 0..1 keeps the nearest point on the segment. Two equal points give no
        // direction, so the segment's start is used instead of dividing by zero.
        double t = squared > 0.0 ? ((p.X() - line[i - 1].X()) * dx + (p.Y() - line[i - 1].Y()) * dy) / squared : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        const double distance = std::hypot(line[i - 1].X() + t * dx - p.X(), line[i - 1].Y() + t * dy - p.Y());
        if (distance < best) {
            best = distance;
            at = cumulative[i - 1] + t * (cumulative[i] - cumulative[i - 1]);
        }
    }
    return best;
}

// Cheap rejection before the projections: lines whose boxes lie further apart than the tolerance
// in x or y cannot have an end point that near to each other. An empty line keeps the inverted box
// and meets nothing.
bool portionBoxesMeet(const Line& a, const Line& b, double tolerance)
{
    auto box = [](const Line& line, double& x0, double& y0, double& x1, double& y1) {
        x0 = y0 = HUGE_VAL;
        x1 = y1 = -HUGE_VAL;
        for (const Point& p : line) {
            x0 = std::min(x0, p.X());
            y0 = std::min(y0, p.Y());
            x1 = std::max(x1, p.X());
            y1 = std::max(y1, p.Y());
        }
    };
    double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    box(a, ax0, ay0, ax1, ay1);
    box(b, bx0, by0, bx1, by1);
    return ax0 <= bx1 + tolerance && bx0 <= ax1 + tolerance && ay0 <= by1 + tolerance && by0 <= ay1 + tolerance;
}

// The point at position at along the line: a vertex where at is one.
Point portionPointAt(const Line& line, const std::vector<double>& cumulative, double at)
{
    if (at <= 0.0)
        return line.front();
    if (at >= cumulative.back())
        return line.back();
    // The first vertex strictly past the position; the two returns above guarantee that it has a
    // predecessor and exists. With cumulative 0, 5, 11 and position 8, i is 2 and t is 3 / 6 =
    // 0.5.
    const std::size_t i =
        static_cast<std::size_t>(std::upper_bound(cumulative.begin(), cumulative.end(), at) - cumulative.begin());
    const double span = cumulative[i] - cumulative[i - 1];
    const double t = span > 0.0 ? (at - cumulative[i - 1]) / span : 0.0;
    return Point(line[i - 1].X() + t * (line[i].X() - line[i - 1].X()),
                 line[i - 1].Y() + t * (line[i].Y() - line[i - 1].Y()));
}

Line portionStretch(const Line& line, const std::vector<double>& cumulative, double from, double to)
{
    Line stretch;
    stretch.push_back(portionPointAt(line, cumulative, from));
    // Strict on both sides: a vertex exactly on a cut already comes from portionPointAt and would
    // appear twice.
    for (std::size_t i = 0; i < line.size(); ++i)
        if (cumulative[i] > from && cumulative[i] < to)
            stretch.push_back(line[i]);
    stretch.push_back(portionPointAt(line, cumulative, to));
    return stretch;
}

} // namespace

double lineLength(const Line& line)
{
    return line.size() < 2 ? 0.0 : portionCumulative(line).back();
}

std::vector<Line> uncoveredStretches(const Line& line, const std::vector<const Line*>& covering, double tolerance,
                                     double minLength)
{
    if (line.size() < 2)
        return {line};
    const std::vector<double> cumulative = portionCumulative(line);
    const double length = cumulative.back();
    std::vector<std::pair<double, double>> covered;
    for (const Line* other : covering) {
        if (other == nullptr || other->size() < 2 || !portionBoxesMeet(line, *other, tolerance))
            continue;
        const std::vector<double> otherCumulative = portionCumulative(*other);
        std::vector<double> ends;
        double at = 0.0;
        for (const Point* end : {&other->front(), &other->back()})
            if (portionProject(line, cumulative, *end, at) <= tolerance)
                ends.push_back(at);
        if (portionProject(*other, otherCumulative, line.front(), at) <= tolerance)
            ends.push_back(0.0);
        if (portionProject(*other, otherCumulative, line.back(), at) <= tolerance)
            ends.push_back(length);
        // On a line from 0 to 10, another running from 6 to 14 gives 6 for its own start and 10
        // for this line's end, so 6 to 10 is covered. One that merely starts at 10 gives 10 twice
        // and is dropped below for having no length.
        if (ends.size() < 2)
            continue;
        const auto range = std::minmax_element(ends.begin(), ends.end());
        if (*range.second > *range.first)
            covered.emplace_back(*range.first, *range.second);
    }
    if (covered.empty())
        return {line};
    std::sort(covered.begin(), covered.end());
    std::vector<Line> stretches;
    double from = 0.0;
    for (const auto& range : covered) {
        if (range.first - from > minLength)
            stretches.push_back(portionStretch(line, cumulative, from, range.first));
        // A range can lie inside an earlier one: after 0 to 8, a range 2 to 5 must not pull the
        // sweep back.
        from = std::max(from, range.second);
    }
    if (length - from > minLength)
        stretches.push_back(portionStretch(line, cumulative, from, length));
    return stretches;
}

} // namespace BlockLinePortions
} // namespace RefineOps
} // namespace Vel
