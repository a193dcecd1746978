#pragma once

// Geometry conversions of one layer into another (lines and polygons,
// multipart to single parts, rings, points, hulls, boxes, buffers, faces of
// line networks, island polygons), the graticule of lines over an envelope
// and random points inside polygons. The geometry work is the overlay's;
// this facade adds path forms and the per-feature random-point driver.
//
// Store forms work on open layers and never release them. Path forms take
// shapefile paths (either separator): the source is opened, a new target is
// written under a staged name and moved into place only after a successful
// run, and every layer is released before they return, so a failed path
// form leaves nothing at its output paths. Failures answer false with the
// reason in StoreCore::LastError; false also when part of the work failed.

#include <OverlayOps/geometry/DataGeometryProcess.h>
#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
} // namespace Geometries
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class DataGeometryProcessor {
public:
    using FidList = StoreCore::StoreCoreVectorT<int>;
    using PointTransform = OverlayOps::DataGeometryProcess::PointTransform;

    DataGeometryProcessor() = default;
    DataGeometryProcessor& operator=(const DataGeometryProcessor&) = default;

    // ---- Store forms (the overlay operation of the same kind) ------------
    static bool processPolyline2Polygon(StoreCore::DataStore* source, StoreCore::DataStore* target);
    static bool processPolygon2Polyline(StoreCore::DataStore* source, StoreCore::DataStore* target);
    static bool processMulti2Single(StoreCore::DataStore* source, StoreCore::DataStore* target);
    static bool processPolygon2SingleExhaustive(StoreCore::DataStore* source, StoreCore::DataStore* target);
    static bool processPolygons2IslandPolygon(StoreCore::DataStore* source, StoreCore::DataStore* target);
    // One polygon per value of the field (a name in the store's code page).
    static bool processPolygons2IslandPolygon(StoreCore::DataStore* source, const char* fieldName,
        StoreCore::DataStore* target);
    static bool polygon2InteriorPoint(StoreCore::DataStore* source, StoreCore::DataStore* target);
    static bool polyline2CenterPoint(StoreCore::DataStore* source, StoreCore::DataStore* target);
    static bool geometry2StartEndPoints(StoreCore::DataStore* source, StoreCore::DataStore* target);
    static bool geometry2Points(StoreCore::DataStore* source, StoreCore::DataStore* target);
    // An empty id list is filled, in place, with every FID of the source.
    static bool geometryConvexHull(StoreCore::DataStore* source, FidList& fids, StoreCore::DataStore* target);
    static bool geometryMinBox(StoreCore::DataStore* source, FidList& fids, StoreCore::DataStore* target);
    static bool generateGratituleMesh(StoreCore::DataStore* target, const Geometries::Envelope& envelope,
        int columns, int rows, const char* xField, const char* yField);
    static bool generateRandPoints(StoreCore::DataStore* target, const Geometries::Geometry* geometry, int count);
    static bool extractPolygonFromPolyline(StoreCore::DataStore* source, FidList& fids,
        StoreCore::DataStore* target, double fuzzyTolerance, double intersectionEpsilon);
    static bool transformGeometry(StoreCore::DataStore* source, StoreCore::DataStore* target, double* parameters,
        PointTransform transform);
    static bool bufferGeometry(StoreCore::DataStore* source, FidList& fids, StoreCore::DataStore* target,
        double distance, int quadrantSegments);
    // Holes go to the island layer when one is given.
    static bool polygonExcludeIsland(StoreCore::DataStore* source, StoreCore::DataStore* target,
        StoreCore::DataStore* islands);

    // Random points in every polygon of the source: the count is the
    // feature's value of the field (UTF-8 name) when it reads as a whole
    // number of 1 or more, else the default count. False before anything is
    // read for a missing layer or field or a default count of 0; false when
    // a polygon was refused (its reason kept), the others still written.
    static bool generateRandPoints(StoreCore::DataStore* target, StoreCore::DataStore* source,
        const char* countField, int defaultCount);

    // ---- Source open, target by path --------------------------------------
    // The target takes the source's schema with the geometry type of its
    // conversion: polygons, lines, the single kind of the source's type,
    // polygons, and the source's own for the island polygons.
    static bool processSHPPolyline2Polygon(StoreCore::DataStore* source, const char* targetPath);
    static bool processSHPPolygon2Polyline(StoreCore::DataStore* source, const char* targetPath);
    static bool processSHPMulti2Single(StoreCore::DataStore* source, const char* targetPath);
    static bool processSHPPolygon2SingleExhaustive(StoreCore::DataStore* source, const char* targetPath);
    static bool processSHPPolygons2IslandPolygon(StoreCore::DataStore* source, const char* targetPath);
    static bool processSHPPolygons2IslandPolygon(StoreCore::DataStore* source, const char* fieldName,
        const char* targetPath);

    // ---- Both by path -----------------------------------------------------
    static bool processSHPPolyline2Polygon(const char* sourcePath, const char* targetPath);
    static bool processSHPPolygon2Polyline(const char* sourcePath, const char* targetPath);
    static bool processSHPMulti2Single(const char* sourcePath, const char* targetPath);
    static bool processSHPPolygon2SingleExhaustive(const char* sourcePath, const char* targetPath);
    static bool processSHPPolygons2IslandPolygon(const char* sourcePath, const char* targetPath);
    static bool processSHPPolygons2IslandPolygon(const char* sourcePath, const char* fieldName,
        const char* targetPath);
    // An empty island path writes the outer rings only and makes no island
    // layer.
    static bool polygonExcludeIsland(const char* sourcePath, const char* targetPath, const char* islandPath);
    static bool polygon2InteriorPoint(const char* sourcePath, const char* targetPath);
    static bool polyline2CenterPoint(const char* sourcePath, const char* targetPath);
    static bool geometry2Points(const char* sourcePath, const char* targetPath);
    static bool geometryConvexHull(const char* sourcePath, FidList& fids, const char* targetPath);
    static bool geometryMinBox(const char* sourcePath, FidList& fids, const char* targetPath);
    static bool extractPolygonFromPolyline(const char* sourcePath, FidList& fids, const char* targetPath,
        double fuzzyTolerance, double intersectionEpsilon);
    static bool transformGeometry(const char* sourcePath, const char* targetPath, double* parameters,
        PointTransform transform);
    static bool bufferGeometry(const char* sourcePath, FidList& fids, const char* targetPath, double distance,
        int quadrantSegments);

    // The graticule into the line layer at the path when one opens there
    // (written in place), else into a new layer with "vl_xname" and
    // "vl_yname".
    static bool generateGratituleMesh(const char* targetPath, const Geometries::Envelope& envelope, int columns,
        int rows);
    // Random points of the polygons at the source path into the point layer
    // at the target path when one opens there, else into a new layer with
    // "vl_name".
    static bool generateRandPoints(const char* targetPath, const char* sourcePath, const char* countField,
        int defaultCount);
};

} // namespace CartoKernel
} // namespace Vel
