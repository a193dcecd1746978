#pragma once

// The build the road-shape operators share.

#include <StoreCore/StoreCoreVectorT.h>


namespace Vel {
namespace StoreCore {
class DataStore;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace RefineOps {

// Name ids across layers, -1 for an empty name key and the process type 63,
// whatever the caller set; then the stored topology when the import string
// names one, else the line layers. The line layers become origin stores
// once: a later build finds them there and reads them afresh instead of
// reading them twice. Answers whether a topology exists afterwards; a store
// read only in part leaves its reason in LastError.
bool buildRoadShapeTopology(OverlayOps::DataSpatialCheck* check,
                            const StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& lines);

} // namespace RefineOps
} // namespace Vel
