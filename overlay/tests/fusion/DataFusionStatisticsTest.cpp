/*
 * Pins down both forms of DataFusion::dataStatistics on small layers with results worked out by
 * hand. The first form summarises one field into a vector chosen by a bit mask, and the second
 * writes into a field of each result feature how many counted features stand in a spatial relation
 * to it. Both tests run a table of cases, build a fresh layer for each case and finish with calls
 * that must fail.
 */
#include "../edit/EditTestSupport.h"

#include <OverlayOps/fusion/DataFusion.h>

#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace EditTestSupport;
using OverlayOps::DataFusion;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class DataFusionStatisticsTest : public EditTest {
protected:
    DataFusionStatisticsTest() : EditTest("overlayfusionstats") {}
};

// Expands classes into single values, keeping their order: {{"1", 3}, {"2", 3}, {"5", 4}} gives
// ten strings, three "1", three "2" and four "5".
std::vector<std::string> repeated(std::initializer_list<std::pair<const char*, int>> classes)
{
    std::vector<std::string> values;
    for (const auto& entry : classes)
        for (int i = 0; i < entry.second; ++i)
            values.push_back(entry.first);
    return values;
}

// One table over the mask bits: value statistics, the weighted median and
// the peaks over classes, and what gives false.
TEST_F(DataFusionStatisticsTest, SummaryNumbersByMask)
{
    // Eight values with sum 40 and mean 5. The squared deviations add up to 32, and 32 / 8 = 4
    // gives a deviation of 2; dividing by 7 would give about 2.14 and fail.
    const std::vector<std::string> spread = {"2", "4", "4", "4", "5", "5", "7", "9"};
    const struct {
        const char* what;
        std::vector<std::string> values;
        // Bit 0x10 gives the class where the running count reaches half. Counts 4, 2, 4 for 9, 10,
        // 100 run 4, 6 and stop at 10, while text order 10, 100, 9 would stop at 100. Bit 0x20
        // gives peaks: counts 1, 4, 4, 4, 2, 2, 2 report 4, the last class of the plateau.
        int mask;
        // Finding no peak is still a success with an empty result; a field without one numeric
        // value is a failure.
        bool ok;
        // Skipped texts do not count as zeros: "3", "x", "", "5" have the mean 8 / 2 = 4, not 8 /
        // 4 = 2.
        std::vector<double> expected;
    } cases[] = {
        {"minimum, maximum, mean, deviation", spread, 0x0F, true, {2, 9, 5, 2}},
        {"value bits win over class bits", spread, 0x11, true, {2}},
        {"weighted median", repeated({{"1", 3}, {"2", 3}, {"5", 4}}), 0x10, true, {2}},
        {"classes sort by number, not text", repeated({{"9", 4}, {"10", 2}, {"100", 4}}), 0x10, true, {10}},
        {"one peak", repeated({{"1", 1}, {"2", 5}, {"3", 2}, {"4", 2}, {"5", 1}}), 0x20, true, {2}},
        {"second-last never examined", repeated({{"1", 1}, {"2", 2}, {"3", 3}, {"4", 5}, {"5", 1}}), 0x20, true, {}},
        {"a plateau ending above",
         repeated({{"1", 1}, {"2", 4}, {"3", 4}, {"4", 4}, {"5", 2}, {"6", 2}, {"7", 2}}), 0x20, true, {4}},
        {"texts without a number are skipped", {"3", "x", "", "5"}, 0x04, true, {4}},
        {"no value at all", {"", "", "x"}, 0x07, false, {}},
        {"mask 0", spread, 0, false, {}},
    };
    int round = 0;
    for (const auto& c : cases) {
        std::vector<Row> rows;
        for (const std::string& value : c.values)
            rows.push_back({"POINT (0 0)", {value}});
        DataStore* store = layer(("values" + std::to_string(round++)).c_str(), Geometries::GeometryType_Point,
                                 {{"V", DataType_String}}, rows);
        ASSERT_NE(store, nullptr);
        StoreCoreVectorT<double> out;
        // This value must be gone in the failing cases too, since they expect an empty vector.
        out.push_back(-7.0); // cleared first
        // Only one capture may be open at a time, so each is closed by GetCapturedStdout before
        // the next round. A failure reported in between lands in the captured text and trips the
        // next check as well.
        CaptureStdout();
        EXPECT_EQ(DataFusion::dataStatistics(store, "V", c.mask, out), c.ok) << c.what;
        EXPECT_EQ(GetCapturedStdout(), "") << c.what;
        // This has to stop the test, because the loop below uses out's size to index expected.
        ASSERT_EQ(out.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-12) << c.what << " " << i;
    }
    DataStore* store = layer("numbers", Geometries::GeometryType_Point, {{"N", DataType_Double}},
                             {{"POINT (0 0)", {"1.5"}}, {"POINT (0 0)", {"2.5"}}});
    ASSERT_NE(store, nullptr);
    StoreCoreVectorT<double> out;
    EXPECT_FALSE(DataFusion::dataStatistics(store, "Q", 0x01, out));
    // A numeric field works like the text fields above: (1.5 + 2.5) / 2 = 2.
    ASSERT_TRUE(DataFusion::dataStatistics(store, "N", 0x04, out));
    EXPECT_EQ(out.size(), 1u);
    EXPECT_DOUBLE_EQ(out[0], 2.0);
}

// Each result feature with a geometry gets the number of counted features
// in the relation to it; one without a geometry keeps its value.
TEST_F(DataFusionStatisticsTest, RelationCountsPerResultFeature)
{
    // The undefined geometry type lets points and a polygon share one layer.
    DataStore* counted = layer("counted", Geometries::GeometryType_Unknow, {{"LABEL", DataType_String}},
                               {{"POINT (5 5)", {"a"}},
                                {"POINT (1 1)", {"b"}},
                                {"POINT (10 5)", {"on the edge"}},
                                {"POINT (25 5)", {"c"}},
                                {"POINT (100 100)", {"far"}},
                                {"POLYGON ((-1 -1, 49 -1, 49 49, -1 49, -1 -1))", {"cover"}}});
    ASSERT_NE(counted, nullptr);
    const struct {
        StoreCore::SpatialOperations op;
        // The first square meets three points, one of them on its edge, and the covering polygon,
        // which makes 4; the second meets one point and the cover, 2. Contains asks whether the
        // counted feature contains the result feature: only the cover does, so both get 1. The
        // other way round, the first square would get 2 for its inner points.
        Texts expected;
    } cases[] = {
        {SpatialOperations_Intersects, {"4", "2", "-1"}},
        {SpatialOperations_Contains, {"1", "1", "-1"}},
    };
    int round = 0;
    for (const auto& c : cases) {
        // Each relation gets a new layer starting at -1, so a count left by the previous case
        // cannot pass for a result, and an unwritten value differs from a count of zero.
        DataStore* result = layer(("result" + std::to_string(round++)).c_str(), Geometries::GeometryType_Polygon,
                                  {{"N", DataType_Int32}},
                                  {{"POLYGON ((0 0, 10 0, 10 10, 0 10, 0 0))", {"-1"}},
                                   {"POLYGON ((20 0, 30 0, 30 10, 20 10, 20 0))", {"-1"}},
                                   {"", {"-1"}}});
        ASSERT_NE(result, nullptr);
        ASSERT_TRUE(DataFusion::dataStatistics(counted, result, "N", c.op)) << c.op;
        EXPECT_EQ(column(result, "N"), c.expected) << c.op;
    }
    DataStore* result = m_stores.back();
    // An unknown result field and a null counted store must both give false.
    EXPECT_FALSE(DataFusion::dataStatistics(counted, result, "Q", SpatialOperations_Intersects));
    EXPECT_FALSE(DataFusion::dataStatistics(nullptr, result, "N", SpatialOperations_Intersects));
}

} // namespace
