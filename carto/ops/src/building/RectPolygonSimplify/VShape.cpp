/*
 * Takes sharp spikes and shallow bumps off an outline, judging each by the area its removal would
 * change. The two scanning passes work alike: they clean the line, search for the vertex with the
 * smallest admissible area, give its neighbours' indices to replaceVertexRange and start over,
 * since indices found before an edit may not hold after it. Their true result does not tell
 * whether the line changed. dealVShapeMicro stands apart: it looks at one corner right after a
 * step edit and overwrites points without erasing them.
 */
#include <CartoOps/building/RectPolygonSimplify.h>

#include "LineRoutines.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/LineString.h>
#include <Geometries/Vector.h>

#include <algorithm>
#include <cmath>

namespace Vel {
namespace CartoKernel {

using Algorithm::GeometryAlgorithm;
using Geometries::LineString;
using Geometries::Point;
using namespace RectLine;

namespace {

Point rectVFoot(const Point& p, const Point& lineA, const Point& lineB)
{
    // Starts far outside normal coordinates, so a projection that writes nothing yields 1e60 and
    // not a plausible point near the origin.
    Point foot(1e60, 1e60);
    GeometryAlgorithm::cacPrjPoint2Line(lineA, lineB, p, foot, GeometryAlgorithm::GeoALG_ZERO);
    return foot;
}

// The point on from -> to at the given distance from `from`.
Point rectVAlong(const Point& from, const Point& to, double distance)
{
    // The distance becomes a share of the segment: 4 along a segment of length 10 gives 0.4.
    // Coinciding ends would divide by zero, so `from` comes back instead.
    const double d = Point::Distance(from, to, true);
    return d > 0.0 ? GeometryAlgorithm::cacPointOnLine(from, to, distance / d) : from;
}

} // namespace

bool RectPolygonSimplify::dealVShape(LineString*& line) const
{
    return dealVShape(line, m_settings.acuteAngleLimit, m_settings.limitLengthRateAcute);
}

// A lengthRate of 0 turns the arm comparison off. A positive one lets only clearly unequal arms be
// cut, and then needs a positive acuteArea to start at all.
bool RectPolygonSimplify::dealVShape(LineString*& line, double angleLimit, double lengthRate) const
{
    if (line == nullptr || line->getPointsCount() < 3 || (lengthRate > 0.0 && m_settings.acuteArea <= 0.0))
        return false;
    ScanBound bound("the spike pass", line->getPointsCount());
    while (bound.next()) {
        // Closedness and area are read before the clean-up, so the share test below measures
        // against the outline as it was at the start of this iteration.
        const bool closed = isClosedLine(line);
        const double ring = ringArea(line, closed);
        if (!cleanLine(line, m_settings.redundancyVertexTolerance, m_settings.sameLinePointAngle)
            || line->getPointsCount() < 5)
            return true;
        const Points& pts = line->getPoints();
        const int n = static_cast<int>(pts.size());
        double best = 1e20;
        int bestBefore = -1, bestAfter = -1;
        Point bestPoint = noPoint();
        // A ring's last point repeats its first, so the scan stops at n - 2. An open line starts
        // at 1, which keeps both of its ends.
        for (int i = closed ? 0 : 1; i <= n - 2; ++i) {
            const int ip = prevVertexIndex(line, closed, i);
            const int in = nextVertexIndex(line, closed, i);
            if (ip < 0 || in < 0)
                continue;
            const Point& v = pts[i];
            const Point& pp = pts[ip];
            const Point& pn = pts[in];
            const double angleV = vertexAngle(v, pp, pn);
            if (angleV > angleLimit)
                continue;
            const double dp = Point::Distance(pp, v, true);
            const double dn = Point::Distance(pn, v, true);
            Point cut = noPoint();
            double area = 0.0;
            // The cut on the longer arm, at the shorter arm's length from
            // the tip, or square to the near neighbour's next edge when
            // that edge runs nearly parallel to the longer arm.
            auto cutOn = [&](const Point& far, const Point& near, int beyond, double shortArm) {
                // Angles at the tip and at the near neighbour that add up to about pi mean the
                // next edge runs along the longer arm: 0.30 and 2.84 make 3.14. On an open line
                // `beyond` may be -1, and 0.0 then rules this case out.
                const double atNear = beyond >= 0 ? vertexAngle(near, v, pts[beyond]) : 0.0;
                if (beyond >= 0 && atNear > M_PI / 2.0 && std::fabs(atNear + angleV - M_PI) < m_settings.limitAngle)
                    cut = rectVFoot(near, far, v);
                else
                    cut = rectVAlong(v, far, shortArm);
                area = cacPointsArea({cut, v, near, cut});
            };
            // With a rate of 0.5, arms of 10 and 4 give 0.4 and the longer one is cut. Arms of 10
            // and 8 give 0.8 and fall to the last branch, where the whole tip triangle is weighed
            // and `cut` stays noPoint.
            if (dp > dn && (lengthRate == 0.0 || (lengthRate > 0.0 && dn / dp < lengthRate))) {
                cutOn(pp, pn, nextVertexIndex(line, closed, in), dn);
            } else if (dn > dp && (lengthRate == 0.0 || (lengthRate > 0.0 && dp / dn < lengthRate))) {
                cutOn(pn, pp, prevVertexIndex(line, closed, ip), dp);
            } else {
                area = cacPointsArea({pp, v, pn, pp});
            }
            // Both limits must hold: with a ring of 400 and a share of 0.01 the area may reach 4,
            // yet must stay below acuteArea. The strict test against `best` lets the lowest index
            // win a tie.
            if (area <= ring * m_settings.acuteAreaPercent && area < m_settings.acuteArea && area < best) {
                best = area;
                bestBefore = ip;
                bestAfter = in;
                bestPoint = cut;
            }
        }
        if (bestBefore < 0)
            return true;
        replaceVertexRange(bestBefore, bestAfter, bestPoint, line);
        // With a rate of 0 one spike goes per call.
        if (lengthRate == 0.0)
            return true;
    }
    return true;
}

// The caller passes the same first and last it gave replaceVertexRange, and they are used
// unshifted on the edited line. The corner examined is the end of that range picked by
// firstCorner; b lies outside the range and c inside it.
void RectPolygonSimplify::dealVShapeMicro(LineString*& line, int first, int last, const Point& corner,
    bool firstCorner, double ringMeasure) const
{
    (void)corner;
    if (line == nullptr)
        return;
    const bool closed = isClosedLine(line);
    const int n = static_cast<int>(line->getPointsCount());
    const int ia = firstCorner ? first : last;
    if (ia < 0 || ia >= n)
        return;
    const int ib = firstCorner ? prevVertexIndex(line, closed, ia) : nextVertexIndex(line, closed, ia);
    const int ic = firstCorner ? nextVertexIndex(line, closed, ia) : prevVertexIndex(line, closed, ia);
    if (ib < 0 || ic < 0 || ib >= n || ic >= n)
        return;
    const Point a = line->getPoint(ia);
    const Point b = line->getPoint(ib);
    const Point c = line->getPoint(ic);
    // The negated test also returns when the angle is NaN.
    if (!(vertexAngle(a, b, c) < m_settings.limitAngle))
        return;
    const double dab = Point::Distance(a, b, true);
    const double dac = Point::Distance(a, c, true);
    const double rate = m_settings.limitLengthRateAcute;
    // A ringMeasure of 0 drops the share test and leaves only acuteArea; a negative one refuses
    // every area.
    auto small = [&](double area) {
        return area < m_settings.acuteArea
            && (ringMeasure == 0.0 || (ringMeasure > 0.0 && area < ringMeasure * m_settings.acuteAreaPercent));
    };
    // A ring stores its first point twice, so a write to index 0 must reach n - 1 as well or the
    // ring would come open.
    auto place = [&](int index, const Point& p) {
        line->getPoint(index) = p;
        if (closed && index == 0)
            line->getPoint(n - 1) = p;
    };
    if (dab > dac && (rate == 0.0 || (rate > 0.0 && dac / dab < rate))) {
        const Point q = rectVAlong(a, b, dac);
        if (small(cacPointsArea({q, a, c, q}))) {
            place(ia, q);
            place(ic, q);
        }
        return;
    }
    if (dac > dab && (rate == 0.0 || (rate > 0.0 && dab / dac < rate))) {
        const Point q = rectVAlong(a, c, dab);
        if (small(cacPointsArea({q, a, b, q}))) {
            place(ia, q);
            place(ic, q);
        }
        return;
    }
    // Reached when the arms are equal or too alike for the rate. The corner lands on c, leaving
    // two equal points for the cleanLine call that opens the caller's next iteration.
    if (small(cacPointsArea({b, a, c, b})))
        place(ia, c);
}

bool RectPolygonSimplify::dealFVShape(LineString*& line) const
{
    const RectSimplifySettings& s = m_settings;
    // Scales the last pass's ring share with its smaller area limit: limits of 2 and 8 give 0.25.
    // A minimum above the main limit falls back to 0.5, and a limit that is not positive leaves
    // 1.0.
    double share = 1.0;
    if (s.flattenAngleAreaMin > 0.0 && s.flattenAngleArea > 0.0) {
        const double ratio = s.flattenAngleAreaMin / s.flattenAngleArea;
        share = ratio <= 1.0 ? ratio : 0.5;
    }
    // The results go into separate variables so that all three passes run; joining the calls with
    // || would stop at the first true.
    const bool first = dealFVShape(line, s.flattenAngleArea, s.flattenAngleLimit, s.acuteAreaPercent, true);
    const bool second = dealFVShape(line, s.flattenAngleArea, s.flattenAngleLimit, s.acuteAreaPercent, false);
    const bool third = dealFVShape(line, s.flattenAngleAreaMin, s.flattenAngleLimitMin, s.acuteAreaPercent * share,
        false);
    return first || second || third;
}

bool RectPolygonSimplify::dealFVShape(LineString*& line, double areaLimit, double angleLimit, double areaShare,
    bool neighbourMode) const
{
    if (line == nullptr || line->getPointsCount() < 3)
        return false;
    if (areaLimit <= 0.0)
        return true;
    const double parallel = m_settings.flattenAngleParallelLimit;
    ScanBound bound("the flat-vertex pass", line->getPointsCount());
    while (bound.next()) {
        const bool closed = isClosedLine(line);
        const double ring = ringArea(line, closed);
        if (!cleanLine(line, m_settings.redundancyVertexTolerance, m_settings.sameLinePointAngle))
            return true;
        const Points& pts = line->getPoints();
        const int n = static_cast<int>(pts.size());
        // Six points on a ring are five corners, so a four-cornered ring is never reduced, and the
        // two neighbours on either side of a vertex are five different points with it.
        if ((closed && n < 6) || (!closed && n < 5))
            return true;
        double best = 1e20;
        int bestBefore = -1, bestAfter = -1;
        // Two vertices are needed on both sides, hence 2 to n - 3 on an open line; with five
        // points only the middle one is tried.
        for (int i = closed ? 0 : 2; i <= (closed ? n - 2 : n - 3); ++i) {
            const int ip = prevVertexIndex(line, closed, i);
            const int in = nextVertexIndex(line, closed, i);
            const int ipp = ip < 0 ? -1 : prevVertexIndex(line, closed, ip);
            const int inn = in < 0 ? -1 : nextVertexIndex(line, closed, in);
            if (ipp < 0 || inn < 0)
                continue;
            const Point& v = pts[i];
            const double area = cacPointsArea({pts[ip], v, pts[in], pts[ip]});
            if (area > areaLimit || area > ring * areaShare)
                continue;
            // This mode asks whether the outline would run nearly straight through both neighbours
            // once the vertex is gone, and ignores angleLimit. The smaller angle decides: 3.10 and
            // 3.00 miss pi by 0.14, too much for a limit of 0.1.
            if (neighbourMode) {
                const double atPp = vertexAngle(pts[ip], pts[ipp], pts[in]);
                const double atPn = vertexAngle(pts[in], pts[inn], pts[ip]);
                if (std::fabs(std::min(atPp, atPn) - M_PI) > parallel)
                    continue;
            } else if (vertexAngle(v, pts[ip], pts[in]) < angleLimit) {
                continue;
            }
            // Both vectors point away from the bump. A bump on a straight wall gives opposite
            // directions, as (-4, 0) and (4, 0) with angle pi; edges leaving to the same side give
            // about 0. Either passes.
            const double sides = std::fabs(Geometries::Vector::Angle(pts[ipp] - pts[ip], pts[inn] - pts[in]));
            if (!(sides <= parallel || std::fabs(sides - M_PI) <= parallel))
                continue;
            if (area < best) {
                best = area;
                bestBefore = ip;
                bestAfter = in;
            }
        }
        if (bestBefore < 0)
            return true;
        replaceVertexRange(bestBefore, bestAfter, noPoint(), line);
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
