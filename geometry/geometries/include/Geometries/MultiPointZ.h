/*
 * Declares a collection whose members are PointZ objects, given as points or raw coordinates and
 * read back as references. Constructors and destructor are protected, so outside code cannot build
 * one on the stack or delete it directly; GeometryFactory has access as a friend.
 */
#ifndef VEL_GEOMETRIES_MULTIPOINTZ_H
#define VEL_GEOMETRIES_MULTIPOINTZ_H

// Collection of heap points with z. The typed accessors need non-null entries.

#include <Geometries/GeometryCollection.h>
#include <Geometries/PointZ.h>

namespace Vel {
namespace Geometries {

class MultiPointZ : public GeometryCollection {
    friend class GeometryFactory;

public:
    MultiPointZ& operator=(const MultiPointZ&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_MultiPointZ; }
    // Drops the z distinction: MultiPoint and MultiPointZ flatten to the same value, while
    // getGeometryType tells them apart.
    GeometryType getFlattenGeometryType() const override { return GeometryType_MultiPoint; }
    DimensionType getDimension() const override { return DimensionType_Point; }
    MultiPointZ* clone() const override;

    void addPoint(const PointZ& p);
    void addPoint(double x, double y, double z);
    const PointZ& getPoint(std::uint64_t index) const;
    PointZ& getPoint(std::uint64_t index);
    const PointZ& operator[](std::uint64_t index) const { return getPoint(index); }
    PointZ& operator[](std::uint64_t index) { return getPoint(index); }

protected:
    MultiPointZ();
    explicit MultiPointZ(const GeoVectorT<PointZ>& points);
    MultiPointZ(const MultiPointZ& other);
    ~MultiPointZ() override;
};

} // namespace Geometries
} // namespace Vel

#endif
