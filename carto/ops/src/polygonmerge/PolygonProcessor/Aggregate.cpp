#include "ProcessorInternal.h"

#include "../../support/StoreHelpers.h"

#include <CartoKernel/aggregate/PolygonAggregate.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreStream.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace Vel {
namespace CartoKernel {

std::vector<ProcessorClass> processorClasses(StoreCore::DataStore* store, const char* field)
{
    std::vector<ProcessorClass> classes;
    StoreCore::StoreCoreVectorT<int> counts;
    StoreCore::StoreCoreVectorT<char*> fidTexts;
    StoreCore::StoreCoreVectorT<char*> values =
        StoreTools::DataStoreFilter::classifyField(store, field, counts, fidTexts, -1);
    for (std::size_t i = 0; i < fidTexts.size(); ++i) {
        ProcessorClass entry;
        for (int id : polygonMergeParseIds(fidTexts[i]))
            entry.ids.push_back(id);
        entry.value = i < values.size() && values[i] != nullptr ? values[i] : "";
        classes.push_back(entry);
        StoreTools::DataStoreFilter::freeString(fidTexts[i]);
    }
    for (char* text : values)
        StoreTools::DataStoreFilter::freeString(text);
    return classes;
}

void processorVisitOrdinals(StoreCore::DataStore* store, const PolygonProcessor::IdList& ids,
                            const std::function<void(StoreCore::Feature&, std::size_t)>& visit)
{
    std::size_t ordinal = 0;
    visitFeatureBlocks(store, ids, [&](StoreCore::Feature& feature) {
        if (feature.GetGeometry() != nullptr)
            visit(feature, ordinal++);
        return true;
    });
}

int processorResultField(StoreCore::DataStore*& store, const char* name, StoreCore::DataType& type)
{
    bool created = false;
    const int index = polygonMergeEnsureTextField(store, name, 32, created);
    type = StoreCore::DataType_String;
    if (index >= 0) {
        const StoreCore::Field* field = store->GetFeatureSchema()->GetField(static_cast<std::uint64_t>(index));
        if (field != nullptr)
            type = field->Datatype();
    }
    return index;
}

bool processorFail(const char* operation, const std::string& why)
{
    return StoreCore::LastError::fail(std::string(kPolygonProcessorSubject) + ", " + operation, why);
}

namespace {

constexpr const char* kAggregateOperation = "aggregation";

bool aggregateStoreUsable(StoreCore::DataStore* store)
{
    return polygonMergeUpdatable(store) && store->GetFeatureSchema() != nullptr;
}

// The groups of the listed features (all of them for an empty list), each
// a list of ordinals.
PolygonAggregate::IndexLists aggregateGroups(StoreCore::DataStore* store, PolygonProcessor::IdList& ids,
                                             double regionThreshold, double thresholdScale)
{
    PolygonAggregate aggregate;
    aggregate.setRegionThreshold(regionThreshold);
    listAllFeaturesIfEmpty(store, ids);
    processorVisitOrdinals(store, ids, [&](StoreCore::Feature& feature, std::size_t) {
        aggregate.addGeometry(feature.GetGeometry());
    });
    store->ResetReading();
    aggregate.aggregatePolygons(thresholdScale);
    PolygonAggregate::IndexLists groups;
    aggregate.getAggregateResult(groups);
    return groups;
}

} // namespace

bool PolygonProcessor::processPolygonAggregate(DataStore*& store, const char* resultField, double regionThreshold,
                                               double thresholdScale)
{
    IdList ids;
    return processPolygonAggregate(store, ids, resultField, regionThreshold, thresholdScale, nullptr);
}

bool PolygonProcessor::processPolygonAggregate(DataStore*& store, IdList& ids, const char* resultField,
                                               double regionThreshold, double thresholdScale, const char* prefix)
{
    if (resultField == nullptr || *resultField == '\0' || !aggregateStoreUsable(store))
        return processorFail(kAggregateOperation, "no result field or no updatable store with a schema");
    StoreCore::DataType type = StoreCore::DataType_String;
    const int field = processorResultField(store, resultField, type);
    if (field < 0)
        return false;
    const PolygonAggregate::IndexLists groups = aggregateGroups(store, ids, regionThreshold, thresholdScale);
    std::map<std::uint64_t, std::size_t> groupOf;
    for (std::size_t k = 0; k < groups.size(); ++k)
        for (const std::uint64_t ordinal : groups[k])
            groupOf[ordinal] = k;
    const bool prefixed = prefix != nullptr && *prefix != '\0';
    bool written = true;
    store->SetUpdateSpatialIndex(false);
    processorVisitOrdinals(store, ids, [&](StoreCore::Feature& feature, std::size_t ordinal) {
        const auto group = groupOf.find(ordinal);
        if (group == groupOf.end())
            return;
        const StoreCore::Variant value =
            prefixed ? StoreTools::DataStoreStream::getVariantValue(
                           type, (std::string(prefix) + "_" + std::to_string(group->second)).c_str())
                     : variantFromInteger(type, group->second);
        feature.ChangeAttribute(field, value);
        if (!store->UpdateFeature(&feature)) {
            StoreCore::LastError::setIfNone(std::string("aggregation of layer ") + store->GetLayerName(),
                                            "refused the group of feature " + std::to_string(feature.FID()));
            written = false;
        }
    });
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return written;
}

bool PolygonProcessor::processPolygonAggregate(DataStore*& store, const char* classField, const char* resultField,
                                               double regionThreshold, double thresholdScale)
{
    if (resultField == nullptr || *resultField == '\0' || !aggregateStoreUsable(store))
        return processorFail(kAggregateOperation, "no result field or no updatable store with a schema");
    std::vector<ProcessorClass> classes = processorClasses(store, classField);
    if (classes.empty())
        return processorFail(kAggregateOperation, std::string("no class of field ") + (classField ? classField : ""));
    bool any = false;
    for (std::size_t i = 0; i < classes.size(); ++i) {
        const std::string prefix = classes[i].value.empty() ? "i" + std::to_string(i) : classes[i].value;
        any = processPolygonAggregate(store, classes[i].ids, resultField, regionThreshold, thresholdScale,
                                      prefix.c_str())
              || any;
    }
    return any;
}

bool PolygonProcessor::processPolygonAggregate(DataStore*& store, IdList& ids, TextList& groups,
                                               double regionThreshold, double thresholdScale)
{
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return processorFail(kAggregateOperation, "no store with a schema");
    for (const auto& group : aggregateGroups(store, ids, regionThreshold, thresholdScale)) {
        std::string text;
        for (std::size_t i = 0; i < group.size(); ++i)
            text += (i == 0 ? "" : ",") + std::to_string(group[i]);
        char* copy = static_cast<char*>(std::malloc(text.size() + 1));
        if (copy == nullptr)
            return processorFail(kAggregateOperation, "out of memory for the group texts");
        std::memcpy(copy, text.c_str(), text.size() + 1);
        groups.push_back(copy);
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
