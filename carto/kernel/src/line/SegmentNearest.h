#pragma once

// The nearest point of one segment to a point, shared by the line distance
// queries and the point location on a line.

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include <algorithm>

namespace Vel {
namespace CartoKernel {
namespace detail {

inline double squaredDistance(const Geometries::Point& a, const Geometries::Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// The perpendicular foot when it falls within segment v-w (onSegment), else
// the nearer end vertex. With a positive limit the segment's box grown by
// the limit must hold the point. False when the segment is skipped (out of
// the grown box, or not-a-number input).
inline bool nearestOnSegment(const Geometries::Point& p, const Geometries::Point& v, const Geometries::Point& w,
                             double limit, Geometries::Point& foot, double& squared, bool& onSegment)
{
    if (limit > 0) {
        const Geometries::Envelope box(std::min(v.getX(), w.getX()) - limit, std::min(v.getY(), w.getY()) - limit,
                                       std::max(v.getX(), w.getX()) + limit, std::max(v.getY(), w.getY()) + limit);
        if (!box.contain(p))
            return false;
    }
    const double d1 = (p.getX() - v.getX()) * (w.getX() - v.getX()) + (p.getY() - v.getY()) * (w.getY() - v.getY());
    const double d2 = (p.getX() - w.getX()) * (v.getX() - w.getX()) + (p.getY() - w.getY()) * (v.getY() - w.getY());
    if (d1 >= 0 && d2 >= 0) {
        Algorithm::GeometryAlgorithm::cacPrjPoint2Line(v, w, p, foot, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
        onSegment = true;
    } else if (d1 < 0) {
        foot = v;
        onSegment = false;
    } else if (d2 < 0) {
        foot = w;
        onSegment = false;
    } else {
        return false;
    }
    squared = squaredDistance(p, foot);
    return true;
}

// The square of half-size radius around the point.
inline Geometries::Envelope squareAround(const Geometries::Point& p, double radius)
{
    return Geometries::Envelope(p.getX() - radius, p.getY() - radius, p.getX() + radius, p.getY() + radius);
}

} // namespace detail
} // namespace CartoKernel
} // namespace Vel
