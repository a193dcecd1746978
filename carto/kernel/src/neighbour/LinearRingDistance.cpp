#include <CartoKernel/neighbour/LinearRingDistance.h>

#include <Algorithm/geom/DensifySchedule.h>
#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::OwnedGeometry;
using Geometries::Geometry;
using Geometries::GeometryFactory;
using Geometries::LineString;
using Geometries::LinearRing;
using Geometries::Point;

namespace {

// The starting value of the nearest vertex search: no pair found yet.
constexpr double kNoPair = 1e60;
// Up to this many indexed vertices of ring B are scanned whole instead of
// sorted by x and searched.
constexpr std::size_t kScanWhole = 8;
// The densification factors: no vertex on segments up to 1.2 steps, one
// midpoint below 2 steps.
constexpr double kDensityMinFactor = 1.2;
constexpr double kDensityMaxFactor = 2;

// The point of the vertex list nearest to (x, y): on each segment the foot
// of the perpendicular clamped to the segment, the first segment on equal
// distances. False when that point is (x, y) itself (it lies on the line),
// as the strict nearest-point search of LineStringDistance answers.
//
// With spans (densified rings) the segments are taken span by span, and a
// span whose box lies farther than the best is passed over: none of its
// segments could improve it, so the answer is that of the plain walk.
//
// bound, when given (at least the answer's squared distance, with room for
// rounding), passes over the spans beyond it from the start: the answer's
// segment is never among them, and passing over a segment that is not the
// answer leaves the answer as it is.
template <typename XY, typename Span>
bool nearestPointOnLine(double x, double y, const std::vector<XY>& points, const std::vector<Span>& spans,
                        double bound, double& nearestX, double& nearestY)
{
    const std::size_t n = points.size();
    if (n == 0)
        return false;
    double bestX = points[0].x, bestY = points[0].y;
    double best = (x - bestX) * (x - bestX) + (y - bestY) * (y - bestY);
    const std::size_t blocks = spans.empty() ? 1 : spans.size();
    for (std::size_t k = 0; k < blocks; ++k) {
        std::size_t first = 0, last = n - 1;
        if (!spans.empty()) {
            const Span& span = spans[k];
            const double gapX = std::max({span.minX - x, x - span.maxX, 0.0});
            const double gapY = std::max({span.minY - y, y - span.maxY, 0.0});
            const double gap2 = gapX * gapX + gapY * gapY;
            if (gap2 > best || gap2 > bound)
                continue;
            first = span.first;
            last = span.last;
        }
        for (std::size_t i = first; i < last; ++i) {
            const double ax = points[i].x, ay = points[i].y;
            const double qx = points[i + 1].x, qy = points[i + 1].y;
            // A segment whose box lies farther than the best cannot improve it.
            const double gapX = std::max({std::min(ax, qx) - x, x - std::max(ax, qx), 0.0});
            const double gapY = std::max({std::min(ay, qy) - y, y - std::max(ay, qy), 0.0});
            if (gapX * gapX + gapY * gapY > best)
                continue;
            const double dx = qx - ax, dy = qy - ay;
            const double length2 = dx * dx + dy * dy;
            double fx = ax, fy = ay;
            if (length2 > 0) {
                const double t = ((x - ax) * dx + (y - ay) * dy) / length2;
                if (t >= 1) {
                    fx = qx;
                    fy = qy;
                } else if (t > 0) {
                    fx = ax + t * dx;
                    fy = ay + t * dy;
                }
            }
            const double d = (x - fx) * (x - fx) + (y - fy) * (y - fy);
            if (d < best) {
                best = d;
                bestX = fx;
                bestY = fy;
            }
        }
    }
    if (best == 0)
        return false;
    nearestX = bestX;
    nearestY = bestY;
    return true;
}

// The point at rate t from p towards q as GeometryAlgorithm::cacPointOnLine
// computes it from the first point: its plain case here, the others (a
// segment nearly parallel to an axis) through it.
inline void pointOnSegment(double px, double py, double qx, double qy, double t, double& x, double& y)
{
    const double dx = qx - px, dy = qy - py;
    const double tol = GeometryAlgorithm::GeoALG_ZERO;
    if (std::fabs(dx) >= tol && std::fabs(dy) >= tol) {
        x = px + t * dx;
        y = py + t * dy;
        return;
    }
    GeometryAlgorithm::cacPointOnLine(px, py, qx, qy, t, x, y, true, tol);
}

// Appends the points that densify the segment p -> q (neither end
// included): the points GeometryAlgorithm::densityLineString puts there, by
// the same arithmetic, so that a copy built later holds the same vertices.
template <typename XY>
void densifySegment(double px, double py, double qx, double qy, double step, std::vector<XY>& out)
{
    const double dx = px - qx, dy = py - qy;
    Algorithm::densifyRates(dy * dy + dx * dx, step, kDensityMinFactor, kDensityMaxFactor, [&](double rate) {
        XY made{0.0, 0.0};
        pointOnSegment(px, py, qx, qy, rate, made.x, made.y);
        out.push_back(made);
    });
}

// A pair of points, on A and on B, with its squared distance.
struct Candidate {
    double ax, ay, bx, by;
    double distance;
};

Candidate candidate(double ax, double ay, double bx, double by)
{
    return {ax, ay, bx, by, (ax - bx) * (ax - bx) + (ay - by) * (ay - by)};
}

// A bound on the length of the line from above (the sum of |dx| + |dy|)
// and the squared length of its longest segment, without a square root.
void measure(const LineString* line, double& lengthBound, double& longest2)
{
    const Geometries::GeoVectorT<Point>& points = line->getPoints();
    lengthBound = 0;
    longest2 = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const double dx = points[i + 1].getX() - points[i].getX();
        const double dy = points[i + 1].getY() - points[i].getY();
        lengthBound += std::fabs(dx) + std::fabs(dy);
        longest2 = std::max(longest2, dx * dx + dy * dy);
    }
}

} // namespace

LinearRingDistance::LinearRingDistance() = default;

LinearRingDistance::~LinearRingDistance() = default;

LinearRingDistance::LinearRingDistance(const LinearRingDistance& other)
    : m_bufferDistance(other.m_bufferDistance), m_density(other.m_density)
{
    *this = other;
}

LinearRingDistance& LinearRingDistance::operator=(const LinearRingDistance& other)
{
    if (this == &other)
        return *this;
    reset();
    m_bufferDistance = other.m_bufferDistance;
    m_density = other.m_density;
    // The caller's rings are shared; densified copies are copied (built
    // first when still pending), so that neither object is left pointing at
    // a ring the other releases.
    Side* sides[2] = {&m_a, &m_b};
    const Side* from[2] = {&other.m_a, &other.m_b};
    for (int k = 0; k < 2; ++k) {
        materialize(*from[k]);
        sides[k]->owned.reset(from[k]->owned != nullptr ? from[k]->owned->clone() : nullptr);
        sides[k]->ring = sides[k]->owned != nullptr ? sides[k]->owned.get() : from[k]->ring;
    }
    return *this;
}

LinearRingDistance* LinearRingDistance::create()
{
    return new LinearRingDistance();
}

void LinearRingDistance::destroy(LinearRingDistance*& object)
{
    if (object == nullptr)
        return;
    object->reset();
    delete object;
    object = nullptr;
}

const LinearRing* LinearRingDistance::getLinearRingA() const
{
    materialize(m_a);
    return m_a.ring;
}

const LinearRing* LinearRingDistance::getLinearRingB() const
{
    materialize(m_b);
    return m_b.ring;
}

void LinearRingDistance::materialize(const Side& side)
{
    if (!side.pending)
        return;
    // Written into the storage of a released copy when there is one.
    LinearRing* dense = side.spare != nullptr ? side.spare.release() : GeometryFactory::createLinearRing();
    auto& points = dense->getPoints();
    points.clear();
    points.reserve(side.coords.size());
    for (const XY& c : side.coords)
        points.push_back(Point(c.x, c.y));
    const LinearRing* readOnly = dense;
    if (readOnly->getPreparedEnvelope() != nullptr)
        dense->getPreparedEnvelope()->reset();
    side.owned.reset(dense);
    side.ring = dense;
    side.pending = false;
}

void LinearRingDistance::release(Side& side)
{
    // A released copy keeps its storage for the next densification.
    if (side.owned != nullptr) {
        side.spare = std::move(side.owned);
        side.ring = nullptr;
    }
    if (side.pending) {
        side.pending = false;
        side.ring = nullptr;
    }
}

void LinearRingDistance::reset()
{
    m_indexB.clear();
    release(m_a);
    release(m_b);
}

void LinearRingDistance::setRing(Side& side, const LinearRing* ring)
{
    if (side.owned != nullptr && ring != side.owned.get())
        side.spare = std::move(side.owned);
    side.pending = false;
    side.ring = ring;
}

void LinearRingDistance::setLinearRingA(const LinearRing* ring)
{
    setRing(m_a, ring);
}

void LinearRingDistance::setLinearRingB(const LinearRing* ring)
{
    setRing(m_b, ring);
}

namespace {

// The step a ring is densified at for the buffer distance, and whether the
// ring gains a vertex at all (else it is used as it is).
bool densityStep(const LinearRing* ring, double bufferDistance, double& step)
{
    const std::uint64_t n = ring->getPointsCount();
    if (n < 2)
        return false;
    // A step of 0 or less stands for the ring's shortest segment; either way
    // a step that would multiply the vertices without bound is coarsened.
    step = bufferDistance > 0 ? bufferDistance : GeometryAlgorithm::cacMinLengthInLineString(ring, 0);
    double lengthBound = 0, longest2 = 0;
    measure(ring, lengthBound, longest2);
    const double cap = std::max(LinearRingDistance::kDensityVertexCapFactor * static_cast<double>(n),
                                LinearRingDistance::kDensityVertexFloor);
    if (!(step > 0) || lengthBound / step > cap) {
        const double length = ring->getLength();
        if (!(step > 0) || length / step > cap)
            step = length / cap;
    }
    const double unchanged = kDensityMinFactor * step;
    return step > 0 && longest2 > unchanged * unchanged;
}

} // namespace

void LinearRingDistance::load(Side& side) const
{
    const LinearRing* ring = side.ring;
    const std::uint64_t stamp = ring->getChangeStamp();
    Side::Loaded& loaded = side.loaded;
    if (loaded.from == ring && loaded.stamp == stamp && loaded.distance == m_bufferDistance
        && loaded.density == m_density) {
        // The coordinates read last time still describe the ring; a
        // densified reading stands again for a copy not yet built.
        if (loaded.pending) {
            if (side.owned != nullptr)
                side.spare = std::move(side.owned);
            side.ring = nullptr;
            side.pending = true;
        }
        return;
    }
    loaded = Side::Loaded{ring, stamp, m_bufferDistance, m_density, false};
    const Geometries::GeoVectorT<Point>& points = ring->getPoints();
    const std::size_t n = points.size();
    std::vector<XY>& coords = side.coords;
    coords.clear();
    side.spans.clear();
    // Writes the densified vertices and spans at the step.
    bool plain = true;
    auto densifyAt = [&](double step) {
        coords.clear();
        side.spans.clear();
        plain = true;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const Point& p = points[k];
            const Point& q = points[k + 1];
            plain = plain && p.Geometry::getSRID() == 0;
            const double px = p.getX(), py = p.getY(), qx = q.getX(), qy = q.getY();
            const std::size_t first = coords.size();
            coords.push_back({px, py});
            densifySegment(px, py, qx, qy, step, coords);
            const double slack =
                1e-9 * (1 + std::max({std::fabs(px), std::fabs(py), std::fabs(qx), std::fabs(qy)}));
            side.spans.push_back({first, coords.size(), std::min(px, qx) - slack, std::min(py, qy) - slack,
                                  std::max(px, qx) + slack, std::max(py, qy) + slack});
        }
        plain = plain && points[n - 1].Geometry::getSRID() == 0;
        coords.push_back({points[n - 1].getX(), points[n - 1].getY()});
    };
    // The step and whether any segment gains a vertex at it are decided
    // from the ring's measures before anything is written: a ring none of
    // whose segments is long enough (as most building outlines against a
    // buffer distance of their size) is used as it is, its own vertices
    // without spans, which only pay off on the many vertices of a
    // densified ring.
    double step = m_bufferDistance;
    const bool densify = m_density && densityStep(ring, m_bufferDistance, step);
    if (densify) {
        densifyAt(step);
        // The ring read may be the current copy: it is released only now.
        if (plain) {
            if (side.owned != nullptr)
                side.spare = std::move(side.owned);
            side.ring = nullptr;
            side.pending = true;
            loaded.pending = true;
        } else {
            // The copy is made from the ring directly: not reused.
            loaded.from = nullptr;
            // Vertices that carry an SRID keep it in a copy (made points do
            // not): such a ring is copied at once by the library's
            // densifier.
            LinearRing* dense = side.spare != nullptr ? side.spare.release() : GeometryFactory::createLinearRing();
            GeometryAlgorithm::densityLineString(ring, step, kDensityMinFactor, kDensityMaxFactor,
                                                 dense->getPoints());
            const LinearRing* readOnly = dense;
            if (readOnly->getPreparedEnvelope() != nullptr)
                dense->getPreparedEnvelope()->reset();
            if (side.owned != nullptr)
                side.spare = std::move(side.owned);
            side.owned.reset(dense);
            side.ring = dense;
            side.spans.clear();
            coords.clear();
            for (const Point& p : dense->getPoints())
                coords.push_back({p.getX(), p.getY()});
        }
    } else {
        coords.reserve(n);
        for (const Point& p : points)
            coords.push_back({p.getX(), p.getY()});
    }
    // The bounds of the vertices searched: all but the last.
    const std::size_t count = coords.empty() ? 0 : coords.size() - 1;
    if (count == 0)
        return;
    side.minX = side.maxX = coords[0].x;
    side.minY = side.maxY = coords[0].y;
    for (std::size_t i = 1; i < count; ++i) {
        side.minX = std::min(side.minX, coords[i].x);
        side.maxX = std::max(side.maxX, coords[i].x);
        side.minY = std::min(side.minY, coords[i].y);
        side.maxY = std::max(side.maxY, coords[i].y);
    }
}

// Calls visit(i, x, y) for each of the first count vertices of the side
// inside the box (borders included), skipping the spans whose bounds miss it.
namespace {

template <class Side, class Visit>
void forEachVertexInBox(const Side& side, std::size_t count, double lowX, double highX, double lowY, double highY,
                        Visit visit)
{
    const std::size_t blocks = side.spans.empty() ? 1 : side.spans.size();
    for (std::size_t k = 0; k < blocks; ++k) {
        std::size_t first = 0, last = count;
        if (!side.spans.empty()) {
            const auto& span = side.spans[k];
            if (!(span.maxX >= lowX && span.minX <= highX && span.maxY >= lowY && span.minY <= highY))
                continue;
            first = span.first;
            last = std::min(span.last, count);
        }
        for (std::size_t i = first; i < last; ++i) {
            const double x = side.coords[i].x, y = side.coords[i].y;
            if (x >= lowX && x <= highX && y >= lowY && y <= highY)
                visit(i, x, y);
        }
    }
}

} // namespace

bool LinearRingDistance::cacNearestPoint(std::uint64_t& iA, std::uint64_t& iB, std::uint64_t& jA,
                                         std::uint64_t& jB, double& best)
{
    best = kNoPair;
    const std::vector<XY>& pointsA = m_a.coords;
    const std::vector<XY>& pointsB = m_b.coords;
    const std::size_t countA = pointsA.empty() ? 0 : pointsA.size() - 1;
    const std::size_t countB = pointsB.empty() ? 0 : pointsB.size() - 1;
    if (countA == 0 || countB == 0)
        return false;
    const double reach = m_bufferDistance;
    // A vertex farther than the buffer distance (in x or in y) from the
    // bounds of the other ring's vertices passes the box test with none of
    // them: only the others are indexed and walked. The bounds are widened
    // by a hair more than the rounding of the box test, so that no pair it
    // would pass is dropped.
    auto slack = [reach](double minX, double minY, double maxX, double maxY) {
        const double size = std::max({std::fabs(minX), std::fabs(minY), std::fabs(maxX), std::fabs(maxY)});
        return 1e-9 * (1 + std::fabs(reach) + size);
    };
    const double wideA = reach + slack(m_a.minX, m_a.minY, m_a.maxX, m_a.maxY);
    const double lowX = m_a.minX - wideA, highX = m_a.maxX + wideA;
    const double lowY = m_a.minY - wideA, highY = m_a.maxY + wideA;
    m_indexB.clear();
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    forEachVertexInBox(m_b, countB, lowX, highX, lowY, highY, [&](std::size_t i, double x, double y) {
        if (m_indexB.empty()) {
            minX = maxX = x;
            minY = maxY = y;
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
        m_indexB.push_back({x, y, i});
    });
    if (m_indexB.empty())
        return false;
    // A few vertices are scanned whole for each vertex of A rather than
    // sorted and searched: the pairs within the window are the same, and
    // the pairs kept do not depend on the order they are met in.
    const bool sorted = m_indexB.size() > kScanWhole;
    if (sorted)
        std::sort(m_indexB.begin(), m_indexB.end(), [](const Vertex& a, const Vertex& b) {
            return a.x < b.x || (a.x == b.x && a.index < b.index);
        });
    const double wideB = reach + slack(minX, minY, maxX, maxY);
    const double lowBX = minX - wideB, highBX = maxX + wideB;
    const double lowBY = minY - wideB, highBY = maxY + wideB;

    // The vertices of A to walk, starting at the one nearest to the indexed
    // vertices of B so that a close pair narrows the window early. The
    // pairs kept do not depend on the order of the walk: ties are settled
    // by the vertex indexes.
    m_walkA.clear();
    std::size_t start = 0;
    double startGap = kNoPair;
    forEachVertexInBox(m_a, countA, lowBX, highBX, lowBY, highBY, [&](std::size_t i, double x, double y) {
        const double gapX = std::max({minX - x, x - maxX, 0.0});
        const double gapY = std::max({minY - y, y - maxY, 0.0});
        if (gapX * gapX + gapY * gapY < startGap) {
            startGap = gapX * gapX + gapY * gapY;
            start = m_walkA.size();
        }
        m_walkA.push_back({x, y, i});
    });
    bool found = false;
    // The window of the best so far, worked out again only when the best
    // has changed.
    double window = reach;
    double windowOf = kNoPair;
    const std::size_t walk = m_walkA.size();
    for (std::size_t step = 0; step < walk; ++step) {
        const Vertex& a = m_walkA[start + step < walk ? start + step : start + step - walk];
        // The box of the vertex widened by the buffer distance (borders
        // included), narrowed in x to what can still match the best.
        if (found && best != windowOf) {
            window = std::min(reach, std::sqrt(best) * (1 + 1e-9));
            windowOf = best;
        }
        const double low = a.x - window, high = a.x + window;
        const auto visit = [&](const Vertex& v) {
            const double dy = a.y - v.y;
            if (dy < -window || dy > window)
                return;
            const double dx = a.x - v.x;
            const double d = dx * dx + dy * dy;
            if (found && d > best)
                return;
            if (!found || d < best) {
                best = d;
                iA = jA = a.index;
                iB = jB = v.index;
                found = true;
                return;
            }
            if (a.index < iA || (a.index == iA && v.index < iB)) {
                iA = a.index;
                iB = v.index;
            }
            if (v.index < jB || (v.index == jB && a.index < jA)) {
                jB = v.index;
                jA = a.index;
            }
        };
        if (!sorted) {
            for (const Vertex& v : m_indexB)
                if (!(v.x < low) && v.x <= high)
                    visit(v);
            continue;
        }
        auto it = std::lower_bound(m_indexB.begin(), m_indexB.end(), low,
                                   [](const Vertex& v, double bound) { return v.x < bound; });
        for (; it != m_indexB.end() && it->x <= high; ++it)
            visit(*it);
    }
    return found;
}

bool LinearRingDistance::process(Point& a, Point& b, std::uint64_t& indexA, std::uint64_t& indexB)
{
    if ((m_a.ring == nullptr && !m_a.pending) || (m_b.ring == nullptr && !m_b.pending))
        return false;
    // A second process without reset starts from the copies of the first:
    // they are built as rings, and densified again with density on.
    materialize(m_a);
    materialize(m_b);
    load(m_a);
    load(m_b);

    std::uint64_t iA = 0, iB = 0, jA = 0, jB = 0;
    double best = kNoPair;
    if (!cacNearestPoint(iA, iB, jA, jB, best))
        return false;

    const std::vector<XY>& pointsA = m_a.coords;
    const std::vector<XY>& pointsB = m_b.coords;
    // The distinct vertices of the two pairs: at most two on each ring.
    const std::uint64_t pairA[2] = {iA, jA};
    const std::uint64_t pairB[2] = {iB, jB};
    const std::size_t countA = jA != iA ? 2 : 1;
    const std::size_t countB = jB != iB ? 2 : 1;

    Candidate candidates[12];
    std::size_t count = 0;
    for (std::size_t ka = 0; ka < countA; ++ka)
        for (std::size_t kb = 0; kb < countB; ++kb) {
            const XY& pa = pointsA[pairA[ka]];
            const XY& pb = pointsB[pairB[kb]];
            candidates[count++] = candidate(pa.x, pa.y, pb.x, pb.y);
        }
    double nx = 0, ny = 0;
    // Every vertex of the pairs lies within the pairs' distance of the other
    // ring, so its nearest point does too; the bound widens that distance
    // by the hair the spans' boxes are widened by.
    const double size = std::max({std::fabs(m_a.minX), std::fabs(m_a.minY), std::fabs(m_a.maxX),
                                  std::fabs(m_a.maxY), std::fabs(m_b.minX), std::fabs(m_b.minY),
                                  std::fabs(m_b.maxX), std::fabs(m_b.maxY)});
    const double reachOfPairs = std::sqrt(best) + 1e-9 * (1 + size);
    const double bound = reachOfPairs * reachOfPairs;
    for (std::size_t ka = 0; ka < countA; ++ka) {
        const XY& pa = pointsA[pairA[ka]];
        if (nearestPointOnLine(pa.x, pa.y, pointsB, m_b.spans, bound, nx, ny))
            candidates[count++] = candidate(pa.x, pa.y, nx, ny);
    }
    for (std::size_t kb = 0; kb < countB; ++kb) {
        const XY& pb = pointsB[pairB[kb]];
        if (nearestPointOnLine(pb.x, pb.y, pointsA, m_a.spans, bound, nx, ny))
            candidates[count++] = candidate(nx, ny, pb.x, pb.y);
    }
    // Equal distances keep the order above: vertex pairs first, then the
    // nearest points from A, then those from B.
    const Candidate* nearest = candidates;
    for (std::size_t k = 1; k < count; ++k)
        if (candidates[k].distance < nearest->distance)
            nearest = candidates + k;
    a = Point(nearest->ax, nearest->ay);
    b = Point(nearest->bx, nearest->by);
    // Both searches end at the same distance: the pair of the search from
    // B is reported.
    indexA = jA;
    indexB = jB;
    return true;
}

void LinearRingDistance::pointHitDis(const LineString* s, const LineString* t, double& distance)
{
    if (s == nullptr || t == nullptr || s->getPointsCount() < 2 || t->getPointsCount() < 1)
        return;
    const double length = s->getLength();
    const Point& first = s->getStart();
    const Point& last = s->getEnd();
    const double eps = GeometryAlgorithm::GeoALG_ZERO;
    Point footStart, footEnd;
    GeometryAlgorithm::cacPrjPoint2Line(first, last, t->getStart(), footStart, eps);
    GeometryAlgorithm::cacPrjPoint2Line(first, last, t->getEnd(), footEnd, eps);
    const int sideStart = GeometryAlgorithm::cacPointLeftRightOnLine(first, last, footStart, eps);
    const int sideEnd = GeometryAlgorithm::cacPointLeftRightOnLine(first, last, footEnd, eps);
    constexpr int kBefore = 1, kBeyond = 2, kBetween = 3;
    if (sideStart == kBetween && sideEnd == kBetween) {
        distance = length;
    } else if (sideStart == kBetween || sideEnd == kBetween) {
        const Point& within = sideStart == kBetween ? footStart : footEnd;
        const int other = sideStart == kBetween ? sideEnd : sideStart;
        distance = other == kBefore ? Point::Distance(first, within, true) : Point::Distance(within, last, true);
    } else {
        const bool opposite =
            (sideStart == kBefore && sideEnd == kBeyond) || (sideStart == kBeyond && sideEnd == kBefore);
        distance = opposite ? length : 0;
    }
}

void LinearRingDistance::pointHitDisRatio(const LineString* s, const LineString* t, double& ratioS, double& ratioT)
{
    double hitS = 0, hitT = 0;
    pointHitDis(s, t, hitS);
    pointHitDis(t, s, hitT);
    if (s != nullptr && s->getLength() > 0)
        ratioS = hitS / s->getLength();
    if (t != nullptr && t->getLength() > 0)
        ratioT = hitT / t->getLength();
}

bool LinearRingDistance::isExtend()
{
    const LinearRing* ringA = getLinearRingA();
    const LinearRing* ringB = getLinearRingB();
    if (ringA == nullptr || ringB == nullptr)
        return false;
    OwnedGeometry<Geometries::Polygon> polygonA(GeometryFactory::createPolygon(ringA, false));
    OwnedGeometry<Geometries::Polygon> polygonB(GeometryFactory::createPolygon(ringB, false));
    OwnedGeometry<Geometry> skeletonA(Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine2(polygonA.get()));
    OwnedGeometry<Geometry> skeletonB(Algorithm::PolygonSkeletonExtractor::extractMainSkeletonLine2(polygonB.get()));
    if (skeletonA == nullptr || skeletonB == nullptr
        || skeletonA->getGeometryType() != Geometries::GeometryType_LineString
        || skeletonB->getGeometryType() != Geometries::GeometryType_LineString)
        return false;
    const auto* lineA = static_cast<const LineString*>(skeletonA.get());
    const auto* lineB = static_cast<const LineString*>(skeletonB.get());
    double hitA = 0, hitB = 0;
    pointHitDis(lineA, lineB, hitA);
    pointHitDis(lineB, lineA, hitB);
    const double ratioA = lineA->getLength() > 0 ? hitA / lineA->getLength() : 0;
    const double ratioB = lineB->getLength() > 0 ? hitB / lineB->getLength() : 0;
    return ratioA == 0 || ratioB == 0;
}

} // namespace CartoKernel
} // namespace Vel
