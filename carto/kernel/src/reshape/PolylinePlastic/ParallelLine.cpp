#include "ParallelLine.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/index/RTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace Vel {
namespace CartoKernel {

namespace {

using Algorithm::GeometryAlgorithm;
using Geometries::Point;
typedef std::vector<Point> Points;

// Tolerance of the orientation test, the corner test and point comparisons.
constexpr double kE = 1e-6;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

double manhattan(const Point& a, const Point& b)
{
    return std::fabs(a.getX() - b.getX()) + std::fabs(a.getY() - b.getY());
}

double orientation(const Point& from, const Point& to)
{
    return GeometryAlgorithm::cacOrientationAngle(from, to, GeometryAlgorithm::GeoALG_ZERO);
}

// The segments (k, k + 1) of a working point list under their envelopes, so
// that a pass compares a segment only with the segments near it.
class SegmentIndex {
public:
    explicit SegmentIndex(const Points& points)
    {
        for (std::size_t k = 0; k + 1 < points.size(); ++k) {
            double lo[2], hi[2];
            box(points[k], points[k + 1], 0, lo, hi);
            m_tree.insertRect(lo, hi, k);
        }
    }
    // Segments whose envelopes meet the envelope of a..b grown by margin,
    // ascending.
    std::vector<std::size_t> near(const Point& a, const Point& b, double margin)
    {
        double lo[2], hi[2];
        box(a, b, margin, lo, hi);
        std::vector<std::size_t> found = m_tree.searchRect(lo, hi);
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    static void box(const Point& a, const Point& b, double margin, double lo[2], double hi[2])
    {
        lo[0] = std::min(a.getX(), b.getX()) - margin - kE;
        lo[1] = std::min(a.getY(), b.getY()) - margin - kE;
        hi[0] = std::max(a.getX(), b.getX()) + margin + kE;
        hi[1] = std::max(a.getY(), b.getY()) + margin + kE;
    }
    Algorithm::RTree<std::size_t, double, 2, double, 8, 4> m_tree;
};

// Whether the ring runs clockwise, judged at its rightmost vertex (greatest
// x, then greatest y among x values within the tolerance, the first found
// winning). Undecided counts as not clockwise.
bool ringClockwise(const Points& v)
{
    const std::size_t n = v.size();
    std::size_t r = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (v[i].getX() > v[r].getX() + kE
            || (std::fabs(v[i].getX() - v[r].getX()) <= kE && v[i].getY() > v[r].getY()))
            r = i;
    }
    const std::size_t before = (r == 0 || r == n - 1) ? n - 2 : r - 1;
    const std::size_t after = (r == 0 || r == n - 1) ? 1 : r + 1;
    const Point& p = v[before];
    const Point& q = v[after];
    const Point& c = v[r];
    const double cross = (c.getX() - p.getX()) * (q.getY() - c.getY()) - (c.getY() - p.getY()) * (q.getX() - c.getX());
    return cross < -kE;
}

// One offset point per vertex: perpendicular at the ends of an open line,
// on the bisector at corners, the mitre clamped to kParallelMitreLimit |d|.
Points offsetPoints(const Points& v, bool closed, double d)
{
    const double pi = GeometryAlgorithm::GeoALG_PI;
    const double dist = std::fabs(d);
    const double side = d >= 0 ? 1.0 : -1.0;
    const std::size_t n = v.size();
    Points out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (!closed && (i == 0 || i == n - 1)) {
            const double t = i == 0 ? orientation(v[0], v[1]) : orientation(v[n - 2], v[n - 1]);
            const double normal = t + (d >= 0 ? pi / 2 : 3 * pi / 2);
            out.emplace_back(v[i].getX() + dist * std::cos(normal), v[i].getY() + dist * std::sin(normal));
            continue;
        }
        const Point& p = closed && (i == 0 || i == n - 1) ? v[n - 2] : v[i - 1];
        const Point& q = closed && (i == 0 || i == n - 1) ? v[1] : v[i + 1];
        const double in = orientation(p, v[i]);
        const double outAngle = orientation(v[i], q);
        double a = in - outAngle + pi;
        if (a < -kE)
            a += 2 * pi;
        if (a >= 2 * pi)
            a -= 2 * pi;
        const double b = a / 2 + outAngle;
        double m = std::fabs(a) > kE ? dist / std::sin(a / 2) : 0.0;
        // A corner that nearly turns back would put its mitre point
        // d / sin(a / 2) away; no later crossing cuts it on the outer side.
        m = std::max(-kParallelMitreLimit * dist, std::min(m, kParallelMitreLimit * dist));
        out.emplace_back(v[i].getX() + side * m * std::cos(b), v[i].getY() + side * m * std::sin(b));
    }
    return out;
}

bool isClosed(const Points& p)
{
    return p.size() > 3 && manhattan(p.front(), p.back()) <= kE;
}

// The walk from point 0 along a closed working line does not meet the last
// segment as a crossing or an approach: the two only join at the closing
// vertex.
bool joinsAtClosure(bool closed, bool atStart, std::size_t k, std::size_t n)
{
    return closed && atStart && k == n - 2;
}

// Step 4: cut out the loops between a segment and a later segment it
// crosses.
Points crossingPass(const Points& pts)
{
    const std::size_t n = pts.size();
    if (n <= 3)
        return pts;
    const bool closed = isClosed(pts);
    SegmentIndex index(pts);
    Points result{pts[0]};
    std::size_t j = 0;
    for (;;) {
        const Point from = result.back();
        const Point& to = pts[j + 1];
        const double limit = manhattan(pts[j], to);
        std::size_t bestK = kNone;
        double bestDist = 0;
        Point best;
        for (std::size_t k : index.near(from, to, 0)) {
            if (k < j + 2 || k > n - 2 || joinsAtClosure(closed, result.size() == 1, k, n))
                continue;
            Point x;
            if (GeometryAlgorithm::cacIntersectPoint(from, to, pts[k], pts[k + 1], x, kE) == 0)
                continue;
            const double dist = manhattan(pts[j], x);
            if (dist > limit)
                continue;
            if (bestK == kNone || dist < bestDist || (dist == bestDist && k > bestK)) {
                bestK = k;
                bestDist = dist;
                best = x;
            }
        }
        std::size_t reached;
        if (bestK != kNone) {
            if (manhattan(best, result.back()) > kE)
                result.push_back(best);
            j = manhattan(best, pts[bestK + 1]) <= kE ? bestK + 1 : bestK;
            reached = j;
        } else {
            result.push_back(pts[j + 1]);
            reached = j = j + 1;
        }
        if (reached + 3 >= n) {
            for (std::size_t i = reached + 1; i < n; ++i)
                result.push_back(pts[i]);
            return result;
        }
    }
}

double signedDistance(const Point& a, const Point& b, const Point& p)
{
    return GeometryAlgorithm::cacPtDistToLine(a, b, p, false, true, GeometryAlgorithm::GeoALG_ZERO);
}

bool footOnSegment(const Point& a, const Point& b, const Point& p, Point& foot)
{
    GeometryAlgorithm::cacPrjPoint2Line(a, b, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    return foot.getX() >= std::min(a.getX(), b.getX()) - kE && foot.getX() <= std::max(a.getX(), b.getX()) + kE
        && foot.getY() >= std::min(a.getY(), b.getY()) - kE && foot.getY() <= std::max(a.getY(), b.getY()) + kE;
}

// A point A on p1p2 and B on p3p4 where the two segments come within D.
bool approach(const Point& p1, const Point& p2, const Point& p3, const Point& p4, double D, Point& A, Point& B)
{
    const double s3 = signedDistance(p1, p2, p3), s4 = signedDistance(p1, p2, p4);
    if ((s3 > D && s4 > D) || (s3 < -D && s4 < -D))
        return false;
    const double s1 = signedDistance(p3, p4, p1), s2 = signedDistance(p3, p4, p2);
    if ((s1 > D && s2 > D) || (s1 < -D && s2 < -D))
        return false;
    const auto near = [D](const Point& a, const Point& b) { return Geometries::Point::Distance(a, b, true) <= D; };
    Point foot;
    if (std::fabs(s1) <= D) {
        if (near(p1, p4)) {
            A = p1, B = p4;
            return true;
        }
        if (footOnSegment(p3, p4, p1, foot)) {
            A = p1, B = foot;
            return true;
        }
        if (near(p1, p3)) {
            A = p1, B = p3;
            return true;
        }
    }
    if (std::fabs(s4) <= D) {
        if (footOnSegment(p1, p2, p4, foot)) {
            A = foot, B = p4;
            return true;
        }
        if (near(p2, p4)) {
            A = p2, B = p4;
            return true;
        }
    }
    if (std::fabs(s2) <= D) {
        if (footOnSegment(p3, p4, p2, foot)) {
            A = p2, B = foot;
            return true;
        }
        if (near(p2, p4)) {
            A = p2, B = p4;
            return true;
        }
    }
    if (std::fabs(s3) <= D && footOnSegment(p1, p2, p3, foot)) {
        A = foot, B = p3;
        return true;
    }
    return false;
}

// One run of step 5; true when it cut something.
bool approachRun(const Points& pts, double D, Points& result)
{
    const std::size_t n = pts.size();
    const bool closed = isClosed(pts);
    SegmentIndex index(pts);
    result.assign(1, pts[0]);
    bool changed = false;
    std::size_t i = 0;
    while (i + 3 < n) {
        const Point p1 = result.back();
        const Point& p2 = pts[i + 1];
        const double limit = manhattan(pts[i], p2);
        std::size_t bestK = kNone;
        double bestDist = 0;
        Point bestA, bestB;
        for (std::size_t k : index.near(p1, p2, D)) {
            if (k < i + 2 || k > n - 2 || joinsAtClosure(closed, result.size() == 1, k, n))
                continue;
            Point a, b;
            if (!approach(p1, p2, pts[k], pts[k + 1], D, a, b))
                continue;
            const double dist = manhattan(pts[i], a);
            if (dist > limit)
                continue;
            if (bestK == kNone || dist < bestDist || (dist == bestDist && k > bestK)) {
                bestK = k;
                bestDist = dist;
                bestA = a;
                bestB = b;
            }
        }
        if (bestK != kNone) {
            if (manhattan(bestA, pts[i + 1]) > kE || manhattan(bestB, pts[i + 2]) > kE)
                changed = true;
            if (manhattan(bestA, result.back()) > kE)
                result.push_back(bestA);
            result.push_back(bestB);
            i = bestK;
        } else {
            if (manhattan(result.back(), pts[i + 1]) > kE)
                result.push_back(pts[i + 1]);
            i = i + 1;
        }
    }
    // A cut can end on the next point itself; it is not repeated.
    for (std::size_t m = i + 1; m < n; ++m)
        if (manhattan(pts[m], result.back()) > kE || m + 1 == n)
            result.push_back(pts[m]);
    return changed;
}

} // namespace

Geometries::LineString* buildParallelLine(const Geometries::LineString* line, double d, ParallelLineOutcome* outcome)
{
    if (line == nullptr || line->getPointsCount() < 2)
        return nullptr;
    const bool closed = line->getGeometryType() == Geometries::GeometryType_LinearRing;
    Points v(line->begin(), line->end());
    const Point& first = v.front();
    const Point& last = v.back();
    bool reverse;
    if (closed)
        reverse = v.size() > 3 && ringClockwise(v);
    else
        reverse = first.getX() - last.getX() > std::fabs(first.getY() - last.getY())
            || last.getY() - first.getY() > std::fabs(first.getX() - last.getX());
    if (reverse)
        std::reverse(v.begin(), v.end());
    if (closed && v.size() < 3)
        return nullptr;

    Points points = crossingPass(offsetPoints(v, closed, d));
    // Each run that changes something removes at least one point or moves a
    // cut, so the number of points bounds the runs.
    const int cap = static_cast<int>(points.size());
    int runs = 0;
    bool capped = false;
    if (points.size() > 3) {
        Points next;
        for (;;) {
            const bool changed = approachRun(points, std::fabs(d), next);
            ++runs;
            points.swap(next);
            if (!changed || points.size() <= 3)
                break;
            if (runs >= cap) {
                capped = true;
                break;
            }
        }
    }
    if (outcome != nullptr) {
        outcome->approachCapped = capped;
        outcome->approachRuns = runs;
    }
    if (points.size() < 2)
        return nullptr;
    Geometries::GeoVectorT<Point> vertices;
    vertices.reserve(points.size());
    for (const Point& p : points)
        vertices.push_back(p);
    return Geometries::GeometryFactory::createLineString(std::move(vertices));
}

} // namespace CartoKernel
} // namespace Vel
