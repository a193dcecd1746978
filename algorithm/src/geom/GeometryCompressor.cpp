#include <Algorithm/geom/GeometryCompressor.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/Line.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

namespace Vel {
namespace Algorithm {

using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;
using Geometries::Polygon;

namespace {

// Marks the vertices strictly between a and b that stay. An explicit stack
// of stretches instead of recursion, so long lines cannot exhaust the stack.
// The distance of a vertex to a stretch's chord line is
// |a*x + b*y + c| / sqrt(a*a + b*b), the same expression as
// Distance::Point2LineDistance, with the chord's constants computed once per
// stretch. The division is monotone, so a vertex whose numerator does not
// exceed the greatest numerator seen cannot be farther than the farthest
// vertex; only a new greatest numerator is divided, and the farthest vertex
// (the first of equal distances) is the same as with a division per vertex.
void reduce(const GeoVectorT<Point>& points, std::size_t a, std::size_t b, double tolerance,
    std::vector<unsigned char>& keep)
{
    const Point* const p = points.data();
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    stretches.reserve(64);
    stretches.emplace_back(a, b);
    while (!stretches.empty()) {
        const std::size_t first = stretches.back().first;
        const std::size_t last = stretches.back().second;
        stretches.pop_back();
        if (last <= first + 1)
            continue;
        const Geometries::Line line(p[first], p[last]);
        const double la = line.getA();
        const double lb = line.getB();
        const double lc = line.getC();
        const double norm = std::sqrt(la * la + lb * lb);
        std::size_t farthest = first + 1;
        double greatest = -1.0;
        double greatestNumerator = -1.0;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double numerator = std::fabs(la * p[i].getX() + lb * p[i].getY() + lc);
            if (numerator > greatestNumerator) {
                greatestNumerator = numerator;
                const double d = numerator / norm;
                if (d > greatest) {
                    greatest = d;
                    farthest = i;
                }
            }
        }
        if (tolerance > greatest)
            continue;
        keep[farthest] = 1;
        stretches.emplace_back(first, farthest);
        stretches.emplace_back(farthest, last);
    }
}

// The kept vertices of a line, in order (the closing vertex of a closed
// line and any trailing copies of the first vertex are dropped).
GeoVectorT<Point> reducedPoints(const LineString& line, double tolerance)
{
    const GeoVectorT<Point>& points = line.getPoints();
    GeoVectorT<Point> out;
    if (points.empty())
        return out;
    std::size_t end = points.size() - 1;
    while (end > 0 && points[end] == points[0])
        --end;
    std::vector<unsigned char> keep(end + 1, 0);
    keep[0] = 1;
    keep[end] = 1;
    if (end > 0)
        reduce(points, 0, end, tolerance, keep);
    std::size_t count = 0;
    for (unsigned char k : keep)
        count += k;
    out.reserve(count);
    for (std::size_t i = 0; i <= end; ++i) {
        if (keep[i])
            out.push_back(points[i]);
    }
    return out;
}

}  // namespace

LineString* GeometryCompressor::compressLineString(const LineString* line, double tolerance)
{
    if (!line || line->isEmpty())
        return nullptr;
    return GeometryFactory::createLineString(reducedPoints(*line, tolerance));
}

LinearRing* GeometryCompressor::compressLinearRing(const LinearRing* ring, double tolerance)
{
    if (!ring || ring->isEmpty())
        return nullptr;
    GeoVectorT<Point> points = reducedPoints(*ring, tolerance);
    points.push_back(Point(points[0]));
    if (points.size() <= 3)
        return nullptr;
    return GeometryFactory::createLinearRing(std::move(points));
}

Polygon* GeometryCompressor::compressPolygon(const Polygon* polygon, double tolerance)
{
    if (!polygon)
        return nullptr;
    LinearRing* exterior = compressLinearRing(polygon->getExteriorRing(), tolerance);
    if (!exterior)
        return nullptr;
    Polygon* result = GeometryFactory::createPolygon(exterior, true);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        if (LinearRing* hole = compressLinearRing(polygon->getInteriorRing(i), tolerance))
            result->addInteriorRing(hole, true);
    }
    return result;
}

Geometries::MultiLineString* GeometryCompressor::compressMultiLineString(const Geometries::MultiLineString* lines,
    double tolerance)
{
    if (!lines)
        return nullptr;
    Geometries::MultiLineString* result = GeometryFactory::createMultiLineString();
    for (std::uint64_t i = 0; i < lines->getCount(); ++i) {
        if (LineString* line = compressLineString(static_cast<const LineString*>(lines->getGeometry(i)), tolerance))
            result->addLineString(line, true);
    }
    if (result->getCount() == 0) {
        GeometryFactory::destoryGeometry(result);
        return nullptr;
    }
    return result;
}

Geometries::MultiPolygon* GeometryCompressor::compressMultiPolygon(const Geometries::MultiPolygon* polygons,
    double tolerance)
{
    if (!polygons)
        return nullptr;
    Geometries::MultiPolygon* result = GeometryFactory::createMultiPolygon();
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
        if (Polygon* polygon = compressPolygon(static_cast<const Polygon*>(polygons->getGeometry(i)), tolerance))
            result->addPolygon(polygon, true);
    }
    if (result->getCount() == 0) {
        GeometryFactory::destoryGeometry(result);
        return nullptr;
    }
    return result;
}

Geometry* GeometryCompressor::compressGeometry(const Geometry* geometry, double tolerance)
{
    if (!geometry)
        return nullptr;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LineString:
        return compressLineString(static_cast<const LineString*>(geometry), tolerance);
    case Geometries::GeometryType_LinearRing:
        return compressLinearRing(static_cast<const LinearRing*>(geometry), tolerance);
    case Geometries::GeometryType_Polygon:
        return compressPolygon(static_cast<const Polygon*>(geometry), tolerance);
    case Geometries::GeometryType_MultiLineString:
        return compressMultiLineString(static_cast<const Geometries::MultiLineString*>(geometry), tolerance);
    case Geometries::GeometryType_MultiPolygon:
        return compressMultiPolygon(static_cast<const Geometries::MultiPolygon*>(geometry), tolerance);
    case Geometries::GeometryType_GeometryCollection: {
        const Geometries::GeometryCollection* members = static_cast<const Geometries::GeometryCollection*>(geometry);
        Geometries::GeometryCollection* result = GeometryFactory::createGeometryCollection();
        for (std::uint64_t i = 0; i < members->getCount(); ++i) {
            if (Geometry* member = compressGeometry(members->getGeometry(i), tolerance))
                result->addGeometry(member, true);
        }
        return result;
    }
    default:
        return nullptr;
    }
}

}  // namespace Algorithm
}  // namespace Vel
