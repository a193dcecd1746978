#pragma once

// Convex hulls of point lists, polygons, multi-polygons and any geometry,
// by the Graham scan. Every result is new and owned by the caller (release
// with GeometryFactory::destoryGeometry). A hull whose closed point list
// would hold three points or fewer (one or two distinct points, or points on
// one line) gives null.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class MultiPolygon;
class Polygon;
} // namespace Geometries

namespace Algorithm {

class GeoConvexHull {
public:
    // The closed hull ring, or null.
    static Geometries::LinearRing* ConvexHull(const Geometries::GeoVectorT<Geometries::Point>& points);
    // Over every vertex of the geometry, closing vertices included; null for null.
    static Geometries::LinearRing* ConvexHull(const Geometries::Geometry* geometry);

    // The hull ring as the exterior of a new polygon, or null.
    static Geometries::Polygon* PointsConvexHull(const Geometries::GeoVectorT<Geometries::Point>& points);
    static Geometries::Polygon* GeometryConvexHull(const Geometries::Geometry* geometry);

    // Null for a null polygon, one without exterior ring or with three
    // stored exterior points or fewer; a copy (holes included) of a convex
    // polygon; otherwise the hull of the exterior ring.
    static Geometries::Polygon* PolygonConvexHull(const Geometries::Polygon* polygon);
    // The hull of the exterior rings of all members (members without one are
    // skipped); null for two points or fewer.
    static Geometries::Polygon* MultiPolygonConvexHull(const Geometries::MultiPolygon* polygons);
};

} // namespace Algorithm
} // namespace Vel
