#pragma once

// What the two road operators share when they write arcs back: every arc
// of the topology as one feature of the result layer paired with its
// source layer, its source feature's attributes, the arc's name id in the
// entity field (when one is named).

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
class TopologyArcBuilder;
} // namespace OverlayOps
namespace RefineOps {

// Writes the topology to the reader's export connection string first when
// one is set, then the arcs (name-id identity off, arc entity style 1).
// False with the reason in StoreCore::LastError when nothing could be
// written or a write failed.
bool writeRoadArcs(OverlayOps::DataSpatialCheck* check, Algorithm::Topology* topology,
                   StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
                   StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results, const std::string& entityField,
                   bool restructEntity);

// False, with the reason, when there is no source or result layer, a result
// layer is missing, or there are more result layers than source layers.
bool checkArcResultLayers(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
                          const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& results);

// The topology to the reader's export connection string when one is set;
// false with the reason when it cannot be written.
bool writeTopologyStore(OverlayOps::DataSpatialCheck* check);

// Runs the builder; false with the store's reason (or a general one) when
// nothing could be written or a store refused a feature.
bool runArcBuilder(OverlayOps::TopologyArcBuilder& builder);

// The link modes given per source layer, keyed by the layer's position among
// the sources (the layer id the topology gives it).
std::map<int, unsigned char> linkModesByIndex(const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& sources,
                                              const std::map<StoreCore::DataStore*, unsigned char>& modes);

} // namespace RefineOps
} // namespace Vel
