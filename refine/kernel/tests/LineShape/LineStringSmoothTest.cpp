// Line smoothing: the corner-cutting styles (1, 2, 9, 10), the curve styles
// (3 to 7), the do-nothing codes and the bounds on growth and on bad input.

#include <RefineKernel/LineShape/LineStringSmooth.h>

#include "LineShapeTestSupport.h"


#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <limits>

namespace Vel {
namespace RefineKernel {
namespace {

using LineShapeTest::coordinatesOf;
using LineShapeTest::isSubsequence;
using LineShapeTest::lineOf;
using LineShapeTest::XYList;

// Both legs have length sqrt(2) and meet at a right angle in (1, 1).
const XYList kSmoothTent = {{0, 0}, {1, 1}, {2, 0}};
// Closed by repeating the first point: four corners, five points.
const XYList kSmoothSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
// x grows, y waves: every style bends it somewhere.
const XYList kSmoothWave = {{0, 0}, {1, 2}, {2, -1}, {3, 2.5}, {4, -0.5}, {5, 1.5}, {6, 0}};

// The result of one run. The points are filled in even when smoothed is false; they are then the
// unchanged copy of the input.
struct SmoothRun {
    XYList points;
    bool smoothed;
};

// Runs one smoother from settings to result. The line and the smoother are both local, so the
// points are copied out before either is destroyed.
SmoothRun smoothRun(const XYList& input, int style, double rate, double tension = 0.5)
{
    LineStringSmooth smoother;
    auto line = lineOf(input);
    // The cast lets the tables pass plain numbers, including codes such as 0 and 11 that make
    // nothing.
    smoother.setSmoothStyle(static_cast<LineStringSmoothStyle>(style));
    smoother.setSmoothRate(rate);
    smoother.setTension(tension);
    smoother.setLineString(line.get());
    smoother.process();
    return SmoothRun{coordinatesOf(smoother.getSmoothedLineString()), smoother.isSmoothed()};
}

void expectSmoothPoints(const XYList& expected, const XYList& actual)
{
    // The loop reads both lists with one index, so the counts must agree first. A fatal failure
    // leaves this helper but not the calling test.
    ASSERT_EQ(expected.size(), actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(expected[i].first, actual[i].first, 1e-12) << i;
        EXPECT_NEAR(expected[i].second, actual[i].second, 1e-12) << i;
    }
}

TEST(LineStringSmoothCorners, CutsByTable)
{
    // Each cut point lies a quarter of its leg away from the corner: (1, 1) moves back to (0.75,
    // 0.75) on the first leg and on to (1.25, 0.75) on the second. Style 9 reaches the same points
    // with the default tension 0.5.
    const XYList cutTent = {{0, 0}, {0.75, 0.75}, {1.25, 0.75}, {2, 0}};
    // The ratios named in the style 10 rows fit the squared height over the squared base of the
    // corner: 1 / 4 = 0.25 for the tent, 9 / 4 = 2.25 for the corner at (1, 3).
    struct Case {
        const char* name;
        XYList input;
        int style;
        double rate;
        bool smoothed;
        XYList expected;
    } cases[] = {
        {"style 1 at rate 0 returns the points", kSmoothTent, 1, 0, true, kSmoothTent},
        {"style 2 at rate 0 returns the points", kSmoothTent, 2, 0, true, kSmoothTent},
        {"style 1 at rate 1 cuts the corner", kSmoothTent, 1, 1, true, cutTent},
        {"style 9 at rate 1 cuts the corner", kSmoothTent, 9, 1, true, cutTent},
        {"style 9 on two points returns the copy", {{0, 0}, {1, 1}}, 9, 3, false, {{0, 0}, {1, 1}}},
        {"style 10 on two points returns the copy", {{0, 0}, {1, 1}}, 10, 3, false, {{0, 0}, {1, 1}}},
        {"style 10 keeps a right angle of ratio 0.25", kSmoothTent, 10, 1, true, kSmoothTent},
        {"style 10 cuts a corner of ratio 2.25", {{0, 0}, {1, 3}, {2, 0}}, 10, 1, true,
         {{0, 0}, {0.75, 2.25}, {1.25, 2.25}, {2, 0}}},
        {"code 0 makes nothing", kSmoothTent, 0, 3, false, kSmoothTent},
        {"code 8 makes nothing", kSmoothTent, 8, 3, false, kSmoothTent},
        {"code 11 makes nothing", kSmoothTent, 11, 3, false, kSmoothTent},
        // A triple with a zero-length leg passes through instead of leaving
        // a gap of three points.
        {"style 2 keeps a triple it cannot build", {{0, 0}, {0, 0}, {1, 1}, {2, 0}}, 2, 1, true,
         {{0, 0}, {0, 0}, {1, 1}, {2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmoothRun run = smoothRun(c.input, c.style, c.rate);
        // The flag is checked apart from the points, because a run can count as smoothed and still
        // return its input, as at rate 0.
        EXPECT_EQ(c.smoothed, run.smoothed);
        expectSmoothPoints(c.expected, run.points);
    }
}

TEST(LineStringSmoothCorners, TensionStylesClampAndKeepTheirSettings)
{
    LineStringSmooth smoother;
    auto line = lineOf(kSmoothTent);
    smoother.setSmoothStyle(ErasedCapeTension);
    // Rate and tension are both out of range on purpose. The getters must afterwards report the
    // values used, 10 and 0, not the ones passed in.
    smoother.setSmoothRate(25);
    smoother.setTension(-3);
    smoother.setLineString(line.get());
    smoother.process();
    EXPECT_EQ(10, smoother.getSmoothRate());
    EXPECT_EQ(0, smoother.getTension());
    // Each pass of an open line of n points gives 2n - 2: 3, 4, 6, 10 ... 1026.
    const auto& out = smoother.getSmoothedLineString()->getPoints();
    // After k passes the count is 2^k + 2, so 1026 = 2^10 + 2 proves that ten passes ran and not
    // 25.
    ASSERT_EQ(1026u, out.size());
    EXPECT_EQ(Geometries::Point(0, 0), out.front());
    EXPECT_EQ(Geometries::Point(2, 0), out.back());
    // Cut ratio 0.05 at tension 0: the first cut point of the first pass
    // lies 0.05 of the way from the middle vertex, and later passes only
    // cut nearer the ends.
    EXPECT_NEAR(out[1].getX(), out[1].getY(), 1e-12);
}

TEST(LineStringSmoothCorners, ClosedLinesComeBackClosedWithTheirPoints)
{
    for (int style : {1, 2, 9, 10}) {
        SCOPED_TRACE(style);
        const SmoothRun run = smoothRun(kSmoothSquare, style, 2);
        EXPECT_TRUE(run.smoothed);
        // Fatal, because the check for a doubled closing point reads the last point but one.
        ASSERT_GE(run.points.size(), 4u);
        EXPECT_EQ(run.points.front(), run.points.back());
        // No doubled closing point.
        EXPECT_NE(run.points[run.points.size() - 2], run.points.back());
    }
    // The square's points 3 and 4 are left over by the triples (0, 1, 2):
    // they stay.
    const SmoothRun once = smoothRun(kSmoothSquare, 1, 1);
    // One pass cuts just the corner (10, 0) of the triple (0, 0), (10, 0), (10, 10), a quarter of
    // each leg away: (7.5, 0) and (10, 2.5). The other corners come through unchanged.
    expectSmoothPoints({{0, 0}, {7.5, 0}, {10, 2.5}, {10, 10}, {0, 10}, {0, 0}}, once.points);
}

TEST(LineStringSmoothCorners, SetLineStringWithNullKeepsTheLine)
{
    LineStringSmooth smoother;
    auto line = lineOf(kSmoothTent);
    smoother.setLineString(line.get());
    smoother.setLineString(nullptr);
    smoother.setSmoothStyle(ErasedCape);
    smoother.setSmoothRate(1);
    smoother.process();
    // Four points are the tent with its corner cut, so the null call did not displace the line set
    // before it.
    EXPECT_EQ(4u, smoother.getSmoothedLineString()->getPointsCount());
    smoother.reset();
    EXPECT_EQ(nullptr, smoother.getSmoothedLineString());
    smoother.process(); // no line: nothing
    EXPECT_FALSE(smoother.isSmoothed());
}

// The x values grow by 1 and y alternates between 0 and 1. Every inner vertex is thus a corner,
// and no segment is vertical, which would make style 5 fail for another reason.
XYList smoothZigzag(std::size_t n)
{
    XYList out;
    for (std::size_t i = 0; i < n; ++i)
        out.emplace_back(static_cast<double>(i), i % 2 == 0 ? 0.0 : 1.0);
    return out;
}

TEST(LineStringSmoothLimits, StylesFailRatherThanGrowWithoutBound)
{
    const XYList line = smoothZigzag(1000);
    // Rate 4 puts three points into a bent segment. At that pattern a rate of 1e8 over 999
    // segments asks for about 1e11 points. Infinity has its own row because converting it to an
    // integer is undefined in C++.
    struct Case {
        int style;
        double rate;
    } cases[] = {{1, 50}, {2, 50}, {4, 1e8}, {5, 1e8}, {6, 1e8}, {7, 1e8},
                 {5, std::numeric_limits<double>::infinity()}};
    for (const Case& c : cases) {
        // Style 2 learns of the cap only by building up to it (a triple
        // gives three to seven points): seconds under a sanitizer.
        if (c.style == 2 && LineShapeTest::kSanitized)
            continue;
        SCOPED_TRACE(c.style);
        const SmoothRun run = smoothRun(line, c.style, c.rate);
        EXPECT_FALSE(run.smoothed);
        // Giving up must return the whole input, not a partly built line.
        EXPECT_EQ(line, run.points);
    }
}

TEST(LineStringSmoothLimits, NonFiniteCoordinatesEndEveryCurveStyleWithTheCopy)
{
    XYList line = kSmoothWave;
    // The bad value sits in the middle, so it has valid neighbours on both sides.
    line[3].second = std::numeric_limits<double>::quiet_NaN();
    for (int style = 3; style <= 7; ++style) {
        SCOPED_TRACE(style);
        const SmoothRun run = smoothRun(line, style, 4);
        EXPECT_FALSE(run.smoothed);
        // The points cannot be compared as lists here, since NaN is unequal to itself; the size
        // and the NaN's position stand in for that.
        ASSERT_EQ(line.size(), run.points.size());
        EXPECT_TRUE(std::isnan(run.points[3].second));
    }
}

// The points a curve style put between input vertices i and i + 1 (the
// input vertices are kept, in order).
std::vector<XYList> insertedPerSegment(const XYList& input, const XYList& output)
{
    // The input needs at least one point, or the unsigned size() - 1 wraps around.
    std::vector<XYList> segments(input.size() - 1);
    std::size_t k = 0;
    for (const auto& p : output) {
        // Input vertices are recognised by exact equality, so this works just for styles that keep
        // them bit for bit. k counts the vertices seen so far.
        if (k < input.size() && p == input[k]) {
            ++k;
            continue;
        }
        // A point after k vertices belongs to segment k - 1. The output must therefore begin with
        // the first input vertex and end with the last, or the index leaves the list. A tent with
        // three points in each segment gives two groups of three.
        segments[k - 1].push_back(p);
    }
    return segments;
}

// Whether a point lies off the chord of its segment.
bool bendsOffChord(const XYList& inserted, const std::pair<double, double>& a, const std::pair<double, double>& b)
{
    for (const auto& p : inserted) {
        // The cross product is zero for a point on the line through a and b. The tolerance absorbs
        // rounding, and an empty list of points counts as not bending.
        const double cross = (b.first - a.first) * (p.second - a.second) - (b.second - a.second) * (p.first - a.first);
        if (std::fabs(cross) > 1e-9)
            return true;
    }
    return false;
}

TEST(LineStringSmoothCurves, KeepEveryVertexInOrder)
{
    for (int style = 3; style <= 7; ++style) {
        for (double rate : {1.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << "style " << style << " rate " << rate);
            const SmoothRun run = smoothRun(kSmoothWave, style, rate);
            EXPECT_TRUE(run.smoothed);
            EXPECT_TRUE(isSubsequence(kSmoothWave, run.points));
            // At rate 1 no points are inserted, so the output equals the input. Style 3 is held
            // just to keeping the vertices in order.
            if (rate == 1 && style != 3) {
                EXPECT_EQ(kSmoothWave, run.points);
            }
        }
    }
}

TEST(LineStringSmoothCurves, StylesByTable)
{
    // Here x falls from 10 to 5, unlike in the other lines of this test.
    const XYList falling = {{10, 0}, {9, 1}, {8, 0}, {7, 1}, {6, 0}, {5, 1}};
    const XYList four = {{0, 0}, {1, 1}, {2, 0}, {3, 1}};
    // Right angles at 1, 2 and 4; vertex 3 within 1.4 degrees of straight.
    const XYList nearlyStraight = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 2.05}, {5, 1.05}};
    const XYList zig = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}, {5, 1}};
    struct Case {
        const char* name;
        XYList input;
        int style;
        bool smoothed;
        std::vector<int> bentSegments; // of the input's segments, the rest straight
    } cases[] = {
        {"style 4 leaves a falling line straight", falling, 4, true, {}},
        {"style 5 bends the two segments of a tent", kSmoothTent, 5, true, {0, 1}},
        {"style 6 needs four points", kSmoothTent, 6, false, {}},
        {"style 6 bends all segments of four points", four, 6, true, {0, 1, 2}},
        {"style 7 keeps the end segments straight", zig, 7, true, {1, 2, 3}},
        {"style 7 keeps segments at a near-straight vertex straight", nearlyStraight, 7, true, {1}},
        {"style 5 fails on a vertical step", {{0, 0}, {1, 1}, {1, 2}, {2, 0}}, 5, false, {}},
        {"style 3 on a straight line", {{0, 0}, {1, 1}, {2, 2}}, 3, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SmoothRun run = smoothRun(c.input, c.style, 4);
        EXPECT_EQ(c.smoothed, run.smoothed);
        if (!c.smoothed) {
            EXPECT_EQ(c.input, run.points);
            continue;
        }
        // Fatal, because the grouping below relies on every input vertex turning up in order.
        ASSERT_TRUE(isSubsequence(c.input, run.points));
        const std::vector<XYList> inserted = insertedPerSegment(c.input, run.points);
        for (std::size_t s = 0; s < inserted.size(); ++s) {
            const bool bent = std::find(c.bentSegments.begin(), c.bentSegments.end(), static_cast<int>(s)) !=
                              c.bentSegments.end();
            // Rate 4 splits a bent segment into four parts, which takes three inner points. A
            // straight segment gets none at all, not points along its chord.
            EXPECT_EQ(bent ? 3u : 0u, inserted[s].size()) << "segment " << s;
            if (bent) {
                // The count alone would also accept three points on the chord, so the bend is
                // checked separately.
                EXPECT_TRUE(bendsOffChord(inserted[s], c.input[s], c.input[s + 1])) << "segment " << s;
            }
        }
    }
    // Style 5 at rate 4 on the tent: 3 points in each segment, 9 in all.
    EXPECT_EQ(9u, smoothRun(kSmoothTent, 5, 4).points.size());
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
