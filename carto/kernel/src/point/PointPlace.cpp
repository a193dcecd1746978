/*
 * Takes points out of a list by exact coordinates, one for one, and keeps the rest in input order.
 * With three points at one place and two removals there, the first two go and the third stays.
 */
#include "PointPlace.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace CartoKernel {
namespace PointPlace {

using Geometries::GeoVectorT;
using Geometries::Point;

GeoVectorT<Point> withoutPoints(const GeoVectorT<Point>& points, const GeoVectorT<Point>& removed)
{
    if (removed.empty())
        return points;
    // Positions at each place, the first last, so that popping takes it.
    std::unordered_map<Place, std::vector<std::size_t>, PlaceHash> at;
    for (std::size_t i = points.size(); i-- > 0;)
        at[placeOf(points[i])].push_back(i);
    std::vector<char> gone(points.size(), 0);
    for (const Point& p : removed) {
        auto found = at.find(placeOf(p));
        // The list at a place can run empty when more points are removed there than exist, and
        // back() on an empty vector is undefined.
        if (found == at.end() || found->second.empty())
            continue;
        gone[found->second.back()] = 1;
        found->second.pop_back();
    }
    GeoVectorT<Point> kept;
    kept.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        if (!gone[i])
            kept.push_back(points[i]);
    return kept;
}

} // namespace PointPlace
} // namespace CartoKernel
} // namespace Vel
