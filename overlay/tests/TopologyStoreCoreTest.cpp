// Saving a topology as layers and reading it back: the stored form, the
// links after a round trip, and the checks that keep a stored topology
// whole.

#include "TopologyStoreTestSupport.h"

#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/TopologyStoreFormat.h>

#include <Algorithm/topology/IslandPolygon.h>
#include <Algorithm/topology/NetPolygon.h>
#include <Algorithm/topology/TopoArc.h>
#include <Algorithm/topology/TopoNode.h>
#include <Geometries/Point.h>
#include <StoreCore/Connection.h>
#include <StoreCore/LastError.h>

#include <map>

namespace TopologyStoreTests {

using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::TopoArc;
using Algorithm::TopoNode;
using Algorithm::Topology;
using OverlayOps::TopologyStoreCore;
using OverlayOps::TopologyStoreFormat;

namespace {

// Two overlapping squares (layer 0 and layer 1), and a separate square in
// layer 1 that becomes an island of the outer face.
const std::vector<std::vector<std::string> > kTwoLayers = {
    {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
    {"POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))", "POLYGON ((30 30, 40 30, 40 40, 30 40, 30 30))"},
};

} // namespace

// ---- The stored form -------------------------------------------------------------------------

TEST(TopologyStoreFormatTest, SeparatorsAndLayerConnections)
{
    // The types split in two: file formats whose layers are separate files in a folder join names
    // with "/", everything else with ".". The made-up type 77 shows that an unknown value falls
    // into the second group instead of failing.
    EXPECT_STREQ(TopologyStoreFormat::layerPathSeparator(DatastoreType_SHP), "/");
    EXPECT_STREQ(TopologyStoreFormat::layerPathSeparator(DatastoreType_MapInfo_OGR), "/");
    EXPECT_STREQ(TopologyStoreFormat::layerPathSeparator(DatastoreType_Sqlite), ".");
    EXPECT_STREQ(TopologyStoreFormat::layerPathSeparator(static_cast<DatastoreType>(77)), ".");

    struct Case {
        const char* connection;
        bool database;
        const char* expected;
    };
    // For a file store the last path component is replaced by the layer name and its extension is
    // kept: "/data/out.shp" gives "/data/" + "t_arc_vel" + ".shp". Both kinds of slash end the
    // folder, but the joining one is "/". Without a folder or an extension the result is empty,
    // and the dot in "/data.d/out" does not count because it belongs to the folder. A database
    // connection comes back unchanged, since its layers share one connection.
    const Case cases[] = {
        {"/data/out.shp", false, "/data/t_arc_vel.shp"},
        {"D:\\data\\out.shp", false, "D:\\data/t_arc_vel.shp"},
        {"/data/out", false, ""},
        {"out.shp", false, ""},
        {"/data.d/out", false, ""},
        {"/data/db.sqlite", true, "/data/db.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        EXPECT_EQ(TopologyStoreFormat::composeLayerConnection(c.connection, "t_arc_vel", c.database), c.expected);
    }
}

TEST(TopologyStoreFormatTest, ListTextsAndBlobs)
{
    // Numbers are joined by bare commas, without spaces, which is the only spelling parseIdList
    // below accepts. Both ends of the int range have to survive, as does the empty list, which
    // becomes the empty text.
    EXPECT_EQ(TopologyStoreFormat::formatIdList({3, -1, 12}), "3,-1,12");
    EXPECT_EQ(TopologyStoreFormat::formatIdList({}), "");
    EXPECT_EQ(TopologyStoreFormat::formatIdList({INT32_MIN, INT32_MAX, 0}), "-2147483648,2147483647,0");

    // The blob starts with a four-byte count, lowest byte first, that includes the closing NUL:
    // "3,-1,12" has 7 characters, so the count is 8 and the blob is 12 bytes long. The empty text
    // does not become a count of 1 and a NUL but no bytes at all.
    const std::vector<unsigned char> blob = TopologyStoreFormat::encodeIdListBlob("3,-1,12");
    const std::vector<unsigned char> expected = {8, 0, 0, 0, '3', ',', '-', '1', ',', '1', '2', 0};
    EXPECT_EQ(blob, expected);
    EXPECT_TRUE(TopologyStoreFormat::encodeIdListBlob("").empty());

    struct Case {
        const char* text;
        bool ok;
        std::vector<int> values;
    };
    // The empty text is a valid empty list, but an empty item is not, so "," and "1," fail.
    // Parsing stops at the first bad item and leaves the values before it in the output: "3,x,4"
    // yields 3, and "3,4.5" also yields 3, never a 4 cut from the fraction. A caller must
    // therefore look at the result before using the values. Numbers outside the 32-bit range are
    // refused, not wrapped.
    const Case cases[] = {
        {"3,4", true, {3, 4}},
        {"", true, {}},
        {"-2147483648", true, {INT32_MIN}},
        {"2147483647,-0", true, {INT32_MAX, 0}},
        {",3,,4,", false, {}},
        {"0,,1", false, {0}},
        {",", false, {}},
        {"1,", false, {1}},
        {"+1", false, {}},
        {" 1", false, {}},
        {"1 ", false, {}},
        {"-", false, {}},
        {"3,x,4", false, {3}},
        {"3,4.5", false, {3}},
        {"2147483648", false, {}},
        {"-2147483649", false, {}},
        {"99999999999999999999", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new vector for each case, because a refused text can leave values behind.
        std::vector<int> values;
        EXPECT_EQ(TopologyStoreFormat::parseIdList(c.text, values), c.ok);
        EXPECT_EQ(values, c.values);
    }

    std::string text;
    EXPECT_TRUE(TopologyStoreFormat::decodeIdListBlob(blob.data(), blob.size(), text));
    EXPECT_EQ(text, "3,-1,12");
    // The string still holds the list decoded before, so this also shows that an empty blob
    // overwrites the output and counts as success.
    EXPECT_TRUE(TopologyStoreFormat::decodeIdListBlob(nullptr, 0, text));
    EXPECT_EQ(text, "");
    // The stored count is not trusted: a text without its NUL ends with the
    // bytes, and bytes too short for a count are refused.
    EXPECT_TRUE(TopologyStoreFormat::decodeIdListBlob(blob.data(), blob.size() - 1, text));
    // The count still says 8 while only 7 bytes of text follow it.
    EXPECT_EQ(text, "3,-1,12");
    // Three bytes are one short of the four-byte count.
    EXPECT_FALSE(TopologyStoreFormat::decodeIdListBlob(blob.data(), 3, text));
}

// ---- Round trips ----------------------------------------------------------------------------

TEST_F(TopologyStoreTest, ShapefileExportWritesTheFourLayersAndReadsBackTheSameLinks)
{
    // GTEST_SKIP returns from the test body, so nothing below runs without the provider.
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    TopologyPtr topology = topologyOf(kTwoLayers);
    // Three faces of the overlapping squares, one of the separate square.
    ASSERT_EQ(topology->getNetPolygonsSize(), 4u);
    // The arcs fall into two groups that do not touch, the overlapping pair and the square at (30
    // 30), and each contributes one island.
    ASSERT_EQ(topology->getIslandPolygonsSize(), 2u);
    // Values the layers must keep: a 64-bit attribute, lists of each kind.
    TopoArc* first = topology->getTopoArc(0);
    // The value uses both the highest and the lowest bit. A path through a signed 64-bit number
    // would turn it negative, and one through a double would lose the final 1.
    first->setAttribute(0xF000000000000001ull);
    first->getLinkFIDs().push_back(1);
    first->getLinkFIDs().push_back(7);
    first->getSharedNameIDs().push_back(0);
    first->getSharedNameIDs().push_back(-5);
    // Checked on the source before the export, because comparing source and copy cannot reveal a
    // wrong layer id that both share.
    for (TopoArc* arc : topology->getTopoArcs())
        EXPECT_TRUE(arc->getLayerID() == 0 || arc->getLayerID() == 1);

    // The file's stem "t" becomes the prefix of the layer names, so the export writes
    // t_node_vel.shp and its siblings into the same folder.
    const std::string path = m_folder + "/t.shp";
    ASSERT_TRUE(TopologyStoreCore::topologyExport(topology.get(), path.c_str(), true, false, nullptr));
    for (const char* name : {"t_node_vel", "t_arc_vel", "t_netPolygon_vel", "t_islandPolygon_vel"})
        EXPECT_TRUE(std::filesystem::exists(m_folder + "/" + name + ".shp")) << name;
    // This topology yields no layer of simple nodes, and the fifth store below stays null to
    // match.
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/t_simpleNode_vel.shp"));

    // The five stores keep one order throughout these tests: nodes, arcs, net polygons, island
    // polygons, simple nodes. The rows of fields and the entries of counts below follow it, so a
    // change of order has to be made in all of them.
    DataStore* stores[5] = {};
    ASSERT_TRUE(openShapefileLayers(path, "t", Encoding_ASCII, false, stores));
    const std::vector<std::vector<const char*> > fields = {
        {"VL_TOPOID", "VL_ARCLIST"},
        {"VL_TOPOID", "VL_SNID", "VL_ENID", "VL_LPID", "VL_RPID", "VL_LAYERID", "VL_FEAID", "VL_COMID", "VL_LNKID",
         "VL_NAMEID", "VL_SNAMEID", "VL_ATTRI"},
        {"VL_TOPOID", "VL_ARCLIST", "VL_ISLLIST"},
        {"VL_TOPOID", "VL_ARCLIST", "VL_IOUTPID"},
    };
    const std::size_t counts[4] = {topology->getTopoNodesSize(), topology->getTopoArcsSize(),
                                   topology->getNetPolygonsSize(), topology->getIslandPolygonsSize()};
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_NE(stores[i], nullptr);
        EXPECT_FALSE(stores[i]->GetConnection()->IsDB());
        // A missing field shows as a negative index.
        for (const char* field : fields[i])
            EXPECT_GE(stores[i]->GetFeatureSchema()->GetFieldIndex(field), 0) << field;
        EXPECT_EQ(static_cast<std::size_t>(stores[i]->GetFeatureCount(true)), counts[i]);
    }
    EXPECT_EQ(stores[4], nullptr);

    TopologyPtr imported(Topology::createTopology());
    ASSERT_TRUE(TopologyStoreCore::topologyImport(imported.get(), path.c_str()));
    expectSameTopology(*topology, *imported);
    // The copy counts as built without running the topology steps again. The test with lines only,
    // further down, shows the opposite for a store without polygon layers.
    EXPECT_TRUE(imported->getTopoBuilded());
}

TEST_F(TopologyStoreTest, SqliteExportKeepsListsAsBlobsAndReadsBackTheSameLinks)
{
    TopologyPtr topology = topologyOf(kTwoLayers);
    TopoArc* first = topology->getTopoArc(0);
    // 2^63 + 42 does not fit a signed 64-bit integer, so the database must not store it as a plain
    // signed number and lose the sign bit's meaning.
    first->setAttribute(0x8000000000000000ull | 42u);
    first->getLinkFIDs().push_back(1);
    first->getLinkFIDs().push_back(7);
    // A list much longer than a shapefile column holds.
    for (int i = 0; i < 200; ++i) {
        // Each pass adds text such as "1,1000000" and a comma, ten characters, so 200 passes make
        // a list of 1999 characters.
        first->getCommonFIDs().push_back(1);
        first->getCommonFIDs().push_back(1000000 + i);
    }
    // For a database the part after ";" is the prefix of the layer names. The one-call functions
    // split it off themselves, while importTopologyDataStore below takes the file and the prefix
    // as two arguments.
    const std::string connection = m_folder + "/topo.sqlite;topo";
    ASSERT_TRUE(TopologyStoreCore::topologyExport(topology.get(), connection.c_str(), false, false, nullptr));

    DataStore* stores[5] = {};
    ASSERT_TRUE(TopologyStoreCore::importTopologyDataStore((m_folder + "/topo.sqlite").c_str(), "topo",
                                                           DatastoreType_Sqlite, Encoding_UTF8, false, false,
                                                           stores[0], stores[1], stores[2], stores[3], stores[4]));
    // Handed over before the next ASSERT, whose early return would otherwise lose the pointers.
    // Entries can be null, so whatever walks m_stores has to expect that.
    for (DataStore* store : stores)
        m_stores.push_back(store);
    ASSERT_NE(stores[1], nullptr);
    EXPECT_TRUE(stores[1]->GetConnection()->IsDB());
    EXPECT_STREQ(stores[1]->GetLayerName(), "topo_arc_vel");
    // The first arc's linked features as the stored bytes: count, text, NUL.
    stores[1]->ResetReading();
    // The first record belongs to arc 0, the arc given lists above, because records are written in
    // the order of the topology's arcs. The feature is the caller's to destroy.
    Feature* feature = stores[1]->GetNextFeature();
    ASSERT_NE(feature, nullptr);
    const int key = feature->GetFeatureSchema()->GetFieldIndex("VL_LNKID");
    ASSERT_GE(key, 0);
    std::uint64_t length = 0;
    const unsigned char* bytes = feature->Attributemap().at(key).toByteBuffer(length);
    ASSERT_NE(bytes, nullptr);
    // "1,7" has three characters, and with the NUL the count is 4. The bytes are copied into a
    // vector here, while the feature that holds them still exists.
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + length),
              (std::vector<unsigned char>{4, 0, 0, 0, '1', ',', '7', 0}));
    // An empty list is a BLOB without bytes.
    const int shared = feature->GetFeatureSchema()->GetFieldIndex("VL_SNAMEID");
    // Two forms are accepted for the empty list: no attribute at all, or an attribute whose buffer
    // is null.
    length = 0;
    EXPECT_TRUE(!feature->Attributemap().find(shared)
                || feature->Attributemap().at(shared).toByteBuffer(length) == nullptr);
    Feature::DestroyFeature(feature);

    TopologyPtr imported(Topology::createTopology());
    ASSERT_TRUE(TopologyStoreCore::topologyImport(imported.get(), connection.c_str()));
    expectSameTopology(*topology, *imported);
}

TEST_F(TopologyStoreTest, ObjectFormExportsOnceAndImportsIntoAFilledTopology)
{
    TopologyPtr topology = topologyOf(kTwoLayers);
    // The object form takes the database and the layer prefix through separate setters, without
    // ";". All settings, the topology included, have to be in place before exportTopology, which
    // leaves the written stores open for the getters below.
    TopologyStoreCore writer;
    writer.setConnectionString((m_folder + "/obj.sqlite").c_str());
    writer.setLayerName("o");
    writer.setDatastoreType(DatastoreType_Sqlite);
    writer.setEncoding(Encoding_UTF8);
    writer.setTopology(topology.get());
    ASSERT_TRUE(writer.exportTopology());
    ASSERT_NE(writer.getNetpolygonDataStore(), nullptr);
    EXPECT_EQ(writer.getSimpleNodeDataStore(), nullptr);
    EXPECT_EQ(writer.getArcDataStore()->GetFeatureCount(true), static_cast<int>(topology->getTopoArcsSize()));
    // Closes the written stores before the reader opens the same database. Pointers fetched from
    // the getters earlier must not be used after this.
    writer.reset();
    EXPECT_EQ(writer.getArcDataStore(), nullptr);

    // Reading appends to what the topology holds.
    TopologyPtr target = topologyOf({{"POLYGON ((100 100, 101 100, 101 101, 100 100))"}});
    // The target already holds a triangle, so the sum checked at the end tells appending apart
    // from replacing.
    const std::size_t arcsBefore = target->getTopoArcsSize();
    TopologyStoreCore reader;
    reader.setConnectionString((m_folder + "/obj.sqlite").c_str());
    reader.setLayerName("o");
    reader.setDatastoreType(DatastoreType_Sqlite);
    reader.setEncoding(Encoding_UTF8);
    // Reading works without update access.
    reader.setUpdateAccess(false);
    EXPECT_FALSE(reader.importTopology()); // no topology set
    // The refused call above does not spoil the reader: the same object succeeds once it has a
    // topology, with its other settings kept.
    reader.setTopology(target.get());
    ASSERT_TRUE(reader.importTopology());
    EXPECT_EQ(target->getTopoArcsSize(), arcsBefore + topology->getTopoArcsSize());
}

TEST_F(TopologyStoreTest, LayerSetsAndTopologiesWithoutFaces)
{
    DataStore* stores[5] = {};
    const std::string database = m_folder + "/sets.sqlite";
    // Layer sets 0, 1 and 2 are refused, and a refusal leaves all five stores null, so a caller
    // has nothing to release.
    for (unsigned char set : {0, 1, 2}) {
        EXPECT_FALSE(TopologyStoreCore::createTopologyDataStore(database.c_str(), "s", DatastoreType_Sqlite,
                                                                Encoding_UTF8, true, false, "",
                                                                SpatialReferenceType_Uknown, stores[0], stores[1],
                                                                stores[2], stores[3], stores[4], set));
        for (DataStore* store : stores)
            EXPECT_EQ(store, nullptr);
    }
    // Set 4 brings the node and arc layers along with the net polygons. The records depend on each
    // other in that order: a polygon lists its arcs in VL_ARCLIST, and an arc names its nodes in
    // VL_SNID and VL_ENID.
    ASSERT_TRUE(TopologyStoreCore::createTopologyDataStore(database.c_str(), "s", DatastoreType_Sqlite,
                                                           Encoding_UTF8, true, false, "",
                                                           SpatialReferenceType_Uknown, stores[0], stores[1],
                                                           stores[2], stores[3], stores[4], 4));
    for (DataStore* store : stores)
        m_stores.push_back(store);
    EXPECT_NE(stores[0], nullptr);
    EXPECT_NE(stores[1], nullptr);
    EXPECT_NE(stores[2], nullptr);
    EXPECT_EQ(stores[3], nullptr);
    EXPECT_EQ(stores[4], nullptr);

    // Lines only: node and arc layers, no polygon references, not built.
    TopologyPtr lines(Topology::createTopology());
    GeometryPtr line = wkt("LINESTRING (0 0, 10 0, 10 10)");
    lines->addGeometry(line.get(), 1, 0, 0, -1);
    // These steps produce nodes and arcs but no faces, which is the state the rest of this test
    // needs.
    lines->dealNodeArcTopology(Algorithm::kStepsPlanarArcs);
    TopologyStoreCore writer;
    writer.setConnectionString(database.c_str());
    // The layers go into the database that already holds those of "s"; the prefix alone keeps the
    // two groups apart.
    writer.setLayerName("lines");
    writer.setDatastoreType(DatastoreType_Sqlite);
    writer.setTopology(lines.get());
    ASSERT_TRUE(writer.exportTopology());
    // Without faces the writer makes no polygon layer, rather than an empty one.
    EXPECT_EQ(writer.getNetpolygonDataStore(), nullptr);
    writer.reset();
    TopologyPtr back(Topology::createTopology());
    ASSERT_TRUE(TopologyStoreCore::topologyImport(back.get(), (database + ";lines").c_str()));
    expectSameTopology(*lines, *back);
    // With no polygon layer to refer to, the arc comes back with a null left polygon and the
    // import still succeeds. The topology is then reported as not built, so code that needs faces
    // can tell.
    EXPECT_EQ(back->getTopoArc(0)->getLeftPolygon(), nullptr);
    EXPECT_FALSE(back->getTopoBuilded());
}

// ---- Faults kept out -------------------------------------------------------------------------

TEST_F(TopologyStoreTest, ShapefileListLongerThanItsColumnsFailsTheExport)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    TopologyPtr topology = topologyOf(kTwoLayers);
    TopoArc* first = topology->getTopoArc(0);
    // Forty pairs such as "1,1000000" join to 399 characters, while a dBASE column stores its
    // width in a single byte.
    for (int i = 0; i < 40; ++i) {
        first->getCommonFIDs().push_back(1);
        first->getCommonFIDs().push_back(1000000 + i);
    }
    // Layers made without overflow columns cannot take the list: nothing is
    // cut and written, and the reason names the column.
    const std::string path = m_folder + "/long.shp";
    DataStore* stores[5] = {};
    // Layer set 15 asks for the polygon layers as well, but this call sees no topology and so
    // cannot know how long the lists will be.
    ASSERT_TRUE(TopologyStoreCore::createTopologyDataStore(path.c_str(), "long", DatastoreType_SHP, Encoding_ASCII,
                                                           true, false, "", SpatialReferenceType_Uknown, stores[0],
                                                           stores[1], stores[2], stores[3], stores[4], 15));
    for (DataStore* store : stores)
        m_stores.push_back(store);
    // This overload writes into stores that are already open and has to live with the columns they
    // have.
    EXPECT_FALSE(TopologyStoreCore::topologyExport(topology.get(), stores[0], stores[1], stores[2], stores[3],
                                                   stores[4], true, false));
    EXPECT_NE(std::string(TopologyStoreCore::lastError()).find("VL_COMID"), std::string::npos)
        << TopologyStoreCore::lastError();
    // The batch runner reads the same reason from the thread's last error.
    EXPECT_NE(StoreCore::LastError::text().find("VL_COMID"), std::string::npos) << StoreCore::LastError::text();
    // The node records have no long list, yet their layer stays empty too: the refusal covers the
    // whole export, not just the layer with the column that is too narrow.
    EXPECT_EQ(stores[0]->GetFeatureCount(true), 0);
    EXPECT_EQ(stores[1]->GetFeatureCount(true), 0);

    // The one-call export makes the overflow columns the list needs.
    const std::string fits = m_folder + "/fits.shp";
    // This form has the topology at hand when it makes the layers, so the same list that failed
    // above now fits.
    ASSERT_TRUE(TopologyStoreCore::topologyExport(topology.get(), fits.c_str(), true, false, nullptr));
    TopologyPtr again(Topology::createTopology());
    // The reader is given only the path, so it has to find the overflow columns in the layers
    // themselves.
    ASSERT_TRUE(TopologyStoreCore::topologyImport(again.get(), fits.c_str()));
    expectSameTopology(*topology, *again);

    // More than the 65535 bytes of a dBASE record hold: refused before any
    // layer is made.
    for (int i = 0; i < 10000; ++i) {
        // With the 40 pairs from above the list now holds 10040 pairs, or 100399 characters.
        // Overflow columns cannot help here, because they all count towards the length of the same
        // record.
        first->getCommonFIDs().push_back(1);
        first->getCommonFIDs().push_back(1000000 + i);
    }
    const std::string tooLong = m_folder + "/toolong.shp";
    EXPECT_FALSE(TopologyStoreCore::topologyExport(topology.get(), tooLong.c_str(), true, false, nullptr));
    EXPECT_NE(std::string(TopologyStoreCore::lastError()).find("65535"), std::string::npos)
        << TopologyStoreCore::lastError();
    // Not even the node layer may exist, although its own records would fit, and the arc layer
    // must not leave a .dbf without its .shp.
    for (const char* layer : {"toolong_node_vel.shp", "toolong_arc_vel.shp", "toolong_arc_vel.dbf"})
        EXPECT_FALSE(std::filesystem::exists(m_folder + "/" + layer)) << layer;
}

// A one-call export sizes its text columns to the topology it writes: a
// later topology written into the same layers whose list or attribute text
// is longer than its column is refused whole, never cut into other numbers.
TEST_F(TopologyStoreTest, SizedShapefileColumnsRefuseLongerTextsOfALaterTopology)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    // The name of a case is also its file stem and layer prefix, which keeps the cases from
    // writing into each other's layers. The lambdas below capture nothing and so convert to the
    // plain function pointer.
    struct Case {
        const char* name;
        void (*lengthen)(TopoArc& arc);
        const char* column;
    };
    // The largest 64-bit value takes 20 digits, more than the attributes the column was sized for.
    // The extra id lengthens the list text by at least its own seven digits.
    const Case cases[] = {
        {"attribute", [](TopoArc& arc) { arc.setAttribute(18446744073709551615ull); }, "VL_ATTRI"},
        {"list", [](TopoArc& arc) { arc.getCommonFIDs().push_back(1234567); }, "VL_COMID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so the longer text of one case cannot widen the columns made
        // for the next.
        TopologyPtr topology = topologyOf(kTwoLayers);
        const std::string path = m_folder + "/" + c.name + ".shp";
        ASSERT_TRUE(TopologyStoreCore::topologyExport(topology.get(), path.c_str(), true, false, nullptr));
        // Has to come after the export: done earlier, the columns would be sized to the longer
        // text and nothing would be refused.
        c.lengthen(*topology->getTopoArc(0));
        DataStore* stores[5] = {};
        ASSERT_TRUE(openShapefileLayers(path, c.name, Encoding_ASCII, true, stores));
        // The layers already hold the records of the first export, so the refused one is measured
        // against this count and not against zero.
        const long long arcs = stores[1]->GetFeatureCount(true);
        EXPECT_FALSE(TopologyStoreCore::topologyExport(topology.get(), stores[0], stores[1], stores[2], stores[3],
                                                       stores[4], true, false));
        // Naming the column shows that the export failed for the text under test and not for some
        // other reason.
        EXPECT_NE(std::string(TopologyStoreCore::lastError()).find(c.column), std::string::npos)
            << TopologyStoreCore::lastError();
        EXPECT_EQ(stores[1]->GetFeatureCount(true), arcs);
    }
}

TEST_F(TopologyStoreTest, ReaderRefusesPositionsThatNameNoEntity)
{
    TopologyPtr topology = topologyOf(kTwoLayers);
    const std::string database = m_folder + "/bad.sqlite";
    ASSERT_TRUE(TopologyStoreCore::topologyExport(topology.get(), (database + ";b").c_str(), true, false, nullptr));

    struct Case {
        const char* layer;
        const char* field;
        Variant value;
    };
    // Position 0 exists and 9999 does not, so checking only the first entry of a list would let
    // this one through.
    const std::vector<unsigned char> badList = TopologyStoreFormat::encodeIdListBlob("0,9999");
    // The values cover a position past the end, a negative one, one inside a list, and a reference
    // to a polygon: 99, where the topology has four. The third Variant is given a pointer into
    // badList, which is declared first and so outlives the cases.
    const Case cases[] = {
        {"b_arc_vel", "VL_SNID", Variant(9999)},
        {"b_arc_vel", "VL_LPID", Variant(-7)},
        {"b_node_vel", "VL_ARCLIST", Variant(badList.data(), badList.size())},
        {"b_islandPolygon_vel", "VL_IOUTPID", Variant(99)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " " + c.field);
        DataStore* stores[5] = {};
        ASSERT_TRUE(TopologyStoreCore::importTopologyDataStore(database.c_str(), "b", DatastoreType_Sqlite,
                                                               Encoding_UTF8, true, false, stores[0], stores[1],
                                                               stores[2], stores[3], stores[4]));
        DataStore* target = nullptr;
        // Stores can be null, as the simple node layer was not written, so the pointer is tested
        // before its name is read.
        for (DataStore* store : stores)
            if (store != nullptr && std::string(store->GetLayerName()) == c.layer)
                target = store;
        ASSERT_NE(target, nullptr);
        Feature* feature = target->GetFeature(1);
        ASSERT_NE(feature, nullptr);
        // The copy is taken before the change, since it is what puts the record back afterwards.
        Feature saved(*feature);
        const int key = feature->GetFeatureSchema()->GetFieldIndex(c.field);
        feature->ChangeAttribute(key, c.value);
        ASSERT_TRUE(target->UpdateFeature(feature));

        // The target holds something before the import, so an unchanged arc count rules out both
        // half-read arcs and a topology that was emptied on failure.
        TopologyPtr back = topologyOf({{"POLYGON ((100 100, 101 100, 101 101, 100 100))"}});
        const std::size_t arcs = back->getTopoArcsSize();
        EXPECT_FALSE(TopologyStoreCore::topologyImport(back.get(), stores[0], stores[1], stores[2], stores[3],
                                                       stores[4]));
        // Nothing of the broken store entered the topology.
        EXPECT_EQ(back->getTopoArcsSize(), arcs);

        // The id is set outright because UpdateFeature has to hit record 1, the one that was
        // changed.
        saved.SetFID(1);
        ASSERT_TRUE(target->UpdateFeature(&saved));
        Feature::DestroyFeature(feature);
        // A full import after the repair proves that the single changed value caused the refusal.
        // It also shows that the database is whole again for the next case, which reuses it.
        TopologyPtr whole(Topology::createTopology());
        EXPECT_TRUE(TopologyStoreCore::topologyImport(whole.get(), stores[0], stores[1], stores[2], stores[3],
                                                      stores[4]));
        // Released at the end of every pass, because the next one opens the same database again.
        for (DataStore*& store : stores)
            OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    }
}

TEST_F(TopologyStoreTest, TextIdsAndListsMustBeWholeDecimalNumbers)
{
    struct Case {
        const char* startNode;
        const char* commonFIDs;
        const char* attribute;
        const char* failure;  // null: the import succeeds
    };
    // An empty text is refused for an id but accepted for a list and for the attribute. "-1" is a
    // valid id that names no node, and "-5" is accepted as an attribute although setAttribute
    // takes values up to the unsigned 64-bit maximum. A leading "+", a blank, a fraction or an
    // empty item is refused, as in parseIdList.
    const Case cases[] = {
        {"-1", "", "", nullptr},
        {"-1", "3,-4", "-5", nullptr},
        {"abc", "", "", "field VL_SNID holds \"abc\", not a whole decimal number"},
        {"", "", "", "field VL_SNID holds \"\", not a whole decimal number"},
        {"1.5", "", "", "field VL_SNID holds \"1.5\""},
        {"+1", "", "", "field VL_SNID holds \"+1\""},
        {" 1", "", "", "field VL_SNID holds \" 1\""},
        {"-1", "0,,1", "", "field VL_COMID holds \"0,,1\", not a list of whole decimal numbers"},
        {"-1", ",", "", "field VL_COMID holds \",\""},
        {"-1", "+1", "", "field VL_COMID holds \"+1\""},
        {"-1", " 1", "", "field VL_COMID holds \" 1\""},
        {"-1", "1,", "", "field VL_COMID holds \"1,\""},
        {"-1", "", "+7", "field VL_ATTRI holds \"+7\""},
    };
    // Gives every case a layer of its own, arcs0, arcs1 and so on. The error message is expected
    // to start with that name.
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.startNode) + " / " + c.commonFIDs + " / " + c.attribute);
        const std::string name = "arcs" + std::to_string(index++);
        // The schema stays owned here; sqliteLayer only receives the raw pointer.
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
        schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
        schema->SetFIDColumn("FEA_UID");
        // Just these columns are made, with no polygon, layer or feature ids. The two cases that
        // succeed therefore also show that the reader does without the rest.
        const char* texts[] = {"VL_SNID", "VL_ENID", "VL_COMID", "VL_ATTRI"};
        // The fields land at positions 1 to 4, behind FEA_UID. The AddAttribute calls below use
        // those numbers, so the order of texts must not change on its own.
        for (uint64_t k = 0; k < 4; ++k)
            schema->AddField(k + 1, Field::CreateField(texts[k], "", DataType_String, 40, 0, ""), true);
        schema->AddField(5, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        schema->SetGeomType(Geometries::GeometryType_LineString);
        DataStore* arcs = sqliteLayer(name.c_str(), schema.get(), "", SpatialReferenceType_Uknown, false);
        ASSERT_NE(arcs, nullptr);
        // A second record, sound, after the one under test.
        for (int record = 0; record < 2; ++record) {
            // The record inserted first is sound, and the second carries the texts of the case.
            // That is why the message has to say "record 2", counting from one, and why the sound
            // arc read before the failure must not remain in the topology.
            Feature feature(-1, "", arcs->GetFeatureSchema());
            feature.AddAttribute(1, Variant(record == 0 ? "-1" : c.startNode));
            feature.AddAttribute(2, Variant("-1"));
            feature.AddAttribute(3, Variant(record == 0 ? "" : c.commonFIDs));
            feature.AddAttribute(4, Variant(record == 0 ? "" : c.attribute));
            // release() gives up the line's ownership, so from here on the feature has to own it.
            feature.SetGeometry(wkt("LINESTRING (0 0, 1 1)").release(), true);
            ASSERT_GE(arcs->InsertFeature(&feature), 0);
        }
        TopologyPtr topology = topologyOf({{"POLYGON ((100 100, 101 100, 101 101, 100 100))"}});
        const std::size_t before = topology->getTopoArcsSize();
        // The arc layer is imported alone. That works because both node ids are -1 in the sound
        // records, so nothing refers to a missing layer.
        const bool imported = TopologyStoreCore::topologyImport(topology.get(), nullptr, arcs, nullptr, nullptr,
                                                                nullptr);
        if (c.failure == nullptr) {
            EXPECT_TRUE(imported) << TopologyStoreCore::lastError();
            // Both records enter, the sound one and the one under test.
            EXPECT_EQ(topology->getTopoArcsSize(), before + 2);
            continue;
        }
        EXPECT_FALSE(imported);
        EXPECT_EQ(topology->getTopoArcsSize(), before);
        const std::string reason = TopologyStoreCore::lastError();
        // The expected text joins layer, record and field, for example "arcs2: record 2, field
        // VL_SNID holds ...", enough to find the bad value in the database.
        EXPECT_NE(reason.find(name + ": record 2, " + c.failure), std::string::npos) << reason;
    }
}

TEST_F(TopologyStoreTest, WritingIntoStoresWithoutUpdateAccessFails)
{
    TopologyPtr topology = topologyOf(kTwoLayers);
    const std::string database = m_folder + "/ro.sqlite";
    DataStore* stores[5] = {};
    ASSERT_TRUE(TopologyStoreCore::createTopologyDataStore(database.c_str(), "r", DatastoreType_Sqlite,
                                                           Encoding_UTF8, true, false, "",
                                                           SpatialReferenceType_Uknown, stores[0], stores[1],
                                                           stores[2], stores[3], stores[4], 15));
    // The stores from creation are closed first, so that the layers are reached only through the
    // ones reopened below without update access.
    for (DataStore*& store : stores)
        OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true);
    ASSERT_TRUE(TopologyStoreCore::importTopologyDataStore(database.c_str(), "r", DatastoreType_Sqlite,
                                                           Encoding_UTF8, false, false, stores[0], stores[1],
                                                           stores[2], stores[3], stores[4]));
    for (DataStore* store : stores)
        m_stores.push_back(store);
    EXPECT_FALSE(TopologyStoreCore::topologyExport(topology.get(), stores[0], stores[1], stores[2], stores[3],
                                                   stores[4], true, false));
    // Without node, arc and polygon stores there is nowhere to put the topology, and the call
    // reports that instead of succeeding with nothing written.
    EXPECT_FALSE(TopologyStoreCore::topologyExport(topology.get(), nullptr, nullptr, nullptr, nullptr, stores[4],
                                                   true, false));
    EXPECT_FALSE(TopologyStoreCore::topologyExport(topology.get(), "", true, false, nullptr));
    // Opening layers that do not exist leaves nothing open.
    DataStore* missing[5] = {};
    EXPECT_FALSE(TopologyStoreCore::importTopologyDataStore(database.c_str(), "none", DatastoreType_Sqlite,
                                                            Encoding_UTF8, false, false, missing[0], missing[1],
                                                            missing[2], missing[3], missing[4]));
    // All five have to be null after the failure, so the caller has nothing to release.
    for (DataStore* store : missing)
        EXPECT_EQ(store, nullptr);
}

// Layers of several insert blocks each (every layer's blocks are filled a
// block ahead of their inserts): a grid of squares, an island square in
// many of them, every arc with lists of its own. Both store kinds give back
// every entity in its place with its own values, and the face layer holds
// each face's polygon in the face's place.
TEST_F(TopologyStoreTest, LayersOfManyBlocksReadBackInPlaceFromBothStoreKinds)
{
    // The square of side size whose lowest corner is (x, y).
    const auto square = [](int x, int y, int size) {
        // The ring names its first corner again at the end, as WKT requires of a closed polygon.
        const std::string x0 = std::to_string(x), y0 = std::to_string(y);
        const std::string x1 = std::to_string(x + size), y1 = std::to_string(y + size);
        return "POLYGON ((" + x0 + " " + y0 + ", " + x1 + " " + y0 + ", " + x1 + " " + y1 + ", " + x0 + " " + y1
            + ", " + x0 + " " + y0 + "))";
    };
    std::vector<std::string> squares;
    // 48 by 48 gives 2304 cells, and half of them, 1152, get an inner square. That makes 3456
    // faces.
    const int side = 48;
    for (int j = 0; j < side; ++j)
        for (int i = 0; i < side; ++i) {
            const int x = 10 * i, y = 10 * j;
            squares.push_back(square(x, y, 10));
            // The inner square runs from 4 to 6 inside a cell from 0 to 10, so it touches no edge
            // and becomes an island of its cell. Neighbouring cells, by contrast, share their
            // edges.
            if ((i + j) % 2 == 0)
                squares.push_back(square(x + 4, y + 4, 2));
        }
    TopologyPtr topology = topologyOf({squares});
    // More than two blocks of 1024 records in every layer.
    ASSERT_GT(topology->getTopoNodesSize(), 2048u);
    ASSERT_GT(topology->getTopoArcsSize(), 2048u);
    ASSERT_GT(topology->getNetPolygonsSize(), 2048u);
    // The 1152 inner squares and the outline of the grid make 1153 islands, enough to fill one
    // block of 1024 and begin a second.
    ASSERT_GT(topology->getIslandPolygonsSize(), 1024u);
    for (std::size_t i = 0; i < topology->getTopoArcsSize(); ++i) {
        TopoArc* arc = topology->getTopoArc(i);
        // Each arc gets a different value above 32 bits, so both a swapped record and a value cut
        // to 32 bits would differ.
        arc->setAttribute(0x100000000ull + i);
        arc->getLinkFIDs().push_back(static_cast<int>(i));
        // The list lengths cycle from 0 to 3, with contents that depend on the arc: arc 7 gets 70,
        // 71, 72 and arc 8 gets none. Lists that slip to a neighbouring record become visible this
        // way.
        for (std::size_t k = 0; k < i % 4; ++k)
            arc->getCommonFIDs().push_back(static_cast<int>(i * 10 + k));
    }
    const std::string connections[] = {m_folder + "/t.shp", m_folder + "/topo.sqlite;topo"};
    for (const std::string& connection : connections) {
        SCOPED_TRACE(connection);
        const bool database = connection.find(';') != std::string::npos;
        // Only the shapefile pass is left out here; GTEST_SKIP would drop the database pass as
        // well.
        if (!database && !m_haveShapefiles)
            continue;
        ASSERT_TRUE(TopologyStoreCore::topologyExport(topology.get(), connection.c_str(), true, false, nullptr))
            << StoreCore::LastError::text();
        TopologyPtr imported(Topology::createTopology());
        ASSERT_TRUE(TopologyStoreCore::topologyImport(imported.get(), connection.c_str()));
        expectSameTopology(*topology, *imported);

        DataStore* stores[5] = {};
        // The path built inside the call is a temporary that lives until the call ends. Keeping
        // its c_str() in a variable beforehand would leave a dangling pointer.
        ASSERT_TRUE(TopologyStoreCore::importTopologyDataStore(
            database ? (m_folder + "/topo.sqlite").c_str() : connection.c_str(), database ? "topo" : "t",
            database ? DatastoreType_Sqlite : DatastoreType_SHP, database ? Encoding_UTF8 : Encoding_ASCII, false,
            false, stores[0], stores[1], stores[2], stores[3], stores[4]));
        for (DataStore* store : stores)
            m_stores.push_back(store);
        ASSERT_NE(stores[2], nullptr);
        stores[2]->ResetReading();
        // Mismatches are counted and checked once after the loop, so one shifted block does not
        // print a failure for each of its records.
        std::size_t misplaced = 0, read = 0;
        while (Feature* feature = stores[2]->GetNextFeature()) {
            const Geometries::Geometry* stored = feature->GetGeometry();
            // A record beyond the last face gets a null here and counts as misplaced, instead of
            // reading past the end of the topology.
            const Geometries::Geometry* face = read < topology->getNetPolygonsSize()
                ? topology->getNetPolygon(read)->getPolygonWithIsland()
                : nullptr;
            if (stored == nullptr || face == nullptr)
                ++misplaced;
            else {
                // Envelopes are enough to tell the faces apart: cells differ in position, and an
                // inner square differs from its cell in size. Exact comparison works because all
                // coordinates are small whole numbers, which a double holds exactly.
                const Geometries::Envelope a = stored->getEnvelope(), b = face->getEnvelope();
                if (a.getMinX() != b.getMinX() || a.getMinY() != b.getMinY() || a.getMaxX() != b.getMaxX()
                    || a.getMaxY() != b.getMaxY())
                    ++misplaced;
            }
            ++read;
            Feature::DestroyFeature(feature);
        }
        // Needed beside the misplaced count, because records missing at the end would simply end
        // the loop early.
        EXPECT_EQ(read, topology->getNetPolygonsSize());
        EXPECT_EQ(misplaced, 0u);
    }
}

} // namespace TopologyStoreTests
