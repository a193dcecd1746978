#ifndef VEL_REFINEKERNEL_ROADATTRIBUTELINK_LINKARCLENGTH_H
#define VEL_REFINEKERNEL_ROADATTRIBUTELINK_LINKARCLENGTH_H

// The length of an arc's line as both modes of the road attribute linker
// weigh it; 0 for an arc without a line.

#include <Algorithm/topology/TopoArc.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace RefineKernel {

inline double linkArcLength(const Algorithm::TopoArc* arc)
{
    const Geometries::LineString* line = arc->getLineString();
    return line == nullptr ? 0.0 : line->getLength();
}

} // namespace RefineKernel
} // namespace Vel

#endif
