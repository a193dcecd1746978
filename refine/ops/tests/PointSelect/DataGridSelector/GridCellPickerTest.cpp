// Picking spread over one cell: a pick per sub-cell, crowded picks dropped
// before the last are cut, and a top-up whose draws reach every candidate.

#include <RefineOps/PointSelect/DataGridSelector/GridCellPicker.h>

#include <Geometries/Envelope.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace {

using Vel::Geometries::Envelope;
using Vel::RefineOps::GridCellPicker;

std::set<std::size_t> pickerSetOf(const std::vector<std::size_t>& picks)
{
    return std::set<std::size_t>(picks.begin(), picks.end());
}

TEST(GridCellPickerTest, PicksSpreadOverTheSubCells)
{
    const Envelope cell(0.0, 0.0, 10.0, 10.0);
    struct Case {
        const char* what;
        std::vector<GridCellPicker::Point> points;
        int n;
        std::set<std::size_t> picks;
        std::size_t count;
    };
    const Case cases[] = {
        {"one candidate a quarter", {{1, 1}, {1, 9}, {9, 1}, {9, 9}}, 4, {0, 1, 2, 3}, 4},
        // (4.9, 5.1) is its sub-cell's pick but crowds (0, 0): it goes, not
        // the last pick.
        {"a crowded pick drops first", {{0, 0}, {4.9, 5.1}, {10, 0}, {10, 10}}, 3, {0, 2, 3}, 3},
        {"one pick nearest the mean (5, 4.75)", {{0, 0}, {4, 4}, {6, 5}, {10, 10}}, 1, {2}, 1},
        {"never more than the candidates", {{2, 2}, {8, 8}}, 9, {0, 1}, 2},
        {"nothing to pick", {{2, 2}}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        GridCellPicker picker;
        const std::vector<std::size_t> picks = picker.selectPointsInGrid(c.points, c.n, cell);
        EXPECT_EQ(pickerSetOf(picks), c.picks) << c.what;
        EXPECT_EQ(picks.size(), c.count) << c.what;
    }
}

TEST(GridCellPickerTest, EqualDistancesKeepCandidateOrder)
{
    // (0, 0) and (2, 0) are both at squared distance 2 from the mean (1, 1).
    const std::vector<GridCellPicker::Point> points = {{2, 0}, {0, 0}, {1, 3}};
    GridCellPicker picker;
    EXPECT_EQ(picker.selectPointsInGrid(points, 1, Envelope(0, 0, 3, 3)), std::vector<std::size_t>{0});
}

TEST(GridCellPickerTest, TopUpReachesTheLastCandidate)
{
    // n = 2 lays a 1 x 1 sub-grid: its pick is the first of two candidates
    // equally near the mean, and only a draw of the last candidate can add
    // the second.
    const std::vector<GridCellPicker::Point> points = {{1, 1}, {9, 9}};
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        GridCellPicker picker(seed);
        EXPECT_EQ(picker.selectPointsInGrid(points, 2, Envelope(0, 0, 10, 10)), (std::vector<std::size_t>{0, 1}))
            << "seed " << seed;
    }
}

TEST(GridCellPickerTest, OneSeedRepeatsItsDraws)
{
    // n = 12 lays a 3 x 3 sub-grid: nine picks, and the top-up draws the
    // rest from a cloud spread over the cell.
    std::vector<GridCellPicker::Point> points;
    std::uint32_t state = 12345u;
    auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) % 10000u) / 1000.0;
    };
    for (int k = 0; k < 400; ++k) {
        const double x = next();
        points.push_back({x, next()});
    }
    const Envelope cell(0.0, 0.0, 10.0, 10.0);
    GridCellPicker first(7);
    GridCellPicker second(7);
    const std::vector<std::size_t> picks = first.selectPointsInGrid(points, 12, cell);
    EXPECT_EQ(second.selectPointsInGrid(points, 12, cell), picks);
    EXPECT_GT(picks.size(), 9u);
    EXPECT_LE(picks.size(), 12u);
    EXPECT_EQ(pickerSetOf(picks).size(), picks.size());
}

} // namespace
