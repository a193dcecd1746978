// The parallel canal selection's stroke linking: how far two segments
// cover each other along their lines, which strokes continue each other end
// to end, the main stroke of a list, and lines grown from it, of strokes
// and of the pieces of one stroke.

#include <RefineKernel/ParallelGroup/ParallelCanalSelect.h>

#include "CanalGeometry.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Algorithm/topology/TopoArc.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace Vel {
namespace RefineKernel {

using Algorithm::GeometryAlgorithm;
using Algorithm::TopoArc;
using Geometries::LineSegment;
using Geometries::Point;

namespace {

// Strokes overlapping less than this on each other may form one line; a
// candidate covering more than kLinkCoverAbove of a line's stroke while
// that stroke covers less than kLinkCoveredBelow of it may replace it.
const double kLinkTolerance = 0.7;
const double kLinkCoverAbove = 0.85;
const double kLinkCoveredBelow = 0.5;

// Returned by the choosing methods for an empty list. No list reaches this index, so strokeSegment
// answers null and strokeLength 0.0 for it.
const std::uint64_t kLinkNoStroke = std::numeric_limits<std::uint64_t>::max();

// Where a point on the segment's line lies: before its start, beyond its
// end, or on it.
enum LinkPlace { kLinkBefore = 1, kLinkBeyond = 2, kLinkWithin = 3 };

// Measures along a: both ends of b are dropped onto a's line and the covered part is read from
// where the feet fall. With a from 0 to 10 and b from 4 to 16, the feet are within and beyond,
// giving 10 - 4 = 6. The course of b does not matter, as its ends are treated alike. Needs an a
// with length; cacOverlapRatio sees to that.
double linkOverlapLength(const LineSegment& a, const LineSegment& b)
{
    const double zero = GeometryAlgorithm::GeoALG_ZERO;
    Point feet[2];
    int places[2];
    const Point* ends[2] = {&b.getStart(), &b.getEnd()};
    for (int k = 0; k < 2; ++k) {
        GeometryAlgorithm::cacPrjPoint2Line(a.getStart(), a.getEnd(), *ends[k], feet[k], zero);
        // The code is kept as a plain int and compared with LinkPlace below, so the enum's numbers
        // have to match what this call returns.
        places[k] = GeometryAlgorithm::cacPointLeftRightOnLine(a.getStart(), a.getEnd(), feet[k], zero);
    }
    const double whole = Point::Distance(a.getStart(), a.getEnd(), true);
    // Two feet on a count as full cover, however close together they are, so a segment lying
    // alongside the inside of a longer one reads as side by side with it.
    if (places[0] == kLinkWithin && places[1] == kLinkWithin)
        return whole;
    // Both feet off a: on the same side b misses a altogether, on opposite sides it spans the
    // whole of it.
    if (places[0] != kLinkWithin && places[1] != kLinkWithin)
        return places[0] == places[1] ? 0.0 : whole;
    // One foot is on a. The cover runs from it towards the side where the other foot fell: back to
    // a's start, or on to a's end.
    const int inner = places[0] == kLinkWithin ? 0 : 1;
    return places[1 - inner] == kLinkBefore ? Point::Distance(a.getStart(), feet[inner], true)
                                            : Point::Distance(feet[inner], a.getEnd(), true);
}

// Takes out one occurrence and keeps the order of the rest; a value that is not in the list
// changes nothing.
void linkEraseFirst(ParallelCanalSelect::StrokeIndexList& list, std::uint64_t value)
{
    const auto at = std::find(list.begin(), list.end(), value);
    if (at != list.end())
        list.erase(at);
}

// From the stroke just taken, the line goes on with the chosen one of the
// rest linkable with it, until none is left: each stroke taken is linkable
// with every stroke taken after it.
template <class Choose, class Narrow>
void linkOnward(std::uint64_t taken, const ParallelCanalSelect::StrokeIndexList& pool,
                ParallelCanalSelect::StrokeIndexList& line, Choose choose, Narrow narrow)
{
    // The pool itself is left as it was: the narrowing goes on in this local list. The caller's
    // candidates therefore still hold the strokes taken here.
    ParallelCanalSelect::StrokeIndexList rest;
    narrow(taken, pool, rest);
    while (!rest.empty()) {
        const std::uint64_t next = choose(rest);
        line.push_back(next);
        // Each round must shrink the list, or the loop would not end; choose therefore has to
        // return a member of rest.
        linkEraseFirst(rest, next);
        // A fresh list for each round, because narrow appends to its output and does not clear it.
        ParallelCanalSelect::StrokeIndexList narrower;
        narrow(next, rest, narrower);
        rest.swap(narrower);
    }
}

} // namespace

// ---- Overlap ------------------------------------------------------------------------------

double ParallelCanalSelect::cacOverlapRatio(const LineSegment& a, const LineSegment& b)
{
    // A segment without length (a stroke that got none) has no course to
    // continue or to be covered along: it counts as side by side, so it
    // links with nothing and nothing replaces it.
    const double length = a.getLength();
    // Written as negated comparisons so that a length that is not a number lands here too.
    if (!(length > 0.0) || !(b.getLength() > 0.0))
        return 1.0;
    // Relative to a, so swapping the arguments changes the result: for a from 0 to 10 and b from 4
    // to 16 it is 6 / 10 = 0.6, the other way round 6 / 12 = 0.5.
    return linkOverlapLength(a, b) / length;
}

// Both ratios must stay below x, or a short segment beside a long one would pass on the long one's
// small ratio. At 0.7, spans 0 to 10 and 4 to 16 link (0.6 and 0.5), while 0 to 10 and 4 to 12 do
// not (0.6 and 0.75). Only projections are compared: neither the gap between the segments nor
// their sideways offset is limited here.
bool ParallelCanalSelect::segmentsLinkable(const LineSegment& a, const LineSegment& b, double x)
{
    return cacOverlapRatio(a, b) < x && cacOverlapRatio(b, a) < x;
}

// The pointer leads into m_strokeStartEndSegments and holds only until that vector changes.
// Callers have to test for null, which stands for an index out of range.
const LineSegment* ParallelCanalSelect::strokeSegment(std::uint64_t strokeIndex) const
{
    return strokeIndex < m_strokeStartEndSegments.size() ? &m_strokeStartEndSegments[strokeIndex] : nullptr;
}

// An index out of range counts as length 0, so it sorts behind the strokes that have a length.
double ParallelCanalSelect::strokeLength(std::uint64_t strokeIndex) const
{
    return strokeIndex < m_strokeLengths.size() ? m_strokeLengths[strokeIndex] : 0.0;
}

// A stroke without a stored segment links with nothing, which keeps it out of every line grown
// through this test.
bool ParallelCanalSelect::strokesLinkable(std::uint64_t a, std::uint64_t b, double x) const
{
    const LineSegment* first = strokeSegment(a);
    const LineSegment* second = strokeSegment(b);
    return first != nullptr && second != nullptr && segmentsLinkable(*first, *second, x);
}

// ---- Linkable candidates --------------------------------------------------------------------

bool ParallelCanalSelect::cacPossibleLinkStroke(std::uint64_t i, const StrokeIndexList& candidates,
                                                StrokeIndexList& out, double x) const
{
    // The output is appended to, so the result compares sizes to tell whether this call added
    // anything. It must not be the candidates list itself, as growing it would break the loop over
    // that list.
    const std::size_t before = out.size();
    for (std::uint64_t candidate : candidates)
        if (strokesLinkable(i, candidate, x))
            out.push_back(candidate);
    return out.size() > before;
}

// One pass answers two questions: which candidates can continue stroke i (both ratios below a),
// and which one could stand in for it (above b on i, below c on itself). The return value speaks
// only of the first; the second is told through found and best.
bool ParallelCanalSelect::cacPossibleLinkStroke2(std::uint64_t i, const StrokeIndexList& candidates,
                                                 StrokeIndexList& out, std::uint64_t& best, bool& found,
                                                 double a, double b, double c) const
{
    const LineSegment* own = strokeSegment(i);
    if (candidates.empty() || own == nullptr)
        return false;
    const std::size_t before = out.size();
    bool recorded = false;
    std::uint64_t cover = 0;
    double coverScore = 0.0;
    for (std::uint64_t candidate : candidates) {
        const LineSegment* other = strokeSegment(candidate);
        if (other == nullptr)
            continue;
        const double onOwn = cacOverlapRatio(*own, *other);
        const double onOther = cacOverlapRatio(*other, *own);
        // With the tolerances noteReplacements passes, no candidate meets both tests: a cover
        // below 0.7 cannot be above 0.85. The replacement is thus never among the linkable ones.
        if (onOwn < a && onOther < a)
            out.push_back(candidate);
        // It covers most of i while i covers little of it; the first of
        // equal scores stays.
        if (onOwn > b && onOther < c) {
            // Rewards covering i fully and reaching far past it. A stroke of 10 wholly covered by
            // one of 25 scores 1.0 + 1 - 0.4 = 1.6; by one of 40, 1.0 + 1 - 0.25 = 1.75, which
            // wins.
            const double score = onOwn + 1.0 - onOther;
            if (!recorded || score > coverScore) {
                recorded = true;
                cover = candidate;
                coverScore = score;
            }
        }
    }
    // Without a replacement both outputs stay untouched, so the caller must set found to false
    // beforehand.
    if (recorded) {
        found = true;
        best = cover;
    }
    return out.size() > before;
}

// The same test with the chord of a single arc in place of a stroke's segment. An arc without a
// chord gives false, just like one that links with nothing.
bool ParallelCanalSelect::cacPossibleLinkStroke3(const TopoArc* arc, const StrokeIndexList& candidates,
                                                 StrokeIndexList& out, double x) const
{
    LineSegment chord;
    if (!CanalDetail::arcChord(arc, chord))
        return false;
    const std::size_t before = out.size();
    for (std::uint64_t candidate : candidates) {
        const LineSegment* other = strokeSegment(candidate);
        if (other != nullptr && segmentsLinkable(chord, *other, x))
            out.push_back(candidate);
    }
    return out.size() > before;
}

// ---- Main strokes ---------------------------------------------------------------------------

std::uint64_t ParallelCanalSelect::cacMaxStroke(const StrokeIndexList& candidates, bool longest,
                                                bool checkBend) const
{
    if (candidates.empty())
        return kLinkNoStroke;
    if (candidates.size() == 1)
        return candidates.front();
    // Once there are importances they displace length entirely, and checkBend has no effect. A
    // stroke missing from the map counts as 0.
    if (!m_strokeImportance.empty()) {
        const auto importance = [this](std::uint64_t index) {
            const auto found = m_strokeImportance.find(index);
            return found == m_strokeImportance.end() ? 0.0 : found->second;
        };
        std::uint64_t best = candidates.front();
        double bestValue = importance(best);
        for (std::size_t k = 1; k < candidates.size(); ++k) {
            const double value = importance(candidates[k]);
            // Strict comparisons, so among equal importances the candidate listed first stays.
            if (longest ? value > bestValue : value < bestValue) {
                best = candidates[k];
                bestValue = value;
            }
        }
        return best;
    }
    // Sorted in a copy, longest first. The index settles equal lengths, so the outcome does not
    // depend on the order of the candidates; among equally short strokes the highest index is the
    // last.
    StrokeIndexList order = candidates;
    std::sort(order.begin(), order.end(), [this](std::uint64_t a, std::uint64_t b) {
        const double la = strokeLength(a);
        const double lb = strokeLength(b);
        return la != lb ? la > lb : a < b;
    });
    if (!longest)
        return order.back();
    if (!checkBend)
        return order.front();
    // The longest stroke whose straightness reaches m_bendRatio: of lengths 50, 40 and 30 with
    // only the 50 below the ratio, the 40 is taken. If every one is below it, the longest stands
    // after all.
    for (std::uint64_t index : order)
        if (!(strokeStraightness(index) < m_bendRatio))
            return index;
    return order.front();
}

std::uint64_t ParallelCanalSelect::cacMaxStrokeRefBend(const StrokeIndexList& candidates,
                                                       const std::map<std::uint64_t, double>& bends) const
{
    if (candidates.empty())
        return kLinkNoStroke;
    if (candidates.size() == 1)
        return candidates.front();
    // A stroke without an entry counts as 1.0.
    const auto bend = [&bends](std::uint64_t index) {
        const auto found = bends.find(index);
        return found == bends.end() ? 1.0 : found->second;
    };
    // Importance where there is any for the selection, else length; it decides only between equal
    // bends.
    const auto weight = [this](std::uint64_t index) {
        if (m_strokeImportance.empty())
            return strokeLength(index);
        const auto found = m_strokeImportance.find(index);
        return found == m_strokeImportance.end() ? 0.0 : found->second;
    };
    std::uint64_t best = candidates.front();
    for (std::size_t k = 1; k < candidates.size(); ++k) {
        const std::uint64_t index = candidates[k];
        const double b = bend(index);
        const double bestBend = bend(best);
        // Exact comparison: any difference in bend outranks weight. A stroke of 0.98 and length 10
        // beats one of 0.97 and length 500.
        if (b != bestBend) {
            if (b > bestBend)
                best = index;
            continue;
        }
        const double w = weight(index);
        const double bestWeight = weight(best);
        // The lower index wins a full tie, so the result does not hang on list order.
        if (w > bestWeight || (w == bestWeight && index < best))
            best = index;
    }
    return best;
}

// ---- Lines of strokes -------------------------------------------------------------------------

bool ParallelCanalSelect::cacLinkStrokeVecBendPrior(StrokeIndexList& candidates, StrokeIndexList& line, bool,
                                                    double x) const
{
    if (candidates.empty())
        return false;
    // Measured once for all candidates; the lists chosen from later are subsets of them, so each
    // lookup finds its value.
    std::map<std::uint64_t, double> bends;
    for (std::uint64_t index : candidates)
        bends[index] = strokeStraightness(index);
    const std::uint64_t first = cacMaxStrokeRefBend(candidates, bends);
    // Appended behind whatever the line already holds, without testing against it. A caller
    // extending a line has to narrow the candidates first, as cacLinkStrokeVec2 and
    // noteReplacements do.
    line.push_back(first);
    // Only this first stroke leaves the caller's list; those taken in linkOnward remain in it.
    linkEraseFirst(candidates, first);
    linkOnward(
        first, candidates, line, [&](const StrokeIndexList& rest) { return cacMaxStrokeRefBend(rest, bends); },
        [&](std::uint64_t i, const StrokeIndexList& pool, StrokeIndexList& out) {
            cacPossibleLinkStroke(i, pool, out, x);
        });
    return true;
}

bool ParallelCanalSelect::cacLinkStrokeVec(StrokeIndexList& candidates, StrokeIndexList& line, bool checkBend,
                                           double x) const
{
    if (candidates.empty())
        return false;
    // Differs from the bend-first variant in its choice alone: importance or length leads, and
    // straightness at most rules strokes out.
    const std::uint64_t first = cacMaxStroke(candidates, true, checkBend);
    line.push_back(first);
    linkEraseFirst(candidates, first);
    linkOnward(
        first, candidates, line, [&](const StrokeIndexList& rest) { return cacMaxStroke(rest, true, checkBend); },
        [&](std::uint64_t i, const StrokeIndexList& pool, StrokeIndexList& out) {
            cacPossibleLinkStroke(i, pool, out, x);
        });
    return true;
}

bool ParallelCanalSelect::cacLinkStrokeVec2(StrokeIndexList& candidates, StrokeIndexList& line, bool checkBend,
                                            double x) const
{
    if (candidates.empty())
        return false;
    // Leaves only candidates that link with every stroke already in the line. This uses the fixed
    // kLinkTolerance, while x governs the links among the strokes added afterwards. If none is
    // left, the line stays as it is and the result is false.
    for (std::uint64_t stroke : line) {
        StrokeIndexList linkable;
        cacPossibleLinkStroke(stroke, candidates, linkable, kLinkTolerance);
        candidates.swap(linkable);
    }
    return cacLinkStrokeVec(candidates, line, checkBend, x);
}

void ParallelCanalSelect::noteReplacements(StrokeIndexList& candidates, const StrokeIndexList& line,
                                           std::map<std::uint64_t, std::uint64_t>& replacements) const
{
    // Does two things for each stroke of the line: looks for a replacement and narrows the
    // candidates to those that link with it. A later stroke's replacement is thus sought only
    // among candidates that link with the strokes before it.
    for (std::size_t k = 0; k < line.size(); ++k) {
        const std::uint64_t stroke = line[k];
        StrokeIndexList rest;
        std::uint64_t best = 0;
        bool found = false;
        cacPossibleLinkStroke2(stroke, candidates, rest, best, found, kLinkTolerance, kLinkCoverAbove,
                               kLinkCoveredBelow);
        if (found) {
            // The replacement must also link with the other strokes of the line. The one at k is
            // left out, since the replacement covers it by definition and would fail.
            bool fits = true;
            for (std::size_t j = 0; j < line.size() && fits; ++j)
                fits = j == k || strokesLinkable(best, line[j], kLinkTolerance);
            // emplace keeps an entry that is already there, which matters when the caller hands in
            // a map with content.
            if (fits)
                replacements.emplace(stroke, best);
        }
        candidates.swap(rest);
    }
}

bool ParallelCanalSelect::cacLinkStrokeVec3(StrokeIndexList& candidates, StrokeIndexList& line, bool checkBend,
                                            double x, bool bendPriority) const
{
    if (candidates.empty())
        return false;
    std::map<std::uint64_t, std::uint64_t> replacements;
    // Has to come before the swap below: the candidates are narrowed against the strokes as they
    // stood, and the map is keyed by them.
    noteReplacements(candidates, line, replacements);
    // Replaced in place, so positions in the line hold. This happens even when no candidate is
    // left to add and the method returns false.
    for (std::uint64_t& stroke : line) {
        const auto found = replacements.find(stroke);
        if (found != replacements.end())
            stroke = found->second;
    }
    return bendPriority ? cacLinkStrokeVecBendPrior(candidates, line, checkBend, x)
                        : cacLinkStrokeVec(candidates, line, checkBend, x);
}

bool ParallelCanalSelect::cacLinkStrokeVec3(StrokeIndexList& candidates, StrokeIndexList& line,
                                            std::map<std::uint64_t, std::uint64_t>& replacements, bool checkBend,
                                            double x) const
{
    if (candidates.empty())
        return false;
    // Unlike the other overload, this one leaves the line's strokes as they are and hands the
    // possible replacements to the caller.
    noteReplacements(candidates, line, replacements);
    return cacLinkStrokeVec(candidates, line, checkBend, x);
}

bool ParallelCanalSelect::cacLinkStrokeVec4(StrokeIndexList& candidates, StrokeIndexList& line,
                                            ParallelArcSet& arcs, bool checkBend, double x) const
{
    std::map<std::uint64_t, std::uint64_t> replacements;
    const bool linked = cacLinkStrokeVec3(candidates, line, replacements, checkBend, x);
    // The replacements do not enter the line; their arcs are looked at one by one instead. This
    // runs even when nothing was linked, so arcs can gain entries although the result is false.
    for (const auto& replacement : replacements) {
        if (replacement.second >= m_strokes.size())
            continue;
        for (TopoArc* arc : m_strokes[replacement.second]) {
            // Only the return value counts here, the list is discarded. An arc goes in when it
            // links with no stroke of the line as it now stands, grown strokes included; one
            // without a chord goes in as well.
            StrokeIndexList along;
            if (arc != nullptr && !cacPossibleLinkStroke3(arc, line, along, x))
                arcs.insert(arc);
        }
    }
    return linked;
}

bool ParallelCanalSelect::cacMaxLinkStroke(std::uint64_t i, const StrokeIndexList& candidates,
                                           std::uint64_t& out) const
{
    StrokeIndexList rest;
    // On false, out is left untouched.
    if (!cacPossibleLinkStroke(i, candidates, rest, kLinkTolerance))
        return false;
    out = cacMaxStroke(rest, true, false);
    return true;
}

// ---- Lines of pieces ---------------------------------------------------------------------------

bool ParallelCanalSelect::cacPossibleLinkStrokeArcs(const std::vector<LineSegment>& segments, std::uint64_t i,
                                                    const StrokeIndexList& candidates, StrokeIndexList& out,
                                                    double x) const
{
    // Indices here count pieces within the given vectors, not strokes of the selection, so the
    // members' stroke data play no part.
    if (i >= segments.size())
        return false;
    const std::size_t before = out.size();
    for (std::uint64_t candidate : candidates)
        if (candidate < segments.size() && segmentsLinkable(segments[i], segments[candidate], x))
            out.push_back(candidate);
    return out.size() > before;
}

std::uint64_t ParallelCanalSelect::cacMaxStrokeArcs(const StrokeList& pieces, const std::vector<LineSegment>& segments,
                                                    const StrokeIndexList& candidates, bool longest) const
{
    if (candidates.empty())
        return kLinkNoStroke;
    if (candidates.size() == 1)
        return candidates.front();
    // Lengths are summed once per piece up front instead of in every comparison of the sort.
    std::vector<std::pair<double, std::uint64_t> > order;
    order.reserve(candidates.size());
    for (std::uint64_t candidate : candidates)
        order.emplace_back(candidate < pieces.size() ? cacArcsLength(pieces[candidate]) : 0.0, candidate);
    std::sort(order.begin(), order.end(), [](const std::pair<double, std::uint64_t>& a,
                                             const std::pair<double, std::uint64_t>& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    if (!longest)
        return order.back().second;
    // A piece more than twice as long as its segment winds too much to
    // stand for the line when a straighter one is there.
    for (const auto& entry : order) {
        // A piece of length 100 on a segment of 40 is passed over (100 > 80), one of 70 on a
        // segment of 50 is taken. When all of them wind too much, the longest is used.
        const double chord = entry.second < segments.size() ? segments[entry.second].getLength() : 0.0;
        if (!(entry.first > 2.0 * chord))
            return entry.second;
    }
    return order.front().second;
}

bool ParallelCanalSelect::cacLinkStrokeArcsVec(const StrokeList& pieces, const std::vector<LineSegment>& segments,
                                               StrokeIndexList& candidates, StrokeIndexList& out, std::uint64_t start,
                                               double x) const
{
    if (candidates.empty())
        return false;
    // The start is taken as given, even if it is not among the candidates; the erase then does
    // nothing.
    out.push_back(start);
    linkEraseFirst(candidates, start);
    linkOnward(
        start, candidates, out,
        [&](const StrokeIndexList& rest) { return cacMaxStrokeArcs(pieces, segments, rest, true); },
        [&](std::uint64_t i, const StrokeIndexList& pool, StrokeIndexList& linkable) {
            cacPossibleLinkStrokeArcs(segments, i, pool, linkable, x);
        });
    return true;
}

bool ParallelCanalSelect::cacLinkStrokeArcsVec(const StrokeList& pieces, const std::vector<LineSegment>& segments,
                                               StrokeIndexList& candidates, StrokeIndexList& out, double x) const
{
    if (candidates.empty())
        return false;
    // The second line needs the full list, and the first one removes its starting piece from
    // candidates.
    StrokeIndexList copy = candidates;
    const auto narrow = [&](std::uint64_t i, const StrokeIndexList& pool, StrokeIndexList& linkable) {
        cacPossibleLinkStrokeArcs(segments, i, pool, linkable, x);
    };
    // The line in list order: each time the first piece that links on.
    StrokeIndexList inOrder;
    // Copied out before the erase, which would leave a reference to the front pointing at another
    // piece.
    const std::uint64_t first = candidates.front();
    inOrder.push_back(first);
    candidates.erase(candidates.begin());
    linkOnward(first, candidates, inOrder, [](const StrokeIndexList& rest) { return rest.front(); }, narrow);
    // The line from the longest piece.
    StrokeIndexList fromLongest;
    cacLinkStrokeArcsVec(pieces, segments, copy, fromLongest, cacMaxStrokeArcs(pieces, segments, copy, true), x);

    const auto length = [&](const StrokeIndexList& line) {
        double sum = 0.0;
        for (std::uint64_t index : line)
            if (index < pieces.size())
                sum += cacArcsLength(pieces[index]);
        return sum;
    };
    // On equal sums the line from the longest piece wins. Take straight pieces of 30, 100 and 80
    // where only the first and third link: list order gives 110, the longest alone 100, so list
    // order is used. Either way candidates has lost just its first entry.
    const StrokeIndexList& longer = length(inOrder) > length(fromLongest) ? inOrder : fromLongest;
    out.insert(out.end(), longer.begin(), longer.end());
    return true;
}

} // namespace RefineKernel
} // namespace Vel
