/*
 * Runs boxes of known area through DataSplitPolygonMerge to pin down which polygon takes which
 * across a split line. It also covers what the export writes, how class values and the compress
 * level answer, and how failures are reported. The fixture writes a class tree, and layers() then
 * builds fresh line, polygon and result layers and points m_op at them. A merge test adds its code
 * values, calls dealMerge(), and reads the results as area and FID or exports them and reads the
 * codes back. Two unit boxes joined under FID 0 therefore read as {2, 0}.
 */
#include "../LandUse/DataLandUseProcessor/DataLandUseTestSupport.h"

#include <RefineOps/SplitMerge/DataSplitPolygonMerge.h>

#include <Algorithm/geom/GeometryAlgorithm.h>
#include <StoreCore/LastError.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using namespace Vel;
using RefineOps::DataSplitPolygonMerge;
using RefineOpsTestSupport::wktOf;

// (area, FID) of every result, in ascending order.
std::vector<std::pair<double, int>> splitResultsOf(const DataSplitPolygonMerge& op)
{
    std::vector<std::pair<double, int>> results;
    for (const auto& result : op.getResults())
        results.emplace_back(Algorithm::GeometryAlgorithm::cacGeometryArea(result.first), result.second);
    // Equal areas are ordered by FID, so the expected lists can be written down whatever order the
    // merge returns. The areas are compared exactly, which works because the boxes have
    // whole-number corners.
    std::sort(results.begin(), results.end());
    return results;
}

class DataSplitPolygonMergeTest : public RefineOpsTestSupport::RefineOpsFolderTest {
public:
    DataSplitPolygonMergeTest() : RefineOpsFolderTest("split-merge") {}

    void SetUp() override
    {
        RefineOpsFolderTest::SetUp();
        m_tree = m_folder + "/tree.xml";
        // The temporary stream closes at the end of this statement, so the tree file is complete
        // before a test loads it.
        std::ofstream(m_tree) << DataLandUseTest::treeXml();
    }
    void TearDown() override
    {
        // m_op is reset while the layers set on it still exist, before the base class tears down.
        m_op.reset();
        RefineOpsFolderTest::TearDown();
    }

    // Split lines and polygons (WKT, code; an empty code is no value at
    // all), and an empty result layer after the polygons.
    void layers(const std::vector<std::string>& lines, const std::vector<std::pair<std::string, std::string>>& polygons)
    {
        std::vector<TextRow> lineRows;
        for (const std::string& line : lines)
            lineRows.push_back({line, {"road"}});
        std::vector<TextRow> polygonRows;
        for (const auto& polygon : polygons)
            polygonRows.push_back(
                {polygon.first, polygon.second.empty() ? std::vector<std::string>{} : std::vector<std::string>{polygon.second}});
        // Every call gets its own names, lines0, pieces0 and joined0, then lines1 and so on, so a
        // test can build layers twice in one folder.
        const std::string suffix = std::to_string(m_layers++);
        m_lines = textLayer("lines" + suffix, Geometries::GeometryType_LineString, {"KIND"}, lineRows);
        m_polygons = textLayer("pieces" + suffix, Geometries::GeometryType_Polygon, {"LANDCODE"}, polygonRows);
        ASSERT_NE(m_lines, nullptr);
        ASSERT_NE(m_polygons, nullptr);
        m_result = emptyLike(m_polygons, m_data + "/joined" + suffix + ".shp");
        ASSERT_NE(m_result, nullptr);
        // Lets go of the previous layers before the new ones are set. Code values are expected to
        // survive this, as a later test relies on values added before a second layers() call.
        m_op.reset();
        m_op.setSplitLineLayer(m_lines);
        m_op.setSplitPolygonLayer(m_polygons);
        m_op.setResultDataStore(m_result);
        m_op.setCodeFieldName("LANDCODE");
        ASSERT_TRUE(m_op.setTreeFilePath(m_tree.c_str())) << StoreCore::LastError::text();
    }

    std::vector<std::string> writtenCodes()
    {
        std::vector<std::string> codes;
        const int field = m_result->GetFeatureSchema()->GetFieldIndex("LANDCODE");
        m_result->ResetReading();
        while (StoreCore::Feature* feature = m_result->GetNextFeature()) {
            // The text is copied into codes before the feature is destroyed. A missing value reads
            // as an empty string.
            const char* text = feature->Attributemap().find(field) ? feature->Attributemap().at(field).toString() : nullptr;
            codes.push_back(text != nullptr ? text : "");
            StoreCore::Feature::DestroyFeature(feature);
        }
        m_result->ResetReading();
        // Sorted so that the comparison does not depend on the order in which the features were
        // written.
        std::sort(codes.begin(), codes.end());
        return codes;
    }

    std::string m_tree;
    int m_layers = 0;
    StoreCore::DataStore* m_lines = nullptr;
    StoreCore::DataStore* m_polygons = nullptr;
    StoreCore::DataStore* m_result = nullptr;
    DataSplitPolygonMerge m_op;
};

TEST_F(DataSplitPolygonMergeTest, PiecesMergeIntoTheSmallerClassValue)
{
    // Each case puts left (FID 0) and right (FID 1) side by side as unit boxes. In the
    // unknown-code case the values are ABC 1 and F 2: X takes the largest, 2, which equals F's
    // value, and equal values do not merge. A compressLevel of 0 leaves the codes whole.
    struct Case {
        const char* name;
        const char* left;
        const char* right;
        std::vector<std::pair<const char*, int>> values;
        std::vector<std::pair<double, int>> results;
        int compressLevel = 0;
    } cases[] = {
        {"equal values stay two", "ABC", "F", {{"ABC", 1}, {"F", 1}}, {{1, 0}, {1, 1}}},
        {"the smaller value absorbs", "ABC", "F", {{"ABC", 1}, {"F", 2}}, {{2, 0}}},
        {"whichever side it is on", "ABC", "F", {{"ABC", 2}, {"F", 1}}, {{2, 1}}},
        // A code the tree lacks takes the largest value.
        {"unknown code: the largest", "X", "F", {{"ABC", 1}, {"F", 2}}, {{1, 0}, {1, 1}}},
        // Compressed to level 2, ABC reads AB.
        {"compressed codes", "ABC", "F", {{"AB", 1}, {"F", 2}}, {{2, 0}}, 2},
        {"uncompressed, AB's value is not ABC's", "ABC", "F", {{"AB", 1}, {"F", 2}}, {{1, 0}, {1, 1}}},
    };
    for (const Case& c : cases) {
        // The line runs past both ends of the shared edge at x = 1, so the whole edge, from y = 0
        // to 1, is a split arc.
        layers({"LINESTRING(1 -1, 1 2)"}, {{DataLandUseTest::box(0, 0, 1, 1), c.left}, {DataLandUseTest::box(1, 0, 2, 1), c.right}});
        // A new object for each case, since a code's first value stands and one from an earlier
        // case would otherwise win. No result layer is set, as getResults() is read without an
        // export.
        DataSplitPolygonMerge op;
        op.setSplitLineLayer(m_lines);
        op.setSplitPolygonLayer(m_polygons);
        op.setCodeFieldName("LANDCODE");
        ASSERT_TRUE(op.setTreeFilePath(m_tree.c_str()));
        op.setCompressLevel(c.compressLevel);
        for (const auto& value : c.values)
            op.addCodeValue(value.first, value.second);
        ASSERT_TRUE(op.dealMerge()) << c.name << ": " << StoreCore::LastError::text();
        EXPECT_EQ(splitResultsOf(op), c.results) << c.name;
        op.reset();
    }
}

TEST_F(DataSplitPolygonMergeTest, ShortSharedArcsWaitOnlyForPolygonsWithSeveralSplitArcs)
{
    // P (0, value 1) left of the tall Q (1, value 2): one split arc, so it
    // takes Q although their arc is a ninth of Q's split length.
    layers({"LINESTRING(1 -4, 1 5)"}, {{DataLandUseTest::box(0, 0, 1, 1), "ABC"}, {DataLandUseTest::box(1, -4, 2, 5), "F"}});
    m_op.addCodeValue("ABC", 1);
    m_op.addCodeValue("F", 2);
    ASSERT_TRUE(m_op.dealMerge()) << StoreCore::LastError::text();
    EXPECT_EQ(splitResultsOf(m_op), (std::vector<std::pair<double, int>>{{10, 0}}));

    // With R (2, value 3) below P across a second split arc, P has two:
    // R's shared arc is half its split length and joins, Q's a ninth and
    // waits, and is left alone.
    layers({"LINESTRING(1 -4, 1 5)", "LINESTRING(-1 0, 1 0)"},
           {{DataLandUseTest::box(0, 0, 1, 1), "ABC"}, {DataLandUseTest::box(1, -4, 2, 5), "F"}, {DataLandUseTest::box(0, -1, 1, 0), "G"}});
    // ABC 1 and F 2 are still in force from the first half; only G is new. P needs a smaller value
    // than R to absorb it.
    m_op.addCodeValue("G", 3);
    ASSERT_TRUE(m_op.dealMerge()) << StoreCore::LastError::text();
    // P and R make 1 + 1 = 2 under P's FID 0, and Q keeps its area of 9 under FID 1.
    EXPECT_EQ(splitResultsOf(m_op), (std::vector<std::pair<double, int>>{{2, 0}, {9, 1}}));
}

TEST_F(DataSplitPolygonMergeTest, TheResultLayerKeepsThePolygonsNoSplitArcTouches)
{
    // 2 stands apart from every split line, 3 has no code.
    layers({"LINESTRING(1 -1, 1 2)"}, {{DataLandUseTest::box(0, 0, 1, 1), "ABC"},
                                       {DataLandUseTest::box(1, 0, 2, 1), "F"},
                                       {DataLandUseTest::box(5, 5, 6, 6), "G"},
                                       {DataLandUseTest::box(2, 0, 3, 1), ""}});
    m_op.addCodeValue("ABC", 1);
    m_op.addCodeValue("F", 2);
    ASSERT_TRUE(m_op.dealMerge()) << StoreCore::LastError::text();
    // getResults() holds only what the split arc touched: the two unit boxes joined under FID 0.
    // The uncoded box shares the edge x = 2 with F, but no split line runs there.
    EXPECT_EQ(splitResultsOf(m_op), (std::vector<std::pair<double, int>>{{2, 0}}));
    ASSERT_TRUE(m_op.exportResultData()) << StoreCore::LastError::text();
    // The export adds the untouched polygons to the merged one. F is gone because ABC absorbed it,
    // and the polygon without a code is written without one.
    EXPECT_EQ(writtenCodes(), (std::vector<std::string>{"", "ABC", "G"}));
}

TEST_F(DataSplitPolygonMergeTest, CodeValuesAndTheCompressLevel)
{
    layers({}, {{DataLandUseTest::box(0, 0, 1, 1), "ABC"}});
    // Each pair is the level set and the level read back: 3 and 4 come back as 0, which means no
    // compression, while 2 and 1 are kept.
    for (const auto& c : std::vector<std::pair<int, int>>{{3, 0}, {4, 0}, {2, 2}, {1, 1}}) {
        m_op.setCompressLevel(c.first);
        EXPECT_EQ(m_op.getCompressLevel(), c.second) << c.first;
    }
    std::string code = "ABC";
    // The string is shortened in place to the level passed in.
    m_op.getCompressedAttribute(code, 1);
    EXPECT_EQ(code, "A");
    m_op.addCodeValue("F", 0);
    m_op.addCodeValue("F", 3);
    EXPECT_TRUE(m_op.getDiagnostics().empty()) << "a zero value counts as no entry";
    EXPECT_EQ(m_op.getLargestClassValue(), 3);
    // F already has the value 3, so this one is reported and not taken: the largest value stays 3
    // instead of rising to 4.
    m_op.addCodeValue("F", 4);
    ASSERT_EQ(m_op.getDiagnostics().size(), 1u);
    EXPECT_EQ(m_op.getDiagnostics().back(), "重复！F.");
    EXPECT_EQ(m_op.getLargestClassValue(), 3);
}

TEST_F(DataSplitPolygonMergeTest, FailuresAnswerFalseWithTheirReason)
{
    layers({"LINESTRING(1 -1, 1 2)"}, {{DataLandUseTest::box(0, 0, 1, 1), "ABC"}, {DataLandUseTest::box(1, 0, 2, 1), "F"}});
    DataSplitPolygonMerge op;
    EXPECT_FALSE(op.setTreeFilePath((m_folder + "/none.xml").c_str()));
    EXPECT_NE(StoreCore::LastError::text().find("tree file"), std::string::npos) << StoreCore::LastError::text();

    op.setTopoConnectionString((m_folder + "/none.sqlite;topo").c_str());
    // Cleared so that the reason checked below comes from dealMerge() and not from the tree file
    // that failed before.
    StoreCore::LastError::clear();
    EXPECT_FALSE(op.dealMerge());
    EXPECT_NE(StoreCore::LastError::text().find("none.sqlite"), std::string::npos) << StoreCore::LastError::text();
    EXPECT_FALSE(op.exportResultData());
    EXPECT_TRUE(StoreCore::LastError::has());

    m_op.addCodeValue("ABC", 1);
    m_op.addCodeValue("F", 2);
    // The merge has to succeed first, so that the failed export below is down to the refusing
    // store and not to missing results.
    ASSERT_TRUE(m_op.dealMerge());
    RefusedRun run;
    // "pieces0" is the name layers() gave the polygons on its first call, so this depends on there
    // being no earlier call in the test.
    stageRefusedRun(m_polygons, "pieces0", "joined", run);
    m_op.setResultDataStore(run.refusing);
    StoreCore::LastError::clear();
    EXPECT_FALSE(m_op.exportResultData());
    EXPECT_TRUE(StoreCore::LastError::has());
    // m_op still holds the refusing store, so it is reset before the run is abandoned.
    m_op.reset();
    abandonRefusedRun(run);
}

} // namespace
