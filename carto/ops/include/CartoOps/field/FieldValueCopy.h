#pragma once

// Mission 214: each source layer written into its result layer with copy
// fields added, copy field j taking the value of copied source field j
// read as text and parsed as the copy field's kind. A copied name the
// source lacks leaves its copy field unset; features without geometry are
// not written. Copy field names are UTF-8, brought into the result layer's
// code page. Result i belongs to source i; the result entry a field
// insertion replaces is written back into the list. Unpaired layer lists or
// more copied names than copy fields are refused before anything is
// written; with no name or no copy field the layers are copied whole and
// the run answers false. process answers false, with the reason in
// StoreCore::LastError, when any layer failed; the others are still
// treated.

#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
class Field;
} // namespace StoreCore

namespace CartoKernel {

class FieldValueCopy {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    FieldValueCopy() = default;
    // Owns its copy fields: one owner.
    FieldValueCopy(const FieldValueCopy&) = delete;
    FieldValueCopy& operator=(const FieldValueCopy&) = delete;
    ~FieldValueCopy();

    static FieldValueCopy* create();
    // Null is fine; clears the pointer.
    static void destroy(FieldValueCopy*& op);

    // Null layers, null or empty names and null fields are ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    StoreList& getResultDataStores() { return m_results; }
    void addCopyedFieldName(const char* name);
    // Takes the field over.
    void addCopyField(StoreCore::Field* field);

    bool process();

private:
    bool copyField(StoreCore::DataStore* source, StoreCore::DataStore*& result);

    StoreList m_sources;
    StoreList m_results;
    std::vector<std::string> m_copiedNames;
    StoreCore::StoreCoreVectorT<StoreCore::Field*> m_copyFields;
};

} // namespace CartoKernel
} // namespace Vel
