/*
 * Finds points by position: at a fraction of a segment, along a polyline, beside a line at a
 * distance, and on an ellipse. The polyline functions turn a ratio into a target length and share
 * one walk that adds up segment lengths until it reaches the target. Where no point exists, the
 * answer has SGA_MINVALUE in both coordinates, so callers must test for it before using the
 * result.
 */
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <cmath>

namespace Vel {
namespace GraphicsKit {

namespace {

// What a walker answers when it finds no point: the marker callers test.
Geometry_Algorithm::Point geometryAlgorithmNoPoint()
{
    return Geometry_Algorithm::Point(Geometry_Algorithm::SGA_MINVALUE, Geometry_Algorithm::SGA_MINVALUE);
}

} // namespace

Geometry_Algorithm::Point Geometry_Algorithm::cacPointOnLine(const Point& p1, const Point& p2, double t)
{
    // The weighted sum returns p1 exactly at t = 0 and p2 exactly at t = 1. Values outside 0 to 1
    // extend the line beyond its ends.
    return Point(p1.getX() * (1.0 - t) + p2.getX() * t, p1.getY() * (1.0 - t) + p2.getY() * t);
}

void Geometry_Algorithm::cacPointOnLine(double x1, double y1, double x2, double y2, double t, double& ox, double& oy,
                                        bool fromFirst)
{
    // Only the base changes with fromFirst; the step still runs from the first end to the second.
    // From (0, 0) to (10, 0) with t = 0.5, the result is x = 5 from the first end and x = 15 from
    // the second.
    const double bx = fromFirst ? x1 : x2;
    const double by = fromFirst ? y1 : y2;
    ox = bx + t * (x2 - x1);
    oy = by + t * (y2 - y1);
    // A vertical step keeps its base x exactly.
    if (std::fabs(x1 - x2) < SGA_ZERO)
        ox = bx;
}

void Geometry_Algorithm::cacPointOnLine(const Point& p1, const Point& p2, Point& out, double t, bool fromFirst)
{
    double ox = 0.0, oy = 0.0;
    cacPointOnLine(p1.getX(), p1.getY(), p2.getX(), p2.getY(), t, ox, oy, fromFirst);
    out = Point(ox, oy);
}

double Geometry_Algorithm::cacPointOnLineRate(const Point& p1, const Point& p2, const Point& p)
{
    // The inverse of cacPointOnLine for a point taken to be on the line, which is not checked. X
    // decides unless both ends share it, then y does, so neither division is by zero. For (2, 0)
    // to (6, 8), the point (3, 2) gives 0.25. Equal ends give SGA_MINVALUE.
    if (p2.getX() != p1.getX())
        return (p.getX() - p1.getX()) / (p2.getX() - p1.getX());
    if (p2.getY() != p1.getY())
        return (p.getY() - p1.getY()) / (p2.getY() - p1.getY());
    return SGA_MINVALUE;
}

namespace {

// The point `target` along the vertices first..last of the line (sums of
// segment lengths), or the no-point marker when the part is shorter.
Geometry_Algorithm::Point geometryAlgorithmWalk(const Geometry_Algorithm::LineString& line, std::uint64_t first,
                                                std::uint64_t last, double target)
{
    double sum = 0.0;
    for (std::uint64_t i = first; i < last; ++i) {
        const Geometry_Algorithm::Point& a = line.getPoint(i);
        const Geometry_Algorithm::Point& b = line.getPoint(i + 1);
        const double step = Geometry_Algorithm::cacPtDist(a, b, true);
        sum += step;
        if (target <= sum) {
            // A repeated vertex has no direction to step back along.
            if (target == sum || step == 0.0)
                return b;
            Geometry_Algorithm::Point out;
            // Steps back from the far end by the overshoot. On (0, 0), (10, 0), (10, 10) with
            // target 14, the sum reaches 20 in the second segment, so the point lies 6/10 of the
            // way from (10, 10) to (10, 0), at (10, 4).
            Geometry_Algorithm::cacPointOnLine(b, a, out, (sum - target) / step, true);
            return out;
        }
    }
    return geometryAlgorithmNoPoint();
}

} // namespace

Geometry_Algorithm::Point Geometry_Algorithm::cacPointOnLineString(const LineString* line, double ratio)
{
    if (!line || line->getPointsCount() == 0)
        return geometryAlgorithmNoPoint();
    // The ends are answered directly, so rounding in the summed lengths cannot shift them or make
    // the walk miss the last vertex.
    if (ratio == 0.0)
        return line->getStart();
    if (ratio == 1.0)
        return line->getEnd();
    return geometryAlgorithmWalk(*line, 0, line->getPointsCount() - 1, ratio * line->getLength());
}

Geometry_Algorithm::Point Geometry_Algorithm::cacPointOnPartLineString(const LineString* line, std::uint64_t start,
                                                                       std::uint64_t end, double ratio)
{
    if (!line || end < start || end >= line->getPointsCount())
        return geometryAlgorithmNoPoint();
    if (start == end || ratio == 0.0)
        return line->getPoint(start);
    if (ratio == 1.0)
        return line->getPoint(end);
    if (end == start + 1)
        return cacPointOnLine(line->getPoint(start), line->getPoint(end), 0.5);
    // Adds up the same segment lengths as the walk does, so the target and the running sum are
    // comparable.
    double length = 0.0;
    for (std::uint64_t i = start; i < end; ++i)
        length += cacPtDist(line->getPoint(i), line->getPoint(i + 1), true);
    return geometryAlgorithmWalk(*line, start, end, ratio * length);
}

void Geometry_Algorithm::cacPPLDN(double x0, double y0, double x1, double y1, double x2, double y2, double d,
                                  double& ox, double& oy)
{
    // Adding a quarter turn to the direction from the first to the second point gives its left
    // side. For the direction (1, 0), base (5, 0) and d = 2 the result is (5, 2); with d = -2 the
    // same point is mirrored through the base to (5, -2).
    double a = cacOrientationAngle(x1, y1, x2, y2) + SGA_M_PI / 2.0;
    if (a > 2.0 * SGA_M_PI)
        a -= 2.0 * SGA_M_PI;
    ox = x0 + std::fabs(d) * std::cos(a);
    oy = y0 + std::fabs(d) * std::sin(a);
    // Negative distances go to the right.
    if (d < -SGA_ZERO) {
        ox = 2.0 * x0 - ox;
        oy = 2.0 * y0 - oy;
    }
}

void Geometry_Algorithm::cacPPLDN(const Point& p0, const Point& p1, const Point& p2, Point& out, double d)
{
    double ox = 0.0, oy = 0.0;
    cacPPLDN(p0.getX(), p0.getY(), p1.getX(), p1.getY(), p2.getX(), p2.getY(), d, ox, oy);
    out = Point(ox, oy);
}

void Geometry_Algorithm::convertEllipseToBezier(const Envelope& envelope, Point points[13])
{
    // Half the circle constant 0.5522847498: width and height are diameters.
    const double k = 0.2761423749154;
    const double minX = envelope.getMinX(), minY = envelope.getMinY();
    const double maxX = envelope.getMaxX(), maxY = envelope.getMaxY();
    const double cx = (minX + maxX) / 2.0, cy = (minY + maxY) / 2.0;
    const double kx = envelope.getWidth() * k, ky = envelope.getHeight() * k;
    // Four cubic curves that share their end points, hence 13 points rather than 16. They start at
    // the left middle, pass through maxY, the right middle and minY, and close on the starting
    // point. The caller's array must have room for all 13.
    const double xy[13][2] = {{minX, cy},      {minX, cy + ky}, {cx - kx, maxY}, {cx, maxY},      {cx + kx, maxY},
                              {maxX, cy + ky}, {maxX, cy},      {maxX, cy - ky}, {cx + kx, minY}, {cx, minY},
                              {cx - kx, minY}, {minX, cy - ky}, {minX, cy}};
    for (int i = 0; i < 13; ++i)
        points[i] = Point(xy[i][0], xy[i][1]);
}

Geometry_Algorithm::Point Geometry_Algorithm::cacPointOnEllipse(const Point& centre, double a, double b, double angle)
{
    const double cx = centre.getX(), cy = centre.getY();
    const double t = std::tan(angle);
    // Near the vertical the tangent grows without bound, and a zero half-axis could make the
    // divisor below zero, so the parametric form is used instead.
    if (std::fabs(t) >= 999999.0 || a == 0.0 || b == 0.0)
        return Point(cx + a * std::cos(angle), cy + b * std::sin(angle));
    // Here the angle is the real direction seen from the centre, not the ellipse parameter. With a
    // = 2, b = 1 and 45 degrees, t is 1 and d is 2/sqrt(5), about 0.894, which gives the offset
    // (0.894, 0.894).
    const double d = a * b / std::sqrt(a * a * t * t + b * b);
    const Point q1(cx + d, cy + d * t);
    const Point q2(cx - d, cy - d * t);
    const double t1 = cacOrientationAngle(centre, q1);
    const double t2 = cacOrientationAngle(centre, q2);
    // The tangent is the same for opposite directions, so the candidate whose direction is nearer
    // to the angle wins. The difference is not wrapped, so the angle should be in the range
    // cacOrientationAngle returns.
    return std::fabs(angle - t2) > std::fabs(angle - t1) ? q1 : q2;
}

} // namespace GraphicsKit
} // namespace Vel
