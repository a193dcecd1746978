#ifndef VEL_STORECORE_SPATIALDATASTORE_H
#define VEL_STORECORE_SPATIALDATASTORE_H

#include <StoreCore/BaseDataStore.h>
#include <StoreCore/Enumerations.h>

#include <Geometries/Envelope.h>

namespace Vel {
namespace Geometries {
class Geometry;
}

namespace StoreCore {

// The spatial side of a layer: reference system, extent, spatial filter and
// layer name.
//
// The order of the virtual operations is part of the binary contract with
// separately built provider libraries and must not change.
class SpatialDataStore : public BaseDataStore {
public:
    ~SpatialDataStore() override;

    // Does nothing: a provider whose stores own resources releases them in
    // its own Dispose.
    void Dispose() override;

    virtual const char* GetSpatialRef() const = 0;
    virtual void SetSpatialRef(const char* spatialRef) = 0;
    // The form of the spatial reference text.
    virtual SpatialReferenceType GetRefFrameType() const = 0;
    virtual void SetRefFrameType(SpatialReferenceType type) = 0;

    // With refresh the store recomputes the extent from the data; otherwise
    // it may return the extent it holds.
    virtual Geometries::Envelope GetExtent(bool refresh) = 0;
    virtual void SetExtent(const Geometries::Envelope& extent) = 0;

    // Restricts reading to features related to the geometry by op; a null
    // geometry removes the filter. With release the store destroys the
    // geometry once it has taken what it needs.
    virtual void SetSpatialFilter(Geometries::Geometry* geometry, SpatialOperations op, bool release) = 0;
    virtual void SetSpatialFilterRect(double minX, double minY, double maxX, double maxY, SpatialOperations op)
        = 0;

    // Sets the layer name, binds the connection and opens the layer; false
    // when the layer cannot be opened.
    virtual bool SetConnectionLyrRef(Connection* connection, const char* layerName) = 0;
    virtual const char* GetLayerName() const = 0;
    virtual void SetLayerName(const char* layerName) = 0;
};

} // namespace StoreCore
} // namespace Vel

#endif
