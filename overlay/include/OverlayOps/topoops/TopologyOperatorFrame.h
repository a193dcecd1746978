#pragma once

// What the topology operators of the overlay (shared arcs, crossing nodes,
// polygon mosaic, arcs broken at points, arcs split at bends) hold in
// common: an owned DataSpatialCheck as builder, the origin stores, the
// feature-id filters per store and a topology connection string naming a
// saved topology to import instead of building one. Each operator holds one
// frame and forwards its frame calls to it.
//
// Contract the operators rely on:
// - Layer ids are the positions of the stores among the non-null origin
//   stores, in the order added (a null store stays in the list and is
//   skipped when the topology is built).
// - Filters reach the builder in the order their stores were first given.
// - buildTopology builds (or imports) once; after reset an explicit
//   buildTopology builds again from what was added since.
// - A successful import keeps the line "TopologyStoreCore::topologyImport
//   Over!\n" in the diagnostics for the caller; nothing is printed.
//
// Stores are borrowed: the caller keeps them open while the frame uses
// them. The frame is not copied (it owns its builder).

#include <StoreCore/StoreCoreVectorT.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace Geometries {
class Geometry;
}
namespace StoreCore {
class DataStore;
}

namespace OverlayOps {

class DataSpatialCheck;

class TopologyOperatorFrame {
public:
    typedef StoreCore::StoreCoreVectorT<StoreCore::DataStore*> StoreList;
    typedef StoreCore::StoreCoreVectorT<int> FidList;
    // A store and the feature ids to read of it.
    typedef std::pair<StoreCore::DataStore*, FidList> FilterEntry;

    // What an operator writes into the builder before it builds; a setting
    // left empty keeps the builder's own value.
    struct BuildSettings {
        // The clean-up steps (the kStep bits of the topology parameters).
        std::uint64_t stepFlags = 63;
        std::optional<bool> memoryLinkFIDs;
        std::optional<unsigned char> linkArcStyle;
        std::optional<bool> distinguishLayerIdOfNameId;
        // An imported topology with faces is marked built, every arc's
        // faces done.
        bool markImportedFaces = true;
        // Stores handed to the builder after the origin stores (nulls
        // skipped), their layer ids counting on from the origin stores'.
        StoreList extraStores;
        // When set, these filters reach the builder in place of the frame's
        // own, in their order, an empty list included (its store is then not
        // read at all).
        std::optional<std::vector<FilterEntry> > storeFilters;
        // After a build (not an import) the split-arc duplicate check is
        // switched off in the builder and in the new topology.
        bool splitCheckOffAfterBuild = false;
    };

    // The parts of a topology connection string.
    struct Connection {
        std::string path;
        std::string layer;
        bool sqlite = false;
    };

    TopologyOperatorFrame();
    ~TopologyOperatorFrame();
    TopologyOperatorFrame(const TopologyOperatorFrame&) = delete;
    TopologyOperatorFrame& operator=(const TopologyOperatorFrame&) = delete;

    DataSpatialCheck* getDataSpatialCheck() const { return m_check.get(); }

    // Null stays in the list (see the contract).
    void addOriginDataStore(StoreCore::DataStore* store);
    const StoreList& getOriginDataStores() const { return m_originStores; }
    // The layer id the store gets in the build: its position among the
    // non-null origin stores; -1 when it is not one of them.
    int layerIdOf(const StoreCore::DataStore* store) const;

    // Nothing for a null store or an empty list; otherwise a new entry with
    // a copy of the list, or the list appended to the store's entry (order
    // and duplicates kept).
    void addFilterSelections(StoreCore::DataStore* store, const FidList& fids);
    // The ids of the store's features matching the where text, through the
    // store's own criteria query (the text is never made into a statement
    // here); none matching (or a text the store refuses) gives the store an
    // empty entry, so the build reads none of it.
    void addFilterSelections(StoreCore::DataStore* store, const char* where);
    const std::vector<FilterEntry>& getFilterSelections() const { return m_filters; }

    // Null stores an empty text.
    void setTopoConnectionString(const char* text);
    const char* getTopoConnectionString() const { return m_connection.c_str(); }
    // "<path>;<layer>" (split at the last ";") names a SQLite store; a text
    // without ";" names a shapefile whose file stem is the layer. False for
    // an empty text.
    static bool splitConnection(const std::string& text, Connection& connection);
    // Loads the topology a connection string names into the builder, which
    // takes it over: the builder's tolerances and precision, memory link
    // FIDs on and link-arc style 7 go into it, its faces are marked built
    // (every arc's search flag done) when markFaces is set and it has net
    // polygons, and the split-arc duplicate check is off in both. False,
    // the builder untouched, when the text names no topology that reads
    // whole. The import line is appended to diagnostics.
    static bool importTopologyInto(DataSpatialCheck& check, const std::string& text, bool markFaces,
                                   std::string& diagnostics);

    // Imports the topology named by the connection string or, without one
    // or when the import fails, builds it from the origin stores with the
    // settings. Nothing when a build or import ran since the last reset.
    // False without origin stores or when the build could not read every
    // store (what was read is in the topology); true once a topology is
    // held.
    bool buildTopology(const BuildSettings& settings);
    // A build or import ran since the last reset.
    bool isBuilt() const { return m_built; }
    // The last build was an import.
    bool isImported() const { return m_imported; }
    // The lines kept for the caller (the import line).
    const std::string& getDiagnostics() const { return m_diagnostics; }

    // Empties the builder's stores and topology (keeping the topology object
    // and the tolerances), the origin stores and the filters. The
    // connection string and the builder's settings stay.
    void reset();

    // Writes one feature per geometry into the store: the store's schema,
    // every attribute at its default, the store assigning the ids; index
    // upkeep is off while inserting. False, with the reason in
    // StoreCore::LastError, without a store, without geometries or when an
    // insert fails (the export stops there). what names the geometries in
    // the reason.
    static bool exportGeometries(StoreCore::DataStore* store,
                                 const std::vector<Geometries::Geometry*>& geometries, const char* what);

    // Whether count passes the select method against the threshold:
    // 0: <, 1: =, 2: >, 3: <=, 4: >=; any other method never.
    static bool passesSelectMethod(int method, std::uint64_t count, std::uint64_t threshold);

private:
    bool importTopology(const BuildSettings& settings);

    std::unique_ptr<DataSpatialCheck> m_check;
    StoreList m_originStores;
    // In the order of first addition.
    std::vector<FilterEntry> m_filters;
    std::string m_connection;
    bool m_built;
    bool m_imported;
    std::string m_diagnostics;
};

} // namespace OverlayOps
} // namespace Vel
