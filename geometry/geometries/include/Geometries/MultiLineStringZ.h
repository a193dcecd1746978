#ifndef VEL_GEOMETRIES_MULTILINESTRINGZ_H
#define VEL_GEOMETRIES_MULTILINESTRINGZ_H

// Collection of LineStringZ members. The typed accessors return the stored entry
// cast to LineStringZ, unchecked.

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineStringZ.h>

namespace Vel {
namespace Geometries {

class MultiLineStringZ : public GeometryCollection {
    friend class GeometryFactory;

public:
    MultiLineStringZ& operator=(const MultiLineStringZ&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_MultiLineStringZ; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_MultiLineString; }
    DimensionType getDimension() const override { return DimensionType_Line; }
    MultiLineStringZ* clone() const override;

    // Appends the member's clone (of the member's own class).
    void addLineString(const LineStringZ& member);
    // Appends member itself (takeOver true) or its clone.
    void addLineString(LineStringZ* member, bool takeOver);
    const LineStringZ* getLineString(std::uint64_t index) const;
    LineStringZ* getLineString(std::uint64_t index);
    const LineStringZ* operator[](std::uint64_t index) const { return getLineString(index); }
    LineStringZ* operator[](std::uint64_t index) { return getLineString(index); }

protected:
    MultiLineStringZ();
    // Adds each pointer in order and takes the SRID of the last one; the
    // pointers must not be null.
    MultiLineStringZ(const GeoVectorT<LineStringZ*>& members, bool takeOver);
    MultiLineStringZ(const MultiLineStringZ& other);
    ~MultiLineStringZ() override;
};

} // namespace Geometries
} // namespace Vel

#endif
