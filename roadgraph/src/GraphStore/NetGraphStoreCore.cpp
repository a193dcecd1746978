// The graph layers in stores: schemas, rows written and read back.

#include <RoadGraphOps/GraphStore/NetGraphStoreCore.h>

#include <RoadGraphOps/GraphStore/NetGraphLayout.h>

#include <Algorithm/topology/Topology.h>
#include <Geometries/Geometry.h>
#include <Network/NetGraph.h>
#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/TopologyStoreFormat.h>
#include <StoreCore/Connection.h>
#include <StoreCore/DataStore.h>
#include <StoreCore/Feature.h>
#include <StoreCore/FeatureSchema.h>
#include <StoreCore/Field.h>
#include <StoreCore/LastError.h>
#include <StoreCore/Notes.h>
#include <StoreCore/StoreCoreVectorT.h>
#include <StoreCore/Variant.h>
#include <StoreTools/StagedOutput.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Vel {
namespace RoadGraphOps {

using StoreCore::DataStore;
using StoreCore::Feature;
using StoreCore::FeatureSchema;
using StoreCore::Field;
using StoreCore::LastError;
using StoreCore::Variant;

namespace {

// Passed as the subject with each failure this file records through LastError::fail, so messages
// from the free helpers and from the class methods carry the same origin.
const char* const kGraphStoreSubject = "net graph store";

// Columns after FEA_UID, in their order.
const char* const kGraphNodeColumns[] = {"VL_ID",     "VL_WEIGHT", "VL_DEGREE", "VL_INDEG", "VL_OUTDEG",
                                         "VL_ADJNID", "VL_ADJAID", "VL_INAID",  "VL_OUTAID", "VL_TYPE"};
// Both column arrays are addressed by position: the export and import code uses key[i] for column
// i, and the list columns of the node layer must stay at 5 to 8. Reordering or inserting a name
// means changing those indexes, the key array sizes and the counts 10 and 5 passed to
// graphStoreSchema.
const char* const kGraphArcColumns[] = {"VL_ID", "VL_SNID", "VL_ENID", "VL_WEIGHT", "VL_TYPE"};

// Decides which columns get a list type in graphStoreSchema. A further list column has to be named
// here too, or it would be created as a 32-bit integer.
bool graphStoreIsList(const std::string& name)
{
    return name == "VL_ADJNID" || name == "VL_ADJAID" || name == "VL_INAID" || name == "VL_OUTAID";
}

// Builds the schema with FEA_UID at position 0, the given columns at 1 to count and GEOMETRY at
// count + 1. With the 10 node columns the geometry lands at 11, with the 5 arc columns at 6. The
// caller owns the result and must give it to FeatureSchema::DestroyFeatureSchema.
FeatureSchema* graphStoreSchema(const char* name, const char* const* columns, std::size_t count, bool database,
                                StoreCore::Encoding encoding, Geometries::GeometryType geometry)
{
    const int width = database ? 12 : 10;
    FeatureSchema* schema = FeatureSchema::CreateFeatureSchema(name);
    schema->SetStringEncoding(encoding);
    schema->AddField(0, Field::CreateField("FEA_UID", "", StoreCore::DataType_Int32, width, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    for (std::size_t i = 0; i < count; ++i) {
        const std::string column = columns[i];
        StoreCore::DataType type = StoreCore::DataType_Int32;
        int columnWidth = width;
        // Weights are the one floating-point column: 24 wide with 17 as the next argument, where
        // the other columns pass 0.
        if (column == "VL_WEIGHT") {
            type = StoreCore::DataType_Double;
            columnWidth = 24;
        } else if (graphStoreIsList(column)) {
            // This choice must agree with graphStoreList and graphStoreReadList, which use the
            // same database flag to pick between bytes and text.
            type = database ? StoreCore::DataType_BLOB : StoreCore::DataType_String;
            columnWidth = 1024;
        }
        schema->AddField(static_cast<int>(i + 1), Field::CreateField(columns[i], "", type, columnWidth,
                                                                      type == StoreCore::DataType_Double ? 17 : 0, ""),
                         true);
    }
    schema->AddField(static_cast<int>(count + 1), Field::CreateField("GEOMETRY", "", StoreCore::DataType_Geometry, width, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(geometry);
    return schema;
}

// A store without a connection counts as a file store, so its lists are handled as text.
bool graphStoreIsDatabase(DataStore* store)
{
    return store->GetConnection() != nullptr && store->GetConnection()->IsDB();
}

// The writing half of the list format: joined text for file layers, a byte block for databases.
// graphStoreReadList undoes it and must be called with the same flag, or it would parse text as
// bytes or the reverse.
Variant graphStoreList(const std::vector<std::int32_t>& ids, bool database)
{
    if (!database)
        return Variant(NetGraphLayout::joinIds(ids).c_str());
    const std::vector<unsigned char> blob = NetGraphLayout::idBlob(ids);
    return Variant(blob.data(), blob.size());
}

// Reads one id list back in the form graphStoreList wrote it. A missing attribute or a null value
// is a valid empty list; only content that the layout functions cannot parse returns false, with
// the reason in why.
bool graphStoreReadList(const Feature& feature, int key, bool database, std::vector<std::int32_t>& ids,
                        std::string& why)
{
    // Cleared first, so the early returns below leave an empty list rather than ids from an
    // earlier use of the vector.
    ids.clear();
    if (!feature.Attributemap().find(key))
        return true;
    const Variant& value = feature.Attributemap().at(key);
    if (database) {
        std::uint64_t length = 0;
        const unsigned char* bytes = value.toByteBuffer(length);
        if (bytes == nullptr)
            return true;
        return NetGraphLayout::readIdBlob(std::vector<unsigned char>(bytes, bytes + length), ids, why);
    }
    const char* text = value.toString();
    return NetGraphLayout::readIdText(text == nullptr ? "" : text, ids, why);
}

// A missing attribute reads as -1, which the caller cannot tell from a stored -1.
std::int32_t graphStoreInt(const Feature& feature, int key)
{
    return feature.Attributemap().find(key) ? feature.Attributemap().at(key).toInt32() : -1;
}

// A missing attribute reads as 0.0, so a row without a weight is accepted as having weight zero.
double graphStoreDouble(const Feature& feature, int key)
{
    return feature.Attributemap().find(key) ? feature.Attributemap().at(key).toDouble() : 0.0;
}

// Inserts the features in one list; they are destroyed whatever happens.
bool graphStoreInsert(DataStore* store, std::vector<std::unique_ptr<Feature, void (*)(Feature*)> >& features,
                      const char* layer)
{
    // The list holds bare pointers only for the call; ownership stays with the unique_ptrs in the
    // caller's vector, which must outlive the insert.
    StoreCore::StoreCoreVectorT<Feature*> list;
    for (auto& feature : features)
        list.push_back(feature.get());
    // An empty list succeeds without calling the store, so a graph with nodes but no arcs still
    // exports.
    const bool ok = list.empty() || store->InsertFeature(list);
    store->ResetReading();
    if (!ok)
        return LastError::fail(kGraphStoreSubject, std::string("the ") + layer + " layer refused its rows");
    return true;
}

// Lets the export refuse a read-only layer before it writes a row. A store with no connection is
// refused in the same way.
bool graphStoreWritable(DataStore* store, const char* layer)
{
    if (store->GetConnection() == nullptr || !store->GetConnection()->GetAccessUpdate())
        return LastError::fail(kGraphStoreSubject, std::string("the ") + layer + " layer is not open for update");
    return true;
}

// The seven layer names after the layer name, in the order of the stores,
// each with whether an export asking for those topology layers writes it.
std::vector<std::pair<std::string, bool> > graphStoreLayerNames(const std::string& layerName,
                                                               unsigned char topologyLayers)
{
    using OverlayOps::TopologyStoreFormat;
    const std::pair<const char*, unsigned char> topology[] = {
        {TopologyStoreFormat::NodeSuffix, TopologyStoreFormat::Layer_Node},
        {TopologyStoreFormat::ArcSuffix, TopologyStoreFormat::Layer_Arc},
        {TopologyStoreFormat::NetPolygonSuffix, TopologyStoreFormat::Layer_NetPolygon},
        {TopologyStoreFormat::IslandPolygonSuffix, TopologyStoreFormat::Layer_IslandPolygon},
        {TopologyStoreFormat::SimpleNodeSuffix, TopologyStoreFormat::Layer_SimpleNode},
    };
    // The node and arc layers of the graph belong to every export, so they are marked true
    // whatever the mask says.
    std::vector<std::pair<std::string, bool> > names = {{layerName + NetGraphLayout::kNodeSuffix, true},
                                                        {layerName + NetGraphLayout::kArcSuffix, true}};
    // Layers outside the mask stay in the result with false instead of being dropped:
    // graphStoreStage needs their names to remove what an earlier export may have left under them.
    for (const auto& layer : topology)
        names.emplace_back(layerName + layer.first, (topologyLayers & layer.second) != 0);
    return names;
}

// Compares the last four characters without regard to case, so "roads.SHP" passes and "roads.dbf"
// does not.
bool graphStoreEndsWithShp(const std::string& path)
{
    // Without this test the unsigned subtraction below would wrap for a shorter path, and substr
    // would throw.
    if (path.size() < 4)
        return false;
    std::string end = path.substr(path.size() - 4);
    // The lambda takes unsigned char because tolower has undefined behaviour for negative char
    // values, which bytes outside ASCII can be.
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".shp";
}

// Adds the seven layers to the staging group and gives the connection and
// the layer name to create them under: the temporary name of the layer name
// in the same folder or database, or, for a database that does not exist
// yet, a temporary database file that takes the layers under their final
// names and moves into place whole.
bool graphStoreStage(StoreTools::StagedOutput& staging, const std::string& connection, const std::string& layerName,
                     StoreCore::DatastoreType type, unsigned char topologyLayers, std::string& writeConnection,
                     std::string& writeName, std::string& why)
{
    const auto names = graphStoreLayerNames(layerName, topologyLayers);
    writeConnection = connection;
    // The default for shapefiles and for an existing database: the layers are built under a
    // temporary name beside the old ones. The branch for a new database overrides both outputs.
    writeName = staging.temporaryName(layerName);
    if (NetGraphLayout::isFileKind(type)) {
        if (!graphStoreEndsWithShp(connection)) {
            why = "\"" + connection + "\" is no shapefile: only shapefile layers are replaced as a whole";
            return false;
        }
        // A layer this export writes is staged for replacement, and one it does not write is
        // marked for removal at commit. Otherwise, exporting without net polygons over an earlier
        // export that had them would leave old polygon layers beside the new graph.
        for (const auto& name : names) {
            // The suffix argument is empty because name.first already ends with its suffix.
            const std::string path = NetGraphLayout::layerLocation(connection, name.first, "", type);
            if (path.empty() || (name.second ? staging.stageShapefile(path).empty()
                                             : !staging.removeShapefileOnCommit(path))) {
                // An empty path is tested first, since in that case the staging was never asked
                // and its lastError would not describe the problem.
                why = path.empty() ? "\"" + connection + "\" names no folder" : staging.lastError();
                return false;
            }
        }
        return true;
    }
    // Sqlite is the one database type with a way to swap layers in. Other types stop here, before
    // anything is created.
    if (type != StoreCore::DatastoreType_Sqlite) {
        why = "store type " + std::to_string(static_cast<int>(type)) + " cannot be replaced as a whole";
        return false;
    }
    // Whether the database exists is decided while no other export of these
    // layers can make it.
    for (const auto& name : names)
        if (!staging.lockSqliteLayer(connection, name.first)) {
            why = staging.lastError();
            return false;
        }
    std::error_code missing;
    // exists returns false both for an absent file and for a failed query. Requiring a clear error
    // code means only a definite absence leads to a new database; a failed query goes on to the
    // layer-by-layer way below.
    if (!std::filesystem::exists(connection, missing) && !missing) {
        const std::string whole = staging.stageSqliteDatabase(connection);
        if (!whole.empty()) {
            // The whole file is temporary here, so the layers inside it can carry their final
            // names from the start.
            writeConnection = whole;
            writeName = layerName;
            return true;
        }
        // Staging a new file failed. If the database has appeared since the first test, the code
        // goes on and stages single layers in it; if it is still absent or cannot be queried, the
        // staging error is final.
        if (!std::filesystem::exists(connection, missing) || missing) {
            why = staging.lastError();
            return false;
        }
    }
    // The same rule as for shapefiles: written layers are staged, the others are marked for
    // removal when the staging commits.
    for (const auto& name : names)
        if (name.second ? staging.stageSqliteLayer(connection, name.first).empty()
                        : !staging.removeSqliteLayerOnCommit(connection, name.first)) {
            why = staging.lastError();
            return false;
        }
    return true;
}

// What the staging's clean-ups did (a replacement a killed run left half
// done, finished or undone) goes to the notes on every way out.
struct GraphStoreNotes {
    // Held by reference, so an object of this type must be declared after the StagedOutput it
    // watches. Locals are destroyed in reverse order, and the destructor here still reads from the
    // staging.
    StoreTools::StagedOutput& staging;
    ~GraphStoreNotes()
    {
        for (const std::string& line : staging.takeMessages())
            StoreCore::Notes::add(line);
    }
};

// Chooses the topology layers for an export as a bit mask: 3 with no topology or one without net
// polygons, and 3 | 12 = 15 once there are net polygons. The same mask has to reach both
// graphStoreStage and the creation of the layers, so that what is staged is also what is created.
unsigned char graphStoreTopologyLayers(const Algorithm::Topology* topology)
{
    unsigned char layers = 3;
    // The const_cast only lets the size be asked through a const pointer.
    if (topology != nullptr && const_cast<Algorithm::Topology*>(topology)->getNetPolygonsSize() != 0)
        layers |= 12;
    return layers;
}

} // namespace

// Releases all the stores even after one fails, returns false if any failed, and leaves the array
// all null. Calling it again, or on a partly filled array, is therefore harmless, and the error
// paths below rely on that.
bool NetGraphStoreCore::releaseStores(Stores& stores, bool shared)
{
    bool saved = true;
    std::string why;
    // The release stands before the test of saved in the condition, so a failure does not stop
    // later stores from being released. Only the first failure's text is kept.
    for (DataStore*& store : stores)
        if (store != nullptr && !OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, !shared) &&
            saved) {
            saved = false;
            why = LastError::text();
        }
    for (DataStore*& store : stores)
        store = nullptr;
    // Later releases may have changed the last error, so the first message is put back for the
    // caller to read.
    if (!saved)
        LastError::set(why);
    return saved;
}

// Creates the node and arc layers in stores[0] and stores[1], then leaves stores[2] to stores[6]
// to the topology code. It is all or nothing: on failure, whatever was already created is released
// and every entry is null.
bool NetGraphStoreCore::createNetGraphDataStore(const char* connection, const char* layerName,
                                                StoreCore::DatastoreType type, StoreCore::Encoding encoding,
                                                bool update, bool shared, const char* spatialRef,
                                                StoreCore::SpatialReferenceType spatialRefType, Stores& stores,
                                                unsigned char topologyLayers)
{
    // The old pointers are overwritten, not released. A caller that still holds open stores must
    // call releaseStores first, as releaseAndPlace does.
    for (DataStore*& store : stores)
        store = nullptr;
    const std::string text = connection == nullptr ? "" : connection;
    const std::string name = layerName == nullptr ? "" : layerName;
    const bool database = !NetGraphLayout::isFileKind(type);
    const char* suffixes[] = {NetGraphLayout::kNodeSuffix, NetGraphLayout::kArcSuffix};
    for (int i = 0; i < 2; ++i) {
        const std::string location = NetGraphLayout::layerLocation(text, name, suffixes[i], type);
        if (location.empty()) {
            releaseStores(stores, shared);
            return LastError::fail(kGraphStoreSubject, "\"" + text + "\" names no folder and file extension");
        }
        // The schema belongs to this loop pass and is destroyed at its end, on the failure return
        // as well.
        std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(
            i == 0 ? graphStoreSchema("nodeFeatureSchema", kGraphNodeColumns, 10, database, encoding,
                                      Geometries::GeometryType_Point)
                   : graphStoreSchema("arcFeatureSchema", kGraphArcColumns, 5, database, encoding,
                                      Geometries::GeometryType_LineString),
            FeatureSchema::DestroyFeatureSchema);
        const std::string layer = name + suffixes[i];
        stores[i] = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            type, location.c_str(), layer.c_str(), schema.get(), spatialRef == nullptr ? "" : spatialRef,
            spatialRefType, update, shared);
        if (stores[i] == nullptr) {
            // When the arc layer fails, the node layer from the first pass is already open and is
            // released here. The failure is recorded after the release, so a message from the
            // release cannot replace it.
            releaseStores(stores, shared);
            return LastError::fail(kGraphStoreSubject, "layer \"" + layer + "\" could not be created in \"" +
                                                           location + "\"");
        }
    }
    if (!OverlayOps::TopologyStoreCore::createTopologyDataStore(
            connection, layerName, type, encoding, update, shared, spatialRef, spatialRefType, stores[2], stores[3],
            stores[4], stores[5], stores[6], topologyLayers)) {
        // The topology error is copied before the stores are released, because the clean-up also
        // goes through library code that may report errors.
        const std::string why = OverlayOps::TopologyStoreCore::lastError();
        releaseStores(stores, shared);
        return LastError::fail(kGraphStoreSubject, "the topology layers could not be created: " + why);
    }
    return true;
}

// Opens layers that already exist, with the same order in stores and the same all-or-nothing
// result as the creating function. Any entries in stores are overwritten without being released.
bool NetGraphStoreCore::importNetGraphDataStore(const char* connection, const char* layerName,
                                                StoreCore::DatastoreType type, StoreCore::Encoding encoding,
                                                bool update, bool shared, Stores& stores)
{
    for (DataStore*& store : stores)
        store = nullptr;
    const std::string text = connection == nullptr ? "" : connection;
    const std::string name = layerName == nullptr ? "" : layerName;
    const bool database = !NetGraphLayout::isFileKind(type);
    const char* suffixes[] = {NetGraphLayout::kNodeSuffix, NetGraphLayout::kArcSuffix};
    for (int i = 0; i < 2; ++i) {
        const std::string layer = name + suffixes[i];
        std::string location = NetGraphLayout::layerLocation(text, name, suffixes[i], type);
        // A database location names only the database, so the layer is added after a semicolon; a
        // file location already points to the layer itself.
        if (database)
            location += ";" + layer;
        stores[i] = location.empty() ? nullptr
                                     : static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
                                           nullptr, location.c_str(), update, shared, type, encoding));
        if (stores[i] == nullptr) {
            releaseStores(stores, shared);
            return LastError::fail(kGraphStoreSubject, "layer \"" + layer + "\" could not be opened");
        }
    }
    if (!OverlayOps::TopologyStoreCore::importTopologyDataStore(connection, layerName, type, encoding, update, shared,
                                                                stores[2], stores[3], stores[4], stores[5],
                                                                stores[6])) {
        const std::string why = OverlayOps::TopologyStoreCore::lastError();
        releaseStores(stores, shared);
        return LastError::fail(kGraphStoreSubject, "the topology layers could not be opened: " + why);
    }
    return true;
}

// Writes nodes, then arcs, then the topology layers into stores that are already open. There is no
// rollback: if the arcs fail, the node rows are already inserted. Callers must discard the stores
// after a false result, which the other overload does with abandon and exportNetGraph with
// m_exportFailed.
bool NetGraphStoreCore::netGraphExport(const Network::NetGraph* graph, const Algorithm::Topology* topology,
                                       const Stores& stores, bool exportNetPolygonWithIsland, bool exportZeroPolygon)
{
    if (graph == nullptr)
        return LastError::fail(kGraphStoreSubject, "no graph to export");
    if (stores[0] == nullptr || stores[1] == nullptr)
        return LastError::fail(kGraphStoreSubject, "the node or the arc layer is missing");
    // Both layers are checked before any row is written, so a read-only arc layer does not leave a
    // filled node layer behind.
    if (!graphStoreWritable(stores[0], "node") || !graphStoreWritable(stores[1], "arc"))
        return false;
    std::vector<NetGraphNodeRow> nodes;
    std::vector<NetGraphArcRow> arcs;
    std::string why;
    // All rows are computed before the first insert, so a graph that cannot be turned into rows
    // leaves both layers untouched.
    if (!NetGraphLayout::graphRows(*graph, topology, nodes, arcs, why))
        return LastError::fail(kGraphStoreSubject, why);

    typedef std::unique_ptr<Feature, void (*)(Feature*)> FeaturePtr;
    {
        DataStore* store = stores[0];
        const bool database = graphStoreIsDatabase(store);
        FeatureSchema* schema = store->GetFeatureSchema();
        // Field positions are asked from the store's own schema by name, because the store need
        // not number its fields as graphStoreSchema did.
        int key[10];
        for (int i = 0; i < 10; ++i)
            key[i] = schema->GetFieldIndex(kGraphNodeColumns[i]);
        std::vector<FeaturePtr> features;
        features.reserve(nodes.size());
        for (const NetGraphNodeRow& row : nodes) {
            FeaturePtr feature(Feature::CreateFeature(-1, ""), Feature::DestroyFeature);
            feature->SetFeatureSchema(schema);
            feature->AddAttribute(key[0], Variant(row.id));
            feature->AddAttribute(key[1], Variant(row.weight));
            feature->AddAttribute(key[2], Variant(row.degree));
            feature->AddAttribute(key[3], Variant(row.inDegree));
            feature->AddAttribute(key[4], Variant(row.outDegree));
            // Entries 5 to 8 are the list columns. The form follows the kind of the open store,
            // not a type given by the caller.
            feature->AddAttribute(key[5], graphStoreList(row.adjacentNodes, database));
            feature->AddAttribute(key[6], graphStoreList(row.adjacentArcs, database));
            feature->AddAttribute(key[7], graphStoreList(row.inArcs, database));
            feature->AddAttribute(key[8], graphStoreList(row.outArcs, database));
            feature->AddAttribute(key[9], Variant(row.kind));
            features.push_back(std::move(feature));
        }
        if (!graphStoreInsert(store, features, "node"))
            return false;
    }
    {
        // The arc layer has no list columns, so it needs no database flag.
        DataStore* store = stores[1];
        FeatureSchema* schema = store->GetFeatureSchema();
        int key[5];
        for (int i = 0; i < 5; ++i)
            key[i] = schema->GetFieldIndex(kGraphArcColumns[i]);
        std::vector<FeaturePtr> features;
        features.reserve(arcs.size());
        for (const NetGraphArcRow& row : arcs) {
            FeaturePtr feature(Feature::CreateFeature(-1, ""), Feature::DestroyFeature);
            feature->SetFeatureSchema(schema);
            feature->AddAttribute(key[0], Variant(row.id));
            feature->AddAttribute(key[1], Variant(row.startNode));
            feature->AddAttribute(key[2], Variant(row.endNode));
            feature->AddAttribute(key[3], Variant(row.weight));
            feature->AddAttribute(key[4], Variant(row.kind));
            features.push_back(std::move(feature));
        }
        if (!graphStoreInsert(store, features, "arc"))
            return false;
    }
    // With no topology, stores[2] to stores[6] are not used and may be null.
    if (topology != nullptr &&
        !OverlayOps::TopologyStoreCore::topologyExport(topology, stores[2], stores[3], stores[4], stores[5], stores[6],
                                                       exportNetPolygonWithIsland, exportZeroPolygon))
        return LastError::fail(kGraphStoreSubject,
                               std::string("the topology layers were not written: ") +
                                   OverlayOps::TopologyStoreCore::lastError());
    return true;
}

// Exports in one call without touching the old layers until the end: stage, create under the
// temporary place, write, release, commit. A failure in any step before the commit abandons the
// staged layers and leaves the old ones as they were.
bool NetGraphStoreCore::netGraphExport(const Network::NetGraph* graph, const Algorithm::Topology* topology,
                                       const char* connection, const char* layerName, StoreCore::DatastoreType type,
                                       StoreCore::Encoding encoding, const char* spatialRef,
                                       StoreCore::SpatialReferenceType spatialRefType,
                                       bool exportNetPolygonWithIsland, bool exportZeroPolygon)
{
    if (graph == nullptr)
        return LastError::fail(kGraphStoreSubject, "no graph to export");
    const std::string text = connection == nullptr ? "" : connection;
    const std::string name = layerName == nullptr ? "" : layerName;
    if (text.empty() || name.empty())
        return LastError::fail(kGraphStoreSubject, "no connection string or layer name to export to");
    const unsigned char layers = graphStoreTopologyLayers(topology);
    // Declared before notes, so that notes is destroyed first and can still collect the staging's
    // messages on each return below.
    StoreTools::StagedOutput staging;
    GraphStoreNotes notes{staging};
    std::string writeConnection, writeName, why;
    if (!graphStoreStage(staging, text, name, type, layers, writeConnection, writeName, why))
        return LastError::fail(kGraphStoreSubject, "\"" + text + "\", layer \"" + name + "\": " + why);
    Stores stores{};
    // Created with update access and unshared, since the export needs writable stores. If creation
    // fails, the rows are skipped and stores is already all null, which makes the release below do
    // nothing.
    bool ok = createNetGraphDataStore(writeConnection.c_str(), writeName.c_str(), type, encoding, true, false,
                                      spatialRef, spatialRefType, stores, layers) &&
              netGraphExport(graph, topology, stores, exportNetPolygonWithIsland, exportZeroPolygon);
    // Saved before the release, which may set an error of its own and hide the real cause.
    if (!ok)
        why = LastError::text();
    // The last writes happen as the stores are released (a shapefile's
    // headers): a release that fails leaves layers that must not replace
    // the old ones.
    if (!releaseStores(stores, false) && ok) {
        // Only reached when the export itself worked; after an earlier failure the first reason is
        // kept.
        ok = false;
        why = "the layers cannot be saved: " + LastError::text();
    }
    if (!ok) {
        // Runs after the stores are released, so the temporary layers are no longer held open when
        // they are discarded. The reason is set last, so the clean-up cannot overwrite it.
        staging.abandon();
        LastError::set(why);
        return false;
    }
    if (!staging.commit())
        return LastError::fail(kGraphStoreSubject, "the layers of \"" + text + "\" cannot be moved into place: " +
                                                       staging.lastError());
    return true;
}

// Reads all rows into memory before the graph is rebuilt, so a missing column or an unreadable
// list returns before the graph is touched. The topology is filled earlier than the graph: if
// rebuildGraph then fails, the topology has already been imported.
bool NetGraphStoreCore::netGraphImport(Network::NetGraph* graph, Algorithm::Topology* topology, const Stores& stores)
{
    if (graph == nullptr)
        return LastError::fail(kGraphStoreSubject, "no graph to import into");
    if (stores[0] == nullptr || stores[1] == nullptr)
        return LastError::fail(kGraphStoreSubject, "the node or the arc layer is missing");
    std::vector<NetGraphNodeRow> nodes;
    std::vector<NetGraphArcRow> arcs;
    std::string why;
    typedef std::unique_ptr<Feature, void (*)(Feature*)> FeaturePtr;
    {
        DataStore* store = stores[0];
        const bool database = graphStoreIsDatabase(store);
        FeatureSchema* schema = store->GetFeatureSchema();
        int key[10];
        // Each node column must exist, including the three degree columns, although the loop below
        // does not read their values into the row.
        for (int i = 0; i < 10; ++i)
            if ((key[i] = schema->GetFieldIndex(kGraphNodeColumns[i])) < 0)
                return LastError::fail(kGraphStoreSubject,
                                       std::string("the node layer has no column ") + kGraphNodeColumns[i]);
        // The stores may have been used before, so filters and the reading position are cleared; a
        // filter left in place would silently drop rows from the graph.
        store->SetAttributeFilter(nullptr);
        store->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, false);
        store->ResetReading();
        // Each feature is owned by the unique_ptr, and reset destroys the previous one, so nothing
        // leaks on the returns inside the loop. A null feature marks the end.
        for (FeaturePtr feature(store->GetNextFeature(), Feature::DestroyFeature); feature != nullptr;
             feature.reset(store->GetNextFeature())) {
            NetGraphNodeRow row;
            row.id = graphStoreInt(*feature, key[0]);
            row.weight = graphStoreDouble(*feature, key[1]);
            row.kind = graphStoreInt(*feature, key[9]);
            // The order matches columns 5 to 8, so lists[i] belongs to key[5 + i]. The row number
            // in the message counts from zero: an error in the third row is reported as row 2.
            std::vector<std::int32_t>* lists[] = {&row.adjacentNodes, &row.adjacentArcs, &row.inArcs, &row.outArcs};
            for (int i = 0; i < 4; ++i)
                if (!graphStoreReadList(*feature, key[5 + i], database, *lists[i], why))
                    return LastError::fail(kGraphStoreSubject, std::string("the node layer (") +
                                                                   NetGraphLayout::kNodeSuffix + "), row " +
                                                                   std::to_string(nodes.size()) + ", " +
                                                                   kGraphNodeColumns[5 + i] + ": " + why);
            nodes.push_back(std::move(row));
        }
        store->ResetReading();
    }
    {
        DataStore* store = stores[1];
        FeatureSchema* schema = store->GetFeatureSchema();
        int key[5];
        for (int i = 0; i < 5; ++i)
            if ((key[i] = schema->GetFieldIndex(kGraphArcColumns[i])) < 0)
                return LastError::fail(kGraphStoreSubject,
                                       std::string("the arc layer has no column ") + kGraphArcColumns[i]);
        // Cleared for the same reason as in the node layer: a missing arc row would leave the
        // nodes' arc lists pointing at an arc that was not read.
        store->SetAttributeFilter(nullptr);
        store->SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, false);
        store->ResetReading();
        for (FeaturePtr feature(store->GetNextFeature(), Feature::DestroyFeature); feature != nullptr;
             feature.reset(store->GetNextFeature())) {
            NetGraphArcRow row;
            row.id = graphStoreInt(*feature, key[0]);
            row.startNode = graphStoreInt(*feature, key[1]);
            row.endNode = graphStoreInt(*feature, key[2]);
            row.weight = graphStoreDouble(*feature, key[3]);
            row.kind = graphStoreInt(*feature, key[4]);
            arcs.push_back(row);
        }
        store->ResetReading();
    }
    if (topology != nullptr &&
        !OverlayOps::TopologyStoreCore::topologyImport(topology, stores[2], stores[3], stores[4], stores[5], stores[6]))
        return LastError::fail(kGraphStoreSubject, std::string("the topology layers do not read: ") +
                                                       OverlayOps::TopologyStoreCore::lastError());
    // Runs after the topology import because it is given the topology too. Afterwards the kind of
    // the first node row alone decides whether addNameArcs runs for the whole graph.
    if (!NetGraphLayout::rebuildGraph(nodes, arcs, topology, *graph, why))
        return LastError::fail(kGraphStoreSubject, why);
    // Without node rows no kind is known, and nothing is translated.
    if (topology != nullptr && !nodes.empty() && nodes[0].kind == 2)
        NetGraphLayout::addNameArcs(*graph, *topology);
    return true;
}

NetGraphStoreCore::NetGraphStoreCore() = default;

// Destroying the object can still move a finished export into place, through reset. The result is
// dropped here, so a caller that must know whether the layers were saved has to call reset first.
NetGraphStoreCore::~NetGraphStoreCore() { reset(); }

// Takes the pointer by reference and sets it to null, so a second call is harmless; deleting a
// null pointer does nothing.
void NetGraphStoreCore::destroy(NetGraphStoreCore*& store)
{
    delete store;
    store = nullptr;
}

// Ends the current use of the stores: it releases them and then either commits or abandons the
// staged layers. The release must come first, because the last writes happen there and its result
// decides whether a commit is allowed.
bool NetGraphStoreCore::releaseAndPlace()
{
    bool ok = releaseStores(m_stores, m_openShared);
    std::string why = ok ? std::string() : "the layers cannot be saved: " + LastError::text();
    if (m_staging != nullptr) {
        // Moved into a local, so m_staging is null on every way out and a later call cannot commit
        // or abandon the same staging twice.
        std::unique_ptr<StoreTools::StagedOutput> staging = std::move(m_staging);
        GraphStoreNotes notes{*staging};
        // Layers no export filled, or one export left incomplete, never
        // replace the old ones.
        if (ok && m_exported && !m_exportFailed) {
            if (!staging->commit()) {
                ok = false;
                // The message is built before abandon, which could change the staging's last
                // error.
                why = "the layers of \"" + m_connectionString + "\" cannot be moved into place: " +
                      staging->lastError();
                staging->abandon();
            }
        } else {
            staging->abandon();
        }
    }
    // The flags describe one set of staged layers, so they are cleared whether or not the placing
    // worked.
    m_exported = false;
    m_exportFailed = false;
    if (!ok)
        return LastError::fail(kGraphStoreSubject, why);
    return true;
}

// Opens staged layers for the object's own settings. Once it has succeeded, further calls return
// at once and keep using the same stores until reset or an import releases them.
bool NetGraphStoreCore::createNetGraphDataStore()
{
    if (m_created)
        return true;
    // The earlier stores must be finished first, because the static function called below
    // overwrites m_stores without releasing it.
    if (!releaseAndPlace())
        return false;
    m_opened = false;
    const unsigned char layers = graphStoreTopologyLayers(m_topology);
    std::unique_ptr<StoreTools::StagedOutput> staging(new StoreTools::StagedOutput());
    std::string writeConnection, writeName, why;
    {
        // The extra block makes notes end while staging is still owned by this function, so
        // messages from preparing the layers are recorded before creation starts.
        GraphStoreNotes notes{*staging};
        if (!graphStoreStage(*staging, m_connectionString, m_layerName, m_datastoreType, layers, writeConnection,
                             writeName, why))
            return LastError::fail(kGraphStoreSubject,
                                   "\"" + m_connectionString + "\", layer \"" + m_layerName + "\": " + why);
    }
    m_created = createNetGraphDataStore(writeConnection.c_str(), writeName.c_str(), m_datastoreType, m_encoding,
                                        m_updateAccess, m_openShared, m_spatialRef.c_str(), m_spatialRefType,
                                        m_stores, layers);
    // Kept only when the layers exist, since releaseAndPlace later decides from m_staging whether
    // there is something to commit. On failure, the staging ends with this function.
    if (m_created)
        m_staging = std::move(staging);
    return m_created;
}

// Opens the existing layers for reading into the graph and does nothing when they are already
// open.
bool NetGraphStoreCore::importNetGraphDataStore()
{
    if (m_opened)
        return true;
    // Also places a finished export before opening, so an import after an export through the same
    // object reads the new layers, not the ones they replace.
    if (!releaseAndPlace())
        return false;
    m_created = false;
    m_opened = importNetGraphDataStore(m_connectionString.c_str(), m_layerName.c_str(), m_datastoreType, m_encoding,
                                       m_updateAccess, m_openShared, m_stores);
    return m_opened;
}

// A true result means the rows are in the staged layers, not that the old layers are replaced.
// That happens later, when reset, the destructor or an import calls releaseAndPlace.
bool NetGraphStoreCore::exportNetGraph()
{
    if (m_graph == nullptr)
        return LastError::fail(kGraphStoreSubject, "no graph to export");
    if (!createNetGraphDataStore())
        return false;
    // The two flags are independent: once an export has failed, a later success does not clear
    // m_exportFailed, and the whole staged set is abandoned at release. A failure to create the
    // layers returns earlier and sets neither.
    const bool ok = netGraphExport(m_graph, m_topology, m_stores, true, false);
    (ok ? m_exported : m_exportFailed) = true;
    return ok;
}

bool NetGraphStoreCore::importNetGraph()
{
    // Tested before opening, so a call without a graph does not release or place the current
    // stores.
    if (m_graph == nullptr)
        return LastError::fail(kGraphStoreSubject, "no graph to import into");
    return importNetGraphDataStore() && netGraphImport(m_graph, m_topology, m_stores);
}

// The explicit way to finish an export: it returns false with the reason in LastError when the
// layers cannot be saved or moved into place. The graph pointer is only forgotten, not deleted,
// and must be set again before the next export or import.
bool NetGraphStoreCore::reset()
{
    m_graph = nullptr;
    m_created = false;
    m_opened = false;
    return releaseAndPlace();
}

} // namespace RoadGraphOps
} // namespace Vel
