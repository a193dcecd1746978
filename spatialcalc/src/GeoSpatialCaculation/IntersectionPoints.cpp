// Where segments, beelines, lines and polygon rings meet each other and
// rectangles, circles and ellipses, and the pieces of segments and lines
// that lie inside a polygon.

#include "CrossRecords.h"
#include "EdgeTests.h"

#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace SpatialCalc {

namespace {

typedef GeoSpatialCaculation G;
typedef Geometries::Point Point;

// The tolerance by which a flat segment box is widened before it is
// compared with a ring's box.
constexpr double kFlatBoxMargin = 1e-7;

// Appends the meets of AB with consecutive pairs of the list, in edge order. Nothing closes the
// list: a ring must repeat its first point at the end, while an open line can be passed as it is.
// Lists of fewer than two points add nothing.
void appendRingRecords(const Point& a, const Point& b, const G::PointVector& ring, CrossPointRecords& out,
                       int ringIndex, bool keepDuplicates)
{
    // Duplicates are sought from here on only, so records already in the output are left alone. A
    // point shared by two rings is therefore kept once for each ring, with its own ring index.
    const std::size_t first = out.size();
    // Kept between calls: a vertex list allocates on construction.
    thread_local G::PointVector points;
    for (std::size_t i = 1; i < ring.size(); ++i) {
        // The box test of GetIntersectPoint, inline: most edges fail it.
        if (EdgeTests::boxesApart(a, b, ring[i - 1], ring[i]) || !G::GetIntersectPoint(a, b, ring[i - 1], ring[i], points))
            continue;
        for (const Point& p : points) {
            if (!keepDuplicates) {
                bool seen = false;
                // A segment through a ring vertex can meet both edges that share it. The first
                // edge found keeps the point, so the record carries the lower segment index; for
                // the closing vertex of a ring that is edge 0, not the last edge.
                for (std::size_t k = first; k < out.size() && !seen; ++k)
                    seen = out[k].point == p;
                if (seen)
                    continue;
            }
            // Segment k runs from point k to point k + 1 of the list, hence i - 1.
            out.push_back(CrossPointRecord{p, ringIndex, static_cast<int>(i - 1)});
        }
    }
}

// The 0, 1 or 2 points where AB meets the ellipse, from the ellipse's
// equation in coordinates relative to its centre.
G::PointVector segEllipseCrossPoints(const Point& a, const Point& b, const Point& c, double ea, double eb)
{
    const double ax = a.getX() - c.getX();
    const double ay = a.getY() - c.getY();
    const double bx = b.getX() - c.getX();
    const double by = b.getY() - c.getY();
    Point candidates[2];
    // The vertical case must come first, because the slope below divides by bx - ax. With x fixed,
    // y follows from the ellipse equation: for ea = 5, eb = 3 and x = 4, y is the root of (25 -
    // 16) * 9 / 25 = 3.24, so the candidates are (4, 1.8) and (4, -1.8).
    if (ax == bx) {
        const double y = std::sqrt((ea * ea - ax * ax) * eb * eb / (ea * ea));
        candidates[0] = Point(ax, y);
        candidates[1] = Point(ax, -y);
    } else if (ay != by) {
        // Putting y = kx + m into the ellipse equation gives q x² + 2km ea² x + ea² (m² - eb²) =
        // 0, and s is the root of its discriminant. For ea = 2, eb = 1, k = 1 and m = 0, q is 5
        // and s is the root of 80, so x is about 0.894 and -0.894.
        const double k = (by - ay) / (bx - ax);
        const double m = by - k * bx;
        const double q = ea * ea * k * k + eb * eb;
        const double s = std::sqrt(4 * k * k * m * m * ea * ea * ea * ea - 4 * ea * ea * q * (m * m - eb * eb));
        const double x1 = (s - 2 * k * m * ea * ea) / (2 * q);
        const double x2 = (-2 * k * m * ea * ea - s) / (2 * q);
        candidates[0] = Point(x1, k * x1 + m);
        candidates[1] = Point(x2, k * x2 + m);
    } else {
        const double x = std::sqrt((eb * eb - ay * ay) * ea * ea / (eb * eb));
        candidates[0] = Point(x, ay);
        candidates[1] = Point(-x, ay);
    }
    G::PointVector out;
    // The candidates lie on the unbounded line through A and B. Moving them back by the centre and
    // testing them against the segment leaves the real crossings, in root order and not in order
    // from A.
    for (const Point& candidate : candidates) {
        // A negative root argument gives NaN, which no on-segment test passes.
        const Point p(candidate.getX() + c.getX(), candidate.getY() + c.getY());
        if (G::IsPointOnLine(p, a, b))
            out.push_back(p);
    }
    return out;
}

// Appends the inside pieces of AB between the cut points A, the records and
// B, merging a piece into the one before when they join.
void appendInsidePieces(const Point& a, const Point& b, CrossPointRecords& records, const Geometries::Polygon* g,
                        G::PointVector& out)
{
    // The records arrive by ring and edge, but the pieces need them in order from A. Squared
    // distances sort the same way as distances and spare the root.
    std::stable_sort(records.begin(), records.end(), [&a](const CrossPointRecord& l, const CrossPointRecord& r) {
        return G::PtDist(a, l.point, false) < G::PtDist(a, r.point, false);
    });
    G::PointVector cuts;
    cuts.reserve(records.size() + 2);
    cuts.push_back(a);
    for (const CrossPointRecord& record : records)
        cuts.push_back(record.point);
    cuts.push_back(b);
    // Between neighbouring cuts the segment crosses no ring, so one midpoint speaks for the whole
    // piece. For a square from 0 to 10 and AB from (-5, 5) to (15, 5), the cuts have x = -5, 0,
    // 10, 15 and the midpoints -2.5, 5 and 12.5; only (0, 5) to (10, 5) is appended.
    for (std::size_t i = 1; i < cuts.size(); ++i) {
        const Point& s = cuts[i - 1];
        const Point& t = cuts[i];
        if (G::PointInPolygon(G::PointCenter(s, t), g) == -1)
            continue;
        // The output is a flat list of start and end pairs. A piece that begins where the last one
        // ended moves that end instead of adding a pair, which keeps the count even. Pieces
        // already in the list on entry take part in this too.
        if (out.size() >= 2 && out.back() == s)
            out.back() = t;
        else {
            out.push_back(s);
            out.push_back(t);
        }
    }
}

} // namespace

// Replaces the contents of the output, unlike the helper it calls. The ring index is just copied
// into each record, so callers choose its meaning.
void SegRingCrossRecords(const Point& a, const Point& b, const G::PointVector& ring, CrossPointRecords& out,
                         int ringIndex, bool keepDuplicates)
{
    out.clear();
    appendRingRecords(a, b, ring, out, ringIndex, keepDuplicates);
}

// Collects the crossings with the exterior first, under ring index -1, then with each hole under
// its own index. A null polygon or a box miss leaves the output empty. The order is by ring and
// edge, so callers that need positions along AB must sort.
void SegPolygonCrossRecords(const Point& a, const Point& b, const Geometries::Polygon* polygon,
                            CrossPointRecords& out, bool keepDuplicates)
{
    out.clear();
    if (polygon == nullptr)
        return;
    const Geometries::Envelope box = G::MakeEnvelope(a, b, kFlatBoxMargin);
    if (!box.intersect(polygon->getEnvelope()))
        return;
    if (const Geometries::LinearRing* exterior = polygon->getExteriorRing())
        appendRingRecords(a, b, exterior->getPoints(), out, -1, keepDuplicates);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i) {
        const Geometries::LinearRing* hole = polygon->getInteriorRing(i);
        // A hole whose box is missed is skipped whole, but the index passed on is still its place
        // in the polygon, so ring indices stay valid for getInteriorRing.
        if (hole == nullptr || !box.intersect(hole->getEnvelope()))
            continue;
        appendRingRecords(a, b, hole->getPoints(), out, static_cast<int>(i), keepDuplicates);
    }
}

// Yields the same kind of records without comparing envelopes first; edges are still sifted one by
// one in the helper. The polygon is dereferenced at once and must not be null.
void SegPolygonCrossRecordsFromExterior(const Point& a, const Point& b, const Geometries::Polygon* polygon,
                                        CrossPointRecords& out, bool keepDuplicates)
{
    out.clear();
    if (const Geometries::LinearRing* exterior = polygon->getExteriorRing())
        appendRingRecords(a, b, exterior->getPoints(), out, -1, keepDuplicates);
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        if (const Geometries::LinearRing* hole = polygon->getInteriorRing(i))
            appendRingRecords(a, b, hole->getPoints(), out, static_cast<int>(i), keepDuplicates);
}

// Gives one point for a proper crossing or a touch, and up to two for a collinear overlap. The
// output is cleared before the arguments are read, so none of them may refer to an element of it.
bool GeoSpatialCaculation::GetIntersectPoint(const Point& a, const Point& b, const Point& c, const Point& d,
                                             PointVector& out)
{
    out.clear();
    if (!IsLinesIntersect(a, b, c, d))
        return false;
    // The segments are known to meet here, so if they are not parallel, the crossing of their
    // unbounded lines is the shared point.
    if (!IsLinesParallel(a, b, c, d)) {
        Point p;
        BeelinesIntersectPoint(a, b, c, d, p);
        out.push_back(p);
        return true;
    }
    // Collinear overlap: the ends of either segment that lie on the other.
    if (IsPointOnLine(a, c, d))
        out.push_back(a);
    if (IsPointOnLine(b, c, d))
        out.push_back(b);
    if (out.size() == 2)
        return true;
    // An end of CD equal to A or B is skipped, since it would repeat a point found above. On the x
    // axis with AB from 0 to 6 and CD from 4 to 10, B gives 6 and then C gives 4: ends of AB come
    // first, whatever their order along the line.
    for (const Point* end : {&c, &d}) {
        if (*end != a && *end != b && IsPointOnLine(*end, a, b))
            out.push_back(*end);
        if (out.size() == 2)
            return true;
    }
    return !out.empty();
}

// For parallel lines, coincident ones included, the result is false and the output point is left
// as it was.
bool GeoSpatialCaculation::GetIntersectPoint_Beeline_Beeline(const Point& a, const Point& b, const Point& c,
                                                             const Point& d, Point& out)
{
    if (IsLinesParallel(a, b, c, d))
        return false;
    return BeelinesIntersectPoint(a, b, c, d, out);
}

bool GeoSpatialCaculation::GetIntersectPoint_Seg_Beeline(const Point& a, const Point& b, const Point& c,
                                                         const Point& d, PointVector& out)
{
    out.clear();
    // The two products take D in opposite argument places, so their signs agree when A and B lie
    // on different sides of CD. With C (0, 0), D (1, 0), A (0, 1) and B (0, 2) they are -1 and 2,
    // and the negative result means no meeting. An end on the line gives zero and passes.
    if (PointsCross(d, b, c) * PointsCross(a, d, c) < 0)
        return false;
    // A parallel segment that passed the side test lies on the line itself, so its two ends stand
    // for the shared stretch.
    if (IsLinesParallel(a, b, c, d)) {
        out.push_back(a);
        out.push_back(b);
        return true;
    }
    Point p;
    BeelinesIntersectPoint(a, b, c, d, p);
    out.push_back(p);
    return true;
}

bool GeoSpatialCaculation::GetIntersectPoint_Seg_Line(const Point& a, const Point& b, const LineString* line,
                                                      PointVector& out)
{
    std::vector<int> segments;
    return GetIntersectPoint_Seg_Line(a, b, line, out, segments);
}

bool GeoSpatialCaculation::GetIntersectPoint_Seg_Line(const Point& a, const Point& b, const LineString* line,
                                                      PointVector& out, std::vector<int>& segments)
{
    // A null line returns before the lists are cleared, so they keep their earlier contents;
    // callers must go by the result.
    if (line == nullptr)
        return false;
    out.clear();
    segments.clear();
    CrossPointRecords records;
    SegRingCrossRecords(a, b, line->getPoints(), records, -1, false);
    // The two lists run in step: entry k of the segment list names the line segment on which point
    // k was found.
    for (const CrossPointRecord& record : records) {
        out.push_back(record.point);
        segments.push_back(record.segIndex);
    }
    return !out.empty();
}

void GeoSpatialCaculation::GetIntersectPoint_Seg_Rectangle(const Point& a, const Point& b, const Envelope& envelope,
                                                           PointVector& out)
{
    out.clear();
    if (!MakeEnvelope(a, b, kFlatBoxMargin).intersect(envelope))
        return;
    // A rectangle is convex, so a segment with both ends strictly inside cannot reach its border.
    if (PointInRectangle(a, envelope) == 1 && PointInRectangle(b, envelope) == 1)
        return;
    const PointVector corners = RectangleRing(envelope);
    PointVector points;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        // The result can be ignored because the call empties the point list first, so a miss adds
        // nothing. Points are not compared between sides: a crossing at a corner is found on both
        // sides that meet there and is appended for each.
        GetIntersectPoint(a, b, corners[i - 1], corners[i], points);
        for (const Point& p : points)
            out.push_back(p);
    }
}

void GeoSpatialCaculation::GetIntersectPoint_Seg_Circle(const Point& a, const Point& b, const Point& centre,
                                                        double radius, PointVector& out)
{
    out.clear();
    Point foot;
    PointPrj2Line(centre, a, b, foot);
    const double off2 = PtDist(foot, centre, false);
    const double r2 = radius * radius;
    if (off2 > r2)
        return;
    const double half = std::sqrt(r2 - off2);
    // Step back from the foot towards each end by half the chord; an end on
    // the foot itself leaves no direction, so the midpoint gives it.
    const Point fromA = a == foot ? PointCenter(a, b) : a;
    const Point fromB = b == foot ? PointCenter(a, b) : b;
    const Point q1 = PointExtend(fromA, foot, -half);
    const Point q2 = PointExtend(fromB, foot, -half);
    // The foot may lie beyond the segment. Both steps then go the same way and give one point,
    // which is added once; the other crossing lies past the foot, off the segment. A tangent, with
    // half equal to 0, also gives a single point.
    if (IsPointOnLine(q1, a, b))
        out.push_back(q1);
    if (IsPointOnLine(q2, a, b) && q2 != q1)
        out.push_back(q2);
}

void GeoSpatialCaculation::GetIntersectPoint_Seg_Ellipse(const Point& a, const Point& b, const Point& centre,
                                                         double ea, double eb, PointVector& out)
{
    out.clear();
    const int ca = PointInEllipse(a, centre, ea, eb);
    const int cb = PointInEllipse(b, centre, ea, eb);
    if (ca == 1 && cb == 1)
        return;
    if (ca == 0) {
        out.push_back(a);
        if (cb == 0)
            out.push_back(b);
        return;
    }
    if (cb == 0) {
        out.push_back(b);
        return;
    }
    // Ends on the ellipse and two inside ends are dealt with above, so differing codes mean one
    // end inside and one outside. Of the two roots, the on-segment test keeps the crossing between
    // them.
    if (ca != cb) {
        out = segEllipseCrossPoints(a, b, centre, ea, eb);
        return;
    }
    Point nearest;
    PtDistToSegment(centre, a, b, nearest, false);
    const int cn = PointInEllipse(nearest, centre, ea, eb);
    if (cn == 0)
        out.push_back(nearest);
    else if (cn == 1)
        out = segEllipseCrossPoints(a, b, centre, ea, eb);
}

void GeoSpatialCaculation::GetIntersectPoint_Seg_Polygon(const Point& a, const Point& b, const Polygon* polygon,
                                                         PointVector& out)
{
    std::vector<int> rings;
    std::vector<int> segments;
    GetIntersectPoint_Seg_Polygon(a, b, polygon, out, rings, segments);
}

// Fills three lists of equal length: entry k of each gives the point, its ring (-1 for the
// exterior, otherwise the hole index) and the segment within that ring. A null polygon leaves them
// all empty.
void GeoSpatialCaculation::GetIntersectPoint_Seg_Polygon(const Point& a, const Point& b, const Polygon* polygon,
                                                         PointVector& out, std::vector<int>& rings,
                                                         std::vector<int>& segments)
{
    out.clear();
    rings.clear();
    segments.clear();
    CrossPointRecords records;
    SegPolygonCrossRecords(a, b, polygon, records, false);
    for (const CrossPointRecord& record : records) {
        out.push_back(record.point);
        rings.push_back(record.ringIndex);
        segments.push_back(record.segIndex);
    }
}

bool GeoSpatialCaculation::GetIntersectPoint_Line_Line(const LineString* first, const LineString* second,
                                                       PointVector& out)
{
    out.clear();
    if (first == nullptr || second == nullptr || first->getPointsCount() < 2 || second->getPointsCount() < 2)
        return false;
    const PointVector& points = first->getPoints();
    PointVector found;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // The second line was checked for null, so this call empties the found list first and a
        // miss cannot leave points of the previous segment in it. A crossing at an inner vertex of
        // the first line is found from both segments that share it and is listed for each.
        GetIntersectPoint_Seg_Line(points[i - 1], points[i], second, found);
        for (const Point& p : found)
            out.push_back(p);
    }
    return !out.empty();
}

bool GeoSpatialCaculation::GetIntersectPoint_Line_Polygon(const LineString* line, const Polygon* polygon,
                                                          PointVector& out)
{
    out.clear();
    if (line == nullptr || polygon == nullptr || line->getPointsCount() < 2)
        return false;
    const PointVector& points = line->getPoints();
    PointVector found;
    for (std::size_t i = 1; i < points.size(); ++i) {
        GetIntersectPoint_Seg_Polygon(points[i - 1], points[i], polygon, found);
        for (const Point& p : found)
            out.push_back(p);
    }
    return !out.empty();
}

// Compares boundaries only: the edges of every ring of the first polygon are run against all rings
// of the second. A polygon lying wholly inside the other without touching it therefore gives
// false.
bool GeoSpatialCaculation::GetIntersectPoint_Polygon_Polygon(const Polygon* first, const Polygon* second,
                                                             PointVector& out)
{
    out.clear();
    if (first == nullptr || second == nullptr)
        return false;
    PointVector found;
    const auto ringPoints = [&](const LinearRing* ring) {
        if (ring == nullptr || ring->getPointsCount() < 2)
            return;
        const PointVector& points = ring->getPoints();
        for (std::size_t i = 1; i < points.size(); ++i) {
            GetIntersectPoint_Seg_Polygon(points[i - 1], points[i], second, found);
            for (const Point& p : found)
                out.push_back(p);
        }
    };
    ringPoints(first->getExteriorRing());
    for (std::uint64_t i = 0; i < first->getInteriorRingsCount(); ++i)
        ringPoints(first->getInteriorRing(i));
    return !out.empty();
}

// Appends to the output without clearing it, and the final result also counts what was there
// before. Pass an empty list to learn about this segment alone.
bool GeoSpatialCaculation::GetIntersect_Seg_Polygon(const Point& a, const Point& b, const Polygon* polygon,
                                                    PointVector& out)
{
    CrossPointRecords records;
    // Duplicates may stay here: two equal cuts only add a piece of zero length, which goes through
    // the same midpoint test as the others.
    SegPolygonCrossRecords(a, b, polygon, records, true);
    // Without any crossing the segment lies in one face: the midpoint
    // decides whether the whole segment is the inside piece.
    if (records.empty() && (polygon == nullptr || PointInPolygon(PointCenter(a, b), polygon) == -1))
        return false;
    appendInsidePieces(a, b, records, polygon, out);
    return !out.empty();
}

bool GeoSpatialCaculation::GetIntersect_Line_Polygon(const LineString* line, const Polygon* polygon,
                                                     PointVector& out)
{
    if (line == nullptr || polygon == nullptr || line->getPointsCount() < 2)
        return false;
    out.clear();
    const PointVector& points = line->getPoints();
    PointVector pieces;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // The segment call appends, so the list must be emptied for each segment. Joining
        // therefore stops at line vertices: a line (1, 1), (5, 1), (5, 5) inside the polygon gives
        // two pairs, with (5, 1) ending one and starting the next.
        pieces.clear();
        if (!GetIntersect_Seg_Polygon(points[i - 1], points[i], polygon, pieces))
            continue;
        for (const Point& p : pieces)
            out.push_back(p);
    }
    return !out.empty();
}

} // namespace SpatialCalc
} // namespace Vel
