/*
 * Runs GEOS predicates against a geometry that is converted and prepared once, and answers two
 * polygon questions straight from the rings. create builds the prepared form; the predicates that
 * take a plain geometry or an envelope then convert just that operand and reduce the GEOS answer
 * to true or false, until destroy releases the prepared form. polygonContainsPoint and
 * polygonsIntersect instead count ray crossings and compare segments, asking GEOS only for
 * orientation signs. Those two return 1 for yes, 0 for no and -1 when they give no answer for the
 * input.
 */
#include <GeosBridge/GeometryPreparedAlgo.h>

#include "GeosContext.h"
#include "GeosConverter.h"
#include "PreparedGeometry.h"

#include <Geometries/Envelope.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace Vel {
namespace GeosBridge {

using namespace Vel::Geometries;

namespace {

// The GEOS function comes in as call, so null checks, conversion and reading of the answer stand
// in one place. False covers null input and a failed conversion as well as a plain no; a false
// from prepareddisjoint therefore does not prove that the geometries meet.
template <class GeosCall>
bool preparedPredicate(const PreparedGeometry* prepared, const Geometry* geometry, GeosCall call)
{
    if (prepared == nullptr || geometry == nullptr)
        return false;
    GeosGeometryPtr other(GeosConverter::toGeosGeometry(geometry));
    if (!other)
        return false;
    // GEOS answers 2 on failure; only 1 is true.
    return call(GeosContext::handle(), prepared->prepared.get(), other.get()) == 1;
}

template <class GeosCall>
bool preparedEnvelopePredicate(const PreparedGeometry* prepared, const Envelope& envelope, GeosCall call)
{
    if (prepared == nullptr)
        return false;
    GeosGeometryPtr rectangle(GeosConverter::envelopeToGeosGeometry(envelope));
    if (!rectangle)
        return false;
    return call(GeosContext::handle(), prepared->prepared.get(), rectangle.get()) == 1;
}

// A ring as the GEOS conversion takes it: at least four vertices, the
// last on the first. The converter leaves other rings out (and a polygon
// whose shell it leaves out has no prepared form).
bool convertibleRing(const LinearRing* ring)
{
    if (ring == nullptr || ring->getPointsCount() < 4)
        return false;
    const Point& first = ring->getPoint(0);
    const Point& last = ring->getPoint(ring->getPointsCount() - 1);
    return first.getX() == last.getX() && first.getY() == last.getY();
}

bool finiteRing(const LinearRing* ring)
{
    if (ring == nullptr)
        return true;
    for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i) {
        const Point& vertex = ring->getPoint(i);
        if (!std::isfinite(vertex.getX()) || !std::isfinite(vertex.getY()))
            return false;
    }
    return true;
}

// The crossings of the ray from (x, y) to the right with a ring's segments,
// counted as GEOS counts them for a point-in-area location; a point on a
// segment is on the boundary whatever the other segments say.
struct RayCrossings {
    double x;
    double y;
    long crossings = 0;
    bool onBoundary = false;

    // Takes n vertices as n - 1 segments and adds no closing one, so the ring must repeat its
    // first vertex at the end. After a boundary hit it stops, and crossings is then incomplete.
    // The tally runs on from ring to ring.
    void count(const LinearRing* ring)
    {
        const std::uint64_t n = ring->getPointsCount();
        for (std::uint64_t i = 1; i < n && !onBoundary; ++i)
            segment(ring->getPoint(i - 1), ring->getPoint(i));
    }

    void segment(const Point& p1, const Point& p2)
    {
        const double x1 = p1.getX();
        const double y1 = p1.getY();
        const double x2 = p2.getX();
        const double y2 = p2.getY();
        if (x1 < x && x2 < x)
            return;
        // Only the end vertex is compared: in a closed ring each start vertex is the end of
        // another segment.
        if (x == x2 && y == y2) {
            onBoundary = true;
            return;
        }
        if (y1 == y && y2 == y) {
            if (x >= std::min(x1, x2) && x <= std::max(x1, x2))
                onBoundary = true;
            return;
        }
        // One end must lie strictly above the ray and the other on or below it, so a chain passing
        // through a vertex at the ray's height is counted once. With y = 2, the chain (4,0),
        // (4,2), (4,4) counts just its second segment.
        if ((y1 > y && y2 <= y) || (y2 > y && y1 <= y)) {
            int orientation = GEOSOrientationIndex_r(GeosContext::handle(), x1, y1, x2, y2, x, y);
            if (orientation == 0) {
                onBoundary = true;
                return;
            }
            // The sign is turned to that of an upward segment, where 1 means the point lies to the
            // left and the ray hits. For the point (2,2), the downward segment (4,4) to (4,0)
            // gives -1, which becomes 1 and counts.
            if (y2 < y1)
                orientation = -orientation;
            if (orientation == 1)
                ++crossings;
        }
    }
};

} // namespace

// Returns 1 for a point strictly inside, 0 for one outside or on a ring or when the shell is not
// convertible, and -1 for input that is no polygon or has a coordinate that is not finite.
int GeometryPreparedAlgo::polygonContainsPoint(const Geometry* geometry, const Point& point)
{
    if (geometry == nullptr || geometry->getGeometryType() != GeometryType_Polygon)
        return -1;
    const Polygon* polygon = static_cast<const Polygon*>(geometry);
    const double x = point.getX();
    const double y = point.getY();
    // The finite check runs before the others: a NaN in the shell's first vertex would fail the
    // closing comparison in convertibleRing and turn -1 into 0, and NaN would upset the minima and
    // maxima below.
    if (!std::isfinite(x) || !std::isfinite(y) || !finiteRing(polygon->getExteriorRing()))
        return -1;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (!finiteRing(polygon->getInteriorRing(i)))
            return -1;
    const LinearRing* shell = polygon->getExteriorRing();
    if (!convertibleRing(shell))
        return 0;
    // The prepared test looks at the shell's envelope first: a point beyond
    // it is outside whatever the holes are.
    double minX = shell->getPoint(0).getX();
    double maxX = minX;
    double minY = shell->getPoint(0).getY();
    double maxY = minY;
    for (std::uint64_t i = 1; i < shell->getPointsCount(); ++i) {
        const Point& vertex = shell->getPoint(i);
        minX = std::min(minX, vertex.getX());
        maxX = std::max(maxX, vertex.getX());
        minY = std::min(minY, vertex.getY());
        maxY = std::max(maxY, vertex.getY());
    }
    if (x < minX || x > maxX || y < minY || y > maxY)
        return 0;
    // One count runs over the shell and the holes. In a square from 0 to 10 with a hole from 4 to
    // 6, the point (5,5) crosses at x = 6 and x = 10, two in all, so 0; (2,5) crosses at 4, 6 and
    // 10, three in all, so 1.
    RayCrossings ray{x, y};
    ray.count(shell);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount() && !ray.onBoundary; ++i)
        if (convertibleRing(polygon->getInteriorRing(i)))
            ray.count(polygon->getInteriorRing(i));
    return !ray.onBoundary && ray.crossings % 2 == 1 ? 1 : 0;
}

namespace {

// A polygon whose rings the conversion takes as they are and whose
// coordinates are finite.
bool plainPolygon(const Geometry* geometry)
{
    if (geometry == nullptr || geometry->getGeometryType() != GeometryType_Polygon)
        return false;
    const Polygon* polygon = static_cast<const Polygon*>(geometry);
    if (!convertibleRing(polygon->getExteriorRing()) || !finiteRing(polygon->getExteriorRing()))
        return false;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (!convertibleRing(polygon->getInteriorRing(i)) || !finiteRing(polygon->getInteriorRing(i)))
            return false;
    return true;
}

template <class Visit>
void forEachRing(const Polygon* polygon, Visit visit)
{
    visit(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        visit(polygon->getInteriorRing(i));
}

// The point is not in the polygon's exterior, by the crossings of all its
// rings together (the indexed point-in-area location of a prepared
// polygon).
bool inAreaByParity(const Polygon* polygon, const Point& point)
{
    // Parity can differ from inAreaByRings: a point inside the shell and two overlapping holes has
    // an odd count for each of the three rings, an odd total, and is in the area here, while
    // inAreaByRings returns false at the first of those holes.
    RayCrossings ray{point.getX(), point.getY()};
    forEachRing(polygon, [&ray](const LinearRing* ring) {
        if (!ray.onBoundary)
            ray.count(ring);
    });
    return ray.onBoundary || ray.crossings % 2 == 1;
}

// The same by the simple location: in or on the shell, and not inside a
// hole (on a hole's boundary counts).
bool inAreaByRings(const Polygon* polygon, const Point& point)
{
    RayCrossings shell{point.getX(), point.getY()};
    shell.count(polygon->getExteriorRing());
    if (shell.onBoundary)
        return true;
    if (shell.crossings % 2 == 0)
        return false;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        RayCrossings hole{point.getX(), point.getY()};
        hole.count(polygon->getInteriorRing(i));
        if (hole.onBoundary)
            return true;
        if (hole.crossings % 2 == 1)
            return false;
    }
    return true;
}

struct Segment {
    double x0, y0, x1, y1;
};

void ringSegments(const LinearRing* ring, std::vector<Segment>& out)
{
    // Written as i + 1 < count because count - 1 would wrap around for an empty ring.
    for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
        const Point& a = ring->getPoint(i);
        const Point& b = ring->getPoint(i + 1);
        out.push_back(Segment{a.getX(), a.getY(), b.getX(), b.getY()});
    }
}

// The segments meet (a crossing, a touch or a collinear overlap), decided
// as GEOS's line intersector decides it.
bool segmentsMeet(const Segment& p, const Segment& q)
{
    if (std::max(q.x0, q.x1) < std::min(p.x0, p.x1) || std::min(q.x0, q.x1) > std::max(p.x0, p.x1) ||
        std::max(q.y0, q.y1) < std::min(p.y0, p.y1) || std::min(q.y0, q.y1) > std::max(p.y0, p.y1))
        return false;
    GEOSContextHandle_t handle = GeosContext::handle();
    const int pq1 = GEOSOrientationIndex_r(handle, p.x0, p.y0, p.x1, p.y1, q.x0, q.y0);
    const int pq2 = GEOSOrientationIndex_r(handle, p.x0, p.y0, p.x1, p.y1, q.x1, q.y1);
    if ((pq1 > 0 && pq2 > 0) || (pq1 < 0 && pq2 < 0))
        return false;
    // Both directions are needed. With p from (0,0) to (4,4) and q from (3,6) to (6,3), the ends
    // of q lie on either side of p's line, yet both ends of p lie on one side of q's line, so they
    // do not meet.
    const int qp1 = GEOSOrientationIndex_r(handle, q.x0, q.y0, q.x1, q.y1, p.x0, p.y0);
    const int qp2 = GEOSOrientationIndex_r(handle, q.x0, q.y0, q.x1, q.y1, p.x1, p.y1);
    if ((qp1 > 0 && qp2 > 0) || (qp1 < 0 && qp2 < 0))
        return false;
    // Collinear segments whose envelopes meet overlap.
    return true;
}

} // namespace

// The order is b's rings located in a, then the segment pairs, then a's rings located in b. Where
// no segments meet, a ring cannot pass from the inside of the other polygon to its outside, so its
// first vertex speaks for the entire ring.
int GeometryPreparedAlgo::polygonsIntersect(const Geometry* a, const Geometry* b)
{
    if (!plainPolygon(a) || !plainPolygon(b))
        return -1;
    const Polygon* pa = static_cast<const Polygon*>(a);
    const Polygon* pb = static_cast<const Polygon*>(b);
    if (!a->getEnvelope().intersect(b->getEnvelope()))
        return 0;
    bool found = false;
    forEachRing(pb, [&](const LinearRing* ring) { found = found || inAreaByParity(pa, ring->getPoint(0)); });
    if (found)
        return 1;
    // Kept per thread to reuse their storage, so they still hold the last call's segments until
    // cleared. Thread storage duration also lets the lambdas below name them without a capture.
    thread_local std::vector<Segment> segmentsA;
    thread_local std::vector<Segment> segmentsB;
    segmentsA.clear();
    segmentsB.clear();
    forEachRing(pa, [](const LinearRing* ring) { ringSegments(ring, segmentsA); });
    forEachRing(pb, [](const LinearRing* ring) { ringSegments(ring, segmentsB); });
    for (const Segment& p : segmentsA)
        for (const Segment& q : segmentsB)
            if (segmentsMeet(p, q))
                return 1;
    // Catches a inside b without contact: for a square a from 4 to 6 in a square b from 0 to 10,
    // b's corner (0,0) is outside a and no segments meet, but a's corner (4,4) lies in b, so the
    // result is 1.
    forEachRing(pa, [&](const LinearRing* ring) { found = found || inAreaByRings(pb, ring->getPoint(0)); });
    return found ? 1 : 0;
}

PreparedGeometry* GeometryPreparedAlgo::create(const Geometry* geometry)
{
    if (geometry == nullptr)
        return nullptr;
    GeosGeometryPtr source(GeosConverter::toGeosGeometry(geometry));
    if (!source)
        return nullptr;
    // A GEOS prepared geometry refers to its source instead of copying it, so the source is stored
    // beside it and must outlive it. If preparing fails, the source is released on return.
    GeosPreparedGeometryPtr prepared(GEOSPrepare_r(GeosContext::handle(), source.get()));
    if (!prepared)
        return nullptr;
    return new PreparedGeometry{std::move(source), std::move(prepared)};
}

// Sets the caller's pointer to null, so a repeated call through the same variable does nothing;
// other copies of the pointer are left dangling.
void GeometryPreparedAlgo::destroy(PreparedGeometry*& prepared)
{
    delete prepared;
    prepared = nullptr;
}

// Builds a new geometry from the stored GEOS source, so it shows what the conversion kept: x and
// y, without Z and without holes that were left out.
Geometry* GeometryPreparedAlgo::convertGeometry(const PreparedGeometry* prepared)
{
    if (prepared == nullptr || !prepared->source)
        return nullptr;
    return GeosConverter::fromGeosGeometry(prepared->source.get());
}

bool GeometryPreparedAlgo::prepareddisjoint(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedDisjoint_r);
}

bool GeometryPreparedAlgo::preparedtouches(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedTouches_r);
}

bool GeometryPreparedAlgo::preparedintersects(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedIntersects_r);
}

bool GeometryPreparedAlgo::preparedintersects(const PreparedGeometry* prepared, const Envelope& envelope)
{
    return preparedEnvelopePredicate(prepared, envelope, GEOSPreparedIntersects_r);
}

bool GeometryPreparedAlgo::preparedcrosses(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedCrosses_r);
}

bool GeometryPreparedAlgo::preparedwithin(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedWithin_r);
}

bool GeometryPreparedAlgo::preparedcontains(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedContains_r);
}

bool GeometryPreparedAlgo::preparedcontains(const PreparedGeometry* prepared, const Envelope& envelope)
{
    return preparedEnvelopePredicate(prepared, envelope, GEOSPreparedContains_r);
}

bool GeometryPreparedAlgo::preparedoverlaps(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedOverlaps_r);
}

bool GeometryPreparedAlgo::preparedcovers(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedCovers_r);
}

bool GeometryPreparedAlgo::preparedcoveredBy(const PreparedGeometry* prepared, const Geometry* geometry)
{
    return preparedPredicate(prepared, geometry, GEOSPreparedCoveredBy_r);
}

bool GeometryPreparedAlgo::preparedrelatePattern(const PreparedGeometry* prepared, const Geometry* geometry,
                                                 const char* pattern)
{
    if (prepared == nullptr || geometry == nullptr || pattern == nullptr)
        return false;
    GeosGeometryPtr other(GeosConverter::toGeosGeometry(geometry));
    if (!other)
        return false;
    // Matches the DE-9IM pattern on the stored source geometry, not on its prepared form. A
    // mismatch (0) and a GEOS failure (2) both give false.
    return GEOSRelatePattern_r(GeosContext::handle(), prepared->source.get(), other.get(), pattern) == 1;
}

bool GeometryPreparedAlgo::preparedrelatePattern(const PreparedGeometry* a, const PreparedGeometry* b,
                                                 const char* pattern)
{
    if (a == nullptr || b == nullptr || pattern == nullptr)
        return false;
    return GEOSRelatePattern_r(GeosContext::handle(), a->source.get(), b->source.get(), pattern) == 1;
}

} // namespace GeosBridge
} // namespace Vel
