#include "ProcessorInternal.h"

#include <CartoKernel/aggregate/PolygonMerge.h>
#include <Geometries/Geometry.h>
#include <Geometries/GeometryFactory.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <OverlayOps/DataStoreExtract.h>
#include <StoreTools/DataStoreFilter.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace Vel {
namespace CartoKernel {

namespace {

using ProcessorFeature = std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)>;

ProcessorFeature processorHold(StoreCore::Feature* feature)
{
    return ProcessorFeature(feature, &StoreCore::Feature::DestroyFeature);
}

bool processorInsert(StoreCore::DataStore* target, StoreCore::Feature& feature, const char* operation)
{
    feature.SetFeatureSchema(target->GetFeatureSchema());
    feature.SetFID(-1);
    if (target->InsertFeature(&feature) >= 0)
        return true;
    StoreCore::LastError::setIfNone(std::string(kPolygonProcessorSubject) + ", " + operation + ", target layer "
                                        + target->GetLayerName(),
                                    "refused a merged polygon");
    return false;
}

} // namespace

bool PolygonProcessor::processPolygonMerge(DataStore* source, const char* classField, DataStore* target, double,
                                           double)
{
    static const char* const operation = "merge by class";
    if (source == nullptr || classField == nullptr || *classField == '\0' || source->GetConnection() == nullptr
        || !polygonMergeUpdatable(target) || source->GetFeatureSchema() == nullptr
        || polygonMergeFieldIndex(source, classField) < 0)
        return processorFail(operation, "no source with the class field or no updatable target");
    bool written = true;
    {
        BulkInsert bulk(target);
        for (const ProcessorClass& entry : processorClasses(source, classField)) {
            if (entry.ids.size() == 0)
                continue;
            PolygonMerge merge;
            processorVisitOrdinals(source, entry.ids,
                                   [&](StoreCore::Feature& feature, std::size_t) { merge.addSourceGeometry(feature.GetGeometry()); });
            merge.mergePolygons();
            Geometries::Geometry* united = PolygonMerge::mergePolygons(merge.getMergedPolygon());
            if (united == nullptr)
                continue;
            ProcessorFeature last = processorHold(source->GetFeature(entry.ids[entry.ids.size() - 1]));
            if (last == nullptr) {
                Geometries::GeometryFactory::destoryGeometry(united);
                continue;
            }
            last->SetGeometry(united, true);
            written = processorInsert(target, *last, operation) && written;
        }
    }
    return written;
}

bool PolygonProcessor::processPolygonMerge(DataStore* source, DataStore* target)
{
    static const char* const operation = "overlap merge";
    if (source == nullptr || !polygonMergeUpdatable(target))
        return processorFail(operation, "no source or no updatable target");
    if (!OverlayOps::DataStoreExtract::moveSpatialData(source, target, 2048))
        return processorFail(operation, "the source could not be copied into the target");
    // Every merge removes at least one feature, so the passes end; the bound
    // guards against a store that answers otherwise.
    const long limit = static_cast<long>(polygonMergeAllIds(target).size()) + 1;
    bool merged = true;
    for (long pass = 0; merged && pass < limit; ++pass) {
        merged = false;
        const int maximum = target->GetMaxFeatureID();
        for (int id = 0; id <= maximum; ++id) {
            ProcessorFeature visited = processorHold(target->GetFeature(id));
            if (visited == nullptr || visited->GetGeometry() == nullptr)
                continue;
            IdList others;
            for (int other : StoreTools::DataStoreFilter::spatialFilterQuery(
                     target, visited->GetGeometry(), StoreCore::SpatialOperations_Intersects, false))
                if (other != id)
                    others.push_back(other);
            if (others.size() == 0)
                continue;
            others.push_back(id);
            visited.reset();
            StoreCore::StoreCoreVectorT<StoreCore::Feature*> read;
            target->GetFeature(others, read);
            std::vector<ProcessorFeature> features;
            PolygonMerge::GeometryList geometries;
            std::vector<std::tuple<double, int, std::size_t>> ranked; // area, FID, position
            for (StoreCore::Feature* feature : read) {
                features.push_back(processorHold(feature));
                if (feature == nullptr || feature->GetGeometry() == nullptr)
                    continue;
                geometries.push_back(feature->GetGeometry());
                ranked.emplace_back(polygonMergeArea(feature->GetGeometry()), feature->FID(), features.size() - 1);
            }
            Geometries::Geometry* united = PolygonMerge::mergePolygons(geometries);
            if (united == nullptr || ranked.empty()) {
                Geometries::GeometryFactory::destoryGeometry(united);
                continue;
            }
            // The largest area wins; among equal areas the smallest FID.
            const auto keep = *std::min_element(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
                return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
            });
            StoreCore::Feature& kept = *features[std::get<2>(keep)];
            kept.SetGeometry(united, true);
            if (!target->UpdateFeature(&kept))
                return processorFail(operation, std::string("target layer ") + target->GetLayerName()
                                                    + " refused the merged feature " + std::to_string(kept.FID()));
            IdList removed;
            for (const auto& entry : ranked)
                if (std::get<1>(entry) != kept.FID())
                    removed.push_back(std::get<1>(entry));
            if (removed.size() > 0 && !target->DeleteFeature(removed))
                return processorFail(operation, std::string("target layer ") + target->GetLayerName()
                                                    + " refused to delete merged features");
            target->ResetReading();
            merged = true;
        }
    }
    return true;
}

} // namespace CartoKernel
} // namespace Vel
