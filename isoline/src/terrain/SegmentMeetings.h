#pragma once

// How a segment p-q meets the segments of a line, classified as the GEOS
// crosses predicate of two lines needs it: a point inside p-q (not p or q)
// that is inside the line (not an end of an open line) makes a crossing,
// unless the two share a stretch somewhere. Exact where every orientation
// is exactly zero or clearly not; a nearly zero one is left to GEOS.

#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace IsolineKernel {
namespace segment_meetings {

inline double orient(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c)
{
    return (b.getX() - a.getX()) * (c.getY() - a.getY()) - (b.getY() - a.getY()) * (c.getX() - a.getX());
}

inline bool onSegment(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& p)
{
    return std::min(a.getX(), b.getX()) <= p.getX() && p.getX() <= std::max(a.getX(), b.getX())
        && std::min(a.getY(), b.getY()) <= p.getY() && p.getY() <= std::max(a.getY(), b.getY());
}

struct Meetings {
    bool interior = false;
    bool overlap = false;
    bool unclear = false;
};

// An orientation that is not exactly zero but within rounding of it: the
// GEOS predicate, computed more exactly, may see the three points in line.
inline bool nearlyZero(double d, const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c)
{
    if (d == 0.0)
        return false;
    const double scale = (std::fabs(b.getX() - a.getX()) + std::fabs(b.getY() - a.getY()))
                       * (std::fabs(c.getX() - a.getX()) + std::fabs(c.getY() - a.getY()));
    return std::fabs(d) <= 1e-9 * scale;
}

// The meeting of p-q with the line's segment a-b; aIsEnd and bIsEnd tell
// whether a or b is an end of an open line (no inside point of it).
inline void classify(const Geometries::Point& p, const Geometries::Point& q, const Geometries::Point& a,
                     const Geometries::Point& b, bool aIsEnd, bool bIsEnd, Meetings& m)
{
    const double d1 = orient(a, b, p), d2 = orient(a, b, q), d3 = orient(p, q, a), d4 = orient(p, q, b);
    if (nearlyZero(d1, a, b, p) || nearlyZero(d2, a, b, q) || nearlyZero(d3, p, q, a) || nearlyZero(d4, p, q, b)) {
        m.unclear = true;
        return;
    }
    if (d1 == 0 && d2 == 0) {
        // In line: a shared stretch of positive length, or at most a shared end.
        const bool alongX = std::fabs(b.getX() - a.getX()) >= std::fabs(b.getY() - a.getY());
        const double a0 = alongX ? a.getX() : a.getY(), b0 = alongX ? b.getX() : b.getY();
        const double p0 = alongX ? p.getX() : p.getY(), q0 = alongX ? q.getX() : q.getY();
        if (std::min(std::max(a0, b0), std::max(p0, q0)) > std::max(std::min(a0, b0), std::min(p0, q0)))
            m.overlap = true;
        return;
    }
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) {
        m.interior = true;
        return;
    }
    // A touch at one point: an end of the segment is no inside point of it.
    if ((d1 == 0 && onSegment(a, b, p)) || (d2 == 0 && onSegment(a, b, q)))
        return;
    if (d3 == 0 && onSegment(p, q, a) && !aIsEnd)
        m.interior = true;
    if (d4 == 0 && onSegment(p, q, b) && !bIsEnd)
        m.interior = true;
}

// 1 or 0 when the meetings decide, -1 when GEOS has to.
inline int decide(const Meetings& m)
{
    if (m.unclear)
        return -1;
    return m.interior && !m.overlap ? 1 : 0;
}

} // namespace segment_meetings
} // namespace IsolineKernel
} // namespace Vel
