/*
 * Answers repeated containment tests on registered geometries without walking whole rings.
 * addGeometry records the envelope of each area geometry and, per ring, a search tree of segments
 * and, if the style asks for it, one of vertices. The contain overloads break the other shape down
 * into points, and these descend through collections and polygons to ringContains. The caches are
 * keyed by address while coordinates are still read from the geometry, so a registered geometry
 * must stay alive and unchanged until reset. Areas that were not registered answer false.
 */
#include <Algorithm/locate/PreparedGeometryContain.h>

#include <Algorithm/geom/GeometryUtil.h>
#include "index/SegmentRect.h"
#include <Geometries/GeometryCollection.h>
#include <Geometries/LinearRing.h>
#include <Geometries/LineString.h>
#include <Geometries/MultiPolygon.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>
#include <Geometries/Vector.h>

#include <cmath>

namespace Vel {
namespace Algorithm {

using Geometries::Envelope;
using Geometries::GeoVectorT;
using Geometries::Geometry;
using Geometries::GeometryCollection;
using Geometries::LinearRing;
using Geometries::LineString;
using Geometries::MultiPolygon;
using Geometries::Point;
using Geometries::Polygon;
using Geometries::Vector;

namespace {

// How far left of the ring the crossing ray starts.
const double RAY_MARGIN = 100.0;

}  // namespace

PreparedGeometryContain* PreparedGeometryContain::create()
{
    return new PreparedGeometryContain();
}

// Takes the pointer by reference and nulls it, so the caller's variable does not dangle and a
// second call does nothing.
void PreparedGeometryContain::destroy(PreparedGeometryContain*& instance)
{
    delete instance;
    instance = nullptr;
}

PreparedGeometryContain::PreparedGeometryContain() = default;

PreparedGeometryContain::~PreparedGeometryContain() = default;

// The three maps go together, since the trees are of use only with a recorded envelope. Geometries
// have to be added again afterwards.
void PreparedGeometryContain::reset()
{
    m_envelopes.clear();
    m_vertexTrees.clear();
    m_segmentTrees.clear();
}

bool PreparedGeometryContain::findGeometry(const Geometry* geometry) const
{
    return m_envelopes.count(geometry) != 0;
}

const Envelope* PreparedGeometryContain::recordedEnvelope(const Geometry* geometry) const
{
    const auto found = m_envelopes.find(geometry);
    // The pointer refers to the map's own entry, so it must not be kept across reset. Null means
    // the geometry was not registered.
    return found == m_envelopes.end() ? nullptr : &found->second;
}

void PreparedGeometryContain::recordEnvelope(const Geometry* geometry)
{
    // emplace leaves an existing entry alone, so recording a geometry twice keeps the first
    // envelope.
    m_envelopes.emplace(geometry, geometry->getEnvelope());
}

// ---- registration ----

void PreparedGeometryContain::addGeometry(const Geometry* geometry)
{
    // A recorded envelope marks a geometry as registered. Adding it again does nothing, even if
    // its coordinates have changed since; reset has to come first.
    if (!geometry || findGeometry(geometry))
        return;
    // The style is read here and again in the point tests. Turning on vertex hits after
    // registration has no effect on geometries already added, because their vertex trees were
    // never built.
    if (m_style & StyleVertexHit)
        addVertexTrees(geometry);
    addAnyGeometry(geometry);
}

void PreparedGeometryContain::addVertexTrees(const Geometry* geometry)
{
    GeoVectorT<const LineString*> lines;
    GeometryUtil::getLineString(geometry, lines);
    for (const LineString* line : lines) {
        // Open lines bound no area and get no tree. A line that already has one, such as a ring
        // shared by two parents, is not indexed again.
        if (!line || !line->isClosed() || m_vertexTrees.count(line))
            continue;
        auto tree = std::make_unique<Tree>();
        // The closing vertex repeats the first and is left out. Packed in
        // vertex order at once (neighbouring vertices share leaves).
        std::vector<RTreeRect> rects;
        std::vector<std::uint64_t> ids;
        for (std::uint64_t i = 0; i + 1 < line->getPointsCount(); ++i) {
            const Point& v = line->getPoint(i);
            // A vertex is stored as a rectangle whose low and high corners coincide; rects and ids
            // must stay in step.
            rects.push_back({{v.getX(), v.getY()}, {v.getX(), v.getY()}});
            ids.push_back(i);
        }
        tree->bulkLoadInOrder(rects, ids);
        m_vertexTrees.emplace(line, std::move(tree));
    }
}

void PreparedGeometryContain::addRing(const LinearRing* ring)
{
    // Two points or fewer enclose nothing. No envelope is recorded for such a ring, so
    // ringContains rejects any point for it.
    if (!ring || ring->getPointsCount() <= 2)
        return;
    recordEnvelope(ring);
    if (m_segmentTrees.count(ring))
        return;
    auto tree = std::make_unique<Tree>();
    // The ids stored in the tree are segment numbers: id i stands for the segment from point i to
    // point i + 1, which is how the tests read them back.
    indexSegmentRects(ring, *tree);
    m_segmentTrees.emplace(ring, std::move(tree));
}

void PreparedGeometryContain::addPolygon(const Polygon* polygon)
{
    // Rings are recorded under their own addresses, besides the polygon's, as the tests look up
    // both. addRing passes over a missing ring.
    recordEnvelope(polygon);
    addRing(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        addRing(polygon->getInteriorRing(i));
}

void PreparedGeometryContain::addAnyGeometry(const Geometry* geometry)
{
    switch (geometry->getFlattenGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        addRing(static_cast<const LinearRing*>(geometry));
        break;
    case Geometries::GeometryType_Polygon:
        addPolygon(static_cast<const Polygon*>(geometry));
        break;
    case Geometries::GeometryType_MultiPolygon: {
        const auto* polygons = static_cast<const MultiPolygon*>(geometry);
        recordEnvelope(polygons);
        for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
            const Geometry* member = polygons->getGeometry(i);
            // Null members and members of another kind are skipped, as they are in
            // multiPolygonContains.
            if (member && member->getFlattenGeometryType() == Geometries::GeometryType_Polygon)
                addPolygon(static_cast<const Polygon*>(member));
        }
        break;
    }
    case Geometries::GeometryType_GeometryCollection: {
        const auto* collection = static_cast<const GeometryCollection*>(geometry);
        recordEnvelope(collection);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
            // Members are registered recursively, so a nested collection gets records at each
            // level.
            if (collection->getGeometry(i))
                addAnyGeometry(collection->getGeometry(i));
        }
        break;
    }
    // Points and lines get no envelope record, and the point tests answer false for them.
    default:
        break;
    }
}

// ---- point tests ----

bool PreparedGeometryContain::ringContains(const LinearRing* ring, const Point& point) const
{
    const Envelope* envelope = recordedEnvelope(ring);
    if (!envelope || !envelope->contain(point))
        return false;

    const double at[2] = {point.getX(), point.getY()};
    // A hit on a vertex accepts at once, ahead of the crossing count and the boundary exclusion; a
    // vertex therefore counts as contained even when edges are excluded.
    if (m_style & StyleVertexHit) {
        const auto vertices = m_vertexTrees.find(ring);
        if (vertices != m_vertexTrees.end() && !vertices->second->searchRect(at, at).empty())
            return true;
    }

    const auto segments = m_segmentTrees.find(ring);
    // Without the crossing style, only the vertex hit above can accept a point.
    if (ring->getPointsCount() <= 2 || segments == m_segmentTrees.end() || !(m_style & StyleCrossingTest))
        return false;

    // Count crossings of the ray from the ring's left edge to the point.
    const double x = point.getX();
    const double y = point.getY();
    // The search box has no height and runs from left of the ring to the point. For a ring
    // starting at x = 0 and the point (5,2) it spans (-100,2) to (5,2), which leaves out segments
    // lying wholly to the right.
    const double rayLo[2] = {envelope->getMinX() - RAY_MARGIN, y};
    int crossings = 0;
    for (std::uint64_t i : segments->second->searchRect(rayLo, at)) {
        const Point& a = ring->getPoint(i);
        const Point& b = ring->getPoint(i + 1);
        // A segment owns its upper end and not its lower one. At y = 2 the edges (0,0) to (0,2)
        // and (0,2) to (0,4) count once together. Level segments never straddle, so the division
        // below has no zero divisor.
        const bool straddles = (a.getY() < y && y <= b.getY()) || (b.getY() < y && y <= a.getY());
        if (straddles && a.getX() + (y - a.getY()) * (b.getX() - a.getX()) / (b.getY() - a.getY()) < x)
            ++crossings;
    }
    // In the square 0 to 4, the point (1,2) has just the left edge to its left: one crossing, odd,
    // so it is inside.
    if (crossings % 2 == 0)
        return false;

    // Parity treats edges unevenly: in the square 0 to 4 the point (4,2) on the right edge counts
    // one crossing, while (0,2) on the left edge counts none. This step turns away the edge points
    // that parity let in.
    if ((m_style & StyleBoundaryExclusion) && liesOnRingEdge(ring, *segments->second, point))
        return false;
    return true;
}

bool PreparedGeometryContain::liesOnRingEdge(const LinearRing* ring, Tree& segments, const Point& point) const
{
    const double at[2] = {point.getX(), point.getY()};
    // The search at the point itself yields the segments whose boxes hold it. These are just
    // candidates, as a slanted segment's box is wider than the segment.
    for (std::uint64_t i : segments.searchRect(at, at)) {
        const Point& a = ring->getPoint(i);
        const Point& b = ring->getPoint(i + 1);
        // A segment of zero length has no direction to compare.
        if (a == b)
            continue;
        // Seen from a point between the ends, the ends lie in opposite directions: from (2,0), the
        // ends (0,0) and (4,0) are half a turn apart. The epsilon is a tolerance on that angle, in
        // radians, not a distance.
        const double angle = Vector::Angle(a - point, b - point);
        if (std::fabs(angle - M_PI) < m_collinearAngleEpsilon)
            return true;
    }
    return false;
}

bool PreparedGeometryContain::polygonContains(const Polygon* polygon, const Point& point) const
{
    const Envelope* envelope = recordedEnvelope(polygon);
    if (!envelope || !envelope->contain(point))
        return false;
    // A missing exterior ring has no recorded envelope, so ringContains answers false before
    // reading it.
    if (!ringContains(polygon->getExteriorRing(), point))
        return false;
    // The ring rules are reversed for holes. A vertex hit on a hole puts the point outside the
    // polygon, while a point on a hole's edge that boundary exclusion turns away stays inside it.
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        if (ringContains(polygon->getInteriorRing(i), point))
            return false;
    }
    return true;
}

bool PreparedGeometryContain::multiPolygonContains(const MultiPolygon* polygons, const Point& point) const
{
    const Envelope* envelope = recordedEnvelope(polygons);
    if (!envelope || !envelope->contain(point))
        return false;
    // The first member that holds the point is enough. The envelope above covers all members, so a
    // distant point costs one comparison of bounds.
    for (std::uint64_t i = 0; i < polygons->getCount(); ++i) {
        const Geometry* member = polygons->getGeometry(i);
        if (member && member->getFlattenGeometryType() == Geometries::GeometryType_Polygon &&
            polygonContains(static_cast<const Polygon*>(member), point))
            return true;
    }
    return false;
}

bool PreparedGeometryContain::geometryContains(const Geometry* geometry, const Point& point) const
{
    if (!geometry)
        return false;
    switch (geometry->getFlattenGeometryType()) {
    case Geometries::GeometryType_LinearRing:
        return ringContains(static_cast<const LinearRing*>(geometry), point);
    case Geometries::GeometryType_Polygon:
        return polygonContains(static_cast<const Polygon*>(geometry), point);
    case Geometries::GeometryType_MultiPolygon:
        return multiPolygonContains(static_cast<const MultiPolygon*>(geometry), point);
    // No envelope of the collection is consulted here; the members do their own lookup. Null
    // members answer false at the top of this method.
    case Geometries::GeometryType_GeometryCollection: {
        const auto* collection = static_cast<const GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i) {
            if (geometryContains(collection->getGeometry(i), point))
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// ---- public tests ----

bool PreparedGeometryContain::contain(const Geometry* geometry, const Point& point) const
{
    return geometryContains(geometry, point);
}

bool PreparedGeometryContain::contain(const Geometry* geometry, const GeoVectorT<Point>& points) const
{
    const Envelope* envelope = recordedEnvelope(geometry);
    // An empty list is not contained, and neither is any list when the geometry is null or was not
    // registered.
    if (points.empty() || !envelope)
        return false;
    Envelope spread;
    for (const Point& p : points)
        spread.expandToInclude(p);
    // One box around all points rejects the list before any tree is searched.
    if (!envelope->contain(spread))
        return false;
    for (const Point& p : points) {
        if (!geometryContains(geometry, p))
            return false;
    }
    // A pair of points is also tested at its midpoint, as if it were a segment. In a U with a
    // notch over x 2 to 4, the pair (1,5) and (5,5) fails at (3,5). Longer lists are judged by
    // their points alone.
    if (points.size() == 2) {
        const Point middle((points[0].getX() + points[1].getX()) / 2, (points[0].getY() + points[1].getY()) / 2);
        return geometryContains(geometry, middle);
    }
    return true;
}

bool PreparedGeometryContain::contain(const Geometry* geometry, const LineString* line) const
{
    return line && contain(geometry, line->getPoints());
}

bool PreparedGeometryContain::contain(const Geometry* geometry, const Polygon* polygon) const
{
    // The exterior ring's points stand for the polygon; its holes are not looked at.
    return polygon && polygon->getExteriorRing() && contain(geometry, polygon->getExteriorRing()->getPoints());
}

bool PreparedGeometryContain::contain(const Geometry* geometry, const Envelope& envelope) const
{
    const Envelope* recorded = recordedEnvelope(geometry);
    if (!recorded || !recorded->contain(envelope))
        return false;
    GeoVectorT<Point> corners;
    corners.push_back(Point(envelope.getMinX(), envelope.getMinY()));
    corners.push_back(Point(envelope.getMaxX(), envelope.getMinY()));
    corners.push_back(Point(envelope.getMaxX(), envelope.getMaxY()));
    corners.push_back(Point(envelope.getMinX(), envelope.getMaxY()));
    // The first corner is repeated to close the outline, as in a ring. With five entries the
    // midpoint rule for pairs does not apply.
    corners.push_back(Point(envelope.getMinX(), envelope.getMinY()));
    return contain(geometry, corners);
}

}  // namespace Algorithm
}  // namespace Vel
