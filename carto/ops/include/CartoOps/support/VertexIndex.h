#pragma once

#include <Algorithm/index/RTree.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace CartoKernel {

// Every vertex of the line as a point box under its vertex index; a null
// line adds nothing.
void collectLineStringCoordinates(const Geometries::LineString* line, Algorithm::RTree<std::uint64_t>& index);

} // namespace CartoKernel
} // namespace Vel
