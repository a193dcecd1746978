/*
 * Thins points by a regular grid: nodes are laid over the joint extent of the source layers, the
 * points in a square around a node become candidates, and PointPickLayers chooses among them. The
 * selection collects the points, builds the layout, visits the nodes row by row and writes the
 * picks at the end. Nodes out of reach of the points can be left out beforehand. Finding nodes
 * near a point and placing a node rest on the same layout and row shift, so the two must change
 * together.
 */
#include <RefineOps/PointSelect/DataGridPointSelector.h>

#include "PointPickLayers.h"

#include <Geometries/Envelope.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vel {
namespace RefineOps {

using StoreCore::DataStore;
using StoreCore::LastError;

namespace {

// A bound this close to a lattice line (in cells) counts as on it.
constexpr double kGridLineTolerance = 0.0001;

std::int64_t gridBound(double cells, bool lower)
{
    const double t = std::trunc(cells);
    if (std::fabs(cells - t) > kGridLineTolerance)
        return static_cast<std::int64_t>(lower ? t - 1 : t + 1);
    return static_cast<std::int64_t>(t);
}

// Odd rows move by half a column unless wellShape is set, which keeps the nodes in straight
// columns.
double gridRowShift(const GridNodeLayout& layout, std::int64_t row)
{
    return !layout.wellShape && row % 2 != 0 ? layout.xSize * 0.5 : 0.0;
}

// The nodes whose squares can hold one of the points, in node order: the
// rows and columns each point can reach, one more on either side against
// rounding (the searches decide exactly). Every node when that is fewer.
std::vector<std::int64_t> gridNodesNearPoints(const GridNodeLayout& layout, PointPickLayers& layers, double half)
{
    // Estimates the nodes per point: with half 5 and cells of 10 it is 4 by 4, so 100 points count
    // as 1600, and a grid of that many nodes or fewer is taken whole. Doubles keep the product
    // from wrapping.
    const double reachX = std::floor(2.0 * half / layout.xSize) + 3.0;
    const double reachY = std::floor(2.0 * half / layout.ySize) + 3.0;
    const double all = static_cast<double>(layout.columns) * static_cast<double>(layout.rows);
    std::vector<std::int64_t> nodes;
    if (reachX * reachY * static_cast<double>(layers.pointCount()) >= all) {
        nodes.resize(static_cast<std::size_t>(layout.columns * layout.rows));
        for (std::size_t i = 0; i < nodes.size(); ++i)
            nodes[i] = static_cast<std::int64_t>(i);
        return nodes;
    }
    for (const PointPickLayers::Layer& layer : layers.layers()) {
        for (std::size_t i = 0; i < layer.xs.size(); ++i) {
            const double x = layer.xs[i];
            const double y = layer.ys[i];
            const std::int64_t r0 =
                std::max<std::int64_t>(0, static_cast<std::int64_t>(std::floor((y - half - layout.y0) / layout.ySize)) - 1);
            const std::int64_t r1 = std::min<std::int64_t>(
                layout.rows - 1, static_cast<std::int64_t>(std::floor((y + half - layout.y0) / layout.ySize)) + 1);
            for (std::int64_t r = r0; r <= r1; ++r) {
                // The shift depends on the row, so the column range is worked out per row. With x0
                // 0, xSize 10, half 5 and x 27, an unshifted row gives columns 1 to 4; shifted by
                // 5 it gives 0 to 3.
                const double s = gridRowShift(layout, r);
                const std::int64_t c0 = std::max<std::int64_t>(
                    0, static_cast<std::int64_t>(std::floor((x - half - layout.x0 - s) / layout.xSize)) - 1);
                const std::int64_t c1 = std::min<std::int64_t>(
                    layout.columns - 1,
                    static_cast<std::int64_t>(std::floor((x + half - layout.x0 - s) / layout.xSize)) + 1);
                for (std::int64_t c = c0; c <= c1; ++c)
                    nodes.push_back(r * layout.columns + c);
            }
        }
    }
    // Neighbouring points reach the same nodes. Sorting restores node order and puts repeats side
    // by side, as unique needs; a repeated node would otherwise be picked for twice.
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return nodes;
}

} // namespace

// Columns and rows count cells, so the far edge gets no nodes of its own. With minX 0, maxX 95,
// xSize 10 and xOffset 3 the bounds are -1 and 10: 11 columns, the first at -7. An extent without
// width and with no offset gives 0 columns and so false.
bool gridNodeLayout(double minX, double minY, double maxX, double maxY, double xSize, double ySize, double xOffset,
                    double yOffset, bool wellShape, GridNodeLayout& layout)
{
    // The negated comparison refuses NaN as well as 0 and negative sizes.
    if (!(xSize > 0.0) || !(ySize > 0.0))
        return false;
    const double ox = minX + xOffset;
    const double oy = minY + yOffset;
    const std::int64_t c0 = gridBound((minX - ox) / xSize, true);
    const std::int64_t c1 = gridBound((maxX - ox) / xSize, false);
    const std::int64_t r0 = gridBound((minY - oy) / ySize, true);
    const std::int64_t r1 = gridBound((maxY - oy) / ySize, false);
    layout.columns = c1 - c0;
    layout.rows = r1 - r0;
    if (layout.columns < 1 || layout.rows < 1)
        return false;
    layout.x0 = ox + static_cast<double>(c0) * xSize;
    layout.y0 = oy + static_cast<double>(r0) * ySize;
    layout.xSize = xSize;
    layout.ySize = ySize;
    layout.wellShape = wellShape;
    return true;
}

void gridNodePosition(const GridNodeLayout& layout, std::int64_t column, std::int64_t row, double& x, double& y)
{
    x = layout.x0 + static_cast<double>(column) * layout.xSize + gridRowShift(layout, row);
    y = layout.y0 + static_cast<double>(row) * layout.ySize;
}

DataGridPointSelector* DataGridPointSelector::create()
{
    return new DataGridPointSelector();
}

void DataGridPointSelector::destroy(DataGridPointSelector*& object)
{
    delete object;
    object = nullptr;
}

void DataGridPointSelector::addSourceLayer(DataStore* store)
{
    if (store != nullptr)
        m_sourceLayers.push_back(store);
}

void DataGridPointSelector::addOutputLayer(DataStore* store)
{
    if (store != nullptr)
        m_outputLayers.push_back(store);
}

// Forgets the layers without deleting the stores; the grid settings stay.
void DataGridPointSelector::reset()
{
    m_sourceLayers.clear();
    m_outputLayers.clear();
}

bool DataGridPointSelector::select()
{
    if (!(m_gridXSize > 0.0) || !(m_gridYSize > 0.0))
        return LastError::fail("grid point selection", "the grid sizes must be above 0");
    PointPickLayers layers;
    layers.collect(m_sourceLayers, nullptr);
    if (layers.pointCount() == 0)
        return LastError::fail("grid point selection", "the source layers hold no point");
    Geometries::Envelope extent;
    bool any = false;
    for (DataStore* store : m_sourceLayers) {
        if (store == nullptr)
            continue;
        Geometries::Envelope own = store->GetExtent(false);
        // A layer that keeps no extent (a GeoPackage table) computes it.
        if (!own.isValid())
            own = store->GetExtent(true);
        if (!own.isValid())
            continue;
        // An extent shrunk to one spot can mean a single point or no features at all, so only then
        // are the features counted. An empty layer must not stretch the grid.
        const bool flat = own.getMinX() == own.getMaxX() && own.getMinY() == own.getMaxY();
        if (flat && store->GetFeatureCount(true) <= 0)
            continue;
        if (any)
            extent.expandToInclude(own);
        else
            extent = own;
        any = true;
    }
    GridNodeLayout layout;
    if (!any || !gridNodeLayout(extent.getMinX(), extent.getMinY(), extent.getMaxX(), extent.getMaxY(), m_gridXSize,
                                m_gridYSize, m_gridXOffset, m_gridYOffset, m_wellShape, layout))
        return LastError::fail("grid point selection", "the grid over the source extent has no node");
    std::vector<int> found;
    std::vector<PointPickCandidate> candidates;
    for (const std::int64_t node : gridNodesNearPoints(layout, layers, m_bufferWidth)) {
        double x = 0.0;
        double y = 0.0;
        // Undoes r * columns + c: with 10 columns, node 23 is column 3 of row 2.
        gridNodePosition(layout, node % layout.columns, node / layout.columns, x, y);
        candidates.clear();
        for (std::size_t k = 0; k < layers.layers().size(); ++k) {
            const PointPickLayers::Layer& layer = layers.layers()[k];
            layers.pointsInSquare(k, x, y, m_bufferWidth, found);
            for (const int i : found) {
                const double dx = layer.xs[i] - x;
                const double dy = layer.ys[i] - y;
                candidates.push_back({k, static_cast<std::size_t>(i), dx * dx + dy * dy, 0.0});
            }
        }
        layers.pickFirst(candidates, false);
    }
    if (!layers.writePicks(m_sourceLayers, m_outputLayers)) {
        LastError::addContext("grid point selection", "writing the picked features");
        return false;
    }
    return true;
}

} // namespace RefineOps
} // namespace Vel
