#pragma once

// What the two store-to-store road selectors share: road layers read into a
// planar topology by the topology builder, the topology turned into a
// network graph, target areas read from a tool layer into the kernel, and
// the destination layers rebuilt from the edited topology. The selector's
// own kernel gets the kernel settings.
//
// Layers are the caller's and stay open until the selector is gone; texts
// are copied. The topology belongs to the builder and the graph to the
// converter: both are gone after reset.

#include <Algorithm/geom/AlgorithmVectorT.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <string>
#include <vector>

namespace Vel {
namespace Network {
class TopologyToNetGraph;
}
namespace OverlayOps {
class DataSpatialCheck;
class TopologyArcBuilder;
} // namespace OverlayOps
namespace StoreCore {
class DataStore;
}

namespace RoadGraphOps {

class RoadSelectKernel;

class RoadSelectorCore {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;

    virtual ~RoadSelectorCore();
    // The converter, the kernel and the topology builder are owned.
    RoadSelectorCore(const RoadSelectorCore&) = delete;
    RoadSelectorCore& operator=(const RoadSelectorCore&) = delete;

    // The order of the calls is the layer id in the topology; null is
    // ignored.
    void addSourceLayer(StoreCore::DataStore* layer);
    void setSourceLayers(const StoreList& layers);
    void addDstLayer(StoreCore::DataStore* layer);
    void setResultLayers(const StoreList& layers);
    // The destination layers; an entry that a field insertion replaced
    // holds the handle to use afterwards.
    const StoreList& getDstLayers() const { return m_dstLayers; }
    void setToolDataStore(StoreCore::DataStore* layer) { m_toolLayer = layer; }
    // The tool layer's rate field (UTF-8); null is the empty text.
    void setToolField(const char* name) { m_toolField = name != nullptr ? name : ""; }
    // The features to read from the tool layer; empty means all.
    void setToolFilter(const Algorithm::AlgorithmVectorT<int>& fids);

    void addSelectLayerID(int layerId);
    void addSelectLayerIDAndRate(int layerId, double rate);
    void setSeleteRate(double rate);
    void setSimLen(double length);
    void addLayerSimLen(int layerId, double length);
    void setIsSelectEachLayer(bool value);
    void setIsRepair(bool value);
    void setIsBoundary(bool value);
    void setIsSimplifyInRepair(bool value);
    void setIsOnlyClassify(bool value);
    void setIsRestuctEntity(bool value) { m_isRestuctEntity = value; }

    // A stored topology to start from; recorded only, since the topology
    // is always built from the source layers.
    void setIsImportTopology(bool value) { m_isImportTopology = value; }
    void setInTopoLayer(const char* text) { m_inTopoLayer = text != nullptr ? text : ""; }
    void setInTopoLayerName(const char* text) { m_inTopoLayerName = text != nullptr ? text : ""; }

    // Handed to the topology builder and the graph converter.
    void setTopoFields(const char* name);
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void setTopoProcessType(int value);
    void setLinkArcStyle(unsigned char style);
    void setMemeoryLinkFIDs(bool value);
    void setDualGraph(bool value) { m_dualGraph = value; }
    void setUseNameID(bool value) { m_useNameID = value; }

protected:
    // Takes the kernel over.
    explicit RoadSelectorCore(RoadSelectKernel* kernel);

    // Target areas, topology and graph, handed to the kernel. False when a
    // step found nothing to work on (no source layer, no topology, no
    // graph).
    bool prepareNetwork();
    // False, with the reason, without source or destination layers or
    // without a topology in the kernel.
    bool exportReady(const char* subject) const;
    // Rebuilds the destination layers from the kernel's topology with the
    // flag fields and texts already given to the builder.
    bool rebuild(OverlayOps::TopologyArcBuilder& builder);
    // The builder forgets its stores and topology, the converter its graph,
    // and the kernel its references to both.
    void resetNetwork();

    RoadSelectKernel* m_kernel;
    StoreList m_sourceLayers;
    StoreList m_dstLayers;
    bool m_isOnlyClassify = false;
    std::vector<int> m_selectLayerIDs;

private:
    void readTargets();

    Network::TopologyToNetGraph* m_converter;
    OverlayOps::DataSpatialCheck* m_check;
    StoreCore::DataStore* m_toolLayer = nullptr;
    std::string m_toolField;
    StoreCore::StoreCoreVectorT<int> m_toolFilter;
    bool m_isRestuctEntity = false;
    bool m_isImportTopology = false;
    std::string m_inTopoLayer;
    std::string m_inTopoLayerName;
    bool m_dualGraph = false;
    bool m_useNameID = false;
};

} // namespace RoadGraphOps
} // namespace Vel
