#pragma once

// Bundles of long, parallel segments of an intersection run, each sorted
// across its direction, so that a pair loop reaches the members that can
// come near a segment without visiting the rest.
//
// Long thin segments whose boxes all overlap while the segments stay apart
// (a fan of lines from points along one side to points close together far
// away, nearly parallel to one another) make every pair of them, and every
// short segment near their common corner paired with each of them, a pair
// of overlapping boxes: a pair loop over boxes grows with the square of the
// fan, although PairShortcuts::ApartTest rejects nearly every such pair.
// Here the long segments of nearly one direction form a bundle; in a frame
// rotated to the bundle's direction each member spans a narrow interval
// across it, and a segment whose ends both lie far enough beyond a member's
// interval lies wholly on one side of that member's line, farther than the
// apart test's reach, by a margin that also covers the rounding of the
// rotated coordinates and of the apart test's own arithmetic. Such pairs
// are exactly ones the apart test calls apart, so leaving them out changes
// no result; every other member overlapping the search box is given to the
// caller, who runs the usual tests on it.

#include "index/SegmentBoxIndex.h"

#include <Geometries/Point.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace Vel {
namespace Algorithm {

class SegmentBundles {
public:
    typedef std::uint64_t Key;
    typedef SegmentBoxIndex::Box Box;

    // One member: its interval across the bundle's direction, its box and
    // its key.
    struct Member {
        double low;
        double high;
        Box box;
        Key key;
    };

    struct Bundle {
        // The unit direction (c, s): across it a point lies at c * y - s * x.
        double c;
        double s;
        // A bound on the tangent of every member's angle to the direction.
        double tilt;
        // The widest interval of a member, the largest width plus height of
        // a member's box, and how far along the direction a member's box
        // reaches beyond the member at most.
        double widest;
        double longest;
        double excess;
        // The cover of the members' boxes.
        Box cover;
        // The members, by the low end of their intervals.
        std::size_t first;
        std::size_t count;
        // The segments outside bundles whose boxes come within the
        // tolerance of the cover, likewise, with their widest interval and
        // largest width plus height.
        std::size_t neighbourFirst;
        std::size_t neighbourCount;
        double neighbourWidest;
        double neighbourLongest;
    };

    // Forgets every bundle.
    void clear()
    {
        m_bundles.clear();
        m_members.clear();
        m_neighbours.clear();
        m_bundled.clear();
    }

    // Gathers the bundles among count segments, segment k running from
    // *start(k) to *end(k), for the apart test of the tolerance and epsilon
    // given. A segment is bundled when it is long (its width and height
    // together at least kLongFactor times the lower quartile of a sample
    // of the segments') with finite coordinates, at least kLeast others share its
    // direction within kAngle, and their boxes overlap much; nothing is
    // bundled among fewer than kFewest segments, or when the tolerance or
    // epsilon is not finite.
    // each(visit) calls visit(k, *start(k), *end(k)) for every k in turn, as
    // a caller that holds the segments line by line walks them cheaply.
    template <class Start, class End, class Each>
    void build(std::size_t count, Start start, End end, Each each, double tolerance, double epsilon);

    bool empty() const { return m_bundles.empty(); }
    bool bundled(Key key) const { return !m_bundled.empty() && m_bundled[key] != 0; }
    // The bundle of a bundled segment.
    const Bundle& bundleOf(Key key) const { return m_bundles[m_bundled[key] - 1]; }

    // Gives each bundle its neighbours: of the keys given (those a search
    // with the bundle's cover, widened by the tolerance, found), the ones
    // outside every bundle.
    template <class Start, class End>
    void addNeighbours(std::size_t bundle, const std::vector<std::uint64_t>& keys, Start start, End end);
    const std::vector<Bundle>& bundles() const { return m_bundles; }

    // Calls visit(member) for every member of the bundle that a segment from
    // qs to qe (its box widened by the tolerance meeting the member's box)
    // may not be apart from: every member but those whose line the segment
    // lies beyond, on one side, by more than the apart test's reach.
    template <class Visit>
    void near(const Bundle& bundle, const Geometries::Point& qs, const Geometries::Point& qe, Visit visit) const;
    // Calls visit(neighbour) for every neighbour of the bundle that its
    // member from qs to qe may not be apart from (the box of the neighbour
    // meeting the member's box widened by the tolerance): every neighbour
    // but those lying beyond the member's line, on one side, by more than
    // the apart test's reach.
    template <class Visit>
    void nearNeighbours(const Bundle& bundle, const Geometries::Point& qs, const Geometries::Point& qe,
                        Visit visit) const;
    // Calls visit(member) for every member of the bundle whose line may pass
    // closer to p than the tolerance (its box meeting the square of the
    // tolerance around p), by squaredDistanceToLine's arithmetic, which is
    // the apart test's: every member but those p lies farther from.
    template <class Visit>
    void nearPoint(const Bundle& bundle, const Geometries::Point& p, Visit visit) const;

private:
    static constexpr double kLongFactor = 16.0;
    static constexpr std::size_t kLeast = 8;
    static constexpr double kAngle = 1.0 / (1 << 20);
    static constexpr double kOverlap = 2.0;
    // Fewer segments than this make no bundles: their pair loops are short
    // whatever their boxes, and the search for bundles would cost more.
    static constexpr std::size_t kFewest = 1024;
    // Relative slack beyond every rounding the bounds below meet.
    static constexpr double kSlack = 1.0 / (1ULL << 40);

    // Calls visit(m) for every one of [begin, end), sorted by the low ends
    // of their intervals, whose interval meets [low - margin, high +
    // margin]: their low ends lie from low - margin - widest (widest being
    // the widest interval among them) to high + margin.
    template <class Visit>
    static void visitMeeting(const Member* begin, const Member* end, double low, double high, double margin,
                             double widest, double largest, Visit visit)
    {
        const double from = low - margin - widest * (1.0 + kSlack) - kSlack * largest;
        const double to = high + margin;
        const Member* m = std::lower_bound(begin, end, from, [](const Member& x, double v) { return x.low < v; });
        for (; m != end && !(m->low > to); ++m)
            if (!(m->high < low - margin))
                visit(*m);
    }

    double across(const Bundle& bundle, const Geometries::Point& p) const
    {
        return bundle.c * p.getY() - bundle.s * p.getX();
    }

    std::vector<Bundle> m_bundles;
    std::vector<Member> m_members;
    std::vector<Member> m_neighbours;
    // For each key, 1 + the index of its bundle, or 0.
    std::vector<std::uint32_t> m_bundled;
    double m_tolerance = 0.0;
    double m_epsilon = 0.0;
    // The largest coordinate magnitude of the long segments (at least 1).
    double m_largest = 1.0;
    // The rounding error of a coordinate across a bundle's direction.
    double m_rounding = 0.0;
};

template <class Start, class End, class Each>
void SegmentBundles::build(std::size_t count, Start start, End end, Each each, double tolerance, double epsilon)
{
    clear();
    if (!std::isfinite(tolerance) || !std::isfinite(epsilon) || count < kFewest)
        return;
    m_tolerance = std::fabs(tolerance);
    m_epsilon = std::fabs(epsilon);
    // The scale of a long segment: the lower quartile of the segments'
    // widths and heights together (the join lines a split inserts are often
    // half of the segments, beside the skeleton's short ones), from a sample
    // of one segment in each stretch of stride, at a position within it that
    // varies from stretch to stretch (segments that alternate, a long one
    // after a short one, would give a fixed position one kind only). Sizes
    // that are not finite stay out.
    // The sizes of the sample's segments off the axes are kept besides: a
    // sample without a long one among them tells of no fan worth a bundle
    // (one that would be, a few hundred lines among a few thousand
    // segments, gives the sample several), and the segments are not read
    // one by one.
    const std::size_t stride = std::max<std::size_t>(1, count / 1024);
    std::vector<double> sample;
    std::vector<double> oblique;
    sample.reserve(count / stride + 1);
    for (std::size_t from = 0, n = 0; from < count; from += stride, ++n) {
        const std::size_t k = from + (n * 2654435761u) % stride;
        if (k >= count)
            break;
        const double w = std::fabs(end(k)->getX() - start(k)->getX());
        const double h = std::fabs(end(k)->getY() - start(k)->getY());
        if (std::isfinite(w + h))
            sample.push_back(w + h);
        if (w > 0.0 && h > 0.0)
            oblique.push_back(w + h);
    }
    if (sample.size() < kLeast + 1)
        return;
    std::nth_element(sample.begin(), sample.begin() + sample.size() / 4, sample.end());
    const double longest = kLongFactor * sample[sample.size() / 4];
    if (std::none_of(oblique.begin(), oblique.end(), [longest](double size) { return size >= longest; }))
        return;
    // The long segments by their direction's angle in [0, pi), leaving out
    // those along an axis: their boxes, lines themselves, overlap only
    // along one line. A finite width and height mean finite coordinates.
    std::vector<std::pair<double, Key> > angles;
    m_largest = 1.0;
    // Nothing is bundled beside a segment whose coordinates are not all
    // finite: the box searches that gather the bundles' neighbours may not
    // find it.
    bool finite = true;
    each([&](Key k, const Geometries::Point& a, const Geometries::Point& b) {
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double w = std::fabs(dx);
        const double h = std::fabs(dy);
        finite = finite && std::isfinite(w + h);
        if (!(w > 0.0 && h > 0.0 && w + h >= longest))
            return;
        // A measure that grows with the angle of the direction in [0, pi)
        // (the direction turned upwards), at between half and the whole
        // rate of the angle: 1 - dx / (|dx| + |dy|).
        const double ux = dy > 0.0 ? dx : -dx;
        angles.emplace_back(1.0 - ux / (w + h), k);
        m_largest = std::max(m_largest, std::max(std::max(std::fabs(a.getX()), std::fabs(a.getY())),
                                                 std::max(std::fabs(b.getX()), std::fabs(b.getY()))));
    });
    // Far from overflowing: the apart test squares products of coordinates.
    if (!finite || angles.size() < kLeast + 1 || !(m_largest < 1e50))
        return;
    std::sort(angles.begin(), angles.end());
    // A rotated coordinate c * y - s * x with |c|, |s| <= 1 comes within
    // a few units in the last place of the largest coordinate of the exact
    // one; this bound is far beyond that.
    m_rounding = 64.0 * std::numeric_limits<double>::epsilon() * m_largest;
    m_bundled.assign(count, 0);
    struct Extra {
        double tilt;
        double excess;
    };
    std::vector<Member> members;
    std::vector<Extra> extras;
    std::vector<std::size_t> order;
    for (std::size_t first = 0; first < angles.size();) {
        std::size_t last = first + 1;
        while (last < angles.size() && angles[last].first - angles[first].first <= kAngle)
            ++last;
        if (last - first < kLeast + 1) {
            first = last;
            continue;
        }
        double c = 0.0;
        double s = 0.0;
        {
            const Key middle = angles[first + (last - first) / 2].second;
            const double dx = end(middle)->getX() - start(middle)->getX();
            const double dy = end(middle)->getY() - start(middle)->getY();
            const double length = std::hypot(dx, dy);
            c = dx / length;
            s = dy / length;
        }
        // Each member's interval across the direction, box, tilt bound and
        // box excess; those that do not run mainly along the direction stay
        // out.
        members.clear();
        extras.clear();
        for (std::size_t at = first; at < last; ++at) {
            const Key key = angles[at].second;
            const Geometries::Point& a = *start(key);
            const Geometries::Point& b = *end(key);
            const double va = c * a.getY() - s * a.getX();
            const double vb = c * b.getY() - s * b.getX();
            // Along the direction: c * x + s * y.
            const double ua = c * a.getX() + s * a.getY();
            const double ub = c * b.getX() + s * b.getY();
            const double along = std::fabs(ub - ua) - 2.0 * m_rounding;
            if (!(along > 0.0) || !(std::fabs(vb - va) + 2.0 * m_rounding < along))
                continue;
            const Box box{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY()), std::max(a.getX(), b.getX()),
                          std::max(a.getY(), b.getY())};
            // The box spans |c| w + |s| h along the direction, the member
            // |ub - ua| of it.
            const double spanned = std::fabs(c) * (box.maxX - box.minX) + std::fabs(s) * (box.maxY - box.minY);
            members.push_back(Member{std::min(va, vb), std::max(va, vb), box, key});
            extras.push_back(Extra{(std::fabs(vb - va) + 2.0 * m_rounding) / along,
                                   spanned - std::fabs(ub - ua) + 2.0 * m_rounding});
        }
        // No run of them can pass the overlap test below unless their boxes'
        // areas together exceed kOverlap times the largest one (segments
        // along an axis, side by side, have none).
        {
            double areas = 0.0;
            double largestArea = 0.0;
            for (const Member& member : members) {
                const double area = (member.box.maxX - member.box.minX) * (member.box.maxY - member.box.minY);
                areas += area;
                largestArea = std::max(largestArea, area);
            }
            if (!(areas > kOverlap * largestArea)) {
                first = last;
                continue;
            }
        }
        order.resize(members.size());
        for (std::size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::sort(order.begin(), order.end(), [&members](std::size_t x, std::size_t y) {
            return members[x].low < members[y].low || (members[x].low == members[y].low && members[x].key < members[y].key);
        });
        // Runs across the direction without a gap wider than the next
        // member's width and height (two fans of one direction at opposite
        // corners of a face are two bundles), each a bundle when its boxes
        // overlap much: their areas together more than kOverlap times the
        // cover's. Members that lie side by side are found as cheaply by
        // their boxes.
        auto sizeOf = [](const Member& m) { return (m.box.maxX - m.box.minX) + (m.box.maxY - m.box.minY); };
        for (std::size_t from = 0; from < order.size();) {
            std::size_t to = from + 1;
            double high = members[order[from]].high;
            while (to < order.size() && !(members[order[to]].low - high > sizeOf(members[order[to]]))) {
                high = std::max(high, members[order[to]].high);
                ++to;
            }
            if (to - from >= kLeast + 1) {
                Bundle bundle{c, s, 0.0, 0.0, 0.0, 0.0, Box{INFINITY, INFINITY, -INFINITY, -INFINITY},
                              m_members.size(), to - from, 0, 0, 0.0, 0.0};
                double areas = 0.0;
                for (std::size_t k = from; k < to; ++k) {
                    const Member& member = members[order[k]];
                    const Extra& extra = extras[order[k]];
                    const Box& box = member.box;
                    bundle.tilt = std::max(bundle.tilt, extra.tilt);
                    bundle.excess = std::max(bundle.excess, extra.excess);
                    bundle.widest = std::max(bundle.widest, member.high - member.low);
                    bundle.longest = std::max(bundle.longest, (box.maxX - box.minX) + (box.maxY - box.minY));
                    bundle.cover.minX = std::min(bundle.cover.minX, box.minX);
                    bundle.cover.minY = std::min(bundle.cover.minY, box.minY);
                    bundle.cover.maxX = std::max(bundle.cover.maxX, box.maxX);
                    bundle.cover.maxY = std::max(bundle.cover.maxY, box.maxY);
                    areas += (box.maxX - box.minX) * (box.maxY - box.minY);
                }
                const double coverArea =
                    (bundle.cover.maxX - bundle.cover.minX) * (bundle.cover.maxY - bundle.cover.minY);
                if (bundle.tilt < 1.0 && areas > kOverlap * coverArea) {
                    for (std::size_t k = from; k < to; ++k) {
                        m_members.push_back(members[order[k]]);
                        m_bundled[members[order[k]].key] = static_cast<std::uint32_t>(m_bundles.size() + 1);
                    }
                    m_bundles.push_back(bundle);
                }
            }
            from = to;
        }
        first = last;
    }
    if (m_bundles.empty())
        m_bundled.clear();
}

template <class Visit>
void SegmentBundles::near(const Bundle& bundle, const Geometries::Point& qs, const Geometries::Point& qe,
                          Visit visit) const
{
    const Member* members = m_members.data() + bundle.first;
    const Member* membersEnd = members + bundle.count;
    const double coordinates[4] = {qs.getX(), qs.getY(), qe.getX(), qe.getY()};
    bool finite = true;
    double largest = m_largest;
    for (double v : coordinates) {
        finite = finite && std::isfinite(v);
        largest = std::max(largest, std::fabs(v));
    }
    if (!finite || !(largest < 1e50)) {
        // Nothing is known of such a segment's side: every member.
        for (const Member* m = members; m != membersEnd; ++m)
            visit(*m);
        return;
    }
    // The rounding of the rotated coordinates of the segment and the members.
    const double rounding = 64.0 * std::numeric_limits<double>::epsilon() * largest;
    // The segment's width and height together, and its interval across.
    const double size = std::fabs(qe.getX() - qs.getX()) + std::fabs(qe.getY() - qs.getY());
    const double vs = across(bundle, qs);
    const double ve = across(bundle, qe);
    const double low = std::min(vs, ve);
    const double high = std::max(vs, ve);
    // The apart test's reach for the pair is at most this: four tolerances,
    // the snapping over both lengths and the rounding of the coordinates.
    const double reach = 4.0 * m_tolerance + 2.0 * m_epsilon * (size + bundle.longest + 4.0 * m_tolerance) +
                         1e-9 * largest;
    // An end of the segment whose box, widened by the tolerance, meets a
    // member's box lies along the direction within size + 2 tolerances of
    // the box's span, and so within that and the bundle's excess of the
    // member's own span, where the member's line stays within tilt
    // times that of the member's interval across. Beyond that, the distance
    // to the line is the distance across, shortened by the cosine of the
    // member's angle (at least 1 / (1 + tilt)); the reach and the rounding
    // of both sides' coordinates are added, each with the slack.
    const double margin = (bundle.tilt * (size + 2.0 * m_tolerance + bundle.excess) + reach * (1.0 + bundle.tilt) +
                           4.0 * rounding) * (1.0 + kSlack) + kSlack * largest;
    // Members whose interval lies wholly beyond [low - margin, high +
    // margin] are apart from the segment.
    visitMeeting(members, membersEnd, low, high, margin, bundle.widest, largest, visit);
}

template <class Start, class End>
void SegmentBundles::addNeighbours(std::size_t index, const std::vector<std::uint64_t>& keys, Start start, End end)
{
    Bundle& bundle = m_bundles[index];
    bundle.neighbourFirst = m_neighbours.size();
    for (std::uint64_t key : keys) {
        if (m_bundled[key] != 0)
            continue;
        const Geometries::Point& a = *start(key);
        const Geometries::Point& b = *end(key);
        const double va = across(bundle, a);
        const double vb = across(bundle, b);
        const Box box{std::min(a.getX(), b.getX()), std::min(a.getY(), b.getY()), std::max(a.getX(), b.getX()),
                      std::max(a.getY(), b.getY())};
        m_neighbours.push_back(Member{std::min(va, vb), std::max(va, vb), box, key});
        bundle.neighbourWidest = std::max(bundle.neighbourWidest, std::max(va, vb) - std::min(va, vb));
        bundle.neighbourLongest = std::max(bundle.neighbourLongest, (box.maxX - box.minX) + (box.maxY - box.minY));
        m_largest = std::max(m_largest, std::max(std::max(std::fabs(a.getX()), std::fabs(a.getY())),
                                                 std::max(std::fabs(b.getX()), std::fabs(b.getY()))));
    }
    bundle.neighbourCount = m_neighbours.size() - bundle.neighbourFirst;
    std::sort(m_neighbours.begin() + bundle.neighbourFirst, m_neighbours.end(),
              [](const Member& x, const Member& y) { return x.low < y.low || (x.low == y.low && x.key < y.key); });
}

template <class Visit>
void SegmentBundles::nearNeighbours(const Bundle& bundle, const Geometries::Point& qs, const Geometries::Point& qe,
                                    Visit visit) const
{
    const Member* neighbours = m_neighbours.data() + bundle.neighbourFirst;
    const Member* neighboursEnd = neighbours + bundle.neighbourCount;
    // The member's coordinates are finite and counted in m_largest, as are
    // every neighbour's.
    const double largest = m_largest;
    if (!(largest < 1e50)) {
        for (const Member* m = neighbours; m != neighboursEnd; ++m)
            visit(*m);
        return;
    }
    const double rounding = 64.0 * std::numeric_limits<double>::epsilon() * largest;
    const double size = std::fabs(qe.getX() - qs.getX()) + std::fabs(qe.getY() - qs.getY());
    const double vs = across(bundle, qs);
    const double ve = across(bundle, qe);
    const double low = std::min(vs, ve);
    const double high = std::max(vs, ve);
    const double reach = 4.0 * m_tolerance + 2.0 * m_epsilon * (size + bundle.neighbourLongest + 4.0 * m_tolerance) +
                         1e-9 * largest;
    // As in near, with the roles turned: the line is the member's (its
    // tangent to the direction within tilt, its box beyond it along the
    // direction by at most excess), and an end of a neighbour whose box
    // meets the member's widened box lies along the direction within the
    // neighbour's width and height and two tolerances of the member's box.
    const double margin =
        (bundle.tilt * (bundle.neighbourLongest + 2.0 * m_tolerance + bundle.excess) + reach * (1.0 + bundle.tilt) +
         4.0 * rounding) * (1.0 + kSlack) + kSlack * largest;
    visitMeeting(neighbours, neighboursEnd, low, high, margin, bundle.neighbourWidest, largest, visit);
}

template <class Visit>
void SegmentBundles::nearPoint(const Bundle& bundle, const Geometries::Point& p, Visit visit) const
{
    const Member* members = m_members.data() + bundle.first;
    const Member* membersEnd = members + bundle.count;
    double largest = m_largest;
    const bool finite = std::isfinite(p.getX()) && std::isfinite(p.getY());
    largest = std::max(largest, std::max(std::fabs(p.getX()), std::fabs(p.getY())));
    if (!finite || !(largest < 1e50)) {
        for (const Member* m = members; m != membersEnd; ++m)
            visit(*m);
        return;
    }
    const double rounding = 64.0 * std::numeric_limits<double>::epsilon() * largest;
    const double v = across(bundle, p);
    // As in near for a segment of length 0 at p, with the tolerance for the
    // reach.
    const double margin = (bundle.tilt * (2.0 * m_tolerance + bundle.excess) + m_tolerance * (1.0 + bundle.tilt) +
                           4.0 * rounding) * (1.0 + kSlack) + kSlack * largest;
    visitMeeting(members, membersEnd, v, v, margin, bundle.widest, largest, visit);
}

} // namespace Algorithm
} // namespace Vel
