#ifndef VEL_GEOMETRIES_MULTILINESTRING_H
#define VEL_GEOMETRIES_MULTILINESTRING_H

// Collection of LineString members. The typed accessors return the stored entry
// cast to LineString, unchecked.

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace Geometries {

class MultiLineString : public GeometryCollection {
    friend class GeometryFactory;

public:
    MultiLineString& operator=(const MultiLineString&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_MultiLineString; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_MultiLineString; }
    DimensionType getDimension() const override { return DimensionType_Line; }
    MultiLineString* clone() const override;

    // Appends the member's clone (of the member's own class).
    void addLineString(const LineString& member);
    // Appends member itself (takeOver true) or its clone.
    void addLineString(LineString* member, bool takeOver);
    const LineString* getLineString(std::uint64_t index) const;
    LineString* getLineString(std::uint64_t index);
    const LineString* operator[](std::uint64_t index) const { return getLineString(index); }
    LineString* operator[](std::uint64_t index) { return getLineString(index); }

protected:
    MultiLineString();
    // Adds each pointer in order and takes the SRID of the last one; the
    // pointers must not be null.
    MultiLineString(const GeoVectorT<LineString*>& members, bool takeOver);
    MultiLineString(const MultiLineString& other);
    ~MultiLineString() override;
};

} // namespace Geometries
} // namespace Vel

#endif
