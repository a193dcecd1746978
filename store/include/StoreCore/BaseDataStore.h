#ifndef VEL_STORECORE_BASEDATASTORE_H
#define VEL_STORECORE_BASEDATASTORE_H

namespace Vel {
namespace StoreCore {

class Connection;

// The kind a store reports.
enum DataStoreClassType {
    DataStoreClassType_General = 0, // a table only (GeneralDataStore)
    DataStoreClassType_Feature = 1, // a feature layer (DataStore)
    DataStoreClassType_Image = 2,   // a raster dataset (ImageDataCommandStore)
};

// Operations shared by every kind of store. A store lives from the
// connection's CreateDataStore to its Dispose and is unusable until it has
// been bound to a layer.
//
// The order of the virtual operations (the destructor fifth) is part of the
// binary contract with separately built provider libraries and must not
// change.
class BaseDataStore {
public:
    // The connection the store is bound to.
    virtual Connection* GetConnection() const = 0;

    // Binds the store to the connection and opens the layer named before
    // with SetLayerName; false for a null connection or a layer that cannot
    // be opened. The store does not own the connection.
    virtual bool SetConnectionRef(Connection* connection) = 0;

    virtual DataStoreClassType GetDataStoreClassType() const = 0;

    // The next read starts again at the first feature that passes the
    // filters.
    virtual void ResetReading() = 0;

    virtual ~BaseDataStore();

    virtual void Dispose() = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
