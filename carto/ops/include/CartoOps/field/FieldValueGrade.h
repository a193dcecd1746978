#pragma once

// Mission 228: each source layer copied into its result layer with a grade
// text in the grade field. A feature's grade is that of the first pattern
// (in ascending byte order) whose condition "<attribute field>" LIKE
// <pattern> the source layer's own query selects; an unmatched feature is
// copied with its grade unset, features without geometry are not written.
// The grade field, when the result lacks it, is added as a String of width
// 32; an existing one keeps its kind and width. The field name goes into
// the condition as a quoted identifier; a pattern must be one single-quoted
// literal with any inner quote doubled ('A%', 'O''Brien%'), and anything
// else is refused before anything is written, as are fewer result layers
// than sources. Names are UTF-8, looked up in each layer's code page.
// Result i belongs to source i; the result entry a field insertion
// replaces is written back into the list. process answers false, with the
// reason in StoreCore::LastError, when any layer failed; the others are
// still treated.

#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class FieldValueGrade {
public:
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;
    // Pattern to grade text.
    using GradeTable = std::map<std::string, std::string>;

    FieldValueGrade() = default;
    FieldValueGrade(const FieldValueGrade&) = delete;
    FieldValueGrade& operator=(const FieldValueGrade&) = delete;

    static FieldValueGrade* create();
    // Null is fine; clears the pointer.
    static void destroy(FieldValueGrade*& op);

    // Null layers are ignored; a null name counts as empty.
    void addSrcDataStore(StoreCore::DataStore* store);
    void addResultDataStore(StoreCore::DataStore* store);
    StoreList& getResultDataStores() { return m_results; }
    void setAttributeField(const char* name);
    void setGradeField(const char* name);

    bool process(GradeTable& grades);

    // Whether the pattern is one single-quoted literal, inner quotes doubled.
    static bool isQuotedPattern(const std::string& pattern);

private:
    bool gradeFieldValue(StoreCore::DataStore* source, StoreCore::DataStore*& result, const GradeTable& grades);

    StoreList m_sources;
    StoreList m_results;
    std::string m_attributeField;
    std::string m_gradeField;
};

} // namespace CartoKernel
} // namespace Vel
