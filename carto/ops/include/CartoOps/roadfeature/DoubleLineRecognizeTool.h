#pragma once

// Mission 223: double lines recognised over stores. Restriction layers
// (layer ids 0 to R-1) and source line layers (R to R+S-1) go into one
// topology, built once or loaded from a saved one; the recognition kernel
// pairs the parallel lines that form one double-line object, and either the
// selected arcs or, in link mode, the arcs linking the double lines are
// written into the result layers, one for every restriction and source
// layer, rebuilt from those arcs.
//
// Stores are the caller's; the kernel and the topology builder are owned.
// Failures answer false with the reason in StoreCore::LastError.

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>
#include <set>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace OverlayOps {
class DataSpatialCheck;
}
namespace RefineKernel {
class DoubleLineRecognize;
}
namespace StoreCore {
class DataStore;
}

namespace CartoKernel {

class DoubleLineRecognizeTool {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    DoubleLineRecognizeTool();
    ~DoubleLineRecognizeTool();
    DoubleLineRecognizeTool(const DoubleLineRecognizeTool&) = delete;
    DoubleLineRecognizeTool& operator=(const DoubleLineRecognizeTool&) = delete;

    static DoubleLineRecognizeTool* create();
    static void destroy(DoubleLineRecognizeTool*& tool);

    // Null passed over.
    void addSrcLineDataStore(StoreCore::DataStore* store);
    void addResLineDataStore(StoreCore::DataStore* store);
    void addRestrictDataStore(StoreCore::DataStore* store);
    void addFilterDataStore(StoreCore::DataStore* store);
    void addNameFields(const char* name);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);

    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setLinkArc(bool value) { m_linkArc = value; }

    void setDistanceEpsilon(double value);
    void setParalineMaxDisEpsilon(double value);
    void setConnectEpsilon(double value);
    void setDangleConnectEpsilon(double value);
    void setSimplifyEpsilon(double value);
    void setAngleEpsilon(double value);
    void setSplitAngleEpsilon(double value);
    void setConnectDistance(double value);
    void setSumAngle(double value);
    void setExtendAngle(double value);
    void setExtendLengthRatio(double value);
    void setExtentToDelLine(bool value);
    void setRepairExtendArc(bool value);
    void setExtendProcessMode(uint64_t value);

    // Loads the topology from the import connection, else builds it from
    // the stores (process type 63, memory link FIDs, link-arc style 7);
    // nothing while the builder holds one.
    void buildTopology();
    Algorithm::Topology* getTopology() const { return m_topology; }
    // The store lists and the filter set emptied, the kernel reset.
    void reset();

    // False, writing nothing, without source layers or when the result
    // layers are not one per restriction and source layer; false when the
    // topology cannot be had or the kernel or the writer fails.
    bool process();

private:
    struct CheckRelease {
        void operator()(OverlayOps::DataSpatialCheck* check) const;
    };

    StoreList m_sourceStores;
    StoreList m_resultStores;
    StoreList m_restrictStores;
    std::unique_ptr<RefineKernel::DoubleLineRecognize> m_kernel;
    Algorithm::Topology* m_topology = nullptr;
    std::unique_ptr<OverlayOps::DataSpatialCheck, CheckRelease> m_check;
    double m_fuzzyTolerance = 0.0;
    double m_intersectionEpsilon = 0.0;
    double m_redundancyVertexTolerance = 0.0;
    std::set<StoreCore::DataStore*> m_filterStores;
    bool m_linkArc = false;
};

} // namespace CartoKernel
} // namespace Vel
