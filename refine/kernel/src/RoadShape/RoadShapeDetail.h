#ifndef VEL_REFINEKERNEL_ROADSHAPE_ROADSHAPEDETAIL_H
#define VEL_REFINEKERNEL_ROADSHAPE_ROADSHAPEDETAIL_H

// Small reads of arcs and nodes shared by the road-shape sources, and the
// set-up steps their passes begin with.

#include <RefineKernel/RoadShape/RoadShapeMeasures.h>

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/LineString.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace Algorithm {
class Topology;
} // namespace Algorithm

namespace RefineKernel {

class TopologyArcFilter;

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

// The remaining spokes of a node: those not in the removal set, in spoke
// order, into out (emptied first).
inline void spokesOutsideRemoval(const Algorithm::TopoNode* node, const RoadArcSet& removal,
                                 std::vector<Algorithm::TopoArc*>& out)
{
    out.clear();
    for (Algorithm::TopoArc* spoke : node->getArcSpokes())
        if (spoke != nullptr && removal.count(spoke) == 0)
            out.push_back(spoke);
}

// The length cache of the topology's arcs, emptied first (nothing without
// a topology).
void rebuildArcLengths(Algorithm::Topology* topology, RoadArcLengths& lengths);

// Empties the arc index, then files the topology's arcs by name ID and
// layer. The index's other identity flags stay as they are: the road
// classes never change them from the defaults (feature IDs with link IDs,
// layers kept), so an entity is one name on one layer.
void refillArcFilterByNameID(Algorithm::Topology* topology, TopologyArcFilter& filter);

} // namespace RoadShapeDetail
} // namespace RefineKernel
} // namespace Vel

#endif
