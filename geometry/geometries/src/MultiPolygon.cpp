/*
 * Collects Polygon members in GeometryCollection and hands them back with their own type.
 */
#include <Geometries/MultiPolygon.h>

namespace Vel {
namespace Geometries {

MultiPolygon::MultiPolygon()
{
}

// Every member must be non-null because its SRID is read. The collection takes the SRID of the
// last one.
MultiPolygon::MultiPolygon(const GeoVectorT<Polygon*>& members, bool takeOver)
{
    for (Polygon* member : members) {
        addGeometry(member, takeOver);
        setSRID(member->getSRID());
    }
}

MultiPolygon::MultiPolygon(const MultiPolygon& other) : GeometryCollection(other)
{
}

MultiPolygon::~MultiPolygon()
{
}

MultiPolygon* MultiPolygon::clone() const
{
    return new MultiPolygon(*this);
}

void MultiPolygon::addPolygon(const Polygon& member)
{
    // The clone has its own rings, so the caller's polygon can change or go away afterwards.
    appendMember(member.clone());
}

void MultiPolygon::addPolygon(Polygon* member, bool takeOver)
{
    addGeometry(member, takeOver);
}

const Polygon* MultiPolygon::getPolygon(std::uint64_t index) const
{
    // Unchecked cast: it holds only while the members are Polygons.
    return static_cast<const Polygon*>(getGeometry(index));
}

Polygon* MultiPolygon::getPolygon(std::uint64_t index)
{
    return static_cast<Polygon*>(getGeometry(index));
}

} // namespace Geometries
} // namespace Vel
