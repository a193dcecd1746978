// Feature layers on disk: what is written reads back equal, through the
// store and through plain SQLite.

#include "DbTestSupport.h"

#include <Geometries/GeometryCollection.h>

#include <DbStore/SQLiteDataStore.h>

#include <StoreCore/FileSync.h>
#include <StoreCore/LastError.h>
#include <StoreCore/PrepareStatement.h>
#include <StoreCore/ResultSet.h>
#include <StoreCore/SpatialLayerMeta.h>
#include <StoreCore/Variant.h>

#include <sqlite3.h>

#include <cstdio>
#include <cwchar>
#include <functional>

namespace VelDbStoreTests {

using StoreCore::Variant;

namespace {

// One column of the round-trip layer: its name, its declared type and the value written in every
// row. The type is checked against the schema read back, and the value against the attribute read
// back.
struct TypedValue {
    const char* field;
    DataType type;
    Variant value;
};

// The order of this list is what ties everything together: the value at position k belongs to
// field k + 1 of the schema, both when features are built and when they are checked. Many values
// sit where a narrower or signed path would bend them: 200 does not fit a signed byte, 65000
// exceeds 32767, 4000000000 exceeds 2147483647, and the 64-bit unsigned value has all bits set, so
// as a signed integer it would be -1.
std::vector<TypedValue> everyKindOfValue()
{
    // The leading zero byte shows whether the blob is handled by length: code that stopped at a
    // terminator would see nothing at all.
    const unsigned char bytes[] = {0, 1, 2, 255};
    return {
        {"C_CHAR", StoreCore::DataType_Character, Variant('x')},
        {"C_WCHAR", StoreCore::DataType_WCharacter, Variant(L'\x9053')},
        {"C_BOOL", StoreCore::DataType_Boolean, Variant(true)},
        {"C_BYTE", StoreCore::DataType_Byte, Variant(static_cast<unsigned char>(200))},
        {"C_DATE", StoreCore::DataType_DateTime, Variant(StoreCore::DateTime(2020, 5, 1, 10, 30, 0.5f))},
        {"C_DOUBLE", StoreCore::DataType_Double, Variant(0.1 + 0.2)},
        {"C_INT16", StoreCore::DataType_Int16, Variant(static_cast<short>(-1234))},
        {"C_INT32", StoreCore::DataType_Int32, Variant(-123456789)},
        {"C_INT64", StoreCore::DataType_Int64, Variant(-(static_cast<long long>(1) << 40))},
        {"C_UINT16", StoreCore::DataType_UInt16, Variant(static_cast<unsigned short>(65000))},
        {"C_UINT32", StoreCore::DataType_UInt32, Variant(4000000000u)},
        {"C_UINT64", StoreCore::DataType_UInt64, Variant(18446744073709551615ull)},
        {"C_SINGLE", StoreCore::DataType_Single, Variant(1.5e-7f)},
        {"C_STRING", StoreCore::DataType_String, Variant("O'Brien \"quoted\"")},
        {"C_WSTRING", StoreCore::DataType_WString, Variant(L"Stra\u00dfe \x9053\x8def")},
        {"C_BLOB", StoreCore::DataType_BLOB, Variant(bytes, sizeof(bytes))},
    };
}

// ASSERT failures in here return from this helper only, so the calling loop goes on to the next
// field. The field name is added to most messages because one loop checks all columns.
void expectSameValue(const Variant& expected, const Variant& actual, const char* field)
{
    // The types must agree before the switch, since both sides are then read through the accessor
    // chosen for the expected type.
    ASSERT_EQ(expected.type(), actual.type()) << field;
    switch (expected.type()) {
    case StoreCore::DataType_String:
        EXPECT_STREQ(expected.toString(), actual.toString()) << field;
        break;
    case StoreCore::DataType_WString:
        EXPECT_EQ(std::wcscmp(expected.toWString(), actual.toWString()), 0) << field;
        break;
    // Lengths are compared first and end the check on a mismatch; otherwise memcmp would run past
    // the end of a shorter buffer.
    case StoreCore::DataType_BLOB: {
        uint64_t a = 0;
        uint64_t b = 0;
        const unsigned char* x = expected.toByteBuffer(a);
        const unsigned char* y = actual.toByteBuffer(b);
        ASSERT_EQ(a, b) << field;
        EXPECT_EQ(std::memcmp(x, y, a), 0) << field;
        break;
    }
    // Compared part by part. The seconds are a float compared exactly, which works for the 0.5
    // used here because it has an exact binary form.
    case StoreCore::DataType_DateTime: {
        const StoreCore::DateTime d = expected.toDateTime();
        const StoreCore::DateTime e = actual.toDateTime();
        EXPECT_EQ(d.year, e.year);
        EXPECT_EQ(d.month, e.month);
        EXPECT_EQ(d.day, e.day);
        EXPECT_EQ(d.hour, e.hour);
        EXPECT_EQ(d.minute, e.minute);
        EXPECT_EQ(d.second, e.second);
        break;
    }
    default:
        // Scalars sit in the cell; equal cells are equal values.
        EXPECT_EQ(expected.toUInt64(), actual.toUInt64()) << field;
    }
}

// Gives the first column of the first row as text, numbers included, so a count of seven comes
// back as "7". A statement that does not compile, a result without rows and a NULL all give an
// empty string, so a comparison with non-empty text fails for each of them.
std::string sqlText(sqlite3* db, const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    std::string text;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW
        && sqlite3_column_text(stmt, 0) != nullptr)
        text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // The text was copied into the string before this, as SQLite's pointer dies with the
    // statement. After a failed prepare the statement is null, which sqlite3_finalize accepts.
    sqlite3_finalize(stmt);
    return text;
}

} // namespace

TEST(SQLiteDataStoreTest, LayerOnDiskReadsBackEqual)
{
    // Declared first, so it is destroyed last, after the stores and connections that use files in
    // it.
    TempFolder folder;
    const std::string path = folder.file("layers.sqlite");
    const std::vector<TypedValue> values = everyKindOfValue();
    // Built from the same list as the values, so names, types and attribute positions cannot drift
    // apart.
    std::vector<std::pair<const char*, DataType>> fields;
    for (const TypedValue& value : values)
        fields.emplace_back(value.field, value.type);
    std::unique_ptr<FeatureSchema> schema(layerSchema(fields, Geometries::GeometryType_Unknow));
    const char* reference = "GEOGCS[\"WGS 84\"]";
    // With a path and no connection the layer is created in that file; the in-memory tests pass a
    // null path and their open connection instead.
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        path.c_str(), "roads", schema.get(), reference, StoreCore::SpatialReferenceType_Wkt, nullptr));

    // Ordered by geometry type code, starting at 1: the entry at index 2, a ring, must parse to
    // type 3. The loop below asserts this, so a new shape has to go in the place of its code.
    const char* shapes[] = {"POINT (1 2)", "LINESTRING (0 0, 1 1, 2 0)", "LINEARRING (0 0, 4 0, 4 4, 0 0)",
        "POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0), (2 2, 2 3, 3 3, 3 2, 2 2))", "MULTIPOINT ((1 1), (2 2))",
        "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3, 4 2))",
        "MULTIPOLYGON (((0 0, 1 0, 1 1, 0 0)), ((5 5, 6 5, 6 6, 5 5)))"};
    std::vector<GeometryPtr> geometries;
    for (int type = 1; type <= 7; ++type) {
        geometries.push_back(wkt(shapes[type - 1]));
        ASSERT_EQ(geometries.back()->getGeometryType(), type);
    }
    {
        // The writing store and connection live only in this block, so the checks after it go
        // through a new connection and a new store rather than state left over from writing.
        auto connection = openConnection(path, true);
        DbStore::SQLiteDataStore store;
        ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "roads"));
        for (int i = 0; i < 7; ++i) {
            // Explicit ids 10, 20 up to 70 rather than consecutive ones, so an id renumbered on
            // the way would show up in the return value here or in the reading pass.
            Feature feature(10 * (i + 1), "", schema.get());
            for (size_t k = 0; k < values.size(); ++k)
                feature.AddAttribute(static_cast<int>(k + 1), values[k].value);
            // The false leaves ownership with the geometries vector, which has to outlive the
            // features because its entries are compared again when the layer is read back.
            feature.SetGeometry(geometries[static_cast<size_t>(i)].get(), false);
            EXPECT_EQ(store.InsertFeature(&feature), 10 * (i + 1)) << store.GetLastError();
        }
        store.ResetReading();
    }

    auto connection = openConnection(path, false);
    DbStore::SQLiteDataStore store;
    ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "roads"));
    EXPECT_STREQ(store.GetSpatialRef(), reference);
    EXPECT_EQ(store.GetRefFrameType(), StoreCore::SpatialReferenceType_Wkt);
    EXPECT_EQ(store.GetFeatureCount(true), 7);
    EXPECT_EQ(store.GetMaxFeatureID(), 70);
    FeatureSchema* read = store.GetFeatureSchema();
    EXPECT_STREQ(read->GetFIDColumn(), "FEA_UID");
    EXPECT_STREQ(read->GetGeometryColumn(), "GEOMETRY");
    for (size_t k = 0; k < values.size(); ++k) {
        const Field* field = read->GetField(k + 1);
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(field->Name(), values[k].field);
        EXPECT_EQ(field->Datatype(), values[k].type) << values[k].field;
        // Only the DataType_String column is expected to have length 20; the wide string and the
        // blob have 10 like the numeric columns.
        EXPECT_EQ(field->Length(), values[k].type == StoreCore::DataType_String ? 20 : 10);
    }
    store.ResetReading();
    int count = 0;
    // Each feature handed out belongs to the caller and is destroyed at the end of the loop body;
    // a null pointer ends the pass.
    while (Feature* feature = store.GetNextFeature()) {
        EXPECT_EQ(feature->FID(), 10 * (count + 1));
        for (size_t k = 0; k < values.size(); ++k) {
            ASSERT_TRUE(feature->Attributemap().find(static_cast<int>(k + 1))) << values[k].field;
            expectSameValue(values[k].value, feature->Attributemap().at(static_cast<int>(k + 1)), values[k].field);
        }
        ASSERT_NE(feature->GetGeometry(), nullptr);
        // Comparing the blob forms covers the kind of geometry and its coordinates in one step,
        // for all seven shapes.
        EXPECT_EQ(blobOf(feature->GetGeometry()), blobOf(geometries[static_cast<size_t>(count)].get()));
        Feature::DestroyFeature(feature);
        ++count;
    }
    // The checks in the loop would also hold for a pass that ended early, so the number of
    // features is checked separately.
    EXPECT_EQ(count, 7);

    // Any SQLite client sees the metadata row, the blobs and the index.
    sqlite3* db = connection->Handle();
    using StoreCore::SpatialLayerMeta;
    EXPECT_EQ(sqlText(db, "SELECT F_ID_COLUMN || ',' || F_GEOMETRY_COLUMN FROM FEATURE_LAYER_META WHERE "
                          "F_TABLE_NAME = 'roads'"),
        "FEA_UID,GEOMETRY");
    EXPECT_EQ(sqlText(db, "SELECT REFERENCE FROM SPATIAL_REF_SYS_DMP JOIN FEATURE_LAYER_META USING (SRID)"), reference);
    // The union of the seven envelopes: the polygon reaches furthest, to 10 10, and no shape goes
    // below 0 0.
    EXPECT_EQ(sqlText(db, "SELECT LAYER_EXTENT FROM FEATURE_LAYER_META"), "0 0 10 10");
    EXPECT_EQ(sqlText(db, "SELECT count(*) FROM rtree_roads_GEOMETRY"), "7");
    // The LIMIT stands in the subquery because group_concat folds all rows into one; outside, it
    // would limit that single row and not the rows that are joined.
    EXPECT_EQ(sqlText(db, "SELECT group_concat(typeof(GEOMETRY)) FROM (SELECT GEOMETRY FROM roads LIMIT 2)"),
        "blob,blob");
    EXPECT_EQ(sqlText(db, "SELECT C_STRING FROM roads WHERE FEA_UID = 10"), "O'Brien \"quoted\"");
}

// A database on a file that a commit syncs before moving it into place (a
// new database staged whole) keeps its rollback journal in memory and does
// not sync, whichever way its path is spelled; a rollback there still
// undoes; it is made with 16 KB pages. Every other database keeps its
// journal on disk, syncs fully and has SQLite's usual 4 KB pages.
TEST(SQLiteDataStoreTest, FileSyncedAtCommitJournalsInMemoryAndStillRollsBack)
{
    TempFolder folder;
    std::filesystem::create_directory(folder.file("out"));
    const std::string staged = folder.file("out/staged.sqlite");
    const std::string plain = folder.file("plain.sqlite");
    // Registered under a roundabout spelling while everything below uses the direct one, so the
    // two must be recognised as the same file. This comes before CreateLayer because SQLite fixes
    // the page size once a database has content.
    StoreCore::FileSync::syncAtCommit(folder.file("out/../out/./staged.sqlite"));
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"NAME", StoreCore::DataType_String}}));
    // Both files get the same layer in the same way, so the differences checked below come from
    // the registration alone.
    for (const std::string& path : {staged, plain})
        ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
            path.c_str(), "a", schema.get(), "", StoreCore::SpatialReferenceType_Wkt, nullptr));
    {
        auto connection = openConnection(staged, true);
        sqlite3* db = connection->Handle();
        EXPECT_EQ(sqlText(db, "PRAGMA journal_mode"), "memory");
        // SQLite reports this setting as a number: 0 is OFF, and the 2 expected for the plain file
        // is FULL.
        EXPECT_EQ(sqlText(db, "PRAGMA synchronous"), "0");
        EXPECT_EQ(sqlText(db, "PRAGMA page_size"), "16384");
        ASSERT_TRUE(connection->BeginTransaction());
        EXPECT_EQ(connection->Execute("CREATE TABLE extra (x)"), 0);
        // SQLite puts a rollback journal on disk beside the database, with this suffix. It is
        // looked for while the transaction is open and has already written, the moment at which
        // the plain database below does have one.
        EXPECT_FALSE(std::filesystem::exists(staged + "-journal"));
        ASSERT_TRUE(connection->RollbackTransaction());
        // Creating a table is part of the transaction in SQLite, so the rollback removes it. The
        // next check makes sure that the layer committed earlier is still there.
        EXPECT_EQ(sqlText(db, "SELECT count(*) FROM sqlite_master WHERE name = 'extra'"), "0");
        EXPECT_EQ(sqlText(db, "SELECT count(*) FROM sqlite_master WHERE name = 'a'"), "1");
    }
    {
        auto connection = openConnection(plain, true);
        EXPECT_EQ(sqlText(connection->Handle(), "PRAGMA journal_mode"), "delete");
        EXPECT_EQ(sqlText(connection->Handle(), "PRAGMA synchronous"), "2");
        EXPECT_EQ(sqlText(connection->Handle(), "PRAGMA page_size"), "4096");
        ASSERT_TRUE(connection->BeginTransaction());
        EXPECT_EQ(connection->Execute("CREATE TABLE extra (x)"), 0);
        // The counterpart to the staged file: the same write in an open transaction leaves a
        // journal on disk here, which also shows that the missing file above means something.
        EXPECT_TRUE(std::filesystem::exists(plain + "-journal"));
        ASSERT_TRUE(connection->RollbackTransaction());
    }
    // Ended under the direct spelling although it was registered under the other one.
    StoreCore::FileSync::endSyncAtCommit(staged);
    EXPECT_FALSE(StoreCore::FileSync::isSyncedAtCommit(staged));
    // These journal modes belong to a connection and are not stored in the file, so a connection
    // opened after the registration has ended is needed to see the usual mode again.
    auto connection = openConnection(staged, true);
    EXPECT_EQ(sqlText(connection->Handle(), "PRAGMA journal_mode"), "delete");
}

TEST(SQLiteDataStoreTest, AttributeFilterAndRectangleGiveMatchingIdsAscending)
{
    // An in-memory database exists only inside its connection, so layer creation and the store
    // must share this one.
    auto connection = openConnection(":memory:", true);
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"CODE", StoreCore::DataType_Int32}}));
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        nullptr, "points", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, connection.get()));
    DbStore::SQLiteDataStore store;
    ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "points"));
    // Inserted out of order: results come back by ascending id all the same.
    for (int i : {9, 3, 7, 0, 5, 1, 8, 2, 6, 4}) {
        Feature feature(i, "", schema.get());
        // Code, x and y all equal the id, so the expected ids of each query below can be read
        // straight off its condition. Id 0 is an ordinary id here.
        feature.AddAttribute(1, Variant(i));
        GeometryPtr point = wkt(("POINT (" + std::to_string(i) + " " + std::to_string(i) + ")").c_str());
        feature.SetGeometry(point.get(), false);
        ASSERT_EQ(store.InsertFeature(&feature), i);
    }
    // Runs a whole pass under the filters set at that moment and keeps the ids in the order they
    // were handed out, so the comparisons check order as well as membership.
    auto pass = [&]() {
        std::vector<int> fids;
        store.ResetReading();
        while (Feature* feature = store.GetNextFeature()) {
            fids.push_back(feature->FID());
            Feature::DestroyFeature(feature);
        }
        return fids;
    };
    store.SetAttributeFilter("CODE > 5");
    EXPECT_EQ(pass(), (std::vector<int>{6, 7, 8, 9}));
    // The rectangle joins the attribute filter and does not replace it: the square holds 0 to 7,
    // the code condition holds 6 to 9, and both leave 6 and 7.
    store.SetSpatialFilterRect(0, 0, 7.5, 7.5, StoreCore::SpatialOperations_Intersects);
    EXPECT_EQ(pass(), (std::vector<int>{6, 7}));
    EXPECT_EQ(ids(store.GetSelection()), (std::vector<int>{6, 7}));

    GeometryPtr window = wkt("POLYGON ((0 0, 7.5 0, 7.5 7.5, 0 7.5, 0 0))");
    EXPECT_EQ(ids(store.CriteriaQuery("CODE > 5", window.get(), StoreCore::SpatialOperations_Intersects)),
        (std::vector<int>{6, 7}));
    // The filters set on the store play no part in CriteriaQuery. Features 8 and 9 lie outside the
    // rectangle still set above, and 3, found by the next query, fails the code condition still
    // set; both results appear all the same.
    EXPECT_EQ(ids(store.CriteriaQuery(nullptr, window.get(), StoreCore::SpatialOperations_Disjoint)),
        (std::vector<int>{8, 9}));
    GeometryPtr line = wkt("LINESTRING (2 2, 4 4)");
    // A point at an end of the line lies on its boundary: covered, not within.
    EXPECT_EQ(ids(store.CriteriaQuery("", line.get(), StoreCore::SpatialOperations_Within)), (std::vector<int>{3}));
    EXPECT_EQ(ids(store.CriteriaQuery("", line.get(), StoreCore::SpatialOperations_CoveredBy)),
        (std::vector<int>{2, 3, 4}));
    // Both filters have to be cleared, each by its own call, before a pass covers all ten features
    // again.
    store.SetAttributeFilter(nullptr);
    store.SetSpatialFilter(nullptr, StoreCore::SpatialOperations_Intersects, false);
    EXPECT_EQ(pass().size(), 10u);
}

// A pass without filters reads the layer in blocks; whatever the pass writes
// in between, it hands out every feature that was there when it began once,
// by ascending id, and none it inserted itself.
TEST(SQLiteDataStoreTest, WholeLayerPassSeesEachFeatureOnceWhateverItWrites)
{
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"CODE", StoreCore::DataType_Int32}}));
    // Ids with gaps, over several blocks of a pass.
    std::vector<int> all;
    std::vector<int> withoutDeleted;
    // Ids run 3, 6 up to 9000. The second list leaves out what the deleting case removes: above
    // 4500 an id is even exactly when i is, so 4503 (i = 1501) stays and 4506 (i = 1502) goes.
    // That leaves 2250 ids, the last being 8997.
    for (int i = 1; i <= 3000; ++i) {
        all.push_back(i * 3);
        if (i * 3 <= 4500 || i % 2 != 0)
            withoutDeleted.push_back(i * 3);
    }
    // Without a filter a pass reads blocks of ids; with one, the list of
    // matching ids. Both behave alike.
    for (const char* filter : {"", "CODE >= -1"}) {
        auto connection = openConnection(":memory:", true);
        ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
            nullptr, "pts", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, connection.get()));
        DbStore::SQLiteDataStore store;
        ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "pts"));
        for (int fid : all) {
            Feature feature(fid, "", schema.get());
            feature.AddAttribute(1, Variant(0));
            GeometryPtr point = wkt(("POINT (" + std::to_string(fid) + " 0)").c_str());
            feature.SetGeometry(point.get(), false);
            ASSERT_EQ(store.InsertFeature(&feature), fid);
        }
        store.SetAttributeFilter(filter);
        int inserted = 0;
        struct Case {
            const char* name;
            // What the pass writes when it reaches a feature.
            std::function<void(Feature&)> write;
            // A reference to one of the two lists above, which outlive the cases.
            const std::vector<int>& expected;
        };
        // The cases run in this order on one store, and each finds what the earlier ones wrote.
        // The deleting case must come before the inserting one, whose expected list already lacks
        // the deleted ids, and after those that expect every id.
        const std::vector<Case> cases = {
            {"plain", [](Feature&) {}, all},
            {"updates", [&](Feature& feature) {
                 feature.ChangeAttribute(1, Variant(feature.FID()));
                 EXPECT_TRUE(store.UpdateFeature(&feature));
             }, all},
            {"changes ahead", [&](Feature& feature) {
                 // Acts once, at the first feature, and rewrites the tenth, which the pass has yet
                 // to hand out.
                 if (feature.FID() != 3)
                     return;
                 Feature* ahead = store.GetFeature(30);
                 ASSERT_NE(ahead, nullptr);
                 ahead->ChangeAttribute(1, Variant(777));
                 EXPECT_TRUE(store.UpdateFeature(ahead));
                 Feature::DestroyFeature(ahead);
             }, all},
            {"deletes ahead", [&](Feature& feature) {
                 // Fires at the feature halfway through the layer. The loop steps over even ids,
                 // and many of them, such as 4502, were never in the layer; the results of those
                 // deletes are ignored.
                 if (feature.FID() == 4500)
                     for (int fid = 4502; fid <= 9000; fid += 2)
                         store.DeleteFeature(fid);
             }, withoutDeleted},
            {"inserts", [&](Feature& feature) {
                 // Of the multiples of 900 only 900, 1800, 2700, 3600 and 4500 are left after the
                 // deletions, as 5400 and the later ones are even ids above 4500. That is why five
                 // inserts are expected at the end.
                 if (feature.FID() % 900 != 0)
                     return;
                 Feature added(-1, "", schema.get());
                 added.AddAttribute(1, Variant(-1));
                 GeometryPtr point = wkt("POINT (0 1)");
                 added.SetGeometry(point.get(), false);
                 // The id -1 leaves the choice to the store. The id it picks lies above every
                 // remaining one and so ahead of the pass, where a pass that simply read on to the
                 // end of the table would run into it.
                 EXPECT_GT(store.InsertFeature(&added), withoutDeleted.back());
                 ++inserted;
             }, withoutDeleted},
        };
        for (const Case& c : cases) {
            std::vector<int> seen;
            int codeOf30 = 0;
            store.ResetReading();
            while (Feature* feature = store.GetNextFeature()) {
                // The write happens while the feature is still held and before its id is noted, so
                // each case acts in the middle of the pass.
                c.write(*feature);
                seen.push_back(feature->FID());
                if (feature->FID() == 30)
                    codeOf30 = feature->Attributemap().at(1).toInt32();
                Feature::DestroyFeature(feature);
            }
            EXPECT_EQ(seen, c.expected) << c.name << ", filter: " << filter;
            // The feature written ahead of the pass is handed out as written.
            if (std::string(c.name) == "changes ahead") {
                EXPECT_EQ(codeOf30, 777) << filter;
            }
        }
        EXPECT_EQ(inserted, 5);
        // Cleared so that the count covers the whole layer: 2250 features left plus 5 inserted
        // make 2255.
        store.SetAttributeFilter(nullptr);
        EXPECT_EQ(store.GetFeatureCount(true), static_cast<int>(withoutDeleted.size()) + inserted);
        // Id 4497 lies below the deleted range and is touched only by the updating case, which set
        // its code to its id, so it shows that updates made during a pass were kept.
        Feature* updated = store.GetFeature(4497);
        ASSERT_NE(updated, nullptr);
        EXPECT_EQ(updated->Attributemap().at(1).toInt32(), 4497);
        Feature::DestroyFeature(updated);
    }
}

TEST(SQLiteDataStoreTest, IndexFollowsWritesEvenWhenUpdatesAreDeferred)
{
    auto connection = openConnection(":memory:", true);
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"CODE", StoreCore::DataType_Int32}}));
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        nullptr, "pts", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, connection.get()));
    DbStore::SQLiteDataStore store;
    ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "pts"));
    // Counts the rows of the index table directly on the SQLite handle. Going around the store
    // matters, because a spatial query through it would fill in the deferred entries and hide that
    // they were missing.
    auto indexRows = [&]() {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(connection->Handle(), "SELECT count(*) FROM rtree_pts_GEOMETRY", -1, &stmt, nullptr);
        sqlite3_step(stmt);
        int rows = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        return rows;
    };
    store.SetUpdateSpatialIndex(false);
    for (int i = 0; i < 3; ++i) {
        Feature feature(-1, "", schema.get());
        GeometryPtr point = wkt(("POINT (" + std::to_string(i) + " 0)").c_str());
        feature.SetGeometry(point.get(), false);
        // With ids left to the store, an empty layer numbers from 1, so feature 1 is at x = 0,
        // feature 2 at x = 1 and feature 3 at x = 2.
        EXPECT_EQ(store.InsertFeature(&feature), i + 1);
    }
    // The three features are stored, but with index updates switched off none has an entry yet.
    EXPECT_EQ(indexRows(), 0);
    GeometryPtr window = wkt("POLYGON ((-1 -1, 10 -1, 10 1, -1 1, -1 -1))");
    // A spatial query brings the index up to date first.
    EXPECT_EQ(ids(store.CriteriaQuery(nullptr, window.get(), StoreCore::SpatialOperations_Intersects)),
        (std::vector<int>{1, 2, 3}));
    store.SetUpdateSpatialIndex(true);
    EXPECT_EQ(indexRows(), 3);

    Feature* moved = store.GetFeature(2);
    ASSERT_NE(moved, nullptr);
    // Far outside the query window, so a stale index entry or an old geometry for feature 2 would
    // show up in the query below.
    GeometryPtr far = wkt("POINT (50 50)");
    moved->SetGeometry(far.get(), false);
    EXPECT_TRUE(store.UpdateFeature(moved));
    Feature::DestroyFeature(moved);
    EXPECT_TRUE(store.DeleteFeature(3));
    // The second delete finds no row and reports false, so the result tells whether something was
    // removed.
    EXPECT_FALSE(store.DeleteFeature(3));
    EXPECT_EQ(ids(store.CriteriaQuery(nullptr, window.get(), StoreCore::SpatialOperations_Intersects)),
        (std::vector<int>{1}));
    // One entry each for features 1 and 2: the move replaced the entry of 2 instead of adding
    // another, and the delete took away that of 3.
    EXPECT_EQ(indexRows(), 2);
    EXPECT_EQ(store.GetFeatureCount(true), 2);
    Geometries::Envelope extent = store.GetExtent(true);
    // The extent follows the writes too: 0 comes from feature 1, and 50 from the new place of
    // feature 2.
    EXPECT_EQ(extent.getMinX(), 0);
    EXPECT_EQ(extent.getMaxX(), 50);
}

namespace {

// Collections nested past what the blob reader follows have no blob form;
// the result owns inner.
Geometries::Geometry* nestedPastTheBlobReader(Geometries::Geometry* inner)
{
    // Each round wraps the previous result in a new collection that takes ownership of it, so
    // after 40 rounds the caller holds only the outermost one and is responsible for the whole
    // chain.
    for (int depth = 0; depth < 40; ++depth) {
        Geometries::GeometryCollection* outer = Geometries::GeometryFactory::createGeometryCollection();
        outer->addGeometry(inner, true);
        inner = outer;
    }
    return inner;
}

} // namespace

TEST(SQLiteDataStoreTest, WritesThatCannotBeKeptAreRefused)
{
    auto connection = openConnection(":memory:", true);
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"CODE", StoreCore::DataType_Int32}}));
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        nullptr, "l", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, connection.get()));
    DbStore::SQLiteDataStore store;
    ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "l"));
    // Neither an attribute nor a geometry is set, and the insert is still accepted. What gets the
    // later features refused is a taken id or a geometry without a blob form, not a missing value.
    Feature first(4, "", schema.get());
    ASSERT_EQ(store.InsertFeature(&first), 4);
    EXPECT_EQ(store.GetLastError(), nullptr);

    // The id is taken: refused, not overwritten.
    Feature taken(4, "", schema.get());
    taken.AddAttribute(1, Variant(99));
    EXPECT_EQ(store.InsertFeature(&taken), -1);
    EXPECT_NE(store.GetLastError(), nullptr);

    // Collections nested past what the blob reader follows have no blob:
    // refused rather than stored without their geometry.
    Feature tooDeep(-1, "", schema.get());
    // The true hands the nested geometry to the feature, as nothing else here owns it.
    tooDeep.SetGeometry(nestedPastTheBlobReader(Geometries::GeometryFactory::createPoint(1, 2)), true);
    EXPECT_EQ(store.InsertFeature(&tooDeep), -1);
    EXPECT_EQ(store.GetFeatureCount(true), 1);

    StoreCore::StoreCoreVectorT<Feature*> batch;
    Feature fresh(-1, "", schema.get());
    batch.push_back(&fresh);
    batch.push_back(&taken);
    // A batch is not all or nothing: false says that at least one feature was refused, while the
    // others stay. Here the new feature is stored under 5, the id after 4, and that id is written
    // back into the feature.
    EXPECT_FALSE(store.InsertFeature(batch));
    EXPECT_EQ(store.GetFeatureCount(true), 2);
    EXPECT_EQ(fresh.FID(), 5);

    // Large batches go in by runs of rows through one statement: a feature
    // of a run that cannot be kept is refused alone, features without the
    // run's columns keep their own values, and every stored row carries the
    // id its feature was given. 100 features: 0 .. 31 a full run, a
    // geometry without blob form at 40, no code at 70, the last four fewer
    // than a run.
    const int count = 100;
    std::vector<std::unique_ptr<Feature>> features;
    StoreCore::StoreCoreVectorT<Feature*> large;
    for (int i = 0; i < count; ++i) {
        features.emplace_back(new Feature(-1, "", schema.get()));
        if (i != 70)
            features.back()->AddAttribute(1, Variant(1000 + i));
        // The x coordinate is the position in the batch, so the envelope read back later shows
        // whether a stored row got the geometry of its own feature.
        Geometries::Geometry* point = Geometries::GeometryFactory::createPoint(i, -i);
        features.back()->SetGeometry(i == 40 ? nestedPastTheBlobReader(point) : point, true);
        large.push_back(features.back().get());
    }
    EXPECT_FALSE(store.InsertFeature(large));
    EXPECT_NE(store.GetLastError(), nullptr);
    // Two features were stored before and 99 of the 100 are added, which makes 101.
    EXPECT_EQ(store.GetFeatureCount(true), 1 + count);
    // Ids continue after the 5 given above. The refused feature uses none up: position 39 gets 45,
    // position 41 gets 46, and position 40 keeps its -1.
    int expected = 6;
    for (int i = 0; i < count; ++i) {
        if (i == 40) {
            EXPECT_EQ(features[i]->FID(), -1);
            continue;
        }
        ASSERT_EQ(features[i]->FID(), expected++) << i;
        Feature* stored = store.GetFeature(features[i]->FID());
        ASSERT_NE(stored, nullptr) << i;
        // A NULL cell reads as no value.
        EXPECT_EQ(stored->Attributemap().find(1) ? stored->Attributemap().at(1).toInt32() : -1,
            i == 70 ? -1 : 1000 + i)
            << i;
        ASSERT_NE(stored->GetGeometry(), nullptr) << i;
        EXPECT_EQ(stored->GetGeometry()->getEnvelope().getMinX(), i) << i;
        Feature::DestroyFeature(stored);
    }

    // A read-only connection takes no writes.
    TempFolder folder;
    // The layer has to exist in a file before it can be opened for reading only, so it is created
    // there through its path first.
    const std::string path = folder.file("ro.sqlite");
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        path.c_str(), "l", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, nullptr));
    auto readOnly = openConnection(path, false);
    DbStore::SQLiteDataStore reader;
    ASSERT_TRUE(reader.SetConnectionLyrRef(readOnly.get(), "l"));
    Feature blocked(-1, "", schema.get());
    EXPECT_EQ(reader.InsertFeature(&blocked), -1);
    EXPECT_EQ(reader.GetFeatureCount(true), 0);
}

// The geometry type comes from the metadata row: a code that names no type
// reads as unknown, a known one as itself.
TEST(SQLiteDataStoreTest, StoredGeometryTypeCodesOutOfRangeReadAsUnknown)
{
    auto connection = openConnection(":memory:", true);
    std::unique_ptr<FeatureSchema> schema(layerSchema({}, Geometries::GeometryType_Polygon));
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        nullptr, "l", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, connection.get()));
    using StoreCore::SpatialLayerMeta;
    // The codes sit on both sides of the known ones: 8 and 15 are types while 9 and 16 are not,
    // and the extremes are a negative number and the largest 32-bit integer. The last case puts
    // the layer's own code back and must read as a polygon again.
    const std::pair<int, Geometries::GeometryType> cases[] = {{-1, Geometries::GeometryType_Unknow},
        {9, Geometries::GeometryType_Unknow}, {16, Geometries::GeometryType_Unknow},
        {2147483647, Geometries::GeometryType_Unknow}, {8, Geometries::GeometryType_GeometryCollection},
        {15, Geometries::GeometryType_MultiPolygonZ}, {4, Geometries::GeometryType_Polygon}};
    for (const auto& c : cases) {
        // No WHERE clause is needed, as this database holds a single layer and so a single
        // metadata row.
        const std::string sql = std::string("UPDATE \"") + SpatialLayerMeta::GetFeatureMetaTableName() + "\" SET \""
            + SpatialLayerMeta::GetFeatureMetaTableOfGeometryTypeField() + "\" = " + std::to_string(c.first);
        ASSERT_EQ(sqlite3_exec(connection->Handle(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        // A new store for each code binds to the layer after the update, so it cannot answer from
        // a schema read earlier.
        DbStore::SQLiteDataStore store;
        ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "l")) << c.first;
        EXPECT_EQ(store.GetFeatureSchema()->GetGeomType(), c.second) << c.first;
    }
}

} // namespace VelDbStoreTests

namespace VelDbStoreTests {
namespace {

// Damages the file at a leaf page in the middle of the table's b-tree: the
// root of a table of many rows is an interior page whose cells name its
// children in key order; the middle child gets an invalid page type, so a
// scan reads the rows before it and then fails.
bool damageMiddleLeaf(const std::string& path, const std::string& table)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    // The page size and root page are asked for through SQL while the database is open; it is
    // closed before the file is changed by hand.
    const long pageSize = std::stol(sqlText(db, "PRAGMA page_size"));
    const long root = std::stol(sqlText(db, "SELECT rootpage FROM sqlite_master WHERE name = '" + table + "'"));
    sqlite3_close(db);
    // Opened for update, so the existing content stays and single bytes can be overwritten in
    // place.
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> page(static_cast<size_t>(pageSize));
    bool done = false;
    // SQLite numbers pages from 1, so page 3 of a file with 4096-byte pages starts at offset 8192.
    // Type 0x05 marks an interior table page; a table small enough to fit its root page has
    // another type, and the function then returns false without writing.
    if (std::fseek(file, (root - 1) * pageSize, SEEK_SET) == 0 && std::fread(page.data(), 1, page.size(), file) == page.size()
        && page[0] == 0x05) {
        // The cell count is a two-byte big-endian number at offset 3 of the page header.
        const int cells = page[3] << 8 | page[4];
        // An interior page has a 12-byte header followed by two-byte cell offsets. With 10 cells
        // the middle one is number 5, and its offset is stored at byte 22.
        const int at = 12 + 2 * (cells / 2);
        const int cell = page[at] << 8 | page[at + 1];
        // A cell of an interior table page starts with the number of its child page, four bytes
        // with the highest first.
        const long child = static_cast<long>(page[cell]) << 24 | page[cell + 1] << 16 | page[cell + 2] << 8 | page[cell + 3];
        const unsigned char bad = 0x00;
        // At least four cells are required so that there are children on both sides of the damaged
        // one. The first byte of a page is its type, so this single byte is enough to make it
        // unreadable.
        done = cells >= 4 && std::fseek(file, (child - 1) * pageSize, SEEK_SET) == 0 && std::fwrite(&bad, 1, 1, file) == 1;
    }
    std::fclose(file);
    return done;
}

} // namespace

// A damaged file breaks a read off part way: that is an error naming the
// layer and why, never a shorter layer handed out as if it were whole.
TEST(SQLiteDataStoreTest, ReadsBrokenOffByADamagedFileFailInsteadOfEndingEarly)
{
    TempFolder folder;
    const std::string path = folder.file("damaged.sqlite");
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"NAME", StoreCore::DataType_String}}));
    // Together with names of 150 characters this gives 450000 bytes of text, over a hundred pages
    // of 4 KB, so the root becomes an interior page with enough children to damage one in the
    // middle.
    const int kCount = 3000;
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        path.c_str(), "points", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, nullptr));
    {
        auto connection = openConnection(path, true);
        DbStore::SQLiteDataStore store;
        ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "points"));
        for (int i = 0; i < kCount; ++i) {
            Feature feature(i, "", schema.get());
            feature.AddAttribute(1, Variant(std::string(150, static_cast<char>('a' + i % 26)).c_str()));
            GeometryPtr point = wkt(("POINT (" + std::to_string(i) + " 0)").c_str());
            feature.SetGeometry(point.get(), false);
            ASSERT_EQ(store.InsertFeature(&feature), i);
        }
    }
    // The writing connection was closed with the block above, so the file is complete on disk and
    // no open connection has it in use while it is changed.
    ASSERT_TRUE(damageMiddleLeaf(path, "points"));

    auto connection = openConnection(path, false);
    DbStore::SQLiteDataStore store;
    ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "points"));
    // Every id, and a spatial test that reads every row.
    StoreCore::LastError::clear();
    // The result must be empty although the rows before the damaged page can be read; a partial
    // list of ids would look like a valid answer.
    EXPECT_TRUE(store.CriteriaQuery(nullptr, nullptr, StoreCore::SpatialOperations_Intersects).empty());
    EXPECT_NE(StoreCore::LastError::text().find("stopped"), std::string::npos) << StoreCore::LastError::text();
    // No point of the layer lies here, so on an intact file every feature would be disjoint from
    // it. An empty result can therefore only come from the failed read.
    GeometryPtr far = wkt("POINT (-10 -10)");
    StoreCore::LastError::clear();
    EXPECT_TRUE(store.CriteriaQuery(nullptr, far.get(), StoreCore::SpatialOperations_Disjoint).empty());
    EXPECT_NE(StoreCore::LastError::text().find("stopped"), std::string::npos) << StoreCore::LastError::text();
    // A statement's rows end as at the last row, and leave the reason.
    StoreCore::LastError::clear();
    // Preparing succeeds on the damaged file, as the bad page is met only when rows are stepped
    // through.
    StoreCore::PrepareStatement* statement = connection->CreatePrepareStatement("SELECT NAME FROM points");
    ASSERT_NE(statement, nullptr);
    StoreCore::ResultSet* rows = statement->ExecuteQuery();
    ASSERT_NE(rows, nullptr);
    int read = 0;
    // Next returns false for the failure just as it does after the last row, so the loop alone
    // cannot tell them apart. The low count and the recorded error text do.
    while (rows->Next())
        ++read;
    EXPECT_LT(read, kCount);
    EXPECT_NE(StoreCore::LastError::text().find("reading rows stopped"), std::string::npos) << StoreCore::LastError::text();
    // The rows are given up before the statement that produced them.
    rows->Dispose();
    statement->Dispose();
}


// Closed lines written into a line layer read back as rings, and only they,
// whether a block goes in whole runs or row by row: the block below makes
// runs with no ring, one ring, many rings and rings only (the first ring
// creates the ring table), then rows left over; a store opened afterwards
// reads the marks from the database.
TEST(SQLiteDataStoreTest, RingsInALineLayerReadBackAsRingsInRunsAndRows)
{
    auto connection = openConnection(":memory:", true);
    std::unique_ptr<FeatureSchema> schema(
        layerSchema({{"CODE", StoreCore::DataType_Int32}}, Geometries::GeometryType_LineString));
    ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
        nullptr, "arcs", schema.get(), "", StoreCore::SpatialReferenceType_Uknown, connection.get()));
    DbStore::SQLiteDataStore store;
    ASSERT_TRUE(store.SetConnectionLyrRef(connection.get(), "arcs"));
    // Runs of 32 rows: the first with rings at 5 and 9, then none, one (at
    // 70), every third row, rings only; 11 rows after them.
    const int rows = 32 * 5 + 11;
    // The single rule for which ids are rings; the shapes written, the types expected and the list
    // of marks all come from it. In the fourth run, 97 to 128, it picks 99, 102 and so on up to
    // 126.
    auto isRing = [](int fid) {
        return fid == 5 || fid == 9 || fid == 70 || (fid > 96 && fid <= 128 && fid % 3 == 0) || fid > 128;
    };
    StoreCoreVectorT<Feature*> block;
    std::vector<GeometryPtr> shapes;
    for (int fid = 1; fid <= rows; ++fid) {
        const std::string x = std::to_string(fid);
        // Ids start at 1, so x is never 0 and the ring is always a real triangle. The line takes
        // the same three points without returning to the start, so closure is what sets the two
        // kinds apart.
        shapes.push_back(wkt(isRing(fid) ? ("LINEARRING (" + x + " 0, " + x + " 1, 0 1, " + x + " 0)").c_str()
                                         : ("LINESTRING (" + x + " 0, " + x + " 1, 0 1)").c_str()));
        // The ids are left to the store, and the checks below count on an empty layer giving 1, 2,
        // 3 in the order of the block.
        Feature* feature = new Feature(-1, "", schema.get());
        feature->AddAttribute(1, Variant(fid));
        // The shapes vector keeps ownership, so deleting the features after the insert leaves the
        // geometries alone.
        feature->SetGeometry(shapes.back().get(), false);
        block.push_back(feature);
    }
    EXPECT_TRUE(store.InsertFeature(block)) << store.GetLastError();
    for (Feature* feature : block)
        delete feature;
    store.ResetReading();
    // A store opened afterwards reads the marks from the database.
    DbStore::SQLiteDataStore reader;
    ASSERT_TRUE(reader.SetConnectionLyrRef(connection.get(), "arcs"));
    // Collects the expected marks in ascending order as one comma-separated text, beginning
    // 5,9,70,99, in the form group_concat produces.
    std::string marked;
    for (int fid = 1; fid <= rows; ++fid) {
        Feature* read = reader.GetFeature(fid);
        ASSERT_NE(read, nullptr) << fid;
        ASSERT_NE(read->GetGeometry(), nullptr) << fid;
        EXPECT_EQ(read->GetGeometry()->getGeometryType(),
            isRing(fid) ? Geometries::GeometryType_LinearRing : Geometries::GeometryType_LineString)
            << fid;
        Feature::DestroyFeature(read);
        if (isRing(fid))
            marked += (marked.empty() ? "" : ",") + std::to_string(fid);
    }
    // Compares the whole list of marks, so a line wrongly marked as a ring fails here just as a
    // missing ring does. The subquery sorts the ids to match the order in which the expected text
    // was built.
    EXPECT_EQ(sqlText(connection->Handle(),
                  "SELECT group_concat(FID) FROM (SELECT FID FROM FEATURE_RING_META WHERE F_TABLE_NAME = 'arcs' "
                  "ORDER BY FID)"),
        marked);
}

} // namespace VelDbStoreTests
