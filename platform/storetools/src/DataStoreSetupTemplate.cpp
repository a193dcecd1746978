#include <StoreTools/DataStoreSetup.h>

#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>

namespace Vel {
namespace StoreTools {

StoreCore::DataStore* DataStoreSetup::createConnectionAndDataStore(StoreCore::DataStore* templateStore,
    const char* path, const char* layerName, StoreCore::DatastoreType type, bool update, bool shared,
    StoreCore::FeatureSchema* schema)
{
    if (templateStore == nullptr)
        return nullptr;
    StoreCore::FeatureSchema* layerSchema = schema != nullptr ? schema : templateStore->GetFeatureSchema();
    const char* reference = templateStore->GetSpatialRef();
    return createConnectionAndDataStore(type, path, layerName, layerSchema, reference != nullptr ? reference : "",
        templateStore->GetRefFrameType(), update, shared);
}

} // namespace StoreTools
} // namespace Vel
