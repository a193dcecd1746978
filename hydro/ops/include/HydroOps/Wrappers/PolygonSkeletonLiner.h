#pragma once

// River areas replaced by their skeleton lines: the polygon skeleton
// kernel over one topology of the source layers, built with settings of
// its own (fuzzy tolerance 0.001, intersection epsilon 1e-6, redundancy
// vertex tolerance 0.001, link arc style 7, topo process type 511, name
// ids not told apart by layer), written back by feature id, source i into
// dst i. It can be reset and run again.

#include <HydroOps/Wrappers/RiverTopologyWrapper.h>

namespace Vel {
namespace HydroKernel {
class PolygonSkeletonLine;
}

namespace HydroOps {

class PolygonSkeletonLiner {
public:
    PolygonSkeletonLiner();
    virtual ~PolygonSkeletonLiner();
    PolygonSkeletonLiner(const PolygonSkeletonLiner&) = delete;
    PolygonSkeletonLiner& operator=(const PolygonSkeletonLiner&) = delete;

    static PolygonSkeletonLiner* create();
    static void destroy(PolygonSkeletonLiner*& object);

    // Null is ignored.
    void addSourceLayer(StoreCore::DataStore* store);
    void addDstLayer(StoreCore::DataStore* store);

    void setFuzzyTolerance(double value) { m_core.builder().setFuzzyTolerance(value); }
    void setIntersectionEpsilon(double value) { m_core.builder().setIntersectionEpsilon(value); }
    void setRedundancyVertexTolerance(double value) { m_core.builder().setRedundancyVertexTolerance(value); }
    void setMemeoryLinkFIDs(bool value) { m_core.settings().memoryLinkFIDs = value; }
    void setLinkArcStyle(unsigned char value) { m_core.settings().linkArcStyle = value; }
    void setTopoProcessType(int value) { m_core.settings().topoProcessType = value; }
    void setDistinguishLayerIDOfNameID(bool value) { m_distinguishLayerIDOfNameID = value; }
    // A copy is appended; null or empty is ignored.
    void addNameField(const char* name);
    void setVoidNameIDs(Algorithm::AlgorithmVectorT<int>& ids);

    // The builder's layers and topology and the kernel's state go; the dst
    // layers and the settings stay.
    void reset();

    void buildTopology();
    void processPolygonToSkeletonLine();
    // False, with the reason, without a topology or when the writing failed.
    bool exportResultData();

    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_core.builder().get(); }
    Algorithm::Topology* getResultTopology() const;
    StoreList& getResultDataStores() { return m_dst; }
    HydroKernel::PolygonSkeletonLine* getKernel() const { return m_core.kernel(); }
    const StoredTopologySettings& getStoredSettings() { return m_core.settings(); }

private:
    RiverTopologyWrapper<HydroKernel::PolygonSkeletonLine> m_core;
    StoreList m_dst;
    bool m_distinguishLayerIDOfNameID = false;
};

} // namespace HydroOps
} // namespace Vel
