/*
 * Represents an area as one exterior ring and a list of holes, each held by an owning pointer.
 * Rings come in through adoptOrClone, which settles ownership, and leave by being destroyed or
 * released to the caller. Area, winding and containment are worked out from the rings' own
 * answers. Either the exterior ring or a hole may be null, so code that uses one must check it
 * first.
 */
#include <Geometries/Polygon.h>

#include <Geometries/GeometryFactory.h>

#include "RingAlgorithms.h"

namespace Vel {
namespace Geometries {

namespace {

// With takeOver the polygon becomes the owner of the ring itself, and the caller must not delete
// it; otherwise it owns a clone and the caller keeps the original. Null stays null in both cases.
std::unique_ptr<LinearRing, GeometryDestroyer> adoptOrClone(LinearRing* ring, bool takeOver)
{
    if (!ring || takeOver)
        return std::unique_ptr<LinearRing, GeometryDestroyer>(ring);
    return std::unique_ptr<LinearRing, GeometryDestroyer>(ring->clone());
}

} // namespace

// Starts with a ring from the factory, whereas clear() leaves the exterior ring null.
Polygon::Polygon() : m_exteriorRing(GeometryFactory::createLinearRing())
{
}

// One takeOver flag covers the exterior ring and all the holes, so they cannot be mixed in a
// single call.
Polygon::Polygon(LinearRing* exterior, const GeoVectorT<LinearRing*>& holes, bool takeOver)
    : m_exteriorRing(adoptOrClone(exterior, takeOver))
{
    m_holes.reserve(holes.size());
    for (LinearRing* hole : holes)
        m_holes.push_back(adoptOrClone(hole, takeOver));
}

Polygon::Polygon(LinearRing* exterior, bool takeOver)
    : m_exteriorRing(adoptOrClone(exterior, takeOver))
{
}

Polygon::Polygon(const Polygon& other)
    : Geometry(other), m_exteriorRing(other.m_exteriorRing ? other.m_exteriorRing->clone() : nullptr)
{
    m_holes.reserve(other.m_holes.size());
    for (const RingOwner& hole : other.m_holes) {
        // Null holes are skipped, so hole indexes can differ in the copy: A, null, B becomes A, B.
        if (hole)
            m_holes.emplace_back(hole->clone());
    }
}

Polygon::~Polygon() = default;

Envelope Polygon::getEnvelope() const
{
    if (!m_exteriorRing)
        return Envelope();
    return m_exteriorRing->getEnvelope();
}

Envelope* Polygon::getPreparedEnvelope()
{
    return m_preparedEnvelope.prepare(*this);
}

Polygon* Polygon::clone() const
{
    return new Polygon(*this);
}

// With deleteRings false the pointers are let go without being returned, so the caller must
// already have them or the rings are lost.
void Polygon::clear(bool deleteRings)
{
    if (!deleteRings) {
        // The caller keeps the rings.
        m_exteriorRing.release();
        for (RingOwner& hole : m_holes)
            hole.release();
    }
    // After a release these lines only tidy up null owners; otherwise they destroy the rings.
    m_exteriorRing.reset();
    m_holes.clear();
}

void Polygon::setExteriorRing(LinearRing* ring, bool takeOver)
{
    // Deleting the current ring first would leave a ring given back to us
    // dangling: the polygon already holds it, so it simply keeps it.
    if (ring && ring == m_exteriorRing.get())
        return;
    // The assignment destroys the previous ring, so pointers to it become invalid. A null ring
    // leaves the polygon without an exterior.
    m_exteriorRing = adoptOrClone(ring, takeOver);
}

void Polygon::addInteriorRing(LinearRing* ring, bool takeOver)
{
    // A null ring is stored too and takes up an index.
    m_holes.push_back(adoptOrClone(ring, takeOver));
}

void Polygon::removeInteriorRing(std::uint64_t index, bool deleteRing)
{
    if (index >= m_holes.size())
        return;
    // Must come before the erase, which would otherwise destroy the ring along with its slot.
    if (!deleteRing)
        m_holes[index].release();
    m_holes.erase(m_holes.begin() + static_cast<std::ptrdiff_t>(index));
}

bool Polygon::isEmpty() const
{
    return !m_exteriorRing || m_exteriorRing->isEmpty();
}

double Polygon::getAera() const
{
    if (!m_exteriorRing)
        return 0.0;
    double holes = 0.0;
    for (const RingOwner& hole : m_holes) {
        if (hole)
            holes += hole->getAera();
    }
    // Ring areas are unsigned, so winding does not matter: an exterior of 100 with holes of 4 and
    // 6 gives 90. Overlapping holes are each subtracted in full.
    return m_exteriorRing->getAera() - holes;
}

bool Polygon::isClockwise() const
{
    // Plain negation, so a polygon with no exterior ring reports clockwise.
    return !isCounterclockwise();
}

bool Polygon::isCounterclockwise() const
{
    return m_exteriorRing && m_exteriorRing->isCounterclockwise();
}

bool Polygon::isConvex() const
{
    if (!m_exteriorRing)
        return false;
    // Holes play no part; the winding is passed along with the points for the convexity test.
    return detail::ringIsConvex(m_exteriorRing->getPoints(), m_exteriorRing->isCounterclockwise());
}

bool Polygon::isCloseToRectangle(double toleranceDegrees) const
{
    // A single hole slot, even a null one, is enough to rule out a rectangle.
    if (!m_holes.empty() || !m_exteriorRing)
        return false;
    return m_exteriorRing->isCloseToRectangle(toleranceDegrees);
}

// True for a vertex of any ring, so a hole's vertex counts although it borders the cut-out area.
bool Polygon::containNode(const Point& p) const
{
    for (const RingOwner& hole : m_holes) {
        if (hole && hole->containNode(p))
            return true;
    }
    return m_exteriorRing && m_exteriorRing->containNode(p);
}

bool Polygon::containPoint(const Point& p) const
{
    // Testing the exterior first avoids looking at the holes for points that lie outside.
    if (!m_exteriorRing || !m_exteriorRing->containPoint(p))
        return false;
    for (const RingOwner& hole : m_holes) {
        if (hole && hole->containPoint(p))
            return false;
    }
    return true;
}

bool Polygon::containPointOnlyIn(const Point& p, double angleTolerance) const
{
    if (!m_exteriorRing || !m_exteriorRing->containPointOnlyIn(p, angleTolerance))
        return false;
    // Holes are tested without the tolerance.
    for (const RingOwner& hole : m_holes) {
        if (hole && hole->containPoint(p))
            return false;
    }
    return true;
}

} // namespace Geometries
} // namespace Vel
