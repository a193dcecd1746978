// Parts, rings and vertex edits of whole geometries: picking a part by index,
// decomposition forwards, closing rings, dropping holes, matrix transforms
// and the vertices inside an envelope.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cstdint>

#include <Algorithm/geom/GeometryUtil.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <Mathematics/Matrix3T.h>
#include <Mathematics/Vector3T.h>

#include "geom/GeometryVertexWalk.h"

namespace Vel {
namespace Algorithm {

using namespace Geometries;
using Vector3 = Mathematics::Vector3T<double>;

namespace {

// Ring 0 is the exterior and ring k from 1 up is interior ring k - 1. With two holes, ring 2 gives
// getInteriorRing(1) and ring 3 gives null. The polygon keeps the ring, so edits through the
// pointer change the polygon.
Geometry* polygonRing(Polygon* polygon, int ring)
{
    if (ring == 0)
        return polygon->getExteriorRing();
    // The test for at least 1 comes first, so a negative number never reaches the cast, where it
    // would turn into a huge unsigned value.
    if (ring >= 1 && static_cast<std::uint64_t>(ring) <= polygon->getInteriorRingsCount())
        return polygon->getInteriorRing(static_cast<std::uint64_t>(ring - 1));
    return nullptr;
}

// Closes one line when open; false without change when close is not set.
bool closeLine(LineString* line, bool close, bool& closedAny)
{
    // Null, empty and already closed lines need no work. They return true and leave closedAny
    // alone, so the caller can tell them from a line that was changed.
    if (!line || line->isEmpty() || line->isClosed())
        return true;
    if (!close)
        return false;
    // Taken as a copy, because appending may move the vertex storage and leave a reference into it
    // dangling.
    const Point first = line->getStart();
    line->appendPoint(first);
    closedAny = true;
    return true;
}

// Builds a new polygon from a clone of the exterior ring, so the source keeps its own ring.
// Without an exterior ring there is nothing to build and the result is null.
Polygon* polygonWithoutHole(const Polygon* polygon)
{
    if (!polygon || !polygon->getExteriorRing())
        return nullptr;
    return GeometryFactory::createPolygon(polygon->getExteriorRing()->clone(), true);
}

// The indices must be ascending and without duplicates, as cacVertexInEnvelope produces them.
void eraseIndices(LineString* line, const AlgorithmVectorT<std::size_t>& indices)
{
    // Runs from the back because each erase shifts the later vertices down. With A, B, C, D and
    // indices 1 and 2, this removes C, then B, and leaves A, D; from the front it would remove B,
    // then D.
    for (std::size_t j = indices.size(); j-- > 0;)
        line->erase(line->begin() + static_cast<std::ptrdiff_t>(indices[j]));
}

void movePolygonVertices(Polygon* polygon, const Envelope& e, double dx, double dy)
{
    if (!polygon)
        return;
    GeometryAlgorithm::moveVertexInEnvelope(polygon->getExteriorRing(), e, dx, dy);
    for (std::uint64_t i = polygon->getInteriorRingsCount(); i-- > 0;)
        GeometryAlgorithm::moveVertexInEnvelope(polygon->getInteriorRing(i), e, dx, dy);
}

} // namespace

// Note the argument order, ring before part. For a multipolygon the result is a ring, not the
// polygon: ring 1, part 2 is the first hole of the third polygon. Nothing is cloned, so the result
// must not be released on its own.
Geometry* GeometryAlgorithm::getGeometryByIndex(Geometry* geometry, int ring, int part)
{
    if (!geometry)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case GeometryType_MultiPoint:
    case GeometryType_MultiLineString: {
        // An index outside the members names no part.
        GeometryCollection* multi = static_cast<GeometryCollection*>(geometry);
        if (part < 0 || static_cast<std::uint64_t>(part) >= multi->getCount())
            return nullptr;
        return multi->getGeometry(static_cast<std::uint64_t>(part));
    }
    case GeometryType_MultiPolygon: {
        MultiPolygon* multi = static_cast<MultiPolygon*>(geometry);
        if (part < 0 || static_cast<std::uint64_t>(part) >= multi->getCount())
            return nullptr;
        Polygon* polygon = multi->getPolygon(static_cast<std::uint64_t>(part));
        return polygon ? polygonRing(polygon, ring) : nullptr;
    }
    // A single polygon has no parts to choose from, so part is ignored here, just as ring is
    // ignored for multipoints and multilines.
    case GeometryType_Polygon:
        return polygonRing(static_cast<Polygon*>(geometry), ring);
    default:
        // Other types, collections included, come back whole whatever the two indices are.
        return geometry;
    }
}

void GeometryAlgorithm::geometryMulti2SingleAry(Geometry* geometry, GeoVector<Geometry*>& out)
{
    GeometryUtil::getSingleGeometry(geometry, out);
}

void GeometryAlgorithm::geometryMulti2SingleAryConst(const Geometry* geometry, GeoVector<const Geometry*>& out)
{
    GeometryUtil::getSingleGeometry(geometry, out);
}

// Narrows the geometry to its polygons before asking for lines, whereas geometry2LineStringAry
// asks the geometry directly.
void GeometryAlgorithm::geometryPolygon2LineStringAry(Geometry* geometry, GeoVector<LineString*>& out)
{
    GeoVector<Geometry*> polygons;
    GeometryUtil::getPureGeometry(geometry, GeometryType_Polygon, polygons);
    GeometryUtil::getLineString(polygons, out);
}

void GeometryAlgorithm::geometryPolygon2LineStringAryConst(const Geometry* geometry,
    GeoVector<const LineString*>& out)
{
    GeoVector<const Geometry*> polygons;
    GeometryUtil::getPureGeometry(geometry, GeometryType_Polygon, polygons);
    GeometryUtil::getLineString(polygons, out);
}

void GeometryAlgorithm::geometry2LineStringAry(Geometry* geometry, GeoVector<LineString*>& out)
{
    GeometryUtil::getLineString(geometry, out);
}

void GeometryAlgorithm::geometry2LineStringAryConst(const Geometry* geometry, GeoVector<const LineString*>& out)
{
    GeometryUtil::getLineString(geometry, out);
}

// Narrows to line strings first, then takes their points. The false keeps the closing vertex, so a
// closed line lists its first position twice; geometry2PointAry leaves that choice to its caller.
void GeometryAlgorithm::geometryLineString2PointAry(Geometry* geometry, GeoVector<Point*>& out)
{
    GeoVector<Geometry*> lines;
    GeometryUtil::getPureGeometry(geometry, GeometryType_LineString, lines);
    GeometryUtil::getPoint(lines, out, false);
}

void GeometryAlgorithm::geometryLineString2PointAryConst(const Geometry* geometry, GeoVector<const Point*>& out)
{
    GeoVector<const Geometry*> lines;
    GeometryUtil::getPureGeometry(geometry, GeometryType_LineString, lines);
    GeometryUtil::getPoint(lines, out, false);
}

void GeometryAlgorithm::geometry2PointAry(Geometry* geometry, GeoVector<Point*>& out, bool skipClosing)
{
    GeometryUtil::getPoint(geometry, out, skipClosing);
}

void GeometryAlgorithm::geometry2PointAryConst(const Geometry* geometry, GeoVector<const Point*>& out,
    bool skipClosing)
{
    GeometryUtil::getPoint(geometry, out, skipClosing);
}

// True only when at least one closing vertex was appended, so a geometry that was already closed
// gives false. With close set, open line strings are closed as well as rings: (0, 0), (4, 0), (4,
// 3) gains a fourth vertex (0, 0).
bool GeometryAlgorithm::closeRing(Geometry* geometry, bool close)
{
    if (!geometry)
        return false;
    bool closedAny = false;
    switch (geometry->getGeometryType()) {
    case GeometryType_LineString:
    case GeometryType_LinearRing:
    case GeometryType_MultiLineString:
    case GeometryType_Polygon:
    case GeometryType_MultiPolygon: {
        // Lines and multilines give their lines, polygons their rings.
        GeoVector<LineString*> lines;
        GeometryUtil::getLineString(geometry, lines);
        for (LineString* line : lines) {
            // closeLine fails only when close is not set, so with close set the loop reaches every
            // line.
            if (!closeLine(line, close, closedAny))
                return false;
        }
        return closedAny;
    }
    case GeometryType_GeometryCollection: {
        GeometryCollection* collection = static_cast<GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
            // The result of one member does not stop the loop; a false only means that this member
            // was not changed.
            if (closeRing(collection->getGeometry(i), close))
                closedAny = true;
        }
        return closedAny;
    }
    default:
        return false;
    }
}

// The result is a new object built from clones and belongs to the caller; the source is not
// changed. Types that are neither ring, polygon, multipolygon nor collection give null.
Geometry* GeometryAlgorithm::getPolygonWithoutHole(const Geometry* geometry)
{
    if (!geometry)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case GeometryType_LinearRing:
        return GeometryFactory::createPolygon(static_cast<const LinearRing*>(geometry)->clone(), true);
    case GeometryType_Polygon:
        return polygonWithoutHole(static_cast<const Polygon*>(geometry));
    case GeometryType_MultiPolygon: {
        const MultiPolygon* source = static_cast<const MultiPolygon*>(geometry);
        MultiPolygon* result = GeometryFactory::createMultiPolygon();
        for (std::uint64_t i = 0; i < source->getCount(); ++i) {
            // Polygons that give null are left out, so later ones move down and an index in the
            // result need not match the index in the source.
            if (Polygon* polygon = polygonWithoutHole(source->getPolygon(i)))
                result->addPolygon(polygon, true);
        }
        // When no polygon was kept, the empty container is released before returning null,
        // otherwise it would leak.
        if (result->getCount() == 0) {
            GeometryFactory::destoryGeometry(result);
            return nullptr;
        }
        return result;
    }
    case GeometryType_GeometryCollection: {
        const GeometryCollection* source = static_cast<const GeometryCollection*>(geometry);
        GeometryCollection* result = GeometryFactory::createGeometryCollection();
        // Members without a polygon form, such as points and line strings, are dropped. Unlike the
        // multipolygon case, the collection is returned even when it ends up empty.
        for (std::uint64_t i = 0; i < source->getCount(); ++i) {
            if (Geometry* member = getPolygonWithoutHole(source->getGeometry(i)))
                result->addGeometry(member, true);
        }
        return result;
    }
    default:
        return nullptr;
    }
}

void GeometryAlgorithm::transformGeometry(const Mathematics::Matrix3T<double>& m, Geometry* geometry)
{
    // Row vectors (x, y, 1) times m, without division by the third component.
    auto apply = [&m](Point& p) {
        // Both results are computed from the old point before either is stored, so the new x does
        // not leak into y. With row vectors the translation sits in the third row: an identity
        // whose third row is (5, 7, 1) takes (1, 2) to (6, 9).
        const Vector3 v = Vector3::Transform(Vector3(p.getX(), p.getY(), 1.0), m);
        p.setX(v.x);
        p.setY(v.y);
    };
    detail::forEachVertex(geometry, apply);
}

// Appends the matching indices in ascending order and does not clear out first. A closed line
// whose first vertex is inside reports it twice: for a square stored as five vertices, as 0 and 4.
// eraseIndices depends on this order.
void GeometryAlgorithm::cacVertexInEnvelope(const LineString* line, const Envelope& e, IndexVector& out)
{
    if (!line || !e.isValid())
        return;
    for (std::uint64_t i = 0; i < line->getPointsCount(); ++i) {
        if (e.contain(line->getPoint(i)))
            out.push_back(static_cast<std::size_t>(i));
    }
}

// Pass both lists in empty: indices gains one entry for each line in lines, and only then does
// indices[i] belong to lines[i].
void GeometryAlgorithm::cacVertexInEnvelope(const Geometry* geometry, const Envelope& e,
    GeoVector<const LineString*>& lines, AlgorithmVectorT<IndexVector>& indices)
{
    if (!geometry || !e.isValid())
        return;
    GeometryUtil::getLineString(geometry, lines);
    if (lines.empty())
        return;
    for (const LineString* line : lines) {
        IndexVector inside;
        cacVertexInEnvelope(line, e, inside);
        // Pushed even when empty; skipping lines without a match would break the pairing of the
        // two lists.
        indices.push_back(inside);
    }
}

// The parameter refers to the caller's own pointer, so the caller should go on with the value it
// holds after the call, not with an earlier copy.
void GeometryAlgorithm::removeVertexInEnvelope(Geometry*& geometry, const Envelope& e)
{
    if (!geometry || !e.isValid())
        return;
    GeoVector<LineString*> lines;
    GeometryUtil::getLineString(geometry, lines);
    for (LineString* line : lines) {
        if (!line)
            continue;
        IndexVector inside;
        // The indices are collected in full before anything is erased, since erasing during the
        // scan would shift the vertices still to be tested.
        cacVertexInEnvelope(line, e, inside);
        eraseIndices(line, inside);
    }
    // Runs last because the pointers in lines lead into the geometry and must stay valid while the
    // loop edits it.
    GeometryUtil::normalizeGeometry(geometry);
}

// Inside is decided from the positions before the move, and each vertex moves at most once. With
// an envelope from (0, 0) to (10, 10) and dx 5, (8, 3) becomes (13, 3). A closed line stays
// closed, because its first and last vertex are equal and so move together.
void GeometryAlgorithm::moveVertexInEnvelope(LineString* line, const Envelope& e, double dx, double dy)
{
    if (!line || !e.isValid())
        return;
    IndexVector inside;
    cacVertexInEnvelope(line, e, inside);
    for (std::size_t i : inside) {
        Point& p = line->getPoint(i);
        p.setX(p.getX() + dx);
        p.setY(p.getY() + dy);
    }
}

void GeometryAlgorithm::moveVertexInEnvelope(Geometry* geometry, const Envelope& e, double dx, double dy)
{
    if (!geometry || !e.isValid())
        return;
    switch (geometry->getGeometryType()) {
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        // The cast selects the line overload; with a plain Geometry pointer this function would
        // call itself without end.
        moveVertexInEnvelope(static_cast<LineString*>(geometry), e, dx, dy);
        break;
    case GeometryType_Polygon:
        movePolygonVertices(static_cast<Polygon*>(geometry), e, dx, dy);
        break;
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection: {
        GeometryCollection* collection = static_cast<GeometryCollection*>(geometry);
        // The index is tested before it is decremented, so the unsigned counter stops at 0 and an
        // empty collection runs no pass.
        for (std::uint64_t i = collection->getCount(); i-- > 0;)
            moveVertexInEnvelope(collection->getGeometry(i), e, dx, dy);
        break;
    }
    // Points and multipoints are not moved, also when they are members of a collection.
    default:
        break;
    }
}

} // namespace Algorithm
} // namespace Vel
