/*
 * Cuts a closed ring into two lines at the vertices where its main skeleton line ends. The
 * skeleton's two end points are looked up among the ring's vertices, and cutRing then copies the
 * vertices into two new lines that share both cut vertices. The polygon forms give an empty list
 * when an end is not a ring vertex, while the ring forms fall back to a cut at fixed vertices. The
 * geometry form applies the ring form to the rings of a polygon or multipolygon. The returned
 * lines belong to the caller.
 */
#include <Algorithm/skeleton/PolygonSplitter.h>

#include "skeleton/PolygonSkeletonExtractor/RingMainSkeleton.h"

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
// first and last; false when either is missing.
bool findCutVertices(const LineString& ring, const Point& first, const Point& last, std::uint64_t& s,
                     std::uint64_t& e)
{
    const std::uint64_t n = ring.getPointsCount();
    if (n == 0)
        return false;
    bool foundS = false;
    bool foundE = false;
    // The bound i + 1 < n leaves out the closing vertex, so the indexes stay within 0..n-2 as
    // cutRing expects. One of s and e may already be set when the result is false, so callers must
    // not rely on them then.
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

// The same for the skeleton's first and last points; false for an empty
// skeleton.
bool findCutVertices(const LineString& ring, const LineString& skeleton, std::uint64_t& s, std::uint64_t& e)
{
    if (skeleton.isEmpty())
        return false;
    return findCutVertices(ring, skeleton.getStart(), skeleton.getEnd(), s, e);
}

// Vertices lo..hi, then hi..n-2 followed by 0..lo (the closing vertex is not
// repeated).
PolygonSplitter::LineStringList cutRing(const LineString& ring, std::uint64_t s, std::uint64_t e)
{
    // The order of s and e does not matter. With n = 5, s = 3 and e = 1 the first line takes
    // vertices 1, 2, 3 and the second 3, 0, 1. With s equal to e the first line has a single point
    // and the second runs round the whole ring. At least one ring point is needed, since vertex lo
    // is read in any case.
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

// With an end that is not a ring vertex the ring is cut at its vertices 0
// and n / 2.
PolygonSplitter::LineStringList cutRingAt(const LinearRing& ring, bool found, std::uint64_t s, std::uint64_t e)
{
    const std::uint64_t n = ring.getPointsCount();
    // Overwrites whatever a half successful search left in s and e; with n = 5 the cut is at 0 and
    // 2. A ring of one point keeps the zeros its callers pass in and gives two lines of one point.
    if (n > 1 && !found) {
        s = 0;
        e = n / 2;
    }
    return cutRing(ring, s, e);
}

// Only the pointers are copied, so out takes over the lines and the source list must not free
// them.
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
    // The pieces are built from the ring's own points, so the skeleton is no longer needed once
    // the cut is made.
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
    std::uint64_t s = 0;
    std::uint64_t e = 0;
    const bool found = ring->getPointsCount() > 1 && findCutVertices(*ring, *skeleton, s, e);
    return cutRingAt(*ring, found, s, e);
}

// The cut reads only the ends of the skeleton line, which the ring's
// triangulation gives without the line drawn and joined.
PolygonSplitter::LineStringList PolygonSplitter::splitLinearRingByMainSkeleton(const LinearRing* ring)
{
    if (ring == nullptr)
        return LineStringList();
    Point first;
    Point last;
    const RingSkeleton::RingEnds ends = RingSkeleton::mainSkeletonEnds(ring, first, last);
    // NoLine stops here, whereas EmptyLine goes on with found false and gets the fallback cut. An
    // empty ring is turned away because cutRing would read a vertex of it.
    if (ends == RingSkeleton::RingEnds::NoLine || ring->isEmpty())
        return LineStringList();
    std::uint64_t s = 0;
    std::uint64_t e = 0;
    const bool found = ends == RingSkeleton::RingEnds::Ends && ring->getPointsCount() > 1 &&
                       findCutVertices(*ring, first, last, s, e);
    return cutRingAt(*ring, found, s, e);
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
        // The lines of the exterior ring come first, then those of each hole in order; a null ring
        // adds nothing, as the ring form returns an empty list for it.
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
