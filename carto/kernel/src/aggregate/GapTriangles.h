#pragma once

// The short gap triangles between polygons, shared by the adjoining and the
// aggregation: a constrained triangulation of the sources, whose corners
// carry the attribute of the source they come from; triangles inside a
// source and triangles whose mean edge exceeds a limit drop out, and of the
// rest those that span two sources, or lie beside another gap triangle,
// are kept.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <set>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TriTopoPolygon;
} // namespace Algorithm

namespace CartoKernel {

// The triangle length limit: threshold × factor, or the threshold itself
// when that product is 0.
double gapLengthLimit(double regionThreshold, double factor);

// The densified copy of a source (no segment longer than the threshold)
// when the threshold is above 0, else a clone; null for null.
Geometries::Geometry* densifiedCopy(const Geometries::Geometry* geometry, double threshold);

// Triangulates what the topology holds (convex hull meshed, every triangle
// flagged), unflags the triangles inside the sources and those longer than
// the limit, and returns the kept gap triangles in triangulation order; on
// return exactly the kept triangles are flagged.
Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> selectGapTriangles(
    Algorithm::DelaunayTopology& topology, const Geometries::GeoVectorT<Geometries::Geometry*>& sources, double limit);

// The distinct corner attributes of a triangle, truncated to whole numbers.
std::set<long long> cornerAttributes(const Algorithm::TriTopoPolygon* triangle);

} // namespace CartoKernel
} // namespace Vel
