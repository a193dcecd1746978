#include <CartoKernel/neighbour/LinearRingDistance.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/skeleton/PolygonSkeletonExtractor.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Point.h>
#include <Geometries/Polygon.h>

#include <algorithm>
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

double squaredDistance(const Point& a, const Point& b)
{
    const double dx = a.getX() - b.getX();
    const double dy = a.getY() - b.getY();
    return dx * dx + dy * dy;
}

// The point of the line nearest to the point: on each segment the foot of
// the perpendicular clamped to the segment, the first segment on equal
// distances. False when that point is the point itself (it lies on the
// line), as the strict nearest-point search of LineStringDistance answers.
bool nearestPointOnLine(const Point& point, const LineString* line, Point& nearest)
{
    const std::uint64_t n = line->getPointsCount();
    if (n == 0)
        return false;
    double best = squaredDistance(point, line->getPoint(0));
    Point found = line->getPoint(0);
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        const Point& a = line->getPoint(i);
        const Point& b = line->getPoint(i + 1);
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double length2 = dx * dx + dy * dy;
        Point foot = a;
        if (length2 > 0) {
            const double t = ((point.getX() - a.getX()) * dx + (point.getY() - a.getY()) * dy) / length2;
            if (t >= 1)
                foot = b;
            else if (t > 0)
                foot = Point(a.getX() + t * dx, a.getY() + t * dy);
        }
        const double d = squaredDistance(point, foot);
        if (d < best) {
            best = d;
            found = foot;
        }
    }
    if (best == 0)
        return false;
    nearest = found;
    return true;
}

void fillIndex(const LinearRing* ring, Algorithm::RTree<std::uint64_t, double, 2, double, 8, 4>& index)
{
    const std::uint64_t n = ring->getPointsCount();
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        const Point& p = ring->getPoint(i);
        const double box[2] = {p.getX(), p.getY()};
        index.insertRect(box, box, i);
    }
}

struct Candidate {
    Point onA;
    Point onB;
    double distance;
};

void addDistinct(std::vector<std::uint64_t>& indexes, std::uint64_t index)
{
    if (std::find(indexes.begin(), indexes.end(), index) == indexes.end())
        indexes.push_back(index);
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

void LinearRingDistance::reset()
{
    m_indexA.removeAll();
    m_indexB.removeAll();
    if (m_ownedA != nullptr) {
        m_ownedA.reset();
        m_ringA = nullptr;
    }
    if (m_ownedB != nullptr) {
        m_ownedB.reset();
        m_ringB = nullptr;
    }
}

void LinearRingDistance::setLinearRingA(const LinearRing* ring)
{
    if (ring != m_ownedA.get())
        m_ownedA.reset();
    m_ringA = ring;
}

void LinearRingDistance::setLinearRingB(const LinearRing* ring)
{
    if (ring != m_ownedB.get())
        m_ownedB.reset();
    m_ringB = ring;
}

void LinearRingDistance::densify(const LinearRing*& ring, OwnedGeometry<LinearRing>& owned) const
{
    const std::uint64_t n = ring->getPointsCount();
    if (n < 2)
        return;
    // A step of 0 or less stands for the ring's shortest segment; either way
    // a step that would multiply the vertices without bound is coarsened.
    double step = m_bufferDistance > 0 ? m_bufferDistance : GeometryAlgorithm::cacMinLengthInLineString(ring, 0);
    const double length = ring->getLength();
    const double cap = std::max(kDensityVertexCapFactor * static_cast<double>(n), kDensityVertexFloor);
    if (!(step > 0) || length / step > cap)
        step = length / cap;
    if (!(step > 0))
        return;
    LineString* dense = GeometryAlgorithm::densityLineString(ring, step, kDensityMinFactor, kDensityMaxFactor);
    if (dense == nullptr)
        return;
    if (dense->getGeometryType() != Geometries::GeometryType_LinearRing) {
        GeometryFactory::destoryGeometry(dense);
        return;
    }
    // The new copy may be made from the old one: release that only now.
    owned.reset(static_cast<LinearRing*>(dense));
    ring = owned.get();
}

void LinearRingDistance::cacNearestPoint(const LinearRing* p, const LinearRing* q, VertexIndex& indexQ,
                                         std::uint64_t& indexP, std::uint64_t& indexQOut, double& best) const
{
    if (m_ringA == nullptr || m_ringB == nullptr)
        return;
    const std::uint64_t n = p->getPointsCount();
    const double reach = m_bufferDistance;
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        const Point& vertex = p->getPoint(i);
        const double low[2] = {vertex.getX() - reach, vertex.getY() - reach};
        const double high[2] = {vertex.getX() + reach, vertex.getY() + reach};
        for (std::uint64_t j : indexQ.searchRect(low, high)) {
            const double d = squaredDistance(vertex, q->getPoint(j));
            if (d < best) {
                best = d;
                indexP = i;
                indexQOut = j;
            }
        }
    }
}

bool LinearRingDistance::process(Point& a, Point& b, std::uint64_t& indexA, std::uint64_t& indexB)
{
    if (m_ringA == nullptr || m_ringB == nullptr)
        return false;
    if (m_density) {
        densify(m_ringA, m_ownedA);
        densify(m_ringB, m_ownedB);
    }
    // Entries of an earlier process would name vertices of other rings.
    m_indexA.removeAll();
    m_indexB.removeAll();
    fillIndex(m_ringA, m_indexA);
    fillIndex(m_ringB, m_indexB);

    std::uint64_t iA = 0, iB = 0, jA = 0, jB = 0;
    double d1 = kNoPair;
    cacNearestPoint(m_ringA, m_ringB, m_indexB, iA, iB, d1);
    if (!(d1 < kNoPair))
        return false;
    double d2 = kNoPair;
    cacNearestPoint(m_ringB, m_ringA, m_indexA, jB, jA, d2);
    if (!(d2 < kNoPair)) {
        jA = iA;
        jB = iB;
        d2 = d1;
    }

    std::vector<std::uint64_t> verticesA, verticesB;
    addDistinct(verticesA, iA);
    addDistinct(verticesA, jA);
    addDistinct(verticesB, iB);
    addDistinct(verticesB, jB);

    std::vector<Candidate> candidates;
    for (std::uint64_t va : verticesA)
        for (std::uint64_t vb : verticesB) {
            const Point& pa = m_ringA->getPoint(va);
            const Point& pb = m_ringB->getPoint(vb);
            candidates.push_back({pa, pb, squaredDistance(pa, pb)});
        }
    Point nearest;
    for (std::uint64_t va : verticesA) {
        const Point& pa = m_ringA->getPoint(va);
        if (nearestPointOnLine(pa, m_ringB, nearest))
            candidates.push_back({pa, nearest, squaredDistance(pa, nearest)});
    }
    for (std::uint64_t vb : verticesB) {
        const Point& pb = m_ringB->getPoint(vb);
        if (nearestPointOnLine(pb, m_ringA, nearest))
            candidates.push_back({nearest, pb, squaredDistance(nearest, pb)});
    }
    // Equal distances keep the order above: vertex pairs first, then the
    // nearest points from A, then those from B.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& x, const Candidate& y) { return x.distance < y.distance; });
    a = candidates.front().onA;
    b = candidates.front().onB;
    if (d2 > d1) {
        indexA = iA;
        indexB = iB;
    } else {
        indexA = jA;
        indexB = jB;
    }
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
        const bool opposite = (sideStart == kBefore && sideEnd == kBeyond) || (sideStart == kBeyond && sideEnd == kBefore);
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
