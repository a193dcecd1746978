// The U and V bend passes: clean up, find the qualifying shape of smallest
// area, cut it off (possibly moving its corner to one new point), repeat.

#include <SpatialCalc/LineStringRepairClass.h>

#include "RepairSteps.h"

#include <SpatialCalc/ConstValue.h>
#include <SpatialCalc/GeoSpatialCaculation.h>

#include <Algorithm/geom/OwnedGeometry.h>
#include <Geometries/GeometryFactory.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace Vel {
namespace SpatialCalc {

namespace {

using Repair::PointVector;
using Repair::BendKind;
using Repair::Point;
typedef GeoSpatialCaculation G;
typedef Geometries::LinearRing LinearRing;
typedef Geometries::LineString LineString;

// How far a neighbouring edge is prolonged to find where two edges meet.
constexpr double kRayLength = 999999.0;
// Projections of a U's outer neighbour count within this margin of the edge.
constexpr double kUFootLow = -0.1;
constexpr double kUFootHigh = 1.1;
// A V's leg foot counts strictly within these shares of the other leg.
constexpr double kVFootLow = 0.1;
constexpr double kVFootHigh = 0.9;
// A V apex this near a right angle moves to the edges' crossing even when
// the crossing lies outside its triangle.
constexpr double kRightApexTolerance = 0.1;
constexpr int kInnerCircleLevels = 5;

struct BendLimits {
    double angle;
    double area;
    double areaPercent;
    double narrow;
    double width;
};

struct Shape {
    int a = -1;
    int b = -1;
    double area = ConstValue::MAXVALUE;
    bool hasPoint = false;
    Point point = Point(0, 0);
};

bool isUShape(BendKind kind) { return kind == BendKind::USunken || kind == BendKind::UConvax; }
bool isSunken(BendKind kind) { return kind == BendKind::USunken || kind == BendKind::VSunken; }

BendLimits limitsFor(const LineStringRepairClass& r, BendKind kind, bool isInnerRing)
{
    const BendLimits uSunken = {r.uSunkunLimitAngle, r.uSunkunLimitArea, r.uSunkunLimitAreaPercent,
                                r.uSunkunLimitNarrow, r.uSunkunLimitMaxWidth};
    const BendLimits vSunken = {r.vSunkunLimitAngle, r.vSunkunLimitArea, r.vSunkunLimitAreaPercent, -1, -1};
    const BendLimits uConvex = {r.uConvaxLimitAngle, r.uConvaxLimitArea, r.uConvaxLimitAreaPercent,
                                r.uConvaxLimitNarrow, r.uConvaxLimitMaxWidth};
    const BendLimits vConvex = {r.vConvaxLimitAngle, r.vConvaxLimitArea, r.vConvaxLimitAreaPercent, -1, -1};
    // A dent of a hole is a bulge of its polygon, and the other way round.
    const bool sunken = isSunken(kind) != isInnerRing;
    if (isUShape(kind))
        return sunken ? uSunken : uConvex;
    return sunken ? vSunken : vConvex;
}

// The corners as a closed list, in a buffer reused from candidate to
// candidate.
const PointVector& closedList(PointVector& out, std::initializer_list<Point> corners)
{
    out.clear();
    for (const Point& p : corners)
        out.push_back(p);
    out.push_back(*corners.begin());
    return out;
}

// A ring for the tests that need one (containment, inner circles), made on
// first use and refilled for every candidate.
class ScratchRing {
public:
    const LinearRing* with(const PointVector& points)
    {
        if (!m_ring)
            m_ring.reset(Geometries::GeometryFactory::createLinearRing());
        Repair::writeBack(m_ring.get(), points);
        return m_ring.get();
    }

private:
    Algorithm::OwnedGeometry<LinearRing> m_ring;
};

// Working storage of one pass, kept from iteration to iteration.
struct Buffers {
    std::vector<int> convexity;
    std::pair<PointVector, PointVector> shapes;
    PointVector crossing;
    ScratchRing scratch;
};

class ShapeFinder {
public:
    ShapeFinder(const PointVector& points, bool ring, const BendLimits& limits, bool concave, Buffers& buffers)
        : m_v(points), m_ring(ring), m_n(static_cast<int>(points.size())), m_limits(limits),
          m_want(concave ? -1 : 1), m_convexity(buffers.convexity), m_buffers(buffers.shapes),
          m_crossing(buffers.crossing), m_scratch(buffers.scratch)
    {
        // Every vertex is looked at several times: once for all.
        const Repair::VertexConvexity convexity(points, ring);
        m_convexity.resize(points.size());
        for (int i = 0; i < m_n; ++i)
            m_convexity[i] = convexity(i);
    }

    // Two neighbouring vertices i - 1 and i that jut out (or in) together.
    Shape findU()
    {
        Shape best;
        if (m_n < 4)
            return best;
        for (int i = m_n - 1; i >= 1; --i) {
            if (m_convexity[i] != m_want || m_convexity[i - 1] != m_want)
                continue;
            int next = i + 1;
            int prev = i - 2;
            if (m_ring) {
                if (next == m_n)
                    next = 1;
                if (prev < 0)
                    prev = m_n - 2;
            }
            if (next >= m_n || prev < 0)
                continue;
            if (G::LinesAngle(m_v[i], m_v[next], m_v[i - 1]) > m_limits.angle
                || G::LinesAngle(m_v[i - 1], m_v[prev], m_v[i]) > m_limits.angle)
                continue;
            // A protrusion must stand on the outline: one outer neighbour
            // bends the other way.
            if (m_want == 1 && !(m_convexity[prev] < 0 || m_convexity[next] < 0))
                continue;
            Shape found;
            found.a = prev;
            found.b = next;
            PointVector& shape = m_buffers.first;
            Point q;
            const double t1 = G::PointPrj2Line(m_v[prev], m_v[next], m_v[i], q);
            if (t1 >= kUFootLow && t1 <= kUFootHigh) {
                closedList(shape, {m_v[prev], m_v[i - 1], m_v[i], q});
                found.hasPoint = true;
                found.point = q;
            } else {
                const double t2 = G::PointPrj2Line(m_v[next], m_v[prev], m_v[i - 1], q);
                if (t2 >= kUFootLow && t2 <= kUFootHigh) {
                    closedList(shape, {q, m_v[i - 1], m_v[i], m_v[next]});
                    found.hasPoint = true;
                    found.point = q;
                } else {
                    closedList(shape, {m_v[prev], m_v[i - 1], m_v[i], m_v[next]});
                }
            }
            found.area = G::PointVecAera(shape);
            if (found.area >= m_limits.area)
                continue;
            // Only narrow shapes qualify.
            if (m_limits.narrow > 0 && m_limits.narrow >= G::LinearRingNarrow(shape))
                continue;
            if (m_limits.width > 0) {
                double radius = 0;
                G::LinearRingMaxInnerCircle(m_scratch.with(shape), radius, kInnerCircleLevels);
                if (2 * radius >= m_limits.width)
                    continue;
            }
            // Equal areas keep the earlier find, nearer the end of the list.
            if (found.area < best.area)
                best = found;
        }
        return best;
    }

    // One vertex (the apex, i - 1) that juts out (or in) between i and prev.
    Shape findV()
    {
        Shape best;
        if (m_n < 4)
            return best;
        for (int i = m_n - 1; i >= 1; --i) {
            const int apex = i - 1;
            int prev = i - 2;
            int next2 = i + 1;
            if (m_ring) {
                if (prev < 0)
                    prev = m_n - 2;
                if (next2 >= m_n)
                    next2 = 1;
            }
            if (prev < 0)
                continue;
            const int c = m_convexity[apex];
            if (c != m_want || m_convexity[prev] == c || m_convexity[i] == c)
                continue;
            const double apexAngle = G::LinesAngle(m_v[apex], m_v[i], m_v[prev]);
            if (apexAngle > m_limits.angle)
                continue;
            int pp = prev - 1;
            if (m_ring && pp < 0)
                pp = m_n - 2;
            // An apex next to an end of an open line has no outer neighbour;
            // a V there has positive area and would end the pass anyway.
            if (next2 >= m_n || pp < 0)
                continue;
            Shape found;
            found.a = prev;
            found.b = i;
            found.area = G::PointVecAera(vShape(apex, i, prev, next2, pp, apexAngle, found));
            if (found.area >= m_limits.area || found.area == 0)
                continue;
            if (found.area < best.area)
                best = found;
        }
        return best;
    }

private:
    const PointVector& vShape(int apex, int i, int prev, int next2, int pp, double apexAngle, Shape& found)
    {
        PointVector& shape = m_buffers.first;
        const Point& vi = m_v[i];
        const Point& va = m_v[apex];
        const Point& vp = m_v[prev];
        // The neighbouring edges carried on past the V's legs.
        const Point e1 = G::PointExtend(m_v[next2], vi, kRayLength);
        const Point e2 = G::PointExtend(m_v[pp], vp, kRayLength);
        PointVector& crossing = m_crossing;
        if (G::GetIntersectPoint(vi, e1, vp, e2, crossing) && !crossing.empty()) {
            const Point x = crossing[0];
            if (std::fabs(apexAngle - ConstValue::PI * 0.5) < kRightApexTolerance
                || m_scratch.with(closedList(shape, {vi, va, vp}))->containPoint(x)) {
                found.hasPoint = true;
                found.point = x;
                return closedList(shape, {vi, va, vp, x});
            }
            return closedList(shape, {vi, va, vp});
        }
        if (G::GetIntersectPoint(vi, e1, va, vp, crossing) && !crossing.empty()) {
            found.hasPoint = true;
            found.point = crossing[0];
            return closedList(shape, {vi, va, crossing[0]});
        }
        if (G::GetIntersectPoint(vp, e2, va, vi, crossing) && !crossing.empty()) {
            found.hasPoint = true;
            found.point = crossing[0];
            return closedList(shape, {crossing[0], va, vp});
        }
        Point q1, q2;
        const double t1 = G::PointPrj2Line(vp, vi, va, q1);
        const double t2 = G::PointPrj2Line(vi, vp, va, q2);
        const bool useA = t1 > kVFootLow && t1 < kVFootHigh;
        const bool useB = t2 > kVFootLow && t2 < kVFootHigh;
        if (!useA && !useB)
            return closedList(shape, {vi, va, vp});
        PointVector& other = m_buffers.second;
        closedList(shape, {vp, va, q1});
        closedList(other, {vi, va, q2});
        const bool takeA = useA && (!useB || !(G::PointVecAera(other) < G::PointVecAera(shape)));
        found.hasPoint = true;
        found.point = takeA ? q1 : q2;
        return takeA ? shape : other;
    }

    const PointVector& m_v;
    bool m_ring;
    int m_n;
    BendLimits m_limits;
    int m_want;
    std::vector<int>& m_convexity;
    std::pair<PointVector, PointVector>& m_buffers;
    PointVector& m_crossing;
    ScratchRing& m_scratch;
};

// Vertices 0..A, the new point, B..last; or, when the shape straddles a
// ring's closing vertex (B <= A), B..A, the new point, and the closing copy.
PointVector replaceBendPoints(const PointVector& v, const Shape& shape)
{
    PointVector out;
    out.reserve(v.size() + 1);
    const int n = static_cast<int>(v.size());
    if (shape.b > shape.a) {
        for (int k = 0; k <= shape.a; ++k)
            out.push_back(v[k]);
        if (shape.hasPoint)
            out.push_back(shape.point);
        for (int k = shape.b; k < n; ++k)
            out.push_back(v[k]);
    } else {
        for (int k = shape.b; k <= shape.a; ++k)
            out.push_back(v[k]);
        if (shape.hasPoint)
            out.push_back(shape.point);
        out.push_back(Point(out.front()));
    }
    return out;
}

} // namespace

namespace Repair {

void dealBends(const LineStringRepairClass& r, LineString* line, BendKind kind, bool isInnerRing, bool* cleaned)
{
    if (line == nullptr)
        return;
    const double near = r.nearPointDistanceLimit;
    const BendLimits limits = limitsFor(r, kind, isInnerRing);
    const bool ring = Repair::isRing(line);
    const double ringArea = ring ? static_cast<const LinearRing*>(line)->getAera() : 0;
    if (limits.area <= 0)
        return;
    Repair::ProgressGuard guard(line->getPointsCount());
    Buffers buffers;
    for (;;) {
        if (cleaned == nullptr || !*cleaned) {
            const bool changed =
                cleanLinePoints(line, near, r.smoothAngleLimit, r.smoothLengthLimit, r.smoothAreaLimit);
            if (cleaned != nullptr)
                *cleaned = !changed;
        }
        const PointVector& v = static_cast<const LineString*>(line)->getPoints();
        ShapeFinder finder(v, ring, limits, isSunken(kind), buffers);
        Shape shape = isUShape(kind) ? finder.findU() : finder.findV();
        if (shape.area > limits.area)
            return;
        // The share of the ring's area; on an open line (no area) any shape
        // of positive area ends the pass.
        if (ringArea > 0 ? shape.area / ringArea > limits.areaPercent : shape.area > 0)
            return;
        if (shape.a < 0 || shape.b < 0)
            return;
        if (shape.hasPoint) {
            const Point& a = v[shape.a];
            const Point& b = v[shape.b];
            // A point on A or B adds nothing; a negative limit means no
            // further near test.
            const bool onEnd = G::IsPointsEqual(shape.point, a) || G::IsPointsEqual(shape.point, b);
            const bool tooNear = near >= 0
                && (G::PtDist(shape.point, a, false) <= near * near || G::PtDist(shape.point, b, false) <= near * near);
            if (onEnd || tooNear)
                shape.hasPoint = false;
        }
        const PointVector after = replaceBendPoints(v, shape);
        // A moved apex that lands on itself would be found again at once.
        if (after.size() == v.size() && Repair::samePoints(v, after))
            return;
        const bool goOn = guard.goOn(v.size(), after.size());
        if (!writeBackKeepingShape(line, after))
            return;
        if (cleaned != nullptr)
            *cleaned = false;
        if (!goOn)
            return;
    }
}

} // namespace Repair

void LineStringRepairClass::DealUSunken(LineString*& line, bool isInnerRing) const
{
    Repair::dealBends(*this, line, BendKind::USunken, isInnerRing, nullptr);
}

void LineStringRepairClass::DealVSunken(LineString*& line, bool isInnerRing) const
{
    Repair::dealBends(*this, line, BendKind::VSunken, isInnerRing, nullptr);
}

void LineStringRepairClass::DealUConvax(LineString*& line, bool isInnerRing) const
{
    Repair::dealBends(*this, line, BendKind::UConvax, isInnerRing, nullptr);
}

void LineStringRepairClass::DealVConvax(LineString*& line, bool isInnerRing) const
{
    Repair::dealBends(*this, line, BendKind::VConvax, isInnerRing, nullptr);
}

} // namespace SpatialCalc
} // namespace Vel
