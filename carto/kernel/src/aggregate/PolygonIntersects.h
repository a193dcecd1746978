#pragma once

// Whether two polygonal geometries intersect, decided on their coordinates
// without converting them to GEOS, member by member, as GEOS's prepared
// test decides it; a pair that test cannot take goes to GEOS, so the
// answer is GEOS's answer.

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries

namespace CartoKernel {

// Polygons and multipolygons only; any other type goes to GEOS as a whole.
bool polygonsIntersect(const Geometries::Geometry* a, const Geometries::Geometry* b);

} // namespace CartoKernel
} // namespace Vel
