/*
 * Runs the two grid passes that thin point layers to a quota per cell. Both lay a grid over the
 * extent, index the candidates, visit the occupied cells, decide with GridQuota how many points a
 * cell keeps, and let the picker choose them when not all can stay. GridSpacing has the last word
 * on every point before it enters a kept set, and the kept points are written to the output layer
 * at the end. The multi-layer pass also pools all candidates to measure how full a cell is, and
 * shares the cell's number among the layers. Both need processGridParameter to succeed before the
 * grid is built.
 */
#include <RefineOps/PointSelect/DataGridSelector/DataGridSelector.h>

#include <RefineOps/PointSelect/DataGridSelector/GridQuota.h>

#include "../PointRepresentatives.h"

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <utility>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::LastError;
using StoreCore::StoreCoreVectorT;

namespace {

using GridIndex = Algorithm::RTree<std::size_t>;
// Block size handed to the reading, writing and moving of features.
constexpr std::size_t kGridBlock = 10240;

// The grid over an extent: cell (i, j) is the closed box from (minX + i w,
// minY + j h) to (minX + (i+1) w, minY + (j+1) h); a point on a shared
// border lies in both cells.
struct GridPassFrame {
    Geometries::Envelope extent;
    int columns;
    int rows;
    double w;
    double h;

    // Both counts must be at least 1, as they divide the extent; processGridParameter sees to that
    // before a frame is built.
    GridPassFrame(const Geometries::Envelope& e, int c, int r)
        : extent(e), columns(c), rows(r), w(e.getWidth() / c), h(e.getHeight() / r)
    {
    }
    void cellBox(int i, int j, double low[2], double high[2]) const
    {
        low[0] = extent.getMinX() + i * w;
        low[1] = extent.getMinY() + j * h;
        high[0] = extent.getMinX() + (i + 1) * w;
        high[1] = extent.getMinY() + (j + 1) * h;
    }
    Geometries::Envelope cellEnvelope(int i, int j) const
    {
        double low[2];
        double high[2];
        cellBox(i, j, low, high);
        return Geometries::Envelope(low[0], low[1], high[0], high[1]);
    }
    // The cells whose closed boxes hold the coordinate along one axis: the
    // computed one and, on a border, its neighbour (tested with the walk's
    // own box formula, so that rounding cannot lose a cell).
    static void axisCells(double v, double origin, double step, int count, std::vector<int>& out)
    {
        out.clear();
        int first = 0;
        // An extent without width or height has step 0. Dividing by it would give a value that
        // cannot be cast to int, so the test starts at cell 0, whose box is then the single
        // coordinate.
        if (step > 0.0 && std::isfinite(step))
            first = static_cast<int>(std::floor((v - origin) / step));
        // With origin 0, step 10 and v = 20 the computed cell is 2; cells 1 to 3 are tested, and 1
        // (10 to 20) and 2 (20 to 30) both accept the value. A coordinate outside the grid matches
        // no cell.
        for (int k = std::max(0, first - 1); k <= std::min(count - 1, first + 1); ++k)
            if (origin + k * step <= v && v <= origin + (k + 1) * step)
                out.push_back(k);
    }
    // The non-empty cells, columns outer and rows inner: the cells the
    // walk would find candidates in, without searching the empty ones.
    std::vector<std::pair<int, int>> occupiedCells(const std::vector<std::pair<double, double>>& points) const
    {
        std::vector<long long> keys;
        keys.reserve(points.size());
        std::vector<int> across;
        std::vector<int> down;
        for (const auto& p : points) {
            axisCells(p.first, extent.getMinX(), w, columns, across);
            axisCells(p.second, extent.getMinY(), h, rows, down);
            // One number per cell makes sorting and removing duplicates cheap: with 5 rows, cell
            // (2, 3) becomes 13, and 13 / 5 and 13 % 5 give 2 and 3 back. The order of the keys is
            // also the order of the walk.
            for (int i : across)
                for (int j : down)
                    keys.push_back(static_cast<long long>(i) * rows + j);
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        std::vector<std::pair<int, int>> cells;
        cells.reserve(keys.size());
        for (long long key : keys)
            cells.emplace_back(static_cast<int>(key / rows), static_cast<int>(key % rows));
        return cells;
    }
};

// Replaces the content of found, so callers can use one buffer for many cells. The results are the
// keys of the index, which are positions in the list it was loaded from.
void gridSearch(const GridIndex& index, const GridPassFrame& frame, int i, int j, std::vector<std::size_t>& found)
{
    double low[2];
    double high[2];
    frame.cellBox(i, j, low, high);
    found.clear();
    index.searchRect(low, high, found);
}

// The mean and population deviation of the candidate counts of the
// non-empty cells; false when no cell holds one.
bool gridStatistics(const GridIndex& index, const GridPassFrame& frame,
                    const std::vector<std::pair<int, int>>& cells, double& mean, double& deviation)
{
    std::vector<double> counts;
    std::vector<std::size_t> found;
    for (const auto& cell : cells) {
        gridSearch(index, frame, cell.first, cell.second, found);
        if (!found.empty())
            counts.push_back(static_cast<double>(found.size()));
    }
    // The two results are left untouched here, so the caller's values stay as they were.
    if (counts.empty())
        return false;
    mean = std::accumulate(counts.begin(), counts.end(), 0.0) / counts.size();
    double sum = 0.0;
    for (double count : counts)
        sum += (count - mean) * (count - mean);
    // Counts of 2, 4 and 6 have mean 4 and deviation sqrt(8 / 3), about 1.63. A point on a shared
    // border is counted in both cells.
    deviation = std::sqrt(sum / counts.size());
    return true;
}

// The spacing of kept points: a candidate is kept when its square of
// half-width d meets no square (or constraint point) entered before.
class GridSpacing {
public:
    explicit GridSpacing(double d) : m_d(d) {}
    bool keep(double x, double y)
    {
        // A distance of 0 or less, or NaN, turns the spacing off: every point is kept and blocked
        // points have no effect.
        if (!(m_d > 0.0))
            return true;
        const double low[2] = {x - m_d, y - m_d};
        const double high[2] = {x + m_d, y + m_d};
        std::size_t found = 0;
        if (m_index.findFirst(low, high, [](std::size_t) { return true; }, found))
            return false;
        // Only kept points enter a square, so the outcome depends on the order of the calls:
        // whoever asks first holds the place. With d = 3, a kept point at (0, 0) refuses one at
        // (5, 5), since both differences are below 2d.
        m_index.insertRect(low, high, m_next++);
        return true;
    }
    void block(double x, double y)
    {
        // Entered as a bare point, not a square, so it holds candidates off by d on each axis,
        // where a kept point holds them off by 2d.
        const double at[2] = {x, y};
        m_index.insertRect(at, at, m_next++);
    }
private:
    double m_d;
    GridIndex m_index;
    std::size_t m_next = 0;
};

// Area of the box around the indexed points, which isBlankCell compares with the area of the cell.
// A lone point, or points in one upright or level line, cover no area.
template <class Points>
double gridPointsBoxArea(const Points& points, const std::vector<std::size_t>& indices)
{
    Geometries::Envelope box;
    for (std::size_t index : indices)
        box.expandToInclude(Geometries::Point(points[index].x, points[index].y));
    return indices.empty() ? 0.0 : box.getAera();
}

// Entry k of the result belongs to indices[k]. Callers rely on this to turn the picker's positions
// back into candidates through found[pick].
template <class Points>
std::vector<GridCellPicker::Point> gridCellPoints(const Points& points, const std::vector<std::size_t>& indices)
{
    std::vector<GridCellPicker::Point> cell;
    cell.reserve(indices.size());
    for (std::size_t index : indices)
        cell.push_back(GridCellPicker::Point{points[index].x, points[index].y});
    return cell;
}

// Loads each point as a box without size, keyed by its position, so that a search result indexes
// the same list directly. The list must not be reordered while the index is in use.
template <class Points>
void gridBulkLoad(GridIndex& index, const Points& points)
{
    std::vector<Algorithm::RTreeRect> rects(points.size());
    std::vector<std::size_t> keys(points.size());
    for (std::size_t k = 0; k < points.size(); ++k) {
        rects[k].m_min[0] = rects[k].m_max[0] = points[k].x;
        rects[k].m_min[1] = rects[k].m_max[1] = points[k].y;
        keys[k] = k;
    }
    index.bulkLoad(rects, keys);
}

template <class Points>
std::vector<std::pair<double, double>> gridCoordinates(const Points& points)
{
    std::vector<std::pair<double, double>> xy;
    xy.reserve(points.size());
    for (const auto& p : points)
        xy.emplace_back(p.x, p.y);
    return xy;
}

// The extent the layer holds, or, when it holds none but has features (a
// database layer whose extent was never stored), the one computed from its
// data.
Geometries::Envelope gridLayerExtent(DataStore* store)
{
    const Geometries::Envelope held = store->GetExtent(false);
    if (held.isValid() || store->GetFeatureCount(true) == 0)
        return held;
    return store->GetExtent(true);
}

} // namespace

bool DataGridSelector::singleLayerSelect()
{
    if (m_sourceLayer == nullptr || m_outputLayer == nullptr)
        return LastError::fail("grid point selection", "the source or the output layer is missing");
    const std::string label = PointRepresentatives::layerLabel(m_sourceLayer);
    m_candidateIds = PointRepresentatives::allFeatureIds(m_sourceLayer);
    if (m_candidateIds.empty())
        return LastError::fail(label, "has no feature to select from");
    // Edits the id list in place before anything is read, so duplicates take no part in the cell
    // counts.
    processRemoveEqualAtrribute(m_sourceLayer, m_candidateIds);
    if (m_candidateIds.empty())
        return LastError::fail(label, "no feature is left after removing equal values of " + m_removeEqualField);
    const Geometries::Envelope extent = gridLayerExtent(m_sourceLayer);
    if (!extent.isValid())
        return LastError::fail(label, "has no valid extent");
    if (extent.getMinX() == extent.getMaxX() && extent.getMinY() == extent.getMaxY()
        && m_sourceLayer->GetFeatureCount(true) == 0)
        return LastError::fail(label, "has no feature to select from");
    if (!processGridParameter(extent))
        return false;

    // A position in this list is the key in the index, in the cell results and in the kept set;
    // the feature id is needed again only for writing.
    std::vector<Candidate> candidates;
    PointRepresentatives::readPoints(m_sourceLayer, m_candidateIds, kGridBlock, false,
                                     [&candidates](int fid, double x, double y) {
                                         candidates.push_back(Candidate{x, y, fid});
                                     });
    GridIndex global;
    gridBulkLoad(global, candidates);
    const GridPassFrame frame(extent, m_gridWidthNum, m_gridHeightNum);
    const std::vector<std::pair<int, int>> cells = frame.occupiedCells(gridCoordinates(candidates));
    // Without a scale mode the mean and deviation are not refreshed. The outlier flag computed
    // from them below then has no effect, because cellNumberOf reads it only for dense scaling.
    if (m_selNumScaleMode != 0)
        gridStatistics(global, frame, cells, m_cellMean, m_cellDeviation);
    const GridQuota::StatProperty stat =
        GridQuota::statPropertyOf(m_gridSelNum, m_cellMean, m_cellDeviation, m_selNumScaleMode);

    const int q = m_gridSelNum;
    // A set, because a candidate on a border is visited in both cells and must be written once. It
    // also puts the output in candidate order.
    std::set<std::size_t> kept;
    std::vector<std::size_t> found;
    for (const auto& cell : cells) {
        gridSearch(global, frame, cell.first, cell.second, found);
        const int c = static_cast<int>(found.size());
        if (c == 0)
            continue;
        const bool blank = GridQuota::isBlankCell(m_blankRate, gridPointsBoxArea(candidates, found),
                                                  frame.w * frame.h, true);
        // The spacing holds within a cell only.
        GridSpacing spacing(m_minDistance);
        // A cell at or under its quota keeps all its points, subject to the spacing: 3 candidates
        // with q = 5 skip the picker. Sparse scaling may ask for fewer, and in a blank cell the
        // points huddle in a small part of it, so both go through the picker instead.
        if (c <= q && (m_selNumScaleMode & GridQuota::kScaleSparseCells) == 0 && !blank) {
            for (std::size_t index : found)
                if (spacing.keep(candidates[index].x, candidates[index].y))
                    kept.insert(index);
            continue;
        }
        const int n = GridQuota::cellNumberOf(c, q, m_gridSelMaxNum, m_wholeSelectNum, m_selNumScaleMode, stat,
                                              GridQuota::isOutlierCell(c, m_cellMean, m_cellDeviation));
        const std::vector<std::size_t> picks =
            m_picker.selectPointsInGrid(gridCellPoints(candidates, found), n, frame.cellEnvelope(cell.first, cell.second));
        for (std::size_t pick : picks) {
            // Picks are positions within this cell's list, not in candidates.
            const std::size_t index = found[pick];
            if (spacing.keep(candidates[index].x, candidates[index].y))
                kept.insert(index);
        }
    }

    std::vector<PointRepresentatives::ChosenPoint> chosen;
    chosen.reserve(kept.size());
    for (std::size_t index : kept)
        chosen.push_back(PointRepresentatives::ChosenPoint{candidates[index].fid, candidates[index].x,
                                                           candidates[index].y});
    return PointRepresentatives::writeChosen(m_sourceLayer, m_outputLayer, chosen, kGridBlock);
}

namespace {

// One source layer of the multi-layer pass: its own candidates and index
// (keys: positions in its own list), what it keeps, its run quota and rate.
struct GridLayerWork {
    std::vector<GridCellPicker::Point> points;
    // Parallel to points: both are appended together, and writing joins them by position.
    std::vector<int> fids;
    std::unique_ptr<GridIndex> index;
    std::set<std::size_t> kept;
    // A quota of 0 marks a layer that is not sampled; its points only block others.
    int quota = 0;
    double rate = 0.0;
};

// A candidate of any sampled layer, without a note of which one. The pooled list serves to count
// and measure cells, never to keep points.
struct GridGlobalPoint {
    double x;
    double y;
};

// What a cell of the multi-layer pass decides before its layers share it.
struct GridCellState {
    std::vector<std::size_t> found;
    bool blank = false;
    int number = 0;
    bool outlier = false;
    // Filled for outlier cells only and empty otherwise, so outlier must be checked before an
    // element is read.
    std::vector<int> layerQuotas;
};

} // namespace

bool DataGridSelector::mutltiLayerSelect()
{
    const std::size_t layers = m_sourceLayers.size();
    Geometries::Envelope extent;
    bool hasExtent = false;
    for (DataStore* store : m_sourceLayers) {
        const Geometries::Envelope own = gridLayerExtent(store);
        // A box shrunk to one point counts only if the layer has features; otherwise an empty
        // layer could stretch the common extent towards a place where nothing lies.
        if (own.isValid()
            && (own.getMinX() != own.getMaxX() || own.getMinY() != own.getMaxY() || store->GetFeatureCount(true) != 0)) {
            extent.expandToInclude(own);
            hasExtent = true;
        }
    }
    if (!hasExtent)
        return LastError::fail("grid point selection", "no source layer has a valid extent");
    if (!processGridParameter(extent))
        return false;

    std::vector<int> counts(layers, 0);
    // A count of 0 is what gives a constraint layer its quota of 0 later, since layerQuotas passes
    // over such layers.
    for (std::size_t i = 0; i < layers; ++i)
        counts[i] = m_constraintLayers.count(m_sourceLayers[i]) != 0 ? 0 : m_sourceLayers[i]->GetFeatureCount(true);
    // Puts layers with fewer features first, so they claim their places in the shared spacing
    // before the large ones. Counts, sources, outputs and priors must be permuted together, as
    // they are joined by position. Rates are looked up by store afterwards and need no sorting.
    if (m_sortPriorWithFeatureCount) {
        std::vector<std::size_t> order(layers);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&counts](std::size_t a, std::size_t b) { return counts[a] < counts[b]; });
        std::vector<int> sortedCounts;
        StoreList sources;
        StoreList outputs;
        std::vector<double> priors;
        for (std::size_t k : order) {
            sortedCounts.push_back(counts[k]);
            sources.push_back(m_sourceLayers[k]);
            outputs.push_back(m_outputLayers[k]);
            priors.push_back(m_priors[k]);
        }
        counts.swap(sortedCounts);
        m_sourceLayers = sources;
        m_outputLayers = outputs;
        m_priors.swap(priors);
    }
    // A rate of 0 stands for a layer without its own rate, whose share then follows its prior.
    std::vector<double> rates(layers, 0.0);
    for (std::size_t i = 0; i < layers; ++i) {
        const auto found = m_layerSelectRates.find(m_sourceLayers[i]);
        if (found != m_layerSelectRates.end())
            rates[i] = found->second;
    }
    const long long cellCount = static_cast<long long>(m_gridWidthNum) * m_gridHeightNum;
    const std::vector<int> quotas =
        GridQuota::layerQuotas(counts, m_priors, rates, m_gridSelNum, m_wholeSelectNum, cellCount);

    // Constraint points (and those of any layer without a quota) block the
    // spacing of the whole run.
    GridSpacing spacing(m_minDistance);
    std::vector<GridGlobalPoint> global;
    std::vector<GridLayerWork> work(layers);
    for (std::size_t i = 0; i < layers; ++i) {
        DataStore* store = m_sourceLayers[i];
        // The member is reused for each layer in turn, so after the loop it holds the ids of the
        // last one.
        m_candidateIds = PointRepresentatives::allFeatureIds(store);
        if (!m_candidateIds.empty())
            processRemoveEqualAtrribute(store, m_candidateIds);
        GridLayerWork& layer = work[i];
        layer.quota = quotas[i];
        layer.rate = rates[i];
        // All layers are read before the first cell is shared out, so constraint points stand in
        // the spacing before a candidate can claim a place, whatever the order of the layers. The
        // lambda refers to this layer's entry, which stays put because work has its full size from
        // the start.
        PointRepresentatives::readPoints(store, m_candidateIds, kGridBlock, true, [&](int fid, double x, double y) {
            if (layer.quota == 0) {
                spacing.block(x, y);
                return;
            }
            layer.points.push_back(GridCellPicker::Point{x, y});
            layer.fids.push_back(fid);
            global.push_back(GridGlobalPoint{x, y});
        });
        layer.index.reset(new GridIndex());
        gridBulkLoad(*layer.index, layer.points);
    }
    GridIndex globalIndex;
    gridBulkLoad(globalIndex, global);
    const GridPassFrame frame(extent, m_gridWidthNum, m_gridHeightNum);
    const std::vector<std::pair<int, int>> cells = frame.occupiedCells(gridCoordinates(global));
    if (m_selNumScaleMode != 0)
        gridStatistics(globalIndex, frame, cells, m_cellMean, m_cellDeviation);
    const GridQuota::StatProperty stat =
        GridQuota::statPropertyOf(m_gridSelNum, m_cellMean, m_cellDeviation, m_selNumScaleMode);
    const int q = m_gridSelNum;

    // Works out a cell from the pooled candidates. It reads the indices and quotas but not what
    // has been kept so far, so calling it again for the same cell gives the same state.
    auto cellState = [&](int i, int j, GridCellState& state) {
        gridSearch(globalIndex, frame, i, j, state.found);
        const int c = static_cast<int>(state.found.size());
        state.blank = GridQuota::isBlankCell(m_blankRate, gridPointsBoxArea(global, state.found), frame.w * frame.h,
                                             c > 0);
        // Outlier cells are told apart for the layers' shares only, not for
        // the cell's number.
        state.number =
            GridQuota::cellNumberOf(c, q, m_gridSelMaxNum, m_wholeSelectNum, m_selNumScaleMode, stat, false);
        state.outlier = GridQuota::isOutlierCell(c, m_cellMean, m_cellDeviation);
        state.layerQuotas.clear();
        if (state.outlier) {
            // Layers with quota 0 keep their 0 from the copy and stay out of the division; the
            // others get their count in this cell. With a cell count of 1 the quotas are then
            // divided by what lies here, not by the totals of the layers.
            std::vector<int> inCell(quotas);
            std::vector<std::size_t> found;
            for (std::size_t k = 0; k < layers; ++k) {
                if (quotas[k] == 0)
                    continue;
                gridSearch(*work[k].index, frame, i, j, found);
                inCell[k] = static_cast<int>(found.size());
            }
            state.layerQuotas = GridQuota::layerQuotas(inCell, m_priors, rates, q, m_wholeSelectNum, 1);
        }
    };
    std::vector<std::size_t> layerFound;
    // Lets layer k take its part of one cell. A layer without a quota, or without a candidate in
    // the cell, takes nothing, and what it leaves is not passed on to another layer.
    auto shareCell = [&](int i, int j, const GridCellState& state, std::size_t k) {
        GridLayerWork& layer = work[k];
        const int c = static_cast<int>(state.found.size());
        if (c == 0 || layer.quota == 0 || layer.points.empty())
            return;
        gridSearch(*layer.index, frame, i, j, layerFound);
        if (layerFound.empty())
            return;
        const int layerQuota = state.outlier ? state.layerQuotas[k] : layer.quota;
        const GridQuota::LayerShare share =
            GridQuota::layerShareInCell(c, state.number, q, static_cast<int>(layerFound.size()), layerQuota,
                                        m_selectNumLayerAverage, layer.rate);
        // All of the layer's points may stay, but a blank cell still goes through the picker so
        // that a cluster can be spread out.
        if (share.fits && !state.blank) {
            for (std::size_t index : layerFound)
                if (spacing.keep(layer.points[index].x, layer.points[index].y))
                    layer.kept.insert(index);
            return;
        }
        // The picker sees this layer's points only; keeping clear of the other layers is left to
        // the shared spacing.
        const std::vector<std::size_t> picks =
            m_picker.selectPointsInGrid(gridCellPoints(layer.points, layerFound), share.number, frame.cellEnvelope(i, j));
        for (std::size_t pick : picks) {
            const std::size_t index = layerFound[pick];
            if (spacing.keep(layer.points[index].x, layer.points[index].y))
                layer.kept.insert(index);
        }
    };
    GridCellState state;
    // The spacing is common to all layers, so the loop order decides who wins a contested place.
    // Here the layers take turns within each cell; in the other branch a layer goes through the
    // whole grid before the next one starts, and the cell state is worked out again for each
    // layer.
    if (m_gridPrior) {
        for (const auto& cell : cells) {
            cellState(cell.first, cell.second, state);
            for (std::size_t k = 0; k < layers; ++k)
                shareCell(cell.first, cell.second, state, k);
        }
    } else {
        for (std::size_t k = 0; k < layers; ++k) {
            if (work[k].quota == 0)
                continue;
            for (const auto& cell : cells) {
                cellState(cell.first, cell.second, state);
                shareCell(cell.first, cell.second, state, k);
            }
        }
    }

    for (std::size_t k = 0; k < layers; ++k) {
        // A layer that gave no candidates, such as a constraint layer, gets nothing written here.
        if (work[k].points.empty())
            continue;
        m_sourceLayer = m_sourceLayers[k];
        m_outputLayer = m_outputLayers[k];
        std::vector<PointRepresentatives::ChosenPoint> chosen;
        chosen.reserve(work[k].kept.size());
        for (std::size_t index : work[k].kept)
            chosen.push_back(PointRepresentatives::ChosenPoint{work[k].fids[index], work[k].points[index].x,
                                                               work[k].points[index].y});
        // A failure ends the run at once; outputs of the layers before this one have been written
        // by then.
        if (!PointRepresentatives::writeChosen(m_sourceLayer, m_outputLayer, chosen, kGridBlock))
            return false;
    }
    // With constraint layers set, every layer of quota 0 goes to its output whole, not thinned.
    // Without them this step is skipped.
    if (!m_constraintLayers.empty()) {
        for (std::size_t k = 0; k < layers; ++k) {
            if (quotas[k] != 0)
                continue;
            if (!StoreTools::DataStoreFilter::moveData(m_sourceLayers[k], m_outputLayers[k], kGridBlock)) {
                LastError::addContext("copying " + PointRepresentatives::layerLabel(m_sourceLayers[k]) + " whole");
                return false;
            }
        }
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
