// Planar and spherical lengths and areas of whole geometries, and statistics
// of segment lengths.

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cstdint>

#include <Geometries/Envelope.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <Mathematics/MathT.h>

namespace Vel {
namespace Algorithm {

using namespace Geometries;
using Math = Mathematics::MathT<double>;

namespace {

// Degrees to radians by 3.1415926 / 180, the factor the stored results of
// the system were computed with (not pi / 180 to full precision).
const double kDegree = 0.017453292222222222;

// Haversine distance of two (longitude, latitude) points in degrees.
double sphereDistance(double lonA, double latA, double lonB, double latB, double radius)
{
    // The haversine formula takes the sine of half of each angular difference, so both differences
    // are turned into radians and halved here.
    const double sinLat = Math::Sin((latA - latB) * kDegree / 2.0);
    const double sinLon = Math::Sin((lonA - lonB) * kDegree / 2.0);
    // The two cosines shrink the longitude term towards the poles: with both points at latitude 60
    // the factor is 0.5 * 0.5 = 0.25, so a small longitude step covers half the distance it covers
    // at the equator.
    const double h = Math::Pow(sinLat, 2.0) + Math::Cos(latA * kDegree) * Math::Cos(latB * kDegree) * Math::Pow(sinLon, 2.0);
    // The result is in the unit of radius and is never negative. For (0, 0) and (90, 0) with
    // radius 1, h is 0.5, the arc sine of its root is about 0.785, and the distance is about
    // 1.571, a quarter of the circumference.
    return 2.0 * radius * Math::ArcSin(Math::Sqrt(h));
}

// Segment length on the plane or on the sphere.
struct Planar {
    // Point::Distance with false gives the squared distance, so the root is taken here: (0, 0) to
    // (3, 4) gives 25, then 5.
    double distance(const Point& a, const Point& b) const { return Math::Sqrt(Point::Distance(a, b, false)); }
};

// Reads x as longitude and y as latitude, both in degrees. It offers the same distance call as
// Planar, which is what the templates below rely on to share one traversal.
struct Spherical {
    double radius;
    double distance(const Point& a, const Point& b) const
    {
        return sphereDistance(a.getX(), a.getY(), b.getX(), b.getY(), radius);
    }
};

// Sums the segments between stored neighbours and adds no closing segment. A ring's last side
// therefore counts only when the first vertex is repeated at the end, unlike in ringArea, which
// closes an open ring itself.
template <class Metric>
double lineLength(const LineString* line, const Metric& metric)
{
    if (!line || line->getPointsCount() < 2)
        return 0.0;
    double length = 0.0;
    for (std::uint64_t i = 1; i < line->getPointsCount(); ++i)
        length += metric.distance(line->getPoint(i - 1), line->getPoint(i));
    return length;
}

// The perimeter over all rings: hole outlines are added, whereas polygonArea subtracts the holes.
// A null ring adds 0 through the guard in lineLength.
template <class Metric>
double polygonLength(const Polygon* polygon, const Metric& metric)
{
    if (!polygon)
        return 0.0;
    double length = lineLength(polygon->getExteriorRing(), metric);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        length += lineLength(polygon->getInteriorRing(i), metric);
    return length;
}

// Picks the traversal by the runtime type and passes the same metric all the way down. Types
// without segments, such as points, and null members of a collection contribute 0.
template <class Metric>
double geometryLength(const Geometry* geometry, const Metric& metric)
{
    if (!geometry)
        return 0.0;
    switch (geometry->getGeometryType()) {
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        return lineLength(static_cast<const LineString*>(geometry), metric);
    case GeometryType_Polygon:
        return polygonLength(static_cast<const Polygon*>(geometry), metric);
    case GeometryType_MultiLineString: {
        const MultiLineString* multi = static_cast<const MultiLineString*>(geometry);
        double length = 0.0;
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            length += lineLength(multi->getLineString(i), metric);
        return length;
    }
    case GeometryType_MultiPolygon: {
        const MultiPolygon* multi = static_cast<const MultiPolygon*>(geometry);
        double length = 0.0;
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            length += polygonLength(multi->getPolygon(i), metric);
        return length;
    }
    case GeometryType_GeometryCollection: {
        const GeometryCollection* collection = static_cast<const GeometryCollection*>(geometry);
        double length = 0.0;
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            length += geometryLength(collection->getGeometry(i), metric);
        // Nested collections are handled by the recursion, so the depth of nesting does not
        // matter.
        return length;
    }
    default:
        return 0.0;
    }
}

// Local coordinates of a vertex relative to the reference corner O: the
// plain differences, or on the sphere the distances from O along its
// parallel and along its meridian.
struct PlanarFrame {
    double x(const Point& p, const Point& o) const { return p.getX() - o.getX(); }
    double y(const Point& p, const Point& o) const { return p.getY() - o.getY(); }
};

// Both coordinates are distances and so carry no sign. They stand for positions only while no
// vertex lies west or south of O, which is why ringArea takes the minimum corner of the envelope
// as O.
struct SphericalFrame {
    double radius;
    double x(const Point& p, const Point& o) const
    {
        // Both points are given the latitude of O, so only the longitude difference counts; y does
        // the reverse with the longitude of O.
        return sphereDistance(p.getX(), o.getY(), o.getX(), o.getY(), radius);
    }
    double y(const Point& p, const Point& o) const
    {
        return sphereDistance(o.getX(), p.getY(), o.getX(), o.getY(), radius);
    }
};

// Shoelace area of the vertex ring relative to its envelope's minimum corner,
// closed by (last, first) when the line does not repeat its first vertex.
template <class Frame>
double ringArea(const LineString* ring, const Frame& frame)
{
    // Fewer than three vertices enclose nothing. The guard also comes before the envelope and the
    // n - 1 below, so neither has to deal with an empty ring.
    if (!ring || ring->getPointsCount() < 3)
        return 0.0;
    // The envelope stays in a named local because o may refer into it and is used until the last
    // term is summed.
    const Envelope envelope = ring->getEnvelope();
    const Point& o = envelope.getMin();
    const std::uint64_t n = ring->getPointsCount();
    double sum = 0.0;
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        const Point& p = ring->getPoint(i);
        const Point& q = ring->getPoint(i + 1);
        // Twice the signed area of the triangle O, p, q. For the open ring (10, 20), (14, 20),
        // (14, 23), (10, 23) the corner is (10, 20), the loop adds 0, 12 and 12, the closing pair
        // adds 0, and 24 / 2 gives 12.
        sum += frame.x(p, o) * frame.y(q, o) - frame.x(q, o) * frame.y(p, o);
    }
    // A closed ring already had its last side in the loop; adding the pair (last, first) is needed
    // only when the first vertex is not repeated.
    if (!ring->isClosed()) {
        const Point& p = ring->getPoint(n - 1);
        const Point& q = ring->getPoint(0);
        sum += frame.x(p, o) * frame.y(q, o) - frame.x(q, o) * frame.y(p, o);
    }
    // The sign of the sum depends on the winding direction; dropping it makes clockwise and
    // counterclockwise rings give the same area.
    return Math::Abs(sum) / 2.0;
}

// Since ringArea is unsigned, holes are subtracted whatever their winding. Each ring is measured
// from the minimum corner of its own envelope, not from one corner shared by the polygon.
template <class Frame>
double polygonArea(const Polygon* polygon, const Frame& frame)
{
    if (!polygon)
        return 0.0;
    double area = ringArea(polygon->getExteriorRing(), frame);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        area -= ringArea(polygon->getInteriorRing(i), frame);
    return area;
}

// Same shape as geometryLength, but with a frame in place of a metric. A multiline falls to the
// default and gives 0, even when its lines are closed.
template <class Frame>
double geometryArea(const Geometry* geometry, const Frame& frame)
{
    if (!geometry)
        return 0.0;
    switch (geometry->getGeometryType()) {
    case GeometryType_LineString: {
        const LineString* line = static_cast<const LineString*>(geometry);
        // An open line encloses nothing.
        if (line->isEmpty() || !line->isClosed())
            return 0.0;
        return ringArea(line, frame);
    }
    // Unlike a plain line string, a ring is measured even when its first vertex is not repeated,
    // since ringArea adds the missing side.
    case GeometryType_LinearRing:
        return ringArea(static_cast<const LineString*>(geometry), frame);
    case GeometryType_Polygon:
        return polygonArea(static_cast<const Polygon*>(geometry), frame);
    case GeometryType_MultiPolygon: {
        const MultiPolygon* multi = static_cast<const MultiPolygon*>(geometry);
        double area = 0.0;
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            area += polygonArea(multi->getPolygon(i), frame);
        return area;
    }
    case GeometryType_GeometryCollection: {
        const GeometryCollection* collection = static_cast<const GeometryCollection*>(geometry);
        double area = 0.0;
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            area += geometryArea(collection->getGeometry(i), frame);
        return area;
    }
    default:
        return 0.0;
    }
}

// Combines two segment statistics: mode 0 the smaller, 1 the larger, 2 the
// sum; other modes keep the first.
double combine(double current, double value, char mode)
{
    switch (mode) {
    case 0:
        return value < current ? value : current;
    case 1:
        return value > current ? value : current;
    case 2:
        return current + value;
    default:
        return current;
    }
}

// Reduces each ring to one number and then combines those numbers, so in mode 2 every ring weighs
// the same however many segments it has.
double polygonStatistic(const Polygon* polygon, char mode)
{
    if (!polygon)
        return 0.0;
    double value = GeometryAlgorithm::cacMinLengthInLineString(polygon->getExteriorRing(), mode);
    const std::uint64_t holes = polygon->getInteriorRingsCount();
    for (std::uint64_t i = 0; i < holes; ++i)
        value = combine(value, GeometryAlgorithm::cacMinLengthInLineString(polygon->getInteriorRing(i), mode), mode);
    // At this point value is the sum of the ring means. An exterior mean of 4 and two holes with
    // mean 1 give 6 / 3 = 2.
    if (mode == 2 && holes > 0)
        value /= static_cast<double>(holes + 1);
    return value;
}

} // namespace

double GeometryAlgorithm::cacGeometryLength(const LineString* line)
{
    return lineLength(line, Planar());
}

double GeometryAlgorithm::cacGeometryLength(const Geometry* geometry)
{
    return geometryLength(geometry, Planar());
}

// Coordinates are longitude and latitude in degrees, and the length comes out in the unit of R.
double GeometryAlgorithm::cacGeometryLengthLonLat(const LineString* line, double R)
{
    return lineLength(line, Spherical{ R });
}

double GeometryAlgorithm::cacGeometryLengthLonLat(const Geometry* geometry, double R)
{
    return geometryLength(geometry, Spherical{ R });
}

// Goes straight to ringArea without asking whether the ring is closed, which matches the ring case
// of geometryArea.
double GeometryAlgorithm::cacGeometryArea(const LinearRing* ring)
{
    return ringArea(ring, PlanarFrame());
}

double GeometryAlgorithm::cacGeometryArea(const Geometry* geometry)
{
    return geometryArea(geometry, PlanarFrame());
}

// The area comes out in the square of the unit of R, because both local coordinates are distances
// scaled by R.
double GeometryAlgorithm::cacGeometryAreaLonLat(const LinearRing* ring, double R)
{
    return ringArea(ring, SphericalFrame{ R });
}

double GeometryAlgorithm::cacGeometryAreaLonLat(const Geometry* geometry, double R)
{
    return geometryArea(geometry, SphericalFrame{ R });
}

// Despite the name, mode selects the statistic: 0 the shortest nonzero segment, 1 the longest, 2
// the mean. These are numeric values, not the digit characters. For (0, 0), (0, 0), (3, 4), (3, 5)
// the lengths are 0, 5 and 1, so the results are 1, 5 and 2.
double GeometryAlgorithm::cacMinLengthInLineString(const LineString* line, char mode)
{
    if (!line || line->getPointsCount() < 2)
        return 0.0;
    const std::uint64_t n = line->getPointsCount();
    if (mode != 0 && mode != 1 && mode != 2)
        return Point::Distance(line->getPoint(0), line->getPoint(1), false);

    // Tells whether shortest holds a real length yet; without it the starting 0 would beat every
    // segment.
    bool anyNonZero = false;
    double shortest = 0.0;
    double longest = 0.0;
    double sum = 0.0;
    for (std::uint64_t k = 0; k + 1 < n; ++k) {
        // Squared lengths order the same way as lengths, so the shortest and longest are compared
        // squared and only the winner's root is taken at the end.
        const double s = Point::Distance(line->getPoint(k), line->getPoint(k + 1), false);
        if (s > 0.0 && (!anyNonZero || s < shortest)) {
            shortest = s;
            anyNonZero = true;
        }
        if (k == 0 || s > longest)
            longest = s;
        // The mean needs the root of every segment, since the root of a sum of squares is not the
        // sum of the lengths.
        sum += Math::Sqrt(s);
    }
    if (mode == 0)
        return anyNonZero ? Math::Sqrt(shortest) : 0.0;
    if (mode == 1)
        return Math::Sqrt(longest);
    // Zero-length segments count in the divisor here, although mode 0 skips them.
    return sum / static_cast<double>(n - 1);
}

double GeometryAlgorithm::cacMinLengthInGeometry(const Geometry* geometry, char mode)
{
    if (!geometry)
        return 0.0;
    const GeometryType type = geometry->getGeometryType();
    switch (type) {
    case GeometryType_LineString:
    case GeometryType_LinearRing:
        return cacMinLengthInLineString(static_cast<const LineString*>(geometry), mode);
    case GeometryType_Polygon:
        return polygonStatistic(static_cast<const Polygon*>(geometry), mode);
    case GeometryType_MultiLineString:
    case GeometryType_MultiPolygon:
    case GeometryType_GeometryCollection: {
        // Multilines and multipolygons are read through their GeometryCollection base; the stored
        // type then decides how each member is cast.
        const GeometryCollection* collection = static_cast<const GeometryCollection*>(geometry);
        const std::uint64_t count = collection->getCount();
        // An empty collection has no segments: 0, never 0 / 0.
        if (count == 0)
            return 0.0;
        // Gives one member's statistic. A null member passes through the casts as null and yields
        // 0 from the guard of the function called.
        auto member = [&](std::uint64_t i) {
            const Geometry* g = collection->getGeometry(i);
            if (type == GeometryType_MultiLineString)
                return cacMinLengthInLineString(static_cast<const LineString*>(g), mode);
            if (type == GeometryType_MultiPolygon)
                return polygonStatistic(static_cast<const Polygon*>(g), mode);
            return cacMinLengthInGeometry(g, mode);
        };
        // Starting from the first member rather than from 0 keeps the minimum correct; the check
        // for an empty collection above makes index 0 valid.
        double value = member(0);
        for (std::uint64_t i = 1; i < count; ++i)
            value = combine(value, member(i), mode);
        // A mean of the members' means; a multi geometry of one member keeps
        // that member's value.
        if (mode == 2 && (type == GeometryType_GeometryCollection || count >= 2))
            value /= static_cast<double>(count);
        return value;
    }
    default:
        return 0.0;
    }
}

} // namespace Algorithm
} // namespace Vel
