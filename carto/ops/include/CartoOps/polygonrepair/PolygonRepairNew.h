#pragma once

// Line and polygon features repaired with the right-angle shape rules of
// the building simplifier, ring by ring and part by part, and written as
// clones of their source features (FID and attributes kept) into a
// destination layer. Polygons of at most the polygon area limit are left
// out of a multi-polygon (a feature losing every polygon keeps its source
// geometry), holes of at most a positive island area limit are removed. A
// ring the simplifier removes keeps its source form when it is an exterior
// ring and is left out when it is a hole. The source is read from its
// start; the first insert the destination refuses stops the run with the
// reason in StoreCore::LastError.

#include <CartoOps/building/RectPolygonSimplify.h>

#include <cstdint>
#include <memory>

namespace Vel {
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

// The double settings handed to the simplifier, by setter stem.
#define VEL_POLYGON_REPAIR_NEW_SETTINGS(X)                                                                     \
    X(PolygonAreaLimit) X(IslandAreaLimit) X(RedundancyVertexTolerance) X(SameLinePointAngle) X(LimitAngle)    \
    X(ObtuseAngleLimit) X(LimitAreaPercent) X(LimitArea) X(LimitLengthRate) X(LengthWidthRatio)               \
    X(UConcaveArea) X(AcuteAngleLimit) X(AcuteArea) X(AcuteAreaPercent) X(LimitLengthRateAcute)               \
    X(FlattenAngleParallelLimit) X(FlattenAngleLimit) X(FlattenAngleArea) X(FlattenAngleLimitMin)              \
    X(FlattenAngleAreaMin) X(LimitAngleZ) X(LimitLengthZ) X(LimitAreaZ) X(LimitAreaZPercent)                  \
    X(RightAngleLimit) X(RatioRightAngle) X(RightAreaLimit) X(ArcAngleLimit) X(ArcSegmentRatio)                \
    X(ArcAngleDifference) X(ArcLengthLimit)

class PolygonRepairNew {
public:
    PolygonRepairNew();
    ~PolygonRepairNew();
    // The simplifier is owned.
    PolygonRepairNew(const PolygonRepairNew&) = delete;
    PolygonRepairNew& operator=(const PolygonRepairNew&) = delete;

    static PolygonRepairNew* create();
    static void destroy(PolygonRepairNew*& repair);

    void setSourcePolygonDataStore(StoreCore::DataStore* store) { m_source = store; }
    // Kept for the caller; the repair writes to the store it is handed.
    void setDstDataStore(StoreCore::DataStore* store) { m_destination = store; }
    void setTestFID(int fid) { m_testFid = fid; }

    void setDealStyle(std::uint64_t value) { m_simplify->setDealStyle(value); }
    void setRectProcessType(std::uint64_t value) { m_simplify->setRectProcessType(value); }
    void setWhileCount(int value) { m_simplify->setWhileCount(value); }
#define VEL_POLYGON_REPAIR_NEW_FORWARD(stem)                                                                   \
    void set##stem(double value) { m_simplify->set##stem(value); }
    VEL_POLYGON_REPAIR_NEW_SETTINGS(VEL_POLYGON_REPAIR_NEW_FORWARD)
#undef VEL_POLYGON_REPAIR_NEW_FORWARD

    const RectPolygonSimplify& simplifier() const { return *m_simplify; }

    void outPutToDstDataStore(StoreCore::DataStore*& destination);

private:
    StoreCore::DataStore* m_source = nullptr;
    StoreCore::DataStore* m_destination = nullptr;
    std::unique_ptr<RectPolygonSimplify> m_simplify;
    int m_testFid = 0;
};

} // namespace CartoKernel
} // namespace Vel
