#pragma once

// The walk over every vertex of a geometry that the in-place coordinate
// edits share (precision cut, matrix transform, map-client transform).

#include <cstdint>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {
namespace detail {

template <class Visit>
void forEachLineVertex(Geometries::LineString* line, Visit& visit)
{
    if (!line)
        return;
    for (Geometries::Point& p : line->getPoints())
        visit(p);
}

// Calls visit(Point&) for a point, every vertex of a line string or ring,
// the exterior and then every hole of a polygon, and every member of a
// multi geometry or collection in member order. Null parts and the Z kinds
// are skipped.
template <class Visit>
void forEachVertex(Geometries::Geometry* geometry, Visit& visit)
{
    using namespace Geometries;
    if (!geometry)
        return;
    switch (geometry->getGeometryType()) {
    case GeometryType_Point:
        visit(*static_cast<Point*>(geometry));
        break;
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        forEachLineVertex(static_cast<LineString*>(geometry), visit);
        break;
    case GeometryType_Polygon: {
        Polygon* polygon = static_cast<Polygon*>(geometry);
        forEachLineVertex(polygon->getExteriorRing(), visit);
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            forEachLineVertex(polygon->getInteriorRing(i), visit);
        break;
    }
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection: {
        GeometryCollection* collection = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            forEachVertex(collection->getGeometry(i), visit);
        break;
    }
    default:
        break;
    }
}

} // namespace detail
} // namespace Algorithm
} // namespace Vel
