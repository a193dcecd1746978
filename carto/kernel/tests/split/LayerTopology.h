#pragma once

// The planar topology of a polygon layer: every ring of every polygon is
// added as a line of its record (layer 0) and the topology is built with
// every cleaning step and its faces.

#include "support/ShapeLayerReader.h"

#include <Algorithm/topology/Topology.h>
#include <Algorithm/topology/TopologyParameters.h>
#include <Geometries/LinearRing.h>
#include <Geometries/Polygon.h>

#include <memory>
#include <string>

namespace SplitTest {

struct TopologyRelease {
    void operator()(Vel::Algorithm::Topology* topology) const { Vel::Algorithm::Topology::destroyTopology(topology); }
};
typedef std::unique_ptr<Vel::Algorithm::Topology, TopologyRelease> OwnedTopology;

// Null when the layer cannot be read.
inline OwnedTopology layerTopology(const std::string& path)
{
    Vel::KernelTest::ShapeLayerReader reader(path);
    if (!reader.isOpen())
        return nullptr;
    OwnedTopology topology(Vel::Algorithm::Topology::createTopology());
    for (auto& entry : reader.polygons()) {
        const Vel::Geometries::Polygon* polygon = entry.second.get();
        topology->addGeometry(polygon->getExteriorRing(), entry.first, 0, 0, -1);
        for (std::uint64_t h = 0; h < polygon->getInteriorRingsCount(); ++h)
            topology->addGeometry(polygon->getInteriorRing(h), entry.first, 0, 0, -1);
    }
    topology->dealNodeArcTopology(Vel::Algorithm::kStepsArcs | Vel::Algorithm::kStepFaces);
    return topology;
}

} // namespace SplitTest
