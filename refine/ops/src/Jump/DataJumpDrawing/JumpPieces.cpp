/*
 * Cuts a long stretch into pieces in two independent halves: number work on lengths, and geometry
 * on a polyline. A layout is first chosen from the stretch length alone, then turned into (from,
 * to) distances, which have the form that the sub-line cutter takes. The cutter finds both its
 * ends by walking the line's segments, so distances are measured along the line and not straight
 * across. Nothing is kept between calls, so the same length and unit have to be passed to the
 * layout and range steps.
 */
#include "JumpPieces.h"

#include <algorithm>
#include <cmath>

namespace Vel {
namespace RefineOps {

using Geometries::LineString;
using Geometries::Point;

namespace {

// The remainder of a single unit counts as a second unit within this much.
constexpr double kJumpUnitTolerance = 1e-4;
// Below this share of a unit left over, a single unit stretch is arched.
constexpr double kJumpSplitShare = 0.6;

double jumpSegmentLength(const Point& a, const Point& b)
{
    return std::hypot(b.getX() - a.getX(), b.getY() - a.getY());
}

Point jumpBetween(const Point& a, const Point& b, double t)
{
    return Point(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t);
}

} // namespace

Point jumpPointAtDistance(const LineString& line, double distance)
{
    const Geometries::GeoVectorT<Point>& points = line.getPoints();
    if (points.empty())
        return Point(0, 0);
    if (distance <= 0)
        return points[0];
    double walked = 0;
    for (std::size_t k = 1; k < points.size(); ++k) {
        const double step = jumpSegmentLength(points[k - 1], points[k]);
        // The step > 0 test skips repeated vertices, which would otherwise divide by zero. A
        // distance past the end, even by rounding, drops out of the loop to the last vertex.
        if (walked + step >= distance && step > 0)
            return jumpBetween(points[k - 1], points[k], (distance - walked) / step);
        walked += step;
    }
    return points[points.size() - 1];
}

LineString* jumpSubLine(const LineString& line, double from, double to)
{
    const Geometries::GeoVectorT<Point>& points = line.getPoints();
    if (points.size() < 2 || to < from)
        return nullptr;
    Geometries::GeoVectorT<Point> out;
    out.push_back(jumpPointAtDistance(line, from));
    double walked = 0;
    for (std::size_t k = 1; k + 1 < points.size(); ++k) {
        walked += jumpSegmentLength(points[k - 1], points[k]);
        // Strict comparisons keep a vertex lying exactly at from or to from being added twice, as
        // the end points are pushed separately.
        if (walked > from && walked < to)
            out.push_back(points[k]);
    }
    out.push_back(jumpPointAtDistance(line, to));
    return Geometries::GeometryFactory::createLineString(std::move(out));
}

JumpLayout jumpLayoutOf(double length, double unit, double times, int jumpTimes, bool offsetMode)
{
    JumpLayout layout;
    const double threshold = unit * times + unit;
    // With unit 10 and times 2 the threshold is 30, so a length of 100 gives 3 units. If jumpTimes
    // is 5, that makes 3 pieces of 10 with gaps of (100 - 30) / 2 = 35.
    const int units = static_cast<int>(std::floor(length / threshold));
    if (units >= 2) {
        if (units <= jumpTimes) {
            layout.count = units;
            layout.piece = unit;
            layout.gap = (length - units * unit) / (units - 1);
        } else {
            // The piece spans whole units (integer division); the gap keeps
            // the unit count's total, so the last piece runs longer.
            layout.count = jumpTimes;
            layout.piece = (units / jumpTimes) * unit;
            layout.gap = (length - units * unit) / (jumpTimes - 1);
        }
        return layout;
    }
    if (!offsetMode) {
        // A stretch shorter than the threshold gets count 0, which later yields no range.
        layout.count = units >= 1 ? 1 : 0;
        layout.piece = unit;
        layout.centred = true;
        return layout;
    }
    // Offset mode always yields a piece, even on a short stretch. With unit 10, length 25 gives
    // two pieces with a gap of 5, length 17 two touching halves of 8.5, and length 15 one arched
    // piece.
    const double rest = length - unit;
    if (std::fabs(rest - unit) < kJumpUnitTolerance || rest >= unit) {
        layout.count = 2;
        layout.gap = length - 2 * unit;
        layout.piece = unit;
    } else if ((length - unit) / unit >= kJumpSplitShare) {
        layout.count = 2;
        layout.gap = 0;
        layout.piece = length * 0.5;
    } else {
        layout.count = 1;
        layout.arched = true;
    }
    return layout;
}

std::vector<std::pair<double, double>> jumpPieceRanges(const JumpLayout& layout, double length, double unit)
{
    std::vector<std::pair<double, double>> ranges;
    if (layout.centred) {
        if (layout.count == 1)
            ranges.emplace_back((length - unit) / 2.0, (length - unit) / 2.0 + unit);
        return ranges;
    }
    if (layout.arched) {
        ranges.emplace_back(0.0, length);
        return ranges;
    }
    for (int i = 0; i < layout.count; ++i) {
        const double from = i * (layout.piece + layout.gap);
        // Ending the last piece at length itself absorbs rounding as well as any length left over
        // by the integer division.
        const double to = i + 1 == layout.count ? length : std::min(length, from + layout.piece);
        ranges.emplace_back(from, to);
    }
    return ranges;
}

} // namespace RefineOps
} // namespace Vel
