/*
 * Passes pairs of lines to cacCentreLine and compares the line through the midpoints of their
 * samples, vertex by vertex. Unusable intervals and degenerate or null lines must give null
 * instead of a line.
 */
#include <OrnamentKernel/geom/CentreLine.h>

#include "support/OrnamentFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

using namespace Vel;
using namespace Vel::OrnamentKernel;
using Vel::OrnamentTest::makeLine;
using Vel::OrnamentTest::OwnedLine;

TEST(CentreLine, SamplesBothLinesInStepsAndJoinsMidpoints)
{
    using XY = std::vector<std::pair<double, double>>;
    // NaN compares false with every number, so a plain test for interval <= 0 would let it
    // through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        OwnedLine a, b;
        double interval;
        XY expected; // empty: null
    };
    // In the first case both lines hold 3 whole intervals, so samples at 0, 3, 6 and 9 are paired
    // and the rest beyond 9 is dropped. With 3 against 4 intervals, samples at 0, 3, 6, 9 meet
    // those at 0, 4, 8, 12, hence x = 0, 3.5, 7, 10.5. A line shorter than the interval still
    // gives its two ends.
    Case cases[] = {
        {"same counts", makeLine({{0, 0}, {10, 0}}), makeLine({{0, 2}, {10.5, 2}}), 3,
            {{0, 1}, {3, 1}, {6, 1}, {9, 1}}},
        {"second line digitised backwards", makeLine({{0, 0}, {10, 0}}), makeLine({{10.5, 2}, {0, 2}}), 3,
            {{0, 1}, {3, 1}, {6, 1}, {9, 1}}},
        // 3 whole intervals against 4: the longer line steps 4 at a time.
        {"more intervals on one line", makeLine({{0, 0}, {10, 0}}), makeLine({{0, 2}, {13, 2}}), 3,
            {{0, 1}, {3.5, 1}, {7, 1}, {10.5, 1}}},
        {"shorter than the interval", makeLine({{0, 0}, {2, 0}}), makeLine({{0, 2}, {2, 2}}), 3, {{0, 1}, {2, 1}}},
        {"interval 0", makeLine({{0, 0}, {10, 0}}), makeLine({{0, 2}, {10, 2}}), 0, {}},
        {"negative interval", makeLine({{0, 0}, {10, 0}}), makeLine({{0, 2}, {10, 2}}), -3, {}},
        {"interval not a number", makeLine({{0, 0}, {10, 0}}), makeLine({{0, 2}, {10, 2}}), nan, {}},
        {"count beyond 32 bits", makeLine({{0, 0}, {10, 0}}), makeLine({{0, 2}, {10, 2}}), 1e-300, {}},
        {"single-vertex line", makeLine({{0, 0}}), makeLine({{0, 2}, {10, 2}}), 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caller owns the returned line; wrapping it at once frees it even when an assertion
        // leaves the test early.
        OwnedLine centre(cacCentreLine(c.a.get(), c.b.get(), c.interval));
        if (c.expected.empty()) {
            EXPECT_EQ(centre.get(), nullptr);
            continue;
        }
        ASSERT_NE(centre.get(), nullptr);
        ASSERT_EQ(centre->getPointsCount(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(centre->getPoint(i).getX(), c.expected[i].first, 1e-9) << i;
            EXPECT_NEAR(centre->getPoint(i).getY(), c.expected[i].second, 1e-9) << i;
        }
    }
    EXPECT_EQ(cacCentreLine(nullptr, cases[0].b.get(), 3), nullptr);
}
