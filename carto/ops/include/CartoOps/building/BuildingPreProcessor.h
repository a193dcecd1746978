#pragma once

// Building outlines cleaned before generalization: the building layer is
// copied into the result layer, then the copies are edited in place by up to
// four passes, in this order: nearly collinear vertices, vertices too close to
// their predecessor, tiny holes, and narrow gaps (slits and spikes).
//
// The stores are borrowed. A failed copy stops the run with its reason in
// StoreCore::LastError; a refused update or delete leaves its reason there
// too. Outlines the collinear pass cannot keep are deleted from the result and
// named in a StoreCore::Notes line.

namespace Vel {
namespace Geometries {
class Geometry;
class LinearRing;
} // namespace Geometries
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class BuildingPreProcessor {
public:
    BuildingPreProcessor() = default;
    ~BuildingPreProcessor() = default;

    static BuildingPreProcessor* create();
    static void destroy(BuildingPreProcessor*& processor);

    // Forgets both layers; the parameters stay.
    void reset();
    void setBuildingLayer(StoreCore::DataStore* store) { m_building = store; }
    void setResultLayer(StoreCore::DataStore* store) { m_result = store; }

    void setLengthTolerance(double value) { m_lengthTolerance = value; }
    double getLengthTolerance() const { return m_lengthTolerance; }
    void setAreaTolerance(double value) { m_areaTolerance = value; }
    double getAreaTolerance() const { return m_areaTolerance; }
    // Radians.
    void setAngleTolerance(double value) { m_angleTolerance = value; }
    double getAngleTolerance() const { return m_angleTolerance; }
    // Radians: the largest deviation from a straight line.
    void setCollinearAngleTolerance(double value) { m_collinearAngleTolerance = value; }
    double getCollinearAngleTolerance() const { return m_collinearAngleTolerance; }

    void setLengthFilterFlag(bool value) { m_lengthFilter = value; }
    void setTinyHoleFilterFlag(bool value) { m_tinyHoleFilter = value; }
    void setTinyGapFilterFlag(bool value) { m_tinyGapFilter = value; }
    void setCollinearPointFilterFlag(bool value) { m_collinearPointFilter = value; }

    // Nothing without both layers.
    void exportResultPolygon();

private:
    StoreCore::DataStore* m_building = nullptr;
    StoreCore::DataStore* m_result = nullptr;
    double m_lengthTolerance = 0.0;
    double m_areaTolerance = 0.0;
    double m_angleTolerance = 0.0;
    double m_collinearAngleTolerance = 0.04363323129985824; // 2.5 degrees
    bool m_lengthFilter = true;
    bool m_tinyHoleFilter = true;
    bool m_tinyGapFilter = true;
    bool m_collinearPointFilter = true;
};

// Each takes a geometry it does not change and gives a new one owned by the
// caller (GeometryFactory::destoryGeometry).

// Vertices within the tolerance of the last kept vertex dropped from every
// ring and line. A triangle comes back as a copy; a ring left with fewer than
// three distinct vertices gives null (a polygon then loses that hole, or is
// null itself when it is the exterior), as does a multipolygon left without
// members and a line left with fewer than two points. Open lines keep their
// last vertex.
Geometries::Geometry* thinShortSegments(const Geometries::Geometry* geometry, double lengthTolerance);

// The holes of area below the tolerance left out of polygons and the members
// of multipolygons. False (out untouched) when none is.
bool removeTinyHoles(const Geometries::Geometry* geometry, double areaTolerance, Geometries::Geometry*& out);

// One sweep over a closed ring: each vertex whose angle is below the angle
// tolerance goes, and the vertex after it too where its two neighbours lie
// closer than the length tolerance. Angles are all taken on the input ring.
// False for rings of four distinct vertices or fewer, when nothing is marked,
// and when fewer than three vertices would remain.
bool removeRingGapsOnce(const Geometries::LinearRing* ring, double lengthTolerance, double angleTolerance,
    Geometries::LinearRing*& out);

// Gaps removed from rings, polygons and multipolygons: exterior rings are
// swept until they no longer change (and then so are the holes); the holes of
// an unchanged exterior get one sweep. The area tolerance is not read.
bool removeTinyGaps(const Geometries::Geometry* geometry, double lengthTolerance, double areaTolerance,
    double angleTolerance, Geometries::Geometry*& out);

} // namespace CartoKernel
} // namespace Vel
