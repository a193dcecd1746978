#pragma once

// Polygon outlines cleaned ring by ring with the line-repair rules (near
// points, sharp and smooth corners, arcs, U and V bends, acute corners,
// right-angle steps) and written into a destination layer with the source
// attributes. A repaired ring that GEOS finds invalid keeps the form it was
// read in; a polygon whose exterior ring falls below four points is left
// out. The source is read from its start. The first insert the destination
// refuses stops the run with the reason in StoreCore::LastError.

#include <memory>

namespace Vel {
namespace SpatialCalc {
class LineStringRepairClass;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// The 27 limits of the line-repair class: (setter and getter stem, field).
#define VEL_POLYGON_REPAIR_LIMITS(X)                                                                           \
    X(NearPointDistanceLimit, nearPointDistanceLimit)                                                         \
    X(SmoothAngleLimit, smoothAngleLimit)                                                                     \
    X(SmoothLengthLimit, smoothLengthLimit)                                                                   \
    X(SmoothAreaLimit, smoothAreaLimit)                                                                       \
    X(VSunkunLimitAngle, vSunkunLimitAngle)                                                                   \
    X(VSunkunLimitArea, vSunkunLimitArea)                                                                     \
    X(VSunkunLimitAreaPercent, vSunkunLimitAreaPercent)                                                       \
    X(USunkunLimitAngle, uSunkunLimitAngle)                                                                   \
    X(USunkunLimitArea, uSunkunLimitArea)                                                                     \
    X(USunkunLimitAreaPercent, uSunkunLimitAreaPercent)                                                       \
    X(USunkunLimitNarrow, uSunkunLimitNarrow)                                                                 \
    X(USunkunLimitMaxWidth, uSunkunLimitMaxWidth)                                                             \
    X(VConvaxLimitAngle, vConvaxLimitAngle)                                                                   \
    X(VConvaxLimitArea, vConvaxLimitArea)                                                                     \
    X(VConvaxLimitAreaPercent, vConvaxLimitAreaPercent)                                                       \
    X(UConvaxLimitAngle, uConvaxLimitAngle)                                                                   \
    X(UConvaxLimitArea, uConvaxLimitArea)                                                                     \
    X(UConvaxLimitAreaPercent, uConvaxLimitAreaPercent)                                                       \
    X(UConvaxLimitNarrow, uConvaxLimitNarrow)                                                                 \
    X(UConvaxLimitMaxWidth, uConvaxLimitMaxWidth)                                                             \
    X(AcuteAngleLimit, acuteAngleLimit)                                                                       \
    X(AcuteCutLenLimit, acuteCutLenLimit)                                                                     \
    X(ArcAngleLimit, arcAngleLimit)                                                                           \
    X(Ratio, ratio)                                                                                           \
    X(Difference, difference)                                                                                 \
    X(RightAngleLimit, rightAngleLimit)                                                                       \
    X(RatioRightAngle, ratioRightAngle)

class PolygonRepair {
public:
    PolygonRepair();
    ~PolygonRepair();
    // The repair parameters are owned.
    PolygonRepair(const PolygonRepair&) = delete;
    PolygonRepair& operator=(const PolygonRepair&) = delete;

    static PolygonRepair* create();
    static void destroy(PolygonRepair*& repair);

    void setSourcePolygonDataStore(StoreCore::DataStore* store) { m_source = store; }
    // 0 and 2 repair every ring; any other value repairs none.
    void setDealStyle(int value) { m_dealStyle = value; }
    int getDealStyle() const { return m_dealStyle; }
    // Polygons of at most this area are written unrepaired.
    void setPolygonAreaLimit(double value) { m_polygonAreaLimit = value; }
    double getPolygonAreaLimit() const { return m_polygonAreaLimit; }
    // When positive, holes of at most this area are removed.
    void setIslandAreaLimit(double value) { m_islandAreaLimit = value; }
    double getIslandAreaLimit() const { return m_islandAreaLimit; }

#define VEL_POLYGON_REPAIR_DECLARE(stem, field)                                                                \
    void set##stem(double value);                                                                             \
    double get##stem() const;
    VEL_POLYGON_REPAIR_LIMITS(VEL_POLYGON_REPAIR_DECLARE)
#undef VEL_POLYGON_REPAIR_DECLARE

    // The 27 limits back to their defaults; the source, deal style and
    // area limits stay.
    void reset();

    void outPutToDstPolygonDataStore(StoreCore::DataStore*& destination);

private:
    StoreCore::DataStore* m_source = nullptr;
    std::unique_ptr<SpatialCalc::LineStringRepairClass> m_repair;
    int m_dealStyle = 2;
    double m_polygonAreaLimit = 0.0;
    double m_islandAreaLimit = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
