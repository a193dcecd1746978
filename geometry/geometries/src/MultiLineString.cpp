/*
 * Collects LineString members on top of GeometryCollection, which does the storing; this class
 * adds typed ways in and out.
 */
#include <Geometries/MultiLineString.h>

namespace Vel {
namespace Geometries {

MultiLineString::MultiLineString()
{
}

// Members must not be null, as each one's SRID is read. The collection's SRID is set on every
// pass, so the last member decides it.
MultiLineString::MultiLineString(const GeoVectorT<LineString*>& members, bool takeOver)
{
    for (LineString* member : members) {
        addGeometry(member, takeOver);
        setSRID(member->getSRID());
    }
}

MultiLineString::MultiLineString(const MultiLineString& other) : GeometryCollection(other)
{
}

MultiLineString::~MultiLineString()
{
}

MultiLineString* MultiLineString::clone() const
{
    return new MultiLineString(*this);
}

void MultiLineString::addLineString(const LineString& member)
{
    // The collection gets its own copy, so the caller's line stays independent of it.
    appendMember(member.clone());
}

void MultiLineString::addLineString(LineString* member, bool takeOver)
{
    addGeometry(member, takeOver);
}

const LineString* MultiLineString::getLineString(std::uint64_t index) const
{
    // The cast is unchecked and relies on members being LineStrings, which the typed adders here
    // ensure.
    return static_cast<const LineString*>(getGeometry(index));
}

LineString* MultiLineString::getLineString(std::uint64_t index)
{
    return static_cast<LineString*>(getGeometry(index));
}

} // namespace Geometries
} // namespace Vel
