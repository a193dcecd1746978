#include "ProcessorInternal.h"

#include <CartoKernel/aggregate/PolygonAdjoin.h>
#include <CartoKernel/index/PolygonIdentify.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <cstring>
#include <map>

namespace Vel {
namespace CartoKernel {

namespace {

bool adjoinSameStore(StoreCore::DataStore* a, StoreCore::DataStore* b)
{
    if (a == b)
        return true;
    const char* ca = a->GetConnection()->GetConnectionString();
    const char* cb = b->GetConnection()->GetConnectionString();
    const char* la = a->GetLayerName();
    const char* lb = b->GetLayerName();
    return ca != nullptr && cb != nullptr && la != nullptr && lb != nullptr && std::strcmp(ca, cb) == 0
           && std::strcmp(la, lb) == 0;
}

} // namespace

bool PolygonProcessor::processPolygonAdjoin(DataStore* source, const char* classField, DataStore* target,
                                            double regionThreshold, double adjoinDistance)
{
    static const char* const operation = "adjoining";
    if (source == nullptr || classField == nullptr || *classField == '\0' || source->GetConnection() == nullptr
        || !polygonMergeUpdatable(target) || source->GetFeatureSchema() == nullptr
        || polygonMergeFieldIndex(source, classField) < 0)
        return processorFail(operation, "no source with the class field or no updatable target");
    const bool same = adjoinSameStore(source, target);
    bool written = true;
    for (const ProcessorClass& entry : processorClasses(source, classField)) {
        PolygonAdjoin adjoin;
        adjoin.setRegionThreshold(regionThreshold);
        processorVisitOrdinals(source, entry.ids,
                               [&](StoreCore::Feature& feature, std::size_t) { adjoin.addGeometry(feature.GetGeometry()); });
        adjoin.adjoinTopologize(adjoinDistance);
        PolygonAdjoin::GeometryList& adjoined = adjoin.getAdjoinPolygons();
        PolygonIdentify::PairList pairs;
        PolygonIdentify::polygonIdentifyPolygon(adjoin.getOriginPolygons(), adjoined, pairs);
        std::map<std::size_t, int> match;
        for (std::size_t p = 0; p + 1 < pairs.size(); p += 2)
            match[static_cast<std::size_t>(pairs[p])] = pairs[p + 1];
        processorVisitOrdinals(source, entry.ids, [&](StoreCore::Feature& feature, std::size_t ordinal) {
            const auto found = match.find(ordinal);
            if (found == match.end() || found->second < 0 || static_cast<std::size_t>(found->second) >= adjoined.size())
                return;
            // The adjoin object keeps the polygon.
            feature.SetGeometryRef(adjoined[static_cast<std::size_t>(found->second)]);
            bool stored = false;
            if (same) {
                stored = target->UpdateFeature(&feature);
            } else {
                feature.SetFeatureSchema(target->GetFeatureSchema());
                feature.SetFID(-1);
                stored = target->InsertFeature(&feature) >= 0;
            }
            feature.SetGeometryRef(nullptr);
            if (!stored) {
                StoreCore::LastError::setIfNone(std::string(kPolygonProcessorSubject) + ", adjoining, target layer "
                                                    + target->GetLayerName(),
                                                "refused an adjoined polygon");
                written = false;
            }
        });
    }
    target->ResetReading();
    return written;
}

} // namespace CartoKernel
} // namespace Vel
