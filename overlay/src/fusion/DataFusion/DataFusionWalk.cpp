// The walk of dataFusion: every feature of one store, its chosen values
// handed to a value operation, the outcome written back.

#include <OverlayOps/fusion/DataFusion.h>
#include <OverlayOps/fusion/FusionValues.h>

#include "FusionStoreSteps.h"

#include <StoreCore/AttributeMap.h>
#include <StoreCore/LastError.h>

#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::StoreCoreVectorT;
using StoreCore::Variant;
using FusionSteps::clearFilters;
using FusionSteps::FeaturePtr;
using FusionSteps::fieldIndex;
using FusionSteps::say;

namespace {

using Names = StoreCoreVectorT<const char*>;
using Values = StoreCoreVectorT<Variant>;

// The subject line for LastError. A layer whose name is null or empty shows as "(unnamed)", so the
// text never ends in a blank and no null pointer reaches the string.
std::string subjectOf(DataStore* store)
{
    const char* layer = store != nullptr ? store->GetLayerName() : nullptr;
    return std::string("field arithmetic on layer ") + (layer != nullptr && *layer != '\0' ? layer : "(unnamed)");
}

// Reports through two channels: the message is appended to this thread's message text and also set
// as the last error. It always gives false, so a walk can end with "return fail(...)"; checkInput
// ignores that value and returns null instead.
bool fail(DataStore* store, const std::string& message)
{
    say(message);
    StoreCore::LastError::set(store != nullptr ? subjectOf(store) : "field arithmetic", message);
    return false;
}

// The checks before any walk: a store with features and some field names.
FeatureSchema* checkInput(DataStore* store, const Names& fieldNames)
{
    if (store == nullptr) {
        fail(store, "datastore input is null!");
        return nullptr;
    }
    // This comes after the null check because it already calls into the store. An empty store
    // counts as a failure here, not as a walk with nothing to do.
    if (store->GetFeatureCount(true) == 0) {
        fail(store, "datastore input is empty!");
        return nullptr;
    }
    FeatureSchema* schema = store->GetFeatureSchema();
    if (schema == nullptr) {
        fail(store, "datastore input has no schema!");
        return nullptr;
    }
    if (fieldNames.empty()) {
        fail(store, "originalField is empty!");
        return nullptr;
    }
    return schema;
}

// The indexes of the names found, in order (a name given twice is listed
// twice); each missing name is reported and passed over, a null one passed
// over silently.
std::vector<int> fieldIndexes(DataStore* store, const FeatureSchema* schema, const Names& fieldNames)
{
    // For the names "a", null, "x", "a", where only "x" is missing, the result holds the index of
    // "a" twice and the messages gain "Field:x doesn't exist!". Positions therefore follow the
    // names found, not the names given.
    std::vector<int> indexes;
    std::string missing;
    for (const char* name : fieldNames) {
        if (name == nullptr)
            continue;
        const int index = fieldIndex(schema, name);
        if (index < 0) {
            say(std::string("Field:") + name + " doesn't exist!");
            // Builds a comma-separated list, such as "x, y", which is used only when no name at
            // all was found.
            missing += missing.empty() ? name : std::string(", ") + name;
            continue;
        }
        indexes.push_back(index);
    }
    // Some missing names alone do not set the last error, since the walk goes on with the rest. If
    // every name was null, the list in brackets is left out.
    if (indexes.empty())
        StoreCore::LastError::set(subjectOf(store), "none of the fields is in the layer" +
                                                        (missing.empty() ? std::string() : " (" + missing + ")"));
    return indexes;
}

// Copies of the feature's values under the indexes; false when the feature
// has no value under one of them.
bool gatherValues(const Feature* feature, const std::vector<int>& indexes, Values& values)
{
    // On success values[i] belongs to indexes[i]. On false the values gathered so far stay in the
    // buffer, so the caller must skip the feature and not use them.
    const StoreCore::AttributeMap& attributes = feature->Attributemap();
    values.clear();
    for (int index : indexes) {
        if (!attributes.find(index))
            return false;
        values.push_back(attributes.at(index));
    }
    return true;
}

// Spatial index updates off for the walk (its caller has cleared the
// filters); on and the reading reset again when it ends, however it ends.
class WalkScope {
public:
    explicit WalkScope(DataStore* store) : m_store(store) { m_store->SetUpdateSpatialIndex(false); }
    ~WalkScope()
    {
        m_store->SetUpdateSpatialIndex(true);
        m_store->ResetReading();
    }
    // A copy would switch index updates back on and reset the reading when it died, in the middle
    // of the walk.
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    DataStore* m_store;
};

// The result-field forms; compute(values, result) runs the operation.
template <typename Compute>
bool resultFieldWalk(DataStore* store, const Names& fieldNames, const char* resultFieldName, Compute compute)
{
    // Cleared before any check, so that the messages of the checks themselves belong to this call.
    fusionMessages().clear();
    FeatureSchema* schema = checkInput(store, fieldNames);
    if (schema == nullptr)
        return false;
    if (resultFieldName == nullptr)
        return fail(store, "resultField is null!");
    const int resultIndex = fieldIndex(schema, resultFieldName);
    const StoreCore::Field* resultField = resultIndex >= 0 ? schema->GetField(resultIndex) : nullptr;
    if (resultField == nullptr)
        return fail(store, std::string("flagField:") + resultFieldName + " doesn't exist!");
    const StoreCore::DataType resultType = resultField->Datatype();

    clearFilters(store);
    const std::vector<int> indexes = fieldIndexes(store, schema, fieldNames);
    if (indexes.empty())
        return false;

    // Created only once the checks have passed, so the returns above leave the index setting
    // alone. From here on every exit, including the type failure inside the loop, goes through its
    // destructor.
    WalkScope scope(store);
    Values values;
    while (FeaturePtr feature{store->GetNextFeature()}) {
        // A feature lacking one of the values is left unchanged, and the walk goes on.
        if (!gatherValues(feature.get(), indexes, values))
            continue;
        // Made anew for each feature, so no result carries over from the one before; it starts
        // with the field's type, which the operation can read.
        Variant result(resultType);
        compute(values, result);
        // The type is checked before anything is written to this feature. Features handled earlier
        // in the walk have already been updated, and nothing here undoes that.
        if (result.type() != resultType)
            return fail(store, "calculate result type different with field type!");
        feature->ChangeAttribute(resultIndex, result);
        store->UpdateFeature(feature.get());
    }
    // True means the walk reached its end, even if every feature was skipped.
    return true;
}

// The in-place forms; change(values) runs the operation.
template <typename Change>
bool inPlaceWalk(DataStore* store, const Names& fieldNames, Change change)
{
    fusionMessages().clear();
    FeatureSchema* schema = checkInput(store, fieldNames);
    if (schema == nullptr)
        return false;
    clearFilters(store);
    const std::vector<int> indexes = fieldIndexes(store, schema, fieldNames);
    if (indexes.empty())
        return false;

    WalkScope scope(store);
    Values values;
    while (FeaturePtr feature{store->GetNextFeature()}) {
        if (!gatherValues(feature.get(), indexes, values))
            continue;
        change(values);
        // The double bound allows for an operation that changes the number of values: surplus ones
        // are ignored, and fields left without one keep their value. For a field listed twice the
        // later value wins: 4 and 5 for the same index leave 5.
        for (size_t i = 0; i < indexes.size() && i < values.size(); ++i)
            feature->ChangeAttribute(indexes[i], values[i]);
        store->UpdateFeature(feature.get());
    }
    return true;
}

} // namespace

// Returns a copy, so a later call that clears the thread's text does not affect it. Messages are
// joined without a separator.
std::string DataFusion::getMessages()
{
    return fusionMessages();
}

bool DataFusion::dataFusion(DataStore* store, const Names& fieldNames, const char* resultFieldName,
                            FusionOperation operation)
{
    return resultFieldWalk(store, fieldNames, resultFieldName,
                           [operation](const Values& values, Variant& result) { operation(values, result); });
}

bool DataFusion::dataFusion(DataStore* store, const Names& fieldNames, const char* resultFieldName,
                            const Names& constants, FusionOperationWithConstants operation)
{
    // The constants are captured by reference, which holds because the walk finishes before this
    // call returns. They go to the operation as given.
    return resultFieldWalk(store, fieldNames, resultFieldName, [operation, &constants](const Values& values,
                                                                                       Variant& result) {
        operation(values, constants, result);
    });
}

bool DataFusion::dataFusion(DataStore* store, const Names& fieldNames, InPlaceFusionOperation operation)
{
    return inPlaceWalk(store, fieldNames, [operation](Values& values) { operation(values); });
}

bool DataFusion::dataFusion(DataStore* store, const Names& fieldNames, const Names& constants,
                            InPlaceFusionOperationWithConstants operation)
{
    return inPlaceWalk(store, fieldNames, [operation, &constants](Values& values) { operation(values, constants); });
}

} // namespace OverlayOps
} // namespace Vel
