#pragma once

// Adjoining of polygons across a narrow gap: the bridge of short gap
// triangles between them is cut along the centre (skeleton) line of the gap
// and each polygon takes the part of the bridge on its side, so that the
// polygons afterwards share the skeleton line as their common boundary.
// Polygons that overlap or share a boundary come back as one, unless a
// skeleton arc separates them.
//
// The object owns its copies of the inputs, the bridge, the skeleton line
// and the results; the getters hand out what it keeps owning.

#include <Geometries/GeoVectorT.h>

#include <memory>

namespace Vel {
namespace Geometries {
class Geometry;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm

namespace CartoKernel {

class PolygonAdjoin {
public:
    typedef Geometries::GeoVectorT<Geometries::Geometry*> GeometryList;

    PolygonAdjoin();
    ~PolygonAdjoin();
    PolygonAdjoin(const PolygonAdjoin&) = delete;
    PolygonAdjoin& operator=(const PolygonAdjoin&) = delete;

    // The densify step of the inputs and the base of the triangle length
    // limit.
    void setRegionThreshold(double threshold) { m_regionThreshold = threshold; }
    double getRegionThreshold() const { return m_regionThreshold; }
    // Not taken over: a densified copy (threshold above 0) or a clone is
    // kept. Null is ignored.
    void addGeometry(const Geometries::Geometry* geometry);
    // Store a clone (null for null); the one set before is released.
    void setBridgePolygon(const Geometries::Geometry* geometry);
    void setSkeletonLine(const Geometries::Geometry* geometry);

    // The bridge polygon, computed on first use with the triangle length
    // limit threshold × factor (the threshold itself when that is 0); null
    // when no gap triangle is kept.
    Geometries::Geometry* cacBridgeGeometry(double factor);
    // Computes the adjoined polygons, one a face, appended to the results.
    void adjoinTopologize(double factor);

    GeometryList& getOriginPolygons() { return m_origins; }
    GeometryList& getAdjoinPolygons() { return m_results; }
    Geometries::Geometry* getBridgePolygon() const { return m_bridge; }
    Geometries::Geometry* getSkeletonLine() const { return m_skeleton; }
    // Whether the gap triangulation was built since the last reset.
    bool isTriangulated() const { return m_triangulated; }

    // Drops the triangulation, the bridge, the skeleton line, the inputs and
    // the results; the threshold stays.
    void reset();

private:
    struct TopologyDeleter {
        void operator()(Algorithm::DelaunayTopology* topology) const;
    };

    std::unique_ptr<Algorithm::DelaunayTopology, TopologyDeleter> m_triangulation;
    Geometries::Geometry* m_bridge = nullptr;
    Geometries::Geometry* m_skeleton = nullptr;
    double m_regionThreshold = 0;
    GeometryList m_origins;
    GeometryList m_results;
    bool m_triangulated = false;
};

} // namespace CartoKernel
} // namespace Vel
