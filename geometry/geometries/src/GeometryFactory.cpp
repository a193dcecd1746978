/*
 * Builds geometries on the heap, destroys them, and converts whole geometries between their 2D and
 * Z forms. The create functions return raw pointers that the caller owns until they go to
 * destoryGeometry or to a container that takes them over. Both conversions only read their input
 * and build a new tree: a switch on the geometry type picks a helper, which converts vertex lists,
 * wraps them in lines or rings, and puts those into polygons or multi geometries. Plain
 * collections recurse member by member. Null stands both for absent input and for a type the
 * conversion has no case for.
 */
#include <Geometries/GeometryFactory.h>

#include <memory>
#include <utility>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/LineString.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LinearRingZ.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiLineStringZ.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPointZ.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/MultiPolygonZ.h>
#include <Geometries/Point.h>
#include <Geometries/PointID.h>
#include <Geometries/PointZ.h>
#include <Geometries/Polygon.h>
#include <Geometries/PolygonZ.h>

namespace Vel {
namespace Geometries {

// ---------------------------------------------------------------- points

Point* GeometryFactory::createPoint()
{
    return new Point();
}

Point* GeometryFactory::createPoint(const Point& p)
{
    // The constructor gets only the coordinates, so the SRID is carried over in a step of its own.
    Point* point = new Point(p.getX(), p.getY());
    point->setSRID(p.getSRID());
    return point;
}

Point* GeometryFactory::createPoint(double x, double y)
{
    return new Point(x, y);
}

PointZ* GeometryFactory::createPointZ()
{
    return new PointZ();
}

PointZ* GeometryFactory::createPointZ(const PointZ& p)
{
    PointZ* point = new PointZ(p.getX(), p.getY(), p.getZ());
    point->setSRID(p.getSRID());
    return point;
}

PointZ* GeometryFactory::createPointZ(double x, double y, double z)
{
    return new PointZ(x, y, z);
}

PointID* GeometryFactory::createPointID()
{
    return new PointID();
}

PointID* GeometryFactory::createPointID(const Point& p, int id, char layerID)
{
    PointID* point = new PointID(p.getX(), p.getY(), id, layerID);
    point->setSRID(p.getSRID());
    return point;
}

PointID* GeometryFactory::createPointID(double x, double y, int id, char layerID)
{
    return new PointID(x, y, id, layerID);
}

// ---------------------------------------------------------------- lines and rings

LineString* GeometryFactory::createLineString()
{
    return new LineString();
}

LineString* GeometryFactory::createLineString(const GeoVectorT<Point>& points)
{
    return new LineString(points);
}

// Callers with a temporary list land here, as flattenLine does; the list is passed on as an
// rvalue, so the source vector must not be read for its old contents afterwards.
LineString* GeometryFactory::createLineString(GeoVectorT<Point>&& points)
{
    return new LineString(std::move(points));
}

LineStringZ* GeometryFactory::createLineStringZ()
{
    return new LineStringZ();
}

LineStringZ* GeometryFactory::createLineStringZ(const GeoVectorT<PointZ>& points)
{
    return new LineStringZ(points);
}

LineStringZ* GeometryFactory::createLineStringZ(GeoVectorT<PointZ>&& points)
{
    return new LineStringZ(std::move(points));
}

LinearRing* GeometryFactory::createLinearRing()
{
    return new LinearRing();
}

LinearRing* GeometryFactory::createLinearRing(const GeoVectorT<Point>& points)
{
    return new LinearRing(points);
}

LinearRing* GeometryFactory::createLinearRing(GeoVectorT<Point>&& points)
{
    return new LinearRing(std::move(points));
}

LinearRingZ* GeometryFactory::createLinearRingZ()
{
    return new LinearRingZ();
}

LinearRingZ* GeometryFactory::createLinearRingZ(const GeoVectorT<PointZ>& points)
{
    return new LinearRingZ(points);
}

LinearRingZ* GeometryFactory::createLinearRingZ(GeoVectorT<PointZ>&& points)
{
    return new LinearRingZ(std::move(points));
}

// ---------------------------------------------------------------- polygons

Polygon* GeometryFactory::createPolygon()
{
    return new Polygon();
}

// The const on exterior does not mean that the ring stays with the caller. With takeOver true the
// pointer itself is given away, so the caller must neither delete it nor hand it to a second
// owner; flattenPolygon relies on this for the rings it has just made.
Polygon* GeometryFactory::createPolygon(const LinearRing* exterior, bool takeOver)
{
    return new Polygon(const_cast<LinearRing*>(exterior), takeOver);
}

// One takeOver flag covers the exterior and the holes, so owned and borrowed rings cannot be mixed
// in a call.
Polygon* GeometryFactory::createPolygon(const LinearRing* exterior, const GeoVectorT<LinearRing*>& holes,
    bool takeOver)
{
    return new Polygon(const_cast<LinearRing*>(exterior), holes, takeOver);
}

PolygonZ* GeometryFactory::createPolygonZ()
{
    return new PolygonZ();
}

PolygonZ* GeometryFactory::createPolygonZ(const LinearRingZ* exterior, bool takeOver)
{
    return new PolygonZ(const_cast<LinearRingZ*>(exterior), takeOver);
}

PolygonZ* GeometryFactory::createPolygonZ(const LinearRingZ* exterior, const GeoVectorT<LinearRingZ*>& holes,
    bool takeOver)
{
    return new PolygonZ(const_cast<LinearRingZ*>(exterior), holes, takeOver);
}

// ---------------------------------------------------------------- collections

GeometryCollection* GeometryFactory::createGeometryCollection()
{
    return new GeometryCollection();
}

// With takeOver true the collection stores the given pointers and deletes them in its destructor;
// with false it stores clones and the originals stay with the caller. Members must not be null,
// because the constructor reads the SRID of each one. It sets its own SRID from each in turn, so
// the last member decides: SRIDs 5, 5 and 7 give 7.
GeometryCollection* GeometryFactory::createGeometryCollection(const GeoVectorT<Geometry*>& members, bool takeOver)
{
    return new GeometryCollection(members, takeOver);
}

MultiLineString* GeometryFactory::createMultiLineString()
{
    return new MultiLineString();
}

MultiLineString* GeometryFactory::createMultiLineString(const GeoVectorT<LineString*>& members, bool takeOver)
{
    return new MultiLineString(members, takeOver);
}

MultiLineStringZ* GeometryFactory::createMultiLineStringZ()
{
    return new MultiLineStringZ();
}

MultiLineStringZ* GeometryFactory::createMultiLineStringZ(const GeoVectorT<LineStringZ*>& members, bool takeOver)
{
    return new MultiLineStringZ(members, takeOver);
}

MultiPolygon* GeometryFactory::createMultiPolygon()
{
    return new MultiPolygon();
}

MultiPolygon* GeometryFactory::createMultiPolygon(const GeoVectorT<Polygon*>& members, bool takeOver)
{
    return new MultiPolygon(members, takeOver);
}

MultiPolygonZ* GeometryFactory::createMultiPolygonZ()
{
    return new MultiPolygonZ();
}

MultiPolygonZ* GeometryFactory::createMultiPolygonZ(const GeoVectorT<PolygonZ*>& members, bool takeOver)
{
    return new MultiPolygonZ(members, takeOver);
}

MultiPoint* GeometryFactory::createMultiPoint()
{
    return new MultiPoint();
}

MultiPoint* GeometryFactory::createMultiPoint(const GeoVectorT<Point>& points)
{
    return new MultiPoint(points);
}

MultiPoint* GeometryFactory::createMultiPoint(GeoVectorT<Point>&& points)
{
    // Reading the list through a const reference selects the copying overload, so the caller's
    // vector keeps its points although it was passed as an rvalue.
    const GeoVectorT<Point>& copied = points;
    return createMultiPoint(copied);
}

// Copies the pointed-to points into a list of values and builds the multi point from that. With
// consume true the points are destroyed here, so each must come from new, appear only once in the
// list and not be used afterwards; the vector is const and still holds the old addresses on
// return.
MultiPoint* GeometryFactory::createMultiPoint(const GeoVectorT<Point*>& points, bool consume)
{
    GeoVectorT<Point> values;
    values.reserve(points.size());
    for (const Point* p : points) {
        // Null entries are dropped, so the result can hold fewer points than the list: three
        // entries with one null give two.
        if (!p)
            continue;
        Point value(p->getX(), p->getY());
        value.setSRID(p->getSRID());
        values.push_back(value);
    }
    // Must run after the loop above, which still reads the points. Null entries need no test here,
    // since destoryGeometry accepts them.
    if (consume) {
        for (const Point* p : points)
            destoryGeometry(p);
    }
    return new MultiPoint(values);
}

MultiPointZ* GeometryFactory::createMultiPointZ()
{
    return new MultiPointZ();
}

MultiPointZ* GeometryFactory::createMultiPointZ(const GeoVectorT<PointZ>& points)
{
    return new MultiPointZ(points);
}

MultiPointZ* GeometryFactory::createMultiPointZ(GeoVectorT<PointZ>&& points)
{
    const GeoVectorT<PointZ>& copied = points;
    return createMultiPointZ(copied);
}

// Follows the same ownership rule as the pointer overload of createMultiPoint: consume true
// destroys the listed points, false leaves them to the caller.
MultiPointZ* GeometryFactory::createMultiPointZ(const GeoVectorT<PointZ*>& points, bool consume)
{
    GeoVectorT<PointZ> values;
    values.reserve(points.size());
    for (const PointZ* p : points) {
        if (!p)
            continue;
        PointZ value(p->getX(), p->getY(), p->getZ());
        value.setSRID(p->getSRID());
        values.push_back(value);
    }
    if (consume) {
        for (const PointZ* p : points)
            destoryGeometry(p);
    }
    return new MultiPointZ(values);
}

// ---------------------------------------------------------------- release

void GeometryFactory::destoryGeometry(const Geometry* g)
{
    // Deleting null does nothing, so GeometryCollection::clear can pass its null entries without a
    // test.
    delete g;
}

// ---------------------------------------------------------------- flatten and promote

namespace {

// Vertex lists converted with SRID 0 on every vertex.
GeoVectorT<Point> flattenVertices(const GeoVectorT<PointZ>& points)
{
    // Drops z and keeps the number and order of vertices, so a closed ring stays closed: (1, 2, 9)
    // becomes (1, 2).
    GeoVectorT<Point> out;
    out.reserve(points.size());
    for (const PointZ& p : points)
        out.push_back(Point(p.getX(), p.getY()));
    return out;
}

GeoVectorT<PointZ> promoteVertices(const GeoVectorT<Point>& points)
{
    // Each z becomes 0, so flattening and then promoting does not bring heights back: (1, 2, 9)
    // ends as (1, 2, 0).
    GeoVectorT<PointZ> out;
    out.reserve(points.size());
    for (const Point& p : points)
        out.push_back(PointZ(p.getX(), p.getY(), 0.0));
    return out;
}

LineString* flattenLine(const LineStringZ* line)
{
    // Null passes through, so convertMembers can call this for empty entries without a test.
    return line ? GeometryFactory::createLineString(flattenVertices(line->getPoints())) : nullptr;
}

LinearRing* flattenRing(const LinearRingZ* ring)
{
    // A null ring stays null, so flattenPolygon needs no test for a missing ring.
    return ring ? GeometryFactory::createLinearRing(flattenVertices(ring->getPoints())) : nullptr;
}

LineStringZ* promoteLine(const LineString* line)
{
    return line ? GeometryFactory::createLineStringZ(promoteVertices(line->getPoints())) : nullptr;
}

LinearRingZ* promoteRing(const LinearRing* ring)
{
    return ring ? GeometryFactory::createLinearRingZ(promoteVertices(ring->getPoints())) : nullptr;
}

Polygon* flattenPolygon(const PolygonZ* polygon)
{
    if (!polygon)
        return nullptr;
    GeoVectorT<LinearRing*> holes;
    holes.reserve(polygon->getInteriorRingsCount());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        holes.push_back(flattenRing(polygon->getInteriorRing(i)));
    // The exterior and the holes were all made here and have no other owner, so the polygon takes
    // them over.
    return GeometryFactory::createPolygon(flattenRing(polygon->getExteriorRing()), holes, true);
}

PolygonZ* promotePolygon(const Polygon* polygon)
{
    if (!polygon)
        return nullptr;
    GeoVectorT<LinearRingZ*> holes;
    holes.reserve(polygon->getInteriorRingsCount());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        holes.push_back(promoteRing(polygon->getInteriorRing(i)));
    return GeometryFactory::createPolygonZ(promoteRing(polygon->getExteriorRing()), holes, true);
}

// Members of a multi geometry are read as the class the multi class names.
template <class OutCollection, class InMember, class Convert>
OutCollection* convertMembers(const GeometryCollection* in, OutCollection* made, Convert convert)
{
    // Holds the unfinished collection, so that it is destroyed with the members added so far if a
    // conversion throws; release() then passes the finished one to the caller.
    std::unique_ptr<OutCollection, GeometryDestroyer> out(made);
    for (std::uint64_t i = 0; i < in->getCount(); ++i)
        out->addGeometry(convert(static_cast<const InMember*>(in->getGeometry(i))), true);
    return out.release();
}

} // namespace

// Returns a new geometry owned by the caller, or null for a type without a case. A LineString,
// already 2D, therefore gives null and not a copy, and the caller has to keep using g itself. The
// SRID of g is not read.
Geometry* GeometryFactory::flattenGeometry(Geometry* g)
{
    if (!g)
        return nullptr;
    switch (g->getGeometryType()) {
    case GeometryType_LineStringZ:
        return flattenLine(static_cast<const LineStringZ*>(g));
    case GeometryType_LinearRingZ:
        return flattenRing(static_cast<const LinearRingZ*>(g));
    case GeometryType_PolygonZ:
        return flattenPolygon(static_cast<const PolygonZ*>(g));
    case GeometryType_MultiPointZ: {
        // Null entries are skipped: there is no point to convert.
        const GeometryCollection* in = static_cast<const GeometryCollection*>(g);
        std::unique_ptr<MultiPoint, GeometryDestroyer> out(createMultiPoint());
        for (std::uint64_t i = 0; i < in->getCount(); ++i) {
            // Skipping nulls can shift positions: p0, null, p2 give two points, with p2 now at
            // index 1.
            if (const Geometry* member = in->getGeometry(i)) {
                const PointZ* p = static_cast<const PointZ*>(member);
                out->addPoint(p->getX(), p->getY());
            }
        }
        return out.release();
    }
    case GeometryType_MultiLineStringZ:
        // The first template argument is the class to build, the second the class the members are
        // cast to. The second must match what the converter accepts.
        return convertMembers<MultiLineString, LineStringZ>(
            static_cast<const GeometryCollection*>(g), createMultiLineString(), flattenLine);
    case GeometryType_MultiPolygonZ:
        return convertMembers<MultiPolygon, PolygonZ>(
            static_cast<const GeometryCollection*>(g), createMultiPolygon(), flattenPolygon);
    case GeometryType_GeometryCollection: {
        GeometryCollection* in = static_cast<GeometryCollection*>(g);
        std::unique_ptr<GeometryCollection, GeometryDestroyer> out(createGeometryCollection());
        // addGeometry stores null too, so a member without a conversion leaves a null entry and
        // positions still match the input: a LineStringZ followed by a LineString becomes a
        // LineString followed by null.
        for (std::uint64_t i = 0; i < in->getCount(); ++i)
            out->addGeometry(flattenGeometry(in->getGeometry(i)), true);
        return out.release();
    }
    default:
        return nullptr;
    }
}

// Mirrors flattenGeometry with the same ownership and null rules, so a LineStringZ, which has no
// case here, gives null.
Geometry* GeometryFactory::promoteGeometry(Geometry* g)
{
    if (!g)
        return nullptr;
    switch (g->getGeometryType()) {
    case GeometryType_Point: {
        const Point* p = static_cast<const Point*>(g);
        return createPointZ(p->getX(), p->getY(), 0.0);
    }
    case GeometryType_LineString:
        return promoteLine(static_cast<const LineString*>(g));
    case GeometryType_LinearRing:
        return promoteRing(static_cast<const LinearRing*>(g));
    case GeometryType_Polygon:
        return promotePolygon(static_cast<const Polygon*>(g));
    case GeometryType_MultiPoint: {
        const GeometryCollection* in = static_cast<const GeometryCollection*>(g);
        std::unique_ptr<MultiPointZ, GeometryDestroyer> out(createMultiPointZ());
        for (std::uint64_t i = 0; i < in->getCount(); ++i) {
            if (const Geometry* member = in->getGeometry(i)) {
                const Point* p = static_cast<const Point*>(member);
                out->addPoint(p->getX(), p->getY(), 0.0);
            }
        }
        return out.release();
    }
    case GeometryType_MultiLineString:
        return convertMembers<MultiLineStringZ, LineString>(
            static_cast<const GeometryCollection*>(g), createMultiLineStringZ(), promoteLine);
    case GeometryType_MultiPolygon:
        return convertMembers<MultiPolygonZ, Polygon>(
            static_cast<const GeometryCollection*>(g), createMultiPolygonZ(), promotePolygon);
    case GeometryType_GeometryCollection: {
        GeometryCollection* in = static_cast<GeometryCollection*>(g);
        std::unique_ptr<GeometryCollection, GeometryDestroyer> out(createGeometryCollection());
        // Each promoted member is a new object, so the collection can take it over without sharing
        // anything with the input; null results are kept as null entries.
        for (std::uint64_t i = 0; i < in->getCount(); ++i)
            out->addGeometry(promoteGeometry(in->getGeometry(i)), true);
        return out.release();
    }
    default:
        return nullptr;
    }
}

} // namespace Geometries
} // namespace Vel
