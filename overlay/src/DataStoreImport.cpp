#include <OverlayOps/DataStoreImport.h>

#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreStream.h>

namespace Vel {
namespace OverlayOps {

StoreCore::DataStore* DataStoreImport::importDataStore(StoreCore::Connection* connection, const char* layerName)
{
    return StoreTools::DataStoreImport::importDataStore(connection, layerName);
}

bool DataStoreImport::releaseDataStoreAndConnection(StoreCore::DataStore*& store, bool releaseConnection)
{
    return StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, releaseConnection);
}

StoreCore::SpatialDataStore* DataStoreImport::loadDataStoreFromXML(const char* xml, const char* path, bool update,
                                                                   bool shared, StoreCore::DatastoreType type,
                                                                   StoreCore::Encoding encoding)
{
    return StoreTools::DataStoreStream::loadDataStoreFromXML(xml, path, update, shared, type, encoding);
}

void DataStoreImport::freeString(char* text)
{
    StoreTools::DataStoreStream::freeString(text);
}

} // namespace OverlayOps
} // namespace Vel
