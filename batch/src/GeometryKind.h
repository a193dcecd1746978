#pragma once

#include <Geometries/Geometry.h>

namespace Vel {
namespace TaskRunner {

// The kind of a geometry type: point, line string or polygon for the single
// and the multi form, GeometryType_Unknow for anything else.
inline Geometries::GeometryType geometryKindOf(Geometries::GeometryType type)
{
    switch (type) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_MultiPoint:
        return Geometries::GeometryType_Point;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_MultiLineString:
        return Geometries::GeometryType_LineString;
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
        return Geometries::GeometryType_Polygon;
    default:
        return Geometries::GeometryType_Unknow;
    }
}

} // namespace TaskRunner
} // namespace Vel
