#include <StoreCore/BaseDataStore.h>

namespace Vel {
namespace StoreCore {

BaseDataStore::~BaseDataStore() {}

} // namespace StoreCore
} // namespace Vel
