/*
 * Collects points as separate geometry objects in GeometryCollection, building each through
 * GeometryFactory from the values passed in.
 */
#include <Geometries/MultiPoint.h>

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace Geometries {

MultiPoint::MultiPoint()
{
}

MultiPoint::MultiPoint(const GeoVectorT<Point>& points)
{
    for (const Point& p : points) {
        appendMember(GeometryFactory::createPoint(p));
        // The last point's SRID is the one the collection keeps; an empty list sets none.
        setSRID(p.getSRID());
    }
}

MultiPoint::MultiPoint(const MultiPoint& other) : GeometryCollection(other)
{
}

MultiPoint::~MultiPoint()
{
}

MultiPoint* MultiPoint::clone() const
{
    return new MultiPoint(*this);
}

void MultiPoint::addPoint(const Point& p)
{
    // Unlike the constructor, this does not go on to set the collection's SRID from the point.
    appendMember(GeometryFactory::createPoint(p));
}

void MultiPoint::addPoint(double x, double y)
{
    appendMember(GeometryFactory::createPoint(x, y));
}

const Point& MultiPoint::getPoint(std::uint64_t index) const
{
    // Returns a reference into the collection, so the index must name an existing member.
    return *static_cast<const Point*>(getGeometry(index));
}

Point& MultiPoint::getPoint(std::uint64_t index)
{
    return *static_cast<Point*>(getGeometry(index));
}

} // namespace Geometries
} // namespace Vel
