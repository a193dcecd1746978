#pragma once

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
class Field;
} // namespace StoreCore

namespace OverlayOps {

// The door to schema edits of stores. Each member hands its arguments to the
// StoreTools service of the same name and gives back its result. Field
// names are UTF-8; Field definitions carry names in the layer's code page.
// A store taken by reference may be replaced by a new store object: the
// caller's pointer then names the one to use.
class DataSchemaModify {
public:
    using NameList = StoreCore::StoreCoreVectorT<const char*>;
    using FieldList = StoreCore::StoreCoreVectorT<StoreCore::Field*>;
    using WidthList = StoreCore::StoreCoreVectorT<int>;

    static bool dataInsertField(StoreCore::DataStore*& store, StoreCore::Field* field);
    // A String field of the width.
    static bool dataInsertField(StoreCore::DataStore*& store, const char* fieldName, int width);
    static bool dataInsertField(StoreCore::DataStore*& store, FieldList& fields);
    static bool dataInsertField(StoreCore::DataStore*& store, NameList& fieldNames, WidthList& widths);
    static bool dataDeleteField(StoreCore::DataStore*& store, const char* fieldName);
    static bool dataDeleteField(StoreCore::DataStore*& store, NameList& fieldNames);
    static bool dataUpdateField(StoreCore::DataStore*& store, const char* fieldName, StoreCore::Field* field);
    static bool dataUpdateField(StoreCore::DataStore*& store, NameList& fieldNames, FieldList& fields);
    // Removes the fields no feature gives a value (the last one stays).
    static bool dataRetrench(StoreCore::DataStore* store);
    // Each feature's FID in an Int32 field of that name.
    static bool addFeatureIDField(StoreCore::DataStore* store, const char* fieldName);

    DataSchemaModify() = delete;
};

} // namespace OverlayOps
} // namespace Vel
