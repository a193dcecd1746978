// The parallel canal selection's sweep: from the group's main stroke across
// the dominant direction in both senses, the strokes of a band linked into
// a line, the line kept when it is long enough and no clearly more
// important stroke lies just ahead, then a jump of one interval; the kept
// lines cut into pieces and cleaned of redundant ones.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalGeometry.h"

#include <CartoKernel/network/CriticMethodWeight.h>
#include <GeosBridge/GeometryPreparedAlgo.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/polygonset/PolygonSetOperator.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeometryFactory.h>
#include <Geometries/LineString.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::PolygonSetOperator;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Geometries::Point;

namespace {

// Strokes of a band link into a line when they overlap less than this on
// each other; the widened band links more loosely.
const double kSweepLinkTolerance = 0.7;
const double kSweepWidenTolerance = 0.3;
// A line turned down for a more important stroke ahead may wait for it
// when it is this long against that stroke, this straight (end nodes
// apart over its length), and this far (times interValDis) from it and
// from the last accepted line.
const double kSweepDeferLength = 0.8;
const double kSweepDeferStraight = 0.85;
const double kSweepDeferApart = 0.67;
const unsigned char kSweepBothCriteria = 3;
const double kSweepFrameMargin = 1e-6;

// Bands come from cacBufferGeos as owned raw geometries; this deleter hands them back to the
// factory on each break, continue or return of the sweep.
struct SweepBandRelease {
    void operator()(Geometries::Geometry* band) const { Geometries::GeometryFactory::destoryGeometry(band); }
};
typedef std::unique_ptr<Geometries::Geometry, SweepBandRelease> SweepBand;

Point sweepMidpoint(const Point& a, const Point& b)
{
    return Point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
}

void sweepAppend(ParallelCanalSelect::StrokeIndexList& to, const ParallelCanalSelect::StrokeIndexList& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

// ---- Driver ------------------------------------------------------------------------

bool ParallelCanalSelect::selectStroke(StrokeIndexList& group)
{
    // These three must come before the sweep: cacBufferInStrokes searches the tree, the sweep
    // reads the first and last stroke of the group as its limits, and lines are weighed against
    // each other by the stored importance.
    buildFirstGroupRTree(group);
    sortFirstGroup(group);
    cacStrokeImportance(group);

    StrokeLines lines;
    StrokeIndexList selected;
    // On failure nothing has been added to m_resultTopoArcs yet, so the caller gets no partial
    // result from here.
    if (!selectStroke(group, lines, selected))
        return false;

    StrokeList kept;
    for (StrokeIndexList& line : lines) {
        // Longest stroke first, equal lengths by lower index, so the order is the same on each
        // run. Strokes 5, 2 and 3 with lengths 40, 70 and 40 come out as 2, 3, 5.
        std::stable_sort(line.begin(), line.end(), [this](std::uint64_t a, std::uint64_t b) {
            const double la = a < m_strokes.size() ? cacArcsLength(m_strokes[a]) : 0.0;
            const double lb = b < m_strokes.size() ? cacArcsLength(m_strokes[b]) : 0.0;
            return la != lb ? la > lb : a < b;
        });
        // The pieces belong to one line, while kept runs on across the lines, so each line is
        // cleaned with the pieces of the earlier ones at hand. The order of lines therefore
        // matters.
        StrokeList pieces;
        for (std::uint64_t index : line)
            if (index < m_strokes.size())
                splitStroke(m_strokes[index], pieces);
        removeRedundantArcs(pieces, kept);
    }
    dealShortBendArc(kept);
    for (const ArcList& piece : kept)
        m_resultTopoArcs.insert(m_resultTopoArcs.end(), piece.begin(), piece.end());
    return true;
}

bool ParallelCanalSelect::selectStroke(const StrokeIndexList& group, StrokeLines& lines, StrokeIndexList& selected)
{
    if (group.empty())
        return true;
    // The block is loaded as clip once for both sweeps; halfClippedReferLength clears and refills
    // just the subject side and relies on this.
    m_polygonSetOperator->clearPolygon(PolygonSetOperator::Clip);
    if (m_blockPolygon != nullptr)
        m_polygonSetOperator->addPolygon(m_blockPolygon, PolygonSetOperator::Clip, 0);
    // An index at or past m_strokes.size() stands for no stroke, here and wherever cacMaxStroke is
    // asked; without a main stroke there is nothing to sweep, which is not a failure.
    const std::uint64_t main = cacMaxStroke(group, true, true);
    if (main >= m_strokes.size())
        return true;
    const int start = static_cast<int>(main);
    // Both sweeps start at the same stroke and share lines, selected, the taken strokes and the
    // reference lines, so the second does not pick up what the first has taken. Only the forward
    // one tests the length of its start line; the backward one appends it regardless.
    return selectStroke(group, lines, selected, start, true, true) &&
           selectStroke(group, lines, selected, start, false, false);
}

// ---- One sweep -----------------------------------------------------------------------

bool ParallelCanalSelect::selectStroke(const StrokeIndexList& group, StrokeLines& lines, StrokeIndexList& selected,
                                       int start, bool forward, bool checkLength)
{
    // A start without a stroke or agent point ends the sweep as a success with no lines; the code
    // below indexes m_strokes by the start without checking again.
    if (group.empty() || start < 0 || static_cast<std::uint64_t>(start) >= m_strokes.size() ||
        static_cast<std::uint64_t>(start) >= m_strokeAgentPoints.size())
        return true;
    const bool alongX = m_mainDirVertical;
    const double small = m_smallStep;
    const auto step = [&](const Point& p, double d) {
        Point origin = p;
        Point stepped = p;
        cacStepPoint(-1, forward, d, alongX, origin, stepped);
        return stepped;
    };
    const auto band = [&](const Point& a, const Point& b) {
        return SweepBand(cacBufferGeos(a, b, m_averageOriAngle));
    };
    // A negative k turns into a huge unsigned number in the cast and so gets the default point,
    // just like an index past the end.
    const auto agent = [this](std::int64_t k) {
        return static_cast<std::uint64_t>(k) < m_strokeAgentPoints.size()
                   ? m_strokeAgentPoints[static_cast<std::size_t>(k)]
                   : Point();
    };
    // Position along the direction the sweep advances in, taken in the turned frame. Positions are
    // comparable only when both went through this.
    const auto axis = [&](const Point& p) {
        const Point r = rotatePoint(p);
        return alongX ? r.getX() : r.getY();
    };
    const auto lineLength = [this](const StrokeIndexList& line) {
        double sum = 0.0;
        for (std::uint64_t k : line)
            sum += strokeLength(k);
        return sum;
    };
    const auto importance = [this](std::uint64_t k) {
        const auto found = m_strokeImportance.find(k);
        return found == m_strokeImportance.end() ? 0.0 : found->second;
    };
    // The most important stroke of a list, the first of equal ones.
    const auto mostImportant = [&](const StrokeIndexList& list, double& value, std::uint64_t& stroke) {
        // An empty list leaves value 0 and the index m_strokes.size(), which strokeLength and
        // mayDeferLine then receive as no stroke.
        value = 0.0;
        stroke = list.empty() ? m_strokes.size() : list.front();
        for (std::size_t i = 0; i < list.size(); ++i) {
            const double v = importance(list[i]);
            if (i == 0 || v > value) {
                value = v;
                stroke = list[i];
            }
        }
    };
    const auto takeAll = [this](const StrokeIndexList& list) { m_takenStrokes.insert(list.begin(), list.end()); };
    // The sweep ends by these two positions, so the group must be ordered along the axis, lowest
    // first; in another order the loop would stop too early or run on.
    const double firstAxis = axis(agent(static_cast<std::int64_t>(group.front())));
    const double lastAxis = axis(agent(static_cast<std::int64_t>(group.back())));

    // The start line.
    std::int64_t a = start;
    Point p = agent(a);
    // The start stroke is put in by hand and skipped among the found ones: it must be there
    // exactly once, even when the forward sweep has already marked it as taken and the search
    // passes over it.
    StrokeIndexList candidates(1, static_cast<std::uint64_t>(a));
    {
        const SweepBand startBand = band(step(p, small), step(p, -small));
        StrokeIndexList found;
        // Marking is on here, so the strokes touching the start band count as taken even if the
        // line then proves too short. In the loop below strokes are taken only once a line is
        // accepted.
        cacBufferInStrokes(startBand.get(), found, true);
        for (std::uint64_t k : found)
            if (k != static_cast<std::uint64_t>(a))
                candidates.push_back(k);
    }
    // What the band found is kept apart, because widenLine has to leave out these strokes, linked
    // or not.
    StrokeIndexList copy = candidates;
    StrokeIndexList line;
    cacLinkStrokeVec(candidates, line, false, kSweepLinkTolerance);
    const double sigma = m_criticWeight->cacWeightStandardDeviation(kSweepBothCriteria);
    bool jumped = false;
    // An accepted start line moves p one interval on from the start stroke and drops a to -1. A
    // rejected one leaves a set, so the loop grows its band from the start stroke itself.
    if (!checkLength || lineLength(line) > m_medianStrokeLength) {
        if (m_stepBuffer > 0.0) {
            widenLine(line, p, copy);
            takeAll(line);
        }
        cacReferLineInStrokes(p, candidates);
        lines.push_back(line);
        sweepAppend(selected, line);
        p = step(agent(a), m_interValDis);
        a = -1;
        jumped = true;
    }

    // Reach of the current band. It grows by one small step for each pass without a line and falls
    // back to one small step after an accepted line.
    double s = small;
    std::int64_t previous = -1;
    StrokeIndexList deferred;
    StrokeLines deferredLines;
    const std::uint64_t bound = sweepPassBound(group);
    for (std::uint64_t pass = 0;; ++pass) {
        // Last resort against a sweep that does not advance; false travels up through both callers
        // and discards the lines.
        if (pass >= bound)
            return false;
        SweepBand current;
        Point centre;
        // The first band after a jump straddles p, later ones reach forward from it. With p at 100
        // and a small step of 5 the bands cover 95 to 105, then 100 to 110, then 100 to 115, until
        // a line is accepted or the limit is passed.
        if (jumped) {
            const double at = axis(p);
            if (forward ? at > lastAxis : at < firstAxis)
                break;
            current = band(step(p, s), step(p, -s));
            centre = p;
        } else {
            // a is at or above 0 only while the start line has not been accepted; after the first
            // accepted line p alone carries the position.
            if (a >= 0 && !m_strokes[static_cast<std::size_t>(a)].empty())
                p = agent(a);
            const Point q = step(p, s);
            const double at = axis(q);
            // The leading edge may overshoot the outermost stroke by one small step before the
            // sweep ends, so that stroke still gets a band reaching over it.
            if (forward ? at > lastAxis + small : at < firstAxis - small)
                break;
            current = band(p, q);
            centre = sweepMidpoint(p, q);
        }
        candidates.clear();
        cacBufferInStrokes(current.get(), candidates, false);
        // The band is released as soon as the search is done, as the rest of the pass needs only
        // the strokes found.
        current.reset();
        copy = candidates;
        // The start band may have marked the start stroke as taken, which hides it from the
        // search. It is offered again until some line has included it.
        if (a >= 0 && std::find(selected.begin(), selected.end(), static_cast<std::uint64_t>(a)) == selected.end())
            candidates.push_back(static_cast<std::uint64_t>(a));
        line.clear();
        cacLinkStrokeVec(candidates, line, false, kSweepLinkTolerance);

        // A line must be longer than half the block's width along the reference line, or than the
        // median stroke if that is less. With a median of 50, a half width of 30 asks for more
        // than 30 and one of 80 for more than 50; a half width of 0 falls back to 50.
        const double half = halfClippedReferLength(centre);
        double least = half < m_medianStrokeLength ? half : m_medianStrokeLength;
        if (least == 0.0)
            least = m_medianStrokeLength;
        if (!(lineLength(line) > least)) {
            s += small;
            jumped = false;
            continue;
        }
        // Only the band right after a jump is widened before the importance test, so the strokes
        // gained count in the comparison; a line from a grown band is tested as it is.
        if (jumped && m_stepBuffer > 0.0)
            widenLine(line, p, copy);

        StrokeIndexList ahead;
        {
            // The look-ahead stops one small step short of where a jump from p would land. The
            // line's own strokes are not taken yet and can turn up in it; when one of them is the
            // most important there, the gain is at most 0.
            const SweepBand aheadBand = band(p, step(p, m_interValDis - small));
            cacBufferInStrokes(aheadBand.get(), ahead, false);
        }
        double aheadImportance = 0.0;
        std::uint64_t aheadStroke = m_strokes.size();
        mostImportant(ahead, aheadImportance, aheadStroke);
        double lineImportance = 0.0;
        std::uint64_t lineStroke = m_strokes.size();
        mostImportant(line, lineImportance, lineStroke);
        const double gain = aheadImportance - lineImportance;
        // The stroke ahead wins when it has more than twice the line's importance or exceeds it by
        // more than one standard deviation. With a line at 4 and a deviation of 1.5, a stroke at 6
        // wins by its gain of 2, while one at 5 does not.
        if (gain > lineImportance || gain > sigma) {
            // A clearly more important stroke lies within the next interval:
            // not this line, though a good one may wait for it.
            if (deferred.empty() && !ahead.empty() && mayDeferLine(line, aheadStroke, lineStroke, lines))
                deferred = line;
            s += small;
            jumped = false;
            continue;
        }

        // A waiting line is let in once a later line is accepted, and the slot becomes free for
        // another; at most one line waits at a time.
        if (!deferred.empty()) {
            deferredLines.push_back(deferred);
            sweepAppend(selected, deferred);
            deferred.clear();
        }
        // Strokes the band found but the line did not link are taken too, otherwise the following
        // bands could build a second line from them in the same place.
        takeAll(copy);
        takeAll(line);
        // Has to run before the distance test below, which reads m_referLines.back() as the line
        // just laid through p.
        cacReferLineInStrokes(p, candidates);
        const std::uint64_t main = cacMaxStroke(line, true, false);
        std::int64_t next = static_cast<std::int64_t>(main);
        // The next jump starts from the line's main stroke only if that stroke lies within twice
        // the band's reach of the reference line, for instance 20 for a reach of 10. The order of
        // the conditions keeps m_strokes[main] and back() from being read when they do not exist.
        if (main >= m_strokes.size() || m_referLines.empty() ||
            cacStrokeBurrSpaceDistance(m_strokes[main], m_referLines.back()) > 2 * s) {
            next = -1;
        } else if (m_stepBuffer > 0.0) {
            const StrokeIndexList before = line;
            widenLine(line, agent(next), before);
            takeAll(line);
        }
        lines.push_back(line);
        sweepAppend(selected, line);
        if (next < 0) {
            // Without a usable main stroke the jump is counted from p, which always moves on, so
            // this branch needs no check for a repeat.
            p = step(p, m_interValDis);
        } else if (next == previous) {
            // The same main stroke twice running would send p back to the same place again. The
            // line has already been appended when the sweep stops here.
            m_diagnostics.print("startStrokeIdx_pre == startStrokeIdx  break!\n");
            break;
        } else {
            previous = next;
            p = step(agent(next), m_interValDis);
        }
        a = -1;
        s = small;
        jumped = true;
    }
    // The lines that waited come after this sweep's accepted ones, so in the final cleaning their
    // pieces meet those of the accepted lines already in kept.
    lines.insert(lines.end(), deferredLines.begin(), deferredLines.end());
    return true;
}

std::uint64_t ParallelCanalSelect::sweepPassBound(const StrokeIndexList& group) const
{
    // An accepted line takes at least one stroke, and between two lines
    // the step grows across the whole extent: the block's and the group's,
    // measured along the axis the sweep steps on, which the rotation
    // shortens by its cosine.
    const bool alongX = m_mainDirVertical;
    double low = 0.0;
    double high = 0.0;
    bool any = false;
    const auto take = [&](const Point& p) {
        const Point r = rotatePoint(p);
        const double at = alongX ? r.getX() : r.getY();
        // The first point replaces the initial zeros, so an extent far from the origin is not
        // stretched to include 0.
        low = any ? std::min(low, at) : at;
        high = any ? std::max(high, at) : at;
        any = true;
    };
    if (m_blockPolygon != nullptr) {
        // All four corners are turned, since after a rotation any of them can be the outermost. An
        // envelope with a negative width or height is left out.
        const Geometries::Envelope e = m_blockPolygon->getEnvelope();
        if (e.getWidth() >= 0.0 && e.getHeight() >= 0.0)
            for (const Point& corner : {Point(e.getMinX(), e.getMinY()), Point(e.getMaxX(), e.getMinY()),
                                        Point(e.getMinX(), e.getMaxY()), Point(e.getMaxX(), e.getMaxY())})
                take(corner);
    }
    for (std::uint64_t index : group)
        if (index < m_strokeAgentPoints.size())
            take(m_strokeAgentPoints[index]);
    // The floor keeps the division below finite when the turn comes close to a right angle and the
    // cosine to 0.
    const double cosine = std::max(std::fabs(std::cos(rotationAngle())), 1e-3);
    // For an extent of 1000, a small step of 5, an interval of 100 and a cosine of 1 this gives
    // 200 + 20 + 3 = 223 steps; with 48 strokes the bound is 50 * 223 = 11150 passes.
    const double steps = (high - low) / (m_smallStep * cosine) + m_interValDis / m_smallStep + 3.0;
    const double strokes = static_cast<double>(m_strokes.size()) + 2.0;
    // Still a double here: converting one too large for the integer type would be undefined, so
    // the cap is tested before the cast.
    const double passes = strokes * std::ceil(steps);
    // Beyond any block one could sweep; also catches a value that is not a
    // number.
    if (!(passes < 1e15))
        return static_cast<std::uint64_t>(1e15);
    return static_cast<std::uint64_t>(passes);
}

bool ParallelCanalSelect::mayDeferLine(const StrokeIndexList& line, std::uint64_t aheadStroke,
                                       std::uint64_t lineStroke, const StrokeLines& lines) const
{
    const double length = [this, &line] {
        double sum = 0.0;
        for (std::uint64_t k : line)
            sum += strokeLength(k);
        return sum;
    }();
    // With a stroke of 100 ahead the line must be longer than 80. This and the tests below are
    // written as a negated greater-than, so equal values and values that are not numbers refuse
    // the wait.
    if (!(length > kSweepDeferLength * strokeLength(aheadStroke)))
        return false;
    std::vector<const TopoNode*> ends;
    for (std::uint64_t k : line) {
        if (k >= m_strokes.size())
            continue;
        for (const TopoArc* arc : m_strokes[k])
            if (arc != nullptr)
                for (const TopoNode* node : {arc->getStartNode(), arc->getEndNode()})
                    if (node != nullptr)
                        ends.push_back(node);
    }
    // The greatest distance over all pairs of nodes stands in for the distance between the line's
    // ends, so the strokes need not be in order or joined. It takes quadratic time in the number
    // of nodes.
    double farthest = 0.0;
    for (std::size_t i = 0; i < ends.size(); ++i)
        for (std::size_t j = i + 1; j < ends.size(); ++j)
            farthest = std::max(farthest, Point::Distance(ends[i]->getPoint(), ends[j]->getPoint(), true));
    if (!(farthest > kSweepDeferStraight * length))
        return false;
    const Geometries::LineSegment* aheadSegment = strokeSegment(aheadStroke);
    if (lineStroke >= m_strokeAgentPoints.size() || aheadSegment == nullptr)
        return false;
    const Point& agent = m_strokeAgentPoints[lineStroke];
    // An interval of 60 asks for more than 40.2 between the line's most important stroke and the
    // stroke ahead, so that both can stay without crowding each other.
    const double apart = kSweepDeferApart * m_interValDis;
    if (!(CanalDetail::lineDistance(agent, *aheadSegment) > apart))
        return false;
    if (lines.empty())
        return true;
    // The last accepted line is represented by its main stroke. If that has no segment the line
    // may wait, whereas a missing segment for the stroke ahead has already refused it.
    const Geometries::LineSegment* lastSegment = strokeSegment(cacMaxStroke(lines.back(), true, false));
    return lastSegment == nullptr || CanalDetail::lineDistance(agent, *lastSegment) > apart;
}

// ---- Bands, widening and reference lines ------------------------------------------------

void ParallelCanalSelect::cacBufferInStrokes(const Geometries::Geometry* band, StrokeIndexList& out, bool mark)
{
    // Finds the free strokes touching the band in two stages: a box search in the tree, then an
    // exact intersection test per arc. Results are appended to out, which is not cleared, and a
    // null band adds nothing.
    if (band == nullptr)
        return;
    // The band's box in the index's turned frame: from its ring's vertices
    // when it is a polygon, else from its envelope's corners.
    double low[2] = {0.0, 0.0};
    double high[2] = {0.0, 0.0};
    bool any = false;
    const Geometries::LinearRing* ring = band->getGeometryType() == Geometries::GeometryType_Polygon
                                             ? static_cast<const Geometries::Polygon*>(band)->getExteriorRing()
                                             : nullptr;
    if (ring != nullptr) {
        for (std::uint64_t i = 0; i < ring->getPointsCount(); ++i)
            widenFrameBox(ring->getPoint(i), low, high, any);
    } else {
        const Geometries::Envelope e = band->getEnvelope();
        for (const Point& corner : {Point(e.getMinX(), e.getMinY()), Point(e.getMaxX(), e.getMinY()),
                                    Point(e.getMinX(), e.getMaxY()), Point(e.getMaxX(), e.getMaxY())})
            widenFrameBox(corner, low, high, any);
    }
    if (!any)
        return;
    // Turned boxes carry rounding of the turn: a margin keeps every stroke
    // that touches the band.
    for (int k = 0; k < 2; ++k) {
        low[k] -= kSweepFrameMargin;
        high[k] += kSweepFrameMargin;
    }
    std::vector<std::uint64_t> found;
    m_firstGroupRTree.searchRect(low, high, found);
    const std::size_t count = found.size();
    // Sorting first lets unique drop repeated hits, and it fixes the order of the output: strokes
    // are appended by rising index, which widenLine relies on.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    if (found.size() != count)
        m_diagnostics.print("========ERROR:possibleStrokeIndex.size():%d != possibleStrokeIndexSet.size():%d==========\n",
                            static_cast<int>(count), static_cast<int>(found.size()));
    GeosBridge::PreparedGeometry* prepared = nullptr;
    for (std::uint64_t index : found) {
        if (index >= m_strokes.size() || m_takenStrokes.count(index) != 0)
            continue;
        // The prepared form is built only when a free stroke is left to test, so a band with none
        // costs just the box search.
        if (prepared == nullptr)
            prepared = GeosBridge::GeometryPreparedAlgo::create(band);
        for (const TopoArc* arc : m_strokes[index]) {
            if (arc == nullptr || arc->getLineString() == nullptr ||
                !GeosBridge::GeometryPreparedAlgo::preparedintersects(prepared, arc->getLineString()))
                continue;
            // One touching arc is enough; the break below keeps a stroke with several such arcs
            // from being added more than once.
            out.push_back(index);
            if (mark)
                m_takenStrokes.insert(index);
            break;
        }
    }
    if (prepared != nullptr)
        GeosBridge::GeometryPreparedAlgo::destroy(prepared);
}

void ParallelCanalSelect::widenLine(StrokeIndexList& line, const Point& centre, const StrokeIndexList& excluded)
{
    // The widened band reaches this far to both sides of the centre, so it is twice as wide in
    // total.
    const double w = m_stepBuffer + m_smallStep;
    Point origin = centre;
    Point ahead = centre;
    Point behind = centre;
    cacStepPoint(-1, true, w, m_mainDirVertical, origin, ahead);
    cacStepPoint(-1, false, w, m_mainDirVertical, origin, behind);
    StrokeIndexList wide;
    {
        const SweepBand widened(cacBufferGeos(ahead, behind, m_averageOriAngle));
        cacBufferInStrokes(widened.get(), wide, false);
    }
    // set_difference needs both ranges sorted. wide already is, coming straight from the search
    // into an empty list, but the excluded strokes are in the caller's order, so a copy is sorted.
    // From 2, 5, 7, 9 without 9 and 5 remain 2 and 7.
    StrokeIndexList out = excluded;
    std::sort(out.begin(), out.end());
    StrokeIndexList rest;
    std::set_difference(wide.begin(), wide.end(), out.begin(), out.end(), std::back_inserter(rest));
    cacLinkStrokeVec3(rest, line, true, kSweepWidenTolerance, true);
}

double ParallelCanalSelect::halfClippedReferLength(const Point& centre)
{
    const Geometries::LineSegment refer = cacReferLine(centre, m_averageOriAngle);
    Geometries::GeoVectorT<Point> points;
    points.push_back(refer.getStart());
    points.push_back(refer.getEnd());
    const Geometries::LineString* line = Geometries::GeometryFactory::createLineString(points);
    // Only the subject is cleared, before and after, so that neither an earlier line nor this one
    // enters another clipping while the block stays loaded.
    m_polygonSetOperator->clearPolygon(PolygonSetOperator::Subject);
    m_polygonSetOperator->addLineString(line, PolygonSetOperator::Subject, 0);
    const Geometries::Geometry* clipped = m_polygonSetOperator->execute(PolygonSetOperator::Intersection);
    m_polygonSetOperator->clearPolygon(PolygonSetOperator::Subject);
    // No result counts as length 0, which the sweep replaces by the median stroke length.
    const double length = clipped == nullptr ? 0.0 : Algorithm::GeometryAlgorithm::cacGeometryLength(clipped);
    Geometries::GeometryFactory::destoryGeometry(clipped);
    Geometries::GeometryFactory::destoryGeometry(line);
    return length / 2;
}

void ParallelCanalSelect::cacReferLineInStrokes(const Point& centre, const StrokeIndexList& strokes)
{
    // The size before the push is the index the new reference line gets at the end; pushing first
    // would make the arcs point one past it.
    const std::uint64_t k = m_referLines.size();
    for (std::uint64_t index : strokes)
        if (index < m_strokes.size())
            for (const TopoArc* arc : m_strokes[index])
                if (arc != nullptr)
                    m_arcReferLineIndex.emplace(arc, k);
    m_referLines.push_back(cacReferLine(centre, m_averageOriAngle));
}

// ---- Helpers without a caller in the run ----------------------------------------------------

std::uint64_t ParallelCanalSelect::cacStartStroke(const StrokeIndexList& strokes, bool& fromFirst) const
{
    // One stroke (or none) is its own start.
    if (strokes.size() < 2)
        return 0;
    // The longer of the two outer strokes wins, the last one on a tie. The result is a position in
    // the list, not a stroke index, and fromFirst is left untouched for fewer than two strokes.
    if (strokeLength(strokes.front()) > strokeLength(strokes.back())) {
        fromFirst = true;
        return 0;
    }
    fromFirst = false;
    return strokes.size() - 1;
}

bool ParallelCanalSelect::isValidStrokeGroup(const StrokeIndexList& strokes, double threshold, double& sum) const
{
    // The lengths are added to whatever sum already holds, so the caller sets its start value.
    // From 20, strokes of 50 and 30 give 100, which does not pass a threshold of 100.
    for (std::uint64_t k : strokes)
        sum += strokeLength(k);
    return threshold < sum;
}

} // namespace RefineKernel
} // namespace Vel
