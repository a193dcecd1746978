// Curve fitting: styles 3 to 7 insert points between the vertices and move
// none of them. Every style leaves its output to the caller's finiteness
// test: a division by zero or a singular fit fails the style there.

#include "SmoothStyles.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/GeoVectorT.h>

#include <array>
#include <cmath>
#include <limits>

namespace Vel {
namespace RefineKernel {
namespace smooth {

using Algorithm::GeometryAlgorithm;
using Geometries::Point;

namespace {

constexpr double kCurveZero = 1e-9;
const double kPi = GeometryAlgorithm::GeoALG_PI;
// Style 4 bends a segment only where x grows by at least this much.
constexpr double kMinXStep = 1e-5;
// Style 7 evens out legs longer than this many times their neighbour.
constexpr double kLegRatio = 4;
// Style 7's axis fit ends below this change of angle...
constexpr double kAxisStep = 0.22;
// ... and gives up after this many steps (a NaN never ends it).
constexpr int kAxisStepLimit = 100;
// Style 7 leaves a segment straight when an end vertex is this near pi.
const double kStraightAngle = kPi * 5 / 180;

double angleAt(const XY& v, const XY& a, const XY& b)
{
    return GeometryAlgorithm::cacAngle(point(v), point(a), point(b), kCurveZero);
}

// The point before p0 extrapolated from the end points p0, p1, p2.
XY extrapolated(const XY& p0, const XY& p1, const XY& p2)
{
    return XY{2 * p0.x - p1.x + std::fabs(p0.x - 2 * p1.x + p2.x), 2 * p0.y - p1.y + std::fabs(p0.y - 2 * p1.y + p2.y)};
}

// The points with `before` neighbours ahead of P0 and `after` behind the
// last point: extrapolated for an open line, wrapped round for a closed one
// (P(n-2), P(n-3) ... ahead, P1, P2 ... behind).
Points extended(const Points& p, bool closed, int before, int after)
{
    const std::size_t n = p.size();
    Points ext;
    ext.reserve(n + static_cast<std::size_t>(before + after));
    if (closed) {
        for (int k = before; k >= 1; --k)
            ext.push_back(p[n - 1 - static_cast<std::size_t>(k)]);
        ext.insert(ext.end(), p.begin(), p.end());
        for (int k = 1; k <= after; ++k)
            ext.push_back(p[static_cast<std::size_t>(k)]);
        return ext;
    }
    Points head; // nearest P0 first
    if (before >= 1)
        head.push_back(extrapolated(p[0], p[1], p[2]));
    if (before >= 2)
        head.push_back(extrapolated(head[0], p[0], p[1]));
    ext.assign(head.rbegin(), head.rend());
    ext.insert(ext.end(), p.begin(), p.end());
    if (after >= 1)
        ext.push_back(extrapolated(p[n - 1], p[n - 2], p[n - 3]));
    if (after >= 2)
        ext.push_back(extrapolated(ext.back(), p[n - 1], p[n - 2]));
    return ext;
}

// ---- Style 3: circle tangents --------------------------------------------------

struct Circle {
    XY centre;
    double radius;
};

// One circle through each inner vertex, its centre on the inner bisector;
// the list ends at the first vertex with a zero-length leg or no centre.
std::vector<Circle> vertexCircles(const Points& v)
{
    std::vector<Circle> circles;
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
        const XY& a = v[i - 1];
        const XY& c = v[i];
        const XY& b = v[i + 1];
        const double angle = angleAt(c, a, b);
        if (kPi - angle == 0) {
            circles.push_back(Circle{c, 0});
            continue;
        }
        const double d1 = dist(a, c), d2 = dist(b, c);
        if (d1 == 0 || d2 == 0)
            break;
        const double d = d1 / d2 > 1 ? d2 : d1;
        const double r = std::sin(angle / 2) * d * 0.5 * angle;
        const XY f = lerp(a, b, d1 / (d1 + d2));
        const double d3 = dist(f, c);
        const XY end = r <= d3 ? f : lerp(c, f, 2 * r / d3);
        Geometries::GeoVectorT<Point> hits;
        GeometryAlgorithm::cacLineSegmentToCircle(point(c), r, point(c), point(end), hits, kCurveZero);
        if (hits.empty())
            break;
        XY centre = xy(hits[0]);
        if (hits.size() > 1) {
            Geometries::GeoVectorT<Point> onLeg;
            GeometryAlgorithm::cacLineSegmentToCircle(hits[0], r, point(a), point(c), onLeg, kCurveZero);
            if (onLeg.size() != 2)
                centre = xy(hits[1]);
        }
        circles.push_back(Circle{centre, r});
    }
    return circles;
}

struct Tangent {
    XY first, second;
    std::size_t after; // inserted after this vertex
};

// The common tangent y = k x + c of two circles nearest the two vertices.
bool chooseTangent(const Circle& c1, const Circle& c2, const XY& v1, const XY& v2, Tangent& out)
{
    const double x1 = c1.centre.x, y1 = c1.centre.y, x2 = c2.centre.x, y2 = c2.centre.y;
    const double r1 = c1.radius, r2 = c2.radius;
    const double outerA = (r1 - r2) * (r1 - r2) - (x1 - x2) * (x1 - x2);
    const double outerB = 2 * (r1 * r2 * (y1 + y2) - r2 * r2 * y1 - r1 * r1 * y2 + x2 * x2 * y1 + x1 * x1 * y2 -
                               x1 * x2 * (y1 + y2));
    const double outerC = (x2 * r1 - x1 * r2) * (x2 * r1 - x1 * r2) + (y2 * r1 - y1 * r2) * (y2 * r1 - y1 * r2) -
                          (x1 * y2 - x2 * y1) * (x1 * y2 - x2 * y1);
    const double innerA = (r1 + r2) * (r1 + r2) - (x1 - x2) * (x1 - x2);
    const double innerB = 2 * (x2 * x2 * y1 + x1 * x1 * y2 - r2 * r2 * y1 - r1 * r1 * y2 - r1 * r2 * (y1 + y2) -
                               x1 * x2 * (y1 + y2));
    const double innerC = (x1 * r2 + x2 * r1) * (x1 * r2 + x2 * r1) + (y1 * r2 + y2 * r1) * (y1 * r2 + y2 * r1) -
                          (x1 * y2 - x2 * y1) * (x1 * y2 - x2 * y1);
    const double outerDisc = outerB * outerB - 4 * outerA * outerC;
    const double innerDisc = innerB * innerB - 4 * innerA * innerC;
    if (!(outerDisc > 0) || !(innerDisc > 0))
        return false;
    std::array<double, 4> intercepts = {(-outerB + std::sqrt(outerDisc)) / (2 * outerA),
                                        (-outerB - std::sqrt(outerDisc)) / (2 * outerA),
                                        (-innerB + std::sqrt(innerDisc)) / (2 * innerA),
                                        (-innerB - std::sqrt(innerDisc)) / (2 * innerA)};
    double bestSum = std::numeric_limits<double>::infinity();
    bool found = false;
    for (std::size_t i = 0; i < intercepts.size(); ++i) {
        const double c = intercepts[i];
        const double k = i < 2 ? ((y2 - c) * r1 - (y1 - c) * r2) / (x2 * r1 - x1 * r2)
                               : ((y1 - c) * r2 + (y2 - c) * r1) / (x1 * r2 + x2 * r1);
        const Point l1(0, c), l2(1, k + c);
        const double sum = GeometryAlgorithm::cacPtDistToLine(l1, l2, point(v1), true, true, kCurveZero) +
                           GeometryAlgorithm::cacPtDistToLine(l1, l2, point(v2), true, true, kCurveZero);
        if (sum < bestSum) {
            Point t1, t2;
            GeometryAlgorithm::cacPrjPoint2Line(l1, l2, point(c1.centre), t1, kCurveZero);
            GeometryAlgorithm::cacPrjPoint2Line(l1, l2, point(c2.centre), t2, kCurveZero);
            bestSum = sum;
            out.first = xy(t1);
            out.second = xy(t2);
            found = true;
        }
    }
    return found;
}

// ---- Styles 4 and 5: cubics of y over x ------------------------------------------

struct Cubic {
    double c0, c1, c2, c3;
    bool straight; // the segment stays as it is
};

// The chord slopes of a window, then the slope at its centre.
double fivePointSlope(const XY* w)
{
    double m[4];
    for (int k = 0; k < 4; ++k)
        m[k] = (w[k + 1].y - w[k].y) / (w[k + 1].x - w[k].x);
    if (m[0] == m[1] && m[2] == m[3])
        return (m[1] + m[2]) / 2;
    const double d1 = std::fabs(m[1] - m[0]), d2 = std::fabs(m[3] - m[2]);
    return (d1 * m[2] + d2 * m[1]) / (d1 + d2);
}

double threePointSlope(const XY* w)
{
    const double left = (w[1].y - w[0].y) / (w[1].x - w[0].x);
    const double right = (w[2].y - w[1].y) / (w[2].x - w[1].x);
    return std::tan((std::atan(left) + std::atan(right)) / 2);
}

Cubic cubicOf(const XY& p, const XY& q, double tp, double tq)
{
    const double h = q.x - p.x;
    const double m = (q.y - p.y) / h;
    return Cubic{p.y, tp, (3 * m - 2 * tp - tq) / h, (tp + tq - 2 * m) / (h * h), false};
}

bool windowStepsTooSmall(const XY* w, int first, int last)
{
    for (int k = first; k < last; ++k)
        if (w[k + 1].x - w[k].x < kMinXStep)
            return true;
    return false;
}

// The cubic of each segment evaluated at rate equal x steps.
bool evaluateCubics(const Points& p, const std::vector<Cubic>& cubics, double rate, Points& out)
{
    if (p.empty() || cubics.size() + 1 != p.size())
        return false;
    const std::size_t inserts = insertsPerSegment(rate);
    if (inserts > kVertexCap || p.size() + inserts * cubics.size() > kVertexCap)
        return false;
    out.clear();
    out.reserve(p.size() + inserts * cubics.size());
    out.push_back(p[0]);
    for (std::size_t i = 0; i < cubics.size(); ++i) {
        const Cubic& c = cubics[i];
        if (!c.straight) {
            for (std::size_t j = 1; j <= inserts; ++j) {
                const double x = p[i].x + static_cast<double>(j) * (p[i + 1].x - p[i].x) / rate;
                const double t = x - p[i].x;
                out.push_back(XY{x, c.c0 + c.c1 * t + c.c2 * t * t + c.c3 * t * t * t});
            }
        }
        out.push_back(p[i + 1]);
    }
    return true;
}

// ---- Style 6: parabolas over the chord length ------------------------------------

struct ChordPoint { // PointInformation
    double x, y, s;
};

struct Parabola {
    double x0, x1, x2, y0, y1, y2;
    XY at(double s) const { return XY{x0 + x1 * s + x2 * s * s, y0 + y1 * s + y2 * s * s}; }
};

// Gauss-Jordan elimination with the largest pivot of each column (the first
// on ties); a pivot of exactly 0 fails.
bool gaussJordanInverse3(const double (&m)[3][3], double (&inv)[3][3])
{
    double a[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            a[r][c] = m[r][c];
            inv[r][c] = r == c ? 1 : 0;
        }
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        if (a[pivot][col] == 0)
            return false;
        for (int c = 0; c < 3; ++c) {
            std::swap(a[col][c], a[pivot][c]);
            std::swap(inv[col][c], inv[pivot][c]);
        }
        const double d = a[col][col];
        for (int c = 0; c < 3; ++c) {
            a[col][c] /= d;
            inv[col][c] /= d;
        }
        for (int r = 0; r < 3; ++r) {
            if (r == col)
                continue;
            const double f = a[r][col];
            for (int c = 0; c < 3; ++c) {
                a[r][c] -= f * a[col][c];
                inv[r][c] -= f * inv[col][c];
            }
        }
    }
    return true;
}

bool parabolaThrough(const ChordPoint* r, Parabola& out)
{
    const double m[3][3] = {{1, r[0].s, r[0].s * r[0].s}, {1, r[1].s, r[1].s * r[1].s}, {1, r[2].s, r[2].s * r[2].s}};
    double inv[3][3];
    if (!gaussJordanInverse3(m, inv))
        return false;
    double xs[3], ys[3];
    for (int k = 0; k < 3; ++k) {
        xs[k] = inv[k][0] * r[0].x + inv[k][1] * r[1].x + inv[k][2] * r[2].x;
        ys[k] = inv[k][0] * r[0].y + inv[k][1] * r[1].y + inv[k][2] * r[2].y;
    }
    out = Parabola{xs[0], xs[1], xs[2], ys[0], ys[1], ys[2]};
    return true;
}

// ---- Style 7: skew-axis parabolas ------------------------------------------------

struct SkewParabola {
    double p, theta;
    double axisOf(const XY& origin, const XY& q) const
    {
        return (q.x - origin.x) * std::cos(theta) + (q.y - origin.y) * std::sin(theta);
    }
    double crossOf(const XY& origin, const XY& q) const
    {
        return (q.y - origin.y) * std::cos(theta) - (q.x - origin.x) * std::sin(theta);
    }
    XY at(const XY& origin, double w) const
    {
        const double v = p * w * w;
        return XY{origin.x + v * std::cos(theta) - w * std::sin(theta), origin.y + v * std::sin(theta) + w * std::cos(theta)};
    }
};

// The parabola v = p w^2 with its vertex at b through a and c, its axis
// turned until a step changes it by less than kAxisStep.
bool skewParabola(const XY& a, const XY& b, const XY& c, SkewParabola& out)
{
    const double d1 = dist(a, b), d2 = dist(c, b);
    const XY m{(d2 * a.x + d1 * c.x) / (d1 + d2), (d2 * a.y + d1 * c.y) / (d1 + d2)};
    SkewParabola f{0, std::atan((m.y - b.y) / (m.x - b.x))};
    for (int step = 0;; ++step) {
        if (step == kAxisStepLimit || !std::isfinite(f.theta))
            return false;
        const double vA = f.axisOf(b, a), wA = f.crossOf(b, a);
        const double vC = f.axisOf(b, c), wC = f.crossOf(b, c);
        const double q = (vC / (wC * wC) + vA / (wA * wA)) / 2;
        const double dTheta =
            ((q * wC * wC - vC) / (2 * q * vC * wC + wC) + (q * wA * wA - vA) / (2 * q * vA * wA + wA)) / 2;
        f.theta += dTheta;
        if (std::fabs(dTheta) < kAxisStep)
            break;
    }
    const double wA = f.crossOf(b, a);
    f.p = f.axisOf(b, a) / (wA * wA);
    out = f;
    return std::isfinite(f.p) && std::isfinite(f.theta);
}

// The points between q and r blended from the parabola at q (through p, q,
// r) and the one at r (through q, r, s).
bool blendedPoints(const XY& p, const XY& q, const XY& r, const XY& s, double rate, std::size_t inserts, Points& out)
{
    SkewParabola first, second;
    if (!skewParabola(p, q, r, first) || !skewParabola(q, r, s, second))
        return false;
    const double step = dist(q, r) / rate;
    const double towards = first.crossOf(q, r) < 0 ? -1 : 1;
    double w1 = 0;
    double w2 = second.crossOf(r, q);
    for (std::size_t j = 1; j <= inserts; ++j) {
        w1 += towards * step / std::sqrt(4 * first.p * first.p * w1 * w1 + 1);
        const XY g1 = first.at(q, w1);
        const double a = dist(g1, q);
        const double move = step / std::sqrt(4 * second.p * second.p * w2 * w2 + 1);
        w2 += w2 < 0 ? move : -move;
        const XY g2 = second.at(r, w2);
        const double b = dist(g2, r);
        out.push_back(XY{(b * g1.x + a * g2.x) / (a + b), (b * g1.y + a * g2.y) / (a + b)});
    }
    return true;
}

// A point put into the longer leg of each inner vertex whose legs differ by
// more than kLegRatio, at the shorter leg's length from the vertex. The
// vertices are taken from the last inner one back to the first, each seeing
// the point a later vertex put before itself as its next neighbour; the
// list is built once, in order, from what each vertex adds.
Points evenedLegs(const Points& in)
{
    const std::size_t n = in.size();
    if (n < 3)
        return in;
    enum Added { Nothing, After, Before };
    std::vector<Added> added(n, Nothing);
    Points extra(n);
    XY next = in[n - 1];
    for (std::size_t i = n - 2; i >= 1; --i) {
        const XY& v = in[i];
        const double d1 = dist(v, next), d2 = dist(v, in[i - 1]);
        if (d1 / d2 > kLegRatio) {
            added[i] = After;
            extra[i] = lerp(v, next, d2 / d1);
            next = v;
        } else if (d2 / d1 > kLegRatio) {
            added[i] = Before;
            extra[i] = lerp(v, in[i - 1], d1 / d2);
            next = extra[i];
        } else {
            next = v;
        }
    }
    Points p;
    p.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        if (added[i] == Before)
            p.push_back(extra[i]);
        p.push_back(in[i]);
        if (added[i] == After)
            p.push_back(extra[i]);
    }
    return p;
}

} // namespace

std::size_t insertsPerSegment(double rate)
{
    if (!(rate > 1))
        return 0;
    if (!(rate < static_cast<double>(kVertexCap)))
        return kVertexCap + 1;
    return static_cast<std::size_t>(std::ceil(rate)) - 1;
}

bool circleTangent(const Points& in, Points& out)
{
    const std::vector<Circle> circles = vertexCircles(in);
    std::vector<Tangent> tangents;
    for (std::size_t j = 0; j + 1 < circles.size(); ++j) {
        const Circle& c1 = circles[j];
        const Circle& c2 = circles[j + 1];
        if (c1.radius == 0 || c2.radius == 0 || dist(c1.centre, c2.centre) <= c1.radius + c2.radius)
            continue;
        Tangent t{XY{0, 0}, XY{0, 0}, j + 1};
        if (chooseTangent(c1, c2, in[j + 1], in[j + 2], t))
            tangents.push_back(t);
    }
    out.clear();
    out.reserve(in.size() + 2 * tangents.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        out.push_back(in[i]);
        if (next < tangents.size() && tangents[next].after == i) {
            out.push_back(tangents[next].first);
            out.push_back(tangents[next].second);
            ++next;
        }
    }
    return true;
}

bool fivePoint(const Points& in, bool closed, double rate, Points& out)
{
    const std::size_t n = in.size();
    if (n < (closed ? 6u : 5u))
        return false;
    const Points ext = extended(in, closed, 2, 2);
    std::vector<double> slopes(n);
    for (std::size_t i = 0; i < n; ++i)
        slopes[i] = fivePointSlope(&ext[i]);
    std::vector<Cubic> cubics;
    cubics.reserve(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const XY* w = &ext[i];
        const XY* next = &ext[i + 1];
        if (in[i + 1].x - in[i].x < kMinXStep || windowStepsTooSmall(w, 0, 4) || windowStepsTooSmall(next, 3, 4))
            cubics.push_back(Cubic{1, 1, 1, 1, true});
        else
            cubics.push_back(cubicOf(in[i], in[i + 1], slopes[i], slopes[i + 1]));
    }
    return evaluateCubics(in, cubics, rate, out);
}

bool threePoint(const Points& in, bool closed, double rate, Points& out)
{
    const std::size_t n = in.size();
    if (n < (closed ? 4u : 3u))
        return false;
    const Points ext = extended(in, closed, 1, 1);
    std::vector<Cubic> cubics;
    cubics.reserve(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // A vertical step has no cubic over x: the style fails as a whole.
        if (in[i + 1].x - in[i].x == 0)
            return false;
        cubics.push_back(cubicOf(in[i], in[i + 1], threePointSlope(&ext[i]), threePointSlope(&ext[i + 1])));
    }
    return evaluateCubics(in, cubics, rate, out);
}

bool positiveAxialParabola(const Points& in, bool closed, double rate, Points& out)
{
    const std::size_t n = in.size();
    if (n < 4 || (closed && n < 5))
        return false;
    const Points ext = extended(in, closed, 1, 1);
    std::vector<ChordPoint> records;
    records.reserve(ext.size());
    for (std::size_t i = 0; i < ext.size(); ++i)
        records.push_back(ChordPoint{ext[i].x, ext[i].y, i == 0 ? 0 : records.back().s + dist(ext[i - 1], ext[i])});
    const std::size_t inserts = insertsPerSegment(rate);
    if (inserts > kVertexCap || n + inserts * (n - 1) > kVertexCap)
        return false;
    out.clear();
    out.reserve(n + inserts * (n - 1));
    out.push_back(in[0]);
    for (std::size_t i = 0; i + 3 < records.size(); ++i) {
        Parabola first, second;
        // Two equal neighbouring points make the fit singular: the style fails.
        if (!parabolaThrough(&records[i], first) || !parabolaThrough(&records[i + 1], second))
            return false;
        const double s1 = records[i + 1].s, s2 = records[i + 2].s;
        for (std::size_t j = inserts; j >= 1; --j) {
            const double s = s2 - static_cast<double>(j) * (s2 - s1) / rate;
            const double u = (s - s1) / (s2 - s1);
            const double w1 = (1 + 2 * u) * (1 - u) * (1 - u), w2 = u * u * (3 - 2 * u);
            const XY a = first.at(s), b = second.at(s);
            out.push_back(XY{w1 * a.x + w2 * b.x, w1 * a.y + w2 * b.y});
        }
        out.push_back(in[i + 1]);
    }
    return true;
}

bool skewAxialParabola(const Points& in, bool closed, double rate, Points& out)
{
    if (closed && in.size() < 5)
        return false;
    const Points p = evenedLegs(in);
    const std::size_t n = p.size();
    if (n < 4)
        return false;
    const Points ext = closed ? extended(p, true, 1, 1) : p;
    const std::size_t windows = closed ? n - 1 : n - 3;
    const std::size_t inserts = insertsPerSegment(rate);
    if (inserts > kVertexCap || n + inserts * windows > kVertexCap)
        return false;
    out.clear();
    out.reserve(n + inserts * windows);
    if (!closed)
        out.push_back(ext[0]);
    for (std::size_t i = 0; i < windows; ++i) {
        const XY& a = ext[i];
        const XY& q = ext[i + 1];
        const XY& r = ext[i + 2];
        const XY& s = ext[i + 3];
        out.push_back(q);
        if (std::fabs(kPi - angleAt(q, a, r)) > kStraightAngle && std::fabs(kPi - angleAt(r, q, s)) > kStraightAngle &&
            !blendedPoints(a, q, r, s, rate, inserts, out))
            return false;
    }
    out.push_back(ext[windows + 1]);
    if (!closed)
        out.push_back(ext[windows + 2]);
    return true;
}

} // namespace smooth
} // namespace RefineKernel
} // namespace Vel
