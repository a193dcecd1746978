#pragma once

// Two segment pairs that a polygon mosaic gives at nearly every vertex,
// answered without the general segment intersection
// (LineSegment::IntersectionWithInformation2) and with its very answer:
// twins (one segment between the other's two vertices, as on a boundary two
// faces share) and pairs that meet at a shared end point.

#include <Geometries/Point.h>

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

} // namespace PairShortcuts
} // namespace Algorithm
} // namespace Vel
