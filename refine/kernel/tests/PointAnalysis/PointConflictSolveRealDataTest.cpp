// A 12 x 4 m label at the centroid of every Liechtenstein building,
// prioritised by building class, moved at most 10 m.

#include <RefineKernel/PointAnalysis/PointConflictSolve.h>

#include "PointAnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace PointConflictSolveRealDataTesting {
namespace {

#ifdef VEL_TEST_HAVE_SHAPELIB

TEST(PointConflictSolveRealDataTest, BuildingLabelsKeepTheContractAndRepeat)
{
    const std::vector<PointLable> lables = PointAnalysisTest::buildingLables(12.0, 4.0, 10.0);
    if (lables.empty())
        GTEST_SKIP() << "no Liechtenstein buildings";
    PointAnalysisTest::SolverPtr solver = PointAnalysisTest::solve(lables);
    EXPECT_EQ(PointAnalysisTest::contractBreach(lables, *solver), "");

    const std::vector<PointLable> first = PointAnalysisTest::resultsOf(*solver);
    const std::vector<PointLable> second = PointAnalysisTest::resultsOf(*PointAnalysisTest::solve(lables));
    ASSERT_EQ(first.size(), second.size());
    std::size_t shown = 0;
    std::size_t moved = 0;
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].tag, second[i].tag);
        EXPECT_EQ(first[i].x, second[i].x);
        EXPECT_EQ(first[i].y, second[i].y);
        EXPECT_EQ(first[i].visible, second[i].visible);
        shown += first[i].visible ? 1 : 0;
        const PointLable& start = lables[first[i].tag];
        moved += first[i].visible && (first[i].x != start.x || first[i].y != start.y) ? 1 : 0;
    }
    // Most buildings stand apart at this size; in the village centres
    // labels collide and move.
    EXPECT_GT(shown, first.size() / 2);
    EXPECT_GT(moved, 0u);
}

#else

TEST(PointConflictSolveRealDataTest, BuildingLabelsKeepTheContractAndRepeat)
{
    GTEST_SKIP() << "built without shapelib";
}

#endif

} // namespace
} // namespace PointConflictSolveRealDataTesting
} // namespace RefineKernel
} // namespace Vel
