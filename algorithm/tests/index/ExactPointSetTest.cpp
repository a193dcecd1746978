/*
 * Tests a set of points keyed by exact coordinates: insert answers whether the point was new, and
 * non-finite points are turned away.
 */
#include "index/ExactPointSet.h"

#include <gtest/gtest.h>

#include <limits>

using Vel::Algorithm::ExactPointSet;

TEST(ExactPointSet, HoldsEachPointOnceThroughGrowth)
{
    ExactPointSet set;
    // i % 60 and i / 60 give 3000 distinct points on a 60 by 50 lattice; i = 125 becomes (5, 2).
    for (int i = 0; i < 3000; ++i)
        EXPECT_TRUE(set.insert(i % 60, i / 60));
    EXPECT_EQ(set.size(), 3000u);
    for (int i = 0; i < 3000; ++i) {
        EXPECT_TRUE(set.contains(i % 60, i / 60));
        EXPECT_FALSE(set.insert(i % 60, i / 60));
    }
    // A near point is another point; -0 and 0 are the same coordinate.
    EXPECT_FALSE(set.contains(1 + 1e-12, 0));
    // -0.0 equals 0.0 but has other bits, so hashing the raw bits would miss the stored origin.
    EXPECT_FALSE(set.insert(-0.0, -0.0));
    EXPECT_TRUE(set.contains(-0.0, 0.0));
    EXPECT_EQ(set.size(), 3000u);
    set.clear();
    EXPECT_FALSE(set.contains(1, 0));
    EXPECT_TRUE(set.insert(1, 0));
}

TEST(ExactPointSet, PointsThatAreNotFiniteAreNotStored)
{
    // A NaN marks a free slot: it must never pass for a stored point.
    ExactPointSet set;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto& p : {std::make_pair(nan, 0.0), std::make_pair(0.0, nan), std::make_pair(inf, 1.0),
                          std::make_pair(1.0, -inf)}) {
        EXPECT_FALSE(set.insert(p.first, p.second));
        EXPECT_FALSE(set.contains(p.first, p.second));
    }
    EXPECT_EQ(set.size(), 0u);
    EXPECT_TRUE(set.insert(0.0, 0.0));
    // Asked again with a point stored, as free slots remain beside it.
    EXPECT_FALSE(set.contains(nan, 0.0));
}
