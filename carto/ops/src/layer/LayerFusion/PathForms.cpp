#include <CartoOps/layer/LayerFusion.h>

#include "../../support/LayerPaths.h"

#include <OverlayOps/fusion/DataFusion.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

namespace {

// Two layers opened in order, the first and, with secondUpdate, the second
// for updating; the run's result once both are released.
template <class Run>
bool fusionTwoLayers(const char* firstPath, bool firstUpdate, const char* secondPath, bool secondUpdate, Run run)
{
    if (!layerPathGiven(firstPath) || !layerPathGiven(secondPath))
        return StoreCore::LastError::fail("layer fusion", "two layer paths are needed");
    LayerPaths layers;
    StoreCore::DataStore* first = layers.openInput(firstPath, firstUpdate);
    StoreCore::DataStore* second = first != nullptr ? layers.openInput(secondPath, secondUpdate) : nullptr;
    if (second == nullptr)
        return layers.finish(false);
    // The run may replace a store (a field added): the handles are given by
    // reference and released as they end.
    StoreCore::DataStore* firstHeld = first;
    StoreCore::DataStore* secondHeld = second;
    const bool done = run(first, second);
    if (first != firstHeld)
        layers.adopt(firstHeld, first);
    if (second != secondHeld)
        layers.adopt(secondHeld, second);
    return layers.finish(done);
}

} // namespace

bool LayerFusion::dataFlag(const char* targetPath, const char* sourcePath, TextList& targetKeys, TextList& sourceKeys,
    const char* flagField, const char* flagValue, bool flagMatched)
{
    return fusionTwoLayers(targetPath, true, sourcePath, true,
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return dataFlag(target, source, targetKeys, sourceKeys, flagField, flagValue, flagMatched);
        });
}

bool LayerFusion::dataFlag(const char* targetPath, const char* sourcePath, const char* flagField,
    const char* flagValue, StoreCore::SpatialOperations op)
{
    return fusionTwoLayers(targetPath, true, sourcePath, true,
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return OverlayOps::DataFusion::dataFlag(target, source, flagField, flagValue, op);
        });
}

bool LayerFusion::dataMeasure(const char* path, const char* lengthField, const char* areaField,
    const char* widthField, const char* longSideField, const char* shortSideField, const char* maxWidthField,
    const char* pointCountField, bool geographic)
{
    LayerPaths layers;
    StoreCore::DataStore* store = layers.openInput(path, true);
    if (store == nullptr)
        return layers.finish(false);
    StoreCore::DataStore* held = store;
    const bool done = dataMeasure(store, lengthField, areaField, widthField, longSideField, shortSideField,
        maxWidthField, pointCountField, geographic);
    if (store != held)
        layers.adopt(held, store);
    return layers.finish(done);
}

bool LayerFusion::dataOrientation(const char* linePath, const char* pointPath, const char* angleField,
    double distance, bool clockwise, unsigned char catchPoint, double spacing)
{
    return fusionTwoLayers(linePath, false, pointPath, true,
        [&](StoreCore::DataStore*& lines, StoreCore::DataStore*& points) {
            return dataOrientation(lines, points, angleField, distance, clockwise, catchPoint, spacing, 10);
        });
}

bool LayerFusion::dataStatistics(const char* countedPath, const char* targetPath, const char* countField,
    StoreCore::SpatialOperations op)
{
    return fusionTwoLayers(countedPath, false, targetPath, true,
        [&](StoreCore::DataStore*& counted, StoreCore::DataStore*& target) {
            return dataStatistics(counted, target, countField, op);
        });
}

bool LayerFusion::dataMerge(const char* targetPath, const char* sourcePath, const FidList& fids, bool duplicateTest)
{
    return fusionTwoLayers(targetPath, true, sourcePath, false,
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return dataMerge(target, source, fids, duplicateTest);
        });
}

bool LayerFusion::dataMerge(const char* targetPath, const char* sourcePath, const char* where, bool duplicateTest)
{
    return fusionTwoLayers(targetPath, true, sourcePath, false,
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return dataMerge(target, source, where, duplicateTest);
        });
}

} // namespace CartoKernel
} // namespace Vel
