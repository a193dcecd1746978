#include <CartoOps/field/FieldValueCopy.h>

#include "FieldLayerCopy.h"

#include "../support/FieldNames.h"

#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreSetup.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr uint64_t kValueCopyBlock = 2048;
const char* const kValueCopySubject = "field value copy";

struct ValueCopyFieldDeleter {
    void operator()(StoreCore::Field* field) const { StoreCore::Field::DestroyField(field); }
};

// One pair: the source field read and the result field written.
struct ValueCopyPair {
    int sourceKey;
    int resultKey;
    StoreCore::DataType type;
};

} // namespace

FieldValueCopy::~FieldValueCopy()
{
    for (size_t i = 0; i < m_copyFields.size(); ++i)
        StoreCore::Field::DestroyField(m_copyFields[i]);
}

FieldValueCopy* FieldValueCopy::create()
{
    return new FieldValueCopy();
}

void FieldValueCopy::destroy(FieldValueCopy*& op)
{
    delete op;
    op = nullptr;
}

void FieldValueCopy::addSrcDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_sources.push_back(store);
}

void FieldValueCopy::addResultDataStore(StoreCore::DataStore* store)
{
    if (store != nullptr)
        m_results.push_back(store);
}

void FieldValueCopy::addCopyedFieldName(const char* name)
{
    if (name != nullptr && *name != '\0')
        m_copiedNames.push_back(name);
}

void FieldValueCopy::addCopyField(StoreCore::Field* field)
{
    if (field != nullptr)
        m_copyFields.push_back(field);
}

bool FieldValueCopy::process()
{
    if (m_sources.empty() || m_results.empty() || m_sources.size() != m_results.size())
        return StoreCore::LastError::fail(kValueCopySubject, "the source and result layers do not pair up");
    if (m_copiedNames.empty() || m_copyFields.empty()) {
        for (size_t i = 0; i < m_sources.size(); ++i)
            StoreTools::DataStoreSetup::convertDataStore(m_sources[i], m_results[i], kValueCopyBlock);
        return StoreCore::LastError::fail(kValueCopySubject, "nothing to copy; the layers were copied whole");
    }
    if (m_copiedNames.size() > m_copyFields.size())
        return StoreCore::LastError::fail(kValueCopySubject, "more copied names than copy fields");
    return eachFieldLayerPair(m_sources, m_results,
        [&](StoreCore::DataStore* source, StoreCore::DataStore*& result) { return copyField(source, result); });
}

bool FieldValueCopy::copyField(StoreCore::DataStore* source, StoreCore::DataStore*& result)
{
    if (result == nullptr || source->GetFeatureSchema() == nullptr || result->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail(kValueCopySubject, "a source or result layer has no schema");
    // The copy fields under their names in the result's code page.
    std::vector<std::unique_ptr<StoreCore::Field, ValueCopyFieldDeleter>> local;
    StoreCore::StoreCoreVectorT<StoreCore::Field*> inserted;
    for (size_t j = 0; j < m_copyFields.size(); ++j) {
        local.emplace_back(m_copyFields[j]->Clone());
        const std::string name = fieldNameInSchema(result->GetFeatureSchema(), m_copyFields[j]->Name());
        if (name.empty())
            return StoreCore::LastError::fail(kValueCopySubject,
                std::string("the copy field ") + m_copyFields[j]->Name() + " has no name in the result's code page");
        local.back()->SetName(name.c_str());
        inserted.push_back(local.back().get());
    }
    if (!StoreTools::DataStoreSchemaModify::dataInsertField(result, inserted))
        return false;
    const StoreCore::FeatureSchema* resultSchema = result->GetFeatureSchema();
    std::vector<ValueCopyPair> pairs;
    for (size_t j = 0; j < m_copiedNames.size(); ++j) {
        const int sourceKey = findFieldByName(source, m_copiedNames[j].c_str());
        const int resultKey = resultSchema->GetFieldIndex(local[j]->Name());
        if (sourceKey >= 0 && resultKey >= 0)
            pairs.push_back({sourceKey, resultKey, local[j]->Datatype()});
    }
    return copyFieldFeatures(source, result, [&](const StoreCore::Feature& from) {
        FieldFeaturePtr copy;
        if (from.GetGeometry() == nullptr)
            return copy;
        copy.reset(from.Clone());
        const StoreCore::AttributeMap& values = from.Attributemap();
        for (const ValueCopyPair& pair : pairs) {
            if (!values.find(pair.sourceKey))
                continue;
            char* text = StoreTools::DataStoreStream::getVariantString(values.at(pair.sourceKey));
            if (text == nullptr)
                continue;
            copy->ChangeAttribute(pair.resultKey, StoreTools::DataStoreStream::getVariantValue(pair.type, text));
            StoreTools::DataStoreStream::freeString(text);
        }
        return copy;
    });
}

} // namespace CartoKernel
} // namespace Vel
