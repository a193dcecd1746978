// The result layers of the match records and the write-back operations on
// the source layers.

#include <CartoOps/match/DataEntityMatchRelate.h>

#include "MatchSupport.h"
#include "../../common/TextHelpers.h"
#include "../../support/StoreHelpers.h"

#include <Geometries/Geometry.h>
#include <OverlayOps/edit/DataStoreEdit.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreRead.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <functional>
#include <memory>
#include <set>
#include <string>

namespace Vel {
namespace CartoKernel {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::StoreCoreVectorT;

namespace {

using MatchIdSet = std::set<int>;

// The set makes the list ascending and free of duplicates, whatever the order of the records it
// was gathered from.
StoreCoreVectorT<int> matchListOf(const MatchIdSet& ids)
{
    StoreCoreVectorT<int> list;
    for (int id : ids)
        list.push_back(id);
    return list;
}

// The ids of the layer that are not in the set, ascending.
StoreCoreVectorT<int> matchIdsOutside(DataStore* store, const MatchIdSet& excluded)
{
    StoreCoreVectorT<int> all = store->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    MatchIdSet outside;
    for (int id : all) {
        if (excluded.count(id) == 0)
            outside.insert(id);
    }
    return matchListOf(outside);
}

// Spatial-index upkeep of the store off while it is written, on again and
// its reading reset at the end.
class MatchWriteBack {
public:
    // The guard keeps only the plain pointer, so the store has to outlive it and must not be
    // exchanged while it exists. It also has to be created after a field is added, since
    // matchFlagField takes the store pointer by reference.
    explicit MatchWriteBack(DataStore* store) : m_store(store) { m_store->SetUpdateSpatialIndex(false); }
    ~MatchWriteBack()
    {
        // Runs on each way out of the writing scope, so an early return or an exception can't
        // leave the index upkeep switched off.
        m_store->SetUpdateSpatialIndex(true);
        m_store->ResetReading();
    }
    // A copy would switch the upkeep back on when it is destroyed, while the first guard's scope
    // is still writing.
    MatchWriteBack(const MatchWriteBack&) = delete;
    MatchWriteBack& operator=(const MatchWriteBack&) = delete;

private:
    DataStore* m_store;
};

StoreCore::DataType matchFieldType(const StoreCore::FeatureSchema& schema, int index)
{
    const StoreCore::Field* field = schema.GetField(static_cast<uint64_t>(index));
    // A field that can't be found is treated as text, so the value is still converted to
    // something.
    return field != nullptr ? field->Datatype() : StoreCore::DataType_String;
}

// Adds the String field (its name UTF-8) when the layer lacks it; its index
// afterwards, -1 when it is not there.
int matchFlagField(DataStore*& store, const char* fieldName)
{
    // A field of that name already there is refused and used as it is.
    StoreTools::DataStoreSchemaModify::dataInsertField(store, fieldName, 32);
    // The schema is fetched only after the insert, so the index returned belongs to the layer as
    // it is with the new field.
    const StoreCore::FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    if (schema == nullptr)
        return -1;
    std::string name = fieldName;
    convertFieldNameToStoreEncoding(name, schema->GetStringEncoding());
    return name.empty() ? -1 : schema->GetFieldIndex(name.c_str());
}

// Prefix "M" and value "17" give "M_17"; an empty prefix gives "17" without the underscore.
std::string matchFlagText(const std::string& prefix, const std::string& value)
{
    return prefix.empty() ? value : prefix + "_" + value;
}

// Converts the text to the column's own type before setting it, so a numeric field gets a number.
// The change is held in the feature object until UpdateFeature passes it to the store. The key
// must be a valid index, which callers check beforehand.
void matchWriteText(DataStore* store, Feature& feature, int key, const std::string& text)
{
    feature.ChangeAttribute(key, StoreTools::DataStoreStream::getVariantValue(
        matchFieldType(*store->GetFeatureSchema(), key), text.c_str()));
    store->UpdateFeature(&feature);
}

} // namespace

// Turns the records into four id sets, matched and possible for each layer, and copies the
// features to whichever outputs are set. Matched beats possible: with matches 1: {10, 11} and
// possibles 2: {11, 12}, 3: {10}, record 2 shrinks to {12} and record 3 disappears. Entity 3 then
// belongs to neither set and goes to the unmatched output. Returns false at the first refused
// insert.
bool DataEntityMatchRelate::outPutDataStore()
{
    MatchIdSet matchedEntity;
    MatchIdSet matchedNeed;
    for (const RelateRecord& record : m_matched) {
        matchedEntity.insert(record.entityId);
        matchedNeed.insert(record.needEntityIds.begin(), record.needEntityIds.end());
    }
    // A need-entity feature matched anywhere is no longer a possible match.
    for (size_t i = m_possible.size(); i-- > 0;) {
        // The record list is walked from the back because emptied records are erased on the way,
        // which moves only records already handled.
        MatchIdSet left;
        for (int id : m_possible[i].needEntityIds) {
            if (matchedNeed.count(id) == 0)
                left.insert(id);
        }
        if (left.empty())
            m_possible.erase(m_possible.begin() + static_cast<std::ptrdiff_t>(i));
        else
            m_possible[i].needEntityIds = matchListOf(left);
    }
    MatchIdSet possibleEntity;
    MatchIdSet possibleNeed;
    for (const RelateRecord& record : m_possible) {
        // An entity already matched is left out of the possible ones, so it can't appear in both
        // results.
        if (matchedEntity.count(record.entityId) == 0)
            possibleEntity.insert(record.entityId);
        for (int id : record.needEntityIds)
            possibleNeed.insert(id);
    }

    // An unset output or an empty list is passed over; a refused insert
    // fails the run.
    auto copy = [this](DataStore* source, StoreCoreVectorT<int> ids, DataStore* output) {
        // The ids are taken by value because exportResult wants a changeable list, while the
        // possible ids are const and may be copied more than once. The empty case has to be caught
        // here, since exportResult reports it as a failure.
        return output == nullptr || ids.empty() || exportResult(source, ids, output);
    };
    bool written = copy(m_entityStore, matchListOf(matchedEntity), m_outEntity)
        && copy(m_needEntityStore, matchListOf(matchedNeed), m_outNeedEntity);
    const StoreCoreVectorT<int> possibleEntityIds = matchListOf(possibleEntity);
    const StoreCoreVectorT<int> possibleNeedIds = matchListOf(possibleNeed);
    written = written && copy(m_entityStore, possibleEntityIds, m_outEntityPossible)
        && copy(m_needEntityStore, possibleNeedIds, m_outNeedEntityPossible);
    // Only when neither possible output is set does m_processMode decide where possible matches
    // go: bit 1 adds them to the matched outputs, bit 2 to the unmatched ones. With both bits set,
    // bit 1 wins. With neither, they are written to no layer.
    if (m_outEntityPossible == nullptr && m_outNeedEntityPossible == nullptr) {
        if ((m_processMode & 1) != 0)
            written = written && copy(m_entityStore, possibleEntityIds, m_outEntity)
                && copy(m_needEntityStore, possibleNeedIds, m_outNeedEntity);
        else if ((m_processMode & 2) != 0)
            written = written && copy(m_entityStore, possibleEntityIds, m_outEntityNoPossible)
                && copy(m_needEntityStore, possibleNeedIds, m_outNeedEntityNoPossible);
    }
    if (!written)
        return false;
    // Has to follow the copies above, which need the sets apart. From here on the sets mean
    // "matched or possible", so possible features aren't taken for unmatched ones, nor written
    // twice when bit 2 already sent them to those outputs.
    matchedEntity.insert(possibleEntity.begin(), possibleEntity.end());
    matchedNeed.insert(possibleNeed.begin(), possibleNeed.end());
    // The remainder is worked out over the whole source layer, so features that the side filter
    // left out of the run are written here as well.
    if (m_outEntityNoPossible != nullptr && m_entityStore != nullptr
        && !copy(m_entityStore, matchIdsOutside(m_entityStore, matchedEntity), m_outEntityNoPossible))
        return false;
    if (m_outNeedEntityNoPossible != nullptr && m_needEntityStore != nullptr
        && !copy(m_needEntityStore, matchIdsOutside(m_needEntityStore, matchedNeed), m_outNeedEntityNoPossible))
        return false;
    return true;
}

// Copies the features with these ids to the output block by block. Empty ids or a null layer count
// as failure, so callers have to sort out those cases first. Blocks inserted before a refusal
// aren't taken back.
bool DataEntityMatchRelate::exportResult(DataStore* source, StoreCoreVectorT<int>& ids, DataStore* output)
{
    if (ids.empty() || output == nullptr || source == nullptr)
        return false;
    // The block lists outlive the reader that fills them.
    StoreCoreVectorT<int> blockIds;
    StoreCoreVectorT<Feature*> block;
    StoreTools::DataStoreRead reader;
    reader.reset();
    reader.setDataStore(source);
    reader.setFilterSelection(ids);
    reader.resetReading(false);
    // Remembers the ids over all blocks, so a feature that the reader delivers again is inserted
    // once. Features without geometry are passed over and don't make the export fail.
    MatchIdSet written;
    // A flag ends the loop instead of a return, so that after a refused insert the clones are
    // still destroyed and the index upkeep is switched on again.
    bool inserted = true;
    output->SetUpdateSpatialIndex(false);
    while (inserted && reader.getNextBlock(blockIds, block)) {
        StoreCoreVectorT<Feature*> copies;
        for (const Feature* feature : block) {
            if (feature == nullptr || feature->GetGeometry() == nullptr || !written.insert(feature->FID()).second)
                continue;
            copies.push_back(feature->Clone());
        }
        if (!copies.empty() && !output->InsertFeature(copies)) {
            StoreCore::LastError::setIfNone(output->GetLayerName() != nullptr ? output->GetLayerName() : "output",
                "the layer refused a matched feature");
            inserted = false;
        }
        // The clones stay owned here whether or not the insert succeeded, and are freed after each
        // block, which keeps memory bounded by the block size.
        for (Feature* copy : copies)
            Feature::DestroyFeature(copy);
    }
    output->SetUpdateSpatialIndex(true);
    return inserted;
}

// Appends to both lists in step, so entityIds[i] belongs to needEntityIds[i] if they were equally
// long on entry. They aren't cleared first, and possible matches aren't reported.
void DataEntityMatchRelate::getEntityResult(StoreCoreVectorT<int>& entityIds,
    StoreCoreVectorT<StoreCoreVectorT<int>>& needEntityIds) const
{
    for (const RelateRecord& record : m_matched) {
        entityIds.push_back(record.entityId);
        needEntityIds.push_back(record.needEntityIds);
    }
}

// Tests the connection and not the layer, so the write-back methods can stop before they change a
// schema or a feature.
bool DataEntityMatchRelate::canUpdate(DataStore* store) const
{
    return store != nullptr && store->GetConnection() != nullptr && store->GetConnection()->GetAccessUpdate();
}

// Writes the entity's id into each matched need-entity feature, as "M_17" for prefix "M" and
// entity 17. A feature matched by several entities ends with the id from the last record, because
// each write replaces the one before.
void DataEntityMatchRelate::flagEntityResult(const char* fieldName, const char* prefix)
{
    if (fieldName == nullptr || m_matched.empty() || !canUpdate(m_needEntityStore))
        return;
    const int key = matchFlagField(m_needEntityStore, fieldName);
    if (key < 0)
        return;
    std::string prefixText = prefix != nullptr ? prefix : "";
    // The prefix is stored as attribute text in the layer, so it is brought into the layer's
    // encoding first; the ids added to it are plain digits.
    convertFieldNameToStoreEncoding(prefixText, m_needEntityStore->GetFeatureSchema()->GetStringEncoding());
    MatchWriteBack writing(m_needEntityStore);
    for (const RelateRecord& record : m_matched) {
        MatchFetchedFeatures fetched(m_needEntityStore, record.needEntityIds);
        for (Feature* need : fetched.features) {
            if (need != nullptr && need->GetGeometry() != nullptr)
                matchWriteText(m_needEntityStore, *need, key, matchFlagText(prefixText, std::to_string(record.entityId)));
        }
    }
}

// The opposite direction of flagEntityResult: the entity gets the ids of all its matches in one
// text, such as "M_4,9" for prefix "M" and matches 4 and 9.
void DataEntityMatchRelate::flagEntityResult_Entity(const char* fieldName, const char* prefix)
{
    if (fieldName == nullptr || m_matched.empty() || !canUpdate(m_entityStore))
        return;
    const int key = matchFlagField(m_entityStore, fieldName);
    if (key < 0)
        return;
    std::string prefixText = prefix != nullptr ? prefix : "";
    convertFieldNameToStoreEncoding(prefixText, m_entityStore->GetFeatureSchema()->GetStringEncoding());
    MatchWriteBack writing(m_entityStore);
    for (const RelateRecord& record : m_matched) {
        if (record.needEntityIds.empty())
            continue;
        MatchFeaturePtr entity = matchFetchFeature(m_entityStore, record.entityId);
        if (entity == nullptr || entity->GetGeometry() == nullptr)
            continue;
        std::string ids;
        for (int id : record.needEntityIds)
            ids += (ids.empty() ? "" : ",") + std::to_string(id);
        matchWriteText(m_entityStore, *entity, key, matchFlagText(prefixText, ids));
    }
}

// Copies attribute values from each entity to its matched need-entity features, the i-th entity
// field into the i-th need-entity field. Target fields are added first from the definition of
// their source field. The insert comes before the key check, so the layer may gain fields even if
// no value is then written.
void DataEntityMatchRelate::needEntityUpdateEntity(StoreCoreVectorT<const char*>& needEntityFieldNames,
    StoreCoreVectorT<const char*>& entityFieldNames)
{
    if (needEntityFieldNames.empty() || needEntityFieldNames.size() != entityFieldNames.size() || m_matched.empty()
        || m_entityStore == nullptr || !canUpdate(m_needEntityStore) || m_entityStore->GetFeatureSchema() == nullptr
        || m_needEntityStore->GetFeatureSchema() == nullptr)
        return;
    struct SchemaDeleter {
        void operator()(StoreCore::FeatureSchema* schema) const { StoreCore::FeatureSchema::DestroyFeatureSchema(schema); }
    };
    // Works on a clone because the fields are renamed below to their target names; on the live
    // schema that would rename the entity layer's own fields.
    std::unique_ptr<StoreCore::FeatureSchema, SchemaDeleter> entityCopy(m_entityStore->GetFeatureSchema()->Clone());
    const StoreCore::Encoding needEncoding = m_needEntityStore->GetFeatureSchema()->GetStringEncoding();
    StoreCoreVectorT<int> entityKeys;
    StoreCoreVectorT<StoreCore::Field*> fields;
    for (size_t i = 0; i < entityFieldNames.size(); ++i) {
        std::string entityName = entityFieldNames[i] != nullptr ? entityFieldNames[i] : "";
        convertFieldNameToStoreEncoding(entityName, entityCopy->GetStringEncoding());
        const int key = entityName.empty() ? -1 : entityCopy->GetFieldIndex(entityName.c_str());
        // The pointer is borrowed from the clone, so the clone must not be released before the
        // insert has used the collected fields.
        StoreCore::Field* field = key >= 0 ? entityCopy->GetField(static_cast<uint64_t>(key)) : nullptr;
        if (field == nullptr)
            continue;
        // The new field's name in the need-entity layer's code page, where
        // it is looked up below.
        std::string needName = needEntityFieldNames[i] != nullptr ? needEntityFieldNames[i] : "";
        convertFieldNameToStoreEncoding(needName, needEncoding);
        field->SetName(needName.c_str());
        entityKeys.push_back(key);
        fields.push_back(field);
    }
    StoreTools::DataStoreSchemaModify::dataInsertField(m_needEntityStore, fields);
    entityCopy.reset();
    // Read again after the insert, because the keys and types used from here on have to include
    // the added fields.
    const StoreCore::FeatureSchema* needSchema = m_needEntityStore->GetFeatureSchema();
    if (needSchema == nullptr)
        return;
    StoreCoreVectorT<int> needKeys;
    for (const char* name : needEntityFieldNames) {
        std::string needName = name != nullptr ? name : "";
        convertFieldNameToStoreEncoding(needName, needSchema->GetStringEncoding());
        const int key = needName.empty() ? -1 : needSchema->GetFieldIndex(needName.c_str());
        if (key >= 0)
            needKeys.push_back(key);
    }
    // The two key lists are used pairwise below, so differing lengths stop the copying. If one of
    // three entity fields is missing while all three target fields exist, that is two keys against
    // three, and nothing is written.
    if (needKeys.size() != entityKeys.size() || needKeys.empty())
        return;
    visitPartnersByDistance([&](const Feature& entity, Feature& need) {
        // Each value travels as text and is converted to the type of the target field, which may
        // differ from the source type if the field was already there.
        for (size_t k = 0; k < needKeys.size(); ++k)
            need.ChangeAttribute(needKeys[k], StoreTools::DataStoreStream::getVariantValue(
                matchFieldType(*needSchema, needKeys[k]), matchValueText(entity, entityKeys[k]).c_str()));
    });
}

// Calls change once for each matched pair whose features both have a geometry, and stores the
// need-entity feature afterwards. The callback only alters the object it is given; the update is
// done here. A feature that appears in several records is fetched and changed again each time, so
// where the changes overlap, the last one stays.
void DataEntityMatchRelate::visitPartnersByDistance(
    const std::function<void(const StoreCore::Feature&, StoreCore::Feature&)>& change)
{
    MatchWriteBack writing(m_needEntityStore);
    for (RelateRecord& record : m_matched) {
        if (record.needEntityIds.empty())
            continue;
        MatchFeaturePtr entity = matchFetchFeature(m_entityStore, record.entityId);
        if (entity == nullptr || entity->GetGeometry() == nullptr)
            continue;
        // The record's own list is handed over for sorting, so the new order outlasts this call
        // and shows in a later getEntityResult.
        OverlayOps::DataStoreEdit::sortSelections(m_needEntityStore, record.needEntityIds, entity->GetGeometry());
        for (int id : record.needEntityIds) {
            MatchFeaturePtr need = matchFetchFeature(m_needEntityStore, id);
            if (need == nullptr || need->GetGeometry() == nullptr)
                continue;
            change(*entity, *need);
            m_needEntityStore->UpdateFeature(need.get());
        }
    }
}

// Gives each matched need-entity feature the geometry of its entity. When several entities share a
// match, the geometry from the last record remains. With no matches the visit changes no feature.
void DataEntityMatchRelate::replaceGeometry()
{
    if (m_entityStore == nullptr || !canUpdate(m_needEntityStore))
        return;
    visitPartnersByDistance(
        [](const Feature& entity, Feature& need) { need.SetGeometry(entity.GetGeometry(), false); });
}

} // namespace CartoKernel
} // namespace Vel
