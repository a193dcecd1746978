#include <OverlayOps/DataSchemaModify.h>

#include <StoreTools/DataStoreSchemaModify.h>

namespace Vel {
namespace OverlayOps {

bool DataSchemaModify::dataInsertField(StoreCore::DataStore*& store, StoreCore::Field* field)
{
    return StoreTools::DataStoreSchemaModify::dataInsertField(store, field);
}

} // namespace OverlayOps
} // namespace Vel
