// Point constructions: feet of perpendiculars, rotations, points along
// segments and lines, midpoints, extensions, perpendicular offsets, mirror
// points and points on angle bisectors.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/LineString.h>

#include <cassert>
#include <cmath>

namespace Vel {
namespace SpatialCalc {

double GeoSpatialCaculation::PointPrj2Line(double px, double py, double ax, double ay, double bx, double by,
                                           double& x, double& y)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double length2 = dx * dx + dy * dy;
    if (length2 == 0) {
        x = ax;
        y = ay;
        return 0;
    }
    const double t = ((px - ax) * dx + (py - ay) * dy) / length2;
    x = ax + t * dx;
    y = ay + t * dy;
    return t;
}

double GeoSpatialCaculation::PointPrj2Line(const Point& p, const Point& a, const Point& b, Point& foot)
{
    double x = 0;
    double y = 0;
    const double t = PointPrj2Line(p.getX(), p.getY(), a.getX(), a.getY(), b.getX(), b.getY(), x, y);
    foot = Point(x, y);
    return t;
}

void GeoSpatialCaculation::PointRotate(double cx, double cy, double px, double py, double& x, double& y,
                                       double angle)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    x = cx + (px - cx) * c - (py - cy) * s;
    y = cy + (px - cx) * s + (py - cy) * c;
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PointRotate(const Point& c, const Point& p, double angle)
{
    double x = 0;
    double y = 0;
    PointRotate(c.getX(), c.getY(), p.getX(), p.getY(), x, y, angle);
    return Point(x, y);
}

void GeoSpatialCaculation::PointOnLine(double x1, double y1, double x2, double y2, double t, double& x, double& y)
{
    x = x1 + t * (x2 - x1);
    y = y1 + t * (y2 - y1);
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PointOnLine(const Point& a, const Point& b, double t)
{
    double x = 0;
    double y = 0;
    PointOnLine(a.getX(), a.getY(), b.getX(), b.getY(), t, x, y);
    return Point(x, y);
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PointOnLine(const LineString* line, double t)
{
    assert(line != nullptr);
    return PointOnLine(line->getPoints(), t);
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PointOnLine(const PointVector& points, double t)
{
    assert(!points.empty());
    const std::uint64_t n = points.size();
    if (t == 0 || n == 1)
        return Point(points[0].getX(), points[0].getY());
    if (t == 1)
        return Point(points[n - 1].getX(), points[n - 1].getY());
    const double target = LineLength(points, 0, -1) * t;
    double walked = 0;
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        const double segment = PtDist(points[i], points[i + 1], true);
        walked += segment;
        if (walked >= target) {
            if (walked == target)
                return Point(points[i + 1].getX(), points[i + 1].getY());
            // Only a negative ratio can stop on an empty first segment: it
            // has no direction to extend along.
            if (segment == 0)
                return Point(points[i].getX(), points[i].getY());
            return PointOnLine(points[i], points[i + 1], 1 - (walked - target) / segment);
        }
    }
    // Past the end (t > 1, or rounding just short of it): on along the last
    // segment's line.
    const double last = PtDist(points[n - 2], points[n - 1], true);
    if (last == 0)
        return Point(points[n - 1].getX(), points[n - 1].getY());
    return PointOnLine(points[n - 2], points[n - 1], 1 + (target - walked) / last);
}

double GeoSpatialCaculation::ScaleOnLine(const Point& p, const PointVector& points)
{
    int segment = 0;
    if (!IsPointOnLine(p, points, segment))
        return -1.0;
    const double total = LineLength(points, 0, -1);
    if (total == 0)
        return 0;
    const std::uint64_t next = static_cast<std::uint64_t>(segment) + 1;
    return (LineLength(points, 0, segment + 1) - PtDist(p, points[next], true)) / total;
}

double GeoSpatialCaculation::ScaleOnLine(const Point& p, const LineString* line)
{
    assert(line != nullptr);
    return ScaleOnLine(p, line->getPoints());
}

void GeoSpatialCaculation::PointCenter(double x1, double y1, double x2, double y2, double& x, double& y)
{
    x = (x1 + x2) * 0.5;
    y = (y1 + y2) * 0.5;
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PointCenter(const Point& a, const Point& b)
{
    double x = 0;
    double y = 0;
    PointCenter(a.getX(), a.getY(), b.getX(), b.getY(), x, y);
    return Point(x, y);
}

void GeoSpatialCaculation::PointExtend(double x1, double y1, double x2, double y2, double d, double& x, double& y)
{
    const double length = PtDist(x1, y1, x2, y2, true);
    if (length < ConstValue::ZERO)
        return;
    const double scale = d / length + 1;
    x = x1 + (x2 - x1) * scale;
    y = y1 + (y2 - y1) * scale;
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PointExtend(const Point& a, const Point& b, double d)
{
    double x = 0;
    double y = 0;
    PointExtend(a.getX(), a.getY(), b.getX(), b.getY(), d, x, y);
    return Point(x, y);
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PointExtend(const LineString* line, double d, bool fromStart)
{
    if (line == nullptr)
        return Point(ConstValue::MAXVALUE, ConstValue::MAXVALUE);
    return PointExtend(line->getPoints(), d, fromStart);
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PointExtend(const PointVector& points, double d, bool fromStart)
{
    assert(points.size() >= 2);
    const std::uint64_t n = points.size();
    if (d >= 0)
        return fromStart ? PointExtend(points[1], points[0], d) : PointExtend(points[n - 2], points[n - 1], d);
    const double along = -d;
    const double length = LineLength(points, 0, -1);
    const double ratio = fromStart ? along / length : 1 - along / length;
    if (ratio > 1)
        return PointExtend(points[n - 2], points[n - 1], along - length);
    if (ratio < 0)
        return PointExtend(points[1], points[0], along - length);
    return PointOnLine(points, ratio);
}

void GeoSpatialCaculation::PPLDN(double px, double py, double ax, double ay, double bx, double by, double d,
                                 double& x, double& y)
{
    double angle = LineOrientation(ax, ay, bx, by) + ConstValue::PI / 2;
    if (angle > 2 * ConstValue::PI)
        angle -= 2 * ConstValue::PI;
    const double size = std::fabs(d);
    x = px + size * std::cos(angle);
    y = py + size * std::sin(angle);
    // Offsets within ZERO below 0 count as left ones: rounding of a zero
    // offset must not flip the side.
    if (d < -ConstValue::ZERO) {
        x = 2 * px - x;
        y = 2 * py - y;
    }
}

void GeoSpatialCaculation::PPLDN(const Point& p, const Point& a, const Point& b, Point& out, double d)
{
    double x = 0;
    double y = 0;
    PPLDN(p.getX(), p.getY(), a.getX(), a.getY(), b.getX(), b.getY(), d, x, y);
    out = Point(x, y);
}

void GeoSpatialCaculation::P2LSymmetry(const Point& a, const Point& b, const Point& p, Point& out)
{
    double x = 0;
    double y = 0;
    P2LSymmetry(a.getX(), a.getY(), b.getX(), b.getY(), p.getX(), p.getY(), x, y);
    out = Point(x, y);
}

void GeoSpatialCaculation::P2LSymmetry(double ax, double ay, double bx, double by, double px, double py, double& x,
                                       double& y)
{
    double fx = 0;
    double fy = 0;
    PointPrj2Line(px, py, ax, ay, bx, by, fx, fy);
    x = 2 * fx - px;
    y = 2 * fy - py;
}

void GeoSpatialCaculation::P2PSymmetry(double px, double py, double cx, double cy, double& x, double& y)
{
    x = 2 * cx - px;
    y = 2 * cy - py;
}

void GeoSpatialCaculation::P2PSymmetry(const Point& p, const Point& c, Point& out)
{
    double x = 0;
    double y = 0;
    P2PSymmetry(p.getX(), p.getY(), c.getX(), c.getY(), x, y);
    out = Point(x, y);
}

GeoSpatialCaculation::Point GeoSpatialCaculation::LinesHalfAnglePoint(const Point& v, const Point& a, const Point& b,
                                                                      bool clockwise)
{
    double half = (LineOrientation(v, b) - LineOrientation(v, a)) / 2;
    if (clockwise && half > 0)
        half -= ConstValue::PI;
    if (!clockwise && half < 0)
        half += ConstValue::PI;
    return PointRotate(v, a, half);
}

} // namespace SpatialCalc
} // namespace Vel
