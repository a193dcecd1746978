/*
 * Answers whether a ring, polygon, multipolygon or envelope holds a point, line, polygon or
 * rectangle. The polygon tests against larger shapes first compare envelopes, which rejects
 * distant shapes cheaply, and then ask the polygon about single points of the other shape. Polygon
 * arguments are reduced to their exterior ring and handed to the line overloads. Null pointers,
 * and polygons without an exterior ring, answer false.
 */
#include <Algorithm/locate/Contain.h>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::Geometry;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// A polygon whose exterior ring was taken away has no envelope to test.
bool hasArea(const Polygon* polygon)
{
    return polygon && polygon->getExteriorRing();
}

}  // namespace

bool Contain::contain(const LinearRing* ring, const Point& point)
{
    return ring && ring->containPoint(point);
}

bool Contain::contain(const Polygon* polygon, const Point& point)
{
    return hasArea(polygon) && polygon->containPoint(point);
}

bool Contain::contain(const Polygon* polygon, const LineString* line)
{
    if (!hasArea(polygon) || !line)
        return false;
    // A line that reaches beyond the polygon's envelope has a vertex outside the polygon, so the
    // vertex walk can be spared.
    if (!polygon->getEnvelope().contain(line->getEnvelope()))
        return false;
    for (const Point& vertex : line->getPoints()) {
        if (!polygon->containPoint(vertex))
            return false;
    }
    // Two vertices inside a concave polygon may span its outside; the
    // midpoint catches the plainest case.
    if (line->getPointsCount() == 2) {
        const Point& a = line->getPoint(0);
        const Point& b = line->getPoint(1);
        // Take a U whose arms cover x 0 to 2 and 4 to 6, with a notch between them. The line (1,5)
        // to (5,5) has both ends in the arms, but its midpoint (3,5) falls in the notch and the
        // answer is false.
        const Point middle((a.getX() + b.getX()) / 2.0, (a.getY() + b.getY()) / 2.0);
        if (!polygon->containPoint(middle))
            return false;
    }
    return true;
}

bool Contain::contain(const Polygon* polygon, const Envelope& envelope)
{
    if (!hasArea(polygon) || !polygon->getEnvelope().contain(envelope))
        return false;
    // Passing the envelope test is not enough: in an L-shaped polygon a rectangle can fit the
    // envelope and still have a corner in the missing quarter.
    const Point corners[4] = {
        Point(envelope.getMinX(), envelope.getMinY()),
        Point(envelope.getMaxX(), envelope.getMinY()),
        Point(envelope.getMaxX(), envelope.getMaxY()),
        Point(envelope.getMinX(), envelope.getMaxY()),
    };
    for (const Point& corner : corners) {
        if (!polygon->containPoint(corner))
            return false;
    }
    return true;
}

bool Contain::contain(const Polygon* polygon, const Polygon* other)
{
    if (!hasArea(polygon) || !hasArea(other))
        return false;
    if (!polygon->getEnvelope().contain(other->getEnvelope()))
        return false;
    // The holes of the other polygon lie within its exterior ring, so that ring stands for the
    // whole polygon.
    return contain(polygon, static_cast<const LineString*>(other->getExteriorRing()));
}

bool Contain::contain(const MultiPolygon* multiPolygon, const Point& point)
{
    if (!multiPolygon)
        return false;
    for (uint64_t i = 0; i < multiPolygon->getCount(); ++i) {
        const Polygon* member = multiPolygon->getPolygon(i);
        // One member holding the point settles it. The envelope test comes first because it costs
        // four comparisons, against a walk over the rings.
        if (hasArea(member) && member->getEnvelope().contain(point) && member->containPoint(point))
            return true;
    }
    return false;
}

bool Contain::contain(const Geometry* geometry, const Point& point)
{
    if (!geometry)
        return false;
    // The type tag picks the cast, so it must match the object's real class. Points, lines and
    // general collections have no area here and answer false.
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        return contain(static_cast<const LinearRing*>(geometry), point);
    case Geometries::GeometryType_Polygon:
        return contain(static_cast<const Polygon*>(geometry), point);
    case Geometries::GeometryType_MultiPolygon:
        return contain(static_cast<const MultiPolygon*>(geometry), point);
    default:
        return false;
    }
}

bool Contain::contain(const Envelope& envelope, const Polygon* polygon)
{
    if (!hasArea(polygon) || !envelope.contain(polygon->getEnvelope()))
        return false;
    return contain(envelope, static_cast<const LineString*>(polygon->getExteriorRing()));
}

bool Contain::contain(const Envelope& envelope, const LinearRing* ring)
{
    // The cast is needed: without it the call would resolve to this same overload and recurse
    // without end. A null ring stays null and is turned down by the line overload.
    return contain(envelope, static_cast<const LineString*>(ring));
}

bool Contain::contain(const Envelope& envelope, const LineString* line)
{
    if (!line || !envelope.contain(line->getEnvelope()))
        return false;
    // A rectangle is convex, so once all vertices are in it the segments between them are too; no
    // midpoint test is needed as with polygons.
    for (const Point& vertex : line->getPoints()) {
        if (!envelope.contain(vertex))
            return false;
    }
    return true;
}

bool Contain::contain(const Envelope& envelope, const Point& point)
{
    return envelope.contain(point);
}

bool Contain::contain(const Envelope& envelope, const Envelope& other)
{
    return envelope.contain(other);
}

}  // namespace Algorithm
}  // namespace Vel
