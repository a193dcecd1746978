// Deletion percentages of DataStoreEdit: area features get a percentage
// that grows with the density of the source features inside them.

#include <OverlayOps/edit/DataStoreEdit.h>
#include <OverlayOps/fusion/DataFusion.h>
#include <OverlayOps/fusion/FusionValues.h>

#include "EditSupport.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <StoreCore/AttributeMap.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreSchemaModify.h>
#include <StoreTools/DataStoreStream.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace OverlayOps {

using namespace DataStoreEditSupport;
using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;

namespace {

// Gives each area feature of the target a percentage between two bounds, scaled linearly by its
// density, the count of intersecting source features divided by its area. Counts are first written
// to a field by dataStatistics, then read back with the areas into plain records, from which the
// percentages are worked out and written in batches. Both fields are added through ensureField
// when missing, which may replace the target store, so schemas and keys are read again after that
// step.
constexpr size_t kWriteBatch = 512;
// The width of the text fields added for counts and percentages.
constexpr int kAddedFieldWidth = 32;

std::string quoted(const char* name)
{
    return std::string("\"") + (name != nullptr ? name : "") + "\"";
}

// The field's key, adding it first as a text field when it is missing;
// -1 with the reason left when it cannot be added.
int ensureField(DataStore*& store, const char* name, const char* step)
{
    const int key = fieldIndex(store->GetFeatureSchema(), name);
    if (key >= 0)
        return key;
    // The insertion may change the caller's store pointer, which is why it is passed by reference
    // and tested for null again below.
    if (!StoreTools::DataStoreSchemaModify::dataInsertField(store, name != nullptr ? name : "", kAddedFieldWidth)) {
        refuse(store, step, "the field " + quoted(name) + " could not be added: " + StoreCore::LastError::text());
        return -1;
    }
    const FeatureSchema* schema = store != nullptr ? store->GetFeatureSchema() : nullptr;
    const int added = schema != nullptr ? fieldIndex(schema, name) : -1;
    if (added < 0)
        refuse(store, step, "the field " + quoted(name) + " is not in the layer after it was added");
    return added;
}

// One measured target feature. It refers to its feature by id alone, so the records stay usable
// after the reading ends and while the percentage field is added.
struct Measured {
    double count;
    double area;
    int fid;
    double density;
    double percent;
};

} // namespace

bool DataStoreEdit::cacDeletePercent(DataStore* source, DataStore*& target, const char* percentField,
                                     double minPercent, double maxPercent, const char* countField)
{
    static const char* const kStep = "deletion percentages";
    if (source == nullptr || target == nullptr)
        return refuse(target != nullptr ? target : source, kStep, "no source or target store given");
    if (target->GetFeatureSchema() == nullptr)
        return refuse(target, kStep, "the target store has no schema");
    // The count field has to exist before the statistics run, as its name is handed to them.
    if (ensureField(target, countField, kStep) < 0)
        return false;

    // Count the source features intersecting each target feature.
    const std::string countName = countField != nullptr ? countField : "";
    if (!DataFusion::dataStatistics(source, target, countName.c_str(), StoreCore::SpatialOperations_Intersects))
        return false;
    FeatureSchema* schema = target->GetFeatureSchema();
    if (schema == nullptr)
        return refuse(target, kStep, "the target store has no schema");
    const int countKey = fieldIndex(schema, countField);
    if (countKey < 0)
        return refuse(target, kStep, "the count field " + quoted(countField) + " is not in the layer");

    // Measure: count and area of every feature with a geometry and an area.
    std::vector<Measured> records;
    {
        // Reading is limited to the count and the geometry, and the braces end that limit before
        // any percentage is written.
        ReadOnlyFieldsScope countAndGeometry(schema, {countKey, schema->GetFieldIndex(schema->GetGeometryColumn())});
        target->ResetReading();
        // Filters left on the store by earlier work would hide features, so both are cleared for a
        // full pass.
        target->SetAttributeFilter(nullptr);
        target->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
        while (FeaturePtr feature{target->GetNextFeature()}) {
            if (feature->GetGeometry() == nullptr)
                continue;
            const double area = Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry());
            // The density divides by the area, so features without one are left out here and get
            // no percentage.
            if (area == 0.0)
                continue;
            const StoreCore::AttributeMap& attributes = feature->Attributemap();
            // An added count field holds text, so the value goes through numberFromValue; a
            // missing entry counts as 0.
            const double count = attributes.find(countKey) ? numberFromValue(attributes.at(countKey)) : 0.0;
            records.push_back({count, area, feature->FID(), 0.0, 0.0});
        }
        target->ResetReading();
    }
    // front and back below need at least one record. Refusing here also means that no percentage
    // field is added for nothing.
    if (records.empty())
        return refuse(target, kStep, "no target feature has an area");

    for (Measured& record : records)
        record.density = record.count / record.area;
    // Descending order puts the highest density at the front and the lowest at the back; equal
    // densities keep their reading order.
    std::stable_sort(records.begin(), records.end(),
                     [](const Measured& a, const Measured& b) { return a.density > b.density; });
    const double densest = records.front().density;
    const double sparsest = records.back().density;
    // With bounds 20 and 60 and densities 2, 1 and 0, the middle record gets (1 - 0) / (2 - 0) *
    // 40 + 20 = 40, the densest 60 and the sparsest 20.
    for (Measured& record : records) {
        // One record, or all of one density (0 / 0): the mean of the bounds.
        record.percent = densest == sparsest
                             ? (minPercent + maxPercent) * 0.5
                             : (record.density - sparsest) / (densest - sparsest) * (maxPercent - minPercent) +
                                   minPercent;
    }

    const int percentKey = ensureField(target, percentField, kStep);
    if (percentKey < 0)
        return false;
    schema = target->GetFeatureSchema();
    // A field that already existed keeps its own type, so the value is built for that type and not
    // assumed to be text.
    const StoreCore::DataType type = fieldType(schema, percentKey);

    target->SetUpdateSpatialIndex(false);
    Ids batch;
    Features fetched;
    for (size_t first = 0; first < records.size(); first += kWriteBatch) {
        batch.clear();
        const size_t last = std::min(records.size(), first + kWriteBatch);
        for (size_t i = first; i < last; ++i)
            batch.push_back(records[i].fid);
        fetched.clear();
        target->GetFeature(batch, fetched);
        // Fetched features come in the order asked, missing ones left out.
        size_t next = first;
        for (Feature* feature : fetched) {
            if (feature == nullptr)
                continue;
            // Records and fetched features are walked side by side. For ids 9, 4, 7 with 4
            // missing, the fetch gives 9 and 7, and next steps over 4. This relies on both having
            // the same order.
            while (next < last && records[next].fid != feature->FID())
                ++next;
            if (next == last)
                break;
            feature->ChangeAttribute(percentKey,
                                     StoreTools::DataStoreStream::getVariantValue(type, records[next].percent));
            target->UpdateFeature(feature);
        }
        // The features are freed after their updates; the pointers left in fetched are cleared
        // before the next fetch.
        destroyAll(fetched);
    }
    // Pairs with the switch before the loop, which has no return inside it.
    target->SetUpdateSpatialIndex(true);
    target->ResetReading();
    return true;
}

} // namespace OverlayOps
} // namespace Vel
