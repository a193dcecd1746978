#pragma once

// Attribute edits of a layer: field values set on selected features, values
// copied from spatially related features of a second layer, statistics of
// one layer's values written into another, and entity names built between
// two layers. A store that a field insertion may replace is passed by
// reference and the one in place is handed back. Path forms take shapefile
// paths (either separator) and release both layers. Failures answer false
// with the reason in StoreCore::LastError.

#include <OverlayOps/edit/DataStoreEdit.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class LayerEdit {
public:
    using FidList = StoreCore::StoreCoreVectorT<int>;
    using TextList = StoreCore::StoreCoreVectorT<const char*>;

    static bool updateAtrribute(StoreCore::DataStore* store, FidList& fids, const char* fieldName, const char* value);
    static bool updateAtrribute(StoreCore::DataStore* store, FidList& fids, TextList& fieldNames, TextList& values);
    static bool updateAtrribute(StoreCore::DataStore* target, StoreCore::DataStore* source,
        StoreCore::SpatialOperations op);
    static bool updateAtrribute(const char* path, FidList& fids, const char* fieldName, const char* value);
    static bool updateAtrribute(const char* path, FidList& fids, TextList& fieldNames, TextList& values);
    static bool updateAtrribute(const char* targetPath, const char* sourcePath, StoreCore::SpatialOperations op);

    // The result field (String, 32) is made when missing; then every target
    // feature related to an operator feature gets its operator field value,
    // or its FID when the operator field is missing.
    static bool spatialStatistics(StoreCore::DataStore*& target, const char* resultField,
        StoreCore::DataStore* operatorStore, const char* operatorField, StoreCore::SpatialOperations op);
    static bool spatialStatistics(const char* targetPath, const char* resultField, const char* operatorPath,
        const char* operatorField, StoreCore::SpatialOperations op);

    static bool dataStatistics(StoreCore::DataStore* source, const char* sourceKeyField, const char* valueField,
        StoreCore::DataStore* target, const char* targetKeyField, const char* targetField,
        OverlayOps::FusionOperation operation);
    static bool dataStatistics(StoreCore::DataStore* source, const char* sourceKeyField, TextList& valueFields,
        StoreCore::DataStore* target, const char* targetKeyField, const char* targetField,
        OverlayOps::MultiFieldStatisticsOperation operation);
    static bool dataSumStatistics(StoreCore::DataStore* source, const char* sourceKeyField, const char* valueField,
        StoreCore::DataStore* target, const char* targetKeyField, const char* targetField);
    static bool dataStatistics(const char* sourcePath, const char* sourceKeyField, const char* valueField,
        const char* targetPath, const char* targetKeyField, const char* targetField,
        OverlayOps::FusionOperation operation);
    static bool dataSumStatistics(const char* sourcePath, const char* sourceKeyField, const char* valueField,
        const char* targetPath, const char* targetKeyField, const char* targetField);

    // The entity store may be replaced (its field added): the caller's
    // pointer names the one in place afterwards.
    static bool dataEntity(StoreCore::DataStore*& entityStore, FidList& entityFids, const char* entityField,
        StoreCore::DataStore* sourceStore, FidList& sourceFids, const char* prefix, int geometryKind);
    static bool dataEntity(StoreCore::DataStore*& entityStore, const char* entityKeyField, const char* entityField,
        StoreCore::DataStore* sourceStore, const char* classField, TextList& classPairs, int geometryKind);
    static bool dataEntity(StoreCore::DataStore*& entityStore, const char* entityField,
        StoreCore::DataStore* sourceStore, const char* prefix, int geometryKind);
    static bool dataEntity(const char* entityPath, FidList& entityFids, const char* entityField,
        const char* sourcePath, FidList& sourceFids, const char* prefix, int geometryKind);
    static bool dataEntity(const char* entityPath, const char* entityKeyField, const char* entityField,
        const char* sourcePath, const char* classField, TextList& classPairs, int geometryKind);

    LayerEdit() = delete;
};

} // namespace CartoKernel
} // namespace Vel
