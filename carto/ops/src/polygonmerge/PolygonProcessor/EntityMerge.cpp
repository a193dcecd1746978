#include "ProcessorInternal.h"

#include "../../common/SchemaText.h"
#include "../../support/StoreHelpers.h"

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <map>
#include <memory>
#include <string>

namespace Vel {
namespace CartoKernel {

namespace {

struct EntityFeatures {
    StoreCore::StoreCoreVectorT<StoreCore::Feature*> list;
    ~EntityFeatures()
    {
        for (StoreCore::Feature* feature : list)
            StoreCore::Feature::DestroyFeature(feature);
    }
};

} // namespace

bool PolygonProcessor::polygonEntityMerge(DataStore* source, const char* classField, DataStore* target,
                                          ValuePairs& valuePairs, DataStore* secondSource, const char* secondField)
{
    static const char* const operation = "entity merge";
    if (source == nullptr || classField == nullptr || *classField == '\0' || !polygonMergeUpdatable(target)
        || source->GetFeatureSchema() == nullptr)
        return processorFail(operation, "no source with a schema, no class field or no updatable target");
    if (valuePairs.size() % 2 != 0)
        return processorFail(operation, "the value pairs hold an odd number of entries");
    std::map<std::string, std::string> mapped;
    for (std::size_t i = 0; i + 1 < valuePairs.size(); i += 2)
        mapped.emplace(valuePairs[i] != nullptr ? valuePairs[i] : "", valuePairs[i + 1] != nullptr ? valuePairs[i + 1] : "");
    const bool related = secondField != nullptr && *secondField != '\0';
    DataStore* relatedStore = secondSource != nullptr ? secondSource : source;
    bool written = true;
    BulkInsert bulk(target);
    for (const ProcessorClass& entry : processorClasses(source, classField)) {
        EntityFeatures members;
        IdList ids = entry.ids;
        source->GetFeature(ids, members.list);
        EntityFeatures relatives;
        if (related && relatedStore->GetFeatureSchema() != nullptr) {
            const auto found = mapped.find(entry.value);
            const std::string value = found != mapped.end() ? found->second : entry.value;
            const std::string field = toSchemaText(secondField, relatedStore->GetFeatureSchema()->GetStringEncoding());
            IdList matching = relatedStore->CriteriaQuery(fieldEqualsTextCondition(field, value).c_str(), nullptr,
                                                          StoreCore::SpatialOperations_Intersects);
            if (matching.size() > 0)
                relatedStore->GetFeature(matching, relatives.list);
        }
        PolygonMerge::GeometryList geometries;
        StoreCore::Feature* carrier = nullptr;
        for (StoreCore::Feature* feature : relatives.list) {
            if (feature == nullptr)
                continue;
            carrier = feature;
            if (feature->GetGeometry() != nullptr)
                geometries.push_back(feature->GetGeometry());
        }
        StoreCore::Feature* lastMember = nullptr;
        for (StoreCore::Feature* feature : members.list) {
            if (feature == nullptr)
                continue;
            lastMember = feature;
            if (feature->GetGeometry() != nullptr)
                geometries.push_back(feature->GetGeometry());
        }
        if (lastMember != nullptr)
            carrier = lastMember;
        if (carrier == nullptr || geometries.empty())
            continue;
        Geometries::Geometry* united = PolygonMerge::mergePolygons(geometries);
        if (united == nullptr)
            continue;
        carrier->SetGeometry(united, true);
        carrier->SetFeatureSchema(target->GetFeatureSchema());
        carrier->SetFID(-1);
        written = bulk.insert(*carrier) && written;
    }
    return written;
}

} // namespace CartoKernel
} // namespace Vel
