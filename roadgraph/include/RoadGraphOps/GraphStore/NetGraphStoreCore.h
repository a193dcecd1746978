#pragma once

// Saves a network graph as a node layer and an arc layer (see
// NetGraphLayout) beside the five layers of its topology, and rebuilds the
// topology and the graph from the seven layers.
//
// The seven stores always come in the order node, arc, topology node,
// topology arc, net polygon, island polygon, simple node. Every failure is
// reported by false with its reason in StoreCore::LastError; nothing is
// printed. A failed creation or opening releases what it had made.
//
// Object form: keeps the store settings and the seven stores it created or
// opened (released by reset and the destructor); the graph and the topology
// stay the caller's.

#include <StoreCore/Enumerations.h>

#include <string>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace Network {
class NetGraph;
}
namespace StoreCore {
class DataStore;
}

namespace RoadGraphOps {

class NetGraphStoreCore {
public:
    typedef StoreCore::DataStore* Stores[7];

    // Creates the two graph layers (ids Int32, weights Double, id lists
    // text in files and BLOBs in databases) and the topology layers that
    // topologyLayers asks for (bits as the topology store takes them).
    static bool createNetGraphDataStore(const char* connection, const char* layerName,
                                        StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                        bool shared, const char* spatialRef,
                                        StoreCore::SpatialReferenceType spatialRefType, Stores& stores,
                                        unsigned char topologyLayers);
    // Opens the seven existing layers; the graph layers and the topology's
    // node and arc layers must be there.
    static bool importNetGraphDataStore(const char* connection, const char* layerName,
                                        StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                        bool shared, Stores& stores);
    // Writes the graph into the node and arc stores, then the topology into
    // the five others. False without a graph or either graph store, for a
    // store not opened for update, or when a store refuses the rows.
    static bool netGraphExport(const Network::NetGraph* graph, const Algorithm::Topology* topology,
                               const Stores& stores, bool exportNetPolygonWithIsland, bool exportZeroPolygon);
    // Reads the topology into the given one, then rebuilds the graph into
    // the given empty graph. False without a graph or either graph store, or
    // for rows that do not read (the reason names the layer and the row);
    // the graph is then left empty.
    static bool netGraphImport(Network::NetGraph* graph, Algorithm::Topology* topology, const Stores& stores);
    // Releases the stores and clears them; their connections too unless
    // shared.
    static void releaseStores(Stores& stores, bool shared);

    NetGraphStoreCore() = default;
    ~NetGraphStoreCore() { reset(); }
    // The object owns its stores: a copy would release them twice.
    NetGraphStoreCore(const NetGraphStoreCore&) = delete;
    NetGraphStoreCore& operator=(const NetGraphStoreCore&) = delete;

    static NetGraphStoreCore* create() { return new NetGraphStoreCore(); }
    // Deletes the object and clears the pointer; null is fine.
    static void destroy(NetGraphStoreCore*& store);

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
    void setNetGraph(Network::NetGraph* graph) { m_graph = graph; }
    Network::NetGraph* getNetGraph() const { return m_graph; }
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    // Kept for the caller; no operation reads it.
    void setAdjGeometry(bool value) { m_adjGeometry = value; }

    StoreCore::DataStore* getNodeDataStore() const { return m_stores[0]; }
    StoreCore::DataStore* getArcDataStore() const { return m_stores[1]; }

    // Creates the layers on the first call (the topology's node and arc
    // layers, and its polygon layers when it has net polygons), then writes
    // the graph and the topology into them.
    bool exportNetGraph();
    // Opens the layers on the first call, then reads them into the graph
    // and the topology set.
    bool importNetGraph();
    // Forgets the graph and releases the stores; the topology stays set.
    void reset();

private:
    bool createNetGraphDataStore();
    bool importNetGraphDataStore();

    std::string m_connectionString;
    std::string m_layerName;
    StoreCore::DatastoreType m_datastoreType = StoreCore::DatastoreType_SHP;
    StoreCore::Encoding m_encoding = StoreCore::Encoding_ASCII;
    bool m_updateAccess = true;
    bool m_openShared = false;
    std::string m_spatialRef;
    StoreCore::SpatialReferenceType m_spatialRefType = StoreCore::SpatialReferenceType_Uknown;
    Network::NetGraph* m_graph = nullptr;
    Algorithm::Topology* m_topology = nullptr;
    bool m_adjGeometry = false;
    Stores m_stores{};
    bool m_created = false;
    bool m_opened = false;
};

} // namespace RoadGraphOps
} // namespace Vel
