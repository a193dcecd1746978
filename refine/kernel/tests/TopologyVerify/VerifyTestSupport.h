#ifndef VEL_REFINEKERNEL_TESTS_VERIFYTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_VERIFYTESTSUPPORT_H

// Small built topologies for the verifier tests.

#include "../TopologyFilter/FilterTestSupport.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <memory>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {

// A full build of the geometries, each its own feature of layer 0; the
// geometries are released.
inline std::unique_ptr<Algorithm::Topology> buildTopology(std::initializer_list<Geometries::Geometry*> geometries)
{
    std::unique_ptr<Algorithm::Topology> topology(new Algorithm::Topology());
    int id = 0;
    for (Geometries::Geometry* g : geometries) {
        Owned owned(g);
        topology->addGeometry(g, ++id, 0, 0, -1);
    }
    topology->dealNodeArcTopology(Algorithm::kStepsAll);
    return topology;
}

// The entity of the list with the smallest creation serial.
template <class T>
T* firstCreated(const Algorithm::AlgorithmVectorT<T*>& list)
{
    T* first = nullptr;
    for (T* entity : list)
        if (first == nullptr || entity->getSerial() < first->getSerial())
            first = entity;
    return first;
}

} // namespace TestSupport
} // namespace RefineKernel
} // namespace Vel

#endif
