// The grid selector's numbers, without stores: grid counts and cell quotas
// from the extent and the rates, the sparse and dense cell numbers, layer
// quotas and the blank test.

#include <RefineOps/PointSelect/DataGridSelector/GridQuota.h>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

namespace GridQuota = Vel::RefineOps::GridQuota;

TEST(GridQuotaTest, GridCountsFollowTheExtentAndTheCellSize)
{
    struct Case {
        double width;
        double height;
        double size;
        int columns;
        int rows;
    };
    // Each side is divided by the cell size and rounded, with an exact half going down, and no
    // count falls below 1. A zero side is handled apart: 1000 x 0 gives one column, although the
    // width alone would give ten.
    const Case cases[] = {
        {1000.0, 60.0, 100.0, 10, 1}, // 0.6 rounds up
        {350.0, 100.0, 100.0, 3, 1},  // 3.5 rounds down
        {351.0, 100.0, 100.0, 4, 1},  // 3.51 rounds up
        {1000.0, 0.0, 100.0, 1, 1},   // a zero height makes the grid 1 x 1
        {0.0, 0.0, 100.0, 1, 1},
        {1000.0, 40.0, 100.0, 10, 1}, // 0.4 would be no row at all
    };
    for (const Case& c : cases) {
        // Both counts are out parameters. Starting from 0, which no case expects, exposes a call
        // that leaves one of them unset.
        int columns = 0;
        int rows = 0;
        GridQuota::deriveGridCounts(c.width, c.height, c.size, columns, rows);
        EXPECT_EQ(columns, c.columns) << c.width << " x " << c.height;
        EXPECT_EQ(rows, c.rows) << c.width << " x " << c.height;
    }
}

TEST(GridQuotaTest, CellQuotaAndMaximumFromTheRates)
{
    struct Case {
        long long features;
        double rate;
        long long cells;
        double maxRate;
        int quota;
        int maximum;
    };
    // The first row is int(10000 x 0.1) / 100 = 10 for the quota and int(0.3 / 0.1 x 10) =
    // int(29.99...) = 29 for the maximum. The cut, not a rounding, is expected, so rewriting the
    // formula in another order can turn 29 into 30.
    const Case cases[] = {
        {10000, 0.1, 100, 0.3, 10, 29}, // 0.3 / 0.1 is just below 3
        {10000, 0.1, 100, 0.2, 10, 20},
        {500, 0.001, 100, 0.0, 1, 0}, // int(0.5) / 100 = 0, raised to 1
        {10, 0.5, 0, 0.0, 5, 0},      // an empty grid divides by one cell
    };
    for (const Case& c : cases) {
        const int quota = GridQuota::cellQuotaOf(c.features, c.rate, c.cells);
        EXPECT_EQ(quota, c.quota) << c.features << " at " << c.rate;
        // A maximum rate of 0.0 marks a row that tests the quota alone; its maximum column is not
        // read.
        if (c.maxRate > 0.0) {
            EXPECT_EQ(GridQuota::cellMaximumOf(c.maxRate, c.rate, quota), c.maximum) << c.maxRate;
        }
    }
}

TEST(GridQuotaTest, CellNumbersOfSparseAndDenseCells)
{
    // The two constants are bits of the mode. With neither set the cell number is simply the
    // quota.
    const std::size_t sparse = GridQuota::kScaleSparseCells;
    const std::size_t dense = GridQuota::kScaleDenseCells;
    struct Case {
        std::size_t mode;
        int quota;
        int maximum;
        int whole;
        double mean;
        double deviation;
        bool singlePass; // the single-layer pass tells outlier cells apart
        int count;
        int number;
    };
    // The sparse rows agree with c x sqrt(c / q), rounded: 9 x 0.75 = 6.75 gives 7, and 1 x 0.25
    // gives 0. The whole number then lifts the result, 2 to 3 in the sixth row. The dense rows
    // agree with q + (c - q) x u / B, where u is c plus the offset, at most the band: for c = 8, u
    // = 4 and 5 + 3 x 4 / 12 = 6. The maximum caps the result except for outliers.
    const Case cases[] = {
        {sparse, 16, 0, 0, 0.0, 0.0, true, 4, 2},
        {sparse, 16, 0, 0, 0.0, 0.0, true, 9, 7},
        {sparse, 16, 0, 0, 0.0, 0.0, true, 16, 16},
        {sparse, 16, 0, 0, 0.0, 0.0, true, 1, 0},
        {sparse, 16, 0, 1, 0.0, 0.0, true, 1, 1},
        {sparse, 16, 0, 3, 0.0, 0.0, true, 4, 3},
        {dense, 5, 0, 0, 10.0, 3.0, true, 20, 20},
        {dense, 5, 0, 0, 10.0, 3.0, true, 8, 6},
        {dense, 5, 10, 0, 10.0, 3.0, true, 8, 6},
        {dense, 5, 10, 0, 10.0, 3.0, true, 20, 20}, // an outlier grows past the maximum
        {dense, 5, 10, 0, 10.0, 3.0, false, 20, 10},
        {dense, 5, 0, 0, 1.0, 3.0, true, 20, 20}, // A = 0: u = min(c, 12)
        {0, 5, 0, 0, 10.0, 3.0, true, 20, 5},     // no bit: q
        {0, 5, 0, 0, 10.0, 3.0, true, 3, 5},
        // Every cell equally full: no band, u / B taken as 1.
        {dense, 5, 0, 0, 8.0, 0.0, true, 8, 8},
        {dense, 5, 7, 0, 8.0, 0.0, true, 8, 7},
    };
    for (const Case& c : cases) {
        const GridQuota::StatProperty stat = GridQuota::statPropertyOf(c.quota, c.mean, c.deviation, c.mode);
        // The multi-layer pass does not ask for outliers, so its flag stays false. That alone
        // separates the two rows with c = 20 and a maximum of 10: 20 points in the single pass, 10
        // in the other.
        const bool outlier = c.singlePass && GridQuota::isOutlierCell(c.count, c.mean, c.deviation);
        // The result is not held down to the cell's own count: without a mode bit, 3 points and a
        // quota of 5 give 5. A caller that picks from the cell has to allow for fewer candidates
        // than this number.
        const int number =
            GridQuota::cellNumberOf(c.count, c.quota, c.maximum, c.whole, c.mode, stat, outlier);
        EXPECT_EQ(number, c.number) << "mode " << c.mode << ", q " << c.quota << ", M " << c.maximum << ", c "
                                    << c.count << (c.singlePass ? " single" : " multi");
    }
    // These are the figures behind most of the dense rows. They are small whole numbers, exact in
    // a double, so plain equality will do.
    const GridQuota::StatProperty stat = GridQuota::statPropertyOf(5, 10.0, 3.0, dense);
    EXPECT_EQ(stat.band, 12.0);
    EXPECT_EQ(stat.offset, -4.0);
    EXPECT_EQ(stat.radical, 0.0);
    // The limit is the mean plus three deviations, 10 + 3 x 3 = 19, and a count must be above it:
    // 20 is an outlier and 19 is not.
    EXPECT_TRUE(GridQuota::isOutlierCell(20, 10.0, 3.0));
    EXPECT_FALSE(GridQuota::isOutlierCell(19, 10.0, 3.0));
}

TEST(GridQuotaTest, LayerQuotasShareTheCellQuota)
{
    struct Case {
        const char* what;
        std::vector<int> counts;
        std::vector<double> priors;
        std::vector<double> rates;
        int quota;
        int whole;
        long long cells;
        std::vector<int> quotas;
    };
    // In the first row the shares are 300 / 500 x 3 = 1.8 and 1.2, both cut to 1, and the one left
    // over goes to the first layer. A layer without features gets nothing. The third row shows
    // that the remainder adds at most one to a layer: 1 from the rate becomes 2, not 10. In the
    // fifth, 40 features over 100 cells are under 5 a cell and are all granted, so the quotas add
    // up to 88, past the cell quota of 50.
    const Case cases[] = {
        {"by weight, the remainder in layer order", {300, 200}, {1, 1}, {0, 0}, 3, 0, 100, {2, 1}},
        {"behind a constraint layer", {0, 300, 200}, {1, 1, 1}, {0, 0, 0}, 3, 0, 100, {0, 2, 1}},
        {"a layer rate, then one more", {1000}, {1}, {0.1}, 10, 0, 100, {2}},
        {"a layer rate beside a prior share", {1000, 1000}, {1, 1}, {0.1, 0}, 4, 0, 100, {2, 2}},
        {"below the whole number keeps all", {40, 1000}, {1, 1}, {0, 0}, 50, 5, 100, {40, 48}},
        {"a small share is at least 1", {1, 1000}, {1, 1}, {0, 0}, 3, 0, 100, {1, 2}},
        {"no feature at all", {0, 0}, {1, 1}, {0, 0}, 3, 0, 100, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridQuota::layerQuotas(c.counts, c.priors, c.rates, c.quota, c.whole, c.cells), c.quotas)
            << c.what;
    // int(1000 x 0.1 / 100 + 0.5) = 1 before the remainder is shared.
    EXPECT_EQ(GridQuota::layerQuotas({1000}, {1}, {0.1}, 1, 0, 100), std::vector<int>{1});
}

TEST(GridQuotaTest, BlankCellsAndLayerSharesInACell)
{
    struct BlankCase {
        double rate;
        double pointsArea;
        bool candidates;
        bool blank;
    };
    // A cell is blank when its points area is a smaller part of the cell than the rate: 0.5 is
    // below 0.8, 0.9 is not. A rate above 1 blanks even a full cell, while a cell without
    // candidates is not called blank even with no area covered.
    const BlankCase blanks[] = {
        {0.8, 50.0, true, true}, {0.8, 90.0, true, false}, {0.0, 0.0, true, false},
        {1.5, 100.0, true, true}, {0.8, 0.0, false, false},
    };
    for (const BlankCase& c : blanks)
        EXPECT_EQ(GridQuota::isBlankCell(c.rate, c.pointsArea, 100.0, c.candidates), c.blank)
            << c.rate << " " << c.pointsArea;

    struct ShareCase {
        int count;
        int number;
        int quota;
        int layerCount;
        int layerQuota;
        bool average;
        double rate;
        int kept;
        bool fits;
    };
    // A layer fits when its own count in the cell is not above the number kept: 3 fits into 6, 12
    // does not. In the last row the layer's rate replaces the quota of 3 by 6, so 10 / 5 x 6 = 12
    // and the same 12 points fit.
    const ShareCase shares[] = {
        {4, 5, 5, 2, 1, false, 0.0, 5, true},      // a cell up to q: the layer fits
        {20, 10, 5, 3, 3, false, 0.0, 6, true},    // int(10 / 5 x 3)
        {20, 10, 5, 12, 3, false, 0.0, 6, false},
        {20, 10, 5, 12, 3, true, 0.5, 12, false}, // its rate makes q_i int(12 x 0.5 + 0.5) = 6
    };
    for (const ShareCase& c : shares) {
        const GridQuota::LayerShare share = GridQuota::layerShareInCell(c.count, c.number, c.quota, c.layerCount,
                                                                         c.layerQuota, c.average, c.rate);
        EXPECT_EQ(share.number, c.kept) << c.count << " " << c.layerCount;
        EXPECT_EQ(share.fits, c.fits) << c.count << " " << c.layerCount;
    }
}

TEST(GridQuotaTest, SubGridSideIsTheNearerSquareRoot)
{
    // Rounding to the nearer root means that side x side may miss the number on either side: 12
    // gives 9 sub-cells, too few, and 13 gives 16, too many. Whoever uses the side has to add or
    // cut picks afterwards.
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 2}, {7, 3}, {12, 3}, {13, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(GridQuota::subGridSize(c.first), c.second) << c.first;
}

} // namespace
