#pragma once

// Lines and points derived from polygons through their triangulation: main
// skeleton lines, interior points, the border lines on either side of the
// main skeleton, all skeleton lines, axial lines between polygons (over one
// or several layers, or grouped by a field), key points of lines, densified
// geometries and the triangles of a prepared triangulation. The work is the
// overlay's triangulation operations; this facade adds path forms.
//
// Store forms work on open layers and never release them. Path forms take
// shapefile paths (either separator), create their target after the source
// (of the kind the operation writes) under a staged name moved into place
// only after a successful run, and release every layer before they return,
// so a failed path form leaves nothing at its output path. Failures answer
// false with the reason in StoreCore::LastError; false also when part of
// the work failed.

#include <Geometries/Geometry.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Algorithm {
class DelaunayTopology;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class SkeletonExtract {
public:
    using FidList = StoreCore::StoreCoreVectorT<int>;
    using StoreList = StoreCore::StoreCoreVectorT<StoreCore::DataStore*>;
    using PathList = StoreCore::StoreCoreVectorT<const char*>;

    SkeletonExtract() = default;
    SkeletonExtract& operator=(const SkeletonExtract&) = default;

    // ---- Store forms (an empty id list stands for every feature) ---------
    static bool extractMainSkeletonLine(StoreCore::DataStore* source, const FidList& fids,
        StoreCore::DataStore* target);
    static bool extractPolyInteriorPoint(StoreCore::DataStore* source, const FidList& fids,
        StoreCore::DataStore* target);
    static bool extractPolyInteriorPoint2(StoreCore::DataStore* source, const FidList& fids,
        StoreCore::DataStore* target);
    static bool extractPolyInteriorPoint3(StoreCore::DataStore* source, const FidList& fids,
        StoreCore::DataStore* target);
    static bool extractPolyTwoBorderLines(StoreCore::DataStore* source, const FidList& fids,
        StoreCore::DataStore* target);
    static bool extractPolySkeletonLines(StoreCore::DataStore* source, const FidList& fids,
        StoreCore::DataStore* target);
    // Mode 0 start, 1 end, 2 middle vertex, 3 the point at half length.
    static bool extractPolylineKeyPoint(StoreCore::DataStore* source, const FidList& fids,
        StoreCore::DataStore* target, char mode);
    static bool extractAxialSkeletonLines(StoreCore::DataStore* source, const FidList& fids,
        StoreCore::DataStore* target, double width);
    // One run per value of the field (UTF-8 name); one over the layer when
    // it has no such field.
    static bool extractAxialSkeletonLines(StoreCore::DataStore* source, const char* fieldName,
        StoreCore::DataStore* target, double width);
    static bool extractAxialSkeletonLines(StoreList& sources, StoreCore::DataStore* target, double width);
    static bool densityGeometry(StoreCore::DataStore* source, const FidList& fids, StoreCore::DataStore* target,
        double spacing);
    // Each geometry's spacing: 0 its shortest segment, 1 its longest, 2 the
    // mean.
    static bool densityGeometry(StoreCore::DataStore* source, const FidList& fids, StoreCore::DataStore* target,
        char statistic);
    static bool exportDelaunayTiangles(StoreCore::DataStore* target, const Algorithm::DelaunayTopology* triangulation,
        Geometries::GeometryType type, bool flag);

    // ---- Path forms ----------------------------------------------------------
    static bool extractMainSkeletonLine(const char* sourcePath, const FidList& fids, const char* targetPath);
    static bool extractPolyInteriorPoint(const char* sourcePath, const FidList& fids, const char* targetPath);
    static bool extractPolyTwoBorderLines(const char* sourcePath, const FidList& fids, const char* targetPath);
    static bool extractPolySkeletonLines(const char* sourcePath, const FidList& fids, const char* targetPath);
    static bool extractPolylineKeyPoint(const char* sourcePath, const FidList& fids, const char* targetPath,
        char mode);
    static bool extractAxialSkeletonLines(const char* sourcePath, const FidList& fids, const char* targetPath,
        double width);
    // One run per value of the field into the one target; false when any
    // run failed (the others stay written in the store form, but the path
    // form moves nothing into place then).
    static bool extractAxialSkeletonLines(const char* sourcePath, const char* fieldName, const char* targetPath,
        double width);
    static bool extractAxialSkeletonLines(const PathList& sourcePaths, const char* targetPath, double width);
    static bool densityGeometry(const char* sourcePath, const FidList& fids, const char* targetPath, double spacing);
    static bool densityGeometry(const char* sourcePath, const FidList& fids, const char* targetPath, char statistic);
    // A new layer of triangles ("vl_Name", never filled) of the type.
    static bool exportDelaunayTiangles(const char* targetPath, const Algorithm::DelaunayTopology* triangulation,
        Geometries::GeometryType type, bool flag);
};

} // namespace CartoKernel
} // namespace Vel
