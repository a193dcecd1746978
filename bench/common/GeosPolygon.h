#pragma once

// Lines and polygons of the geometry model as GEOS geometries, for the
// benchmarks that run GEOS beside our operators on the same shapes.

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <geos_c.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace BenchGeos {

// A GEOS context for the whole run, made on first use.
inline GEOSContextHandle_t context()
{
    static GEOSContextHandle_t made = GEOS_init_r();
    return made;
}

// The vertices of a line (or ring) as a 2D GEOS coordinate sequence.
inline GEOSCoordSequence* sequence(GEOSContextHandle_t h, const Vel::Geometries::LineString* line)
{
    GEOSCoordSequence* points = GEOSCoordSeq_create_r(h, static_cast<unsigned>(line->getPointsCount()), 2);
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        GEOSCoordSeq_setXY_r(h, points, static_cast<unsigned>(i), line->getPoint(i).getX(), line->getPoint(i).getY());
    return points;
}

inline GEOSGeometry* line(GEOSContextHandle_t h, const Vel::Geometries::LineString* line)
{
    return GEOSGeom_createLineString_r(h, sequence(h, line));
}

inline GEOSGeometry* ring(GEOSContextHandle_t h, const Vel::Geometries::LinearRing* ring)
{
    return GEOSGeom_createLinearRing_r(h, sequence(h, ring));
}

inline GEOSGeometry* polygon(GEOSContextHandle_t h, const Vel::Geometries::Polygon* polygon)
{
    std::vector<GEOSGeometry*> holes;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        holes.push_back(ring(h, polygon->getInteriorRing(i)));
    return GEOSGeom_createPolygon_r(h, ring(h, polygon->getExteriorRing()), holes.data(),
        static_cast<unsigned>(holes.size()));
}

// The members of positive area of a GEOS geometry; 0 for null or empty.
inline std::size_t areaMembers(GEOSContextHandle_t h, const GEOSGeometry* geometry)
{
    if (geometry == nullptr || GEOSisEmpty_r(h, geometry) == 1)
        return 0;
    std::size_t count = 0;
    for (int i = 0; i < GEOSGetNumGeometries_r(h, geometry); ++i) {
        double area = 0;
        GEOSArea_r(h, GEOSGetGeometryN_r(h, geometry, i), &area);
        if (area > 0)
            ++count;
    }
    return count;
}

} // namespace BenchGeos
