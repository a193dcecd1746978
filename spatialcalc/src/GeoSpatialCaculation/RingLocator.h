#pragma once

// PointInPolygon's answer in one pass over each ring (vertices, edges, the
// crossing rule and the ring's box together), for the functions that locate
// many points in one polygon (inner points, inscribed circles).

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/Polygon.h>

namespace Vel {
namespace SpatialCalc {

class RingLocator {
public:
    explicit RingLocator(const Geometries::Polygon* polygon) : m_polygon(polygon) {}

    const Geometries::Polygon* polygon() const { return m_polygon; }

    int locate(const Geometries::Point& p) const;

private:
    int locateInRing(const Geometries::Point& p, const Geometries::LinearRing* ring) const;

    const Geometries::Polygon* m_polygon;
};

} // namespace SpatialCalc
} // namespace Vel
