#pragma once

// Many point-in-geometry questions against a fixed set of areal geometries.
// Registering a geometry records its envelope and builds an R-tree over the
// segments of each of its rings (and, with the vertex-hit style bit, over the
// vertices of its closed lines); points are then tested by ray crossing over
// the segment tree instead of scanning the rings.
//
// Registered geometries are not owned: they must stay alive and unchanged
// until reset() or destruction.

#include <Algorithm/index/RTree.h>
#include <Geometries/Envelope.h>
#include <Geometries/GeoVectorT.h>

#include <cstdint>
#include <map>
#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
class LineString;
class MultiPolygon;
class Point;
class Polygon;
}  // namespace Geometries

namespace Algorithm {

class PreparedGeometryContain
{
public:
    // Style bits of setPointInGeometryStyle.
    enum : unsigned char {
        StyleVertexHit = 1,         // a point on a ring vertex is inside that ring
        StyleCrossingTest = 2,      // run the ray-crossing test at all
        StyleBoundaryExclusion = 4  // a point on a ring edge is outside that ring
    };

    static PreparedGeometryContain* create();
    static void destroy(PreparedGeometryContain*& instance);

    PreparedGeometryContain();
    ~PreparedGeometryContain();
    PreparedGeometryContain(const PreparedGeometryContain&) = delete;
    PreparedGeometryContain& operator=(const PreparedGeometryContain&) = delete;

    // Both settings apply to later registrations (bit 1) and queries.
    void setPointInGeometryStyle(unsigned char style) { m_style = style; }
    void setCollinearAngleEpilon(double epsilon) { m_collinearAngleEpsilon = epsilon; }

    // Registers the geometry (ring, polygon, multipolygon or collection)
    // unless it is already known; other kinds register nothing.
    void addGeometry(const Geometries::Geometry* geometry);
    bool findGeometry(const Geometries::Geometry* geometry) const;

    bool contain(const Geometries::Geometry* geometry, const Geometries::Point& point) const;
    // Every point inside; a two-point list also needs its midpoint inside.
    bool contain(const Geometries::Geometry* geometry,
        const Geometries::GeoVectorT<Geometries::Point>& points) const;
    // Judged by the line's vertices (and a two-vertex line by its midpoint).
    bool contain(const Geometries::Geometry* geometry, const Geometries::LineString* line) const;
    // Judged by the vertices of the exterior ring; holes are not looked at.
    bool contain(const Geometries::Geometry* geometry, const Geometries::Polygon* polygon) const;
    // Judged by the four corners.
    bool contain(const Geometries::Geometry* geometry, const Geometries::Envelope& envelope) const;

    void reset();

private:
    using Tree = RTree<std::uint64_t>;

    void addVertexTrees(const Geometries::Geometry* geometry);
    void addRing(const Geometries::LinearRing* ring);
    void addPolygon(const Geometries::Polygon* polygon);
    void addAnyGeometry(const Geometries::Geometry* geometry);
    void recordEnvelope(const Geometries::Geometry* geometry);

    bool ringContains(const Geometries::LinearRing* ring, const Geometries::Point& point) const;
    bool liesOnRingEdge(const Geometries::LinearRing* ring, Tree& segments, const Geometries::Point& point) const;
    bool polygonContains(const Geometries::Polygon* polygon, const Geometries::Point& point) const;
    bool multiPolygonContains(const Geometries::MultiPolygon* polygons, const Geometries::Point& point) const;
    bool geometryContains(const Geometries::Geometry* geometry, const Geometries::Point& point) const;
    const Geometries::Envelope* recordedEnvelope(const Geometries::Geometry* geometry) const;

    unsigned char m_style = StyleCrossingTest;
    double m_collinearAngleEpsilon = 1e-6;
    std::map<const Geometries::Geometry*, Geometries::Envelope> m_envelopes;
    // The tree searches keep a result buffer inside the tree, so the maps
    // hold mutable trees behind the constant queries.
    std::map<const Geometries::LineString*, std::unique_ptr<Tree>> m_vertexTrees;
    std::map<const Geometries::LinearRing*, std::unique_ptr<Tree>> m_segmentTrees;
};

}  // namespace Algorithm
}  // namespace Vel
