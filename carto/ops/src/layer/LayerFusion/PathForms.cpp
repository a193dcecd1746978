/*
 * Offers the fusion operations for callers that have layer paths instead of open stores. Each form
 * passes its paths and a lambda to runOnOneLayer or runOnTwoLayers, and the lambda does the work
 * on the stores it is given. Inside the lambda the store arguments select the overload for open
 * layers, so a call to the same name does not come back to the path form. The lambdas capture the
 * arguments by reference and therefore must have run before the path form returns.
 */
#include <CartoOps/layer/LayerFusion.h>

#include "../../support/LayerPaths.h"

#include <OverlayOps/fusion/DataFusion.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

// The order of the paths fixes the order of the lambda's parameters: the first path becomes
// target, the second source. Swapping one without the other would flag the wrong layer.
bool LayerFusion::dataFlag(const char* targetPath, const char* sourcePath, TextList& targetKeys, TextList& sourceKeys,
    const char* flagField, const char* flagValue, bool flagMatched)
{
    return runOnTwoLayers(targetPath, true, sourcePath, true, "layer fusion",
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return dataFlag(target, source, targetKeys, sourceKeys, flagField, flagValue, flagMatched);
        });
}

bool LayerFusion::dataFlag(const char* targetPath, const char* sourcePath, const char* flagField,
    const char* flagValue, StoreCore::SpatialOperations op)
{
    return runOnTwoLayers(targetPath, true, sourcePath, true, "layer fusion",
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return OverlayOps::DataFusion::dataFlag(target, source, flagField, flagValue, op);
        });
}

// The lambda goes through the store form, which refuses a call without a length or area field and
// requests the columns before measuring. That check therefore runs inside the lambda and not
// before runOnOneLayer.
bool LayerFusion::dataMeasure(const char* path, const char* lengthField, const char* areaField,
    const char* widthField, const char* longSideField, const char* shortSideField, const char* maxWidthField,
    const char* pointCountField, bool geographic)
{
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return dataMeasure(store, lengthField, areaField, widthField, longSideField, shortSideField, maxWidthField,
            pointCountField, geographic);
    });
}

// Calls the library directly. The store form of the same name only forwards to this function, so
// nothing is passed over; a check added to the store form later would have to be added here as
// well.
bool LayerFusion::dataFusion(const char* path, const TextList& fieldNames, const char* resultField,
    OverlayOps::FusionOperation operation)
{
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return OverlayOps::DataFusion::dataFusion(store, fieldNames, resultField, operation);
    });
}

bool LayerFusion::dataFusion(const char* path, const TextList& fieldNames, const char* resultField,
    const TextList& constants, OverlayOps::FusionOperationWithConstants operation)
{
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return OverlayOps::DataFusion::dataFusion(store, fieldNames, resultField, constants, operation);
    });
}

// Has no result field: the type of the operation leads to the library's in-place overload.
bool LayerFusion::dataFusion(const char* path, const TextList& fieldNames,
    OverlayOps::InPlaceFusionOperation operation)
{
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return OverlayOps::DataFusion::dataFusion(store, fieldNames, operation);
    });
}

bool LayerFusion::dataFusion(const char* path, const TextList& fieldNames, const TextList& constants,
    OverlayOps::InPlaceFusionOperationWithConstants operation)
{
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return OverlayOps::DataFusion::dataFusion(store, fieldNames, constants, operation);
    });
}

// Uses the store form, so the text column for resultField is requested first and a failure there
// becomes the result of this call.
bool LayerFusion::dataArithmetic(const char* path, const TextList& fieldNames, const char* resultField, int method)
{
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return dataArithmetic(store, fieldNames, resultField, method);
    });
}

// Takes a single constant, where the store form expects a list.
bool LayerFusion::dataArithmetic(const char* path, const TextList& fieldNames, const char* resultField,
    const char* constant, int method, bool fieldsFirst)
{
    TextList constants;
    // A null constant leaves the list empty, while an empty text still counts as one constant: "2"
    // gives a list of one, "" also a list of one, and null a list of none.
    if (constant != nullptr)
        constants.push_back(constant);
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return dataArithmetic(store, fieldNames, resultField, constants, method, fieldsFirst);
    });
}

bool LayerFusion::dataArithmetic(const char* path, const TextList& fieldNames, int method)
{
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return dataArithmetic(store, fieldNames, method);
    });
}

// Accepts a whole list of constants and hands it on as it is, unlike the form with a result field
// above, which builds its list from one text.
bool LayerFusion::dataArithmetic(const char* path, const TextList& fieldNames, const TextList& constants,
    int method, bool constantsFirst)
{
    return runOnOneLayer(path, true, [&](StoreCore::DataStore*& store) {
        return dataArithmetic(store, fieldNames, constants, method, constantsFirst);
    });
}

// Lines come first and points second, in the paths as in the lambda. The flag after each path is
// false for the lines and true for the points, the layer that receives the angle field.
bool LayerFusion::dataOrientation(const char* linePath, const char* pointPath, const char* angleField,
    double distance, bool clockwise, unsigned char catchPoint, double spacing)
{
    return runOnTwoLayers(linePath, false, pointPath, true, "layer fusion",
        [&](StoreCore::DataStore*& lines, StoreCore::DataStore*& points) {
            // This form has no parameter for the offset size and always passes 10; a caller that
            // needs another value has to use the store form.
            return dataOrientation(lines, points, angleField, distance, clockwise, catchPoint, spacing, 10);
        });
}

// The layer being counted comes first and gets false, the one receiving countField comes second
// and gets true. This is the reverse of the merge and update forms, where the target leads.
bool LayerFusion::dataStatistics(const char* countedPath, const char* targetPath, const char* countField,
    StoreCore::SpatialOperations op)
{
    return runOnTwoLayers(countedPath, false, targetPath, true, "layer fusion",
        [&](StoreCore::DataStore*& counted, StoreCore::DataStore*& target) {
            return dataStatistics(counted, target, countField, op);
        });
}

// An empty id list is not an empty selection: the store form then merges every source feature that
// has a geometry.
bool LayerFusion::dataMerge(const char* targetPath, const char* sourcePath, const FidList& fids, bool duplicateTest)
{
    return runOnTwoLayers(targetPath, true, sourcePath, false, "layer fusion",
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return dataMerge(target, source, fids, duplicateTest);
        });
}

// Here a text that matches nothing merges nothing and still returns true, whereas a null or empty
// text leads to the whole source when the query returns no ids.
bool LayerFusion::dataMerge(const char* targetPath, const char* sourcePath, const char* where, bool duplicateTest)
{
    return runOnTwoLayers(targetPath, true, sourcePath, false, "layer fusion",
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return dataMerge(target, source, where, duplicateTest);
        });
}

// The four lists come in two pairs, keys and then fields, each with the target's list before the
// source's. They are passed on by reference and not copied here.
bool LayerFusion::dataUpdate(const char* targetPath, const char* sourcePath, TextList& targetKeys, TextList& sourceKeys,
    TextList& targetFields, TextList& sourceFields)
{
    return runOnTwoLayers(targetPath, true, sourcePath, true, "layer fusion",
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return dataUpdate(target, source, targetKeys, sourceKeys, targetFields, sourceFields);
        });
}

// The tolerance goes on unchanged. The store form adds the fixed last argument that the library
// call takes.
bool LayerFusion::dataFlagWithGeometry(const char* targetPath, const char* sourcePath, const char* flagField,
    const char* flagValue, double tolerance)
{
    return runOnTwoLayers(targetPath, true, sourcePath, true, "layer fusion",
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return dataFlagWithGeometry(target, source, flagField, flagValue, tolerance);
        });
}

// The parameters are grouped by layer, each path followed by its own fields, while the two paths
// go to runOnTwoLayers side by side. The lambda restores the grouping, so keep each field with its
// store when changing the order.
bool LayerFusion::dataAttributeMerge(const char* targetPath, const char* targetKeyField,
    const char* targetResultField, const char* sourcePath, const char* sourceKeyField, const char* sourceValueField)
{
    return runOnTwoLayers(targetPath, true, sourcePath, false, "layer fusion",
        [&](StoreCore::DataStore*& target, StoreCore::DataStore*& source) {
            return dataAttributeMerge(target, targetKeyField, targetResultField, source, sourceKeyField,
                sourceValueField);
        });
}

} // namespace CartoKernel
} // namespace Vel
