// Direction angles, angles between directions, lengths, areas and search
// envelopes.

#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>
#include <Geometries/Vector.h>

#include <cassert>
#include <cmath>

namespace Vel {
namespace SpatialCalc {

using Geometries::Vector;

// Takes bare coordinates and returns the same angle as the Point overload, in radians.
double GeoSpatialCaculation::LineOrientation(double x1, double y1, double x2, double y2)
{
    return LineOrientation(Point(x1, y1), Point(x2, y2));
}

// Direction of travel from a to b, as an angle from the positive x axis that runs through the full
// circle. Swapping a and b turns the result by half a circle. Coinciding points have no direction
// and give 0, the same value as a line pointing along +x.
double GeoSpatialCaculation::LineOrientation(const Point& a, const Point& b)
{
    if (a == b)
        return 0;
    // The angle between two vectors does not tell up from down, so a line that descends is
    // mirrored into the upper half of the range. From (0,0) to (0,-1) the angle is PI/2 and the
    // result 3*PI/2.
    const double angle = Vector::Angle(b - a, Vector(1.0, 0.0));
    return a.getY() > b.getY() ? 2 * ConstValue::PI - angle : angle;
}

// Inner angle at the corner v, which must come first: a straight run through v gives PI and a
// spike nearly 0. GradientParrallLine_P compares this value with its sharp-corner limit. An arm of
// no length also gives 0, so a caller that has to tell this from a spike must drop repeated points
// first.
double GeoSpatialCaculation::LinesAngle(const Point& v, const Point& a, const Point& b)
{
    if (a == v || b == v)
        return 0;
    return Vector::Angle(a - v, b - v);
}

// Both differences run from the second point to the first, which leaves the angle between the
// directions unchanged. Swapping the ends of just one pair gives PI minus the angle.
double GeoSpatialCaculation::LinesAngle(const Point& a, const Point& b, const Point& c, const Point& d)
{
    if (a == b || c == d)
        return 0;
    return Vector::Angle(a - b, c - d);
}

double GeoSpatialCaculation::LineLength(const LineString* line, int start, int end)
{
    if (line == nullptr)
        return 0;
    return LineLength(line->getPoints(), start, end);
}

// Sums the segments between two vertex indices: start 1 and end 3 add segments 1-2 and 2-3. A
// negative start counts as 0, and a start at or beyond the end gives 0.
double GeoSpatialCaculation::LineLength(const PointVector& points, int start, int end)
{
    const std::uint64_t n = points.size();
    if (n < 2)
        return 0;
    // Callers ask for the whole line with an end index out of range.
    const std::uint64_t last = end >= 0 && static_cast<std::uint64_t>(end) < n ? static_cast<std::uint64_t>(end) : n - 1;
    const std::uint64_t first = start < 0 ? 0 : static_cast<std::uint64_t>(start);
    double length = 0;
    // The true flag asks for real distances, since squared ones could not be added up.
    for (std::uint64_t i = first; i < last; ++i)
        length += PtDist(points[i], points[i + 1], true);
    return length;
}

// Outer boundary plus the boundaries of the holes. Without an exterior ring the result is 0, even
// if holes are present.
double GeoSpatialCaculation::PolygonLength(const Polygon* polygon)
{
    if (polygon == nullptr || polygon->getExteriorRing() == nullptr)
        return 0;
    double length = polygon->getExteriorRing()->getLength();
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        const LinearRing* hole = polygon->getInteriorRing(i);
        if (hole != nullptr)
            length += hole->getLength();
    }
    return length;
}

double GeoSpatialCaculation::MultiPolygonLength(const MultiPolygon* polygons)
{
    if (polygons == nullptr)
        return 0;
    double length = 0;
    // Null members need no check here, because PolygonLength counts them as 0.
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
        length += PolygonLength(polygons->getPolygon(i));
    return length;
}

// The collection and its members must not be null, whereas MultiPolygonLength accepts both.
double GeoSpatialCaculation::MultiPolygonArea(const MultiPolygon* polygons)
{
    assert(polygons != nullptr);
    double area = 0;
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
        const Polygon* polygon = polygons->getPolygon(i);
        assert(polygon != nullptr);
        area += polygon->getAera();
    }
    return area;
}

double GeoSpatialCaculation::TriangleAera(const Point& a, const Point& b, const Point& c)
{
    // The absolute value makes the result independent of the order of the corners.
    return std::fabs(PointsCross(a, b, c) * 0.5);
}

// Shoelace formula over a vertex list, in either winding order.
double GeoSpatialCaculation::PointVecAera(const PointVector& points)
{
    const std::uint64_t n = points.size();
    if (n < 3)
        return 0;
    double sum = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        const Point& p = points[i];
        // The modulo joins the last vertex to the first, so an open list works. A list that
        // already repeats its first point gains only a zero term. For (0,0), (2,0), (2,2), (0,2)
        // the terms are 0, 4, 4, 0, giving an area of 4.
        const Point& q = points[(i + 1) % n];
        sum += Vector::Cross(Vector(p.getX(), p.getY()), Vector(q.getX(), q.getY()));
    }
    return std::fabs(sum) * 0.5;
}

// Box around the segment a-b. The margin d is applied only when the box is flat in some direction,
// otherwise it has no effect.
GeoSpatialCaculation::Envelope GeoSpatialCaculation::MakeEnvelope(const Point& a, const Point& b, double d)
{
    Envelope envelope;
    envelope.expandToInclude(a);
    envelope.expandToInclude(b);
    // A flat box would miss what lies beside a horizontal or vertical segment.
    if (envelope.getHeight() < ConstValue::ZERO || envelope.getWidth() < ConstValue::ZERO)
        envelope.expandBy(d);
    return envelope;
}

// Square of side 2d centred on p.
GeoSpatialCaculation::Envelope GeoSpatialCaculation::MakeEnvelope(const Point& p, double d)
{
    return Envelope(p.getX() - d, p.getY() - d, p.getX() + d, p.getY() + d);
}

} // namespace SpatialCalc
} // namespace Vel
