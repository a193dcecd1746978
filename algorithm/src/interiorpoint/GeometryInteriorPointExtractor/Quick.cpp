// The quick method: interior points from the vertices alone, through the
// delegate triangle of the topmost exterior vertex.

#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/triangulate/TriTopoPolygon.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include "interiorpoint/InteriorPointMeans.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::GeoVectorT;
using Geometries::LinearRing;
using Geometries::LineSegment;
using Geometries::MultiPoint;
using Geometries::Point;
using Geometries::Polygon;
using InteriorPointMeans::addResultPoints;

namespace {

typedef RTree<unsigned long long, double, 2, double, 8, 4> IdRTree;

// Parameter tolerance of the crossing test between a connecting segment and
// a hole segment.
const double CROSSING_PARAMETER_TOLERANCE = 1e-10;

// Candidate lists up to this size are scanned instead of indexed.
const std::size_t SCAN_LIMIT = 64;

// The topmost vertex A of a ring and its neighbours B (before) and C
// (after), with the ring's other vertices as candidates.
struct DelegateTriangle {
    Point a;
    Point b;
    Point c;
    GeoVectorT<Point> candidates;
};

// A triangle ring gives its point at once: (2 P0 + P1 + P2) / 4, the mean
// of its four stored points. Otherwise fills the triangle and returns null.
Point* prepareDelegateTriangle(const LinearRing* ring, DelegateTriangle& triangle)
{
    const GeoVectorT<Point>& points = ring->getPoints();
    if (points.size() == 4 && ring->isClosed())
        return GeometryFactory::createPoint(InteriorPointMeans::cacMeanPoint(points));
    int top = 0;
    int previous = 0;
    int next = 0;
    if (!LinearRing::cacDelegateTriPoints(points, top, previous, next))
        return nullptr;
    triangle.a = points[static_cast<std::size_t>(top)];
    triangle.b = points[static_cast<std::size_t>(previous)];
    triangle.c = points[static_cast<std::size_t>(next)];
    // The closing copy of the first point is no candidate of its own.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const int k = static_cast<int>(i);
        if (k != top && k != previous && k != next)
            triangle.candidates.push_back(points[i]);
    }
    return nullptr;
}

void indexCandidates(const GeoVectorT<Point>& candidates, IdRTree& index)
{
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const double xy[2] = {candidates[i].getX(), candidates[i].getY()};
        index.insertRect(xy, xy, static_cast<unsigned long long>(i));
    }
}

// The ids of the candidates within the envelope of the triangle. Small
// candidate lists are scanned: building an R-tree for a few dozen points
// costs more than it saves.
std::vector<unsigned long long> candidatesNearTriangle(const DelegateTriangle& t)
{
    Envelope box;
    box.expandToInclude(t.a);
    box.expandToInclude(t.b);
    box.expandToInclude(t.c);
    std::vector<unsigned long long> found;
    if (t.candidates.size() <= SCAN_LIMIT) {
        for (std::size_t i = 0; i < t.candidates.size(); ++i)
            if (box.contain(t.candidates[i]))
                found.push_back(static_cast<unsigned long long>(i));
        return found;
    }
    IdRTree index;
    indexCandidates(t.candidates, index);
    const double low[2] = {box.getMinX(), box.getMinY()};
    const double high[2] = {box.getMaxX(), box.getMaxY()};
    return index.searchRect(low, high);
}

// The centroid of A, B, C when no candidate lies in the triangle, else the
// midpoint between A and the candidate nearest to it. A candidate equal to
// a corner (a repeated vertex, or a hole vertex on a corner) is skipped: its
// midpoint with A would be A itself or lie on the edge A-B or A-C, on the
// polygon's boundary.
Point* cacDelegateTriangleInteriorPoint(const DelegateTriangle& t)
{
    const Point* nearest = nullptr;
    double nearestDistance = 0.0;
    for (unsigned long long id : candidatesNearTriangle(t)) {
        const Point& p = t.candidates[static_cast<std::size_t>(id)];
        if (p == t.a || p == t.b || p == t.c)
            continue;
        if (!TriTopoPolygon::pointInTriangle(t.a, t.b, t.c, p))
            continue;
        const double d = Point::Distance(t.a, p, false);
        if (nearest == nullptr || d < nearestDistance) {
            nearest = &p;
            nearestDistance = d;
        }
    }
    if (nearest == nullptr)
        return GeometryFactory::createPoint((t.c.getX() + (t.a.getX() + t.b.getX())) / 3.0,
                                            (t.c.getY() + (t.a.getY() + t.b.getY())) / 3.0);
    return GeometryFactory::createPoint((t.a.getX() + nearest->getX()) / 2.0, (t.a.getY() + nearest->getY()) / 2.0);
}

// Every segment of the ring, indexed by its envelope with its list position.
void indexRingSegments(const LinearRing* ring, IdRTree& index, std::vector<LineSegment>& segments)
{
    const GeoVectorT<Point>& points = ring->getPoints();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const LineSegment segment(points[i], points[i + 1]);
        const Envelope box = segment.getEnvelope();
        const double low[2] = {box.getMinX(), box.getMinY()};
        const double high[2] = {box.getMaxX(), box.getMaxY()};
        index.insertRect(low, high, static_cast<unsigned long long>(segments.size()));
        segments.push_back(segment);
    }
}

// The points where hole segments cross v-h strictly between its ends.
void collectHoleCrossings(const Point& v, const Point& h, IdRTree& index, const std::vector<LineSegment>& segments,
                          std::vector<Point>& crossings)
{
    const LineSegment connection(v, h);
    const Envelope box = connection.getEnvelope();
    const double low[2] = {box.getMinX(), box.getMinY()};
    const double high[2] = {box.getMaxX(), box.getMaxY()};
    for (unsigned long long id : index.searchRect(low, high)) {
        const LineSegment::IntersectionInfo info = LineSegment::IntersectionWithInformation(
            connection, segments[static_cast<std::size_t>(id)], 0.0, CROSSING_PARAMETER_TOLERANCE, 1);
        if (info.first.first == LineSegment::InsideSegment)
            crossings.push_back(info.second);
    }
}

// The exterior point nearest to h at a distance above 0 (first of equals).
const Point* nearestExteriorPoint(const GeoVectorT<Point>& exterior, const Point& h)
{
    const Point* nearest = nullptr;
    double nearestDistance = 0.0;
    for (std::size_t i = 0; i < exterior.size(); ++i) {
        const double d = Point::Distance(exterior[i], h, false);
        if (d > 0.0 && (nearest == nullptr || d < nearestDistance)) {
            nearest = &exterior[i];
            nearestDistance = d;
        }
    }
    return nearest;
}

Geometry* nullWhenEmpty(MultiPoint* points)
{
    if (points->getCount() > 0)
        return points;
    GeometryFactory::destoryGeometry(points);
    return nullptr;
}

} // namespace

Point* GeometryInteriorPointExtractor::extractPolygonInteriorPointQuickly(const Polygon* polygon)
{
    if (polygon == nullptr)
        return nullptr;
    if (polygon->getInteriorRingsCount() > 0)
        return extractPolygonWithHolesInteriorPointQuickly(polygon);
    if (polygon->getExteriorRing() == nullptr)
        return nullptr;
    return extractRingInteriorPointQuickly(polygon->getExteriorRing());
}

Point* GeometryInteriorPointExtractor::extractRingInteriorPointQuickly(const LinearRing* ring)
{
    if (ring == nullptr)
        return nullptr;
    DelegateTriangle triangle;
    if (Point* shortcut = prepareDelegateTriangle(ring, triangle))
        return shortcut;
    if (triangle.candidates.empty())
        return nullptr;
    return cacDelegateTriangleInteriorPoint(triangle);
}

Point* GeometryInteriorPointExtractor::extractPolygonWithHolesInteriorPointQuickly(const Polygon* polygon)
{
    if (polygon->getExteriorRing() == nullptr)
        return nullptr;
    DelegateTriangle triangle;
    if (Point* shortcut = prepareDelegateTriangle(polygon->getExteriorRing(), triangle)) {
        // The triangle's point can fall into a hole; then the hole vertices
        // decide as for any other exterior ring.
        if (polygon->containPoint(*shortcut))
            return shortcut;
        GeometryFactory::destoryGeometry(shortcut);
        const GeoVectorT<Point>& ring = polygon->getExteriorRing()->getPoints();
        int top = 0;
        int previous = 0;
        int next = 0;
        LinearRing::cacDelegateTriPoints(ring, top, previous, next);
        triangle.a = ring[static_cast<std::size_t>(top)];
        triangle.b = ring[static_cast<std::size_t>(previous)];
        triangle.c = ring[static_cast<std::size_t>(next)];
    } else if (triangle.candidates.empty()) {
        return nullptr;
    }
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h) {
        const GeoVectorT<Point>& hole = polygon->getInteriorRing(h)->getPoints();
        for (std::size_t i = 0; i < hole.size(); ++i)
            triangle.candidates.push_back(hole[i]);
    }
    // A hole touching the apex leaves no free corner for the triangle: the
    // walk between the rings answers instead.
    bool holeAtApex = false;
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount() && !holeAtApex; ++h)
        holeAtApex = polygon->getInteriorRing(h)->containNode(triangle.a);
    if (holeAtApex)
        return extractInteriorPointBetweenRings(polygon);
    Point* result = cacDelegateTriangleInteriorPoint(triangle);
    if (Point::Distance(triangle.a, *result, true) == 0.0) {
        GeometryFactory::destoryGeometry(result);
        return extractInteriorPointBetweenRings(polygon);
    }
    return result;
}

Point* GeometryInteriorPointExtractor::extractInteriorPointBetweenRings(const Polygon* polygon)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return nullptr;
    IdRTree index;
    std::vector<LineSegment> segments;
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
        indexRingSegments(polygon->getInteriorRing(h), index, segments);

    const LinearRing* outer = polygon->getExteriorRing();
    const GeoVectorT<Point>& exterior = outer->getPoints();
    for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h) {
        const GeoVectorT<Point>& hole = polygon->getInteriorRing(h)->getPoints();
        for (std::size_t i = 0; i < hole.size(); ++i) {
            // A hole vertex on the exterior ring would connect along the
            // boundary itself.
            if (outer->containNode(hole[i]))
                continue;
            const Point* v = nearestExteriorPoint(exterior, hole[i]);
            if (v == nullptr)
                continue;
            std::vector<Point> crossings;
            collectHoleCrossings(*v, hole[i], index, segments, crossings);
            Point reach = hole[i];
            if (!crossings.empty()) {
                // The crossing nearest to v bounds the free stretch from v.
                const Point& from = *v;
                const auto nearer = [&from](const Point& p, const Point& q) {
                    return Point::Distance(from, p, false) < Point::Distance(from, q, false);
                };
                const Point& first = *std::min_element(crossings.begin(), crossings.end(), nearer);
                if (Point::Distance(from, first, false) == 0.0)
                    continue;
                reach = first;
            }
            // The middle of the free stretch from v: up to the first hole
            // side crossed, or up to h when none crosses v-h between its
            // ends.
            return GeometryFactory::createPoint(GeometryAlgorithm::cacPointOnLine(*v, reach, 0.5));
        }
    }
    return nullptr;
}

Geometry* GeometryInteriorPointExtractor::extractGeometryInteriorPointQuickly(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        return extractRingInteriorPointQuickly(static_cast<const LinearRing*>(geometry));
    case Geometries::GeometryType_Polygon:
        return extractPolygonInteriorPointQuickly(static_cast<const Polygon*>(geometry));
    case Geometries::GeometryType_MultiPolygon: {
        const Geometries::MultiPolygon* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        MultiPoint* result = GeometryFactory::createMultiPoint();
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            addResultPoints(extractPolygonInteriorPointQuickly(polygons->getPolygon(i)), result);
        return nullWhenEmpty(result);
    }
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        MultiPoint* result = GeometryFactory::createMultiPoint();
        for (std::uint64_t i = 0; i < members->getCount(); ++i)
            addResultPoints(extractGeometryInteriorPointQuickly(members->getGeometry(i)), result);
        return nullWhenEmpty(result);
    }
    default:
        return nullptr;
    }
}

} // namespace Algorithm
} // namespace Vel
