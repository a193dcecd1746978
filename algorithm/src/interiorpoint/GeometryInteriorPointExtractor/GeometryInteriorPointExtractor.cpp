// The triangulation method, the convex vertex and the middle points.

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>

#include <Algorithm/triangulate/Delaunay.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "interiorpoint/InteriorPointMeans.h"
#include "triangulate/LargestTriangle.h"

#include <cstddef>
#include <cstdint>

namespace Vel {
namespace Algorithm {

using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::MultiPoint;
using Geometries::Point;
using Geometries::Polygon;
using InteriorPointMeans::addResultPoints;
using InteriorPointMeans::appendResultPoints;

namespace {

// Corners of a near-rectangle may be this many degrees off a right angle.
const double RECTANGLE_TOLERANCE_DEGREES = 5.0;

// The centroid of the largest triangle of the polygon's constrained
// triangulation; the holes stay empty through their hole points.
Point* largestTriangleCenter(const Polygon* polygon)
{
    Point center;
    // With no usable triangle the result is null instead of a default point, so callers can tell
    // failure from a real centre at the origin.
    if (!cacLargestTriangleCenter(polygon, true, center))
        return nullptr;
    return GeometryFactory::createPoint(center);
}

} // namespace

// The type decides the shape of the result: a ring or polygon gives a single point or null, while
// a multi-polygon or collection gives a multi-point even when it has no members. The static casts
// rely on getGeometryType() matching the object's real class.
Geometry* GeometryInteriorPointExtractor::extractInteriorPoint(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        return extractLinearRingInteriorPoint(static_cast<const LinearRing*>(geometry));
    case Geometries::GeometryType_Polygon:
        return extractPolygonInteriorPoint(static_cast<const Polygon*>(geometry));
    case Geometries::GeometryType_MultiPolygon: {
        const Geometries::MultiPolygon* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        MultiPoint* result = GeometryFactory::createMultiPoint();
        // A polygon without a point reaches addResultPoints as null, so that helper has to accept
        // null.
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            addResultPoints(extractPolygonInteriorPoint(polygons->getPolygon(i)), result);
        return result;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const GeometryCollection* members = static_cast<const GeometryCollection*>(geometry);
        MultiPoint* result = GeometryFactory::createMultiPoint();
        // The recursion can return a whole multi-point for a nested collection, so the helper
        // receives multi-points here as well as single points and null.
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            addResultPoints(extractInteriorPoint(members->getGeometry(i)), result);
        return result;
    }
    // Points and lines enclose no area, so they end here with null.
    default:
        return nullptr;
    }
}

void GeometryInteriorPointExtractor::extractInteriorPoint(const Geometry* geometry, GeoVectorT<Point>& points)
{
    appendResultPoints(extractInteriorPoint(geometry), points);
}

// The cheap closed forms are tried first and the triangulation last. The ring is read as closed,
// its last point repeating the first, so four points are the fewest that enclose an area.
Point* GeometryInteriorPointExtractor::extractPolygonInteriorPoint(const Polygon* polygon)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return nullptr;
    const GeoVectorT<Point>& ring = polygon->getExteriorRing()->getPoints();
    if (ring.size() < 4)
        return nullptr;
    // Only three corners are averaged, as the fourth point closes the ring: (0,0), (6,0), (0,3),
    // (0,0) gives (2,1). A triangle with holes is kept out because its centroid could fall into a
    // hole.
    if (ring.size() == 4 && polygon->getInteriorRingsCount() == 0)
        return GeometryFactory::createPoint((ring[0].getX() + ring[1].getX() + ring[2].getX()) / 3.0,
                                            (ring[0].getY() + ring[1].getY() + ring[2].getY()) / 3.0);
    // The size check above guarantees that ring[3] exists. Corners (0,0), (4,0), (4,2), (0,2)
    // average to (2,1).
    if (polygon->isCloseToRectangle(RECTANGLE_TOLERANCE_DEGREES))
        return GeometryFactory::createPoint(
            (ring[0].getX() + ring[1].getX() + ring[2].getX() + ring[3].getX()) / 4.0,
            (ring[0].getY() + ring[1].getY() + ring[2].getY() + ring[3].getY()) / 4.0);
    return largestTriangleCenter(polygon);
}

Point* GeometryInteriorPointExtractor::extractLinearRingInteriorPoint(const LinearRing* ring)
{
    Point point(0.0, 0.0);
    // The starting (0,0) is never handed out, since failure returns null.
    if (!cacLinearRingHolePoint(ring, point))
        return nullptr;
    return GeometryFactory::createPoint(point);
}

// The highest vertex, and the rightmost among equally high ones, is an extreme point of the ring,
// so the ring cannot be reflex there. For (0,0), (4,0), (4,3), (1,3), (0,0) the index moves from 0
// to 1 to 2 and (4,3) is returned.
Point GeometryInteriorPointExtractor::extractLinearRingConvexPoint(const LinearRing* ring)
{
    // The origin stands for "no vertex" here and looks like a real one, so callers that may hold
    // an empty ring must check that themselves.
    if (ring == nullptr || ring->getPointsCount() == 0)
        return Point(0.0, 0.0);
    const GeoVectorT<Point>& points = ring->getPoints();
    std::size_t top = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const Point& p = points[i];
        // The tie on y needs the x test: a vertex in the middle of a flat top edge is no corner.
        // Strict comparisons keep the first of equal points, so the closing point never replaces
        // it.
        if (p.getY() > points[top].getY() || (p.getY() == points[top].getY() && p.getX() > points[top].getX()))
            top = i;
    }
    return points[top];
}

// Results are appended and existing entries stay. extractGeometryDelegatePoint sends only points
// and lines here and splits collections itself.
void GeometryInteriorPointExtractor::extractMiddlePoint(const Geometry* geometry, GeoVectorT<Point>& points)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
        points.push_back(*static_cast<const Point*>(geometry));
        break;
    case Geometries::GeometryType_LineString:
    // A ring is measured as a line, so its point lies halfway round the outline and not inside it.
    case Geometries::GeometryType_LinearRing:
        points.push_back(GeometryAlgorithm::cacPointOnLineString(static_cast<const LineString*>(geometry), 0.5,
                                                                 GeometryAlgorithm::GeoALG_ZERO));
        break;
    case Geometries::GeometryType_MultiPoint: {
        const MultiPoint* members = static_cast<const MultiPoint*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            points.push_back(members->getPoint(i));
        break;
    }
    case Geometries::GeometryType_MultiLineString: {
        const Geometries::MultiLineString* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        // Each line contributes its own middle, in member order, instead of one for the whole set.
        for (std::uint64_t i = 0; i < lines->getCount(); ++i)
            points.push_back(GeometryAlgorithm::cacPointOnLineString(lines->getLineString(i), 0.5,
                                                                     GeometryAlgorithm::GeoALG_ZERO));
        break;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const GeometryCollection* members = static_cast<const GeometryCollection*>(geometry);
        // Nested collections are flattened into the same list, and a null member adds nothing.
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            extractMiddlePoint(members->getGeometry(i), points);
        break;
    }
    // Polygons and multi-polygons add no point, also when they are members of a collection.
    default:
        break;
    }
}

} // namespace Algorithm
} // namespace Vel
