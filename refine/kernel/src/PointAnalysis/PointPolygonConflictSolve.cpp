// A point's symbol box moved off a polygon boundary.

#include <RefineKernel/PointAnalysis/PointPolygonConflictSolve.h>

#include <CartoKernel/line/LineStringDistance.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

using Geometries::Envelope;
using Geometries::Point;
using GeosBridge::GeometryAlgo;

PointPolygonConflictSolve* PointPolygonConflictSolve::create()
{
    return new PointPolygonConflictSolve();
}

void PointPolygonConflictSolve::destroy(PointPolygonConflictSolve*& object)
{
    delete object;
    object = nullptr;
}

PointPolygonConflictSolve::PointPolygonConflictSolve()
    : m_polygon(nullptr), m_point(nullptr), m_xEnvelope(0.0), m_yEnvelope(0.0)
{
}

// Returns true only when the point was really moved. False covers missing input, a box without
// conflict and a move that does not settle it; the point keeps its position in all of these.
bool PointPolygonConflictSolve::process()
{
    if (m_polygon == nullptr || m_point == nullptr)
        return false;
    Geometries::LinearRing* ring = m_polygon->getExteriorRing();
    if (ring == nullptr || ring->isEmpty())
        return false;
    if (!ring->isClosed())
        ring->appendPoint(ring->getStart());

    // The side is determined once, and the moved point must end up on that same side.
    const bool inside = GeometryAlgo::contains(m_polygon, m_point);
    if (!inConflict(*m_point, inside))
        return false;

    // On the ring the nearest point is the point itself and the direction
    // of the move is undefined: the strict search answers false there.
    Point nearest;
    if (!cacNearestPoint(*m_point, ring, nearest))
        return false;
    const double dx = m_point->getX() - nearest.getX();
    const double dy = m_point->getY() - nearest.getY();
    const double squared = dx * dx + dy * dy;
    // This is the squared half diagonal of the box: half sizes 3 and 4 give a radius of 5. No part
    // of the box reaches further from its centre, so a boundary more than 5 away is left alone.
    const double radiusSquared = m_xEnvelope * m_xEnvelope + m_yEnvelope * m_yEnvelope;
    if (squared > radiusSquared || !(squared > 0.0))
        return false;

    const double radius = std::sqrt(radiusSquared);
    const double length = std::sqrt(squared);
    // The point is pushed from the nearest boundary point through its old position until it is one
    // radius away. With the nearest point at (0,0), the point at (0,1) and radius 5, it lands at
    // (0,5).
    Point moved(nearest.getX() + radius * dx / length, nearest.getY() + radius * dy / length);
    // Moving away from one stretch of boundary can bring the box onto another, so both the side
    // and the conflict are tested again before the result is written.
    const bool settled = inside ? GeometryAlgo::contains(m_polygon, &moved) && !inConflict(moved, true)
                                : !GeometryAlgo::contains(m_polygon, &moved) && !inConflict(moved, false);
    if (!settled)
        return false;
    *m_point = moved;
    return true;
}

// Inside: the polygon does not hold the whole box; outside: the box meets
// the polygon.
bool PointPolygonConflictSolve::inConflict(const Point& point, bool inside) const
{
    const Envelope box(point.getX() - m_xEnvelope, point.getY() - m_yEnvelope, point.getX() + m_xEnvelope,
                       point.getY() + m_yEnvelope);
    return inside ? !GeometryAlgo::contains(m_polygon, box) : GeometryAlgo::intersects(m_polygon, box);
}

bool PointPolygonConflictSolve::cacNearestPoint(const Point& point, const Geometries::LineString* line,
                                                Point& nearest) const
{
    return CartoKernel::LineStringDistance::cacGeoNearestPoint(point, line, nearest, true);
}

} // namespace RefineKernel
} // namespace Vel
