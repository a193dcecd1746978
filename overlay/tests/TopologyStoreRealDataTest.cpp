// Real land-use parcels through the whole road: read into a topology, saved
// as topology layers, read back, and every parcel rebuilt from its arcs.

#include "TopologyStoreTestSupport.h"

#include <OverlayOps/DataSpatialCheck.h>
#include <OverlayOps/TopologyArcBuilder.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/TopologyStoreFormat.h>

#include <Algorithm/geom/GeometryAlgorithm.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace TopologyStoreTests {

using OverlayOps::DataSpatialCheck;
using OverlayOps::TopologyArcBuilder;
using OverlayOps::TopologyStoreCore;

namespace {

// Sums areas per id: the feature's own FID when key is negative, otherwise the integer in the
// attribute at key. Features that share an id add up, so a parcel stored in several pieces
// compares as one.
std::map<int, double> areasByKey(DataStore* store, int key)
{
    std::map<int, double> areas;
    store->ResetReading();
    while (Feature* feature = store->GetNextFeature()) {
        int id = feature->FID();
        if (key >= 0) {
            // A missing or null attribute gives id -1, while atoi turns text that is not a number
            // into 0, so the two cases land in different entries.
            const AttributeMap& values = feature->Attributemap();
            const char* text = values.find(key) ? values.at(key).toString() : nullptr;
            id = text != nullptr ? std::atoi(text) : -1;
        }
        // A feature without geometry creates no entry, so the map's size counts the ids that have
        // a geometry, not the rows of the table.
        if (feature->GetGeometry() != nullptr)
            areas[id] += Algorithm::GeometryAlgorithm::cacGeometryArea(feature->GetGeometry());
        Feature::DestroyFeature(feature);
    }
    // Leaves the store rewound, so the next reader does not start at its end.
    store->ResetReading();
    return areas;
}

// Binary mode keeps every byte as stored. A file that cannot be opened gives an empty string.
std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The output of a command; empty when it cannot run.
std::string commandOutput(const std::string& command)
{
    std::string output;
    // popen hands the command to the shell, so quotes and a 2>&1 inside it take effect. Without
    // that redirection the result holds standard output alone.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        // Appending exactly n bytes handles the short last read and needs no terminating zero in
        // the buffer; a return of 0 ends the loop.
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// A copy of a shapefile layer of the shared data in the folder, opened.
DataStore* copiedLayer(const std::filesystem::path& data, const std::string& name, const std::string& folder)
{
    // All five files must exist: copy_file throws when the source is missing, and also when the
    // target is already there, so a name can be copied once per folder.
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
        const std::filesystem::path to = std::filesystem::path(folder) / (name + extension);
        std::filesystem::copy_file(data / (name + extension), to);
        // copy_file carries over the permissions of the source. Shared data may be read-only, so
        // the copy is made writable for its owner here.
        std::filesystem::permissions(to, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    return static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (folder + "/" + name + ".shp").c_str(), false, false, DatastoreType_SHP, Encoding_UTF8));
}

} // namespace

// The topology of mission 16 with steps 319 over all land use and buildings
// of Liechtenstein, exported to shapefiles: the faces that hold hundreds of
// buildings list more islands than a text column holds. Beside them the same
// topology as a GeoPackage and in shapefiles as earlier exports made them,
// every list column 255 wide: all three read back the same, and the
// shapefiles differ from the earlier ones only in the widths of their text
// columns.
TEST_F(TopologyStoreTest, LandUseAndBuildingsExportToShapefilesWithLongIslandLists)
{
    const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "liechtenstein";
    if (!m_haveShapefiles || !std::filesystem::exists(data / "buildings.shp"))
        GTEST_SKIP() << "Liechtenstein data or the shapefile provider missing";
    // The object comes from create() and has to go back through destroy(), hence the function
    // pointer as deleter. The topology taken from it below is a plain pointer that this test does
    // not free.
    std::unique_ptr<DataSpatialCheck, void (*)(DataSpatialCheck*)> check(
        DataSpatialCheck::create(), [](DataSpatialCheck* c) { DataSpatialCheck::destroy(c); });
    for (const char* name : {"landuse", "buildings"}) {
        DataStore* layer = copiedLayer(data, name, m_folder);
        ASSERT_NE(layer, nullptr) << name;
        // landuse is pushed before buildings; m_stores.front() further down relies on that order
        // to get its reference layer.
        m_stores.push_back(layer);
        check->addOriginDataStore(layer);
    }
    check->setFuzzyTolerance(0.01);
    check->setIntersectionEpsilon(1e-6);
    check->setTopoProcessType(Algorithm::kStepsArcCleanup | Algorithm::kStepFaces);
    // The output has a folder of its own because ogrinfo later lists every layer of that folder;
    // the copied input layers in m_folder stay out of the listing.
    const std::string out = m_folder + "/out";
    std::filesystem::create_directory(out);
    const std::string path = out + "/topo.shp";
    // exportTopology() below is given no path. It writes to this one, which is then read back, so
    // it must be set before the export.
    check->setExportTopoConnectionString(path.c_str());
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    ASSERT_TRUE(check->exportTopology(true, false)) << TopologyStoreCore::lastError();
    Algorithm::Topology* topology = check->getTopology();

    TopologyPtr imported(Algorithm::Topology::createTopology());
    ASSERT_TRUE(TopologyStoreCore::topologyImport(imported.get(), path.c_str())) << TopologyStoreCore::lastError();
    // The order is nodes, arcs, net polygons, islands. The arrays of layer names below use the
    // same order, and counts[i] is matched with layers[i] by index.
    const std::size_t counts[4] = {imported->getTopoNodesSize(), imported->getTopoArcsSize(),
                                   imported->getNetPolygonsSize(), imported->getIslandPolygonsSize()};
    EXPECT_EQ(counts[0], topology->getTopoNodesSize());
    EXPECT_EQ(counts[1], topology->getTopoArcsSize());
    EXPECT_EQ(counts[2], topology->getNetPolygonsSize());
    EXPECT_EQ(counts[3], topology->getIslandPolygonsSize());
    // The faces whose island list is longer than its column.
    std::map<const Algorithm::IslandPolygon*, int> islandPositions;
    // The map's size before each insertion is the island's position, so the first island gets 0,
    // the second 1 and so on. These are the numbers an island list is made of.
    for (Algorithm::IslandPolygon* island : imported->getIslandPolygons())
        islandPositions.emplace(island, static_cast<int>(islandPositions.size()));
    std::size_t longestIslands = 0, longestArcs = 0, overflowing = 0;
    for (Algorithm::NetPolygon* polygon : imported->getNetPolygons()) {
        longestIslands = std::max(longestIslands, polygon->getIslandPolygonSize());
        longestArcs = std::max(longestArcs, polygon->getArcsSize());
        std::vector<int> islands;
        // at() throws if a face refers to an island that the topology does not list itself, which
        // ends the test with a failure.
        for (const Algorithm::IslandPolygon* island : polygon->getIslandPolygons())
            islands.push_back(islandPositions.at(island));
        // The length counted is that of the comma-separated text, not the number of islands. With
        // five-digit positions, 42 islands take 42 * 5 + 41 = 251 characters and fit in 255, while
        // 43 take 257 and overflow.
        overflowing += OverlayOps::TopologyStoreFormat::formatIdList(islands).size() > 255 ? 1 : 0;
    }
    // Makes sure the data really has such a face; without one, the rest of the test would pass
    // without touching overflow columns.
    EXPECT_GT(overflowing, 0u);
    // Recorded properties go into the test report and have no influence on the result.
    RecordProperty("overflowingRecords", static_cast<int>(overflowing));
    RecordProperty("nodes", static_cast<int>(counts[0]));
    RecordProperty("arcs", static_cast<int>(counts[1]));
    RecordProperty("netPolygons", static_cast<int>(counts[2]));
    RecordProperty("islandPolygons", static_cast<int>(counts[3]));
    RecordProperty("longestIslandList", static_cast<int>(longestIslands));
    RecordProperty("longestArcList", static_cast<int>(longestArcs));

    DataStore* reference = m_stores.front();
    // The connection string is the database path, a semicolon and the layer name, here "topo".
    const std::string database = out + "/topo.sqlite";
    ASSERT_TRUE(TopologyStoreCore::topologyExport(topology, (database + ";topo").c_str(), true, false, reference))
        << TopologyStoreCore::lastError();
    const std::string old = m_folder + "/old";
    std::filesystem::create_directory(old);
    DataStore* oldStores[5] = {};
    // Here the layers are created first and filled by a second call, unlike the export by path.
    // The overflow columns have to be worked out from the topology beforehand, since the schema is
    // fixed before the first record is written.
    ASSERT_TRUE(TopologyStoreCore::createTopologyDataStore(
        (old + "/topo.shp").c_str(), "topo", DatastoreType_SHP, Encoding_ASCII, true, false,
        reference->GetSpatialRef(), reference->GetRefFrameType(), oldStores[0], oldStores[1], oldStores[2],
        oldStores[3], oldStores[4], 15, TopologyStoreCore::overflowColumns(topology, DatastoreType_SHP, false)))
        << TopologyStoreCore::lastError();
    ASSERT_TRUE(TopologyStoreCore::topologyExport(topology, oldStores[0], oldStores[1], oldStores[2], oldStores[3],
                                                  oldStores[4], true, false))
        << TopologyStoreCore::lastError();
    // The stores are released before the loop below opens the same files again by path.
    for (DataStore*& store : oldStores)
        ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true));
    // Both are compared with the topology read from the new shapefiles, not with the one in
    // memory, so agreement here means that all three stored forms read back alike.
    for (const std::string& connection : {database + ";topo", old + "/topo.shp"}) {
        SCOPED_TRACE(connection);
        TopologyPtr again(Algorithm::Topology::createTopology());
        ASSERT_TRUE(TopologyStoreCore::topologyImport(again.get(), connection.c_str())) << TopologyStoreCore::lastError();
        expectSameTopology(*imported, *again);
    }
    const char* const layerNames[4] = {"topo_node_vel", "topo_arc_vel", "topo_netPolygon_vel", "topo_islandPolygon_vel"};
    std::uintmax_t dbfBytes = 0, oldDbfBytes = 0;
    // openShapefileLayers fills five slots, but the loop below compares the first four; the fifth
    // layer is not part of this comparison.
    DataStore* fresh[5] = {};
    DataStore* earlier[5] = {};
    ASSERT_TRUE(openShapefileLayers(path, "topo", Encoding_UTF8, false, fresh));
    ASSERT_TRUE(openShapefileLayers(old + "/topo.shp", "topo", Encoding_UTF8, false, earlier));
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(layerNames[i]);
        // The .dbf is left out because its column widths differ. Its size is added up and its
        // values are compared through tableTexts instead.
        for (const char* extension : {".shp", ".shx", ".prj", ".cpg"}) {
            const std::string name = std::string("/") + layerNames[i] + extension;
            // Comparing inside EXPECT_TRUE keeps whole files out of the failure message, which
            // EXPECT_EQ would print.
            EXPECT_TRUE(fileBytes(out + name) == fileBytes(old + name)) << name;
        }
        dbfBytes += std::filesystem::file_size(out + "/" + layerNames[i] + ".dbf");
        oldDbfBytes += std::filesystem::file_size(old + "/" + layerNames[i] + ".dbf");
        ASSERT_NE(fresh[i], nullptr);
        ASSERT_NE(earlier[i], nullptr);
        EXPECT_TRUE(tableTexts(fresh[i]) == tableTexts(earlier[i]));
    }
    // The sum over the four layers has to shrink, not each table on its own.
    EXPECT_LT(dbfBytes, oldDbfBytes);
    // Passed as text, since a byte count need not fit in an int.
    RecordProperty("dbfBytes", std::to_string(dbfBytes));
    RecordProperty("earlierDbfBytes", std::to_string(oldDbfBytes));
    RecordProperty("gpkgBytes", std::to_string(std::filesystem::file_size(database)));

    // Without ogrinfo the test ends here as passed, not skipped, because the checks above have
    // already run.
    if (std::system("command -v ogrinfo >/dev/null 2>&1") != 0)
        return;
    // GDAL opens every layer of the folder with its count, and finds no
    // invalid polygon.
    const std::string info = commandOutput("ogrinfo -ro -so -al '" + out + "' 2>&1");
    const char* const layers[4] = {"topo_node_vel", "topo_arc_vel", "topo_netPolygon_vel", "topo_islandPolygon_vel"};
    for (std::size_t i = 0; i < 4; ++i) {
        // The line break in the search text stops a layer whose name merely begins the same from
        // matching.
        const std::size_t at = info.find(std::string("Layer name: ") + layers[i] + "\n");
        ASSERT_NE(at, std::string::npos) << layers[i] << "\n" << info;
        // The first search finds the layer's own count line, the second the next line with the
        // expected count. If the layer's count is different, the second lands on a later layer or
        // finds nothing, and the positions differ.
        EXPECT_EQ(info.find("Feature Count: ", at), info.find("Feature Count: " + std::to_string(counts[i]), at))
            << layers[i];
    }
    // One query adds the invalid polygons of both layers, so the sum is 0 only when neither has
    // one. Error output is captured too and shows up in the failure message.
    const std::string invalid = commandOutput(
        "ogrinfo -ro -dialect SQLite -sql \"SELECT (SELECT count(*) FROM topo_netPolygon_vel WHERE NOT "
        "ST_IsValid(GEOMETRY)) + (SELECT count(*) FROM topo_islandPolygon_vel WHERE NOT ST_IsValid(GEOMETRY)) AS n\" '"
        + out + "' 2>&1");
    EXPECT_NE(invalid.find("n (Integer) = 0"), std::string::npos) << invalid;
}

TEST_F(TopologyStoreTest, RealParcelsSurviveExportImportAndRebuild)
{
    const std::filesystem::path data = std::filesystem::path(VEL_SHARED_DATA_DIR) / "cadastre-cz";
    if (!m_haveShapefiles || !std::filesystem::exists(data / "parcely.shp"))
        GTEST_SKIP() << "parcel data or the shapefile provider missing";
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        std::filesystem::copy_file(data / (std::string("parcely") + extension),
                                   std::filesystem::path(m_folder) / (std::string("parcely") + extension));
        // As in copiedLayer, the copies would otherwise keep a read-only mode of the shared files.
        std::filesystem::permissions(std::filesystem::path(m_folder) / (std::string("parcely") + extension),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    DataStore* source = static_cast<DataStore*>(OverlayOps::DataStoreImport::loadDataStoreFromXML(
        nullptr, (m_folder + "/parcely.shp").c_str(), false, false, DatastoreType_SHP, Encoding_ASCII));
    ASSERT_NE(source, nullptr);
    m_stores.push_back(source);

    std::unique_ptr<DataSpatialCheck, void (*)(DataSpatialCheck*)> check(
        DataSpatialCheck::create(), [](DataSpatialCheck* c) { DataSpatialCheck::destroy(c); });
    check->addOriginDataStore(source);
    ASSERT_TRUE(check->buildTopology(static_cast<const Geometries::Geometry*>(nullptr), false));
    Algorithm::Topology* topology = check->getTopology();
    ASSERT_NE(topology, nullptr);
    // A lower bound on the faces, so that the equal counts below cannot come from a nearly empty
    // topology.
    ASSERT_GT(topology->getNetPolygonsSize(), 600u);

    // Both store kinds give back the same counts.
    const std::string connections[] = {m_folder + "/t.shp", m_folder + "/topo.sqlite;t"};
    // Declared outside the loop because the rebuild below uses it: after the loop it holds the
    // topology read from the last connection, the SQLite one. Each reset() frees the one before.
    TopologyPtr imported;
    for (const std::string& connection : connections) {
        SCOPED_TRACE(connection);
        ASSERT_TRUE(TopologyStoreCore::topologyExport(topology, connection.c_str(), true, false, source));
        imported.reset(Algorithm::Topology::createTopology());
        ASSERT_TRUE(TopologyStoreCore::topologyImport(imported.get(), connection.c_str()));
        EXPECT_EQ(imported->getTopoNodesSize(), topology->getTopoNodesSize());
        EXPECT_EQ(imported->getTopoArcsSize(), topology->getTopoArcsSize());
        EXPECT_EQ(imported->getNetPolygonsSize(), topology->getNetPolygonsSize());
        EXPECT_EQ(imported->getIslandPolygonsSize(), topology->getIslandPolygonsSize());
    }

    // Every parcel rebuilt from the arcs read back keeps its area.
    DataStore* rebuilt = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        source, (m_folder + "/rebuilt.sqlite").c_str(), "rebuilt", DatastoreType_Sqlite, true, false, nullptr);
    // The error layer is a second table in the same database file as the rebuilt parcels.
    DataStore* errors = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        source, (m_folder + "/rebuilt.sqlite").c_str(), "errors", DatastoreType_Sqlite, true, false, nullptr);
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(errors, nullptr);
    m_stores.push_back(errors);
    TopologyArcBuilder builder;
    builder.addSourceLayer(source);
    builder.addResultLayer(rebuilt);
    builder.addResultErrorLayer(errors);
    // The builder gets a plain pointer. imported is declared earlier, so it is destroyed after the
    // builder.
    builder.setTopology(imported.get());
    builder.setRestuctEntity(true);
    builder.setRestuctSingleGeo(0);
    // SRC_FID takes the FID of the source parcel, which is what lets the areas be matched up
    // below.
    builder.setEntityField("SRC_FID");
    // The result is kept and asserted three lines later, since a failed ASSERT returns at once and
    // the result layer would not yet be in m_stores.
    const bool written = builder.restructGeometry();
    // The layer is fetched from the builder again after the run, so the pointer stored and read
    // from here on is the one the builder holds at the end.
    rebuilt = builder.getResultLayers()[0];
    m_stores.push_back(rebuilt);
    ASSERT_TRUE(written);

    // The source is grouped by FID and the result by SRC_FID, so both maps have source FIDs as
    // keys.
    const std::map<int, double> expected = areasByKey(source, -1);
    const std::map<int, double> actual =
        areasByKey(rebuilt, rebuilt->GetFeatureSchema()->GetFieldIndex("SRC_FID"));
    EXPECT_EQ(errors->GetFeatureCount(true), 0);
    // Equal sizes, together with the lookup of each expected id in the loop, mean that the result
    // has no parcel the source lacks.
    ASSERT_EQ(actual.size(), expected.size());
    int differing = 0;
    for (const auto& entry : expected) {
        auto found = actual.find(entry.first);
        ASSERT_NE(found, actual.end()) << "parcel " << entry.first;
        // The tolerance is relative: an area of 500 may be off by 5e-7, and an expected area of 0
        // must come back as exactly 0.
        if (std::fabs(found->second - entry.second) > 1e-9 * std::fabs(entry.second)) {
            ++differing;
            // ADD_FAILURE does not stop the test, so one run names every parcel that changed; a
            // missing parcel, by contrast, ends it at the ASSERT above.
            ADD_FAILURE() << "parcel " << entry.first << ": " << entry.second << " became " << found->second;
        }
    }
    EXPECT_EQ(differing, 0);
}

} // namespace TopologyStoreTests
