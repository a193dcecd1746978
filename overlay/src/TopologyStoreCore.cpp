// Creating and opening the topology layers, the one-call export and import,
// and the object that owns its layers.

#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/TopologyStoreFormat.h>

#include "TopologyStoreLayers.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <Algorithm/topology/Topology.h>

#include <StoreTools/StagedOutput.h>

#include <StoreCore/Connection.h>
#include <StoreCore/DataDriverManager.h>
#include <StoreCore/DBConnection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreCore/SpatialLayerMeta.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Vel {
namespace OverlayOps {

using StoreCore::DataStore;
using StoreCore::DatastoreType;
using StoreCore::Encoding;
using StoreCore::FeatureSchema;
using StoreCore::Field;
using StoreCore::SpatialReferenceType;

namespace {

using StoreLayers::ColumnKinds;
using StoreLayers::SchemaBuilder;
using StoreLayers::SchemaPtr;

using Overflow = TopologyStoreFormat::OverflowColumns;
using TextColumns = TopologyStoreFormat::TextColumns;

SchemaPtr nodeSchema(Encoding encoding, ColumnKinds kinds, const TextColumns& columns)
{
    return SchemaBuilder("nodeFeatureSchema", Geometries::GeometryType_Point, encoding, kinds)
        .id(1, "VL_TOPOID")
        .list(2, "VL_ARCLIST", TopologyStoreFormat::List_NodeArcs, columns)
        .overflow(TopologyStoreFormat::List_NodeArcs, columns)
        .geometry(3);
}

SchemaPtr arcSchema(Encoding encoding, ColumnKinds kinds, const TextColumns& columns)
{
    return SchemaBuilder("arcFeatureSchema", Geometries::GeometryType_LineString, encoding, kinds)
        .id(1, "VL_TOPOID")
        .id(2, "VL_SNID")
        .id(3, "VL_ENID")
        .id(4, "VL_LPID")
        .id(5, "VL_RPID")
        .id(6, "VL_LAYERID")
        .id(7, "VL_FEAID")
        .list(8, "VL_COMID", TopologyStoreFormat::List_ArcCommon, columns)
        .list(9, "VL_LNKID", TopologyStoreFormat::List_ArcLink, columns)
        .id(10, "VL_NAMEID")
        .list(11, "VL_SNAMEID", TopologyStoreFormat::List_ArcSharedName, columns)
        .attribute(12, "VL_ATTRI", columns.attribute)
        .overflow(TopologyStoreFormat::List_ArcCommon, columns)
        .overflow(TopologyStoreFormat::List_ArcLink, columns)
        .overflow(TopologyStoreFormat::List_ArcSharedName, columns)
        .geometry(13);
}

SchemaPtr netPolygonSchema(Encoding encoding, ColumnKinds kinds, const TextColumns& columns)
{
    return SchemaBuilder("netPolygonFeatureSchema", Geometries::GeometryType_Polygon, encoding, kinds)
        .id(1, "VL_TOPOID")
        .list(2, "VL_ARCLIST", TopologyStoreFormat::List_NetPolygonArcs, columns)
        .list(3, "VL_ISLLIST", TopologyStoreFormat::List_NetPolygonIslands, columns)
        .overflow(TopologyStoreFormat::List_NetPolygonArcs, columns)
        .overflow(TopologyStoreFormat::List_NetPolygonIslands, columns)
        .geometry(4);
}

SchemaPtr islandPolygonSchema(Encoding encoding, ColumnKinds kinds, const TextColumns& columns)
{
    return SchemaBuilder("islandPolygonFeatureSchema", Geometries::GeometryType_Polygon, encoding, kinds)
        .id(1, "VL_TOPOID")
        .list(2, "VL_ARCLIST", TopologyStoreFormat::List_IslandArcs, columns)
        .id(3, "VL_IOUTPID")
        .overflow(TopologyStoreFormat::List_IslandArcs, columns)
        .geometry(4);
}

SchemaPtr simpleNodeSchema(Encoding encoding, ColumnKinds kinds, const TextColumns& columns)
{
    return SchemaBuilder("simpleNodeFeatureSchema", Geometries::GeometryType_Point, encoding, kinds)
        .id(1, "VL_TOPOID")
        .id(4, "VL_ARCID")
        .id(5, "VL_PID")
        .id(6, "VL_LAYERID")
        .id(7, "VL_FEAID")
        .list(8, "VL_COMID", TopologyStoreFormat::List_SimpleNodeCommon, columns)
        .overflow(TopologyStoreFormat::List_SimpleNodeCommon, columns)
        .geometry(10);
}

// Text columns of the widest list width, the overflow columns counted.
TextColumns widestColumns(const Overflow& overflow)
{
    TextColumns columns;
    for (std::size_t i = 0; i < overflow.size(); ++i) {
        if (overflow[i] > 0)
            columns.lists[i].assign(static_cast<std::size_t>(overflow[i]) + 1, StoreLayers::kListWidth);
    }
    return columns;
}

struct LayerSlot {
    const char* suffix;
    unsigned char bit;
    SchemaPtr (*schema)(Encoding, ColumnKinds, const TextColumns&);
    DataStore** out;
};

// Whether a dBASE table can hold the attribute columns of the schema (every
// field but the FID and the geometry): at most kMaxTableColumns columns and
// kMaxTableRecordLength bytes per record, the deletion flag included. Text
// columns are at most kFolderListWidth wide in the table.
bool fitsTable(const FeatureSchema& schema, std::string& reason)
{
    const int fidKey = schema.GetFieldIndex(schema.GetFIDColumn());
    long columns = 0;
    long recordLength = 1;
    for (std::uint64_t key = 0; key <= schema.GetMaxKey(); ++key) {
        const Field* field = schema.GetField(key);
        if (field == nullptr || static_cast<int>(key) == fidKey || field->Datatype() == StoreCore::DataType_Geometry)
            continue;
        ++columns;
        recordLength += std::min(std::max(field->Length(), 1), TopologyStoreFormat::kFolderListWidth);
    }
    if (columns <= TopologyStoreFormat::kMaxTableColumns && recordLength <= TopologyStoreFormat::kMaxTableRecordLength)
        return true;
    reason = "its lists need " + std::to_string(columns) + " columns of " + std::to_string(recordLength)
        + " bytes per record; a dBASE table holds at most " + std::to_string(TopologyStoreFormat::kMaxTableColumns)
        + " columns and " + std::to_string(TopologyStoreFormat::kMaxTableRecordLength) + " bytes";
    return false;
}

// Releases each layer store with its connection and nulls it; false when a
// write failed in a release (the reason in LastError).
bool releaseLayers(DataStore*& node, DataStore*& arc, DataStore*& netPolygon, DataStore*& islandPolygon,
                   DataStore*& simpleNode)
{
    DataStore** stores[5] = {&node, &arc, &netPolygon, &islandPolygon, &simpleNode};
    bool released = true;
    for (DataStore** store : stores)
        released = DataStoreImport::releaseDataStoreAndConnection(*store, true) && released;
    return released;
}

// The file stem of a path: the text after the last separator without its
// extension; empty without a separator or when the path ends in one.
std::string fileStem(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos || slash + 1 >= path.size() || path.back() == ':')
        return std::string();
    std::string name = path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Stages the layers of a one-call export in the staging group: every layer
// of the format, so that a layer an earlier export wrote and this one does
// not (simple nodes) goes with the others. The layers are then created
// under the temporary base name the group gives layerName.
bool stageTopologyLayers(StoreTools::StagedOutput& staging, const std::string& storeConnection,
                         const std::string& layerName, bool folder, unsigned char layerSet)
{
    const std::pair<const char*, unsigned char> layers[] = {
        {TopologyStoreFormat::NodeSuffix, TopologyStoreFormat::Layer_Node},
        {TopologyStoreFormat::ArcSuffix, TopologyStoreFormat::Layer_Arc},
        {TopologyStoreFormat::NetPolygonSuffix, TopologyStoreFormat::Layer_NetPolygon},
        {TopologyStoreFormat::IslandPolygonSuffix, TopologyStoreFormat::Layer_IslandPolygon},
        {TopologyStoreFormat::SimpleNodeSuffix, TopologyStoreFormat::Layer_SimpleNode},
    };
    for (const auto& layer : layers) {
        const bool written = (layerSet & layer.second) != 0;
        const std::string name = layerName + layer.first;
        if (folder) {
            const std::string path = TopologyStoreFormat::composeLayerConnection(storeConnection.c_str(),
                                                                                 name.c_str(), false);
            if (path.empty() || (written ? staging.stageShapefile(path).empty()
                                         : !staging.removeShapefileOnCommit(path)))
                return false;
        } else if (written ? staging.stageSqliteLayer(storeConnection, name).empty()
                           : !staging.removeSqliteLayerOnCommit(storeConnection, name)) {
            return false;
        }
    }
    return true;
}

// Takes the writer locks of every layer of the format in the database, so
// that whether the database exists is decided while no other export of
// these layers can make it.
bool lockTopologyLayers(StoreTools::StagedOutput& staging, const std::string& database, const std::string& layerName)
{
    for (const char* suffix : {TopologyStoreFormat::NodeSuffix, TopologyStoreFormat::ArcSuffix,
                               TopologyStoreFormat::NetPolygonSuffix, TopologyStoreFormat::IslandPolygonSuffix,
                               TopologyStoreFormat::SimpleNodeSuffix}) {
        if (!staging.lockSqliteLayer(database, layerName + suffix))
            return false;
    }
    return true;
}

// Creates the layer through a connection the caller holds and opens it on
// that connection; the store takes a reference of its own, given back when
// it is released.
DataStore* createInConnection(StoreCore::Connection* held, const std::string& name, FeatureSchema* schema,
                              const char* spatialRef, SpatialReferenceType spatialRefType)
{
    if (!held->CreateDataStore(nullptr, name.c_str(), schema, spatialRef, spatialRefType))
        return nullptr;
    DataStore* store = StoreCore::DataDriverManager::createDataStore(held, name.c_str());
    if (store != nullptr)
        held->Reference();
    return store;
}

// A database connection held over a whole export: the layers are created
// and written in one transaction, committed once every store has been
// released (their last writes, the spatial indexes, go into it too).
// Anything not committed is rolled back.
class HeldTransaction {
public:
    HeldTransaction(DatastoreType type, const std::string& database) : m_type(type), m_database(database)
    {
        open();
    }

    // The connection once the transaction is open. A database file that did
    // not exist yet is not made here (the first layer makes it, with the
    // store's catalogue): it is opened once more when it is there.
    StoreCore::Connection* connection()
    {
        if (!m_open && !m_retried && fileExists(m_database)) {
            m_retried = true;
            open();
        }
        return m_connection;
    }
    ~HeldTransaction()
    {
        if (m_open)
            static_cast<StoreCore::DBConnection*>(m_connection)->RollbackTransaction();
        release();
    }
    HeldTransaction(const HeldTransaction&) = delete;
    HeldTransaction& operator=(const HeldTransaction&) = delete;

    // Commits and lets the connection go; false with the database's reason.
    bool commit(std::string& reason)
    {
        if (!m_open)
            return true;
        m_open = false;
        auto* database = static_cast<StoreCore::DBConnection*>(m_connection);
        const bool committed = database->CommitTransaction();
        if (!committed)
            reason = StoreCore::LastError::text();
        release();
        return committed;
    }

private:
    static bool fileExists(const std::string& path)
    {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    }

    // Null connection when the database could not be opened for one
    // transaction: the layers then take a connection each, as without it.
    void open()
    {
        char* provider = StoreCore::DataDriverManager::getProvider(m_type);
        const std::string name = provider != nullptr ? provider : "";
        StoreCore::DataDriverManager::freeString(provider);
        if (!name.empty())
            m_connection = StoreCore::DataDriverManager::createConnection(name.c_str(), m_database.c_str(), true);
        if (m_connection != nullptr && !(m_connection->IsDB()
                                         && static_cast<StoreCore::DBConnection*>(m_connection)->BeginTransaction()))
            release();
        m_open = m_connection != nullptr;
    }

    void release()
    {
        if (m_connection != nullptr)
            StoreCore::DataDriverManager::releaseConnection(m_connection);
        m_connection = nullptr;
    }

    DatastoreType m_type;
    std::string m_database;
    StoreCore::Connection* m_connection = nullptr;
    bool m_open = false;
    bool m_retried = false;
};

} // namespace

// ---- Static form -----------------------------------------------------------------------------

bool TopologyStoreCore::createTopologyDataStore(const char* connection, const char* layerName, DatastoreType type,
                                                Encoding encoding, bool update, bool shared, const char* spatialRef,
                                                SpatialReferenceType spatialRefType, DataStore*& node,
                                                DataStore*& arc, DataStore*& netPolygon, DataStore*& islandPolygon,
                                                DataStore*& simpleNode, unsigned char layerSet)
{
    return createTopologyDataStore(connection, layerName, type, encoding, update, shared, spatialRef, spatialRefType,
                                   node, arc, netPolygon, islandPolygon, simpleNode, layerSet, Overflow{});
}

bool TopologyStoreCore::createTopologyDataStore(const char* connection, const char* layerName, DatastoreType type,
                                                Encoding encoding, bool update, bool shared, const char* spatialRef,
                                                SpatialReferenceType spatialRefType, DataStore*& node,
                                                DataStore*& arc, DataStore*& netPolygon, DataStore*& islandPolygon,
                                                DataStore*& simpleNode, unsigned char layerSet,
                                                const Overflow& overflow)
{
    return createTopologyDataStore(connection, layerName, type, encoding, update, shared, spatialRef, spatialRefType,
                                   node, arc, netPolygon, islandPolygon, simpleNode, layerSet, widestColumns(overflow),
                                   HeldConnection());
}

bool TopologyStoreCore::createTopologyDataStore(const char* connection, const char* layerName, DatastoreType type,
                                                Encoding encoding, bool update, bool shared, const char* spatialRef,
                                                SpatialReferenceType spatialRefType, DataStore*& node,
                                                DataStore*& arc, DataStore*& netPolygon, DataStore*& islandPolygon,
                                                DataStore*& simpleNode, unsigned char layerSet,
                                                const TextColumns& textColumns, const HeldConnection& held)
{
    setFailure(std::string());
    if (layerSet < 3) {
        setFailure("the layer set " + std::to_string(layerSet) + " does not hold the node and the arc layer");
        return false;
    }
    const bool folder = TopologyStoreFormat::isFolderStore(type);
    const ColumnKinds kinds{folder ? 10 : 12, folder ? StoreCore::DataType_String : StoreCore::DataType_BLOB, folder};
    node = arc = netPolygon = islandPolygon = simpleNode = nullptr;
    // Node and arc layers are made for every layer set.
    const unsigned char wanted = static_cast<unsigned char>(layerSet | TopologyStoreFormat::Layer_Node
                                                            | TopologyStoreFormat::Layer_Arc);
    const LayerSlot slots[] = {
        {TopologyStoreFormat::NodeSuffix, TopologyStoreFormat::Layer_Node, nodeSchema, &node},
        {TopologyStoreFormat::ArcSuffix, TopologyStoreFormat::Layer_Arc, arcSchema, &arc},
        {TopologyStoreFormat::NetPolygonSuffix, TopologyStoreFormat::Layer_NetPolygon, netPolygonSchema, &netPolygon},
        {TopologyStoreFormat::IslandPolygonSuffix, TopologyStoreFormat::Layer_IslandPolygon, islandPolygonSchema,
         &islandPolygon},
        {TopologyStoreFormat::SimpleNodeSuffix, TopologyStoreFormat::Layer_SimpleNode, simpleNodeSchema, &simpleNode},
    };
    const std::string base = layerName != nullptr ? layerName : "";
    // Database stores keep lists of any length in their BLOBs.
    const TextColumns columns = folder ? textColumns : TextColumns{};
    // Every schema is checked before the first layer is made.
    SchemaPtr schemas[5];
    for (std::size_t i = 0; i < 5; ++i) {
        if ((wanted & slots[i].bit) == 0)
            continue;
        schemas[i] = slots[i].schema(encoding, kinds, columns);
        std::string reason;
        if (folder && !fitsTable(*schemas[i], reason)) {
            setFailure(base + slots[i].suffix + ": " + reason);
            return false;
        }
    }
    for (std::size_t i = 0; i < 5; ++i) {
        const LayerSlot& slot = slots[i];
        if ((wanted & slot.bit) == 0)
            continue;
        const std::string name = base + slot.suffix;
        const std::string path = TopologyStoreFormat::composeLayerConnection(connection, name.c_str(), !folder);
        SchemaPtr schema = std::move(schemas[i]);
        StoreCore::Connection* through = held ? held() : nullptr;
        *slot.out = through != nullptr ? createInConnection(through, name, schema.get(), spatialRef, spatialRefType)
                                       : DataStoreSetup::createConnectionAndDataStore(type, path.c_str(), name.c_str(),
                                                                                      schema.get(), spatialRef,
                                                                                      spatialRefType, update, shared);
        // A layer made on a connection of its own may have made the
        // database: from then on the layers go through the held connection,
        // this one reopened on it.
        if (*slot.out != nullptr && through == nullptr && held && (through = held()) != nullptr) {
            DataStoreImport::releaseDataStoreAndConnection(*slot.out, true);
            *slot.out = StoreCore::DataDriverManager::createDataStore(through, name.c_str());
            if (*slot.out != nullptr)
                through->Reference();
        }
        if (*slot.out == nullptr) {
            // A topology without one of its layers cannot be written whole.
            setFailure(name + ": the layer could not be created");
            releaseLayers(node, arc, netPolygon, islandPolygon, simpleNode);
            return false;
        }
    }
    return true;
}

bool TopologyStoreCore::importTopologyDataStore(const char* connection, const char* layerName, DatastoreType type,
                                                Encoding encoding, bool update, bool shared, DataStore*& node,
                                                DataStore*& arc, DataStore*& netPolygon, DataStore*& islandPolygon,
                                                DataStore*& simpleNode)
{
    setFailure(std::string());
    node = arc = netPolygon = islandPolygon = simpleNode = nullptr;
    char* provider = StoreCore::DataDriverManager::getProvider(type);
    const std::string providerName = provider != nullptr ? provider : "";
    StoreCore::DataDriverManager::freeString(provider);
    if (providerName.empty()) {
        setFailure("no provider for the store type " + std::to_string(static_cast<int>(type)));
        return false;
    }
    const bool folder = TopologyStoreFormat::isFolderStore(type);
    const std::string base = layerName != nullptr ? layerName : "";
    struct Slot {
        const char* suffix;
        DataStore** out;
        bool required;
    };
    const Slot slots[] = {
        {TopologyStoreFormat::NodeSuffix, &node, true},
        {TopologyStoreFormat::ArcSuffix, &arc, true},
        {TopologyStoreFormat::NetPolygonSuffix, &netPolygon, false},
        {TopologyStoreFormat::IslandPolygonSuffix, &islandPolygon, false},
        {TopologyStoreFormat::SimpleNodeSuffix, &simpleNode, false},
    };
    for (const Slot& slot : slots) {
        const std::string name = base + slot.suffix;
        const std::string path = TopologyStoreFormat::composeLayerConnection(connection, name.c_str(), !folder);
        // An optional file layer that was never written is not looked for.
        const bool absent = folder && !slot.required && !path.empty() && !std::filesystem::exists(path);
        if (!absent)
            StoreLayers::openLayer(providerName, path, name, encoding, update, shared, *slot.out);
        if (*slot.out == nullptr && slot.required) {
            setFailure(name + ": the layer could not be opened");
            releaseLayers(node, arc, netPolygon, islandPolygon, simpleNode);
            return false;
        }
    }
    return true;
}

bool TopologyStoreCore::splitConnection(const char* connection, std::string& storeConnection, std::string& layerName,
                                        DatastoreType& type, Encoding& encoding)
{
    if (connection == nullptr || *connection == '\0')
        return false;
    const std::string text = connection;
    const std::size_t semicolon = text.find_last_of(';');
    if (semicolon != std::string::npos) {
        storeConnection = text.substr(0, semicolon);
        layerName = text.substr(semicolon + 1);
        type = StoreCore::DatastoreType_Sqlite;
        encoding = StoreCore::Encoding_UTF8;
    } else {
        storeConnection = text;
        layerName = fileStem(text);
        type = StoreCore::DatastoreType_SHP;
        encoding = StoreCore::Encoding_ASCII;
    }
    return true;
}

bool TopologyStoreCore::topologyExport(const Algorithm::Topology* topology, const char* connection,
                                       bool exportNetPolygonWithIsland, bool exportZeroPolygon,
                                       DataStore* referenceStore)
{
    std::string storeConnection, layerName;
    DatastoreType type = StoreCore::DatastoreType_SHP;
    Encoding encoding = StoreCore::Encoding_ASCII;
    setFailure(std::string());
    if (topology == nullptr || !splitConnection(connection, storeConnection, layerName, type, encoding)) {
        setFailure(topology == nullptr ? "no topology was given" : "no connection was given");
        return false;
    }
    const char* spatialRef = referenceStore != nullptr ? referenceStore->GetSpatialRef() : nullptr;
    const SpatialReferenceType spatialRefType =
        referenceStore != nullptr ? referenceStore->GetRefFrameType() : StoreCore::SpatialReferenceType_ESRI;
    const bool simpleNodes = const_cast<Algorithm::Topology*>(topology)->getSimpleTopoNodesSize() != 0;
    const unsigned char layerSet = simpleNodes ? 31 : 15;
    // The layers are written under temporary names and replace an earlier
    // export only once every one of them is complete: a failed export
    // leaves the folder or database as it found it.
    StoreTools::StagedOutput staging;
    // What the staging's clean-ups did (a replacement a killed run left half
    // done, finished or undone) is told on every way out.
    struct HandOnMessages {
        StoreTools::StagedOutput& staging;
        ~HandOnMessages()
        {
            for (const std::string& line : staging.takeMessages())
                StoreCore::Notes::add(line);
        }
    } handOn{staging};
    const bool folder = TopologyStoreFormat::isFolderStore(type);
    // A database that does not exist yet is written whole under a temporary
    // file name, its layers under their final names, and moved into place
    // as one file: no table is renamed at the commit.
    std::string writeConnection = storeConnection;
    std::string writeName = staging.temporaryName(layerName);
    if (!folder && !lockTopologyLayers(staging, storeConnection, layerName)) {
        setFailure(staging.lastError());
        return false;
    }
    std::error_code missing;
    bool whole = !folder && !std::filesystem::exists(storeConnection, missing) && !missing;
    if (whole) {
        // Staging waits for another export of other layers that writes the
        // database whole; once it is in place, these layers go into it one
        // by one instead.
        const std::string staged = staging.stageSqliteDatabase(storeConnection);
        if (!staged.empty()) {
            writeConnection = staged;
        } else if (std::filesystem::exists(storeConnection, missing) && !missing) {
            whole = false;
        } else {
            setFailure(staging.lastError());
            return false;
        }
    }
    if (whole) {
        writeName = layerName;
    } else if (!stageTopologyLayers(staging, storeConnection, layerName, folder, layerSet)) {
        setFailure(staging.lastError());
        return false;
    }
    // A database gets its layers in one transaction: one commit (and one
    // round of syncs to disk) instead of one per layer created and written.
    std::unique_ptr<HeldTransaction> held;
    if (!folder)
        held = std::make_unique<HeldTransaction>(type, writeConnection);
    DataStore* stores[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    bool ok = exportCreatingLayers(
        topology, type, exportNetPolygonWithIsland, exportZeroPolygon,
        [&](const TopologyStoreFormat::TextColumns& columns, DataStore* (&created)[5]) {
            const bool made = createTopologyDataStore(
                writeConnection.c_str(), writeName.c_str(), type, encoding, true, false,
                spatialRef, spatialRefType, created[0], created[1], created[2], created[3], created[4], layerSet,
                columns,
                held != nullptr ? HeldConnection([&held]() { return held->connection(); }) : HeldConnection());
            for (int i = 0; i < 5; ++i)
                stores[i] = created[i];
            return made;
        });
    // The last saves happen as the stores and connections are released (the
    // headers of a shapefile, the commit of a database): a release that
    // fails leaves an incomplete layer, which must not replace the old one.
    for (DataStore*& store : stores) {
        if (!DataStoreImport::releaseDataStoreAndConnection(store, true) && ok) {
            ok = false;
            setFailure("the layers cannot be saved: " + StoreCore::LastError::text());
        }
    }
    if (held != nullptr) {
        std::string reason;
        if (ok && !held->commit(reason)) {
            ok = false;
            setFailure("the layers cannot be saved: " + reason);
        }
        held.reset();
    }
    if (!ok)
        return false;
    const bool committed = staging.commit();
    if (!committed)
        setFailure(staging.lastError());
    return committed;
}

std::unique_ptr<RefFrame::ReferenceIdentificationAhead>
TopologyStoreCore::identifyReferenceAhead(const char* connection, DataStore* referenceStore)
{
    std::string storeConnection, layerName;
    DatastoreType type = StoreCore::DatastoreType_SHP;
    Encoding encoding = StoreCore::Encoding_ASCII;
    const char* spatialRef = referenceStore != nullptr ? referenceStore->GetSpatialRef() : nullptr;
    if (spatialRef == nullptr || *spatialRef == '\0'
        || !splitConnection(connection, storeConnection, layerName, type, encoding)
        || TopologyStoreFormat::isFolderStore(type))
        return nullptr;
    // The form the database store reads the reference in.
    RefFrame::ReferenceForm form = RefFrame::ReferenceForm::WktOrProj4;
    if (referenceStore->GetRefFrameType() == StoreCore::SpatialReferenceType_EPSG)
        form = RefFrame::ReferenceForm::Epsg;
    else if (referenceStore->GetRefFrameType() == StoreCore::SpatialReferenceType_Proj4)
        form = RefFrame::ReferenceForm::Proj4;
    return std::make_unique<RefFrame::ReferenceIdentificationAhead>(spatialRef, form);
}

bool TopologyStoreCore::topologyImport(Algorithm::Topology* topology, const char* connection)
{
    std::string storeConnection, layerName;
    DatastoreType type = StoreCore::DatastoreType_SHP;
    Encoding encoding = StoreCore::Encoding_ASCII;
    setFailure(std::string());
    if (topology == nullptr || !splitConnection(connection, storeConnection, layerName, type, encoding)) {
        setFailure(topology == nullptr ? "no topology was given" : "no connection was given");
        return false;
    }
    DataStore* stores[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    if (!importTopologyDataStore(storeConnection.c_str(), layerName.c_str(), type, encoding, false, true, stores[0],
                                 stores[1], stores[2], stores[3], stores[4]))
        return false;
    const bool ok = topologyImport(topology, stores[0], stores[1], stores[2], stores[3], stores[4]);
    for (DataStore*& store : stores)
        DataStoreImport::releaseDataStoreAndConnection(store, true);
    return ok;
}

// ---- Object form -----------------------------------------------------------------------------

TopologyStoreCore::TopologyStoreCore()
    : m_datastoreType(StoreCore::DatastoreType_SHP), m_encoding(StoreCore::Encoding_ASCII), m_updateAccess(true),
      m_openShared(false), m_spatialRefType(StoreCore::SpatialReferenceType_Uknown), m_exportZeroPolygon(false),
      m_exportNetPolygonWithIsland(true), m_topology(nullptr), m_nodeStore(nullptr), m_arcStore(nullptr),
      m_netPolygonStore(nullptr), m_islandPolygonStore(nullptr), m_simpleNodeStore(nullptr), m_storesCreated(false),
      m_storesOpened(false), m_hasSimpleNodes(false)
{
}

TopologyStoreCore::~TopologyStoreCore()
{
    reset();
}

TopologyStoreCore* TopologyStoreCore::create()
{
    return new TopologyStoreCore();
}

void TopologyStoreCore::destroy(TopologyStoreCore*& store)
{
    delete store;
    store = nullptr;
}

void TopologyStoreCore::setConnectionString(const char* connection)
{
    m_connectionString = connection != nullptr ? connection : "";
}

void TopologyStoreCore::setLayerName(const char* layerName)
{
    m_layerName = layerName != nullptr ? layerName : "";
}

void TopologyStoreCore::setSpatialRef(const char* spatialRef)
{
    m_spatialRef = spatialRef != nullptr ? spatialRef : "";
}

bool TopologyStoreCore::createTopologyDataStore()
{
    if (m_storesCreated)
        return true;
    // Stores opened for reading are not the ones to write into.
    releaseStores();
    m_storesOpened = false;
    unsigned char layerSet = 3;
    if (m_hasSimpleNodes)
        layerSet |= TopologyStoreFormat::Layer_SimpleNode;
    if (m_topology->getNetPolygonsSize() != 0)
        layerSet |= TopologyStoreFormat::Layer_NetPolygon | TopologyStoreFormat::Layer_IslandPolygon;
    m_storesCreated = createTopologyDataStore(m_connectionString.c_str(), m_layerName.c_str(), m_datastoreType,
                                              m_encoding, m_updateAccess, m_openShared, m_spatialRef.c_str(),
                                              m_spatialRefType, m_nodeStore, m_arcStore, m_netPolygonStore,
                                              m_islandPolygonStore, m_simpleNodeStore, layerSet,
                                              overflowColumns(m_topology, m_datastoreType, m_exportZeroPolygon));
    return m_storesCreated;
}

bool TopologyStoreCore::importTopologyDataStore()
{
    if (m_storesOpened)
        return true;
    releaseStores();
    m_storesCreated = false;
    m_storesOpened = importTopologyDataStore(m_connectionString.c_str(), m_layerName.c_str(), m_datastoreType,
                                             m_encoding, m_updateAccess, m_openShared, m_nodeStore, m_arcStore,
                                             m_netPolygonStore, m_islandPolygonStore, m_simpleNodeStore);
    return m_storesOpened;
}

bool TopologyStoreCore::exportTopology()
{
    if (m_topology == nullptr) {
        setFailure("no topology was given");
        return false;
    }
    m_hasSimpleNodes = m_topology->getSimpleTopoNodesSize() != 0;
    if (!createTopologyDataStore())
        return false;
    return topologyExport(m_topology, m_nodeStore, m_arcStore, m_netPolygonStore, m_islandPolygonStore,
                          m_simpleNodeStore, m_exportNetPolygonWithIsland, m_exportZeroPolygon);
}

bool TopologyStoreCore::importTopology()
{
    if (m_topology == nullptr) {
        setFailure("no topology was given");
        return false;
    }
    if (!importTopologyDataStore())
        return false;
    return topologyImport(m_topology, m_nodeStore, m_arcStore, m_netPolygonStore, m_islandPolygonStore,
                          m_simpleNodeStore);
}

bool TopologyStoreCore::releaseStores()
{
    // Each store holds one reference of its connection, shared or not: a
    // shared connection is disposed only with its last user.
    return releaseLayers(m_nodeStore, m_arcStore, m_netPolygonStore, m_islandPolygonStore, m_simpleNodeStore);
}

bool TopologyStoreCore::reset()
{
    m_topology = nullptr;
    m_storesCreated = false;
    m_storesOpened = false;
    m_hasSimpleNodes = false;
    if (releaseStores())
        return true;
    setFailure("the layers cannot be saved: " + StoreCore::LastError::text());
    return false;
}

} // namespace OverlayOps
} // namespace Vel
