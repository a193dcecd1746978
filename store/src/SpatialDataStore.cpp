#include <StoreCore/SpatialDataStore.h>

namespace Vel {
namespace StoreCore {

SpatialDataStore::~SpatialDataStore() {}

void SpatialDataStore::Dispose() {}

} // namespace StoreCore
} // namespace Vel
