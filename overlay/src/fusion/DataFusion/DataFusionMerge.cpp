// dataAttributeMerge: class values written into a result field of the
// features selected by their key, from a key list, a key/value table or the
// classes of a second layer.

#include "FusionStoreSteps.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <StoreCore/AttributeMap.h>
#include <StoreTools/DataStoreFilter.h>

#include <map>
#include <string>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;
using StoreTools::DataStoreFilter;
using namespace FusionSteps;

using Names = StoreCoreVectorT<const char*>;
using Ids = StoreCoreVectorT<int>;

namespace {

bool hasFields(const FeatureSchema* schema, const char* first, const char* second)
{
    return schema != nullptr && fieldIndex(schema, first) >= 0 && fieldIndex(schema, second) >= 0;
}

// "key" IN ('a', 'b', ...): one condition however long the list.
std::string keyListCondition(const char* keyField, const Names& keys)
{
    std::string condition = "\"" + doubled(keyField, '"') + "\" IN (";
    bool first = true;
    for (const char* key : keys) {
        condition += first ? "'" : ", '";
        condition += doubled(key != nullptr ? key : "", '\'');
        condition += "'";
        first = false;
    }
    return condition + ")";
}

} // namespace

bool DataFusion::dataAttributeMerge(DataStore* store, const char* keyField, Names& keys, const char* resultField,
                                    const char* value)
{
    fusionMessages().clear();
    if (store == nullptr || keyField == nullptr || resultField == nullptr || value == nullptr || keys.empty()
        || *value == '\0')
        return false;
    if (!hasFields(store->GetFeatureSchema(), keyField, resultField))
        return false;
    Ids ids = DataStoreFilter::attributeFilterQuery(store, keyListCondition(keyField, keys).c_str());
    if (ids.empty())
        return false;
    return DataFusion::dataFlag(store, ids, resultField, value);
}

bool DataFusion::dataAttributeMerge(DataStore* store, const char* keyField, const char* resultField,
                                    const Names& keyValues)
{
    fusionMessages().clear();
    if (store == nullptr || keyField == nullptr || resultField == nullptr || keyValues.empty()
        || keyValues.size() % 2 != 0)
        return false;
    // Ordered byte-wise by key; the first value of a repeated key stays.
    std::map<std::string, std::string> table;
    for (size_t i = 0; i + 1 < keyValues.size(); i += 2)
        table.emplace(keyValues[i] != nullptr ? keyValues[i] : "", keyValues[i + 1] != nullptr ? keyValues[i + 1] : "");
    if (!hasFields(store->GetFeatureSchema(), keyField, resultField))
        return false;
    bool written = false;
    for (const auto& [key, value] : table) {
        Ids ids = DataStoreFilter::attributeFilterQuery(store, textTerm(keyField, key).c_str());
        if (!ids.empty() && DataFusion::dataFlag(store, ids, resultField, value.c_str()))
            written = true;
    }
    return written;
}

bool DataFusion::dataAttributeMerge(DataStore* target, const char* targetKeyField, const char* targetResultField,
                                    DataStore* source, const char* sourceKeyField, const char* sourceValueField)
{
    fusionMessages().clear();
    if (target == nullptr || targetKeyField == nullptr || targetResultField == nullptr || source == nullptr
        || sourceKeyField == nullptr || sourceValueField == nullptr)
        return false;
    FeatureSchema* sourceSchema = source->GetFeatureSchema();
    if (!hasFields(sourceSchema, sourceKeyField, sourceValueField))
        return false;
    if (!hasFields(target->GetFeatureSchema(), targetKeyField, targetResultField))
        return false;
    const int sourceKey = fieldIndex(sourceSchema, sourceKeyField);

    StoreCoreVectorT<char*> classes = DataStoreFilter::classifyField(source, sourceValueField, -1);
    for (char* text : classes) {
        const std::string value = text != nullptr ? text : "";
        Ids ids = DataStoreFilter::attributeFilterQuery(source, textTerm(sourceValueField, value).c_str());
        if (ids.empty())
            continue;
        StoreCoreVectorT<Feature*> features;
        sourceSchema->SetGeometryIgnored(true);
        source->GetFeature(ids, features);
        sourceSchema->SetGeometryIgnored(false);
        std::vector<std::string> keyTexts;
        for (Feature* feature : features) {
            FeaturePtr owned(feature);
            if (feature != nullptr && feature->Attributemap().find(sourceKey))
                keyTexts.push_back(variantToString(feature->Attributemap().at(sourceKey)));
        }
        Names keys;
        for (const std::string& key : keyTexts)
            keys.push_back(key.c_str());
        if (!keys.empty())
            dataAttributeMerge(target, targetKeyField, keys, targetResultField, value.c_str());
    }
    for (char* text : classes)
        DataStoreFilter::freeString(text);
    return true;
}

} // namespace OverlayOps
} // namespace Vel
