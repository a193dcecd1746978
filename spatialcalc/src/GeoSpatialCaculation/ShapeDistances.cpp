// Signed distances to the shapes that are not geometry objects: the closed
// rectangle, the circle and the axis-aligned ellipse.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace SpatialCalc {

// Measures to the outline of each shape and then sets the sign: negative inside, positive outside.
// The forms without a nearest point call the P forms and drop the point. With real false the size
// is the squared distance but the sign stays, so the result is not a plain square. Circle and
// ellipse take the nearest point on the ray from the centre through P.
double GeoSpatialCaculation::PtDistToRectangle(const Point& p, const Envelope& envelope, bool real)
{
    Point nearest;
    return PtDistToRectangleP(p, envelope, nearest, real);
}

double GeoSpatialCaculation::PtDistToRectangleP(const Point& p, const Envelope& envelope, Point& nearest, bool real)
{
    int segment = 0;
    // The border is walked as a line string, so nearest lies on it for inner points too. In the
    // square 0..10, P (3,5) gives (0,5) and -3, or -9 with real false.
    const double d = PtDistToLineStringP_SegIndex(p, RectangleRing(envelope), nearest, segment, real);
    if (d == 0)
        return 0;
    return PointInRectangle(p, envelope) == 1 ? -d : d;
}

double GeoSpatialCaculation::PtDistToCircle(const Point& p, const Point& centre, double radius, bool real)
{
    Point nearest;
    return PtDistToCircleP(p, centre, radius, nearest, real);
}

double GeoSpatialCaculation::PtDistToCircleP(const Point& p, const Point& centre, double radius, Point& nearest,
                                             bool real)
{
    // At the centre the ray has no direction, so the leftmost point of the circle stands for all
    // the equally near ones.
    if (p == centre) {
        nearest = Point(centre.getX() - radius, centre.getY());
        return real ? -radius : -radius * radius;
    }
    const double angle = LineOrientation(centre, p);
    nearest = Point(centre.getX() + radius * std::cos(angle), centre.getY() + radius * std::sin(angle));
    const double d = PtDist(nearest, p, real);
    // The sign compares squares whatever real is.
    return radius * radius > PtDist(centre, p, false) ? -d : d;
}

double GeoSpatialCaculation::PtDistToEllipse(const Point& p, const Point& centre, double a, double b, bool real)
{
    Point nearest;
    return PtDistToEllipseP(p, centre, a, b, nearest, real);
}

double GeoSpatialCaculation::PtDistToEllipseP(const Point& p, const Point& centre, double a, double b,
                                              Point& nearest, bool real)
{
    if (p == centre) {
        // The end of the shorter semi-axis.
        if (b >= a)
            nearest = Point(centre.getX() + a, centre.getY());
        else
            nearest = Point(centre.getX(), centre.getY() + b);
        const double shorter = std::min(a, b);
        return real ? -shorter : -shorter * shorter;
    }
    const double angle = LineOrientation(centre, p);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // Polar radius of the ellipse at this angle. With a 5 and b 3 it is 5 along x and 3 along y.
    const double rho = std::sqrt(a * a * b * b / (b * b * c * c + a * a * s * s));
    nearest = Point(centre.getX() + rho * c, centre.getY() + rho * s);
    const double d = PtDist(nearest, p, real);
    return PointInEllipse(p, centre, a, b) >= 0 ? -d : d;
}

} // namespace SpatialCalc
} // namespace Vel
