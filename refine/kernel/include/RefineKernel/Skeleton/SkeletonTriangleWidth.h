#pragma once

// Width measures of a polygon read from its triangulation, for the branch
// decisions of the skeleton extraction and of the polygon symbol extraction.
//
// Every flagged triangle a skeleton piece passes through gives a width (the
// extent of the region across the skeleton) and a length (the extent of the
// skeleton inside the triangle); each measure writes both through references
// and sets them to 0 first. The mode byte's bit 0 selects the projected
// width rule of cacTriangleCrossWidth; other bits are ignored. The routines
// depend on nothing but their arguments.

#include <Algorithm/geom/AlgorithmVectorT.h>

#include <set>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TriTopoArc;
class TriTopoPolygon;
} // namespace Algorithm

namespace RefineKernel {

// The first of the edges 0, 1, 2 of t that p holds; null when either is null
// or they share no edge.
Algorithm::TriTopoArc* findSharedTriArc(const Algorithm::TriTopoPolygon* t, const Algorithm::TriTopoPolygon* p);

// An end triangle (one flagged neighbour): half the length of the edge it
// shares with the neighbour as width, the distance from its opposite corner
// to that edge's midpoint as length. Returns the shared edge, or null (both
// outputs 0).
Algorithm::TriTopoArc* cacTriangleWidthHeight(Algorithm::TriTopoPolygon* t, Algorithm::TriTopoPolygon* neighbour,
                                              double& width, double& length);

// A passage triangle (two flagged neighbours): the distance from the corner
// where the two shared edges meet to the outline side as width (with mode bit
// 0, to the side's midpoint when the perpendicular foot falls well outside
// the side), the distance between the shared edges' midpoints as length.
// Only one shared edge found: the end-triangle measure with that neighbour.
void cacTriangleCrossWidth(Algorithm::TriTopoPolygon* t, Algorithm::TriTopoPolygon* first,
                           Algorithm::TriTopoPolygon* second, double& width, double& length, unsigned char mode);

// A junction triangle, counting only its flagged neighbours inside the set:
// two of them make it a passage between those two; three give the
// midpoint-distance weighted mean of its edge lengths as width and a third
// of the summed midpoint distances (to getCenter2) as length; one gives its
// edge's full length and midpoint distance; none 0 and 0.
void cacTrianglesWidth(const std::set<Algorithm::TriTopoPolygon*>& set, Algorithm::TriTopoPolygon* t, double& width,
                       double& length, unsigned char mode);

// Replaces the content of line by the triangle's corners 0, 1, 2 and corner 0
// again; nothing for a null argument or an incomplete triangle.
void cacTriangleOutline(const Algorithm::TriTopoPolygon* t, Geometries::LineString* line);

// The flagged triangles whose outline the geometry intersects, in the order
// of the triangulation's envelope search; work receives the outlines. Empties
// out first; false when out stays empty (also without a triangulation or a
// geometry).
bool searchTrianglesOnLine(Geometries::LineString* work, const Geometries::Geometry* geometry,
                           const Algorithm::DelaunayTopology* triangulation,
                           Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*>& out);

} // namespace RefineKernel
} // namespace Vel
