#pragma once

// The end point P and the direction point Q of a dangling end, shared by the
// grouping and the linking of the power-line repair.

#include <RefineKernel/EntityRepair/PowerLineGeoRepair.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Point.h>

namespace Vel {
namespace RefineKernel {
namespace DangleEnds {

inline const Geometries::Point& endPoint(const DanglePair& end)
{
    return end.first->getPoint();
}

// The arc vertex next to the node: P - Q points out of the arc.
inline const Geometries::Point& directionPoint(const DanglePair& end)
{
    const Algorithm::TopoArc* arc = end.second;
    const std::size_t n = arc->getPointsCount();
    return arc->getStartNode() == end.first ? arc->getPoint(1) : arc->getPoint(n - 2);
}

} // namespace DangleEnds
} // namespace RefineKernel
} // namespace Vel
