/*
 * Tests whether segments, lines, rings and polygons meet a rectangle or each other, and whether a
 * rectangle holds a whole geometry. The tests run from cheap to costly: disjoint envelopes reject,
 * then a vertex or corner lying inside accepts, and segment against segment comes last. Later
 * steps rely on the earlier ones having failed, so their order matters. The intersect overloads,
 * which return the shared geometry instead of a yes or no, forward to GeometryClipper.
 */
#include <Algorithm/locate/Intersection.h>

#include <Algorithm/locate/CGAlgorithms.h>
#include <Algorithm/locate/GeometryClipper.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Used for segment against segment only; the point-on-segment test asks for an orientation of
// exactly zero.
const double SegmentTolerance = 1e-10;

Envelope segmentEnvelope(const Point& a, const Point& b)
{
    // Starting from a box of zero size at a and growing it makes the order of the ends irrelevant:
    // (3,1) and (0,5) give x 0 to 3, y 1 to 5.
    Envelope e(a, a);
    e.expandToInclude(b);
    return e;
}

// The four corners in the order min, (max x, min y), max, (min x, max y).
void corners(const Envelope& e, Point out[4])
{
    out[0] = Point(e.getMinX(), e.getMinY());
    out[1] = Point(e.getMaxX(), e.getMinY());
    out[2] = Point(e.getMaxX(), e.getMaxY());
    out[3] = Point(e.getMinX(), e.getMaxY());
}

// A line's segments against the envelope, once no vertex lies in it.
bool segmentsMeet(const LineString& line, const Envelope& envelope)
{
    for (std::uint64_t i = 1; i < line.getPointsCount(); ++i) {
        const Point& a = line.getPoint(i - 1);
        const Point& b = line.getPoint(i);
        // A segment of zero length is just a vertex, and the callers have already tested the
        // vertices. The box test spares the four side tests for segments far from the envelope.
        if (a == b || !segmentEnvelope(a, b).intersect(envelope))
            continue;
        if (Intersection::isIntersect(LineSegment(a, b), envelope))
            return true;
    }
    return false;
}

bool anyVertexIn(const LineString& line, const Envelope& envelope)
{
    for (const Point& p : line.getPoints()) {
        if (envelope.contain(p))
            return true;
    }
    return false;
}

bool allVerticesIn(const Envelope& envelope, const LineString& line)
{
    // A line without points passes, since no vertex fails.
    for (const Point& p : line.getPoints()) {
        if (!envelope.contain(p))
            return false;
    }
    return true;
}

}  // namespace

bool Intersection::isIntersect(const LineSegment& segment, const Point* point)
{
    if (!point)
        return false;
    const Point& a = segment.getStart();
    const Point& b = segment.getEnd();
    // Orientation alone would accept the whole infinite line: for (0,0) to (2,2) the point (3,3)
    // is collinear, and only the box rejects it. Orientation is asked from both ends because the
    // coordinate differences are taken from a different end each time and may round differently;
    // both must give zero.
    return segmentEnvelope(a, b).contain(*point) && CGAlgorithms::orientationIndex(a, b, *point) == 0
        && CGAlgorithms::orientationIndex(b, a, *point) == 0;
}

bool Intersection::isIntersect(const LineSegment& a, const LineSegment& b)
{
    // The first member of the result tells whether the segments meet within the tolerance; the
    // rest of it is dropped.
    return LineSegment::Intersection(b, a, SegmentTolerance).first;
}

bool Intersection::isIntersect(const LineSegment& segment, const Envelope& envelope)
{
    if (!segmentEnvelope(segment.getStart(), segment.getEnd()).intersect(envelope))
        return false;
    // Once both ends are known to be outside, a segment that reaches the rectangle must cross its
    // outline, so testing the four sides is enough.
    if (envelope.contain(segment.getStart()) || envelope.contain(segment.getEnd()))
        return true;
    Point corner[4];
    corners(envelope, corner);
    for (int i = 0; i < 4; ++i) {
        // The modulo closes the outline with the side from corner 3 back to corner 0. For the
        // rectangle 0 to 4 in x and y, the segment (-1,2) to (5,2) misses the bottom side at i = 0
        // and meets the right side at i = 1.
        if (isIntersect(segment, LineSegment(corner[i], corner[(i + 1) % 4])))
            return true;
    }
    return false;
}

bool Intersection::isIntersect(const LineString* line, const Envelope& envelope)
{
    if (!line || !line->getEnvelope().intersect(envelope))
        return false;
    // The line is taken as a bare path, even when closed: a rectangle lying inside a loop without
    // touching it does not count. The ring and polygon overloads add corner tests for that case.
    // The vertex test must come first, as segmentsMeet skips repeated vertices.
    return anyVertexIn(*line, envelope) || segmentsMeet(*line, envelope);
}

bool Intersection::isIntersect(const LinearRing* ring, const Envelope& envelope)
{
    if (!ring)
        return false;
    const Envelope bounds = ring->getEnvelope();
    if (!bounds.intersect(envelope))
        return false;
    // Bounds inside the envelope settle it without visiting a vertex.
    if (envelope.contain(bounds) || anyVertexIn(*ring, envelope))
        return true;
    Point corner[4];
    corners(envelope, corner);
    // Corners min, max, (min x, max y), (max x, min y).
    for (int i : { 0, 2, 3, 1 }) {
        if (ring->containPoint(corner[i]))
            return true;
    }
    // What is left is shapes crossing like a plus sign. A ring over x 0 to 10, y 4 to 6 and a
    // rectangle over x 4 to 6, y 0 to 10 have no vertex in each other, yet their edges cross.
    return segmentsMeet(*ring, envelope);
}

bool Intersection::isIntersect(const Polygon* polygon, const Envelope& envelope)
{
    if (!polygon)
        return false;
    const Envelope bounds = polygon->getEnvelope();
    if (!bounds.intersect(envelope))
        return false;
    if (envelope.contain(bounds))
        return true;
    Point corner[4];
    corners(envelope, corner);
    // A corner in the polygon's area proves overlap. Corners lying in a hole prove nothing, so the
    // outlines are examined next.
    for (int i : { 0, 2, 3, 1 }) {
        if (polygon->containPoint(corner[i]))
            return true;
    }
    // A missing exterior ring arrives as null and simply answers false.
    if (isIntersect(static_cast<const LineString*>(polygon->getExteriorRing()), envelope))
        return true;
    // If the rectangle touches neither the exterior ring nor a hole's outline, and has no corner
    // in the area, it lies in a hole or outside. A rectangle from 4 to 6 in a hole from 2 to 8
    // thus ends in false.
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        if (isIntersect(static_cast<const LineString*>(polygon->getInteriorRing(i)), envelope))
            return true;
    }
    return false;
}

bool Intersection::isIntersect(const LinearRing* a, const LinearRing* b)
{
    if (!a || !b || !a->getEnvelope().intersect(b->getEnvelope()))
        return false;
    // Both directions are needed, because the outer of two nested rings has no vertex in the inner
    // one. The inner one's vertices give the answer in one of these two loops.
    for (const Point& p : a->getPoints()) {
        if (b->containPoint(p))
            return true;
    }
    for (const Point& p : b->getPoints()) {
        if (a->containPoint(p))
            return true;
    }
    // Reached when neither ring has a vertex in the other. It compares all pairs of segments, so
    // the cost is the product of the two point counts; the loops above spare it in many cases.
    for (std::uint64_t i = 1; i < a->getPointsCount(); ++i) {
        const LineSegment sa(a->getPoint(i - 1), a->getPoint(i));
        for (std::uint64_t j = 1; j < b->getPointsCount(); ++j) {
            if (isIntersect(sa, LineSegment(b->getPoint(j - 1), b->getPoint(j))))
                return true;
        }
    }
    return false;
}

bool Intersection::isContain(const Envelope& envelope, const LineString* line)
{
    // A rectangle is convex, so vertices inside it mean the whole line is inside. Null gives
    // false, while a line without points gives true.
    return line && allVerticesIn(envelope, *line);
}

bool Intersection::isContain(const Envelope& envelope, const Geometry* geometry)
{
    if (!geometry)
        return false;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
        return envelope.contain(*static_cast<const Point*>(geometry));
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        return allVerticesIn(envelope, *static_cast<const LineString*>(geometry));
    case Geometries::GeometryType_Polygon: {
        // Holes lie within the exterior ring and need no test of their own. A polygon without that
        // ring is not contained.
        const LinearRing* exterior = static_cast<const Polygon*>(geometry)->getExteriorRing();
        return exterior && allVerticesIn(envelope, *exterior);
    }
    case Geometries::GeometryType_MultiPoint: {
        const Geometries::MultiPoint* points = static_cast<const Geometries::MultiPoint*>(geometry);
        // An empty multipoint is contained, as nothing in it fails.
        for (std::uint64_t i = 0; i < points->getCount(); ++i) {
            if (!envelope.contain(points->getPoint(i)))
                return false;
        }
        return true;
    }
    case Geometries::GeometryType_MultiLineString: {
        const Geometries::MultiLineString* lines = static_cast<const Geometries::MultiLineString*>(geometry);
        for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
            // The cast picks the line overload directly. A null member makes the whole answer
            // false.
            if (!isContain(envelope, static_cast<const LineString*>(lines->getGeometry(i))))
                return false;
        }
        return true;
    }
    case Geometries::GeometryType_MultiPolygon:
    case Geometries::GeometryType_GeometryCollection: {
        // Both kinds are walked as a collection, and each member goes back through this method, so
        // collections may nest to any depth. One member outside, or a null one, makes the whole
        // answer false; an empty collection gives true.
        const Geometries::GeometryCollection* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < members->getCount(); ++i) {
            if (!isContain(envelope, members->getGeometry(i)))
                return false;
        }
        return true;
    }
    default:
        // The Z kinds are not taken apart, so nothing says their vertices
        // lie in the envelope.
        return false;
    }
}

Geometry* Intersection::intersect(const Geometry* geometry, const Envelope& envelope)
{
    // The clipper looks at the type itself and returns nullptr for kinds it does not cut, so a
    // null result does not prove that the two are disjoint.
    return GeometryClipper::clip(geometry, envelope);
}

Geometry* Intersection::intersect(const LineString* line, const Envelope& envelope)
{
    return GeometryClipper::clip(line, envelope);
}

Geometry* Intersection::intersect(const Geometries::MultiLineString* lines, const Envelope& envelope)
{
    return GeometryClipper::clip(lines, envelope);
}

Geometry* Intersection::intersect(const Polygon* polygon, const Envelope& envelope)
{
    return GeometryClipper::clip(polygon, envelope);
}

Geometry* Intersection::intersect(const Geometries::MultiPolygon* polygons, const Envelope& envelope)
{
    return GeometryClipper::clip(polygons, envelope);
}

Geometry* Intersection::intersect(const Polygon* polygon, const Polygon* clip)
{
    return GeometryClipper::clip(polygon, clip);
}

}  // namespace Algorithm
}  // namespace Vel
