/*
 * Splits points into connected groups and picks the two farthest members of a group. The first
 * step joins positions in a union-find whose links run to lower positions, then deals the
 * positions out in one ascending pass. The second takes such a group, reduces it to distinct
 * places and then to hull points, and compares pairs among those alone. Clusters index the points
 * vector, while the farthest pair indexes the member list.
 */
#include "SettlementClusters.h"

#include <Algorithm/index/RTree.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <utility>

namespace Vel {
namespace CartoKernel {

using Geometries::Point;

namespace {

// Follows the links to the root, then points the entries passed on the way straight at it, which
// keeps later lookups short. With links 4 to 3, 3 to 2 and 2 to 1, a call for 4 leaves both 4 and
// 3 linked to 1.
std::size_t settlementRoot(std::vector<std::size_t>& parent, std::size_t i)
{
    std::size_t root = i;
    while (parent[root] != root)
        root = parent[root];
    while (parent[i] != root) {
        const std::size_t next = parent[i];
        parent[i] = root;
        i = next;
    }
    return root;
}

// Twice the signed area of the triangle o, a, b: positive for a left turn, zero when the three are
// collinear. For (0,0), (1,0), (1,1) it is 1.
double settlementCross(const Point& o, const Point& a, const Point& b)
{
    return (a.getX() - o.getX()) * (b.getY() - o.getY()) - (a.getY() - o.getY()) * (b.getX() - o.getX());
}

} // namespace

void settlementClusters(const std::vector<const Point*>& points, double buffer, std::vector<std::size_t>& isolated,
                        std::vector<std::vector<std::size_t>>& clusters)
{
    isolated.clear();
    clusters.clear();
    const std::size_t n = points.size();
    Algorithm::RTree<std::size_t, double, 2, double, 8, 4> tree;
    for (std::size_t i = 0; i < n; ++i) {
        const double at[2] = {points[i]->getX(), points[i]->getY()};
        tree.insertRect(at, at, i);
    }
    std::vector<std::size_t> parent(n);
    std::iota(parent.begin(), parent.end(), std::size_t(0));
    std::vector<std::size_t> hits;
    for (std::size_t i = 0; i < n; ++i) {
        const double low[2] = {points[i]->getX() - buffer, points[i]->getY() - buffer};
        const double high[2] = {points[i]->getX() + buffer, points[i]->getY() + buffer};
        hits.clear();
        tree.searchRect(low, high, hits);
        for (std::size_t hit : hits) {
            // Looked up again for each hit, because the union made for the previous hit may have
            // changed the root of i.
            const std::size_t a = settlementRoot(parent, i);
            const std::size_t b = settlementRoot(parent, hit);
            // The lower root wins, so a root is its component's first position.
            if (a < b)
                parent[b] = a;
            else if (b < a)
                parent[a] = b;
        }
    }
    std::vector<std::size_t> slot(n, n);
    std::vector<std::size_t> sizes(n, 0);
    for (std::size_t i = 0; i < n; ++i)
        ++sizes[settlementRoot(parent, i)];
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t root = settlementRoot(parent, i);
        if (sizes[root] == 1) {
            isolated.push_back(i);
            continue;
        }
        // The value n marks a root without a cluster yet. It can't collide with a real slot, since
        // there are fewer clusters than points.
        if (slot[root] == n) {
            slot[root] = clusters.size();
            clusters.emplace_back();
            clusters.back().reserve(sizes[root]);
        }
        clusters[slot[root]].push_back(i);
    }
}

void settlementFarthestPair(const std::vector<const Point*>& points, const std::vector<std::size_t>& members,
                            std::size_t& j, std::size_t& k)
{
    // Each position once, with the first member standing there: equal
    // points tie, and the scan keeps the earliest pair.
    std::map<std::pair<double, double>, std::size_t> distinct;
    for (std::size_t m = 0; m < members.size(); ++m)
        distinct.emplace(std::make_pair(points[members[m]]->getX(), points[members[m]]->getY()), m);
    j = 0;
    k = 1;
    if (distinct.size() < 2)
        return;
    std::vector<std::pair<Point, std::size_t>> sorted;
    sorted.reserve(distinct.size());
    for (const auto& entry : distinct)
        sorted.emplace_back(Point(entry.first.first, entry.first.second), entry.second);
    // Monotone chain; collinear boundary points stay, as candidates cost
    // nothing but a comparison and a dropped vertex would lose the pair.
    std::vector<std::pair<Point, std::size_t>> hull;
    for (int pass = 0; pass < 2; ++pass) {
        // The map order, by x and then y, is what the chain needs. The second pass runs backwards
        // for the other side, and start keeps it from popping points of the first.
        const std::size_t start = hull.size();
        for (std::size_t s = 0; s < sorted.size(); ++s) {
            const auto& p = pass == 0 ? sorted[s] : sorted[sorted.size() - 1 - s];
            while (hull.size() >= start + 2 && settlementCross(hull[hull.size() - 2].first, hull.back().first, p.first) < 0)
                hull.pop_back();
            hull.push_back(p);
        }
    }
    // A farthest pair joins two hull points; ties go to the earliest pair
    // as the members' first positions give it.
    std::vector<std::size_t> candidates;
    for (const auto& entry : hull)
        candidates.push_back(entry.second);
    // The two passes share their end points, so a member can occur twice. Sorting also restores
    // member order, on which the tie rule and j < k depend.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    double best = -1.0;
    for (std::size_t a = 0; a < candidates.size(); ++a) {
        for (std::size_t b = a + 1; b < candidates.size(); ++b) {
            const double distance = Point::Distance(*points[members[candidates[a]]], *points[members[candidates[b]]], false);
            if (distance > best) {
                best = distance;
                j = candidates[a];
                k = candidates[b];
            }
        }
    }
}

} // namespace CartoKernel
} // namespace Vel
