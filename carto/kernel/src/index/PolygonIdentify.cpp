/*
 * Finds which polygon holds each point or geometry, links the lines that cross a polygon through a
 * common centre, and maps relation codes to geometry predicates. Identification has two stages: an
 * R-tree of the polygon envelopes narrows the candidates, then an exact containment test picks the
 * first that holds. Whole geometries are first reduced to an interior point and then take the same
 * path. Linking cuts each line to the polygon, picks one point per piece and joins these points to
 * their mean. The pair list is rebuilt on each call, while links are added to what the list
 * already holds.
 */
#include <CartoKernel/index/PolygonIdentify.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/geom/GeometryUtil.h>
#include <Algorithm/geom/OwnedGeometry.h>
#include <Algorithm/index/RTree.h>
#include <Algorithm/interiorpoint/GeometryInteriorPointExtractor.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/MultiLineString.h>
#include <Geometries/MultiPoint.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <GeosBridge/GeometryAlgo.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::Point;
using Geometries::Polygon;
using GeosBridge::GeometryAlgo;

namespace {

constexpr double kInteriorBalance = 0.65;
constexpr double kInteriorConvexity = 0.85;
constexpr double kHalfway = 0.5;
constexpr double kPointOnLineTolerance = 1e-10;
// A DE-9IM pattern, read row by row as interior, boundary and exterior of a against those of b.
// The interiors must meet (T), a's interior and boundary must both miss b's boundary and exterior
// (F), and the other cells are free (*).
constexpr const char* kStrictlyInside = "TFF*FF***";

typedef Algorithm::OwnedGeometry<Geometry> Owned;

// The candidate polygons, each prepared when it is first tested: a polygon
// is usually tested against a few points only, but preparing it once
// spares converting it for every one of them.
class PreparedPolygons {
public:
    explicit PreparedPolygons(const PolygonIdentify::GeometryList& polygons) : m_polygons(polygons),
        m_prepared(polygons.size(), nullptr)
    {
    }
    ~PreparedPolygons()
    {
        for (GeosBridge::PreparedGeometry*& prepared : m_prepared)
            GeosBridge::GeometryPreparedAlgo::destroy(prepared);
    }
    // Copying is barred because two copies would each destroy the same prepared geometries.
    PreparedPolygons(const PreparedPolygons&) = delete;
    PreparedPolygons& operator=(const PreparedPolygons&) = delete;

    // Polygon m contains the point, or any point of a multipoint.
    bool holds(std::uint64_t m, const Geometry* points)
    {
        if (points->getGeometryType() == Geometries::GeometryType_Point)
            return contains(m, points);
        // The cast relies on the caller having ruled out null and every type but point and
        // multipoint.
        const auto* multi = static_cast<const Geometries::MultiPoint*>(points);
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            if (contains(m, multi->getGeometry(i)))
                return true;
        return false;
    }

private:
    bool contains(std::uint64_t m, const Geometry* point)
    {
        // A plain polygon answers on its own vertices what its prepared
        // form would; only the others are prepared.
        if (point != nullptr && point->getGeometryType() == Geometries::GeometryType_Point) {
            // A result of 0 or 1 is final. A negative one means the shortcut gave no answer, and
            // the prepared form below decides.
            const int inside = GeosBridge::GeometryPreparedAlgo::polygonContainsPoint(
                m_polygons[m], *static_cast<const Point*>(point));
            if (inside >= 0)
                return inside == 1;
        }
        if (m_prepared[m] == nullptr)
            m_prepared[m] = GeosBridge::GeometryPreparedAlgo::create(m_polygons[m]);
        // When no prepared form can be made, the unprepared predicate answers instead. The slot
        // stays null, so the next test of this polygon tries to prepare it again.
        if (m_prepared[m] == nullptr)
            return GeometryAlgo::contains(m_polygons[m], point);
        return GeosBridge::GeometryPreparedAlgo::preparedcontains(m_prepared[m], point);
    }

    // Held by reference, so the list must outlive this object and keep its order while it is in
    // use.
    const PolygonIdentify::GeometryList& m_polygons;
    // Slot m belongs to polygon m and is null until that polygon first needs its prepared form.
    std::vector<GeosBridge::PreparedGeometry*> m_prepared;
};

// True when the point is exactly the first or last vertex of a line part of
// the geometry.
bool isEndPoint(const Point& point, const Geometry* geometry)
{
    Geometries::GeoVectorT<const LineString*> parts;
    Algorithm::GeometryUtil::getLineString(geometry, parts);
    for (const LineString* part : parts) {
        if (part->getPointsCount() == 0)
            continue;
        if (part->getStart() == point || part->getEnd() == point)
            return true;
    }
    return false;
}

// Picks the point of a clipped piece that its link runs to. Three vertices give the middle one,
// even if it is off centre: (0,0), (1,0), (10,0) gives (1,0), not (5,0). Two vertices give the end
// where the original line itself ends, the start being tried first. Other pieces give the point
// halfway along.
Point linkPoint(const LineString* part, const Geometry* line)
{
    const std::uint64_t count = part->getPointsCount();
    if (count == 3)
        return part->getPoint(1);
    if (count == 2) {
        // A piece that starts or stops at an end of the source line is linked there, so the link
        // joins the line's own end. If both ends were made by the cut, the halfway point below is
        // used.
        if (isEndPoint(part->getStart(), line))
            return part->getStart();
        if (isEndPoint(part->getEnd(), line))
            return part->getEnd();
    }
    return Algorithm::GeometryAlgorithm::cacPointOnLineString(part, kHalfway, kPointOnLineTolerance);
}

} // namespace

// Writes two ints per input point, its index and the index of the polygon found, so the pairs for
// entry n sit at positions 2n and 2n + 1. Three points of which only the second lies in a polygon,
// number 4, give 0, -1, 1, 4, 2, -1.
void PolygonIdentify::polygonIdentifyInteriorPoint(const GeometryList& points, const GeometryList& polygons,
                                                   PairList& pairs)
{
    pairs.clear();
    Algorithm::RTree<std::uint64_t> index;
    for (std::uint64_t m = 0; m < polygons.size(); ++m) {
        // A null polygon stays out of the tree and so never becomes a candidate. The ids are list
        // positions, so skipping one does not shift the others.
        if (polygons[m] == nullptr)
            continue;
        const Geometries::Envelope envelope = polygons[m]->getEnvelope();
        const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
        const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
        index.insertRect(lo, hi, m);
    }
    PreparedPolygons candidates(polygons);
    std::vector<std::uint64_t> hits;
    for (std::uint64_t n = 0; n < points.size(); ++n) {
        const Geometry* point = points[n];
        // Stays -1 for a null entry, for a type other than point or multipoint, and when no
        // candidate holds the point.
        int match = -1;
        if (point != nullptr && (point->getGeometryType() == Geometries::GeometryType_Point ||
                                 point->getGeometryType() == Geometries::GeometryType_MultiPoint)) {
            // For a multipoint the window spans all its points, so a polygon that holds just one
            // of them is still among the hits.
            const Geometries::Envelope envelope = point->getEnvelope();
            const double lo[2] = {envelope.getMinX(), envelope.getMinY()};
            const double hi[2] = {envelope.getMaxX(), envelope.getMaxY()};
            hits.clear();
            index.searchRect(lo, hi, hits);
            // The first hit that holds wins. Hits come in tree order, so where polygons overlap
            // the match need not be the one with the lowest index.
            for (std::uint64_t m : hits) {
                if (candidates.holds(m, point)) {
                    match = static_cast<int>(m);
                    break;
                }
            }
        }
        pairs.push_back(static_cast<int>(n));
        pairs.push_back(match);
    }
}

// Reduces each geometry to one interior point and identifies that point, so a geometry is matched
// by where this point falls and not by how much of it a polygon covers.
void PolygonIdentify::polygonIdentifyPolygon(const GeometryList& geometries, const GeometryList& polygons,
                                             PairList& pairs)
{
    std::vector<Owned> owned;
    owned.reserve(geometries.size());
    GeometryList points;
    points.reserve(geometries.size());
    for (const Geometry* geometry : geometries) {
        Geometry* point = geometry == nullptr ? nullptr
                                              : Algorithm::GeometryInteriorPointExtractor::extractGeometryInteriorPoint(
                                                    geometry, kInteriorBalance, kInteriorConvexity);
        // Keeps the extracted points alive until the identification below has finished, since the
        // points list holds bare pointers.
        owned.emplace_back(point);
        // Null is pushed too, so that index n in the pairs still means geometry n.
        points.push_back(point);
    }
    polygonIdentifyInteriorPoint(points, polygons, pairs);
}

// Clips the lines to the polygon, takes one link point per piece and adds a two-point line from
// the mean of these points to each of them. Nothing is added if no line leaves a linear piece
// inside the polygon.
void PolygonIdentify::linkLinesInPolygon(const Polygon* polygon, const GeometryList& lines, LineList& links,
                                         bool firstPartOnly)
{
    if (polygon == nullptr || lines.empty())
        return;
    std::vector<std::pair<Owned, const Geometry*> > parts;
    for (const Geometry* line : lines) {
        if (line == nullptr)
            continue;
        const Owned inner(GeometryAlgo::intersection(polygon, line));
        if (!inner)
            continue;
        // Only linear results are used. A line that merely touches the polygon at a point gives no
        // piece and so has no weight in the centre.
        const Geometries::GeometryType type = inner->getGeometryType();
        if (type == Geometries::GeometryType_LineString || type == Geometries::GeometryType_LinearRing) {
            parts.emplace_back(Owned(inner->clone()), line);
        } else if (type == Geometries::GeometryType_MultiLineString) {
            const auto* multi = static_cast<const Geometries::MultiLineString*>(inner.get());
            // A line that cuts a concave polygon into three pieces gives three links, or one with
            // firstPartOnly. An empty multi-line gives none either way.
            const std::uint64_t count = firstPartOnly && multi->getCount() > 0 ? 1 : multi->getCount();
            // The pieces belong to the intersection result, which is released at the end of this
            // pass, so each is cloned. The source line is stored beside it for the end test in
            // linkPoint.
            for (std::uint64_t i = 0; i < count; ++i)
                parts.emplace_back(Owned(multi->getLineString(i)->clone()), line);
        }
    }
    if (parts.empty())
        return;
    std::vector<Point> ends;
    ends.reserve(parts.size());
    double sumX = 0.0;
    double sumY = 0.0;
    for (const auto& part : parts) {
        ends.push_back(linkPoint(static_cast<const LineString*>(part.first.get()), part.second));
        sumX += ends.back().getX();
        sumY += ends.back().getY();
    }
    // The plain mean of the link points, not a centre of the polygon: (0,0), (4,0) and (2,6) give
    // (2,2). At least one part exists here, so the divisor is not zero.
    const Point centre(sumX / static_cast<double>(ends.size()), sumY / static_cast<double>(ends.size()));
    for (const Point& end : ends) {
        LineString* link = GeometryFactory::createLineString();
        link->appendPoint(centre);
        link->appendPoint(end);
        links.push_back(link);
    }
}

void PolygonIdentify::linkLinesInGeometry(const Geometry* geometry, const GeometryList& lines, LineList& links,
                                          bool firstPartOnly)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_LinearRing: {
        // The temporary polygon is built on a clone, which leaves the caller's ring out of its
        // ownership.
        auto* ring = static_cast<Geometries::LinearRing*>(geometry->clone());
        const Owned polygon(GeometryFactory::createPolygon(ring, true));
        linkLinesInPolygon(static_cast<const Polygon*>(polygon.get()), lines, links, firstPartOnly);
        break;
    }
    case Geometries::GeometryType_Polygon:
        linkLinesInPolygon(static_cast<const Polygon*>(geometry), lines, links, firstPartOnly);
        break;
    case Geometries::GeometryType_MultiPolygon: {
        const auto* multi = static_cast<const Geometries::MultiPolygon*>(geometry);
        // Each member polygon is linked on its own, with its own centre, so links do not join
        // lines across members.
        for (std::uint64_t i = 0; i < multi->getCount(); ++i)
            linkLinesInPolygon(multi->getPolygon(i), lines, links, firstPartOnly);
        break;
    }
    default:
        break;
    }
}

// The order of a and b matters for the one-sided relations: 0 asks whether a contains b, 7 whether
// a is within b. An unknown code gives false.
bool PolygonIdentify::cacGeometryRelate(const Geometry* a, const Geometry* b, int relation)
{
    switch (relation) {
    case 0:
        return GeometryAlgo::contains(a, b);
    case 1:
        return GeometryAlgo::crosses(a, b);
    case 2:
        return GeometryAlgo::disjoint(a, b);
    case 3:
        return GeometryAlgo::equals(a, b);
    case 4:
        return GeometryAlgo::intersects(a, b);
    case 5:
        return GeometryAlgo::overlaps(a, b);
    case 6:
        return GeometryAlgo::touches(a, b);
    case 7:
        return GeometryAlgo::within(a, b);
    case 8:
        return GeometryAlgo::coveredBy(a, b);
    case 9:
        // Within, and neither a's interior nor its boundary meets b's
        // boundary: a polygon within another that touches its boundary
        // from inside is not inside it.
        return GeometryAlgo::relatePattern(a, b, kStrictlyInside) == 1;
    // Compares envelopes only, so it can be true for geometries that do not meet: a line from
    // (0,0) to (10,10) and the point (9,1), for example.
    case 10:
        return a != nullptr && b != nullptr && a->getEnvelope().intersect(b->getEnvelope());
    default:
        return false;
    }
}

} // namespace CartoKernel
} // namespace Vel
