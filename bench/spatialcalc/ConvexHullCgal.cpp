// CGAL's convex_hull_2 (Akl-Toussaint by default) on the exact-predicates,
// inexact-constructions kernel.

#include "ConvexHullCgal.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/convex_hull_2.h>

namespace SpatialCalcBench {

std::size_t cgalConvexHull(const std::vector<double>& xy)
{
    typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
    std::vector<K::Point_2> points;
    points.reserve(xy.size() / 2);
    // Reads whole pairs only: five values give two points and the last value is ignored.
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
        points.emplace_back(xy[i], xy[i + 1]);
    std::vector<K::Point_2> hull;
    CGAL::convex_hull_2(points.begin(), points.end(), std::back_inserter(hull));
    // Only extreme points are written, so a square with an extra point halfway along one side
    // still gives 4.
    return hull.size();
}

} // namespace SpatialCalcBench
