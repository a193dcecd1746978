/*
 * Converts geometries to GEOS and back, keeping x and y only. toGeosGeometry picks a converter by
 * geometry type and fromGeosGeometry by GEOS type id; general collections come back to these two
 * for each member, so nested collections convert by recursion. Coordinates of lines and rings pass
 * through per-thread scratch buffers, one for each direction, in a single bulk copy. Null stands
 * for a result that could not be made, while an unusable hole or member is dropped and the rest is
 * kept. Whoever calls toGeosGeometry owns the GEOS geometry it returns.
 */
#include "GeosConverter.h"

#include "GeosContext.h"

#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LineStringZ.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LinearRingZ.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <Geometries/PolygonZ.h>

#include <vector>

namespace Vel {
namespace GeosBridge {

using namespace Vel::Geometries;

namespace {

// GEOS type ids of the C API.
const int GeosPoint = GEOS_POINT;
const int GeosLineString = GEOS_LINESTRING;
const int GeosLinearRing = GEOS_LINEARRING;
const int GeosPolygon = GEOS_POLYGON;
const int GeosMultiPoint = GEOS_MULTIPOINT;
const int GeosMultiLineString = GEOS_MULTILINESTRING;
const int GeosMultiPolygon = GEOS_MULTIPOLYGON;
const int GeosCollection = GEOS_GEOMETRYCOLLECTION;

const std::uint64_t MinLineVertices = 2;
// A closed triangle is the smallest ring: three corners and the first one again. Fewer vertices
// give null in both directions.
const std::uint64_t MinRingVertices = 4;

// ---- to GEOS ------------------------------------------------------------

// A kept scratch buffer is given back once a very long line has grown it.
void dropIfLarge(std::vector<double>& buffer)
{
    // clear() would keep the memory, so the buffer is swapped with an empty temporary that takes
    // the memory along when it dies. The limit of 65536 doubles is room for the x and y of 32768
    // vertices.
    if (buffer.capacity() > 65536)
        std::vector<double>().swap(buffer);
}

// The scratch lists of the conversions, one per thread and direction. Out
// of line, so that a conversion looks the thread's list up once and not
// again inside its loop over the vertices.
__attribute__((noinline)) std::vector<double>& writeScratch()
{
    thread_local std::vector<double> xy;
    return xy;
}

__attribute__((noinline)) std::vector<double>& readScratch()
{
    thread_local std::vector<double> xy;
    return xy;
}

// A 2-D GEOS coordinate sequence of the x and y of every vertex, in order.
// Works for the vertex lists of LineString (Point) and LineStringZ (PointZ).
template <class Vertices>
GEOSCoordSequence* toGeosSequence(const Vertices& vertices)
{
    const std::size_t count = static_cast<std::size_t>(vertices.size());
    // One buffer per thread, grown to the longest ring seen: GEOS copies
    // from it, so converting a geometry allocates no scratch list.
    std::vector<double>& xy = writeScratch();
    xy.clear();
    xy.reserve(2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        xy.push_back(vertices[i].getX());
        xy.push_back(vertices[i].getY());
    }
    // The two zeros say that the buffer holds neither Z nor M: the vertices (1,2), (3,4) go over
    // as 1, 2, 3, 4 with a count of 2. GEOS has its own copy by the time dropIfLarge runs, so that
    // order must stay.
    GEOSCoordSequence* sequence =
        GEOSCoordSeq_copyFromBuffer_r(GeosContext::handle(), xy.data(), static_cast<unsigned int>(count), 0, 0);
    dropIfLarge(xy);
    return sequence;
}

template <class Line>
GEOSGeometry* lineToGeos(const Line* line)
{
    // The line itself must not be null; the callers check that. Returning before the sequence is
    // made leaves nothing to release.
    if (line->getPointsCount() < MinLineVertices)
        return nullptr;
    GEOSCoordSequence* sequence = toGeosSequence(line->getPoints());
    if (sequence == nullptr)
        return nullptr;
    // GEOS takes the sequence over, also when it fails.
    return GEOSGeom_createLineString_r(GeosContext::handle(), sequence);
}

template <class Ring>
GEOSGeometry* ringToGeos(const Ring* ring)
{
    if (ring == nullptr || ring->getPointsCount() < MinRingVertices)
        return nullptr;
    GEOSCoordSequence* sequence = toGeosSequence(ring->getPoints());
    if (sequence == nullptr)
        return nullptr;
    // Null when GEOS refuses the ring (not closed); the sequence is released.
    return GEOSGeom_createLinearRing_r(GeosContext::handle(), sequence);
}

template <class Poly>
GEOSGeometry* polygonToGeos(const Poly* polygon)
{
    // The shell comes first: without it there is no polygon, and at this point no holes have been
    // made that would need releasing.
    GEOSGeometry* shell = ringToGeos(polygon->getExteriorRing());
    if (shell == nullptr)
        return nullptr;
    std::vector<GEOSGeometry*> holes;
    const std::uint64_t holeCount = polygon->getInteriorRingsCount();
    holes.reserve(static_cast<std::size_t>(holeCount));
    for (std::uint64_t i = 0; i < holeCount; ++i) {
        // An unusable hole is skipped, so the GEOS polygon can cover more area than its source,
        // and the numbers of later holes shift down.
        if (GEOSGeometry* hole = ringToGeos(polygon->getInteriorRing(i)))
            holes.push_back(hole);
    }
    // GEOS takes the shell and the holes over, also when it fails.
    return GEOSGeom_createPolygon_r(GeosContext::handle(), shell, holes.empty() ? nullptr : holes.data(),
                                    static_cast<unsigned int>(holes.size()));
}

GEOSGeometry* pointToGeos(const Point* point)
{
    return GEOSGeom_createPointFromXY_r(GeosContext::handle(), point->getX(), point->getY());
}

// Converts one member of a multi geometry; a member whose class does not
// belong in the collection is left out rather than read as the wrong class.
GEOSGeometry* memberToGeos(const Geometry* member, int geosType)
{
    if (member == nullptr)
        return nullptr;
    const GeometryType type = member->getGeometryType();
    // geosType is the kind of collection being built and decides which members fit. Rings in a
    // multi line go through lineToGeos, so they need two vertices and not four, and need not be
    // closed.
    switch (geosType) {
    case GeosMultiPoint:
        return type == GeometryType_Point ? pointToGeos(static_cast<const Point*>(member)) : nullptr;
    case GeosMultiLineString:
        if (type == GeometryType_LineString || type == GeometryType_LinearRing)
            return lineToGeos(static_cast<const LineString*>(member));
        if (type == GeometryType_LineStringZ || type == GeometryType_LinearRingZ)
            return lineToGeos(static_cast<const LineStringZ*>(member));
        return nullptr;
    case GeosMultiPolygon:
        if (type == GeometryType_Polygon)
            return polygonToGeos(static_cast<const Polygon*>(member));
        if (type == GeometryType_PolygonZ)
            return polygonToGeos(static_cast<const PolygonZ*>(member));
        return nullptr;
    default:
        return GeosConverter::toGeosGeometry(member);
    }
}

GEOSGeometry* collectionToGeos(const GeometryCollection* collection, int geosType)
{
    const std::uint64_t count = collection->getCount();
    // An empty collection gives null, not an empty GEOS collection, and so does one whose members
    // all fail. With three members of which one fails, the result has two.
    if (count == 0)
        return nullptr;
    std::vector<GEOSGeometry*> members;
    members.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (GEOSGeometry* member = memberToGeos(collection->getGeometry(i), geosType))
            members.push_back(member);
    }
    if (members.empty())
        return nullptr;
    // GEOS takes the members over, also when it fails.
    return GEOSGeom_createCollection_r(GeosContext::handle(), geosType, members.data(),
                                       static_cast<unsigned int>(members.size()));
}

// ---- from GEOS ----------------------------------------------------------

// The x and y of every coordinate of a GEOS sequence; false when GEOS fails.
bool readSequence(const GEOSCoordSequence* sequence, std::vector<double>& xy, unsigned int& count)
{
    GEOSContextHandle_t context = GeosContext::handle();
    count = 0;
    // The size call returns 0 on failure; count is set to 0 beforehand so that the caller has a
    // defined value even without a sequence.
    if (sequence == nullptr || GEOSCoordSeq_getSize_r(context, sequence, &count) == 0)
        return false;
    xy.resize(2 * static_cast<std::size_t>(count));
    // A sequence without coordinates is a success here; the minimum count in readVertices turns it
    // into null.
    if (count == 0)
        return true;
    return GEOSCoordSeq_copyToBuffer_r(context, sequence, xy.data(), 0, 0) != 0;
}

// Reads a GEOS line or ring into a new object from create. The object is made after both checks,
// so a failed read or a short sequence leaves nothing to free. readSequence fills count before the
// comparison reads it, as || evaluates left to right.
template <class Line>
Line* readVertices(const GEOSGeometry* geometry, std::uint64_t minimumCount, Line* (*create)())
{
    // Reused from call to call, as in toGeosSequence.
    std::vector<double>& xy = readScratch();
    unsigned int count = 0;
    if (!readSequence(GEOSGeom_getCoordSeq_r(GeosContext::handle(), geometry), xy, count)
        || count < minimumCount)
        return nullptr;
    Line* line = create();
    // The vertex list is sized once and filled in place: no call per vertex.
    GeoVectorT<Point>& points = line->getPoints();
    points.resize(count);
    // Taken after the resize, which may move the storage. The buffer holds pairs: vertex 1 is at
    // xy[2] and xy[3].
    Point* out = points.data();
    for (unsigned int i = 0; i < count; ++i) {
        out[i].setX(xy[2 * i]);
        out[i].setY(xy[2 * i + 1]);
    }
    dropIfLarge(xy);
    return line;
}

LineString* lineFromGeos(const GEOSGeometry* geometry)
{
    return readVertices<LineString>(geometry, MinLineVertices, &GeometryFactory::createLineString);
}

LinearRing* ringFromGeos(const GEOSGeometry* geometry)
{
    return readVertices<LinearRing>(geometry, MinRingVertices, &GeometryFactory::createLinearRing);
}

// An empty GEOS point has no coordinate to read (reading one crashes GEOS
// 3.11), so it gives null like every other empty result.
bool readPoint(const GEOSGeometry* geometry, double& x, double& y)
{
    GEOSContextHandle_t context = GeosContext::handle();
    // GEOSisEmpty_r gives 1 for empty and 2 on failure, so the test against 0 turns away both.
    if (GEOSisEmpty_r(context, geometry) != 0)
        return false;
    const GEOSCoordSequence* sequence = GEOSGeom_getCoordSeq_r(context, geometry);
    unsigned int count = 0;
    if (sequence == nullptr || GEOSCoordSeq_getSize_r(context, sequence, &count) == 0 || count == 0)
        return false;
    return GEOSCoordSeq_getXY_r(context, sequence, 0, &x, &y) != 0;
}

Point* pointFromGeos(const GEOSGeometry* geometry)
{
    double x = 0.0;
    double y = 0.0;
    if (!readPoint(geometry, x, y))
        return nullptr;
    return GeometryFactory::createPoint(x, y);
}

Polygon* polygonFromGeos(const GEOSGeometry* geometry)
{
    GEOSContextHandle_t context = GeosContext::handle();
    // The ring belongs to the GEOS polygon and is only read, not released. An empty polygon has a
    // shell without coordinates, which is below the ring minimum, so it gives null.
    LinearRing* shell = ringFromGeos(GEOSGetExteriorRing_r(context, geometry));
    if (shell == nullptr)
        return nullptr;
    Polygon* polygon = GeometryFactory::createPolygon(shell, true);
    // GEOS answers -1 on failure, in which case the loop does not run and the polygon is returned
    // without holes.
    const int holeCount = GEOSGetNumInteriorRings_r(context, geometry);
    for (int i = 0; i < holeCount; ++i) {
        if (LinearRing* hole = ringFromGeos(GEOSGetInteriorRingN_r(context, geometry, i)))
            polygon->addInteriorRing(hole, true);
    }
    return polygon;
}

MultiPoint* multiPointFromGeos(const GEOSGeometry* geometry, int count)
{
    MultiPoint* multiPoint = GeometryFactory::createMultiPoint();
    for (int i = 0; i < count; ++i) {
        double x = 0.0;
        double y = 0.0;
        // An empty point is left out, so the result can hold fewer points than count, even none,
        // and is still not null.
        if (readPoint(GEOSGetGeometryN_r(GeosContext::handle(), geometry, i), x, y))
            multiPoint->addPoint(x, y);
    }
    return multiPoint;
}

MultiLineString* multiLineFromGeos(const GEOSGeometry* geometry, int count)
{
    MultiLineString* multiLine = GeometryFactory::createMultiLineString();
    for (int i = 0; i < count; ++i) {
        // The GEOS member stays the property of geometry; lineFromGeos copies its coordinates.
        // Lines under two vertices are skipped.
        if (LineString* line = lineFromGeos(GEOSGetGeometryN_r(GeosContext::handle(), geometry, i)))
            multiLine->addLineString(line, true);
    }
    return multiLine;
}

MultiPolygon* multiPolygonFromGeos(const GEOSGeometry* geometry, int count)
{
    MultiPolygon* multiPolygon = GeometryFactory::createMultiPolygon();
    for (int i = 0; i < count; ++i) {
        if (Polygon* polygon = polygonFromGeos(GEOSGetGeometryN_r(GeosContext::handle(), geometry, i)))
            multiPolygon->addPolygon(polygon, true);
    }
    return multiPolygon;
}

GeometryCollection* collectionFromGeos(const GEOSGeometry* geometry, int count)
{
    GeometryCollection* collection = GeometryFactory::createGeometryCollection();
    for (int i = 0; i < count; ++i) {
        // Each member is dispatched on its own type id, which handles collections inside
        // collections. A nested empty collection gives null and is dropped.
        if (Geometry* member = GeosConverter::fromGeosGeometry(GEOSGetGeometryN_r(GeosContext::handle(), geometry, i)))
            collection->addGeometry(member, true);
    }
    return collection;
}

} // namespace

// The type value decides the static_cast, so a new type needs a case that names its real class.
// Types not listed give null.
GEOSGeometry* GeosConverter::toGeosGeometry(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case GeometryType_Point:  // Point, PointZ and PointID
        return pointToGeos(static_cast<const Point*>(geometry));
    case GeometryType_LineString:
        return lineToGeos(static_cast<const LineString*>(geometry));
    case GeometryType_LineStringZ:
        return lineToGeos(static_cast<const LineStringZ*>(geometry));
    case GeometryType_LinearRing:
        return ringToGeos(static_cast<const LinearRing*>(geometry));
    case GeometryType_LinearRingZ:
        return ringToGeos(static_cast<const LinearRingZ*>(geometry));
    case GeometryType_Polygon:
        return polygonToGeos(static_cast<const Polygon*>(geometry));
    case GeometryType_PolygonZ:
        return polygonToGeos(static_cast<const PolygonZ*>(geometry));
    case GeometryType_MultiPoint:
    case GeometryType_MultiPointZ:
        // The plain and Z variants share a path, as memberToGeos looks at each member's own type.
        return collectionToGeos(static_cast<const GeometryCollection*>(geometry), GeosMultiPoint);
    case GeometryType_MultiLineString:
    case GeometryType_MultiLineStringZ:
        return collectionToGeos(static_cast<const GeometryCollection*>(geometry), GeosMultiLineString);
    case GeometryType_MultiPolygon:
    case GeometryType_MultiPolygonZ:
        return collectionToGeos(static_cast<const GeometryCollection*>(geometry), GeosMultiPolygon);
    case GeometryType_GeometryCollection:
        return collectionToGeos(static_cast<const GeometryCollection*>(geometry), GeosCollection);
    default:
        return nullptr;
    }
}

GEOSGeometry* GeosConverter::envelopeToGeosGeometry(const Envelope& envelope)
{
    if (!envelope.isValid())
        return nullptr;
    Polygon* rectangle = envelope.toPolygon();
    GEOSGeometry* result = toGeosGeometry(rectangle);
    // The temporary polygon can go before the return because the GEOS geometry holds its own copy
    // of the coordinates.
    GeometryFactory::destoryGeometry(rectangle);
    return result;
}

// Builds a new object and leaves the GEOS geometry with its owner. A type id of -1, the failure
// answer, lands in the default branch and gives null.
Geometry* GeosConverter::fromGeosGeometry(const GEOSGeometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    GEOSContextHandle_t context = GeosContext::handle();
    const int type = GEOSGeomTypeId_r(context, geometry);
    switch (type) {
    case GeosPoint:
        return pointFromGeos(geometry);
    case GeosLineString:
        return lineFromGeos(geometry);
    case GeosLinearRing:
        return ringFromGeos(geometry);
    case GeosPolygon:
        return polygonFromGeos(geometry);
    case GeosMultiPoint:
    case GeosMultiLineString:
    case GeosMultiPolygon:
    case GeosCollection: {
        const int count = GEOSGetNumGeometries_r(context, geometry);
        // Covers an empty collection (0) and a GEOS failure (-1). So a multi geometry with no
        // members gives null, while one whose members are all skipped comes back as an empty
        // object.
        if (count <= 0)
            return nullptr;
        if (type == GeosMultiPoint)
            return multiPointFromGeos(geometry, count);
        if (type == GeosMultiLineString)
            return multiLineFromGeos(geometry, count);
        if (type == GeosMultiPolygon)
            return multiPolygonFromGeos(geometry, count);
        return collectionFromGeos(geometry, count);
    }
    default:
        return nullptr;
    }
}

} // namespace GeosBridge
} // namespace Vel
