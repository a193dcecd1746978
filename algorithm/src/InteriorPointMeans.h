#ifndef VEL_ALGORITHM_INTERIORPOINTMEANS_H
#define VEL_ALGORITHM_INTERIORPOINTMEANS_H

// Means shared by the interior-point methods of GeometryInteriorPointExtractor.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>

namespace Vel {
namespace Algorithm {
namespace InteriorPointMeans {

// The mean of every entry; (0, 0) for none.
inline Geometries::Point cacMeanPoint(const Geometries::GeoVectorT<Geometries::Point>& points)
{
    if (points.empty())
        return Geometries::Point(0.0, 0.0);
    if (points.size() == 1)
        return points[0];
    double x = 0.0;
    double y = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        x += points[i].getX();
        y += points[i].getY();
    }
    return Geometries::Point(x / static_cast<double>(points.size()), y / static_cast<double>(points.size()));
}

// The mean of a closed ring's vertices: the closing copy is left out.
inline Geometries::Point cacRingMeanPoint(const Geometries::GeoVectorT<Geometries::Point>& ring)
{
    if (ring.size() <= 1)
        return cacMeanPoint(ring);
    double x = 0.0;
    double y = 0.0;
    const std::size_t n = ring.size() - 1;
    for (std::size_t i = 0; i < n; ++i) {
        x += ring[i].getX();
        y += ring[i].getY();
    }
    return Geometries::Point(x / static_cast<double>(n), y / static_cast<double>(n));
}

} // namespace InteriorPointMeans
} // namespace Algorithm
} // namespace Vel

#endif
