// Building patterns over stores: members written into the first output
// only, with their class and a number per class, numbers running on across
// districts, the last pass taking only the buildings no district held, an
// existing class field keeping its type and multi-part buildings written
// per joining part.

#include "../RefineOpsTestSupport.h"

#include <RefineOps/Building/DataBuildingPatternRecognize.h>

#include <StoreCore/LastError.h>

#include <memory>

namespace {

using namespace RefineOpsTestSupport;
using Vel::RefineOps::DataBuildingPatternRecognize;

// Releases through the class's own destroy(), the counterpart of the create() used in recognizer()
// and in the refusal test.
struct PatternOpDeleter {
    void operator()(DataBuildingPatternRecognize* op) const { DataBuildingPatternRecognize::destroy(op); }
};
using PatternOpPtr = std::unique_ptr<DataBuildingPatternRecognize, PatternOpDeleter>;

// Gives the WKT of an axis-parallel rectangle. The ring runs counterclockwise from (x0, y0) and
// repeats that corner at the end, as a WKT polygon must be closed. Expects x0 < x1 and y0 < y1 for
// that direction to hold.
std::string patternBox(double x0, double y0, double x1, double y1)
{
    const std::string a = std::to_string(x0), b = std::to_string(y0), c = std::to_string(x1), d = std::to_string(y1);
    return "POLYGON ((" + a + " " + b + ", " + c + " " + b + ", " + c + " " + d + ", " + a + " " + d + ", " + a + " "
           + b + "))";
}

// A row of three boxes 10 x 6 with gaps of 4, starting at (x, y); named
// prefix0.. prefix2.
std::vector<RefineOpsFolderTest::TextRow> patternRow(const std::string& prefix, double x, double y)
{
    std::vector<RefineOpsFolderTest::TextRow> rows;
    // The step of 14 is the width 10 plus the gap 4: from x = 0 the boxes cover 0 to 10, 14 to 24
    // and 28 to 38.
    for (int i = 0; i < 3; ++i)
        rows.push_back({patternBox(x + 14 * i, y, x + 14 * i + 10, y + 6), {prefix + std::to_string(i)}});
    return rows;
}

// A 2 x 2 block of boxes 10 x 10 with gaps of 4 at (x, y).
std::vector<RefineOpsFolderTest::TextRow> patternBlock(const std::string& prefix, double x, double y)
{
    std::vector<RefineOpsFolderTest::TextRow> rows;
    for (int i = 0; i < 4; ++i) {
        // The remainder picks the column and the integer division the row: i = 1 lies to the right
        // of the first box, i = 2 above it and i = 3 diagonally across, at (x + 14, y + 14).
        const double x0 = x + 14 * (i % 2), y0 = y + 14 * (i / 2);
        rows.push_back({patternBox(x0, y0, x0 + 10, y0 + 10), {prefix + std::to_string(i)}});
    }
    return rows;
}

class DataBuildingPatternRecognizeTest : public RefineOpsFolderTest {
public:
    DataBuildingPatternRecognizeTest() : RefineOpsFolderTest("refineops-bpattern") {}

    // Joins the groups into one layer in the order given. ID is its only field, so the classes and
    // numbers the tests read later come from the operation.
    DataStore* buildings(const std::vector<std::vector<TextRow>>& parts)
    {
        std::vector<TextRow> rows;
        for (const auto& part : parts)
            rows.insert(rows.end(), part.begin(), part.end());
        return textLayer("houses", Geometries::GeometryType_Polygon, {"ID"}, rows);
    }

    // Sets up the thresholds shared by the tests. The gaps of 4 inside a group lie well under the
    // distances of 20, while the rows placed 100 apart leave 94 between them. A test that needs
    // other fields or more layers changes the returned object before process().
    PatternOpPtr recognizer(DataStore* source, DataStore* out)
    {
        PatternOpPtr op(DataBuildingPatternRecognize::create());
        op->addSourceLayer(source);
        op->addOutputLayer(out);
        op->setAreaRatio(0.3);
        op->setFacingRatio(0.3);
        op->setVisualDistance(20);
        op->setMaxBufferWidth(20);
        // Orientation limits are in radians, here 15 degrees each.
        op->setLOrientDiff(15 * 3.14159265358979323846 / 180);
        op->setGOrientDiff(15 * 3.14159265358979323846 / 180);
        op->setClassifyField("CLS");
        op->setIdentifyField("NUM");
        return op;
    }
};

TEST_F(DataBuildingPatternRecognizeTest, MembersGoToTheFirstOutputNumberedPerClass)
{
    // The groups are kept far apart so that they cannot merge: row r ends at x = 38 and the block
    // starts at 200, and row s lies 94 above row r.
    DataStore* source = buildings({patternRow("r", 0, 0), patternBlock("g", 200, 0), patternRow("s", 0, 100)});
    ASSERT_NE(source, nullptr);
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    DataStore* second = emptyLike(source, m_data + "/second.shp");
    ASSERT_TRUE(out && second);
    PatternOpPtr op = recognizer(source, out);
    // Added after the output set in recognizer(), so it is the second one and has to stay empty.
    op->addOutputLayer(second);
    ASSERT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
    const std::multiset<std::string> written = featureKeysOf(op->getDstDataStores()[0], {"ID", "CLS", "NUM"});
    // The two rows are numbered 0 and 1 (in the order the groups come),
    // the block 0 among the grids.
    std::multiset<std::string> rows, grids;
    // The text "|2|" can only match the class: the ids carry a letter, as in "|r2|1|0", and the
    // number comes last with no separator behind it.
    for (const std::string& key : written)
        (key.find("|2|") != std::string::npos ? grids : rows).insert(key);
    // The block has number 0 although rows are numbered too, which shows that each class counts
    // from 0 by itself.
    EXPECT_EQ(grids, (std::multiset<std::string>{"|g0|2|0", "|g1|2|0", "|g2|2|0", "|g3|2|0"}));
    ASSERT_EQ(rows.size(), 6u);
    std::set<std::string> rowNumbers;
    for (const std::string& key : rows) {
        // The fixed positions rely on ids of two characters. In "|r0|1|0" the three characters
        // from 3 are "|1|", the one at 1 is the row letter and the text from 6 is the number,
        // giving "r0".
        EXPECT_EQ(key.substr(3, 3), "|1|") << key;
        rowNumbers.insert(key.substr(1, 1) + key.substr(6));
    }
    // The three members of a row fall together into one entry when they share a number. A row
    // split over two numbers would leave a third entry and match neither set.
    EXPECT_TRUE(rowNumbers == (std::set<std::string>{"r0", "s1"}) || rowNumbers == (std::set<std::string>{"r1", "s0"}));
    EXPECT_TRUE(featureKeysOf(second, {"ID"}).empty());
}

TEST_F(DataBuildingPatternRecognizeTest, DistrictsNumberOnAndTheLastPassTakesTheRest)
{
    DataStore* source = buildings({patternRow("a", 0, 0), patternRow("b", 0, 100), patternRow("c", 0, 300)});
    // District A spans y from -10 to 20 and holds row a, district B spans 90 to 120 and holds row
    // b. Row c at y = 300 lies in neither, so it can only come from the last pass.
    DataStore* districts = textLayer("districts", Geometries::GeometryType_Polygon, {"NAME"},
                                     {{patternBox(-10, -10, 60, 20), {"A"}}, {patternBox(-10, 90, 60, 120), {"B"}}});
    ASSERT_TRUE(source && districts);
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    ASSERT_NE(out, nullptr);
    PatternOpPtr op = recognizer(source, out);
    op->addDistrictLayer(districts);
    ASSERT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
    // One series of numbers runs through all passes: 0 in the first district, 1 in the second and
    // 2 for the rest. Unlike the test above, the order is fixed here.
    const std::multiset<std::string> expected = {"|a0|1|0", "|a1|1|0", "|a2|1|0", "|b0|1|1", "|b1|1|1",
                                                 "|b2|1|1", "|c0|1|2", "|c1|1|2", "|c2|1|2"};
    EXPECT_EQ(featureKeysOf(op->getDstDataStores()[0], {"ID", "CLS", "NUM"}), expected);
}

TEST_F(DataBuildingPatternRecognizeTest, ExistingClassFieldKeepsItsType)
{
    DataStore* source = buildings({patternRow("a", 0, 0)});
    ASSERT_NE(source, nullptr);
    // An output whose CODE field (Int32) takes the class.
    std::unique_ptr<FeatureSchema, void (*)(FeatureSchema*)> schema(codeSchema(Geometries::GeometryType_Polygon),
                                                                    FeatureSchema::DestroyFeatureSchema);
    DataStore* out = keep(OverlayOps::DataStoreSetup::createConnectionAndDataStore(
        DatastoreType_SHP, (m_data + "/coded.shp").c_str(), "coded", schema.get(), "", SpatialReferenceType_Uknown,
        true, false));
    ASSERT_NE(out, nullptr);
    // Recorded before the run, as the value the type of the written field is compared with
    // afterwards.
    const DataType before = out->GetFeatureSchema()->GetField(out->GetFeatureSchema()->GetFieldIndex("CODE"))->Datatype();
    PatternOpPtr op = recognizer(source, out);
    // Replaces the "CLS" set by recognizer(), so the class goes into a field that already exists.
    op->setClassifyField("CODE");
    op->setIdentifyField("");
    ASSERT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
    DataStore* written = op->getDstDataStores()[0];
    EXPECT_EQ(written->GetFeatureSchema()->GetField(written->GetFeatureSchema()->GetFieldIndex("CODE"))->Datatype(),
              before);
    const int code = written->GetFeatureSchema()->GetFieldIndex("CODE");
    std::vector<long long> classes;
    // Reading starts from the first feature, wherever the cursor was left.
    written->ResetReading();
    while (Feature* feature = written->GetNextFeature()) {
        // A feature without a value for the field adds nothing to the list, so the comparison with
        // three entries fails instead of at() being called on a missing key.
        if (feature->Attributemap().find(code))
            classes.push_back(before == DataType_Int64 ? feature->Attributemap().at(code).toInt64()
                                                       : feature->Attributemap().at(code).toInt32());
        // The features handed out by GetNextFeature() are released here, one per turn of the loop.
        Feature::DestroyFeature(feature);
    }
    written->ResetReading();
    EXPECT_EQ(classes, (std::vector<long long>{1, 1, 1}));
}

TEST_F(DataBuildingPatternRecognizeTest, MultiPartBuildingWrittenPerJoiningPart)
{
    // A row of four whose middle two are the parts of one building.
    std::vector<TextRow> rows = {{patternBox(0, 0, 10, 6), {"w"}},
                                 {"MULTIPOLYGON (((14 0, 24 0, 24 6, 14 6, 14 0)), ((28 0, 38 0, 38 6, 28 6, 28 0)))",
                                  {"m"}},
                                 {patternBox(42, 0, 52, 6), {"e"}}};
    // The layer is declared as multi-polygon because of the middle building; the two outer ones
    // are single polygons. With the parts at 14 to 24 and 28 to 38, all gaps in the row are 4.
    DataStore* source = textLayer("houses", Geometries::GeometryType_MultiPolygon, {"ID"}, rows);
    ASSERT_NE(source, nullptr);
    DataStore* out = emptyLike(source, m_data + "/out.shp");
    ASSERT_NE(out, nullptr);
    PatternOpPtr op = recognizer(source, out);
    ASSERT_TRUE(op->process()) << Vel::StoreCore::LastError::text();
    // The middle building is expected twice with the same class and number, once per part. A plain
    // set would hide the second copy, so the comparison needs a multiset.
    EXPECT_EQ(featureKeysOf(op->getDstDataStores()[0], {"ID", "CLS", "NUM"}),
              (std::multiset<std::string>{"|w|1|0", "|m|1|0", "|m|1|0", "|e|1|0"}));
}

TEST_F(DataBuildingPatternRecognizeTest, NoSourceOrOutputRefused)
{
    DataStore* source = buildings({patternRow("a", 0, 0)});
    ASSERT_NE(source, nullptr);
    // Built without recognizer(), which would add both a source and an output.
    PatternOpPtr noOutput(DataBuildingPatternRecognize::create());
    noOutput->addSourceLayer(source);
    EXPECT_FALSE(noOutput->process());
    PatternOpPtr noSource(DataBuildingPatternRecognize::create());
    // A real output is supplied, so the absent source is the only reason left for the refusal.
    noSource->addOutputLayer(emptyLike(source, m_data + "/out.shp"));
    EXPECT_FALSE(noSource->process());
}

} // namespace
