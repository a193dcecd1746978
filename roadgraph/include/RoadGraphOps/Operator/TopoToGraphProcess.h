#pragma once

// Reads line layers into a planar topology and converts it into a network
// graph: the topology builder reads every source layer (layer index = order
// of addSourceLayer) and cleans the arcs (self and arc intersections,
// redundant vertices, node fitting, duplicate arcs, pseudo nodes; no dangle
// handling, faces or simple nodes); the converter then builds the primal
// graph, or with setDualGraph the dual graph over arcs, or with setUseNameID
// too the graph over name ids.
//
// The topology belongs to the builder and the graph to the converter: both
// are gone after reset or destruction. The operator also keeps the store
// settings of the graph layers for their caller.

#include <StoreCore/Enumerations.h>

#include <string>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace Network {
class NetGraph;
class TopologyToNetGraph;
} // namespace Network
namespace OverlayOps {
class DataSpatialCheck;
}
namespace StoreCore {
class DataStore;
}

namespace RoadGraphOps {

class TopoToGraphProcess {
public:
    TopoToGraphProcess();
    ~TopoToGraphProcess();
    // The builder and the converter are owned: a copy would free them twice.
    TopoToGraphProcess(const TopoToGraphProcess&) = delete;
    TopoToGraphProcess& operator=(const TopoToGraphProcess&) = delete;

    static TopoToGraphProcess* create();
    // Deletes the operator and clears the pointer; null is fine.
    static void destroy(TopoToGraphProcess*& process);

    // Not owned; null is ignored.
    void addSourceLayer(StoreCore::DataStore* layer);
    void setLinkArcStyle(unsigned char style) { m_linkArcStyle = style; }
    unsigned char getLinkArcStyle() const { return m_linkArcStyle; }
    void setMemeoryLinkFIDs(bool value) { m_memoryLinkFIDs = value; }
    void setDualGraph(bool value) { m_dualGraph = value; }
    void setUseNameID(bool value) { m_useNameID = value; }
    // Handed to the topology builder as they are set.
    void setFuzzyTolerance(double value);
    void setIntersectionEpsilon(double value);
    void setRedundancyVertexTolerance(double value);
    void addNameFields(const char* name);

    // Kept for the caller; no operation reads them.
    void setDstPointLayer(StoreCore::DataStore* layer) { m_dstPointLayer = layer; }
    void setDstLineLayer(StoreCore::DataStore* layer) { m_dstLineLayer = layer; }
    void setAdjGeometry(bool value) { m_adjGeometry = value; }

    // Store settings of the graph layers; a null text is the empty text.
    void setConnectionString(const char* text) { m_connectionString = text == nullptr ? "" : text; }
    const char* getConnectionString() const { return m_connectionString.c_str(); }
    void setLayerName(const char* text) { m_layerName = text == nullptr ? "" : text; }
    const char* getLayerName() const { return m_layerName.c_str(); }
    void setDatastoreType(StoreCore::DatastoreType type) { m_datastoreType = type; }
    StoreCore::DatastoreType getDatastoreType() const { return m_datastoreType; }
    void setEncoding(StoreCore::Encoding encoding) { m_encoding = encoding; }
    StoreCore::Encoding getEncoding() const { return m_encoding; }
    void setUpdateAccess(bool value) { m_updateAccess = value; }
    bool getUpdateAccess() const { return m_updateAccess; }
    void setOpenShared(bool value) { m_openShared = value; }
    bool getOpenShared() const { return m_openShared; }
    void setSpatialRef(const char* text) { m_spatialRef = text == nullptr ? "" : text; }
    const char* getSpatialRef() const { return m_spatialRef.c_str(); }
    void setSpatialReferenceType(StoreCore::SpatialReferenceType type) { m_spatialRefType = type; }
    StoreCore::SpatialReferenceType getSpatialReferenceType() const { return m_spatialRefType; }

    // Reads the source layers into the builder's topology. False when there
    // is no source layer or a layer could not be read.
    bool buildTopology();
    // Null until a topology was built.
    Algorithm::Topology* getTopology() const;
    // Converts the builder's topology (null without one, which gives no
    // graph). False when no graph could be made.
    bool topoToGraphProcess();
    Network::NetGraph* getNetGraph() const;
    // Writes the graph of the last conversion and the topology as the seven
    // layers of the store settings (connection string, layer name, store
    // type, encoding, spatial reference), replacing an earlier export of
    // that name only once every layer is complete (see NetGraphStoreCore).
    // False, with the reason in StoreCore::LastError and the old layers as
    // they were, without a graph or when a layer cannot be written.
    bool exportGraph();

    // Forgets the graph, the topology and the source layers; the settings
    // stay.
    void reset();

private:
    StoreCore::DataStore* m_lastSourceLayer = nullptr;
    unsigned char m_linkArcStyle = 7;
    OverlayOps::DataSpatialCheck* m_check = nullptr;
    bool m_memoryLinkFIDs = true;
    Network::TopologyToNetGraph* m_converter = nullptr;
    bool m_dualGraph = false;
    bool m_useNameID = false;
    StoreCore::DataStore* m_dstPointLayer = nullptr;
    StoreCore::DataStore* m_dstLineLayer = nullptr;
    bool m_adjGeometry = false;
    std::string m_connectionString;
    std::string m_layerName;
    StoreCore::DatastoreType m_datastoreType = StoreCore::DatastoreType_SHP;
    StoreCore::Encoding m_encoding = StoreCore::Encoding_ASCII;
    bool m_updateAccess = true;
    bool m_openShared = false;
    std::string m_spatialRef;
    StoreCore::SpatialReferenceType m_spatialRefType = StoreCore::SpatialReferenceType_Uknown;
};

} // namespace RoadGraphOps
} // namespace Vel
