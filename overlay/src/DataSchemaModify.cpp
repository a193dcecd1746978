/*
 * Forwards each schema edit to the function of the same name in StoreTools::DataStoreSchemaModify
 * and returns its result unchanged. Nothing is tested on the way, so null pointers and empty lists
 * arrive there just as the caller gave them.
 */
#include <OverlayOps/DataSchemaModify.h>

#include <StoreTools/DataStoreSchemaModify.h>

namespace Vel {
namespace OverlayOps {

using StoreTools::DataStoreSchemaModify;

// The store pointer is passed on by reference, so the callee is able to replace it; callers should
// go on with their variable after the call, not with an earlier copy.
bool DataSchemaModify::dataInsertField(StoreCore::DataStore*& store, StoreCore::Field* field)
{
    return DataStoreSchemaModify::dataInsertField(store, field);
}

bool DataSchemaModify::dataInsertField(StoreCore::DataStore*& store, const char* fieldName, int width)
{
    return DataStoreSchemaModify::dataInsertField(store, fieldName, width);
}

bool DataSchemaModify::dataInsertField(StoreCore::DataStore*& store, FieldList& fields)
{
    return DataStoreSchemaModify::dataInsertField(store, fields);
}

// The lengths of the two lists are not compared here.
bool DataSchemaModify::dataInsertField(StoreCore::DataStore*& store, NameList& fieldNames, WidthList& widths)
{
    return DataStoreSchemaModify::dataInsertField(store, fieldNames, widths);
}

bool DataSchemaModify::dataDeleteField(StoreCore::DataStore*& store, const char* fieldName)
{
    return DataStoreSchemaModify::dataDeleteField(store, fieldName);
}

bool DataSchemaModify::dataDeleteField(StoreCore::DataStore*& store, NameList& fieldNames)
{
    return DataStoreSchemaModify::dataDeleteField(store, fieldNames);
}

bool DataSchemaModify::dataUpdateField(StoreCore::DataStore*& store, const char* fieldName, StoreCore::Field* field)
{
    return DataStoreSchemaModify::dataUpdateField(store, fieldName, field);
}

bool DataSchemaModify::dataUpdateField(StoreCore::DataStore*& store, NameList& fieldNames, FieldList& fields)
{
    return DataStoreSchemaModify::dataUpdateField(store, fieldNames, fields);
}

// Takes the pointer by value, unlike the insert, delete and update calls, so the caller's variable
// cannot change.
bool DataSchemaModify::dataRetrench(StoreCore::DataStore* store)
{
    return DataStoreSchemaModify::dataRetrench(store);
}

bool DataSchemaModify::addFeatureIDField(StoreCore::DataStore* store, const char* fieldName)
{
    return DataStoreSchemaModify::addFeatureIDField(store, fieldName);
}

} // namespace OverlayOps
} // namespace Vel
