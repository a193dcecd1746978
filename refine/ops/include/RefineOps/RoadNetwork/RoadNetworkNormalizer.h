#pragma once

// Road network normalisation over layers: the road layers and the restrict
// line layers read into one topology, the junctions tidied by
// RoadNetworkNormalize (process mode bit 0x1) or the roads attached to the
// restrict lines (bit 0x2; 0x1 wins when both are set), and every road
// written back whole, rebuilt from its edited arcs, into the result layer
// paired with its source layer. Restrict layers are read, never written.
//
// Layer ids: the road layers 0 .. n-1 in the order added, then the restrict
// layers n, n+1, ... in theirs, whenever they were added: they become
// origin stores on the first build, once (a later build finds them there).
//
// Life cycle: create, addLineSourceLayer for every road layer,
// addRistrictLineLayer, addOutputLayer (result i pairs with source i), the
// setters, buildTopology, process, exportResultData, destroy.
//
// Every call answers whether it did its work; a failure leaves its reason in
// StoreCore::LastError.

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <RefineKernel/RoadNetwork/RoadNetworkNormalize.h>

#include <StoreCore/StoreCoreVectorT.h>

#include <cstddef>
#include <vector>

namespace Vel {
namespace RefineOps {

class RoadNetworkNormalizer {
public:
    RoadNetworkNormalizer();
    ~RoadNetworkNormalizer();
    RoadNetworkNormalizer(const RoadNetworkNormalizer&) = delete;
    RoadNetworkNormalizer& operator=(const RoadNetworkNormalizer&) = delete;

    static RoadNetworkNormalizer* create();
    static void destroy(RoadNetworkNormalizer*& op);

    // Empties the reader (no origin stores, an empty topology object),
    // resets the kernel and empties the three layer lists; the held
    // tolerances stay.
    void reset();

    // Null before the first build.
    Algorithm::Topology* getLineTopology() const { return m_frame.getTopology(); }
    RefineKernel::RoadNetworkNormalize* getKernel() const { return m_kernel.get(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    // ---- Layers ------------------------------------------------------------
    // A null store is ignored.
    void addLineSourceLayer(StoreCore::DataStore* store);
    void addRistrictLineLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() { return m_results; }
    // The layer ids the kernel is told are restrict lines.
    std::vector<int> getRistrictLineLayerIDs() const;

    // ---- Settings ----------------------------------------------------------
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    void setAngleEpsilon(double radians) { m_kernel->setAngleEpsilon(radians); }
    void setDistanceEpsilon(double value) { m_kernel->setDistanceEpsilon(value); }
    void setProcessMode(unsigned char mode) { m_kernel->setProcessMode(mode); }

    // ---- Processing --------------------------------------------------------
    // The restrict layers after the road layers (on the first build), the
    // held tolerances and link-arc style 7, the build from the layers. True
    // when a topology exists afterwards.
    bool buildTopology();
    // The lazy build when no topology exists, the restrict layer ids and
    // the kernel's run on the topology. A mode with neither bit runs no step
    // and leaves the roads as built.
    bool process();
    // Every road that still has arcs rebuilt as one line or polygon (as its
    // result layer holds) with a new feature id; a road without arcs is not
    // written. False, writing nothing, without source or result layers or a
    // topology, and false when a result layer refused a road.
    bool exportResultData();

private:
    TopologyOperatorFrame m_frame;
    KernelPtr<RefineKernel::RoadNetworkNormalize> m_kernel;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 0;
    double m_redundancyVertexTolerance = 0;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_restricts;
    // How many restrict layers the reader holds already.
    std::size_t m_restrictsInReader = 0;
};

} // namespace RefineOps
} // namespace Vel
