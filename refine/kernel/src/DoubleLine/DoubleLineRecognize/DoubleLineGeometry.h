#ifndef VEL_REFINEKERNEL_DOUBLELINEGEOMETRY_H
#define VEL_REFINEKERNEL_DOUBLELINEGEOMETRY_H

// Small geometric helpers the sources of the double-line recognition share.

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Point.h>

#include <cmath>

namespace Vel {
namespace RefineKernel {

// The angle between two directions in [0, 2 pi), taken round the circle:
// 0 to pi. Directions of 0.01 and 6.27 lie 0.023 apart.
inline double directionGap(double a, double b)
{
    const double pi = 3.14159265358979323846;
    double d = std::fmod(std::fabs(a - b), 2.0 * pi);
    return d > pi ? 2.0 * pi - d : d;
}

// The end point of the arc away from the node: its end point when the node
// is its start node, else its start point.
inline const Geometries::Point& farEndPoint(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndPoint() : arc->getStartPoint();
}

// The node of the arc away from the node, by the same rule.
inline Algorithm::TopoNode* farEndNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

} // namespace RefineKernel
} // namespace Vel

#endif
