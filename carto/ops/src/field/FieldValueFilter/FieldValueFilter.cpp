#include <CartoOps/field/FieldValueFilter.h>

#include "ValueRules.h"

#include "../FieldLayerCopy.h"

#include "../../support/FieldNames.h"

#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <set>
#include <utility>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr std::uint64_t kValueFilterCopyBlock = 2048;
const char* const kValueFilterSubject = "field value filter";

struct ValueFilterField {
    int key;
    StoreCore::DataType type;
};

std::string valueFilterLayer(const StoreCore::DataStore* store)
{
    return "layer " + std::string(store->GetLayerName() != nullptr ? store->GetLayerName() : "");
}

std::string valueFilterText(const StoreCore::Feature& feature, int key)
{
    const StoreCore::AttributeMap& values = feature.Attributemap();
    if (!values.find(key))
        return std::string();
    char* text = StoreTools::DataStoreStream::getVariantString(values.at(key));
    std::string out = text != nullptr ? text : "";
    StoreTools::DataStoreStream::freeString(text);
    return out;
}

// The feature the filter type writes for a source feature: only the change
// fields, every field but them (neither without geometry), or a copy.
FieldFeaturePtr valueFilterWritten(const StoreCore::Feature& source, const StoreCore::FeatureSchema& sourceSchema,
    const std::vector<ValueFilterField>& fields, std::uint64_t filterType)
{
    FieldFeaturePtr written;
    if ((filterType & (kFilterOnlyChangeFields | kFilterWithoutChangeFields)) == 0) {
        written.reset(source.Clone());
        return written;
    }
    written.reset(StoreCore::Feature::CreateFeature(-1, ""));
    const StoreCore::AttributeMap& values = source.Attributemap();
    if ((filterType & kFilterOnlyChangeFields) != 0) {
        for (const ValueFilterField& field : fields)
            if (values.find(field.key))
                written->AddAttribute(field.key, values.at(field.key));
        return written;
    }
    std::set<int> changed;
    for (const ValueFilterField& field : fields)
        changed.insert(field.key);
    for (uint64_t key = 0; key <= sourceSchema.GetMaxKey(); ++key) {
        const StoreCore::Field* field = sourceSchema.GetField(key);
        const int k = static_cast<int>(key);
        if (field == nullptr || changed.count(k) != 0 || !values.find(k)
            || StoreCore::Field::StringEqual(field->Name(), sourceSchema.GetFIDColumn())
            || StoreCore::Field::StringEqual(field->Name(), sourceSchema.GetGeometryColumn()))
            continue;
        written->AddAttribute(k, values.at(k));
    }
    return written;
}

} // namespace

FieldValueFilter* FieldValueFilter::create()
{
    return new FieldValueFilter();
}

void FieldValueFilter::destroy(FieldValueFilter*& op)
{
    delete op;
    op = nullptr;
}

void FieldValueFilter::addSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void FieldValueFilter::addResultDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void FieldValueFilter::addChangeField(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_changeFields.push_back(name);
}

void FieldValueFilter::setSplitChar(const char* separators)
{
    m_separator = separators != nullptr ? separators : "";
}

FieldValueRules FieldValueFilter::rules() const
{
    FieldValueRules rules;
    rules.separator = m_separator;
    rules.filterType = m_filterType;
    rules.floatNum = m_floatNum;
    rules.stringNum = m_stringNum;
    rules.changeCase = m_changeCase;
    rules.rounding = m_rounding;
    return rules;
}

bool FieldValueFilter::process()
{
    if (m_sources.empty() || m_results.empty() || m_sources.size() != m_results.size())
        return StoreCore::LastError::fail(kValueFilterSubject, "the source and result layers do not pair up");
    if (m_changeFields.empty()) {
        for (size_t i = 0; i < m_sources.size(); ++i)
            StoreTools::DataStoreSetup::convertDataStore(m_sources[i], m_results[i], kValueFilterCopyBlock);
        return StoreCore::LastError::fail(kValueFilterSubject, "no change field named; the layers were copied");
    }
    return eachFieldLayerPair(m_sources, m_results,
        [&](StoreCore::DataStore* source, StoreCore::DataStore*& result) { return filterValue(source, result); });
}

bool FieldValueFilter::filterValue(StoreCore::DataStore* source, StoreCore::DataStore*& result)
{
    if (result == nullptr || source->GetFeatureSchema() == nullptr || result->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kValueFilterSubject, "a source or result layer has no schema");
    const StoreCore::FeatureSchema& sourceSchema = *source->GetFeatureSchema();
    std::vector<ValueFilterField> fields;
    for (const std::string& name : m_changeFields) {
        const int key = findFieldByName(source, name.c_str());
        if (key >= 0)
            fields.push_back({key, sourceSchema.GetField(static_cast<uint64_t>(key))->Datatype()});
    }
    if (fields.empty()) {
        StoreTools::DataStoreSetup::convertDataStore(source, result, kValueFilterCopyBlock);
        return StoreCore::LastError::fail(valueFilterLayer(source), "holds no change field; it was copied whole");
    }
    const FieldValueRules valueRules = rules();
    return copyFieldFeatures(source, result, [&](const StoreCore::Feature& from) {
        FieldFeaturePtr written = valueFilterWritten(from, sourceSchema, fields, m_filterType);
        if ((m_filterType & kFilterNoValueChange) != 0)
            return written;
        for (const ValueFilterField& field : fields) {
            std::string text;
            if (valueRules.apply(valueFilterText(from, field.key), text))
                written->ChangeAttribute(field.key, StoreTools::DataStoreStream::getVariantValue(field.type, text.c_str()));
        }
        return written;
    });
}

} // namespace CartoKernel
} // namespace Vel
