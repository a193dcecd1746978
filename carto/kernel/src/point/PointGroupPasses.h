#pragma once

// The point-group thinning with a record of its passes, in pass order: the
// number of points each deletion pass triangulated and the processor time
// the pass took (for measuring the passes against a plain triangulation of
// as many points).

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace CartoKernel {
namespace PointGroupPasses {

struct PassRecord {
    std::vector<std::size_t> sizes;
    std::vector<double> seconds;
};

Geometries::GeoVectorT<Geometries::Point> simplify(const Geometries::GeoVectorT<Geometries::Point>& points,
                                                   double removeRatio, double contourLength, PassRecord* passes);

} // namespace PointGroupPasses
} // namespace CartoKernel
} // namespace Vel
