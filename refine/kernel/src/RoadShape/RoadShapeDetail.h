#ifndef VEL_REFINEKERNEL_ROADSHAPE_ROADSHAPEDETAIL_H
#define VEL_REFINEKERNEL_ROADSHAPE_ROADSHAPEDETAIL_H

// Small reads of arcs and nodes shared by the road-shape sources.

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <cstddef>

namespace Vel {
namespace RefineKernel {
namespace RoadShapeDetail {

// The spoke count; 0 for a null node.
inline std::size_t degree(const Algorithm::TopoNode* node)
{
    return node == nullptr ? 0 : node->getArcSpokeSize();
}

// The length of the arc's line; 0 for a null arc or line.
inline double lineLength(const Algorithm::TopoArc* arc)
{
    const Geometries::LineString* line = arc == nullptr ? nullptr : arc->getLineString();
    return line == nullptr ? 0.0 : line->getLength();
}

// The far node of the arc seen from one of its nodes: its end node when the
// node is its start node, else its start node (the node itself for a
// closed arc).
inline Algorithm::TopoNode* farNode(const Algorithm::TopoArc* arc, const Algorithm::TopoNode* node)
{
    return arc->getStartNode() == node ? arc->getEndNode() : arc->getStartNode();
}

} // namespace RoadShapeDetail
} // namespace RefineKernel
} // namespace Vel

#endif
