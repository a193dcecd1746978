#pragma once

// The road network processor over layers: the arcs of one or more road
// layers read into one topology, processed in place by RoadNetworkProcessor
// (strokes with per-layer link modes, main roads, T continuations), and
// three outputs, each a call of its own: the processed arcs written back to
// the result layers (result i pairs with source i), the topology written to
// a topology store, and the kernel's three stroke classes written as lines
// of a stroke layer ("1", "2", "3" in the destination field).
//
// Life cycle: create, addLineSourceLayer (index = layer id),
// addLayerLinkMode, addOutputLayer, setOutputStrokeLayer, the setters,
// buildTopology, process, the exports in any order, destroy. The texts
// given to the setters are copied.
//
// Every call answers whether it did its work; a failure leaves its reason
// in StoreCore::LastError (a caller may ignore the answer where nothing is
// to be done, e.g. an export without its settings).

#include <RefineOps/Frame/TopologyOperatorFrame.h>

#include <OverlayOps/TopologyStoreCore.h>
#include <RefineKernel/RoadNetwork/RoadNetworkProcessor.h>

#include <Geometries/GeoVectorT.h>
#include <StoreCore/Enumerations.h>
#include <StoreCore/StoreCoreVectorT.h>

#include <map>
#include <string>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace RefineOps {

class RoadNetworkProcessory {
public:
    RoadNetworkProcessory();
    ~RoadNetworkProcessory();
    RoadNetworkProcessory(const RoadNetworkProcessory&) = delete;
    RoadNetworkProcessory& operator=(const RoadNetworkProcessory&) = delete;

    static RoadNetworkProcessory* create();
    static void destroy(RoadNetworkProcessory*& op);

    // Empties the reader (no origin stores, an empty topology object),
    // resets the kernel and the topology store object, and empties the layer
    // lists and link modes; the held settings keep their values.
    void reset();

    // Null before the first build or import.
    Algorithm::Topology* getLineTopology() const { return m_frame.getTopology(); }
    RefineKernel::RoadNetworkProcessor* getKernel() const { return m_kernel.get(); }
    OverlayOps::DataSpatialCheck* getDataSpatialCheck() const { return m_frame.getDataSpatialCheck(); }

    // ---- Layers and held settings --------------------------------------------
    // A null store is ignored.
    void addLineSourceLayer(StoreCore::DataStore* store);
    void addOutputLayer(StoreCore::DataStore* store);
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*>& getResultDataStores() { return m_results; }
    // The first mode given for a store stays.
    void addLayerLinkMode(StoreCore::DataStore* store, unsigned char mode) { m_linkModes.emplace(store, mode); }
    // The link modes process hands to the kernel: by source index, only for
    // source layers that were given one.
    std::map<int, unsigned char> getLayerLinkModesByIndex() const;
    void setFuzzyTolerance(double value) { m_fuzzyTolerance = value; }
    void setIntersectionEpsilon(double value) { m_intersectionEpsilon = value; }
    void setRedundancyVertexTolerance(double value) { m_redundancyVertexTolerance = value; }
    // Null gives an empty name (no name ids, no class values written).
    void setDstFieldName(const char* name) { m_dstFieldName = name != nullptr ? name : ""; }
    void setOutTopoLayer(const char* connection) { m_outTopoConnection = connection != nullptr ? connection : ""; }
    void setOutTopoLayerName(const char* name) { m_outTopoLayerName = name != nullptr ? name : ""; }
    // The stroke layer may be replaced by exportResultStroke when a field is
    // added to it (a shapefile is opened again): read it back from here.
    void setOutputStrokeLayer(StoreCore::DataStore* store) { m_strokeLayer = store; }
    StoreCore::DataStore* getOutputStrokeLayer() const { return m_strokeLayer; }
    void setRestuctEntity(bool value) { m_restructEntity = value; }
    void setSortAttributeWithName(bool value) { m_sortAttributeWithName = value; }

    // ---- The reader's settings ---------------------------------------------
    void setMemeoryLinkFIDs(bool value);
    void setLinkArcStyle(unsigned char value);
    void setTopoProcessType(int value);
    void addNameFields(const char* name);
    void addSubNameField(const char* name);
    void setImportTopoConnectionString(const char* text);
    void setExportTopoConnectionString(const char* text);

    // ---- The topology store object's settings -------------------------------
    void setConnectionString(const char* text) { m_topologyStore->setConnectionString(text); }
    const char* getConnectionString() const { return m_topologyStore->getConnectionString(); }
    void setLayerName(const char* text) { m_topologyStore->setLayerName(text); }
    const char* getLayerName() const { return m_topologyStore->getLayerName(); }
    void setDatastoreType(StoreCore::DatastoreType type) { m_topologyStore->setDatastoreType(type); }
    StoreCore::DatastoreType getDatastoreType() const { return m_topologyStore->getDatastoreType(); }
    void setEncoding(StoreCore::Encoding encoding) { m_topologyStore->setEncoding(encoding); }
    StoreCore::Encoding getEncoding() const { return m_topologyStore->getEncoding(); }
    void setUpdateAccess(bool value) { m_topologyStore->setUpdateAccess(value); }
    bool getUpdateAccess() const { return m_topologyStore->getUpdateAccess(); }
    void setOpenShared(bool value) { m_topologyStore->setOpenShared(value); }
    bool getOpenShared() const { return m_topologyStore->getOpenShared(); }
    void setSpatialRef(const char* text) { m_topologyStore->setSpatialRef(text); }
    const char* getSpatialRef() const { return m_topologyStore->getSpatialRef(); }
    void setSpatialReferenceType(StoreCore::SpatialReferenceType type)
    {
        m_topologyStore->setSpatialReferenceType(type);
    }
    StoreCore::SpatialReferenceType getSpatialReferenceType() const
    {
        return m_topologyStore->getSpatialReferenceType();
    }

    // ---- The kernel's settings ---------------------------------------------
    void setAngleEpsilon_Source(double value) { m_kernel->setAngleEpsilon(value); }
    void setBendAngleEpsilon(double value) { m_kernel->setBendAngleEpsilon(value); }
    void setNodeNearByBuffer(double value) { m_kernel->setNodeNearByBuffer(value); }
    void setResMaxAngleLink(bool value) { m_kernel->setResMaxAngleLink(value); }
    void setCacAngleByRoadOrRiver(bool value) { m_kernel->setCacAngleByRoadOrRiver(value); }
    void setLinkMode(unsigned char value) { m_kernel->setLinkMode(value); }
    void setIsLinkByAngleOrEntity(bool value) { m_kernel->setIsLinkByAngleOrEntity(value); }
    void setIsLinkByLengthOrSpokeSize(bool value) { m_kernel->setIsLinkByLengthOrSpokeSize(value); }
    void setSimplifyEpsilon(double value) { m_kernel->setSimplifyEpsilon(value); }
    void setLinkStrokeEpsilon(double value) { m_kernel->setLinkStrokeEpsilon(value); }
    void setLinkStrokeDistanceEpsilon(double value) { m_kernel->setLinkStrokeDistanceEpsilon(value); }
    void setTLinkAngleEpsilon(double radians) { m_kernel->setTLinkAngleEpsilon(radians); }

    // ---- Processing and outputs --------------------------------------------
    // The held tolerances to the reader, an import when the import string
    // names a topology, else the build from the layers (then, with the sort
    // flag, the attributes recoded by layer and name id). True when a
    // topology exists afterwards.
    bool buildTopology();
    // The lazy build, the link modes by layer index, the largest attribute
    // id, the kernel's run (name ids set). False with the kernel's reason.
    bool process();
    // As process but without link modes and attribute id, then the kernel's
    // topology written with the topology store object's settings.
    bool processTopology();
    // The kernel's topology to the export connection string (when set), then
    // every arc into its result layer with its name id in the destination
    // field. False, writing nothing, without layers or topology.
    bool exportResultData();
    // The kernel's topology to the out topology connection and layer name.
    // False, writing nothing, unless a source layer exists and both are set.
    bool exportResultTopoData();
    // The three stroke classes as lines of the stroke layer. False, writing
    // nothing, when the layer is unset or not open for update, or its class
    // field cannot be made.
    bool exportResultStroke();

private:
    bool strokeLayerWritable() const;
    bool exportResultStroke(Geometries::GeoVectorT<Geometries::Geometry*>& strokes, const char* field,
                            std::size_t strokeClass);
    bool runKernel(bool withLayerSettings);

    struct StoreDeleter {
        void operator()(OverlayOps::TopologyStoreCore* store) const;
    };
    std::unique_ptr<OverlayOps::TopologyStoreCore, StoreDeleter> m_topologyStore;
    TopologyOperatorFrame m_frame;
    KernelPtr<RefineKernel::RoadNetworkProcessor> m_kernel;
    double m_fuzzyTolerance = 0;
    double m_intersectionEpsilon = 0;
    double m_redundancyVertexTolerance = 0;
    StoreCore::DataStore* m_strokeLayer = nullptr;
    std::string m_dstFieldName;
    std::string m_outTopoConnection;
    std::string m_outTopoLayerName;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_sources;
    StoreCore::StoreCoreVectorT<StoreCore::DataStore*> m_results;
    std::map<StoreCore::DataStore*, unsigned char> m_linkModes;
    bool m_restructEntity = false;
    bool m_sortAttributeWithName = false;
};

} // namespace RefineOps
} // namespace Vel
