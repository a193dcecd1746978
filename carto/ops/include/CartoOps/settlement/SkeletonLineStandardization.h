#pragma once

// Mission 234: skeleton lines turned about their midpoint until they run
// parallel to the longest outline edge of the first polygon they cross,
// when the turn is no larger than the rotate angle epsilon (0 or less: any
// turn). Lines that would need a larger turn, and lines that cross no
// polygon, are written unchanged. Every part is written once, as a copy of
// its source feature.
//
// The stores are borrowed. process fails, with the reason in
// StoreCore::LastError, for missing layers, a line layer of other
// geometries or a refused insert.

#include <CartoOps/building/LineTurnLayers.h>

#include <cstdint>

namespace Vel {
namespace CartoKernel {

class SkeletonLineStandardization {
public:
    SkeletonLineStandardization() = default;
    ~SkeletonLineStandardization() { reset(); }
    SkeletonLineStandardization(const SkeletonLineStandardization&) = delete;
    SkeletonLineStandardization& operator=(const SkeletonLineStandardization&) = delete;

    static SkeletonLineStandardization* create();
    // Null is fine; clears the pointer.
    static void destroy(SkeletonLineStandardization*& op);

    // Forgets the three layers; the parameters stay.
    void reset() { m_layers.reset(); }
    // Null keeps the layer held.
    void setLineLayer(StoreCore::DataStore* store) { m_layers.setLines(store); }
    void setPolygonLayer(StoreCore::DataStore* store) { m_layers.setReference(store); }
    void setResultLayer(StoreCore::DataStore* store) { m_layers.result = store; }
    StoreCore::DataStore* getResultLayer() const { return m_layers.result; }
    // Kept for the mission's form; lines always turn about their midpoint.
    void setBasePointMode(std::uint64_t value) { m_basePointMode = value; }
    // Radians.
    void setRotateAngleEpsilon(double value) { m_rotateAngleEpsilon = value; }

    bool process();

private:
    LineTurnLayers m_layers;
    std::uint64_t m_basePointMode = 2;
    double m_rotateAngleEpsilon = 0.6;
};

} // namespace CartoKernel
} // namespace Vel
