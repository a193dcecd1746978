#include <StoreCore/ImageDataCommandStore.h>

namespace Vel {
namespace StoreCore {

DataStoreClassType ImageDataCommandStore::GetDataStoreClassType() const
{
    return DataStoreClassType_Image;
}

ImageDataCommandStore::~ImageDataCommandStore() {}

void ImageDataCommandStore::Dispose() {}

} // namespace StoreCore
} // namespace Vel
