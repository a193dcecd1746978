#ifndef VEL_REFINEKERNEL_ROADADJUST_ROADADJUSTDETAIL_H
#define VEL_REFINEKERNEL_ROADADJUST_ROADADJUSTDETAIL_H

// Steps the stand-alone road classes share: joining arcs into one line, and
// the pieces of a line inside a polygon.

#include <Algorithm/geom/AlgorithmVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
} // namespace Geometries
namespace Algorithm {
class PolygonSetOperator;
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {
namespace RoadAdjustDetail {

// Joins the arcs (nulls and repeats left out) into the empty line: one arc
// in its stored order; several by a walk from the first node in creation
// order, each arc appended from the node it is reached at, the line turned
// round first when it does not end there (so a chain comes out as one
// polyline in path order, with each junction vertex twice, and a branch is
// attached at the line's start). False for a null line.
bool linkArcsToLine(Geometries::LineString* line, const Algorithm::AlgorithmVectorT<Algorithm::TopoArc*>& arcs);

// What is left of a line clipped by a polygon.
struct ClippedLine {
    // Whether the set operation gave a geometry at all.
    bool clipped = false;
    // The longest line piece and all pieces together.
    double longest = 0.0;
    double total = 0.0;
};
// The line (subject) intersected with the polygon (clip) through the set
// operator, which is cleared afterwards.
ClippedLine clipLine(Algorithm::PolygonSetOperator& op, const Geometries::Geometry* polygon,
                     const Geometries::Geometry* line);

} // namespace RoadAdjustDetail
} // namespace RefineKernel
} // namespace Vel

#endif
