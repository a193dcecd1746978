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
//
// Exports that name their outputs (the one-call netGraphExport and the
// object's exportNetGraph) write the seven layers under temporary names
// (StoreTools::StagedOutput) and move them over an earlier export of the
// same name only once every layer is complete; a failed export leaves the
// earlier layers as they were. Shapefiles and SQLite databases (GeoPackages
// included) are written so; other store types are refused.

#include <StoreCore/Enumerations.h>

#include <memory>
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
namespace StoreTools {
class StagedOutput;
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
    // One call: creates the seven layers of the connection string and layer
    // name under temporary names, writes the graph and the topology into
    // them, releases them and moves them into place together (the polygon
    // layers only when the topology has faces; those of an earlier export
    // that this one does not write are removed with the replacement). False,
    // with the old layers left as they were, when any step fails.
    static bool netGraphExport(const Network::NetGraph* graph, const Algorithm::Topology* topology,
                               const char* connection, const char* layerName, StoreCore::DatastoreType type,
                               StoreCore::Encoding encoding, const char* spatialRef,
                               StoreCore::SpatialReferenceType spatialRefType, bool exportNetPolygonWithIsland,
                               bool exportZeroPolygon);
    // Reads the topology into the given one, then rebuilds the graph into
    // the given empty graph. False without a graph or either graph store, or
    // for rows that do not read (the reason names the layer and the row);
    // the graph is then left empty.
    static bool netGraphImport(Network::NetGraph* graph, Algorithm::Topology* topology, const Stores& stores);
    // Releases the stores and clears them; their connections too unless
    // shared. False when a store's last writes failed (reason in LastError).
    static bool releaseStores(Stores& stores, bool shared);

    NetGraphStoreCore();
    ~NetGraphStoreCore();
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
    // layers, and its polygon layers when it has net polygons) under
    // temporary names, then writes the graph and the topology into them.
    // The layers take their names at reset (or destruction), when every
    // export made since their creation succeeded.
    bool exportNetGraph();
    // Opens the layers on the first call, then reads them into the graph
    // and the topology set.
    bool importNetGraph();
    // Forgets the graph and releases the stores; the topology stays set.
    // Exported layers are moved into place here, or removed when an export
    // into them failed. False when the layers could not be saved or moved
    // (the reason in LastError; the old layers are then as they were).
    bool reset();

private:
    bool createNetGraphDataStore();
    bool importNetGraphDataStore();
    // Releases the stores, then moves exported layers into place or drops
    // them (see reset).
    bool releaseAndPlace();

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
    // The temporary layers the object created, until reset places or drops
    // them; whether some export into them succeeded and whether one failed.
    std::unique_ptr<StoreTools::StagedOutput> m_staging;
    bool m_exported = false;
    bool m_exportFailed = false;
};

} // namespace RoadGraphOps
} // namespace Vel
