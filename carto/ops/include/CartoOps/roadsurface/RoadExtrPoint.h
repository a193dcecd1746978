#pragma once

// Mission 127: from a layer of points with a value field (spot heights),
// the highest and the lowest point on each side of every road, within a
// distance of it, copied into a result layer. Each road is buffered by the
// distance with flat ends and the corridor cut by the road itself; every
// piece (normally the two sides) gives its highest point, then its lowest.
// A piece with one point gives it twice; a point in the corridors of
// several roads is given once per road.
//
// Layers are the caller's. Defaults: distance 0, no layers, no value field,
// tolerances 1e-8, 1e-10, 1e-8. The value field name is copied.
// exportResultData answers false, with the reason in StoreCore::LastError,
// when a layer is missing or an insert is refused; nothing is printed.

#include <Geometries/Point.h>

#include <string>
#include <vector>

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class RoadExtrPoint {
public:
    RoadExtrPoint() = default;
    virtual ~RoadExtrPoint() = default;
    RoadExtrPoint(const RoadExtrPoint&) = delete;
    RoadExtrPoint& operator=(const RoadExtrPoint&) = delete;

    static RoadExtrPoint* create();
    // Null is fine; clears the pointer.
    static void destroy(RoadExtrPoint*& op);
    // A new operator with the defaults: nothing is copied.
    virtual RoadExtrPoint* clone() const;
    virtual void dispose();

    void setDistance(double value) { m_distance = value; }
    double getDistance() const { return m_distance; }
    // Each replaces the layer held before.
    void addLineLayer(StoreCore::DataStore* store) { m_lineLayer = store; }
    void addPointLayer(StoreCore::DataStore* store) { m_pointLayer = store; }
    void setResultLayer(StoreCore::DataStore* store) { m_resultLayer = store; }
    // UTF-8; null clears it.
    void addPointZField(const char* utf8Name) { m_valueField = utf8Name != nullptr ? utf8Name : ""; }
    const std::string& getPointZField() const { return m_valueField; }
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    double getFuzzyTolerance() const { return m_fuzzyTolerance; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    double getIntersectionEpsilon() const { return m_intersectionEpsilon; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    double getRedundancyVertexTolerance() const { return m_redundancyVertexTolerance; }

    struct PointRecord {
        double value;
        int fid;
        Geometries::Point point;
    };

    // Chooses the points (the choice of an earlier run is dropped first).
    void process();
    // The chosen points in choosing order.
    const std::vector<PointRecord>& getChosen() const { return m_chosen; }
    // Copies the chosen points' features into the result layer.
    bool exportResultData();

private:
    void getPointVec();

    double m_distance = 0.0;
    StoreCore::DataStore* m_lineLayer = nullptr;
    StoreCore::DataStore* m_pointLayer = nullptr;
    StoreCore::DataStore* m_resultLayer = nullptr;
    std::string m_valueField;
    std::vector<PointRecord> m_points;
    std::vector<PointRecord> m_chosen;
    double m_fuzzyTolerance = 1e-8;
    double m_intersectionEpsilon = 1e-10;
    double m_redundancyVertexTolerance = 1e-8;
};

} // namespace CartoKernel
} // namespace Vel
