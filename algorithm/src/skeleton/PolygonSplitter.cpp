#include <Algorithm/skeleton/PolygonSplitter.h>

#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cstdint>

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

// First positions among the open vertices 0..n-2 of the ring points equal to
// the skeleton's first and last points; false when either is missing.
bool findCutVertices(const LineString& ring, const LineString& skeleton, std::uint64_t& s, std::uint64_t& e)
{
    const std::uint64_t n = ring.getPointsCount();
    if (n == 0 || skeleton.isEmpty())
        return false;
    const Point& first = skeleton.getStart();
    const Point& last = skeleton.getEnd();
    bool foundS = false;
    bool foundE = false;
    for (std::uint64_t i = 0; i + 1 < n && !(foundS && foundE); ++i) {
        const Point& p = ring.getPoint(i);
        if (!foundS && p == first) {
            s = i;
            foundS = true;
        }
        if (!foundE && p == last) {
            e = i;
            foundE = true;
        }
    }
    return foundS && foundE;
}

// Vertices lo..hi, then hi..n-2 followed by 0..lo (the closing vertex is not
// repeated).
PolygonSplitter::LineStringList cutRing(const LineString& ring, std::uint64_t s, std::uint64_t e)
{
    const std::uint64_t n = ring.getPointsCount();
    const std::uint64_t lo = std::min(s, e);
    const std::uint64_t hi = std::max(s, e);
    GeoVectorT<Point> first;
    first.reserve(hi - lo + 1);
    for (std::uint64_t i = lo; i <= hi; ++i)
        first.push_back(ring.getPoint(i));
    GeoVectorT<Point> second;
    for (std::uint64_t i = hi; i + 1 < n; ++i)
        second.push_back(ring.getPoint(i));
    for (std::uint64_t i = 0; i <= lo; ++i)
        second.push_back(ring.getPoint(i));
    PolygonSplitter::LineStringList result;
    result.push_back(GeometryFactory::createLineString(std::move(first)));
    result.push_back(GeometryFactory::createLineString(std::move(second)));
    return result;
}

void append(PolygonSplitter::LineStringList& out, const PolygonSplitter::LineStringList& lines)
{
    for (LineString* line : lines)
        out.push_back(line);
}

} // namespace

PolygonSplitter::LineStringList PolygonSplitter::splitePolygonByMainSkeleton(const Polygon* polygon)
{
    if (polygon == nullptr)
        return LineStringList();
    LineString* skeleton = PolygonSkeletonExtractor::extractMainSkeletonLine(polygon, true);
    if (skeleton == nullptr)
        return LineStringList();
    LineStringList result = splitePolygonByMainSkeleton(polygon, skeleton);
    GeometryFactory::destoryGeometry(skeleton);
    return result;
}

PolygonSplitter::LineStringList PolygonSplitter::splitePolygonByMainSkeleton(const Polygon* polygon,
                                                                           const LineString* skeleton)
{
    if (polygon == nullptr || skeleton == nullptr)
        return LineStringList();
    const LinearRing* ring = polygon->getExteriorRing();
    if (ring == nullptr || ring->getPointsCount() <= 1)
        return LineStringList();
    std::uint64_t s = 0;
    std::uint64_t e = 0;
    if (!findCutVertices(*ring, *skeleton, s, e))
        return LineStringList();
    return cutRing(*ring, s, e);
}

PolygonSplitter::LineStringList PolygonSplitter::splitLinearRingByMainSkeleton(const LinearRing* ring,
                                                                             const LineString* skeleton)
{
    // A ring without points has no vertex to cut at.
    if (ring == nullptr || skeleton == nullptr || ring->isEmpty())
        return LineStringList();
    const std::uint64_t n = ring->getPointsCount();
    std::uint64_t s = 0;
    std::uint64_t e = 0;
    if (n > 1 && !findCutVertices(*ring, *skeleton, s, e)) {
        s = 0;
        e = n / 2;
    }
    return cutRing(*ring, s, e);
}

PolygonSplitter::LineStringList PolygonSplitter::splitLinearRingByMainSkeleton(const LinearRing* ring)
{
    if (ring == nullptr)
        return LineStringList();
    Geometry* skeleton = PolygonSkeletonExtractor::extractMainSkeletonLine(static_cast<const Geometry*>(ring));
    LineStringList result;
    if (skeleton != nullptr && skeleton->getGeometryType() == Geometries::GeometryType_LineString)
        result = splitLinearRingByMainSkeleton(ring, static_cast<const LineString*>(skeleton));
    GeometryFactory::destoryGeometry(skeleton);
    return result;
}

PolygonSplitter::LineStringList PolygonSplitter::splitGeometryByMainSkeleton(const Geometry* geometry)
{
    LineStringList result;
    if (geometry == nullptr)
        return result;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        return splitLinearRingByMainSkeleton(static_cast<const LinearRing*>(geometry));
    case Geometries::GeometryType_Polygon: {
        const Polygon* polygon = static_cast<const Polygon*>(geometry);
        append(result, splitLinearRingByMainSkeleton(polygon->getExteriorRing()));
        for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
            append(result, splitLinearRingByMainSkeleton(polygon->getInteriorRing(i)));
        break;
    }
    case Geometries::GeometryType_MultiPolygon: {
        const Geometries::MultiPolygon* polygons = static_cast<const Geometries::MultiPolygon*>(geometry);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i)
            append(result, splitGeometryByMainSkeleton(polygons->getPolygon(i)));
        break;
    }
    default:
        break;
    }
    return result;
}

} // namespace Algorithm
} // namespace Vel
