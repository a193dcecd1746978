#pragma once

// Area bounded by one exterior ring and any number of holes, all owned by the
// polygon. Ring orientations are kept as given. After clear, or
// setExteriorRing with null, the polygon has no exterior ring until a new one
// is set; it then answers only getAera (0), getExteriorRing (null), the ring
// setters, the hole operations, clear and destruction.

#include <cstdint>
#include <memory>
#include <vector>

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/PreparedEnvelopeCache.h>
#include <Geometries/LinearRing.h>

namespace Vel {
namespace Geometries {

class GeometryFactory;

class Polygon : public Geometry {
    friend class GeometryFactory;

public:
    Polygon& operator=(const Polygon&) = delete;

    GeometryType getGeometryType() const override { return GeometryType_Polygon; }
    GeometryType getFlattenGeometryType() const override { return GeometryType_Polygon; }
    DimensionType getDimension() const override { return DimensionType_Surface; }
    // The exterior ring's envelope.
    Envelope getEnvelope() const override;
    const Envelope* getPreparedEnvelope() const override { return m_preparedEnvelope.get(); }
    Envelope* getPreparedEnvelope() override;
    Polygon* clone() const override;
    // Deletes the rings when deleteRings is true; in both cases the polygon
    // is left without exterior ring and holes.
    void clear(bool deleteRings) override;

    const LinearRing* getExteriorRing() const { return m_exteriorRing.get(); }
    LinearRing* getExteriorRing() { return m_exteriorRing.get(); }
    // Replaces the exterior ring: takes ring over (takeOver true) or stores
    // its clone; null leaves the polygon without exterior ring. Giving the
    // ring the polygon already holds keeps it.
    void setExteriorRing(LinearRing* ring, bool takeOver);

    std::uint64_t getInteriorRingsCount() const { return m_holes.size(); }
    // Unchecked: index must be below the count.
    const LinearRing* getInteriorRing(std::uint64_t index) const { return m_holes[index].get(); }
    LinearRing* getInteriorRing(std::uint64_t index) { return m_holes[index].get(); }
    void addInteriorRing(LinearRing* ring, bool takeOver);
    // An index at or past the count does nothing.
    void removeInteriorRing(std::uint64_t index, bool deleteRing);

    // The exterior ring has no vertices.
    bool isEmpty() const;
    // Exterior area minus the areas of the holes; 0 without exterior ring.
    double getAera() const;
    bool isClockwise() const;
    bool isCounterclockwise() const;
    // Convexity of the exterior ring; holes never make a polygon non-convex.
    bool isConvex() const;
    // False when the polygon has holes.
    bool isCloseToRectangle(double toleranceDegrees) const;
    bool containNode(const Point& p) const;
    bool containPoint(const Point& p) const;
    bool containPointOnlyIn(const Point& p, double angleTolerance) const;

protected:
    // An empty exterior ring and no holes.
    Polygon();
    Polygon(LinearRing* exterior, const GeoVectorT<LinearRing*>& holes, bool takeOver);
    Polygon(LinearRing* exterior, bool takeOver);
    Polygon(const Polygon& other);
    ~Polygon() override;

private:
    using RingOwner = std::unique_ptr<LinearRing, GeometryDestroyer>;

    RingOwner m_exteriorRing;
    std::vector<RingOwner> m_holes;
    PreparedEnvelopeCache m_preparedEnvelope;
};

} // namespace Geometries
} // namespace Vel
