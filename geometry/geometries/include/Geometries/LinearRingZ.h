#ifndef VEL_GEOMETRIES_LINEARRINGZ_H
#define VEL_GEOMETRIES_LINEARRINGZ_H

// Closed line string with z; every measure and test uses x and y only and
// gives the result of the LinearRing operation of the same name.

#include <Geometries/LineStringZ.h>

namespace Vel {
namespace Geometries {

class LinearRingZ : public LineStringZ {
    friend class GeometryFactory;

public:
    LinearRingZ& operator=(const LinearRingZ&) = delete;

    LinearRingZ* clone() const override;
    GeometryType getGeometryType() const override { return GeometryType_LinearRingZ; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_LinearRing; }

    double getAera() const;
    bool isCounterclockwise() const;
    bool isClockwise() const { return !isCounterclockwise(); }
    bool isCloseToRectangle(double toleranceDegrees) const;
    bool containNode(const PointZ& p) const;
    bool containPoint(const PointZ& p) const;

protected:
    LinearRingZ();
    explicit LinearRingZ(const GeoVectorT<PointZ>& points);
    explicit LinearRingZ(GeoVectorT<PointZ>&& points);
    LinearRingZ(const LinearRingZ& other);
    ~LinearRingZ() override;

private:
    double getSignAera() const;
};

} // namespace Geometries
} // namespace Vel

#endif
