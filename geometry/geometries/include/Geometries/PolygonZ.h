/*
 * Holds an area as one exterior LinearRingZ and a list of holes, with a cached envelope beside
 * them. Rings enter through the setters, where takeOver decides between keeping the ring itself
 * and storing a clone, and the measures and point tests work on what is held. After editing a
 * ring, reset the prepared envelope, since an edit does not refresh it.
 */
#pragma once

// Polygon over LinearRingZ rings; a class of its own beside Polygon with the
// same behaviour, except that removeInteriorRing always deletes the ring and
// there is no containPointOnlyIn.

#include <cstdint>
#include <memory>
#include <vector>

#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/PreparedEnvelopeCache.h>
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
    // Reports the cache as it stands, null if never prepared; the non-const overload is the one
    // that creates or recomputes it.
    const Envelope* getPreparedEnvelope() const override { return m_preparedEnvelope.get(); }
    Envelope* getPreparedEnvelope() override;
    PolygonZ* clone() const override;
    void clear(bool deleteRings) override;

    const LinearRingZ* getExteriorRing() const { return m_exteriorRing.get(); }
    LinearRingZ* getExteriorRing() { return m_exteriorRing.get(); }
    void setExteriorRing(LinearRingZ* ring, bool takeOver);

    std::uint64_t getInteriorRingsCount() const { return m_holes.size(); }
    // index must be below getInteriorRingsCount, as the vector access is not range-checked.
    const LinearRingZ* getInteriorRing(std::uint64_t index) const { return m_holes[index].get(); }
    LinearRingZ* getInteriorRing(std::uint64_t index) { return m_holes[index].get(); }
    void addInteriorRing(LinearRingZ* ring, bool takeOver);
    // Removes and deletes the hole; an index at or past the count does nothing.
    void removeInteriorRing(std::uint64_t index);

    bool isEmpty() const;
    // Rings count by absolute area, so their orientation does not matter: an exterior of 100 with
    // holes of 10 and 5 gives 85.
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
    using RingOwner = std::unique_ptr<LinearRingZ, GeometryDestroyer>;

    // The ring's destructor is protected, so the default deleter would not compile here;
    // GeometryDestroyer takes its place.
    RingOwner m_exteriorRing;
    std::vector<RingOwner> m_holes;
    PreparedEnvelopeCache m_preparedEnvelope;
};

} // namespace Geometries
} // namespace Vel
