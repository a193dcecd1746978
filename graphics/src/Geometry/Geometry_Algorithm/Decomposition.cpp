/*
 * Breaks a geometry into its simple parts, its lines or its vertices, dispatching on the type tag,
 * and also picks one part by index or closes open lines. The collecting methods come in mutable
 * and const pairs that forward to one template each, and these build on one another: lines and
 * vertices start from the singles or from the polygon rings. Results are appended to the caller's
 * vector, which is not cleared first, and point into the geometry given, so they last no longer
 * than it does. A null geometry adds nothing.
 */
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <Geometries/GeometryCollection.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <type_traits>

namespace Vel {
namespace GraphicsKit {

using Geometries::GeometryCollection;
using Geometries::GeometryType;
using Geometries::LinearRing;
using Geometries::Polygon;

namespace {

// One body for the mutable and the const decompositions: G is Geometry or
// const Geometry, and every cast keeps its constness.
template <class G, class T>
using geometryAlgorithmLike = typename std::conditional<std::is_const<G>::value, const T, T>::type;

// The cast is not checked at run time, so callers must have read a multi or collection type from
// the tag first; both kinds are walked through the GeometryCollection interface.
template <class G>
auto* geometryAlgorithmAsCollection(G* g)
{
    return static_cast<geometryAlgorithmLike<G, GeometryCollection>*>(g);
}

bool geometryAlgorithmIsMulti(GeometryType t)
{
    return t == Geometries::GeometryType_MultiPoint || t == Geometries::GeometryType_MultiLineString
        || t == Geometries::GeometryType_MultiPolygon;
}

bool geometryAlgorithmIsLine(GeometryType t)
{
    return t == Geometries::GeometryType_LineString || t == Geometries::GeometryType_LinearRing;
}

template <class G>
void geometryAlgorithmSingles(G* geometry, Geometries::GeoVectorT<G*>& out)
{
    if (!geometry)
        return;
    const GeometryType t = geometry->getGeometryType();
    // The range test relies on Point, LineString, LinearRing and Polygon standing next to each
    // other in the enum, as 1 to 4.
    if (t >= Geometries::GeometryType_Point && t <= Geometries::GeometryType_Polygon) {
        out.push_back(geometry);
    } else if (geometryAlgorithmIsMulti(t)) {
        auto* collection = geometryAlgorithmAsCollection(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            if (collection->getGeometry(i))
                out.push_back(collection->getGeometry(i));
    } else if (t == Geometries::GeometryType_GeometryCollection) {
        auto* collection = geometryAlgorithmAsCollection(geometry);
        // Collections may nest, so each member is taken apart in turn, and a null member returns
        // at once. A collection of a multipoint with A and B, a null and a polygon P gives A, B,
        // P.
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            geometryAlgorithmSingles<G>(collection->getGeometry(i), out);
    }
}

// Puts the exterior ring first, then the interior rings in order; the caller must have checked
// that the geometry is a Polygon. A missing exterior ring is skipped, so the first entry is not
// sure to be the exterior.
template <class G, class L>
void geometryAlgorithmRings(G* polygonGeometry, Geometries::GeoVectorT<L*>& out)
{
    auto* polygon = static_cast<geometryAlgorithmLike<G, Polygon>*>(polygonGeometry);
    if (polygon->getExteriorRing())
        out.push_back(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (polygon->getInteriorRing(i))
            out.push_back(polygon->getInteriorRing(i));
}

// Takes rings from a polygon or multipolygon only; a line or a collection adds nothing, even if
// the collection holds polygons. geometryAlgorithmLines is the one that looks inside collections.
template <class G, class L>
void geometryAlgorithmPolygonLines(G* geometry, Geometries::GeoVectorT<L*>& out)
{
    if (!geometry)
        return;
    const GeometryType t = geometry->getGeometryType();
    if (t == Geometries::GeometryType_Polygon) {
        geometryAlgorithmRings(geometry, out);
    } else if (t == Geometries::GeometryType_MultiPolygon) {
        auto* collection = geometryAlgorithmAsCollection(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
            G* member = collection->getGeometry(i);
            if (member && member->getGeometryType() == Geometries::GeometryType_Polygon)
                geometryAlgorithmRings(member, out);
        }
    }
}

template <class G, class L>
void geometryAlgorithmLines(G* geometry, Geometries::GeoVectorT<L*>& out)
{
    if (!geometry)
        return;
    const GeometryType t = geometry->getGeometryType();
    if (t == Geometries::GeometryType_Point || t == Geometries::GeometryType_MultiPoint)
        return;
    Geometries::GeoVectorT<G*> singles;
    // Flattening first lets one loop serve the remaining types: a collection of line a and a
    // polygon with rings e and h gives a, e, h.
    geometryAlgorithmSingles<G>(geometry, singles);
    for (G* single : singles) {
        const GeometryType s = single->getGeometryType();
        if (geometryAlgorithmIsLine(s))
            out.push_back(static_cast<L*>(single));
        else if (s == Geometries::GeometryType_Polygon)
            geometryAlgorithmRings(single, out);
    }
}

template <class G, class P>
void geometryAlgorithmLineVertices(G* geometry, Geometries::GeoVectorT<P*>& out)
{
    if (!geometry)
        return;
    const GeometryType t = geometry->getGeometryType();
    if (geometryAlgorithmIsLine(t)) {
        auto* line = static_cast<geometryAlgorithmLike<G, Geometries::LineString>*>(geometry);
        // Takes the address of the points inside the line, so the pointers should be used only
        // while no points are added or removed. A stored closing point that repeats the start is
        // listed as well.
        for (std::uint64_t i = 0; i < line->getPointsCount(); ++i)
            out.push_back(&line->getPoint(i));
    } else if (t == Geometries::GeometryType_MultiLineString) {
        auto* collection = geometryAlgorithmAsCollection(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            geometryAlgorithmLineVertices<G>(collection->getGeometry(i), out);
    }
}

template <class G, class P>
void geometryAlgorithmVertices(G* geometry, Geometries::GeoVectorT<P*>& out)
{
    if (!geometry)
        return;
    const GeometryType t = geometry->getGeometryType();
    using L = geometryAlgorithmLike<G, Geometries::LineString>;
    if (t == Geometries::GeometryType_Point) {
        out.push_back(static_cast<P*>(geometry));
    } else if (t == Geometries::GeometryType_MultiPoint) {
        auto* collection = geometryAlgorithmAsCollection(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
            G* member = collection->getGeometry(i);
            if (member && member->getGeometryType() == Geometries::GeometryType_Point)
                out.push_back(static_cast<P*>(member));
        }
    } else if (t == Geometries::GeometryType_Polygon || t == Geometries::GeometryType_MultiPolygon) {
        // Polygons need a branch of their own: geometryAlgorithmSingles would hand back the
        // polygon itself, and geometryAlgorithmLineVertices adds nothing for that type.
        Geometries::GeoVectorT<L*> rings;
        geometryAlgorithmPolygonLines(geometry, rings);
        for (L* ring : rings)
            geometryAlgorithmLineVertices<G>(ring, out);
    } else {
        Geometries::GeoVectorT<G*> singles;
        geometryAlgorithmSingles<G>(geometry, singles);
        for (G* single : singles) {
            // Polygons inside a collection add no vertices.
            if (single->getGeometryType() == Geometries::GeometryType_Point)
                out.push_back(static_cast<P*>(single));
            else
                geometryAlgorithmLineVertices<G>(single, out);
        }
    }
}

} // namespace

void Geometry_Algorithm::geometryMulti2SingleAry(Geometry* geometry, GeoVectorT<Geometry*>& out)
{
    geometryAlgorithmSingles<Geometry>(geometry, out);
}

void Geometry_Algorithm::geometryMulti2SingleAryConst(const Geometry* geometry, GeoVectorT<const Geometry*>& out)
{
    geometryAlgorithmSingles<const Geometry>(geometry, out);
}

void Geometry_Algorithm::geometryPolygon2LineStringAry(Geometry* geometry, GeoVectorT<LineString*>& out)
{
    geometryAlgorithmPolygonLines(geometry, out);
}

void Geometry_Algorithm::geometryPolygon2LineStringAryConst(const Geometry* geometry,
                                                            GeoVectorT<const LineString*>& out)
{
    geometryAlgorithmPolygonLines(geometry, out);
}

void Geometry_Algorithm::geometry2LineStringAry(Geometry* geometry, GeoVectorT<LineString*>& out)
{
    geometryAlgorithmLines(geometry, out);
}

void Geometry_Algorithm::geometry2LineStringAryConst(const Geometry* geometry, GeoVectorT<const LineString*>& out)
{
    geometryAlgorithmLines(geometry, out);
}

void Geometry_Algorithm::geometryLineString2PointAry(Geometry* geometry, GeoVectorT<Point*>& out)
{
    geometryAlgorithmLineVertices(geometry, out);
}

void Geometry_Algorithm::geometryLineString2PointAryConst(const Geometry* geometry, GeoVectorT<const Point*>& out)
{
    geometryAlgorithmLineVertices(geometry, out);
}

void Geometry_Algorithm::geometry2PointAry(Geometry* geometry, GeoVectorT<Point*>& out)
{
    geometryAlgorithmVertices(geometry, out);
}

void Geometry_Algorithm::geometry2PointAryConst(const Geometry* geometry, GeoVectorT<const Point*>& out)
{
    geometryAlgorithmVertices(geometry, out);
}

// part picks the member of a multi geometry and ring the ring of a polygon, 0 for the exterior and
// n for interior ring n - 1. In a multipolygon, part 1 and ring 2 give interior ring 1 of the
// second polygon. An index the type has no use for is ignored, and any other type, a
// GeometryCollection included, comes back as it is.
Geometries::Geometry* Geometry_Algorithm::getGeometryByIndex(Geometry* geometry, int ring, int part)
{
    if (!geometry)
        return nullptr;
    const GeometryType t = geometry->getGeometryType();
    if (t == Geometries::GeometryType_MultiPoint || t == Geometries::GeometryType_MultiLineString) {
        auto* collection = static_cast<GeometryCollection*>(geometry);
        // The caller's part is trusted by the interface; a bad one gives
        // null here rather than reading past the members.
        if (part < 0 || static_cast<std::uint64_t>(part) >= collection->getCount())
            return nullptr;
        return collection->getGeometry(static_cast<std::uint64_t>(part));
    }
    if (t == Geometries::GeometryType_MultiPolygon) {
        auto* collection = static_cast<GeometryCollection*>(geometry);
        if (part < 0 || static_cast<std::uint64_t>(part) >= collection->getCount())
            return nullptr;
        geometry = collection->getGeometry(static_cast<std::uint64_t>(part));
        if (!geometry || geometry->getGeometryType() != Geometries::GeometryType_Polygon)
            return nullptr;
    }
    // The type is read again because a multipolygon has been replaced by its member above, while t
    // still holds the multi type.
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        auto* polygon = static_cast<Polygon*>(geometry);
        if (ring == 0)
            return polygon->getExteriorRing();
        // The bound is inclusive because interior rings count from 1 here: with two of them, 1 and
        // 2 pass and 3 gives null.
        if (ring >= 1 && static_cast<std::uint64_t>(ring) <= polygon->getInteriorRingsCount())
            return polygon->getInteriorRing(static_cast<std::uint64_t>(ring - 1));
        return nullptr;
    }
    return geometry;
}

// With close set, appends the start point to each open line and tells whether at least one was
// changed: A, B, C becomes A, B, C, A. A second call finds the line closed and changes nothing.
// Plain line strings are closed like rings, and points are left alone.
bool Geometry_Algorithm::closeRing(Geometry* geometry, bool close)
{
    if (!geometry)
        return false;
    const GeometryType t = geometry->getGeometryType();
    if (t == Geometries::GeometryType_GeometryCollection) {
        auto* collection = static_cast<GeometryCollection*>(geometry);
        bool closed = false;
        // The recursive call stands left of ||, so members after the first closed one are still
        // visited.
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            closed = closeRing(collection->getGeometry(i), close) || closed;
        return closed;
    }
    GeoVectorT<LineString*> lines;
    if (geometryAlgorithmIsLine(t) || t == Geometries::GeometryType_MultiLineString)
        geometry2LineStringAry(geometry, lines);
    else if (t == Geometries::GeometryType_Polygon || t == Geometries::GeometryType_MultiPolygon)
        geometryPolygon2LineStringAry(geometry, lines);
    else
        return false;
    bool closed = false;
    for (LineString* line : lines) {
        // An empty line has no start point to append, so it is passed over like a closed one.
        if (!line || line->getPointsCount() == 0 || line->isClosed())
            continue;
        if (!close)
            return false;
        // The start is copied into a new Point before the append, so the line does not read from
        // its own storage while growing it.
        line->appendPoint(Point(line->getStart()));
        closed = true;
    }
    return closed;
}

} // namespace GraphicsKit
} // namespace Vel
