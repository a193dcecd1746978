#include <Geometries/Point.h>

#include <cmath>


namespace Vel {
namespace Geometries {

Envelope Point::getEnvelope() const
{
    return Envelope(getX(), getY(), getX(), getY());
}

Envelope* Point::getPreparedEnvelope()
{
    return m_preparedEnvelope.prepare(*this);
}

Point* Point::clone() const
{
    Point* copy = new Point(getX(), getY());
    copy->setSRID(getSRID());
    return copy;
}

void Point::clear(bool)
{
}

double Point::Distance(const Point& p, const Point& q, bool root)
{
    const double dx = p.getX() - q.getX();
    const double dy = p.getY() - q.getY();
    const double squared = dy * dy + dx * dx;
    return root ? std::sqrt(squared) : squared;
}


} // namespace Geometries
} // namespace Vel
