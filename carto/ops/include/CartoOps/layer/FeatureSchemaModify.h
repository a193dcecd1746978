#pragma once

// Schema changes of a layer: fields inserted, deleted and redefined, the
// field list trimmed of fields no feature gives a value (the last field
// stays), and each feature's FID written into an Int32 field. Every
// operation hands its arguments to the overlay's schema service; a layer
// taken by reference may be replaced there and the one in place is handed
// back. Path forms open the shapefile (layer named after its file stem,
// either separator) for update, release it on every return and answer false
// for an empty path before anything is opened. Field names are UTF-8;
// Field definitions carry names in the layer's code page. Failures answer
// false with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
class Field;
} // namespace StoreCore

namespace CartoKernel {

class FeatureSchemaModify {
public:
    using NameList = StoreCore::StoreCoreVectorT<const char*>;
    using FieldList = StoreCore::StoreCoreVectorT<StoreCore::Field*>;
    using IntList = StoreCore::StoreCoreVectorT<int>;

    static bool dataInsertField(StoreCore::DataStore*& store, StoreCore::Field* field);
    // A String field of the width.
    static bool dataInsertField(StoreCore::DataStore*& store, const char* fieldName, int width);
    static bool dataInsertField(StoreCore::DataStore*& store, FieldList& fields);
    static bool dataInsertField(StoreCore::DataStore*& store, NameList& fieldNames, IntList& widths);
    static bool dataDeleteField(StoreCore::DataStore*& store, const char* fieldName);
    static bool dataDeleteField(StoreCore::DataStore*& store, NameList& fieldNames);
    static bool dataUpdateField(StoreCore::DataStore*& store, const char* fieldName, StoreCore::Field* field);
    static bool dataUpdateField(StoreCore::DataStore*& store, NameList& fieldNames, FieldList& fields);
    static bool dataRetrench(StoreCore::DataStore* store);
    static bool addFeatureIDField(StoreCore::DataStore* store, const char* fieldName);

    static bool dataInsertField(const char* path, StoreCore::Field* field);
    static bool dataInsertField(const char* path, const char* fieldName, int width);
    static bool dataInsertField(const char* path, FieldList& fields);
    static bool dataInsertField(const char* path, NameList& fieldNames, IntList& widths);
    static bool dataDeleteField(const char* path, const char* fieldName);
    static bool dataDeleteField(const char* path, NameList& fieldNames);
    static bool dataUpdateField(const char* path, const char* fieldName, StoreCore::Field* field);
    static bool dataUpdateField(const char* path, NameList& fieldNames, FieldList& fields);
    static bool dataRetrench(const char* path);
    static bool addFeatureIDField(const char* path, const char* fieldName);

    FeatureSchemaModify() = delete;
};

} // namespace CartoKernel
} // namespace Vel
