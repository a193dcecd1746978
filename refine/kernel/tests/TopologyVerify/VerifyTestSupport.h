#ifndef VEL_REFINEKERNEL_TESTS_VERIFYTESTSUPPORT_H
#define VEL_REFINEKERNEL_TESTS_VERIFYTESTSUPPORT_H

// Small built topologies for the verifier tests.

#include "../TopologyFilter/FilterTestSupport.h"

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/TopoNode.h>
#include <Algorithm/topology/TopologyParameters.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RefineKernel {
namespace TestSupport {

// A full build of the geometries, each its own feature of layer 0; the
// geometries are released.
inline std::unique_ptr<Algorithm::Topology> buildTopology(std::initializer_list<Geometries::Geometry*> geometries,
                                                         std::uint16_t steps = Algorithm::kStepsAll)
{
    std::unique_ptr<Algorithm::Topology> topology(new Algorithm::Topology());
    int id = 0;
    for (Geometries::Geometry* g : geometries) {
        Owned owned(g);
        topology->addGeometry(g, ++id, 0, 0, -1);
    }
    topology->dealNodeArcTopology(steps);
    return topology;
}

// Captures what the call prints on standard output.
template <class Call>
std::string printedBy(Call call)
{
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    call();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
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
