#pragma once

// Mission 102: the field lists of layers changed in place. One mode a run:
// with delete names the named fields are deleted (nothing else runs); else
// with old and new names of equal number the old fields are renamed and
// redefined; else, with as many types and sizes as insert names, new fields
// are inserted. Type 0 gives Int32, 1 Double (with the precision of the
// same index, 0 without), 2 and above String; size i sets the width. Names
// are UTF-8, looked up in each layer's code page; names a layer lacks are
// passed over. Layers are the caller's; a schema change may replace a layer
// object and the list then holds the one in place. process answers false,
// with the first refusal's reason in StoreCore::LastError, when any schema
// change was refused; the other names and layers are still treated.

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class Field;
} // namespace StoreCore

namespace CartoKernel {

class FieldModify {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    FieldModify() = default;
    FieldModify(const FieldModify&) = delete;
    FieldModify& operator=(const FieldModify&) = delete;

    static FieldModify* create();
    // Null is fine; clears the pointer.
    static void destroy(FieldModify*& op);

    // Null layers and null or empty names are ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    StoreList& getSrcDataStores() { return m_sources; }
    void addDeleteField(const char* name);
    void addInsertField(const char* name);
    void addOldField(const char* name);
    void addNewField(const char* name);
    // Values out of range (a negative type or precision, a size below 1)
    // are dropped, so the next value takes their index.
    void addFieldType(int type);
    void addFieldSize(int size);
    void addFieldPrecision(int precision);

    bool process();

private:
    bool exportResult(StoreCore::DataStore*& store);
    bool deleteFields(StoreCore::DataStore*& store);
    bool renameFields(StoreCore::DataStore*& store);
    bool insertFields(StoreCore::DataStore*& store);
    void applyIndex(StoreCore::Field& field, size_t i) const;

    StoreList m_sources;
    std::vector<std::string> m_deleteNames;
    std::vector<std::string> m_insertNames;
    std::vector<std::string> m_oldNames;
    std::vector<std::string> m_newNames;
    std::vector<int> m_types;
    std::vector<int> m_sizes;
    std::vector<int> m_precisions;
};

} // namespace CartoKernel
} // namespace Vel
