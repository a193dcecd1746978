#pragma once

// The Liechtenstein roads put into a topology as line linking puts them:
// one arc per line part (id: the record, layer 0), fuzzy tolerance 0.5,
// link-arc style 8, then the clean-up steps 31 (self-intersections, arc
// intersections, redundant vertices, node fitting, duplicate arcs). Built
// only with shapelib (VEL_TEST_HAVE_SHAPELIB).

#include "ShapeLayerReader.h"

#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/Topology.h>
#include <Geometries/LineString.h>

namespace Vel {
namespace KernelTest {

// Adds the roads to an empty topology and builds it; every > 1 takes every
// n-th record only (the slower sanitizer builds). False when the data is
// absent.
inline bool addLinkedRoads(Algorithm::Topology& topology, int every = 1)
{
    ShapeLayerReader layer(sharedDataFolder("liechtenstein"), "roads");
    if (!layer.isOpen())
        return false;
    topology.setFuzzyTolerance(0.5);
    topology.setLinkArcStyle(8);
    for (int i = 0; i < layer.count(); i += every)
        for (const OwnedGeometry& g : layer.linesOf(i)) {
            Algorithm::TopoArc* arc =
                Algorithm::TopoArc::createArc(static_cast<Geometries::LineString*>(g.get()), false);
            if (arc == nullptr)
                continue;
            arc->setLayerID(0);
            arc->setID(i);
            topology.addTopoArc(arc, true, -1, -1);
        }
    topology.dealNodeArcTopology(31);
    return true;
}

} // namespace KernelTest
} // namespace Vel
