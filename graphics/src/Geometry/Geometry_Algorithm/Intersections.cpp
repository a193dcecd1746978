/*
 * Intersects lines, segments and circles given by points. The tests on infinite lines build
 * equations a x + b y + c = 0 with cacLineThroughP1P2 and solve the pair, while cacIntersectPoint
 * normalises its equations so that it can compare signed distances with SGA_ZERO. The circle tests
 * look at the squared distances of the two ends first and turn to the foot of the perpendicular
 * from the centre when the ends do not settle the matter.
 */
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <Mathematics/MathT.h>

#include <cmath>

namespace Vel {
namespace GraphicsKit {

// The coefficients are not normalised, so a x + b y + c is not a distance. The points (0, 1) and
// (2, 5) give k = 2 and thus 2x - y + 1 = 0. Coincident points end in the first branch and yield a
// vertical line.
void Geometry_Algorithm::cacLineThroughP1P2(double x1, double y1, double x2, double y2, double& a, double& b,
                                            double& c)
{
    if (std::fabs(x1 - x2) < SGA_ZERO) {
        a = 1.0;
        b = 0.0;
        c = -x1;
    } else if (std::fabs(y1 - y2) < SGA_ZERO) {
        a = 0.0;
        b = 1.0;
        c = -y1;
    } else {
        const double k = (y2 - y1) / (x2 - x1);
        a = k;
        b = -1.0;
        c = y1 - k * x1;
    }
}

void Geometry_Algorithm::cacLineThroughP1P2(const Point& p1, const Point& p2, double& a, double& b, double& c)
{
    cacLineThroughP1P2(p1.getX(), p1.getY(), p2.getX(), p2.getY(), a, b, c);
}

// Treats both pairs as infinite lines. When they are parallel, out holds SGA_MINVALUE in both
// coordinates and the answer is false.
bool Geometry_Algorithm::cacPointOn2Line(const Point& p1, const Point& p2, const Point& p3, const Point& p4,
                                         Point& out)
{
    double a1 = 0.0, b1 = 0.0, c1 = 0.0, a2 = 0.0, b2 = 0.0, c2 = 0.0;
    cacLineThroughP1P2(p1, p2, a1, b1, c1);
    cacLineThroughP1P2(p3, p4, a2, b2, c2);
    out = Point(SGA_MINVALUE, SGA_MINVALUE);
    // For two sloped lines this is the difference of their slopes, k2 - k1, so nearly equal slopes
    // count as parallel.
    const double d = a1 * b2 - a2 * b1;
    if (std::fabs(d) < SGA_ZERO)
        return false;
    const double y = (a2 * c1 - c2 * a1) / d;
    double x = 0.0;
    // A horizontal first line has no x term to divide by, so x comes from both equations. For y =
    // 1 and y = 2x: d = -2, y = 1 and x = 1 / 2 = 0.5.
    if (std::fabs(a1) < SGA_ZERO) {
        if (std::fabs(a2) < SGA_ZERO)
            return false;
        x = (b2 * c1 - c2 * b1) / (a2 * b1);
    } else {
        x = (-c1 - y * b1) / a1;
    }
    out = Point(x, y);
    return true;
}

// The first pair is an infinite line, the second a segment: only p3 and p4 bound the result. If
// the lines meet outside that segment, out still receives the meeting point although the answer is
// false; if they are parallel, out is untouched.
bool Geometry_Algorithm::cacPointOnTwoLine(const Point& p1, const Point& p2, const Point& p3, const Point& p4,
                                           Point& out)
{
    Point meet;
    if (!cacPointOn2Line(p1, p2, p3, p4, meet))
        return false;
    out = meet;
    auto between = [](double v, double a, double b) { return (a <= v && v <= b) || (b <= v && v <= a); };
    return between(meet.getX(), p3.getX(), p4.getX()) && between(meet.getY(), p3.getY(), p4.getY());
}

// Answers 0 for no contact, 1 for a single point and 2 for collinear segments that overlap, where
// out is one end within the overlap.
int Geometry_Algorithm::cacIntersectPoint(const Point& p1, const Point& p2, const Point& p3, const Point& p4,
                                          Point& out)
{
    const double x1 = p1.getX(), y1 = p1.getY(), x2 = p2.getX(), y2 = p2.getY();
    const double x3 = p3.getX(), y3 = p3.getY(), x4 = p4.getX(), y4 = p4.getY();
    const double d1 = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    const double d2 = std::sqrt((x4 - x3) * (x4 - x3) + (y4 - y3) * (y4 - y3));
    // Repeated vertices make zero-length segments; their normalised line
    // equations would be NaN and capture a NaN point.
    if (d1 == 0.0 || d2 == 0.0)
        return 0;
    const double a1 = (y1 - y2) / d1, b1 = (x2 - x1) / d1, c1 = (x1 * y2 - y1 * x2) / d1;
    // r and u are the signed distances of p3 and p4 from the line p1-p2; equal signs mean that
    // both lie on one side.
    const double r = a1 * x3 + b1 * y3 + c1;
    const double u = a1 * x4 + b1 * y4 + c1;
    if (r * u > SGA_ZERO)
        return 0;
    if (std::fabs(r) <= SGA_ZERO && std::fabs(u) <= SGA_ZERO) {
        if ((x1 - x4) * (x1 - x3) <= SGA_ZERO && (y1 - y4) * (y1 - y3) <= SGA_ZERO) {
            out = p1;
            return 2;
        }
        if ((x4 - x2) * (x4 - x1) <= SGA_ZERO && (y4 - y2) * (y4 - y1) <= SGA_ZERO) {
            out = p4;
            return 2;
        }
        // p4 lies beyond p1 here, and p1 is not between p3 and p4, so p3 is beyond p1 as well and
        // the segments are apart.
        if (std::fabs(x4 - x1) <= std::fabs(x4 - x2) && std::fabs(y4 - y1) <= std::fabs(y4 - y2))
            return 0;
        // Reached for x ranges 0 to 10 and 5 to 15 on one line: p1 and p4 are outside the other
        // segment, but p2 = 10 lies between 5 and 15.
        if ((x2 - x4) * (x2 - x3) <= SGA_ZERO && (y2 - y4) * (y2 - y3) <= SGA_ZERO) {
            out = p2;
            return 2;
        }
        return 0;
    }
    const double a2 = (y3 - y4) / d2, b2 = (x4 - x3) / d2, c2 = (x3 * y4 - y3 * x4) / d2;
    const double m = a2 * x1 + b2 * y1 + c2;
    const double o = a2 * x2 + b2 * y2 + c2;
    if (m * o > SGA_ZERO)
        return 0;
    // An end that touches the other segment wins over the computed point.
    if (std::fabs(m) <= SGA_ZERO) {
        out = p1;
        return 1;
    }
    if (std::fabs(u) <= SGA_ZERO) {
        out = p4;
        return 1;
    }
    if (std::fabs(r) <= SGA_ZERO) {
        out = p3;
        return 1;
    }
    if (std::fabs(o) <= SGA_ZERO) {
        out = p2;
        return 1;
    }
    double x = 0.0, y = 0.0;
    // The branches avoid dividing by a zero x coefficient. For (0, 0)-(10, 0) and (5, -5)-(5, 5),
    // a1 is 0, so y = 0 comes from the first line and x = -5 / -1 = 5 from the second.
    if (a1 != 0.0) {
        y = a2 != 0.0 ? (c2 * a1 - a2 * c1) / (a2 * b1 - b2 * a1) : -c2 / b2;
        x = -(c1 + b1 * y) / a1;
    } else {
        y = -c1 / b1;
        x = -(c2 + b2 * y) / a2;
    }
    out = Point(x, y);
    return 1;
}

namespace {

bool geometryAlgorithmBetween(const Geometry_Algorithm::Point& p1, const Geometry_Algorithm::Point& p2,
                              const Geometry_Algorithm::Point& p)
{
    return Geometry_Algorithm::cacPointLeftRightOnLine(p1, p2, p) == 3;
}

} // namespace

// Tests against the circle's outline, not its disc: a segment wholly inside does not touch it.
// With both ends outside, the foot must lie within the radius and also on the segment.
bool Geometry_Algorithm::cacLineSegmentToCircle(const Point& centre, double radius, const Point& p1, const Point& p2)
{
    const double r2 = radius * radius;
    const double d1 = cacPtDist(centre, p1, false);
    const double d2 = cacPtDist(centre, p2, false);
    if (d1 < r2 && d2 < r2)
        return false;
    if ((d1 <= r2 && d2 >= r2) || (d2 <= r2 && d1 >= r2))
        return true;
    Point foot;
    cacPrjPoint2Line(p1, p2, centre, foot);
    return cacPtDist(centre, foot, false) <= r2 && geometryAlgorithmBetween(p1, p2, foot);
}

// Appends the crossings to points without clearing it. They come in the order of the angles t1 and
// t2, not in the direction from p1 to p2.
void Geometry_Algorithm::cacLineSegmentToCircle(const Point& centre, double radius, const Point& p1, const Point& p2,
                                                GeoVectorT<Point>& points, double angleTolerance)
{
    if (radius <= 0.0)
        return;
    const double r2 = radius * radius;
    const double d1 = cacPtDist(centre, p1, false);
    const double d2 = cacPtDist(centre, p2, false);
    if (d1 < r2 && d2 < r2)
        return;
    const bool straddles = (d1 <= r2 && d2 >= r2) || (d2 <= r2 && d1 >= r2);
    if (straddles && d1 == r2 && d2 == r2) {
        points.push_back(p1);
        points.push_back(p2);
        return;
    }
    Point foot;
    cacPrjPoint2Line(p1, p2, centre, foot);
    const double e = cacPtDist(centre, foot, true);
    // A straddling segment skips the foot test, since its foot may fall outside the segment
    // although the outline is crossed.
    if (!straddles && !(e <= radius && geometryAlgorithmBetween(p1, p2, foot)))
        return;
    // Angle at the centre between the foot and a crossing. For radius 5 and the line y = 3 around
    // the origin, cos alpha = 0.6, so the angles are 90 plus and minus 53.13 degrees, giving (-4,
    // 3) and (4, 3).
    const double alpha = Mathematics::MathT<double>::ArcCos(e / radius);
    double t1 = 0.0, t2 = 0.0;
    // A line through the centre has no usable direction to the foot.
    if (angleTolerance > std::fabs(SGA_M_PI / 2.0 - alpha)) {
        // The foot nearly coincides with the centre, so the line's own direction is used and the
        // crossings lie opposite each other.
        t1 = cacOrientationAngle(p1, p2);
        t2 = t1 + SGA_M_PI;
    } else {
        const double t0 = cacOrientationAngle(centre, foot);
        t1 = t0 + alpha;
        t2 = t0 - alpha;
    }
    // The line may cross the circle outside the segment, so each crossing is checked. At a tangent
    // alpha is 0 and the same point can be added twice.
    for (double t : {t1, t2}) {
        const Point q(centre.getX() + radius * std::cos(t), centre.getY() + radius * std::sin(t));
        if (geometryAlgorithmBetween(p1, p2, q))
            points.push_back(q);
    }
}

} // namespace GraphicsKit
} // namespace Vel
