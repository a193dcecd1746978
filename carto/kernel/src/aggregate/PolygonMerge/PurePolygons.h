#pragma once

// The polygons of geometry lists read in place, and their union, shared by
// the merge's static operations and its run.

#include <CartoKernel/aggregate/PolygonMerge.h>

#include <Geometries/Polygon.h>

#include <vector>

namespace Vel {
namespace CartoKernel {

// The polygons of the geometries, in order, borrowed: those of a polygon or
// multipolygon, also as a member of a collection; other geometries give none.
void borrowPurePolygons(const PolygonMerge::GeometryList& geometries, std::vector<Geometries::Polygon*>& out);

// The union of the borrowed polygons (through a temporary multipolygon
// that never releases them, also when the union throws).
Geometries::Geometry* unionOfBorrowed(const std::vector<Geometries::Polygon*>& polygons);

} // namespace CartoKernel
} // namespace Vel
