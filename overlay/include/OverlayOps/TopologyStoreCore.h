#pragma once

#include <OverlayOps/TopologyStoreFormat.h>

#include <RefFrame/ReferenceIdentification.h>

#include <StoreCore/Enumerations.h>

#include <functional>
#include <memory>
#include <string>

namespace Vel {
namespace Algorithm {
class Topology;
}
namespace StoreCore {
class Connection;
class DataStore;
}

namespace OverlayOps {

// Saves a Topology as node, arc, net polygon, island polygon and simple node
// layers (see TopologyStoreFormat) and rebuilds a topology from them.
//
// Static form: create or open the layers, write a topology into given
// stores, read one from given stores, or do everything in one call from a
// topology connection string: "<folder>/<name>.shp" for shapefiles (layers
// "<name>_node_vel.shp" ... beside it) or "<database>;<name>" for a SQLite
// database.
//
// Object form: keeps the settings, owns the stores it created or opened
// (released by reset and the destructor) and exports or imports the
// topology given to it.
//
// Failures are reported by a false result; nothing is printed. The
// topology given to an export is only read; one given to an import is added
// to, not cleared.
class TopologyStoreCore {
public:
    TopologyStoreCore();
    ~TopologyStoreCore();
    // The object owns its stores: copies would release them twice.
    TopologyStoreCore(const TopologyStoreCore&) = delete;
    TopologyStoreCore& operator=(const TopologyStoreCore&) = delete;

    static TopologyStoreCore* create();
    static void destroy(TopologyStoreCore*& store);

    // ---- Static form ------------------------------------------------------

    // Creates the layers named layerName + suffix: node and arc always, the
    // others by the bits 0x4 (net polygons), 0x8 (island polygons) and 0x10
    // (simple nodes) of layerSet. False for a layer set below 3, or when a
    // layer asked for could not be created (those made are released and the
    // outputs null).
    static bool createTopologyDataStore(const char* connection, const char* layerName,
                                        StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                        bool shared, const char* spatialRef,
                                        StoreCore::SpatialReferenceType spatialRefType, StoreCore::DataStore*& node,
                                        StoreCore::DataStore*& arc, StoreCore::DataStore*& netPolygon,
                                        StoreCore::DataStore*& islandPolygon, StoreCore::DataStore*& simpleNode,
                                        unsigned char layerSet);
    // The same with overflow columns for the lists that need them (see
    // TopologyStoreFormat; ignored by database stores), every list column of
    // the widest list width. False, before any layer is made, when a layer
    // would need more columns or a longer record than a dBASE table holds
    // (lastError says which).
    static bool createTopologyDataStore(const char* connection, const char* layerName,
                                        StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                        bool shared, const char* spatialRef,
                                        StoreCore::SpatialReferenceType spatialRefType, StoreCore::DataStore*& node,
                                        StoreCore::DataStore*& arc, StoreCore::DataStore*& netPolygon,
                                        StoreCore::DataStore*& islandPolygon, StoreCore::DataStore*& simpleNode,
                                        unsigned char layerSet, const TopologyStoreFormat::OverflowColumns& overflow);
    // The overflow columns that the lists of the topology need in a store of
    // the type, written with the zero-area option given: none for database
    // stores, and none when every list fits its column.
    static TopologyStoreFormat::OverflowColumns overflowColumns(const Algorithm::Topology* topology,
                                                                StoreCore::DatastoreType type,
                                                                bool exportZeroPolygon);
    // Opens existing layers. False when the node or the arc layer cannot be
    // opened (nothing is left open then); a missing polygon or simple node
    // layer leaves its output null.
    static bool importTopologyDataStore(const char* connection, const char* layerName,
                                        StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                        bool shared, StoreCore::DataStore*& node, StoreCore::DataStore*& arc,
                                        StoreCore::DataStore*& netPolygon, StoreCore::DataStore*& islandPolygon,
                                        StoreCore::DataStore*& simpleNode);
    // Writes the topology into the stores given (any may be null). A list
    // longer than its text column continues in the layer's overflow columns.
    // False, before anything is written, when the node, arc, net polygon and
    // island stores are all null or a list does not fit its text column and
    // the overflow columns the layer has; false when a store refuses
    // features.
    static bool topologyExport(const Algorithm::Topology* topology, StoreCore::DataStore* node,
                               StoreCore::DataStore* arc, StoreCore::DataStore* netPolygon,
                               StoreCore::DataStore* islandPolygon, StoreCore::DataStore* simpleNode,
                               bool exportNetPolygonWithIsland, bool exportZeroPolygon);
    // Appends the stored topology to the topology; a list is the numbers of
    // its column followed by those of its overflow columns. False when the
    // four main stores are all null, a list does not read (an overflow
    // column missing between two that are there) or a stored reference names
    // no entity that was read (the topology is then left as it was).
    static bool topologyImport(Algorithm::Topology* topology, StoreCore::DataStore* node, StoreCore::DataStore* arc,
                               StoreCore::DataStore* netPolygon, StoreCore::DataStore* islandPolygon,
                               StoreCore::DataStore* simpleNode);
    // One call: creates the layers from the connection string (spatial
    // reference of referenceStore when given), writes and releases them.
    // Shapefile layers get each text column as wide as the longest text it
    // holds, and only the overflow columns the longest lists need.
    // The layers are written under temporary names (StoreTools::
    // StagedOutput) and replace those of an earlier export of the same name
    // only when every layer is complete; a database that does not exist yet
    // is written whole under a temporary file name, its layers under their
    // final names, and moved into place. A failed export leaves the folder
    // or database as it was, and a layer the earlier export had that this
    // one does not write (simple nodes) is removed with the replacement.
    static bool topologyExport(const Algorithm::Topology* topology, const char* connection,
                               bool exportNetPolygonWithIsland, bool exportZeroPolygon,
                               StoreCore::DataStore* referenceStore);
    // One call: opens the layers of the connection string, reads and
    // releases them.
    static bool topologyImport(Algorithm::Topology* topology, const char* connection);
    // A database export records the reference of referenceStore by its
    // EPSG code, which PROJ takes tens of milliseconds to find: this starts
    // looking for it on a thread of its own, so that an export to connection
    // that follows (while the topology is built, say) finds it ready. Null
    // when connection names no database or the store has no reference;
    // releasing the answer waits for the thread.
    static std::unique_ptr<RefFrame::ReferenceIdentificationAhead>
    identifyReferenceAhead(const char* connection, StoreCore::DataStore* referenceStore);

    // Why the last failed export, import or layer creation of this thread
    // failed; empty when it gave no reason.
    static const char* lastError();

    // Splits a topology connection string: "<database>;<name>" gives a
    // SQLite database (UTF-8), anything else a shapefile path whose file
    // stem is the layer name. False for a null or empty text.
    static bool splitConnection(const char* connection, std::string& storeConnection, std::string& layerName,
                                StoreCore::DatastoreType& type, StoreCore::Encoding& encoding);

    // ---- Object form ------------------------------------------------------

    void setConnectionString(const char* connection);
    const char* getConnectionString() const { return m_connectionString.c_str(); }
    void setLayerName(const char* layerName);
    const char* getLayerName() const { return m_layerName.c_str(); }
    void setSpatialRef(const char* spatialRef);
    const char* getSpatialRef() const { return m_spatialRef.c_str(); }
    void setDatastoreType(StoreCore::DatastoreType type) { m_datastoreType = type; }
    StoreCore::DatastoreType getDatastoreType() const { return m_datastoreType; }
    void setEncoding(StoreCore::Encoding encoding) { m_encoding = encoding; }
    StoreCore::Encoding getEncoding() const { return m_encoding; }
    void setUpdateAccess(bool update) { m_updateAccess = update; }
    bool getUpdateAccess() const { return m_updateAccess; }
    void setOpenShared(bool shared) { m_openShared = shared; }
    bool getOpenShared() const { return m_openShared; }
    void setSpatialReferenceType(StoreCore::SpatialReferenceType type) { m_spatialRefType = type; }
    StoreCore::SpatialReferenceType getSpatialReferenceType() const { return m_spatialRefType; }
    void setExportZeroPolygon(bool value) { m_exportZeroPolygon = value; }
    bool getExportZeroPolygon() const { return m_exportZeroPolygon; }
    void setExportNetPolygonWithIsland(bool value) { m_exportNetPolygonWithIsland = value; }
    bool getExportNetPolygonWithIsland() const { return m_exportNetPolygonWithIsland; }
    void setTopology(Algorithm::Topology* topology) { m_topology = topology; }
    Algorithm::Topology* getTopology() const { return m_topology; }

    // The owned stores; null until created or opened.
    StoreCore::DataStore* getNodeDataStore() const { return m_nodeStore; }
    StoreCore::DataStore* getArcDataStore() const { return m_arcStore; }
    StoreCore::DataStore* getNetpolygonDataStore() const { return m_netPolygonStore; }
    StoreCore::DataStore* getIslandPolygonDataStore() const { return m_islandPolygonStore; }
    StoreCore::DataStore* getSimpleNodeDataStore() const { return m_simpleNodeStore; }

    // Creates the layers on the first call, then writes the set topology
    // into them. False without a topology.
    bool exportTopology();
    // Opens the layers on the first call, then reads them into the set
    // topology. False without a topology.
    bool importTopology();
    // Forgets the topology and releases the stores. The last writes of an
    // export happen here (the headers of a shapefile, the commit of a
    // database): false when one failed, with the reason in lastError, and
    // the exported layers are then incomplete.
    bool reset();

private:
    // Builds the records of the topology once, has createLayers make the
    // five stores (node, arc, net polygon, island polygon, simple node; it
    // keeps them) with the text columns the records need (file stores: each
    // as wide as its longest text, overflow columns where lists need them),
    // and writes the records into them. False when the creation or the
    // writing failed.
    using CreateLayers =
        std::function<bool(const TopologyStoreFormat::TextColumns& columns, StoreCore::DataStore* (&stores)[5])>;
    static bool exportCreatingLayers(const Algorithm::Topology* topology, StoreCore::DatastoreType type,
                                     bool exportNetPolygonWithIsland, bool exportZeroPolygon,
                                     const CreateLayers& createLayers);
    static void setFailure(const std::string& reason);
    // A database connection the caller keeps open, or null when it has none
    // (yet: a database that does not exist yet is made by the first layer).
    using HeldConnection = std::function<StoreCore::Connection*()>;
    // The layers made with the text columns given (file stores) and through
    // the held connection instead of a connection of their own each,
    // whenever held gives one.
    static bool createTopologyDataStore(const char* connection, const char* layerName,
                                        StoreCore::DatastoreType type, StoreCore::Encoding encoding, bool update,
                                        bool shared, const char* spatialRef,
                                        StoreCore::SpatialReferenceType spatialRefType, StoreCore::DataStore*& node,
                                        StoreCore::DataStore*& arc, StoreCore::DataStore*& netPolygon,
                                        StoreCore::DataStore*& islandPolygon, StoreCore::DataStore*& simpleNode,
                                        unsigned char layerSet, const TopologyStoreFormat::TextColumns& columns,
                                        const HeldConnection& held);
    bool createTopologyDataStore();
    bool importTopologyDataStore();
    bool releaseStores();

    std::string m_connectionString;
    std::string m_layerName;
    StoreCore::DatastoreType m_datastoreType;
    StoreCore::Encoding m_encoding;
    bool m_updateAccess;
    bool m_openShared;
    std::string m_spatialRef;
    StoreCore::SpatialReferenceType m_spatialRefType;
    bool m_exportZeroPolygon;
    bool m_exportNetPolygonWithIsland;
    Algorithm::Topology* m_topology;
    StoreCore::DataStore* m_nodeStore;
    StoreCore::DataStore* m_arcStore;
    StoreCore::DataStore* m_netPolygonStore;
    StoreCore::DataStore* m_islandPolygonStore;
    StoreCore::DataStore* m_simpleNodeStore;
    bool m_storesCreated;
    bool m_storesOpened;
    bool m_hasSimpleNodes;
};

} // namespace OverlayOps
} // namespace Vel
