// Making layers, converting between them, telling geographic layers, opening
// and releasing, and adding fields to layers that hold features.

#include "StoreToolsTestSupport.h"

#include <StoreTools/DataStoreFilter.h>
#include <StoreTools/DataStoreSchemaModify.h>

#include <StoreCore/DataDriverManager.h>
#include <StoreCore/LastError.h>

#include <functional>

namespace VelStoreToolsTests {

using StoreTools::DataStoreSetup;

// Covers the life of a layer and its connection: creation, a second store on the same connection,
// release with and without the connection, and a connection shared by two callers.
TEST_F(StoreToolsTest, CreateConnectionAndDataStoreMakesAnOpenLayer)
{
    DataStore* store = create(DatastoreType_Sqlite, "made.sqlite", "roads", "4326", SpatialReferenceType_EPSG);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/made.sqlite"));
    EXPECT_STREQ(store->GetLayerName(), "roads");
    EXPECT_STREQ(store->GetSpatialRef(), "4326");
    EXPECT_EQ(store->GetFeatureCount(true), 0);
    Connection* connection = store->GetConnection();
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetConnectionState(), ConnectionState_Open);

    // Opens the layer a second time on the connection that store still holds. An unknown layer
    // name gives null and must leave that connection usable.
    DataStore* again = StoreTools::DataStoreImport::importDataStore(connection, "roads");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(StoreTools::DataStoreImport::importDataStore(connection, "no_such_layer"), nullptr);
    // False keeps the connection open, because store goes on using it. The pointer is cleared all
    // the same.
    StoreTools::DataStoreImport::releaseDataStoreAndConnection(again, false);
    EXPECT_EQ(again, nullptr);
    DataStore* none = nullptr;
    // Releasing a null store must do nothing, even when the connection is to be released too.
    StoreTools::DataStoreImport::releaseDataStoreAndConnection(none, true);

    // The schema stays with the test: the calls below borrow the pointer, so one schema can serve
    // several layers.
    std::unique_ptr<FeatureSchema> layerSchema(schema());
    // A type value of 0 matches no provider, so no layer comes back.
    EXPECT_EQ(DataStoreSetup::createConnectionAndDataStore(static_cast<DatastoreType>(0),
                  (m_folder + "/x").c_str(), "x", layerSchema.get(), "", SpatialReferenceType_Uknown, true, false),
        nullptr);
    // Shared: the second caller gets the same connection; each releases once.
    DataStore* first = DataStoreSetup::createConnectionAndDataStore2(DatastoreType_Sqlite,
        (m_folder + "/shared.sqlite").c_str(), "a", layerSchema.get(), "", SpatialReferenceType_Uknown, true, true);
    DataStore* second = DataStoreSetup::createConnectionAndDataStore(DatastoreType_Sqlite,
        (m_folder + "/shared.sqlite").c_str(), "b", layerSchema.get(), "", SpatialReferenceType_Uknown, true, true);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetConnection(), second->GetConnection());
    EXPECT_EQ(first->GetConnection()->GetRefCount(), 2);
    // These two stores were not made by the fixture's create, so the test releases them itself.
    // The count of 2 above means that the first release must leave the connection to the second
    // store.
    StoreTools::DataStoreImport::releaseDataStoreAndConnection(first, true);
    StoreTools::DataStoreImport::releaseDataStoreAndConnection(second, true);
}

TEST_F(StoreToolsTest, ConvertDataStoreCopiesAttributesAndGeometries)
{
    DataStore* source = create(DatastoreType_Sqlite, "src.sqlite", "src");
    ASSERT_NE(source, nullptr);
    fill(source, {4, 5, 6, 7}, {"w", "x", "y", "z"}); // FIDs 1..4
    std::vector<DataStore*> targets{create(DatastoreType_Sqlite, "dst.sqlite", "dst")};
    if (haveShapefiles())
        targets.push_back(create(DatastoreType_SHP, "dst.shp", "dst"));
    for (DataStore* target : targets) {
        ASSERT_NE(target, nullptr);
        // The ids are given out of order, 4 before 2. Feature 4 carries code 7, name z and the
        // point (3 3); feature 2 carries code 5 and name x.
        StoreCoreVectorT<int> wanted;
        for (int id : {4, 2})
            wanted.push_back(id);
        EXPECT_TRUE(DataStoreSetup::convertDataStore(source, wanted, target, 2048));
        EXPECT_EQ(target->GetFeatureCount(true), 2);
        // The copy is looked up by its name, because a copied feature need not keep its id in the
        // target.
        StoreCoreVectorT<int> copied = StoreTools::DataStoreFilter::attributeFilterQuery(target, "NAME = 'z'");
        ASSERT_EQ(copied.size(), 1u);
        Feature* feature = target->GetFeature(copied[0]);
        ASSERT_NE(feature, nullptr);
        // Code 7 and x = 3 both come from source feature 4, so attributes and geometry must have
        // travelled together.
        EXPECT_EQ(feature->Attributemap().at(1).toInt32(), 7);
        ASSERT_NE(feature->GetGeometry(), nullptr);
        EXPECT_EQ(feature->GetGeometry()->getEnvelope().getMinX(), 3.0);
        Feature::DestroyFeature(feature);
        // The spatial index update must be on again once the copy has ended.
        EXPECT_TRUE(target->GetUpdateSpatialIndex());
    }
    // A null source is refused, even with an empty id list and a valid target.
    EXPECT_FALSE(DataStoreSetup::convertDataStore(nullptr, StoreCoreVectorT<int>(), targets[0], 2048));
}

// The whole-store copies and the moves: which features arrive, with their
// values and geometries.
TEST_F(StoreToolsTest, WholeStoreCopiesAndMovesWriteTheChosenFeatures)
{
    DataStore* source = create(DatastoreType_Sqlite, "src.sqlite", "src");
    DataStore* empty = create(DatastoreType_Sqlite, "none.sqlite", "none");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(empty, nullptr);
    fill(source, {4, 5, 6}, {"a", "b", "c"}); // FIDs 1..3, points (0 0) .. (2 2)
    StoreCoreVectorT<int> third;
    third.push_back(3);
    // Every way of copying is wrapped in the same signature, so one loop can check them all. The
    // codes are the CODE values expected in the target, in reading order.
    struct Case {
        const char* label;
        std::function<bool(DataStore*, DataStore*)> copy;
        DataStore* from;
        std::vector<int> codes;
    };
    // The list case captures third by reference, so third has to outlive this table. An empty
    // source counts as success and writes nothing.
    const std::vector<Case> cases = {
        {"convert, every feature",
         [](DataStore* s, DataStore* t) { return DataStoreSetup::convertDataStore(s, t, 2048); }, source, {4, 5, 6}},
        {"move, every feature, one at a time",
         [](DataStore* s, DataStore* t) { return StoreTools::DataStoreFilter::moveData(s, t, 1); }, source,
         {4, 5, 6}},
        {"move, a list", [&](DataStore* s, DataStore* t) { return StoreTools::DataStoreFilter::moveData(s, third, t, 2048); },
         source, {6}},
        {"convert, an empty source",
         [](DataStore* s, DataStore* t) { return DataStoreSetup::convertDataStore(s, t, 2048); }, empty, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own database, t0 to t3, so that no case sees features written by
        // another.
        DataStore* target = create(DatastoreType_Sqlite, "t" + std::to_string(n++) + ".sqlite", "t");
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(c.copy(c.from, target)) << c.label;
        std::vector<int> codes;
        target->ResetReading();
        while (Feature* feature = target->GetNextFeature()) {
            const int code = feature->Attributemap().at(1).toInt32();
            codes.push_back(code);
            ASSERT_NE(feature->GetGeometry(), nullptr) << c.label;
            // Fill gives code 4 the point at x = 0 and goes up by one each time, so x is code - 4:
            // code 6 must lie at x = 2.
            EXPECT_EQ(feature->GetGeometry()->getEnvelope().getMinX(), code - 4.0) << c.label;
            Feature::DestroyFeature(feature);
        }
        // Comparing whole vectors checks the order as well as the set of features.
        EXPECT_EQ(codes, c.codes) << c.label;
        EXPECT_TRUE(target->GetUpdateSpatialIndex()) << c.label;
    }
    // A missing target and a missing source are both refused.
    EXPECT_FALSE(DataStoreSetup::convertDataStore(source, nullptr, 2048));
    EXPECT_FALSE(StoreTools::DataStoreFilter::moveData(nullptr, source, 2048));
}

TEST_F(StoreToolsTest, GeographicLayersAreToldByReferenceOrExtent)
{
    // Pairs a spatial reference with the expected answer, in WKT, PROJ and EPSG form. The PROJCS
    // text contains a GEOGCS inside it, so finding that word is not enough: the outer system
    // decides. 4490 is a code for degrees, 3857 for metres, and the latter must be understood even
    // though it is labelled as WKT.
    struct Case {
        const char* reference;
        SpatialReferenceType type;
        bool geographic;
    } cases[] = {
        {"GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\"]]", SpatialReferenceType_Wkt, true},
        {"PROJCS[\"CGCS2000 / 3-degree Gauss-Kruger CM 117E\",GEOGCS[\"China 2000\"]]", SpatialReferenceType_Wkt, false},
        {"+proj=longlat +datum=WGS84", SpatialReferenceType_Proj4, true},
        {"+proj=tmerc +lon_0=117", SpatialReferenceType_Proj4, false},
        {"4490", SpatialReferenceType_EPSG, true},
        {"EPSG:3857", SpatialReferenceType_Wkt, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        DataStore* store = create(DatastoreType_Sqlite, "g" + std::to_string(n++) + ".sqlite", "g", c.reference, c.type);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(DataStoreSetup::isDataStoreGeographic(store), c.geographic) << c.reference;
    }
    // No reference: the extent tells.
    DataStore* small = create(DatastoreType_Sqlite, "small.sqlite", "s");
    // The points (0 0) and (1 1) fit into the range of longitude and latitude, so the layer counts
    // as geographic.
    fill(small, {1, 2}, {"a", "b"});
    EXPECT_TRUE(DataStoreSetup::isDataStoreGeographic(small));
    DataStore* large = create(DatastoreType_Sqlite, "large.sqlite", "l");
    Feature feature(-1, "", large->GetFeatureSchema());
    // These coordinates lie far outside 180 by 90 degrees, so they can only be projected ones.
    feature.SetGeometry(Geometries::GeometryFactory::createPoint(500000, 3000000), true);
    ASSERT_GE(large->InsertFeature(&feature), 0);
    EXPECT_FALSE(DataStoreSetup::isDataStoreGeographic(large));
}

TEST_F(StoreToolsTest, DataInsertFieldOnASQLiteLayerKeepsItsFeatures)
{
    DataStore* store = create(DatastoreType_Sqlite, "f.sqlite", "f");
    ASSERT_NE(store, nullptr);
    fill(store, {1, 2, 3}, {"a", "b", "c"});
    // The insert call gets its own pointer variable, and all later steps go through handle, since
    // the call may leave it at a store that was opened again.
    DataStore* handle = store;
    Field area("AREA", "", DataType_Double, 12, 3, "");
    EXPECT_TRUE(StoreTools::DataStoreSchemaModify::dataInsertField(handle, &area));
    ASSERT_NE(handle, nullptr);
    // The field is there now, so the same call a second time must be refused.
    EXPECT_FALSE(StoreTools::DataStoreSchemaModify::dataInsertField(handle, &area));
    // The index in the schema also serves as the key of the attribute in a feature.
    const int key = handle->GetFeatureSchema()->GetFieldIndex("AREA");
    ASSERT_GE(key, 0);
    EXPECT_EQ(handle->GetFeatureCount(true), 3);
    Feature* feature = handle->GetFeature(2);
    ASSERT_NE(feature, nullptr);
    EXPECT_STREQ(feature->Attributemap().at(2).toString(), "b");
    // A feature older than the field has no value for it at all, rather than a zero.
    EXPECT_FALSE(feature->Attributemap().find(key));
    feature->ChangeAttribute(key, Variant(2.5));
    EXPECT_TRUE(handle->UpdateFeature(feature));
    Feature::DestroyFeature(feature);
    // Only feature 2 was given 2.5. The features without a value must not match the comparison.
    EXPECT_EQ(ids(StoreTools::DataStoreFilter::attributeFilterQuery(handle, "AREA > 2")), (std::vector<int>{2}));
}

// The list form: every field added, one that exists counted as added, a
// null entry passed over; a field the provider refuses makes it false while
// the others still go in.
TEST_F(StoreToolsTest, DataInsertFieldListAddsEachAndCountsExistingOnes)
{
    DataStore* store = create(DatastoreType_Sqlite, "l.sqlite", "l");
    ASSERT_NE(store, nullptr);
    fill(store, {1, 2}, {"a", "b"});
    DataStore* handle = store;
    Field first("FIRST", "", DataType_String, 16, 0, "");
    // The layer already has a NAME field, so this entry tests a name that exists in the middle of
    // the list.
    Field existing("NAME", "", DataType_String, 16, 0, "");
    Field second("SECOND", "", DataType_Int32, 10, 0, "");
    StoreCore::StoreCoreVectorT<Field*> fields;
    fields.push_back(&first);
    fields.push_back(&existing);
    fields.push_back(nullptr);
    fields.push_back(&second);
    EXPECT_TRUE(StoreTools::DataStoreSchemaModify::dataInsertField(handle, fields)) << StoreCore::LastError::text();
    // The handle is checked before use, because adding fields may replace the store behind it.
    ASSERT_NE(handle, nullptr);
    EXPECT_GE(handle->GetFeatureSchema()->GetFieldIndex("FIRST"), 0);
    EXPECT_GE(handle->GetFeatureSchema()->GetFieldIndex("SECOND"), 0);
    EXPECT_EQ(handle->GetFeatureCount(true), 2);
    // Again: all there, so all count as added.
    EXPECT_TRUE(StoreTools::DataStoreSchemaModify::dataInsertField(handle, fields));
    // A field without dBASE column is refused; the one after it still goes
    // in, into the shapefile opened again.
    if (!haveShapefiles())
        return;
    DataStore* shapes = create(DatastoreType_SHP, "l.shp", "l");
    ASSERT_NE(shapes, nullptr);
    fill(shapes, {1, 2}, {"a", "b"});
    DataStore* shapeHandle = shapes;
    Field geometry("SHAPE2", "", DataType_Geometry, 0, 0, "");
    Field third("THIRD", "", DataType_String, 8, 0, "");
    StoreCore::StoreCoreVectorT<Field*> mixed;
    // The refused field goes first, so that THIRD shows the list is worked through to its end.
    mixed.push_back(&geometry);
    mixed.push_back(&third);
    StoreCore::LastError::clear();
    EXPECT_FALSE(StoreTools::DataStoreSchemaModify::dataInsertField(shapeHandle, mixed));
    // The reason of the refused field must survive the successful insert that follows it.
    EXPECT_NE(StoreCore::LastError::text().find("no dBASE column"), std::string::npos) << StoreCore::LastError::text();
    ASSERT_NE(shapeHandle, nullptr);
    EXPECT_GE(shapeHandle->GetFeatureSchema()->GetFieldIndex("THIRD"), 0);
    EXPECT_EQ(shapeHandle->GetFeatureCount(true), 2);
}

// The integer form adds a text field of that width; a missing name, a
// width below 1 and a name that exists are refused.
TEST_F(StoreToolsTest, DataInsertFieldByNameAddsATextFieldOfTheWidth)
{
    DataStore* store = create(DatastoreType_Sqlite, "w.sqlite", "w");
    ASSERT_NE(store, nullptr);
    fill(store, {1, 2}, {"a", "b"});
    DataStore* handle = store;
    // All cases run on one layer and their order matters: the second ENTITY is refused only
    // because the first was added. NAME comes with the layer, and W0 fails on its width of 0.
    const struct {
        const char* name;
        int width;
        bool added;
    } cases[] = {{"ENTITY", 32, true}, {"ENTITY", 32, false}, {"NAME", 32, false},
                 {nullptr, 32, false}, {"", 32, false},        {"W0", 0, false}};
    for (const auto& c : cases) {
        // Cleared for each case, so that an old reason cannot stand in for one the call failed to
        // give.
        StoreCore::LastError::clear();
        EXPECT_EQ(StoreTools::DataStoreSchemaModify::dataInsertField(handle, c.name, c.width), c.added)
            << (c.name != nullptr ? c.name : "null") << " " << c.width;
        ASSERT_NE(handle, nullptr);
        if (!c.added) {
            EXPECT_FALSE(StoreCore::LastError::text().empty());
        }
    }
    // The schema is fetched after the last insert, so it is the one that belongs to the current
    // handle.
    const FeatureSchema* schema = handle->GetFeatureSchema();
    const int key = schema->GetFieldIndex("ENTITY");
    ASSERT_GE(key, 0);
    EXPECT_EQ(schema->GetField(static_cast<uint64_t>(key))->Datatype(), DataType_String);
    EXPECT_EQ(schema->GetField(static_cast<uint64_t>(key))->Length(), 32);
    // GetFieldIndex answers -1 for an unknown name, which shows that the refused field was not
    // added in part.
    EXPECT_EQ(schema->GetFieldIndex("W0"), -1);
    EXPECT_EQ(handle->GetFeatureCount(true), 2);
}

// A refused field leaves the layer as it was and says why in LastError:
// a name that exists, a kind without a column form.
TEST_F(StoreToolsTest, RefusedFieldsLeaveTheirReason)
{
    struct Case {
        DatastoreType type;
        const char* path;
        const char* layer;
        Field field;
        const char* reason;  // a part of the reason
    };
    // An existing name is refused by both providers, while the geometry field is tried on the
    // shapefile alone, where the dBASE table has no column type for it.
    const std::vector<Case> cases = {
        {DatastoreType_Sqlite, "r.sqlite", "r", Field("NAME", "", DataType_String, 8, 0, ""), "NAME exists"},
        {DatastoreType_SHP, "r.shp", "r", Field("NAME", "", DataType_String, 8, 0, ""), "NAME exists"},
        {DatastoreType_SHP, "g.shp", "g", Field("SHAPE2", "", DataType_Geometry, 0, 0, ""), "no dBASE column"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        if (c.type == DatastoreType_SHP && !haveShapefiles())
            continue;
        DataStore* handle = create(c.type, c.path, c.layer);
        ASSERT_NE(handle, nullptr);
        fill(handle, {1, 2}, {"a", "b"});
        // The call gets a local copy, so the const case is not handed out.
        Field field = c.field;
        StoreCore::LastError::clear();
        EXPECT_FALSE(StoreTools::DataStoreSchemaModify::dataInsertField(handle, &field));
        EXPECT_NE(StoreCore::LastError::text().find(c.reason), std::string::npos) << StoreCore::LastError::text();
        // The features must still be countable through the same handle after the refusal.
        EXPECT_EQ(handle->GetFeatureCount(true), 2);
    }
}

TEST_F(StoreToolsTest, DataInsertFieldOnANonEmptyShapefileKeepsRecordsAndIds)
{
    if (!haveShapefiles())
        GTEST_SKIP() << "the shapefile provider is not built";
    DataStore* store = create(DatastoreType_SHP, "roads.shp", "roads");
    ASSERT_NE(store, nullptr);
    fill(store, {10, 20, 30, 40}, {"a", "b", "c", "d"}); // FIDs 0..3
    // Deleting record 1 leaves the ids 0, 2 and 3. The gap is the point of the test: if the table
    // were packed while the column is added, record 3 would become record 2.
    ASSERT_TRUE(store->DeleteFeature(1));
    store->ResetReading();

    DataStore* handle = store;
    Field width("WIDTH", "", DataType_Double, 10, 2, "");
    // Asserted rather than expected, as everything below depends on the new column.
    ASSERT_TRUE(StoreTools::DataStoreSchemaModify::dataInsertField(handle, &width));
    ASSERT_NE(handle, nullptr);
    FeatureSchema* schema = handle->GetFeatureSchema();
    const int key = schema->GetFieldIndex("WIDTH");
    ASSERT_GE(key, 0);
    EXPECT_EQ(schema->GetField(static_cast<uint64_t>(key))->Datatype(), DataType_Double);
    // Four records less the deleted one; id 1 must go on giving null.
    EXPECT_EQ(handle->GetFeatureCount(true), 3);
    EXPECT_EQ(handle->GetFeature(1), nullptr);
    Feature* last = handle->GetFeature(3);
    ASSERT_NE(last, nullptr);
    // Id 3 still leads to the fourth feature, with code 40 and name d.
    EXPECT_EQ(last->Attributemap().at(1).toInt32(), 40);
    EXPECT_STREQ(last->Attributemap().at(2).toString(), "d");
    ASSERT_NE(last->GetGeometry(), nullptr);
    // 3.25 fits the two decimals of the field, so it comes back from the table's text form
    // exactly.
    last->ChangeAttribute(key, Variant(3.25));
    EXPECT_TRUE(handle->UpdateFeature(last));
    Feature::DestroyFeature(last);
    handle->ResetReading();
    // The feature is fetched anew, so the value checked comes from the layer and not from the
    // object just edited.
    Feature* again = handle->GetFeature(3);
    ASSERT_NE(again, nullptr);
    EXPECT_DOUBLE_EQ(again->Attributemap().at(key).toDouble(), 3.25);
    Feature::DestroyFeature(again);
    // No copy of the table is left behind.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        EXPECT_EQ(entry.path().string().find("~"), std::string::npos) << entry.path();

    // A refused field must also be reported on the layer that has just gained a column.
    Field geometry("SHAPE2", "", DataType_Geometry, 0, 0, "");
    EXPECT_FALSE(StoreTools::DataStoreSchemaModify::dataInsertField(handle, &geometry));
}

} // namespace VelStoreToolsTests

namespace VelStoreToolsTests {

TEST_F(StoreToolsTest, CreateConnectionAndDataStoresMakesNewLayersBesideTheTemplate)
{
    // In the template's database: numbered tables, an existing name passed
    // over and its features left alone.
    DataStore* roads = create(DatastoreType_Sqlite, "db.sqlite", "roads");
    ASSERT_NE(roads, nullptr);
    // This layer takes a name that the numbering would otherwise reach, and its one feature shows
    // later whether it was overwritten.
    DataStore* taken = create(DatastoreType_Sqlite, "db.sqlite", "roads_2");
    ASSERT_NE(taken, nullptr);
    fill(taken, {7}, {"kept"});
    StoreCoreVectorT<DataStore*> made;
    // Three layers are asked for, so each gets a number: roads_1 is free, roads_2 is taken, so the
    // numbering goes on to roads_3 and roads_4. The null schema means that the template's own is
    // used, hence the point geometry checked below.
    DataStoreSetup::createConnectionAndDataStores(roads, "roads", DatastoreType_Sqlite, 3, made, true, false, nullptr);
    ASSERT_EQ(made.size(), 3u);
    const char* names[] = {"roads_1", "roads_3", "roads_4"};
    for (std::size_t i = 0; i < made.size(); ++i) {
        // The new stores arrive in a vector, outside the fixture's create, so they are recorded
        // here one by one.
        m_stores.push_back(made[i]);
        EXPECT_STREQ(made[i]->GetLayerName(), names[i]);
        EXPECT_EQ(made[i]->GetFeatureSchema()->GetGeomType(), Geometries::GeometryType_Point);
        // The layers must lie in the template's own database and not in a new file.
        EXPECT_STREQ(made[i]->GetConnection()->GetConnectionString(), (m_folder + "/db.sqlite").c_str());
    }
    fill(made[0], {1}, {"new"});
    // Writing to a new layer must leave the existing one with its single feature.
    EXPECT_EQ(taken->GetFeatureCount(true), 1);

    // One layer: the name itself, with the schema given.
    std::unique_ptr<FeatureSchema> lines(schema(Geometries::GeometryType_LineString));
    StoreCoreVectorT<DataStore*> one;
    // A count of 1 with a free name adds no number. The line schema given here takes precedence
    // over the point schema of the template.
    DataStoreSetup::createConnectionAndDataStores(roads, "edges", DatastoreType_Sqlite, 1, one, true, false,
        lines.get());
    ASSERT_EQ(one.size(), 1u);
    m_stores.push_back(one[0]);
    EXPECT_STREQ(one[0]->GetLayerName(), "edges");
    EXPECT_EQ(one[0]->GetFeatureSchema()->GetGeomType(), Geometries::GeometryType_LineString);

    StoreCoreVectorT<DataStore*> nothing;
    // Neither a missing template nor a count of 0 may add anything to the vector.
    DataStoreSetup::createConnectionAndDataStores(nullptr, "x", DatastoreType_Sqlite, 2, nothing, true, false, nullptr);
    DataStoreSetup::createConnectionAndDataStores(roads, "x", DatastoreType_Sqlite, 0, nothing, true, false, nullptr);
    EXPECT_TRUE(nothing.empty());

    if (!haveShapefiles())
        return;
    // Shapefiles in the template's folder; the template's own name is taken.
    DataStore* parcels = create(DatastoreType_SHP, "parcels.shp", "parcels");
    ASSERT_NE(parcels, nullptr);
    fill(parcels, {1, 2}, {"a", "b"});
    StoreCoreVectorT<DataStore*> files;
    // Even a single layer gets a number when its plain name is in use, so parcels becomes
    // parcels_1.
    DataStoreSetup::createConnectionAndDataStores(parcels, "parcels", DatastoreType_SHP, 1, files, true, false,
        nullptr);
    ASSERT_EQ(files.size(), 1u);
    m_stores.push_back(files[0]);
    EXPECT_TRUE(std::filesystem::exists(m_folder + "/parcels_1.shp"));
    // The template keeps its two features, and the new shapefile must accept one of its own.
    EXPECT_EQ(parcels->GetFeatureCount(true), 2);
    fill(files[0], {3}, {"c"});
    EXPECT_EQ(files[0]->GetFeatureCount(true), 1);
}

} // namespace VelStoreToolsTests
