// Yes-or-no and classification questions about points, segments, beelines,
// vertex lists, rectangles, circles, ellipses, rings and polygons. Every side
// and collinearity test goes through PointsCross.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include "EdgeTests.h"

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace Vel {
namespace SpatialCalc {

namespace {

// Classifies points and tests whether lines meet, on top of the signed value of PointsCross. The
// yes-or-no forms on vertex lists and line strings walk consecutive pairs and hand each to a
// segment form, so a list with fewer than two points has no segment and answers false. The PointIn
// functions on areas share one code: 1 strictly inside, 0 on the border, -1 outside. Pointers are
// checked by assert alone, so callers must pass non-null ones.
typedef GeoSpatialCaculation G;

using EdgeTests::boxesApart;

// P on one of the ring's edges, by the point-on-segment test.
bool onRingEdge(const Geometries::Point& p, const Geometries::LinearRing* ring)
{
    const G::PointVector& points = ring->getPoints();
    // Only consecutive stored vertices are paired; the pair from the last vertex back to the first
    // is not tested here.
    for (std::uint64_t i = 1; i < points.size(); ++i)
        if (G::IsPointOnLine(p, points[i - 1], points[i]))
            return true;
    return false;
}

} // namespace

bool GeoSpatialCaculation::IsPointOnLine(const Point& p, const Point& a, const Point& b)
{
    // The box test has no tolerance and keeps points of the line beyond A or B out. On the segment
    // (0,0)-(10,0), a point (5, 1e-12) is rejected here, however small its cross value.
    if (p.getX() < std::min(a.getX(), b.getX()) || p.getX() > std::max(a.getX(), b.getX())
        || p.getY() < std::min(a.getY(), b.getY()) || p.getY() > std::max(a.getY(), b.getY()))
        return false;
    return std::fabs(PointsCross(b, p, a)) < ConstValue::MINZERO;
}

bool GeoSpatialCaculation::IsPointOnLine(const Point& p, const PointVector& points)
{
    int segment = 0;
    return IsPointOnLine(p, points, segment);
}

bool GeoSpatialCaculation::IsPointOnLine(const Point& p, const LineString* line)
{
    assert(line != nullptr);
    int segment = 0;
    return IsPointOnLine(p, line->getPoints(), segment);
}

// On a hit, segment is the zero-based index of the first segment holding P. On a miss it ends as
// the number of segments: with four points, a hit on the last pair gives 2 and a miss gives 3.
// Read it only when the result is true.
bool GeoSpatialCaculation::IsPointOnLine(const Point& p, const PointVector& points, int& segment)
{
    segment = 0;
    if (points.size() < 2)
        return false;
    for (std::uint64_t i = 1; i < points.size(); ++i) {
        if (IsPointOnLine(p, points[i - 1], points[i]))
            return true;
        ++segment;
    }
    return false;
}

bool GeoSpatialCaculation::IsPointOnLine(const Point& p, const LineString* line, int& segment)
{
    assert(line != nullptr);
    return IsPointOnLine(p, line->getPoints(), segment);
}

bool GeoSpatialCaculation::IsPointsInOneLine(const Point& a, const Point& b, const Point& c)
{
    return std::fabs(PointsCross(a, b, c)) < ConstValue::MINZERO;
}

bool GeoSpatialCaculation::IsPointsEqual(const Point& a, const Point& b)
{
    // The tolerance applies to each axis on its own, so equality is not transitive: two points may
    // both equal a third and not each other.
    return std::fabs(a.getX() - b.getX()) < ConstValue::ZERO && std::fabs(a.getY() - b.getY()) < ConstValue::ZERO;
}

bool GeoSpatialCaculation::IsLinesParallel(const Point& a, const Point& b, const Point& c, const Point& d)
{
    // CD moved so that C falls on A: parallel when its end is on line AB.
    const Point moved(a.getX() + d.getX() - c.getX(), a.getY() + d.getY() - c.getY());
    return std::fabs(PointsCross(a, b, moved)) < ConstValue::MINZERO;
}

bool GeoSpatialCaculation::IsLinesIntersect(const Point& a, const Point& b, const Point& c, const Point& d)
{
    // This also settles collinear segments: for them both products below are zero, and only the
    // boxes tell (0,0)-(1,0) from (2,0)-(3,0).
    if (boxesApart(a, b, c, d))
        return false;
    // B changes place between the two calls, so a negative product means C and D lie on the same
    // side of AB. Zero passes, which makes a touching end count as meeting.
    if (PointsCross(c, b, a) * PointsCross(b, d, a) < 0)
        return false;
    // The same test with the roles exchanged: A and B against line CD.
    if (PointsCross(d, b, c) * PointsCross(a, d, c) < 0)
        return false;
    return true;
}

bool GeoSpatialCaculation::IsLinesIntersect(const Point& a, const Point& b, const PointVector& points)
{
    for (std::uint64_t i = 1; i < points.size(); ++i)
        if (EdgeTests::segmentMeetsEdge(a, b, points[i - 1], points[i]))
            return true;
    return false;
}

bool GeoSpatialCaculation::IsLinesIntersect(const Point& a, const Point& b, const LineString* line)
{
    assert(line != nullptr);
    return IsLinesIntersect(a, b, line->getPoints());
}

bool GeoSpatialCaculation::IsLinesIntersect(const LineString* first, const LineString* second)
{
    assert(first != nullptr && second != nullptr);
    // Without a common box no pair can meet, which spares the walk over all pairs of segments.
    if (!first->getEnvelope().intersect(second->getEnvelope()))
        return false;
    const PointVector& points = first->getPoints();
    for (std::uint64_t i = 1; i < points.size(); ++i)
        if (IsLinesIntersect(points[i - 1], points[i], second->getPoints()))
            return true;
    return false;
}

bool GeoSpatialCaculation::IsLinesIntersect_Ignore_TwoSides(const Point& a, const Point& b, const Point& c,
                                                            const Point& d)
{
    // Only a crossing in the interior of both segments is left. (0,0)-(4,4) and (0,4)-(4,0) pass;
    // (0,0)-(4,4) and (2,2)-(4,0) fail because C lies on AB. Shared ends and collinear overlaps
    // fail as well.
    return IsLinesIntersect(a, b, c, d) && !IsPointOnLine(c, a, b) && !IsPointOnLine(d, a, b)
        && !IsPointOnLine(b, c, d) && !IsPointOnLine(a, c, d);
}

bool GeoSpatialCaculation::IsLinesIntersect_Ignore_TwoSides(const Point& a, const Point& b, const PointVector& points)
{
    // Each edge is judged alone, so a list that passes over AB exactly at one of its own vertices
    // gives no hit there: both edges end on AB.
    for (std::uint64_t i = 1; i < points.size(); ++i)
        if (IsLinesIntersect_Ignore_TwoSides(a, b, points[i - 1], points[i]))
            return true;
    return false;
}

bool GeoSpatialCaculation::IsLinesIntersect_Ignore_TwoSides(const Point& a, const Point& b, const LineString* line)
{
    assert(line != nullptr);
    return IsLinesIntersect_Ignore_TwoSides(a, b, line->getPoints());
}

bool GeoSpatialCaculation::IsLinesIntersect_Ignore_TwoSides(const LineString* first, const LineString* second)
{
    assert(first != nullptr && second != nullptr);
    const PointVector& points = first->getPoints();
    for (std::uint64_t i = 1; i < points.size(); ++i)
        if (IsLinesIntersect_Ignore_TwoSides(points[i - 1], points[i], second->getPoints()))
            return true;
    return false;
}

bool GeoSpatialCaculation::IsLinesIntersect_Seg_Beeline(const Point& a, const Point& b, const Point& c,
                                                        const Point& d)
{
    // CD is the beeline and AB the segment: only the sides of A and B against line CD are
    // compared. An end lying on CD counts as meeting.
    return PointsCross(d, b, c) * PointsCross(a, d, c) >= 0;
}

bool GeoSpatialCaculation::IsLinesIntersect_Beeline_Beeline(const Point& a, const Point& b, const Point& c,
                                                            const Point& d)
{
    // Coincident lines share every point but would count as parallel below, so they are answered
    // first.
    if (std::fabs(PointsCross(a, b, c)) < ConstValue::MINZERO && std::fabs(PointsCross(a, b, d)) < ConstValue::MINZERO)
        return true;
    return !IsLinesParallel(a, b, c, d);
}

// Gives -1 or 1 for the two sides of AB, 0 on the segment, 2 on the line beyond B and 3 beyond A.
int GeoSpatialCaculation::PointInLine(const Point& p, const Point& a, const Point& b)
{
    const double c = PointsCross(b, p, a);
    if (c > ConstValue::MINZERO)
        return -1;
    if (c < -ConstValue::MINZERO)
        return 1;
    // P is between the ends when its offsets to A and B do not share a sign on either axis. For A
    // (0,0), B (4,0), P (6,0) the x product is 12, so P is beyond; it is nearer to B, which gives
    // 2.
    if ((a.getX() - p.getX()) * (b.getX() - p.getX()) <= 0 && (a.getY() - p.getY()) * (b.getY() - p.getY()) <= 0)
        return 0;
    return PtDist(p, a, false) > PtDist(p, b, false) ? 2 : 3;
}

int GeoSpatialCaculation::PointInRectangle(const Point& p, const Envelope& envelope)
{
    if (!envelope.contain(p))
        return -1;
    // A rectangle without width or height has no strict interior, so its points all give 0.
    if (!(p.getX() > envelope.getMinX()) || !(envelope.getMaxX() > p.getX()) || !(p.getY() > envelope.getMinY())
        || !(envelope.getMaxY() > p.getY()))
        return 0;
    return 1;
}

int GeoSpatialCaculation::PointInCircle(const Point& p, const Point& centre, double radius)
{
    const double d2 = PtDist(centre, p, false);
    const double r2 = radius * radius;
    // Exact comparison of squares, without a root or a tolerance: radius 5 around (0,0) and P
    // (3,4) give 25 on both sides, hence 0.
    if (d2 == r2)
        return 0;
    return r2 > d2 ? 1 : -1;
}

int GeoSpatialCaculation::PointInEllipse(const Point& p, const Point& centre, double a, double b)
{
    const double dx = p.getX() - centre.getX();
    const double dy = p.getY() - centre.getY();
    // The left side of the ellipse equation, 1 on the outline. With a 5 and b 3, (3,2) gives 0.36
    // + 0.44 = 0.80 and is inside.
    const double v = dx * dx / (a * a) + dy * dy / (b * b);
    if (v == 1)
        return 0;
    return v < 1 ? 1 : -1;
}

int GeoSpatialCaculation::PointInLinearRing(const Point& p, const LinearRing* ring)
{
    assert(ring != nullptr);
    if (!ring->getEnvelope().contain(p))
        return -1;
    if (ring->containNode(p))
        return 0;
    // A ring of one point has already given 0 above if P is that point.
    if (ring->getPointsCount() < 2)
        return -1;
    // Edges before the crossing rule: the rule counts some boundary points
    // inside, and every caller reads 1 as strictly inside.
    if (onRingEdge(p, ring))
        return 0;
    return ring->containPoint(p) ? 1 : -1;
}

int GeoSpatialCaculation::PointInPolygon(const Point& p, const Polygon* polygon)
{
    assert(polygon != nullptr && polygon->getExteriorRing() != nullptr);
    const int exterior = PointInLinearRing(p, polygon->getExteriorRing());
    if (exterior != 1)
        return exterior;
    int count = 0;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        const LinearRing* hole = polygon->getInteriorRing(i);
        if (!hole->getEnvelope().contain(p))
            continue;
        // The border of a hole belongs to the polygon's border, so it gives 0 and not outside.
        if (hole->containNode(p))
            return 0;
        if (onRingEdge(p, hole))
            return 0;
        if (hole->containPoint(p))
            ++count;
    }
    // Parity lets holes nest: a point in one hole is outside, a point in two nested holes is
    // inside again.
    return count % 2 == 1 ? -1 : 1;
}

} // namespace SpatialCalc
} // namespace Vel
