// Meeting and containment of any two geometries, or of a geometry and a
// rectangle, dispatched on the geometry types to the shape tests.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <cstdint>

namespace Vel {
namespace SpatialCalc {

using namespace Geometries;
typedef GeoSpatialCaculation G;

namespace {

bool isMulti(GeometryType t)
{
    return t == GeometryType_MultiPoint || t == GeometryType_MultiLineString || t == GeometryType_MultiPolygon ||
           t == GeometryType_GeometryCollection;
}

// Calls f on each non-null member of a multi geometry or collection until it
// answers true; true when one did.
template <class F>
bool anyMember(const Geometry* g, F f)
{
    const GeometryCollection* c = static_cast<const GeometryCollection*>(g);
    for (std::uint64_t i = 0; i < c->getCount(); ++i) {
        const Geometry* member = c->getGeometry(i);
        if (member && f(member))
            return true;
    }
    return false;
}

// True for a non-empty multi geometry or collection whose every non-null
// member passes f.
template <class F>
bool everyMember(const Geometry* g, F f)
{
    const GeometryCollection* c = static_cast<const GeometryCollection*>(g);
    if (c->getCount() == 0)
        return false;
    for (std::uint64_t i = 0; i < c->getCount(); ++i) {
        const Geometry* member = c->getGeometry(i);
        if (member && !f(member))
            return false;
    }
    return true;
}

const LineString* asLine(const Geometry* g) { return static_cast<const LineString*>(g); }
const Polygon* asPolygon(const Geometry* g) { return static_cast<const Polygon*>(g); }
const Point& asPoint(const Geometry* g) { return *static_cast<const Point*>(g); }

bool inOrOn(int location) { return location == 0 || location == 1; }

// ---- Meeting ----------------------------------------------------------------

bool pointMeets(const Point& p, const Geometry* g)
{
    switch (g->getGeometryType()) {
    case GeometryType_Point:
        return G::IsPointsEqual(p, asPoint(g));
    case GeometryType_LineString:
        return G::IsPointOnLine(p, asLine(g)->getPoints());
    case GeometryType_LinearRing:
        return inOrOn(G::PointInLinearRing(p, static_cast<const LinearRing*>(g)));
    case GeometryType_Polygon:
        return inOrOn(G::PointInPolygon(p, asPolygon(g)));
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection:
        return anyMember(g, [&](const Geometry* m) { return pointMeets(p, m); });
    default:
        return false;
    }
}

bool lineMeets(const LineString* line, const Geometry* g)
{
    switch (g->getGeometryType()) {
    case GeometryType_Point:
        return G::IsPointOnLine(asPoint(g), line->getPoints());
    case GeometryType_LineString:
        return G::IsLinesIntersect(line, asLine(g));
    case GeometryType_LinearRing:
        return G::IsLineIntersectLinearRing(line, static_cast<const LinearRing*>(g));
    case GeometryType_Polygon:
        return G::IsLineIntersectPolygon(line, asPolygon(g));
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection:
        return anyMember(g, [&](const Geometry* m) { return lineMeets(line, m); });
    default:
        return false;
    }
}

bool polygonMeets(const Polygon* polygon, const Geometry* g)
{
    switch (g->getGeometryType()) {
    case GeometryType_Point:
        return inOrOn(G::PointInPolygon(asPoint(g), polygon));
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        return G::IsLineIntersectPolygon(asLine(g), polygon);
    case GeometryType_Polygon:
        return G::IsPolygonIntersectPolygon(polygon, asPolygon(g));
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection:
        return anyMember(g, [&](const Geometry* m) { return polygonMeets(polygon, m); });
    default:
        return false;
    }
}

bool meets(const Geometry* first, const Geometry* second)
{
    switch (first->getGeometryType()) {
    case GeometryType_Point:
        return pointMeets(asPoint(first), second);
    case GeometryType_LineString:
        return lineMeets(asLine(first), second);
    case GeometryType_Polygon:
        return polygonMeets(asPolygon(first), second);
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection:
        return anyMember(first, [&](const Geometry* m) { return meets(m, second); });
    default:
        return false;
    }
}

// ---- Containment --------------------------------------------------------------

// The container (point, line string or polygon) contains the single part.
bool singleContainsPart(const Geometry* container, const Geometry* part)
{
    const GeometryType t = part->getGeometryType();
    switch (container->getGeometryType()) {
    case GeometryType_Point:
        return t == GeometryType_Point && G::IsPointsEqual(asPoint(container), asPoint(part));
    case GeometryType_LineString: {
        const LineString* line = asLine(container);
        if (t == GeometryType_Point)
            return G::IsPointOnLine(asPoint(part), line->getPoints());
        if (t != GeometryType_LineString)
            return false;
        for (const Point& v : asLine(part)->getPoints())
            if (!G::IsPointOnLine(v, line->getPoints()))
                return false;
        return G::IsLineInLine(asLine(part), line);
    }
    case GeometryType_Polygon: {
        const Polygon* polygon = asPolygon(container);
        switch (t) {
        case GeometryType_Point:
            return inOrOn(G::PointInPolygon(asPoint(part), polygon));
        case GeometryType_LineString:
        case GeometryType_LinearRing:
            return G::IsLineInPolygon(asLine(part), polygon);
        case GeometryType_Polygon:
            return G::IsPolygonInPolygon(asPolygon(part), polygon);
        default:
            return false;
        }
    }
    default:
        return false;
    }
}

// Some single part of the container contains the single part.
bool containsPart(const Geometry* container, const Geometry* part)
{
    if (isMulti(container->getGeometryType()))
        return anyMember(container, [&](const Geometry* m) { return containsPart(m, part); });
    return singleContainsPart(container, part);
}

// What an empty multi point or multi line string is contained in: points and
// line strings, and multi geometries or collections holding one.
bool containsEmpty(const Geometry* container)
{
    switch (container->getGeometryType()) {
    case GeometryType_Point:
    case GeometryType_LineString:
        return true;
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString:
    case GeometryType_GeometryCollection:
        return anyMember(container, containsEmpty);
    default:
        return false;
    }
}

bool contains(const Geometry* container, const Geometry* contained)
{
    const GeometryType t = contained->getGeometryType();
    if (!isMulti(t))
        return containsPart(container, contained);
    if (static_cast<const GeometryCollection*>(contained)->getCount() == 0)
        return (t == GeometryType_MultiPoint || t == GeometryType_MultiLineString) && containsEmpty(container);
    return everyMember(contained, [&](const Geometry* m) { return contains(container, m); });
}

bool supportedFirst(const Geometry* g)
{
    switch (g->getGeometryType()) {
    case GeometryType_Point:
    case GeometryType_LineString:
    case GeometryType_Polygon:
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection:
        return true;
    default:
        return false;
    }
}

// ---- Rectangles ---------------------------------------------------------------

bool meetsRectangle(const Geometry* g, const Envelope& e)
{
    switch (g->getGeometryType()) {
    case GeometryType_Point:
        return inOrOn(G::PointInRectangle(asPoint(g), e));
    case GeometryType_LineString:
        return G::IsLineIntersectRectangle(asLine(g), e);
    case GeometryType_Polygon:
        return G::IsRectangleIntersectPolygon(e, asPolygon(g));
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection:
        return anyMember(g, [&](const Geometry* m) { return meetsRectangle(m, e); });
    default:
        return false;
    }
}

bool containsRectangle(const Geometry* g, const Envelope& e)
{
    switch (g->getGeometryType()) {
    case GeometryType_Polygon:
        return G::IsRectangleInPolygon(e, asPolygon(g));
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection:
        return anyMember(g, [&](const Geometry* m) { return containsRectangle(m, e); });
    default:
        return false;
    }
}

bool withinRectangle(const Geometry* g, const Envelope& e)
{
    switch (g->getGeometryType()) {
    case GeometryType_Point:
        return inOrOn(G::PointInRectangle(asPoint(g), e));
    case GeometryType_LineString:
        return G::IsLineInRectangle(asLine(g), e);
    case GeometryType_Polygon:
        return G::IsPolygonInRectangle(asPolygon(g), e);
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection:
        return everyMember(g, [&](const Geometry* m) { return withinRectangle(m, e); });
    default:
        return false;
    }
}

} // namespace

bool GeoSpatialCaculation::IsIntersect(const Geometry* first, const Geometry* second)
{
    if (!first || !second || !supportedFirst(first))
        return false;
    return meets(first, second);
}

bool GeoSpatialCaculation::IsIntersect(const Geometry* geometry, const Envelope& envelope)
{
    return geometry && meetsRectangle(geometry, envelope);
}

bool GeoSpatialCaculation::IsContainb(const Geometry* first, const Geometry* second)
{
    if (!first || !second || !supportedFirst(first))
        return false;
    return contains(first, second);
}

bool GeoSpatialCaculation::IsContainb(const Geometry* geometry, const Envelope& envelope)
{
    return geometry && containsRectangle(geometry, envelope);
}

bool GeoSpatialCaculation::IsContainb(const Envelope& envelope, const Geometry* geometry)
{
    return geometry && withinRectangle(geometry, envelope);
}

} // namespace SpatialCalc
} // namespace Vel
