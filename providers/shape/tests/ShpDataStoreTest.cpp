// The layer store: schema from the table, record counts and passes,
// deleted records, writes and their guards, filters, loading through the
// provider registry.

#include "ShapeTestSupport.h"

#include <StoreCore/LastError.h>

#include <StoreCore/DataDriverManager.h>

#include <chrono>
#include <cstdio>

namespace ShapeStoreTests {
namespace {

// Point layers are written with shapelib, opened as stores, and read, changed and queried; the
// results are checked through the store and, where the files themselves matter, through their
// bytes, times or raw records. writePoints ties number, position and attributes together, so an
// expected list of record numbers can be worked out from a filter or a window. Stores are opened
// read-only unless a second argument allows updates, and tests close them before they judge the
// bytes on disk. Record numbers are positions in the files and stay fixed when others are deleted.
class ShpDataStoreTest : public ShapeTest {
protected:
    // A point layer: point i at (i, i), ID i and NAME "n<i>"; the listed
    // records have null shapes and the deleted ones are marked in the table.
    std::string writePoints(const std::string& name, int count, const std::vector<int>& nullShapes = {},
                            const std::vector<int>& deleted = {})
    {
        const std::string shpPath = path(name + ".shp");
        SHPHandle shp = SHPCreate(shpPath.c_str(), SHPT_POINT);
        DBFHandle dbf = DBFCreate(path(name + ".dbf").c_str());
        DBFAddField(dbf, "ID", FTInteger, 9, 0);
        DBFAddField(dbf, "NAME", FTString, 20, 0);
        for (int i = 0; i < count; ++i) {
            const bool isNull = std::find(nullShapes.begin(), nullShapes.end(), i) != nullShapes.end();
            // An empty list of parts makes the record a null shape, which keeps its place so that
            // shape i and table row i stay together.
            writeRecord(shp, SHPT_POINT, isNull ? std::vector<Part>() : std::vector<Part>{{{i * 1.0, i * 1.0}}});
            DBFWriteIntegerAttribute(dbf, i, 0, i);
            DBFWriteStringAttribute(dbf, i, 1, ("n" + std::to_string(i)).c_str());
        }
        // Deleting sets a mark in the table row; the shape and the row both stay in the files.
        for (int i : deleted)
            DBFMarkRecordDeleted(dbf, i, 1);
        DBFClose(dbf);
        SHPClose(shp);
        return shpPath;
    }

    static std::vector<int> ids(const StoreCoreVectorT<int>& list)
    {
        return std::vector<int>(list.begin(), list.end());
    }
};

TEST_F(ShpDataStoreTest, DeletedRecordsAreSkippedAndKeepTheirNumbers)
{
    ShpDataStore* store = open(writePoints("deleted", 10, {}, {3, 7}), true);
    ASSERT_NE(store, nullptr);
    // Ten records less two marked ones are eight, but the highest number is still 9, as the marked
    // ones keep theirs.
    EXPECT_EQ(store->GetFeatureCount(true), 8);
    EXPECT_EQ(store->GetMaxFeatureID(), 9);
    EXPECT_EQ(pass(store), (std::vector<int>{0, 1, 2, 4, 5, 6, 8, 9}));
    EXPECT_FALSE(FeaturePtr(store->GetFeature(3)));
    EXPECT_TRUE(FeaturePtr(store->GetFeature(9)));

    EXPECT_TRUE(store->DeleteFeature(5));
    EXPECT_FALSE(store->DeleteFeature(5));
    EXPECT_FALSE(store->DeleteFeature(3));
    // 10 is the first number past the end, while 5 and 3 exist but are already deleted; all three
    // are refused without changing the count.
    EXPECT_FALSE(store->DeleteFeature(10));
    EXPECT_EQ(store->GetFeatureCount(true), 7);
    EXPECT_EQ(store->GetMaxFeatureID(), 9);
    EXPECT_EQ(pass(store), (std::vector<int>{0, 1, 2, 4, 6, 8, 9}));
    // The index no longer finds the deleted record.
    EXPECT_TRUE(ids(store->CriteriaQuery("", GeometryPtr(GeometryFactory::createPoint(5, 5)).get(),
                                         SpatialOperations_Intersects))
                    .empty());

    // A new record gets the next number, whatever FID the feature carried.
    FeaturePtr feature(Feature::CreateFeature(57));
    feature->SetGeometry(GeometryFactory::createPoint(20, 20), true);
    EXPECT_EQ(store->InsertFeature(feature.get()), 10);
    EXPECT_EQ(feature->FID(), 10);
    EXPECT_EQ(store->GetFeatureCount(true), 8);
}

TEST_F(ShpDataStoreTest, FullPassesReturnEveryLiveRecord)
{
    ShpDataStore* store = open(writePoints("nulls", 6, {1, 4}, {5}));
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(pass(store), (std::vector<int>{0, 1, 2, 3, 4}));
    FeaturePtr nullShape(store->GetFeature(1));
    ASSERT_TRUE(nullShape);
    EXPECT_EQ(nullShape->GetGeometry(), nullptr);
    // Records without a shape are not in the index.
    const GeometryPtr everything(Envelope(-100, -100, 100, 100).toPolygon());
    // The window covers every point, so 1 and 4 are missing for their null shapes and 5 for its
    // deletion mark.
    EXPECT_EQ(ids(store->CriteriaQuery(nullptr, everything.get(), SpatialOperations_Intersects)),
              (std::vector<int>{0, 2, 3}));

    // A table without a ".shp".
    writePoints("table", 3);
    std::remove(path("table.shp").c_str());
    std::remove(path("table.shx").c_str());
    ShpDataStore* table = open(path("table.shp"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetFeatureCount(true), 3);
    EXPECT_EQ(pass(table), (std::vector<int>{0, 1, 2}));
    // Without shapes there is nothing to index, so opening and reading write no index file.
    EXPECT_FALSE(exists(path("table.rsi")));
}

TEST_F(ShpDataStoreTest, AnUnfilteredPassReadsTheRecordsLiveWhenItStarts)
{
    ShpDataStore* store = open(writePoints("during", 6, {}, {1}), true);
    ASSERT_NE(store, nullptr);
    // The pass is fixed here: records 0, 2, 3, 4 and 5 are live at this moment, and 1 is already
    // deleted.
    store->ResetReading();
    std::vector<int> read;
    for (int i = 0; i < 2; ++i) {
        FeaturePtr feature(store->GetNextFeature());
        ASSERT_TRUE(feature);
        read.push_back(static_cast<int>(feature->FID()));
    }
    // A record added during the pass is left to the next one; one deleted
    // before the pass reaches it is not read.
    FeaturePtr added(Feature::CreateFeature(-1));
    added->SetGeometry(GeometryFactory::createPoint(30, 30), true);
    EXPECT_EQ(store->InsertFeature(added.get()), 6);
    EXPECT_TRUE(store->DeleteFeature(4));
    while (FeaturePtr feature{store->GetNextFeature()})
        read.push_back(static_cast<int>(feature->FID()));
    // 0 and 2 were read before the changes; of the rest, 4 is skipped as deleted and 6 came too
    // late.
    EXPECT_EQ(read, (std::vector<int>{0, 2, 3, 5}));
    EXPECT_EQ(pass(store), (std::vector<int>{0, 2, 3, 5, 6}));
    // With a filter the pass reads the selection, and without one again
    // every record.
    store->SetAttributeFilter("ID >= 3");
    // Record 6 was inserted without attributes, so it has no ID that meets the condition.
    EXPECT_EQ(pass(store), (std::vector<int>{3, 5}));
    store->SetAttributeFilter(nullptr);
    EXPECT_EQ(pass(store), (std::vector<int>{0, 2, 3, 5, 6}));
}

TEST_F(ShpDataStoreTest, SchemaFollowsTheTableColumns)
{
    const std::string shpPath = path("columns.shp");
    // An empty .shp is enough here: the schema takes its geometry type from the file's header, not
    // from records.
    SHPClose(SHPCreate(shpPath.c_str(), SHPT_POINT));
    DBFHandle dbf = DBFCreate(path("columns.dbf").c_str());
    struct Column {
        const char* name;
        char type;
        int width, decimals;
        DataType expected;
        int length;
    };
    // The width decides the type of a number. Nine digits reach 999999999 and fit 32 bits; ten
    // reach 9999999999, above 2147483647, and need 64. The 12-wide column becomes a double, and so
    // does RATE for its decimals, narrow as it is. A date reports length 10 although its column is
    // 8 wide.
    const Column columns[] = {
        {"ID", 'N', 9, 0, DataType_Int32, 9},       {"BIG", 'N', 10, 0, DataType_Int64, 10},
        {"AREA", 'N', 12, 0, DataType_Double, 12},  {"RATE", 'N', 6, 2, DataType_Double, 6},
        {"NAME", 'C', 20, 0, DataType_String, 20},  {"DAY", 'D', 8, 0, DataType_DateTime, 10},
        {"OK", 'L', 1, 0, DataType_String, 1},      {"NAME", 'C', 5, 0, DataType_String, 5},
        {"NAME", 'C', 5, 0, DataType_String, 5},
    };
    for (const Column& column : columns)
        DBFAddNativeFieldType(dbf, column.name, column.type, column.width, column.decimals);
    DBFClose(dbf);

    ShpDataStore* store = open(shpPath);
    ASSERT_NE(store, nullptr);
    const FeatureSchema& schema = *store->GetFeatureSchema();
    // FEA_UID comes first and GEOMETRY last around the nine table columns, which is why column i
    // is field i + 1 below.
    ASSERT_EQ(schema.GetFieldCount(), 11u);
    EXPECT_STREQ(schema.GetField(0)->Name(), "FEA_UID");
    EXPECT_STREQ(schema.GetFIDColumn(), "FEA_UID");
    EXPECT_TRUE(schema.GetField(0)->IsPrimaryKey());
    // The table has NAME three times; the later two get 1 and 2 added so that each field can be
    // found by name.
    const char* names[] = {"ID", "BIG", "AREA", "RATE", "NAME", "DAY", "OK", "NAME1", "NAME2"};
    for (size_t i = 0; i < 9; ++i) {
        const Field* field = schema.GetField(i + 1);
        EXPECT_STREQ(field->Name(), names[i]);
        EXPECT_EQ(field->Datatype(), columns[i].expected) << names[i];
        EXPECT_EQ(field->Length(), columns[i].length) << names[i];
    }
    EXPECT_EQ(schema.GetField(10)->Datatype(), DataType_Geometry);
    EXPECT_STREQ(schema.GetGeometryColumn(), "GEOMETRY");
    EXPECT_EQ(schema.GetGeomType(), GeometryType_Point);
}

TEST_F(ShpDataStoreTest, TenDigitColumnsHoldTenDigitValues)
{
    const std::string shpPath = path("wide.shp");
    SHPHandle shp = SHPCreate(shpPath.c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(path("wide.dbf").c_str());
    DBFAddNativeFieldType(dbf, "BIG", 'N', 10, 0);
    DBFAddNativeFieldType(dbf, "SMALL", 'N', 9, 0);
    // The largest value ten characters hold, the lowest one with its sign, and the first above the
    // 32-bit maximum of 2147483647.
    const char* big[] = {"9999999999", "-999999999", "2147483648"};
    for (int i = 0; i < 3; ++i) {
        writeRecord(shp, SHPT_POINT, {{{0, 0}}});
        // Puts the digits into the column as they are, so no number conversion on the writing side
        // can blur what the reading is tested for.
        DBFWriteAttributeDirectly(dbf, i, 0, const_cast<char*>(big[i]));
        DBFWriteIntegerAttribute(dbf, i, 1, 999999999 - i);
    }
    DBFClose(dbf);
    SHPClose(shp);

    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);
    const long long expected[] = {9999999999LL, -999999999LL, 2147483648LL};
    for (int i = 0; i < 3; ++i) {
        FeaturePtr feature(store->GetFeature(i));
        // The type follows the column, not the value: -999999999 would fit 32 bits but still
        // arrives as 64.
        ASSERT_EQ(feature->Attributemap().at(1).type(), DataType_Int64);
        EXPECT_EQ(feature->Attributemap().at(1).toInt64(), expected[i]);
        ASSERT_EQ(feature->Attributemap().at(2).type(), DataType_Int32);
        EXPECT_EQ(feature->Attributemap().at(2).toInt32(), 999999999 - i);
    }
    // Written back, the values stay whole, also from a narrower value.
    FeaturePtr feature(store->GetFeature(0));
    feature->ChangeAttribute(1, Variant(static_cast<long long>(-123456789)));
    feature->ChangeAttribute(2, Variant(-5));
    ASSERT_TRUE(store->UpdateFeature(feature.get()));
    FeaturePtr back(store->GetFeature(0));
    EXPECT_EQ(back->Attributemap().at(1).toInt64(), -123456789);
    EXPECT_EQ(back->Attributemap().at(2).toInt32(), -5);
    feature->ChangeAttribute(1, Variant(-7));
    ASSERT_TRUE(store->UpdateFeature(feature.get()));
    EXPECT_EQ(FeaturePtr(store->GetFeature(0))->Attributemap().at(1).toInt64(), -7);
}

TEST_F(ShpDataStoreTest, ValuesOfAnotherSchemaGoToTheColumnsOfTheirNames)
{
    const std::string shpPath = path("named.shp");
    SHPClose(SHPCreate(shpPath.c_str(), SHPT_POINT));
    DBFHandle dbf = DBFCreate(path("named.dbf").c_str());
    DBFAddNativeFieldType(dbf, "NAME", 'C', 20, 0);
    DBFAddNativeFieldType(dbf, "CODE", 'N', 6, 0);
    DBFAddNativeFieldType(dbf, "POPULATION", 'N', 12, 0);
    DBFClose(dbf);
    ShpDataStore* store = open(shpPath, true);
    ASSERT_NE(store, nullptr);

    // Another order, other letter case, an extra field, a long name that
    // the dBASE width cut to the column's name.
    SchemaPtr other = makeSchema(GeometryType_Point,
                                 {Field("population_2020", "", DataType_Double), Field("extra", "", DataType_Int32),
                                  Field("code", "", DataType_Int32), Field("Name", "", DataType_String)},
                                 Encoding_ASCII);
    FeaturePtr foreign(Feature::CreateFeature());
    foreign->SetFeatureSchema(other.get());
    // Attribute 1 belongs to population_2020. dBASE names hold ten characters, so it is cut to
    // "population" and, letter case aside, meets the third column POPULATION.
    foreign->AddAttribute(1, Variant(12345.0));
    // No column has this name, so the value has no place in the layer and must not push the others
    // out of line.
    foreign->AddAttribute(2, Variant(99));
    foreign->AddAttribute(3, Variant(7));
    foreign->AddAttribute(4, Variant("river"));
    foreign->SetGeometry(GeometryFactory::createPoint(1, 1), true);
    ASSERT_EQ(store->InsertFeature(foreign.get()), 0);

    // The layer's own schema keeps the mapping by position.
    FeaturePtr own(Feature::CreateFeature());
    // This feature carries the store's own schema, so attribute 1 is the first table column, 2 the
    // second and 3 the third.
    own->SetFeatureSchema(store->GetFeatureSchema());
    own->AddAttribute(1, Variant("lake"));
    own->AddAttribute(2, Variant(8));
    own->AddAttribute(3, Variant(500.0));
    ASSERT_EQ(store->InsertFeature(own.get()), 1);

    // By position, attribute 1 would have put 12345 under NAME; matched by name, attributes 4, 3
    // and 1 fill columns 1, 2 and 3.
    FeaturePtr first(store->GetFeature(0));
    EXPECT_STREQ(first->Attributemap().at(1).toString(), "river");
    EXPECT_EQ(first->Attributemap().at(2).toInt32(), 7);
    EXPECT_EQ(first->Attributemap().at(3).toDouble(), 12345.0);
    FeaturePtr second(store->GetFeature(1));
    EXPECT_STREQ(second->Attributemap().at(1).toString(), "lake");
    EXPECT_EQ(second->Attributemap().at(2).toInt32(), 8);
    EXPECT_EQ(second->Attributemap().at(3).toDouble(), 500.0);
}

TEST_F(ShpDataStoreTest, WritesNeedAnUpdatableConnectionAndALiveRecord)
{
    const std::string shpPath = writePoints("guarded", 3, {}, {2});
    const std::string before = readFile(shpPath) + readFile(path("guarded.dbf"));
    ShpDataStore* reader = open(shpPath);
    ASSERT_NE(reader, nullptr);
    FeaturePtr feature(reader->GetFeature(0));
    // An insert reports refusal with -1 since 0 is a valid record number; the other two answer
    // false.
    EXPECT_EQ(reader->InsertFeature(feature.get()), -1);
    EXPECT_FALSE(reader->UpdateFeature(feature.get()));
    EXPECT_FALSE(reader->DeleteFeature(0));
    closeAll();
    // Compared after closing, because closing too can write headers, and a read-only store must
    // not.
    EXPECT_EQ(readFile(shpPath) + readFile(path("guarded.dbf")), before);

    ShpDataStore* writer = open(shpPath, true);
    ASSERT_NE(writer, nullptr);
    FeaturePtr record(writer->GetFeature(0));
    // No number at all, the deleted record, the first number past the end, and one far beyond it.
    for (int fid : {-1, 2, 3, 100}) {
        record->SetFID(fid);
        EXPECT_FALSE(writer->UpdateFeature(record.get())) << fid;
    }
    // shapelib appends a shape when asked to write one past the end, so an unguarded update of 3
    // or 100 would have raised the count.
    EXPECT_EQ(static_cast<SHPHandle>(m_connections.back()->GetSHPInfo())->nRecords, 3);
    record->SetFID(1);
    record->ChangeAttribute(2, Variant("renamed"));
    record->SetGeometry(GeometryFactory::createPoint(50, 50), true);
    EXPECT_TRUE(writer->UpdateFeature(record.get()));
    writer->ResetReading();
    // The index follows the moved record.
    const GeometryPtr moved(GeometryFactory::createPoint(50, 50));
    EXPECT_EQ(ids(writer->CriteriaQuery(nullptr, moved.get(), SpatialOperations_Intersects)), std::vector<int>{1});
    EXPECT_STREQ(FeaturePtr(writer->GetFeature(1))->Attributemap().at(2).toString(), "renamed");
    // The extent has grown with the moved point; before it, the largest x in the file was 2.
    EXPECT_EQ(writer->GetExtent(false).getMaxX(), 50.0);
}

TEST_F(ShpDataStoreTest, ValueEditsWriteTheTableAloneAndShapeEditsTheShapes)
{
    // Each layer type: features read and written back with a new value
    // leave the ".shp" and ".shx" as they were (not even their headers are
    // written); a changed shape is written and read back.
    struct Case {
        const char* name;
        int shapeType;
        std::vector<Part> parts;
        std::vector<Part> movedParts;
    } cases[] = {
        {"points", SHPT_POINT, {{{3.5, -2.0}}}, {{{40.0, 41.0}}}},
        {"lines", SHPT_ARC, {{{0.0, 0.0}, {5.0, 1.0}, {7.0, -3.0}}, {{-1.0, -1.0}, {-2.0, 0.0}}},
         {{{0.0, 0.0}, {5.0, 1.0}, {7.0, -4.0}}, {{-1.0, -1.0}, {-2.0, 0.0}}}},
        // The same vertices in other parts.
        {"split lines", SHPT_ARC, {{{0.0, 0.0}, {5.0, 1.0}, {7.0, -3.0}}, {{-1.0, -1.0}, {-2.0, 0.0}}},
         {{{0.0, 0.0}, {5.0, 1.0}}, {{7.0, -3.0}, {-1.0, -1.0}, {-2.0, 0.0}}}},
        // A hole that grows inside its shell: the same vertex count and box.
        {"polygons", SHPT_POLYGON, {square(0, 0, 10, true), square(2, 2, 3)},
         {square(0, 0, 10, true), square(2, 2, 4)}},
    };
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    for (const Case& c : cases) {
        const std::string shpPath = path(std::string(c.name) + ".shp");
        SHPHandle shp = SHPCreate(shpPath.c_str(), c.shapeType);
        DBFHandle dbf = DBFCreate(path(std::string(c.name) + ".dbf").c_str());
        DBFAddField(dbf, "NAME", FTString, 12, 0);
        for (int i = 0; i < 3; ++i) {
            // All three records start out alike, so after record 1 changes, the other two show
            // whether a write strayed.
            writeRecord(shp, c.shapeType, c.parts);
            DBFWriteStringAttribute(dbf, i, 0, "old");
        }
        DBFClose(dbf);
        SHPClose(shp);
        const std::string shxPath = path(std::string(c.name) + ".shx");
        // Times far back: any write at all would move them.
        for (const std::string& file : {shpPath, shxPath})
            std::filesystem::last_write_time(file, old);
        const std::string shapes = readFile(shpPath) + readFile(shxPath);

        ShpDataStore* store = open(shpPath, true);
        ASSERT_NE(store, nullptr) << c.name;
        for (int fid = 0; fid < 3; ++fid) {
            FeaturePtr feature(store->GetFeature(fid));
            // The geometry read with the feature goes back along with the new value, so the store
            // has to find out by itself that it is unchanged.
            feature->ChangeAttribute(1, Variant(("new" + std::to_string(fid)).c_str()));
            EXPECT_TRUE(store->UpdateFeature(feature.get())) << c.name;
        }
        store->ResetReading();
        closeAll();
        EXPECT_EQ(readFile(shpPath) + readFile(shxPath), shapes) << c.name;
        EXPECT_EQ(std::filesystem::last_write_time(shpPath), old) << c.name;
        EXPECT_EQ(std::filesystem::last_write_time(shxPath), old) << c.name;

        store = open(shpPath, true);
        for (int fid = 0; fid < 3; ++fid)
            EXPECT_STREQ(FeaturePtr(store->GetFeature(fid))->Attributemap().at(1).toString(),
                         ("new" + std::to_string(fid)).c_str())
                << c.name;
        // The changed shape of record 1 is written.
        const std::string movedPath = path(std::string(c.name) + "-moved.shp");
        // The new shape goes through a layer of its own, so it comes back from the store's reader
        // as the same kind of geometry as the one it replaces.
        SHPHandle moved = SHPCreate(movedPath.c_str(), c.shapeType);
        writeRecord(moved, c.shapeType, c.movedParts);
        SHPClose(moved);
        ShpDataStore* source = open(movedPath);
        FeaturePtr feature(store->GetFeature(1));
        // The feature it is taken from ends with this statement, while the update comes after it;
        // the geometry handed over has to outlast its source.
        feature->SetGeometry(FeaturePtr(source->GetFeature(0))->GetGeometry(), false);
        ASSERT_TRUE(store->UpdateFeature(feature.get())) << c.name;
        store->ResetReading();
        closeAll();
        EXPECT_NE(readFile(shpPath) + readFile(shxPath), shapes) << c.name;
        ASSERT_NE(open(shpPath), nullptr) << c.name;
        // The raw records are read here, since they show where each part starts on disk.
        SHPHandle written = static_cast<SHPHandle>(m_connections.back()->GetSHPInfo());
        for (int fid = 0; fid < 3; ++fid) {
            SHPObject* record = SHPReadObject(written, fid);
            const std::vector<Part>& expected = fid == 1 ? c.movedParts : c.parts;
            // shapelib gives points a part count of 0, but their vertex still needs a part to go
            // into.
            std::vector<Part> got(static_cast<size_t>(record->nParts > 0 ? record->nParts : 1));
            for (int v = 0; v < record->nVertices; ++v) {
                size_t part = 0;
                // Finds the last part that starts at or before v: with starts 0 and 3, vertex 2
                // falls into part 0 and vertex 3 into part 1. A single part never looks at the
                // starts, which points do not have.
                while (part + 1 < got.size() && record->panPartStart[part + 1] <= v)
                    ++part;
                got[part].emplace_back(record->padfX[v], record->padfY[v]);
            }
            SHPDestroyObject(record);
            EXPECT_EQ(got, expected) << c.name << " record " << fid;
        }
        closeAll();
    }
}

TEST_F(ShpDataStoreTest, FiltersTakeEffectAtTheNextPass)
{
    ShpDataStore* store = open(writePoints("filters", 10));
    ASSERT_NE(store, nullptr);
    store->SetSpatialFilterRect(2, 2, 5, 5, SpatialOperations_Intersects);
    // Point i lies at (i, i), and the edge of the rectangle counts, so 2 and 5 are in.
    EXPECT_EQ(pass(store), (std::vector<int>{2, 3, 4, 5}));

    store->ResetReading();
    EXPECT_EQ(FeaturePtr(store->GetNextFeature())->FID(), 2);
    store->SetAttributeFilter("ID >= 4 AND NAME <> 'n5'");
    // Without ResetReading the started pass goes on.
    EXPECT_EQ(FeaturePtr(store->GetNextFeature())->FID(), 3);
    // A new pass applies both filters: the rectangle leaves 2 to 5, the condition drops 2 and 3 by
    // ID and 5 by name.
    EXPECT_EQ(pass(store), (std::vector<int>{4}));

    // A null geometry lifts the spatial filter and leaves the attribute filter standing.
    store->SetSpatialFilter(nullptr, SpatialOperations_Intersects, false);
    EXPECT_EQ(pass(store), (std::vector<int>{4, 6, 7, 8, 9}));

    // The rectangle takes in every point but no ID is 100. An empty selection has to end the pass
    // at once, not be taken for no filter.
    store->SetAttributeFilter("ID = 100");
    store->SetSpatialFilterRect(0, 0, 9, 9, SpatialOperations_Intersects);
    store->ResetReading();
    EXPECT_EQ(store->GetNextFeature(), nullptr);

    // A condition that cannot be read selects nothing.
    store->SetAttributeFilter("ID >");
    EXPECT_TRUE(pass(store).empty());
    EXPECT_TRUE(ids(store->CriteriaQuery("NOSUCH = 1", nullptr, SpatialOperations_Intersects)).empty());
    // The store's own filters do not touch a query.
    EXPECT_EQ(ids(store->CriteriaQuery("FEA_UID IN (1, 3)", nullptr, SpatialOperations_Intersects)),
              (std::vector<int>{1, 3}));
}

TEST_F(ShpDataStoreTest, BatchesAndFlushesKeepTheFilesConsistent)
{
    ShpDataStore* store = open(writePoints("batch", 0), true);
    ASSERT_NE(store, nullptr);
    // Keeps the features alive: the list passed to the insert holds bare pointers to them.
    std::vector<FeaturePtr> owned;
    StoreCoreVectorT<Feature*> features;
    for (int i = 0; i < 1000; ++i) {
        owned.emplace_back(Feature::CreateFeature());
        owned.back()->SetFeatureSchema(store->GetFeatureSchema());
        owned.back()->AddAttribute(1, Variant(i));
        owned.back()->SetGeometry(GeometryFactory::createPoint(i, -i), true);
        features.push_back(owned.back().get());
    }
    store->SetUpdateSpatialIndex(false);
    EXPECT_TRUE(store->InsertFeature(features));
    store->SetUpdateSpatialIndex(true);
    store->ResetReading();
    EXPECT_EQ(store->GetFeatureCount(true), 1000);
    closeAll();

    // Another reader sees every record, and the saved index agrees.
    ShpDataStore* again = open(path("batch.shp"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetFeatureCount(true), 1000);
    const GeometryPtr window(Envelope(10, -20, 20, -10).toPolygon());
    // Point i lies at (i, -i), so the window holds i from 10 to 20, both edges included: 11
    // points.
    EXPECT_EQ(ids(again->CriteriaQuery(nullptr, window.get(), SpatialOperations_Intersects)).size(), 11u);
    const Envelope extent = again->GetExtent(false);
    EXPECT_EQ(extent.getMinY(), -999.0);
    EXPECT_EQ(extent.getMaxX(), 999.0);
}

TEST_F(ShpDataStoreTest, CutOffFilesAreRefusedNamingTheFile)
{
    // Records the .shx points to past the end of a cut-off .shp, and records
    // a cut-off .dbf no longer holds, are not read as if they were there.
    const std::string shpPath = writePoints("cut", 50);
    // A point record takes 28 bytes after a header of 100, so 50 make 1500. In the first 750 only
    // records 0 to 22 are whole, while the .shx still lists all 50.
    std::filesystem::resize_file(shpPath, std::filesystem::file_size(shpPath) / 2);
    LastError::clear();
    EXPECT_EQ(open(shpPath), nullptr);
    EXPECT_NE(LastError::text().find(path("cut.shx") + ": entry of record "), std::string::npos)
        << LastError::text();

    const std::string dbfCut = writePoints("dbfcut", 50);
    // The header of 97 bytes and 50 rows of 30 make about 1597; three quarters leave room for 36
    // whole rows, while the header still says 50.
    std::filesystem::resize_file(path("dbfcut.dbf"), std::filesystem::file_size(path("dbfcut.dbf")) * 3 / 4);
    LastError::clear();
    EXPECT_EQ(open(dbfCut), nullptr);
    EXPECT_NE(LastError::text().find(path("dbfcut.dbf") + ": the header claims 50 records"), std::string::npos)
        << LastError::text();
}

// The reference is the whole ".prj" of the layer bound last: a layer
// without one has none, whatever was bound before, and a long WKT is kept
// whole.
TEST_F(ShpDataStoreTest, SpatialReferenceFollowsTheLayerBoundLast)
{
    // Has to outlive the cases, since one of them points into its text.
    const std::string longWkt = "PROJCS[\"" + std::string(5000, 'x') + "\"]";
    struct Case {
        const char* name;
        const char* prj;  // null: no ".prj" beside the layer
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"without", nullptr, ""},
        {"long", longWkt.c_str(), longWkt},
        {"crlf", "GEOGCS[\"a\"]\r\n", "GEOGCS[\"a\"]"},
        {"empty", "", ""},
    };
    const std::string first = writePoints("first", 2);
    writeFile(path("first.prj"), "GEOGCS[\"first\"]");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shpPath = writePoints(c.name, 2);
        if (c.prj)
            writeFile(path(std::string(c.name) + ".prj"), c.prj);
        // Each case starts with a store bound to first, so a reference left over from that layer
        // would show after the next binding.
        ShpDataStore* store = open(first);
        ASSERT_NE(store, nullptr);
        EXPECT_STREQ(store->GetSpatialRef(), "GEOGCS[\"first\"]");
        ASSERT_TRUE(store->SetConnectionLyrRef(connect(shpPath), "layer"));
        // A missing .prj has to give an empty text rather than null, which std::string cannot be
        // built from.
        EXPECT_EQ(std::string(store->GetSpatialRef()), c.expected);
    }
}

TEST_F(ShpDataStoreTest, TheRegistryLoadsTheProvider)
{
    const std::string shpPath = writePoints("registry", 4);
    // The registry is asked by provider name, and the test then goes through the general
    // interfaces without naming a shapefile class.
    Connection* connection = DataDriverManager::createConnection("StoreCore.SHP", shpPath.c_str(), false);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->GetConnectionState(), ConnectionState_Open);
    EXPECT_EQ(connection->GetDatastoreType(), DatastoreType_SHP);
    DataStore* store = DataDriverManager::createDataStore(connection, "registry");
    ASSERT_NE(store, nullptr);
    GeneralDataStore* table = store;
    EXPECT_EQ(table->GetFeatureCount(true), 4);
    EXPECT_EQ(table->GetDataStoreClassType(), DataStoreClassType_Feature);
    // Neither object belongs to the fixture, so both are released here, the store first because it
    // works on the connection.
    store->Dispose();
    connection->Dispose();
}

}  // namespace
}  // namespace ShapeStoreTests
