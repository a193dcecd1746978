/*
 * Counts convex layers by looking up each point in a hash set of the current hull's vertices and
 * carrying the survivors into the next round.
 */
#include "CgalHullPeel.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_set>

namespace CgalHullPeel {

namespace {

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;

struct PointHash {
    std::size_t operator()(const K::Point_2& p) const
    {
        // Adding 0.0 turns -0.0 into 0.0. The two compare equal but differ in their bits, and
        // equal points must hash alike.
        const double x = p.x() + 0.0;
        const double y = p.y() + 0.0;
        std::uint64_t bx = 0;
        std::uint64_t by = 0;
        std::memcpy(&bx, &x, sizeof bx);
        std::memcpy(&by, &y, sizeof by);
        return std::hash<std::uint64_t>()(bx * 0x9E3779B97F4A7C15ull ^ by);
    }
};

} // namespace

std::size_t peel(const std::vector<double>& xy, std::size_t& vertices)
{
    std::vector<K::Point_2> working;
    working.reserve(xy.size() / 2);
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
        working.emplace_back(xy[i], xy[i + 1]);
    std::vector<K::Point_2> hull;
    std::vector<K::Point_2> rest;
    std::unordered_set<K::Point_2, PointHash> onHull;
    std::size_t layers = 0;
    vertices = 0;
    while (working.size() >= 3) {
        hull.clear();
        CGAL::convex_hull_2(working.begin(), working.end(), std::back_inserter(hull));
        // Collinear or coinciding points end here, uncounted.
        if (hull.size() < 3)
            break;
        onHull.clear();
        onHull.insert(hull.begin(), hull.end());
        rest.clear();
        // The hull's vertices are unchanged input points, so exact lookup finds them. Each round
        // removes at least three points, which ends the loop.
        for (const K::Point_2& p : working)
            if (onHull.count(p) == 0)
                rest.push_back(p);
        working.swap(rest);
        ++layers;
        vertices += hull.size();
    }
    return layers;
}

} // namespace CgalHullPeel
