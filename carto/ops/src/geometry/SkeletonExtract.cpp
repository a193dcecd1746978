#include <CartoOps/geometry/SkeletonExtract.h>

#include "../support/LayerPaths.h"
#include "../support/OutputSchemas.h"

#include <OverlayOps/delaunay/DataDelaunayTopo.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/LastError.h>

namespace Vel {
namespace CartoKernel {

using Delaunay = OverlayOps::DataDelaunayTopo;

namespace {

// The geometry type a path form's target keeps from the source.
constexpr int kSkeletonKeepType = 0;

// One source by path and a target after it, of the geometry type (0 keeps
// the source's); run's result once both are released.
template <class Run>
bool skeletonByPath(const char* operation, const char* sourcePath, const char* targetPath, int geometryType, Run run)
{
    if (!layerPathGiven(sourcePath) || !layerPathGiven(targetPath))
        return StoreCore::LastError::fail(operation, "a source and a target path are needed");
    LayerPaths layers;
    StoreCore::DataStore* source = layers.openInput(sourcePath, false);
    StoreCore::DataStore* target =
        source != nullptr ? layers.createOutputOfKind(source, targetPath, geometryType) : nullptr;
    return layers.finish(target != nullptr && run(source, target));
}

} // namespace

// ---- Store forms --------------------------------------------------------------

bool SkeletonExtract::extractMainSkeletonLine(StoreCore::DataStore* source, const FidList& fids,
    StoreCore::DataStore* target)
{
    return Delaunay::extractMainSkeletonLine(source, fids, target);
}

bool SkeletonExtract::extractPolyInteriorPoint(StoreCore::DataStore* source, const FidList& fids,
    StoreCore::DataStore* target)
{
    return Delaunay::extractPolyInteriorPoint(source, fids, target);
}

bool SkeletonExtract::extractPolyInteriorPoint2(StoreCore::DataStore* source, const FidList& fids,
    StoreCore::DataStore* target)
{
    return Delaunay::extractPolyInteriorPoint2(source, fids, target);
}

bool SkeletonExtract::extractPolyInteriorPoint3(StoreCore::DataStore* source, const FidList& fids,
    StoreCore::DataStore* target)
{
    return Delaunay::extractPolyInteriorPoint3(source, fids, target);
}

bool SkeletonExtract::extractPolyTwoBorderLines(StoreCore::DataStore* source, const FidList& fids,
    StoreCore::DataStore* target)
{
    return Delaunay::extractPolyTwoBorderLines(source, fids, target);
}

bool SkeletonExtract::extractPolySkeletonLines(StoreCore::DataStore* source, const FidList& fids,
    StoreCore::DataStore* target)
{
    // A negative tolerance keeps the polygons as they are.
    return Delaunay::extractPolySkeletonLines(source, fids, target, -1.0);
}

bool SkeletonExtract::extractPolylineKeyPoint(StoreCore::DataStore* source, const FidList& fids,
    StoreCore::DataStore* target, char mode)
{
    return Delaunay::extractPolylineKeyPoint(source, fids, target, mode);
}

bool SkeletonExtract::extractAxialSkeletonLines(StoreCore::DataStore* source, const FidList& fids,
    StoreCore::DataStore* target, double width)
{
    return Delaunay::extractAxialSkeletonLines(source, fids, target, width);
}

bool SkeletonExtract::extractAxialSkeletonLines(StoreCore::DataStore* source, const char* fieldName,
    StoreCore::DataStore* target, double width)
{
    return Delaunay::extractAxialSkeletonLines(source, fieldName, target, width);
}

bool SkeletonExtract::extractAxialSkeletonLines(StoreList& sources, StoreCore::DataStore* target, double width)
{
    return Delaunay::extractAxialSkeletonLines(sources, target, width);
}

bool SkeletonExtract::densityGeometry(StoreCore::DataStore* source, const FidList& fids, StoreCore::DataStore* target,
    double spacing)
{
    return Delaunay::densityGeometry(source, fids, target, spacing);
}

bool SkeletonExtract::densityGeometry(StoreCore::DataStore* source, const FidList& fids, StoreCore::DataStore* target,
    char statistic)
{
    return Delaunay::densityGeometry(source, fids, target, statistic);
}

bool SkeletonExtract::exportDelaunayTiangles(StoreCore::DataStore* target,
    const Algorithm::DelaunayTopology* triangulation, Geometries::GeometryType type, bool flag)
{
    return Delaunay::exportDelaunayTiangles(target, triangulation, type, flag, true);
}

// ---- Path forms ----------------------------------------------------------------

bool SkeletonExtract::extractMainSkeletonLine(const char* sourcePath, const FidList& fids, const char* targetPath)
{
    return skeletonByPath("main skeleton lines", sourcePath, targetPath, Geometries::GeometryType_LineString,
        [&fids](StoreCore::DataStore* s, StoreCore::DataStore* t) { return extractMainSkeletonLine(s, fids, t); });
}

bool SkeletonExtract::extractPolyInteriorPoint(const char* sourcePath, const FidList& fids, const char* targetPath)
{
    return skeletonByPath("interior points", sourcePath, targetPath, Geometries::GeometryType_Point,
        [&fids](StoreCore::DataStore* s, StoreCore::DataStore* t) { return extractPolyInteriorPoint(s, fids, t); });
}

bool SkeletonExtract::extractPolyTwoBorderLines(const char* sourcePath, const FidList& fids, const char* targetPath)
{
    return skeletonByPath("border lines", sourcePath, targetPath, Geometries::GeometryType_LineString,
        [&fids](StoreCore::DataStore* s, StoreCore::DataStore* t) { return extractPolyTwoBorderLines(s, fids, t); });
}

bool SkeletonExtract::extractPolySkeletonLines(const char* sourcePath, const FidList& fids, const char* targetPath)
{
    return skeletonByPath("skeleton lines", sourcePath, targetPath, Geometries::GeometryType_LineString,
        [&fids](StoreCore::DataStore* s, StoreCore::DataStore* t) { return extractPolySkeletonLines(s, fids, t); });
}

bool SkeletonExtract::extractPolylineKeyPoint(const char* sourcePath, const FidList& fids, const char* targetPath,
    char mode)
{
    return skeletonByPath("key points", sourcePath, targetPath, Geometries::GeometryType_Point,
        [&](StoreCore::DataStore* s, StoreCore::DataStore* t) { return extractPolylineKeyPoint(s, fids, t, mode); });
}

bool SkeletonExtract::extractAxialSkeletonLines(const char* sourcePath, const FidList& fids, const char* targetPath,
    double width)
{
    return skeletonByPath("axial lines", sourcePath, targetPath, Geometries::GeometryType_LineString,
        [&](StoreCore::DataStore* s, StoreCore::DataStore* t) { return extractAxialSkeletonLines(s, fids, t, width); });
}

bool SkeletonExtract::extractAxialSkeletonLines(const char* sourcePath, const char* fieldName, const char* targetPath,
    double width)
{
    if (fieldName == nullptr)
        return StoreCore::LastError::fail("axial lines by field", "no field name given");
    // The store form makes one run per value and answers false when any run
    // failed, not only the last.
    return skeletonByPath("axial lines by field", sourcePath, targetPath, Geometries::GeometryType_LineString,
        [&](StoreCore::DataStore* s, StoreCore::DataStore* t) {
            return extractAxialSkeletonLines(s, fieldName, t, width);
        });
}

bool SkeletonExtract::extractAxialSkeletonLines(const PathList& sourcePaths, const char* targetPath, double width)
{
    if (sourcePaths.empty() || !layerPathGiven(targetPath))
        return StoreCore::LastError::fail("axial lines of layers", "source paths and a target path are needed");
    LayerPaths layers;
    StoreList sources;
    for (const char* sourcePath : sourcePaths) {
        StoreCore::DataStore* source = layers.openInput(sourcePath, false);
        if (source == nullptr)
            return layers.finish(false);
        sources.push_back(source);
    }
    StoreCore::DataStore* target =
        layers.createOutputOfKind(sources[0], targetPath, Geometries::GeometryType_LineString);
    return layers.finish(target != nullptr && extractAxialSkeletonLines(sources, target, width));
}

bool SkeletonExtract::densityGeometry(const char* sourcePath, const FidList& fids, const char* targetPath,
    double spacing)
{
    return skeletonByPath("densification", sourcePath, targetPath, kSkeletonKeepType,
        [&](StoreCore::DataStore* s, StoreCore::DataStore* t) { return densityGeometry(s, fids, t, spacing); });
}

bool SkeletonExtract::densityGeometry(const char* sourcePath, const FidList& fids, const char* targetPath,
    char statistic)
{
    return skeletonByPath("densification", sourcePath, targetPath, kSkeletonKeepType,
        [&](StoreCore::DataStore* s, StoreCore::DataStore* t) { return densityGeometry(s, fids, t, statistic); });
}

bool SkeletonExtract::exportDelaunayTiangles(const char* targetPath, const Algorithm::DelaunayTopology* triangulation,
    Geometries::GeometryType type, bool flag)
{
    if (!layerPathGiven(targetPath))
        return StoreCore::LastError::fail("triangle export", "no target path given");
    LayerPaths layers;
    OutputSchemaPtr schema = makeTextFieldSchema("featureSchema", {{"vl_Name", 32}}, type);
    StoreCore::DataStore* target = layers.createOutputOfSchema(targetPath, schema.get());
    schema.reset();
    return layers.finish(target != nullptr && exportDelaunayTiangles(target, triangulation, type, flag));
}

} // namespace CartoKernel
} // namespace Vel
