// The statistics of DataStoreEdit: a field of one store filled from the
// features of another, related by position or by a key field.

#include <OverlayOps/TextHelpers.h>
#include <OverlayOps/edit/DataStoreEdit.h>
#include <OverlayOps/fusion/FusionValues.h>

#include "EditSupport.h"

#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>
#include "../../SqlQuoting.h"

namespace Vel {
namespace OverlayOps {

using namespace DataStoreEditSupport;
using StoreCore::DataStore;
using StoreCore::DataType;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::Variant;
using StoreTools::DataStoreFilter;
using StoreTools::DataStoreStream;
using Names = StoreCore::StoreCoreVectorT<const char*>;

namespace {

constexpr size_t kTargetBatch = 512;

using SqlQuoting::doubled;

// The source key field's name as the caller gave it, as a quoted
// identifier of the condition language.
std::string quotedName(const char* name)
{
    return SqlQuoting::identifier(name != nullptr ? name : "");
}

// The key text of a target feature, UTF-8: its key field's value, or its id
// when the target has no key field.
std::string keyText(const Feature& feature, int keyIndex, const FeatureSchema* schema)
{
    if (keyIndex < 0)
        return intToString(feature.FID());
    const StoreCore::AttributeMap& attributes = feature.Attributemap();
    const std::string value = attributes.find(keyIndex) ? variantToString(attributes.at(keyIndex)) : std::string();
    return stringToUTF8(value.c_str(), schema->GetStringEncoding());
}

// The ids of the source features whose key field holds the key text. The
// text is a string literal of the condition; the provider binds it as a
// parameter and runs the condition read-only. The condition is built in
// UTF-8 and asked in the source's encoding; a key that its code page cannot
// hold matches nothing.
Ids matchingSources(DataStore* source, const std::string& quotedKeyField, const std::string& key)
{
    const std::string condition = quotedKeyField + " = '" + doubled(key, '\'') + "'";
    const FeatureSchema* schema = source->GetFeatureSchema();
    std::string local = condition;
    if (schema != nullptr && !conditionInEncoding(condition, schema->GetStringEncoding(), local))
        return Ids();
    return DataStoreFilter::attributeFilterQuery(source, local.c_str());
}

// The checks the key statistics share: the value indexes come from the
// caller; the target schema and field, or false with the reason left.
struct KeyJoin {
    const FeatureSchema* sourceSchema = nullptr;
    const FeatureSchema* targetSchema = nullptr;
    int targetKeyIndex = -1;
    int targetIndex = -1;
    DataType targetType = StoreCore::DataType_String;
    std::string quotedKeyField;
};

bool prepareKeyJoin(DataStore* source, const char* sourceKeyFieldName, DataStore* target,
                    const char* targetKeyFieldName, const char* targetFieldName, const char* step, KeyJoin& join)
{
    if (source == nullptr || target == nullptr)
        return refuse(target != nullptr ? target : source, step, "no source or target store given");
    if (targetFieldName == nullptr)
        return refuse(target, step, "no target field name given");
    join.sourceSchema = source->GetFeatureSchema();
    if (join.sourceSchema == nullptr)
        return refuse(source, step, "the source store has no schema");
    if (fieldIndex(join.sourceSchema, sourceKeyFieldName) < 0)
        return refuse(source, step,
                      "the key field " + quotedName(sourceKeyFieldName) + " is not in the source layer");
    join.targetSchema = target->GetFeatureSchema();
    if (join.targetSchema == nullptr)
        return refuse(target, step, "the target store has no schema");
    join.targetIndex = fieldIndex(join.targetSchema, targetFieldName);
    if (join.targetIndex < 0)
        return refuse(target, step, "the field " + quotedName(targetFieldName) + " is not in the target layer");
    join.targetType = fieldType(join.targetSchema, join.targetIndex);
    join.targetKeyIndex = targetKeyFieldName != nullptr ? fieldIndex(join.targetSchema, targetKeyFieldName) : -1;
    join.quotedKeyField = quotedName(sourceKeyFieldName);
    return true;
}

// How the source's key field compares with a key text in a condition, when
// a plain comparison of texts gives the same answer: a text field matches
// the same bytes; an integer field matches a text in canonical integer form
// (no sign but "-", no leading zeros, no blanks), which is exactly its own
// text. Any other field is asked one condition per key.
enum class KeyMode { None, Text, Integer };

KeyMode keyMode(const FeatureSchema* schema, int keyIndex)
{
    switch (fieldType(schema, keyIndex)) {
    case StoreCore::DataType_String:
        return KeyMode::Text;
    case StoreCore::DataType_Int16:
    case StoreCore::DataType_Int32:
    case StoreCore::DataType_Int64:
    case StoreCore::DataType_UInt16:
    case StoreCore::DataType_UInt32:
        return KeyMode::Integer;
    default:
        return KeyMode::None;
    }
}

bool isCanonicalInteger(const std::string& text)
{
    const size_t digits = text.size() - (text.size() > 0 && text[0] == '-' ? 1 : 0);
    if (digits == 0 || digits > 18)
        return false;
    const size_t first = text.size() - digits;
    if (text[first] == '0')
        return text == "0";
    return std::all_of(text.begin() + static_cast<long>(first), text.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// What the source features of one key give: whether any matched, and
// their values in ascending id order (or, for a sum, the running sum).
struct KeyGroup {
    bool matched = false;
    Values values;
    double sum = 0.0;
};
using KeyGroups = std::unordered_map<std::string, KeyGroup>;

// The key texts of the targets that a plain comparison answers (never the
// empty text: a missing source value must not match it).
void gatherTargetKeys(DataStore* target, const Ids& all, const KeyJoin& join, KeyMode mode, KeyGroups& groups)
{
    ReadOnlyFieldsScope keyOnly(target->GetFeatureSchema(), {join.targetKeyIndex});
    StoreTools::DataStoreRead reader;
    reader.setDataStore(target);
    reader.setFilterSelectionView(all);
    reader.resetReading(false);
    Ids fids;
    Features block;
    while (reader.getNextBlock(fids, block)) {
        for (const Feature* feature : block) {
            if (feature == nullptr)
                continue;
            std::string key = keyText(*feature, join.targetKeyIndex, join.targetSchema);
            if (key.empty() || (mode == KeyMode::Integer && !isCanonicalInteger(key)))
                continue;
            groups.emplace(std::move(key), KeyGroup());
        }
    }
}

// One read of the source by ascending id, its ids asked a block at a time
// (the memory does not grow with the source): each feature whose key text
// is a gathered key adds its value to that key's group. False, with the
// store's reason in LastError, when its ids could not all be read.
bool readSourceGroups(DataStore* source, int keyIndex, int valueIndex, bool summing, KeyGroups& groups)
{
    const FeatureSchema* schema = source->GetFeatureSchema();
    ReadOnlyFieldsScope keyAndValue(source->GetFeatureSchema(), {keyIndex, valueIndex});
    StoreTools::DataStoreRead reader;
    reader.setDataStore(source);
    reader.resetReadingPaged();
    Ids fids;
    Features block;
    while (reader.getNextBlock(fids, block)) {
        for (const Feature* feature : block) {
            if (feature == nullptr)
                continue;
            const StoreCore::AttributeMap& attributes = feature->Attributemap();
            if (!attributes.find(keyIndex))
                continue;
            const std::string key =
                stringToUTF8(variantToString(attributes.at(keyIndex)).c_str(), schema->GetStringEncoding());
            const auto group = groups.find(key);
            if (group == groups.end())
                continue;
            group->second.matched = true;
            if (!attributes.find(valueIndex))
                continue;
            if (summing)
                group->second.sum += numberFromValue(attributes.at(valueIndex));
            else
                group->second.values.push_back(attributes.at(valueIndex));
        }
    }
    return !reader.pageFailed();
}

} // namespace

bool DataStoreEdit::spatialStatistics(DataStore* target, const char* targetFieldName, DataStore* source,
                                      const char* sourceFieldName, StoreCore::SpatialOperations op)
{
    static const char* const kStep = "statistics by position";
    if (target == nullptr || source == nullptr)
        return refuse(target != nullptr ? target : source, kStep, "no target or source store given");
    if (targetFieldName == nullptr)
        return refuse(target, kStep, "no target field name given");
    const FeatureSchema* targetSchema = target->GetFeatureSchema();
    if (targetSchema == nullptr)
        return refuse(target, kStep, "the target store has no schema");
    const int targetIndex = fieldIndex(targetSchema, targetFieldName);
    if (targetIndex < 0)
        return refuse(target, kStep, "the field " + quotedName(targetFieldName) + " is not in the target layer");
    const FeatureSchema* sourceSchema = source->GetFeatureSchema();
    if (sourceSchema == nullptr)
        return refuse(source, kStep, "the source store has no schema");
    const DataType type = fieldType(targetSchema, targetIndex);
    const int sourceIndex = fieldIndex(sourceSchema, sourceFieldName);

    source->ResetReading();
    source->SetAttributeFilter(nullptr);
    source->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    while (FeaturePtr feature{source->GetNextFeature()}) {
        if (feature->GetGeometry() == nullptr)
            continue;
        Ids related = DataStoreFilter::spatialFilterQuery(target, feature->GetGeometry(), op, false);
        if (related.empty())
            continue;
        Variant value;
        if (sourceIndex >= 0) {
            const StoreCore::AttributeMap& attributes = feature->Attributemap();
            const std::string text = attributes.find(sourceIndex) ? variantToString(attributes.at(sourceIndex))
                                                                  : std::string();
            value = DataStoreStream::getVariantValue(type, text.c_str());
        } else {
            value = DataStoreStream::getVariantValue(type, static_cast<int>(feature->FID()));
        }
        Features targets;
        target->GetFeature(related, targets);
        for (Feature* written : targets) {
            if (written == nullptr)
                continue;
            written->ChangeAttribute(targetIndex, value);
            target->UpdateFeature(written);
        }
        destroyAll(targets);
    }
    target->ResetReading();
    source->ResetReading();
    return true;
}

bool DataStoreEdit::dataStatistics(DataStore* source, const char* sourceKeyFieldName, const char* valueFieldName,
                                   DataStore* target, const char* targetKeyFieldName, const char* targetFieldName,
                                   FusionOperation operation)
{
    static const char* const kStep = "statistics by key";
    if (valueFieldName == nullptr || operation == nullptr)
        return refuse(target != nullptr ? target : source, kStep, "no value field or statistic given");
    KeyJoin join;
    if (!prepareKeyJoin(source, sourceKeyFieldName, target, targetKeyFieldName, targetFieldName, kStep, join))
        return false;
    const int valueIndex = fieldIndex(join.sourceSchema, valueFieldName);
    if (valueIndex < 0)
        return refuse(source, kStep, "the value field " + quotedName(valueFieldName) + " is not in the source layer");
    const Ids all = target->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    if (all.empty())
        return refuse(target, kStep, "the target layer has no features");

    // Keys that one read of the source answers; the others are asked of the
    // source one condition each.
    const KeyMode mode = keyMode(join.sourceSchema, fieldIndex(join.sourceSchema, sourceKeyFieldName));
    const bool summing = operation == &sumStatisticsCallback;
    KeyGroups groups;
    if (mode != KeyMode::None) {
        gatherTargetKeys(target, all, join, mode, groups);
        if (!groups.empty() &&
            !readSourceGroups(source, fieldIndex(join.sourceSchema, sourceKeyFieldName), valueIndex, summing,
                              groups)) {
            // Sums of part of the source would be written as if whole.
            const std::string reason = StoreCore::LastError::text();
            return refuse(source, kStep,
                          "the source's feature ids could not be read" + (reason.empty() ? "" : " (" + reason + ")"));
        }
    }

    Values values;
    Features matched;
    selectionWalk(target, all, WriteBack::Whole, [&](Feature& feature) {
        const std::string key = keyText(feature, join.targetKeyIndex, join.targetSchema);
        Variant result(join.targetType);
        const auto group = groups.find(key);
        if (group != groups.end()) {
            if (!group->second.matched)
                return false;
            if (summing) {
                result = DataStoreStream::getVariantValue(join.targetType, numberToText(group->second.sum).c_str());
            } else {
                operation(group->second.values, result);
            }
        } else {
            Ids found = matchingSources(source, join.quotedKeyField, key);
            if (found.empty())
                return false;
            values.clear();
            source->GetFeature(found, matched);
            for (Feature* match : matched) {
                if (match != nullptr && match->Attributemap().find(valueIndex))
                    values.push_back(match->Attributemap().at(valueIndex));
            }
            destroyAll(matched);
            operation(values, result);
        }
        feature.ChangeAttribute(join.targetIndex, result);
        return true;
    });
    return true;
}

bool DataStoreEdit::dataStatistics(DataStore* source, const char* sourceKeyFieldName, Names& valueFieldNames,
                                   DataStore* target, const char* targetKeyFieldName, const char* targetFieldName,
                                   MultiFieldStatisticsOperation operation)
{
    static const char* const kStep = "statistics by key over several fields";
    if (valueFieldNames.empty() || operation == nullptr)
        return refuse(target != nullptr ? target : source, kStep, "no value fields or statistic given");
    KeyJoin join;
    if (!prepareKeyJoin(source, sourceKeyFieldName, target, targetKeyFieldName, targetFieldName, kStep, join))
        return false;
    std::vector<int> valueIndexes;
    for (const char* name : valueFieldNames)
        valueIndexes.push_back(fieldIndex(join.sourceSchema, name));
    const Ids all = target->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    if (all.empty())
        return refuse(target, kStep, "the target layer has no features");

    target->SetUpdateSpatialIndex(false);
    Values values;
    Features matched;
    for (size_t first = 0; first < all.size(); first += kTargetBatch) {
        Ids batch;
        for (size_t i = first; i < std::min(all.size(), first + kTargetBatch); ++i)
            batch.push_back(all[i]);
        Features targets;
        target->GetFeature(batch, targets);
        for (Feature* feature : targets) {
            if (feature == nullptr)
                continue;
            Ids found = matchingSources(source, join.quotedKeyField,
                                        keyText(*feature, join.targetKeyIndex, join.targetSchema));
            if (found.empty())
                continue;
            values.clear();
            source->GetFeature(found, matched);
            for (Feature* match : matched) {
                if (match == nullptr)
                    continue;
                const StoreCore::AttributeMap& attributes = match->Attributemap();
                // A value field the source lacks contributes an empty value.
                for (int index : valueIndexes)
                    values.push_back(index >= 0 && attributes.find(index) ? attributes.at(index) : Variant());
            }
            destroyAll(matched);
            Variant result(join.targetType);
            operation(values, valueIndexes.size(), result);
            feature->ChangeAttribute(join.targetIndex, result);
            target->UpdateFeature(feature);
        }
        destroyAll(targets);
    }
    target->SetUpdateSpatialIndex(true);
    target->ResetReading();
    return true;
}

bool DataStoreEdit::dataSumStatistics(DataStore* source, const char* sourceKeyFieldName,
                                      const char* valueFieldName, DataStore* target,
                                      const char* targetKeyFieldName, const char* targetFieldName)
{
    return dataStatistics(source, sourceKeyFieldName, valueFieldName, target, targetKeyFieldName, targetFieldName,
                          &sumStatisticsCallback);
}

} // namespace OverlayOps
} // namespace Vel
