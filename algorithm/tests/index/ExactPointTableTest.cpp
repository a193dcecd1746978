/*
 * Tests a table from exact point coordinates to caller-held pointers, where find answers nullptr
 * for a point that is not stored.
 */
#include "index/ExactPointTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Vel::Algorithm::ExactPointTable;

TEST(ExactPointTable, FindsPointsByExactCoordinatesThroughGrowth)
{
    ExactPointTable table;
    // Sized once, so the element addresses stay put; each point gets its own address, which shows
    // whose entry find returned.
    std::vector<int> values(3000);
    for (int i = 0; i < 3000; ++i)
        EXPECT_TRUE(table.insert(i % 60, i / 60, &values[i]));
    EXPECT_EQ(table.size(), 3000u);
    for (int i = 0; i < 3000; ++i)
        EXPECT_EQ(table.find(i % 60, i / 60), &values[i]);
    // A point is stored once; a near point is another point.
    EXPECT_FALSE(table.insert(1, 0, &values[0]));
    // The refused insert must not replace the pointer: (1, 0) was stored for i = 1.
    EXPECT_EQ(table.find(1, 0), &values[1]);
    EXPECT_EQ(table.find(1 + 1e-12, 0), nullptr);
    // -0 and 0 are the same coordinate.
    EXPECT_EQ(table.find(-0.0, -0.0), &values[0]);
    table.clear();
    EXPECT_EQ(table.find(1, 0), nullptr);
}

TEST(ExactPointTable, PointsThatAreNotFiniteAreNotStored)
{
    ExactPointTable table;
    int value = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(table.insert(nan, 0, &value));
    EXPECT_FALSE(table.insert(0, std::numeric_limits<double>::infinity(), &value));
    // A stored nullptr could not be told from find's answer for a missing point.
    EXPECT_FALSE(table.insert(0, 0, nullptr));
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(nan, 0), nullptr);
}
