/*
 * Builds small road and area layers, runs PolygonLineFind over them and compares the CODE and
 * length of the lines it writes. Two ways through the finder are driven: process2() groups roads
 * by a name field and links their loose ends along an outline, while buildTopology(), process()
 * and exportResultDataStore(), called in that order, work on roads that already touch the outline.
 * Layers and limits are set before either run. The road CODEs 11 and 12 show in the output which
 * road gave a line its attributes.
 */
#include "../polygonselect/PolygonSelectTestSupport.h"

#include <CartoOps/polygoncut/PolygonLineFind.h>

#include <IO/StringConvert.h>
#include <StoreCore/LastError.h>

#include <fstream>

namespace PolygonSelectTests {
namespace {

using Vel::CartoKernel::PolygonLineFind;

// The area whose outline the roads stop at: 100 x 50.
const std::string kFindArea = boxWkt(0, 0, 100, 50);
// A road stopping 1 short of the west side and going on 1 past the east
// side: the link runs round the north half of the outline, 152 long.
const char* const kFindWest = "LINESTRING(-50 25,-1 25)";
// Both loose ends lie 1 from the outline at half its height, so the link measures 1 + 25 + 100 +
// 25 + 1 = 152.
const char* const kFindEast = "LINESTRING(101 25,150 25)";

// One road to insert. Roads are grouped by name; the code serves to recognise in the output whose
// attributes a link took over.
struct FindLine {
    std::string wkt;
    int code;
    std::string name;
};

class PolygonLineFindTest : public PolygonSelectTest {
protected:
    // Returns null after a recorded failure when the layer can't be created. ASSERT_NE can't be
    // used here because it returns void from the enclosing function, hence EXPECT_NE with an
    // explicit return.
    DataStore* namedLayer(const std::string& name, const std::vector<FindLine>& lines)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
        DataStore* store = sqliteLayer(name.c_str(), schema.get(), "EPSG:3857", SpatialReferenceType_EPSG, false);
        EXPECT_NE(store, nullptr) << name;
        if (store == nullptr)
            return nullptr;
        for (const FindLine& line : lines) {
            // Built on the store's own schema; the local one is freed when this method returns.
            // Index 1 is CODE and index 2 is NAME.
            Feature feature(-1, "", store->GetFeatureSchema());
            feature.AddAttribute(1, Variant(line.code));
            feature.AddAttribute(2, Variant(line.name.c_str()));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(line.wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0) << line.wkt;
        }
        store->ResetReading();
        return store;
    }

    // The CODE and length of every written link, by ascending length.
    static std::vector<std::pair<int, double>> linksOf(DataStore* store)
    {
        // Reads from the start and rewinds again afterwards, so the caller's reading position
        // doesn't matter. A feature without a CODE counts as 0, which none of the expected links
        // uses.
        std::vector<std::pair<int, double>> links;
        store->ResetReading();
        while (Feature* feature = store->GetNextFeature()) {
            const AttributeMap& values = feature->Attributemap();
            links.emplace_back(values.find(1) ? values.at(1).toInt32() : 0, operatorLineLength(feature->GetGeometry()));
            // Each feature handed out by GetNextFeature() is released here, after its values have
            // been taken.
            Feature::DestroyFeature(feature);
        }
        store->ResetReading();
        // Compares lengths alone, so links of equal length come in no fixed order and a test must
        // not rely on their codes' order.
        std::sort(links.begin(), links.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        return links;
    }
};

TEST_F(PolygonLineFindTest, NamedLinesAreLinkedAlongTheOutlineTheyStopAt)
{
    // One run of process2(): the roads, the outlines, the two settings that vary and the links
    // expected in ascending length. The buffer width is 2 throughout, so ends 1 away are within
    // reach and the one 5 away isn't.
    struct Case {
        const char* name;
        std::vector<FindLine> lines;
        std::vector<std::string> areas;  // the target outlines
        // Upper limit for the length of a link: 1000 lets the 152 and 122 long ones through, 0
        // none.
        double lengthEpsilon;
        // Bit 0 admits roads whose name is empty or equals the void name; they then form a group
        // like any other name.
        unsigned char mode;
        std::vector<std::pair<int, double>> links;
    };
    // Pasted unescaped between quotes in an SQL filter, this name would end the literal early and
    // add a condition that holds for every row, so the road named B would be selected as well.
    const std::string quoted = "x' OR 'a'='a";
    const std::vector<Case> cases{
        {"both ends near the outline: one link with the first feature's attributes",
            {{kFindEast, 12, "A"}, {kFindWest, 11, "A"}}, {kFindArea}, 1000, 0, {{12, 152}}},
        // Two ring-closing links of 122 each: one stays.
        {"a ring closed by links loses its longest link",
            {{"LINESTRING(-1 10,-1 40)", 11, "A"}, {"LINESTRING(101 10,101 40)", 12, "A"}}, {kFindArea}, 1000, 0,
            {{11, 122}}},
        {"an end farther than the width takes no part", {{"LINESTRING(-50 25,-5 25)", 11, "A"}, {kFindEast, 12, "A"}},
            {kFindArea}, 1000, 0, {}},
        {"an end nearest another outline takes no part",
            {{kFindWest, 11, "A"}, {"LINESTRING(301 25,350 25)", 12, "A"}}, {kFindArea, boxWkt(200, 0, 300, 50)},
            1000, 0, {}},
        {"one dangling end near the outline gives no link", {{kFindWest, 11, "A"}}, {kFindArea}, 1000, 0, {}},
        {"length epsilon 0 keeps no link", {{kFindWest, 11, "A"}, {kFindEast, 12, "A"}}, {kFindArea}, 0, 0, {}},
        {"unnamed features take no part without bit 0", {{kFindWest, 11, ""}, {kFindEast, 12, ""}}, {kFindArea},
            1000, 0, {}},
        {"unnamed features form a group with bit 0", {{kFindWest, 11, ""}, {kFindEast, 12, ""}}, {kFindArea}, 1000,
            1, {{11, 152}}},
        {"void-named features form a group with bit 0", {{kFindWest, 11, "none"}, {kFindEast, 12, "none"}},
            {kFindArea}, 1000, 1, {{11, 152}}},
        // A third road stops at the south side: its name is its own.
        {"a name holding quotes selects exactly its features",
            {{kFindWest, 11, quoted}, {kFindEast, 12, quoted}, {"LINESTRING(50 -1,50 -30)", 13, "B"}}, {kFindArea},
            1000, 0, {{11, 152}}},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture, so the number keeps their layer names apart.
        const std::string suffix = std::to_string(run++);
        std::vector<TopoOpsFeature> outlines;
        for (const std::string& text : c.areas)
            outlines.push_back({text, 1});
        DataStore* areas = referencedLayer(("areas" + suffix).c_str(), Geometries::GeometryType_Polygon, outlines);
        DataStore* roads = namedLayer("roads" + suffix, c.lines);
        DataStore* output = emptyLayer(("output" + suffix).c_str(), Geometries::GeometryType_LineString);
        PolygonLineFind find;
        find.addSrsDataStores(roads);
        find.addTarDataStores(areas);
        find.setDstDataStores(output);
        find.setNameField("NAME");
        // Set for every case, although just one has roads with this name; there it makes "none"
        // count as no name.
        find.setVoidNameContent("none");
        find.setBufferWidth(2);
        find.setLengthEpsilon(c.lengthEpsilon);
        find.setProcessMode(c.mode);
        const bool ran = find.process2();
        // No name group at all answers false; a group without links true.
        if (!c.links.empty()) {
            EXPECT_TRUE(ran) << StoreCore::LastError::text();
        }
        const std::vector<std::pair<int, double>> links = linksOf(output);
        // Has to stop the test on a mismatch, because the loop below indexes the expected links by
        // the number found.
        ASSERT_EQ(links.size(), c.links.size());
        for (std::size_t i = 0; i < links.size(); ++i) {
            EXPECT_EQ(links[i].first, c.links[i].first) << i;
            EXPECT_NEAR(links[i].second, c.links[i].second, 1e-6) << i;
        }
    }
}

TEST_F(PolygonLineFindTest, OneNameInAUtf8AndAGbkLayerFormsOneGroup)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    const std::string utf8Name = "\xE5\xA4\xA7\xE8\xA1\x97"; // "da jie", a street
    char* gbk = IO::StringConvert::convertUTF8_To_Ascii(utf8Name.c_str());
    ASSERT_NE(gbk, nullptr);
    // Copied before the converter's buffer is given back through freeString().
    const std::string gbkName = gbk;
    IO::StringConvert::freeString(gbk);
    // If the conversion left the bytes as they were, both layers would hold the same text and a
    // single group would prove nothing about encodings.
    ASSERT_NE(gbkName, utf8Name);

    std::unique_ptr<FeatureSchema> schema(codeNameSchema(Geometries::GeometryType_LineString));
    const std::string path = m_folder + "/east.shp";
    DataStore* created = OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, path.c_str(), "east", schema.get(), "", SpatialReferenceType_Uknown, true, false);
    ASSERT_NE(created, nullptr);
    {
        // The inner block ends this feature before the store whose schema it was built on is
        // released.
        Feature feature(-1, "", created->GetFeatureSchema());
        feature.AddAttribute(1, Variant(12));
        feature.AddAttribute(2, Variant(gbkName.c_str()));
        feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(kFindEast), true);
        ASSERT_GE(created->InsertFeature(&feature), 0);
    }
    // The shapefile has to be closed before its code page file is written and the layer is opened
    // again, since the encoding is taken up on opening.
    ASSERT_TRUE(OverlayOps::DataStoreImport::releaseDataStoreAndConnection(created, true));
    // The texts were written as given: the layer's code page is GBK.
    std::ofstream(m_folder + "/east.cpg", std::ios::trunc) << "CP936";
    DataStore* east = OverlayOps::DataStoreImport::importDataStore(path.c_str(), nullptr, DatastoreType_SHP,
        Encoding_ASCII, false);
    ASSERT_NE(east, nullptr);
    m_stores.push_back(east);
    // Together with the UTF-8 check on the west layer this makes sure that the two names differ
    // byte for byte, so they meet in one group only if they are compared in a common encoding.
    ASSERT_NE(east->GetFeatureSchema()->GetStringEncoding(), Encoding_UTF8);

    DataStore* areas = referencedLayer("areas", Geometries::GeometryType_Polygon, {{kFindArea, 1}});
    DataStore* west = namedLayer("west", {{kFindWest, 11, utf8Name}});
    ASSERT_EQ(west->GetFeatureSchema()->GetStringEncoding(), Encoding_UTF8);
    DataStore* output = emptyLayer("output", Geometries::GeometryType_LineString);
    PolygonLineFind find;
    // West is added first, which is why the link is expected to carry 11.
    find.addSrsDataStores(west);
    find.addSrsDataStores(east);
    find.addTarDataStores(areas);
    find.setDstDataStores(output);
    find.setNameField("NAME");
    find.setBufferWidth(2);
    find.setLengthEpsilon(1000);
    ASSERT_TRUE(find.process2()) << StoreCore::LastError::text();
    const std::vector<std::pair<int, double>> links = linksOf(output);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].first, 11);
    EXPECT_NEAR(links[0].second, 152, 1e-6);
}

TEST_F(PolygonLineFindTest, TopologyModeJoinsOutlineChainsToTheRoadsTheyBridge)
{
    // Two roads meeting the outline of a 100 x 50 area at (0, 25) and
    // (100, 25): its two halves, 150 each, bridge them.
    struct Case {
        const char* name;
        // Here 0 stands for no limit, unlike in process2(), where 0 lets no link through. With
        // 100, the halves of 25 + 100 + 25 = 150 are too long.
        double lengthEpsilon;
        // The roads alone make 50 + 50 = 100; with both halves it is 100 + 2 x 150 = 400.
        double length;  // of everything written
    };
    const std::vector<Case> cases{
        {"without a length limit both halves join the roads", 0, 400},
        {"a limit below their length keeps the roads as they are", 100, 100},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(run++);
        DataStore* areas = referencedLayer(("areas" + suffix).c_str(), Geometries::GeometryType_Polygon, {{kFindArea, 1}});
        DataStore* roads = referencedLayer(("roads" + suffix).c_str(), Geometries::GeometryType_LineString,
            {{"LINESTRING(-50 25,0 25)", 11}, {"LINESTRING(100 25,150 25)", 12}});
        DataStore* output = emptyLayer(("output" + suffix).c_str(), Geometries::GeometryType_LineString);
        PolygonLineFind find;
        // No buffer width is set, as the road ends lie exactly on the outline.
        find.addSrsDataStores(roads);
        find.addTarDataStores(areas);
        find.setDstDataStores(output);
        find.setLengthEpsilon(c.lengthEpsilon);
        find.buildTopology();
        ASSERT_TRUE(find.process()) << StoreCore::LastError::text();
        ASSERT_TRUE(find.exportResultDataStore()) << StoreCore::LastError::text();
        // The total is compared rather than single lines, so the test doesn't depend on which road
        // a half is joined to.
        double total = 0.0;
        for (const auto& link : linksOf(output)) {
            // The area has CODE 1, so a line written with the outline's attributes instead of a
            // road's would fail here.
            EXPECT_TRUE(link.first == 11 || link.first == 12) << link.first;
            total += link.second;
        }
        EXPECT_NEAR(total, c.length, 1e-6);
    }
}

TEST_F(PolygonLineFindTest, MissingNameFieldOrDestinationIsRefused)
{
    DataStore* areas = referencedLayer("areas", Geometries::GeometryType_Polygon, {{kFindArea, 1}});
    DataStore* roads = namedLayer("roads", {{kFindWest, 11, "A"}, {kFindEast, 12, "A"}});
    DataStore* output = emptyLayer("output", Geometries::GeometryType_LineString);
    // Layers and limits are those that give a 152 long link in the first test, which leaves the
    // absent destination as the reason for the refusal.
    PolygonLineFind noDestination;
    noDestination.addSrsDataStores(roads);
    noDestination.addTarDataStores(areas);
    noDestination.setNameField("NAME");
    noDestination.setBufferWidth(2);
    noDestination.setLengthEpsilon(1000);
    EXPECT_FALSE(noDestination.process2());

    // Starts from the first finder, then gets a destination and loses its name field, so that this
    // time the null field is what is missing.
    PolygonLineFind noField(noDestination);
    noField.setDstDataStores(output);
    noField.setNameField(nullptr);
    EXPECT_FALSE(noField.process2());
    // A refused run must not have written anything before it gave up.
    EXPECT_EQ(featureCountOf(output), 0u);
}

} // namespace
} // namespace PolygonSelectTests
