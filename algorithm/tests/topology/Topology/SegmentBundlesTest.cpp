// The bundles of long parallel segments against the tests they stand in
// for: every member a segment is not apart from (PairShortcuts::apart), every
// neighbour a member is not apart from, and every member whose line passes
// within the tolerance of a point must be given to the caller. Segments are
// placed at every scale of distance from the members' lines, around the
// apart test's reach, with the members turned slightly from one another
// (so that their tilt counts) and at two coordinate sizes.

#include "topology/Topology/PairShortcuts.h"
#include "topology/Topology/SegmentBundles.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <Geometries/Point.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <vector>

using Vel::Algorithm::GeometryAlgorithm;
using Vel::Algorithm::SegmentBoxIndex;
using Vel::Algorithm::SegmentBundles;
using Vel::Geometries::Point;
namespace Shortcuts = Vel::Algorithm::PairShortcuts;

namespace {

struct Segments {
    std::vector<Point> starts;
    std::vector<Point> ends;
    void add(const Point& a, const Point& b)
    {
        starts.push_back(a);
        ends.push_back(b);
    }
    std::size_t size() const { return starts.size(); }
    SegmentBoxIndex::Box box(std::size_t k) const
    {
        return SegmentBoxIndex::Box{std::min(starts[k].getX(), ends[k].getX()),
                                    std::min(starts[k].getY(), ends[k].getY()),
                                    std::max(starts[k].getX(), ends[k].getX()),
                                    std::max(starts[k].getY(), ends[k].getY())};
    }
};

class Random {
public:
    double uniform()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<double>(m_state >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ULL;
};

// A fan of long thin segments from points along the x axis to points close
// together near (origin, origin), each turned from the first by up to half
// a millionth of a radian, then short segments and single points scattered
// over the fan's corner at distances from its lines between 1e-4 and 1e2
// reaches, some of them long and nearly parallel to the fan, some sharing a
// fan line's end.
void makeFan(Segments& segments, std::vector<Point>& points, Random& random, double origin, double reach)
{
    const double slope = 0.01;
    for (int i = 1; i <= 60; ++i) {
        const double x = origin + 0.25 * i;
        const double turn = 5e-7 * random.uniform() * 0.25 * i;
        segments.add(Point(x, origin), Point(origin + 1e-4 * i, origin + slope * 0.25 * i + turn));
    }
    const std::size_t fan = segments.size();
    for (int j = 0; j < 3000; ++j) {
        const std::size_t line = static_cast<std::size_t>(random.uniform() * fan);
        const Point& a = segments.starts[line];
        const Point& b = segments.ends[line];
        const double u = random.uniform() * 1.2 - 0.1;
        const double dx = b.getX() - a.getX();
        const double dy = b.getY() - a.getY();
        const double length = std::hypot(dx, dy);
        const double off = reach * std::pow(10.0, random.uniform() * 6 - 4) * (random.uniform() < 0.5 ? -1 : 1);
        const Point p(a.getX() + u * dx - dy / length * off, a.getY() + u * dy + dx / length * off);
        if (j % 3 == 0) {
            points.push_back(p);
            continue;
        }
        // A segment from p: short and of any direction, or up to 50 long
        // and nearly along the line (where the members' tilt counts); one
        // in twenty starts at the fan line's own end.
        const bool along = random.uniform() < 0.5;
        const double size = along ? std::pow(10.0, random.uniform() * 2.7 - 1) : reach * std::pow(10.0, random.uniform() * 4);
        const double angle = along ? std::atan2(dy, dx) + (random.uniform() - 0.5) * 1e-6 : random.uniform() * 6.28;
        const Point start = j % 20 == 1 ? b : p;
        segments.add(start, Point(start.getX() + size * std::cos(angle), start.getY() + size * std::sin(angle)));
    }
}

bool overlapsWidened(const SegmentBoxIndex::Box& a, const SegmentBoxIndex::Box& b, double tolerance)
{
    return SegmentBoxIndex::overlaps(SegmentBoxIndex::expanded(a, tolerance), b);
}

} // namespace

TEST(SegmentBundles, EverySegmentThatMayMeetAMemberIsGiven)
{
    Random random;
    std::size_t checked = 0;
    std::size_t bundledCount = 0;
    for (const double origin : {0.0, 1e5})
        for (const double tolerance : {1e-6, 1e-3})
            for (const double epsilon : {1e-9, 1e-6}) {
                SCOPED_TRACE(testing::Message() << "origin " << origin << " tolerance " << tolerance << " epsilon "
                                                << epsilon);
                const double reach = 4 * tolerance + 1e-9 * std::max(1.0, origin);
                Segments segments;
                std::vector<Point> points;
                makeFan(segments, points, random, origin, reach);
                const std::size_t count = segments.size();
                SegmentBundles bundles;
                auto startAt = [&segments](std::uint64_t k) { return &segments.starts[k]; };
                auto endAt = [&segments](std::uint64_t k) { return &segments.ends[k]; };
                auto each = [&segments](auto visit) {
                    for (std::size_t k = 0; k < segments.size(); ++k)
                        visit(k, segments.starts[k], segments.ends[k]);
                };
                bundles.build(count, startAt, endAt, each, tolerance, epsilon);
                ASSERT_FALSE(bundles.empty());
                for (std::size_t b = 0; b < bundles.bundles().size(); ++b) {
                    std::vector<std::uint64_t> near;
                    for (std::size_t k = 0; k < count; ++k)
                        if (overlapsWidened(bundles.bundles()[b].cover, segments.box(k), tolerance))
                            near.push_back(k);
                    bundles.addNeighbours(b, near, startAt, endAt);
                }
                std::size_t given = 0;
                std::size_t pairs = 0;
                for (std::size_t q = 0; q < count; ++q) {
                    const Point& qs = segments.starts[q];
                    const Point& qe = segments.ends[q];
                    std::set<std::uint64_t> seen;
                    auto take = [&seen](const SegmentBundles::Member& member) { seen.insert(member.key); };
                    for (const SegmentBundles::Bundle& bundle : bundles.bundles())
                        bundles.near(bundle, qs, qe, take);
                    if (bundles.bundled(q))
                        bundles.nearNeighbours(bundles.bundleOf(q), qs, qe, take);
                    given += seen.size();
                    for (std::size_t k = 0; k < count; ++k) {
                        // Members for every segment; neighbours for members.
                        if (k == q || !(bundles.bundled(k) || bundles.bundled(q)))
                            continue;
                        if (!overlapsWidened(segments.box(q), segments.box(k), tolerance))
                            continue;
                        ++pairs;
                        if (!Shortcuts::apart(qs, qe, segments.starts[k], segments.ends[k], tolerance, epsilon) &&
                            seen.count(k) == 0)
                            ADD_FAILURE() << "segment " << q << " not given " << k;
                    }
                }
                // A point's members: those its square of the tolerance meets
                // whose lines pass closer than the tolerance.
                for (const Point& p : points) {
                    const SegmentBoxIndex::Box around{p.getX() - tolerance, p.getY() - tolerance,
                                                      p.getX() + tolerance, p.getY() + tolerance};
                    std::set<std::uint64_t> seen;
                    for (const SegmentBundles::Bundle& bundle : bundles.bundles())
                        bundles.nearPoint(bundle, p, [&seen](const SegmentBundles::Member& m) { seen.insert(m.key); });
                    for (std::size_t k = 0; k < count; ++k) {
                        if (!bundles.bundled(k) || !SegmentBoxIndex::overlaps(around, segments.box(k)))
                            continue;
                        const double d = GeometryAlgorithm::cacPtDistToLine(segments.starts[k], segments.ends[k], p,
                                                                            true, false, GeometryAlgorithm::GeoALG_ZERO);
                        if (d < tolerance * tolerance && seen.count(k) == 0)
                            ADD_FAILURE() << "point (" << p.getX() << ' ' << p.getY() << ") not given " << k;
                        ++checked;
                    }
                }
                for (std::size_t k = 0; k < count; ++k)
                    bundledCount += bundles.bundled(k) ? 1 : 0;
                // Where the fan's lines lie far apart for the reach, the
                // bundles leave out most pairs of overlapping boxes.
                if (tolerance < 1e-5 && origin == 0.0) {
                    EXPECT_LT(given * 4, pairs);
                }
            }
    EXPECT_GT(checked, 1000u);
    EXPECT_GT(bundledCount, 100u);
}

TEST(SegmentBundles, NothingIsBundledWithoutAFan)
{
    // Long segments along the axes, or of many directions, or a fan beside
    // a coordinate that is not a number, make no bundle.
    Random random;
    // Each set holds enough segments for bundles to be looked for, most of
    // them short.
    auto shortOnes = [](Segments& segments) {
        for (int i = 0; i < 2000; ++i)
            segments.add(Point(i * 0.5, -10), Point(i * 0.5 + 0.5, -10));
    };
    Segments upright;
    for (int i = 0; i < 100; ++i)
        upright.add(Point(i, 0), Point(i, 50));
    for (int i = 0; i < 100; ++i)
        upright.add(Point(i, 50), Point(i + 50, 50));
    shortOnes(upright);
    Segments scattered;
    for (int i = 0; i < 200; ++i) {
        const double angle = random.uniform() * 3.14;
        scattered.add(Point(i, 0), Point(i + 50 * std::cos(angle), 50 * std::sin(angle)));
    }
    shortOnes(scattered);
    Segments unknown;
    for (int i = 1; i <= 60; ++i)
        unknown.add(Point(0.25 * i, 0), Point(1e-4 * i, 0.0025 * i));
    shortOnes(unknown);
    unknown.add(Point(NAN, 0), Point(1, 1));
    Segments fan;
    for (int i = 1; i <= 60; ++i)
        fan.add(Point(0.25 * i, 0), Point(1e-4 * i, 0.0025 * i));
    shortOnes(fan);
    for (Segments* segments : {&upright, &scattered, &unknown, &fan}) {
        SegmentBundles bundles;
        auto each = [segments](auto visit) {
            for (std::size_t k = 0; k < segments->size(); ++k)
                visit(k, segments->starts[k], segments->ends[k]);
        };
        bundles.build(
            segments->size(), [segments](std::uint64_t k) { return &segments->starts[k]; },
            [segments](std::uint64_t k) { return &segments->ends[k]; }, each, 1e-6, 1e-9);
        // The same fan without the segment that is not a number is one.
        EXPECT_EQ(bundles.empty(), segments != &fan);
    }
}
