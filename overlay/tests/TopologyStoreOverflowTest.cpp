// Lists longer than a shapefile text column: continued in overflow columns of
// the same layer and read back whole; layers whose lists all fit are written
// as they always were.

#include "TopologyStoreTestSupport.h"

#include <OverlayOps/DataStoreSetup.h>
#include <OverlayOps/TopologyStoreCore.h>
#include <OverlayOps/TopologyStoreFormat.h>

#include <Algorithm/topology/SimpleTopoNode.h>
#include <Geometries/Polygon.h>
#include <StoreCore/Field.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace TopologyStoreTests {

using Algorithm::IslandPolygon;
using Algorithm::NetPolygon;
using Algorithm::SimpleTopoNode;
using Algorithm::TopoArc;
using Algorithm::Topology;
using OverlayOps::TopologyStoreCore;
using OverlayOps::TopologyStoreFormat;

namespace {

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The output of a command; empty when it cannot run.
std::string commandOutput(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

bool haveOgrinfo()
{
    return std::system("command -v ogrinfo >/dev/null 2>&1") == 0;
}

std::string square(double x, double y, double size)
{
    std::ostringstream text;
    text << "(" << x << " " << y << ", " << x + size << " " << y << ", " << x + size << " " << y + size << ", " << x
         << " " << y + size << ", " << x << " " << y << ")";
    return text.str();
}

// A frame whose bottom edge carries a row of unit squares, one unit apart:
// the frame's face has one arc over each square, one along each gap between
// two and one for the rest of the frame (its ring starts at the first
// square's corner, so that no node splits it).
std::vector<std::vector<std::string> > frameWithSquares(int squares)
{
    std::ostringstream frame;
    const double side = 2.0 * squares + 1;
    frame << "POLYGON ((1 0, " << side << " 0, " << side << " " << side << ", 0 " << side << ", 0 0, 1 0))";
    std::vector<std::string> layer = {frame.str()};
    for (int i = 0; i < squares; ++i)
        layer.push_back("POLYGON (" + square(2.0 * i + 1, 0, 1) + ")");
    return {layer};
}

// A frame with a grid of square holes: every hole is an island of its face.
std::vector<std::vector<std::string> > frameWithHoles(int holes)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(holes))));
    std::string text = "POLYGON (" + square(0, 0, 3.0 * side + 1);
    for (int i = 0; i < holes; ++i)
        text += ", " + square(3.0 * (i % side) + 1, 3.0 * (i / side) + 1, 1);
    return {{text + ")"}};
}

template <class T, class Size>
std::size_t longest(Algorithm::AlgorithmVectorT<T*>& polygons, Size size)
{
    std::size_t most = 0;
    for (T* polygon : polygons)
        most = std::max(most, size(*polygon));
    return most;
}

// Every face of b, rebuilt from its arcs, has the area of that of a.
template <class T>
void expectSameAreas(Algorithm::AlgorithmVectorT<T*>& a, Algorithm::AlgorithmVectorT<T*>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double expected = a[i]->getPolygon()->getAera();
        ASSERT_NE(b[i]->getPolygon(), nullptr) << i;
        EXPECT_NEAR(b[i]->getPolygon()->getAera(), expected, 1e-9 * std::fabs(expected)) << i;
    }
}

// The texts of a list field's plain column and of its overflow columns 1, 2,
// ... of one feature.
std::vector<std::string> columnTexts(const Feature& feature, const char* listField)
{
    std::vector<std::string> texts;
    const FeatureSchema* schema = feature.GetFeatureSchema();
    for (int k = 0;; ++k) {
        const std::string name = k == 0 ? listField : TopologyStoreFormat::overflowFieldName(listField, k);
        const int key = schema->GetFieldIndex(name.c_str());
        if (key < 0)
            return texts;
        const AttributeMap& values = const_cast<Feature&>(feature).Attributemap();
        const char* text = values.find(key) ? values.at(key).toString() : nullptr;
        texts.push_back(text != nullptr ? text : "");
    }
}

const char* const kPlainLayers[] = {"plain_node_vel", "plain_arc_vel", "plain_netPolygon_vel",
                                    "plain_islandPolygon_vel", "plain_simpleNode_vel"};

} // namespace

// ---- The rules of the stored form -------------------------------------------------------------

TEST(TopologyStoreFormatTest, OverflowColumnNamesAndCuts)
{
    struct Name {
        const char* field;
        int index;
        const char* name;
    };
    const Name names[] = {
        {"VL_ARCLIST", 1, "VL_ARCLI_1"}, {"VL_ARCLIST", 9, "VL_ARCLI_9"},   {"VL_ARCLIST", 10, "VL_ARCL_10"},
        {"VL_ARCLIST", 100, "VL_ARC_100"}, {"VL_ISLLIST", 2, "VL_ISLLI_2"}, {"VL_COMID", 1, "VL_COMID_1"},
        {"VL_COMID", 12, "VL_COMI_12"},  {"VL_LNKID", 3, "VL_LNKID_3"},     {"VL_SNAMEID", 1, "VL_SNAME_1"},
    };
    for (const Name& n : names) {
        EXPECT_EQ(TopologyStoreFormat::overflowFieldName(n.field, n.index), n.name);
        EXPECT_EQ(TopologyStoreFormat::overflowFieldIndex(n.name, n.field), n.index) << n.name;
    }
    // Names of other fields, of no column number or a padded one.
    for (const char* other : {"VL_ARCLIST", "VL_ARCLI_0", "VL_ARCLI_01", "VL_ARCLI_", "VL_ISLLI_1", "VL_ARCL_1"})
        EXPECT_EQ(TopologyStoreFormat::overflowFieldIndex(other, "VL_ARCLIST"), 0) << other;
    EXPECT_EQ(TopologyStoreFormat::overflowFieldIndex("vl_arcli_3", "VL_ARCLIST"), 3);

    struct Cut {
        const char* text;
        std::size_t width;
        std::vector<std::string> pieces;
    };
    const Cut cuts[] = {
        {"", 5, {""}},
        {"12,345", 6, {"12,345"}},
        {"12,345,6", 6, {"12,345", "6"}},
        {"12,345,6", 5, {"12", "345,6"}},
        {"1,-22,333,4444", 4, {"1", "-22", "333", "4444"}},
        {"123456", 5, {}},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> pieces;
        EXPECT_EQ(TopologyStoreFormat::splitIdListText(c.text, c.width, pieces), !c.pieces.empty());
        if (!c.pieces.empty()) {
            EXPECT_EQ(pieces, c.pieces);
        }
        EXPECT_EQ(TopologyStoreFormat::idListColumnCount(c.text, c.width), c.pieces.size());
    }

    // Columns of their own widths: each piece as long as its column holds,
    // empty pieces for the columns the text does not reach.
    struct WidthCut {
        const char* text;
        std::vector<int> widths;
        std::vector<std::string> pieces; // empty: does not fit
    };
    const WidthCut widthCuts[] = {
        {"", {1}, {""}},
        {"", {1, 1}, {"", ""}},
        {"12,345,6", {8}, {"12,345,6"}},
        {"12,345,6", {6, 1}, {"12,345", "6"}},
        {"12,345,6", {2, 5}, {"12", "345,6"}},
        {"12,345,6", {2, 3, 1, 4}, {"12", "345", "6", ""}},
        {"12,345,6", {5, 2}, {}},   // the second column cannot take 345,6
        {"12,345,6", {1, 10}, {}},  // nor the first 12
        {"12,345,6", {2, 3}, {}},   // 6 is left over
        {"-7,8", {2, 1}, {"-7", "8"}},
    };
    for (const WidthCut& c : widthCuts) {
        SCOPED_TRACE(c.text + std::string(" in ") + std::to_string(c.widths.size()) + " columns");
        std::vector<std::string> pieces;
        EXPECT_EQ(TopologyStoreFormat::splitIdListText(c.text, c.widths, pieces), !c.pieces.empty());
        if (!c.pieces.empty()) {
            EXPECT_EQ(pieces, c.pieces);
        }
    }
}

// ---- Layers whose lists fit -------------------------------------------------------------------

// The fixture holds these layers as an earlier writer wrote them, every
// text column 255 characters wide. The geometry files are the same bytes; the
// tables hold the same values in columns each as wide as its longest text;
// the old tables still read, into the same topology.
TEST_F(TopologyStoreTest, ListsThatFitWriteLeanTablesOfTheSameValuesAndOldTablesStillRead)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    // The topology of the stored files: two overlapping squares and an
    // island square, lists of every kind on one arc, two simple nodes.
    TopologyPtr topology = topologyOf({
        {"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))"},
        {"POLYGON ((5 5, 15 5, 15 15, 5 15, 5 5))", "POLYGON ((30 30, 40 30, 40 40, 30 40, 30 30))"},
    });
    TopoArc* first = topology->getTopoArc(0);
    first->setAttribute(123456789);
    for (int value : {1, 7, 2, 9})
        first->getCommonFIDs().push_back(value);
    for (int value : {1, 4})
        first->getLinkFIDs().push_back(value);
    for (int value : {0, -5})
        first->getSharedNameIDs().push_back(value);
    SimpleTopoNode* inside = SimpleTopoNode::create(Geometries::Point(2, 2), 0, 11, 3);
    inside->setRelateArc(first);
    inside->setRelatePolygon(topology->getNetPolygon(0));
    inside->getCommonFIDs().push_back(3);
    inside->getCommonFIDs().push_back(11);
    topology->addSimpleTopoNodeDirectly(inside);
    topology->addSimpleTopoNodeDirectly(SimpleTopoNode::create(Geometries::Point(50, 50), 0, 12, 3));

    const std::string path = m_folder + "/plain.shp";
    ASSERT_TRUE(TopologyStoreCore::topologyExport(topology.get(), path.c_str(), true, false, nullptr));
    // Writing the layers searches none of them, so none gets an ".rsi" index
    // file; the ".dbf" headers hold shapelib's fixed date, not the day of
    // writing.
    const std::filesystem::path fixture = std::filesystem::path(VEL_TEST_DATA_DIR) / "topostore-plain";
    const std::string old = m_folder + "/old";
    std::filesystem::create_directory(old);
    std::set<std::string> expected, written;
    for (const auto& entry : std::filesystem::directory_iterator(fixture)) {
        expected.insert(entry.path().filename().string());
        std::filesystem::copy_file(entry.path(), old / entry.path().filename());
    }
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        for (const char* layer : kPlainLayers)
            if (entry.path().stem().string() == layer)
                written.insert(entry.path().filename().string());
    EXPECT_EQ(written, expected);
    for (const std::string& name : expected) {
        const std::string bytes = fileBytes(m_folder + "/" + name);
        if (std::filesystem::path(name).extension() == ".dbf")
            EXPECT_LT(bytes.size(), fileBytes((fixture / name).string()).size()) << name;
        else
            EXPECT_TRUE(fileBytes((fixture / name).string()) == bytes) << name;
    }

    DataStore* fresh[5] = {};
    DataStore* earlier[5] = {};
    ASSERT_TRUE(openShapefileLayers(path, "plain", Encoding_ASCII, false, fresh));
    ASSERT_TRUE(openShapefileLayers(old + "/plain.shp", "plain", Encoding_ASCII, false, earlier));
    for (int layer = 0; layer < 5; ++layer) {
        SCOPED_TRACE(kPlainLayers[layer]);
        ASSERT_NE(fresh[layer], nullptr);
        ASSERT_NE(earlier[layer], nullptr);
        const std::vector<std::map<std::string, std::string> > rows = tableTexts(fresh[layer]);
        EXPECT_EQ(rows, tableTexts(earlier[layer]));
        // Every text column is as wide as its longest text, one at least.
        const FeatureSchema* schema = fresh[layer]->GetFeatureSchema();
        for (std::uint64_t key = 0; key <= schema->GetMaxKey(); ++key) {
            const Field* field = schema->GetField(key);
            if (field == nullptr || field->Datatype() != DataType_String)
                continue;
            std::size_t longestText = 1;
            for (const auto& row : rows)
                longestText = std::max(longestText, row.at(field->Name()).size());
            EXPECT_EQ(static_cast<std::size_t>(field->Length()), longestText) << field->Name();
        }
    }
    TopologyPtr fromFresh(Topology::createTopology()), fromEarlier(Topology::createTopology());
    ASSERT_TRUE(TopologyStoreCore::topologyImport(fromFresh.get(), fresh[0], fresh[1], fresh[2], fresh[3], fresh[4]))
        << TopologyStoreCore::lastError();
    ASSERT_TRUE(TopologyStoreCore::topologyImport(fromEarlier.get(), earlier[0], earlier[1], earlier[2], earlier[3],
                                                  earlier[4]))
        << TopologyStoreCore::lastError();
    expectSameTopology(*fromFresh, *fromEarlier);
    expectSameTopology(*topology, *fromFresh);
}

// ---- Long lists -------------------------------------------------------------------------------

TEST_F(TopologyStoreTest, LongListsRoundTripThroughOverflowColumns)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    struct Case {
        const char* name;
        std::vector<std::vector<std::string> > layers;
        std::size_t arcs, islands; // of the largest face
        const char* listField;     // the field that overflows
    };
    const Case cases[] = {
        {"squares", frameWithSquares(300), 600, 0, "VL_ARCLIST"},
        {"holes", frameWithHoles(300), 1, 300, "VL_ISLLIST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TopologyPtr topology = topologyOf(c.layers);
        ASSERT_EQ(longest(topology->getNetPolygons(), [](const NetPolygon& p) { return p.getArcsSize(); }), c.arcs);
        ASSERT_EQ(longest(topology->getNetPolygons(), [](const NetPolygon& p) { return p.getIslandPolygonSize(); }),
                  c.islands);

        const std::string path = m_folder + "/" + c.name + ".shp";
        ASSERT_TRUE(TopologyStoreCore::topologyExport(topology.get(), path.c_str(), true, false, nullptr))
            << TopologyStoreCore::lastError();
        TopologyPtr imported(Topology::createTopology());
        ASSERT_TRUE(TopologyStoreCore::topologyImport(imported.get(), path.c_str()))
            << TopologyStoreCore::lastError();
        expectSameTopology(*topology, *imported);
        expectSameAreas(topology->getNetPolygons(), imported->getNetPolygons());
        expectSameAreas(topology->getIslandPolygons(), imported->getIslandPolygons());

        // What the writer put in each column: whole numbers, at most the
        // column's width, that join into the list.
        DataStore* stores[5] = {};
        ASSERT_TRUE(openShapefileLayers(path, c.name, Encoding_ASCII, false, stores));
        const std::regex wholeNumbers("(-?[0-9]+(,-?[0-9]+)*)?");
        std::size_t columns = 0, overflowing = 0;
        // The widths of the list's columns, and the longest text of each.
        std::vector<std::size_t> widths, longestTexts;
        const FeatureSchema* faceSchema = stores[2]->GetFeatureSchema();
        for (int k = 0;; ++k) {
            const std::string name = k == 0 ? c.listField : TopologyStoreFormat::overflowFieldName(c.listField, k);
            const int key = faceSchema->GetFieldIndex(name.c_str());
            if (key < 0)
                break;
            widths.push_back(static_cast<std::size_t>(faceSchema->GetField(static_cast<std::uint64_t>(key))->Length()));
        }
        longestTexts.assign(widths.size(), 0);
        std::string longestList;
        stores[2]->ResetReading();
        for (std::size_t i = 0; Feature* feature = stores[2]->GetNextFeature(); ++i) {
            const std::vector<std::string> texts = columnTexts(*feature, c.listField);
            Feature::DestroyFeature(feature);
            columns = texts.size();
            ASSERT_EQ(columns, widths.size());
            std::string joined;
            for (std::size_t k = 0; k < texts.size(); ++k) {
                const std::string& text = texts[k];
                EXPECT_TRUE(std::regex_match(text, wholeNumbers)) << text;
                EXPECT_LE(text.size(), widths[k]);
                longestTexts[k] = std::max(longestTexts[k], text.size());
                if (!text.empty())
                    joined += (joined.empty() ? "" : ",") + text;
            }
            if (joined.size() > longestList.size())
                longestList = joined;
            overflowing += texts.size() > 1 && !texts[1].empty() ? 1 : 0;
            const NetPolygon* polygon = imported->getNetPolygon(i);
            std::vector<int> list;
            if (std::string(c.listField) == "VL_ARCLIST") {
                const auto arcs = positions(imported->getTopoArcs());
                for (const TopoArc* arc : polygon->getTopoArcs())
                    list.push_back(at(arcs, arc));
            } else {
                const auto islands = positions(imported->getIslandPolygons());
                for (const IslandPolygon* island : polygon->getIslandPolygons())
                    list.push_back(at(islands, island));
            }
            EXPECT_EQ(joined, TopologyStoreFormat::formatIdList(list));
        }
        EXPECT_EQ(overflowing, 1u);
        ASSERT_GT(columns, 4u);
        // No column is wider than its longest text, none of 255 characters
        // is cut short, and there are no more columns than the longest list
        // needs in columns of 255.
        for (std::size_t k = 0; k < widths.size(); ++k) {
            EXPECT_EQ(widths[k], longestTexts[k]) << k;
            EXPECT_LE(widths[k], 255u) << k;
        }
        EXPECT_EQ(columns, TopologyStoreFormat::idListColumnCount(longestList, 255));
        // A layer without long lists keeps its plain columns.
        EXPECT_LT(stores[0]->GetFeatureSchema()->GetFieldIndex("VL_ARCLI_1"), 0);

        // The same topology in layers as earlier writers made them, every
        // list column 255 wide with the same overflow columns: they read
        // back the same, from tables larger than the new ones.
        const std::string oldPath = m_folder + "/" + c.name + "_old.shp";
        const std::string oldName = std::string(c.name) + "_old";
        DataStore* oldStores[5] = {};
        ASSERT_TRUE(TopologyStoreCore::createTopologyDataStore(
            oldPath.c_str(), oldName.c_str(), DatastoreType_SHP, Encoding_ASCII, true, false, "",
            SpatialReferenceType_Uknown, oldStores[0], oldStores[1], oldStores[2], oldStores[3], oldStores[4], 15,
            TopologyStoreCore::overflowColumns(topology.get(), DatastoreType_SHP, false)))
            << TopologyStoreCore::lastError();
        ASSERT_TRUE(TopologyStoreCore::topologyExport(topology.get(), oldStores[0], oldStores[1], oldStores[2],
                                                      oldStores[3], oldStores[4], true, false))
            << TopologyStoreCore::lastError();
        for (DataStore*& store : oldStores)
            ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(store, true));
        TopologyPtr fromOld(Topology::createTopology());
        ASSERT_TRUE(TopologyStoreCore::topologyImport(fromOld.get(), oldPath.c_str())) << TopologyStoreCore::lastError();
        expectSameTopology(*imported, *fromOld);
        EXPECT_LT(std::filesystem::file_size(m_folder + "/" + c.name + "_netPolygon_vel.dbf"),
                  std::filesystem::file_size(m_folder + "/" + oldName + "_netPolygon_vel.dbf"));

        if (!haveOgrinfo())
            continue;
        const std::string layer = std::string(c.name) + "_netPolygon_vel";
        const std::string info = commandOutput("ogrinfo -ro -so '" + m_folder + "/" + layer + ".shp' " + layer);
        for (std::size_t k = 1; k < columns; ++k) {
            const std::string column = TopologyStoreFormat::overflowFieldName(c.listField, static_cast<int>(k));
            EXPECT_NE(info.find(column + ": String"), std::string::npos) << column << "\n" << info;
        }
    }
}

// ---- Reading overflow columns -----------------------------------------------------------------

TEST_F(TopologyStoreTest, ReaderFindsOverflowColumnsByNameAndRefusesAGap)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    TopologyPtr topology = topologyOf(frameWithHoles(300));
    const std::string path = m_folder + "/t.shp";
    ASSERT_TRUE(TopologyStoreCore::topologyExport(topology.get(), path.c_str(), true, false, nullptr));
    DataStore* stores[5] = {};
    ASSERT_TRUE(openShapefileLayers(path, "t", Encoding_ASCII, false, stores));
    // The island lists of the stored net polygons, column by column.
    std::vector<std::vector<std::string> > islandTexts, arcTexts;
    stores[2]->ResetReading();
    while (Feature* feature = stores[2]->GetNextFeature()) {
        islandTexts.push_back(columnTexts(*feature, "VL_ISLLIST"));
        arcTexts.push_back(columnTexts(*feature, "VL_ARCLIST"));
        Feature::DestroyFeature(feature);
    }
    ASSERT_GE(islandTexts.front().size(), 4u);

    // The same net polygons in layers of other column orders: columns are
    // named by VL_ISLLIST (0) and its overflow columns (1, 2, ...).
    struct Case {
        const char* name;
        std::vector<int> columns;
        bool reads;
    };
    const Case cases[] = {
        {"shuffled", {3, 0, 1, 4, 2}, true},
        {"gap", {0, 1, 3, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema("netPolygonFeatureSchema"));
        schema->SetGeomType(Geometries::GeometryType_Polygon);
        std::uint64_t key = 0;
        schema->AddField(key++, Field::CreateField("VL_ARCLIST", "", DataType_String, 1024, 0, ""), true);
        for (int column : c.columns) {
            const std::string name =
                column == 0 ? "VL_ISLLIST" : TopologyStoreFormat::overflowFieldName("VL_ISLLIST", column);
            schema->AddField(key++, Field::CreateField(name.c_str(), "", DataType_String, 1024, 0, ""), true);
        }
        schema->AddField(key, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
        schema->SetGeometryColumn("GEOMETRY");
        const std::string name = std::string(c.name) + "_netPolygon_vel";
        DataStore* polygons = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_folder + "/" + name + ".shp").c_str(), name.c_str(), schema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        ASSERT_NE(polygons, nullptr);
        m_stores.push_back(polygons);
        const FeatureSchema* own = polygons->GetFeatureSchema();
        for (std::size_t i = 0; i < islandTexts.size(); ++i) {
            Feature feature(-1, "", polygons->GetFeatureSchema());
            feature.AddAttribute(own->GetFieldIndex("VL_ARCLIST"), Variant(arcTexts[i][0].c_str()));
            for (int column : c.columns) {
                const std::string field =
                    column == 0 ? "VL_ISLLIST" : TopologyStoreFormat::overflowFieldName("VL_ISLLIST", column);
                const std::string& text =
                    static_cast<std::size_t>(column) < islandTexts[i].size() ? islandTexts[i][column] : "";
                feature.AddAttribute(own->GetFieldIndex(field.c_str()), Variant(text.c_str()));
            }
            feature.SetGeometry(wkt("POLYGON ((0 0, 1 0, 1 1, 0 0))").release(), true);
            ASSERT_GE(polygons->InsertFeature(&feature), 0);
        }
        polygons->ResetReading();

        TopologyPtr imported(Topology::createTopology());
        EXPECT_EQ(TopologyStoreCore::topologyImport(imported.get(), stores[0], stores[1], polygons, stores[3],
                                                    stores[4]),
                  c.reads);
        if (c.reads) {
            expectSameTopology(*topology, *imported);
        } else {
            EXPECT_NE(std::string(TopologyStoreCore::lastError()).find("VL_ISLLI_2"), std::string::npos)
                << TopologyStoreCore::lastError();
            EXPECT_EQ(imported->getTopoArcsSize(), 0u);
        }
    }
}

} // namespace TopologyStoreTests
