#pragma once

// Copies the features of one store into another and cleans each geometry on
// the way by a chain of optional steps chosen by a bit set: redundant
// vertices, closing lines, degenerate rings, holes sharing an exterior edge,
// holes by area and by elongation, ring orientation and sharp spines. No
// topology is built; the work is feature by feature.
//
// The stores are borrowed. Failures return false and leave their reason in
// StoreCore::LastError. The per-geometry steps are public static functions
// so that they can be used (and checked) without stores; each returns a new
// geometry owned by the caller, or null.

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace Geometries {
class Geometry;
class LineString;
class LinearRing;
class Polygon;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// Bits of the normalize type, in the order in which process applies them.
enum GeometryNormalizeType : int {
    RemoveRedundancyVertex = 0x004,
    CloseLineString = 0x040,
    RemoveLinePolygon = 0x002,
    ShareEdgeOfExteriorAndInteriorRing = 0x001,
    FilterPolygonHoleArea = 0x010,
    FilterPolygonHoleShape = 0x020,
    OrientPolygonRing = 0x080,
    OrientPolygonRing2 = 0x100,
    RemoveLineStringSpine = 0x200,
    // Only when the whole value equals it: the features that have a
    // geometry are copied unchanged.
    RemoveHasNoGeometry = 0x008,
};

class DataGeometryNormalize {
public:
    DataGeometryNormalize() = default;
    // Only borrowed stores and plain values: copies are independent.
    DataGeometryNormalize(const DataGeometryNormalize&) = default;
    DataGeometryNormalize& operator=(const DataGeometryNormalize&) = default;

    static DataGeometryNormalize* create();
    // Deletes the object and clears the pointer; null is left alone.
    static void destroy(DataGeometryNormalize*& normalize);
    // Clears the source filter.
    void reset();

    void setSourceDataStore(StoreCore::DataStore* store) { m_source = store; }
    void setDstDataStore(StoreCore::DataStore* store) { m_destination = store; }
    // Appends the FIDs; an empty filter at process means every feature.
    void setSourceFilter(const StoreCore::StoreCoreVectorT<int>& fids);
    void setGeometryNormalizeType(int type) { m_type = type; }
    void setRedundancyVertexTolerance(double tolerance) { m_redundancyVertexTolerance = tolerance; }
    // 0 or less switches the hole shape test off.
    void setFilterPolygonHoleLengthWidthRatio(double ratio) { m_holeLengthWidthRatio = ratio; }
    // Holes of at most this area are dropped; 0 or less keeps every hole.
    void setFilterPolygonHoleAreaTolerance(double area) { m_holeAreaTolerance = area; }
    void setDensityScale(double scale) { m_densityScale = scale; }
    void setDensityLength(double length) { m_densityLength = length; }
    // Radians: the largest vertex angle that counts as a spine.
    void setRemoveLineStringSpineAngleEpsilon(double angle) { m_spineAngleEpsilon = angle; }
    // The largest spine triangle area; 0 or less means no area bound.
    void setRemoveLineStringSpineAreaEpsilon(double area) { m_spineAreaEpsilon = area; }

    // Runs the chain over the filtered (or every) source feature and inserts
    // the features whose geometry survives into the destination, with the
    // destination's schema. False without both stores, when the source has
    // no feature, or when the destination refuses a feature.
    bool process();

    // ---- Steps on one geometry -----------------------------------------

    // Dissolves into the outline the holes of polygons that share a stretch
    // of boundary with their exterior ring. Non-polygon parts of a geometry
    // that holds polygons are dropped; a geometry without a polygon is
    // passed on as a copy.
    static Geometries::Geometry* processShareEdgeOfExteriorAndInteriorRing(const Geometries::Geometry* geometry);
    static Geometries::Geometry* processShareEdgeOfExteriorAndInteriorRing_Polygon(
        const Geometries::Polygon* polygon);
    // Drops the holes longer than the ratio times their width, as measured
    // over a triangulation made with the density settings. The holes of
    // polygons inside a multipolygon or collection are not reached.
    static Geometries::Geometry* processGeo(const Geometries::Geometry* geometry, double lengthWidthRatio,
        double densityScale, double densityLength);
    // Null when the ring is too elongated, else a copy.
    static Geometries::LinearRing* processLinearing(const Geometries::LinearRing* ring, double lengthWidthRatio,
        double densityScale, double densityLength);
    // Exteriors counter-clockwise, holes clockwise, in place.
    static void orientPolygonRings(Geometries::Geometry* geometry);
    // Cuts sharp spines (vertex angle at most angleEpsilon, spine triangle
    // area at most areaEpsilon when that is positive) off lines and rings.
    // Null when a line keeps fewer than 2 points or a ring fewer than 4; a
    // polygon without its exterior is null, holes are dropped alone. Points
    // and collections pass on as copies.
    static Geometries::Geometry* processRemoveLineStringSpine(const Geometries::Geometry* geometry,
        double angleEpsilon, double areaEpsilon);

private:
    // The run of type 8.
    bool removeHasNoGeometry();
    // The chain on one geometry; null when a step left nothing.
    Geometries::Geometry* normalizeGeometry(const Geometries::Geometry* geometry) const;

    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    StoreCore::StoreCoreVectorT<int> m_filter;
    int m_type = 0;
    double m_redundancyVertexTolerance = 0.0;
    double m_holeLengthWidthRatio = 0.0;
    double m_holeAreaTolerance = 0.0;
    double m_densityScale = 0.0;
    double m_densityLength = 0.0;
    double m_spineAngleEpsilon = 0.0;
    double m_spineAreaEpsilon = -1.0;
};

} // namespace CartoKernel
} // namespace Vel
