#pragma once

// Merging of neighbouring holes: the holes of each polygon of the source
// are handed, each as a polygon of its ring, to an embedded PolygonMerge,
// which bridges the narrow solid strips between close holes. Every
// cluster's merged outline becomes one hole of the rebuilt polygon; a hole
// that joined no cluster comes back as it was. The polygon's exterior ring
// is an obstacle of every merge, so no bridge leaves the polygon. A
// cluster whose outline would miss part of one of its holes, leave the
// polygon or cross another hole keeps its holes as they were; a hole that
// a merged outline encloses is dropped.
//
// The source is copied; obstacles are borrowed and must outlive the run.
// The result stays owned by the object until reset or the next run that
// produces a polygon.

#include <Geometries/GeoVectorT.h>
#include <Geometries/GeometryDestroyer.h>

#include <memory>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
class Polygon;
} // namespace Geometries
namespace Algorithm {
class DelaunayTopology;
} // namespace Algorithm

namespace CartoKernel {

class PolygonMerge;

class PolygonHolesSimplify {
public:
    PolygonHolesSimplify();
    ~PolygonHolesSimplify();
    PolygonHolesSimplify(const PolygonHolesSimplify&) = delete;
    PolygonHolesSimplify& operator=(const PolygonHolesSimplify&) = delete;

    static PolygonHolesSimplify* create();
    static void destroy(PolygonHolesSimplify*& simplify);

    // Releases the source copy and the result and forgets the obstacles;
    // the settings stay.
    void reset();

    // Stores a copy; null is ignored.
    void setSourceGeometry(const Geometries::Geometry* geometry);
    // Null is ignored.
    void addObstacleGeometry(const Geometries::Geometry* geometry);

    // Written into the embedded merge (see PolygonMerge); they hold for
    // every polygon.
    void setDensityScale(double scale);
    void setDensityLength(double length);
    void setDistanceFilterEpsilon(double epsilon);
    void setCollinearAngleEpsilon(double epsilon);
    void setObtuseAngleEpsilon(double epsilon);
    void setRectlizeTriangleFlag(bool flag);
    // When not 0, a hole ring of smaller area is not taken.
    void setIslandAreaEpsilon(double epsilon) { m_islandAreaEpsilon = epsilon; }

    // Rebuilds every polygon of a polygon or multipolygon source; the
    // result is a polygon or a multipolygon, in source order.
    void mergeHolePolygons();

    const Geometries::Geometry* getHoleMergedPolygon() const { return m_result.get(); }
    // The triangulation of the last polygon merged.
    Algorithm::DelaunayTopology* getDelaunayTopology() const;

private:
    struct MergeDeleter {
        void operator()(PolygonMerge* merge) const;
    };
    typedef std::unique_ptr<Geometries::Geometry, Geometries::GeometryDestroyer> OwnedGeometry;

    // A new polygon: the exterior ring and the merged holes; a copy of a
    // polygon without holes; null for null.
    Geometries::Polygon* mergeHolePolygons(const Geometries::Polygon* polygon);

    std::unique_ptr<PolygonMerge, MergeDeleter> m_merge;
    OwnedGeometry m_source;
    OwnedGeometry m_result;
    std::vector<const Geometries::Geometry*> m_obstacles;
    double m_islandAreaEpsilon = 0;
};

} // namespace CartoKernel
} // namespace Vel
