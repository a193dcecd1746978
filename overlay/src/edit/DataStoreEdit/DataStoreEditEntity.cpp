// Entity naming of DataStoreEdit: entity features that overlap the same
// source feature get one shared name, prefix_FID, in a field of their own.

#include <OverlayOps/TextHelpers.h>
#include <OverlayOps/edit/DataStoreEdit.h>
#include <OverlayOps/fusion/FusionValues.h>

#include "EditSupport.h"

#include <GeosBridge/GeometryAlgo.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryDestroyer.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataGeometryRule.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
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
using Names = StoreCore::StoreCoreVectorT<const char*>;

namespace {

constexpr size_t kSourceBatch = 512;
// The width of the text field the class form adds for the names.
constexpr int kNameFieldWidth = 32;

using GeometryPtr = std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer>;

using SqlQuoting::doubled;

std::string quotedName(const char* name)
{
    return SqlQuoting::identifier(name != nullptr ? name : "");
}

// What naming needs of the entity store, fixed before the first source.
struct Naming {
    DataStore* entity = nullptr;
    int fieldKey = -1;
    DataType fieldType = StoreCore::DataType_String;
    std::string prefix; // in the entity store's encoding
    int geometryKind = 0;
};

// Entity id -> the id of the source feature that names it. Names are
// gathered first and written afterwards, each entity once with the name of
// the last source that named it: the same outcome as writing every name as
// it is found, with a fraction of the writes.
using NameMap = std::map<int, int>;

// Records the source as the namer of those candidates that qualify: with a
// geometry kind, only those whose overlap with the source holds geometry of
// that kind (their geometry alone is read).
void nameCandidates(const Naming& naming, Ids& candidates, const Feature& source, NameMap& names)
{
    if (naming.geometryKind < 1) {
        // Every answer of the spatial query has a geometry that intersects.
        for (int fid : candidates)
            names[fid] = source.FID();
        return;
    }
    FeatureSchema* schema = naming.entity->GetFeatureSchema();
    ReadOnlyFieldsScope geometryOnly(schema, {schema->GetFieldIndex(schema->GetGeometryColumn())});
    Features fetched;
    naming.entity->GetFeature(candidates, fetched);
    for (Feature* feature : fetched) {
        if (feature == nullptr || feature->GetGeometry() == nullptr)
            continue;
        const GeometryPtr overlap(GeosBridge::GeometryAlgo::intersection(feature->GetGeometry(), source.GetGeometry()));
        if (overlap != nullptr &&
            StoreTools::DataGeometryRule::hasPureGeometry(overlap.get(),
                                                          static_cast<Geometries::GeometryType>(naming.geometryKind)))
            names[feature->FID()] = source.FID();
    }
    destroyAll(fetched);
}

// Writes the gathered names, fetching 512 entities at a time by ascending
// id; each is stored with the single-feature update, which leaves the
// store's spatial index in its usual updating mode.
void writeNames(const Naming& naming, const NameMap& names)
{
    Ids batch;
    Features fetched;
    auto next = names.begin();
    while (next != names.end()) {
        batch.clear();
        for (; next != names.end() && batch.size() < kSourceBatch; ++next)
            batch.push_back(next->first);
        fetched.clear();
        naming.entity->GetFeature(batch, fetched);
        for (Feature* feature : fetched) {
            if (feature == nullptr)
                continue;
            const auto name = names.find(feature->FID());
            if (name == names.end())
                continue;
            feature->ChangeAttribute(naming.fieldKey,
                                     StoreTools::DataStoreStream::getVariantValue(
                                         naming.fieldType, (naming.prefix + "_" + intToString(name->second)).c_str()));
            naming.entity->UpdateFeature(feature);
        }
        destroyAll(fetched);
    }
}

// The source features in batches of 512, in order: each with a geometry
// names the entity features it intersects (those of the entity selection
// when one is given). Only the sources' geometries are read.
void nameBySources(const Naming& naming, DataStore* source, const Ids& sources, Ids* entitySelection)
{
    NameMap names;
    {
        FeatureSchema* schema = source->GetFeatureSchema();
        ReadOnlyFieldsScope geometryOnly(
            schema, {schema != nullptr ? schema->GetFieldIndex(schema->GetGeometryColumn()) : -1});
        Ids batch;
        Features fetched;
        for (size_t first = 0; first < sources.size(); first += kSourceBatch) {
            batch.clear();
            const size_t last = std::min(sources.size(), first + kSourceBatch);
            for (size_t i = first; i < last; ++i)
                batch.push_back(sources[i]);
            fetched.clear();
            source->GetFeature(batch, fetched);
            for (Feature* feature : fetched) {
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                Ids candidates = DataStoreFilter::spatialFilterQuery(naming.entity, feature->GetGeometry(),
                                                                     StoreCore::SpatialOperations_Intersects, false);
                if (entitySelection != nullptr && !candidates.empty())
                    DataStoreFilter::aggregateOperate(candidates, *entitySelection, candidates,
                                                      StoreTools::AggregateType_Intersection);
                if (!candidates.empty())
                    nameCandidates(naming, candidates, *feature, names);
            }
            destroyAll(fetched);
        }
    }
    writeNames(naming, names);
    naming.entity->ResetReading();
}

// The entity field's key and type, and the prefix in the store's encoding;
// false with the reason left when the field is missing.
bool prepareNaming(DataStore* entity, const char* entityFieldName, const char* prefix, int geometryKind,
                   const char* step, Naming& naming)
{
    const FeatureSchema* schema = entity->GetFeatureSchema();
    if (schema == nullptr)
        return refuse(entity, step, "the entity store has no schema");
    naming.fieldKey = fieldIndex(schema, entityFieldName);
    if (naming.fieldKey < 0)
        return refuse(entity, step, "the field " + quotedName(entityFieldName) + " is not in the entity layer");
    naming.entity = entity;
    naming.fieldType = fieldType(schema, naming.fieldKey);
    naming.prefix = toStore(prefix, schema);
    naming.geometryKind = geometryKind;
    return true;
}

// Releases the texts of a classification.
struct ClassTexts {
    StoreCore::StoreCoreVectorT<char*> classes;
    StoreCore::StoreCoreVectorT<char*> fidTexts;
    ~ClassTexts()
    {
        for (char* text : classes)
            DataStoreFilter::freeString(text);
        for (char* text : fidTexts)
            DataStoreFilter::freeString(text);
    }
};

} // namespace

bool DataStoreEdit::dataEntity(DataStore*& entityStore, Ids& entitySelection, const char* entityFieldName,
                               DataStore* sourceStore, Ids& sourceSelection, const char* prefix, int geometryKind)
{
    static const char* const kStep = "naming entities by overlap";
    if (entityStore == nullptr || sourceStore == nullptr)
        return refuse(entityStore != nullptr ? entityStore : sourceStore, kStep, "no entity or source store given");
    if (entitySelection.empty())
        return refuse(entityStore, kStep, "the entity selection is empty");
    if (sourceSelection.empty())
        return refuse(sourceStore, kStep, "the source selection is empty");
    Naming naming;
    if (!prepareNaming(entityStore, entityFieldName, prefix, geometryKind, kStep, naming))
        return false;
    nameBySources(naming, sourceStore, sourceSelection, &entitySelection);
    return true;
}

bool DataStoreEdit::dataEntity(DataStore*& entityStore, const char* entityFieldName, DataStore* sourceStore,
                               const char* prefix, int geometryKind)
{
    static const char* const kStep = "naming entities by overlap";
    if (entityStore == nullptr || sourceStore == nullptr)
        return refuse(entityStore != nullptr ? entityStore : sourceStore, kStep, "no entity or source store given");
    Naming naming;
    if (!prepareNaming(entityStore, entityFieldName, prefix, geometryKind, kStep, naming))
        return false;
    const Ids sources = sourceStore->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    if (sources.empty())
        return refuse(sourceStore, kStep, "the source layer has no features");
    nameBySources(naming, sourceStore, sources, nullptr);
    return true;
}

bool DataStoreEdit::dataEntity(DataStore*& entityStore, const char* entityKeyFieldName, const char* entityFieldName,
                               DataStore* sourceStore, const char* classFieldName, Names& classPairs,
                               int geometryKind)
{
    static const char* const kStep = "naming entities by class";
    if (entityStore == nullptr || sourceStore == nullptr)
        return refuse(entityStore != nullptr ? entityStore : sourceStore, kStep, "no entity or source store given");
    if (classPairs.empty())
        return refuse(entityStore, kStep, "no class pairs given");
    const FeatureSchema* schema = entityStore->GetFeatureSchema();
    if (schema == nullptr)
        return refuse(entityStore, kStep, "the entity store has no schema");
    if (fieldIndex(schema, entityFieldName) < 0 &&
        !StoreTools::DataStoreSchemaModify::dataInsertField(entityStore, entityFieldName, kNameFieldWidth))
        return refuse(entityStore, kStep,
                      "the field " + quotedName(entityFieldName) + " could not be added: " + StoreCore::LastError::text());

    // Class text -> key value; a class given twice keeps its first value.
    std::map<std::string, std::string> pairs;
    for (size_t k = 0; 2 * k + 1 < classPairs.size(); ++k) {
        const char* name = classPairs[2 * k];
        const char* value = classPairs[2 * k + 1];
        pairs.emplace(name != nullptr ? name : "", value != nullptr ? value : "");
    }

    ClassTexts texts;
    StoreCore::StoreCoreVectorT<int> counts;
    texts.classes = DataStoreFilter::classifyField(sourceStore, classFieldName, counts, texts.fidTexts, -1);
    const std::string keyField =
        quotedName(toStore(entityKeyFieldName, entityStore->GetFeatureSchema()).c_str());
    const FeatureSchema* sourceSchema = sourceStore->GetFeatureSchema();
    for (size_t i = 0; i < texts.classes.size() && i < texts.fidTexts.size(); ++i) {
        // Class texts come in the source's encoding; pairs and prefixes are
        // UTF-8.
        const std::string className =
            sourceSchema != nullptr
                ? stringToUTF8(texts.classes[i] != nullptr ? texts.classes[i] : "", sourceSchema->GetStringEncoding())
                : std::string(texts.classes[i] != nullptr ? texts.classes[i] : "");
        const auto pair = pairs.find(className);
        if (pair == pairs.end())
            continue;
        Ids sources;
        for (const std::string& piece : splitString(texts.fidTexts[i] != nullptr ? texts.fidTexts[i] : "", ","))
            sources.push_back(static_cast<int>(std::strtol(piece.c_str(), nullptr, 10)));
        if (sources.empty())
            continue;
        // A string literal of the condition; the provider binds it as a
        // parameter and runs the condition read-only.
        const std::string condition =
            keyField + " = '" + doubled(toStore(pair->second.c_str(), entityStore->GetFeatureSchema()), '\'') + "'";
        Ids entities = DataStoreFilter::attributeFilterQuery(entityStore, condition.c_str());
        if (entities.empty())
            continue;
        dataEntity(entityStore, entities, entityFieldName, sourceStore, sources, className.c_str(), geometryKind);
    }
    entityStore->ResetReading();
    return true;
}

} // namespace OverlayOps
} // namespace Vel
