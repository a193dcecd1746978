// Distances from a point to segments, vertex lists, rings, polygons, multi
// geometries and collections. Every search works on squared distances and
// roots once at the end; see NearestSearch.h for the start of the searches.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include "NearestSearch.h"

#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <cassert>
#include <cmath>

namespace Vel {
namespace SpatialCalc {

namespace {

using Geometries::GeometryType;
typedef GeoSpatialCaculation::PointVector PointVector;
typedef Geometries::Point Point;

// The signed squared distance to a ring: negative when the ring's crossing
// rule holds p, 0 on the ring. False without a segment.
bool ringDistance(const Point& p, const Geometries::LinearRing* ring, double& signed2, Point& nearest,
                  int& segment)
{
    if (!NearestSearch::vertices(p, ring->getPoints(), signed2, nearest, segment))
        return false;
    if (signed2 != 0 && ring->containPoint(p))
        signed2 = -signed2;
    return true;
}

// The signed squared distance to a polygon, decided by its nearest ring.
bool polygonDistance(const Point& p, const Geometries::Polygon* polygon, double& signed2, Point& nearest,
                     int& ringIndex, int& segmentIndex)
{
    assert(polygon->getExteriorRing() != nullptr);
    double best = NearestSearch::kNone;
    bool inside = false;
    bool found = false;
    const int holes = static_cast<int>(polygon->getInteriorRingsCount());
    for (int r = -1; r < holes; ++r) {
        const Geometries::LinearRing* ring =
            r < 0 ? polygon->getExteriorRing() : polygon->getInteriorRing(static_cast<std::uint64_t>(r));
        double d = 0;
        Point ringNearest;
        int ringSegment = 0;
        if (!ringDistance(p, ring, d, ringNearest, ringSegment))
            continue;
        if (best > std::fabs(d)) {
            best = std::fabs(d);
            nearest = ringNearest;
            ringIndex = r;
            segmentIndex = ringSegment;
            // Inside the exterior, or outside the nearest hole.
            inside = r < 0 ? d < 0 : d >= 0;
            found = true;
        }
        if (d == 0)
            break;
    }
    if (!found)
        return false;
    signed2 = inside ? -best : best;
    return true;
}

bool multiPointDistance(const Point& p, const PointVector& points, double& best2, Point& nearest, int& index)
{
    best2 = NearestSearch::kNone;
    bool found = false;
    for (std::uint64_t i = 0; i < points.size(); ++i) {
        const double d2 = GeoSpatialCaculation::PtDist(p, points[i], false);
        if (best2 > d2) {
            best2 = d2;
            nearest = points[i];
            index = static_cast<int>(i);
            found = true;
            if (d2 == 0)
                break;
        }
    }
    return found;
}

bool multiLineDistance(const Point& p, const Geometries::MultiLineString* lines, double& best2, Point& nearest)
{
    best2 = NearestSearch::kNone;
    bool found = false;
    for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
        const Geometries::LineString* line = lines->getLineString(i);
        assert(line != nullptr);
        double d2 = 0;
        Point partNearest;
        int segment = 0;
        if (!NearestSearch::vertices(p, line->getPoints(), d2, partNearest, segment))
            continue;
        if (best2 > d2) {
            best2 = d2;
            nearest = partNearest;
            found = true;
        }
        if (d2 == 0)
            break;
    }
    return found;
}

bool multiPolygonDistance(const Point& p, const Geometries::MultiPolygon* polygons, double& signed2, Point& nearest)
{
    double best = NearestSearch::kNone;
    bool negative = false;
    bool found = false;
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
        const Geometries::Polygon* polygon = polygons->getPolygon(i);
        assert(polygon != nullptr);
        double d = 0;
        Point partNearest;
        int ring = 0;
        int segment = 0;
        if (!polygonDistance(p, polygon, d, partNearest, ring, segment))
            continue;
        if (best > std::fabs(d)) {
            best = std::fabs(d);
            negative = d < 0;
            nearest = partNearest;
            found = true;
        }
        if (d == 0)
            break;
    }
    if (!found)
        return false;
    signed2 = negative ? -best : best;
    return true;
}

// What the dispatch met: a nearest candidate, a supported shape without
// one (a line of one vertex: MAXVALUE rooted per the flag, as its own
// function gives), or nothing it can measure (null, unsupported types, empty
// collections: MAXVALUE unrooted).
enum class Reach { Found, NoCandidate, Unsupported };

Reach reach(bool found)
{
    return found ? Reach::Found : Reach::NoCandidate;
}

// The signed squared distance to any supported geometry, with its nearest
// point.
Reach geometryDistance(const Point& p, const Geometries::Geometry* geometry, double& signed2, Point& nearest)
{
    if (geometry == nullptr)
        return Reach::Unsupported;
    int ring = 0;
    int segment = 0;
    int index = 0;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point: {
        const Point& target = *static_cast<const Point*>(geometry);
        signed2 = GeoSpatialCaculation::PtDist(p, target, false);
        nearest = Point(target.getX(), target.getY());
        return Reach::Found;
    }
    case Geometries::GeometryType_LineString:
        return reach(NearestSearch::vertices(p, static_cast<const Geometries::LineString*>(geometry)->getPoints(),
                                             signed2, nearest, segment));
    case Geometries::GeometryType_LinearRing:
        return reach(ringDistance(p, static_cast<const Geometries::LinearRing*>(geometry), signed2, nearest, segment));
    case Geometries::GeometryType_Polygon:
        return reach(
            polygonDistance(p, static_cast<const Geometries::Polygon*>(geometry), signed2, nearest, ring, segment));
    case Geometries::GeometryType_MultiPoint: {
        const auto* points = static_cast<const Geometries::MultiPoint*>(geometry);
        PointVector list;
        list.reserve(points->getCount());
        for (std::uint64_t i = 0; i < points->getCount(); ++i)
            list.push_back(points->getPoint(i));
        return reach(multiPointDistance(p, list, signed2, nearest, index));
    }
    case Geometries::GeometryType_MultiLineString:
        return reach(multiLineDistance(p, static_cast<const Geometries::MultiLineString*>(geometry), signed2, nearest));
    case Geometries::GeometryType_MultiPolygon:
        return reach(multiPolygonDistance(p, static_cast<const Geometries::MultiPolygon*>(geometry), signed2, nearest));
    case Geometries::GeometryType_GeometryCollection: {
        // Compared as signed numbers, so a member that holds p wins over a
        // nearer outline; the first of equal values stays.
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        Reach result = Reach::Unsupported;
        double best = NearestSearch::kNone;
        for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
            double d = 0;
            Point memberNearest;
            const Reach member = geometryDistance(p, collection->getGeometry(i), d, memberNearest);
            if (member == Reach::NoCandidate && result == Reach::Unsupported)
                result = Reach::NoCandidate;
            if (member != Reach::Found)
                continue;
            if (result != Reach::Found || best > d) {
                best = d;
                nearest = memberNearest;
                result = Reach::Found;
            }
        }
        if (result == Reach::Found)
            signed2 = best;
        return result;
    }
    default:
        return Reach::Unsupported;
    }
}

} // namespace

double GeoSpatialCaculation::PtDistToSegment(double px, double py, double ax, double ay, double bx, double by,
                                             double& nx, double& ny, bool real)
{
    const double d2 = NearestSearch::segment(px, py, ax, ay, bx, by, nx, ny);
    return real ? std::sqrt(d2) : d2;
}

double GeoSpatialCaculation::PtDistToSegment(const Point& p, const Point& a, const Point& b, Point& nearest,
                                             bool real)
{
    double nx = 0;
    double ny = 0;
    const double d = PtDistToSegment(p.getX(), p.getY(), a.getX(), a.getY(), b.getX(), b.getY(), nx, ny, real);
    nearest = Point(nx, ny);
    return d;
}

double GeoSpatialCaculation::PtDistToSegment(double px, double py, double ax, double ay, double bx, double by,
                                             bool real)
{
    double nx = 0;
    double ny = 0;
    return PtDistToSegment(px, py, ax, ay, bx, by, nx, ny, real);
}

double GeoSpatialCaculation::PtDistToSegment(const Point& p, const Point& a, const Point& b, bool real)
{
    return PtDistToSegment(p.getX(), p.getY(), a.getX(), a.getY(), b.getX(), b.getY(), real);
}

double GeoSpatialCaculation::PtDistToLineString(const Point& p, const LineString* line, bool real)
{
    assert(line != nullptr);
    return PtDistToLineString(p, line->getPoints(), real);
}

double GeoSpatialCaculation::PtDistToLineString(const Point& p, const PointVector& points, bool real)
{
    Point nearest;
    int segment = 0;
    return PtDistToLineStringP_SegIndex(p, points, nearest, segment, real);
}

double GeoSpatialCaculation::PtDistToLineStringP(const Point& p, const LineString* line, Point& nearest, bool real)
{
    assert(line != nullptr);
    return PtDistToLineStringP(p, line->getPoints(), nearest, real);
}

double GeoSpatialCaculation::PtDistToLineStringP(const Point& p, const PointVector& points, Point& nearest,
                                                 bool real)
{
    int segment = 0;
    return PtDistToLineStringP_SegIndex(p, points, nearest, segment, real);
}

double GeoSpatialCaculation::PtDistToLineStringP_SegIndex(const Point& p, const LineString* line, Point& nearest,
                                                          int& segment, bool real)
{
    assert(line != nullptr);
    return PtDistToLineStringP_SegIndex(p, line->getPoints(), nearest, segment, real);
}

double GeoSpatialCaculation::PtDistToLineStringP_SegIndex(const Point& p, const PointVector& points,
                                                          Point& nearest, int& segment, bool real)
{
    double d2 = 0;
    if (!NearestSearch::vertices(p, points, d2, nearest, segment))
        return NearestSearch::nothing(real);
    return NearestSearch::finish(d2, real);
}

double GeoSpatialCaculation::PtDistToMultiPoint(const Point& p, const MultiPoint* points, bool real)
{
    Point nearest;
    int index = 0;
    return PtDistToMultiPointP_Index(p, points, nearest, index, real);
}

double GeoSpatialCaculation::PtDistToMultiPointP_Index(const Point& p, const MultiPoint* points, Point& nearest,
                                                       int& index, bool real)
{
    assert(points != nullptr);
    PointVector list;
    list.reserve(points->getCount());
    for (std::uint64_t i = 0; i < points->getCount(); ++i)
        list.push_back(points->getPoint(i));
    return PtDistToMultiPointP_Index(p, list, nearest, index, real);
}

double GeoSpatialCaculation::PtDistToMultiPointP_Index(const Point& p, const PointVector& points, Point& nearest,
                                                       int& index, bool real)
{
    double d2 = 0;
    if (!multiPointDistance(p, points, d2, nearest, index))
        return NearestSearch::nothing(real);
    return NearestSearch::finish(d2, real);
}

double GeoSpatialCaculation::PtDistToMultiLineString(const Point& p, const MultiLineString* lines, bool real)
{
    Point nearest;
    return PtDistToMultiLineStringP(p, lines, nearest, real);
}

double GeoSpatialCaculation::PtDistToMultiLineStringP(const Point& p, const MultiLineString* lines, Point& nearest,
                                                      bool real)
{
    assert(lines != nullptr);
    double d2 = 0;
    if (!multiLineDistance(p, lines, d2, nearest))
        return NearestSearch::nothing(real);
    return NearestSearch::finish(d2, real);
}

double GeoSpatialCaculation::PtDistToLinearRing(const Point& p, const LinearRing* ring, bool real)
{
    Point nearest;
    int segment = 0;
    return PtDistToLinearRingP_SegIndex(p, ring, nearest, segment, real);
}

double GeoSpatialCaculation::PtDistToLinearRingP(const Point& p, const LinearRing* ring, Point& nearest, bool real)
{
    int segment = 0;
    return PtDistToLinearRingP_SegIndex(p, ring, nearest, segment, real);
}

double GeoSpatialCaculation::PtDistToLinearRingP_SegIndex(const Point& p, const LinearRing* ring, Point& nearest,
                                                          int& segment, bool real)
{
    assert(ring != nullptr);
    double d2 = 0;
    if (!ringDistance(p, ring, d2, nearest, segment))
        return NearestSearch::nothing(real);
    return NearestSearch::finish(d2, real);
}

double GeoSpatialCaculation::PtDistToPolygon(const Point& p, const Polygon* polygon, bool real)
{
    Point nearest;
    int ring = 0;
    int segment = 0;
    return PtDistToPolygonP_RingAndSegIndex(p, polygon, nearest, ring, segment, real);
}

double GeoSpatialCaculation::PtDistToPolygonP(const Point& p, const Polygon* polygon, Point& nearest, bool real)
{
    int ring = 0;
    int segment = 0;
    return PtDistToPolygonP_RingAndSegIndex(p, polygon, nearest, ring, segment, real);
}

double GeoSpatialCaculation::PtDistToPolygonP_RingAndSegIndex(const Point& p, const Polygon* polygon,
                                                              Point& nearest, int& ring, int& segment, bool real)
{
    assert(polygon != nullptr);
    double d2 = 0;
    if (!polygonDistance(p, polygon, d2, nearest, ring, segment))
        return NearestSearch::nothing(real);
    return NearestSearch::finish(d2, real);
}

double GeoSpatialCaculation::PtDistToMultiPolygon(const Point& p, const MultiPolygon* polygons, bool real)
{
    Point nearest;
    return PtDistToMultiPolygonP(p, polygons, nearest, real);
}

double GeoSpatialCaculation::PtDistToMultiPolygonP(const Point& p, const MultiPolygon* polygons, Point& nearest,
                                                   bool real)
{
    assert(polygons != nullptr);
    double d2 = 0;
    if (!multiPolygonDistance(p, polygons, d2, nearest))
        return NearestSearch::nothing(real);
    return NearestSearch::finish(d2, real);
}

double GeoSpatialCaculation::PtDistToGeometry(const Point& p, const Geometry* geometry, bool real)
{
    Point nearest;
    return PtDistToGeometryP(p, geometry, nearest, real);
}

double GeoSpatialCaculation::PtDistToGeometryP(const Point& p, const Geometry* geometry, Point& nearest, bool real)
{
    double d2 = 0;
    switch (geometryDistance(p, geometry, d2, nearest)) {
    case Reach::Found:
        return NearestSearch::finish(d2, real);
    case Reach::NoCandidate:
        return NearestSearch::nothing(real);
    default:
        return ConstValue::MAXVALUE;
    }
}

} // namespace SpatialCalc
} // namespace Vel
