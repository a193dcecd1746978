#pragma once

// Store-to-store geometry operations: every geometry of a source store is
// turned into other geometries, which are written with the source feature's
// attributes into a result store (conversions), or new geometries are made
// and written (generators).
//
// The caller opens both stores and keeps them; the result store is normally
// made with the source store as its schema template. Written features get
// feature id -1, so the result store numbers them; the result store's
// spatial-index upkeep is off while writing and back on at the end, followed
// by ResetReading.
//
// Failures: false, with the reason (the operation, the store and why) in
// StoreCore::LastError; nothing is printed. A geometry that a conversion
// cannot use is passed over.

#include <Geometries/GeoVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>

namespace Vel {
namespace Geometries {
class Envelope;
class Geometry;
class Point;
class PointID;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataGeometryProcess {
public:
    typedef StoreCore::StoreCoreVectorT<int> IdList;
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    // ---- Conversions -----------------------------------------------------
    //
    // Unless told otherwise, an operation reads every feature of the source
    // (or the selection it is given; an empty selection is filled, in the
    // caller's list, with every feature id of the source). A source without
    // features returns false and leaves the result store untouched.

    // One polygon per value of the field: the polygons (single polygons
    // only) of each group of features with that value; the largest keeps
    // its rings and the exterior rings of the others become its holes. The
    // written feature carries the attributes of the group's first feature.
    // The field name is taken unchanged (store encoding).
    static bool dataPolygonlize(StoreCore::DataStore* source, const char* fieldName, StoreCore::DataStore* result);

    // One feature per part of a multi-part geometry (collections taken
    // apart to any depth), each with the source attributes.
    static bool geometryMulti2Single(StoreCore::DataStore* source, StoreCore::DataStore* result);
    // The boundary of each polygon part: its exterior ring, or a multi-line
    // of the exterior ring and the holes. Other kinds give nothing.
    static bool polygon2Polyline(StoreCore::DataStore* source, StoreCore::DataStore* result);
    // One polygon per feature: a line gives the exterior ring, a multi-line
    // the exterior ring (first line) and holes (the others); an open line is
    // closed with a copy of its first vertex. Other kinds give an empty
    // polygon.
    static bool polyline2Polygon(StoreCore::DataStore* source, StoreCore::DataStore* result);
    // One polygon without holes per ring of every polygon part (exterior,
    // then holes).
    static bool polygon2Single(StoreCore::DataStore* source, StoreCore::DataStore* result);
    // The exterior ring of each polygon part as a polygon without holes;
    // with an island store, each hole as a polygon of that store. A source
    // that is not a polygon layer is refused.
    static bool polygonExcludeIsland(StoreCore::DataStore* source, StoreCore::DataStore* result,
                                     StoreCore::DataStore* islands);
    // One representative point per part (label points of polygons).
    static bool polygon2InteriorPoint(StoreCore::DataStore* source, StoreCore::DataStore* result);
    // The point at half the length of each line.
    static bool polyline2CenterPoint(StoreCore::DataStore* source, StoreCore::DataStore* result);
    // Every vertex (closing vertices too).
    static bool geometry2Points(StoreCore::DataStore* source, StoreCore::DataStore* result);
    // The start point of each closed line or ring, start and end points of
    // each open line; a feature without lines is copied through. True also
    // for an empty source.
    static bool geometry2StartEndPoints(StoreCore::DataStore* source, StoreCore::DataStore* result);
    // The convex hull, or the oriented box of least area, of each geometry.
    static bool geometryConvexHull(StoreCore::DataStore* source, IdList& selection, StoreCore::DataStore* result);
    static bool geometryMinBox(StoreCore::DataStore* source, IdList& selection, StoreCore::DataStore* result);

    // ---- Generators ------------------------------------------------------

    // A graticule into a line layer: row count + 1 lines west to east, then
    // column count + 1 lines south to north, over the envelope. The y-field
    // takes the y of each west-east line, the x-field the x of each
    // south-north line (UTF-8 names; a missing field is left out). Counts of
    // 0 or less are refused.
    static bool generateGratituleMesh(StoreCore::DataStore* store, const Geometries::Envelope& envelope,
                                      int columns, int rows, const char* xField, const char* yField);
    // count points into a point layer, drawn at random from the nodes of a
    // grid of 8 * count steps over the area's envelope that fall in the
    // area. False for a count of exactly 1, and when kMaxRandomPasses passes
    // did not find enough nodes (the points found stay written).
    static bool generateRandPoints(StoreCore::DataStore* store, const Geometries::Geometry* area, int count);
    // Points along every line (and polygon ring) of the source, from its
    // start, every interval; with even spacing the spacing of a line whose
    // length is no whole multiple of the interval becomes length / n. The
    // end point is never taken.
    static bool generatePointsOnPolylines(StoreCore::DataStore* source, StoreCore::DataStore* result,
                                          double interval, bool evenSpacing);
    // The points of a point layer with their feature id and the layer id,
    // appended as new PointIDs (the caller's).
    static bool extractPointIDs(StoreCore::DataStore* store, char layerId,
                                Geometries::GeoVectorT<Geometries::PointID*>& points);
    // Every store of the list in turn, layer id i for store i (0 for all
    // with oneLayer). Stores that are null or not point layers add nothing.
    static bool extractPointIDs(StoreList& stores, Geometries::GeoVectorT<Geometries::PointID*>& points,
                                bool oneLayer);
    // The faces enclosed by the selected lines, written as polygons with
    // default attribute values.
    static bool extractPolygonFromPolyline(StoreCore::DataStore* source, IdList& selection,
                                           StoreCore::DataStore* result, double fuzzyTolerance,
                                           double intersectionEpsilon);

    // ---- Vertex transforms and buffers -----------------------------------

    // Changes one vertex in place; params is the caller's block, passed
    // through untouched.
    typedef void (*PointTransform)(Geometries::Point& point, double* params);

    // Copies of the vertices (the list is emptied first; nothing for null):
    // point members first, then the vertices of every line string, then the
    // rings of every polygon, exterior before holes; closing vertices too.
    static void getGeometryPoints(Geometries::Geometry* geometry, Geometries::GeoVectorT<Geometries::Point>& points);
    // Overwrites the vertices in the geometry's own structure order (a
    // polygon's exterior ring, then its holes; the members of a multi
    // geometry or collection in order, each by its kind) with the points
    // from position on, advancing position by one per vertex written. The
    // writing stops where the list ends. Null is left alone.
    static void setGeometryPoints(Geometries::Geometry* geometry, Geometries::GeoVectorT<Geometries::Point>& points,
                                  size_t& position);
    // Calls transform on every vertex. The vertices are visited in structure
    // order, so that in a collection mixing kinds every vertex stays in its
    // member.
    static void transformGeometry(Geometries::Geometry* geometry, double* params, PointTransform transform);
    // Every geometry of the source, transformed: with result the source
    // itself the features are updated in place, otherwise they are inserted
    // into result keeping their feature ids. False for a null store, a
    // source without features or a write the store refused.
    static bool transformGeometry(StoreCore::DataStore* source, StoreCore::DataStore* result, double* params,
                                  PointTransform transform);
    // Every vertex (x, y) is moved to (x + dx, y + dy) and then turned by
    // angle (radians, counter-clockwise) and scaled by (sx, sy) about
    // (cx, cy).
    static void moveScaleRotateGeometry(Geometries::Geometry* geometry, double cx, double cy, double angle,
                                        double sx, double sy, double dx, double dy);

    // The buffer of each selected feature (an empty selection is filled with
    // every feature id), one feature per polygon of the buffer, each with
    // the source attributes. The distance is the feature's value of the
    // field (UTF-8 name) when the layer has it and it holds a number other
    // than 0, else distance; negative distances shrink areas. A distance of
    // exactly 0 copies the selected features unchanged. quadrantSegments as
    // GeometryUtilBufferNormalize takes it. A feature whose buffer comes out
    // empty is passed over.
    static bool bufferGeometry(StoreCore::DataStore* source, IdList& selection, StoreCore::DataStore* result,
                               const char* distanceField, double distance, int quadrantSegments);
    static bool bufferGeometry(StoreCore::DataStore* source, IdList& selection, StoreCore::DataStore* result,
                               double distance, int quadrantSegments);

    // StoreTools DataGeometryRule: the members of a kind (new geometries,
    // the caller's), whether there is one, and the dissolve of polygons
    // into one new geometry (the caller's; null when it cannot be made).
    static void getPureGeometry(Geometries::Geometry* geometry, int kind,
                                Geometries::GeoVectorT<Geometries::Geometry*>& out);
    static bool hasPureGeometry(const Geometries::Geometry* geometry, int kind);
    static Geometries::Geometry* mergePolygons(const Geometries::GeoVectorT<Geometries::Geometry*>& polygons);

    // Passes of generateRandPoints before it gives up.
    static const int kMaxRandomPasses = 1000;

    DataGeometryProcess() = delete;
};

} // namespace OverlayOps
} // namespace Vel
