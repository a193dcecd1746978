#pragma once

// Points inside areas, middle points of lines and one representative
// ("delegate") point per part of any geometry. Several methods sit side by
// side, trading speed against quality:
// - extractInteriorPoint and extractPolygonInteriorPoint: the centroid of
//   the largest triangle of a constrained triangulation;
// - extractPolygonInteriorPoint2: a junction or a balanced triangle of the
//   triangle tree of the polygon;
// - extractGeometryInteriorPoint: label points with an orientation angle,
//   steered by a convexity and a balance threshold;
// - the Quickly forms: from the vertices alone, without triangulating.
//
// Results returned by pointer are new and owned by the caller (release with
// GeometryFactory::destoryGeometry); forms that fill a point list append and
// never clear it. The Z types give no result. Nothing is printed or thrown.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class Polygon;
} // namespace Geometries

namespace Algorithm {

class GeometryInteriorPointExtractor {
public:
    GeometryInteriorPointExtractor& operator=(const GeometryInteriorPointExtractor&) = default;

    // ---- Triangulation method --------------------------------------------

    // A Point for a ring or polygon; a MultiPoint (possibly empty) for a
    // multi-polygon or collection; null for anything else.
    static Geometries::Geometry* extractInteriorPoint(const Geometries::Geometry* geometry);
    // Appends the point or points of the form above.
    static void extractInteriorPoint(const Geometries::Geometry* geometry,
                                     Geometries::GeoVectorT<Geometries::Point>& points);
    // The centroid of a triangle, the vertex mean of a near-rectangle,
    // otherwise the centroid of the largest triangle of the polygon's
    // constrained triangulation (holes left empty; equal areas go to the
    // triangle whose corners, read counter-clockwise from the smallest, come
    // first). Null for fewer than four stored exterior points or no triangle.
    static Geometries::Point* extractPolygonInteriorPoint(const Geometries::Polygon* polygon);
    // The hole point the triangulation gives the ring, or null.
    static Geometries::Point* extractLinearRingInteriorPoint(const Geometries::LinearRing* ring);
    // The vertex of greatest y (then greatest x, then first in ring order),
    // which is convex in a simple ring; (0, 0) for a null or empty ring.
    static Geometries::Point extractLinearRingConvexPoint(const Geometries::LinearRing* ring);
    // Points as they are, the half-length point of every line; nothing for
    // areas.
    static void extractMiddlePoint(const Geometries::Geometry* geometry,
                                   Geometries::GeoVectorT<Geometries::Point>& points);

    // ---- Triangle-tree method ----------------------------------------------

    // Method bits: 1 the branch-node method, 2 the branch-balance method (1
    // wins when both are set). Without a bit, or when the method finds
    // nothing, the exterior ring's vertex mean (which can lie outside a
    // concave polygon). Null for a null polygon or fewer than four stored
    // exterior points.
    static Geometries::Point* extractPolygonInteriorPoint2(const Geometries::Polygon* polygon,
                                                           unsigned char methods);

    // ---- Label points ------------------------------------------------------

    // Balance in [0, 1], convexity in (0, 1]; anything else gives null. The
    // angle (radians) is written only when it is 0 or greater on entry.
    static Geometries::Point* extractGeometryInteriorPoint(const Geometries::Polygon* polygon, double& angle,
                                                           double balance, double convexity);
    // A Point for a ring or polygon, a MultiPoint for a multi-polygon or
    // collection, null otherwise; no angle.
    static Geometries::Geometry* extractGeometryInteriorPoint(const Geometries::Geometry* geometry, double balance,
                                                              double convexity);
    static void extractGeometryInteriorPoint(const Geometries::Geometry* geometry,
                                             Geometries::GeoVectorT<Geometries::Point>& points, double balance,
                                             double convexity);
    // One point and its angle for each polygon that yields a point.
    static void extractGeometryInteriorPoint(const Geometries::Geometry* geometry,
                                             Geometries::GeoVectorT<Geometries::Point>& points,
                                             AlgorithmVectorT<double>& angles, double balance, double convexity);

    // One representative point per part: label points (balance 0.65,
    // convexity 0.85) of rings and polygons, middle points of points and
    // lines.
    static void extractGeometryDelegatePoint(const Geometries::Geometry* geometry,
                                             Geometries::GeoVectorT<Geometries::Point>& points);
    // With average: a Point at the mean of the delegate points ((0, 0) when
    // there is none). Without: null, a Point or a MultiPoint. Null for null.
    static Geometries::Geometry* extractGeometryDelegatePoint(const Geometries::Geometry* geometry, bool average);

    // ---- Quick method --------------------------------------------------------

    // From the delegate triangle of the topmost exterior vertex: its
    // centroid, or the midpoint between the apex and the nearest vertex
    // inside it. Null for null, fewer than four stored points or no
    // candidate vertex.
    static Geometries::Point* extractPolygonInteriorPointQuickly(const Geometries::Polygon* polygon);
    // A Point for a ring or polygon, a MultiPoint for a multi-polygon or
    // collection (null instead of an empty one), null otherwise.
    static Geometries::Geometry* extractGeometryInteriorPointQuickly(const Geometries::Geometry* geometry);

private:
    static Geometries::Point* extractRingInteriorPointQuickly(const Geometries::LinearRing* ring);
    static Geometries::Point* extractPolygonWithHolesInteriorPointQuickly(const Geometries::Polygon* polygon);
    static Geometries::Point* extractInteriorPointBetweenRings(const Geometries::Polygon* polygon);
};

} // namespace Algorithm
} // namespace Vel
