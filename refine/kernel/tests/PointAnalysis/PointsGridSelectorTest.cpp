#include <RefineKernel/PointAnalysis/PointsGridSelector.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace {

struct GridSelectorDeleter {
    void operator()(PointsGridSelector* selector) const { PointsGridSelector::destroy(selector); }
};
typedef std::unique_ptr<PointsGridSelector, GridSelectorDeleter> GridSelectorPtr;

typedef std::pair<double, double> GridXY;

// Copies of the points (id = position) handed to a new selector.
GridSelectorPtr gridSelectorOf(const std::vector<GridXY>& points)
{
    GridSelectorPtr selector(PointsGridSelector::create());
    for (std::size_t i = 0; i < points.size(); ++i) {
        ScatteredPoint point(points[i].first, points[i].second, 1.0, static_cast<int>(i), 0);
        selector->addScatteredPoint(&point, false);
    }
    return selector;
}

// A size x size lattice from (0, 0), spacing 1.
std::vector<GridXY> gridLattice(int size)
{
    std::vector<GridXY> points;
    for (int x = 0; x < size; ++x)
        for (int y = 0; y < size; ++y)
            points.emplace_back(x, y);
    return points;
}

// Points spread by a fixed linear congruential sequence over [0, side)^2,
// never on a multiple of 5.
std::vector<GridXY> gridScatter(std::size_t count, double side)
{
    std::vector<GridXY> points;
    std::uint64_t state = 12345;
    const auto next = [&state]() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
    };
    while (points.size() < count) {
        const double x = next() * side;
        const double y = next() * side;
        if (std::fmod(x, 5.0) != 0.0 && std::fmod(y, 5.0) != 0.0)
            points.emplace_back(x, y);
    }
    return points;
}

std::set<GridXY> gridSelectedXY(const PointsGridSelector& selector)
{
    std::set<GridXY> xy;
    for (std::uint64_t i = 0; i < selector.getSelectedCount(); ++i)
        xy.insert(GridXY(selector.getSelectedPoint(i)->x, selector.getSelectedPoint(i)->y));
    return xy;
}

TEST(PointsGridSelectorTest, GridCountsFromTheGridSize)
{
    struct CountCase {
        const char* name;
        std::vector<GridXY> points;
        double size;
        int columns;
        int rows;
    };
    const std::vector<GridXY> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const CountCase cases[] = {
        {"fraction exactly 0.5 adds nothing", square, 4.0, 2, 2},
        {"fraction below 0.5", square, 3.0, 3, 3},
        {"fraction above 0.5 adds one", square, 2.8, 4, 4},
        {"a size beyond the extent gives one", square, 30.0, 1, 1},
        {"a wide extent", {{0, 0}, {10, 0}, {10, 2}}, 4.0, 2, 1},
        {"zero width: one cell", {{5, 0}, {5, 4}, {5, 9}}, 1.0, 1, 1},
        {"zero height: one cell", {{0, 5}, {4, 5}, {9, 5}}, 1.0, 1, 1},
    };
    for (const CountCase& c : cases) {
        GridSelectorPtr selector = gridSelectorOf(c.points);
        selector->setGridSize(c.size);
        selector->setGridSelNum(1);
        ASSERT_TRUE(selector->select()) << c.name;
        EXPECT_EQ(c.columns, selector->getGridWidthNum()) << c.name;
        EXPECT_EQ(c.rows, selector->getGridHeightNum()) << c.name;
        EXPECT_GE(selector->getSelectedCount(), 1u) << c.name;
    }
}

TEST(PointsGridSelectorTest, UnusableParameters)
{
    GridSelectorPtr none(PointsGridSelector::create());
    none->setGridWidthNum(2);
    none->setGridHeightNum(2);
    none->setGridSelNum(1);
    EXPECT_FALSE(none->select());

    GridSelectorPtr noGrid = gridSelectorOf(gridLattice(3));
    noGrid->setGridSelNum(1);
    EXPECT_FALSE(noGrid->select());
    noGrid->setGridHeightNum(2);
    noGrid->setGridWidthNum(2);
    noGrid->setGridSelNum(0);
    EXPECT_FALSE(noGrid->select());
    noGrid->setSelRate(0.5);
    EXPECT_TRUE(noGrid->select());
    // 9 x 0.5 = 4 points over 4 cells: one each.
    EXPECT_EQ(1, noGrid->getGridSelNum());
}

// One cell over a 10 x 10 lattice: 4 per cell gives 2 x 2 sub-cells, each
// keeping the point nearest its mean; 5 keeps those four and one more; 7
// gives 3 x 3 sub-cells, whose corner centres survive the spacing.
TEST(PointsGridSelectorTest, SubCellsOfOneCell)
{
    struct SubCase {
        int count;
        std::vector<GridXY> must;
        std::size_t fewest;
        std::size_t most;
    };
    const SubCase cases[] = {
        {4, {{2, 2}, {2, 7}, {7, 2}, {7, 7}}, 4, 4},
        {5, {{2, 2}, {2, 7}, {7, 2}, {7, 7}}, 4, 5},
        {7, {{1, 1}, {1, 7}, {7, 1}, {7, 7}}, 4, 7},
        {1, {{4, 4}}, 1, 1},
    };
    for (const SubCase& c : cases) {
        GridSelectorPtr selector = gridSelectorOf(gridLattice(10));
        selector->setGridWidthNum(1);
        selector->setGridHeightNum(1);
        selector->setGridSelNum(c.count);
        ASSERT_TRUE(selector->select());
        const std::set<GridXY> kept = gridSelectedXY(*selector);
        for (const GridXY& xy : c.must)
            EXPECT_EQ(1u, kept.count(xy)) << c.count << ": (" << xy.first << ", " << xy.second << ")";
        EXPECT_GE(kept.size(), c.fewest) << c.count;
        EXPECT_LE(kept.size(), c.most) << c.count;
        EXPECT_EQ(nullptr, selector->getSelectedPoint(selector->getSelectedCount()));
    }
}

// A cell whose points are few and spread keeps them all; more points than
// the count are thinned to it.
TEST(PointsGridSelectorTest, FewSpreadPointsKeptWhole)
{
    GridSelectorPtr spread = gridSelectorOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}});
    spread->setGridWidthNum(1);
    spread->setGridHeightNum(1);
    spread->setGridSelNum(5);
    ASSERT_TRUE(spread->select());
    EXPECT_EQ(5u, spread->getSelectedCount());

    GridSelectorPtr many = gridSelectorOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}});
    many->setGridWidthNum(1);
    many->setGridHeightNum(1);
    many->setGridSelNum(4);
    ASSERT_TRUE(many->select());
    EXPECT_EQ(4u, many->getSelectedCount());
}

// Rate 0.1 with 1000 points on a 5 x 4 grid: 5 per cell at most; with a
// min distance no two kept points of a cell crowd each other.
TEST(PointsGridSelectorTest, RateAndMinDistancePerCell)
{
    const std::vector<GridXY> points = gridScatter(1000, 100.0);
    struct RateCase {
        double rate;
        int selNum;
        double minDistance;
        std::size_t most;
    };
    const RateCase cases[] = {{0.1, 5, 0.0, 5}, {0.0, 30, 4.0, 30}};
    for (const RateCase& c : cases) {
        GridSelectorPtr selector = gridSelectorOf(points);
        selector->setGridWidthNum(5);
        selector->setGridHeightNum(4);
        selector->setSelRate(c.rate);
        selector->setGridSelNum(c.selNum);
        selector->setMinDistance(c.minDistance);
        ASSERT_TRUE(selector->select());
        EXPECT_EQ(c.selNum, selector->getGridSelNum());
        // The cells of the points' extent, by column and row.
        double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
        for (const GridXY& p : points) {
            minX = std::min(minX, p.first);
            maxX = std::max(maxX, p.first);
            minY = std::min(minY, p.second);
            maxY = std::max(maxY, p.second);
        }
        std::vector<std::vector<GridXY> > cells(20);
        const Algorithm::AlgorithmVectorT<unsigned long long> result = selector->getSelectedResult();
        for (const unsigned long long index : result) {
            const GridXY& p = points[index];
            const int i = std::min(4, static_cast<int>((p.first - minX) / ((maxX - minX) / 5)));
            const int j = std::min(3, static_cast<int>((p.second - minY) / ((maxY - minY) / 4)));
            cells[i * 4 + j].push_back(p);
        }
        for (const auto& cell : cells) {
            EXPECT_LE(cell.size(), c.most) << c.rate;
            EXPECT_GE(cell.size(), 1u) << c.rate;
            if (!(c.minDistance > 0.0))
                continue;
            for (std::size_t a = 0; a < cell.size(); ++a)
                for (std::size_t b = a + 1; b < cell.size(); ++b) {
                    EXPECT_TRUE(std::fabs(cell[a].first - cell[b].first) > 2 * c.minDistance ||
                                std::fabs(cell[a].second - cell[b].second) > 2 * c.minDistance);
                }
        }
        for (std::size_t k = 1; k < result.size(); ++k)
            EXPECT_LT(result[k - 1], result[k]);
    }
}

// The random top-up of a crowded cell draws from the selector's own seeded
// generator: the same points give the same selection from a second call, a
// second selector and after other selectors drew in between.
TEST(PointsGridSelectorTest, RandomFillIsRepeatable)
{
    const std::vector<GridXY> points = gridScatter(1000, 100.0);
    const auto configure = [](PointsGridSelector& selector) {
        selector.setGridWidthNum(5);
        selector.setGridHeightNum(4);
        selector.setSelRate(0.0);
        selector.setGridSelNum(30);
        selector.setMinDistance(4.0);
    };
    GridSelectorPtr first = gridSelectorOf(points);
    configure(*first);
    ASSERT_TRUE(first->select());
    const auto selection = [](const PointsGridSelector& selector) {
        const Algorithm::AlgorithmVectorT<unsigned long long> result = selector.getSelectedResult();
        return std::vector<unsigned long long>(result.begin(), result.end());
    };
    const std::vector<unsigned long long> expected = selection(*first);
    ASSERT_FALSE(expected.empty());
    GridSelectorPtr other = gridSelectorOf(gridScatter(500, 50.0));
    configure(*other);
    ASSERT_TRUE(other->select());
    ASSERT_TRUE(first->select());
    EXPECT_EQ(selection(*first), expected);
    GridSelectorPtr second = gridSelectorOf(points);
    configure(*second);
    ASSERT_TRUE(second->select());
    EXPECT_EQ(selection(*second), expected);
}

// The last column ends at the extent's edge itself: 1.6 + 5 x (4.6 / 5)
// falls short of 6.2 by rounding, and the points there would belong to no
// cell.
TEST(PointsGridSelectorTest, PointsOnTheFarEdgeBelongToTheLastCell)
{
    GridSelectorPtr selector = gridSelectorOf({{1.6, 0}, {6.2, 0}, {6.2, 1}});
    selector->setGridWidthNum(5);
    selector->setGridHeightNum(1);
    selector->setGridSelNum(1);
    ASSERT_TRUE(selector->select());
    const std::set<GridXY> kept = gridSelectedXY(*selector);
    EXPECT_EQ(2u, kept.size());
    EXPECT_EQ(1u, kept.count(GridXY(1.6, 0)));
    EXPECT_TRUE(kept.count(GridXY(6.2, 0)) + kept.count(GridXY(6.2, 1)) == 1);
}

// A point kept by the caller is handed back as given; a copied one is the
// selector's own.
TEST(PointsGridSelectorTest, KeptAndCopiedPoints)
{
    ScatteredPoint a(0, 0, 1, 7, 0);
    ScatteredPoint b(10, 10, 1, 8, 0);
    GridSelectorPtr selector(PointsGridSelector::create());
    selector->addScatteredPoint(&a, true);
    selector->addScatteredPoint(&b, false);
    selector->addScatteredPoint(nullptr, false);
    selector->setGridWidthNum(2);
    selector->setGridHeightNum(2);
    selector->setGridSelNum(1);
    ASSERT_TRUE(selector->select());
    ASSERT_EQ(2u, selector->getSelectedCount());
    EXPECT_EQ(&a, selector->getSelectedPoint(0));
    EXPECT_NE(&b, selector->getSelectedPoint(1));
    EXPECT_EQ(8, selector->getSelectedPoint(1)->id);
    EXPECT_EQ(nullptr, selector->getSelectedPoint(2));
}

} // namespace
} // namespace RefineKernel
} // namespace Vel
