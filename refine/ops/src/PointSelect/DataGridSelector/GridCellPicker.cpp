/*
 * Picks up to n well-spread points from the candidates of one grid cell. The cell is cut into
 * sub-cells and the candidate nearest to the mean of each is taken; surplus picks are thinned by
 * overlapping squares, and missing ones are filled by random draws that must find a free square.
 * Results are positions in the list passed in, so the caller maps them back to its own points. The
 * draws advance m_random, so a result can depend on the calls before it.
 */
#include <RefineOps/PointSelect/DataGridSelector/GridCellPicker.h>

#include <RefineOps/PointSelect/DataGridSelector/GridQuota.h>

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Vel {
namespace RefineOps {

namespace {

using PickerIndex = Algorithm::RTree<std::size_t>;
using PickerPoints = std::vector<GridCellPicker::Point>;

// Two squares of half-width w overlap when their points are closer than 2w on both axes: with w =
// 5, a point at (0, 0) shuts out (8, 9) but not (12, 1).
bool pickerSquareIsFree(const PickerIndex& index, const GridCellPicker::Point& p, double w)
{
    const double low[2] = {p.x - w, p.y - w};
    const double high[2] = {p.x + w, p.y + w};
    std::size_t found = 0;
    return !index.findFirst(low, high, [](std::size_t) { return true; }, found);
}

void pickerInsertSquare(PickerIndex& index, const GridCellPicker::Point& p, double w, std::size_t key)
{
    const double low[2] = {p.x - w, p.y - w};
    const double high[2] = {p.x + w, p.y + w};
    index.insertRect(low, high, key);
}

// Orders the indices by squared distance to the reference; equal distances
// keep the order given, so that a run repeats.
void sortPointsWithDistance(const PickerPoints& points, std::vector<std::size_t>& indices, double refX, double refY)
{
    std::vector<std::pair<double, std::size_t>> keyed;
    keyed.reserve(indices.size());
    for (std::size_t index : indices) {
        const double dx = refX - points[index].x;
        const double dy = refY - points[index].y;
        keyed.emplace_back(dy * dy + dx * dx, index);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const std::pair<double, std::size_t>& a, const std::pair<double, std::size_t>& b) {
                         return a.first < b.first;
                     });
    for (std::size_t k = 0; k < keyed.size(); ++k)
        indices[k] = keyed[k].second;
}

// Appends the candidate nearest to the mean of the indexed ones.
void selectPointInGrid(const PickerPoints& points, std::vector<std::size_t> indices, std::vector<std::size_t>& picks)
{
    if (points.empty() || indices.empty())
        return;
    double sumX = 0.0;
    double sumY = 0.0;
    for (std::size_t index : indices) {
        sumX += points[index].x;
        sumY += points[index].y;
    }
    const double count = static_cast<double>(indices.size());
    sortPointsWithDistance(points, indices, sumX / count, sumY / count);
    picks.push_back(indices.front());
}

// Enters the picks' squares in pick order; a square overlapping an earlier
// one marks its pick crowded, which drop removes.
void buildSelectedPointsRTree(const PickerPoints& points, std::vector<std::size_t>& picks, double w,
                              PickerIndex& index, bool drop)
{
    std::vector<std::size_t> kept;
    kept.reserve(picks.size());
    for (std::size_t pick : picks) {
        // A crowded pick that is kept enters no square, so later picks are tested only against
        // those that were free.
        if (pickerSquareIsFree(index, points[pick], w)) {
            pickerInsertSquare(index, points[pick], w, pick);
            kept.push_back(pick);
        } else if (!drop) {
            kept.push_back(pick);
        }
    }
    picks.swap(kept);
}

} // namespace

std::vector<std::size_t> GridCellPicker::selectPointsInGrid(const PickerPoints& points, int n,
                                                            const Geometries::Envelope& cell)
{
    std::vector<std::size_t> picks;
    if (points.empty() || n <= 0)
        return picks;
    std::vector<std::size_t> all(points.size());
    for (std::size_t k = 0; k < all.size(); ++k)
        all[k] = k;
    // A single pick needs neither sub-cells nor spacing; it is the candidate nearest to the mean
    // of all.
    if (n == 1) {
        selectPointInGrid(points, all, picks);
        return picks;
    }
    PickerIndex local;
    for (std::size_t k = 0; k < points.size(); ++k) {
        const double at[2] = {points[k].x, points[k].y};
        local.insertRect(at, at, k);
    }
    // m * m only comes close to n: n = 7 gives 9 sub-cells and n = 6 gives 4. Empty sub-cells add
    // nothing, so the walk can end above or below n.
    const int m = GridQuota::subGridSize(n);
    const double subWidth = cell.getWidth() / m;
    const double subHeight = cell.getHeight() / m;
    // Half the side of an equal share of the cell: 100 by 100 with n = 4 gives shares of 2500, a
    // side of 50 and w = 25.
    double w = 0.5 * std::sqrt(cell.getAera() / n);
    std::vector<std::size_t> found;
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < m; ++j) {
            const double low[2] = {cell.getMinX() + i * subWidth, cell.getMinY() + j * subHeight};
            const double high[2] = {cell.getMinX() + (i + 1) * subWidth, cell.getMinY() + (j + 1) * subHeight};
            found.clear();
            local.searchRect(low, high, found);
            selectPointInGrid(points, found, picks);
        }
    }
    PickerIndex spacing;
    const std::size_t wanted = static_cast<std::size_t>(n);
    // Crowded picks are dropped only when there are too many. Dropping can take the list below n,
    // and the draws then make up the rest.
    buildSelectedPointsRTree(points, picks, w, spacing, picks.size() > wanted);
    if (picks.size() >= wanted) {
        picks.resize(wanted);
        return picks;
    }
    std::vector<bool> picked(points.size(), false);
    for (std::size_t pick : picks)
        picked[pick] = true;
    // The draws cover every candidate, the last one included.
    std::uniform_int_distribution<std::size_t> draw(0, points.size() - 1);
    // A round makes at most as many draws as there are points, then narrows the probing square by
    // a quarter, while squares already entered keep their size. After ten rounds the result may
    // still hold fewer than n.
    for (int round = 0; round < 10 && picks.size() < wanted; ++round) {
        std::size_t added = 0;
        const std::size_t room = wanted - picks.size();
        for (std::size_t d = 0; d < points.size() && added < room; ++d) {
            const std::size_t index = draw(m_random);
            if (picked[index] || !pickerSquareIsFree(spacing, points[index], w))
                continue;
            picks.push_back(index);
            picked[index] = true;
            pickerInsertSquare(spacing, points[index], w, index);
            ++added;
        }
        w *= 0.75;
    }
    return picks;
}

} // namespace RefineOps
} // namespace Vel
