#include <CartoOps/building/RectPolygonSimplify.h>

#include "LineRoutines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;
using namespace RectLine;

namespace {

constexpr double kUHalfPi = M_PI / 2.0;

// Corner classes of a U window.
enum : unsigned char { kUBothRight = 1, kUFirstRight = 2, kUSecondRight = 4, kUOther = 8 };

// Four consecutive vertices P0..P3 with the indices of P0 and P3 (before
// and after) and of P1 and P2.
struct UWindow {
    Point p0{1e60, 1e60}, p1{1e60, 1e60}, p2{1e60, 1e60}, p3{1e60, 1e60};
    int before = -1, after = -1, i1 = -1, i2 = -1;
    double a1 = 0.0, a2 = 0.0;
    double d01 = 0.0, d12 = 0.0, d23 = 0.0;
    double s = 0.0, rr = 0.0;
    unsigned char cls = 0;
};

// What a window offers: its measure (negative for nothing), the point that
// takes the place of P1 and P2 (or goes between them for an inserted fill)
// and the range that the edit replaces.
struct UCandidate {
    double measure = -1.0;
    Point point{1e60, 1e60};
    int before = -1, after = -1;
    double ratio = -1.0;
    unsigned char cls = 0;
};

void uMeasureWindow(UWindow& w, const RectSimplifySettings& s)
{
    w.a1 = vertexAngle(w.p1, w.p0, w.p2);
    w.a2 = vertexAngle(w.p2, w.p1, w.p3);
    w.d01 = Point::Distance(w.p0, w.p1, true);
    w.d12 = Point::Distance(w.p1, w.p2, true);
    w.d23 = Point::Distance(w.p2, w.p3, true);
    w.s = std::min(w.d01, w.d23);
    const double longer = std::max(w.d01, w.d23);
    w.rr = longer > 0.0 ? w.s / longer : 0.0;
    const double dev1 = std::fabs(w.a1 - kUHalfPi);
    const double dev2 = std::fabs(w.a2 - kUHalfPi);
    const bool right1 = s.limitAngle > dev1, right2 = s.limitAngle > dev2;
    const bool off1 = dev1 > s.obtuseAngleLimit, off2 = dev2 > s.obtuseAngleLimit;
    if (right1 && right2)
        w.cls = kUBothRight;
    else if (right1 && off2)
        w.cls = kUFirstRight;
    else if (right2 && off1)
        w.cls = kUSecondRight;
    else
        w.cls = kUOther;
}

// The window of the vertices i0 to i3, measured.
void uWindowOf(const LineString* line, int i0, int i1, int i2, int i3, const RectSimplifySettings& s, UWindow& w)
{
    const Points& pts = line->getPoints();
    w.p0 = pts[i0];
    w.p1 = pts[i1];
    w.p2 = pts[i2];
    w.p3 = pts[i3];
    w.before = i0;
    w.after = i3;
    w.i1 = i1;
    w.i2 = i2;
    uMeasureWindow(w, s);
}

// The window of vertex i (cacUShapePointUnit): it wraps over a ring's
// repeated point; false when a vertex is missing on an open line.
bool uWindowAt(const LineString* line, bool closed, int i, const RectSimplifySettings& s, UWindow& w)
{
    const int i0 = prevVertexIndex(line, closed, i);
    const int i2 = nextVertexIndex(line, closed, i);
    const int i3 = i2 < 0 ? -1 : nextVertexIndex(line, closed, i2);
    if (i0 < 0 || i2 < 0 || i3 < 0)
        return false;
    uWindowOf(line, i0, i, i2, i3, s, w);
    return true;
}

// The U test: the middle edge does not meet P3P0 and both ends lie strictly
// on one side of P1 -> P2; the side code (1 left, 2 right), 0 for no U.
int uSide(const UWindow& w)
{
    Point crossing(1e60, 1e60);
    if (GeometryAlgorithm::cacIntersectPoint(w.p1, w.p2, w.p3, w.p0, crossing, GeometryAlgorithm::GeoALG_ZERO) != 0)
        return 0;
    const int side0 = GeometryAlgorithm::cacLeftRightOn(w.p1, w.p2, w.p0, GeometryAlgorithm::GeoALG_ZERO);
    const int side3 = GeometryAlgorithm::cacLeftRightOn(w.p1, w.p2, w.p3, GeometryAlgorithm::GeoALG_ZERO);
    return side0 == side3 && (side0 == 1 || side0 == 2) ? side0 : 0;
}

Point uAlong(const Point& from, const Point& to, double distance, double length)
{
    return length > 0.0 ? GeometryAlgorithm::cacPointOnLine(from, to, distance / length) : from;
}

Point uFoot(const Point& p, const Point& a, const Point& b)
{
    Point foot(1e60, 1e60);
    GeometryAlgorithm::cacPrjPoint2Line(a, b, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    return foot;
}

// The cut of a window by its class (cacUConcaveShapePoint): the
// replacement point, the ratio, and the measure of the removed piece.
UCandidate uCut(const UWindow& w, unsigned char cls, const RectSimplifySettings& s)
{
    UCandidate c;
    c.before = w.before;
    c.after = w.after;
    c.cls = cls;
    c.ratio = cls == kUBothRight ? (std::min(w.d12, w.s) > 0.0 ? std::max(w.d12, w.s) / std::min(w.d12, w.s) : 0.0)
                                 : (w.d12 > 0.0 ? w.s / w.d12 : 0.0);
    const double rate = s.limitLengthRate;
    const bool firstLonger = w.d01 > w.d23 && rate > w.d23 / w.d01;
    const bool secondCut = cls == kUBothRight ? (w.d23 > w.d01 && rate > w.d01 / w.d23)
                                               : (w.d01 <= w.d23 && w.d23 > 0.0 && rate > w.d01 / w.d23);
    const Point qOnFirst = uAlong(w.p1, w.p0, w.d23, w.d01);
    const Point qOnSecond = uAlong(w.p2, w.p3, w.d01, w.d23);
    if (firstLonger) {
        c.point = cls == kUFirstRight ? uFoot(w.p3, w.p0, w.p1) : qOnFirst;
        c.measure = cacPointsMeasure({c.point, w.p1, w.p2, w.p3, c.point}, s.dealStyle);
    } else if (secondCut) {
        c.point = cls == kUSecondRight ? uFoot(w.p0, w.p2, w.p3) : qOnSecond;
        c.measure = cacPointsMeasure({c.point, w.p0, w.p1, w.p2, c.point}, s.dealStyle);
    } else {
        c.point = noPoint();
        c.measure = cacPointsMeasure({w.p0, w.p1, w.p2, w.p3, w.p0}, s.dealStyle);
    }
    return c;
}

// The acceptance of a cut (cacUShapeArea).
double uAccept(double m, double ratio, bool closed, double ring, bool enlarge, unsigned char cls,
    const RectSimplifySettings& s)
{
    if (closed && (std::fabs(m - ring) < 0.1 || m > ring * s.limitAreaPercent))
        return -1.0;
    if (enlarge && (closed || cls == kUBothRight) && m > s.limitArea && ratio > s.lengthWidthRatio
        && m < s.limitArea * s.uConcaveAreaAmplifyRatio)
        return m;
    return m > s.limitArea ? -1.0 : m;
}

bool uCrossing(const UWindow& w, Point& x)
{
    return GeometryAlgorithm::cacPointOn2Line(w.p0, w.p1, w.p2, w.p3, x, GeometryAlgorithm::GeoALG_ZERO);
}

// The corner fill of a ring's window (cacUShapePointFill): the fill point
// and its measure; before and after move to P1 and P2 for an inserted fill.
UCandidate uFill(const UWindow& w, bool closed, double ring, const RectSimplifySettings& s)
{
    UCandidate c;
    if (!closed || w.cls == kUBothRight)
        return c;
    const bool obtuse1 = w.a1 > kUHalfPi, obtuse2 = w.a2 > kUHalfPi;
    double reference = 0.0;
    Point fill(1e60, 1e60);
    int before = w.before, after = w.after;
    const bool crossingClass = w.cls == kUFirstRight || w.cls == kUSecondRight;
    if (crossingClass || (w.cls == kUOther && obtuse1 && obtuse2)) {
        if (!uCrossing(w, fill))
            return c;
        if (vertexAngle(fill, w.p0, w.p3) < kUHalfPi - s.limitAngle)
            return c;
        reference = s.limitLengthRate > w.rr ? uCut(w, w.cls, s).measure
                                             : cacPointsMeasure({w.p0, w.p1, w.p2, w.p3, w.p0}, s.dealStyle);
    } else if (w.cls == kUOther
        && ((obtuse1 && w.a2 < kUHalfPi)
            || (w.a1 < kUHalfPi && obtuse2 && std::fabs(w.a1 + w.a2 - M_PI) < s.limitAngle))) {
        if (std::fabs(w.a1 - kUHalfPi) < 1e-5 || std::fabs(w.a2 - kUHalfPi) < 1e-5)
            return c;
        if (w.a1 < kUHalfPi) {
            fill = uFoot(w.p1, w.p2, w.p3);
            if (Point::Equal(fill, w.p2, s.redundancyVertexTolerance))
                return c;
        } else {
            fill = uFoot(w.p2, w.p0, w.p1);
            if (Point::Equal(fill, w.p1, s.redundancyVertexTolerance))
                return c;
        }
        before = w.i1;
        after = w.i2;
        reference = cacPointsMeasure({w.p0, w.p1, w.p2, w.p3, w.p0}, s.dealStyle);
    } else {
        return c;
    }
    const double m = cacPointsMeasure({fill, w.p1, w.p2, fill}, s.dealStyle);
    if (0.8 * m > reference || std::fabs(m - ring) < 0.1 || m > ring * s.limitAreaPercent || m > s.limitArea
        || m <= 0.0)
        return c;
    c.measure = m;
    c.point = fill;
    c.before = before;
    c.after = after;
    return c;
}

// A window's candidate (cacUShapePoint): a fill first; once a scan has a
// fill only fills count; otherwise the cut, with the legs of a chamfer's
// two obtuse corners extended to their crossing.
UCandidate uCandidate(const UWindow& w, bool closed, double ring, bool enlarge, bool& fillFound,
    const RectSimplifySettings& s)
{
    UCandidate fill = uFill(w, closed, ring, s);
    if (fill.measure > 0.0) {
        fillFound = true;
        return fill;
    }
    UCandidate none;
    if (fillFound)
        return none;
    if (w.cls == kUOther && w.a1 > kUHalfPi && w.a2 > kUHalfPi) {
        Point x(1e60, 1e60);
        const bool crossing = uCrossing(w, x);
        if (crossing && vertexAngle(x, w.p0, w.p3) < kUHalfPi - s.limitAngle) {
            UCandidate c;
            c.before = w.before;
            c.after = w.after;
            const double m = cacPointsMeasure({w.p0, w.p1, w.p2, w.p3, w.p0}, s.dealStyle);
            if ((closed && (std::fabs(m - ring) < 0.1 || m > ring * s.limitAreaPercent)) || m > s.limitArea)
                return none;
            c.measure = m;
            return c;
        }
        if (crossing && w.d12 > 0.0 && w.s / w.d12 > 1.0) {
            UCandidate c;
            c.before = w.before;
            c.after = w.after;
            c.point = x;
            const double m = cacPointsMeasure({x, w.p1, w.p2, x}, s.dealStyle);
            c.measure = uAccept(m, w.s / w.d12, closed, ring, enlarge, kUOther, s);
            return c;
        }
    }
    UCandidate cut = uCut(w, w.cls, s);
    cut.measure = uAccept(cut.measure, cut.ratio, closed, ring, enlarge, w.cls, s);
    return cut;
}

// The clean-up every U scan starts with; false when the pass ends.
bool uPrepare(LineString*& line, const RectSimplifySettings& s, bool& closed, double& ring)
{
    closed = isClosedLine(line);
    if (!cleanLine(line, s.redundancyVertexTolerance, s.sameLinePointAngle))
        return false;
    ring = ringMeasure(line, closed, s.dealStyle);
    return !(closed && line->getPointsCount() <= 5);
}

} // namespace

bool RectPolygonSimplify::dealUShape(LineString*& line, bool enlarge) const
{
    if (line == nullptr || m_settings.limitArea <= 0.0)
        return true;
    ScanBound bound("the U pass", line->getPointsCount());
    while (bound.next()) {
        const UScan scan = dealUShapeScan(line, enlarge);
        if (scan == UScan::Ended)
            break;
        dealVShape(line, m_settings.sameLinePointAngle, 0.0);
        if (line == nullptr || scan == UScan::Unchanged)
            break;
    }
    return true;
}

RectPolygonSimplify::UScan RectPolygonSimplify::dealUShapeScan(LineString*& line, bool enlarge) const
{
    const RectSimplifySettings& s = m_settings;
    bool closed = false;
    double ring = 0.0;
    if (!uPrepare(line, s, closed, ring))
        return UScan::Ended;
    const int n = static_cast<int>(line->getPointsCount());
    bool fillFound = false;
    UCandidate bestFill, bestCut;
    bestFill.measure = bestCut.measure = 1e20;
    for (int i = closed ? 0 : 1; i <= (closed ? n - 2 : n - 3); ++i) {
        UWindow w;
        if (!uWindowAt(line, closed, i, s, w) || uSide(w) == 0)
            continue;
        const UCandidate c = uCandidate(w, closed, ring, enlarge, fillFound, s);
        if (c.measure < 0.0)
            continue;
        UCandidate& best = fillFound ? bestFill : bestCut;
        if (c.measure < best.measure)
            best = c;
    }
    const UCandidate* chosen = bestFill.measure < 1e20 ? &bestFill : (bestCut.measure < 1e20 ? &bestCut : nullptr);
    if (chosen == nullptr)
        return UScan::Unchanged;
    replaceVertexRange(chosen->before, chosen->after, chosen->point, line);
    return UScan::Changed;
}

bool RectPolygonSimplify::dealConcaveUShape(LineString*& line) const
{
    const RectSimplifySettings& s = m_settings;
    if (line == nullptr || !isClosedLine(line))
        return false;
    const bool ccw = Geometries::LinearRing::isCounterclockwise(line->getPoints());
    // A notch opens towards the outside: right of P1 -> P2 on a
    // counter-clockwise ring, left on a clockwise one.
    const int outward = ccw ? 2 : 1;
    ScanBound bound("the concave U pass", line->getPointsCount());
    bool changed = true;
    while (s.uConcaveArea > 0.0 && changed && bound.next()) {
        changed = false;
        bool closed = false;
        double ring = 0.0;
        if (!uPrepare(line, s, closed, ring))
            break;
        const int n = static_cast<int>(line->getPointsCount());
        UCandidate best;
        best.measure = 1e20;
        for (int i = closed ? 0 : 1; i <= (closed ? n - 2 : n - 3); ++i) {
            UWindow w;
            if (!uWindowAt(line, closed, i, s, w) || uSide(w) != outward)
                continue;
            const UCandidate c = uCut(w, w.cls, s);
            if (c.measure < best.measure)
                best = c;
        }
        if (best.measure < 1e20 && std::fabs(best.measure - ring) >= 0.1
            && best.measure <= ring * s.limitAreaPercent && best.measure < s.limitArea) {
            replaceVertexRange(best.before, best.after, best.point, line);
            changed = true;
        }
    }
    return true;
}

double RectPolygonSimplify::cacUShapePointFill2(const LineString* line, bool closed, double ringMeasure,
    Point& fill, int i, int j) const
{
    if (line == nullptr || !closed)
        return -1.0;
    const int n = static_cast<int>(line->getPointsCount());
    const int i0 = i == 0 ? n - 2 : i - 1;
    const int i3 = nextVertexIndex(line, closed, j);
    if (i0 < 0 || i3 < 0 || i < 0 || j < 0 || i >= n || j >= n)
        return -1.0;
    UWindow w;
    uWindowOf(line, i0, i, j, i3, m_settings, w);
    const UCandidate c = uFill(w, closed, ringMeasure, m_settings);
    if (c.measure <= 0.0)
        return -1.0;
    fill = c.point;
    return c.measure;
}

} // namespace CartoKernel
} // namespace Vel
