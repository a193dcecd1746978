#pragma once

// Points pushed clear of reference features: a point nearer than the
// distance to a line, ring or polygon of the reference layer moves straight
// away from the nearest position on it until it lies at the distance; the
// search and push are done twice. Every point feature is written, with its
// attributes, to the result layer. Reference points move nothing, a point
// lying exactly on a reference feature (no direction to push in) stays, and
// a feature whose geometry is not a point is written unchanged.

namespace Vel {
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class MovePoint {
public:
    MovePoint() = default;
    MovePoint(const MovePoint&) = delete;
    MovePoint& operator=(const MovePoint&) = delete;

    static MovePoint* create();
    // Null is fine; clears the pointer.
    static void destroy(MovePoint*& op);

    // Null layers are ignored.
    void setPointDataStore(StoreCore::DataStore* store);
    void setRefDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    void setDistance(double value) { m_distance = value; }
    double getDistance() const { return m_distance; }

    // False, with the reason in StoreCore::LastError and nothing written,
    // when a layer or schema is missing; false too for a write the result
    // refused.
    bool exportResult();

private:
    StoreCore::DataStore* m_point = nullptr;
    StoreCore::DataStore* m_ref = nullptr;
    StoreCore::DataStore* m_dst = nullptr;
    double m_distance = 0.0;
};

} // namespace CartoKernel
} // namespace Vel
