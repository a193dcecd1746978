// libFuzzer target for the topology reader. The input is written as a SQLite
// database and the topology named "topo" in it is imported
// (TopologyStoreCore::topologyImport: node, arc, polygon layers, their id
// lists and the references between them). Any bytes must be refused or
// read into a topology; nothing may read outside its buffers
// (AddressSanitizer watches).

#include "FuzzInput.h"

#include <OverlayOps/TopologyStoreCore.h>

#include <Algorithm/topology/Topology.h>

#include <cstdint>
#include <string>

using Vel::Algorithm::Topology;
using Vel::OverlayOps::TopologyStoreCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Vel::Fuzz::ScratchFolder scratch;
    scratch.clear();
    const std::string database = scratch.file("topology.sqlite");
    if (!Vel::Fuzz::writeFile(database, data, size))
        return 0;
    Topology* topology = Topology::createTopology();
    TopologyStoreCore::topologyImport(topology, (database + ";topo").c_str());
    Topology::destroyTopology(topology);
    return 0;
}
