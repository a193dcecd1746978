#pragma once

// Steps that the skeleton extraction and the skeleton-network optimiser
// share: the triangle marks made before the triangle walk, the walk itself,
// the ring-shape shortcut, the long-edge step, the line topology and its
// result geometry, and the two small routines of the optimiser's main pass
// that its pre-optimisation runs too.
//
// Identity order: triangle lists are compared by their position in the
// triangulation's list (CartoKernel::TriangleOrder), never by address, so
// that every tie below is decided the same way in every run.

#include <RefineKernel/Skeleton/SkeletonTriangleWidth.h>

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class Topology;
class TriTopoArc;
class TriTopoPolygon;
} // namespace Algorithm
namespace CartoKernel {
class TriangleGenerate;
class TriangleOrder;
} // namespace CartoKernel

namespace RefineKernel {

class RingShapeIdentify;

namespace SkeletonShared {

typedef Algorithm::AlgorithmVectorT<Algorithm::TriTopoPolygon*> TriangleList;
typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

// The angle limits of the long-edge step: a junction triangle's largest
// angle above 109.8 degrees or its smallest below 30 degrees (pi/2 * 1.22
// and pi/2 / 3) asks for its long boundary edges to be split.
constexpr double kHalfPi = 1.57079632679489661923;
constexpr double kLongEdgeLargestAngle = kHalfPi * 1.22;
constexpr double kLongEdgeSmallestAngle = kHalfPi / 3.0;

// Type bits of the triangle marks.
constexpr unsigned char kTypeSpecialFirst = 0x04;
constexpr unsigned char kTypeSpecialNeighbor = 0x08;
constexpr unsigned char kTypeRestoredFirst = 0x10;
constexpr unsigned char kTypeChosen = 0x80;
// Bit of the triangulation's triangle skeleton mode that lets the walk
// start and end at the special first triangles.
constexpr unsigned char kSkeletonModeSpecialFirst = 0x08;

// The neighbours of t (flagged or not) that are in first and those in
// second, both sorted in identity order, appended in identity order. False,
// with both outputs empty, when t has no neighbour.
bool getNeighborsInSets(const TriangleList& first, const TriangleList& second, const Algorithm::TriTopoPolygon* t,
                        TriangleList& inFirst, TriangleList& inSecond, const CartoKernel::TriangleOrder& order);
// The first of the edges 0, 1, 2 of t that p holds; null when either is null
// (exported with the width measures).
using RefineKernel::findSharedTriArc;
// The one edge of the triangle, outside the edges of the set's triangles,
// with exactly one side in the region (flagged or a special first
// triangle); null when there is none or more than one.
Algorithm::TriTopoArc* findBoundaryTriArc(const Algorithm::TriTopoPolygon* triangle, const TriangleList& set);

// Flags again the special first triangles through which the skeleton must
// run on across each special neighbour triangle. first loses the
// triangles flagged again and neighbors the triangles dealt with, whose
// 0x08 bit is cleared; nothing changes at all when none is chosen. The
// three lists come back sorted in identity order. tShapeLength 0 switches
// off the second triangle of a pair.
void restoreSpecialFirstTriangles(TriangleList& first, TriangleList& neighbors, TriangleList& restored,
                                  double tShapeLength, const CartoKernel::TriangleOrder& order);

// Unflags the flat slivers and sets the special first and neighbour
// triangles (0x04, 0x08, 0x10 where they are flagged again by the same call).
void markSpecialTriangles(Algorithm::DelaunayTopology& triangulation);
// Every triangle in list order into the first list (0x04), else the
// neighbour list (0x08), else, with collectRestored, the restored list (0x10).
void sortSpecialTriangles(const Algorithm::DelaunayTopology& triangulation, bool collectRestored, TriangleList& first,
                          TriangleList& neighbors, TriangleList& restored);
// The marks, sorting and restoring of the extraction; first comes back
// holding the special first triangles left unflagged. specialFirstWalk
// adds bit 0x08 to the triangle skeleton mode after the marks.
void prepareSpecialTriangles(Algorithm::DelaunayTopology& triangulation, bool collectRestored, double tShapeLength,
                             bool specialFirstWalk, TriangleList& first);
// The raw lines of the flagged triangles, walked from the topmost triangle
// of each tree: one owned multi-line per tree that gives any, appended.
void extractTreeLines(Algorithm::DelaunayTopology& triangulation, GeometryList& lines);

// The ring-shape shortcut: a clone of the identifier's skeleton lines when
// the generator holds exactly one source with exactly one polygon, without
// holes, that the identifier classifies; else null.
Geometries::Geometry* ringShapeSkeleton(CartoKernel::TriangleGenerate* generate,
                                        Algorithm::DelaunayTopology* triangulation, RingShapeIdentify& identify);
// Splits over-long triangle edges at junctions; nothing without a generator.
void splitLongEdges(CartoKernel::TriangleGenerate* generate, double fuzzyTolerance);

// Adds the lines as arcs (id = position, layer 0, attribute 0) with the
// three tolerances and runs the given build steps.
void buildLineTopology(Algorithm::Topology& topology, const GeometryList& lines, double fuzzyTolerance,
                       double intersectionEpsilon, double redundancyVertexTolerance, bool linkArcStyle,
                       std::uint16_t steps);
// Normalises the nodes and cleans the arcs once more before the result is
// read (link-arc style 1, arc clean-up steps).
void cleanLineTopology(Algorithm::Topology& topology);
// Clones of the arcs' line strings in arc order: null for none, the one
// line string, or a multi-line owning them.
Geometries::Geometry* collectArcLines(Algorithm::Topology& topology);
// Replaces an owned result, freeing the earlier one; null keeps it.
void replaceResult(Geometries::Geometry*& result, Geometries::Geometry* fresh);

// Appends the geometry itself (takeOver) or a clone; null is ignored.
void addOwnedGeometry(GeometryList& list, Geometries::Geometry* geometry, bool takeOver);
void destroyGeometries(GeometryList& list);

// Unflags the needle end triangles: a flagged triangle with one flagged
// neighbour whose longest edge is at least ratioLimit times its shortest
// and whose neighbour's area is at least areaLimit times its own. Earlier
// unflaggings count for the later triangles of the list.
void unflagThinEndTriangles(const TriangleList& triangles, double ratioLimit, double areaLimit);
// Gives every arc that meets a geometry that geometry's 1-based position in
// the list as attribute; a later geometry overwrites an earlier mark.
void markRestrictGeometryArcs(Algorithm::Topology* topology, const GeometryList& geometries);

} // namespace SkeletonShared
} // namespace RefineKernel
} // namespace Vel
