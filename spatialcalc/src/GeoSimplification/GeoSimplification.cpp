/*
 * Flattens a geometry into lists of pointers to its single parts, its lines or rings, or its
 * vertices. The public functions are thin wrappers, in mutable and const pairs, over templates
 * that dispatch on the geometry's type tag. Parts are gathered first, then narrowed to rings or
 * lines, then to points, in stored order. The lists borrow: their pointers lead into the source
 * geometry, which has to outlive them and keep its members in place. Out lists are emptied before
 * filling, so earlier contents are lost.
 */
#include <SpatialCalc/GeoSimplification.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <cstdint>
#include <type_traits>

namespace Vel {
namespace SpatialCalc {

using namespace Geometries;

namespace {

// The const and mutable forms share one walker: C is the cv-qualified view
// (`Geometry` or `const Geometry`), and every pointer type follows it.
template <class C, class T>
using Like = typename std::conditional<std::is_const<C>::value, const T, T>::type;

// Appends without clearing, because the recursion for nested collections adds to the same list.
// The type tag alone justifies the static_casts, so it has to match the real class.
template <class C>
void appendSingles(C* geometry, GeoVectorT<C*>& out)
{
    switch (geometry->getGeometryType()) {
    case GeometryType_Point:
    case GeometryType_LineString:
    case GeometryType_LinearRing:
    case GeometryType_Polygon:
        out.push_back(geometry);
        break;
    case GeometryType_MultiPoint: {
        auto* multi = static_cast<Like<C, MultiPoint>*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            out.push_back(&multi->getPoint(i));
        break;
    }
    case GeometryType_MultiLineString: {
        auto* multi = static_cast<Like<C, MultiLineString>*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            out.push_back(multi->getLineString(i));
        break;
    }
    case GeometryType_MultiPolygon: {
        auto* multi = static_cast<Like<C, MultiPolygon>*>(geometry);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            out.push_back(multi->getPolygon(i));
        break;
    }
    // Collections may nest, so members are expanded depth first: (point, (line, line)) yields
    // three entries in that order. Null members are skipped, since the recursion reads the type at
    // once.
    case GeometryType_GeometryCollection: {
        auto* collection = static_cast<Like<C, GeometryCollection>*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
            C* member = collection->getGeometry(i);
            if (member)
                appendSingles<C>(member, out);
        }
        break;
    }
    // Other types add nothing, which callers see as an empty list rather than an error.
    default:
        break;
    }
}

template <class C>
void singles(C* geometry, GeoVectorT<C*>& out)
{
    out.clear();
    appendSingles<C>(geometry, out);
}

// A null or non-polygon part adds nothing. The exterior ring precedes its holes, but nothing marks
// where the next polygon starts, and without an exterior ring the first entry is a hole.
template <class C>
void appendRings(C* part, GeoVectorT<Like<C, LineString>*>& out)
{
    if (!part || part->getGeometryType() != GeometryType_Polygon)
        return;
    auto* polygon = static_cast<Like<C, Polygon>*>(part);
    if (polygon->getExteriorRing())
        out.push_back(polygon->getExteriorRing());
    for (std::uint64_t k = 0; k < polygon->getInteriorRingsCount(); ++k)
        out.push_back(polygon->getInteriorRing(k));
}

bool isLine(GeometryType type) { return type == GeometryType_LineString || type == GeometryType_LinearRing; }

// The type of the outermost geometry decides what counts as a line. Polygons and multi-polygons
// give their rings, while a collection gives only its line members: one line plus one polygon
// yields one entry.
template <class C>
void lines(C* geometry, GeoVectorT<Like<C, LineString>*>& out)
{
    out.clear();
    const GeometryType type = geometry->getGeometryType();
    if (type == GeometryType_Point || type == GeometryType_MultiPoint)
        return;
    GeoVectorT<C*> parts;
    appendSingles<C>(geometry, parts);
    if (type == GeometryType_Polygon || type == GeometryType_MultiPolygon) {
        for (C* part : parts)
            appendRings<C>(part, out);
        return;
    }
    for (C* part : parts)
        if (part && isLine(part->getGeometryType()))
            out.push_back(static_cast<Like<C, LineString>*>(part));
}

template <class L>
void appendVertices(L* line, GeoVectorT<Like<L, Point>*>& out)
{
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
        out.push_back(&line->getPoint(i));
}

// Follows the same outermost-type rule as lines, so points and polygons inside a collection
// contribute no vertices.
template <class C>
void vertices(C* geometry, GeoVectorT<Like<C, Point>*>& out)
{
    out.clear();
    const GeometryType type = geometry->getGeometryType();
    GeoVectorT<C*> parts;
    appendSingles<C>(geometry, parts);
    if (type == GeometryType_Point || type == GeometryType_MultiPoint) {
        for (C* part : parts)
            out.push_back(static_cast<Like<C, Point>*>(part));
        return;
    }
    if (type == GeometryType_Polygon || type == GeometryType_MultiPolygon) {
        GeoVectorT<Like<C, LineString>*> rings;
        for (C* part : parts)
            appendRings<C>(part, rings);
        // Rings run together without separators: an exterior of 5 points and a hole of 4 give 9
        // pointers, the hole starting at index 5. A stored closing point appears as its own entry,
        // so moving a ring's start through the list leaves its end behind.
        for (auto* ring : rings)
            appendVertices(ring, out);
        return;
    }
    for (C* part : parts)
        if (isLine(part->getGeometryType()))
            appendVertices(static_cast<Like<C, LineString>*>(part), out);
}

} // namespace

void GeoSimplification::geometryMulti2SingleAry(Geometry* geometry, GeoVectorT<Geometry*>& out)
{
    singles<Geometry>(geometry, out);
}

void GeoSimplification::geometryMulti2SingleAryConst(const Geometry* geometry, GeoVectorT<const Geometry*>& out)
{
    singles<const Geometry>(geometry, out);
}

// Takes a single polygon only; null, a multi-polygon or another type leaves the list empty.
void GeoSimplification::geometryPolygon2LineStringAry(Geometry* geometry, GeoVectorT<LineString*>& out)
{
    out.clear();
    appendRings<Geometry>(geometry, out);
}

void GeoSimplification::geometryPolygon2LineStringAryConst(const Geometry* geometry,
                                                           GeoVectorT<const LineString*>& out)
{
    out.clear();
    appendRings<const Geometry>(geometry, out);
}

void GeoSimplification::geometry2LineStringAry(Geometry* geometry, GeoVectorT<LineString*>& out)
{
    lines<Geometry>(geometry, out);
}

void GeoSimplification::geometry2LineStringAryConst(const Geometry* geometry, GeoVectorT<const LineString*>& out)
{
    lines<const Geometry>(geometry, out);
}

// Accepts one line or ring, and a multi-line gives an empty list. The geometry must not be null,
// as its type is read unchecked.
void GeoSimplification::geometryLineString2PointAry(Geometry* geometry, GeoVectorT<Point*>& out)
{
    out.clear();
    if (isLine(geometry->getGeometryType()))
        appendVertices(static_cast<LineString*>(geometry), out);
}

void GeoSimplification::geometryLineString2PointAryConst(const Geometry* geometry, GeoVectorT<const Point*>& out)
{
    out.clear();
    if (isLine(geometry->getGeometryType()))
        appendVertices(static_cast<const LineString*>(geometry), out);
}

void GeoSimplification::geometry2PointAry(Geometry* geometry, GeoVectorT<Point*>& out)
{
    vertices<Geometry>(geometry, out);
}

void GeoSimplification::geometry2PointAryConst(const Geometry* geometry, GeoVectorT<const Point*>& out)
{
    vertices<const Geometry>(geometry, out);
}

} // namespace SpatialCalc
} // namespace Vel
