#pragma once

// The points at which direction-dependent symbols (poles of power lines)
// stand, with their directions, from a planar topology of a line layer: one
// point per arriving line at every junction of three or more lines, one at
// a joint of two lines sharper than the angle limit, and two at every inner
// vertex of a line sharper than the limit. Each point's field value is the
// text of 360 minus its direction in degrees.
//
// The layers are the caller's, the topology builder the operator's.
// exportResultData fails with the reason in StoreCore::LastError and prints
// nothing.

#include <memory>
#include <string>

namespace Vel {
namespace OverlayOps {
class DataSpatialCheck;
} // namespace OverlayOps
namespace StoreCore {
class DataStore;
} // namespace StoreCore

namespace CartoKernel {

class PowerLineAngleGenerate {
public:
    PowerLineAngleGenerate();
    ~PowerLineAngleGenerate();
    // Owns its topology builder: one owner.
    PowerLineAngleGenerate(const PowerLineAngleGenerate&) = delete;
    PowerLineAngleGenerate& operator=(const PowerLineAngleGenerate&) = delete;

    static PowerLineAngleGenerate* create() { return new PowerLineAngleGenerate(); }
    // Null is fine; clears the pointer.
    static void destroy(PowerLineAngleGenerate*& op);

    // Null layers are ignored.
    void setSourceDataStore(StoreCore::DataStore* store);
    void setDstDataStore(StoreCore::DataStore* store);
    // The result layer, replaced when the angle field was added.
    StoreCore::DataStore* getDstDataStore() const { return m_result; }
    // Radians.
    void setAngle(double angle) { m_angle = angle; }
    // An empty name leaves the name as it was.
    void setDstField(std::string name);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);

    // Builds the topology with every building step.
    void buildTopology();
    bool exportResultData();

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };

    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    StoreCore::DataStore* m_result = nullptr;
    double m_angle = 0.0;
    std::string m_field;
};

} // namespace CartoKernel
} // namespace Vel
