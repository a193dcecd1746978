/*
 * Finds the segment or vertex of a line, or of a whole geometry, that lies within a tolerance of a
 * point. The line forms hand geometryAlgorithmScan a measure that rejects far candidates by box
 * and answers squared distances, then turn the winner into a point, an index and a distance. The
 * geometry forms break a geometry into points, lines or polygon rings, run the matching line form
 * on the lines and rings, and keep a running best across the parts. A null out asks a plain yes or
 * no, without looking for the nearest. On a miss the outputs keep their old values.
 */
#include <GraphicsKit/Geometry/Geometry_Algorithm.h>

#include <Geometries/GeometryCollection.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace GraphicsKit {

// The candidates of a hit test are the segments (or vertices) whose boxes
// meet the box of the point grown by the tolerance, examined in vertex
// order (from the last with reverse). A scan in that order decides ties and
// first hits the way a per-call index reporting in insertion order would,
// without building one on every mouse move.

namespace {

// The node limit is (1.414 tolerance)^2, with 1.414 as written.
double geometryAlgorithmNodeLimit(double tolerance)
{
    // Squared, to compare with squared distances. With tolerance 10 the limit is 14.14^2 =
    // 199.9396, so a vertex offset by (9, 10) passes with 181 while one offset by (10, 10) just
    // fails with 200.
    return (1.414 * tolerance) * (1.414 * tolerance);
}

// Must be fresh for each scan: index -1 is what marks a miss. The distance is in the unit of the
// measure, squared for both callers here.
struct GeometryAlgorithmBest {
    int index = -1;
    double distance = 0.0;
};

// Scans indices 0..count-1 (backwards with reverse); measure(i, d) answers
// whether i is a candidate and its distance d. Without want (out null) the
// answer is whether some candidate lies within the limit. Otherwise the
// best is the last candidate at or below the best so far (the limit at
// first), firstHit stopping at the first within the limit.
template <class Measure>
bool geometryAlgorithmScan(std::int64_t count, double limit, bool want, bool reverse, bool firstHit,
                           Measure measure, GeometryAlgorithmBest& best)
{
    // With limit 25 and distances 16, 9, 9, 20 the forward scan ends on index 2, the reverse scan
    // on index 1, and a forward firstHit scan on index 0.
    double bound = limit;
    for (std::int64_t k = 0; k < count; ++k) {
        const std::int64_t i = reverse ? count - 1 - k : k;
        double d = 0.0;
        // Written as a negated comparison so that a NaN distance is rejected too; d > bound would
        // let it through.
        if (!measure(i, d) || !(d <= bound))
            continue;
        if (!want)
            return true;
        // Tightening the bound to d, not below it, is what lets a later candidate at the same
        // distance replace this one.
        bound = d;
        best.index = static_cast<int>(i);
        best.distance = d;
        if (firstHit)
            break;
    }
    return best.index >= 0;
}

} // namespace

// Works on squared distances throughout, so root changes only the reported distance, never which
// segment wins. The segment number is the index of its first vertex.
bool Geometry_Algorithm::hitOutline(const LineString* line, const Point& p, double tolerance, Point* out,
                                    int* segment, double* distance, bool reverse, bool firstHit, bool root)
{
    if (!line || line->getPointsCount() < 2)
        return false;
    const Point* v = line->getPoints().data();
    const double px = p.getX(), py = p.getY();
    const double minX = px - tolerance, maxX = px + tolerance, minY = py - tolerance, maxY = py + tolerance;
    auto measure = [&](std::int64_t i, double& d) {
        const Point& a = v[i];
        const Point& b = v[i + 1];
        const double ax = a.getX(), ay = a.getY(), bx = b.getX(), by = b.getY();
        // Cheap overlap test that spares the distance calculation for most far segments; boxes
        // that merely touch still count as meeting.
        if (std::min(ax, bx) > maxX || std::max(ax, bx) < minX || std::min(ay, by) > maxY || std::max(ay, by) < minY)
            return false;
        // Left without the root because the scan's limit is tolerance * tolerance.
        d = cacPtDistToLine(ax, ay, bx, by, px, py, true, false);
        return true;
    };
    GeometryAlgorithmBest best;
    // n vertices make n - 1 segments, which keeps v[i + 1] in range; the early return above
    // guarantees at least one segment.
    const auto segments = static_cast<std::int64_t>(line->getPointsCount()) - 1;
    if (!geometryAlgorithmScan(segments, tolerance * tolerance, out != nullptr, reverse, firstHit, measure, best))
        return false;
    if (!out)
        return true;
    // The reported point is the foot on the line through the two vertices, not one of the
    // vertices. It is worked out once, for the winner, rather than for each candidate.
    cacPrjPoint2Line(v[best.index], v[best.index + 1], p, *out);
    if (segment)
        *segment = best.index;
    if (distance)
        *distance = root ? std::sqrt(best.distance) : best.distance;
    return true;
}

// Same course as hitOutline, but the candidates are the vertices and the result is an exact copy
// of one. A line with fewer than two points is a miss here as well, even if its single vertex is
// near.
bool Geometry_Algorithm::hitNode(const LineString* line, const Point& p, double tolerance, Point* out, int* vertex,
                                 double* distance, bool reverse, bool firstHit, bool root)
{
    if (!line || line->getPointsCount() < 2)
        return false;
    const Point* v = line->getPoints().data();
    const double px = p.getX(), py = p.getY();
    // A vertex box grown by the tolerance meets the point's grown box.
    const double reach = 2.0 * tolerance;
    auto measure = [&](std::int64_t i, double& d) {
        const double dx = v[i].getX() - px, dy = v[i].getY() - py;
        // A coarse filter only: for a positive tolerance, an offset beyond 2 tolerance on one axis
        // already exceeds the limit of 1.414 tolerance, so the distance comparison in the scan
        // makes the real decision.
        if (std::fabs(dx) > reach || std::fabs(dy) > reach)
            return false;
        d = dx * dx + dy * dy;
        return true;
    };
    GeometryAlgorithmBest best;
    const auto count = static_cast<std::int64_t>(line->getPointsCount());
    if (!geometryAlgorithmScan(count, geometryAlgorithmNodeLimit(tolerance), out != nullptr, reverse, firstHit,
                               measure, best))
        return false;
    if (!out)
        return true;
    *out = v[best.index];
    if (vertex)
        *vertex = best.index;
    if (distance)
        *distance = root ? std::sqrt(best.distance) : best.distance;
    return true;
}

namespace {

using GeometryAlgorithmLineTest = bool (*)(const Geometry_Algorithm::LineString*, const Geometry_Algorithm::Point&,
                                           double, Geometry_Algorithm::Point*, int*, double*, bool, bool, bool);

// Filled by position with {out, part, ring, index}, so the field order must match the callers'
// lists. Apart from out, a null field simply means that the value is not wanted. Points set only
// part, lines set part and index, polygons set all three.
struct GeometryAlgorithmHitOutputs {
    Geometry_Algorithm::Point* out;
    int* part;
    int* ring;
    int* index;
};

void geometryAlgorithmSet(int* target, int value)
{
    if (target)
        *target = value;
}

// The geometry forms of hitOutline (lines: segment test, best = tol^2) and
// hitNode (vertex test, best = (1.414 tol)^2).
bool geometryAlgorithmHitGeometry(const Geometries::Geometry* geometry, const Geometry_Algorithm::Point& p,
                                  double tolerance, const GeometryAlgorithmHitOutputs& o, bool reverse, bool firstHit,
                                  GeometryAlgorithmLineTest lineTest, double start)
{
    using GA = Geometry_Algorithm;
    if (!geometry)
        return false;
    const Geometries::GeometryType t = geometry->getGeometryType();
    // Squared like the distances it is compared with, and shared by the parts of this geometry so
    // that a later part has to be at least as near as the best one.
    double best = start;
    bool hit = false;
    switch (t) {
    case Geometries::GeometryType_Point:
    case Geometries::GeometryType_MultiPoint: {
        GA::GeoVectorT<const GA::Point*> points;
        GA::geometry2PointAryConst(geometry, points);
        Geometries::Envelope box(p, p);
        box.expandBy(tolerance);
        const auto count = static_cast<std::int64_t>(points.size());
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t i = reverse ? count - 1 - k : k;
            const GA::Point* q = points[static_cast<std::uint64_t>(i)];
            if (!q || !box.contain(*q))
                continue;
            // For a yes or no the box alone decides; the limit in start is not consulted.
            if (!o.out)
                return true;
            const double d = GA::cacPtDist(p, *q, false);
            // A tie goes to the point examined later, as in the line scan, and a NaN distance is
            // skipped.
            if (!(d <= best))
                continue;
            best = d;
            hit = true;
            geometryAlgorithmSet(o.part, static_cast<int>(i));
            *o.out = *q;
            if (firstHit)
                break;
        }
        return hit;
    }
    case Geometries::GeometryType_LineString:
    case Geometries::GeometryType_LinearRing:
    case Geometries::GeometryType_MultiLineString: {
        GA::GeoVectorT<const GA::LineString*> lines;
        GA::geometry2LineStringAryConst(geometry, lines);
        const auto count = static_cast<std::int64_t>(lines.size());
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t i = reverse ? count - 1 - k : k;
            const GA::LineString* line = lines[static_cast<std::uint64_t>(i)];
            if (!o.out) {
                // Both line tests answer false for a null or one-point line, so the entries need
                // no check here.
                if (lineTest(line, p, tolerance, nullptr, nullptr, nullptr, reverse, firstHit, false))
                    return true;
                continue;
            }
            GA::Point foot;
            int index = -1;
            double d = 0.0;
            // The test is asked for the unrooted distance, since best is squared. Results go into
            // locals first, so a line that is hit but farther than the best leaves the caller's
            // outputs alone.
            if (!lineTest(line, p, tolerance, &foot, &index, &d, reverse, firstHit, false) || !(d <= best))
                continue;
            best = d;
            hit = true;
            geometryAlgorithmSet(o.index, index);
            geometryAlgorithmSet(o.part, static_cast<int>(i));
            *o.out = foot;
            if (firstHit)
                break;
        }
        return hit;
    }
    case Geometries::GeometryType_Polygon:
    case Geometries::GeometryType_MultiPolygon: {
        GA::GeoVectorT<const Geometries::Geometry*> polygons;
        GA::geometryMulti2SingleAryConst(geometry, polygons);
        const auto count = static_cast<std::int64_t>(polygons.size());
        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t i = reverse ? count - 1 - k : k;
            // Declared inside the loop so that the ring numbers start again from 0 for each
            // polygon; r is a position within polygon i.
            GA::GeoVectorT<const GA::LineString*> rings;
            GA::geometryPolygon2LineStringAryConst(polygons[static_cast<std::uint64_t>(i)], rings);
            const auto ringCount = static_cast<std::int64_t>(rings.size());
            for (std::int64_t m = 0; m < ringCount; ++m) {
                const std::int64_t r = reverse ? ringCount - 1 - m : m;
                const GA::LineString* ring = rings[static_cast<std::uint64_t>(r)];
                if (!o.out) {
                    if (lineTest(ring, p, tolerance, nullptr, nullptr, nullptr, reverse, firstHit, false))
                        return true;
                    continue;
                }
                GA::Point foot;
                int index = -1;
                double d = 0.0;
                // Strictly nearer: a ring at exactly the tolerance is no hit.
                if (!lineTest(ring, p, tolerance, &foot, &index, &d, reverse, firstHit, false) || !(d < best))
                    continue;
                best = d;
                hit = true;
                geometryAlgorithmSet(o.index, index);
                geometryAlgorithmSet(o.ring, static_cast<int>(r));
                geometryAlgorithmSet(o.part, static_cast<int>(i));
                *o.out = foot;
                // Leaves the ring loop only: the next polygon is still tried and takes over if it
                // is strictly nearer.
                if (firstHit)
                    break;
            }
        }
        return hit;
    }
    case Geometries::GeometryType_GeometryCollection: {
        // No comparison between members: a later member's hit overwrites.
        const auto* collection = static_cast<const Geometries::GeometryCollection*>(geometry);
        // The recursive call stands before || hit on purpose of evaluation: the other way round,
        // one hit would short-circuit the remaining members. Each member starts again from start,
        // and members run forwards even with reverse. The part reported is an index within the
        // member, not the member's own position.
        for (std::uint64_t i = 0; i < collection->getCount(); ++i)
            hit = geometryAlgorithmHitGeometry(collection->getGeometry(i), p, tolerance, o, reverse, firstHit,
                                               lineTest, start) || hit;
        return hit;
    }
    default:
        // Other geometry types count as a miss, not as an error.
        return false;
    }
}

} // namespace

bool Geometry_Algorithm::hitOutline(const Geometry* geometry, const Point& p, double tolerance, Point* out, int* part,
                                    int* ring, int* segment, bool reverse, bool firstHit)
{
    // The typed pointer picks the LineString overload out of the functions sharing this name; auto
    // could not resolve it.
    const GeometryAlgorithmLineTest test = &Geometry_Algorithm::hitOutline;
    return geometryAlgorithmHitGeometry(geometry, p, tolerance, {out, part, ring, segment}, reverse, firstHit, test,
                                        tolerance * tolerance);
}

bool Geometry_Algorithm::hitNode(const Geometry* geometry, const Point& p, double tolerance, Point* out, int* part,
                                 int* ring, int* vertex, bool reverse, bool firstHit)
{
    const GeometryAlgorithmLineTest test = &Geometry_Algorithm::hitNode;
    // The starting best must be the same limit that the line form of hitNode uses, or hits
    // accepted there could be dropped when parts are compared.
    return geometryAlgorithmHitGeometry(geometry, p, tolerance, {out, part, ring, vertex}, reverse, firstHit, test,
                                        geometryAlgorithmNodeLimit(tolerance));
}

} // namespace GraphicsKit
} // namespace Vel
