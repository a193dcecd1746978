// dataUpdate and the dataFlag family: attribute values copied or flags set
// in one layer according to the features of another, matched by key, by
// feature id, by spatial relation or by equal geometry.

#include "FusionStoreSteps.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/AttributeMap.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreStream.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;
using StoreCore::Variant;
using StoreTools::DataStoreRead;
using namespace FusionSteps;

using Names = StoreCoreVectorT<const char*>;
using Ids = StoreCoreVectorT<int>;
using Features = StoreCoreVectorT<Feature*>;

Variant FusionSteps::flagVariant(const FeatureSchema* schema, int index, const char* utf8Value)
{
    // The text is brought into the layer's encoding before it is converted to the field's type, so
    // a string flag is stored in the code page of the layer. A null value counts as empty text.
    const std::string local = stringFromUTF8(utf8Value != nullptr ? utf8Value : "", schema->GetStringEncoding());
    return StoreTools::DataStoreStream::getVariantValue(fieldType(schema, index), local.c_str());
}

namespace {

// A field pair whose both names were found: the target key and the source
// key of the field.
struct FieldPair {
    // Both members are field indices of at least 0, each valid only in its own schema; fieldPairs
    // drops a pair before it could hold a negative one.
    int target;
    int source;
};

// The pairs of names found on both sides, in list order; a pair with a
// null name is dropped silently, one naming a missing field with a message.
std::vector<FieldPair> fieldPairs(const FeatureSchema* targetSchema, const FeatureSchema* sourceSchema,
                                  const Names& targetNames, const Names& sourceNames)
{
    std::vector<FieldPair> pairs;
    // Stopping at the shorter list only guards the indexing; dataUpdate and the key form of
    // dataFlag refuse lists of unequal length beforehand.
    for (size_t i = 0; i < targetNames.size() && i < sourceNames.size(); ++i) {
        const char* targetName = targetNames[i];
        const char* sourceName = sourceNames[i];
        if (targetName == nullptr || sourceName == nullptr)
            continue;
        const int target = fieldIndex(targetSchema, targetName);
        if (target < 0) {
            // A missing field is reported but does not end the run: the callers go on with the
            // pairs that remain and give up only when none is left.
            say(std::string("Field:") + targetName + " doesn't exist!");
            continue;
        }
        const int source = fieldIndex(sourceSchema, sourceName);
        if (source < 0) {
            say(std::string("Field:") + sourceName + " doesn't exist!");
            continue;
        }
        pairs.push_back({target, source});
    }
    return pairs;
}

// The condition that selects the target features whose keys equal the
// source feature's, in UTF-8 under the source's key names; empty when the
// feature has no value under one of its keys (it then matches nothing).
std::string keyCondition(const Feature* feature, const FeatureSchema* sourceSchema,
                         const std::vector<FieldPair>& keys)
{
    const StoreCore::AttributeMap& attributes = feature->Attributemap();
    const StoreCore::Encoding encoding = sourceSchema->GetStringEncoding();
    std::string condition;
    for (const FieldPair& key : keys) {
        // One missing key value gives up the whole condition. Leaving out just its term would
        // loosen the match and select target features that agree on the other keys only.
        if (!attributes.find(key.source))
            return std::string();
        const Variant& value = attributes.at(key.source);
        const std::string name = stringToUTF8(sourceSchema->GetField(key.source)->Name(), encoding);
        const std::string text = stringToUTF8(variantToString(value).c_str(), encoding);
        const StoreCore::DataType type = value.type();
        if (!condition.empty())
            condition += " and ";
        // Text goes through textTerm and may be empty, while other values are written bare: keys
        // code 7 and year 1999 give "code" = 7 and "year" = 1999. An empty bare value would leave
        // a comparison without a right side, so it ends in an empty condition instead. A double
        // quote inside a field name is doubled to keep the name in one piece.
        if (type == StoreCore::DataType_String || type == StoreCore::DataType_WString)
            condition += textTerm(name, text);
        else if (text.empty())
            return std::string();
        else
            condition += "\"" + doubled(name, '"') + "\" = " + text;
    }
    return condition;
}

// Sets the field of every listed feature to value, writing block by block;
// false when a write fails.
bool writeField(DataStore* store, const Ids& ids, int index, const Variant& value)
{
    // A failed block is remembered, but the walk goes on, so false can mean that some of the
    // blocks were written.
    bool result = true;
    DataStoreRead reader;
    reader.setDataStore(store);
    // The selection must be set before resetReading, which starts the walk that getNextBlock
    // continues.
    reader.setFilterSelection(ids);
    reader.resetReading(false);
    Ids blockIds;
    Features block;
    while (reader.getNextBlock(blockIds, block)) {
        for (Feature* feature : block)
            if (feature != nullptr)
                feature->ChangeAttribute(index, value);
        if (!store->UpdateFeature(block))
            result = false;
    }
    return result;
}

// The shared checks of the two key-list operations.
bool checkStores(DataStore* target, DataStore* source)
{
    // The null test comes first because the counts below are asked of both stores.
    if (target == nullptr || source == nullptr) {
        say("datastore input is null!");
        return false;
    }
    if (target->GetFeatureCount(true) == 0 || source->GetFeatureCount(true) == 0) {
        say("datastore input is empty!");
        return false;
    }
    return true;
}

// Whether an update writes into a target key field: later key queries then
// see the earlier writes, so the writes cannot wait.
bool writesTouchKeys(const std::vector<FieldPair>& keys, const std::vector<FieldPair>& updates)
{
    // Example: matching on code while updating name gives false; an update that writes code itself
    // gives true and sends dataUpdate to updateAsRead.
    for (const FieldPair& update : updates)
        for (const FieldPair& key : keys)
            if (update.target == key.target)
                return true;
    return false;
}

void applyValues(Feature* hit, const StoreCore::AttributeMap& attributes, const std::vector<FieldPair>& updates)
{
    // A field without a value in the source is passed over, so the target keeps what it had there.
    // The map is looked up by source index and may be the feature's full map or the reduced copy
    // made in updateAfterMatching.
    for (const FieldPair& update : updates)
        if (attributes.find(update.source))
            hit->ChangeAttribute(update.target, attributes.at(update.source));
}

// The target features that a key condition (UTF-8) selects, asked in the
// target's encoding; a key that its code page cannot hold matches nothing.
Ids keyHits(DataStore* target, const std::string& condition)
{
    const FeatureSchema* schema = target->GetFeatureSchema();
    // Starts as the UTF-8 condition, which is what the query gets when the store has no schema to
    // name an encoding.
    std::string local = condition;
    if (schema != nullptr && !conditionInEncoding(condition, schema->GetStringEncoding(), local))
        return Ids();
    return target->CriteriaQuery(local.c_str(), nullptr, StoreCore::SpatialOperations_Intersects);
}

// Writes each source feature's values into its matches before the next key
// query runs.
bool updateAsRead(DataStore* target, DataStore* source, const FeatureSchema* sourceSchema,
                  const std::vector<FieldPair>& keys, const std::vector<FieldPair>& updates)
{
    bool result = true;
    DataStoreRead reader;
    Ids blockIds;
    Features block;
    // Query and write alternate for each source feature. If the first one changes a target's code
    // from 1 to 2, a second one with code 2 finds that target as well; collecting the matches
    // first would miss it.
    while (FeaturePtr feature{source->GetNextFeature()}) {
        // An empty condition must be skipped here, since it stands for "matches nothing" and is
        // not meant to reach the store as a query.
        const std::string condition = keyCondition(feature.get(), sourceSchema, keys);
        if (condition.empty())
            continue;
        const Ids hits = keyHits(target, condition);
        if (!hits.empty()) {
            reader.setDataStore(target);
            reader.setFilterSelection(hits);
            reader.resetReading(false);
            while (reader.getNextBlock(blockIds, block)) {
                for (Feature* hit : block)
                    if (hit != nullptr)
                        applyValues(hit, feature->Attributemap(), updates);
                if (!target->UpdateFeature(block))
                    result = false;
            }
            // The reader lets go of this selection before the target is queried for the next
            // source feature.
            reader.reset();
        }
        // Needed after a query without hits too, because keyHits has already run on the target by
        // then.
        target->ResetReading();
    }
    return result;
}

// Runs every key query first and writes afterwards, each target once with
// the values of the last source feature that matched it: a store that
// refreshes its query cache after every write (a shapefile's attribute
// cache) would otherwise rebuild it once per source feature.
bool updateAfterMatching(DataStore* target, DataStore* source, const FeatureSchema* sourceSchema,
                         const std::vector<FieldPair>& keys, const std::vector<FieldPair>& updates)
{
    // Three structures work together: sourceValues has one entry for each source feature that
    // matched, lastMatch leads from a target id to an index in it, and matched lists each target
    // id once for the reader.
    std::vector<StoreCore::AttributeMap> sourceValues;
    std::unordered_map<int, size_t> lastMatch;
    Ids matched;
    while (FeaturePtr feature{source->GetNextFeature()}) {
        const std::string condition = keyCondition(feature.get(), sourceSchema, keys);
        if (condition.empty())
            continue;
        const Ids hits = keyHits(target, condition);
        if (hits.empty())
            continue;
        // The source feature is destroyed at the end of this pass, so its values are copied. Only
        // the update fields are kept, under their source index, which lets applyValues read the
        // copy like a full attribute map.
        StoreCore::AttributeMap values;
        const StoreCore::AttributeMap& attributes = feature->Attributemap();
        for (const FieldPair& update : updates)
            if (attributes.find(update.source))
                values.insert(update.source, attributes.at(update.source));
        sourceValues.push_back(std::move(values));
        for (int id : hits) {
            // The id is listed at its first match, but its index is overwritten at each one. If
            // source 0 hits targets 3 and 5 and source 1 hits 5, matched is 3, 5 and lastMatch is
            // 3 to 0 and 5 to 1. Target 5 then takes values from source 1 alone; those of source 0
            // are not merged in.
            if (lastMatch.find(id) == lastMatch.end())
                matched.push_back(id);
            lastMatch[id] = sourceValues.size() - 1;
        }
    }
    // The queries are finished at this point; the target's reading is reset before the reader
    // starts on it for the writes.
    target->ResetReading();

    bool result = true;
    DataStoreRead reader;
    reader.setDataStore(target);
    reader.setFilterSelection(matched);
    reader.resetReading(true);
    Ids blockIds;
    Features block;
    while (reader.getNextBlock(blockIds, block)) {
        // Walked by index because blockIds[i] is the id of block[i]. The lookup relies on the
        // reader returning only ids from matched, as those are the ones that have an entry in
        // lastMatch.
        for (size_t i = 0; i < block.size(); ++i)
            if (block[i] != nullptr)
                applyValues(block[i], sourceValues[lastMatch[blockIds[i]]], updates);
        if (!target->UpdateFeature(block))
            result = false;
    }
    return result;
}

const char* const kUnequalLists = "targetFields count  not equal with operatorFields count!";

} // namespace

bool DataFusion::dataUpdate(DataStore* target, DataStore* source, Names& targetKeys, Names& sourceKeys,
                            Names& targetFields, Names& operatorFields)
{
    // Cleared before the first check, so what stands in the messages after a refusal comes from
    // this call.
    fusionMessages().clear();
    if (!checkStores(target, source))
        return false;
    if (targetKeys.empty() || sourceKeys.empty() || targetFields.empty() || operatorFields.empty()) {
        say("fieldsVector input is null!");
        return false;
    }
    // Key lists and value lists are each compared with their partner; a mismatch in either gives
    // the same message.
    if (targetKeys.size() != sourceKeys.size() || targetFields.size() != operatorFields.size()) {
        say(kUnequalLists);
        return false;
    }
    // Filters set earlier by the caller would hide features from the match; they are removed and
    // not put back.
    clearFilters(target);
    clearFilters(source);
    const FeatureSchema* targetSchema = target->GetFeatureSchema();
    const FeatureSchema* sourceSchema = source->GetFeatureSchema();
    if (targetSchema == nullptr || sourceSchema == nullptr)
        return false;
    const std::vector<FieldPair> keys = fieldPairs(targetSchema, sourceSchema, targetKeys, sourceKeys);
    if (keys.empty())
        return false;
    const std::vector<FieldPair> updates = fieldPairs(targetSchema, sourceSchema, targetFields, operatorFields);
    if (updates.empty())
        return false;

    // Only attributes change, so the spatial index need not follow the writes. Each early return
    // lies above this line; a new one placed between here and the line that switches the updates
    // on again would leave them off.
    target->SetUpdateSpatialIndex(false);
    // Collecting first saves work but is right only while the key fields stay unchanged, so an
    // update that touches a target key takes the slower path.
    const bool result = writesTouchKeys(keys, updates)
                            ? updateAsRead(target, source, sourceSchema, keys, updates)
                            : updateAfterMatching(target, source, sourceSchema, keys, updates);
    target->SetUpdateSpatialIndex(true);
    target->ResetReading();
    source->ResetReading();
    return result;
}

bool DataFusion::dataFlag(DataStore* target, DataStore* source, Names& targetKeys, Names& sourceKeys,
                          const char* flagField, const char* flagValue, bool flagMatched)
{
    fusionMessages().clear();
    if (!checkStores(target, source))
        return false;
    if (targetKeys.empty() || sourceKeys.empty()) {
        say("matchField is empty!");
        return false;
    }
    if (targetKeys.size() != sourceKeys.size()) {
        say(kUnequalLists);
        return false;
    }
    if (flagField == nullptr) {
        say("flagField is null!");
        return false;
    }
    const FeatureSchema* targetSchema = target->GetFeatureSchema();
    const FeatureSchema* sourceSchema = source->GetFeatureSchema();
    // A target without a schema is treated like a missing field, so both end in the message below.
    const int flagIndex = targetSchema != nullptr ? fieldIndex(targetSchema, flagField) : -1;
    if (flagIndex < 0) {
        say(std::string("flagField:") + flagField + " doesn't exist!");
        return false;
    }
    if (sourceSchema == nullptr)
        return false;
    // Built once from the target's schema and written to each selected feature alike.
    const Variant flag = flagVariant(targetSchema, flagIndex, flagValue);
    clearFilters(target);
    clearFilters(source);
    const std::vector<FieldPair> keys = fieldPairs(targetSchema, sourceSchema, targetKeys, sourceKeys);
    if (keys.empty())
        return false;

    // All key queries finish before the first write. A flag field that is also a key therefore
    // cannot change which features later source features match.
    Ids matched;
    while (FeaturePtr feature{source->GetNextFeature()}) {
        const std::string condition = keyCondition(feature.get(), sourceSchema, keys);
        if (condition.empty())
            continue;
        const Ids hits = keyHits(target, condition);
        // A target matched by several source features is entered once for each of them; the flag
        // is the same each time, so the repeats do not change the value written.
        for (int id : hits)
            matched.push_back(id);
    }
    target->ResetReading();

    Ids ids;
    if (flagMatched) {
        ids = matched;
    } else {
        // The complement is taken over the whole target: with ids 1 to 5 and matches 2 and 4, the
        // flag goes to 1, 3 and 5. When nothing matched, every feature gets it.
        ids = target->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
        subtractIds(ids, matched);
    }
    const bool result = writeField(target, ids, flagIndex, flag);
    target->ResetReading();
    source->ResetReading();
    return result;
}

namespace {

// dataFlag by ids without touching the messages of the calling operation.
bool flagIds(DataStore* store, Ids& featureIds, const char* flagField, const char* flagValue)
{
    // The checks give no message, only false; the spatial dataFlag calls this once per source
    // feature and must keep its own messages.
    if (store == nullptr || featureIds.empty() || flagField == nullptr)
        return false;
    const FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        return false;
    const int flagIndex = fieldIndex(schema, flagField);
    if (flagIndex < 0)
        return false;
    const Variant flag = flagVariant(schema, flagIndex, flagValue);
    // Switched off and on within each call, so no pause stays open between the groups of the
    // spatial dataFlag.
    store->SetUpdateSpatialIndex(false);
    writeField(store, featureIds, flagIndex, flag);
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return true;
}

} // namespace

bool DataFusion::dataFlag(DataStore* store, Ids& featureIds, const char* flagField, const char* flagValue)
{
    fusionMessages().clear();
    return flagIds(store, featureIds, flagField, flagValue);
}

bool DataFusion::dataFlag(DataStore* target, DataStore* source, const char* flagField, const char* flagValue,
                          StoreCore::SpatialOperations operation)
{
    fusionMessages().clear();
    if (target == nullptr || source == nullptr || flagField == nullptr)
        return false;
    const FeatureSchema* targetSchema = target->GetFeatureSchema();
    FeatureSchema* sourceSchema = source->GetFeatureSchema();
    if (targetSchema == nullptr || sourceSchema == nullptr)
        return false;
    const int flagIndex = fieldIndex(targetSchema, flagField);
    // The flag is text with a number appended, hence the demand for a string field; other types
    // are refused before anything is changed.
    if (flagIndex < 0 || fieldType(targetSchema, flagIndex) != StoreCore::DataType_String)
        return false;

    // Attributes are not needed to read the source geometries.
    std::unique_ptr<FeatureSchema> marks(new FeatureSchema(*sourceSchema));
    // The flags were copied just before, as they must be, and are restored after the loop. Nothing
    // returns in between, and a return added there would leave the source's attributes ignored for
    // later readers.
    sourceSchema->SetAttributeIgnored(true);
    clearFilters(source);
    const std::string value = flagValue != nullptr ? flagValue : "";
    // Counts only source features that hit something. With value "A" and three sources of which
    // the second hits nothing, the flags are A0 and A1, without a gap.
    unsigned long long group = 0;
    while (FeaturePtr feature{source->GetNextFeature()}) {
        const Geometries::Geometry* geometry = feature->GetGeometry();
        if (geometry == nullptr)
            continue;
        Ids ids = StoreTools::DataStoreFilter::spatialFilterQuery(target, geometry, operation, false);
        if (ids.empty())
            continue;
        const std::string numbered = value + std::to_string(group);
        // Written at once for each group, so a target hit by several source features ends with the
        // number of the last one.
        flagIds(target, ids, flagField, numbered.c_str());
        ++group;
    }
    sourceSchema->RestoreFieldIgnoreFlagWithClone(marks.get());
    source->ResetReading();
    return true;
}

bool DataFusion::dataFlagWithGeometry(DataStore* target, DataStore* source, const char* flagField,
                                      const char* flagValue, double tolerance, bool flagWithSourceId)
{
    fusionMessages().clear();
    if (target == nullptr || source == nullptr || flagField == nullptr)
        return false;
    const FeatureSchema* targetSchema = target->GetFeatureSchema();
    if (targetSchema == nullptr)
        return false;
    const int flagIndex = fieldIndex(targetSchema, flagField);
    if (flagIndex < 0)
        return false;
    // Kept apart from the flag because ids of source features are converted to this type later on.
    const StoreCore::DataType flagType = fieldType(targetSchema, flagIndex);
    // Not constant: with flagWithSourceId it is replaced at each match, and the given value is
    // then not written.
    Variant flag = flagVariant(targetSchema, flagIndex, flagValue);
    // The id list is fixed before the first write, so the walk does not depend on changes made
    // along the way.
    const Ids all = target->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    if (all.empty())
        return false;

    target->SetUpdateSpatialIndex(false);
    DataStoreRead reader;
    reader.setDataStore(target);
    reader.setFilterSelection(all);
    reader.resetReading(false);
    Ids blockIds;
    Features block;
    while (reader.getNextBlock(blockIds, block)) {
        for (Feature* feature : block) {
            const Geometries::Geometry* geometry = feature != nullptr ? feature->GetGeometry() : nullptr;
            if (geometry == nullptr)
                continue;
            // The intersection query narrows the source to a few candidates, so the costlier
            // equality test does not run against the whole layer.
            Ids hits = source->CriteriaQuery(nullptr, geometry, StoreCore::SpatialOperations_Intersects);
            if (hits.empty())
                continue;
            Features candidates;
            source->GetFeature(hits, candidates);
            for (Feature* candidate : candidates) {
                // Ownership is taken before the first test, so each continue below releases the
                // candidate as well.
                FeaturePtr owned(candidate);
                const Geometries::Geometry* other = candidate != nullptr ? candidate->GetGeometry() : nullptr;
                if (other == nullptr)
                    continue;
                // A tolerance of exactly 0 selects the comparison that takes none; every other
                // value is passed on to equalsexact.
                const bool equal = tolerance != 0
                                       ? GeosBridge::GeometryAlgo::equalsexact(geometry, other, tolerance)
                                       : GeosBridge::GeometryAlgo::equals(geometry, other);
                if (!equal)
                    continue;
                if (flagWithSourceId)
                    flag = StoreTools::DataStoreStream::getVariantValue(flagType, candidate->FID());
                // The search does not stop at the first equal geometry. If sources 4 and 9 are
                // both equal and come in that order, the field is written twice and ends with 9.
                feature->ChangeAttribute(flagIndex, flag);
                // Written singly rather than by block, so features without an equal partner are
                // not written back.
                target->UpdateFeature(feature);
            }
        }
    }
    reader.reset();
    target->SetUpdateSpatialIndex(true);
    target->ResetReading();
    // True says that the walk was made; it is returned as well when no equal geometry was found.
    return true;
}

} // namespace OverlayOps
} // namespace Vel
