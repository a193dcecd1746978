#include <CartoOps/field/FieldValueGrade.h>

#include "FieldLayerCopy.h"

#include "../support/FieldNames.h"

#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <unordered_map>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr int kGradeFieldWidth = 32;
const char* const kValueGradeSubject = "field value grade";

// The field name as an identifier of the condition: double quotes round it,
// inner ones doubled, so the name cannot end early.
std::string valueGradeIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

} // namespace

FieldValueGrade* FieldValueGrade::create()
{
    return new FieldValueGrade();
}

void FieldValueGrade::destroy(FieldValueGrade*& op)
{
    delete op;
    op = nullptr;
}

void FieldValueGrade::addSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void FieldValueGrade::addResultDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void FieldValueGrade::setAttributeField(const char* name)
{
    m_attributeField = name != nullptr ? name : "";
}

void FieldValueGrade::setGradeField(const char* name)
{
    m_gradeField = name != nullptr ? name : "";
}

bool FieldValueGrade::isQuotedPattern(const std::string& pattern)
{
    if (pattern.size() < 2 || pattern.front() != '\'' || pattern.back() != '\'')
        return false;
    for (size_t i = 1; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '\'')
            continue;
        if (i + 2 >= pattern.size() || pattern[i + 1] != '\'')
            return false;
        ++i;
    }
    return true;
}

bool FieldValueGrade::process(GradeTable& grades)
{
    if (m_sources.empty() || m_attributeField.empty() || m_gradeField.empty())
        return StoreCore::LastError::fail(kValueGradeSubject, "no source layer, attribute field or grade field");
    if (m_results.size() < m_sources.size())
        return StoreCore::LastError::fail(kValueGradeSubject, "fewer result layers than source layers");
    for (const auto& grade : grades)
        if (!isQuotedPattern(grade.first))
            return StoreCore::LastError::fail(kValueGradeSubject,
                "the pattern " + grade.first + " is not one quoted text");
    return eachFieldLayerPair(m_sources, m_results, [&](StoreCore::DataStore* source, StoreCore::DataStore*& result) {
        return gradeFieldValue(source, result, grades);
    });
}

bool FieldValueGrade::gradeFieldValue(StoreCore::DataStore* source, StoreCore::DataStore*& result,
    const GradeTable& grades)
{
    if (result == nullptr || source->GetFeatureSchema() == nullptr || result->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kValueGradeSubject, "a source or result layer has no schema");
    int gradeKey = findFieldByName(result, m_gradeField.c_str());
    if (gradeKey < 0) {
        if (!addFieldUnlessPresent(result, m_gradeField.c_str(), StoreCore::DataType_String, kGradeFieldWidth))
            return false;
        gradeKey = findFieldByName(result, m_gradeField.c_str());
        if (gradeKey < 0)
            return StoreCore::LastError::fail(kValueGradeSubject, "the grade field " + m_gradeField + " was not added");
    }
    const int attributeKey = findFieldByName(source, m_attributeField.c_str());
    if (attributeKey < 0)
        return StoreCore::LastError::fail("layer " + std::string(source->GetLayerName()),
            "has no field " + m_attributeField);
    const std::string field =
        valueGradeIdentifier(source->GetFeatureSchema()->GetField(static_cast<uint64_t>(attributeKey))->Name());
    std::unordered_map<int, const std::string*> gradeOf;
    for (const auto& grade : grades) {
        const std::string condition = field + " LIKE " + grade.first;
        StoreCore::StoreCoreVectorT<int> fids =
            source->CriteriaQuery(condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);
        for (size_t i = 0; i < fids.size(); ++i)
            gradeOf.emplace(fids[i], &grade.second);
    }
    return copyFieldFeatures(source, result, [&](const StoreCore::Feature& from) {
        FieldFeaturePtr copy;
        if (from.GetGeometry() == nullptr)
            return copy;
        copy.reset(from.Clone());
        const auto graded = gradeOf.find(from.FID());
        if (graded != gradeOf.end())
            copy->ChangeAttribute(gradeKey,
                StoreTools::DataStoreStream::getVariantValue(StoreCore::DataType_String, graded->second->c_str()));
        return copy;
    });
}

} // namespace CartoKernel
} // namespace Vel
