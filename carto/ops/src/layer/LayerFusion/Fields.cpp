/*
 * Runs layer fusion on stores that are already open by forwarding to OverlayOps::DataFusion, after
 * making sure, in some operations, that the field to be written exists. Flagging by keys, ids or
 * spatial relation, measuring and orientation request the field and go on whatever the outcome,
 * leaving the library call to report a gap. The counting form and the arithmetic forms with a
 * result field stop as soon as the field cannot be had. The remaining forms request no field and
 * pass their arguments straight on. No state is kept between calls, and the result is the
 * library's own unless a check here fails first.
 */
#include <CartoOps/layer/LayerFusion.h>

#include "../../support/FieldNames.h"

#include <OverlayOps/fusion/DataFusion.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

namespace {

// Shared by text, double and integer fields alike, so a change here alters the width requested by
// all the operations below that add a field.
constexpr int kFusionFieldWidth = 32;

// Null and empty both count as "no field wanted", which lets callers leave out optional fields
// either way. The null test has to come first, since the second test reads the first character.
bool fusionNamed(const char* name) { return name != nullptr && *name != '\0'; }

// The insertion's own result is not asked for here: the operation that
// follows reports a field that is still missing.
void fusionAddText(StoreCore::DataStore*& store, const char* name)
{
    if (fusionNamed(name))
        addFieldUnlessPresent(store, name, StoreCore::DataType_String, kFusionFieldWidth);
}

} // namespace

// Flags by matching key lists. Only the target is given the flag field; the source is handed on as
// it came.
bool LayerFusion::dataFlag(StoreCore::DataStore*& target, StoreCore::DataStore* source, TextList& targetKeys,
    TextList& sourceKeys, const char* flagField, const char* flagValue, bool flagMatched)
{
    fusionAddText(target, flagField);
    return OverlayOps::DataFusion::dataFlag(target, source, targetKeys, sourceKeys, flagField, flagValue,
        flagMatched);
}

// Flags the features listed by id, so no second layer takes part. The field is still requested
// first, because the flag value needs a column to go into.
bool LayerFusion::dataFlag(StoreCore::DataStore*& target, FidList& fids, const char* flagField, const char* flagValue)
{
    fusionAddText(target, flagField);
    return OverlayOps::DataFusion::dataFlag(target, fids, flagField, flagValue);
}

// Flags by the spatial relation given in op instead of by keys. The flag field is text here too,
// as flagValue arrives as text.
bool LayerFusion::dataFlag(StoreCore::DataStore*& target, StoreCore::DataStore* source, const char* flagField,
    const char* flagValue, StoreCore::SpatialOperations op)
{
    fusionAddText(target, flagField);
    return OverlayOps::DataFusion::dataFlag(target, source, flagField, flagValue, op);
}

// Each measure has its own optional field, and the names given decide which columns are requested.
// Length or area must be among them: a call that names only widthField is refused before the layer
// is touched.
bool LayerFusion::dataMeasure(StoreCore::DataStore*& store, const char* lengthField, const char* areaField,
    const char* widthField, const char* longSideField, const char* shortSideField, const char* maxWidthField,
    const char* pointCountField, bool geographic)
{
    if (lengthField == nullptr && areaField == nullptr)
        return StoreCore::LastError::fail("measures", "neither a length nor an area field is named");
    // Checked before the loop below, because adding a field needs a layer with a schema.
    if (store == nullptr || store->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("measures", "no layer or no schema");
    // These six measures are fractional and get double columns. With lengthField "LEN", areaField
    // null and widthField "W", the loop requests LEN and W and passes over the other four.
    for (const char* name : {lengthField, areaField, widthField, longSideField, shortSideField, maxWidthField})
        if (fusionNamed(name))
            addFieldUnlessPresent(store, name, StoreCore::DataType_Double, kFusionFieldWidth);
    // A number of points is whole and can be large, hence a 64-bit integer column and a step apart
    // from the loop above.
    if (fusionNamed(pointCountField))
        addFieldUnlessPresent(store, pointCountField, StoreCore::DataType_Int64, kFusionFieldWidth);
    return OverlayOps::DataFusion::dataMeasure(store, lengthField, areaField, widthField, longSideField,
        shortSideField, maxWidthField, pointCountField, geographic);
}

// Writes an angle taken from the lines into a text field of the points. The point layer needs a
// schema because it receives the field; the line layer is checked only for null.
bool LayerFusion::dataOrientation(StoreCore::DataStore* lines, StoreCore::DataStore*& points, const char* angleField,
    double distance, bool clockwise, unsigned char catchPoint, double spacing, int offsetSize)
{
    if (lines == nullptr || points == nullptr || angleField == nullptr || points->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("orientation", "no line layer, point layer, schema or angle field");
    fusionAddText(points, angleField);
    // A positive spacing selects the variant that takes it. With spacing 5.0 dataOrientation2
    // runs; with 0.0 or -1.0 the plain variant runs and the spacing is dropped, so zero serves as
    // "no spacing".
    if (spacing > 0.0)
        return OverlayOps::DataFusion::dataOrientation2(lines, points, angleField, distance, clockwise, catchPoint,
            spacing, offsetSize);
    return OverlayOps::DataFusion::dataOrientation(lines, points, angleField, distance, clockwise, catchPoint,
        offsetSize);
}

// Stores counts in a 32-bit integer field of the target. Unlike the flag forms it returns false at
// once when the field cannot be had, so the counting never starts without a place for its result.
bool LayerFusion::dataStatistics(StoreCore::DataStore* counted, StoreCore::DataStore*& target,
    const char* countField, StoreCore::SpatialOperations op)
{
    if (!addFieldUnlessPresent(target, countField, StoreCore::DataType_Int32, kFusionFieldWidth))
        return false;
    return OverlayOps::DataFusion::dataStatistics(counted, target, countField, op);
}

// Both stores come as plain pointers, not as references to pointers, so this call cannot replace
// the caller's handles. The key lists and field lists go on in the order target, source.
bool LayerFusion::dataUpdate(StoreCore::DataStore* target, StoreCore::DataStore* source, TextList& targetKeys,
    TextList& sourceKeys, TextList& targetFields, TextList& sourceFields)
{
    return OverlayOps::DataFusion::dataUpdate(target, source, targetKeys, sourceKeys, targetFields, sourceFields);
}

// Compares geometries within a tolerance. In contrast to dataFlag, no flag field is requested
// before the call.
bool LayerFusion::dataFlagWithGeometry(StoreCore::DataStore* target, StoreCore::DataStore* source,
    const char* flagField, const char* flagValue, double tolerance)
{
    return OverlayOps::DataFusion::dataFlagWithGeometry(target, source, flagField, flagValue, tolerance, false);
}

// The four dataFusion overloads differ in the type of the operation they accept, with or without
// constants and with or without a result field. That type picks the library overload, and none of
// them requests resultField here.
bool LayerFusion::dataFusion(StoreCore::DataStore* store, const TextList& fieldNames, const char* resultField,
    OverlayOps::FusionOperation operation)
{
    return OverlayOps::DataFusion::dataFusion(store, fieldNames, resultField, operation);
}

bool LayerFusion::dataFusion(StoreCore::DataStore* store, const TextList& fieldNames, const char* resultField,
    const TextList& constants, OverlayOps::FusionOperationWithConstants operation)
{
    return OverlayOps::DataFusion::dataFusion(store, fieldNames, resultField, constants, operation);
}

bool LayerFusion::dataFusion(StoreCore::DataStore* store, const TextList& fieldNames,
    OverlayOps::InPlaceFusionOperation operation)
{
    return OverlayOps::DataFusion::dataFusion(store, fieldNames, operation);
}

bool LayerFusion::dataFusion(StoreCore::DataStore* store, const TextList& fieldNames, const TextList& constants,
    OverlayOps::InPlaceFusionOperationWithConstants operation)
{
    return OverlayOps::DataFusion::dataFusion(store, fieldNames, constants, operation);
}

// The result column is requested as text whatever the method, and a failure there ends the call
// before any value is computed.
bool LayerFusion::dataArithmetic(StoreCore::DataStore*& store, const TextList& fieldNames, const char* resultField,
    int method)
{
    if (!addFieldUnlessPresent(store, resultField, StoreCore::DataType_String, kFusionFieldWidth))
        return false;
    return OverlayOps::DataFusion::dataArithmetic(store, fieldNames, resultField, method);
}

bool LayerFusion::dataArithmetic(StoreCore::DataStore*& store, const TextList& fieldNames, const char* resultField,
    const TextList& constants, int method, bool fieldsFirst)
{
    if (!addFieldUnlessPresent(store, resultField, StoreCore::DataType_String, kFusionFieldWidth))
        return false;
    return OverlayOps::DataFusion::dataArithmetic(store, fieldNames, resultField, constants, method, fieldsFirst);
}

bool LayerFusion::dataArithmetic(StoreCore::DataStore*& store, const TextList& fieldNames, int method)
{
    return OverlayOps::DataFusion::dataArithmetic(store, fieldNames, method);
}

// The in-place form has no result field, so there is nothing to add. Its last flag is called
// constantsFirst, while the form with a result field has fieldsFirst; both are passed on
// unchanged, so do not carry a value over from one call to the other.
bool LayerFusion::dataArithmetic(StoreCore::DataStore*& store, const TextList& fieldNames, const TextList& constants,
    int method, bool constantsFirst)
{
    return OverlayOps::DataFusion::dataArithmetic(store, fieldNames, constants, method, constantsFirst);
}

bool LayerFusion::dataAttributeMerge(StoreCore::DataStore* target, const char* targetKeyField,
    const char* targetResultField, StoreCore::DataStore* source, const char* sourceKeyField,
    const char* sourceValueField)
{
    return OverlayOps::DataFusion::dataAttributeMerge(target, targetKeyField, targetResultField, source,
        sourceKeyField, sourceValueField);
}

bool LayerFusion::dataStatistics(StoreCore::DataStore* store, const char* fieldName, int mask,
    StoreCore::StoreCoreVectorT<double>& out)
{
    // The numbers are read from the field: a layer without it gets none
    // added (an empty field would only hold no values).
    return OverlayOps::DataFusion::dataStatistics(store, fieldName, mask, out);
}

} // namespace CartoKernel
} // namespace Vel
