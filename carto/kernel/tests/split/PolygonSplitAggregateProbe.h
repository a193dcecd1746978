#pragma once

// Test access to PolygonSplitAggregate: the insertion step, so that the
// two insertion routes can be driven with a chosen number of arcs, and the
// split nodes and polygon copies that a run gathers.

#include <CartoKernel/split/PolygonSplitAggregate.h>

#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Geometry.h>

namespace Vel {
namespace CartoKernel {

class PolygonSplitAggregateProbe {
public:
    static bool insertSplitTopoArcs(PolygonSplitAggregate& split, PolygonSplitAggregate::ArcList& arcs)
    {
        return split.insertSplitTopoArcs(arcs);
    }
    static void addSplitNode(PolygonSplitAggregate& split, const Algorithm::TopoNode* node)
    {
        const double xy[2] = {node->getPoint().getX(), node->getPoint().getY()};
        split.m_splitNodesRTree.insertRect(xy, xy, node);
    }
    // The split takes the copy over.
    static void addUntrueSplitPolygon(PolygonSplitAggregate& split, Geometries::Geometry* copy)
    {
        split.m_untrueSplitPolygons.push_back(copy);
    }
};

} // namespace CartoKernel
} // namespace Vel
