#include <CartoOps/layer/FeatureSchemaModify.h>

#include "../support/LayerPaths.h"

#include <OverlayOps/DataSchemaModify.h>
#include <StoreCore/DataStore.h>

namespace Vel {
namespace CartoKernel {

using OverlayOps::DataSchemaModify;

namespace {

// The layer is changed in place, so it is opened for update.
template <class Change>
bool changeSchemaAtPath(const char* path, Change change)
{
    return runOnOneLayer(path, true, change);
}

} // namespace

bool FeatureSchemaModify::dataInsertField(StoreCore::DataStore*& store, StoreCore::Field* field)
{
    return DataSchemaModify::dataInsertField(store, field);
}

bool FeatureSchemaModify::dataInsertField(StoreCore::DataStore*& store, const char* fieldName, int width)
{
    return DataSchemaModify::dataInsertField(store, fieldName, width);
}

bool FeatureSchemaModify::dataInsertField(StoreCore::DataStore*& store, FieldList& fields)
{
    return DataSchemaModify::dataInsertField(store, fields);
}

bool FeatureSchemaModify::dataInsertField(StoreCore::DataStore*& store, NameList& fieldNames, IntList& widths)
{
    return DataSchemaModify::dataInsertField(store, fieldNames, widths);
}

bool FeatureSchemaModify::dataDeleteField(StoreCore::DataStore*& store, const char* fieldName)
{
    return DataSchemaModify::dataDeleteField(store, fieldName);
}

bool FeatureSchemaModify::dataDeleteField(StoreCore::DataStore*& store, NameList& fieldNames)
{
    return DataSchemaModify::dataDeleteField(store, fieldNames);
}

bool FeatureSchemaModify::dataUpdateField(StoreCore::DataStore*& store, const char* fieldName, StoreCore::Field* field)
{
    return DataSchemaModify::dataUpdateField(store, fieldName, field);
}

bool FeatureSchemaModify::dataUpdateField(StoreCore::DataStore*& store, NameList& fieldNames, FieldList& fields)
{
    return DataSchemaModify::dataUpdateField(store, fieldNames, fields);
}

bool FeatureSchemaModify::dataRetrench(StoreCore::DataStore* store)
{
    return DataSchemaModify::dataRetrench(store);
}

bool FeatureSchemaModify::addFeatureIDField(StoreCore::DataStore* store, const char* fieldName)
{
    return DataSchemaModify::addFeatureIDField(store, fieldName);
}

bool FeatureSchemaModify::dataInsertField(const char* path, StoreCore::Field* field)
{
    return changeSchemaAtPath(path, [&](StoreCore::DataStore*& store) { return dataInsertField(store, field); });
}

bool FeatureSchemaModify::dataInsertField(const char* path, const char* fieldName, int width)
{
    return changeSchemaAtPath(path,
        [&](StoreCore::DataStore*& store) { return dataInsertField(store, fieldName, width); });
}

bool FeatureSchemaModify::dataInsertField(const char* path, FieldList& fields)
{
    return changeSchemaAtPath(path, [&](StoreCore::DataStore*& store) { return dataInsertField(store, fields); });
}

bool FeatureSchemaModify::dataInsertField(const char* path, NameList& fieldNames, IntList& widths)
{
    return changeSchemaAtPath(path,
        [&](StoreCore::DataStore*& store) { return dataInsertField(store, fieldNames, widths); });
}

bool FeatureSchemaModify::dataDeleteField(const char* path, const char* fieldName)
{
    return changeSchemaAtPath(path, [&](StoreCore::DataStore*& store) { return dataDeleteField(store, fieldName); });
}

bool FeatureSchemaModify::dataDeleteField(const char* path, NameList& fieldNames)
{
    return changeSchemaAtPath(path, [&](StoreCore::DataStore*& store) { return dataDeleteField(store, fieldNames); });
}

bool FeatureSchemaModify::dataUpdateField(const char* path, const char* fieldName, StoreCore::Field* field)
{
    return changeSchemaAtPath(path,
        [&](StoreCore::DataStore*& store) { return dataUpdateField(store, fieldName, field); });
}

bool FeatureSchemaModify::dataUpdateField(const char* path, NameList& fieldNames, FieldList& fields)
{
    return changeSchemaAtPath(path,
        [&](StoreCore::DataStore*& store) { return dataUpdateField(store, fieldNames, fields); });
}

bool FeatureSchemaModify::dataRetrench(const char* path)
{
    return changeSchemaAtPath(path, [&](StoreCore::DataStore*& store) { return dataRetrench(store); });
}

bool FeatureSchemaModify::addFeatureIDField(const char* path, const char* fieldName)
{
    return changeSchemaAtPath(path,
        [&](StoreCore::DataStore*& store) { return addFeatureIDField(store, fieldName); });
}

} // namespace CartoKernel
} // namespace Vel
