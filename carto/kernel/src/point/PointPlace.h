#pragma once

// A point's place as a hash key, for finding exactly coincident points.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <functional>
#include <utility>

namespace Vel {
namespace CartoKernel {
namespace PointPlace {

typedef std::pair<double, double> Place;

struct PlaceHash {
    std::size_t operator()(const Place& place) const
    {
        return std::hash<double>()(place.first) * 0x9E3779B97F4A7C15ULL ^ std::hash<double>()(place.second);
    }
};

// Adding 0.0 makes -0.0 and 0.0 one place.
inline Place placeOf(const Geometries::Point& p)
{
    return Place(p.getX() + 0.0, p.getY() + 0.0);
}

// The points without one point for each point of removed: the first one
// still there at its place. Removed points with no point at their place
// are passed over.
Geometries::GeoVectorT<Geometries::Point> withoutPoints(const Geometries::GeoVectorT<Geometries::Point>& points,
                                                        const Geometries::GeoVectorT<Geometries::Point>& removed);

} // namespace PointPlace
} // namespace CartoKernel
} // namespace Vel
