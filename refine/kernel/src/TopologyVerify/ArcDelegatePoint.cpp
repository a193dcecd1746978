/*
 * Forwards to TopologyUtil::getDelegatePoint with the last argument fixed to true, returning its
 * bool and filling point by reference.
 */
#include <RefineKernel/TopologyVerify/ArcDelegatePoint.h>

#include <Algorithm/topology/TopologyUtil.h>
#include <Geometries/Point.h>

namespace Vel {
namespace RefineKernel {

bool arcDelegatePoint(const Algorithm::TopoArc* arc, Geometries::Point& point)
{
    return Algorithm::TopologyUtil::getDelegatePoint(arc, point, true);
}

} // namespace RefineKernel
} // namespace Vel
