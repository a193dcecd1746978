// Conditions from outside: they select rows of the layer's own table and
// nothing else, however they are written.

#include "DbTestSupport.h"

#include <DbStore/SQLiteDataStore.h>
#include <DbStore/SQLiteGeneralDataStore.h>
#include <DbStore/SqlLimits.h>

#include <StoreCore/Variant.h>

#include <IO/StringConvert.h>

#include <sqlite3.h>

namespace VelDbStoreTests {

using StoreCore::Variant;

namespace {

// Sends attribute conditions to a store and checks both the ids that come back and the store's
// last error, since an empty result alone does not tell a refusal from a condition that matches
// nothing. The fixture creates a layer file, opens it, binds the store to the connection and
// inserts four rows; its tests then go through query() or the attribute filter. The tests after
// the fixture use in-memory connections and a general store to look at literals and text encoding.
class ConditionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_path = m_folder.file("cond.sqlite");
        m_schema.reset(layerSchema({{"CODE", StoreCore::DataType_Int32}, {"NAME", StoreCore::DataType_String}}));
        ASSERT_TRUE(DbStore::SQLiteDataStore::CreateLayer(
            m_path.c_str(), "roads", m_schema.get(), "", StoreCore::SpatialReferenceType_Uknown, nullptr));
        // CreateLayer has to come first: Open does not create a file that is missing, as
        // ConnectionTest shows.
        m_connection = openConnection(m_path, true);
        ASSERT_TRUE(m_store.SetConnectionLyrRef(m_connection.get(), "roads"));
        // Three of the names hold characters that mean something in SQL (a single quote, double
        // quotes, a semicolon), so a value mistaken for syntax changes the result.
        const char* names[] = {"O'Brien", "Main \"Street\"", "plain", "x; DROP TABLE roads"};
        // Row i gets id i and CODE 3 * i, so the codes are 0, 3, 6 and 9; the expected id lists
        // below rest on this. Keys 1 and 2 are CODE and NAME, as layerSchema numbers them.
        for (int i = 0; i < 4; ++i) {
            Feature feature(i, "", m_schema.get());
            feature.AddAttribute(1, Variant(i * 3));
            feature.AddAttribute(2, Variant(names[i]));
            ASSERT_EQ(m_store.InsertFeature(&feature), i);
        }
        m_store.ResetReading();
    }

    // Returns the matching ids as a plain vector that can be compared; the error stays in m_store
    // for the caller to read.
    std::vector<int> query(const std::string& condition)
    {
        return ids(m_store.CriteriaQuery(condition.c_str(), nullptr, StoreCore::SpatialOperations_Intersects));
    }

    // Members are destroyed in reverse order: the store goes before the connection it uses, and
    // the folder is removed last, after the connection is gone.
    TempFolder m_folder;
    std::string m_path;
    std::unique_ptr<FeatureSchema> m_schema;
    std::unique_ptr<DbStore::SQLiteDBConnection> m_connection;
    DbStore::SQLiteDataStore m_store;
};

} // namespace

TEST_F(ConditionTest, QuotedValuesAreBoundAndMatch)
{
    // In the fifth case IN (0, 9) gives rows 0 and 3, and the second half adds row 2, as "plain"
    // has five letters and CODE 6. The lower-case "code" must find the column too. A blank
    // condition selects every row.
    struct Case {
        const char* condition;
        std::vector<int> expected;
    } cases[] = {
        {"NAME = 'O''Brien'", {0}},
        {"\"NAME\" = 'Main \"Street\"'", {1}},
        {"NAME = 'x; DROP TABLE roads'", {3}},
        {"CODE >= 3 AND NAME LIKE 'p%'", {2}},
        {"code IN (0, 9) OR (length(NAME) = 5 AND CODE BETWEEN 1 AND 6)", {0, 2, 3}},
        {"CODE IN (SELECT CODE FROM roads WHERE CODE > 5)", {2, 3}},
        {"  ", {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(query(c.condition), c.expected) << c.condition;
        EXPECT_EQ(m_store.GetLastError(), nullptr) << c.condition;
    }
}

TEST_F(ConditionTest, HostileConditionsAreRefusedAndTouchNothing)
{
    // Neither file exists beforehand, so finding one after the loop means that a refused condition
    // ran all the same.
    const std::string attached = m_folder.file("x.db");
    const std::string written = m_folder.file("written.txt");
    // Some of these become valid SQL only through the text around them: "CODE > 0) OR (1=1" put
    // between parentheses reads "(CODE > 0) OR (1=1)" and would match every row. The others add a
    // statement, a comment, a parameter, another table, a function with effects outside the query,
    // an endless recursion or an unknown column.
    const std::string conditions[] = {
        "1=1; ATTACH DATABASE '" + attached + "' AS x",
        "CODE > 5; DROP TABLE roads",
        "NAME = 'O'Brien'",
        "CODE > 0) OR (1=1",
        "1) UNION SELECT 99 FROM roads WHERE (1",
        "CODE > 5 -- and the rest",
        "CODE > 5 /* hidden */",
        "CODE = ?",
        "CODE = :code",
        "CODE IN (SELECT 1 FROM sqlite_master)",
        "CODE IN (SELECT FEA_UID FROM FEATURE_LAYER_META)",
        "load_extension('" + m_folder.file("evil.so") + "') IS NULL",
        "writefile('" + written + "', 'x') IS NULL",
        "zeroblob(1000000000) IS NULL",
        "CODE IN (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c) SELECT n FROM c)",
        "no_such_column = 1",
    };
    for (const std::string& condition : conditions) {
        EXPECT_TRUE(query(condition).empty()) << condition;
        EXPECT_NE(m_store.GetLastError(), nullptr) << condition;
        // The same text goes in a second way, as the filter for reading feature by feature, which
        // must give no row either.
        m_store.SetAttributeFilter(condition.c_str());
        m_store.ResetReading();
        EXPECT_EQ(m_store.GetNextFeature(), nullptr) << condition;
    }
    EXPECT_FALSE(std::filesystem::exists(attached));
    EXPECT_FALSE(std::filesystem::exists(written));
    // Nothing clears the filter after the loop, yet all four rows are expected: the count also
    // shows that no DROP TABLE got through.
    EXPECT_EQ(m_store.GetFeatureCount(true), 4);
    // The connection itself refuses ATTACH too.
    EXPECT_EQ(m_connection->Execute(("ATTACH DATABASE '" + attached + "' AS x").c_str()), -1);
    EXPECT_FALSE(std::filesystem::exists(attached));
}

TEST_F(ConditionTest, RunawayConditionsStopAtTheirLimits)
{
    // Small limits keep the test short; the defaults are far larger.
    DbStore::SqlLimits::setTimeLimitSeconds(0.1);
    // The limits are set on SqlLimits and not on this store, so they stay in force until reset()
    // at the end of the test.
    DbStore::SqlLimits::setMemoryLimitBytes(16LL * 1024 * 1024);
    // Joins roads with itself 14 times (r0 to r13) without a join condition: four rows each make
    // 4^14, about 268 million combinations to count, far more than 0.1 s allows.
    std::string join = "(SELECT count(*) FROM roads r0";
    for (int i = 1; i < 14; ++i)
        join += ", roads r" + std::to_string(i);
    join += ") > 0";
    // The limit is 16,777,216 bytes. The second condition pads to 900,000,000 characters and the
    // third makes 17,000,000, just over it. In the last one the 4,000,000 characters fit, but
    // replacing each with 100 makes 400,000,000, so results built from smaller pieces are covered
    // as well.
    const struct {
        std::string condition;
        const char* reason;
    } cases[] = {
        {join, "ran longer than the time limit of 0.1 s (VEL_SQL_TIME_LIMIT_SECONDS)"},
        {"length(printf('%*s', 900000000, 'x')) > 0",
         "needs more memory than the limit of 16 MB (VEL_SQL_MEMORY_LIMIT_MB)"},
        {"length(printf('%.*c', 17000000, 'x')) > 0", "needs more memory than the limit of 16 MB"},
        {"length(replace(printf('%.*c', 4000000, 'x'), 'x', printf('%.*c', 100, 'y'))) > 0",
         "needs more memory than the limit of 16 MB"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(query(c.condition).empty()) << c.condition;
        const char* error = m_store.GetLastError();
        ASSERT_NE(error, nullptr) << c.condition;
        EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << error;
    }
    // Within the limits conditions run as before, and the connection's own
    // settings are back after a stopped run.
    EXPECT_EQ(query("CODE >= 3 AND length(printf('%.*c', 1000, 'x')) = 1000"), (std::vector<int>{1, 2, 3}));
    // A negative argument only reads SQLite's hard heap limit, and 0 means that none is set. The
    // limit belongs to the whole process, so one left behind would hit every other connection.
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), 0);
    DbStore::SqlLimits::reset();
    EXPECT_EQ(DbStore::SqlLimits::timeLimitSeconds(), DbStore::SqlLimits::kDefaultTimeLimitSeconds);
}

TEST(ConditionRewriteTest, LiteralsBecomeParameters)
{
    // Rewriting is internal; its effect is seen through a general table.
    auto connection = openConnection(":memory:", true);
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"NAME", StoreCore::DataType_String}}));
    ASSERT_TRUE(DbStore::SQLiteGeneralDataStore::CreateLayer(":memory:", "t", schema.get(), connection.get()));
    DbStore::SQLiteGeneralDataStore table;
    ASSERT_TRUE(table.SetConnectionLyrRef(connection.get(), "t"));
    Feature feature(1, "", schema.get());
    // The stored name is itself "?1". Were the quoted text taken for a placeholder, the comparison
    // would not be with these two characters and row 1 would be missed.
    feature.AddAttribute(1, Variant("?1"));
    ASSERT_EQ(table.InsertFeature(&feature), 1);
    // A literal that looks like a parameter stays a value.
    EXPECT_EQ(ids(table.CriteriaQuery("NAME = '?1'", nullptr, StoreCore::SpatialOperations_Intersects)),
        (std::vector<int>{1}));
    // X'3F31' holds the same two bytes as "?1", but as a blob, and SQLite never finds a blob equal
    // to a text. No row matches, and the null error below shows that the condition was still
    // accepted.
    EXPECT_EQ(ids(table.CriteriaQuery("NAME = X'3F31'", nullptr, StoreCore::SpatialOperations_Intersects)),
        (std::vector<int>{}));
    EXPECT_EQ(table.GetLastError(), nullptr);
}

TEST(ConditionEncodingTest, TextsAreUtf8InsideAndTheStoreEncodingOutside)
{
    // With a UTF-8 data code page the GBK bytes below would not be valid text, so there would be
    // no conversion to look at.
    if (IO::StringConvert::isDataCodePageUTF8())
        GTEST_SKIP() << "the data code page is UTF-8";
    // "道路" in GBK and in UTF-8.
    const char* gbk = "\xb5\xc0\xc2\xb7";
    const char* utf8 = "\xe9\x81\x93\xe8\xb7\xaf";
    auto connection = openConnection(":memory:", true, StoreCore::Encoding_ASCII);
    std::unique_ptr<FeatureSchema> schema(layerSchema({{"NAME", StoreCore::DataType_String}}));
    schema->SetStringEncoding(StoreCore::Encoding_ASCII);
    ASSERT_TRUE(DbStore::SQLiteGeneralDataStore::CreateLayer(nullptr, "t", schema.get(), connection.get()));
    DbStore::SQLiteGeneralDataStore table;
    ASSERT_TRUE(table.SetConnectionLyrRef(connection.get(), "t"));
    Feature feature(1, "", schema.get());
    feature.AddAttribute(1, Variant(gbk));
    ASSERT_EQ(table.InsertFeature(&feature), 1);

    // Reads the column through SQLite's own handle, past the store's conversion, to see the bytes
    // that are really in the table.
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(connection->Handle(), "SELECT NAME FROM t", -1, &stmt, nullptr);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), utf8);
    sqlite3_finalize(stmt);

    Feature* read = table.GetFeature(1);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(read->Attributemap().at(1).toString(), gbk);
    Feature::DestroyFeature(read);
    // The condition arrives in GBK while the column holds UTF-8, so its literal has to be
    // converted before the comparison; unconverted bytes would match nothing.
    EXPECT_EQ(ids(table.CriteriaQuery((std::string("NAME = '") + gbk + "'").c_str(), nullptr,
                  StoreCore::SpatialOperations_Intersects)),
        (std::vector<int>{1}));
}

} // namespace VelDbStoreTests
