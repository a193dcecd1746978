#pragma once

// Mission 172: each source layer copied into its destination layer with the
// text of one field edited: decimals cut to a precision or dropped, the
// string to add inserted at a position, characters deleted there, or
// replaced there by the string. The destination field becomes a String
// field of the field size. Positions and lengths count characters of the
// destination's code page (UTF-8, or the one- and two-byte characters of
// the local code page), so no edit splits a character. Values an edit does
// not apply to (no point for the decimal edits) are written unchanged;
// features without geometry are not written. Destination i belongs to
// source i; the entry a field update replaces is written back into the
// list. process answers false, with the reason in StoreCore::LastError,
// when a pair failed; the others are still treated.

#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

// The edits, applied in this order when several are set.
enum ChangeFieldType : int {
    ChangeFieldType_CutDecimals = 0x01,
    ChangeFieldType_DropDecimals = 0x02,
    ChangeFieldType_Insert = 0x04,
    ChangeFieldType_Delete = 0x08,
    ChangeFieldType_Replace = 0x10,
};

class FieldFeatureChange {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    static FieldFeatureChange* create();
    // Null is fine; clears the pointer.
    static void destroy(FieldFeatureChange*& op);

    // Null layers are ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addDstDataStore(StoreCore::DataStore* store);
    StoreList& getSrcDataStores() { return m_sources; }
    StoreList& getDstDataStores() { return m_destinations; }

    // Null or empty ignored.
    void setChangeField(const char* name);
    // 0 ignored.
    void setChangeType(int type);
    // Values of 0 or less ignored.
    void setPrecision(int precision);
    // Null or empty ignored.
    void setInsertString(const char* text);
    // Values of 0 or less ignored.
    void setFieldSize(int size);
    // Negative values ignored.
    void setStringIndex(int index);
    // Values of 0 or less ignored.
    void setStringModifyLength(int length);

    bool process();

private:
    // Edits the text (in the code page of the encoding) in place; false when
    // the feature is not written.
    bool editText(std::string& text, StoreCore::Encoding encoding, const std::string& insert) const;
    bool changePair(StoreCore::DataStore* source, StoreCore::DataStore*& destination);

    StoreList m_sources;
    StoreList m_destinations;
    std::string m_field;
    int m_type = ChangeFieldType_CutDecimals;
    int m_precision = 2;
    std::string m_insert;
    int m_fieldSize = 16;
    int m_index = 0;
    int m_length = 2;
};

} // namespace CartoKernel
} // namespace Vel
