#pragma once

// The point-group thinning with a record of its passes: the number of
// points each deletion pass triangulated, in pass order (for measuring the
// passes against a plain triangulation of as many points).

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace CartoKernel {
namespace PointGroupPasses {

Geometries::GeoVectorT<Geometries::Point> simplify(const Geometries::GeoVectorT<Geometries::Point>& points,
                                                   double removeRatio, double contourLength,
                                                   std::vector<std::size_t>* passSizes);

} // namespace PointGroupPasses
} // namespace CartoKernel
} // namespace Vel
