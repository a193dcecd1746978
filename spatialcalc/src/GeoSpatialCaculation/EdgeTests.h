#pragma once

// The per-edge tests behind the vertex-list predicates, shared with the
// indexed polygon tests so that both give the same answers.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <algorithm>

namespace Vel {
namespace SpatialCalc {
namespace EdgeTests {

// True when the boxes of AB and CD are apart; touching boxes pass.
inline bool boxesApart(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& c,
                       const Geometries::Point& d)
{
    return std::min(c.getX(), d.getX()) > std::max(a.getX(), b.getX())
        || std::min(a.getX(), b.getX()) > std::max(c.getX(), d.getX())
        || std::min(c.getY(), d.getY()) > std::max(a.getY(), b.getY())
        || std::min(a.getY(), b.getY()) > std::max(c.getY(), d.getY());
}

// Segment AB meets the list edge E0E1. The argument order differs from the
// two-segment form; inside the doubtful band of PointsCross it can matter.
inline bool segmentMeetsEdge(const Geometries::Point& a, const Geometries::Point& b, const Geometries::Point& e0,
                             const Geometries::Point& e1)
{
    typedef GeoSpatialCaculation G;
    if (boxesApart(a, b, e0, e1))
        return false;
    if (G::PointsCross(b, e1, a) * G::PointsCross(e0, b, a) < 0)
        return false;
    if (G::PointsCross(a, e1, e0) * G::PointsCross(e1, b, e0) < 0)
        return false;
    return true;
}

} // namespace EdgeTests
} // namespace SpatialCalc
} // namespace Vel
