// Mission 109 on small land-use layers: the settings converted as the
// operator takes them (areas at Scale, the compress level never negative,
// the merge style raised below the reference scale, per-class pairs and
// first-merge neighbours after the rows they refine), the level tree read
// beside the batch library and never beside the mission, the copy path
// below the reference scale, the info fields added to the result, and
// every refusal made before an output is left behind.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

std::string landUseTreeLayer(const char* note, const std::string& text)
{
    return "<FilePath note=\"" + std::string(note) + "\">" + text + "</FilePath>";
}

// The mission with the source, the bundled tree and the result, and the
// given Parameter content.
std::string landUseTreeMission(const std::string& parameter, const std::string& tree = "leveltrees/landuse.xml")
{
    return operatorMission(109,
        landUseTreeLayer("srsDataStore", "in/landuse") + landUseTreeLayer("TreeFile", tree) + "<Parameter>"
            + parameter + "</Parameter>",
        landUseTreeLayer("dstDataStore", "o/merged"));
}

// The setters of the plan in call order, each pair and list as its texts.
std::vector<std::string> landUseTreeCalls(const CallPlan& plan)
{
    std::vector<std::string> calls;
    for (const PlannedCall& call : plan.deferredCalls) {
        std::string text = call.setter;
        if (const TextPair* pair = std::get_if<TextPair>(&call.value))
            text += " " + pair->first + "=" + pair->second;
        else if (const auto* pieces = std::get_if<std::vector<std::string>>(&call.value)) {
            for (const std::string& piece : *pieces)
                text += " " + piece;
        }
        calls.push_back(text);
    }
    return calls;
}

struct LandUseTreeRefusal {
    const char* label;
    std::string mission;
    const char* named;
};

class LandUseTreeTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // Two forests side by side, a small meadow against the second and a
        // residential block apart from them.
        makeLayer("in/landuse.shp", "landuse",
            {{0, 0, "forest", "f1", 100}, {100, 0, "forest", "f2", 100}, {200, 0, "meadow", "m1", 10},
                {500, 0, "residential", "r1", 50}});
    }

    std::vector<std::string> settingCalls(const std::string& parameter)
    {
        CallPlan planned;
        EXPECT_TRUE(plan(109, landUseTreeMission(parameter), planned)) << StoreCore::LastError::text();
        return landUseTreeCalls(planned);
    }

    // A field's index in the layer at the path, -1 when it lacks it or
    // does not open.
    int fieldIndex(const std::string& file, const char* name) const
    {
        DataStore* store = openStore(path(file));
        if (store == nullptr)
            return -1;
        const int index = store->GetFeatureSchema()->GetFieldIndex(name);
        TaskRunner::releaseDataStore(store);
        return index;
    }
};

TEST_F(LandUseTreeTest, SettingsReachTheOperatorConvertedAndInOrder)
{
    struct Case {
        const char* label;
        std::string parameter;
        const char* setter;
        SettingValue expected;
    };
    const std::vector<Case> cases = {
        {"area at Scale", "<Scale>10000</Scale><MergeAreaEpsilon value=\"4\"/>", "setMergeAreaEpsilon", 400.0},
        {"area without Scale", "<MergeAreaEpsilon value=\"4\"/>", "setMergeAreaEpsilon", 4.0},
        {"negative compress level", "<CompressLevel>-3</CompressLevel>", "setCompressLevel", 0},
        {"below RefScale uncompressed", "<Scale>10000</Scale><RefScale>50000</RefScale><MergeStyle>1</MergeStyle>",
            "setMergeStyle", std::uint64_t{3}},
        {"below RefScale compressed",
            "<Scale>10000</Scale><RefScale>50000</RefScale><CompressLevel>1</CompressLevel><MergeStyle>1</MergeStyle>",
            "setMergeStyle", std::uint64_t{1}},
        {"above RefScale", "<Scale>100000</Scale><RefScale>50000</RefScale><MergeStyle>1</MergeStyle>",
            "setMergeStyle", std::uint64_t{1}},
        {"buffer at Scale", "<Scale>10000</Scale><BufferDistance>0.5</BufferDistance>", "setBufferDistance", 5.0},
        {"ratio range default", "", "setAreaRatioRange", 0.02},
    };
    for (const Case& c : cases) {
        CallPlan planned;
        ASSERT_TRUE(plan(109, landUseTreeMission(c.parameter), planned)) << c.label;
        const std::vector<SettingValue> values = plannedCallValues(planned, c.setter);
        ASSERT_EQ(values.size(), 1u) << c.label;
        if (const double* number = std::get_if<double>(&c.expected))
            EXPECT_DOUBLE_EQ(std::get<double>(values[0]), *number) << c.label;
        else
            EXPECT_EQ(values[0], c.expected) << c.label;
    }
    // The per-class pairs follow the value they refine, the neighbour lists
    // follow the class lists, keys in byte order with the first list of a
    // repeated key.
    const std::vector<std::string> calls = settingCalls(
        "<Scale>10000</Scale><MergeAreaEpsilon value=\"4\"><LevelAreaEpsilon note=\"forest,meadow\">2"
        "</LevelAreaEpsilon></MergeAreaEpsilon><AreaRatioRange value=\"0.1\"><LevelAreaRatioRange note=\"grass\">0.5"
        "</LevelAreaRatioRange></AreaRatioRange><UnMergeProperty>quarry,,industrial</UnMergeProperty>"
        "<FirstMergeNeighborAttribute><FirstMergeMap note=\"meadow,grass\">forest</FirstMergeMap>"
        "<FirstMergeMap note=\"grass\">farmland</FirstMergeMap><FirstMergeMap note=\"orchard\">forest</FirstMergeMap>"
        "</FirstMergeNeighborAttribute>");
    const std::vector<std::string> expected = {"setCompressLevel", "setMergeAreaEpsilon",
        "addLevelAreaEpsilons forest=200", "addLevelAreaEpsilons meadow=200", "setAreaRatioRange",
        "addAreaRatioRange grass=0.5", "setPropertyFieldName", "setMergeIDInfoFieldName", "setSrsIDInfoFieldName",
        "addUnMergeAttribute quarry industrial", "addFirstMergeNeighborAttribute farmland grass",
        "addFirstMergeNeighborAttribute forest meadow grass", "setMergeStyle", "setBufferDistance",
        "setFuzzyTolerance", "setIntersectionEpsilon", "setRedundancyVertexTolerance"};
    EXPECT_EQ(calls, expected);
}

TEST_F(LandUseTreeTest, MergesByTheTreeBesideTheLibraryAndAddsTheInfoFields)
{
    ASSERT_TRUE(run(landUseTreeMission("<MergeMode>5</MergeMode><MergeAreaEpsilon value=\"500\"/>"
                                       "<PropertyFieldName>CLASS</PropertyFieldName>"
                                       "<MergeIDInfoFieldName>merged</MergeIDInfoFieldName>"
                                       "<SrsIDInfoFieldName>AUX</SrsIDInfoFieldName>"),
        dir_))
        << log();
    const std::vector<std::string> merged = features(path("o/merged.shp"));
    EXPECT_LT(merged.size(), 4u) << log();
    EXPECT_FALSE(merged.empty());
    EXPECT_GE(fieldIndex("o/merged.shp", "merged"), 0);
    // A field the layer has is left alone, not added twice.
    EXPECT_EQ(fieldIndex("o/merged.shp", "AUX"), 2);
    EXPECT_EQ(log().find("未被读取"), std::string::npos) << log();
}

TEST_F(LandUseTreeTest, BelowTheReferenceScaleTheCopyBitCopiesUnmerged)
{
    ASSERT_TRUE(run(landUseTreeMission("<MergeMode>33</MergeMode><Scale>10000</Scale><RefScale>50000</RefScale>"
                                       "<MergeAreaEpsilon value=\"500\"/><PropertyFieldName>CLASS</PropertyFieldName>"
                                       "<MergeIDInfoFieldName>merged</MergeIDInfoFieldName>"),
        dir_))
        << log();
    EXPECT_EQ(features(path("o/merged.shp")), features(path("in/landuse.shp")));
    // No operator ran: no info field was added.
    EXPECT_EQ(fieldIndex("o/merged.shp", "merged"), -1);
}

TEST_F(LandUseTreeTest, RefusalsNameTheirCauseAndLeaveNoOutput)
{
    // A tree beside the mission is not the one read: the library's folder is.
    fs::copy_file(VEL_TASKRUNNER_EXAMPLES_DIR "/missions/codes/landuse_tree.xml", path("own_tree.xml"));
    const std::string parameter = "<PropertyFieldName>CLASS</PropertyFieldName>";
    const std::vector<LandUseTreeRefusal> cases = {
        {"tree file beside the mission", landUseTreeMission(parameter, "own_tree.xml"), "this is no LevelTree File."},
        {"file that is no level tree", landUseTreeMission(parameter, "dataproviders.xml"),
            "this is no LevelTree File."},
        {"tree file with a drive letter", landUseTreeMission(parameter, "C:\\trees\\landuse.xml"), "盘符"},
        {"no tree file",
            operatorMission(109, landUseTreeLayer("srsDataStore", "in/landuse") + "<Parameter/>",
                landUseTreeLayer("dstDataStore", "o/merged")),
            "TreeFile"},
        {"no source layer",
            operatorMission(109, landUseTreeLayer("TreeFile", "leveltrees/landuse.xml"),
                landUseTreeLayer("dstDataStore", "o/merged")),
            "srsDataStore"},
        {"source that does not open",
            operatorMission(109,
                landUseTreeLayer("srsDataStore", "in/none") + landUseTreeLayer("TreeFile", "leveltrees/landuse.xml"),
                landUseTreeLayer("dstDataStore", "o/merged")),
            "in/none"},
        {"no result layer",
            operatorMission(109,
                landUseTreeLayer("srsDataStore", "in/landuse") + landUseTreeLayer("TreeFile", "leveltrees/landuse.xml"),
                landUseTreeLayer("Result", "o/merged")),
            "dstDataStore"},
        // The operator's refusal fails the mission.
        {"condition the layer refuses", landUseTreeMission(parameter + "<NoProcessFilter>NOSUCH = 1</NoProcessFilter>"),
            "NOSUCH"},
    };
    for (const LandUseTreeRefusal& c : cases) {
        clearRunLogs();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/merged.shp"))) << c.label;
    }
}

TEST_F(LandUseTreeTest, InfoFieldNameTheResultCodePageCannotHoldIsRefused)
{
    makeLayer("in/landuse_gbk.shp", "landuse_gbk", {{0, 0, "forest", "f1", 100}, {100, 0, "forest", "f2", 100}},
        StoreCore::Encoding_ASCII);
    const std::string mission = operatorMission(109,
        landUseTreeLayer("srsDataStore", "in/landuse_gbk") + landUseTreeLayer("TreeFile", "leveltrees/landuse.xml")
            + "<Parameter><PropertyFieldName>CLASS</PropertyFieldName>"
              "<MergeIDInfoFieldName>merged_\xF0\x9F\x98\x80</MergeIDInfoFieldName></Parameter>",
        landUseTreeLayer("dstDataStore", "o/merged"));
    EXPECT_FALSE(run(mission, dir_));
    EXPECT_NE(log().find("MergeIDInfoFieldName"), std::string::npos) << log();
    EXPECT_FALSE(exists(path("o/merged.shp")));
}

} // namespace
} // namespace MissionTest
