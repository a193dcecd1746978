/*
 * Reduces texts and geometries to simple keys that can be compared. representativePoint chooses a
 * rule by geometry type: lines go through halfLengthPoint, types with several candidate points
 * collect them for meanPoint, and the rest fall back to envelopeCentre. No state is kept between
 * calls. Null or empty input gives (0, 0), which a caller cannot tell from a real point at the
 * origin.
 */
#include "SelectionOrder.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Envelope.h>
#include <Geometries/Geometry.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>

#include <cstdint>
#include <vector>

namespace Vel {
namespace OverlayOps {
namespace DataStoreEditSupport {

using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::Point;

// Takes time in proportion to the product of the two lengths, but memory only for b. For "abcd"
// and "xbcy" the run reaches 1 at "b" and 2 at "c", with bestEnd 2, so the result is b.substr(1,
// 2), "bc". Bytes are compared, so a multi-byte character can be cut.
std::string longestCommonSubstring(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return std::string();
    // One row of run lengths, counter j the run ending at a[i] and b[j]; b
    // is walked from its end so counter j - 1 still holds the previous row.
    std::vector<size_t> runs(b.size(), 0);
    size_t best = 0;
    size_t bestEnd = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        for (size_t j = b.size(); j-- > 0;) {
            if (a[i] == b[j]) {
                runs[j] = (i > 0 && j > 0) ? runs[j - 1] + 1 : 1;
                // Strictly greater, so the first of equally long runs stays: "ab" and "ba" give
                // "a".
                if (runs[j] > best) {
                    best = runs[j];
                    bestEnd = j;
                }
            } else {
                // The row is reused, so a broken run must be cleared or the next row would extend
                // it.
                runs[j] = 0;
            }
        }
    }
    // Without a common byte this is substr(1, 0), valid because b is not empty, and gives an empty
    // text.
    return b.substr(bestEnd + 1 - best, best);
}

Point meanPoint(const GeoVectorT<Point>& points)
{
    if (points.empty())
        return Point(0.0, 0.0);
    if (points.size() == 1)
        return Point(points[0].X(), points[0].Y());
    double x = 0.0;
    double y = 0.0;
    // Repeated points count each time: (0, 0), (0, 0) and (3, 6) give (1, 2).
    for (const Point& point : points) {
        x += point.X();
        y += point.Y();
    }
    const double count = static_cast<double>(points.size());
    return Point(x / count, y / count);
}

Point envelopeCentre(const Geometry* geometry)
{
    if (geometry == nullptr)
        return Point(0.0, 0.0);
    const Geometries::Envelope envelope = geometry->getEnvelope();
    return Point((envelope.getMinX() + envelope.getMaxX()) * 0.5, (envelope.getMinY() + envelope.getMaxY()) * 0.5);
}

namespace {

Point halfLengthPoint(const Geometries::LineString* line)
{
    // Half is measured along the line, not by vertices: (0, 0), (1, 0), (10, 0) gives (5, 0), up
    // to rounding.
    return Algorithm::GeometryAlgorithm::cacPointOnLineString(line, 0.5, Algorithm::GeometryAlgorithm::GeoALG_ZERO);
}

} // namespace

Point representativePoint(const Geometry* geometry)
{
    if (geometry == nullptr)
        return Point(0.0, 0.0);
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point: {
        const Point* point = static_cast<const Point*>(geometry);
        return Point(point->X(), point->Y());
    }
    case Geometries::GeometryType_LineString:
        return halfLengthPoint(static_cast<const Geometries::LineString*>(geometry));
    case Geometries::GeometryType_MultiPoint: {
        const auto* multi = static_cast<const Geometries::MultiPoint*>(geometry);
        GeoVectorT<Point> points;
        for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
            // Null members are left out and do not count in the mean; if no member remains,
            // meanPoint gives (0, 0).
            if (multi->getGeometry(i) != nullptr)
                points.push_back(multi->getPoint(i));
        }
        return meanPoint(points);
    }
    case Geometries::GeometryType_MultiLineString: {
        const auto* multi = static_cast<const Geometries::MultiLineString*>(geometry);
        GeoVectorT<Point> points;
        for (std::uint64_t i = 0; i < multi->getCount(); ++i) {
            const Geometry* member = multi->getGeometry(i);
            // The type is checked before the cast. Each line adds one point whatever its length,
            // so a short line weighs as much as a long one.
            if (member != nullptr && member->getGeometryType() == Geometries::GeometryType_LineString)
                points.push_back(halfLengthPoint(static_cast<const Geometries::LineString*>(member)));
        }
        return meanPoint(points);
    }
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon: {
        GeoVectorT<Point> points;
        // The mean of several interior points can lie outside the shape, for example between two
        // separate polygons.
        Algorithm::GeometryInteriorPointExtractor::extractInteriorPoint(geometry, points);
        return meanPoint(points);
    }
    default:
        return envelopeCentre(geometry);
    }
}

} // namespace DataStoreEditSupport
} // namespace OverlayOps
} // namespace Vel
