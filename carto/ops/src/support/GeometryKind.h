#pragma once

#include <Geometries/Geometry.h>

namespace Vel {
namespace CartoKernel {

// 1 points, 2 lines, 4 polygons for the single and multi forms; 0 for any
// other type.
inline int geometryKindOf(Geometries::GeometryType type)
{
    switch (type) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_MultiPoint:
        return 1;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_MultiLineString:
        return 2;
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon:
        return 4;
    default:
        return 0;
    }
}

} // namespace CartoKernel
} // namespace Vel
