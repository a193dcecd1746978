#include "GeoSpatialCaculation/LineComparisonPoints.h"

#include "support/Shapes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Vel {
namespace SpatialCalcTest {
namespace {

using SpatialCalc::ConstValue;
using SpatialCalc::LineComparisonPoints;

TEST(InsertFootPointsTest, InsertsEachFootOnce)
{
    Points target = points({{0, 0}, {10, 0}, {10, 10}});
    LineComparisonPoints::InsertFootPoints(points({{5, 3}, {12, 7}, {-3, -3}}), target);
    // (-3,-3) falls on the vertex (0,0): nothing added for it.
    const Points expected = points({{0, 0}, {5, 0}, {10, 0}, {10, 7}, {10, 10}});
    ASSERT_EQ(expected.size(), target.size());
    for (std::uint64_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(expected[i], target[i]);
    LineComparisonPoints::InsertFootPoints(points({{5, 3}, {12, 7}}), target);
    EXPECT_EQ(expected.size(), target.size());

    Points single = points({{1, 1}});
    LineComparisonPoints::InsertFootPoints(points({{5, 3}}), single);
    EXPECT_EQ(1u, single.size());
}

TEST(MutualNearestDistanceTest, EndsCountOnlyBothWays)
{
    const Points b = points({{0, 0}, {10, 0}});
    // Onto B's start, but A's nearest point to that start is (-1, 1), not P.
    EXPECT_EQ(-1, LineComparisonPoints::MutualNearestDistance(Point(-3, 1), points({{-3, 1}, {-1, 1}}), b));
    // P is A's nearest point to B's start: the distance counts.
    EXPECT_DOUBLE_EQ(std::sqrt(2.0),
                     LineComparisonPoints::MutualNearestDistance(Point(-1, 1), points({{-3, 1}, {-1, 1}}), b));
    // An interior foot always counts.
    EXPECT_DOUBLE_EQ(2, LineComparisonPoints::MutualNearestDistance(Point(4, 2), points({{0, 2}, {4, 2}}), b));
}

TEST(NearestDistinctPointTest, SkipsEqualPoints)
{
    const Points list = points({{0, 0}, {3, 0}, {0, 3}, {5, 5}});
    EXPECT_EQ(Point(3, 0), LineComparisonPoints::NearestDistinctPoint(Point(0, 0), list));
    EXPECT_EQ(Point(ConstValue::MAXVALUE, ConstValue::MAXVALUE),
              LineComparisonPoints::NearestDistinctPoint(Point(1, 1), points({{1, 1}, {1, 1}})));
    EXPECT_EQ(Point(ConstValue::MAXVALUE, ConstValue::MAXVALUE),
              LineComparisonPoints::NearestDistinctPoint(Point(1, 1), points({})));
}

} // namespace
} // namespace SpatialCalcTest
} // namespace Vel
