#include "ProcessorInternal.h"

#include <CartoKernel/index/PolygonIdentify.h>
#include <Geometries/LineString.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreFilter.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

bool PolygonProcessor::processLinkLinesWithPolygon(DataStore* lines, DataStore* polygons, DataStore* output,
                                                   bool oneByOne)
{
    static const char* const operation = "line linking";
    if (lines == nullptr || polygons == nullptr || !polygonMergeUpdatable(output))
        return processorFail(operation, "no line or polygon store or no updatable output");
    bool written = true;
    BulkInsert bulk(output);
    polygons->SetAttributeFilter(nullptr);
    polygons->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    polygons->ResetReading();
    std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> made(StoreCore::Feature::CreateFeature(-1, ""),
                                                                           &StoreCore::Feature::DestroyFeature);
    made->SetFeatureSchema(output->GetFeatureSchema());
    made->FillDefault();
    while (StoreCore::Feature* polygon = polygons->GetNextFeature()) {
        std::unique_ptr<StoreCore::Feature, void (*)(StoreCore::Feature*)> held(polygon,
                                                                               &StoreCore::Feature::DestroyFeature);
        if (polygon->GetGeometry() == nullptr)
            continue;
        IdList ids = StoreTools::DataStoreFilter::spatialFilterQuery(lines, polygon->GetGeometry(),
                                                                     StoreCore::SpatialOperations_Intersects, false);
        if (ids.size() == 0)
            continue;
        StoreCore::StoreCoreVectorT<StoreCore::Feature*> read;
        lines->GetFeature(ids, read);
        PolygonIdentify::GeometryList geometries;
        for (StoreCore::Feature* line : read)
            if (line != nullptr && line->GetGeometry() != nullptr)
                geometries.push_back(line->GetGeometry());
        PolygonIdentify::LineList linked;
        PolygonIdentify::linkLinesInGeometry(polygon->GetGeometry(), geometries, linked, oneByOne);
        for (StoreCore::Feature* line : read)
            StoreCore::Feature::DestroyFeature(line);
        for (Geometries::LineString* link : linked) {
            made->SetFID(-1);
            made->SetGeometry(link, true);
            written = bulk.insert(*made) && written;
        }
    }
    polygons->ResetReading();
    return written;
}

} // namespace CartoKernel
} // namespace Vel
