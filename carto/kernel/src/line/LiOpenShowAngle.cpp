/*
 * Holds a source geometry, a result geometry and a set of numeric and flag settings, and manages
 * their copying and release. Both geometries are owned and copied deeply, so two objects never
 * share one.
 */
#include <CartoKernel/line/LiOpenShowAngle.h>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;

namespace {

Geometry* cloneOrNull(const Geometry* geometry)
{
    return geometry ? geometry->clone() : nullptr;
}

} // namespace

LiOpenShowAngle::LiOpenShowAngle(const LiOpenShowAngle& other)
    : m_sourceGeometry(cloneOrNull(other.m_sourceGeometry.get())),
      m_resultGeometry(cloneOrNull(other.m_resultGeometry.get()))
{
    copySettings(other);
}

LiOpenShowAngle& LiOpenShowAngle::operator=(const LiOpenShowAngle& other)
{
    if (this != &other) {
        m_sourceGeometry.reset(cloneOrNull(other.m_sourceGeometry.get()));
        m_resultGeometry.reset(cloneOrNull(other.m_resultGeometry.get()));
        copySettings(other);
    }
    return *this;
}

LiOpenShowAngle* LiOpenShowAngle::create()
{
    return new LiOpenShowAngle();
}

void LiOpenShowAngle::destroy(LiOpenShowAngle*& object)
{
    delete object;
    object = nullptr;
}

// Drops both geometries but keeps the settings, so the object can take a new source with the same
// parameters.
void LiOpenShowAngle::reset()
{
    m_sourceGeometry.reset();
    m_resultGeometry.reset();
}

// Stores a clone, so later changes to the caller's geometry have no effect here. Null leaves the
// previous source in place.
void LiOpenShowAngle::setSourceGeometry(const Geometry* geometry)
{
    if (geometry)
        m_sourceGeometry.reset(geometry->clone());
}

// Shared by the copy constructor and the assignment; a new setting must be added here or copies
// will lose it.
void LiOpenShowAngle::copySettings(const LiOpenShowAngle& other)
{
    m_simplifyEpsilon = other.m_simplifyEpsilon;
    m_downAngle = other.m_downAngle;
    m_upAngle = other.m_upAngle;
    m_noShortLineaRing = other.m_noShortLineaRing;
    m_noShortLineSegment = other.m_noShortLineSegment;
    m_ringStartPtReserve = other.m_ringStartPtReserve;
    m_sourceScale = other.m_sourceScale;
    m_destinationScale = other.m_destinationScale;
    m_sov = other.m_sov;
}

} // namespace CartoKernel
} // namespace Vel
