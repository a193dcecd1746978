#pragma once

// The nearest point of one segment to a point, shared by the line distance
// queries and the point location on a line.

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Envelope.h>
#include <Geometries/Point.h>

#include <algorithm>
#include <cstdint>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {

class LineSegmentRTree;

namespace detail {

struct SegmentHit {
    std::uint64_t segment = 0;
    double squared = 0;
    bool onSegment = false;
    Geometries::Point foot;
};

// The nearest segment of the line among the index items near the point
// (segments of other lines in the index are skipped); ties go to the lower
// segment. A limit of 0 or more is the search radius (a positive one also
// skips segments whose boxes grown by it miss the point). A negative limit
// searches without bound: the square grows from the hint (a radius, or
// negative for none) until it meets the line, then shrinks to the nearest
// distance found, which holds the nearest segment. lineBox, the line's
// envelope, may be given to spare a pass over its vertices.
// The same over every segment of the line, for lines too short to gain from
// an index: a segment takes part when its box meets the search square (the
// index's candidates), the square being unbounded without a limit.
bool nearestByScan(const Geometries::Point& point, const Geometries::LineString* line, double limit,
                   SegmentHit& out);
bool nearestInIndex(LineSegmentRTree& index, const Geometries::Point& point, const Geometries::LineString* line,
                    double limit, double hint, SegmentHit& out, const Geometries::Envelope* lineBox = nullptr);

// The point's nearest place on the segment that index item id stands for,
// as nearestOnSegment does; false when the item belongs to another line
// than line or the segment is skipped.
bool nearestOnIndexedSegment(const LineSegmentRTree& index, std::uint64_t id, const Geometries::LineString* line,
                             const Geometries::Point& point, double limit, std::uint64_t& vertex,
                             Geometries::Point& foot, double& squared, bool& onSegment);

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
        // The distance from the cross product of the short difference
        // vectors: the foot's coordinates are rounded at the data's
        // magnitude, which would cost the distance digits far from the origin.
        const double ux = w.getX() - v.getX();
        const double uy = w.getY() - v.getY();
        const double length2 = ux * ux + uy * uy;
        if (length2 > 0) {
            const double cross = (p.getX() - v.getX()) * uy - (p.getY() - v.getY()) * ux;
            squared = cross * cross / length2;
            return true;
        }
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
