/*
 * Holds points with height as members of GeometryCollection, each made by GeometryFactory from the
 * caller's values.
 */
#include <Geometries/MultiPointZ.h>

#include <Geometries/GeometryFactory.h>

namespace Vel {
namespace Geometries {

MultiPointZ::MultiPointZ()
{
}

MultiPointZ::MultiPointZ(const GeoVectorT<PointZ>& points)
{
    for (const PointZ& p : points) {
        appendMember(GeometryFactory::createPointZ(p));
        // Overwritten for each point, so mixed SRIDs leave the collection with that of the last
        // point.
        setSRID(p.getSRID());
    }
}

MultiPointZ::MultiPointZ(const MultiPointZ& other) : GeometryCollection(other)
{
}

MultiPointZ::~MultiPointZ()
{
}

MultiPointZ* MultiPointZ::clone() const
{
    return new MultiPointZ(*this);
}

void MultiPointZ::addPoint(const PointZ& p)
{
    appendMember(GeometryFactory::createPointZ(p));
}

void MultiPointZ::addPoint(double x, double y, double z)
{
    // Coordinates alone carry no SRID, and none is set here.
    appendMember(GeometryFactory::createPointZ(x, y, z));
}

const PointZ& MultiPointZ::getPoint(std::uint64_t index) const
{
    return *static_cast<const PointZ*>(getGeometry(index));
}

PointZ& MultiPointZ::getPoint(std::uint64_t index)
{
    // The result refers to the stored member, so writing through it changes the collection; the
    // index must be in range.
    return *static_cast<PointZ*>(getGeometry(index));
}

} // namespace Geometries
} // namespace Vel
