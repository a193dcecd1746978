#ifndef VEL_STORECORE_DATASTORE_H
#define VEL_STORECORE_DATASTORE_H

#include <StoreCore/GeneralDataStore.h>
#include <StoreCore/SpatialDataStore.h>

namespace Vel {
namespace StoreCore {

// A feature layer with both sides. BaseDataStore is inherited once through
// each base, without sharing, so a DataStore carries two interface views and
// its GeneralDataStore view has another address than the object itself. The
// operations that exist in both views are overridden once here, so both
// views run the same code.
//
// The first view holds the operations of SpatialDataStore followed by the
// three spatial index operations below; the order is part of the binary
// contract with separately built provider libraries and must not change.
class DataStore : public SpatialDataStore, public GeneralDataStore {
public:
    // Defaults for a provider that does not override them: no connection,
    // no binding, no layer name.
    Connection* GetConnection() const override;
    bool SetConnectionRef(Connection* connection) override;
    // Gives DataStoreClassType_Feature.
    DataStoreClassType GetDataStoreClassType() const override;
    void ResetReading() override;

    ~DataStore() override;

    // Does nothing: a provider whose stores own resources releases them in
    // its own Dispose.
    void Dispose() override;

    bool SetConnectionLyrRef(Connection* connection, const char* layerName) override;
    const char* GetLayerName() const override;
    void SetLayerName(const char* layerName) override;

    // Builds the layer's spatial index when asked to.
    virtual bool CreateSpatialIndex(bool build) = 0;
    // Whether writes keep the spatial index up to date.
    virtual bool GetUpdateSpatialIndex() const = 0;
    virtual void SetUpdateSpatialIndex(bool update) = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
