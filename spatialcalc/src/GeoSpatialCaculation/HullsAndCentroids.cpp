// Convexity of corners, convex hulls of point lists, centroids, points inside
// polygons and the largest inscribed circle by a grid search.

#include "CrossRecords.h"
#include "RingLocator.h"

#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Vel {
namespace SpatialCalc {

namespace {

typedef GeoSpatialCaculation G;
typedef Geometries::Point Point;

const Point kNothing(ConstValue::MAXVALUE, ConstValue::MAXVALUE);

bool pointLess(const Point& p, const Point& q)
{
    return p.getX() < q.getX() || (p.getX() == q.getX() && p.getY() < q.getY());
}

void sortUniquePoints(G::PointVector& points)
{
    std::sort(points.begin(), points.end(), pointLess);
    points.erase(std::unique(points.begin(), points.end()), points.end());
}

// The element nearest to P that is not P itself (within ZERO).
Point nearestOtherPoint(const Point& p, const CrossPointRecords& records)
{
    Point best = kNothing;
    double best2 = ConstValue::MAXVALUE;
    for (const CrossPointRecord& record : records) {
        const Point& q = record.point;
        if (G::IsPointsEqual(p, q))
            continue;
        const double d2 = G::PtDist(p, q, false);
        if (d2 < best2) {
            best2 = d2;
            best = q;
        }
    }
    return best;
}

// The centres of an s by s split of the envelope for s = 1, 2, 4, ...,
// 2^(levels - 1); rows bottom to top, each left to right.
G::PointVector gridCentrePoints(const Geometries::Envelope& e, int levels)
{
    G::PointVector out;
    for (int i = 0; i < levels; ++i) {
        const int s = 1 << i;
        const double cells = static_cast<double>(2 * s);
        for (int r = s - 1; r >= 0; --r) {
            const double y = e.getMaxY() - (2 * r + 1) * (e.getMaxY() - e.getMinY()) / cells;
            for (int k = 0; k < s; ++k)
                out.push_back(Point(e.getMinX() + (2 * k + 1) * (e.getMaxX() - e.getMinX()) / cells, y));
        }
    }
    return out;
}

// The squared distance from P to the nearest ring segment, or -1 when a
// segment is nearer than the limit (the candidate is then out).
double ringsDistance2(const Point& p, const Geometries::Polygon* polygon, double limit2)
{
    double min2 = ConstValue::MAXVALUE;
    bool rejected = false;
    const auto ring = [&](const Geometries::LinearRing* r) {
        if (r == nullptr)
            return;
        const G::PointVector& v = r->getPoints();
        for (std::size_t i = 1; i < v.size(); ++i) {
            const double d2 = G::PtDistToSegment(p, v[i - 1], v[i], false);
            if (d2 < limit2) {
                rejected = true;
                return;
            }
            min2 = std::min(min2, d2);
        }
    };
    ring(polygon->getExteriorRing());
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount() && !rejected; ++i)
        ring(polygon->getInteriorRing(i));
    return rejected ? -1.0 : min2;
}

// Above this many points the hull first drops the points that lie clearly
// inside the polygon of the extreme points (Akl-Toussaint).
constexpr std::size_t kFilterPoints = 1024;

// The points less those clearly inside the convex polygon of the extremes in
// eight directions. "Clearly": the cross product with every edge exceeds
// MAXZERO, a distance of 1e-7 and the rounding of the product, so that no
// point the monotone chain could keep on a hull edge is dropped.
G::PointVector dropInnerPoints(const G::PointVector& points)
{
    // Extremes counter-clockwise from the left: min x, min x + y, min y,
    // max x - y, max x, max x + y, max y, min x - y.
    std::size_t extreme[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const auto key = [&points](std::size_t i, int k) {
        const double x = points[i].getX();
        const double y = points[i].getY();
        switch (k) {
        case 0: return -x;
        case 1: return -(x + y);
        case 2: return -y;
        case 3: return x - y;
        case 4: return x;
        case 5: return x + y;
        case 6: return y;
        default: return y - x;
        }
    };
    for (std::size_t i = 1; i < points.size(); ++i)
        for (int k = 0; k < 8; ++k)
            if (key(i, k) > key(extreme[k], k))
                extreme[k] = i;
    G::PointVector corners;
    for (int k = 0; k < 8; ++k)
        if (corners.empty() || points[extreme[k]] != corners.back())
            corners.push_back(points[extreme[k]]);
    while (corners.size() > 1 && corners.front() == corners.back())
        corners.pop_back();
    if (corners.size() < 3)
        return points;
    struct Edge {
        double x, y, dx, dy, margin;
    };
    std::vector<Edge> edges;
    for (std::size_t k = 0; k < corners.size(); ++k) {
        const Point& a = corners[k];
        const Point& b = corners[(k + 1) % corners.size()];
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double size = std::fabs(a.getX()) + std::fabs(a.getY()) + std::fabs(dx) + std::fabs(dy);
        edges.push_back(Edge{a.getX(), a.getY(), dx, dy,
                             ConstValue::MAXZERO + 1e-7 * std::sqrt(dx * dx + dy * dy) + 1e-14 * size * size});
    }
    G::PointVector kept;
    for (const Point& p : points) {
        bool inside = true;
        for (const Edge& e : edges) {
            if (!(e.dx * (p.getY() - e.y) - e.dy * (p.getX() - e.x) > e.margin)) {
                inside = false;
                break;
            }
        }
        if (!inside)
            kept.push_back(p);
    }
    return kept;
}

} // namespace

int GeoSpatialCaculation::PointConvexity(const Point& v, const Point& p, const Point& n, bool clockwise)
{
    if (IsPointsEqual(n, v) || IsPointsEqual(n, p) || IsPointsEqual(v, p))
        return 0;
    const double c = PointsCross(v, n, p);
    if (std::fabs(c) <= ConstValue::MINZERO)
        return 0;
    if (clockwise)
        return c < 0 ? 1 : -1;
    return c > 0 ? 1 : -1;
}

int GeoSpatialCaculation::PointConvexity(const Point& v, const Point& p, const Point& n)
{
    return PointConvexity(v, p, n, true);
}

int GeoSpatialCaculation::PointConvexity(int i, const LinearRing* ring)
{
    const PointVector& v = ring->getPoints();
    const int n = static_cast<int>(v.size());
    if (n < 3)
        return 0;
    if (i == 0 || i == n - 1)
        return PointConvexity(v[0], v[n - 2], v[1], ring->isClockwise());
    return PointConvexity(v[i], v[i - 1], v[i + 1], ring->isClockwise());
}

int GeoSpatialCaculation::PointConvexity(int i, const Polygon* polygon, int ring)
{
    return PointConvexity(i, ring == -1 ? polygon->getExteriorRing()
                                        : polygon->getInteriorRing(static_cast<std::uint64_t>(ring)));
}

int GeoSpatialCaculation::PointConvexity(int i, const LineString* line)
{
    if (line->getGeometryType() == Geometries::GeometryType_LinearRing)
        return PointConvexity(i, static_cast<const LinearRing*>(line));
    const PointVector& v = line->getPoints();
    if (i <= 0 || i >= static_cast<int>(v.size()) - 1)
        return 0;
    return PointConvexity(v[i], v[i - 1], v[i + 1], true);
}

void GeoSpatialCaculation::PointsConvexHull(const PointVector& points, PointVector& hull)
{
    PointVector w = points.size() > kFilterPoints ? dropInnerPoints(points) : points;
    // A dropped point lay inside three other distinct points: the input has
    // four distinct points at least, whatever is left.
    const bool dropped = w.size() != points.size();
    sortUniquePoints(w);
    if (w.size() <= 3 && !dropped) {
        for (const Point& p : points)
            hull.push_back(p);
        return;
    }
    const std::size_t n = w.size();
    std::vector<std::size_t> stack;
    stack.reserve(n + 1);
    stack.push_back(0);
    stack.push_back(1);
    // Only a strictly positive turn pops, so points on hull edges stay.
    const auto turnsBack = [&](std::size_t i) {
        return PointsCross(w[i], w[stack[stack.size() - 1]], w[stack[stack.size() - 2]]) > 0;
    };
    for (std::size_t i = 2; i < n; ++i) {
        while (stack.size() > 1 && turnsBack(i))
            stack.pop_back();
        stack.push_back(i);
    }
    const std::size_t lower = stack.size();
    stack.push_back(n - 2);
    for (std::size_t i = n - 2; i-- > 0;) {
        while (stack.size() > lower && turnsBack(i))
            stack.pop_back();
        stack.push_back(i);
    }
    hull.push_back(w[stack[0]]);
    for (std::size_t k = 1; k < stack.size() && stack[k] != 0; ++k)
        hull.push_back(w[stack[k]]);
}

GeoSpatialCaculation::Polygon* GeoSpatialCaculation::PointsConvexHull(const PointVector& points)
{
    PointVector hull;
    PointsConvexHull(points, hull);
    if (hull.empty())
        return nullptr;
    if (hull.front() != hull.back())
        hull.push_back(hull.front());
    if (hull.size() < 4)
        return nullptr;
    return Geometries::GeometryFactory::createPolygon(Geometries::GeometryFactory::createLinearRing(std::move(hull)),
                                                      true);
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PointsCentroid(const PointVector& points)
{
    if (points.empty())
        return kNothing;
    double sx = 0;
    double sy = 0;
    for (const Point& p : points) {
        sx += p.getX();
        sy += p.getY();
    }
    const double n = static_cast<double>(points.size());
    return Point(sx / n, sy / n);
}

GeoSpatialCaculation::Point GeoSpatialCaculation::LinearRingCentroid(const LinearRing* ring)
{
    const PointVector& v = ring->getPoints();
    double area = 0;
    double sx = 0;
    double sy = 0;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const double w = v[i].getX() * v[i + 1].getY() - v[i + 1].getX() * v[i].getY();
        area += w / 2;
        sx += (v[i].getX() + v[i + 1].getX()) * w;
        sy += (v[i].getY() + v[i + 1].getY()) * w;
    }
    if (area == 0)
        return kNothing;
    return Point(sx / (6 * area), sy / (6 * area));
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PolygonCentroid(const Polygon* polygon)
{
    const Point c = LinearRingCentroid(polygon->getExteriorRing());
    if (c != kNothing && PointInPolygon(c, polygon) == 1)
        return c;
    double radius = 0;
    return PolygonMaxInnerCircle(polygon, radius, 5);
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PolygonInnerPoint(const Polygon* polygon)
{
    const LinearRing* exterior = polygon->getExteriorRing();
    if (exterior == nullptr || exterior->getPointsCount() < 3)
        return kNothing;
    const bool clockwise = exterior->isClockwise();
    const RingLocator rings(polygon);
    const PointVector& v = exterior->getPoints();
    // Kept between calls: most polygons are answered at their first corner.
    thread_local CrossPointRecords records;
    for (std::size_t i = 2; i < v.size(); ++i) {
        const Point& a = v[i - 2];
        const Point& b = v[i - 1];
        const Point& c = v[i];
        if (IsPointsEqual(c, b) || IsPointsEqual(c, a) || IsPointsEqual(b, a))
            continue;
        const double turn = PointsCross(b, c, a);
        if (std::fabs(turn) <= ConstValue::MINZERO)
            continue;
        if ((clockwise && turn > 0) || (!clockwise && turn < 0))
            continue;
        // Probe from the convex corner B towards the midpoint of its
        // neighbours; only a point strictly inside is an answer.
        const Point m1 = PointCenter(a, c);
        const Point m2 = PointCenter(b, m1);
        SegPolygonCrossRecordsFromExterior(b, m2, polygon, records, false);
        if (records.size() < 3) {
            if (rings.locate(m1) == 1)
                return m1;
            if (rings.locate(m2) == 1)
                return m2;
            continue;
        }
        const Point r = nearestOtherPoint(b, records);
        if (r.getX() == ConstValue::MAXVALUE)
            continue;
        const Point half = PointCenter(b, r);
        if (rings.locate(half) == 1)
            return half;
    }
    return kNothing;
}

GeoSpatialCaculation::Point GeoSpatialCaculation::PolygonMaxInnerCircle(const Polygon* polygon, double& radius,
                                                                        int levels)
{
    radius = 0;
    const LinearRing* exterior = polygon->getExteriorRing();
    if (exterior == nullptr || exterior->getPointsCount() < 3)
        return kNothing;
    Point best = kNothing;
    double best2 = ConstValue::MAXVALUE;
    bool first = true;
    const RingLocator rings(polygon);
    for (const Point& g : gridCentrePoints(exterior->getEnvelope(), levels)) {
        if (rings.locate(g) != 1)
            continue;
        // The first inside candidate sets the bar; later ones must beat it
        // strictly, so the first of equal candidates wins.
        const double d2 = ringsDistance2(g, polygon, first ? -1.0 : best2);
        if (first || d2 > best2) {
            best2 = d2;
            best = g;
            first = false;
        }
    }
    if (first) {
        best = PolygonInnerPoint(polygon);
        if (best == kNothing)
            return best;
        Point nearest;
        int ring = 0;
        int segment = 0;
        best2 = std::fabs(PtDistToPolygonP_RingAndSegIndex(best, polygon, nearest, ring, segment, false));
    }
    radius = std::sqrt(best2);
    return best;
}

GeoSpatialCaculation::Point GeoSpatialCaculation::LinearRingMaxInnerCircle(const LinearRing* ring, double& radius,
                                                                           int levels)
{
    std::unique_ptr<Polygon, void (*)(const Polygon*)> polygon(
        Geometries::GeometryFactory::createPolygon(ring, false),
        [](const Polygon* p) { Geometries::GeometryFactory::destoryGeometry(p); });
    return PolygonMaxInnerCircle(polygon.get(), radius, levels);
}

} // namespace SpatialCalc
} // namespace Vel
