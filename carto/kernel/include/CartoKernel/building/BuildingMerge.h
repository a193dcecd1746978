#pragma once

// Merges a group of neighbouring building footprints into one outline: the
// footprints are triangulated together, the convex hull of the
// triangulation is taken and right-angled notches are cut out of it where
// the hull spans a gap between buildings (bridge triangles) or a recess of
// one building (notch triangles).
//
// The object copies every geometry given to addGeometry (rings and polygons
// as plain coordinates) and owns its triangulation, its copies and its
// result; it is not copied. One result
// per cacOutlineGeometry; reset (which keeps the angle threshold) serves the
// next group.
//
// The merge reads the triangles and their neighbours straight off the
// triangulation into buffers kept from group to group; the triangle
// topology, with its entities and indexes, is built only when asked for.

#include <Geometries/GeoVectorT.h>
#include <Geometries/Point.h>

#include <memory>

namespace Vel {
namespace Algorithm {
class Delaunay;
class DelaunayTopology;
} // namespace Algorithm
namespace Geometries {
class Geometry;
class LinearRing;
} // namespace Geometries

namespace CartoKernel {

class BuildingMerge {
public:
    static BuildingMerge* create();
    static void destroy(BuildingMerge*& merge);

    BuildingMerge();
    ~BuildingMerge();
    BuildingMerge(const BuildingMerge&) = delete;
    BuildingMerge& operator=(const BuildingMerge&) = delete;

    // Radians; negative means not set. Applies to geometries added
    // afterwards (angle pre-simplification) and to the notch test.
    void setAngleThreshold(double value) { m_angleThreshold = value; }
    double getAngleThreshold() const { return m_angleThreshold; }
    // Adds a copy of one footprint; null is ignored.
    void addGeometry(const Geometries::Geometry* geometry);
    // Computes the merged outline. Without a hull the previous result stays.
    // The outline holds no ring of fewer than three distinct vertices and
    // none of an area at most a billionth of its largest part or of the
    // ring's own squared extent (GeometryUtil::removeEmptyRings).
    void cacOutlineGeometry(double alphaScale, double shapeScale);
    // Borrowed; null before any result and after reset.
    Geometries::Geometry* getMergedPolygon() const { return m_mergedPolygon; }
    // The triangle topology of the last cacOutlineGeometry, its triangles
    // flagged false where a footprint covers their centre; empty before any
    // run and after reset.
    Algorithm::DelaunayTopology* getDelaunayTopology();
    void reset();
    // When the cuts take whole triangles of the triangulation, or parts
    // that leave triangles meeting edge to edge without new points, the
    // outline is the union of the triangles left, traced straight from the
    // triangulation; otherwise, or with this set false, it is the hull
    // minus the union of the cuts as GEOS's overlay gives it (unless set
    // false, the union is traced from the cuts' edges when they meet edge
    // to edge, and the difference is worked out without the overlay where
    // that gives the overlay's rings exactly). Both give the same point
    // set; ring starts may differ. True by default; kept by reset.
    void setDirectOutline(bool value) { m_directOutline = value; }
    bool getDirectOutline() const { return m_directOutline; }

    // The right triangle apex -> foot -> far corner over the base edge
    // (baseIndex1, baseIndex2) of the corner list, which is rewritten to
    // those three points. Null for fewer than three points or an index
    // outside 0..2.
    static Geometries::LinearRing* rectlizeTriangle(Geometries::GeoVectorT<Geometries::Point>& corners,
                                                    int baseIndex1, int baseIndex2);
    // The legs of that right triangle; the outputs are left alone when the
    // list or the indices are not valid.
    static void getTriangleRect(const Geometries::GeoVectorT<Geometries::Point>& corners, int baseIndex1,
                                int baseIndex2, double& longSide, double& shortSide);

private:
    static Geometries::LinearRing* getTriangleRing(const Geometries::GeoVectorT<Geometries::Point>& points);
    // The hull less the cuts, before its empty rings are removed.
    void cutOutline(double alphaScale, double shapeScale);

    struct Mesh;

    std::unique_ptr<Algorithm::Delaunay> m_delaunay;
    std::unique_ptr<Mesh> m_mesh;
    // Runs triangulated since the topology was last brought up to date.
    bool m_topologyPending;
    // Whether the topology holds entities (it is built only when asked for).
    bool m_topologyBuilt;
    Algorithm::DelaunayTopology* m_delaunayTopology;
    Geometries::Geometry* m_mergedPolygon;
    double m_angleThreshold;
    bool m_directOutline;
    // One a source: its copy, or null where the mesh keeps its rings.
    Geometries::GeoVectorT<Geometries::Geometry*> m_sourceGeometries;
};

} // namespace CartoKernel
} // namespace Vel
