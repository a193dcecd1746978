/*
 * Finds where two lines meet and bends one of them away from the other. detectIntersectPart
 * classifies the meeting as crossing, touch or overlap and inserts the meeting points as vertices;
 * repairIntersectPart takes the indices it gives, which hold only until a line's vertices change
 * again. The repair cuts out the two parts with subLineBetween, moves one over the other with
 * pushPartAcross and writes the result back. Points are edited in a separate vector and copied
 * back through repairSetPoints, while RepairGeometryPtr owns the intermediate geometries. The
 * remaining functions measure, compare and offset lines.
 */
#include "RepairLines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/line/LineStringDistance.h>
#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/GeometryCollection.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace CartoKernel {
namespace TopoSimplifyRepair {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Hands geometries back to the factory instead of using delete, whichever return ends the function
// that holds them.
struct RepairLineDeleter {
    void operator()(Geometries::Geometry* geometry) const { Geometries::GeometryFactory::destoryGeometry(geometry); }
};
typedef std::unique_ptr<Geometries::Geometry, RepairLineDeleter> RepairGeometryPtr;

double repairDistance(const Point& a, const Point& b)
{
    return std::hypot(a.getX() - b.getX(), a.getY() - b.getY());
}

std::vector<Point> repairPointsOf(const LineString& line)
{
    return std::vector<Point>(line.getPoints().begin(), line.getPoints().end());
}

// The line is emptied first, so points must be a separate copy, as repairPointsOf gives. Pointers
// to the LineString stay valid; references to its vertices do not.
void repairSetPoints(LineString& line, const std::vector<Point>& points)
{
    Geometries::GeoVectorT<Point>& target = line.getPoints();
    target.clear();
    for (const Point& p : points)
        target.push_back(p);
}

// The points and line parts of an intersection result.
void repairSplitIntersection(const Geometries::Geometry* geometry, std::vector<Point>& points,
                             std::vector<const LineString*>& lines)
{
    if (geometry == nullptr)
        return;
    switch (geometry->getGeometryType()) {
    case Geometries::GeometryType_Point:
        points.push_back(*static_cast<const Point*>(geometry));
        break;
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
        // Only the pointer is kept, so the geometry must outlive the list; points are copied.
        lines.push_back(static_cast<const LineString*>(geometry));
        break;
    case Geometries::GeometryType_MultiPoint:
    case Geometries::GeometryType_MultiLineString:
    case Geometries::GeometryType_GeometryCollection: {
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            repairSplitIntersection(collection->getGeometry(i), points, lines);
        break;
    }
    default:
        break;
    }
}

// Where a crossing point lies on a line: its segment and its distance from
// the segment's first vertex.
struct RepairHit {
    // Stays -1 as long as no segment was hit.
    int segment = -1;
    double along = 0.0;
    // Index into the list of intersection points, by which the hits on the two lines are matched.
    std::size_t point = 0;
    // Orders hits as they come when walking the line: segment 1 at 5.0 stands before segment 2 at
    // 0.1.
    bool operator<(const RepairHit& other) const
    {
        return segment != other.segment ? segment < other.segment : along < other.along;
    }
};

bool repairIsEnd(const LineString& line, const Point& p, double tolerance)
{
    const std::size_t count = line.getPointsCount();
    // The count is tested first because count - 1 would wrap round on an empty line.
    return count > 0
           && (repairDistance(line.getPoint(0), p) <= tolerance || repairDistance(line.getPoint(count - 1), p) <= tolerance);
}

// Inserts the two points after their segments on the line (the later one
// first) and gives the indices of the first and second point.
void repairInsertPair(LineString& line, const RepairHit& first, const RepairHit& second, const Point& p,
                      const Point& q, std::uint64_t& firstIndex, std::uint64_t& secondIndex)
{
    std::vector<Point> points = repairPointsOf(line);
    const bool firstEarlier = !(second < first);
    const RepairHit& early = firstEarlier ? first : second;
    const RepairHit& late = firstEarlier ? second : first;
    const Point& earlyPoint = firstEarlier ? p : q;
    const Point& latePoint = firstEarlier ? q : p;
    // Inserting the later point first leaves the earlier segment number valid for the second
    // insertion.
    points.insert(points.begin() + late.segment + 1, latePoint);
    points.insert(points.begin() + early.segment + 1, earlyPoint);
    const std::uint64_t earlyIndex = static_cast<std::uint64_t>(early.segment) + 1;
    // The earlier point shifts the later one by one place. Segments 1 and 3 give the indices 2 and
    // 5; two hits on segment 1 give 2 and 3.
    const std::uint64_t lateIndex = static_cast<std::uint64_t>(late.segment) + 2;
    repairSetPoints(line, points);
    firstIndex = firstEarlier ? earlyIndex : lateIndex;
    secondIndex = firstEarlier ? lateIndex : earlyIndex;
}

} // namespace

double distanceBetween(const Point& a, const Point& b)
{
    return repairDistance(a, b);
}

double lineLength(const LineString& line)
{
    // With fewer than two points the loop does not run and the length is 0.
    double length = 0.0;
    for (std::size_t k = 1; k < line.getPointsCount(); ++k)
        length += repairDistance(line.getPoint(k - 1), line.getPoint(k));
    return length;
}

Point midPointOf(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) * 0.5, (a.getY() + b.getY()) * 0.5);
}

// Copies the vertices from the lower to the higher index, both included, whatever the order of i
// and j. With wrap it takes the other way round a ring: with six points, the last repeating the
// first, indices 1 and 4 give 1, 2, 3, 4 without wrap and 4, 5, 1 with it. Equal or out-of-range
// indices give null; otherwise the caller owns the result.
LineString* subLineBetween(const LineString& line, std::uint64_t i, std::uint64_t j, bool wrap)
{
    const std::uint64_t count = line.getPointsCount();
    if (i == j || i >= count || j >= count)
        return nullptr;
    const std::uint64_t lo = std::min(i, j);
    const std::uint64_t hi = std::max(i, j);
    Geometries::GeoVectorT<Point> points;
    if (!wrap) {
        for (std::uint64_t k = lo; k <= hi; ++k)
            points.push_back(line.getPoint(k));
    } else {
        for (std::uint64_t k = hi; k < count; ++k)
            points.push_back(line.getPoint(k));
        // Starts at 1 because a ring's vertex 0 repeats the last vertex, which has just been
        // copied.
        for (std::uint64_t k = 1; k <= lo; ++k)
            points.push_back(line.getPoint(k));
    }
    return Geometries::GeometryFactory::createLineString(points);
}

// Moves each interior vertex through its nearest point on the reference to the other side, and
// leaves the two end vertices in place. False means unusable arguments; a part without interior
// vertices stays as it is and gives true.
bool pushPartAcross(LineString* part, const LineString* reference, double minOffset)
{
    // The negated comparison turns away NaN as well as zero and negative offsets.
    if (part == nullptr || reference == nullptr || part == reference || !(minOffset > 0.0))
        return false;
    const std::size_t count = part->getPointsCount();
    if (count <= 2)
        return true;
    std::vector<Point> points = repairPointsOf(*part);
    for (std::size_t k = 1; k + 1 < count; ++k) {
        Point nearest;
        if (!LineStringDistance::cacNearestPoint(points[k], reference, nearest, false))
            continue;
        const double d = repairDistance(points[k], nearest);
        // A vertex lying on the reference gives no direction to move in, and d is a divisor below.
        if (!(d > 0.0))
            continue;
        // The vertex lands at least minOffset beyond the reference. From 2 above its nearest point
        // it goes to 5 below with a minOffset of 5 (factor 2.5), and to 2 below with a minOffset
        // of 1.
        const double m = std::max(minOffset, d);
        points[k] = Point(nearest.getX() + (m / d) * (nearest.getX() - points[k].getX()),
                          nearest.getY() + (m / d) * (nearest.getY() - points[k].getY()));
    }
    repairSetPoints(*part, points);
    return true;
}

// Shifts the point at right angles to the segment it hits. Side 1 is the left of the segment's
// direction, any other value the right, and the distance counts from the point itself, not from
// the hit. On a segment from (0, 0) to (10, 0), side 1 and distance 2 take (4, 0) to (4, 2). out
// is written only on success.
bool offsetPointFromLine(const Point& point, const LineString& line, int side, double tolerance, double distance,
                         Point& out)
{
    Point hit;
    int segment = -1;
    double along = 0.0;
    if (!GeometryAlgorithm::hitOutline(&line, point, tolerance, &hit, &segment, &along, false, true, true,
                                       GeometryAlgorithm::GeoALG_ZERO)
        || segment < 0 || static_cast<std::size_t>(segment) + 1 >= line.getPointsCount())
        return false;
    const Point& a = line.getPoint(static_cast<std::size_t>(segment));
    const Point& b = line.getPoint(static_cast<std::size_t>(segment) + 1);
    const double length = repairDistance(a, b);
    // A segment of no length has no direction, and its length is a divisor below.
    if (!(length > 0.0))
        return false;
    // The left normal of the segment's direction.
    const double nx = -(b.getY() - a.getY()) / length;
    const double ny = (b.getX() - a.getX()) / length;
    const double signedDistance = side == 1 ? distance : -distance;
    out = Point(point.getX() + nx * signedDistance, point.getY() + ny * signedDistance);
    return true;
}

// Collects the matching vertices in ascending order, so indices[0] is the lowest. The shared
// vertex of a ring appears twice, as the first and the last index. The reach is wider than the
// tolerance: 0.01 accepts vertices up to 0.01414 away.
bool findVertexIndices(const LineString& line, const Point& point, double tolerance,
                       std::vector<std::uint64_t>& indices)
{
    indices.clear();
    const double reach = 1.414 * tolerance;
    for (std::size_t k = 0; k < line.getPointsCount(); ++k)
        if (repairDistance(line.getPoint(k), point) <= reach)
            indices.push_back(k);
    return !indices.empty();
}

// Returns 3 when a vertex near the point exists already, 2 when the point was inserted, and 1 with
// empty indices when no usable segment was hit. After a 2, indices taken earlier from this line
// are one too low if they lie at or behind the new vertex.
int ensureVertexAt(LineString& line, const Point& point, double tolerance, std::vector<std::uint64_t>& indices)
{
    if (findVertexIndices(line, point, tolerance, indices))
        return 3;
    Point hit;
    int segment = -1;
    double along = 0.0;
    if (!GeometryAlgorithm::hitOutline(&line, point, tolerance, &hit, &segment, &along, false, true, true,
                                       GeometryAlgorithm::GeoALG_ZERO)
        || segment < 0 || static_cast<std::size_t>(segment) + 1 >= line.getPointsCount())
        return 1;
    std::vector<Point> points = repairPointsOf(line);
    // The given point goes in, not the hit on the segment, so two lines that both insert it share
    // the exact coordinates.
    points.insert(points.begin() + segment + 1, point);
    repairSetPoints(line, points);
    indices.assign(1, static_cast<std::uint64_t>(segment) + 1);
    return 2;
}

// Two or more meeting points are handled as a crossing and a single one as a touch; shared
// stretches count only when there are no points. Vertices go into a before b is dealt with, so a
// false return can leave a changed, and a caller that needs the old lines must keep copies.
bool detectIntersectPart(LineString& a, std::uint64_t& a1, std::uint64_t& a2, LineString& b, std::uint64_t& b1,
                         std::uint64_t& b2, unsigned char& kind, const RepairTolerances& tolerances)
{
    kind = kNothing;
    RepairGeometryPtr meet(GeosBridge::GeometryAlgo::intersection(&a, &b));
    std::vector<Point> points;
    // These point into the geometry owned by meet, which has to live until the function ends.
    std::vector<const LineString*> lines;
    repairSplitIntersection(meet.get(), points, lines);
    const double tol = tolerances.fuzzy;
    if (points.size() >= 2) {
        std::vector<RepairHit> onA;
        std::vector<RepairHit> onB;
        for (std::size_t k = 0; k < points.size(); ++k) {
            // A point where both lines end is a common node, not a crossing. One line ending on
            // the middle of the other still counts.
            if (repairIsEnd(a, points[k], tol) && repairIsEnd(b, points[k], tol))
                continue;
            for (int line = 0; line < 2; ++line) {
                RepairHit hit;
                hit.point = k;
                Point at;
                const LineString& target = line == 0 ? a : b;
                double away = 0.0;
                if (GeometryAlgorithm::hitOutline(&target, points[k], tol, &at, &hit.segment, &away, false, true,
                                                  true, GeometryAlgorithm::GeoALG_ZERO)
                    && hit.segment >= 0 && static_cast<std::size_t>(hit.segment) + 1 < target.getPointsCount()) {
                    hit.along = repairDistance(target.getPoint(static_cast<std::size_t>(hit.segment)), at);
                    (line == 0 ? onA : onB).push_back(hit);
                }
            }
        }
        // A point found on only one of the lines cannot be paired, and one crossing alone bounds
        // no part.
        if (onA.size() != onB.size() || onA.size() < 2)
            return false;
        std::stable_sort(onA.begin(), onA.end());
        std::stable_sort(onB.begin(), onB.end());
        std::size_t p = 0;
        std::size_t q = 0;
        // p is the first crossing along b and must also be the first or the last along a; q is the
        // one next to it. If a meets the points as 0, 1, 2 and b as 2, 1, 0, then p is 2 and q is
        // 1.
        if (onB[0].point == onA[0].point) {
            p = onA[0].point;
            q = onA[1].point;
        } else if (onB[0].point == onA.back().point) {
            p = onB[0].point;
            q = onB[1].point;
        } else {
            return false;
        }
        const auto hitOf = [](const std::vector<RepairHit>& hits, std::size_t point) {
            return *std::find_if(hits.begin(), hits.end(), [point](const RepairHit& h) { return h.point == point; });
        };
        // hitOf reads what it finds without a check, so q must be known to lie on both lines. For
        // p the choice above ensures it.
        if (std::none_of(onA.begin(), onA.end(), [q](const RepairHit& h) { return h.point == q; })
            || std::none_of(onB.begin(), onB.end(), [q](const RepairHit& h) { return h.point == q; }))
            return false;
        // The first index belongs to p and the second to q on both lines, so a1 is greater than a2
        // when a meets q before p.
        repairInsertPair(a, hitOf(onA, p), hitOf(onA, q), points[p], points[q], a1, a2);
        repairInsertPair(b, hitOf(onB, p), hitOf(onB, q), points[p], points[q], b1, b2);
        kind = kCrossing;
        return true;
    }
    std::vector<std::uint64_t> indices;
    if (points.size() == 1) {
        if (ensureVertexAt(a, points[0], tol, indices) == 1)
            return false;
        // Equal indices mark a single place. subLineBetween gives null for them, so
        // repairIntersectPart returns false for a touch.
        a1 = a2 = indices[0];
        if (ensureVertexAt(b, points[0], tol, indices) == 1)
            return false;
        b1 = b2 = indices[0];
        kind = kTouch;
        return true;
    }
    if (lines.empty())
        return false;
    // GEOS gives a shared stretch segment by segment: joined, the first
    // stretch is the whole overlap.
    RepairGeometryPtr merged(GeosBridge::GeometryAlgo::lineMerge(meet.get()));
    std::vector<Point> mergedPoints;
    std::vector<const LineString*> mergedLines;
    repairSplitIntersection(merged.get(), mergedPoints, mergedLines);
    // If merging gives no line, the first unmerged piece serves as the stretch.
    const LineString* stretch = !mergedLines.empty() ? mergedLines[0] : lines[0];
    if (stretch->getPointsCount() < 2)
        return false;
    const Point start = stretch->getPoint(0);
    const Point end = stretch->getPoint(stretch->getPointsCount() - 1);
    for (int line = 0; line < 2; ++line) {
        LineString& target = line == 0 ? a : b;
        std::uint64_t& first = line == 0 ? a1 : b1;
        std::uint64_t& second = line == 0 ? a2 : b2;
        if (ensureVertexAt(target, start, tol, indices) == 1)
            return false;
        first = indices[0];
        if (ensureVertexAt(target, end, tol, indices) == 1)
            return false;
        second = indices[0];
        // The start's index moves when the end went in before it.
        if (ensureVertexAt(target, start, tol, indices) == 1)
            return false;
        // If the start went in at index 4 and the end then at 2, the start is now found at 5.
        first = indices[0];
    }
    kind = kOverlap;
    return true;
}

// Replaces the vertices between the two indices of one line with that part moved across the other
// line. The indices must fit the present vertices. The reference is never written, and on false
// the re-shaped line is unchanged too.
bool repairIntersectPart(LineString& a, std::uint64_t a1, std::uint64_t a2, LineString& b, std::uint64_t b1,
                         std::uint64_t b2, bool dropEnds, const RepairTolerances& tolerances)
{
    // A single segment of A cannot be bent: B is re-shaped against it.
    const bool swap = (a1 > a2 ? a1 - a2 : a2 - a1) == 1;
    // Indices 2 and 3, for instance, have no vertex between them that could move. From here on the
    // names follow the roles, r for the re-shaped line and f for the reference.
    LineString& reshaped = swap ? b : a;
    const std::uint64_t r1 = swap ? b1 : a1;
    const std::uint64_t r2 = swap ? b2 : a2;
    const LineString& reference = swap ? a : b;
    const std::uint64_t f1 = swap ? a1 : b1;
    const std::uint64_t f2 = swap ? a2 : b2;
    const std::uint64_t rLo = std::min(r1, r2);
    const std::uint64_t rHi = std::max(r1, r2);
    const std::uint64_t fLo = std::min(f1, f2);
    const std::uint64_t fHi = std::max(f1, f2);
    bool wrapReference = false;
    bool wrapReshaped = false;
    // The smallest ring accepted is a triangle, which has four points because the first is
    // repeated.
    const bool closed = reshaped.getPointsCount() > 3 && reshaped.isClosed();
    if (closed) {
        if (fHi - fLo > rHi - rLo && fHi > rHi && fLo < rLo)
            wrapReference = true;
        else if (rHi > fHi && rLo < fLo)
            wrapReshaped = true;
    }
    RepairGeometryPtr part(subLineBetween(reshaped, r1, r2, wrapReshaped));
    RepairGeometryPtr against(subLineBetween(reference, f1, f2, wrapReference));
    auto* moved = static_cast<LineString*>(part.get());
    // A null part comes from equal or out-of-range indices.
    if (moved == nullptr || against == nullptr
        || !pushPartAcross(moved, static_cast<const LineString*>(against.get()), tolerances.minOffset))
        return false;
    // Each vertex is moved on its own, so the moved part may cross itself. If the cleaning gives
    // anything but one line string, the moved part is used as it is.
    RepairGeometryPtr cleaned(GeometryAlgorithm::removeLineSelfIntersection(moved, tolerances.fuzzy, tolerances.epsilon));
    const LineString* use = cleaned != nullptr && cleaned->getGeometryType() == Geometries::GeometryType_LineString
                                ? static_cast<const LineString*>(cleaned.get())
                                : moved;
    // The end vertices of the part are left out, since they are the meeting points; dropEnds
    // decides below whether one of them returns.
    std::vector<Point> interior;
    for (std::size_t k = 1; k + 1 < use->getPointsCount(); ++k)
        interior.push_back(use->getPoint(k));

    const std::vector<Point> old = repairPointsOf(reshaped);
    const std::size_t count = old.size();
    std::vector<Point> rebuilt;
    if (!wrapReshaped) {
        // With seven vertices, rLo 2, rHi 4 and dropEnds set, the line becomes 0, 1, the moved 3,
        // 5, 6, and both crossing vertices are gone. Without dropEnds the vertex at r2 is kept on
        // its own side of the part, while the one at r1 is dropped.
        for (std::uint64_t k = 0; k < rLo; ++k)
            rebuilt.push_back(old[k]);
        if (!dropEnds && r2 == rLo)
            rebuilt.push_back(old[r2]);
        rebuilt.insert(rebuilt.end(), interior.begin(), interior.end());
        if (!dropEnds && r2 == rHi)
            rebuilt.push_back(old[r2]);
        for (std::uint64_t k = rHi + 1; k < count; ++k)
            rebuilt.push_back(old[k]);
        // A part through a ring's first (and last) vertex: the copy of that
        // vertex at the other end goes too; the ring is closed again below.
        if (closed && rLo == 0 && rHi + 1 < count && !rebuilt.empty())
            rebuilt.pop_back();
        else if (closed && rHi + 1 == count && rLo > 0 && !rebuilt.empty())
            rebuilt.erase(rebuilt.begin());
    } else {
        const std::uint64_t stop = dropEnds ? rHi : rHi - 1;
        for (std::uint64_t k = rLo + 1; k < stop; ++k)
            rebuilt.push_back(old[k]);
        rebuilt.insert(rebuilt.end(), interior.rbegin(), interior.rend());
        if (rLo + 1 < count)
            rebuilt.push_back(old[rLo + 1]);
    }
    // In a ring of six points with the part from 0 to 2, the moved 1 and the old 3 and 4 remain at
    // this point; the moved 1 is then repeated at the end.
    if (closed && rebuilt.size() > 1 && !(rebuilt.front() == rebuilt.back()))
        rebuilt.push_back(rebuilt.front());
    // An unchanged line counts as no repair, which lets a caller that repeats until nothing
    // changes come to an end.
    if (rebuilt.size() < 2 || rebuilt == old)
        return false;
    repairSetPoints(reshaped, rebuilt);
    return true;
}

// Compares the vertices in both directions in one pass. When only the reversed order fits, a is
// turned round, so that after a true result both lines run the same way. Lines without points do
// not match.
bool isSameLine(LineString& a, const LineString& b, double tolerance)
{
    const std::size_t count = a.getPointsCount();
    if (count != b.getPointsCount() || count == 0)
        return false;
    bool forward = true;
    bool backward = true;
    for (std::size_t k = 0; k < count && (forward || backward); ++k) {
        forward = forward && repairDistance(a.getPoint(k), b.getPoint(k)) <= tolerance;
        backward = backward && repairDistance(a.getPoint(count - 1 - k), b.getPoint(k)) <= tolerance;
    }
    if (forward)
        return true;
    if (!backward)
        return false;
    std::vector<Point> points = repairPointsOf(a);
    std::reverse(points.begin(), points.end());
    repairSetPoints(a, points);
    return true;
}

// Gives the largest distance from the interior vertices of the line with more vertices to the
// other line; with equal counts a is the one measured. Two plain segments have no interior vertex
// and give -1, which sets them apart from a measured 0.
double maxVertexDeviation(const LineString& a, const LineString& b)
{
    if (a.getPointsCount() == 2 && b.getPointsCount() == 2)
        return -1.0;
    const LineString& more = a.getPointsCount() >= b.getPointsCount() ? a : b;
    const LineString& other = &more == &a ? b : a;
    double largest = 0.0;
    for (std::size_t k = 1; k + 1 < more.getPointsCount(); ++k) {
        Point nearest;
        // A vertex for which no nearest point is found adds nothing to the result.
        if (LineStringDistance::cacNearestPoint(more.getPoint(k), &other, nearest, false))
            largest = std::max(largest, repairDistance(more.getPoint(k), nearest));
    }
    return largest;
}

} // namespace TopoSimplifyRepair
} // namespace CartoKernel
} // namespace Vel
