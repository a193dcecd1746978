#pragma once

// Settings of a Li-Openshaw simplification bounded by two angles: a copy of
// the source geometry, a result slot, the simplification settings and the
// scale settings. The object holds them only; it runs no simplification.
//
// The object owns its source copy and its result slot; a copy of the object
// clones both, so no geometry is ever released by two objects.

#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

class LiOpenShowAngle {
public:
    LiOpenShowAngle() = default;
    LiOpenShowAngle(const LiOpenShowAngle& other);
    // Copies every setting and clones the other's geometries.
    LiOpenShowAngle& operator=(const LiOpenShowAngle& other);
    ~LiOpenShowAngle() = default;

    static LiOpenShowAngle* create();
    // Releases both geometries and the object, and clears the pointer.
    static void destroy(LiOpenShowAngle*& object);

    // Releases both geometries; the settings stay.
    void reset();

    // Stores a copy; a null geometry is ignored. Reset before giving the
    // object another source.
    void setSourceGeometry(const Geometries::Geometry* geometry);
    const Geometries::Geometry* getSourceGeometry() const { return m_sourceGeometry.get(); }
    const Geometries::Geometry* getResultGeometry() const { return m_resultGeometry.get(); }

    void setSimplifyEpsilon(double value) { m_simplifyEpsilon = value; }
    void setDownAngle(double value) { m_downAngle = value; }
    void setUpAngle(double value) { m_upAngle = value; }
    void setNoShortLineaRing(bool value) { m_noShortLineaRing = value; }
    void setNoShortLineSegment(bool value) { m_noShortLineSegment = value; }
    void setRingStartPtReserve(bool value) { m_ringStartPtReserve = value; }
    void setSourceScale(double value) { m_sourceScale = value; }
    void setDestinationScale(double value) { m_destinationScale = value; }
    void setSOV(double value) { m_sov = value; }

    double getSimplifyEpsilon() const { return m_simplifyEpsilon; }
    double getDownAngle() const { return m_downAngle; }
    double getUpAngle() const { return m_upAngle; }
    bool getNoShortLineaRing() const { return m_noShortLineaRing; }
    bool getNoShortLineSegment() const { return m_noShortLineSegment; }
    bool getRingStartPtReserve() const { return m_ringStartPtReserve; }
    double getSourceScale() const { return m_sourceScale; }
    double getDestinationScale() const { return m_destinationScale; }
    double getSOV() const { return m_sov; }

private:
    using OwnedGeometry = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

    void copySettings(const LiOpenShowAngle& other);

    OwnedGeometry m_sourceGeometry;
    OwnedGeometry m_resultGeometry;
    double m_simplifyEpsilon = 0;
    double m_downAngle = 0;
    double m_upAngle = 0;
    bool m_noShortLineaRing = true;
    bool m_noShortLineSegment = false;
    bool m_ringStartPtReserve = false;
    double m_sourceScale = 0;
    double m_destinationScale = 0;
    double m_sov = 0;
};

} // namespace CartoKernel
} // namespace Vel
