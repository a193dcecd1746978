#include "index/ExactPointTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using Vel::Algorithm::ExactPointTable;

TEST(ExactPointTable, FindsPointsByExactCoordinatesThroughGrowth)
{
    ExactPointTable table;
    std::vector<int> values(3000);
    for (int i = 0; i < 3000; ++i)
        EXPECT_TRUE(table.insert(i % 60, i / 60, &values[i]));
    EXPECT_EQ(table.size(), 3000u);
    for (int i = 0; i < 3000; ++i)
        EXPECT_EQ(table.find(i % 60, i / 60), &values[i]);
    // A point is stored once; a near point is another point.
    EXPECT_FALSE(table.insert(1, 0, &values[0]));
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
    EXPECT_FALSE(table.insert(0, 0, nullptr));
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(nan, 0), nullptr);
}

// Entries fill several blocks and the slots are rebuilt many times over,
// once by an explicit reserve among the inserts: every point still finds
// the value it was stored with, and only that.
TEST(ExactPointTable, PointsOverManyBlocksSurviveEveryRebuild)
{
    ExactPointTable table;
    const int count = 70000;
    std::vector<int> values(count);
    for (int i = 0; i < count; ++i) {
        if (i == count / 3)
            table.reserve(2 * count);
        ASSERT_TRUE(table.insert(0.5 * (i % 317), -0.25 * (i / 317), &values[i]));
    }
    EXPECT_EQ(table.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(table.find(0.5 * (i % 317), -0.25 * (i / 317)), &values[i]);
        EXPECT_FALSE(table.insert(0.5 * (i % 317), -0.25 * (i / 317), &values[0]));
    }
    EXPECT_EQ(table.find(0.25, 0.0), nullptr);
    EXPECT_EQ(table.find(0.5, 1.0), nullptr);
}
