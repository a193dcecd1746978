#include <OverlayOps/DataStoreImport.h>

#include <StoreTools/DataStoreImport.h>
#include <StoreTools/DataStoreStream.h>

namespace Vel {
namespace OverlayOps {

StoreCore::DataStore* DataStoreImport::importDataStore(StoreCore::Connection* connection, const char* layerName)
{
    return StoreTools::DataStoreImport::importDataStore(connection, layerName);
}

StoreCore::DataStore* DataStoreImport::importDataStore(const char* path, const char* layerName,
                                                       StoreCore::DatastoreType type, StoreCore::Encoding encoding,
                                                       bool update)
{
    return StoreTools::DataStoreImport::importDataStore(path, layerName, type, encoding, update);
}

bool DataStoreImport::releaseDataStoreAndConnection(StoreCore::DataStore*& store, bool releaseConnection)
{
    return StoreTools::DataStoreImport::releaseDataStoreAndConnection(store, releaseConnection);
}

StoreCore::SpatialDataStore* DataStoreImport::importSpatialDataStore(const char* path, const char* layerName,
                                                                    StoreCore::DatastoreType type,
                                                                    StoreCore::Encoding encoding, bool update)
{
    return StoreTools::DataStoreImport::importSpatialDataStore(path, layerName, type, encoding, update);
}

void DataStoreImport::releaseSpatialDataStoreAndConnection(StoreCore::SpatialDataStore*& store,
                                                           bool releaseConnection)
{
    StoreTools::DataStoreImport::releaseSpatialDataStoreAndConnection(store, releaseConnection);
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
