#ifndef VEL_GEOMETRIES_MULTIPOINT_H
#define VEL_GEOMETRIES_MULTIPOINT_H

// Collection of heap points. The typed accessors need non-null entries.

#include <Geometries/GeometryCollection.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {

class MultiPoint : public GeometryCollection {
    friend class GeometryFactory;

public:
    MultiPoint& operator=(const MultiPoint&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_MultiPoint; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_MultiPoint; }
    DimensionType getDimension() const override { return DimensionType_Point; }
    MultiPoint* clone() const override;

    // Appends a new Point copied from p's point part (coordinates and SRID).
    void addPoint(const Point& p);
    // Appends a new Point (x, y) with SRID 0.
    void addPoint(double x, double y);
    const Point& getPoint(std::uint64_t index) const;
    Point& getPoint(std::uint64_t index);
    const Point& operator[](std::uint64_t index) const { return getPoint(index); }
    Point& operator[](std::uint64_t index) { return getPoint(index); }

protected:
    MultiPoint();
    // A heap copy of every point; the SRID of the last point wins.
    explicit MultiPoint(const GeoVectorT<Point>& points);
    MultiPoint(const MultiPoint& other);
    ~MultiPoint() override;
};

} // namespace Geometries
} // namespace Vel

#endif
