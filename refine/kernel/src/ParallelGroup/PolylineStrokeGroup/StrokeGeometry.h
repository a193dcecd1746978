#ifndef VEL_REFINEKERNEL_PARALLELGROUP_STROKEGEOMETRY_H
#define VEL_REFINEKERNEL_PARALLELGROUP_STROKEGEOMETRY_H

// Strokes as geometry and as node sets: the line of a stroke, the crossing
// of two strokes and the split of a stroke's arcs by a line beside it.

#include <RefineKernel/ParallelGroup/ParallelGroupRoutines.h>

#include <vector>

namespace Vel {
namespace Geometries {
class LineString;
} // namespace Geometries

namespace RefineKernel {
namespace StrokeGeometry {

typedef std::vector<Algorithm::TopoArc*> StrokeArcs;

// Appends the stroke's geometry to line by a depth-first walk over its
// nodes; each joint holds its vertex twice. Arcs not connected to the
// first node are left out. False for an empty stroke or a null line.
bool buildStrokeLineString(Geometries::LineString* line, const StrokeArcs& stroke);
// Adds the start and end node of every arc.
void collectStrokeNodes(const StrokeArcs& stroke, ParallelNodeSet& nodes);
// Whether the stroke ends at the node: it has fewer than two arcs, or fewer
// than two of the node's spokes are its arcs.
bool isStrokeEndNode(const Algorithm::TopoNode* node, const StrokeArcs& stroke);
// Whether a node of both strokes is interior to both.
bool isStrokeCrossing(const StrokeArcs& a, const StrokeArcs& b);
// Appends each arc of the stroke to missArcs when both shares between it
// and line are below ratio, else to hitArcs.
void classifyHitArcs(Geometries::LineString* line, const StrokeArcs& stroke, StrokeArcs& hitArcs,
                     StrokeArcs& missArcs, double ratio, double tolerance);

} // namespace StrokeGeometry
} // namespace RefineKernel
} // namespace Vel

#endif
