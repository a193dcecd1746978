#include "index/RecentPointFilter.h"

#include <gtest/gtest.h>

#include <limits>

using Vel::Algorithm::RecentPointFilter;

TEST(RecentPointFilter, StopsRepeatsUntilTheSlotIsTakenOver)
{
    RecentPointFilter filter;
    for (int i = 0; i < 1000; ++i) {
        EXPECT_TRUE(filter.pass(i % 40, i / 40));
        EXPECT_FALSE(filter.pass(i % 40, i / 40));
    }
    // A near point is another point; -0 and 0 are the same coordinate.
    EXPECT_TRUE(filter.pass(1 + 1e-12, 0));
    EXPECT_FALSE(filter.pass(-0.0, -0.0));
    filter.clear();
    EXPECT_TRUE(filter.pass(0.0, 0.0));

    // One slot: each point pushes the one before out, and it passes again.
    RecentPointFilter one(0);
    EXPECT_TRUE(one.pass(1, 2));
    EXPECT_FALSE(one.pass(1, 2));
    EXPECT_TRUE(one.pass(3, 4));
    EXPECT_TRUE(one.pass(1, 2));
}

TEST(RecentPointFilter, PointsThatAreNotFiniteNeverPass)
{
    // A NaN marks a free slot: it must never pass for a remembered point,
    // nor take a slot from one.
    RecentPointFilter filter(0);
    EXPECT_TRUE(filter.pass(5, 6));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& p : {std::make_pair(nan, 0.0), std::make_pair(0.0, nan), std::make_pair(inf, 1.0),
                          std::make_pair(1.0, -inf)})
        EXPECT_FALSE(filter.pass(p.first, p.second));
    EXPECT_FALSE(filter.pass(5, 6));
}
