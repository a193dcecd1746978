#pragma once

// Point helpers of the line-to-line measures, kept inside the library (no
// public header): densifying one vertex list by the feet of another, the
// end-guarded distance from a sample point to a list, and the nearest vertex
// that differs from a point.

#include <SpatialCalc/GeoSpatialCaculation.h>

namespace Vel {
namespace SpatialCalc {

class LineComparisonPoints {
public:
    typedef GeoSpatialCaculation::PointVector PointVector;
    typedef Geometries::Point Point;

    LineComparisonPoints() = delete;

    // Inserts into target, for each point of source in order, its nearest
    // point on target as target stands then, after the first vertex of its
    // segment, unless a vertex of target already equals it exactly. A target
    // of fewer than two vertices is left alone.
    static void InsertFootPoints(const PointVector& source, PointVector& target);

    // The real distance from p to target, except that when the nearest point
    // is target's first or last vertex it counts only if p is in turn the
    // point of line nearest to that end; otherwise -1.
    static double MutualNearestDistance(const Point& p, const PointVector& line, const PointVector& target);

    // The vertex of points nearest to p among those not exactly equal to it;
    // the first of equal candidates. (MAXVALUE, MAXVALUE) when none qualifies.
    static Point NearestDistinctPoint(const Point& p, const PointVector& points);
};

} // namespace SpatialCalc
} // namespace Vel
