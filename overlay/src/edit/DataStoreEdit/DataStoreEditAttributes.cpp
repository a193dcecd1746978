// The attribute editors of DataStoreEdit: values set from texts, copied from
// spatially related features or from other fields, and texts cut out of or
// put into values.

#include <OverlayOps/edit/DataStoreEdit.h>
#include <OverlayOps/fusion/FusionValues.h>

#include "EditSupport.h"

#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Vel {
namespace OverlayOps {

using namespace DataStoreEditSupport;
using StoreCore::DataStore;
using StoreCore::DataType;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::Variant;
using StoreTools::DataStoreStream;
using Names = StoreCore::StoreCoreVectorT<const char*>;

namespace {

// Changes field values of a layer's features in place: from given texts, from a spatially related
// feature, from another field, or by cutting text out and putting it in. The editors that take a
// selection pass editableSchema first, resolve field names to indexes, and then hand selectionWalk
// a lambda that alters one feature and returns whether it should count as changed. The copy by
// position covers the whole target layer instead, so it fetches, writes and releases its features
// itself, batch by batch. Refusals go through refuse, which is given the name of the step.
constexpr size_t kTargetBatch = 512;

// The checks every selection editor starts with; the schema, or null with
// the reason left.
FeatureSchema* editableSchema(DataStore* store, const Ids& selection, const char* step)
{
    // The null test has to stay first, since the later checks call into the store.
    if (store == nullptr) {
        refuse(store, step, "no store given");
        return nullptr;
    }
    if (selection.empty()) {
        refuse(store, step, "the selection is empty");
        return nullptr;
    }
    if (!isEditable(store)) {
        refuse(store, step, "the store is not open for update");
        return nullptr;
    }
    // The pointer is good for the schema as it stands now; an editor that adds a field has to ask
    // the store again, as cloneAtrribute does.
    FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr)
        refuse(store, step, "the store has no schema");
    return schema;
}

std::string quoted(const char* name)
{
    // A null name becomes an empty pair of quotes, because building a std::string from a null
    // pointer is undefined.
    return std::string("\"") + (name != nullptr ? name : "") + "\"";
}

// The checks of an editor of one named field: the field's index in the
// editable schema (schema set), or -1 with the reason left.
int editableField(DataStore* store, const Ids& selection, const char* fieldName, const char* step,
                  const FeatureSchema*& schema)
{
    // schema is an output: it stays set when the field is missing, so callers must test the
    // returned index and not the pointer.
    schema = editableSchema(store, selection, step);
    if (schema == nullptr)
        return -1;
    const int index = fieldIndex(schema, fieldName);
    if (index < 0)
        refuse(store, step, "the field " + quoted(fieldName) + " is not in the layer");
    return index;
}

} // namespace

// Gives one value to one field across the selection. The arguments are tested before the store, so
// a null name or value is reported even when the store is unusable too.
bool DataStoreEdit::updateAtrribute(DataStore* store, Ids& selection, const char* fieldName, const char* value)
{
    static const char* const kStep = "setting a field";
    if (fieldName == nullptr || value == nullptr)
        return refuse(store, kStep, "no field name or value given");
    const FeatureSchema* schema = nullptr;
    const int index = editableField(store, selection, fieldName, kStep, schema);
    if (index < 0)
        return false;
    const DataType type = fieldType(schema, index);
    // The text is brought into the store's encoding once, outside the walk; the lambda then only
    // builds a value of the field's own type from it for each feature.
    const std::string text = toStore(value, schema);
    selectionWalk(store, selection, WriteBack::Whole, [&](Feature& feature) {
        feature.ChangeAttribute(index, DataStoreStream::getVariantValue(type, text.c_str()));
        return true;
    });
    return true;
}

// Sets several fields in one walk, pairing name k with value k. The size check guarantees that
// each name has a value, and indexes, types and texts stay parallel from then on.
bool DataStoreEdit::updateAtrribute(DataStore* store, Ids& selection, Names& fieldNames, Names& values)
{
    static const char* const kStep = "setting fields";
    if (fieldNames.empty() || values.empty())
        return refuse(store, kStep, "no field names or values given");
    if (fieldNames.size() != values.size())
        return refuse(store, kStep, "the field names and the values differ in number");
    const FeatureSchema* schema = editableSchema(store, selection, kStep);
    if (schema == nullptr)
        return false;
    std::vector<int> indexes;
    std::vector<DataType> types;
    // All names are resolved before the walk starts, so one unknown name refuses the whole call
    // while no feature has been touched.
    for (const char* name : fieldNames) {
        const int index = fieldIndex(schema, name);
        if (index < 0)
            return refuse(store, kStep, "the field " + quoted(name) + " is not in the layer");
        indexes.push_back(index);
        types.push_back(fieldType(schema, index));
    }
    std::vector<std::string> texts;
    for (const char* value : values)
        texts.push_back(toStore(value, schema));
    selectionWalk(store, selection, WriteBack::Whole, [&](Feature& feature) {
        // Pairs are applied in the order given: if a field is named twice, its later value is set
        // last.
        for (size_t k = 0; k < indexes.size(); ++k)
            feature.ChangeAttribute(indexes[k], DataStoreStream::getVariantValue(types[k], texts[k].c_str()));
        return true;
    });
    return true;
}

// Fills each target feature from the first source feature that stands in relation op to its
// geometry. There is no selection here, and targets without a geometry or without a match keep
// their values.
bool DataStoreEdit::updateAtrribute(DataStore* target, DataStore* source, StoreCore::SpatialOperations op)
{
    static const char* const kStep = "copying attributes by position";
    if (target == nullptr || source == nullptr)
        return refuse(target, kStep, "no target or source store given");
    const Ids all = target->CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects);
    if (all.empty())
        return refuse(target, kStep, "the target layer has no features");

    // Index updating stays off across all batches and is turned on again after the loop. No return
    // lies between the two calls; one added there would have to restore the setting first.
    target->SetUpdateSpatialIndex(false);
    for (size_t first = 0; first < all.size(); first += kTargetBatch) {
        Ids batch;
        // The bound keeps the last batch short: with 1000 targets the batches cover positions 0 to
        // 511 and 512 to 999.
        for (size_t i = first; i < std::min(all.size(), first + kTargetBatch); ++i)
            batch.push_back(all[i]);
        Features targets;
        target->GetFeature(batch, targets);
        // The first related source feature of each target, or -1; each
        // source feature is fetched once however many targets it serves.
        std::vector<int> matchOf(targets.size(), -1);
        Ids matches;
        for (size_t i = 0; i < targets.size(); ++i) {
            if (targets[i] == nullptr || targets[i]->GetGeometry() == nullptr)
                continue;
            const Ids related =
                StoreTools::DataStoreFilter::spatialFilterQuery(source, targets[i]->GetGeometry(), op, false);
            if (related.empty())
                continue;
            // matchOf runs parallel to targets and not to batch, so the filling loop below can use
            // the same i. matches collects the same ids, without positions, for the fetch.
            matchOf[i] = related[0];
            matches.push_back(related[0]);
        }
        // unique drops only neighbouring duplicates, so the sort must come first: 7, 3, 7 becomes
        // 3, 7, 7 and then 3, 7.
        std::sort(matches.begin(), matches.end());
        matches.erase(std::unique(matches.begin(), matches.end()), matches.end());
        Features sources;
        if (!matches.empty())
            source->GetFeature(matches, sources);
        // The fetched sources are looked up by id rather than by position, because sorting broke
        // the link with the targets' order. The map borrows its pointers from sources and must not
        // be used after destroyAll(sources).
        std::unordered_map<int, const Feature*> sourceById;
        for (const Feature* match : sources) {
            if (match != nullptr)
                sourceById.emplace(match->FID(), match);
        }
        for (size_t i = 0; i < targets.size(); ++i) {
            // A target is left unfilled both when it had no match (-1) and when its match was not
            // among the fetched features.
            const auto match = matchOf[i] >= 0 ? sourceById.find(matchOf[i]) : sourceById.end();
            if (match != sourceById.end())
                targets[i]->FillWithFeature(match->second, false, false);
        }
        // Null entries are dropped here, but unmatched targets are kept, so they are written back
        // with the values they were read with.
        Features written;
        for (Feature* feature : targets) {
            if (feature != nullptr)
                written.push_back(feature);
        }
        // The write comes before both releases: written holds the same pointers as targets and
        // owns none of them.
        target->UpdateFeature(written);
        destroyAll(targets);
        destroyAll(sources);
    }
    target->SetUpdateSpatialIndex(true);
    target->ResetReading();
    return true;
}

// Copies values between fields of the same feature. The store is taken by reference to its pointer
// because adding a missing target field may replace it, and the caller must then see the new one.
bool DataStoreEdit::cloneAtrribute(DataStore*& store, Ids& selection, Names& targetFieldNames,
                                   Names& sourceFieldNames)
{
    static const char* const kStep = "copying fields";
    if (targetFieldNames.empty() || sourceFieldNames.empty())
        return refuse(store, kStep, "no target or source field names given");
    if (targetFieldNames.size() != sourceFieldNames.size())
        return refuse(store, kStep, "the target and source field names differ in number");
    const FeatureSchema* schema = editableSchema(store, selection, kStep);
    if (schema == nullptr)
        return false;
    std::vector<int> sources;
    for (const char* name : sourceFieldNames) {
        const int index = fieldIndex(schema, name);
        if (index >= 0)
            sources.push_back(index);
    }
    if (sources.empty())
        return refuse(store, kStep, "none of the source fields is in the layer");

    // Target k pairs with found source k; a missing target is added as a
    // copy of its source's definition, which may replace the store.
    std::vector<int> targets;
    for (size_t k = 0; k < sources.size(); ++k) {
        const char* name = targetFieldNames[k];
        int index = fieldIndex(schema, name);
        if (index < 0) {
            // The source's definition is cloned so that the new field gets its type and width; a
            // 254 wide text field stands in when no definition is returned. The unique_ptr keeps
            // ownership of the clone, also on the early return below.
            const StoreCore::Field* sourceField = schema->GetField(static_cast<uint64_t>(sources[k]));
            std::unique_ptr<StoreCore::Field, void (*)(StoreCore::Field*)> added(
                sourceField != nullptr ? sourceField->Clone()
                                       : StoreCore::Field::CreateField("", "", StoreCore::DataType_String, 254),
                StoreCore::Field::DestroyField);
            added->SetName(toStore(name, schema).c_str());
            // Only the shape of the source field is wanted, not its constraints. Features outside
            // the selection get no value from this copy, which a unique or not-null field could
            // reject, and a copied key flag would claim a second primary key.
            added->SetPrimaryKey(false);
            added->SetUnique(false);
            added->SetNotNULL(false);
            StoreTools::DataStoreSchemaModify::dataInsertField(store, added.get());
            // The old schema pointer may belong to a replaced store, so it is read again before
            // the new field is looked up.
            schema = store->GetFeatureSchema();
            if (schema == nullptr)
                return refuse(store, kStep, "the store has no schema after adding a field");
            index = fieldIndex(schema, name);
        }
        targets.push_back(index);
    }
    // Adding a field may have renumbered nothing, but read the sources again
    // under the current schema so that both ends use its keys.
    sources.clear();
    for (const char* name : sourceFieldNames) {
        const int index = fieldIndex(schema, name);
        if (index >= 0)
            sources.push_back(index);
    }
    selectionWalk(store, selection, WriteBack::Whole, [&](Feature& feature) {
        const StoreCore::AttributeMap& attributes = feature.Attributemap();
        if (attributes.empty())
            return true;
        for (size_t k = 0; k < targets.size() && k < sources.size(); ++k) {
            // A feature that holds no entry for the source field keeps what its target field had;
            // it is not cleared.
            if (targets[k] < 0 || !attributes.find(sources[k]))
                continue;
            // The value is held in a variable of its own, so the change does not read from the
            // attribute map while altering the feature.
            const Variant value = attributes.at(sources[k]);
            feature.ChangeAttribute(targets[k], value);
        }
        return true;
    });
    return true;
}

// Replaces the search text in values where its first occurrence lies at an allowed place. places
// is a set of bits that may be combined, and a position of 0 or more additionally demands that
// exact byte offset; a negative one accepts any.
bool DataStoreEdit::minusAtrribute(DataStore* store, Ids& selection, const char* fieldName, const char* search,
                                   const char* replacement, unsigned char places, int position)
{
    static const char* const kStep = "cutting text out of a field";
    if (fieldName == nullptr || search == nullptr)
        return refuse(store, kStep, "no field name or search text given");
    const FeatureSchema* schema = nullptr;
    const int index = editableField(store, selection, fieldName, kStep, schema);
    if (index < 0)
        return false;
    const DataType type = fieldType(schema, index);
    const std::string t = toStore(search, schema);
    const std::string r = toStore(replacement, schema);
    // An empty search text would never end a replacement: values stay.
    if (t.empty())
        return true;
    selectionWalk(store, selection, WriteBack::Changed, [&](Feature& feature) {
        const StoreCore::AttributeMap& attributes = feature.Attributemap();
        // A feature without an entry for the field is treated as having an empty value and is left
        // alone.
        const std::string v = attributes.find(index) ? variantToString(attributes.at(index)) : std::string();
        if (v.empty() || v.size() < t.size())
            return false;
        const std::string::size_type d = v.find(t);
        if (d == std::string::npos)
            return false;
        // e is the offset at which t would end the value. With v "abcab" and t "ab", d is 0 and e
        // is 3, so the value counts as a match at the start. If v equals t, both are 0 and the
        // start and end bits each accept it, while the inside bit does not.
        const std::string::size_type e = v.size() - t.size();
        const bool qualifies = ((places & kPlaceStart) != 0 && d == 0) ||
                               ((places & kPlaceInside) != 0 && d > 0 && d != e) ||
                               ((places & kPlaceEnd) != 0 && d == e);
        if (!qualifies || (position >= 0 && d != static_cast<std::string::size_type>(position)))
            return false;
        // The place test looks at the first occurrence, but the whole value goes to replaceAll.
        feature.ChangeAttribute(index, DataStoreStream::getVariantValue(type, replaceAll(v, t, r).c_str()));
        return true;
    });
    return true;
}

// Inserts text at one place per value. The places are tried in the order start, inside, end, and
// the first that applies wins, even if more bits are set.
bool DataStoreEdit::addAtrribute(DataStore* store, Ids& selection, const char* fieldName, const char* text,
                                 unsigned char places, int position)
{
    static const char* const kStep = "putting text into a field";
    if (fieldName == nullptr || text == nullptr)
        return refuse(store, kStep, "no field name or text given");
    const FeatureSchema* schema = nullptr;
    const int index = editableField(store, selection, fieldName, kStep, schema);
    if (index < 0)
        return false;
    const DataType type = fieldType(schema, index);
    const std::string t = toStore(text, schema);
    selectionWalk(store, selection, WriteBack::Changed, [&](Feature& feature) {
        const StoreCore::AttributeMap& attributes = feature.Attributemap();
        const std::string v = attributes.find(index) ? variantToString(attributes.at(index)) : std::string();
        std::string changed;
        if ((places & kPlaceStart) != 0) {
            changed = t + v;
        } else if ((places & kPlaceInside) != 0 && position >= 0 && static_cast<size_t>(position) < v.size()) {
            changed = v;
            changed.insert(static_cast<size_t>(position), t);
        } else if ((places & kPlaceEnd) != 0) {
            changed = v + t;
            // This happens only when value and text are both empty, so there is nothing to store.
            if (changed.empty())
                return false;
        } else {
            return false;
        }
        feature.ChangeAttribute(index, DataStoreStream::getVariantValue(type, changed.c_str()));
        return true;
    });
    return true;
}

} // namespace OverlayOps
} // namespace Vel
