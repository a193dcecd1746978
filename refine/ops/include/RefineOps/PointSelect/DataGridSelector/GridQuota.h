#pragma once

// The numbers behind the grid point selector: the grid counts and the cell
// quota derived from the extent and the rates, how many candidates a sparse
// or a dense cell keeps, the outlier and blank tests, and how a cell's
// number is shared among the source layers. Pure functions of the counts,
// so that the selector's passes and the tests use the same formulas.

#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineOps {
namespace GridQuota {

// Bits of the selector's scale mode.
constexpr std::size_t kScaleDenseCells = 0x1;  // dense cells keep more
constexpr std::size_t kScaleSparseCells = 0x2; // sparse cells keep fewer

// The integer part of an extent / grid size quotient, plus 1 when its
// fraction exceeds one half (exactly one half rounds down).
int roundedGridCount(double quotient);
// Both counts from the extent and the cell size. A quotient of exactly 0
// makes the grid 1 x 1; a count that rounds to 0 (a side of at most half a
// cell) becomes 1, so that no later step divides by an empty grid.
void deriveGridCounts(double width, double height, double gridSize, int& columns, int& rows);
// int(features x rate), divided in integer arithmetic by the cells; at
// least 1.
int cellQuotaOf(long long featureCount, double rate, long long cells);
// int(maxRate / rate x quota): the quotient is taken first, as the
// handlers' numbers expect (0.3 / 0.1 is just below 3).
int cellMaximumOf(double maxRate, double rate, int quota);

// The run's derived values: radical divisor R (= sqrt q, only with the
// sparse bit), band width B = 4 sigma and band offset A = -max(0, mu - 2
// sigma) (with any bit).
struct StatProperty {
    double radical = 0.0;
    double band = 0.0;
    double offset = 0.0;
};
StatProperty statPropertyOf(int quota, double mean, double deviation, std::size_t scaleMode);

// c - (3 sigma + mu) > 0.
bool isOutlierCell(int count, double mean, double deviation);
// c^1.5 / R rounded half up, raised to the whole selection number W when W
// is above 0.
int sparseCellNumber(int count, double radical, int whole);
// q + int(E x u / B) with u = min(c + A, B) and E = M - q for a cell that
// may grow to the maximum (M above q, and not an outlier when outlier
// cells are told apart), else c - q. A band of 0 (every cell equally
// full) takes u / B as 1.
int denseCellNumber(int count, int quota, int maximum, const StatProperty& stat, bool outlier);
// The number a cell of c candidates keeps: the sparse number for c <= q
// with the sparse bit, q for other cells up to q, and for fuller cells q or,
// with the dense bit, the dense number.
int cellNumberOf(int count, int quota, int maximum, int whole, std::size_t scaleMode, const StatProperty& stat,
                 bool outlier);
// blank rate > area of the candidates' box / cell area; a cell without
// candidates is never blank.
bool isBlankCell(double blankRate, double pointsArea, double cellArea, bool hasCandidates);

// One quota per layer from its feature count, its prior and its own rate
// (0: none): a share of q by weight, or int(count x rate / cells + 0.5)
// with a rate; at least 1 for a layer with features, the whole count when
// that is below W; then one more each, in layer order, while the sum is
// below q. A count of 0 gives 0 and no share of the remainder.
std::vector<int> layerQuotas(const std::vector<int>& counts, const std::vector<double>& priors,
                             const std::vector<double>& rates, int quota, int whole, long long cells);

// How many candidates layer i keeps in a cell of c candidates with number
// n: n itself when c <= q (and the layer fits), else int(n / q x q_i),
// where q_i is the layer's quota here, or int(c_i x rate + 0.5) with the
// layer-average flag for a layer that does not fit.
struct LayerShare {
    int number = 0;
    bool fits = false;
};
LayerShare layerShareInCell(int count, int number, int quota, int layerCount, int layerQuota, bool layerAverage,
                            double layerRate);

// The side m of the m x m sub-grid a cell picks n points on: sqrt n
// rounded to the nearer square (a tie takes the smaller).
int subGridSize(int n);

} // namespace GridQuota
} // namespace RefineOps
} // namespace Vel
