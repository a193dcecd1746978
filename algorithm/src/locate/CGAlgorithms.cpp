/*
 * Point location, orientation and bearing tests on plain coordinates. locatePointInRing sends a
 * ray from the point toward larger x and decides by the parity of the edges it meets, leaving
 * early once the point proves to lie on the outline. isPointInRing folds interior and boundary
 * into one answer. Side tests come down to the sign of a 2x2 determinant. isOnLine goes through
 * Intersection, whose point-on-segment test calls back to orientationIndex here.
 */
#include <Algorithm/locate/CGAlgorithms.h>

#include <Algorithm/locate/Intersection.h>
#include <Geometries/LineSegment.h>
#include <Mathematics/MathT.h>
#include <Mathematics/Matrix2T.h>

namespace Vel {
namespace Algorithm {

using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;
using Mathematics::MathT;
using Mathematics::Matrix2T;

int32_t CGAlgorithms::locatePointInRing(const Point& p, const LinearRing* ring)
{
    if (!ring)
        return -1;
    const uint64_t count = ring->getPointsCount();
    if (count < 2)
        return LOCATION_EXTERIOR;

    const double px = p.getX();
    const double py = p.getY();
    uint64_t crossings = 0;
    for (uint64_t i = 1; i < count; ++i) {
        const Point& p1 = ring->getPoint(i - 1);
        const Point& p2 = ring->getPoint(i);
        // The ray runs right, so a segment with both ends left of the point cannot meet it.
        if (p1.getX() < px && p2.getX() < px)
            continue;
        // A segment that rises to end on the point is passed over by the crossing rule below, so
        // the vertex is caught here as the start of the next segment.
        if (p1.getX() == px && p1.getY() == py)
            return LOCATION_BOUNDARY;
        // A level segment on the ray's line either holds the point or adds no crossing; its
        // neighbours do the counting.
        if (p1.getY() == py && p2.getY() == py) {
            const double minX = p1.getX() < p2.getX() ? p1.getX() : p2.getX();
            const double maxX = p1.getX() < p2.getX() ? p2.getX() : p1.getX();
            if (px >= minX && px <= maxX)
                return LOCATION_BOUNDARY;
            continue;
        }
        // Each segment owns its lower end and not its upper one, so a ray
        // through a vertex is counted once.
        if ((p1.getY() > py && p2.getY() <= py) || (p2.getY() > py && p1.getY() <= py)) {
            // The sign of the determinant times the direction of the segment
            // is the side on which the segment meets the ray's line; exact,
            // so points next to an edge are never miscounted by rounding.
            const Matrix2T<double> relative(p1.getX() - px, p1.getY() - py, p2.getX() - px, p2.getY() - py);
            // For the point (1,2) and the edge (4,0) to (4,4) the rows are (3,-2) and (3,2), the
            // determinant is 12, and the edge lies to the right.
            int side = static_cast<int>(relative.signOfDeterminant());
            if (side == 0)
                return LOCATION_BOUNDARY;
            // A falling edge gives the opposite sign for the same side: (4,4) to (4,0) yields -12,
            // turned back to a positive side here.
            if (p2.getY() < p1.getY())
                side = -side;
            if (side > 0)
                ++crossings;
        }
    }
    return (crossings & 1u) ? LOCATION_INTERIOR : LOCATION_EXTERIOR;
}

bool CGAlgorithms::isPointInRing(const Point& p, const LinearRing* ring)
{
    return locatePointInRing(p, ring) != LOCATION_EXTERIOR;
}

int CGAlgorithms::orientationIndex(const Point& p1, const Point& p2, const Point& q)
{
    // Rows are p1 to p2 and p2 to q. For (0,0), (1,0), (1,1) the determinant is 1, so a left turn
    // is positive, a right turn negative and collinear points give 0.
    const Matrix2T<double> rows(p2.getX() - p1.getX(), p2.getY() - p1.getY(), q.getX() - p2.getX(),
        q.getY() - p2.getY());
    return static_cast<int>(rows.signOfDeterminant());
}

int CGAlgorithms::computeOrientation(const Point& p1, const Point& p2, const Point& q)
{
    return orientationIndex(p1, p2, q);
}

bool CGAlgorithms::isOnLine(const Point& p, const LineString* line)
{
    if (!line)
        return false;
    for (uint64_t i = 1; i < line->getPointsCount(); ++i) {
        if (Intersection::isIntersect(Geometries::LineSegment(line->getPoint(i - 1), line->getPoint(i)), &p))
            return true;
    }
    return false;
}

double CGAlgorithms::Azimuth(const Point& p1, const Point& p2)
{
    if (p1 == p2)
        return 0.0;
    const double dx = p2.getX() - p1.getX();
    const double dy = p2.getY() - p1.getY();
    // A vertical direction has no slope to divide by: up is 0, down is 180.
    if (dx == 0.0)
        return dy > 0.0 ? 0.0 : 180.0;
    const double sign = static_cast<double>(MathT<double>::Sgn(dx));
    // Degrees clockwise from the positive y axis. For dx = 1, dy = 1 this is 180 - 90 - 45 = 45;
    // for dx = -1, dy = 1 it is 180 + 90 + 45 = 315.
    return 180.0 - 90.0 * sign - MathT<double>::Radian2Degree(MathT<double>::ArcTan(dy / dx));
}

}  // namespace Algorithm
}  // namespace Vel
