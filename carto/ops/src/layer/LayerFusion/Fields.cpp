#include <CartoOps/layer/LayerFusion.h>

#include "../../support/FieldNames.h"

#include <OverlayOps/fusion/DataFusion.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

namespace {

constexpr int kFusionFieldWidth = 32;

bool fusionNamed(const char* name) { return name != nullptr && *name != '\0'; }

// The insertion's own result is not asked for here: the operation that
// follows reports a field that is still missing.
void fusionAddText(StoreCore::DataStore*& store, const char* name)
{
    if (fusionNamed(name))
        addFieldUnlessPresent(store, name, StoreCore::DataType_String, kFusionFieldWidth);
}

} // namespace

bool LayerFusion::dataFlag(StoreCore::DataStore*& target, StoreCore::DataStore* source, TextList& targetKeys,
    TextList& sourceKeys, const char* flagField, const char* flagValue, bool flagMatched)
{
    fusionAddText(target, flagField);
    return OverlayOps::DataFusion::dataFlag(target, source, targetKeys, sourceKeys, flagField, flagValue,
        flagMatched);
}

bool LayerFusion::dataFlag(StoreCore::DataStore*& target, FidList& fids, const char* flagField, const char* flagValue)
{
    fusionAddText(target, flagField);
    return OverlayOps::DataFusion::dataFlag(target, fids, flagField, flagValue);
}

bool LayerFusion::dataFlag(StoreCore::DataStore*& target, StoreCore::DataStore* source, const char* flagField,
    const char* flagValue, StoreCore::SpatialOperations op)
{
    fusionAddText(target, flagField);
    return OverlayOps::DataFusion::dataFlag(target, source, flagField, flagValue, op);
}

bool LayerFusion::dataMeasure(StoreCore::DataStore*& store, const char* lengthField, const char* areaField,
    const char* widthField, const char* longSideField, const char* shortSideField, const char* maxWidthField,
    const char* pointCountField, bool geographic)
{
    if (lengthField == nullptr && areaField == nullptr)
        return StoreCore::LastError::fail("measures", "neither a length nor an area field is named");
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("measures", "no layer or no schema");
    for (const char* name : {lengthField, areaField, widthField, longSideField, shortSideField, maxWidthField})
        if (fusionNamed(name))
            addFieldUnlessPresent(store, name, StoreCore::DataType_Double, kFusionFieldWidth);
    if (fusionNamed(pointCountField))
        addFieldUnlessPresent(store, pointCountField, StoreCore::DataType_Int64, kFusionFieldWidth);
    return OverlayOps::DataFusion::dataMeasure(store, lengthField, areaField, widthField, longSideField,
        shortSideField, maxWidthField, pointCountField, geographic);
}

bool LayerFusion::dataOrientation(StoreCore::DataStore* lines, StoreCore::DataStore*& points, const char* angleField,
    double distance, bool clockwise, unsigned char catchPoint, double spacing, int offsetSize)
{
    if (lines == nullptr || points == nullptr || angleField == nullptr || points->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("orientation", "no line layer, point layer, schema or angle field");
    fusionAddText(points, angleField);
    if (spacing > 0.0)
        return OverlayOps::DataFusion::dataOrientation2(lines, points, angleField, distance, clockwise, catchPoint,
            spacing, offsetSize);
    return OverlayOps::DataFusion::dataOrientation(lines, points, angleField, distance, clockwise, catchPoint,
        offsetSize);
}

bool LayerFusion::dataStatistics(StoreCore::DataStore* counted, StoreCore::DataStore*& target,
    const char* countField, StoreCore::SpatialOperations op)
{
    if (!addFieldUnlessPresent(target, countField, StoreCore::DataType_Int32, kFusionFieldWidth))
        return false;
    return OverlayOps::DataFusion::dataStatistics(counted, target, countField, op);
}

} // namespace CartoKernel
} // namespace Vel
