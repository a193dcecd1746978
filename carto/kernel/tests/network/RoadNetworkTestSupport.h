#pragma once

// The face check of the road network tests: built on the arc-editing test
// topologies.

#include "arcedit/ArcEditTestSupport.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace ArcEditTest {

// Every arc linked to both its nodes; the arcs that have a face on one
// side only are exactly the face's own arcs and those of its islands (an
// arc with the face on both sides lies inside it and is listed by none);
// every listed arc is live.
inline void expectFacesConsistent(Topology& topology)
{
    expectLinked(topology);
    const std::vector<TopoArc*> arcs = liveArcs(topology);
    const std::set<const TopoArc*> live(arcs.begin(), arcs.end());
    std::map<const Vel::Algorithm::NetPolygon*, std::set<const TopoArc*> > naming;
    for (const TopoArc* arc : arcs)
        if (arc->getLeftPolygon() != arc->getRightPolygon())
            for (const Vel::Algorithm::NetPolygon* side : {arc->getLeftPolygon(), arc->getRightPolygon()})
                if (side != nullptr)
                    naming[side].insert(arc);
    std::size_t faces = 0;
    for (const Vel::Algorithm::NetPolygon* face : topology.getNetPolygons()) {
        if (face == nullptr)
            continue;
        ++faces;
        std::set<const TopoArc*> listed(face->getTopoArcs().begin(), face->getTopoArcs().end());
        for (const Vel::Algorithm::IslandPolygon* island : face->getIslandPolygons())
            if (island != nullptr)
                listed.insert(island->getTopoArcs().begin(), island->getTopoArcs().end());
        EXPECT_EQ(listed, naming[face]);
        for (const TopoArc* arc : listed)
            EXPECT_EQ(live.count(arc), 1u);
    }
    EXPECT_EQ(naming.size(), faces);
}

} // namespace ArcEditTest
