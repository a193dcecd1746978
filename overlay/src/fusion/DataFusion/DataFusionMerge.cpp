// dataAttributeMerge: class values written into a result field of the
// features selected by their key, from a key list, a key/value table or the
// classes of a second layer.

#include "FusionStoreSteps.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <StoreCore/AttributeMap.h>
#include <StoreCore/LastError.h>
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

// Leaves the reason of a refused merge in StoreCore::LastError under the
// layer's name (the merge keeps no messages); false.
bool refuseMerge(const DataStore* store, const std::string& reason)
{
    const char* layer = store != nullptr ? store->GetLayerName() : nullptr;
    StoreCore::LastError::set(std::string("attribute merge on layer ")
                                  + (layer != nullptr && *layer != '\0' ? layer : "(unnamed)"),
                              reason);
    return false;
}

// The reason the layer lacks one of the two fields; empty when it has both.
std::string missingField(const DataStore* store, const char* first, const char* second)
{
    const FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        return "the layer has no schema";
    // The names go straight into a std::string, so callers must have ruled out null before. With
    // both fields absent, the first is the one reported.
    for (const char* name : {first, second})
        if (fieldIndex(schema, name) < 0)
            return std::string("the field ") + name + " does not exist";
    return std::string();
}

// "key" IN ('a', 'b', ...): one condition however long the list.
std::string keyListCondition(const char* keyField, const Names& keys)
{
    // Quote marks inside the field name and the keys are doubled so they cannot end the quoted
    // text early. Field CODE with keys A1 and d'or gives "CODE" IN ('A1', 'd''or'). An empty list
    // would give IN (), which is why mergeKeyList refuses one first.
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

// The key-list merge; the reason of a refusal in reason, empty when the
// value was written.
bool mergeKeyList(DataStore* store, const char* keyField, Names& keys, const char* resultField, const char* value,
                  std::string& reason)
{
    // Comes first because missingField calls through the store and uses both names.
    if (store == nullptr || keyField == nullptr || resultField == nullptr || value == nullptr) {
        reason = "the store, the key field, the result field or the value is missing";
        return false;
    }
    if (keys.empty()) {
        reason = "the key list is empty";
        return false;
    }
    // Through this test the layer-to-layer merge also writes nothing for a class whose text is
    // empty.
    if (*value == '\0') {
        reason = "the value is an empty text";
        return false;
    }
    // The reason doubles as the result: empty text means both fields exist, and it stays empty up
    // to the successful return.
    reason = missingField(store, keyField, resultField);
    if (!reason.empty())
        return false;
    Ids ids = DataStoreFilter::attributeFilterQuery(store, keyListCondition(keyField, keys).c_str());
    if (ids.empty()) {
        reason = std::string("no feature has one of the ") + std::to_string(keys.size()) + " keys in " + keyField;
        return false;
    }
    if (!DataFusion::dataFlag(store, ids, resultField, value)) {
        reason = std::string("the value cannot be written into ") + resultField;
        return false;
    }
    return true;
}

} // namespace

bool DataFusion::dataAttributeMerge(DataStore* store, const char* keyField, Names& keys, const char* resultField,
                                    const char* value)
{
    fusionMessages().clear();
    std::string reason;
    return mergeKeyList(store, keyField, keys, resultField, value, reason) || refuseMerge(store, reason);
}

// Takes a flat list in which keys stand at even positions and their values right after them. Each
// key gets its own query and write, because the values differ, and one key written is enough for
// success.
bool DataFusion::dataAttributeMerge(DataStore* store, const char* keyField, const char* resultField,
                                    const Names& keyValues)
{
    fusionMessages().clear();
    if (store == nullptr || keyField == nullptr || resultField == nullptr)
        return refuseMerge(store, "the store, the key field or the result field is missing");
    if (keyValues.empty() || keyValues.size() % 2 != 0)
        return refuseMerge(store, "the key and value list holds " + std::to_string(keyValues.size())
                                      + " texts, not pairs of a key and its value");
    // Ordered byte-wise by key; the first value of a repeated key stays.
    std::map<std::string, std::string> table;
    // The texts A, 1, B, 2, A, 3 leave A with 1 and B with 2, as emplace does not replace an
    // existing entry. A null text counts as empty.
    for (size_t i = 0; i + 1 < keyValues.size(); i += 2)
        table.emplace(keyValues[i] != nullptr ? keyValues[i] : "", keyValues[i + 1] != nullptr ? keyValues[i + 1] : "");
    const std::string missing = missingField(store, keyField, resultField);
    if (!missing.empty())
        return refuseMerge(store, missing);
    bool written = false;
    for (const auto& [key, value] : table) {
        Ids ids = DataStoreFilter::attributeFilterQuery(store, textTerm(keyField, key).c_str());
        // A key without features is passed over and does not stop the keys after it.
        if (!ids.empty() && DataFusion::dataFlag(store, ids, resultField, value.c_str()))
            written = true;
    }
    return written
           || refuseMerge(store, std::string("no feature has one of the ") + std::to_string(table.size())
                                     + " keys in " + keyField);
}

// For each class of the source's value field, gathers the keys of the source features that carry
// it and writes the class text to the target features with one of those keys. Once the fields are
// found the result is true, even if no target feature matched.
bool DataFusion::dataAttributeMerge(DataStore* target, const char* targetKeyField, const char* targetResultField,
                                    DataStore* source, const char* sourceKeyField, const char* sourceValueField)
{
    fusionMessages().clear();
    if (target == nullptr || targetKeyField == nullptr || targetResultField == nullptr || source == nullptr
        || sourceKeyField == nullptr || sourceValueField == nullptr)
        return refuseMerge(target, "a store or a field name is missing");
    std::string missing = missingField(source, sourceKeyField, sourceValueField);
    if (!missing.empty()) {
        const char* layer = source->GetLayerName();
        return refuseMerge(target, "source layer " + std::string(layer != nullptr ? layer : "") + ": " + missing);
    }
    missing = missingField(target, targetKeyField, targetResultField);
    if (!missing.empty())
        return refuseMerge(target, missing);
    FeatureSchema* sourceSchema = source->GetFeatureSchema();
    const int sourceKey = fieldIndex(sourceSchema, sourceKeyField);

    StoreCoreVectorT<char*> classes = DataStoreFilter::classifyField(source, sourceValueField, -1);
    // Classes are written in list order, so when a target key occurs under two classes and both
    // writes succeed, the later value stays.
    for (char* text : classes) {
        const std::string value = text != nullptr ? text : "";
        Ids ids = DataStoreFilter::attributeFilterQuery(source, textTerm(sourceValueField, value).c_str());
        if (ids.empty())
            continue;
        StoreCoreVectorT<Feature*> features;
        // Only the key attribute is needed, so geometry is left unread for this one call.
        sourceSchema->SetGeometryIgnored(true);
        source->GetFeature(ids, features);
        sourceSchema->SetGeometryIgnored(false);
        std::vector<std::string> keyTexts;
        for (Feature* feature : features) {
            // The feature is freed at the end of each turn, so its key is kept as a copied text.
            FeaturePtr owned(feature);
            if (feature != nullptr && feature->Attributemap().find(sourceKey))
                keyTexts.push_back(variantToString(feature->Attributemap().at(sourceKey)));
        }
        // Filled in a second pass because it only points into keyTexts: a push_back that grew
        // keyTexts could move the strings and leave earlier pointers dangling.
        Names keys;
        for (const std::string& key : keyTexts)
            keys.push_back(key.c_str());
        // A class whose keys match no target feature is passed over.
        std::string skipped;
        if (!keys.empty())
            mergeKeyList(target, targetKeyField, keys, targetResultField, value.c_str(), skipped);
    }
    // The class texts must be freed by hand. Nothing in the loop above returns early, and a new
    // return there would have to free them too.
    for (char* text : classes)
        DataStoreFilter::freeString(text);
    return true;
}

} // namespace OverlayOps
} // namespace Vel
