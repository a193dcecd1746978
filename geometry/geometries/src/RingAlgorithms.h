#ifndef VEL_GEOMETRIES_SRC_RINGALGORITHMS_H
#define VEL_GEOMETRIES_SRC_RINGALGORITHMS_H

// Ring measures and point-in-ring tests shared by LinearRing and LinearRingZ
// (and the polygon convexity test). Only x and y take part; z never does.
// The lists are expected closed (the last vertex repeats the first).

#include <cfloat>
#include <cstdint>
#include <vector>

#include <Mathematics/MathT.h>
#include <Mathematics/Matrix2T.h>

#include <Geometries/Envelope.h>
#include <Geometries/Point.h>
#include <Geometries/Vector.h>

#include "VertexList.h"

namespace Vel {
namespace Geometries {
namespace detail {

template <class P>
bool sameXY(const P& a, const P& b)
{
    return a.getX() == b.getX() && a.getY() == b.getY();
}

template <class P>
Vector difference(const P& a, const P& b)
{
    return Vector(a.getX() - b.getX(), a.getY() - b.getY());
}

// Shoelace sum in index order, closing pair included; 0 below four vertices.
// The vertices are taken relative to the first one: on projected
// coordinates of some 1e6 m the products of absolute coordinates lose about
// 1e-4 m² to rounding, the products of the (exact) differences do not.
template <class PointVector>
double signedArea(const PointVector& v)
{
    const std::uint64_t n = v.size();
    if (n < 4)
        return 0.0;
    const double x0 = v[0].getX();
    const double y0 = v[0].getY();
    double sum = 0.0;
    // Each vertex with the next, then the last with the first: the closing
    // pair is added last, outside the loop, so no index wraps round.
    for (std::uint64_t i = 0; i + 1 < n; ++i) {
        const auto& a = v[i];
        const auto& b = v[i + 1];
        sum += (a.getX() - x0) * (b.getY() - y0) - (a.getY() - y0) * (b.getX() - x0);
    }
    const auto& last = v[n - 1];
    sum += (last.getX() - x0) * (v[0].getY() - y0) - (last.getY() - y0) * (v[0].getX() - x0);
    return 0.5 * sum;
}

// The highest vertex (rightmost among the highest, first among exact
// duplicates) and its nearest distinct neighbours on both sides.
template <class PointVector>
bool delegateTriPoints(const PointVector& v, int& top, int& previous, int& next)
{
    const std::uint64_t n = v.size();
    if (n < 4)
        return false;
    const int m = static_cast<int>(n - 1);
    int t = 0;
    for (int i = 1; i <= m; ++i) {
        if (v[i].getY() > v[t].getY() || (v[i].getY() == v[t].getY() && v[i].getX() > v[t].getX()))
            t = i;
    }
    // Each walk visits every index at most once, so it ends even when all
    // vertices coincide.
    int p = t;
    for (int steps = 0; steps <= m; ++steps) {
        p = p - 1 < 0 ? m : p - 1;
        if (p == t || !sameXY(v[p], v[t]))
            break;
    }
    int q = t;
    for (int steps = 0; steps <= m; ++steps) {
        q = (q + 1) % m;
        if (q == t || !sameXY(v[q], v[t]))
            break;
    }
    top = t;
    previous = p;
    next = q;
    return true;
}

// Turn direction of the corner a, b, c from the exact sign of the 2x2
// determinant; collinear corners (a spike at the top vertex) give a.x > c.x.
template <class P>
bool cornerIsCounterclockwise(const P& a, const P& b, const P& c)
{
    if (sameXY(a, b) || sameXY(c, b) || sameXY(a, c))
        return false;
    Vel::Mathematics::Matrix2T<double> rows;
    rows.m00 = b.getX() - a.getX();
    rows.m01 = b.getY() - a.getY();
    rows.m10 = c.getX() - b.getX();
    rows.m11 = c.getY() - b.getY();
    const int sign = static_cast<int>(rows.signOfDeterminant());
    if (sign > 0)
        return true;
    if (sign < 0)
        return false;
    return a.getX() > c.getX();
}

template <class PointVector>
bool listIsCounterclockwise(const PointVector& v)
{
    int top = 0, previous = 0, next = 0;
    if (!delegateTriPoints(v, top, previous, next))
        return false;
    return cornerIsCounterclockwise(v[previous], v[top], v[next]);
}

// Five vertices whose turns at v[1] and v[3] are right angles within the
// tolerance; the turns at v[0] and v[2] are not measured.
template <class PointVector>
bool closeToRectangle(const PointVector& v, double toleranceDegrees)
{
    using Vel::Mathematics::MathT;
    if (v.size() != 5)
        return false;
    const double tolerance = MathT<double>::Degree2Radian(toleranceDegrees);
    const double right = MathT<double>::Degree2Radian(90.0);
    const double angleOne = Vector::Angle(difference(v[1], v[0]), difference(v[2], v[1]));
    const double angleTwo = Vector::Angle(difference(v[3], v[2]), difference(v[0], v[3]));
    if (MathT<double>::Abs(right - angleOne) > tolerance)
        return false;
    if (MathT<double>::Abs(right - angleTwo) > tolerance)
        return false;
    return true;
}

template <class PointVector, class P>
bool hasVertex(const PointVector& v, const P& p)
{
    for (const auto& q : v) {
        if (sameXY(q, p))
            return true;
    }
    return false;
}

// Crossings of the ray leaving p towards decreasing x. Edges count when one
// end lies strictly below p and the other at or above; horizontal edges
// never count.
template <class PointVector, class P>
bool crossingRuleInside(const PointVector& v, const P& p)
{
    const std::uint64_t n = v.size();
    bool inside = false;
    std::uint64_t j = n - 1;
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto& vi = v[i];
        const auto& vj = v[j];
        if ((vi.getY() < p.getY() && p.getY() <= vj.getY()) || (vj.getY() < p.getY() && p.getY() <= vi.getY())) {
            const double xc = (p.getY() - vi.getY()) / (vj.getY() - vi.getY()) * (vj.getX() - vi.getX()) + vi.getX();
            if (p.getX() > xc)
                inside = !inside;
        }
        j = i;
    }
    return inside;
}

// Within the vertices' envelope (borders included), and on a vertex or
// inside by the crossing rule with three vertices or more. The envelope,
// the vertex match and the crossings are all taken in one pass over the
// vertices (the answer is that of testing them one after the other).
template <class PointVector, class P>
bool ringContainsPoint(const PointVector& v, const P& p)
{
    const std::uint64_t n = v.size();
    const double x = p.getX();
    const double y = p.getY();
    Corners corners;
    bool vertex = false;
    bool inside = false;
    std::uint64_t j = n - 1;
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto& vi = v[i];
        const auto& vj = v[j];
        const double xi = vi.getX(), yi = vi.getY();
        corners.include(xi, yi);
        vertex = vertex || (xi == x && yi == y);
        if ((yi < y && y <= vj.getY()) || (vj.getY() < y && y <= yi)) {
            const double xc = (y - yi) / (vj.getY() - yi) * (vj.getX() - xi) + xi;
            if (x > xc)
                inside = !inside;
        }
        j = i;
    }
    if (!corners.contain(x, y))
        return false;
    if (vertex)
        return true;
    if (n < 3)
        return false;
    return inside;
}

// Inside, off every vertex, and not seen from any edge (closing pair
// excluded) at an angle within angleTolerance of pi.
template <class PointVector, class P>
bool ringContainsPointOnlyIn(const PointVector& v, const P& p, double angleTolerance)
{
    using Vel::Mathematics::MathT;
    if (!envelopeOfVertices(v).contain(p.getX(), p.getY()))
        return false;
    if (hasVertex(v, p))
        return false;
    const std::uint64_t n = v.size();
    if (n < 3)
        return false;
    if (!crossingRuleInside(v, p))
        return false;
    for (std::uint64_t i = 1; i < n; ++i) {
        const auto& a = v[i - 1];
        const auto& b = v[i];
        if (sameXY(a, b))
            continue;
        Envelope edge;
        edge.expandToInclude(Point(a.getX(), a.getY()));
        edge.expandToInclude(Point(b.getX(), b.getY()));
        if (!edge.contain(p.getX(), p.getY()))
            continue;
        const double angle = Vector::Angle(difference(a, p), difference(b, p));
        if (MathT<double>::Abs(angle - MathT<double>::PI) < angleTolerance)
            return false;
    }
    return true;
}

// Convexity of a ring's vertex list: no clockwise corner once the list runs
// counter-clockwise. Consecutive repeats count as one vertex and the closing
// repetition is not a corner of its own; collinear corners and spikes pass.
template <class PointVector>
bool ringIsConvex(const PointVector& points, bool counterclockwise)
{
    using P = typename PointVector::value_type;
    if (points.size() <= 4)
        return true;
    std::vector<Vector> corners;
    corners.reserve(points.size());
    const P* last = nullptr;
    for (const P& p : points) {
        if (last && sameXY(*last, p))
            continue;
        corners.push_back(Vector(p.getX(), p.getY()));
        last = &p;
    }
    while (corners.size() > 1 && corners.back().getX() == corners.front().getX()
        && corners.back().getY() == corners.front().getY())
        corners.pop_back();
    if (!counterclockwise) {
        std::vector<Vector> reversed(corners.rbegin(), corners.rend());
        corners.swap(reversed);
    }
    const std::size_t k = corners.size();
    for (std::size_t i = 0; i < k; ++i) {
        const Vector& p0 = corners[(i + k - 1) % k];
        const Vector& p1 = corners[i];
        const Vector& p2 = corners[(i + 1) % k];
        const double ex = p0.getX() - p2.getX();
        const double ey = p0.getY() - p2.getY();
        const double fx = p0.getX() - p1.getX();
        const double fy = p0.getY() - p1.getY();
        if (ey * fx - ex * fy < 0.0)
            return false;
    }
    return true;
}

} // namespace detail
} // namespace Geometries
} // namespace Vel

#endif
