#pragma once

// The source polygons lying together inside one constraint polygon bridged
// into polygons by the buffer bridge kernel: for every single polygon of
// every constraint feature, the source polygons meeting it are handed to
// the kernel with the constraint polygon as outline, and the kernel's
// polygons are written with the constraint feature's values (by field
// name). A constraint polygon meeting one source polygon yields that
// polygon unchanged; one meeting none writes nothing. Constraint layer i
// writes into output min(i, outputs - 1).
//
// Only polygon and multi-polygon layers are taken. Stores are the caller's.
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <CartoKernel/aggregate/PolygonBufferBridge.h>

#include <StoreCore/StoreCoreVectorT.h>

namespace Vel {
namespace StoreCore {
class DataStore;
class Feature;
} // namespace StoreCore

namespace RefineOps {

class PolygonBufferBridger {
public:
    static PolygonBufferBridger* create();
    static void destroy(PolygonBufferBridger*& op);

    PolygonBufferBridger();
    ~PolygonBufferBridger() = default;
    PolygonBufferBridger(const PolygonBufferBridger&) = delete;
    PolygonBufferBridger& operator=(const PolygonBufferBridger&) = delete;

    // Null stores and stores of other geometry types are ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    void addConstraintLayer(StoreCore::DataStore* store);

    void setFuzzyTolerance(double value) { m_kernel->setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_kernel->setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_kernel->setRedundancyVertexTolerance(value); }
    void setRoughMode(bool value) { m_roughMode = value; }

    // Empties the three lists; the kernel's settings and the rough mode stay.
    void reset();

    // False (nothing written) when a list is empty; false too when a layer
    // refused a feature.
    bool process();

private:
    bool bridge(const StoreCore::Feature& constraint, const Geometries::Geometry* polygon, StoreCore::DataStore* output);

    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_outputs;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_constraints;
    KernelPtr<CartoKernel::PolygonBufferBridge> m_kernel;
    bool m_roughMode = false;
};

} // namespace RefineOps
} // namespace Vel
