#pragma once

// Triangle-set routines of the area-symbol sections: connected groups of
// flagged triangles, the border triangles between sections and junction
// triangles, the union of a set into one polygon, and the direction of a
// skeleton branch leaving a junction.

#include <RefineKernel/PolygonSymbol/PolygonExtractSymbol.h>

#include <Geometries/Point.h>

#include <cstddef>

namespace Vel {
namespace Algorithm {
class TopoArc;
class TopoNode;
} // namespace Algorithm

namespace RefineKernel {

// The bit flag of the junction triangles, set while the sections are cut.
constexpr int kJunctionTriangleBit = 7;
// The arc flag bit of the main arcs, those that survived the first pruning
// pass.
constexpr int kMainArcBit = 6;

// The connected groups of the list's triangles, two being linked when they
// share an edge and the neighbour is flagged; each group a set ordered by
// less, in the order of its first triangle in the list. False for an empty
// list.
bool groupTriangles(const PolygonExtractSymbol::TriangleList& triangles, PolygonExtractSymbol::TriangleSetList& out,
                    const PolygonExtractSymbol::TriangleLess& less);

// The triangles of the set with an edge whose other triangle is outside the
// set, both flagged, and differs from it in the junction bit.
void cacBorderTriangles(const PolygonExtractSymbol::TriangleSet& set, PolygonExtractSymbol::TriangleSet& out);

// The union of the set's triangles appended to the list when it is one
// polygon; a union that falls apart or is empty adds nothing. False then.
bool unionTriangles(const PolygonExtractSymbol::TriangleSet& set, PolygonExtractSymbol::PolygonList& polygons);
// The same for each non-empty set of the list.
void unionTriangles(const PolygonExtractSymbol::TriangleSetList& sets, PolygonExtractSymbol::PolygonList& polygons);

// The direction segment of a spoke leaving the node, from its vertices
// ordered away from the node: a spoke of more than four vertices loses its
// first and last and keeps the first limit of the rest (all for 0), and
// fails when the kept polyline is less straight than straightness; a
// shorter spoke runs from its first to its last vertex.
bool cacBranchDirection(const Algorithm::TopoArc* spoke, const Algorithm::TopoNode* node, std::size_t limit,
                        double straightness, Geometries::Point& from, Geometries::Point& to);

} // namespace RefineKernel
} // namespace Vel
