#ifndef VEL_GEOMETRIES_MULTIPOLYGONZ_H
#define VEL_GEOMETRIES_MULTIPOLYGONZ_H

// Collection of PolygonZ members. The typed accessors return the stored entry
// cast to PolygonZ, unchecked.

#include <Geometries/GeometryCollection.h>
#include <Geometries/PolygonZ.h>

namespace Vel {
namespace Geometries {

class MultiPolygonZ : public GeometryCollection {
    friend class GeometryFactory;

public:
    MultiPolygonZ& operator=(const MultiPolygonZ&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_MultiPolygonZ; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_MultiPolygon; }
    DimensionType getDimension() const override { return DimensionType_Surface; }
    MultiPolygonZ* clone() const override;

    // Appends the member's clone (of the member's own class).
    void addPolygon(const PolygonZ& member);
    // Appends member itself (takeOver true) or its clone.
    void addPolygon(PolygonZ* member, bool takeOver);
    const PolygonZ* getPolygon(std::uint64_t index) const;
    PolygonZ* getPolygon(std::uint64_t index);
    const PolygonZ* operator[](std::uint64_t index) const { return getPolygon(index); }
    PolygonZ* operator[](std::uint64_t index) { return getPolygon(index); }

protected:
    MultiPolygonZ();
    // Adds each pointer in order and takes the SRID of the last one; the
    // pointers must not be null.
    MultiPolygonZ(const GeoVectorT<PolygonZ*>& members, bool takeOver);
    MultiPolygonZ(const MultiPolygonZ& other);
    ~MultiPolygonZ() override;
};

} // namespace Geometries
} // namespace Vel

#endif
