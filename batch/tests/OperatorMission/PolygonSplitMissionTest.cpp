// The polygon splitting missions on small layers: which input templates
// which output and with what geometry type, the settings converted, and
// the pairing 226 makes for its one source.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionStoreReferences.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <tuple>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

// Checks missions 180, 222, 224, 225 and 226 on two small polygon layers, mostly by planning a
// mission and comparing the outputs and setter calls recorded in the plan. Only the grid split of
// 224 and the refusals of 222 go through a complete run, where features, log, files and held
// stores are examined. A refused plan is judged by the text of LastError and a refused run by the
// log, so each kind of failure is looked up in its own place.
class PolygonSplitMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        makeLayer("in/a.shp", "a", {{0, 0, "a1", "", 10}, {20, 0, "a2", "", 10}});
        makeLayer("in/b.shp", "b", {{0, 20, "b1", "", 10}});
    }

    // Reduces a plan to what the output tests compare: the list an output belongs to, the index of
    // the input it is modelled on, and its geometry type. A plan that fails is reported with the
    // mission's id, and the comparison at the caller still runs.
    std::vector<std::tuple<std::string, size_t, int>> plannedOutputs(int id, const std::string& paraIn,
        const std::string& paraOut)
    {
        CallPlan planned;
        EXPECT_TRUE(plan(id, operatorMission(id, paraIn, paraOut), planned)) << id;
        std::vector<std::tuple<std::string, size_t, int>> outputs;
        for (const PlannedOutput& output : planned.outputs)
            outputs.emplace_back(output.list, output.templateIndex, output.geometryType);
        return outputs;
    }
};

TEST_F(PolygonSplitMissionTest, OutputsTakeTheirTemplatesAndGeometryTypes)
{
    using Outputs = std::vector<std::tuple<std::string, size_t, int>>;
    // 224: every ParaOut element's k-th child after the k-th input, as
    // polygons: four outputs from inputs 0, 1, 0, 1.
    EXPECT_EQ(plannedOutputs(224, operatorLayers("Layers", {"in/a", "in/b"}),
                  operatorLayers("Layers", {"o/1", "o/2"}) + operatorLayers("Other", {"o/3", "o/4"})),
        (Outputs{{"output", 0, 4}, {"output", 1, 4}, {"output", 0, 4}, {"output", 1, 4}}));
    // 180: lines and polygon errors; a child past the inputs makes nothing.
    EXPECT_EQ(plannedOutputs(180, operatorLayers("Layers", {"in/a", "in/b"}),
                  operatorLayers("DstDataStores", {"o/1", "o/2", "o/3"})
                      + operatorLayers("DstErrorDataStores", {"o/e"})),
        (Outputs{{"output", 0, 2}, {"output", 1, 2}, {"error", 0, 4}}));
    // 225: a later source element replaces the earlier; outputs follow the
    // constraint layers.
    CallPlan bridger;
    // The source role is given twice, with in/a and then in/b, so that a plan which kept the first
    // or gathered both would show.
    ASSERT_TRUE(plan(225,
        operatorMission(225,
            operatorLayers("SrsDataStores", {"in/a"}) + operatorLayers("SrsDataStores", {"in/b"})
                + operatorLayers("ConstrainDataStores", {"in/a", "in/b"}),
            operatorLayers("DstDataStores", {"o/1", "o/2"})),
        bridger));
    // The size is asserted before the element is read, since a plan without a source would leave
    // nothing to index.
    ASSERT_EQ(bridger.layers("source").size(), 1u);
    EXPECT_EQ(Vel::TaskRunner::layerElementText(bridger.layers("source")[0].element), "in/b");
    ASSERT_EQ(bridger.outputs.size(), 2u);
    // The template list is checked besides the count: with one source and two constraint layers,
    // the second output could not be modelled on a source.
    EXPECT_EQ(bridger.outputs[1].templateList, "constraint");
}

TEST_F(PolygonSplitMissionTest, SettingsReachTheOperatorsConverted)
{
    struct Case {
        const char* label;
        int id;
        std::string parameter;
        const char* setter;
        std::vector<SettingValue> expected;
    };
    // An angle is converted from degrees, so 90 becomes pi / 2. An empty element and a missing one
    // are different cases: the empty Horize leads to no call at all, while the missing density
    // scale of 180 and length rate of 226 are still passed on with their defaults. The flag of 180
    // is compared with its case, so TRUE counts as false.
    const std::vector<Case> cases = {
        {"180 angle in radians", 180, "<CollinearAngleEpsilon>90</CollinearAngleEpsilon>", "setCollinearAngleEpsilon",
            {M_PI / 2}},
        {"180 TRUE is not true", 180, "<BeginByFirstPoint>TRUE</BeginByFirstPoint>", "setIsBeginByFirstPoint",
            {false}},
        {"180 density by default 0", 180, "", "setDensityScale", {0.0}},
        {"224 empty count not set", 224, "<Horize></Horize><Vertical>3</Vertical>", "setHorize", {}},
        {"224 count as written", 224, "<Horize></Horize><Vertical>3</Vertical>", "setVertical", {3}},
        {"226 length rate by default a half", 226, "", "setLengthRate", {0.5}},
    };
    for (const Case& c : cases) {
        // 226 works on a source and a reference layer under their own roles; 180 and 224 take any
        // layer of a plain Layers element.
        const std::string layers = c.id == 226
            ? operatorLayers("SrsDataStores", {"in/a"}) + operatorLayers("ReferenceDataStores", {"in/b"})
            : operatorLayers("Layers", {"in/a"});
        CallPlan planned;
        ASSERT_TRUE(plan(c.id,
            operatorMission(c.id, layers + "<Parameter>" + c.parameter + "</Parameter>",
                operatorLayers("DstDataStores", {"o/1"})),
            planned))
            << c.label;
        EXPECT_EQ(plannedCallValues(planned, c.setter), c.expected) << c.label;
    }
}

// The grid split writes pieces whose areas add up to each polygon's; a
// mission without an output fails by name and leaves nothing behind.
TEST_F(PolygonSplitMissionTest, GridPiecesCoverTheirPolygons)
{
    // Two by two cells cut each of the two squares into 4 pieces, 8 in all.
    ASSERT_TRUE(run(operatorMission(224,
                        operatorLayers("Layers", {"in/a"}) + "<Parameter><Horize>2</Horize><Vertical>2</Vertical></Parameter>",
                        operatorLayers("Layers", {"o/pieces"})),
        dir_))
        << log();
    const std::vector<std::string> pieces = features(path("o/pieces.shp"));
    // Each piece carries the name of the polygon it was cut from, and the pieces of one polygon
    // stay together in the order of the input.
    EXPECT_EQ(pieces, (std::vector<std::string>{"a1", "a1", "a1", "a1", "a2", "a2", "a2", "a2"}));
    // The successful run above has logged as well; clearing leaves only what the refused run says
    // about ParaOut.
    clearRunLogs();
    EXPECT_FALSE(run(operatorMission(224, operatorLayers("Layers", {"in/a"}), ""), dir_));
    EXPECT_NE(log().find("ParaOut"), std::string::npos) << log();
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// 222's Level table: the compress level, then one call per code in byte
// order with its group's value truncated, the first value of a repeated
// code kept; a missing number or code is refused naming its element.
TEST_F(PolygonSplitMissionTest, SplitMergeLevelTableBecomesCodeCalls)
{
    // 222 tells its inputs apart by the note attribute, not by the role element. This test does
    // not write tree.xml, so planning has to succeed without reading the tree.
    const std::string layers = "<Layers><FilePath note=\"SplitPolygon\">in/a</FilePath>"
                               "<FilePath note=\"TreeFile\">tree.xml</FilePath></Layers>";
    auto levelPlan = [&](const std::string& level, CallPlan& planned) {
        return plan(222, operatorMission(222, layers + "<Parameter>" + level + "</Parameter>", "<Layers><FilePath>o/m</FilePath></Layers>"),
            planned);
    };
    CallPlan planned;
    // The table names the codes in the order B, A2, A1, B. The first group's 2.9 is cut to 2, and
    // B keeps that value although the second group lists it again with 1. The calls then come
    // sorted as A1, A2, B.
    ASSERT_TRUE(levelPlan("<Level CompressNum=\"2\"><Level LevelValue=\"2.9\"><Level LevelID=\"B\"/></Level>"
                          "<Level LevelValue=\"1\"><Level LevelID=\"A2\"/><Level LevelID=\"A1\"/><Level "
                          "LevelID=\"B\"/></Level></Level>",
        planned));
    EXPECT_EQ(plannedCallValues(planned, "setCompressLevel"), std::vector<SettingValue>{2});
    EXPECT_EQ(plannedCallValues(planned, "addCodeValue"),
        (std::vector<SettingValue>{TextPair{"A1", "1"}, TextPair{"A2", "1"}, TextPair{"B", "2"}}));
    // Without Parameter: coordinates kept as they are, the operator's length
    // ratio and level 0.
    ASSERT_TRUE(levelPlan("", planned));
    // The plan object still held the first table when it was passed in again. Single values here
    // and no code calls at all show that planning starts over instead of adding to it.
    EXPECT_EQ(plannedCallValues(planned, "setPrecision"), std::vector<SettingValue>{-1});
    EXPECT_EQ(plannedCallValues(planned, "setLengthRatioEpsilon"), std::vector<SettingValue>{0.2});
    EXPECT_EQ(plannedCallValues(planned, "setCompressLevel"), std::vector<SettingValue>{0});
    EXPECT_TRUE(plannedCallValues(planned, "addCodeValue").empty());

    struct Case {
        const char* level;
        const char* named;
    };
    // Elements are named by their path with positions counted from 1: Level[1]/Level[2] is the
    // second code of the first group. None of the three names is contained in another, so a
    // message left from an earlier case cannot pass for the expected one.
    const Case refused[] = {
        {"<Level><Level LevelValue=\"1\"><Level LevelID=\"A\"/></Level></Level>", "Level/@CompressNum"},
        {"<Level CompressNum=\"1\"><Level><Level LevelID=\"A\"/></Level></Level>", "Level[1]/@LevelValue"},
        {"<Level CompressNum=\"1\"><Level LevelValue=\"1\"><Level LevelID=\"A\"/><Level/></Level></Level>",
            "Level[1]/Level[2]/@LevelID"},
    };
    for (const Case& c : refused) {
        EXPECT_FALSE(levelPlan(c.level, planned)) << c.level;
        EXPECT_NE(Vel::StoreCore::LastError::text().find(c.named), std::string::npos)
            << c.level << ": " << Vel::StoreCore::LastError::text();
    }
}

TEST_F(PolygonSplitMissionTest, SplitMergeWithoutAReadableTreeFileFailsByName)
{
    // The file exists but holds no level tree, which separates an unreadable tree from a missing
    // TreeFile entry.
    writeFile(path("tree.xml"), "no tree");
    struct Case {
        const char* label;
        std::string layers;
        const char* named;
    };
    // The last case combines split lines that do not open with the same unreadable tree; the layer
    // still has to be named in the log.
    const std::vector<Case> cases = {
        {"no tree file", "<FilePath note=\"SplitPolygon\">in/a</FilePath>", "TreeFile"},
        {"no level tree", "<FilePath note=\"SplitPolygon\">in/a</FilePath><FilePath note=\"TreeFile\">tree.xml</FilePath>",
            "tree.xml"},
        {"split lines that do not open",
            "<FilePath note=\"SplitPolygon\">in/a</FilePath><FilePath note=\"SplitLine\">in/none</FilePath>"
            "<FilePath note=\"TreeFile\">tree.xml</FilePath>",
            "in/none"},
    };
    for (const Case& c : cases) {
        clearRunLogs();
        EXPECT_FALSE(run(operatorMission(222, "<Layers>" + c.layers + "</Layers>", "<Layers><FilePath>o/m</FilePath></Layers>"),
            dir_))
            << c.label;
        // The log must name the input at fault, be it a role, a file or a layer, so that a user
        // can find it in the mission.
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/m.shp"))) << c.label;
        // in/a can be opened in each case, so a refusal must also release what was already held.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

} // namespace
} // namespace MissionTest
