#include <Geometries/Point.h>

#include <cmath>


namespace Vel {
namespace Geometries {

#ifdef __GXX_ABI_VERSION
// Lines, arcs and envelopes hold points by value, by the million: the
// prepared-envelope slot must stay in the base class's spare room.
static_assert(sizeof(Point) == sizeof(void*) + sizeof(double) + 2 * sizeof(double),
              "a point is its virtual table pointer, its SRID with the slot beside it, and two doubles");
#endif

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
