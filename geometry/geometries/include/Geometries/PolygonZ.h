#ifndef VEL_GEOMETRIES_POLYGONZ_H
#define VEL_GEOMETRIES_POLYGONZ_H

// Polygon over LinearRingZ rings; a class of its own beside Polygon with the
// same behaviour, except that removeInteriorRing always deletes the ring and
// there is no containPointOnlyIn.

#include <cstdint>

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/LinearRingZ.h>

namespace Vel {
namespace Geometries {

class GeometryFactory;

class PolygonZ : public Geometry {
    friend class GeometryFactory;

public:
    PolygonZ& operator=(const PolygonZ&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_PolygonZ; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_Polygon; }
    DimensionType getDimension() const override { return DimensionType_Surface; }
    Envelope getEnvelope() const override;
    const Envelope* getPreparedEnvelope() const override { return m_preparedEnvelope; }
    Envelope* getPreparedEnvelope() override;
    PolygonZ* clone() const override;
    void clear(bool deleteRings) override;

    const LinearRingZ* getExteriorRing() const { return m_exteriorRing; }
    LinearRingZ* getExteriorRing() { return m_exteriorRing; }
    void setExteriorRing(LinearRingZ* ring, bool takeOver);

    std::uint64_t getInteriorRingsCount() const { return m_holes.size(); }
    const LinearRingZ* getInteriorRing(std::uint64_t index) const { return m_holes[index]; }
    LinearRingZ* getInteriorRing(std::uint64_t index) { return m_holes[index]; }
    void addInteriorRing(LinearRingZ* ring, bool takeOver);
    // Removes and deletes the hole; an index at or past the count does nothing.
    void removeInteriorRing(std::uint64_t index);

    bool isEmpty() const;
    double getAera() const;
    bool isClockwise() const;
    bool isCounterclockwise() const;
    bool isConvex() const;
    bool isCloseToRectangle(double toleranceDegrees) const;
    bool containNode(const PointZ& p) const;
    bool containPoint(const PointZ& p) const;

protected:
    PolygonZ();
    PolygonZ(LinearRingZ* exterior, const GeoVectorT<LinearRingZ*>& holes, bool takeOver);
    PolygonZ(LinearRingZ* exterior, bool takeOver);
    PolygonZ(const PolygonZ& other);
    ~PolygonZ() override;

private:
    LinearRingZ* m_exteriorRing;
    GeoVectorT<LinearRingZ*> m_holes;
    Envelope* m_preparedEnvelope;
};

} // namespace Geometries
} // namespace Vel

#endif
