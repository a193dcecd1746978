// Whether a segment, line, rectangle, circle or polygon meets, or lies
// within, another shape. Every test with a polygon starts by comparing
// envelopes; the polygon-against-polygon tests walk edge pairs.

#include "CrossRecords.h"
#include "EdgeTests.h"
#include "RingEdgeIndex.h"

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace SpatialCalc {

namespace {

// Builds the relations between shapes from point classification, segment tests and signed
// distances. Line forms apply their segment form through anySegment for meeting and everySegment
// for lying within. Convex containers need only ends or corners checked; polygons also need probes
// where a segment meets a ring edge, and a check for holes enclosed by the contained shape. Areas
// are closed, so touching counts as meeting and the border counts as within. For polygons with
// many vertices a RingEdgeIndex, built for the one call, replaces the plain edge walks without
// changing the answer.
typedef GeoSpatialCaculation G;
typedef Geometries::Point Point;

// A horizontal or vertical segment has a box without height or width, so segmentInPolygon passes
// this margin when making it. The box is only a first filter; the tests after it decide.
constexpr double kFlatBoxMargin = 1e-7;

// The segment forms applied to every segment of a line: true at the first
// segment that passes (any) or false at the first that fails (all).
template <class SegmentTest>
bool anySegment(const G::PointVector& points, SegmentTest test)
{
    for (std::size_t i = 1; i < points.size(); ++i)
        if (test(points[i - 1], points[i]))
            return true;
    return false;
}

template <class SegmentTest>
bool everySegment(const G::PointVector& points, SegmentTest test)
{
    // Without this check a line with no segment would pass every containment test, because nothing
    // in it could fail.
    if (points.size() < 2)
        return false;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (!test(points[i - 1], points[i]))
            return false;
    return true;
}

// The rings of a polygon in order, exterior first, null rings skipped.
template <class RingVisit>
bool anyRing(const Geometries::Polygon* polygon, RingVisit visit)
{
    if (const Geometries::LinearRing* exterior = polygon->getExteriorRing())
        if (visit(exterior))
            return true;
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (const Geometries::LinearRing* hole = polygon->getInteriorRing(i))
            if (visit(hole))
                return true;
    return false;
}

// Probes 2 ZERO before and beyond each point where AB meets the edge: false
// when a probe on AB fails the keep test.
template <class KeepTest>
bool probesStay(const Point& a, const Point& b, const Point& e0, const Point& e1, G::PointVector& points,
                KeepTest keep)
{
    // No common point with this edge means AB does not change sides here, so there is nothing to
    // probe.
    if (!G::GetIntersectPoint(a, b, e0, e1, points))
        return true;
    for (const Point& x : points) {
        // The probe direction needs a second point apart from X, so B serves when X is A and A
        // serves otherwise.
        const Point& q = x == a ? b : a;
        for (double d : {2 * ConstValue::ZERO, -2 * ConstValue::ZERO}) {
            const Point probe = G::PointExtend(q, x, d);
            // At an end of AB one probe falls beyond the segment; it says nothing about AB and is
            // ignored.
            if (G::IsPointOnLine(probe, a, b) && !keep(probe))
                return false;
        }
    }
    return true;
}

// No hole of the container has a vertex strictly inside the contained
// shape: otherwise the hole would lie in it although no edge leaves the
// container.
template <class StrictlyInside>
bool noHoleVertexInside(const Geometries::Polygon* container, StrictlyInside inside)
{
    for (std::uint64_t i = 0; i < container->getInteriorRingsCount(); ++i) {
        const Geometries::LinearRing* hole = container->getInteriorRing(i);
        if (hole == nullptr)
            continue;
        // Callers pass a test for code 1, so a hole that only touches the border of the contained
        // shape is allowed.
        for (const Point& v : hole->getPoints())
            if (inside(v))
                return false;
    }
    return true;
}

// The probing containment test of AB. locate answers PointInPolygon;
// anyEdge(a, b, test) offers the test every ring edge that may meet AB and
// tells whether one passed.
template <class Locate, class AnyEdge>
bool segmentInPolygon(const Point& a, const Point& b, const Geometries::Envelope& polygonBox, Locate locate,
                      AnyEdge anyEdge)
{
    if (!G::MakeEnvelope(a, b, kFlatBoxMargin).intersect(polygonBox))
        return false;
    // Ends on the border are accepted, as only -1 rejects. Ends alone are not enough: in a
    // U-shaped polygon both may lie in the arms while the middle of AB crosses the notch.
    if (locate(a) == -1 || locate(b) == -1)
        return false;
    G::PointVector points;
    const auto keep = [&locate](const Point& probe) { return locate(probe) != -1; };
    // The search is for an edge that refutes containment, hence both negations. Between two
    // meetings with ring edges AB cannot change sides, so a probe next to each meeting speaks for
    // the whole stretch. In the U, the probe just past the inner wall of the first arm lands in
    // the notch, is outside, and ends the search.
    return !anyEdge(a, b, [&](const Point& e0, const Point& e1) { return !probesStay(a, b, e0, e1, points, keep); });
}

// The ring edges of the polygon, every one of them.
auto plainEdges(const Geometries::Polygon* polygon)
{
    // The ends of AB are ignored; the parameters exist so that segmentInPolygon can take this or
    // indexedEdges. The polygon is held by pointer and must outlive the returned function.
    return [polygon](const Point&, const Point&, auto test) {
        return anyRing(polygon, [&](const Geometries::LinearRing* ring) {
            const G::PointVector& v = ring->getPoints();
            for (std::size_t i = 1; i < v.size(); ++i)
                if (test(v[i - 1], v[i]))
                    return true;
            return false;
        });
    };
}

// The ring edges whose boxes meet the box of AB.
auto indexedEdges(const RingEdgeIndex& index)
{
    // Holds the index by reference, so the index must outlive the returned function. Edges left
    // out by the box cannot meet AB and could not have changed the answer.
    return [&index](const Point& a, const Point& b, auto test) {
        return index.search(std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY()), std::max(a.getX(), b.getX()),
                            std::max(a.getY(), b.getY()),
                            [&](const RingEdgeIndex::Edge& e) { return test(*e.start, *e.end); });
    };
}

// Every segment of the list stays in the polygon, through the index.
bool segmentsInIndexedPolygon(const G::PointVector& points, const Geometries::Polygon* polygon)
{
    // One index serves all segments of the list, so its sorting is paid for once.
    const RingEdgeIndex index(polygon);
    const Geometries::Envelope box = polygon->getEnvelope();
    const auto locate = [&index](const Point& p) { return index.pointInPolygon(p); };
    return everySegment(points, [&](const Point& a, const Point& b) {
        return segmentInPolygon(a, b, box, locate, indexedEdges(index));
    });
}

} // namespace

bool GeoSpatialCaculation::IsLineIntersectRectangle(const Point& a, const Point& b, const Envelope& envelope)
{
    // An end inside or on the border settles it, which also covers a segment lying wholly inside.
    if (PointInRectangle(a, envelope) != -1 || PointInRectangle(b, envelope) != -1)
        return true;
    // With both ends outside, a segment that meets the rectangle runs right through it or touches
    // a corner, and either way meets a diagonal. For the square 0..4, the segment (-1,3)-(1,5)
    // touches only the corner (0,4), which is the end of the first diagonal.
    return IsLinesIntersect(a, b, Point(envelope.getMinX(), envelope.getMaxY()),
                            Point(envelope.getMaxX(), envelope.getMinY()))
        || IsLinesIntersect(a, b, Point(envelope.getMaxX(), envelope.getMaxY()),
                            Point(envelope.getMinX(), envelope.getMinY()));
}

bool GeoSpatialCaculation::IsLineIntersectRectangle(const LineString* line, const Envelope& envelope)
{
    if (!line->getEnvelope().intersect(envelope))
        return false;
    return anySegment(line->getPoints(),
                      [&](const Point& a, const Point& b) { return IsLineIntersectRectangle(a, b, envelope); });
}

bool GeoSpatialCaculation::IsLineIntersectCircle(const Point& a, const Point& b, const Point& centre, double radius)
{
    const double r2 = radius * radius;
    // The disc counts, not just its outline. The ends are compared in squares first; the distance
    // to the segment is needed for a chord with both ends outside, such as (-3,1)-(3,1) against
    // radius 2 around (0,0), where it is 1.
    return r2 >= PtDist(centre, a, false) || r2 >= PtDist(centre, b, false)
        || radius >= PtDistToSegment(centre, a, b, true);
}

bool GeoSpatialCaculation::IsLineIntersectCircle(const LineString* line, const Point& centre, double radius)
{
    return anySegment(line->getPoints(),
                      [&](const Point& a, const Point& b) { return IsLineIntersectCircle(a, b, centre, radius); });
}

bool GeoSpatialCaculation::IsLineIntersectEllipse(const Point& a, const Point& b, const Point& centre, double ea,
                                                  double eb)
{
    // A segment wholly inside has no point in common with the outline, so the ends must be tested
    // before the intersection points.
    if (PointInEllipse(a, centre, ea, eb) != -1 || PointInEllipse(b, centre, ea, eb) != -1)
        return true;
    PointVector points;
    GetIntersectPoint_Seg_Ellipse(a, b, centre, ea, eb, points);
    return !points.empty();
}

bool GeoSpatialCaculation::IsLineIntersectEllipse(const LineString* line, const Point& centre, double ea, double eb)
{
    return anySegment(line->getPoints(),
                      [&](const Point& a, const Point& b) { return IsLineIntersectEllipse(a, b, centre, ea, eb); });
}

bool GeoSpatialCaculation::IsLineIntersectPolygon(const Point& a, const Point& b, const Polygon* polygon)
{
    if (PointInPolygon(a, polygon) != -1 || PointInPolygon(b, polygon) != -1)
        return true;
    // Both ends are outside here, perhaps in a hole. A segment that stays within one hole touches
    // no ring and gives false.
    return anyRing(polygon, [&](const LinearRing* ring) { return IsLinesIntersect(a, b, ring->getPoints()); });
}

bool GeoSpatialCaculation::IsLineIntersectPolygon(const LineString* line, const Polygon* polygon)
{
    if (!line->getEnvelope().intersect(polygon->getEnvelope()))
        return false;
    return anySegment(line->getPoints(),
                      [&](const Point& a, const Point& b) { return IsLineIntersectPolygon(a, b, polygon); });
}

bool GeoSpatialCaculation::IsLineIntersectLinearRing(const Point& a, const Point& b, const LinearRing* ring)
{
    // The ring is taken as a filled area, so a segment wholly inside it meets it without touching
    // an edge.
    if (PointInLinearRing(a, ring) != -1 || PointInLinearRing(b, ring) != -1)
        return true;
    return IsLinesIntersect(a, b, ring->getPoints());
}

bool GeoSpatialCaculation::IsLineIntersectLinearRing(const LineString* line, const LinearRing* ring)
{
    if (!line->getEnvelope().intersect(ring->getEnvelope()))
        return false;
    return anySegment(line->getPoints(),
                      [&](const Point& a, const Point& b) { return IsLineIntersectLinearRing(a, b, ring); });
}

bool GeoSpatialCaculation::IsLineInRectangle(const Point& a, const Point& b, const Envelope& envelope)
{
    // A rectangle is convex, so the segment stays in it when both ends do. The circle and ellipse
    // forms below rest on the same rule.
    return PointInRectangle(a, envelope) != -1 && PointInRectangle(b, envelope) != -1;
}

bool GeoSpatialCaculation::IsLineInRectangle(const LineString* line, const Envelope& envelope)
{
    if (!line->getEnvelope().intersect(envelope))
        return false;
    return everySegment(line->getPoints(),
                        [&](const Point& a, const Point& b) { return IsLineInRectangle(a, b, envelope); });
}

bool GeoSpatialCaculation::IsLineInCircle(const Point& a, const Point& b, const Point& centre, double radius)
{
    const double r2 = radius * radius;
    return !(PtDist(centre, a, false) > r2) && !(PtDist(centre, b, false) > r2);
}

bool GeoSpatialCaculation::IsLineInCircle(const LineString* line, const Point& centre, double radius)
{
    return everySegment(line->getPoints(),
                        [&](const Point& a, const Point& b) { return IsLineInCircle(a, b, centre, radius); });
}

bool GeoSpatialCaculation::IsLineInEllipse(const Point& a, const Point& b, const Point& centre, double ea, double eb)
{
    return PointInEllipse(a, centre, ea, eb) != -1 && PointInEllipse(b, centre, ea, eb) != -1;
}

bool GeoSpatialCaculation::IsLineInEllipse(const LineString* line, const Point& centre, double ea, double eb)
{
    return everySegment(line->getPoints(),
                        [&](const Point& a, const Point& b) { return IsLineInEllipse(a, b, centre, ea, eb); });
}

bool GeoSpatialCaculation::IsLineInPolygon(const Point& a, const Point& b, const Polygon* polygon)
{
    const auto locate = [polygon](const Point& p) { return PointInPolygon(p, polygon); };
    return segmentInPolygon(a, b, polygon->getEnvelope(), locate, plainEdges(polygon));
}

bool GeoSpatialCaculation::IsLineInPolygon(const LineString* line, const Polygon* polygon)
{
    if (!line->getEnvelope().intersect(polygon->getEnvelope()))
        return false;
    // The index needs at least two segments to serve; a single segment takes the plain walk. Both
    // ways give the same answer.
    if (line->getPointsCount() > 2 && RingEdgeIndex::worthIndexing(polygon))
        return segmentsInIndexedPolygon(line->getPoints(), polygon);
    return everySegment(line->getPoints(),
                        [&](const Point& a, const Point& b) { return IsLineInPolygon(a, b, polygon); });
}

bool GeoSpatialCaculation::IsLineInLine(const Point& a, const Point& b, const LineString* line)
{
    const PointVector& edges = line->getPoints();
    // Both ends on the line is necessary but not enough, since AB may cut a corner between them.
    if (!IsPointOnLine(a, edges) || !IsPointOnLine(b, edges))
        return false;
    PointVector points;
    const auto keep = [&edges](const Point& probe) { return IsPointOnLine(probe, edges); };
    // For the line (0,0), (4,0), (4,4) and AB (0,0)-(4,4), both ends lie on the line, but the
    // probe just after (0,0) is on neither edge, so the answer is false.
    for (std::size_t i = 1; i < edges.size(); ++i)
        if (!probesStay(a, b, edges[i - 1], edges[i], points, keep))
            return false;
    return true;
}

bool GeoSpatialCaculation::IsLineInLine(const LineString* first, const LineString* second)
{
    if (!first->getEnvelope().intersect(second->getEnvelope()))
        return false;
    return everySegment(first->getPoints(),
                        [&](const Point& a, const Point& b) { return IsLineInLine(a, b, second); });
}

bool GeoSpatialCaculation::IsRectangleIntersectRectangle(const Envelope& first, const Envelope& second)
{
    return first.intersect(second);
}

bool GeoSpatialCaculation::IsRectangleIntersectCircle(const Envelope& envelope, const Point& centre, double radius)
{
    if (!MakeEnvelope(centre, radius).intersect(envelope))
        return false;
    if (PointInRectangle(centre, envelope) != -1)
        return true;
    // The centre is outside here, so the signed distance is positive and its square can be
    // compared with the squared radius.
    return radius * radius >= PtDistToRectangle(centre, envelope, false);
}

bool GeoSpatialCaculation::IsRectangleIntersectPolygon(const Envelope& envelope, const Polygon* polygon)
{
    if (!envelope.intersect(polygon->getEnvelope()))
        return false;
    // This also catches a polygon lying inside the rectangle, because the ends of its edges are
    // then in the rectangle.
    const bool ringMeets = anyRing(polygon, [&](const LinearRing* ring) {
        if (!ring->getEnvelope().intersect(envelope) || ring->getPointsCount() < 2)
            return false;
        return anySegment(ring->getPoints(),
                          [&](const Point& a, const Point& b) { return IsLineIntersectRectangle(a, b, envelope); });
    });
    if (ringMeets)
        return true;
    // A rectangle clear of every ring meets the polygon when it lies inside.
    const PointVector corners = RectangleRing(envelope);
    // Only the four distinct corners are needed. A rectangle lying wholly in a hole has all of
    // them outside the polygon and gives false.
    for (std::size_t i = 0; i < 4; ++i)
        if (PointInPolygon(corners[i], polygon) != -1)
            return true;
    return false;
}

bool GeoSpatialCaculation::IsCircleIntersectCircle(const Point& c1, double r1, const Point& c2, double r2)
{
    // Circles touching from outside count, as does one circle inside the other.
    return r1 + r2 >= PtDist(c1, c2, true);
}

bool GeoSpatialCaculation::IsCircleIntersectPolygon(const Point& centre, double radius, const Polygon* polygon)
{
    if (!MakeEnvelope(centre, radius).intersect(polygon->getEnvelope()))
        return false;
    if (PointInPolygon(centre, polygon) != -1)
        return true;
    // The centre is outside or in a hole, so the distance to the polygon is not negative and
    // compares directly with the radius.
    return radius >= PtDistToPolygon(centre, polygon, true);
}

bool GeoSpatialCaculation::IsPolygonIntersectPolygon(const Polygon* first, const Polygon* second)
{
    const Envelope firstBox = first->getEnvelope();
    const Envelope secondBox = second->getEnvelope();
    if (!firstBox.intersect(secondBox))
        return false;
    // Walk the rings of the polygon with the smaller box.
    const bool firstSmaller = secondBox.getAera() > firstBox.getAera();
    // The choice matters for the answer, not just for speed. When one polygon lies inside the
    // other and no edges meet, only the vertices of the inner one are found inside, and the inner
    // one has the smaller box. Walking the larger one would give false.
    const Polygon* walked = firstSmaller ? first : second;
    const Polygon* other = firstSmaller ? second : first;
    const Envelope otherBox = firstSmaller ? secondBox : firstBox;
    if (RingEdgeIndex::worthIndexing(other)) {
        // The same answer as the walk below: some edge pair meets, or some
        // vertex of a walked ring is not outside the other polygon.
        const RingEdgeIndex index(other);
        const auto edges = indexedEdges(index);
        const auto walkedRing = [&](const LinearRing* ring) {
            // A ring of one point has no segment and cannot give true in the plain walk, so its
            // vertex must not count here either.
            return ring->getPointsCount() >= 2 && ring->getEnvelope().intersect(otherBox);
        };
        // All edge pairs come first; the vertices are located only if no pair meets.
        const bool edgesMeet = anyRing(walked, [&](const LinearRing* ring) {
            return walkedRing(ring) && anySegment(ring->getPoints(), [&](const Point& a, const Point& b) {
                       return edges(a, b, [&](const Point& e0, const Point& e1) {
                           return EdgeTests::segmentMeetsEdge(a, b, e0, e1);
                       });
                   });
        });
        // No edges meet, so what remains is a ring lying wholly inside the other polygon, which
        // its vertices reveal.
        return edgesMeet || anyRing(walked, [&](const LinearRing* ring) {
                   if (!walkedRing(ring))
                       return false;
                   for (const Point& v : ring->getPoints())
                       if (index.pointInPolygon(v) != -1)
                           return true;
                   return false;
               });
    }
    return anyRing(walked, [&](const LinearRing* ring) {
        if (!ring->getEnvelope().intersect(otherBox))
            return false;
        // The segment form locates the ends as well as testing the edges, so a walked ring wholly
        // inside is found here too.
        return anySegment(ring->getPoints(),
                          [&](const Point& a, const Point& b) { return IsLineIntersectPolygon(a, b, other); });
    });
}

bool GeoSpatialCaculation::IsRectangleInRectangle(const Envelope& inner, const Envelope& outer)
{
    return outer.contain(inner);
}

bool GeoSpatialCaculation::IsRectangleInCircle(const Envelope& envelope, const Point& centre, double radius)
{
    const double r2 = radius * radius;
    const PointVector corners = RectangleRing(envelope);
    // The point of a rectangle farthest from any centre is a corner, so the corners decide for the
    // whole rectangle.
    for (std::size_t i = 0; i < 4; ++i)
        if (PtDist(centre, corners[i], false) > r2)
            return false;
    return true;
}

bool GeoSpatialCaculation::IsRectangleInPolygon(const Envelope& envelope, const Polygon* polygon)
{
    if (!polygon->getEnvelope().contain(envelope))
        return false;
    const PointVector corners = RectangleRing(envelope);
    // The sides are consecutive pairs of corners, so this relies on RectangleRing ending on its
    // first corner to cover the fourth side.
    for (std::size_t i = 1; i < corners.size(); ++i)
        if (!IsLineInPolygon(corners[i - 1], corners[i], polygon))
            return false;
    return noHoleVertexInside(polygon, [&envelope](const Point& v) { return PointInRectangle(v, envelope) == 1; });
}

bool GeoSpatialCaculation::IsCircleInRectangle(const Point& centre, double radius, const Envelope& envelope)
{
    // Inside, the signed distance is negative, and its negation is the room left to the nearest
    // side. In the rectangle 0..10 by 0..6, centre (5,3) has room 3, so radius 3 still fits. A
    // centre on the border fails, even with radius 0.
    return PointInRectangle(centre, envelope) == 1 && -PtDistToRectangle(centre, envelope, true) >= radius;
}

bool GeoSpatialCaculation::IsCircleInCircle(const Point& c1, double r1, const Point& c2, double r2)
{
    // The farthest point of the first circle from C2 is the distance of the centres plus R1 away.
    // With distance 2 and radii 3 and 5 the circles touch from within, which counts.
    return r2 >= PtDist(c1, c2, true) + r1;
}

bool GeoSpatialCaculation::IsCircleInPolygon(const Point& centre, double radius, const Polygon* polygon)
{
    // A centre in a hole or on a ring fails the first test; otherwise the negated signed distance
    // is the room around it.
    return PointInPolygon(centre, polygon) == 1 && -PtDistToPolygon(centre, polygon, true) >= radius;
}

bool GeoSpatialCaculation::IsPolygonInRectangle(const Polygon* polygon, const Envelope& envelope)
{
    if (!envelope.contain(polygon->getEnvelope()))
        return false;
    const LinearRing* exterior = polygon->getExteriorRing();
    // Without vertices the loop below would find nothing outside and the polygon would pass as
    // contained.
    if (exterior == nullptr || exterior->getPointsCount() == 0)
        return false;
    // The exterior vertices are enough, because the rectangle is convex and the holes lie within
    // the exterior.
    for (const Point& v : exterior->getPoints())
        if (PointInRectangle(v, envelope) == -1)
            return false;
    return true;
}

bool GeoSpatialCaculation::IsPolygonInCircle(const Polygon* polygon, const Point& centre, double radius)
{
    // A polygon whose box leaves the circle's box has a point outside the circle; the reverse does
    // not hold, so the vertices are still measured.
    if (!MakeEnvelope(centre, radius).contain(polygon->getEnvelope()))
        return false;
    const LinearRing* exterior = polygon->getExteriorRing();
    if (exterior == nullptr || exterior->getPointsCount() == 0)
        return false;
    const double r2 = radius * radius;
    for (const Point& v : exterior->getPoints())
        if (PtDist(centre, v, false) > r2)
            return false;
    return true;
}

bool GeoSpatialCaculation::IsPolygonInPolygon(const Polygon* inner, const Polygon* outer)
{
    if (!outer->getEnvelope().contain(inner->getEnvelope()))
        return false;
    const LinearRing* exterior = inner->getExteriorRing();
    // With fewer than two points there is no edge to follow, and the polygon counts as not
    // contained.
    if (exterior == nullptr || exterior->getPointsCount() < 2)
        return false;
    // The size of the outer polygon decides, since its edges are the ones searched for each
    // segment of the inner exterior.
    if (RingEdgeIndex::worthIndexing(outer)) {
        if (!segmentsInIndexedPolygon(exterior->getPoints(), outer))
            return false;
    } else if (!everySegment(exterior->getPoints(),
                             [&](const Point& a, const Point& b) { return IsLineInPolygon(a, b, outer); })) {
        return false;
    }
    // The inner polygon's own holes count in this test: an outer hole that lies within a hole of
    // the inner polygon has no vertex strictly inside it and does no harm.
    return noHoleVertexInside(outer, [inner](const Point& v) { return PointInPolygon(v, inner) == 1; });
}

} // namespace SpatialCalc
} // namespace Vel
