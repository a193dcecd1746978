// The in-memory copy of a layer's attributes that answers its conditions.

#include "ShapeAttributeCache.h"
#include "ShapeTestSupport.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <set>

namespace {

using namespace Vel;
using namespace Vel::StoreCore;
using Vel::Geometries::GeometryFactory;

// A point layer with CODE (N 10) = record number and the text columns given,
// each record's texts from text(record, column).
std::string writePoints(const std::string& shpPath, int records, const std::vector<std::string>& textColumns,
    const std::function<std::string(int, size_t)>& text)
{
    SHPHandle shp = SHPCreate(shpPath.c_str(), SHPT_POINT);
    DBFHandle dbf = DBFCreate(shpPath.c_str());
    DBFAddField(dbf, "CODE", FTInteger, 10, 0);
    for (const std::string& column : textColumns)
        DBFAddField(dbf, column.c_str(), FTString, 12, 0);
    for (int i = 0; i < records; ++i) {
        // Points fill rows of 1000: record 2 lies at (2, 0) and record 1500 at (500, 1). Tests
        // that pass a point as spatial filter rely on these places.
        double x = i % 1000;
        double y = i / 1000;
        SHPObject* point = SHPCreateSimpleObject(SHPT_POINT, 1, &x, &y, nullptr);
        // -1 appends, so the shape gets number i and pairs with table row i written below.
        SHPWriteObject(shp, -1, point);
        SHPDestroyObject(point);
        DBFWriteIntegerAttribute(dbf, i, 0, i);
        // Field 0 is CODE, so text column c is field c + 1.
        for (size_t c = 0; c < textColumns.size(); ++c)
            DBFWriteStringAttribute(dbf, i, static_cast<int>(c + 1), text(i, c).c_str());
    }
    DBFClose(dbf);
    SHPClose(shp);
    return shpPath;
}

// A point layer of n records with only CODE (N 10) = record number, written
// byte by byte: shapelib's record-at-a-time writing would dominate the test.
std::string writeManyPoints(const std::string& stem, int n)
{
    // The format mixes byte orders, so the caller picks one for each number: 9994 is 00 00 27 0A
    // big-endian and 0A 27 00 00 little-endian.
    auto put32 = [](std::string& out, uint32_t v, bool big) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(big ? (v >> (24 - 8 * i)) & 0xFF : (v >> (8 * i)) & 0xFF);
    };
    // Copies the double as it lies in memory, which matches the file's little-endian form on a
    // little-endian machine.
    auto putDouble = [](std::string& out, double v) {
        char bytes[8];
        std::memcpy(bytes, &v, 8);
        out.append(bytes, 8);
    };
    // The 100-byte header shared by .shp and .shx. Its length field counts 16-bit words, hence
    // bytes / 2, and covers the whole file with the header.
    auto header = [&](uint32_t bytes) {
        std::string h;
        put32(h, 9994, true);
        h.append(20, '\0');
        put32(h, bytes / 2, true);
        put32(h, 1000, false);
        put32(h, 1, false);
        // The extent as min x, min y, max x, max y. For 250000 records the last row is 249999 /
        // 1000 = 249; the max x of 999 is reached once there are 1000 records.
        for (double v : {0.0, 0.0, 999.0, static_cast<double>((n - 1) / 1000)})
            putDouble(h, v);
        h.append(32, '\0');
        return h;
    };
    // A .shp record takes 28 bytes: an 8-byte record header, a 4-byte shape type and two doubles.
    // An .shx entry takes 8, an offset and a length.
    std::string shp = header(100 + 28u * static_cast<uint32_t>(n));
    std::string shx = header(100 + 8u * static_cast<uint32_t>(n));
    std::string dbf;
    dbf += static_cast<char>(3);
    dbf += "\x7c\x01\x01";
    put32(dbf, static_cast<uint32_t>(n), false);
    // The header length, low byte first: 32 fixed bytes, one 32-byte field description and the
    // '\\r' that ends them make 65. It must change if a field is added.
    dbf += static_cast<char>(65);
    dbf += static_cast<char>(0);
    // The record length: one byte for the deletion flag and ten for CODE. The text formatted in
    // the loop below must have exactly this width, or later rows shift.
    dbf += static_cast<char>(11);
    dbf += static_cast<char>(0);
    dbf.append(20, '\0');
    std::string field = "CODE";
    field.append(11 - field.size(), '\0');
    field += 'N';
    field.append(4, '\0');
    field += static_cast<char>(10);
    field += static_cast<char>(0);
    field.append(14, '\0');
    dbf += field;
    dbf += '\r';
    for (int i = 0; i < n; ++i) {
        // Offsets are in 16-bit words: record i starts at byte 100 + 28 * i, which is word 50 + 14
        // * i. Record 1 is at word 64, byte 128.
        put32(shx, 50 + 14u * static_cast<uint32_t>(i), true);
        // The content length without the 8-byte record header: 20 bytes are 10 words. The .shx
        // entry and the record header must agree on it.
        put32(shx, 10, true);
        // Record numbers in the file count from 1, while CODE and the FIDs count from 0.
        put32(shp, static_cast<uint32_t>(i + 1), true);
        put32(shp, 10, true);
        put32(shp, 1, false);
        putDouble(shp, i % 1000);
        putDouble(shp, i / 1000);
        char value[16];
        // The leading blank is the deletion flag of a live record; the number is right-aligned in
        // ten places, so 42 becomes eleven bytes ending in "42".
        std::snprintf(value, sizeof(value), " %10d", i);
        dbf += value;
    }
    dbf += '\x1a';
    // The stream is a temporary, so each file is flushed and closed before the next one is opened
    // and before the path is returned.
    for (const auto& file : {std::make_pair(".shp", &shp), std::make_pair(".shx", &shx), std::make_pair(".dbf", &dbf)})
        std::ofstream(stem + file.first, std::ios::binary) << *file.second;
    return stem + ".shp";
}

using ShapeAttributeCacheTest = ShapeStoreTests::ShapeTest;
using ShapeStoreTests::GeometryPtr;

// Copies a query result into a std::vector, keeping its order, so that the expectations below
// check the order of the FIDs as well as their values.
std::vector<int> ids(const StoreCoreVectorT<int>& list) { return std::vector<int>(list.begin(), list.end()); }

TEST(ShapeAttributeCacheNameTest, TableNameComesFromTheLayerFile)
{
    // The folder and the last extension go, a leading digit gets an 's' in front, and blanks,
    // brackets and signs each become a 'd'. An inner dot stays, as in "l.v2".
    struct Case {
        const char* path;
        const char* table;
    } cases[] = {
        {"D:\\data\\2020 roads(new).shp", "s2020droadsdnewd"},
        {"D:\\data\\roads.shp", "roads"},
        {"/data/set/a-b#c*d&e!f@g$h%i^j+k=l.v2.shp", "adbdcdddedfdgdhdidjdkdl.v2"},
        {"plain", "plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShapeAttributeCache::tableName(c.path), c.table) << c.path;
}

TEST_F(ShapeAttributeCacheTest, ConditionsAreAnsweredAndRefilledAfterDeletes)
{
    const std::string shp = writePoints(path("roads.shp"), 10, {"NAME"},
        [](int i, size_t) { return i % 2 == 0 ? std::string("even") : std::string("odd"); });
    ShpDataStore* store = open(shp, true);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(ids(store->CriteriaQuery("CODE > 5", nullptr, SpatialOperations_Intersects)),
        (std::vector<int>{6, 7, 8, 9}));
    EXPECT_EQ(ids(store->CriteriaQuery("NAME = 'odd' AND CODE < 6", nullptr, SpatialOperations_Intersects)),
        (std::vector<int>{1, 3, 5}));
    // Record 2 is the point at (2, 0), so condition and geometry together leave one of the five
    // even records.
    GeometryPtr nearOrigin(GeometryFactory::createPoint(2, 0));
    EXPECT_EQ(ids(store->CriteriaQuery("NAME = 'even'", nearOrigin.get(), SpatialOperations_Intersects)),
        (std::vector<int>{2}));

    // Deletes two of the five odd records after the conditions above have already been answered,
    // so an answer from the old copy would still hold 3 and 7. The remaining FIDs keep their
    // numbers.
    ASSERT_TRUE(store->DeleteFeature(3));
    ASSERT_TRUE(store->DeleteFeature(7));
    store->ResetReading();
    EXPECT_EQ(ids(store->CriteriaQuery("NAME = 'odd'", nullptr, SpatialOperations_Intersects)),
        (std::vector<int>{1, 5, 9}));
    // The condition holds for every live record, so the pass shows that deleted records stay out
    // of a filtered reading too.
    store->SetAttributeFilter("CODE >= 0");
    EXPECT_EQ(pass(store), (std::vector<int>{0, 1, 2, 4, 5, 6, 8, 9}));

    // A refused condition selects nothing and leaves the file as it was.
    EXPECT_TRUE(ids(store->CriteriaQuery("1=1; ATTACH DATABASE 'x' AS x", nullptr, SpatialOperations_Intersects))
                    .empty());
    EXPECT_EQ(store->GetFeatureCount(true), 8);
}

TEST_F(ShapeAttributeCacheTest, ValueEditsReachTheCopyAtOnce)
{
    // Key updates run one condition per source record between their
    // writes: an edit of values keeps its row of the copy current, as the
    // file holds it, instead of leaving it stale until the next pass.
    const std::string shp = writePoints(path("edits.shp"), 6, {"NAME"},
        [](int i, size_t) { return "n" + std::to_string(i); });
    ShpDataStore* store = open(shp, true);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(ids(store->CriteriaQuery("NAME = 'n2'", nullptr, SpatialOperations_Intersects)), (std::vector<int>{2}));

    ShapeStoreTests::FeaturePtr own(store->GetFeature(2));
    // Attribute positions count from 1 here: 1 is CODE and 2 is NAME, as the queries for CODE = 20
    // and 'moved' confirm.
    own->ChangeAttribute(1, Variant(20));
    own->ChangeAttribute(2, Variant("moved"));
    ASSERT_TRUE(store->UpdateFeature(own.get()));
    // Another schema that carries the name alone; a text the column cuts.
    ShapeStoreTests::SchemaPtr other = ShapeStoreTests::makeSchema(
        Geometries::GeometryType_Point, {Field("name", "", DataType_String, 40, 0, "")}, Encoding_ASCII);
    // The second text has 16 characters and the column holds 12, so the copy must answer to
    // 'abcdefghijkl', the text as the file keeps it.
    for (const auto& edit : {std::make_pair(4, "moved"), std::make_pair(5, "abcdefghijklmnop")}) {
        ShapeStoreTests::FeaturePtr foreign(Feature::CreateFeature(edit.first));
        foreign->SetFeatureSchema(other.get());
        // Position 1 is "name" in this schema but CODE in the layer, so the value has to find its
        // column by name, whatever the case, and not by position.
        foreign->ChangeAttribute(1, Variant(edit.second));
        foreign->SetGeometry(GeometryFactory::createPoint(edit.first, 0), true);
        ASSERT_TRUE(store->UpdateFeature(foreign.get()));
    }
    // The second query asks for both old values of record 2; an empty answer shows that the edit
    // replaced its row and did not add another.
    const std::pair<const char*, std::vector<int>> queries[] = {
        {"NAME = 'moved'", {2, 4}},
        {"NAME = 'n2' OR CODE = 2", {}},
        {"CODE = 20", {2}},
        {"NAME = 'abcdefghijkl'", {5}},
    };
    // The first round runs before any ResetReading and sees the rows as the edits left them; the
    // second runs after one. Both must give the same answers.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& query : queries)
            EXPECT_EQ(ids(store->CriteriaQuery(query.first, nullptr, SpatialOperations_Intersects)), query.second)
                << query.first << (pass == 0 ? " before" : " after") << " the next pass";
        store->ResetReading();
    }
}

TEST_F(ShapeAttributeCacheTest, ColumnsDifferingOnlyInCaseStillMakeTheCache)
{
    // Column 0 holds "UP0" to "UP3" and column 1 "low0" to "low3", so a hit tells which of the two
    // columns was searched.
    const std::string shp = writePoints(path("dup.shp"), 4, {"NAME", "name"},
        [](int i, size_t column) { return (column == 0 ? "UP" : "low") + std::to_string(i); });
    ShpDataStore* store = open(shp);
    ASSERT_NE(store, nullptr);
    // A cache of the test's own, apart from the one the store uses for CriteriaQuery. The table
    // must be created from the schema before it can be filled.
    ShapeAttributeCache cache;
    ASSERT_TRUE(cache.create(shp.c_str(), store->GetFeatureSchema())) << cache.lastError();
    ASSERT_TRUE(cache.fill(*store, store->GetFeatureSchema())) << cache.lastError();
    std::vector<int> found;
    EXPECT_TRUE(cache.query("NAME = 'UP2'", found));
    EXPECT_EQ(found, (std::vector<int>{2}));
    // The later column is the cache's "name_1".
    EXPECT_TRUE(cache.query("name_1 = 'low3'", found));
    EXPECT_EQ(found, (std::vector<int>{3}));
    // Through the store, "name" in any case means the first of the two columns: 'UP1' is found
    // there, while the second holds 'low1'.
    EXPECT_EQ(ids(store->CriteriaQuery("name = 'UP1'", nullptr, SpatialOperations_Intersects)),
        (std::vector<int>{1}));
}

TEST_F(ShapeAttributeCacheTest, ColumnsAreIndexedWhenAConditionNamesThem)
{
    // One condition per record of another layer must find its rows through
    // an index on the key, not by a scan of the table.
    const std::string shp = writePoints(path("keys.shp"), 6, {"NAME", "name", "KIND"},
        [](int i, size_t column) { return (column == 0 ? "UP" : column == 1 ? "low" : "k") + std::to_string(i); });
    ShpDataStore* store = open(shp);
    ASSERT_NE(store, nullptr);
    ShapeAttributeCache cache;
    ASSERT_TRUE(cache.create(shp.c_str(), store->GetFeatureSchema())) << cache.lastError();
    ASSERT_TRUE(cache.fill(*store, store->GetFeatureSchema())) << cache.lastError();
    // The steps run in order on one cache, so the indexed set grows from step to step and holds
    // the columns of earlier conditions too. "code" is reported under the layer's spelling, CODE.
    struct Step {
        const char* condition;
        std::vector<int> found;
        std::set<std::string> indexed;
    } steps[] = {
        // A name inside a text value is no column of the condition.
        {"\"NAME\" = 'CODE KIND'", {}, {"NAME"}},
        {"code = 4", {4}, {"NAME", "CODE"}},
        {"\"name_1\" = 'low2' AND KIND = 'k2'", {2}, {"NAME", "CODE", "name_1", "KIND"}},
    };
    for (const Step& step : steps) {
        std::vector<int> found;
        EXPECT_TRUE(cache.query(step.condition, found)) << step.condition;
        EXPECT_EQ(found, step.found) << step.condition;
        EXPECT_EQ(cache.indexedColumns(), step.indexed) << step.condition;
    }
    // The indexes stay while the table is emptied and filled again.
    cache.clear();
    ASSERT_TRUE(cache.fill(*store, store->GetFeatureSchema()));
    std::vector<int> found;
    EXPECT_TRUE(cache.query("CODE = 5", found));
    EXPECT_EQ(found, (std::vector<int>{5}));
    // NAME, CODE, name_1 and KIND: the query after the refill names CODE, which already had its
    // index, so the count stays at four.
    EXPECT_EQ(cache.indexedColumns().size(), 4u);
}

TEST_F(ShapeAttributeCacheTest, AFailedCacheIsReportedAndTheTableAnswers)
{
    // A layer file named like the database's own metadata table cannot get a
    // cache table of that name.
    const std::string shp = writePoints(path("FEATURE_LAYER_META.shp"), 6, {"NAME"},
        [](int, size_t) { return std::string("x"); });
    ShpDataStore* store = open(shp);
    ASSERT_NE(store, nullptr);
    ShapeAttributeCache cache;
    // A failed create shows in three ways: the result is false, lastError has a text and exists
    // stays false.
    EXPECT_FALSE(cache.create(shp.c_str(), store->GetFeatureSchema()));
    EXPECT_FALSE(cache.lastError().empty());
    EXPECT_FALSE(cache.exists());
    // Not "no match": the layer answers by its table.
    EXPECT_EQ(ids(store->CriteriaQuery("CODE > 3", nullptr, SpatialOperations_Intersects)), (std::vector<int>{4, 5}));
}

TEST_F(ShapeAttributeCacheTest, QuarterMillionRecordsLoadInBatches)
{
    const int records = 250000;
    const std::string shp = writeManyPoints(path("big"), records);
    ShpDataStore* store = open(shp);
    ASSERT_NE(store, nullptr);
    ShapeAttributeCache cache;
    ASSERT_TRUE(cache.create(shp.c_str(), store->GetFeatureSchema()));
    // The clock starts after the layer is written and the table created, so the time covers the
    // fill alone.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(cache.fill(*store, store->GetFeatureSchema())) << cache.lastError();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The first batch takes one record more than the second, and the rest makes the third: 100001
    // + 100000 + 49999 = 250000.
    EXPECT_EQ(cache.lastBatches(), (std::vector<size_t>{100001, 100000, 49999}));
    std::vector<int> found;
    // The values sit at the batch edges: with records taken in order, 100000 ends the first batch,
    // 100001 begins the second and 249999 ends the last. A record lost or doubled at a seam would
    // show here.
    EXPECT_TRUE(cache.query("CODE IN (0, 100000, 100001, 249999)", found));
    EXPECT_EQ(found, (std::vector<int>{0, 100000, 100001, 249999}));
    // Filled once: a second fill finds the table full.
    ASSERT_TRUE(cache.fill(*store, store->GetFeatureSchema()));
    EXPECT_EQ(cache.lastBatches().size(), 3u);
    // The geometry was not read, and the flags are back.
    EXPECT_FALSE(store->GetFeatureSchema()->GetField(2)->IsIgnored());
    // The time is recorded and not compared with a limit, so a slow machine does not fail the
    // test.
    RecordProperty("fill_seconds", std::to_string(seconds));
}

} // namespace
