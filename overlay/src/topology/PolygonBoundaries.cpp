/*
 * Takes polygons and multipolygons apart into boundary lines and interior points. Both collectors
 * walk the members of a multipolygon in order and ignore other geometry types. Boundaries are
 * handed out as new geometries that the caller has to destroy, points as plain values.
 */
#include <OverlayOps/topology/TopologyNetPolygonBuilder.h>

#include <GeosBridge/GeometryAlgo.h>

#include <Geometries/GeometryFactory.h>
#include <Geometries/Point.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace OverlayOps {

namespace {

// Adds one entry per polygon: a copy of the exterior ring if there are no holes, otherwise a
// multi-line with the exterior ring first and the holes after it. A polygon with two holes gives
// one multi-line of three lines. Without an exterior ring nothing is added.
void appendBoundary(const Geometries::Polygon* polygon, Geometries::GeoVectorT<Geometries::Geometry*>& boundaries)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return;
    if (polygon->getInteriorRingsCount() == 0) {
        boundaries.push_back(polygon->getExteriorRing()->clone());
        return;
    }
    Geometries::MultiLineString* lines = Geometries::GeometryFactory::createMultiLineString();
    lines->addGeometry(polygon->getExteriorRing()->clone(), true);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (polygon->getInteriorRing(i) != nullptr)
            lines->addGeometry(polygon->getInteriorRing(i)->clone(), true);
    boundaries.push_back(lines);
}

// The point is copied into the list by value, so the temporary geometry can be destroyed at the
// end. A result that is not a point is destroyed as well, but adds nothing.
void appendInteriorPoint(const Geometries::Geometry* polygon, Geometries::GeoVectorT<Geometries::Point>& points)
{
    Geometries::Geometry* point = GeosBridge::GeometryAlgo::getInteriorPoint(polygon);
    if (point != nullptr && point->getGeometryType() == Geometries::GeometryType_Point)
        points.push_back(*static_cast<const Geometries::Point*>(point));
    Geometries::GeometryFactory::destoryGeometry(point);
}

} // namespace

void collectPolygonBoundaries(const Geometries::Geometry* geometry,
                              Geometries::GeoVectorT<Geometries::Geometry*>& boundaries)
{
    // The list is emptied without destroying what it held, so the caller has to free earlier
    // boundaries first.
    boundaries.clear();
    if (geometry == nullptr)
        return;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        appendBoundary(static_cast<const Geometries::Polygon*>(geometry), boundaries);
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
            // Members that are null or not polygons leave no entry, so positions in the result
            // need not match member indexes.
            const Geometries::Geometry* member = polygons->getGeometry(i);
            if (member != nullptr && member->getGeometryType() == Geometries::GeometryType_Polygon)
                appendBoundary(static_cast<const Geometries::Polygon*>(member), boundaries);
        }
    }
}

// Unlike collectPolygonBoundaries, this appends and keeps what the list already holds, so points
// of several geometries can be gathered by repeated calls.
void collectPolygonInteriorPoints(const Geometries::Geometry* geometry,
                                  Geometries::GeoVectorT<Geometries::Point>& points)
{
    if (geometry == nullptr)
        return;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        appendInteriorPoint(geometry, points);
    } else if (geometry->getGeometryType() == Geometries::GeometryType_MultiPolygon) {
        const auto* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
            const Geometries::Geometry* member = polygons->getGeometry(i);
            if (member != nullptr && member->getGeometryType() == Geometries::GeometryType_Polygon)
                appendInteriorPoint(member, points);
        }
    }
}

} // namespace OverlayOps
} // namespace Vel
