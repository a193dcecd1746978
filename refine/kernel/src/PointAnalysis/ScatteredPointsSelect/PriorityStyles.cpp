// The selection's lifecycle and the four styles that work in priority
// order: spatial rate, distribution coefficient, gravity and circle growth.

#include <RefineKernel/PointAnalysis/ScatteredPointsSelect.h>

#include <Algorithm/index/RTree.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace Vel {
namespace RefineKernel {

namespace {

// The trees store positions in m_points, not pointers, so the points must not be reordered while a
// tree is in use.
typedef Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> PointTree;

double squaredDistance(const ScatteredPoint& a, const ScatteredPoint& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// A point goes in as a rectangle of no extent, its minimum and maximum being the same corner.
void insertPoint(PointTree& tree, const ScatteredPoint& point, unsigned long long index)
{
    const double at[2] = {point.x, point.y};
    tree.insertRect(at, at, index);
}

// The indices of the points in the square of half-side h around the point,
// in the order of the search.
void searchSquare(const PointTree& tree, const ScatteredPoint& point, double h, std::vector<unsigned long long>& hits)
{
    hits.clear();
    const double min[2] = {point.x - h, point.y - h};
    const double max[2] = {point.x + h, point.y + h};
    tree.searchRect(min, max, hits);
}

// One tree of every point, packed at once.
void indexAllPoints(const std::vector<ScatteredPoint*>& points, PointTree& tree)
{
    std::vector<Algorithm::RTreeRect> rects(points.size());
    std::vector<unsigned long long> ids(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        rects[i].m_min[0] = rects[i].m_max[0] = points[i]->x;
        rects[i].m_min[1] = rects[i].m_max[1] = points[i]->y;
        ids[i] = i;
    }
    tree.bulkLoad(rects, ids);
}

} // namespace

// With the style at None, process() selects nothing until another style is set.
ScatteredPointsSelect::ScatteredPointsSelect()
    : m_selectRate(0.0), m_selectStyle(ScatteredPointsSelectStyle_None), m_selectedOrderStale(false)
{
}

ScatteredPointsSelect::~ScatteredPointsSelect()
{
    reset();
}

// The selector owns the point created here and frees it in reset().
void ScatteredPointsSelect::addPoint(const Geometries::Point& point, double prior, int id, unsigned short layer)
{
    m_points.push_back(ScatteredPoint::create(point.getX(), point.getY(), prior, id, layer));
}

// Points and selection go together, since the selection holds positions in m_points. The rate and
// style stay as they were.
void ScatteredPointsSelect::reset()
{
    for (ScatteredPoint*& point : m_points)
        ScatteredPoint::destroy(point);
    m_points.clear();
    m_selected.clear();
    m_selectedOrder.clear();
    m_selectedOrderStale = false;
}

// Positions follow the iteration order of m_selected, copied into m_selectedOrder on demand so
// that repeated reads need no walk through the set. The returned point still belongs to the
// selector and dies with reset(); a position past the end gives null.
ScatteredPoint* ScatteredPointsSelect::getSelectPoint(std::uint64_t position) const
{
    if (position >= m_selected.size())
        return nullptr;
    if (m_selectedOrderStale || m_selectedOrder.size() != m_selected.size()) {
        m_selectedOrder.assign(m_selected.begin(), m_selected.end());
        m_selectedOrderStale = false;
    }
    const std::uint64_t index = m_selectedOrder[position];
    return index < m_points.size() ? m_points[index] : nullptr;
}

void ScatteredPointsSelect::select(std::uint64_t index)
{
    // Selecting an index twice changes nothing, so only a new one makes the ordered copy stale.
    if (m_selected.insert(index).second)
        m_selectedOrderStale = true;
}

void ScatteredPointsSelect::process()
{
    switch (m_selectStyle) {
    case ScatteredPointsSelectStyle_SpatialRate:
        selectWithSpatialRate();
        break;
    case ScatteredPointsSelectStyle_DistributionCoefficient:
        selectWithDistributionCoefficient();
        break;
    case ScatteredPointsSelectStyle_Gravity:
        selectWithGravity();
        break;
    case ScatteredPointsSelectStyle_CircleGrow:
        selectWithCircleGrow();
        break;
    case ScatteredPointsSelectStyle_ConvexHull:
        selectWithConvexHull();
        break;
    default:
        break;
    }
}

// Ascending prior, then layer; a stable sort keeps the points' order as the
// last tie.
void ScatteredPointsSelect::sortByPriority()
{
    // Priors must not be NaN, or this comparison is no longer the consistent ordering that the
    // sort requires.
    std::stable_sort(m_points.begin(), m_points.end(), [](const ScatteredPoint* a, const ScatteredPoint* b) {
        if (a->prior != b->prior)
            return a->prior < b->prior;
        return a->layer < b->layer;
    });
}

// The selected points sit in an index: "a selected point closer than rho"
// is a search of the square of half-side |rho|, then the exact test.
void ScatteredPointsSelect::selectWithSpatialRate()
{
    // Sorting moves the points, and selected indices are positions, so it has to come before this
    // run selects anything.
    sortByPriority();
    PointTree selected;
    for (const std::uint64_t index : m_selected)
        if (index < m_points.size())
            insertPoint(selected, *m_points[index], index);
    std::vector<unsigned long long> hits;
    for (std::size_t i = 0; i < m_points.size(); ++i) {
        const ScatteredPoint& p = *m_points[i];
        // The radius below divides by the prior, so a point of prior 0 is passed over and this
        // style does not select it.
        if (p.prior == 0.0)
            continue;
        bool crowded = false;
        if (!m_selected.empty()) {
            // The radius shrinks as the prior grows: with a rate of 10, prior 2 asks for a
            // distance of 5 and prior 5 for a distance of 2.
            const double rho = m_selectRate / p.prior;
            searchSquare(selected, p, std::fabs(rho), hits);
            for (const unsigned long long other : hits)
                if (squaredDistance(p, *m_points[other]) < rho * rho) {
                    crowded = true;
                    break;
                }
        }
        if (crowded)
            continue;
        select(i);
        // Later points must see this one in their searches, so the tree is kept in step with the
        // selection.
        insertPoint(selected, p, i);
    }
}

// The neighbours of a point are the points in the square of half-side rate
// around it, or, when that holds no other, the nearest other point. The
// nearest can reject the point only when it lies within |rate|, and then it
// lies in the square of half-side |rate|: that square is searched for it.
void ScatteredPointsSelect::selectWithDistributionCoefficient()
{
    sortByPriority();
    const std::size_t n = m_points.size();
    if (n == 0)
        return;
    PointTree tree;
    // The tree holds the points not yet judged too, and these count as neighbours until rejected.
    // With points at x = 0, 10 and 11 and a rate of 2, the second is rejected because of the
    // third, which is then selected as its only close neighbour is already rejected.
    indexAllPoints(m_points, tree);
    const double rate = m_selectRate;
    std::vector<char> rejected(n, 0);
    std::vector<unsigned long long> hits;
    std::vector<unsigned long long> neighbours;
    for (std::size_t i = 0; i < n; ++i) {
        const ScatteredPoint& p = *m_points[i];
        if (i == 0) {
            select(i);
            continue;
        }
        neighbours.clear();
        searchSquare(tree, p, rate, hits);
        bool foundSelf = false;
        for (const unsigned long long h : hits) {
            if (h == i)
                foundSelf = true;
            else
                neighbours.push_back(h);
        }
        // A negative rate turns the first square inside out. If that search misses the point
        // itself, its hits are dropped and the nearest point within |rate| is used instead.
        if (!foundSelf || neighbours.empty()) {
            neighbours.clear();
            searchSquare(tree, p, std::fabs(rate), hits);
            unsigned long long nearest = n;
            double best = std::numeric_limits<double>::infinity();
            for (const unsigned long long h : hits) {
                if (h == i)
                    continue;
                const double d = squaredDistance(p, *m_points[h]);
                // Equal distances go to the lower index, so the result does not depend on the
                // order of the search; n stands for none found.
                if (d < best || (d == best && h < nearest)) {
                    best = d;
                    nearest = h;
                }
            }
            if (nearest < n)
                neighbours.push_back(nearest);
        }
        bool isRejected = false;
        for (const unsigned long long other : neighbours) {
            if (rejected[other] != 0)
                continue;
            if (squaredDistance(p, *m_points[other]) < rate * rate) {
                isRejected = true;
                break;
            }
        }
        if (isRejected)
            rejected[i] = 1;
        else
            select(i);
    }
}

// Each candidate is weighed against the points selected so far, summing prior over distance. One
// selected point of prior 1 at distance 2 pulls with 0.5; a candidate of prior 3 passes at rate
// 0.2 (limit 0.6) but not at 0.1 (limit 0.3). Each selection adds to the pull on later points, so
// the order matters.
void ScatteredPointsSelect::selectWithGravity()
{
    sortByPriority();
    if (m_points.empty())
        return;
    select(0);
    for (std::size_t i = 1; i < m_points.size(); ++i) {
        const ScatteredPoint& p = *m_points[i];
        double gravity = 0.0;
        for (const std::uint64_t s : m_selected)
            gravity += m_points[s]->prior / std::sqrt(squaredDistance(p, *m_points[s]));
        // A candidate on top of a selected point of positive prior gets an infinite pull and
        // fails. If that prior is 0, the sum becomes NaN, and the comparison fails as well.
        if (gravity < p.prior * m_selectRate)
            select(i);
    }
}

// Growth ends early when fewer than two remaining points lie apart (a rate
// of 1/n or less, or coincident points): the points not removed are
// selected.
void ScatteredPointsSelect::selectWithCircleGrow()
{
    sortByPriority();
    const std::size_t n = m_points.size();
    std::vector<std::uint64_t> remaining;
    for (std::size_t i = 0; i < n; ++i)
        remaining.push_back(i);
    double x = 0.0;
    if (setCircleGrowInitialParameter(x)) {
        // The count is tested after each removal and must exceed the limit: 10 points at rate 0.5
        // give a limit of 5, so six are removed and four selected.
        const double limit = static_cast<double>(n) * (1.0 - m_selectRate);
        std::size_t removed = 0;
        do {
            if (!getCircleGrowProcess(remaining, x))
                break;
            ++removed;
        } while (!(static_cast<double>(removed) > limit));
    }
    for (const std::uint64_t index : remaining)
        select(index);
}

// Finds the smallest factor x at which two circles of radius x * prior touch, as the inverse of
// the largest prior sum over distance. Priors 1 and 2 at distance 6 give 3 / 6, so x is 2 and the
// radii 2 and 4 meet. When no two points lie apart, x is left unset and false is returned.
bool ScatteredPointsSelect::setCircleGrowInitialParameter(double& x) const
{
    bool found = false;
    double largest = 0.0;
    for (std::size_t a = 0; a < m_points.size(); ++a)
        for (std::size_t b = 0; b < m_points.size(); ++b) {
            if (a == b)
                continue;
            const double d = std::sqrt(squaredDistance(*m_points[a], *m_points[b]));
            if (!(d > 0.0))
                continue;
            const double value = (m_points[a]->prior + m_points[b]->prior) / d;
            if (!found || value > largest) {
                largest = value;
                found = true;
            }
        }
    if (found)
        x = 1.0 / largest;
    return found;
}

// Removes one point per call and updates x for the next. Continuing with priors 1 and 2 at
// distance 6 and x = 2, the ratio is 4 / 8 = 0.5 for removing the first and 2 / 10 = 0.2 for the
// second, so the first goes and x becomes 1 / 0.5 = 2.
bool ScatteredPointsSelect::getCircleGrowProcess(std::vector<std::uint64_t>& remaining, double& x) const
{
    bool found = false;
    double most = 0.0;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        const ScatteredPoint& a = *m_points[remaining[i]];
        // The ratio is not symmetric, so both orders of a pair are tried.
        for (std::size_t j = 0; j < remaining.size(); ++j) {
            if (i == j)
                continue;
            const ScatteredPoint& b = *m_points[remaining[j]];
            const double d = std::sqrt(squaredDistance(a, b));
            if (!(d > 0.0))
                continue;
            const double value = x * b.prior / (x * a.prior + d);
            // Only a strictly larger ratio replaces the choice, so ties fall to the point that
            // comes first in priority order; the erase below keeps that order.
            if (!found || value > most) {
                most = value;
                taken = i;
                found = true;
            }
        }
    }
    if (!found)
        return false;
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(taken));
    x = 1.0 / most;
    return true;
}

} // namespace RefineKernel
} // namespace Vel
