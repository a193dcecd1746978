// Flag-pole thinning: the share, the axis of the sort, the spacing of the
// chosen places and the tiny shares whose step lies beyond any integer.

#include <OrnamentKernel/point/FlagPoleExtraction.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace Vel;
using Vel::Geometries::Point;
using Vel::OrnamentKernel::FlagPoleExtraction;

namespace {

FlagPoleExtraction::PointList pointsOf(std::initializer_list<std::pair<double, double>> xy)
{
    FlagPoleExtraction::PointList points;
    for (const auto& p : xy)
        points.push_back(Point(p.first, p.second));
    return points;
}

FlagPoleExtraction::PointList row(int count)
{
    FlagPoleExtraction::PointList points;
    for (int i = 0; i < count; ++i)
        points.push_back(Point(i, 0));
    return points;
}

std::vector<std::uint64_t> selected(const FlagPoleExtraction& extraction)
{
    FlagPoleExtraction::PositionList out;
    extraction.getSelectResult(out);
    return std::vector<std::uint64_t>(out.begin(), out.end());
}

struct SelectCase {
    std::string name;
    FlagPoleExtraction::PointList points;
    double percentage;
    bool expectedReturn;
    std::vector<std::uint64_t> expected;
};

// The rows are given out of x order, so a position differs from the rank.
const FlagPoleExtraction::PointList kShuffledRow =
    pointsOf({{9, 0}, {2, 0}, {7, 0}, {0, 0}, {5, 0}, {1, 0}, {8, 0}, {3, 0}, {6, 0}, {4, 0}});

std::vector<SelectCase> selectCases()
{
    return {
        {"four points are too few", row(4), 0.5, false, {}},
        // T = 5, s = 2, o = 1.5: the ranks 1, 3, 5, 7, 9 (x = 1, 3, 5, 7, 9).
        {"half of ten in a row", kShuffledRow, 0.5, true, {5, 7, 4, 2, 0}},
        {"all, in input order", pointsOf({{4, 0}, {0, 0}, {3, 0}, {1, 0}, {2, 0}}), 1.0, true, {0, 1, 2, 3, 4}},
        // T = 2, s = 3.33, o = 1.5: ranks 1 and 4 (x = 1 and 4).
        {"0.3 of eight", pointsOf({{7, 0}, {4, 0}, {0, 0}, {6, 0}, {1, 0}, {5, 0}, {3, 0}, {2, 0}}), 0.3, true,
            {4, 1}},
        // Taller than wide, and the x order differs from the y order: ranks
        // 1, 3, 5 by y are y = 1, 3, 5 (T = 4, but rank 7 lies past the end).
        {"tall spread by y", pointsOf({{0.6, 6}, {0.1, 5}, {0.5, 0}, {0.0, 3}, {0.3, 1}, {0.2, 4}, {0.4, 2}}), 0.5,
            true, {4, 3, 1}},
        // Equal keys keep their input order: ranks 1, 3, 5 are the second of
        // each pair of equal x.
        {"equal keys in input order", pointsOf({{2, 0}, {0, 0}, {1, 0}, {0, 1}, {2, 1}, {1, 1}}), 0.5, true,
            {3, 5, 4}},
        {"zero share", row(10), 0.0, true, {}},
        {"share above one", row(10), 1.5, false, {}},
        {"negative share", row(10), -0.1, false, {}},
        {"share not a number", row(10), std::nan(""), false, {}},
        {"coordinate not a number", pointsOf({{0, 0}, {1, 0}, {2, std::nan("")}, {3, 0}, {4, 0}}), 0.5, false, {}},
        {"infinite coordinate", pointsOf({{0, 0}, {1, 0}, {HUGE_VAL, 0}, {3, 0}, {4, 0}}), 0.5, false, {}},
        // s = 1e12: the phase and the first index lie far past the 32-bit
        // range; the index is past n, so nothing is read.
        {"tiny share", row(10), 1e-12, true, {}},
        {"share below the 32-bit step", row(10), 2e-10, true, {}},
    };
}

} // namespace

TEST(FlagPoleExtraction, SelectsEvenlyAlongTheLongerAxis)
{
    for (const SelectCase& c : selectCases()) {
        SCOPED_TRACE(c.name);
        FlagPoleExtraction extraction;
        extraction.setFlagPolePoints(c.points);
        extraction.setSelectPercentage(c.percentage);
        EXPECT_EQ(extraction.selectData(), c.expectedReturn);
        EXPECT_EQ(selected(extraction), c.expected);
    }
}

TEST(FlagPoleExtraction, ResetAllowsTheSameSelectionAgainAndResultsAreAppended)
{
    FlagPoleExtraction extraction;
    extraction.setSelectPercentage(0.5);
    extraction.setFlagPolePoints(kShuffledRow);
    ASSERT_TRUE(extraction.selectData());
    const std::vector<std::uint64_t> first = selected(extraction);
    ASSERT_EQ(first.size(), 5u);

    extraction.reset();
    EXPECT_TRUE(selected(extraction).empty());
    EXPECT_EQ(extraction.getSelectPercentage(), 0.5);
    extraction.setFlagPolePoints(kShuffledRow);
    ASSERT_TRUE(extraction.selectData());
    EXPECT_EQ(selected(extraction), first);

    // The caller's entries stay in front.
    FlagPoleExtraction::PositionList out;
    out.push_back(77);
    out.push_back(88);
    extraction.getSelectResult(out);
    std::vector<std::uint64_t> expected = {77, 88};
    expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(std::vector<std::uint64_t>(out.begin(), out.end()), expected);

    // A copy carries the points, the share and the result.
    FlagPoleExtraction copy(extraction);
    EXPECT_EQ(selected(copy), first);
    copy.reset();
    EXPECT_FALSE(copy.selectData());
    copy.setFlagPolePoints(kShuffledRow);
    ASSERT_TRUE(copy.selectData());
    EXPECT_EQ(selected(copy), first);
}
