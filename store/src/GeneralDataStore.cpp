#include <StoreCore/GeneralDataStore.h>

namespace Vel {
namespace StoreCore {

DataStoreClassType GeneralDataStore::GetDataStoreClassType() const
{
    return DataStoreClassType_General;
}

GeneralDataStore::~GeneralDataStore() {}

void GeneralDataStore::Dispose() {}

} // namespace StoreCore
} // namespace Vel
