// Creating a layer: the table's columns, the ".prj" and ".cpg", values read
// back, and what happens to an older set at the same place.

#include "ShapeTestSupport.h"

#include <csignal>
#include <sys/resource.h>

namespace ShapeStoreTests {
namespace {

// New layers are created from a schema and then examined from two sides: with shapelib and plain
// file reads for what is on disk, and through a reopened store for what a user gets back. Tests
// that write call closeAll before they look at the files, so that the results come from disk and
// not from an open store. The later tests compare the folder's file names or contents before and
// after, to show which older files a creation replaces, leaves alone or, when it fails, keeps.
class ShpCreateLayerTest : public ShapeTest {
protected:
    // The order fixes the attribute numbers used with this schema: 0 is the record number, so NAME
    // is 1 and TITLE is 5. NAME has no width and TITLE one above the limit of a text column, to
    // show the default and the cut.
    static std::vector<Field> typedFields()
    {
        Field name("NAME", "", DataType_String);
        Field code("CODE", "", DataType_Int32);
        Field area("AREA", "", DataType_Double, 12, 3);
        Field day("DAY", "", DataType_DateTime);
        Field title("TITLE", "", DataType_String, 300);
        return {name, code, area, day, title};
    }

    // Sorted because a directory iterator gives no fixed order, and the lists are compared before
    // and after a call.
    std::vector<std::string> folderContents() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

const char* const SPATIAL_REF = "PROJCS[\"test\",GEOGCS[\"WGS 84\"]]";

TEST_F(ShpCreateLayerTest, FieldsBecomeColumnsOfTheirTypes)
{
    SchemaPtr schema = makeSchema(GeometryType_Polygon, typedFields());
    const std::string shpPath = path("created.shp");
    ASSERT_TRUE(ShpDataStore::CreateLayer(shpPath.c_str(), schema.get(), SPATIAL_REF, SpatialReferenceType_Wkt));

    DBFHandle dbf = DBFOpen(path("created.dbf").c_str(), "rb");
    ASSERT_NE(dbf, nullptr);
    struct Column {
        const char* name;
        char type;
        int width, decimals;
    };
    // A text field without a length gets 80 characters, and 300 is cut to 255, the most that the
    // one-byte width of a dBASE column can say. DAY becomes a date column of eight digits, which
    // has no room for a time.
    const Column expected[] = {
        {"NAME", 'C', 80, 0}, {"CODE", 'N', 10, 0}, {"AREA", 'N', 12, 3}, {"DAY", 'D', 8, 0}, {"TITLE", 'C', 255, 0}};
    ASSERT_EQ(DBFGetFieldCount(dbf), 5);
    for (int i = 0; i < 5; ++i) {
        char name[32];
        int width = 0;
        int decimals = 0;
        DBFGetFieldInfo(dbf, i, name, &width, &decimals);
        EXPECT_STREQ(name, expected[i].name);
        EXPECT_EQ(DBFGetNativeFieldType(dbf, i), expected[i].type) << expected[i].name;
        EXPECT_EQ(width, expected[i].width) << expected[i].name;
        EXPECT_EQ(decimals, expected[i].decimals) << expected[i].name;
    }
    EXPECT_EQ(DBFGetRecordCount(dbf), 0);
    DBFClose(dbf);
    SHPHandle shp = SHPOpen(shpPath.c_str(), "rb");
    ASSERT_NE(shp, nullptr);
    EXPECT_EQ(shp->nShapeType, SHPT_POLYGON);
    SHPClose(shp);
    EXPECT_EQ(readFile(path("created.prj")), SPATIAL_REF);
    EXPECT_EQ(readFile(path("created.cpg")), "UTF-8");

    // Values and geometries read back equal.
    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    EXPECT_STREQ(store->GetSpatialRef(), SPATIAL_REF);
    EXPECT_EQ(store->GetFeatureSchema()->GetStringEncoding(), Encoding_UTF8);
    FeaturePtr feature(Feature::CreateFeature());
    feature->SetFeatureSchema(schema.get());
    feature->AddAttribute(1, Variant("Vaduz"));
    feature->AddAttribute(2, Variant(-42));
    feature->AddAttribute(3, Variant(1234.567));
    feature->AddAttribute(4, Variant(DateTime(int16_t(2020), int8_t(5), int8_t(1))));
    // Longer than its column: 255 of the 300 characters are kept.
    feature->AddAttribute(5, Variant(std::string(300, 'x').c_str()));
    feature->SetGeometry(makePolygon({square(0, 0, 10, true), square(2, 2, 3)}), true);
    ASSERT_EQ(store->InsertFeature(feature.get()), 0);
    closeAll();

    ShpDataStore* reopened = open(shpPath);
    ASSERT_NE(reopened, nullptr);
    FeaturePtr back(reopened->GetFeature(0));
    ASSERT_TRUE(back);
    const AttributeMap& values = back->Attributemap();
    EXPECT_STREQ(values.at(1).toString(), "Vaduz");
    // CODE was created ten digits wide, a width that reads back as a 64-bit integer; the value
    // counts here, not which integer type carries it.
    EXPECT_EQ(values.at(2).type() == DataType_Int64 ? values.at(2).toInt64() : values.at(2).toInt32(), -42);
    EXPECT_DOUBLE_EQ(values.at(3).toDouble(), 1234.567);
    const DateTime day = values.at(4).toDateTime();
    EXPECT_EQ(day.year, 2020);
    EXPECT_EQ(day.month, 5);
    EXPECT_EQ(day.day, 1);
    EXPECT_EQ(std::string(values.at(5).toString()), std::string(255, 'x'));
    ASSERT_EQ(back->GetGeometry()->getGeometryType(), GeometryType_Polygon);
    const Polygon& polygon = static_cast<const Polygon&>(*back->GetGeometry());
    EXPECT_EQ(vertices(*polygon.getExteriorRing()), square(0, 0, 10, true));
    ASSERT_EQ(polygon.getInteriorRingsCount(), 1u);
    EXPECT_EQ(vertices(*polygon.getInteriorRing(0)), square(2, 2, 3));
}

// A real column added with a width but no decimals (as operators add their
// measure and angle fields) keeps fractions beside ten characters for the
// whole part; one with decimals keeps its own.
TEST_F(ShpCreateLayerTest, AddedRealColumnsWithoutDecimalsKeepFractions)
{
    SchemaPtr schema = makeSchema(GeometryType_Point, {Field("ID", "", DataType_Int32)});
    ASSERT_TRUE(ShpDataStore::CreateLayer(path("angles.shp").c_str(), schema.get(), "", SpatialReferenceType_Wkt));
    ShpDataStore* store = open(path("angles.shp"), true);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->AddField(Field("ANGLE", "", DataType_Double, 64, 0)));
    ASSERT_TRUE(store->AddField(Field("AREA", "", DataType_Double, 0, 0)));
    ASSERT_TRUE(store->AddField(Field("VALUE", "", DataType_Double, 16, 0)));
    ASSERT_TRUE(store->AddField(Field("NARROW", "", DataType_Double, 10, 0)));
    ASSERT_TRUE(store->AddField(Field("W", "", DataType_Double, 10, 3)));
    closeAll();

    DBFHandle dbf = DBFOpen(path("angles.dbf").c_str(), "rb");
    ASSERT_NE(dbf, nullptr);
    // The width is capped at 24, and what is left after ten characters for the whole part and one
    // for the point goes to decimals: 64 becomes 24 with 24 - 11 = 13, and 16 leaves 5. Ten
    // characters leave nothing, so NARROW keeps 0. A width of 0 takes the fixed default of 24 with
    // 15.
    const struct {
        const char* name;
        int width;
        int decimals;
    } expected[] = {{"ANGLE", 24, 13}, {"AREA", 24, 15}, {"VALUE", 16, 5}, {"NARROW", 10, 0}, {"W", 10, 3}};
    for (const auto& column : expected) {
        SCOPED_TRACE(column.name);
        const int index = DBFGetFieldIndex(dbf, column.name);
        ASSERT_GE(index, 0);
        int width = 0;
        int decimals = 0;
        // NARROW has no decimals, but shapelib reports a number column as an integer only below
        // ten characters, so all five are doubles.
        EXPECT_EQ(DBFGetFieldInfo(dbf, index, nullptr, &width, &decimals), FTDouble);
        EXPECT_EQ(width, column.width);
        EXPECT_EQ(decimals, column.decimals);
    }
    DBFClose(dbf);
}

// Integers in number columns wider than 31 characters (made by other
// software) keep their digits; they were once written as blanks.
TEST_F(ShpCreateLayerTest, WideNumberColumnsKeepTheirIntegers)
{
    const std::string shpPath = path("wide.shp");
    SHPHandle shp = SHPCreate(shpPath.c_str(), SHPT_POLYGON);
    ASSERT_NE(shp, nullptr);
    SHPClose(shp);
    DBFHandle created = DBFCreate(path("wide.dbf").c_str());
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(DBFAddField(created, "WIDE", FTInteger, 40, 0), 0);
    DBFClose(created);

    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    FeaturePtr feature(Feature::CreateFeature());
    feature->SetFeatureSchema(store->GetFeatureSchema());
    // Below the 32-bit minimum of -2147483648, so a step through a 32-bit integer would change the
    // digits.
    feature->AddAttribute(1, Variant(int64_t(-5000000000)));
    feature->SetGeometry(makePolygon({square(0, 0, 10, true)}), true);
    ASSERT_EQ(store->InsertFeature(feature.get()), 0);
    closeAll();

    DBFHandle dbf = DBFOpen(path("wide.dbf").c_str(), "rb");
    ASSERT_NE(dbf, nullptr);
    // Read as text to see the digits stored in the file, not a number made from them.
    EXPECT_EQ(std::string(DBFReadStringAttribute(dbf, 0, 0)), "-5000000000");
    DBFClose(dbf);
}

TEST_F(ShpCreateLayerTest, UnsupportedGeometryTypesCreateNothing)
{
    for (GeometryType type : {GeometryType_Unknow, GeometryType_LinearRing, GeometryType_GeometryCollection,
                              GeometryType_PolygonZ}) {
        SchemaPtr schema = makeSchema(type, typedFields());
        EXPECT_FALSE(ShpDataStore::CreateLayer(path("none.shp").c_str(), schema.get(), "", SpatialReferenceType_Wkt));
    }
    EXPECT_FALSE(ShpDataStore::CreateLayer("", makeSchema(GeometryType_Point, {}).get(), "", SpatialReferenceType_Wkt));
    EXPECT_FALSE(ShpDataStore::CreateLayer(path("none.shp").c_str(), nullptr, "", SpatialReferenceType_Wkt));
    // A refusal comes with no trace: not even an empty table or .shp may stay behind.
    EXPECT_TRUE(folderContents().empty());
}

TEST_F(ShpCreateLayerTest, ANewSetReplacesTheOldOneAndItsStaleSidecars)
{
    SchemaPtr schema = makeSchema(GeometryType_Point, {Field("ID", "", DataType_Int32)});
    const std::string shpPath = path("layer.shp");
    ASSERT_TRUE(ShpDataStore::CreateLayer(shpPath.c_str(), schema.get(), "old", SpatialReferenceType_Wkt));
    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < 3; ++i) {
        FeaturePtr feature(Feature::CreateFeature());
        feature->SetGeometry(GeometryFactory::createPoint(i, i), true);
        ASSERT_GE(store->InsertFeature(feature.get()), 0);
    }
    closeAll();
    // These indexes stand for the three old points. Left beside the new, empty layer, they could
    // send a search to records that no longer exist.
    for (const char* extension : {".sbn", ".sbx", ".qix", ".rsi"})
        writeFile(path(std::string("layer") + extension), "old index");
    writeFile(path("layer.cpg"), "1252");

    ASSERT_TRUE(ShpDataStore::CreateLayer(shpPath.c_str(), makeSchema(GeometryType_Point, {}, Encoding_ASCII).get(),
                                          "new", SpatialReferenceType_Wkt));
    for (const char* extension : {".sbn", ".sbx", ".qix", ".rsi"})
        EXPECT_FALSE(exists(path(std::string("layer") + extension))) << extension;
    EXPECT_EQ(readFile(path("layer.prj")), "new");
    // The old 1252 is overwritten too: Encoding_ASCII is stored as CP936, which the reopened layer
    // below turns back into Encoding_ASCII.
    EXPECT_EQ(readFile(path("layer.cpg")), "CP936");
    ShpDataStore* fresh = open(shpPath);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetFeatureCount(true), 0);
    EXPECT_EQ(fresh->GetFeatureSchema()->GetStringEncoding(), Encoding_ASCII);
}

// Only ".shp" is taken for an extension: a name with another dot is the
// whole name of its set, which neither replaces nor opens the set of the
// name before the dot.
TEST_F(ShpCreateLayerTest, ADottedNameIsTheWholeNameOfItsSet)
{
    // An ASSERT in here leaves only the lambda, not the test, so a failed insert shows up as a
    // failure while the test goes on. Closing at the end puts the records on disk for the
    // comparisons that follow.
    const auto insertPoints = [&](const std::string& at, int count) {
        ShpDataStore* store = open(at, true);
        ASSERT_NE(store, nullptr);
        for (int i = 0; i < count; ++i) {
            FeaturePtr feature(Feature::CreateFeature());
            feature->SetGeometry(GeometryFactory::createPoint(i, i), true);
            ASSERT_GE(store->InsertFeature(feature.get()), 0);
        }
        closeAll();
    };
    SchemaPtr schema = makeSchema(GeometryType_Point, {Field("ID", "", DataType_Int32)});
    ASSERT_TRUE(ShpDataStore::CreateLayer(path("roads.shp").c_str(), schema.get(), "old", SpatialReferenceType_Wkt));
    insertPoints(path("roads.shp"), 3);
    // Contents, not just names, are kept: creating, filling and widening the dotted sets must not
    // alter a byte of roads.
    std::vector<std::string> before;
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        before.push_back(readFile(path(std::string("roads") + extension)));

    // Cut at the last dot, the first name would become roads and the second roads_v1, so the first
    // would overwrite the set saved above and the second would leave a roads_v1.shp.
    for (const char* name : {"roads.2027", "roads_v1.2_final"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(ShpDataStore::CreateLayer(path(name).c_str(), schema.get(), "new", SpatialReferenceType_Wkt));
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            EXPECT_TRUE(exists(path(name + std::string(extension)))) << extension;
        insertPoints(path(name), 1);
        ShpDataStore* edited = open(path(name), true);
        ASSERT_NE(edited, nullptr);
        ASSERT_TRUE(edited->AddField(Field("NOTE", "", DataType_String, 10)));
        closeAll();
        // The set opens under the name given with or without its ".shp".
        for (const std::string& at : {path(name), path(name + std::string(".shp"))}) {
            ShpDataStore* store = open(at);
            ASSERT_NE(store, nullptr) << at;
            EXPECT_EQ(store->GetFeatureCount(true), 1) << at;
            EXPECT_STREQ(store->GetSpatialRef(), "new") << at;
            EXPECT_GE(store->GetFeatureSchema()->GetFieldIndex("NOTE"), 0) << at;
        }
        closeAll();
    }
    std::vector<std::string> after;
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        after.push_back(readFile(path(std::string("roads") + extension)));
    EXPECT_EQ(after, before);
    EXPECT_FALSE(exists(path("roads_v1.shp")));

    // A name without a dot, or ending in ".shp" in any letter case, still
    // names the set of roads.shp.
    for (const char* name : {"roads", "roads.SHP"}) {
        SCOPED_TRACE(name);
        ShpDataStore* store = open(path(name));
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetFeatureCount(true), 3);
        closeAll();
    }
    // The bare name means roads.shp, so this creation does replace the set that the dotted names
    // left alone.
    ASSERT_TRUE(ShpDataStore::CreateLayer(path("roads").c_str(), schema.get(), "new", SpatialReferenceType_Wkt));
    EXPECT_EQ(readFile(path("roads.prj")), "new");
}

TEST_F(ShpCreateLayerTest, AFailedCreationLeavesNoHalfMadeSet)
{
    SchemaPtr schema = makeSchema(GeometryType_Point, {Field("ID", "", DataType_Int32)});
    const std::string shpPath = path("kept.shp");
    ASSERT_TRUE(ShpDataStore::CreateLayer(shpPath.c_str(), schema.get(), "kept", SpatialReferenceType_Wkt));
    // The full list of names catches leftovers of a failed attempt as well as lost files of the
    // old set.
    const std::vector<std::string> before = folderContents();
    const std::string oldTable = readFile(path("kept.dbf"));

    // More text columns than a dBASE record can hold.
    std::vector<Field> wide;
    // 300 columns of 255 characters need 76500 bytes a record, while the dBASE header keeps the
    // record length in 16 bits, at most 65535.
    for (int i = 0; i < 300; ++i)
        wide.push_back(Field(("T" + std::to_string(i)).c_str(), "", DataType_String, 255));
    EXPECT_FALSE(ShpDataStore::CreateLayer(shpPath.c_str(), makeSchema(GeometryType_Point, wide).get(), "new",
                                           SpatialReferenceType_Wkt));
    EXPECT_EQ(folderContents(), before);
    EXPECT_EQ(readFile(path("kept.dbf")), oldTable);
    EXPECT_EQ(readFile(path("kept.prj")), "kept");

    // A ".prj" that cannot be written: files are limited to 4 KB while the
    // reference text is larger.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, since an ordinary process may raise that again but not a
    // lowered hard limit.
    limited.rlim_cur = 4096;
    // Writing past the limit raises SIGXFSZ, which ends the process by default; ignored, it lets
    // the write fail with an error that CreateLayer can report.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The 8192 characters of reference text exceed the 4096 bytes allowed, while the empty .shp,
    // .shx and one-column table stay well below, so the .prj is what fails.
    const bool created = ShpDataStore::CreateLayer(shpPath.c_str(), schema.get(), std::string(8192, 'P').c_str(),
                                                   SpatialReferenceType_Wkt);
    // The limit goes back before the signal, so no write can meet the limit with the default
    // action in force. Both are restored ahead of the checks, because a failed check writes output
    // itself and the limit covers the whole process.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(created);
    EXPECT_EQ(folderContents(), before);
    EXPECT_EQ(readFile(path("kept.prj")), "kept");
}

}  // namespace
}  // namespace ShapeStoreTests
