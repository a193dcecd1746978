/*
 * Does the arithmetic behind the grid selection: grid counts from a cell size, the quota of a
 * cell, the number it keeps and how its layers divide that number. statPropertyOf prepares the
 * values that cellNumberOf hands to the sparse or the dense formula, as the scale mode asks. The
 * functions keep no state between calls.
 */
#include <RefineOps/PointSelect/DataGridSelector/GridQuota.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Vel {
namespace RefineOps {
namespace GridQuota {

// An exact half rounds down: 2.5 gives 2, while 2.51 gives 3.
int roundedGridCount(double quotient)
{
    const double whole = std::floor(quotient);
    return static_cast<int>(whole) + (quotient - whole > 0.5 ? 1 : 0);
}

void deriveGridCounts(double width, double height, double gridSize, int& columns, int& rows)
{
    const double across = width / gridSize;
    const double down = height / gridSize;
    // An extent without width or height gets one cell, however long its other side is.
    if (across == 0.0 || down == 0.0) {
        columns = 1;
        rows = 1;
        return;
    }
    columns = std::max(1, roundedGridCount(across));
    rows = std::max(1, roundedGridCount(down));
}

int cellQuotaOf(long long featureCount, double rate, long long cells)
{
    const long long kept = static_cast<long long>(static_cast<double>(featureCount) * rate);
    const long long quota = kept / std::max(1LL, cells);
    // The division drops the remainder, and the quota does not go below 1: 30 points to keep on 50
    // cells still give 1.
    return quota < 1 ? 1 : static_cast<int>(quota);
}

int cellMaximumOf(double maxRate, double rate, int quota)
{
    return static_cast<int>(maxRate / rate * quota);
}

StatProperty statPropertyOf(int quota, double mean, double deviation, std::size_t scaleMode)
{
    StatProperty stat;
    if (scaleMode == 0)
        return stat;
    // Amounts to the square root of the quota, such as 4 for 16.
    if ((scaleMode & kScaleSparseCells) != 0 && quota > 0)
        stat.radical = quota / std::sqrt(static_cast<double>(quota));
    stat.band = 4.0 * deviation;
    stat.offset = -std::max(0.0, mean - 2.0 * deviation);
    return stat;
}

bool isOutlierCell(int count, double mean, double deviation)
{
    // With mean 10 and deviation 4 the limit is 22, so 23 candidates make an outlier and 22 do
    // not.
    return count - (3.0 * deviation + mean) > 0.0;
}

int sparseCellNumber(int count, double radical, int whole)
{
    int number = 0;
    if (count > 0 && radical > 0.0) {
        const double c = static_cast<double>(count);
        // Amounts to c * sqrt(c / quota). For quota 16, radical is 4: 9 candidates give 81 / 12 =
        // 6.75, rounded to 7, and 16 give 16, which meets the plain quota.
        number = static_cast<int>(c * c / (std::sqrt(c) * radical) + 0.5);
    }
    if (whole > 0 && number < whole)
        number = whole;
    return number;
}

int denseCellNumber(int count, int quota, int maximum, const StatProperty& stat, bool outlier)
{
    const int extra = maximum > 0 && maximum > quota && !outlier ? maximum - quota : count - quota;
    // Equally full cells have no deviation, and the division below would be by 0.
    if (stat.band == 0.0)
        return quota + extra;
    // Quota 10, mean 12 and deviation 5 give band 20 and offset -2. Without a maximum, 16
    // candidates give 10 + 6 * 14 / 20, cut to 14; from 22 candidates on, u stays at 20 and the
    // whole extra is granted.
    const double u = std::min(count + stat.offset, stat.band);
    return quota + static_cast<int>(extra * u / stat.band);
}

int cellNumberOf(int count, int quota, int maximum, int whole, std::size_t scaleMode, const StatProperty& stat,
                 bool outlier)
{
    if (count <= quota)
        return (scaleMode & kScaleSparseCells) != 0 ? sparseCellNumber(count, stat.radical, whole) : quota;
    if ((scaleMode & kScaleDenseCells) != 0)
        return denseCellNumber(count, quota, maximum, stat, outlier);
    return quota;
}

bool isBlankCell(double blankRate, double pointsArea, double cellArea, bool hasCandidates)
{
    // A lone point covers no area, so any positive rate makes its cell blank. If the cell has no
    // area either, the quotient is NaN and the test is false.
    return hasCandidates && blankRate > pointsArea / cellArea;
}

std::vector<int> layerQuotas(const std::vector<int>& counts, const std::vector<double>& priors,
                             const std::vector<double>& rates, int quota, int whole, long long cells)
{
    const double divisor = static_cast<double>(std::max(1LL, cells));
    double total = 0.0;
    for (std::size_t i = 0; i < counts.size(); ++i)
        total += counts[i] * (i < priors.size() ? priors[i] : 1.0);
    std::vector<int> quotas(counts.size(), 0);
    long long sum = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        if (counts[i] == 0)
            continue;
        const double prior = i < priors.size() ? priors[i] : 1.0;
        const double rate = i < rates.size() ? rates[i] : 0.0;
        // A layer's own rate goes before its prior. Counts 70 and 50 with equal priors and quota 5
        // give 2.9 and 2.08, both cut to 2; the loop below hands the missing one to the first
        // layer.
        int share = rate > 0.0 ? static_cast<int>(counts[i] * rate / divisor + 0.5)
                    : total > 0.0 ? static_cast<int>(counts[i] * prior / total * quota)
                                  : 0;
        if (share == 0)
            share = 1;
        // A layer whose share falls below whole gets its full count, so the sum can exceed the
        // quota.
        quotas[i] = whole > 0 && share < whole ? counts[i] : share;
        sum += quotas[i];
    }
    for (std::size_t i = 0; i < counts.size() && sum < quota; ++i) {
        if (counts[i] == 0)
            continue;
        ++quotas[i];
        ++sum;
    }
    return quotas;
}

LayerShare layerShareInCell(int count, int number, int quota, int layerCount, int layerQuota, bool layerAverage,
                            double layerRate)
{
    LayerShare share;
    if (count <= quota) {
        share.number = number;
        share.fits = true;
        return share;
    }
    // Decided by the quota passed in, before the rate may replace it.
    share.fits = layerCount <= layerQuota;
    if (layerAverage && layerRate > 0.0 && !share.fits)
        layerQuota = static_cast<int>(layerCount * layerRate + 0.5);
    // A cell number of 12 for quota 8 raises a layer quota of 2 to 3.
    share.number = static_cast<int>(static_cast<double>(number) / quota * layerQuota);
    return share;
}

int subGridSize(int n)
{
    const int k = static_cast<int>(std::sqrt(static_cast<double>(n)));
    // Takes the nearer square: 6 lies closer to 4 and gives 2, 7 lies closer to 9 and gives 3.
    return std::abs(n - (k + 1) * (k + 1)) < std::abs(n - k * k) ? k + 1 : k;
}

} // namespace GridQuota
} // namespace RefineOps
} // namespace Vel
