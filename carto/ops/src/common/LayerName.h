#pragma once

#include <StoreCore/DataStore.h>

#include <string>

namespace Vel {
namespace CartoKernel {

// The layer name of a store for the reasons left in LastError; empty when
// the store has none.
inline std::string storeLayerName(const StoreCore::DataStore* store)
{
    const char* name = store != nullptr ? store->GetLayerName() : nullptr;
    return name != nullptr ? name : "";
}

} // namespace CartoKernel
} // namespace Vel
