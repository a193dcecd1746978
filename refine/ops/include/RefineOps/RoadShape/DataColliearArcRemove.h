#pragma once

// Roads drawn twice side by side: the road layers read into one line
// topology, the arcs that run collinear with other arcs within the buffer
// distance removed by ColliearArcRemove, and every road feature that keeps
// arcs rebuilt whole from them into the result layer paired with its line
// layer.
//
// Life cycle: create, addLineSourceLayer for every road layer (its index
// is its layer id), addOutputLayer for every result layer (result i pairs
// with line layer i), the setters, process, destroy. The line layers
// become origin stores of the reader at the first build only, so a second
// process reads every road once again, not twice.
//
// Failures answer false with the reason in StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/RoadAdjust/ColliearArcRemove.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>

namespace Vel {
namespace RefineOps {

class DataColliearArcRemove {
public:
    DataColliearArcRemove();
    ~DataColliearArcRemove();
    DataColliearArcRemove(const DataColliearArcRemove&) = delete;
    DataColliearArcRemove& operator=(const DataColliearArcRemove&) = delete;

    static DataColliearArcRemove* create();
    static void destroy(DataColliearArcRemove*& op);

    // Empties the reader (no origin stores, an empty topology object, its
    // tolerances kept) and resets the kernel; the layer lists stay.
    void reset();
    // Null before the first build or import.
    Algorithm::Topology* getTopology() const { return m_frame.getTopology(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }
    RefineKernel::ColliearArcRemove* getKernel() const { return m_kernel.get(); }

    // A null store is ignored.
    void addLineSourceLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() { return m_results; }

    // Ground units.
    void setBufferDistance(double distance) { m_kernel->setBufferDistance(distance); }
    // Radians.
    void setAngleEpsilon(double epsilon) { m_kernel->setAngleEpsilon(epsilon); }

    // ---- The reader's settings (the build uses process type 63) -----------
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char value);
    void setTopoProcessType(std::uint64_t value);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);

    // Builds (or imports), removes the collinear arcs and writes the roads.
    // False, writing nothing, without a line or result layer, without a
    // topology, or when the kernel refuses its settings; false when the
    // topology store or a result layer cannot be written.
    bool process();

private:
    TopologyOperatorFrame m_frame;
    KernelPtr<RefineKernel::ColliearArcRemove> m_kernel;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
};

} // namespace RefineOps
} // namespace Vel
