#pragma once

// Two segment pairs that a polygon mosaic gives at nearly every vertex,
// answered without the general segment intersection
// (LineSegment::IntersectionWithInformation2) and with its very answer:
// twins (one segment between the other's two vertices, as on a boundary two
// faces share) and pairs that meet at a shared end point. Beside them, the
// pairs too far apart for the pair test to find anything.

#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace Algorithm {
namespace PairShortcuts {

// Whether segment b (bs, be) runs between a's two vertices (as, ae), in
// either direction. The segment intersection in its frame at a's start
// (scaled by scale) then finds the pair collinear and overlapping whatever
// the tolerance: b's coordinates there are a's own or 0, so its determinants
// come out exactly 0 while the scaled differences stay far from overflowing
// (a not-a-number fails the bound too).
inline bool twins(const Geometries::Point& as, const Geometries::Point& ae, const Geometries::Point& bs,
                  const Geometries::Point& be, double scale)
{
    if (!((as == be && ae == bs) || (as == bs && ae == be)))
        return false;
    const double bound = 1e150;
    return std::fabs((ae.getX() - as.getX()) * scale) < bound && std::fabs((ae.getY() - as.getY()) * scale) < bound;
}

// The pair in the segment intersection's frame: moved to a's start and
// scaled, with the differences and the determinant it forms (a runs from
// the frame's origin).
struct Frame {
    Frame(const Geometries::Point& as, const Geometries::Point& ae, const Geometries::Point& bs,
          const Geometries::Point& be, double scale)
        : ox(as.getX()), oy(as.getY()), aex((ae.getX() - ox) * scale), aey((ae.getY() - oy) * scale),
          bsx((bs.getX() - ox) * scale), bsy((bs.getY() - oy) * scale), bex((be.getX() - ox) * scale),
          bey((be.getY() - oy) * scale), dxa(aex - 0.0), dya(aey - 0.0), dxb(bex - bsx), dyb(bey - bsy),
          denom(dyb * dxa - dxb * dya)
    {
    }
    double ox, oy, aex, aey, bsx, bsy, bex, bey;
    double dxa, dya, dxb, dyb;
    double denom;
};

// Whether two directions (dx0, dy0) and (dx1, dy1) lie more than a right
// angle apart: at a vertex they meet, a line turns back there.
inline bool turnBack(double dx0, double dy0, double dx1, double dy1)
{
    return dx0 * dx1 + dy0 * dy1 < 0.0;
}

// turnBack of the directions of segments a (as, ae) and b (bs, be).
inline bool turnBack(const Geometries::Point& as, const Geometries::Point& ae, const Geometries::Point& bs,
                     const Geometries::Point& be)
{
    return turnBack(ae.getX() - as.getX(), ae.getY() - as.getY(), be.getX() - bs.getX(), be.getY() - bs.getY());
}

inline bool sharesEnd(const Geometries::Point& as, const Geometries::Point& ae, const Geometries::Point& bs,
                      const Geometries::Point& be)
{
    return as == bs || as == be || ae == bs || ae == be;
}

// For a pair sharing an end point that the segment intersection in its
// frame at a's start (scaled by scale, mapped back by backScale) finds not
// parallel: true, with the point it gives (meetingX, meetingY), at an end
// point of both. The
// arithmetic is the intersection's own: the same translation and scale, the
// same determinant, the same end point comparisons in the frame and the
// same mapping back. False for every other pair, which needs the general
// test.
inline bool sharedEnd(const Geometries::Point& as, const Geometries::Point& ae, const Geometries::Point& bs,
                      const Geometries::Point& be, double scale, double backScale, double& meetingX, double& meetingY)
{
    if (!sharesEnd(as, ae, bs, be))
        return false;
    const Frame f(as, ae, bs, be, scale);
    if (f.denom == 0.0)
        return false;
    if ((0.0 == f.bsx && 0.0 == f.bsy) || (0.0 == f.bex && 0.0 == f.bey)) {
        meetingX = 0.0 * backScale + f.ox;
        meetingY = 0.0 * backScale + f.oy;
        return true;
    }
    if ((f.aex == f.bsx && f.aey == f.bsy) || (f.aex == f.bex && f.aey == f.bey)) {
        meetingX = f.aex * backScale + f.ox;
        meetingY = f.aey * backScale + f.oy;
        return true;
    }
    return false;
}

// For a pair sharing an end point that the segment intersection in its
// frame at a's start (scaled by scale) finds collinear: parallel, with both
// parameter numerators 0 (as a segment meets its neighbour along one edge of
// a grid or a straight boundary). The intersection then reports a collinear
// overlap whatever the tolerance: in the frame the shared point is the same
// point of both segments, so their envelopes meet. The arithmetic is the
// intersection's own; a coordinate that is not a number, or a frame that
// overflows, fails a comparison with 0 and leaves the pair to the general
// test.
inline bool collinearAtSharedEnd(const Geometries::Point& as, const Geometries::Point& ae,
                                 const Geometries::Point& bs, const Geometries::Point& be, double scale)
{
    if (!sharesEnd(as, ae, bs, be))
        return false;
    const Frame f(as, ae, bs, be, scale);
    if (!(f.denom == 0.0))
        return false;
    const double r = 0.0 - f.bsx;
    const double s = 0.0 - f.bsy;
    const double numA = s * f.dxb - r * f.dyb;
    const double numB = s * f.dxa - r * f.dya;
    return numA == 0.0 && numB == 0.0;
}

// The points at which the run splits both segments of a collinear overlap,
// as LineSegment::CollinearIntersectPoints gives them from the segments'
// boxes (any type with minX, minY, maxX and maxY), for a pair sharing an end
// point: into points, in order; returns how many (1 or 2).
template <class Box>
inline int collinearSharedEndPoints(const Geometries::Point& as, const Geometries::Point& ae,
                                    const Geometries::Point& bs, const Geometries::Point& be, const Box& boxA,
                                    const Box& boxB, const Geometries::Point* points[2])
{
    auto contains = [](const Box& outer, const Box& inner) {
        return inner.minX >= outer.minX && inner.minY >= outer.minY && outer.maxX >= inner.maxX &&
               outer.maxY >= inner.maxY;
    };
    const bool equal =
        boxA.minX == boxB.minX && boxA.minY == boxB.minY && boxA.maxX == boxB.maxX && boxA.maxY == boxB.maxY;
    if (equal || (!contains(boxA, boxB) && contains(boxB, boxA))) {
        points[0] = &as;
        points[1] = &ae;
        return 2;
    }
    if (contains(boxA, boxB)) {
        points[0] = &bs;
        points[1] = &be;
        return 2;
    }
    points[0] = as == bs || as == be ? &as : &ae;
    return 1;
}

namespace Detail {

inline double largerMagnitude(double largest, const Geometries::Point& p)
{
    const double x = std::fabs(p.getX());
    const double y = std::fabs(p.getY());
    return std::max(largest, std::max(x, y));
}

} // namespace Detail

// The ends of a segment as apart reads them: pointers to its vertices, or
// copies of their coordinates (for a record read by many pairs, which then
// reads nothing else).
struct EndPointers {
    EndPointers(const Geometries::Point& start, const Geometries::Point& end) : s(&start), e(&end) {}
    double sx() const { return s->getX(); }
    double sy() const { return s->getY(); }
    double ex() const { return e->getX(); }
    double ey() const { return e->getY(); }
    const Geometries::Point* s;
    const Geometries::Point* e;
};

struct EndCopies {
    EndCopies(const Geometries::Point& start, const Geometries::Point& end)
        : x0(start.getX()), y0(start.getY()), x1(end.getX()), y1(end.getY())
    {
    }
    double sx() const { return x0; }
    double sy() const { return y0; }
    double ex() const { return x1; }
    double ey() const { return y1; }
    double x0, y0, x1, y1;
};

// What apart reads of one segment, worked out once for all the pairs it
// takes part in: its ends, its differences, their squares' sum, the sum of
// their magnitudes and the largest coordinate magnitude of its ends (at
// least 1; a coordinate that is not a number counts as std::max leaves it).
template <class Ends>
struct ApartSegmentOf : Ends {
    ApartSegmentOf(const Geometries::Point& start, const Geometries::Point& end)
        : Ends(start, end), dx(end.getX() - start.getX()), dy(end.getY() - start.getY()),
          lengthSquared(dx * dx + dy * dy), length(std::fabs(dx) + std::fabs(dy)),
          largest(Detail::largerMagnitude(Detail::largerMagnitude(1.0, start), end))
    {
    }
    double dx, dy;
    double lengthSquared;
    double length;
    double largest;
};

typedef ApartSegmentOf<EndPointers> ApartSegment;
typedef ApartSegmentOf<EndCopies> CopiedApartSegment;

namespace Detail {

// Whether (px, py) and (qx, qy) lie strictly on one side of the line of
// segment, each farther from it than reach. False for a segment of length 0.
template <class Segment>
inline bool oneSideBeyond(const Segment& segment, double px, double py, double qx, double qy, double reach)
{
    if (!(segment.lengthSquared > 0.0))
        return false;
    const double cp = (py - segment.sy()) * segment.dx - (px - segment.sx()) * segment.dy;
    const double cq = (qy - segment.sy()) * segment.dx - (qx - segment.sx()) * segment.dy;
    if (!((cp > 0.0 && cq > 0.0) || (cp < 0.0 && cq < 0.0)))
        return false;
    const double bound = reach * reach * segment.lengthSquared;
    return cp * cp > bound && cq * cq > bound;
}

} // namespace Detail

// Whether the pair test of two segments (near-miss tolerance `tolerance`,
// end-point snapping of the parameters within `epsilon`) can find nothing
// because one segment lies wholly on one side of the other's line, farther
// from it than four tolerances, than the snapping can reach and than the
// rounding of the coordinates. Every hit of the test needs them closer: a
// crossing or a touch (a point of both, or a crossing of the lines within
// `epsilon` of both segments' parameter ranges), a crossing of the copies
// extended by the tolerance (a point of one line within the tolerance of
// the other segment), a near miss (an end point within the tolerance of the
// other segment's line with its foot in that segment's box: at most two and
// a half tolerances from the segment), a collinear pair. Long thin segments
// whose boxes overlap while the segments stay apart (a fan of lines from
// points along one side to points close together far away) are answered
// here without the general test. Segments sharing an end point are never
// apart. False when a coordinate, the tolerance or epsilon is not finite.
// The test is made once for the tolerance and epsilon, and then asked of
// many pairs.
class ApartTest {
public:
    ApartTest(double tolerance, double epsilon)
        : m_finite(std::isfinite(tolerance) && std::isfinite(epsilon)), m_fourTolerances(4.0 * std::fabs(tolerance)),
          m_twoEpsilons(2.0 * std::fabs(epsilon))
    {
    }

    // Inlined into the pair loops, which ask it of nearly every pair.
    template <class Segment>
    __attribute__((always_inline)) bool operator()(const Segment& a, const Segment& b) const
    {
        if ((a.sx() == b.sx() && a.sy() == b.sy()) || (a.sx() == b.ex() && a.sy() == b.ey()) ||
            (a.ex() == b.sx() && a.ey() == b.sy()) || (a.ex() == b.ex() && a.ey() == b.ey()))
            return false;
        const double largest = std::max(a.largest, b.largest);
        if (!std::isfinite(largest) || !m_finite)
            return false;
        const double lengths = a.length + std::fabs(b.dx) + std::fabs(b.dy);
        const double reach = m_fourTolerances + m_twoEpsilons * (lengths + m_fourTolerances) + 1e-9 * largest;
        return Detail::oneSideBeyond(a, b.sx(), b.sy(), b.ex(), b.ey(), reach) ||
               Detail::oneSideBeyond(b, a.sx(), a.sy(), a.ex(), a.ey(), reach);
    }

private:
    bool m_finite;
    double m_fourTolerances;
    double m_twoEpsilons;
};

// ApartTest for one pair.
inline bool apart(const Geometries::Point& as, const Geometries::Point& ae, const Geometries::Point& bs,
                  const Geometries::Point& be, double tolerance, double epsilon)
{
    return ApartTest(tolerance, epsilon)(ApartSegment(as, ae), ApartSegment(bs, be));
}

} // namespace PairShortcuts
} // namespace Algorithm
} // namespace Vel
