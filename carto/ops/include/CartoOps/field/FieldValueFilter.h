#pragma once

// Mission 219: each source layer copied into its result layer with the
// values of the change fields rewritten: letter case changed, the first or
// last of the tokens between separator characters picked, the largest or
// smallest of the numbers a value holds, decimals rounded and cut, texts cut
// to a length. A value is numeric when, without its separator strings, it
// holds only digits and points; other values keep their value unless a case
// change is asked for. Filter type 0x10 writes records holding only the
// change fields, 0x08 records without them (both without geometry), 0x04
// copies without touching values. Numbers are written in their shortest
// plain decimal form and rounded half up on their decimal digits; case
// changes map ASCII letters only. Result i belongs to source i; layers are
// the caller's. With no change field (named, or found in a source) the
// layer is copied whole and the run answers false. process answers false,
// with the reason in StoreCore::LastError, when any layer failed; the other
// layers are still treated.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

struct FieldValueRules;

class FieldValueFilter {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;

    FieldValueFilter() = default;
    FieldValueFilter(const FieldValueFilter&) = delete;
    FieldValueFilter& operator=(const FieldValueFilter&) = delete;

    static FieldValueFilter* create();
    // Null is fine; clears the pointer.
    static void destroy(FieldValueFilter*& op);

    // Null layers and null or empty names are ignored.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    StoreList& getResultDataStores() { return m_results; }
    void addChangeField(const char* name);
    // Null counts as empty.
    void setSplitChar(const char* separators);
    void setFilterType(std::uint64_t type) { m_filterType = type; }
    void setFloatNum(std::uint64_t count) { m_floatNum = count; }
    void setStringNum(std::uint64_t length) { m_stringNum = length; }
    void setChangeCase(std::uint64_t change) { m_changeCase = change; }
    void setRounding(bool rounding) { m_rounding = rounding; }

    bool process();

private:
    bool filterValue(StoreCore::DataStore* source, StoreCore::DataStore*& result);
    FieldValueRules rules() const;

    StoreList m_sources;
    StoreList m_results;
    std::vector<std::string> m_changeFields;
    std::string m_separator;
    std::uint64_t m_filterType = 0x01;
    std::uint64_t m_floatNum = 0;
    std::uint64_t m_stringNum = 0;
    std::uint64_t m_changeCase = 0;
    bool m_rounding = false;
};

} // namespace CartoKernel
} // namespace Vel
