// The computations every family of GeoSpatialCaculation rests on: the
// snapped cross product, the meeting point of two beelines, the rectangle
// ring and the point-to-point distance.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <cmath>

namespace Vel {
namespace SpatialCalc {

double GeoSpatialCaculation::PointsCross(const Point& p0, const Point& p1, const Point& p2)
{
    const double c = (p0.getX() - p2.getX()) * (p1.getY() - p2.getY())
        - (p1.getX() - p2.getX()) * (p0.getY() - p2.getY());
    const double size = std::fabs(c);
    if (size < ConstValue::MINZERO || size >= ConstValue::MAXZERO)
        return c;
    Envelope box;
    box.expandToInclude(p0);
    box.expandToInclude(p1);
    box.expandToInclude(p2);
    if (!(box.getWidth() + box.getHeight() > 1.0))
        return c;
    // Doubtful band over more than one unit: decide by the distance of p1
    // from the line through p0 and p2 instead of by the product's size.
    const double dx = p2.getX() - p0.getX();
    const double dy = p2.getY() - p0.getY();
    const double length2 = dx * dx + dy * dy;
    const double t = length2 == 0 ? 0.0 : ((p1.getX() - p0.getX()) * dx + (p1.getY() - p0.getY()) * dy) / length2;
    const double fx = p0.getX() + t * dx - p1.getX();
    const double fy = p0.getY() + t * dy - p1.getY();
    if (fx * fx + fy * fy < ConstValue::MINZERO)
        return 0.0;
    return c;
}

bool GeoSpatialCaculation::BeelinesIntersectPoint(const Point& p0, const Point& p1, const Point& p2,
                                                  const Point& p3, Point& out)
{
    const double t = ((p0.getX() - p2.getX()) * (p2.getY() - p3.getY())
                      - (p0.getY() - p2.getY()) * (p2.getX() - p3.getX()))
        / ((p0.getX() - p1.getX()) * (p2.getY() - p3.getY()) - (p2.getX() - p3.getX()) * (p0.getY() - p1.getY()));
    out = Point(p0.getX() + t * (p1.getX() - p0.getX()), p0.getY() + t * (p1.getY() - p0.getY()));
    return true;
}

GeoSpatialCaculation::PointVector GeoSpatialCaculation::RectangleRing(const Envelope& envelope)
{
    PointVector ring;
    ring.reserve(5);
    ring.push_back(Point(envelope.getMinX(), envelope.getMaxY()));
    ring.push_back(Point(envelope.getMaxX(), envelope.getMaxY()));
    ring.push_back(Point(envelope.getMaxX(), envelope.getMinY()));
    ring.push_back(Point(envelope.getMinX(), envelope.getMinY()));
    ring.push_back(Point(envelope.getMinX(), envelope.getMaxY()));
    return ring;
}

double GeoSpatialCaculation::PtDist(double x1, double y1, double x2, double y2, bool real)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double d2 = dx * dx + dy * dy;
    return real ? std::sqrt(d2) : d2;
}

double GeoSpatialCaculation::PtDist(const Point& a, const Point& b, bool real)
{
    return PtDist(a.getX(), a.getY(), b.getX(), b.getY(), real);
}

} // namespace SpatialCalc
} // namespace Vel
