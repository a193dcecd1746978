#include <Geometries/Envelope.h>

#include <cmath>
#include <utility>

#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>
#include <Geometries/PointZ.h>

namespace Vel {
namespace Geometries {

namespace {

// The state of a new, reset or empty-geometry envelope. Its corners are the
// extreme finite values, so including them by the point rule would spread
// the target over the whole plane.
bool isEmptyState(const Envelope& e)
{
    return e.getMinX() == DBL_MAX && e.getMinY() == DBL_MAX && e.getMaxX() == -DBL_MAX && e.getMaxY() == -DBL_MAX;
}

} // namespace

Envelope* Envelope::create()
{
    return new Envelope();
}

void Envelope::destroy(Envelope*& envelope)
{
    delete envelope;
    envelope = nullptr;
}

void Envelope::expandToInclude(const PointZ& p)
{
    expandToInclude(static_cast<const Point&>(p));
}

void Envelope::expandToInclude(const Envelope& other)
{
    // An empty envelope holds no point and adds nothing. Envelopes that are
    // invalid for other reasons (corners given in either order) still have
    // both corners included.
    if (isEmptyState(other))
        return;
    expandToInclude(other.getMin());
    expandToInclude(other.getMax());
}

void Envelope::expandBy(double dx, double dy)
{
    m_min.setX(m_min.getX() - dx);
    m_min.setY(m_min.getY() - dy);
    m_max.setX(m_max.getX() + dx);
    m_max.setY(m_max.getY() + dy);
}

Envelope Envelope::intersection(const Envelope& other) const
{
    const double minX = getMinX() > other.getMinX() ? getMinX() : other.getMinX();
    const double minY = getMinY() > other.getMinY() ? getMinY() : other.getMinY();
    const double maxX = getMaxX() < other.getMaxX() ? getMaxX() : other.getMaxX();
    const double maxY = getMaxY() < other.getMaxY() ? getMaxY() : other.getMaxY();
    return Envelope(minX, minY, maxX, maxY);
}

void Envelope::normalize()
{
    if (getMinX() > getMaxX()) {
        const double t = getMinX();
        setMinX(getMaxX());
        setMaxX(t);
    }
    if (getMinY() > getMaxY()) {
        const double t = getMinY();
        setMinY(getMaxY());
        setMaxY(t);
    }
}

Polygon* Envelope::toPolygon() const
{
    GeoVectorT<Point> vertices;
    vertices.reserve(5);
    vertices.push_back(m_min);
    vertices.push_back(Point(getMaxX(), getMinY()));
    vertices.push_back(m_max);
    vertices.push_back(Point(getMinX(), getMaxY()));
    vertices.push_back(m_min);
    return GeometryFactory::createPolygon(GeometryFactory::createLinearRing(std::move(vertices)), true);
}

int Envelope::outcode(const Point& p) const
{
    int code = 0;
    // A rectangle without width (or height) puts every point on both sides.
    if (getWidth() <= 0.0) {
        code |= 1 | 4;
    } else {
        if (p.getX() < getMinX())
            code |= 1;
        if (p.getX() > getMaxX())
            code |= 4;
    }
    if (getHeight() <= 0.0) {
        code |= 2 | 8;
    } else {
        if (p.getY() < getMinY())
            code |= 8;
        if (p.getY() > getMaxY())
            code |= 2;
    }
    return code;
}

void Envelope::reset()
{
    m_min = Point(DBL_MAX, DBL_MAX);
    m_max = Point(-DBL_MAX, -DBL_MAX);
}

bool Envelope::Equal(const Envelope& a, const Envelope& b)
{
    return a.getMinX() == b.getMinX() && a.getMinY() == b.getMinY() && a.getMaxX() == b.getMaxX()
        && a.getMaxY() == b.getMaxY();
}

bool Envelope::Equal2(const Envelope& a, const Envelope& b, double tolerance)
{
    return std::fabs(a.getMinX() - b.getMinX()) < tolerance && std::fabs(a.getMinY() - b.getMinY()) < tolerance
        && std::fabs(a.getMaxX() - b.getMaxX()) < tolerance && std::fabs(a.getMaxY() - b.getMaxY()) < tolerance;
}

} // namespace Geometries
} // namespace Vel
