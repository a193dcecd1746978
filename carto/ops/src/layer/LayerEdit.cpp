#include <CartoOps/layer/LayerEdit.h>

#include "../support/FieldNames.h"
#include "../support/LayerPaths.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr int kEditResultWidth = 32;

template <class Run>
bool editOneLayer(const char* path, Run run)
{
    LayerPaths layers;
    StoreCore::DataStore* store = layers.openInput(path, true);
    return layers.finish(store != nullptr && run(store));
}

} // namespace

bool LayerEdit::updateAtrribute(StoreCore::DataStore* store, FidList& fids, const char* fieldName, const char* value)
{
    return OverlayOps::DataStoreEdit::updateAtrribute(store, fids, fieldName, value);
}

bool LayerEdit::updateAtrribute(StoreCore::DataStore* store, FidList& fids, TextList& fieldNames, TextList& values)
{
    return OverlayOps::DataStoreEdit::updateAtrribute(store, fids, fieldNames, values);
}

bool LayerEdit::updateAtrribute(StoreCore::DataStore* target, StoreCore::DataStore* source,
    StoreCore::SpatialOperations op)
{
    return OverlayOps::DataStoreEdit::updateAtrribute(target, source, op);
}

bool LayerEdit::updateAtrribute(const char* path, FidList& fids, const char* fieldName, const char* value)
{
    return editOneLayer(path, [&](StoreCore::DataStore* store) {
        return updateAtrribute(store, fids, fieldName, value);
    });
}

bool LayerEdit::updateAtrribute(const char* path, FidList& fids, TextList& fieldNames, TextList& values)
{
    return editOneLayer(path, [&](StoreCore::DataStore* store) {
        return updateAtrribute(store, fids, fieldNames, values);
    });
}

bool LayerEdit::updateAtrribute(const char* targetPath, const char* sourcePath, StoreCore::SpatialOperations op)
{
    return runOnTwoLayers(targetPath, true, sourcePath, false, "layer edit",
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return updateAtrribute(target, source, op);
        });
}

bool LayerEdit::spatialStatistics(StoreCore::DataStore*& target, const char* resultField,
    StoreCore::DataStore* operatorStore, const char* operatorField, StoreCore::SpatialOperations op)
{
    if (target == nullptr || resultField == nullptr || target->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("spatial statistics", "no target layer, schema or result field");
    // A refused insertion is reported by the operation, which finds no field.
    addFieldUnlessPresent(target, resultField, StoreCore::DataType_String, kEditResultWidth);
    return OverlayOps::DataStoreEdit::spatialStatistics(target, resultField, operatorStore, operatorField, op);
}

bool LayerEdit::spatialStatistics(const char* targetPath, const char* resultField, const char* operatorPath,
    const char* operatorField, StoreCore::SpatialOperations op)
{
    return runOnTwoLayers(targetPath, true, operatorPath, false, "layer edit",
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return spatialStatistics(target, resultField, source, operatorField, op);
        });
}

bool LayerEdit::dataStatistics(StoreCore::DataStore* source, const char* sourceKeyField, const char* valueField,
    StoreCore::DataStore* target, const char* targetKeyField, const char* targetField,
    OverlayOps::FusionOperation operation)
{
    return OverlayOps::DataStoreEdit::dataStatistics(source, sourceKeyField, valueField, target, targetKeyField,
        targetField, operation);
}

bool LayerEdit::dataStatistics(StoreCore::DataStore* source, const char* sourceKeyField, TextList& valueFields,
    StoreCore::DataStore* target, const char* targetKeyField, const char* targetField,
    OverlayOps::MultiFieldStatisticsOperation operation)
{
    return OverlayOps::DataStoreEdit::dataStatistics(source, sourceKeyField, valueFields, target, targetKeyField,
        targetField, operation);
}

bool LayerEdit::dataSumStatistics(StoreCore::DataStore* source, const char* sourceKeyField, const char* valueField,
    StoreCore::DataStore* target, const char* targetKeyField, const char* targetField)
{
    return OverlayOps::DataStoreEdit::dataSumStatistics(source, sourceKeyField, valueField, target, targetKeyField,
        targetField);
}

bool LayerEdit::dataStatistics(const char* sourcePath, const char* sourceKeyField, const char* valueField,
    const char* targetPath, const char* targetKeyField, const char* targetField, OverlayOps::FusionOperation operation)
{
    return runOnTwoLayers(sourcePath, false, targetPath, true, "layer edit",
        [&](StoreCore::DataStore*& source, StoreCore::DataStore*& target) {
            return dataStatistics(source, sourceKeyField, valueField, target, targetKeyField, targetField, operation);
        });
}

bool LayerEdit::dataSumStatistics(const char* sourcePath, const char* sourceKeyField, const char* valueField,
    const char* targetPath, const char* targetKeyField, const char* targetField)
{
    return runOnTwoLayers(sourcePath, false, targetPath, true, "layer edit",
        [&](StoreCore::DataStore*& source, StoreCore::DataStore*& target) {
            return dataSumStatistics(source, sourceKeyField, valueField, target, targetKeyField, targetField);
        });
}

bool LayerEdit::dataEntity(StoreCore::DataStore*& entityStore, FidList& entityFids, const char* entityField,
    StoreCore::DataStore* sourceStore, FidList& sourceFids, const char* prefix, int geometryKind)
{
    return OverlayOps::DataStoreEdit::dataEntity(entityStore, entityFids, entityField, sourceStore, sourceFids, prefix,
        geometryKind);
}

bool LayerEdit::dataEntity(StoreCore::DataStore*& entityStore, const char* entityKeyField, const char* entityField,
    StoreCore::DataStore* sourceStore, const char* classField, TextList& classPairs, int geometryKind)
{
    return OverlayOps::DataStoreEdit::dataEntity(entityStore, entityKeyField, entityField, sourceStore, classField,
        classPairs, geometryKind);
}

bool LayerEdit::dataEntity(StoreCore::DataStore*& entityStore, const char* entityField,
    StoreCore::DataStore* sourceStore, const char* prefix, int geometryKind)
{
    return OverlayOps::DataStoreEdit::dataEntity(entityStore, entityField, sourceStore, prefix, geometryKind);
}

bool LayerEdit::dataEntity(const char* entityPath, FidList& entityFids, const char* entityField,
    const char* sourcePath, FidList& sourceFids, const char* prefix, int geometryKind)
{
    return runOnTwoLayers(entityPath, true, sourcePath, false, "layer edit",
        [&](StoreCore::DataStore*& entity, StoreCore::DataStore*& source) {
            return dataEntity(entity, entityFids, entityField, source, sourceFids, prefix, geometryKind);
        });
}

bool LayerEdit::dataEntity(const char* entityPath, const char* entityKeyField, const char* entityField,
    const char* sourcePath, const char* classField, TextList& classPairs, int geometryKind)
{
    return runOnTwoLayers(entityPath, true, sourcePath, false, "layer edit",
        [&](StoreCore::DataStore*& entity, StoreCore::DataStore*& source) {
            return dataEntity(entity, entityKeyField, entityField, source, classField, classPairs, geometryKind);
        });
}

} // namespace CartoKernel
} // namespace Vel
