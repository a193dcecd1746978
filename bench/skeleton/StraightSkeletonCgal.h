#pragma once

// CGAL's interior straight skeleton used directly, as a program without the
// kernel would compute the centre lines of a polygon.

#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace StraightSkeletonCgal {

// rings: the exterior first, then the holes, each a list of x, y pairs
// without the closing vertex. Returns the number of skeleton edges, 0 when
// CGAL gives no skeleton.
std::size_t interiorSkeletonEdges(const std::vector<std::vector<double> >& rings);

// A polygon's rings in the form interiorSkeletonEdges takes.
inline std::vector<std::vector<double> > ringsOf(const Vel::Geometries::Polygon* polygon)
{
    auto coordinates = [](const Vel::Geometries::LinearRing* ring) {
        std::vector<double> xy;
        for (std::uint64_t i = 0; i + 1 < ring->getPointsCount(); ++i) {
            xy.push_back(ring->getPoint(i).getX());
            xy.push_back(ring->getPoint(i).getY());
        }
        return xy;
    };
    std::vector<std::vector<double> > parts;
    parts.push_back(coordinates(polygon->getExteriorRing()));
    for (std::uint64_t i = 0; i < polygon->getInteriorRingsCount(); ++i)
        parts.push_back(coordinates(polygon->getInteriorRing(i)));
    return parts;
}

} // namespace StraightSkeletonCgal
