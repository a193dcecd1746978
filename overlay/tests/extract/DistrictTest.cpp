// District merge and clip, and the inspection output of a geometry list.

#include "OverlayExtractSupport.h"

#include <OverlayOps/DataStoreImport.h>
#include <OverlayOps/DataStoreSetup.h>

#include <IO/StringConvert.h>
#include <StoreCore/Field.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <utility>

namespace OverlayExtractTests {
namespace {

using GeometryList = Geometries::GeoVectorT<Geometries::Geometry*>;

// Checks on small hand-made squares how parcels are merged by a field value and cut by district
// polygons, and how a geometry list is written out for inspection. Parcels are filled into SQLite
// or shapefile layers, the operation runs into empty target layers, and the rows are read back to
// compare codes and areas. CODE numbers the parcels from 1 in input order, so a code in a result
// tells which parcel its attributes came from. Recording stores around the targets also show what
// was inserted and whether batches were left paused.
struct Parcel {
    std::string wkt;
    std::string name;
};

class DistrictTest : public OverlayExtractTest {
protected:
    DistrictTest() : OverlayExtractTest(true) {}

    // Fills the store with the parcels: CODE i + 1, NAME as given.
    static void fill(DataStore* store, const std::vector<Parcel>& parcels, int nameKey = 2)
    {
        for (std::size_t i = 0; i < parcels.size(); ++i) {
            Feature feature(-1, "", store->GetFeatureSchema());
            // A layer without CODE may use key 1 for its name field, as the code page test does,
            // so the number is written only where the field exists.
            if (store->GetFeatureSchema()->GetFieldIndex("CODE") >= 0)
                feature.AddAttribute(1, Variant(static_cast<int>(i) + 1));
            feature.AddAttribute(nameKey, Variant(parcels[i].name.c_str()));
            feature.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(parcels[i].wkt.c_str()), true);
            EXPECT_GE(store->InsertFeature(&feature), 0);
        }
        store->ResetReading();
    }

    RecordingStore* named(const char* name, const std::vector<Parcel>& parcels)
    {
        RecordingStore* store = target(name, Geometries::GeometryType_Polygon);
        // The parcels go into the wrapped store directly, so that the recorder does not log the
        // preparation as events of the call under test.
        fill(store->inner(), parcels);
        return store;
    }

    // A shapefile layer of the CODE/NAME schema in the test's folder.
    DataStore* shapefile(const char* name, Geometries::GeometryType type)
    {
        std::unique_ptr<FeatureSchema> schema(codeNameSchema(type));
        DataStore* store = Vel::OverlayOps::DataStoreSetup::createConnectionAndDataStore(
            DatastoreType_SHP, (m_folder + "/" + name + ".shp").c_str(), name, schema.get(), "",
            SpatialReferenceType_Uknown, true, false);
        if (store != nullptr)
            m_stores.push_back(store);
        return store;
    }

    // Rows of a store that is not wrapped in a recorder.
    std::vector<Row> rowsOf(DataStore* store)
    {
        // The row reader takes a recorder, so the plain store gets one here. It is kept in the
        // fixture and outlives this call.
        m_recorders.push_back(std::make_unique<RecordingStore>(store));
        return rows(m_recorders.back().get());
    }
};

TEST_F(DistrictTest, MergeDistrictWritesOneFeaturePerValueWithTheFirstFeaturesAttributes)
{
    // The plain squares have a side of 8 and an area of 64. The A squares touch at x = 8 and the
    // O'Neil squares stand apart; the apostrophe would end a quoted text early if the value were
    // put into a filter unescaped.
    RecordingStore* parcels = named("parcels", {{square(0, 0), "A"},
                                                {square(30, 0), "B"},
                                                {square(8, 0), "A"},
                                                {square(50, 0), "O'Neil"},
                                                {square(70, 0), "O'Neil"}});
    RecordingStore* result = target("merged", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(DataStoreExtract::mergeDistrict(parcels, "NAME", result));
    const std::vector<Row> merged = rows(result);
    ASSERT_EQ(merged.size(), 3u);
    std::map<int, Row> byCode;
    // Keyed by code, so this test does not depend on the order of writing, which the next test
    // covers.
    for (const Row& row : merged)
        byCode[row.code] = row;
    ASSERT_EQ(byCode.count(1), 1u);
    ASSERT_EQ(byCode.count(2), 1u);
    // Codes 1, 2 and 4 are the first parcels of A, B and O'Neil; 3 and 5 are absorbed into them.
    ASSERT_EQ(byCode.count(4), 1u);
    // The two A squares share an edge: one polygon of both areas.
    EXPECT_EQ(byCode[1].geometryType, Geometries::GeometryType_Polygon);
    EXPECT_NEAR(byCode[1].area, 128.0, 1e-9);
    // The merged A rectangle is 16 by 8, so its outline is 48. Two squares left side by side would
    // give 64, because the shared edge would count twice.
    EXPECT_NEAR(byCode[1].length, 48.0, 1e-9);
    EXPECT_NEAR(byCode[2].area, 64.0, 1e-9);
    EXPECT_NEAR(byCode[4].area, 128.0, 1e-9);
    // One insert for each district, each with the id -1 rather than the id of the parcel it came
    // from.
    EXPECT_EQ(result->insertedFids, (std::vector<int>{-1, -1, -1}));
    EXPECT_TRUE(result->batchesArePaused());
    // A null field name is refused, unlike the name of a field that does not exist, which merges
    // all parcels into one.
    EXPECT_FALSE(DataStoreExtract::mergeDistrict(parcels, nullptr, result));
    EXPECT_FALSE(DataStoreExtract::mergeDistrict(nullptr, "NAME", result));
}

TEST_F(DistrictTest, MergeDistrictWritesTheDistrictsInValueOrderOnceEach)
{
    RecordingStore* parcels = named("parcels", {{square(0, 0), "b"},
                                                {square(30, 0), "B"},
                                                {square(60, 0), "a"},
                                                {square(38, 0), "B"},
                                                {square(90, 0), ""}});
    // A sixth parcel without a NAME value.
    Feature unnamed(-1, "", parcels->GetFeatureSchema());
    // Only CODE is set. A missing value is not the same as the empty text of parcel 5, which does
    // form a district.
    unnamed.AddAttribute(1, Variant(6));
    unnamed.SetGeometry(GeosBridge::GeometryAlgo::geometryFromWKT(square(120, 0).c_str()), true);
    ASSERT_GE(parcels->inner()->InsertFeature(&unnamed), 0);
    parcels->inner()->ResetReading();
    RecordingStore* result = target("merged", Geometries::GeometryType_Polygon);
    ASSERT_TRUE(DataStoreExtract::mergeDistrict(parcels, "NAME", result));
    // Texts in byte order ("" < "B" < "a" < "b"), each with its first
    // parcel's attributes; the parcel without a value joins no district.
    std::vector<int> written;
    std::vector<double> areas;
    for (const Row& row : rows(result)) {
        written.push_back(row.code);
        areas.push_back(row.area);
    }
    // Code 5 is the empty text, 2 the first B, 3 the a and 1 the b. Code 6 must not appear.
    EXPECT_EQ(written, (std::vector<int>{5, 2, 3, 1}));
    // The two B squares at x = 30 and x = 38 touch and give 2 * 64 = 128; the other districts are
    // single squares.
    EXPECT_EQ(areas, (std::vector<double>{64, 128, 64, 64}));
}

TEST_F(DistrictTest, MergeDistrictWithoutTheFieldMergesEverythingOnSqliteAndShapefiles)
{
    const std::vector<Parcel> parcels = {{square(0, 0), "A"}, {square(8, 0), "B"}, {square(30, 0), "C"}};
    std::vector<std::pair<std::string, DataStore*>> stores;
    // The wrapped store is passed on, so that both kinds run through the same code as plain
    // stores.
    stores.emplace_back("sqlite", named("parcels", parcels)->inner());
    // The SQLite case runs in any build; the shapefile case joins it only where the provider
    // exists.
    if (m_haveShapefiles) {
        DataStore* shp = shapefile("parcels", Geometries::GeometryType_Polygon);
        ASSERT_NE(shp, nullptr);
        fill(shp, parcels);
        stores.emplace_back("shapefile", shp);
    }
    for (const auto& [kind, store] : stores) {
        RecordingStore* result = target(("all_" + kind).c_str(), Geometries::GeometryType_Polygon);
        ASSERT_TRUE(DataStoreExtract::mergeDistrict(store, "NO_SUCH_FIELD", result)) << kind;
        const std::vector<Row> merged = rows(result);
        ASSERT_EQ(merged.size(), 1u) << kind;
        EXPECT_EQ(merged[0].code, 1) << kind;
        // All three squares count, 3 * 64 = 192, though the third stands apart from the first two.
        EXPECT_NEAR(merged[0].area, 192.0, 1e-9) << kind;
        EXPECT_EQ(result->insertedFids, (std::vector<int>{-1})) << kind;
        // The store's attributes are read again afterwards.
        EXPECT_EQ(rowsOf(store)[2].code, 3) << kind;
    }
}

TEST_F(DistrictTest, MergeDistrictFindsAUtf8FieldNameInALocalCodePageStore)
{
    // The field name "地区" as the store keeps it, in the local code page.
    char* local = IO::StringConvert::convertUTF8_To_Ascii("\xE5\x9C\xB0\xE5\x8C\xBA");
    ASSERT_NE(local, nullptr);
    // Copied before the converted text is released, since the schema below still needs the name.
    const std::string localName = local;
    IO::StringConvert::freeString(local);
    std::unique_ptr<FeatureSchema> schema(FeatureSchema::CreateFeatureSchema(""));
    schema->AddField(0, Field::CreateField("FEA_UID", "", DataType_Int32, 10, 0, ""), true);
    schema->SetFIDColumn("FEA_UID");
    // There is no CODE field here, so the name field has key 1 and the fill below is told so.
    schema->AddField(1, Field::CreateField(localName.c_str(), "", DataType_String, 20, 0, ""), true);
    schema->AddField(2, Field::CreateField("GEOMETRY", "", DataType_Geometry, 10, 0, ""), true);
    schema->SetGeometryColumn("GEOMETRY");
    schema->SetGeomType(Geometries::GeometryType_Polygon);
    schema->SetStringEncoding(Encoding_ASCII);
    DataStore* store = sqliteLayer("gbk", schema.get(), "", SpatialReferenceType_Uknown, true);
    ASSERT_NE(store, nullptr);
    // The test rests on this: in a UTF-8 store the name would match without any conversion.
    ASSERT_NE(store->GetFeatureSchema()->GetStringEncoding(), Encoding_UTF8);
    fill(store, {{square(0, 0), "A"}, {square(30, 0), "B"}, {square(8, 0), "A"}}, 1);
    DataStore* result = sqliteLayer("gbk_merged", schema.get(), "", SpatialReferenceType_Uknown, true);
    ASSERT_NE(result, nullptr);
    // The name is given as UTF-8 bytes while the schema holds it in the local code page, so it is
    // found only if it is converted first.
    ASSERT_TRUE(DataStoreExtract::mergeDistrict(store, "\xE5\x9C\xB0\xE5\x8C\xBA", result));
    // By the field: two districts (one would mean everything merged).
    EXPECT_EQ(rowsOf(result).size(), 2u);
}

TEST_F(DistrictTest, DistrictClipSendsInsideAndOutsidePiecesToTheirStores)
{
    RecordingStore* districts = layer("districts", Geometries::GeometryType_Polygon,
                                      {"POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((10 0,20 0,20 10,10 10,10 0))"});
    // 1 lies within district 1; 2 crosses out of district 2 (15 inside, 15
    // outside); 3 lies outside both.
    RecordingStore* parcels = layer("parcels", Geometries::GeometryType_Polygon,
                                    {square(2, 2, 4), "POLYGON((15 5,25 5,25 8,15 8,15 5))", square(40, 40, 2)});

    RecordingStore* inside = target("inside", Geometries::GeometryType_Polygon);
    RecordingStore* outside = target("outside", Geometries::GeometryType_Polygon);
    // In the merged form the first store takes the pieces inside any district and the second takes
    // what is left over.
    StoreCoreVectorT<DataStore*> mergedStores;
    mergedStores.push_back(inside);
    mergedStores.push_back(outside);
    ASSERT_TRUE(DataStoreExtract::districtClip(parcels, districts, mergedStores, true));
    // Parcel 1 is 4 by 4, 16 in all. Parcel 2 is 10 by 3 and district 2 ends at x = 20, so 5 * 3 =
    // 15 of it lies inside and 15 outside. Parcel 3 adds 4 to the outside.
    EXPECT_NEAR(totalArea(inside), 16.0 + 15.0, 1e-9);
    EXPECT_EQ(codes(inside), (std::vector<int>{1, 2}));
    EXPECT_NEAR(totalArea(outside), 15.0 + 4.0, 1e-9);
    // Parcel 2 is cut in two, so its code appears in both stores: each piece carries the
    // attributes of its parcel.
    EXPECT_EQ(codes(outside), (std::vector<int>{2, 3}));
    EXPECT_EQ(outside->insertedFids, (std::vector<int>{-1, -1}));
    EXPECT_TRUE(inside->batchesArePaused());
    EXPECT_TRUE(outside->batchesArePaused());

    // Per district, with one store more for the remainder.
    std::vector<RecordingStore*> perDistrict
        = {target("d1", Geometries::GeometryType_Polygon), target("d2", Geometries::GeometryType_Polygon),
           target("rest", Geometries::GeometryType_Polygon)};
    StoreCoreVectorT<DataStore*> stores;
    for (RecordingStore* store : perDistrict)
        stores.push_back(store);
    // Here the position in the list decides: store 0 belongs to district 1, store 1 to district 2,
    // and the last one takes the same 19 outside that the merged form found.
    ASSERT_TRUE(DataStoreExtract::districtClip(parcels, districts, stores, false));
    EXPECT_NEAR(totalArea(perDistrict[0]), 16.0, 1e-9);
    EXPECT_NEAR(totalArea(perDistrict[1]), 15.0, 1e-9);
    EXPECT_NEAR(totalArea(perDistrict[2]), 19.0, 1e-9);

    // Fewer stores than districts: refused, nothing written.
    RecordingStore* only = target("only", Geometries::GeometryType_Polygon);
    StoreCoreVectorT<DataStore*> tooFew;
    tooFew.push_back(only);
    EXPECT_FALSE(DataStoreExtract::districtClip(parcels, districts, tooFew, false));
    // An empty event list shows that the number of stores is checked before anything is written.
    EXPECT_TRUE(only->events.empty());

    // Districts that are lines are refused.
    RecordingStore* lines = layer("lines", Geometries::GeometryType_LineString, {"LINESTRING(0 0,10 10)"});
    EXPECT_FALSE(DataStoreExtract::districtClip(parcels, lines, mergedStores, true));
    StoreCoreVectorT<DataStore*> none;
    EXPECT_FALSE(DataStoreExtract::districtClip(parcels, districts, none, true));
}

TEST_F(DistrictTest, RefusedCallsLeaveTheirReason)
{
    RecordingStore* districts = layer("districts", Geometries::GeometryType_Polygon,
                                      {"POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((10 0,20 0,20 10,10 10,10 0))"});
    RecordingStore* parcels = layer("parcels", Geometries::GeometryType_Polygon, {square(2, 2, 4)});
    RecordingStore* lines = layer("lines", Geometries::GeometryType_LineString, {"LINESTRING(0 0,10 10)"});
    RecordingStore* empty = target("empty", Geometries::GeometryType_Polygon);
    StoreCoreVectorT<DataStore*> one;
    one.push_back(target("one", Geometries::GeometryType_Polygon));
    StoreCoreVectorT<DataStore*> none;
    // The calls are wrapped so that each runs only after the last error has been cleared. They
    // capture the stores by reference and must therefore run inside this test.
    const std::vector<std::pair<std::function<bool()>, std::string>> refused = {
        {[&] { return DataStoreExtract::mergeDistrict(parcels, nullptr, one[0]); }, "district merge"},
        {[&] { return DataStoreExtract::districtClip(parcels, districts, one, false); }, "2 districts but 1"},
        {[&] { return DataStoreExtract::districtClip(parcels, lines, one, true); }, "polygons"},
        {[&] { return DataStoreExtract::districtClip(parcels, empty, one, true); }, "no polygon"},
        {[&] { return DataStoreExtract::districtClip(parcels, districts, none, true); }, "district clip"},
        {[&] { return DataStoreExtract::districtClip(parcels, empty); }, "no feature"},
    };
    for (std::size_t i = 0; i < refused.size(); ++i) {
        // Cleared before each call, so that a reason left by the previous case cannot satisfy this
        // one.
        Vel::StoreCore::LastError::clear();
        EXPECT_FALSE(refused[i].first()) << i;
        const std::string reason = Vel::StoreCore::LastError::text();
        // Only a telling part of the text is compared, so the wording around it may change. The
        // case number and the full reason are printed on a failure.
        EXPECT_NE(reason.find(refused[i].second), std::string::npos) << i << ": " << reason;
    }
}

TEST_F(DistrictTest, TwoArgumentDistrictClipMakesOneStorePerDistrictBesideTheStore)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    RecordingStore* districts = layer("districts", Geometries::GeometryType_Polygon,
                                      {"POLYGON((0 0,10 0,10 10,0 10,0 0))", "POLYGON((10 0,20 0,20 10,10 10,10 0))"});
    DataStore* parcels = shapefile("parcels", Geometries::GeometryType_Polygon);
    ASSERT_NE(parcels, nullptr);
    fill(parcels, {{square(2, 2, 4), "a"}, {"POLYGON((15 5,25 5,25 8,15 8,15 5))", "b"}});
    // A file of the first name is already there: it is passed over.
    std::ofstream(m_folder + "/parcels_1.dbf") << "not ours";
    ASSERT_TRUE(DataStoreExtract::districtClip(parcels, districts));
    // The text written above has 8 characters; the same size afterwards shows that the file was
    // not overwritten.
    EXPECT_EQ(std::filesystem::file_size(m_folder + "/parcels_1.dbf"), 8u);
    // Parcel a lies wholly in district 1 with 4 * 4 = 16; of parcel b only the 5 by 3 part up to x
    // = 20 lies in district 2.
    const double expected[] = {16.0, 15.0};
    for (int i = 0; i < 2; ++i) {
        // The number 1 is taken, so the two districts get parcels_2 and parcels_3.
        const std::string name = "parcels_" + std::to_string(i + 2);
        SpatialDataStore* opened = Vel::OverlayOps::DataStoreImport::importSpatialDataStore(
            (m_folder + "/" + name + ".shp").c_str(), name.c_str(), DatastoreType_SHP, Encoding_UTF8, false);
        ASSERT_NE(opened, nullptr) << name;
        DataStore* store = static_cast<DataStore*>(opened);
        const std::vector<Row> pieces = rowsOf(store);
        ASSERT_EQ(pieces.size(), 1u) << name;
        EXPECT_NEAR(pieces[0].area, expected[i], 1e-9) << name;
        Vel::OverlayOps::DataStoreImport::releaseSpatialDataStoreAndConnection(opened, true);
    }
    // This form makes no store for the remainder: the 15 of parcel b outside the districts must
    // not produce a third file.
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/parcels_4.shp"));
    RecordingStore* empty = target("empty", Geometries::GeometryType_Polygon);
    EXPECT_FALSE(DataStoreExtract::districtClip(parcels, empty));
}

TEST_F(DistrictTest, OutputTestPolygonWritesTheGeometriesAfterTheTemplate)
{
    if (!m_haveShapefiles)
        GTEST_SKIP() << "the shapefile provider is not built";
    // The template has a schema but no features, so the two features found later can only come
    // from the list.
    ASSERT_NE(shapefile("template", Geometries::GeometryType_Polygon), nullptr);
    GeometryPtr a = wkt(square(0, 0));
    GeometryPtr b = wkt(square(20, 0));
    GeometryList list;
    list.push_back(a.get());
    list.push_back(b.get());
    const std::string output = m_folder + "/inspect.shp";
    DataStoreExtract::outputTestPolygon(list, (m_folder + "/template.shp").c_str(), output.c_str(),
                                        Geometries::GeometryType_Unknow);
    SpatialDataStore* opened = Vel::OverlayOps::DataStoreImport::importSpatialDataStore(
        output.c_str(), "inspect", DatastoreType_SHP, Encoding_UTF8, false);
    ASSERT_NE(opened, nullptr);
    DataStore* written = static_cast<DataStore*>(opened);
    // The call passed no definite geometry type, yet the output is a polygon layer like the
    // template.
    EXPECT_EQ(written->GetFeatureSchema()->GetGeomType(), Geometries::GeometryType_Polygon);
    const std::vector<Row> features = rowsOf(written);
    ASSERT_EQ(features.size(), 2u);
    // Two squares of 64 each. The sum is compared, so their order in the file does not matter.
    EXPECT_NEAR(features[0].area + features[1].area, 128.0, 1e-9);
    Vel::OverlayOps::DataStoreImport::releaseSpatialDataStoreAndConnection(opened, true);
    // The caller's geometries stay as they were.
    EXPECT_NEAR(GeosBridge::GeometryAlgo::getArea(a.get()), 64.0, 1e-9);
    // A template that does not open writes nothing.
    DataStoreExtract::outputTestPolygon(list, (m_folder + "/missing.shp").c_str(),
                                        (m_folder + "/never.shp").c_str(), Geometries::GeometryType_Unknow);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/never.shp"));
}

} // namespace
} // namespace OverlayExtractTests
