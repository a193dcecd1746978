/*
 * Measures segments and intersects pairs of them, reporting the point and where it lies on each
 * segment. The intersection functions share one scheme: SegmentPair solves for the parameters ua
 * and ub, 0 at a segment's start and 1 at its end, and SnappedParameter pulls values near 0 or 1
 * onto the end. Parallel pairs are sorted out first, because the parameters are divided by denom.
 * A snap may be undone when the end lies too far from the other line. Given a distance tolerance,
 * IntersectionWithInformation retries a miss on lengthened copies and translates the locations
 * back.
 */
#include <Geometries/LineSegment.h>

#include <cmath>
#include <limits>

#include <Mathematics/MathT.h>

#include <Geometries/Vector.h>

namespace Vel {
namespace Geometries {

using Vel::Mathematics::MathT;

namespace {

using Location = LineSegment::IntersectionLocation;

// NaN is unequal even to itself, so callers must test the flag or the locations, not the point.
Point noPoint()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return Point(nan, nan);
}

LineSegment::IntersectionResult noIntersection()
{
    return LineSegment::IntersectionResult(false, noPoint());
}

LineSegment::IntersectionInfo noIntersectionInfo()
{
    return LineSegment::IntersectionInfo(
        LineSegment::LocationPair(LineSegment::NoIntersection, LineSegment::NoIntersection), noPoint());
}

LineSegment::IntersectionInfo info(Location onA, Location onB, const Point& p)
{
    return LineSegment::IntersectionInfo(LineSegment::LocationPair(onA, onB), p);
}

// NaN lies outside.
bool inUnitRange(double u)
{
    return u >= 0.0 && u <= 1.0;
}

bool isEndParameter(double u)
{
    return u == 0.0 || u == 1.0;
}

// The quantities both segments' parameters are formed from.
struct SegmentPair {
    // The end points are references into a and b, so both must outlive the pair. For a (0,0)-(4,0)
    // and b (1,-1)-(1,3), denom is 16 and both numerators are 4, so ua and ub are 0.25 and the
    // point is (1,0).
    SegmentPair(const LineSegment& a, const LineSegment& b)
        : as(a.getStart()), ae(a.getEnd()), bs(b.getStart()), be(b.getEnd())
    {
        dxa = ae.getX() - as.getX();
        dya = ae.getY() - as.getY();
        dxb = be.getX() - bs.getX();
        dyb = be.getY() - bs.getY();
        // Cross product of the directions: zero for parallel segments and for a segment without
        // length.
        denom = dyb * dxa - dxb * dya;
        const double r = as.getX() - bs.getX();
        const double s = as.getY() - bs.getY();
        numA = s * dxb - r * dyb;
        numB = s * dxa - r * dya;
    }

    // One reciprocal multiplied twice, so that exact comparisons with 0 and 1
    // see the same rounding for both parameters.
    void computeParameters(double& ua, double& ub) const
    {
        const double reciprocal = 1.0 / denom;
        ua = numA * reciprocal;
        ub = numB * reciprocal;
    }

    // Squared distance of a's snapped end point (ua 0 or 1) from b's line.
    double endDistanceA(double ua) const
    {
        // Cannot be zero once denom 0 is ruled out. For b (0,0)-(10,0) and an end of a at (3,2), c
        // is 20 and the result 20 / 100 * 20 = 4, the square of distance 2.
        const double length2 = dyb * dyb + dxb * dxb;
        const double c = ua == 0.0 ? numA
                                   : (ae.getY() - bs.getY()) * dxb - (ae.getX() - bs.getX()) * dyb;
        return c / length2 * c;
    }

    // Squared distance of b's snapped end point (ub 0 or 1) from a's line.
    double endDistanceB(double ub) const
    {
        const double length2 = dya * dya + dxa * dxa;
        const double c = ub == 0.0 ? numB
                                   : (as.getY() - be.getY()) * dxa - (as.getX() - be.getX()) * dya;
        return c / length2 * c;
    }

    // The intersection point: an end point when a parameter is exactly 0 or
    // 1 (b's first), else the point on a.
    Point pointAt(double ua, double ub) const
    {
        if (ub == 0.0)
            return bs;
        if (ub == 1.0)
            return be;
        if (ua == 0.0)
            return as;
        if (ua == 1.0)
            return ae;
        return Point(as.getX() + ua * dxa, as.getY() + ua * dya);
    }

    // The first end point of a that coincides exactly with an end of b.
    const Point* sharedEndPoint() const
    {
        if (as == bs || as == be)
            return &as;
        if (ae == bs || ae == be)
            return &ae;
        return nullptr;
    }

    const Point& as;
    const Point& ae;
    const Point& bs;
    const Point& be;
    double dxa, dya, dxb, dyb;
    double denom;
    double numA, numB;
};

// A parameter within tp of 0 or 1 snaps to it; the unsnapped value is kept.
struct SnappedParameter {
    // The comparison with tp is strict, so tp 0 turns snapping off. With tp 0.01, both 0.996 and
    // 1.004 become 1; if the snap is undone later, the kept value makes the first a hit and the
    // second a miss.
    SnappedParameter(double value, double tp) : u(value), unsnapped(value), exact(isEndParameter(value))
    {
        if (exact)
            return;
        if (tp > MathT<double>::Abs(u))
            u = 0.0;
        if (tp > MathT<double>::Abs(u - 1.0))
            u = 1.0;
    }

    bool snapped() const { return isEndParameter(u) && !exact; }

    double u;
    double unsnapped;
    bool exact;
};

LineSegment extendedSegment(const LineSegment& s, double distance)
{
    const Vector unit = Vector::Normalization(s.getEnd() - s.getStart());
    return LineSegment(s.getStart() - unit * distance, s.getEnd() + unit * distance);
}

// Touching counts as overlap. For segments on one line, overlapping boxes prove that the segments
// overlap.
bool collinearEnvelopesOverlap(const Envelope& ea, const Envelope& eb)
{
    return eb.getMinX() <= ea.getMaxX() && ea.getMinY() <= eb.getMaxY() && ea.getMinX() <= eb.getMaxX()
        && eb.getMinY() <= ea.getMaxY();
}

LineSegment::IntersectionInfo collinearInformation(const LineSegment& a, const LineSegment& b, double td,
    unsigned char mode)
{
    Envelope ea = a.getEnvelope();
    const Envelope eb = b.getEnvelope();
    if (collinearEnvelopesOverlap(ea, eb))
        return info(LineSegment::CollinearOverlap, LineSegment::CollinearOverlap, noPoint());
    // The gap is taken per axis between the boxes. With a gap of 1.5 along x and td 1, mode 3
    // reaches 2 and finds the pair near, while mode 1 reaches only 1.
    if (td > 0.0) {
        // Extending both segments doubles the reach.
        ea.expandBy(mode == 3 ? 2.0 * td : td);
        if (Envelope::Intersection(ea, eb))
            return info(LineSegment::CollinearNear, LineSegment::CollinearNear, noPoint());
    }
    return noIntersectionInfo();
}

// Both parameters lie in [0, 1]: locate the point on each segment, undoing a
// snap whose end point lies farther than td from the other segment's line.
LineSegment::IntersectionInfo locateWithinBoth(const SegmentPair& pair, SnappedParameter pa, SnappedParameter pb,
    double td, unsigned char mode)
{
    Location onA = isEndParameter(pa.u) ? LineSegment::AtEndPoint : LineSegment::InsideSegment;
    Location onB = isEndParameter(pb.u) ? LineSegment::AtEndPoint : LineSegment::InsideSegment;
    // With td 0 snaps stand unchecked unless bit 8 is set, as locateByExtension does for its
    // nested call.
    const bool checkSnaps = td > 0.0 || (mode & 8) != 0;
    bool restoreA = false;
    bool restoreB = false;
    // For a (0,0)-(1000,0), a vertical b crossing at x = 996, tp 0.01 and td 1, ua 0.996 snaps to
    // 1. The end is 4 away and 16 > 1, so 0.996 is restored.
    if (pa.snapped() && checkSnaps && pair.endDistanceA(pa.u) > td * td) {
        if (!inUnitRange(pa.unsnapped))
            return noIntersectionInfo();
        restoreA = true;
    }
    if (pb.snapped() && checkSnaps && pair.endDistanceB(pb.u) > td * td) {
        if (!inUnitRange(pb.unsnapped))
            return noIntersectionInfo();
        restoreB = true;
    }
    if (restoreA) {
        pa.u = pa.unsnapped;
        onA = LineSegment::InsideSegment;
    }
    if (restoreB) {
        pb.u = pb.unsnapped;
        onB = LineSegment::InsideSegment;
    }
    return info(onA, onB, pair.pointAt(pa.u, pb.u));
}

// Adjusts a location found on an extended copy to the original segment.
void relocate(Location& location, Point& point, double u, const Point& start, const Point& end)
{
    if (location == LineSegment::NoIntersection)
        return;
    // Here u belongs to the original segment. Outside [0, 1] the hit lies on the added stretch,
    // where even the tip of the copy is no end point.
    if (!inUnitRange(u)) {
        location = LineSegment::OutsideSegment;
    } else if (u == 0.0) {
        location = LineSegment::AtEndPoint;
        point = start;
    } else if (u == 1.0) {
        location = LineSegment::AtEndPoint;
        point = end;
    }
}

// A parameter lies outside [0, 1]: extend the segments by td and intersect
// the extended copies.
LineSegment::IntersectionInfo locateByExtension(const LineSegment& a, const LineSegment& b, double ua, double ub,
    double td, double tp, unsigned char mode)
{
    // Bit 1 extends a and bit 2 extends b. Mode 4 extends just one: b when ua is already in range,
    // otherwise a.
    unsigned char m = mode;
    if (mode == 4)
        m = inUnitRange(ua) ? 2 : 1;
    const LineSegment extendedA = (m & 1) ? extendedSegment(a, td) : a;
    const LineSegment extendedB = (m & 2) ? extendedSegment(b, td) : b;
    // Passing td 0 stops a second extension. For a (0,0)-(10,0), b (12,-5)-(12,5), td 3 and mode
    // 1, the copy of a reaches x = 13 and the hit is (12,0); ua is 1.2, so relocate reports
    // OutsideSegment for a.
    LineSegment::IntersectionInfo nested = LineSegment::IntersectionWithInformation(extendedA, extendedB, 0.0, tp, 8);
    relocate(nested.first.first, nested.second, ua, a.getStart(), a.getEnd());
    // Done after a, so b's end point wins when both parameters sit at an end, as in pointAt.
    relocate(nested.first.second, nested.second, ub, b.getStart(), b.getEnd());
    return nested;
}

} // namespace

double LineSegment::getLength() const
{
    const double dx = m_start.getX() - m_end.getX();
    const double dy = m_start.getY() - m_end.getY();
    return std::sqrt(dx * dx + dy * dy);
}

double LineSegment::getAngle() const
{
    return std::atan2(m_end.getY() - m_start.getY(), m_end.getX() - m_start.getX());
}

Envelope LineSegment::getEnvelope() const
{
    Envelope envelope;
    envelope.expandToInclude(m_start);
    envelope.expandToInclude(m_end);
    return envelope;
}

LineSegment::IntersectionResult LineSegment::Intersection(const LineSegment& a, const LineSegment& b, double tp)
{
    const SegmentPair pair(a, b);
    // Parallel, collinear and degenerate pairs first, so that collinear
    // segments sharing an end point report no intersection.
    if (pair.denom == 0.0)
        return noIntersection();
    if (const Point* shared = pair.sharedEndPoint())
        return IntersectionResult(true, *shared);

    double ua, ub;
    pair.computeParameters(ua, ub);
    SnappedParameter pa(ua, tp);
    SnappedParameter pb(ub, tp);
    if (!inUnitRange(pa.u) || !inUnitRange(pb.u))
        return noIntersection();
    // A snap survives only when the end point lies exactly on the other line.
    if (pa.snapped() && pair.endDistanceA(pa.u) > 0.0) {
        if (!inUnitRange(pa.unsnapped))
            return noIntersection();
        pa.u = pa.unsnapped;
    }
    if (pb.snapped() && pair.endDistanceB(pb.u) > 0.0) {
        if (!inUnitRange(pb.unsnapped))
            return noIntersection();
        pb.u = pb.unsnapped;
    }
    return IntersectionResult(true, pair.pointAt(pa.u, pb.u));
}

LineSegment::IntersectionInfo LineSegment::IntersectionWithInformation(const LineSegment& a, const LineSegment& b,
    double td, double tp, unsigned char mode)
{
    const SegmentPair pair(a, b);
    if (pair.denom == 0.0) {
        // Both numerators are needed, because a segment without length zeroes one of them wherever
        // it lies: a single point a off b's line has numB 0 but numA nonzero.
        if (pair.numA == 0.0 && pair.numB == 0.0)
            return collinearInformation(a, b, td, mode);
        return noIntersectionInfo();
    }
    if (const Point* shared = pair.sharedEndPoint())
        return info(AtEndPoint, AtEndPoint, *shared);

    double ua, ub;
    pair.computeParameters(ua, ub);
    const SnappedParameter pa(ua, tp);
    const SnappedParameter pb(ub, tp);
    if (inUnitRange(pa.u) && inUnitRange(pb.u))
        return locateWithinBoth(pair, pa, pb, td, mode);
    if (td == 0.0)
        return noIntersectionInfo();
    return locateByExtension(a, b, pa.u, pb.u, td, tp, mode);
}

// Solves in a frame with a's start at the origin. backScale must be 1 / scale: with a starting at
// x = 1000000, scale 10 and backScale 0.1, a hit at local x 30 returns as 1000003.
LineSegment::IntersectionInfo LineSegment::IntersectionWithInformation2(const LineSegment& a, const LineSegment& b,
    double td, double tp, unsigned char mode, double scale, double backScale)
{
    const Point origin(a.getStart().getX(), a.getStart().getY());
    auto toLocal = [&](const Point& p) {
        return Point((p.getX() - origin.getX()) * scale, (p.getY() - origin.getY()) * scale);
    };
    const LineSegment localA(Point(0.0, 0.0), toLocal(a.getEnd()));
    const LineSegment localB(toLocal(b.getStart()), toLocal(b.getEnd()));
    // td is a length and scales with the coordinates; tp compares parameters, which scaling leaves
    // alone.
    IntersectionInfo nested = IntersectionWithInformation(localA, localB, td * scale, tp, mode);
    // These results carry the NaN point, so there is nothing to map back.
    const Location onA = nested.first.first;
    if (onA == NoIntersection || onA == CollinearOverlap || onA == CollinearNear)
        return nested;
    const Point& p = nested.second;
    nested.second = Point(p.getX() * backScale + origin.getX(), p.getY() * backScale + origin.getY());
    return nested;
}

// Expects collinear segments that meet, each with its own envelope, and appends to points without
// clearing it.
void LineSegment::CollinearIntersectPoints(const LineSegment& a, const LineSegment& b, const Envelope& envelopeA,
    const Envelope& envelopeB, GeoVectorT<Point>& points)
{
    const Point& as = a.getStart();
    const Point& ae = a.getEnd();
    const Point& bs = b.getStart();
    const Point& be = b.getEnd();
    if (Envelope::Equal(envelopeA, envelopeB)) {
        points.push_back(as);
        points.push_back(ae);
    } else if (envelopeA.contain(envelopeB)) {
        // Tested before shared ends, because b can share an end with a and still lie within it,
        // which needs two points.
        points.push_back(bs);
        points.push_back(be);
    } else if (envelopeB.contain(envelopeA)) {
        points.push_back(as);
        points.push_back(ae);
    } else if (as == bs || as == be) {
        points.push_back(as);
    } else if (ae == bs || ae == be) {
        points.push_back(ae);
    } else {
        // Partial overlap leaves one end of each segment inside the other: a (0,0)-(6,6) and b
        // (4,4)-(9,9) give (4,4), then (6,6).
        if (envelopeA.contain(bs))
            points.push_back(bs);
        if (envelopeA.contain(be))
            points.push_back(be);
        if (envelopeB.contain(as))
            points.push_back(as);
        if (envelopeB.contain(ae))
            points.push_back(ae);
    }
}

} // namespace Geometries
} // namespace Vel
