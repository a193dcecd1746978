// The small-shape processor's back-shape pass: short winding pieces of one
// road between two junctions on small faces, visited smallest face first.

#include <RefineKernel/RoadShape/RoadSmallShapeProcessor.h>

#include "../RoadShapeDetail.h"
#include "../StrokeEndFamily.h"

#include <RefineKernel/TopologyFilter/TopologyArcFilter.h>

#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/Point.h>

#include <vector>

namespace Vel {
namespace RefineKernel {

using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;

bool RoadSmallShapeProcessor::processBackShape()
{
    return backShapePass(false);
}

bool RoadSmallShapeProcessor::backShapePass(bool setUpStands)
{
    if (m_topology == nullptr || m_backShapeArea <= 0.0 || m_topology->getNetPolygonsSize() == 0) {
        // Empty, as the stroke-end round that kept it would have left it.
        if (setUpStands)
            m_arcFilter->reset();
        return false;
    }
    if (!setUpStands) {
        refillArcFilterByNameID();
        rebuildArcLengths();
    }
    RoadAreaQueue queue;
    for (NetPolygon* face : m_topology->getNetPolygons())
        if (face != nullptr)
            queue.push(face, face->getAeraUnbuilt());
    StrokeEndFamily family = strokeEndFamily();
    // Each face is examined once; a removal takes at least one arc, and only
    // a removal puts faces into the queue, so the loop ends.
    while (!queue.empty()) {
        double area = 0.0;
        NetPolygon* face = queue.pop(&area);
        RoadArcSet removal;
        if (netPolygonHasBackShape(face, area, removal))
            family.updateTopology(removal, queue);
    }
    return true;
}

bool RoadSmallShapeProcessor::netPolygonHasBackShape(NetPolygon* polygon, double area, RoadArcSet& removal) const
{
    if (area > m_backShapeArea)
        return false;
    const StrokeEndFamily family = strokeEndFamily();
    std::vector<TopoArc*> ends;
    if (!family.hasStrokeEndArc(polygon, ends))
        return false;
    std::vector<std::vector<TopoArc*> > groups;
    family.cacStrokeEndRelatePsudoNodeArc(ends, RoadArcSet(), groups, removal);
    if (groups.size() != 1)
        return false;
    const std::vector<TopoArc*>& shape = groups.front();
    const int name = shape.front()->getNameID();
    RoadNodeSet nodes;
    for (const TopoArc* arc : shape) {
        if (arc->getNameID() != name)
            return false;
        for (TopoNode* end : {arc->getStartNode(), arc->getEndNode()})
            if (end != nullptr)
                nodes.insert(end);
    }
    std::vector<const TopoNode*> junctions;
    for (const TopoNode* node : nodes)
        if (RoadShapeDetail::degree(node) > 2)
            junctions.push_back(node);
    if (junctions.size() != 2)
        return false;
    const double apart = Geometries::Point::Distance(junctions[0]->getPoint(), junctions[1]->getPoint(), true);
    // Two junctions on one point bound no bend: no ratio to take.
    if (apart == 0.0)
        return false;
    const double length = family.cacArcsLength(shape);
    if (length > m_backShapeLength || length / apart < m_backShapeBendRatio)
        return false;
    return !family.hasDangleRemoveArcs(shape, RoadArcSet());
}

} // namespace RefineKernel
} // namespace Vel
