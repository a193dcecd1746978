#pragma once

// Splits the boundary of one polygon into the stretches its adjacent
// geometries take away (remove lines) and the stretches between them
// (remain lines). Every adjacent geometry is reduced to one representative
// point just outside the polygon; the points and the polygon are
// triangulated together, and a boundary vertex belongs to a point's stretch
// when a triangle joins the two directly. Stretches that share vertices are
// merged; every run of consecutive ring vertices of a stretch becomes one
// line along the ring.
//
// The results are one MultiLineString per ring group (the rings a stretch
// lies on, exterior first), owned by the object until the next reset.

#include <Algorithm/index/RTree.h>
#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
class TriTopoPolygon;
} // namespace Algorithm

namespace RefineKernel {

class PolygonRemoveByAdjacent {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;
    // Points or ring points under their position in the caller's list.
    typedef Algorithm::RTree<unsigned long long, double, 2, double, 8, 4> PointIdTree;

    // One point of the ring point table: which ring (0 the exterior, k the
    // hole k - 1), its index in that ring, and the point.
    struct RingPoint {
        std::size_t ring;
        std::size_t vertex;
        Geometries::Point point;
    };
    typedef std::vector<RingPoint> RingPointTable;
    typedef std::set<unsigned long long> IdSet;

    PolygonRemoveByAdjacent();
    ~PolygonRemoveByAdjacent();
    // It owns its adjacent geometries, results and triangulation.
    PolygonRemoveByAdjacent(const PolygonRemoveByAdjacent&) = delete;
    PolygonRemoveByAdjacent& operator=(const PolygonRemoveByAdjacent&) = delete;

    static PolygonRemoveByAdjacent* create();
    static void destroy(PolygonRemoveByAdjacent*& remover);

    // Releases the adjacent geometries and both results and clears the
    // triangulation; the polygon and the settings stay.
    void reset();

    // Not owned; it must outlive process.
    void setPolygon(const Geometries::Polygon* polygon) { m_polygon = polygon; }
    void setBufferDistance(double distance) { m_bufferDistance = distance; }
    void setIsExportRemainLine(bool value) { m_isExportRemainLine = value; }

    // Null is ignored. With takeOver the object keeps the geometry itself
    // and releases it; otherwise it keeps a clone.
    void addAdjGeometry(Geometries::Geometry* geometry, bool takeOver);

    // False, the results untouched, without a polygon, with fewer than two
    // adjacent geometries or fewer than two representative points, or for
    // a polygon without ring points. Expects a reset object.
    bool process();

    // Append the held pointers; the geometries stay with the object.
    void getResultRemoveline(GeometryList& out) const;
    void getResultRemainline(GeometryList& out) const;

    // Appends every vertex of the geometry to points and indexes its box
    // under its position there: points, lines, polygons (exterior ring,
    // then the holes) and their multi forms; a lone ring or a collection
    // adds nothing.
    static void buildAdjGeometryTree(const Geometries::Geometry* geometry, PointIdTree& tree,
                                     Geometries::GeoVectorT<Geometries::Point>& points);
    // Every point of the exterior ring (closing point included), then of
    // each hole, into the table and the tree under its table position. A
    // null polygon adds nothing.
    static void buildRingPointTree(const Geometries::Polygon* polygon, PointIdTree& tree, RingPointTable& table);
    // Adds to ids the ring points exactly at the triangle's nodes whose
    // attribute, cut to an integer, is the value.
    static void findTriNodeInSrsPolygon(const Algorithm::TriTopoPolygon* triangle, int value, PointIdTree& tree,
                                        const RingPointTable& table, IdSet& ids);

private:
    // Facing sets of the representative points, those still standing.
    typedef std::vector<IdSet> FacingSets;

    void collectFacingSets(const RingPointTable& table, PointIdTree& tree, int polygonValue, FacingSets& sets) const;
    void buildRingGroups(const RingPointTable& table, const FacingSets& sets);

    const Geometries::Polygon* m_polygon;
    GeometryList m_adjGeometries;
    GeometryList m_removeLines;
    GeometryList m_remainLines;
    Algorithm::DelaunayTopology* m_triangulation;
    double m_bufferDistance;
    bool m_isExportRemainLine;
};

} // namespace RefineKernel
} // namespace Vel
