/*
 * Builds convex hulls as closed rings or as polygons around such rings. Each entry gathers points
 * from its input, runs GrahamScanConvexHull over them and closes the result, except that a polygon
 * already convex is simply cloned. Null stands for no hull throughout: missing input and points
 * that span no area yield it, and the polygon forms pass it on.
 */
#include <Algorithm/geom/GeoConvexHull.h>

#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/GrahamScanConvexHull.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <cstddef>
#include <cstdint>
#include <utility>

namespace Vel {
namespace Algorithm {

using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Closes the scanned hull; a closed list of three points or fewer (two
// distinct points at most) is no ring.
LinearRing* closeHull(GeoVectorT<Point>& hull)
{
    if (hull.empty())
        return nullptr;
    // The first point is repeated at the end, so a triangle arrives with three points and leaves
    // with four, the smallest ring that passes the test below.
    hull.push_back(hull[0]);
    if (hull.size() <= 3)
        return nullptr;
    return GeometryFactory::createLinearRing(std::move(hull));
}

void appendPoints(const LinearRing& ring, GeoVectorT<const Point*>& points)
{
    for (std::uint64_t i = 0; i < ring.getPointsCount(); ++i)
        points.push_back(&ring.getPoint(i));
}

Polygon* polygonOf(LinearRing* ring)
{
    // The null test lets callers chain the hull and the wrapping without checking in between.
    return ring == nullptr ? nullptr : GeometryFactory::createPolygon(ring, true);
}

} // namespace

LinearRing* GeoConvexHull::ConvexHull(const GeoVectorT<Point>& points)
{
    if (points.empty())
        return nullptr;
    GeoVectorT<Point> hull;
    GrahamScanConvexHull()(points, hull);
    return closeHull(hull);
}

LinearRing* GeoConvexHull::ConvexHull(const Geometries::Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    // Holds addresses of points inside the geometry, not copies, so the geometry must stay
    // unchanged until the scan has finished.
    GeoVectorT<const Point*> points;
    if (geometry->getGeometryType() == Geometries::GeometryType_Polygon) {
        // The points of its rings, gathered in the order the general walk
        // gives them without its lists of parts (a polygon per feature is
        // the common case of callers that measure layers).
        const Polygon* polygon = static_cast<const Polygon*>(geometry);
        const LinearRing* exterior = polygon->getExteriorRing();
        // Counting first gives one exact reservation; missing rings count as zero here and are
        // skipped again when the points are appended.
        std::size_t count = exterior != nullptr ? exterior->getPointsCount() : 0;
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            count += polygon->getInteriorRing(i) != nullptr ? polygon->getInteriorRing(i)->getPointsCount() : 0;
        points.reserve(count);
        if (exterior != nullptr)
            appendPoints(*exterior, points);
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            if (polygon->getInteriorRing(i) != nullptr)
                appendPoints(*polygon->getInteriorRing(i), points);
    } else {
        GeometryUtil::getPoint(geometry, points, false);
    }
    if (points.empty())
        return nullptr;
    GeoVectorT<Point> hull;
    GrahamScanConvexHull()(points, hull);
    return closeHull(hull);
}

Polygon* GeoConvexHull::PointsConvexHull(const GeoVectorT<Point>& points)
{
    return polygonOf(ConvexHull(points));
}

Polygon* GeoConvexHull::GeometryConvexHull(const Geometries::Geometry* geometry)
{
    return polygonOf(ConvexHull(geometry));
}

Polygon* GeoConvexHull::PolygonConvexHull(const Polygon* polygon)
{
    const LinearRing* exterior = polygon != nullptr ? polygon->getExteriorRing() : nullptr;
    // A closed ring of three points has at most two distinct ones, so it cannot enclose an area.
    if (exterior == nullptr || exterior->getPointsCount() <= 3)
        return nullptr;
    // The clone keeps both paths alike for the caller: the result is a separate object and never
    // the argument itself.
    if (polygon->isConvex())
        return polygon->clone();
    return PointsConvexHull(exterior->getPoints());
}

Polygon* GeoConvexHull::MultiPolygonConvexHull(const Geometries::MultiPolygon* polygons)
{
    if (polygons == nullptr)
        return nullptr;
    GeoVectorT<Point> points;
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
        const Polygon* member = polygons->getPolygon(i);
        if (member == nullptr || member->getExteriorRing() == nullptr)
            continue;
        const GeoVectorT<Point>& ring = member->getExteriorRing()->getPoints();
        // Leaves out each ring's closing copy, so a square stored as five points adds four.
        // Writing k + 1 < size rather than k < size - 1 keeps an empty ring from wrapping the
        // unsigned size around.
        for (std::size_t k = 0; k + 1 < ring.size(); ++k)
            points.push_back(ring[k]);
    }
    // Counted over all members together, since the hull spans the whole set and not one polygon at
    // a time.
    if (points.size() <= 2)
        return nullptr;
    GeoVectorT<Point> hull;
    GrahamScanConvexHull()(points, hull);
    return polygonOf(closeHull(hull));
}

} // namespace Algorithm
} // namespace Vel
