#include "ProcessorInternal.h"

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <CartoKernel/narrow/GeometryWidth.h>
#include <CartoKernel/skeleton/SkeletonExtraction.h>
#include <Geometries/GeometryDestroyer.h>
#include <Geometries/Polygon.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>
#include <StoreTools/DataStoreStream.h>

#include <memory>

namespace Vel {
namespace CartoKernel {

bool PolygonProcessor::cacPolygonLengthWidth(DataStore*& store, const char* lengthField, const char* widthField)
{
    static const char* const operation = "length and width";
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return processorFail(operation, "no store with a schema");
    const Geometries::GeometryType kind = store->GetFeatureSchema()->GetGeomType();
    if (kind != Geometries::GeometryType_Polygon && kind != Geometries::GeometryType_MultiPolygon)
        return processorFail(operation, std::string("layer ") + store->GetLayerName() + " holds no polygons");
    const bool wantLength = lengthField != nullptr && *lengthField != '\0';
    const bool wantWidth = widthField != nullptr && *widthField != '\0';
    if (!wantLength && !wantWidth)
        return processorFail(operation, "neither a length nor a width field named");
    StoreCore::DataType lengthType = StoreCore::DataType_String;
    StoreCore::DataType widthType = StoreCore::DataType_String;
    const int length = wantLength ? processorResultField(store, lengthField, lengthType) : -1;
    const int width = wantWidth ? processorResultField(store, widthField, widthType) : -1;
    if ((wantLength && length < 0) || (wantWidth && width < 0))
        return false;
    IdList ids;
    if (!listAllFeaturesIfEmpty(store, ids))
        return processorFail(operation, std::string("layer ") + store->GetLayerName() + " has no feature");
    bool written = true;
    store->SetUpdateSpatialIndex(false);
    processorVisitOrdinals(store, ids, [&](StoreCore::Feature& feature, std::size_t) {
        const Geometries::Geometry* geometry = feature.GetGeometry();
        bool changed = false;
        if (width >= 0) {
            if (const auto* polygon = dynamic_cast<const Geometries::Polygon*>(geometry)) {
                GeometryWidth measure;
                measure.setSourcePolygon(polygon);
                measure.calcPolygonWidth();
                feature.ChangeAttribute(width, StoreTools::DataStoreStream::getVariantValue(widthType, measure.getPolygonWidth()));
                changed = true;
            }
        }
        if (length >= 0) {
            std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> line(
                SkeletonExtraction::extractMainSkeletonLine(geometry));
            if (line != nullptr) {
                feature.ChangeAttribute(length, StoreTools::DataStoreStream::getVariantValue(
                                                    lengthType, Algorithm::GeometryAlgorithm::cacGeometryLength(line.get())));
                changed = true;
            }
        }
        if (changed && !store->UpdateFeature(&feature)) {
            StoreCore::LastError::setIfNone(std::string("length and width of layer ") + store->GetLayerName(),
                                            "refused feature " + std::to_string(feature.FID()));
            written = false;
        }
    });
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    return written;
}

} // namespace CartoKernel
} // namespace Vel
