#pragma once

// The two writings of the river topology wrappers, over the topology
// builders of the overlay library: the arc rebuild and the entity rebuild.
// Both answer false, with the reason in StoreCore::LastError, without a
// topology or when the builder failed.

#include <HydroOps/Frame/RiverOperatorFrame.h>

namespace Vel {
namespace OverlayOps {
class TopologyArcBuilder;
}

namespace HydroOps {

struct RiverArcRebuild {
    std::string subject;
    Algorithm::Topology* topology = nullptr;
    StoreList sources;
    StoreList results;
    // Handed to the builder as its error layers when not empty.
    StoreList errors;
    // Only these layer ids are written; every layer when empty.
    Algorithm::AlgorithmVectorT<int> exportLayerIDs;
    bool identityWithNameID = false;
    bool restructEntity = false;
    // Rebuilt from these arcs only, when given.
    const TopoArcVector* processedArcs = nullptr;
};
bool riverArcRebuild(OverlayOps::TopologyArcBuilder& builder, const RiverArcRebuild& job);
bool riverArcRebuild(const RiverArcRebuild& job);

// The source layer at layer id sourceLayerID rebuilt entity by entity as
// lines into result.
bool riverEntityRebuild(const std::string& subject, Algorithm::Topology* topology, const StoreList& sources,
                        int sourceLayerID, StoreCore::DataStore* result);

} // namespace HydroOps
} // namespace Vel
