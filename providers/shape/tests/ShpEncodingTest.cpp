// Code pages of attribute texts: GBK layers, UTF-8 layers, and layers whose
// ".cpg" names another code page.

#include "ShapeTestSupport.h"

#include "ShapeTextCodec.h"

#include <IO/StringConvert.h>
#include <StoreCore/LastError.h>

namespace ShapeStoreTests {
namespace {

// Text goes in through features or conditions in one encoding and is compared byte for byte with
// what the layer stores or hands back. The two encodings involved are the feature schema's and the
// layer's: insertion converts from the first to the second, while reading and querying use the
// encoding of the store's own schema. Where the stored bytes matter, a test closes its connections
// and reads the table with shapelib, so that no provider conversion hides an error. The tests on
// this fixture need GBK as the data code page; the test of code page names uses no fixture and
// runs with any.
class ShpEncodingTest : public ShapeTest {
protected:
    void SetUp() override
    {
        ShapeTest::SetUp();
        // Layers made with Encoding_ASCII take the data code page, and the expected bytes below
        // are GBK, so under another code page they would not match. A skip in SetUp keeps the test
        // body from running.
        if (!ShapeTextCodec::isDataCodePage("CP936"))
            GTEST_SKIP() << "the data code page (VEL_CODEPAGE) is not GBK";
    }

    // Record and column count from 0 here, while the attribute map counts the same columns from 1.
    // The text is copied before DBFClose because shapelib returns a pointer into a buffer that
    // belongs to the handle.
    static std::string rawText(const std::string& dbfPath, int record, int column)
    {
        DBFHandle dbf = DBFOpen(dbfPath.c_str(), "rb");
        const std::string text = DBFReadStringAttribute(dbf, record, column);
        DBFClose(dbf);
        return text;
    }
};

// 北京市 and 河流 in UTF-8 and in GBK.
const char* const BEIJING_UTF8 = "\xe5\x8c\x97\xe4\xba\xac\xe5\xb8\x82";
const char* const BEIJING_GBK = "\xb1\xb1\xbe\xa9\xca\xd0";
const char* const RIVER_UTF8 = "\xe6\xb2\xb3\xe6\xb5\x81";
const char* const RIVER_GBK = "\xba\xd3\xc1\xf7";

TEST_F(ShpEncodingTest, Utf8FeaturesAreWrittenToAGbkLayerAsGbk)
{
    SchemaPtr layerSchema =
        makeSchema(GeometryType_Point, {Field("NAME", "", DataType_String, 20), Field("KIND", "", DataType_WString, 20)},
                   Encoding_ASCII);
    const std::string shpPath = path("gbk.shp");
    ASSERT_TRUE(ShpDataStore::CreateLayer(shpPath.c_str(), layerSchema.get(), "", SpatialReferenceType_Wkt));
    EXPECT_EQ(readFile(path("gbk.cpg")), "CP936");

    ShpDataStore* store = open(shpPath, true, Encoding_UTF8);
    ASSERT_NE(store, nullptr);
    // The ".cpg" decides over the connection's setting.
    EXPECT_EQ(store->GetFeatureSchema()->GetStringEncoding(), Encoding_ASCII);
    // Same fields as the layer, but the schema declares its texts as UTF-8. This is what tells the
    // insertion to convert.
    SchemaPtr utf8 = makeSchema(GeometryType_Point,
                                {Field("NAME", "", DataType_String, 20), Field("KIND", "", DataType_WString, 20)},
                                Encoding_UTF8);
    FeaturePtr feature(Feature::CreateFeature());
    feature->SetFeatureSchema(utf8.get());
    feature->AddAttribute(1, Variant(BEIJING_UTF8));
    feature->AddAttribute(2, Variant(L"\u6cb3\u6d41"));
    feature->SetGeometry(GeometryFactory::createPoint(116.4, 39.9), true);
    // The result is the new record's id, counted from 0; a refused feature gives -1, as further
    // down.
    ASSERT_EQ(store->InsertFeature(feature.get()), 0);
    store->ResetReading();

    FeaturePtr back(store->GetFeature(0));
    EXPECT_STREQ(back->Attributemap().at(1).toString(), BEIJING_GBK);
    EXPECT_STREQ(back->Attributemap().at(2).toString(), RIVER_GBK);
    // rawText opens the table with a handle of its own, so the provider must have written
    // everything out and let go of it first.
    closeAll();
    EXPECT_EQ(rawText(path("gbk.dbf"), 0, 0), BEIJING_GBK);

    // A text GBK cannot hold is refused whole instead of being written
    // garbled or empty.
    ShpDataStore* again = open(shpPath, true);
    ASSERT_NE(again, nullptr);
    FeaturePtr danish(Feature::CreateFeature());
    danish->SetFeatureSchema(utf8.get());
    // "Ærø" in UTF-8: GBK has neither Æ nor ø. KIND is left unset, so NAME alone causes the
    // refusal.
    danish->AddAttribute(1, Variant("\xc3\x86r\xc3\xb8"));
    danish->SetGeometry(GeometryFactory::createPoint(10, 55), true);
    EXPECT_EQ(again->InsertFeature(danish.get()), -1);
    EXPECT_EQ(again->GetFeatureCount(true), 1);
    // The shape file is counted too: a shape written before its text was refused would leave .shp
    // and .dbf with different numbers of records.
    EXPECT_EQ(static_cast<SHPHandle>(m_connections.back()->GetSHPInfo())->nRecords, 1);
}

TEST_F(ShpEncodingTest, ConditionsOfAGbkLayerAreInGbkAndShownInUtf8)
{
    SchemaPtr layerSchema = makeSchema(GeometryType_Point, {Field("NAME", "", DataType_String, 20)}, Encoding_ASCII);
    const std::string shpPath = path("gbk.shp");
    ASSERT_TRUE(ShpDataStore::CreateLayer(shpPath.c_str(), layerSchema.get(), "", SpatialReferenceType_Wkt));
    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    // Insertion order fixes the ids the query is checked against: 北京市 becomes 0 and 河流 becomes 1.
    for (const char* name : {BEIJING_GBK, RIVER_GBK}) {
        FeaturePtr feature(Feature::CreateFeature());
        feature->SetFeatureSchema(store->GetFeatureSchema());
        feature->AddAttribute(1, Variant(name));
        feature->SetGeometry(GeometryFactory::createPoint(1, 1), true);
        ASSERT_GE(store->InsertFeature(feature.get()), 0);
    }
    store->ResetReading();
    // Clears the last error first, so that a message read afterwards belongs to this condition and
    // not to an earlier call.
    const auto found = [&](const std::string& condition) {
        LastError::clear();
        const StoreCoreVectorT<int> ids = store->CriteriaQuery(condition.c_str(), nullptr, SpatialOperations_Intersects);
        return std::vector<int>(ids.begin(), ids.end());
    };
    EXPECT_EQ(found(std::string("NAME = '") + RIVER_GBK + "'"), (std::vector<int>{1}));
    // A refused condition is named in the message as the user wrote it.
    EXPECT_TRUE(found(std::string("NAME = '") + RIVER_GBK + "' AND ").empty());
    const std::string reason = LastError::text();
    // The condition went in as GBK but is quoted in UTF-8, with its trailing blank kept inside the
    // quotes.
    EXPECT_NE(reason.find(std::string("\"NAME = '") + RIVER_UTF8 + "' AND \""), std::string::npos) << reason;
}

TEST_F(ShpEncodingTest, GbkFeaturesAreWrittenToAUtf8LayerAsUtf8)
{
    SchemaPtr layerSchema = makeSchema(GeometryType_Point, {Field("NAME", "", DataType_String, 30)}, Encoding_UTF8);
    const std::string shpPath = path("utf8.shp");
    ASSERT_TRUE(ShpDataStore::CreateLayer(shpPath.c_str(), layerSchema.get(), "", SpatialReferenceType_Wkt));
    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetFeatureSchema()->GetStringEncoding(), Encoding_UTF8);
    SchemaPtr gbk = makeSchema(GeometryType_Point, {Field("NAME", "", DataType_String, 30)}, Encoding_ASCII);
    FeaturePtr feature(Feature::CreateFeature());
    feature->SetFeatureSchema(gbk.get());
    feature->AddAttribute(1, Variant(RIVER_GBK));
    // No geometry was set: the record is accepted with its attributes alone.
    ASSERT_EQ(store->InsertFeature(feature.get()), 0);
    EXPECT_STREQ(FeaturePtr(store->GetFeature(0))->Attributemap().at(1).toString(), RIVER_UTF8);
}

TEST_F(ShpEncodingTest, OtherCodePagesAreReadAndWrittenThroughUtf8)
{
    // "Žluťoučký kůň" in Windows-1250, as a Czech layer stores it.
    const std::string cp1250 = "\x8elu\x9dou\xe8k\xfd k\xf9\xf2";
    const std::string utf8 = "\xc5\xbdlu\xc5\xa5ou\xc4\x8dk\xc3\xbd k\xc5\xaf\xc5\x88";
    const std::string shpPath = path("czech.shp");
    // The layer is made with shapelib directly, so the table holds exactly these Windows-1250
    // bytes and no provider conversion has touched them.
    SHPHandle shp = SHPCreate(shpPath.c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(path("czech.dbf").c_str());
    DBFAddField(dbf, "NAZEV", FTString, 30, 0);
    writeRecord(shp, SHPT_POINT, {{{0, 0}}});
    DBFWriteStringAttribute(dbf, 0, 0, cp1250.c_str());
    DBFClose(dbf);
    SHPClose(shp);
    writeFile(path("czech.cpg"), "1250\r\n");

    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    // A code page that is neither UTF-8 nor the data code page is not shown to callers: they see a
    // UTF-8 layer, and the condition below is written in UTF-8 too.
    EXPECT_EQ(store->GetFeatureSchema()->GetStringEncoding(), Encoding_UTF8);
    FeaturePtr feature(store->GetFeature(0));
    EXPECT_EQ(std::string(feature->Attributemap().at(1).toString()), utf8);
    EXPECT_EQ(store->CriteriaQuery(("NAZEV = '" + utf8 + "'").c_str(), nullptr, SpatialOperations_Intersects).size(),
              1u);
    // The feature still carries the id it was read with, 0. With -1 it goes in as a new record, 1,
    // and its text makes the way back from UTF-8 to Windows-1250.
    feature->SetFID(-1);
    ASSERT_EQ(store->InsertFeature(feature.get()), 1);
    closeAll();
    EXPECT_EQ(rawText(path("czech.dbf"), 1, 0), cp1250);
}

// Surrounding blanks, line ends and letter case do not count, and different spellings of one code
// page give one name: "936" and "GBK" both become "CP936". Unknown and empty names give an empty
// string, not a default.
TEST(ShapeTextCodecNames, CodePageFileNamesAreUnderstood)
{
    EXPECT_EQ(ShapeTextCodec::canonicalName("UTF-8"), "UTF-8");
    EXPECT_EQ(ShapeTextCodec::canonicalName(" utf8\n"), "UTF-8");
    EXPECT_EQ(ShapeTextCodec::canonicalName("936"), "CP936");
    EXPECT_EQ(ShapeTextCodec::canonicalName("GBK"), "CP936");
    EXPECT_EQ(ShapeTextCodec::canonicalName("88591"), "ISO-8859-1");
    EXPECT_EQ(ShapeTextCodec::canonicalName("8859-2"), "ISO-8859-2");
    EXPECT_EQ(ShapeTextCodec::canonicalName("1252"), "CP1252");
    EXPECT_EQ(ShapeTextCodec::canonicalName("no such code page"), "");
    EXPECT_EQ(ShapeTextCodec::canonicalName(""), "");
}

}  // namespace
}  // namespace ShapeStoreTests
