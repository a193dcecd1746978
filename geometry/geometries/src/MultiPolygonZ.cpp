/*
 * Puts a typed interface for PolygonZ members over the storage in GeometryCollection.
 */
#include <Geometries/MultiPolygonZ.h>

namespace Vel {
namespace Geometries {

MultiPolygonZ::MultiPolygonZ()
{
}

MultiPolygonZ::MultiPolygonZ(const GeoVectorT<PolygonZ*>& members, bool takeOver)
{
    for (PolygonZ* member : members) {
        addGeometry(member, takeOver);
        // Set again for each member, so the last SRID wins and an empty list leaves it unset here.
        // Null members are not allowed.
        setSRID(member->getSRID());
    }
}

MultiPolygonZ::MultiPolygonZ(const MultiPolygonZ& other) : GeometryCollection(other)
{
}

MultiPolygonZ::~MultiPolygonZ()
{
}

MultiPolygonZ* MultiPolygonZ::clone() const
{
    return new MultiPolygonZ(*this);
}

void MultiPolygonZ::addPolygon(const PolygonZ& member)
{
    // Cloning copies the rings too, leaving the caller's polygon separate from the stored one.
    appendMember(member.clone());
}

void MultiPolygonZ::addPolygon(PolygonZ* member, bool takeOver)
{
    addGeometry(member, takeOver);
}

const PolygonZ* MultiPolygonZ::getPolygon(std::uint64_t index) const
{
    // The cast trusts that only PolygonZ members were added, as the adders here require.
    return static_cast<const PolygonZ*>(getGeometry(index));
}

PolygonZ* MultiPolygonZ::getPolygon(std::uint64_t index)
{
    return static_cast<PolygonZ*>(getGeometry(index));
}

} // namespace Geometries
} // namespace Vel
