#include "EditTestSupport.h"
#include "../extract/RecordingStore.h"

#include <OverlayOps/edit/DataStoreEdit.h>

#include <StoreCore/LastError.h>

#include <IO/StringConvert.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace EditTestSupport;
using OverlayOps::DataStoreEdit;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class DataStoreEditStatisticsTest : public EditTest {
protected:
    DataStoreEditStatisticsTest() : EditTest("overlayeditstats") {}

    // Source points with KEY and VAL texts.
    DataStore* keyedSource(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        std::vector<Row> features;
        for (const auto& row : rows)
            features.push_back({"POINT (0 0)", {row.first, row.second}});
        return layer("source", Geometries::GeometryType_Point, {{"KEY", DataType_String}, {"VAL", DataType_String}},
                     features);
    }
};

TEST_F(DataStoreEditStatisticsTest, SumsBySameKeyText)
{
    DataStore* source = keyedSource({{"7", "1.5"},
                                     {"8", "10"},
                                     {"7", "2"},
                                     {"it's", "4"},
                                     {"its", "100"},
                                     {"7", "3"},
                                     {"7", "x"}});
    DataStore* target = layer("target", Geometries::GeometryType_Point,
                              {{"KEY", DataType_String}, {"SUM", DataType_Double}},
                              {{"POINT (0 0)", {"7", "-1"}},
                               {"POINT (0 0)", {"9", "-1"}},
                               {"POINT (0 0)", {"it's", "-1"}},
                               {"POINT (0 0)", {"7' OR '1'='1", "-1"}},
                               {"POINT (0 0)", {"8", "-1"}}});
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    CaptureStdout();
    ASSERT_TRUE(DataStoreEdit::dataSumStatistics(source, "KEY", "VAL", target, "KEY", "SUM"));
    EXPECT_EQ(GetCapturedStdout(), "");
    // A key holding apostrophes matches the same text and nothing else.
    EXPECT_EQ(column(target, "SUM"), (Texts{"6.5", "-1", "4", "-1", "10"}));
    EXPECT_EQ(column(source, "VAL"), (Texts{"1.5", "10", "2", "4", "100", "3", "x"}));
}

// Number keys: integer key texts in their own form are answered by one read
// of the source, other texts and real keys by one condition each; both give
// what the condition gives ("07" equals the integer 7 there).
TEST_F(DataStoreEditStatisticsTest, NumberKeysMatchAsTheConditionCompares)
{
    const struct {
        DataType keyType;
        Texts targetKeys;
        Texts expected;
    } cases[] = {
        {DataType_Int32, {"7", "07", "12", "-3", "8", "7' OR '1'='1"}, {"3.5", "3.5", "1", "4", "-1", "-1"}},
        {DataType_Double, {"7", "7.5", "12", "-3", "1' OR '1'='1"}, {"3.5", "-1", "1", "4", "-1"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        const std::string suffix = std::to_string(round++);
        DataStore* source = layer(("source" + suffix).c_str(), Geometries::GeometryType_Point,
                                  {{"KEY", c.keyType}, {"VAL", DataType_Double}},
                                  {{"POINT (0 0)", {"7", "1.5"}},
                                   {"POINT (0 0)", {"12", "1"}},
                                   {"POINT (0 0)", {"7", "2"}},
                                   {"POINT (0 0)", {"-3", "4"}}});
        std::vector<Row> rows;
        for (const std::string& key : c.targetKeys)
            rows.push_back({"POINT (0 0)", {key, std::string("-1")}});
        DataStore* target = layer(("target" + suffix).c_str(), Geometries::GeometryType_Point,
                                  {{"KEY", DataType_String}, {"SUM", DataType_Double}}, rows);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(DataStoreEdit::dataSumStatistics(source, "KEY", "VAL", target, "KEY", "SUM"));
        EXPECT_EQ(column(target, "SUM"), c.expected) << "key type " << c.keyType;
    }
}

// A source in the data code page is asked in its own code page for a key
// field of a Chinese name; a number key is asked of it one condition each.
TEST_F(DataStoreEditStatisticsTest, KeyConditionsReachALocalCodePageSourceInItsCodePage)
{
    if (IO::StringConvert::isDataCodePageUTF8())
        GTEST_SKIP() << "the data code page is UTF-8";
    const char* const kKeyName = "编号";
    DataStore* source = layer("gbksource", Geometries::GeometryType_Point,
                              {{kKeyName, DataType_Double}, {"VAL", DataType_Double}},
                              {{"POINT (0 0)", {"7", "1.5"}}, {"POINT (0 0)", {"12", "1"}}, {"POINT (0 0)", {"7", "2"}}},
                              Encoding_ASCII);
    DataStore* target = layer("target", Geometries::GeometryType_Point,
                              {{"KEY", DataType_String}, {"SUM", DataType_Double}},
                              {{"POINT (0 0)", {"7", "-1"}}, {"POINT (0 0)", {"12", "-1"}}, {"POINT (0 0)", {"8", "-1"}}});
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(DataStoreEdit::dataSumStatistics(source, kKeyName, "VAL", target, "KEY", "SUM"));
    EXPECT_EQ(column(target, "SUM"), (Texts{"3.5", "1", "-1"}));
}

// Without the target key field, a target feature's id is its key.
// The source is read in pages of ids: over several pages every feature adds
// to its key's sum, and no list of all the source's ids is asked for (its
// memory would grow with the source).
TEST_F(DataStoreEditStatisticsTest, SourceIsReadInPagesOfIds)
{
    std::vector<Row> rows;
    long long sums[3] = {0, 0, 0};
    for (int i = 0; i < 2500; ++i) {
        rows.push_back({"POINT (0 0)", {std::to_string(i % 3), std::to_string(i)}});
        sums[i % 3] += i;
    }
    DataStore* stored = layer("source", Geometries::GeometryType_Point,
                              {{"KEY", DataType_Int32}, {"VAL", DataType_Double}}, rows);
    DataStore* target = layer("target", Geometries::GeometryType_Point,
                              {{"KEY", DataType_Int32}, {"SUM", DataType_Double}},
                              {{"POINT (0 0)", {"2", "-1"}},
                               {"POINT (0 0)", {"0", "-1"}},
                               {"POINT (0 0)", {"5", "-1"}},
                               {"POINT (0 0)", {"1", "-1"}}});
    ASSERT_NE(stored, nullptr);
    ASSERT_NE(target, nullptr);
    OverlayExtractTests::RecordingStore source(stored);
    ASSERT_TRUE(DataStoreEdit::dataSumStatistics(&source, "KEY", "VAL", target, "KEY", "SUM"));
    EXPECT_EQ(source.fullIdLists, 0);
    EXPECT_EQ(column(target, "SUM"), (Texts{std::to_string(sums[2]), std::to_string(sums[0]), "-1",
                                            std::to_string(sums[1])}));

    // A read that breaks off after the first page writes no partial sums
    // and says why.
    ASSERT_TRUE(DataStoreEdit::dataSumStatistics(&source, "KEY", "VAL", target, "KEY", "SUM"));
    const Texts whole = column(target, "SUM");
    source.pagesBeforeFailure = 1;
    StoreCore::LastError::clear();
    EXPECT_FALSE(DataStoreEdit::dataSumStatistics(&source, "KEY", "VAL", target, "KEY", "SUM"));
    EXPECT_NE(StoreCore::LastError::text().find("the read broke off"), std::string::npos) << StoreCore::LastError::text();
    EXPECT_EQ(column(target, "SUM"), whole);
}

TEST_F(DataStoreEditStatisticsTest, TargetWithoutKeyFieldIsKeyedByFeatureId)
{
    DataStore* source = keyedSource({{"12", "5"}, {"12", "0.25"}, {"3", "1"}});
    std::vector<Row> targets(12, Row{"POINT (0 0)", {std::string("-1")}});
    DataStore* target = layer("target", Geometries::GeometryType_Point, {{"SUM", DataType_String}}, targets);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(DataStoreEdit::dataSumStatistics(source, "KEY", "VAL", target, "NOKEY", "SUM"));
    Texts expected(12, "-1");
    expected[2] = "1";
    expected[11] = "5.25";
    EXPECT_EQ(column(target, "SUM"), expected);
}

TEST_F(DataStoreEditStatisticsTest, KeyStatisticsRefuseMissingFields)
{
    DataStore* source = keyedSource({{"1", "1"}});
    DataStore* target = layer("target", Geometries::GeometryType_Point,
                              {{"KEY", DataType_String}, {"SUM", DataType_Double}}, {{"POINT (0 0)", {"1", "-1"}}});
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    const struct {
        const char* sourceKey;
        const char* value;
        const char* targetField;
    } cases[] = {{"NOPE", "VAL", "SUM"}, {"KEY", "NOPE", "SUM"}, {"KEY", "VAL", "NOPE"}, {"KEY", nullptr, "SUM"},
                 {"KEY", "VAL", nullptr}};
    for (const auto& c : cases) {
        StoreCore::LastError::clear();
        EXPECT_FALSE(DataStoreEdit::dataSumStatistics(source, c.sourceKey, c.value, target, "KEY", c.targetField));
        EXPECT_TRUE(StoreCore::LastError::has());
    }
    EXPECT_EQ(column(target, "SUM"), (Texts{"-1"}));
}

std::vector<std::string> g_seenValues;
size_t g_seenCount = 0;

void recordValues(const StoreCoreVectorT<Variant>& values, size_t fieldCount, Variant& result)
{
    std::string joined;
    for (const Variant& value : values) {
        g_seenValues.push_back(OverlayOps::variantToString(value));
        joined += (joined.empty() ? "" : "|") + g_seenValues.back();
    }
    g_seenCount = fieldCount;
    result = Variant(joined.c_str());
}

void joinValues(const StoreCoreVectorT<Variant>& values, Variant& result)
{
    std::string joined;
    for (const Variant& value : values)
        joined += (joined.empty() ? "" : "|") + OverlayOps::variantToString(value);
    result = Variant(joined.c_str());
}

// A caller's statistic gets the matching values by ascending source id, for
// keys of every kind; a key that matches nothing leaves the target as it was.
TEST_F(DataStoreEditStatisticsTest, CallersStatisticGetsValuesInSourceOrder)
{
    DataStore* source = keyedSource({{"7", "1.5"}, {"8", "10"}, {"7", "2"}, {"7", "x"}});
    DataStore* target = layer("target", Geometries::GeometryType_Point,
                              {{"KEY", DataType_String}, {"OUT", DataType_String}},
                              {{"POINT (0 0)", {"7", "-"}}, {"POINT (0 0)", {"9", "-"}}, {"POINT (0 0)", {"", "-"}}});
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(DataStoreEdit::dataStatistics(source, "KEY", "VAL", target, "KEY", "OUT", &joinValues));
    EXPECT_EQ(column(target, "OUT"), (Texts{"1.5|2|x", "-", "-"}));
}

TEST_F(DataStoreEditStatisticsTest, SeveralValueFieldsComeFeatureByFeature)
{
    DataStore* source = layer("source", Geometries::GeometryType_Point,
                              {{"KEY", DataType_String}, {"A", DataType_String}, {"B", DataType_String}},
                              {{"POINT (0 0)", {"7", "a1", "b1"}},
                               {"POINT (0 0)", {"8", "a9", "b9"}},
                               {"POINT (0 0)", {"7", "a2", "b2"}}});
    DataStore* target = layer("target", Geometries::GeometryType_Point,
                              {{"KEY", DataType_String}, {"OUT", DataType_String}},
                              {{"POINT (0 0)", {"7", "-"}}, {"POINT (0 0)", {"5", "none"}}});
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    Names fields = names({"A", "B"});
    g_seenValues.clear();
    ASSERT_TRUE(DataStoreEdit::dataStatistics(source, "KEY", fields, target, "KEY", "OUT", &recordValues));
    EXPECT_EQ(g_seenValues, (Texts{"a1", "b1", "a2", "b2"}));
    EXPECT_EQ(g_seenCount, 2u);
    EXPECT_EQ(column(target, "OUT"), (Texts{"a1|b1|a2|b2", "none"}));

    // A value field the source lacks contributes an empty value.
    Names withMissing = names({"A", "Q"});
    g_seenValues.clear();
    ASSERT_TRUE(DataStoreEdit::dataStatistics(source, "KEY", withMissing, target, "KEY", "OUT", &recordValues));
    EXPECT_EQ(g_seenValues, (Texts{"a1", "", "a2", ""}));
    EXPECT_EQ(g_seenCount, 2u);
}

TEST_F(DataStoreEditStatisticsTest, SpatialStatisticsWritesRelatedSourceValues)
{
    // Target 1 covers sources 1 and 3, target 2 covers source 2, target 3
    // covers nothing.
    DataStore* target = layer("target", Geometries::GeometryType_Polygon,
                              {{"R", DataType_String}, {"RI", DataType_Int32}},
                              {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", {"-", "-1"}},
                               {"POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))", {"-", "-1"}},
                               {"POLYGON ((40 0, 50 0, 50 10, 40 10, 40 0))", {"-", "-1"}}});
    DataStore* source = layer("source", Geometries::GeometryType_Point, {{"V", DataType_String}},
                              {{"POINT (1 1)", {"first"}}, {"POINT (25 5)", {"second"}}, {"POINT (9 9)", {"third"}}});
    ASSERT_NE(target, nullptr);
    ASSERT_NE(source, nullptr);
    CaptureStdout();
    ASSERT_TRUE(DataStoreEdit::spatialStatistics(target, "R", source, "V", SpatialOperations_Intersects));
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(column(target, "R"), (Texts{"third", "second", "-"}));
    // Without the source field, the source feature's id is the value.
    ASSERT_TRUE(DataStoreEdit::spatialStatistics(target, "RI", source, "NOPE", SpatialOperations_Intersects));
    EXPECT_EQ(column(target, "RI"), (Texts{"3", "2", "-1"}));
    ASSERT_TRUE(DataStoreEdit::spatialStatistics(target, "R", source, nullptr, SpatialOperations_Intersects));
    EXPECT_EQ(column(target, "R"), (Texts{"3", "2", "-"}));
    EXPECT_FALSE(DataStoreEdit::spatialStatistics(target, "NOPE", source, "V", SpatialOperations_Intersects));
}

} // namespace
