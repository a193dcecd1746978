/*
 * Gives GeometryCollection a typed interface for LineStringZ members, while the base class holds
 * them.
 */
#include <Geometries/MultiLineStringZ.h>

namespace Vel {
namespace Geometries {

MultiLineStringZ::MultiLineStringZ()
{
}

MultiLineStringZ::MultiLineStringZ(const GeoVectorT<LineStringZ*>& members, bool takeOver)
{
    for (LineStringZ* member : members) {
        addGeometry(member, takeOver);
        // Runs once per member, so with SRIDs 1, 2 and 3 the collection ends with 3; an empty list
        // never sets it. A null member is not allowed.
        setSRID(member->getSRID());
    }
}

MultiLineStringZ::MultiLineStringZ(const MultiLineStringZ& other) : GeometryCollection(other)
{
}

MultiLineStringZ::~MultiLineStringZ()
{
}

MultiLineStringZ* MultiLineStringZ::clone() const
{
    return new MultiLineStringZ(*this);
}

void MultiLineStringZ::addLineString(const LineStringZ& member)
{
    // Stores a clone, so later edits to the caller's line do not reach the collection.
    appendMember(member.clone());
}

void MultiLineStringZ::addLineString(LineStringZ* member, bool takeOver)
{
    addGeometry(member, takeOver);
}

const LineStringZ* MultiLineStringZ::getLineString(std::uint64_t index) const
{
    // No type check is made: a member of another type would be misread, so only LineStringZ
    // objects may be added.
    return static_cast<const LineStringZ*>(getGeometry(index));
}

LineStringZ* MultiLineStringZ::getLineString(std::uint64_t index)
{
    return static_cast<LineStringZ*>(getGeometry(index));
}

} // namespace Geometries
} // namespace Vel
