#ifndef VEL_REFINEKERNEL_ARCDELEGATEPOINT_H
#define VEL_REFINEKERNEL_ARCDELEGATEPOINT_H

namespace Vel {
namespace Geometries {
class Point;
} // namespace Geometries
namespace Algorithm {
class TopoArc;
} // namespace Algorithm

namespace RefineKernel {

// A point on the arc away from its nodes: the second vertex of its line, or
// the midpoint of a line of exactly two vertices. False, with the point left
// as it was, when the arc has no line or fewer than two vertices.
bool arcDelegatePoint(const Algorithm::TopoArc* arc, Geometries::Point& point);

} // namespace RefineKernel
} // namespace Vel

#endif
