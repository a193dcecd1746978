#include <CartoKernel/neighbour/LinearRingDistance.h>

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
// The densification factors: no vertex on segments up to 1.2 steps, one
// midpoint below 2 steps.
constexpr double kDensityMinFactor = 1.2;
constexpr double kDensityMaxFactor = 2;

// The point of the line nearest to (x, y): on each segment the foot of the
// perpendicular clamped to the segment, the first segment on equal
// distances. False when that point is (x, y) itself (it lies on the line),
// as the strict nearest-point search of LineStringDistance answers.
bool nearestPointOnLine(double x, double y, const LineString* line, double& nearestX, double& nearestY)
{
    const Geometries::GeoVectorT<Point>& points = line->getPoints();
    const std::size_t n = points.size();
    if (n == 0)
        return false;
    double bestX = points[0].getX(), bestY = points[0].getY();
    double best = (x - bestX) * (x - bestX) + (y - bestY) * (y - bestY);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double ax = points[i].getX(), ay = points[i].getY();
        const double qx = points[i + 1].getX(), qy = points[i + 1].getY();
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
    if (best == 0)
        return false;
    nearestX = bestX;
    nearestY = bestY;
    return true;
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
    // The caller's rings are shared; densified copies are copied, so that
    // neither object is left pointing at a ring the other releases.
    m_ownedA.reset(other.m_ownedA != nullptr ? other.m_ownedA->clone() : nullptr);
    m_ownedB.reset(other.m_ownedB != nullptr ? other.m_ownedB->clone() : nullptr);
    m_ringA = m_ownedA != nullptr ? m_ownedA.get() : other.m_ringA;
    m_ringB = m_ownedB != nullptr ? m_ownedB.get() : other.m_ringB;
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

void LinearRingDistance::fillIndex(const LinearRing* ring, VertexIndex& index)
{
    index.clear();
    const Geometries::GeoVectorT<Point>& points = ring->getPoints();
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        index.push_back({points[i].getX(), points[i].getY(), i});
    std::sort(index.begin(), index.end(), [](const Vertex& a, const Vertex& b) {
        return a.x < b.x || (a.x == b.x && a.index < b.index);
    });
}

void LinearRingDistance::reset()
{
    m_indexB.clear();
    // A released copy keeps its storage for the next densification.
    if (m_ownedA != nullptr) {
        m_spareA = std::move(m_ownedA);
        m_ringA = nullptr;
    }
    if (m_ownedB != nullptr) {
        m_spareB = std::move(m_ownedB);
        m_ringB = nullptr;
    }
}

void LinearRingDistance::setLinearRingA(const LinearRing* ring)
{
    if (m_ownedA != nullptr && ring != m_ownedA.get())
        m_spareA = std::move(m_ownedA);
    m_ringA = ring;
}

void LinearRingDistance::setLinearRingB(const LinearRing* ring)
{
    if (m_ownedB != nullptr && ring != m_ownedB.get())
        m_spareB = std::move(m_ownedB);
    m_ringB = ring;
}

void LinearRingDistance::densify(const LinearRing*& ring, OwnedGeometry<LinearRing>& owned,
                                 OwnedGeometry<LinearRing>& spare) const
{
    const std::uint64_t n = ring->getPointsCount();
    if (n < 2)
        return;
    // A step of 0 or less stands for the ring's shortest segment; either way
    // a step that would multiply the vertices without bound is coarsened.
    double step = m_bufferDistance > 0 ? m_bufferDistance : GeometryAlgorithm::cacMinLengthInLineString(ring, 0);
    double lengthBound = 0, longest2 = 0;
    measure(ring, lengthBound, longest2);
    const double cap = std::max(kDensityVertexCapFactor * static_cast<double>(n), kDensityVertexFloor);
    if (!(step > 0) || lengthBound / step > cap) {
        const double length = ring->getLength();
        if (!(step > 0) || length / step > cap)
            step = length / cap;
    }
    // A ring that would gain no vertex is used as it is.
    const double unchanged = kDensityMinFactor * step;
    if (!(step > 0) || !(longest2 > unchanged * unchanged))
        return;
    // The copy is written into the storage of a released one when there is
    // one; the ring read may be the current copy, so that is released only
    // after.
    LinearRing* dense = spare != nullptr ? spare.release() : GeometryFactory::createLinearRing();
    GeometryAlgorithm::densityLineString(ring, step, kDensityMinFactor, kDensityMaxFactor, dense->getPoints());
    const LinearRing* readOnly = dense;
    if (readOnly->getPreparedEnvelope() != nullptr)
        dense->getPreparedEnvelope()->reset();
    if (owned != nullptr)
        spare = std::move(owned);
    owned.reset(dense);
    ring = owned.get();
}

bool LinearRingDistance::cacNearestPoint(std::uint64_t& iA, std::uint64_t& iB, std::uint64_t& jA,
                                         std::uint64_t& jB, double& best) const
{
    if (m_ringA == nullptr || m_ringB == nullptr)
        return false;
    const double reach = m_bufferDistance;
    bool found = false;
    best = kNoPair;
    const Geometries::GeoVectorT<Point>& pointsA = m_ringA->getPoints();
    const std::size_t count = pointsA.size() > 0 ? pointsA.size() - 1 : 0;
    if (count == 0 || m_indexB.empty())
        return false;
    // The walk starts at the vertex of A nearest to B's envelope, so that a
    // close pair narrows the window early. The pairs kept do not depend on
    // the order: ties are settled by the vertex indexes.
    const Geometries::Envelope boxB = m_ringB->getEnvelope();
    std::size_t start = 0;
    double startGap = kNoPair;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = pointsA[i].getX(), y = pointsA[i].getY();
        const double gapX = std::max({boxB.getMin().getX() - x, x - boxB.getMax().getX(), 0.0});
        const double gapY = std::max({boxB.getMin().getY() - y, y - boxB.getMax().getY(), 0.0});
        if (gapX * gapX + gapY * gapY < startGap) {
            startGap = gapX * gapX + gapY * gapY;
            start = i;
        }
    }
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t i = (start + step) % count;
        const Vertex a{pointsA[i].getX(), pointsA[i].getY(), i};
        // The box of the vertex widened by the buffer distance (borders
        // included), narrowed in x to what can still match the best.
        const double window = found ? std::min(reach, std::sqrt(best) * (1 + 1e-9)) : reach;
        auto it = std::lower_bound(m_indexB.begin(), m_indexB.end(), a.x - window,
                                   [](const Vertex& v, double low) { return v.x < low; });
        for (; it != m_indexB.end() && it->x <= a.x + window; ++it) {
            const double dy = a.y - it->y;
            if (dy < -window || dy > window)
                continue;
            const double dx = a.x - it->x;
            const double d = dx * dx + dy * dy;
            if (found && d > best)
                continue;
            if (!found || d < best) {
                best = d;
                iA = jA = a.index;
                iB = jB = it->index;
                found = true;
                continue;
            }
            if (a.index < iA || (a.index == iA && it->index < iB)) {
                iA = a.index;
                iB = it->index;
            }
            if (it->index < jB || (it->index == jB && a.index < jA)) {
                jB = it->index;
                jA = a.index;
            }
        }
    }
    return found;
}

bool LinearRingDistance::process(Point& a, Point& b, std::uint64_t& indexA, std::uint64_t& indexB)
{
    if (m_ringA == nullptr || m_ringB == nullptr)
        return false;
    if (m_density) {
        densify(m_ringA, m_ownedA, m_spareA);
        densify(m_ringB, m_ownedB, m_spareB);
    }
    // Entries of an earlier process would name vertices of other rings:
    // filling starts from empty. The pass walks ring A and searches B's
    // index.
    fillIndex(m_ringB, m_indexB);

    std::uint64_t iA = 0, iB = 0, jA = 0, jB = 0;
    double best = kNoPair;
    if (!cacNearestPoint(iA, iB, jA, jB, best))
        return false;

    // The distinct vertices of the two pairs: at most two on each ring.
    const std::uint64_t pairA[2] = {iA, jA};
    const std::uint64_t pairB[2] = {iB, jB};
    const std::size_t countA = jA != iA ? 2 : 1;
    const std::size_t countB = jB != iB ? 2 : 1;

    Candidate candidates[12];
    std::size_t count = 0;
    for (std::size_t ka = 0; ka < countA; ++ka)
        for (std::size_t kb = 0; kb < countB; ++kb) {
            const Point& pa = m_ringA->getPoint(pairA[ka]);
            const Point& pb = m_ringB->getPoint(pairB[kb]);
            candidates[count++] = candidate(pa.getX(), pa.getY(), pb.getX(), pb.getY());
        }
    double nx = 0, ny = 0;
    for (std::size_t ka = 0; ka < countA; ++ka) {
        const Point& pa = m_ringA->getPoint(pairA[ka]);
        if (nearestPointOnLine(pa.getX(), pa.getY(), m_ringB, nx, ny))
            candidates[count++] = candidate(pa.getX(), pa.getY(), nx, ny);
    }
    for (std::size_t kb = 0; kb < countB; ++kb) {
        const Point& pb = m_ringB->getPoint(pairB[kb]);
        if (nearestPointOnLine(pb.getX(), pb.getY(), m_ringA, nx, ny))
            candidates[count++] = candidate(nx, ny, pb.getX(), pb.getY());
    }
    // Equal distances keep the order above: vertex pairs first, then the
    // nearest points from A, then those from B.
    std::stable_sort(candidates, candidates + count,
                     [](const Candidate& x, const Candidate& y) { return x.distance < y.distance; });
    a = Point(candidates[0].ax, candidates[0].ay);
    b = Point(candidates[0].bx, candidates[0].by);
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
    if (m_ringA == nullptr || m_ringB == nullptr)
        return false;
    OwnedGeometry<Geometries::Polygon> polygonA(GeometryFactory::createPolygon(m_ringA, false));
    OwnedGeometry<Geometries::Polygon> polygonB(GeometryFactory::createPolygon(m_ringB, false));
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
