#ifndef VEL_GEOMETRIES_MULTIPOLYGON_H
#define VEL_GEOMETRIES_MULTIPOLYGON_H

// Collection of Polygon members. The typed accessors return the stored entry
// cast to Polygon, unchecked.

#include <Geometries/GeometryCollection.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Geometries {

class MultiPolygon : public GeometryCollection {
    friend class GeometryFactory;

public:
    MultiPolygon& operator=(const MultiPolygon&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_MultiPolygon; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_MultiPolygon; }
    DimensionType getDimension() const override { return DimensionType_Surface; }
    MultiPolygon* clone() const override;

    // Appends the member's clone (of the member's own class).
    void addPolygon(const Polygon& member);
    // Appends member itself (takeOver true) or its clone.
    void addPolygon(Polygon* member, bool takeOver);
    const Polygon* getPolygon(std::uint64_t index) const;
    Polygon* getPolygon(std::uint64_t index);
    const Polygon* operator[](std::uint64_t index) const { return getPolygon(index); }
    Polygon* operator[](std::uint64_t index) { return getPolygon(index); }

protected:
    MultiPolygon();
    // Adds each pointer in order and takes the SRID of the last one; the
    // pointers must not be null.
    MultiPolygon(const GeoVectorT<Polygon*>& members, bool takeOver);
    MultiPolygon(const MultiPolygon& other);
    ~MultiPolygon() override;
};

} // namespace Geometries
} // namespace Vel

#endif
