#pragma once

// How a segment p-q meets the segments of a line, classified as the GEOS
// crosses predicate of two lines needs it: a point inside p-q (not p or q)
// that is inside the line (not an end of an open line) makes a crossing,
// unless the two share a stretch somewhere. Exact where the sign of every
// orientation is sure; an unsure one is left to GEOS.

#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace IsolineKernel {
namespace segment_meetings {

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

// The orientation of c against a-b, and whether its sign is sure: beyond
// the rounding bound of the two products (Shewchuk's bound for this formula,
// with a margin), or exactly zero because c is a or b or a product has a
// zero factor (coordinates shared exactly, as on a grid line). An unsure one
// is left to GEOS, which computes it more exactly.
inline bool sureOrientation(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c,
                            double& d)
{
    if (c == a || c == b) {
        d = 0.0;
        return true;
    }
    const double left = (b.getX() - a.getX()) * (c.getY() - a.getY());
    const double right = (b.getY() - a.getY()) * (c.getX() - a.getX());
    d = left - right;
    const double sum = std::fabs(left) + std::fabs(right);
    return sum == 0.0 || std::fabs(d) > 1e-15 * sum;
}

// The meeting of p-q with the line's segment a-b; aIsEnd and bIsEnd tell
// whether a or b is an end of an open line (no inside point of it).
inline void classify(const Geometries::Point& p, const Geometries::Point& q, const Geometries::Point& a,
                     const Geometries::Point& b, bool aIsEnd, bool bIsEnd, Meetings& m)
{
    double d1, d2, d3, d4;
    if (!sureOrientation(a, b, p, d1) || !sureOrientation(a, b, q, d2) || !sureOrientation(p, q, a, d3)
        || !sureOrientation(p, q, b, d4)) {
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

// Whether the closed segments p-q and a-b share a point, as the GEOS
// intersects predicate: 1 or 0 when every orientation is sure, -1 when GEOS
// has to decide. Collinear segments meet when their envelopes do.
inline int meet(const Geometries::Point& p, const Geometries::Point& q, const Geometries::Point& a,
                const Geometries::Point& b)
{
    double d1, d2, d3, d4;
    if (!sureOrientation(a, b, p, d1) || !sureOrientation(a, b, q, d2) || !sureOrientation(p, q, a, d3)
        || !sureOrientation(p, q, b, d4))
        return -1;
    if (d1 == 0 && d2 == 0 && d3 == 0 && d4 == 0) {
        return std::min(std::max(a.getX(), b.getX()), std::max(p.getX(), q.getX()))
                   >= std::max(std::min(a.getX(), b.getX()), std::min(p.getX(), q.getX()))
            && std::min(std::max(a.getY(), b.getY()), std::max(p.getY(), q.getY()))
                   >= std::max(std::min(a.getY(), b.getY()), std::min(p.getY(), q.getY()));
    }
    const bool apart = (d1 > 0 && d2 > 0) || (d1 < 0 && d2 < 0) || (d3 > 0 && d4 > 0) || (d3 < 0 && d4 < 0);
    return apart ? 0 : 1;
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
