// The conflict solver: where single labels go, the order labels are settled
// in, and the contract over a generated field.

#include <RefineKernel/PointAnalysis/PointConflictSolve.h>

#include "PointAnalysisTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace PointConflictSolveTesting {
namespace {

using PointAnalysisTest::contractBreach;
using PointAnalysisTest::lable;
using PointAnalysisTest::resultsByTag;
using PointAnalysisTest::resultsOf;
using PointAnalysisTest::solve;

const double kNotMoved = 0.0;

struct PlacementCase {
    const char* name;
    std::vector<PointLable> lables;
    // Where the last label of the fixture ends, and whether it is shown.
    double x;
    double y;
    bool visible;
};

// Three 2 x 2 labels round (0, -0.5), open above: left, right and below.
std::vector<PointLable> aroundHull(double radius, bool blockAbove)
{
    std::vector<PointLable> lables = {lable(-2.0, 0.0, 2.0, 2.0, 1.0, 0.0), lable(2.0, 0.0, 2.0, 2.0, 1.0, 0.0),
                                      lable(0.0, -2.0, 2.0, 2.0, 1.0, 0.0)};
    if (blockAbove)
        lables.push_back(lable(0.0, 2.5, 2.0, 2.0, 1.0, 0.0));
    lables.push_back(lable(0.0, -0.5, 2.5, 2.5, 2.0, radius));
    return lables;
}

// Two 10 x 4 labels at (-10, 0) and (10, 0) with a 14 x 4 label between.
std::vector<PointLable> squeezed(double radius)
{
    return {lable(-10.0, 0.0, 10.0, 4.0, 1.0, 0.0), lable(10.0, 0.0, 10.0, 4.0, 1.0, 0.0),
            lable(0.0, 0.0, 14.0, 4.0, 2.0, radius)};
}

TEST(PointConflictSolveTest, PlacesTheLastLabelOfEachFixture)
{
    const std::vector<PlacementCase> cases = {
        // The separation from a coinciding label runs up by its height.
        {"same centre", {lable(0, 0, 10, 4, 1, 5), lable(0, 0, 10, 4, 2, 5)}, 0.0, 4.0, true},
        {"edge contact only", {lable(0, 0, 10, 4, 1, 5), lable(10, 0, 10, 4, 2, 5)}, 10.0, 0.0, true},
        {"radius zero", {lable(0, 0, 10, 4, 1, 0), lable(1, 0, 10, 4, 2, 0)}, 1.0, 0.0, false},
        // The segment reference sits between the two; the label leaves
        // across the segment when 4 is within reach.
        {"squeezed, radius allows", squeezed(4.0), 0.0, 4.0, true},
        {"squeezed, radius too short", squeezed(3.0), 0.0, 0.0, false},
        // Inside the hull of its conflicts the label moves towards the
        // widest edge, the open side above.
        {"hull, open side", aroundHull(3.0, false), 0.0, 2.25, true},
        // The open side blocked: away from the edge, down the left.
        {"hull, open side blocked", aroundHull(4.0, true), -1.75 / std::tan(M_PI / 6.0), -2.25, true},
        {"hull, no way out", aroundHull(3.0, true), 0.0, -0.5, false},
        // Three labels of zero size at one spot only touch one another; the
        // hull edge of the label's three conflicts has both ends there, and
        // the first of them is the reference: the label steps off it
        // diagonally, its corner on the spot.
        {"conflicts at one centre",
         {lable(0, 0, 0, 0, 1, 0), lable(0, 0, 0, 0, 1, 0), lable(0, 0, 0, 0, 1, 0), lable(0.5, 0.5, 4, 4, 2, 5)},
         -2.0, -2.0, true},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        PointAnalysisTest::SolverPtr solver = solve(c.lables);
        EXPECT_EQ(contractBreach(c.lables, *solver), "");
        const std::vector<PointLable> byTag = resultsByTag(*solver, c.lables.size());
        for (std::size_t i = 0; i + 1 < c.lables.size(); ++i) {
            EXPECT_EQ(byTag[i].x, c.lables[i].x) << i;
            EXPECT_EQ(byTag[i].y, c.lables[i].y) << i;
            EXPECT_TRUE(byTag[i].visible) << i;
        }
        const PointLable& last = byTag.back();
        EXPECT_NEAR(last.x, c.x, 1e-12);
        EXPECT_NEAR(last.y, c.y, 1e-12);
        EXPECT_EQ(last.visible, c.visible);
    }
}

TEST(PointConflictSolveTest, SmallerPriorStaysAndEqualPriorsKeepTheirOrder)
{
    struct OrderCase {
        const char* name;
        std::vector<PointLable> lables;
        // The tag of the label that keeps the spot.
        std::uint64_t stays;
    };
    const std::vector<OrderCase> cases = {
        {"smaller prior added last", {lable(0, 0, 10, 4, 2, 5), lable(0, 0, 10, 4, 1, 5)}, 1},
        {"default prior before zero", {lable(0, 0, 10, 4, 0, 5), lable(0, 0, 10, 4, -1, 5)}, 1},
        {"equal priors", {lable(0, 0, 10, 4, 3, 5), lable(0, 0, 10, 4, 3, 5), lable(0, 0, 10, 4, 3, 5)}, 0},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        PointAnalysisTest::SolverPtr solver = solve(c.lables);
        EXPECT_EQ(contractBreach(c.lables, *solver), "");
        const std::vector<PointLable> results = resultsOf(*solver);
        ASSERT_EQ(results.size(), c.lables.size());
        EXPECT_EQ(results.front().tag, c.stays);
        EXPECT_EQ(results.front().x, 0.0);
        EXPECT_EQ(results.front().y, 0.0);
    }

    // Three of one prior at one spot: the second added moves first (up by
    // 4), the third is dealt with after it; its first way up is taken.
    const std::vector<PointLable> three(3, lable(0, 0, 10, 4, 3, 5));
    const std::vector<PointLable> results = resultsOf(*solve(three));
    EXPECT_EQ(results[1].tag, 1u);
    EXPECT_EQ(results[1].y, 4.0);
    EXPECT_EQ(results[2].tag, 2u);
}

TEST(PointConflictSolveTest, FewerConflictsAreDealtWithFirst)
{
    // x overlaps both placed labels, y only the left one; x is added first.
    const std::vector<PointLable> lables = {lable(0, 0, 4, 4, 1, 0), lable(10, 0, 4, 4, 1, 0),
                                            lable(5, 0, 8, 4, 2, 20), lable(-1, 3, 4, 4, 2, 20)};
    PointAnalysisTest::SolverPtr solver = solve(lables);
    EXPECT_EQ(contractBreach(lables, *solver), "");
    const std::vector<PointLable> results = resultsOf(*solver);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(results[2].tag, 3u);
    EXPECT_EQ(results[3].tag, 2u);
}

TEST(PointConflictSolveTest, RankingFollowsEveryPlacedMove)
{
    // p overlaps a alone and moves up onto q; q and r overlap two placed
    // labels each, q added first. Once p is placed q overlaps three, so r
    // goes before it.
    const std::vector<PointLable> lables = {
        lable(0, 0, 4, 4, 1, 0),       lable(20, 0, 4, 4, 1, 0),        lable(40, 0, 4, 4, 1, 0),
        lable(0, 3, 4, 4, 2, 30),      lable(10, 3.5, 22, 4, 2, 30),    lable(30, -3.5, 22, 4, 2, 30)};
    PointAnalysisTest::SolverPtr solver = solve(lables);
    EXPECT_EQ(contractBreach(lables, *solver), "");
    const std::vector<PointLable> results = resultsOf(*solver);
    ASSERT_EQ(results.size(), 6u);
    EXPECT_EQ(results[3].tag, 3u);
    EXPECT_EQ(results[3].y, 4.0);
    EXPECT_EQ(results[4].tag, 5u);
    EXPECT_EQ(results[5].tag, 4u);
}

TEST(PointConflictSolveTest, VisibleTellsPlacedFromHidden)
{
    // The caller's flag says nothing: placing sets it, failing clears it.
    std::vector<PointLable> lables = {lable(0, 0, 10, 4, 1, 0), lable(1, 0, 10, 4, 2, 0), lable(50, 0, 4, 4, 2, 0)};
    lables[1].visible = true;
    const std::vector<PointLable> byTag = resultsByTag(*solve(lables), lables.size());
    EXPECT_TRUE(byTag[0].visible);
    EXPECT_FALSE(byTag[1].visible);
    EXPECT_TRUE(byTag[2].visible);
}

TEST(PointConflictSolveTest, EmptyAndReset)
{
    PointAnalysisTest::SolverPtr solver = solve({});
    EXPECT_EQ(solver->getPointLableCount(), 0u);
    EXPECT_EQ(solver->getPointLable(0), nullptr);

    solver->addPointLable(PointLable::create(0, 0, 1, 0, 0, 10, 4, false, 5));
    solver->addPointLable(PointLable::create(0, 0, 1, 0, 0, 10, 4, false, 5));
    solver->process();
    EXPECT_EQ(solver->getPointLableCount(), 2u);
    solver->reset();
    EXPECT_EQ(solver->getPointLableCount(), 0u);
    // The index is empty again: a label at the old spot stays there.
    solver->addPointLable(PointLable::create(0, 0, 5, 0, 0, 10, 4, false, 5));
    solver->addPointLable(PointLable::create(0, 1, 5, 0, 0, 10, 4, false, 0));
    solver->process();
    ASSERT_EQ(solver->getPointLableCount(), 2u);
    EXPECT_TRUE(solver->getPointLable(0)->visible);
    EXPECT_EQ(solver->getPointLable(0)->y, 0.0);
    EXPECT_FALSE(solver->getPointLable(1)->visible);
}

// A few hundred labels of mixed sizes, priorities and radii, dense enough
// that most of them collide.
std::vector<PointLable> generatedField(unsigned seed, std::size_t count)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> position(0.0, 150.0);
    std::uniform_real_distribution<double> size(2.0, 12.0);
    std::uniform_int_distribution<int> prior(-1, 3);
    std::uniform_int_distribution<int> radius(0, 10);
    std::vector<PointLable> lables;
    for (std::size_t i = 0; i < count; ++i) {
        const double x = position(random);
        const double y = position(random);
        const double width = size(random);
        const double height = size(random) / 2.0;
        const double p = prior(random);
        lables.push_back(lable(x, y, width, height, p, radius(random)));
    }
    // A few labels of zero size, some at one spot, which only touch.
    for (int i = 0; i < 4; ++i)
        lables.push_back(lable(75.0, 75.0, 0.0, 0.0, 1.0, 3.0));
    return lables;
}

// The labels the first pass must place where they are: in ascending prior,
// stable, each that overlaps none placed before it (the very first always).
std::vector<bool> firstPassPlaced(const std::vector<PointLable>& lables)
{
    std::vector<std::size_t> order(lables.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&lables](std::size_t a, std::size_t b) { return lables[a].prior < lables[b].prior; });
    std::vector<bool> placed(lables.size(), false);
    std::vector<std::size_t> done;
    for (const std::size_t i : order) {
        bool free = true;
        for (const std::size_t j : done)
            free = free && !PointAnalysisTest::boxesOverlap(lables[i], lables[j]);
        if (free || done.empty()) {
            placed[i] = true;
            done.push_back(i);
        }
    }
    return placed;
}

TEST(PointConflictSolveTest, GeneratedFieldsKeepTheContract)
{
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        const std::vector<PointLable> lables = generatedField(seed, 300);
        PointAnalysisTest::SolverPtr solver = solve(lables);
        EXPECT_EQ(contractBreach(lables, *solver), "");

        const std::vector<PointLable> byTag = resultsByTag(*solver, lables.size());
        const std::vector<bool> placed = firstPassPlaced(lables);
        std::size_t moved = 0;
        std::size_t hidden = 0;
        for (std::size_t i = 0; i < lables.size(); ++i) {
            if (placed[i]) {
                EXPECT_TRUE(byTag[i].visible) << i;
                EXPECT_EQ(byTag[i].x - lables[i].x, kNotMoved) << i;
                EXPECT_EQ(byTag[i].y - lables[i].y, kNotMoved) << i;
            } else if (byTag[i].visible) {
                ++moved;
            } else {
                ++hidden;
            }
        }
        // The field is dense enough that both moves and failures occur.
        EXPECT_GT(moved, 10u);
        EXPECT_GT(hidden, 10u);

        // The same labels again give the same results in the same order.
        const std::vector<PointLable> first = resultsOf(*solver);
        const std::vector<PointLable> second = resultsOf(*solve(lables));
        ASSERT_EQ(first.size(), second.size());
        for (std::size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(first[i].tag, second[i].tag);
            EXPECT_EQ(first[i].x, second[i].x);
            EXPECT_EQ(first[i].y, second[i].y);
            EXPECT_EQ(first[i].visible, second[i].visible);
        }
    }
}

} // namespace
} // namespace PointConflictSolveTesting
} // namespace RefineKernel
} // namespace Vel
