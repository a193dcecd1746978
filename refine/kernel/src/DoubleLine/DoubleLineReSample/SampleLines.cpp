// Lines across a resampled double line: long sample lines, ticks, minor
// points and minor lines.

#include <RefineKernel/DoubleLine/DoubleLineReSample.h>

#include <RefineKernel/LineShape/NearestPointOnLine.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineSegment.h>
#include <Geometries/LineString.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Geometries::GeometryFactory;
using Geometries::LineSegment;
using Geometries::LineString;
using Geometries::Point;

namespace {

// Points within this of an end count as that end; the same reach finds the
// segment that holds a point put on a line.
const double kSampleSnap = 0.001;
const double kSampleSegmentTolerance = 1e-10;

// The caller owns the new line. Those put into the result lists are freed by clearLines().
LineString* sampleTwoPointLine(const Point& a, const Point& b)
{
    Geometries::GeoVectorT<Point> points;
    points.push_back(a);
    points.push_back(b);
    return GeometryFactory::createLineString(std::move(points));
}

// The point at distance d from p along the unit normal of (dx, dy): to the
// left (a quarter turn counter-clockwise) for positive d.
Point sampleOffsetNormal(const Point& p, double dx, double dy, double d)
{
    const double len = std::hypot(dx, dy);
    // A zero direction has no normal; p comes back unmoved instead of a division by zero.
    if (!(len > 0.0))
        return p;
    // For direction (10, 0) and d = 5 the point moves by (0, 5); a negative d moves it to the
    // other side.
    return Point(p.getX() - dy / len * d, p.getY() + dx / len * d);
}

// Segment and nearest are to be read only when this returns true. A line of fewer than two points
// has no segment and gives false.
bool sampleNearest(const Point& p, const LineString* line, double radius, std::uint64_t& segment, Point& nearest)
{
    if (!line || line->getPointsCount() < 2)
        return false;
    double squared = 0.0;
    bool interior = false;
    return cacNearestPointOnLine(p, line, segment, squared, nearest, interior, radius);
}

// Returns 0 both for the first segment and for a point farther than kSampleSnap from the line, so
// the result cannot tell the two apart.
std::uint64_t sampleSegmentOf(const Point& p, const LineString* line)
{
    std::uint64_t segment = 0;
    Point nearest;
    return sampleNearest(p, line, kSampleSnap, segment, nearest) ? segment : 0;
}

// The crossing of segment a-b with line nearest to reference: crossings
// within kSampleSnap of the segment's or the line's ends do not count (the
// segment starts on the other bank, and banks meet at their ends).
bool cacNearestCrossing(const Point& a, const Point& b, const LineString* line, const Point& reference,
                        Point& out)
{
    if (!line || line->getPointsCount() < 2)
        return false;
    const LineSegment segment(a, b);
    const Point& lineStart = line->getStart();
    const Point& lineEnd = line->getEnd();
    bool found = false;
    double best = 0.0;
    const auto& points = line->getPoints();
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const LineSegment::IntersectionResult hit =
            LineSegment::Intersection(segment, LineSegment(points[i], points[i + 1]), kSampleSegmentTolerance);
        if (!hit.first)
            continue;
        const Point& p = hit.second;
        if (Point::Equal(p, a, kSampleSnap) || Point::Equal(p, b, kSampleSnap) ||
            Point::Equal(p, lineStart, kSampleSnap) || Point::Equal(p, lineEnd, kSampleSnap))
            continue;
        const double d = Point::Distance(p, reference, false);
        // The strict comparison keeps the earlier crossing on a tie, and out is written only once
        // a crossing counts, so it is untouched when the result is false.
        if (!found || d < best) {
            found = true;
            best = d;
            out = p;
        }
    }
    return found;
}

// Re-aims the far end b of the sample line from a: straight across the
// base line's segment at a, toward the other bank, onto the far line.
bool adjustSampleLineEnd(const LineString* base, const LineString* far, const Point& a, Point& b, int flag)
{
    std::uint64_t segment = 0;
    Point foot;
    // Without a known side there is no direction to aim in. Wherever this returns false, b is left
    // as it was.
    if ((flag != 1 && flag != 2) || !sampleNearest(a, base, kSampleSnap, segment, foot))
        return false;
    const Point& p = base->getPoint(segment);
    const Point& q = base->getPoint(segment + 1);
    // The crossing test needs a segment of finite length. With a and b 4 apart the ray is 12 long,
    // and a far line met only beyond that leaves b unchanged.
    const double reach = 3.0 * Point::Distance(a, b, true);
    const Point ray = sampleOffsetNormal(a, q.getX() - p.getX(), q.getY() - p.getY(), flag == 1 ? reach : -reach);
    Point crossing;
    if (!cacNearestCrossing(a, ray, far, a, crossing))
        return false;
    b = crossing;
    return true;
}

// Up to three points at s, 2s, 3s from a toward b, short of b.
std::vector<Point> cacTickPoints(const Point& a, const Point& b, double s)
{
    std::vector<Point> points;
    const double length = Point::Distance(a, b, true);
    // The strict comparison keeps ticks off b and lets a pair of zero length give none, so the
    // division below is never by zero. Length 25 with s = 10 gives ticks at 10 and 20.
    for (int k = 1; k <= 3 && k * s < length; ++k) {
        const double t = k * s / length;
        points.emplace_back(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t);
    }
    return points;
}

// The far ends of the ticks: the tick farthest from a is t long, each one
// nearer t longer.
std::vector<Point> cacTickEnds(const std::vector<Point>& ticks, const Point& a, const Point& b, double t,
                               bool right)
{
    std::vector<Point> ends;
    const std::size_t n = ticks.size();
    for (std::size_t j = 0; j < n; ++j) {
        const double d = static_cast<double>(j + 1) * t;
        ends.push_back(sampleOffsetNormal(ticks[n - 1 - j], b.getX() - a.getX(), b.getY() - a.getY(),
                                          right ? d : -d));
    }
    // The ends were built from the far tick backwards; reversing them makes ends[k] belong to
    // ticks[k]. Three ticks with t = 2 get lengths 6, 4 and 2, counted from a.
    std::reverse(ends.begin(), ends.end());
    return ends;
}

} // namespace

// Both callers check first that m_shortUnitLength and m_shortSamLineLength are positive. A pair
// too close together for one tick adds nothing.
void DoubleLineReSample::addTicks(const Point& a, const Point& b)
{
    const std::vector<Point> ticks = cacTickPoints(a, b, m_shortUnitLength);
    if (ticks.empty())
        return;
    const std::vector<Point> ends = cacTickEnds(ticks, a, b, m_shortSamLineLength, m_shortSamLineRight);
    for (std::size_t k = 0; k < ticks.size(); ++k)
        m_shortSampleLines.push_back(sampleTwoPointLine(ticks[k], ends[k]));
}

// Works in three passes: aim each pair straight across and repair crossings, sort the up ends
// along the up line, then write one long line per pair with its ticks. flag is the side from
// calcLeftRightFlag().
void DoubleLineReSample::calcSampleLines1(int flag)
{
    // The passes change these copies, so the sample results keep the points as they were sampled.
    std::vector<Point> down(m_downSampleResult.begin(), m_downSampleResult.end());
    std::vector<Point> up(m_upSampleResult.begin(), m_upSampleResult.end());
    const std::size_t pairs = std::min(down.size(), up.size());

    if (!down.empty() && down.size() == up.size()) {
        struct KeptSegment {
            LineSegment segment;
            std::size_t index;
        };
        std::vector<KeptSegment> kept;
        // The kept segments by box: of those whose boxes meet s's, the most
        // recent one that s crosses is the one the walk back from the most
        // recent would meet first. The window is grown by what the
        // intersection's parameter tolerance can let pass.
        Algorithm::RTree<std::size_t> keptTree;
        double longestKept = 0.0;
        auto boxOf = [](const LineSegment& segment, double grow, double low[2], double high[2]) {
            low[0] = std::min(segment.getStart().getX(), segment.getEnd().getX()) - grow;
            low[1] = std::min(segment.getStart().getY(), segment.getEnd().getY()) - grow;
            high[0] = std::max(segment.getStart().getX(), segment.getEnd().getX()) + grow;
            high[1] = std::max(segment.getStart().getY(), segment.getEnd().getY()) + grow;
        };
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < pairs; ++i) {
            // Where the banks touch, the pair has no direction to aim or test. It takes no part in
            // the repair but still gets its line in the last pass.
            if (down[i] == up[i])
                continue;
            // Pairs at the ends of the down line are not re-aimed, so the first and last sample
            // lines keep joining the banks' own ends. Bit 1 of the mode switches the aiming on.
            if (m_downLine && !m_downLine->isEmpty() && !Point::Equal(down[i], m_downLine->getStart(), kSampleSnap) &&
                !Point::Equal(down[i], m_downLine->getEnd(), kSampleSnap) && (m_samLineAdjustMode & 1))
                adjustSampleLineEnd(m_downLine, m_upLine, down[i], up[i], flag);
            LineSegment s(down[i], up[i]);
            double low[2], high[2];
            boxOf(s, 1e-6 * (s.getLength() + longestKept) + 1e-9, low, high);
            candidates.clear();
            keptTree.searchRect(low, high, candidates);
            // Positions grow with age, so descending order tries the most recent segment first,
            // whatever order the tree returns them in.
            std::sort(candidates.begin(), candidates.end(), std::greater<std::size_t>());
            for (std::size_t position : candidates) {
                if (!LineSegment::Intersection(s, kept[position].segment, kSampleSegmentTolerance).first)
                    continue;
                std::uint64_t segment = 0;
                Point nearest;
                if (sampleNearest(down[i], m_upLine, Point::Distance(down[i], up[i], true), segment, nearest)) {
                    // The segment and the up point must move together: the segment is what later
                    // pairs are tested against, the point is what gets drawn.
                    s.setEnd(nearest);
                    up[i] = nearest;
                }
                KeptSegment& last = kept.back();
                if (sampleNearest(last.segment.getStart(), m_upLine, last.segment.getLength(), segment, nearest)) {
                    double oldLow[2], oldHigh[2];
                    boxOf(last.segment, 0.0, oldLow, oldHigh);
                    // The entry is removed with the ungrown box it was inserted with, before the
                    // segment changes. Afterwards the old box could no longer be worked out, and a
                    // stale entry would remain in the tree.
                    keptTree.removeEntered(oldLow, oldHigh, kept.size() - 1);
                    last.segment.setEnd(nearest);
                    up[last.index] = nearest;
                    boxOf(last.segment, 0.0, oldLow, oldHigh);
                    keptTree.insertRect(oldLow, oldHigh, kept.size() - 1);
                    // This only ever grows, so after a segment is shortened the search window may
                    // be wider than needed but not too narrow.
                    longestKept = std::max(longestKept, last.segment.getLength());
                }
                break;
            }
            // The pair number is stored because skipped pairs leave no entry, so a position in
            // kept can fall behind i.
            kept.push_back({s, i});
            boxOf(s, 0.0, low, high);
            keptTree.insertRect(low, high, kept.size() - 1);
            longestKept = std::max(longestKept, s.getLength());
        }
    }

    // Back into the up line's order: a repaired end may have passed its
    // neighbour.
    struct UpPlace {
        std::uint64_t segment;
        double distance;
        // Index of the point in up, by which it is fetched again after the sort.
        std::size_t order;
    };
    std::vector<UpPlace> places(up.size());
    std::set<std::uint64_t> distinct;
    for (std::size_t i = 0; i < up.size(); ++i) {
        places[i] = {sampleSegmentOf(up[i], m_upLine), 0.0, i};
        distinct.insert(places[i].segment);
    }
    // Distances matter only where two points share a segment. Segments 0, 2, 2 give two distinct
    // values for three points, so distances are filled in; with 0, 1, 2 the segment alone decides.
    if (distinct.size() != up.size())
        for (UpPlace& place : places)
            if (m_upLine && place.segment < m_upLine->getPointsCount())
                place.distance = Point::Distance(up[place.order], m_upLine->getPoint(place.segment), true);
    // Being stable, the sort leaves points at the same place in their sampled order.
    std::stable_sort(places.begin(), places.end(), [](const UpPlace& a, const UpPlace& b) {
        return a.segment != b.segment ? a.segment < b.segment : a.distance < b.distance;
    });
    std::vector<Point> ordered;
    ordered.reserve(up.size());
    for (const UpPlace& place : places)
        ordered.push_back(up[place.order]);

    const bool ticks = m_shortUnitLength > 0.0 && m_shortSamLineLength > 0.0;
    for (std::size_t i = 0; i < pairs; ++i) {
        // Pairs down[i] with the i-th point along the up line, which need not be the point sampled
        // for it: if two neighbouring ends landed on segments 3 and 1, they trade places here.
        m_sampleLongLines.push_back(sampleTwoPointLine(down[i], ordered[i]));
        if (ticks)
            addTicks(down[i], ordered[i]);
    }
}

// Puts one minor point between each two neighbouring down samples and, when the side is known, a
// short line from it toward the up bank.
void DoubleLineReSample::calcSampleMinorLines(int flag)
{
    if (!(m_minorUnitRatio > 0.0) || !(m_minorSamLineLength > 0.0 || m_minorSamLinePointLength > 0.0) ||
        !m_downLine || m_downSampleResult.size() < 2)
        return;
    const PointList& down = m_downSampleResult;
    std::vector<std::uint64_t> segments(down.size());
    for (std::size_t i = 0; i < down.size(); ++i)
        segments[i] = sampleSegmentOf(down[i], m_downLine);
    const std::uint64_t vertexCount = m_downLine->getPointsCount();
    for (std::size_t i = 0; i + 1 < down.size(); ++i) {
        Geometries::GeoVectorT<Point> points;
        points.push_back(down[i]);
        // Adds the down line's own vertices between the two samples, so the stretch follows its
        // bends. Samples on segments 2 and 5 take vertices 3, 4 and 5; two on one segment take
        // none.
        for (std::uint64_t v = segments[i] + 1; v <= segments[i + 1] && v < vertexCount; ++v)
            points.push_back(m_downLine->getPoint(v));
        points.push_back(down[i + 1]);
        std::unique_ptr<LineString, void (*)(const Geometries::Geometry*)> stretch(
            GeometryFactory::createLineString(std::move(points)), GeometryFactory::destoryGeometry);
        PointList found;
        // A count of 2 bounds the walk to one point. On a stretch of 10 with ratio 0.3 that is the
        // point at 3; without the bound, 6 and 9 would follow.
        sampleLine(stretch.get(), stretch->getLength() * m_minorUnitRatio, 2, found, false);
        // A stretch of zero length gives a step of 0, which sampleLine() refuses, so there is no
        // point to use.
        if (found.empty())
            continue;
        const Point e = found[0];
        // The minor point is recorded before the checks below, so it stays even when its line is
        // left out.
        m_minorDownSampleResult.push_back(e);
        if (!(m_minorSamLineLength > 0.0) || (flag != 1 && flag != 2))
            continue;
        const std::uint64_t h = sampleSegmentOf(e, stretch.get());
        const Point& from = stretch->getPoint(h);
        // On a vertex the direction from it to e is undefined: the
        // segment's own direction stands in.
        const Point& toward = from == e ? stretch->getPoint(h + 1) : e;
        const double dx = toward.getX() - from.getX();
        const double dy = toward.getY() - from.getY();
        const double sign = flag == 1 ? 1.0 : -1.0;
        const Point f = sampleOffsetNormal(e, dx, dy, sign * m_minorSamLineLength);
        Point crossing;
        // A minor line that would reach the up bank is left out whole, not shortened, and its end
        // point goes with it.
        if (cacNearestCrossing(e, f, m_upLine, e, crossing))
            continue;
        m_minorSampleLines.push_back(sampleTwoPointLine(e, f));
        if (m_minorSamLinePointLength > 0.0) {
            const Point p = sampleOffsetNormal(e, dx, dy, sign * m_minorSamLinePointLength);
            // Needs its own test, because m_minorSamLinePointLength may be larger than the line
            // length already tested.
            if (!cacNearestCrossing(e, p, m_upLine, e, crossing))
                m_minorSampleLinePoints.push_back(p);
        }
    }
}

// Draws the pairs as sampled, with either bank as the base for aiming. Unlike calcSampleLines1()
// it neither repairs crossings nor reorders the up points, and it draws nothing when the two lists
// differ in size.
void DoubleLineReSample::calcSampleLines(bool fromUp, int flag)
{
    PointList& down = m_downSampleResult;
    PointList& up = m_upSampleResult;
    if (down.empty() || down.size() != up.size())
        return;
    const bool ticks = m_shortUnitLength > 0.0 && m_shortSamLineLength > 0.0;
    const LineString* base = fromUp ? m_upLine : m_downLine;
    const LineString* far = fromUp ? m_downLine : m_upLine;
    for (std::size_t i = 0; i < down.size(); ++i) {
        if (down[i] == up[i])
            continue;
        // These are references into the result lists, so an end moved by adjustSampleLineEnd()
        // also changes the stored sample point.
        Point& from = fromUp ? up[i] : down[i];
        Point& to = fromUp ? down[i] : up[i];
        if (m_samLineLength > 0.0) {
            // Here m_samLineLength acts as a minimum: where the banks are closer than this, the
            // pair gets neither a line nor ticks.
            if (Point::Distance(down[i], up[i], true) < m_samLineLength)
                continue;
            if (m_samLineAdjustMode & 1)
                adjustSampleLineEnd(base, far, from, to, flag);
            // Measured again because the aiming may have moved one of the points.
            const double length = Point::Distance(down[i], up[i], true);
            const double t = length > 0.0 ? m_minorSamLineLength / length : 0.0;
            const Point end(down[i].getX() + (up[i].getX() - down[i].getX()) * t,
                            down[i].getY() + (up[i].getY() - down[i].getY()) * t);
            m_sampleLongLines.push_back(sampleTwoPointLine(down[i], end));
        } else {
            if (base && !base->isEmpty() && !Point::Equal(from, base->getStart(), kSampleSnap) &&
                !Point::Equal(from, base->getEnd(), kSampleSnap) && (m_samLineAdjustMode & 1))
                adjustSampleLineEnd(base, far, from, to, flag);
            m_sampleLongLines.push_back(sampleTwoPointLine(down[i], up[i]));
        }
        if (ticks)
            addTicks(from, to);
    }
}

} // namespace RefineKernel
} // namespace Vel
