/*
 * Represents an area with height as an owned exterior ring and a list of owned holes. Rings enter
 * through adoptOrClone, and the queries combine what the individual rings report. A null exterior
 * or hole is allowed, and the methods check for it before use. Removing a hole always destroys it
 * here; only clear() can release rings to the caller.
 */
#include <Geometries/PolygonZ.h>

#include <Geometries/GeometryFactory.h>

#include "RingAlgorithms.h"

namespace Vel {
namespace Geometries {

namespace {

// Decides who owns the ring: with takeOver the polygon keeps the very object passed in, otherwise
// a clone. The null test comes first because clone() cannot be called on a null ring.
std::unique_ptr<LinearRingZ, GeometryDestroyer> adoptOrClone(LinearRingZ* ring, bool takeOver)
{
    if (!ring || takeOver)
        return std::unique_ptr<LinearRingZ, GeometryDestroyer>(ring);
    return std::unique_ptr<LinearRingZ, GeometryDestroyer>(ring->clone());
}

} // namespace

// The exterior ring exists from the start here, but clear() or setting a null ring can remove it
// later.
PolygonZ::PolygonZ() : m_exteriorRing(GeometryFactory::createLinearRingZ())
{
}

// The flag applies to every ring passed, so with takeOver the caller gives up the exterior and all
// the holes together.
PolygonZ::PolygonZ(LinearRingZ* exterior, const GeoVectorT<LinearRingZ*>& holes, bool takeOver)
    : m_exteriorRing(adoptOrClone(exterior, takeOver))
{
    m_holes.reserve(holes.size());
    for (LinearRingZ* hole : holes)
        m_holes.push_back(adoptOrClone(hole, takeOver));
}

PolygonZ::PolygonZ(LinearRingZ* exterior, bool takeOver)
    : m_exteriorRing(adoptOrClone(exterior, takeOver))
{
}

// Makes a deep copy: the rings are cloned, so the two polygons never share one. Null holes are
// left out, which can move later holes to lower indexes.
PolygonZ::PolygonZ(const PolygonZ& other)
    : Geometry(other), m_exteriorRing(other.m_exteriorRing ? other.m_exteriorRing->clone() : nullptr)
{
    m_holes.reserve(other.m_holes.size());
    for (const RingOwner& hole : other.m_holes) {
        if (hole)
            m_holes.emplace_back(hole->clone());
    }
}

PolygonZ::~PolygonZ() = default;

Envelope PolygonZ::getEnvelope() const
{
    if (!m_exteriorRing)
        return Envelope();
    return m_exteriorRing->getEnvelope();
}

Envelope* PolygonZ::getPreparedEnvelope()
{
    return m_preparedEnvelope.prepare(*this);
}

PolygonZ* PolygonZ::clone() const
{
    return new PolygonZ(*this);
}

// Passing false is for callers that already hold pointers to the rings, as the released ones are
// not returned.
void PolygonZ::clear(bool deleteRings)
{
    if (!deleteRings) {
        // The caller keeps the rings.
        m_exteriorRing.release();
        for (RingOwner& hole : m_holes)
            hole.release();
    }
    // Does nothing to rings already released above; with deleteRings true, this is where they are
    // destroyed.
    m_exteriorRing.reset();
    m_holes.clear();
}

void PolygonZ::setExteriorRing(LinearRingZ* ring, bool takeOver)
{
    // The polygon already holds this ring: keep it rather than delete it first.
    if (ring && ring == m_exteriorRing.get())
        return;
    // Replaces and destroys the old ring, so a pointer obtained from it earlier must not be used
    // afterwards.
    m_exteriorRing = adoptOrClone(ring, takeOver);
}

void PolygonZ::addInteriorRing(LinearRingZ* ring, bool takeOver)
{
    m_holes.push_back(adoptOrClone(ring, takeOver));
}

void PolygonZ::removeInteriorRing(std::uint64_t index)
{
    if (index >= m_holes.size())
        return;
    // Erasing destroys the ring and moves later holes down by one: after removing index 0, the
    // former hole 1 is hole 0. An index past the end is ignored.
    m_holes.erase(m_holes.begin() + static_cast<std::ptrdiff_t>(index));
}

bool PolygonZ::isEmpty() const
{
    return !m_exteriorRing || m_exteriorRing->isEmpty();
}

double PolygonZ::getAera() const
{
    if (!m_exteriorRing)
        return 0.0;
    double holes = 0.0;
    for (const RingOwner& hole : m_holes) {
        if (hole)
            holes += hole->getAera();
    }
    // Subtracts unsigned areas, so an exterior of 50 and a hole of 8 give 42 whichever way either
    // ring runs.
    return m_exteriorRing->getAera() - holes;
}

bool PolygonZ::isClockwise() const
{
    // Also true when there is no exterior ring, since isCounterclockwise() is then false.
    return !isCounterclockwise();
}

bool PolygonZ::isCounterclockwise() const
{
    return m_exteriorRing && m_exteriorRing->isCounterclockwise();
}

bool PolygonZ::isConvex() const
{
    if (!m_exteriorRing)
        return false;
    // Judges the exterior ring alone, so holes do not affect the answer.
    return detail::ringIsConvex(m_exteriorRing->getPoints(), m_exteriorRing->isCounterclockwise());
}

bool PolygonZ::isCloseToRectangle(double toleranceDegrees) const
{
    // Any entry in the hole list, null or not, makes the answer false.
    if (!m_holes.empty() || !m_exteriorRing)
        return false;
    return m_exteriorRing->isCloseToRectangle(toleranceDegrees);
}

// Matches vertices of the holes as well as those of the exterior ring.
bool PolygonZ::containNode(const PointZ& p) const
{
    for (const RingOwner& hole : m_holes) {
        if (hole && hole->containNode(p))
            return true;
    }
    return m_exteriorRing && m_exteriorRing->containNode(p);
}

// The holes are tested before the exterior, so a point in a hole is rejected without the outer
// test. With no exterior ring the answer is false.
bool PolygonZ::containPoint(const PointZ& p) const
{
    for (const RingOwner& hole : m_holes) {
        if (hole && hole->containPoint(p))
            return false;
    }
    return m_exteriorRing && m_exteriorRing->containPoint(p);
}

} // namespace Geometries
} // namespace Vel
