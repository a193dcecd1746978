// Grid point selection: cells over the points' extent, each keeping its
// sub-cells' central points topped up by spaced random points, or all its
// points when they are few and spread.

#include <RefineKernel/PointAnalysis/PointsGridSelector.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>

namespace Vel {
namespace RefineKernel {

using Geometries::Envelope;

namespace {

// The radius shrinks after each round, so the tenth round works with 0.75 to the ninth power,
// about 0.075 of the first radius.
const int kFillRounds = 10;
const double kFillShrink = 0.75;

bool inClosedBox(const ScatteredPoint& p, double minX, double minY, double maxX, double maxY)
{
    return minX <= p.x && p.x <= maxX && minY <= p.y && p.y <= maxY;
}

// Integer part, plus one for a fraction above one half; at least 1.
bool cellCount(double quotient, int& count)
{
    // A fraction of exactly one half rounds down: 2.5 gives 2, 2.6 gives 3 and 0.3 is raised to 1.
    const double whole = std::floor(quotient);
    double value = whole + (quotient - whole > 0.5 ? 1.0 : 0.0);
    if (value < 1.0)
        value = 1.0;
    // The negated test rejects a value that is not a number as well as one too large for an int,
    // before the cast.
    if (!(value <= static_cast<double>(INT_MAX)))
        return false;
    count = static_cast<int>(value);
    return true;
}

// The cell edge i of count over [low, high]; the last edge is high itself,
// so that rounding loses no point on the extent's border.
double edgeAt(double low, double high, int i, int count)
{
    // Neighbouring cells compute their common edge with the same expression, so there is no gap
    // between them. For 0 to 10 in 4 cells the edges are 0, 2.5, 5, 7.5 and 10.
    return i >= count ? high : low + i * ((high - low) / count);
}

} // namespace

PointsGridSelector* PointsGridSelector::create()
{
    return new PointsGridSelector();
}

void PointsGridSelector::destroy(PointsGridSelector*& selector)
{
    delete selector;
    selector = nullptr;
}

// With these zeros select returns false until a grid size or both cell numbers are set, together
// with a count per cell or a rate.
PointsGridSelector::PointsGridSelector()
    : m_gridWidthNum(0),
      m_gridHeightNum(0),
      m_gridSelNum(0),
      m_gridSize(0.0),
      m_selRate(0.0),
      m_minDistance(0.0),
      m_hasBlankRate(0.8)
{
}

PointsGridSelector::~PointsGridSelector()
{
    // Only the clones made by addScatteredPoint are freed here; the owned flags run parallel to
    // the points.
    for (std::size_t i = 0; i < m_points.size(); ++i)
        if (m_owned[i] != 0)
            ScatteredPoint::destroy(m_points[i]);
}

// With keep the caller's own pointer is stored and must stay valid as long as the selector uses
// it. Otherwise a clone is stored, which the destructor frees. A null point is ignored.
void PointsGridSelector::addScatteredPoint(ScatteredPoint* point, bool keep)
{
    if (point == nullptr)
        return;
    m_points.push_back(keep ? point : point->clone());
    m_owned.push_back(keep ? 0 : 1);
}

ScatteredPoint* PointsGridSelector::getSelectedPoint(std::uint64_t position) const
{
    if (position >= m_selected.size())
        return nullptr;
    // The selection is copied into a vector to be read by position. The copy is renewed only when
    // the two sizes differ, so repeated calls do not rebuild it.
    if (m_selectedOrder.size() != m_selected.size())
        m_selectedOrder.assign(m_selected.begin(), m_selected.end());
    return m_points[m_selectedOrder[position]];
}

Algorithm::AlgorithmVectorT<unsigned long long> PointsGridSelector::getSelectedResult() const
{
    Algorithm::AlgorithmVectorT<unsigned long long> result;
    result.reserve(m_selected.size());
    for (const unsigned long long index : m_selected)
        result.push_back(index);
    return result;
}

// Fills in the number of columns and rows from the grid size when either is missing, and the count
// per cell from the rate. The results are stored in the members, so a later run finds the cell
// numbers already set.
bool PointsGridSelector::processGridParameter(const Envelope& extent)
{
    const bool derive = m_gridWidthNum < 1 || m_gridHeightNum < 1;
    if (derive && !(m_gridSize > 0.0))
        return false;
    if (m_gridSelNum < 1 && !(m_selRate > 0.0))
        return false;
    if (derive) {
        const double w = extent.getWidth() / m_gridSize;
        const double h = extent.getHeight() / m_gridSize;
        // An extent without width or height, such as points on one horizontal line, stays a single
        // cell.
        int columns = 1;
        int rows = 1;
        if (w != 0.0 && h != 0.0 && (!cellCount(w, columns) || !cellCount(h, rows)))
            return false;
        m_gridWidthNum = columns;
        m_gridHeightNum = rows;
    }
    if (m_selRate > 0.0) {
        // A positive rate overrides a given count. For 1000 points, rate 0.25 and 50 cells it
        // gives 250 / 50 = 5 per cell; a rate of 0.01 gives 0, which is raised to 1.
        const double wanted = std::floor(static_cast<double>(m_points.size()) * m_selRate);
        const double cells = static_cast<double>(m_gridWidthNum) * static_cast<double>(m_gridHeightNum);
        const double perCell = std::floor(wanted / cells);
        m_gridSelNum = perCell < 1.0 ? 1 : (perCell > INT_MAX ? INT_MAX : static_cast<int>(perCell));
    }
    return true;
}

bool PointsGridSelector::select()
{
    if (m_points.empty())
        return false;
    // Seeding at every run makes the random filling repeatable for the same points and settings.
    m_fillDraws.seed(kFillSeed);
    Envelope extent;
    for (const ScatteredPoint* p : m_points)
        extent.expandToInclude(Geometries::Point(p->x, p->y));
    if (!processGridParameter(extent))
        return false;

    PointTree tree;
    {
        std::vector<Algorithm::RTreeRect> rects(m_points.size());
        std::vector<unsigned long long> ids(m_points.size());
        for (std::size_t i = 0; i < m_points.size(); ++i) {
            rects[i].m_min[0] = rects[i].m_max[0] = m_points[i]->x;
            rects[i].m_min[1] = rects[i].m_max[1] = m_points[i]->y;
            ids[i] = i;
        }
        tree.bulkLoad(rects, ids);
    }

    std::vector<unsigned long long> cellPoints;
    std::vector<unsigned long long> kept;
    Positions all;
    for (int i = 0; i < m_gridWidthNum; ++i) {
        const double minX = edgeAt(extent.getMinX(), extent.getMaxX(), i, m_gridWidthNum);
        const double maxX = edgeAt(extent.getMinX(), extent.getMaxX(), i + 1, m_gridWidthNum);
        for (int j = 0; j < m_gridHeightNum; ++j) {
            const double minY = edgeAt(extent.getMinY(), extent.getMaxY(), j, m_gridHeightNum);
            const double maxY = edgeAt(extent.getMinY(), extent.getMaxY(), j + 1, m_gridHeightNum);
            const Envelope cell(minX, minY, maxX, maxY);
            const double low[2] = {minX, minY};
            const double high[2] = {maxX, maxY};
            cellPoints.clear();
            // The cell is searched as a closed box, so a point on a common edge is considered in
            // each cell it touches.
            tree.searchRect(low, high, cellPoints);
            if (cellPoints.empty())
                continue;
            // The order of the search results depends on the tree. Sorting fixes it, since ties,
            // the random draws and the spacing below all depend on the order of the points.
            std::sort(cellPoints.begin(), cellPoints.end());
            kept.clear();
            // All points are kept only when they are no more than the count and cover enough of
            // the cell; a few clustered points also go through the selection.
            if (hasBlankArea(cellPoints, cell) || cellPoints.size() > static_cast<std::size_t>(m_gridSelNum)) {
                const Positions chosen = selectPointsInGrid(cellPoints, m_gridSelNum, cell);
                keepApart(cellPoints, chosen, kept);
            } else {
                all.resize(cellPoints.size());
                for (std::size_t k = 0; k < all.size(); ++k)
                    all[k] = k;
                keepApart(cellPoints, all, kept);
            }
            m_selected.insert(kept.begin(), kept.end());
        }
    }
    return true;
}

// Compares the box around the points with the cell. A 6 by 10 box in a 10 by 10 cell covers 0.6,
// which is below the default 0.8 and counts as blank. A cell without area gives 0 / 0, the
// comparison fails and the answer is false.
bool PointsGridSelector::hasBlankArea(const std::vector<unsigned long long>& cellPoints, const Envelope& cell) const
{
    if (cellPoints.empty())
        return false;
    Envelope covered;
    for (const unsigned long long index : cellPoints)
        covered.expandToInclude(Geometries::Point(m_points[index]->x, m_points[index]->y));
    return m_hasBlankRate > covered.getAera() / cell.getAera();
}

// With a min distance, each point in the order given is kept when its box
// of half-size d meets no box kept before it in this cell; without, all.
void PointsGridSelector::keepApart(const std::vector<unsigned long long>& cellPoints, const Positions& order,
                                   std::vector<unsigned long long>& kept)
{
    if (!(m_minDistance > 0.0)) {
        for (const std::uint64_t position : order)
            kept.push_back(cellPoints[position]);
        return;
    }
    // As every box reaches d to each side, two points clash when they are within 2d on both axes.
    // With d 5, points 8 apart on x and y clash, while 12 apart on x is enough.
    const double d = m_minDistance;
    m_crowding.removeAll();
    const auto any = [](unsigned long long) { return true; };
    for (const std::uint64_t position : order) {
        const ScatteredPoint& p = *m_points[cellPoints[position]];
        const double low[2] = {p.x - d, p.y - d};
        const double high[2] = {p.x + d, p.y + d};
        unsigned long long found = 0;
        if (m_crowding.findFirst(low, high, any, found))
            continue;
        m_crowding.insertRect(low, high, cellPoints[position]);
        kept.push_back(cellPoints[position]);
    }
}

// Returns positions within cellPoints, not indices into m_points, and at most count of them. It
// picks one central point per sub-cell, thins them by spacing, cuts a surplus and fills a shortage
// with random points.
PointsGridSelector::Positions PointsGridSelector::selectPointsInGrid(const std::vector<unsigned long long>& cellPoints,
                                                                     int count, const Envelope& cell) const
{
    Positions chosen;
    const std::size_t m = cellPoints.size();
    if (m == 0 || count <= 0)
        return chosen;
    if (count == 1) {
        Positions every(m);
        for (std::size_t k = 0; k < m; ++k)
            every[k] = k;
        std::uint64_t one = 0;
        if (selectPointInGrid(cellPoints, every, one))
            chosen.push_back(one);
        return chosen;
    }
    const std::size_t n = static_cast<std::size_t>(count);
    const long long k = static_cast<long long>(std::floor(std::sqrt(static_cast<double>(n))));
    const long long nn = static_cast<long long>(n);
    // The side s is the one whose square is nearer to the count: 7 gives 3, since 9 is nearer than
    // 4, and 6 gives 2. The sub-cells may therefore be more or fewer than the count, which the
    // later steps even out.
    const int s = static_cast<int>(std::llabs(nn - (k + 1) * (k + 1)) < std::llabs(nn - k * k) ? k + 1 : k);
    // Half the side of a square holding an equal share of the cell: area 100 and count 4 give 2.5,
    // so the boxes are 5 wide.
    double r = 0.5 * std::sqrt(cell.getAera() / static_cast<double>(n));

    // The sub-cells of each point: its computed column and row and their
    // neighbours, tested as closed boxes, so a point on a border falls in
    // both sub-cells.
    std::vector<Positions> subCells(static_cast<std::size_t>(s) * static_cast<std::size_t>(s));
    const double sw = cell.getWidth() / s;
    const double sh = cell.getHeight() / s;
    for (std::size_t q = 0; q < m; ++q) {
        const ScatteredPoint& p = *m_points[cellPoints[q]];
        // In a cell without width all column edges coincide and the division is impossible, so
        // every column is tested instead; the same goes for rows without height.
        const int ca = sw > 0.0 ? static_cast<int>(std::floor((p.x - cell.getMinX()) / sw)) : 0;
        const int cb = sh > 0.0 ? static_cast<int>(std::floor((p.y - cell.getMinY()) / sh)) : 0;
        const int a0 = sw > 0.0 ? std::max(0, ca - 1) : 0;
        const int a1 = sw > 0.0 ? std::min(s - 1, ca + 1) : s - 1;
        const int b0 = sh > 0.0 ? std::max(0, cb - 1) : 0;
        const int b1 = sh > 0.0 ? std::min(s - 1, cb + 1) : s - 1;
        for (int a = a0; a <= a1; ++a)
            for (int b = b0; b <= b1; ++b)
                if (inClosedBox(p, edgeAt(cell.getMinX(), cell.getMaxX(), a, s),
                                edgeAt(cell.getMinY(), cell.getMaxY(), b, s),
                                edgeAt(cell.getMinX(), cell.getMaxX(), a + 1, s),
                                edgeAt(cell.getMinY(), cell.getMaxY(), b + 1, s)))
                    subCells[static_cast<std::size_t>(a) * s + b].push_back(q);
    }
    for (const Positions& candidates : subCells) {
        std::uint64_t one = 0;
        if (selectPointInGrid(cellPoints, candidates, one))
            chosen.push_back(one);
    }

    // Spacing: boxes of half-size r that meet an earlier one are dropped
    // when more than the count were chosen.
    PointTree spacing;
    const bool removeConflicts = chosen.size() > n;
    const auto any = [](unsigned long long) { return true; };
    Positions spaced;
    for (const std::uint64_t position : chosen) {
        const ScatteredPoint& p = *m_points[cellPoints[position]];
        const double low[2] = {p.x - r, p.y - r};
        const double high[2] = {p.x + r, p.y + r};
        unsigned long long found = 0;
        // When clashing points are kept, only those that met no earlier box enter the index, so
        // the filling below measures its spacing against these alone.
        if (!spacing.findFirst(low, high, any, found)) {
            spacing.insertRect(low, high, position);
            spaced.push_back(position);
        } else if (!removeConflicts) {
            spaced.push_back(position);
        }
    }
    chosen.swap(spaced);
    if (chosen.size() >= n) {
        // A surplus is cut from the end, which favours the first sub-cells, column by column.
        chosen.resize(n);
        return chosen;
    }
    std::vector<char> marked(m, 0);
    for (const std::uint64_t position : chosen)
        marked[position] = 1;
    // Boxes already in the index keep their size while the new ones shrink, for example from 2.5
    // to 1.875, so each round accepts points closer to the chosen ones. The result can still stay
    // below the count when the rounds run out.
    for (int round = 0; round < kFillRounds && chosen.size() < n; ++round) {
        addUnSelectedPoints(cellPoints, chosen, marked, r, spacing, n - chosen.size());
        r *= kFillShrink;
    }
    return chosen;
}

// Takes the mean of the candidates and returns the real point closest to it, the first one on
// ties. With no candidates it returns false and leaves chosen unset.
bool PointsGridSelector::selectPointInGrid(const std::vector<unsigned long long>& cellPoints,
                                           const Positions& candidates, std::uint64_t& chosen) const
{
    if (candidates.empty())
        return false;
    double cx = 0.0;
    double cy = 0.0;
    for (const std::uint64_t position : candidates) {
        cx += m_points[cellPoints[position]]->x;
        cy += m_points[cellPoints[position]]->y;
    }
    cx /= static_cast<double>(candidates.size());
    cy /= static_cast<double>(candidates.size());
    double best = 0.0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const ScatteredPoint& p = *m_points[cellPoints[candidates[k]]];
        const double d = (p.x - cx) * (p.x - cx) + (p.y - cy) * (p.y - cy);
        if (k == 0 || d < best) {
            best = d;
            chosen = candidates[k];
        }
    }
    return true;
}

// The draw repeats values and never yields the last position: m draws of
// 15 bits scaled into [0, m - 1), as the toolbox's randSelect draws, but from
// the selector's own seeded generator.
void PointsGridSelector::addUnSelectedPoints(const std::vector<unsigned long long>& cellPoints, Positions& chosen,
                                             std::vector<char>& marked, double r, PointTree& spacing,
                                             std::size_t missing) const
{
    const int m = static_cast<int>(cellPoints.size());
    std::uniform_int_distribution<int> fifteenBits(0, 32767);
    std::vector<int> draws;
    draws.reserve(static_cast<std::size_t>(m));
    // All draws are made before any is used, even if one point is missing. With m 5, a draw of
    // 16384 gives 0.5 * 4 = 2, and the largest, 32767, gives 3.
    for (int i = 0; i < m; ++i)
        draws.push_back(static_cast<int>(
            std::trunc(static_cast<double>(fifteenBits(m_fillDraws)) * (1.0 / 32768.0) * static_cast<double>(m - 1))));
    const auto any = [](unsigned long long) { return true; };
    std::size_t added = 0;
    for (const int draw : draws) {
        if (added >= missing)
            break;
        const std::size_t position = static_cast<std::size_t>(draw);
        // The mark rejects both points chosen earlier and repeated draws.
        if (position >= marked.size() || marked[position] != 0)
            continue;
        const ScatteredPoint& p = *m_points[cellPoints[position]];
        const double low[2] = {p.x - r, p.y - r};
        const double high[2] = {p.x + r, p.y + r};
        unsigned long long found = 0;
        // A point refused for its spacing stays unmarked, so a later round with a smaller radius
        // can still take it.
        if (spacing.findFirst(low, high, any, found))
            continue;
        marked[position] = 1;
        chosen.push_back(position);
        spacing.insertRect(low, high, position);
        ++added;
    }
}

} // namespace RefineKernel
} // namespace Vel
