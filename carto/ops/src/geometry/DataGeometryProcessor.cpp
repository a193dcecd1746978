/*
 * Converts, derives and generates feature geometry from layer to layer, with forms that take open
 * stores and forms that take paths. Most store forms hand their arguments straight to
 * OverlayOps::DataGeometryProcess, while random points by count field run their own loop here. The
 * path forms check the paths, open or create the layers through a local LayerPaths, call the store
 * form and pass its result to finish(). Failures found here are reported through
 * StoreCore::LastError, and no object state is shared between the calls.
 */
#include <CartoOps/geometry/DataGeometryProcessor.h>

#include "../support/FieldNames.h"
#include "../support/GeometryKind.h"
#include "../support/LayerPaths.h"
#include "../support/OutputSchemas.h"
#include "../support/StoreHelpers.h"

#include <Geometries/Envelope.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace Vel {
namespace CartoKernel {

using Process = OverlayOps::DataGeometryProcess;

namespace {

// The geometry type a conversion's target takes: 0 keeps the source's, -1
// asks for the single kind of the source's type.
constexpr int kGeometryProcessorSingleKind = -1;

// The geometry type of a conversion's target for the source (-1 asks for
// the single kind of the source's type).
int geometryProcessorTargetType(StoreCore::DataStore* source, int geometryType)
{
    // Anything but -1 passes through unchanged, including 0, which keeps the source's type.
    if (geometryType != kGeometryProcessorSingleKind)
        return geometryType;
    const StoreCore::FeatureSchema* schema = source->GetFeatureSchema();
    // A source without a schema falls back to 0, so the target is then asked for with the source's
    // own type.
    return schema != nullptr ? geometryKindOf(schema->GetGeomType()) : 0;
}

// Target by path after an open source, of the geometry type asked for;
// run's result once the target is released (moved into place only when the
// run succeeded).
template <class Run>
bool geometryProcessorToPath(const char* operation, StoreCore::DataStore* source, const char* targetPath,
    int geometryType, Run run)
{
    // Checked before LayerPaths exists, so a missing argument is reported without any layer being
    // created.
    if (source == nullptr || !layerPathGiven(targetPath))
        return StoreCore::LastError::fail(operation, "a source layer and a target path are needed");
    LayerPaths layers;
    StoreCore::DataStore* target =
        layers.createOutputOfKind(source, targetPath, geometryProcessorTargetType(source, geometryType));
    // The && keeps run from being called with a null target; in that case finish() receives false,
    // just as it does after a failed run.
    return layers.finish(target != nullptr && run(source, target));
}

// Source and target by path, the target as above.
template <class Run>
bool geometryProcessorByPath(const char* operation, const char* sourcePath, const char* targetPath,
    int geometryType, Run run)
{
    if (!layerPathGiven(sourcePath) || !layerPathGiven(targetPath))
        return StoreCore::LastError::fail(operation, "a source and a target path are needed");
    LayerPaths layers;
    // The source has to be opened first, because the target is created after its model. If it
    // cannot be opened, target stays null and no output is created.
    StoreCore::DataStore* source = layers.openInput(sourcePath, false);
    StoreCore::DataStore* target = source != nullptr
        ? layers.createOutputOfKind(source, targetPath, geometryProcessorTargetType(source, geometryType))
        : nullptr;
    return layers.finish(target != nullptr && run(source, target));
}

// The count a feature's value asks for: a whole decimal number of 1 or
// more, otherwise the default.
int randomPointCount(const std::string& text, int defaultCount)
{
    // Examples with a default of 10: "25" gives 25, "12.7" gives 12 because parsing stops at the
    // point, and "abc", "0" and "-3" give 10.
    if (text.empty())
        return defaultCount;
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise make a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The upper bound is the largest 32-bit int. Where long has 64 bits, "3000000000" parses
    // without error and is stopped by this bound; where long has 32 bits, ERANGE catches it. Both
    // tests are needed before the cast to int.
    if (end == text.c_str() || errno == ERANGE || value < 1 || value > 0x7fffffffL)
        return defaultCount;
    return static_cast<int>(value);
}

} // namespace

// ---- Store forms --------------------------------------------------------------

bool DataGeometryProcessor::processPolyline2Polygon(StoreCore::DataStore* source, StoreCore::DataStore* target)
{
    return Process::polyline2Polygon(source, target);
}

bool DataGeometryProcessor::processPolygon2Polyline(StoreCore::DataStore* source, StoreCore::DataStore* target)
{
    return Process::polygon2Polyline(source, target);
}

bool DataGeometryProcessor::processMulti2Single(StoreCore::DataStore* source, StoreCore::DataStore* target)
{
    return Process::geometryMulti2Single(source, target);
}

bool DataGeometryProcessor::processPolygon2SingleExhaustive(StoreCore::DataStore* source,
    StoreCore::DataStore* target)
{
    return Process::polygon2Single(source, target);
}

bool DataGeometryProcessor::processPolygons2IslandPolygon(StoreCore::DataStore* source, StoreCore::DataStore* target)
{
    return Process::dataPolygonlize(source, "", target);
}

// The field name is handed on unchecked; the overload without one goes through the same Process
// call.
bool DataGeometryProcessor::processPolygons2IslandPolygon(StoreCore::DataStore* source, const char* fieldName,
    StoreCore::DataStore* target)
{
    return Process::dataPolygonlize(source, fieldName, target);
}

bool DataGeometryProcessor::polygon2InteriorPoint(StoreCore::DataStore* source, StoreCore::DataStore* target)
{
    return Process::polygon2InteriorPoint(source, target);
}

bool DataGeometryProcessor::polyline2CenterPoint(StoreCore::DataStore* source, StoreCore::DataStore* target)
{
    return Process::polyline2CenterPoint(source, target);
}

bool DataGeometryProcessor::geometry2StartEndPoints(StoreCore::DataStore* source, StoreCore::DataStore* target)
{
    return Process::geometry2StartEndPoints(source, target);
}

bool DataGeometryProcessor::geometry2Points(StoreCore::DataStore* source, StoreCore::DataStore* target)
{
    return Process::geometry2Points(source, target);
}

// The id list is a non-const reference here and in the other methods that take one, so the caller
// has to pass a list object and not a temporary.
bool DataGeometryProcessor::geometryConvexHull(StoreCore::DataStore* source, FidList& fids,
    StoreCore::DataStore* target)
{
    return Process::geometryConvexHull(source, fids, target);
}

bool DataGeometryProcessor::geometryMinBox(StoreCore::DataStore* source, FidList& fids, StoreCore::DataStore* target)
{
    return Process::geometryMinBox(source, fids, target);
}

// Both field names come from the caller; the path form passes the two names that it put into its
// own schema.
bool DataGeometryProcessor::generateGratituleMesh(StoreCore::DataStore* target, const Geometries::Envelope& envelope,
    int columns, int rows, const char* xField, const char* yField)
{
    return Process::generateGratituleMesh(target, envelope, columns, rows, xField, yField);
}

bool DataGeometryProcessor::generateRandPoints(StoreCore::DataStore* target, const Geometries::Geometry* geometry,
    int count)
{
    return Process::generateRandPoints(target, geometry, count);
}

bool DataGeometryProcessor::extractPolygonFromPolyline(StoreCore::DataStore* source, FidList& fids,
    StoreCore::DataStore* target, double fuzzyTolerance, double intersectionEpsilon)
{
    return Process::extractPolygonFromPolyline(source, fids, target, fuzzyTolerance, intersectionEpsilon);
}

// Neither parameters nor transform is looked at here; both go on to Process as given.
bool DataGeometryProcessor::transformGeometry(StoreCore::DataStore* source, StoreCore::DataStore* target,
    double* parameters, PointTransform transform)
{
    return Process::transformGeometry(source, target, parameters, transform);
}

bool DataGeometryProcessor::bufferGeometry(StoreCore::DataStore* source, FidList& fids, StoreCore::DataStore* target,
    double distance, int quadrantSegments)
{
    return Process::bufferGeometry(source, fids, target, distance, quadrantSegments);
}

// The path form passes a null islands store when it was given no island path.
bool DataGeometryProcessor::polygonExcludeIsland(StoreCore::DataStore* source, StoreCore::DataStore* target,
    StoreCore::DataStore* islands)
{
    return Process::polygonExcludeIsland(source, target, islands);
}

// Puts random points into the target for each source feature that has a geometry, taking the
// number from countField and falling back to defaultCount. The target comes first and the source
// second, the reverse of the conversions above. Points already written stay in the target when a
// later feature fails.
bool DataGeometryProcessor::generateRandPoints(StoreCore::DataStore* target, StoreCore::DataStore* source,
    const char* countField, int defaultCount)
{
    if (target == nullptr || source == nullptr || countField == nullptr)
        return StoreCore::LastError::fail("random points", "a target, a source and a count field are needed");
    if (defaultCount == 0)
        return StoreCore::LastError::fail("random points", "the default count is 0");
    if (source->GetFeatureSchema() == nullptr)
        return StoreCore::LastError::fail("random points", "the source has no schema");
    // Looked up once before the loop, which then reads the values by index.
    const int countIndex = findFieldByName(source, countField);
    if (countIndex < 0)
        return StoreCore::LastError::fail("random points", std::string("the source has no field ") + countField);

    // Filters left on the source by earlier use would hide features from the loop, so reading
    // starts afresh without them. They are not put back afterwards, so a caller that relies on its
    // own filters must set them again.
    source->ResetReading();
    source->SetAttributeFilter(nullptr);
    source->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, true);
    bool allWritten = true;
    std::string firstFailure;
    // The loop has to destroy each feature it receives, so a continue or an early return added to
    // the body must call DestroyFeature first.
    while (StoreCore::Feature* feature = source->GetNextFeature()) {
        if (feature->GetGeometry() != nullptr) {
            const StoreCore::AttributeMap& values = feature->Attributemap();
            // A feature with no entry for the field gives an empty text, which randomPointCount()
            // turns into the default: with defaultCount 50, such a feature gets 50 points.
            const std::string text = values.find(countIndex) ? variantToText(values.at(countIndex)) : std::string();
            // Cleared per feature so that the text read after a failure belongs to this feature
            // and not to an earlier one. That is also why the first failure is kept in a local
            // string.
            StoreCore::LastError::clear();
            if (!Process::generateRandPoints(target, feature->GetGeometry(), randomPointCount(text, defaultCount))) {
                // The other polygons are still written; the first refusal is
                // the one reported.
                if (allWritten)
                    firstFailure = "feature " + std::to_string(feature->FID()) + ": "
                        + (StoreCore::LastError::has() ? StoreCore::LastError::text() : "no points written");
                allWritten = false;
            }
        }
        StoreCore::Feature::DestroyFeature(feature);
    }
    source->ResetReading();
    // Reported after the loop, since the clearing inside it would have wiped an error recorded
    // earlier.
    if (!allWritten)
        return StoreCore::LastError::fail("random points", firstFailure);
    return true;
}

// ---- Source open, target by path -------------------------------------------------

bool DataGeometryProcessor::processSHPPolyline2Polygon(StoreCore::DataStore* source, const char* targetPath)
{
    // The target type is named outright because the result is of another kind than the source's
    // lines. The lambda takes two stores, so it reaches the store form.
    return geometryProcessorToPath("lines to polygons", source, targetPath, Geometries::GeometryType_Polygon,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return processPolyline2Polygon(s, t); });
}

bool DataGeometryProcessor::processSHPPolygon2Polyline(StoreCore::DataStore* source, const char* targetPath)
{
    return geometryProcessorToPath("polygons to lines", source, targetPath, Geometries::GeometryType_LineString,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return processPolygon2Polyline(s, t); });
}

bool DataGeometryProcessor::processSHPMulti2Single(StoreCore::DataStore* source, const char* targetPath)
{
    // The parts are written one by one, so the target asks for the single kind of whatever type
    // the source has instead of a fixed type.
    return geometryProcessorToPath("multipart to single parts", source, targetPath, kGeometryProcessorSingleKind,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return processMulti2Single(s, t); });
}

bool DataGeometryProcessor::processSHPPolygon2SingleExhaustive(StoreCore::DataStore* source, const char* targetPath)
{
    // Names Polygon instead of keeping the source's type, which may be a multipart one.
    return geometryProcessorToPath("polygon rings", source, targetPath, Geometries::GeometryType_Polygon,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return processPolygon2SingleExhaustive(s, t); });
}

// Goes through the overload with a field name, so both forms share one way of creating the target.
bool DataGeometryProcessor::processSHPPolygons2IslandPolygon(StoreCore::DataStore* source, const char* targetPath)
{
    return processSHPPolygons2IslandPolygon(source, "", targetPath);
}

bool DataGeometryProcessor::processSHPPolygons2IslandPolygon(StoreCore::DataStore* source, const char* fieldName,
    const char* targetPath)
{
    // The type is 0 because polygons go in and polygons come out. Capturing the bare fieldName
    // pointer is enough, as the lambda has run by the time this call returns.
    return geometryProcessorToPath("island polygons", source, targetPath, 0,
        [fieldName](StoreCore::DataStore* s, StoreCore::DataStore* t) {
            return processPolygons2IslandPolygon(s, fieldName, t);
        });
}

// ---- Both by path ------------------------------------------------------------

bool DataGeometryProcessor::processSHPPolyline2Polygon(const char* sourcePath, const char* targetPath)
{
    // Uses the same operation name and target type as the form with an open source; a change to
    // one of the two belongs in the other as well.
    return geometryProcessorByPath("lines to polygons", sourcePath, targetPath, Geometries::GeometryType_Polygon,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return processPolyline2Polygon(s, t); });
}

bool DataGeometryProcessor::processSHPPolygon2Polyline(const char* sourcePath, const char* targetPath)
{
    return geometryProcessorByPath("polygons to lines", sourcePath, targetPath, Geometries::GeometryType_LineString,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return processPolygon2Polyline(s, t); });
}

bool DataGeometryProcessor::processSHPMulti2Single(const char* sourcePath, const char* targetPath)
{
    // The single kind can be worked out only after the source is open, which is why the -1 is
    // passed down and not resolved here.
    return geometryProcessorByPath("multipart to single parts", sourcePath, targetPath, kGeometryProcessorSingleKind,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return processMulti2Single(s, t); });
}

bool DataGeometryProcessor::processSHPPolygon2SingleExhaustive(const char* sourcePath, const char* targetPath)
{
    return geometryProcessorByPath("polygon rings", sourcePath, targetPath, Geometries::GeometryType_Polygon,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return processPolygon2SingleExhaustive(s, t); });
}

bool DataGeometryProcessor::processSHPPolygons2IslandPolygon(const char* sourcePath, const char* targetPath)
{
    return processSHPPolygons2IslandPolygon(sourcePath, "", targetPath);
}

bool DataGeometryProcessor::processSHPPolygons2IslandPolygon(const char* sourcePath, const char* fieldName,
    const char* targetPath)
{
    // The field name is not checked on this way either; it reaches Process through the store form.
    return geometryProcessorByPath("island polygons", sourcePath, targetPath, 0,
        [fieldName](StoreCore::DataStore* s, StoreCore::DataStore* t) {
            return processPolygons2IslandPolygon(s, fieldName, t);
        });
}

// Written out instead of using geometryProcessorByPath(), because there can be a second output.
// Both outputs belong to one LayerPaths and share a single finish(), so one result decides for the
// two of them.
bool DataGeometryProcessor::polygonExcludeIsland(const char* sourcePath, const char* targetPath,
    const char* islandPath)
{
    if (!layerPathGiven(sourcePath) || !layerPathGiven(targetPath))
        return StoreCore::LastError::fail("outer rings", "a source and a target path are needed");
    LayerPaths layers;
    StoreCore::DataStore* source = layers.openInput(sourcePath, false);
    StoreCore::DataStore* target = source != nullptr ? layers.createOutput(source, targetPath) : nullptr;
    // Covers a source that could not be opened as well as a target that could not be created.
    if (target == nullptr)
        return layers.finish(false);
    StoreCore::DataStore* islands = nullptr;
    // The island path is optional: without one, islands stays null and the store form is still
    // run. A path that is given but cannot be created fails the whole call.
    if (layerPathGiven(islandPath)) {
        islands = layers.createOutput(source, islandPath);
        if (islands == nullptr)
            return layers.finish(false);
    }
    return layers.finish(polygonExcludeIsland(source, target, islands));
}

bool DataGeometryProcessor::polygon2InteriorPoint(const char* sourcePath, const char* targetPath)
{
    // The method name is overloaded. The lambda's DataStore parameters select the store form, so
    // this does not call itself again.
    return geometryProcessorByPath("interior points", sourcePath, targetPath, 0,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return polygon2InteriorPoint(s, t); });
}

bool DataGeometryProcessor::polyline2CenterPoint(const char* sourcePath, const char* targetPath)
{
    return geometryProcessorByPath("centre points", sourcePath, targetPath, 0,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return polyline2CenterPoint(s, t); });
}

bool DataGeometryProcessor::geometry2Points(const char* sourcePath, const char* targetPath)
{
    return geometryProcessorByPath("vertices", sourcePath, targetPath, 0,
        [](StoreCore::DataStore* s, StoreCore::DataStore* t) { return geometry2Points(s, t); });
}

bool DataGeometryProcessor::geometryConvexHull(const char* sourcePath, FidList& fids, const char* targetPath)
{
    // The list is captured by reference because the store form takes it non-const; a copy inside
    // the lambda would be const and would not bind.
    return geometryProcessorByPath("convex hulls", sourcePath, targetPath, 0,
        [&fids](StoreCore::DataStore* s, StoreCore::DataStore* t) { return geometryConvexHull(s, fids, t); });
}

bool DataGeometryProcessor::geometryMinBox(const char* sourcePath, FidList& fids, const char* targetPath)
{
    return geometryProcessorByPath("minimum boxes", sourcePath, targetPath, 0,
        [&fids](StoreCore::DataStore* s, StoreCore::DataStore* t) { return geometryMinBox(s, fids, t); });
}

bool DataGeometryProcessor::extractPolygonFromPolyline(const char* sourcePath, FidList& fids, const char* targetPath,
    double fuzzyTolerance, double intersectionEpsilon)
{
    // Capturing everything by reference is fine here, because the lambda is run before this method
    // returns and is not kept.
    return geometryProcessorByPath("faces of lines", sourcePath, targetPath, 0,
        [&](StoreCore::DataStore* s, StoreCore::DataStore* t) {
            return extractPolygonFromPolyline(s, fids, t, fuzzyTolerance, intersectionEpsilon);
        });
}

bool DataGeometryProcessor::transformGeometry(const char* sourcePath, const char* targetPath, double* parameters,
    PointTransform transform)
{
    return geometryProcessorByPath("vertex transform", sourcePath, targetPath, 0,
        [&](StoreCore::DataStore* s, StoreCore::DataStore* t) { return transformGeometry(s, t, parameters, transform); });
}

bool DataGeometryProcessor::bufferGeometry(const char* sourcePath, FidList& fids, const char* targetPath,
    double distance, int quadrantSegments)
{
    return geometryProcessorByPath("buffers", sourcePath, targetPath, 0,
        [&](StoreCore::DataStore* s, StoreCore::DataStore* t) {
            return bufferGeometry(s, fids, t, distance, quadrantSegments);
        });
}

// There is no source layer to model the target on, so the schema is built here: two text fields of
// width 16 on a line layer.
bool DataGeometryProcessor::generateGratituleMesh(const char* targetPath, const Geometries::Envelope& envelope,
    int columns, int rows)
{
    if (!layerPathGiven(targetPath))
        return StoreCore::LastError::fail("graticule", "no target path given");
    LayerPaths layers;
    OutputSchemaPtr schema = makeTextFieldSchema("nodeFeatureSchema", {{"vl_xname", 16}, {"vl_yname", 16}},
        Geometries::GeometryType_LineString);
    StoreCore::DataStore* target = layers.openOrCreateOutput(targetPath, schema.get());
    // The schema has served once the target is open, and nothing below uses it. It must not be
    // released before openOrCreateOutput() has returned.
    schema.reset();
    // The names must match those in the schema above, as the store form is told by name which
    // fields to use.
    return layers.finish(
        target != nullptr && generateGratituleMesh(target, envelope, columns, rows, "vl_xname", "vl_yname"));
}

// The target path comes before the source path, unlike in the conversions. Both are const char*,
// so the compiler does not notice when they are swapped.
bool DataGeometryProcessor::generateRandPoints(const char* targetPath, const char* sourcePath,
    const char* countField, int defaultCount)
{
    if (!layerPathGiven(targetPath) || !layerPathGiven(sourcePath))
        return StoreCore::LastError::fail("random points", "a target and a source path are needed");
    LayerPaths layers;
    StoreCore::DataStore* source = layers.openInput(sourcePath, false);
    // The source is opened before the target, so an unreadable source leaves no new output behind.
    if (source == nullptr)
        return layers.finish(false);
    // The output is modelled on this fixed schema, one text field of width 32 on a point layer,
    // and not on the source's fields.
    OutputSchemaPtr schema =
        makeTextFieldSchema("nodeFeatureSchema", {{"vl_name", 32}}, Geometries::GeometryType_Point);
    StoreCore::DataStore* target = layers.openOrCreateOutput(targetPath, schema.get());
    schema.reset();
    // A null or unknown count field and a default of 0 are refused in the store form; its false
    // then reaches finish() like any other failure.
    return layers.finish(target != nullptr && generateRandPoints(target, source, countField, defaultCount));
}

} // namespace CartoKernel
} // namespace Vel
