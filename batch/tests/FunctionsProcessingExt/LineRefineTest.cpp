// Missions 139, 153, 162, 163 and 176: their plans read from mission text
// alone (whole rates, tensions only above 0, scaled widths, exact degrees,
// angle pairs and the tolerances that reach the remake's build), then runs
// on small layers: outputs under the mission's names, and a selection that
// selects nothing, a standard result over its own standard layer or a
// mission without standard layers failing by name with the inputs as they
// were.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/TextHelpers.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Expected angles are compared with no tolerance, so the table needs pi to full double precision.
// The product comes before the division, as in 40 * pi / 180, because another order of steps can
// round to a different last bit.
const double kLineRefinePi = std::acos(-1.0);

// Wraps the ready-made pieces into one Mission element. Empty settings leave out the Parameter
// element altogether, while ParaOut is written even when it is empty, so a mission without outputs
// can be built by passing an empty string.
std::string lineRefineMission(int id, const std::string& paraIn, const std::string& settings, const std::string& paraOut)
{
    // The pieces are joined as they stand, with no escaping, so callers pass finished XML. A
    // condition inside an attribute therefore holds single quotes, as in CLASS = 'none'.
    return "<Mission id=\"" + std::to_string(id) + "\" note=\"任务" + std::to_string(id) + "\"><ParaIn>" + paraIn
        + (settings.empty() ? std::string() : "<Parameter>" + settings + "</Parameter>") + "</ParaIn><ParaOut>"
        + paraOut + "</ParaOut></Mission>";
}

// Builds one Layers group. An empty note gives a group without a note attribute, which is how
// missions 129, 139, 142, 162 and 163 get their sources here.
std::string lineRefineGroup(const std::string& note, const std::vector<std::string>& layers)
{
    std::string text = note.empty() ? "<Layers>" : "<Layers note=\"" + note + "\">";
    // A layer text that begins with "<" is taken as a finished element, so that a row can add
    // attributes such as note, sql or noSimplifySQL. Other text is wrapped: "a" becomes
    // <FilePath>a</FilePath>.
    for (const std::string& layer : layers)
        text += layer.rfind("<", 0) == 0 ? layer : "<FilePath>" + layer + "</FilePath>";
    return text + "</Layers>";
}

// The values of the setter's calls, in call order; numbers as doubles, a
// pair as its two numbers.
std::vector<double> lineRefineValues(const CallPlan& plan, const std::string& setter)
{
    // The result stays empty when the setter is not called, which the tables write as {}, whereas
    // {0} means it is called with 0. A value of a kind not handled below, such as a TextPair, adds
    // nothing either.
    std::vector<double> values;
    for (const PlannedCall& call : plan.deferredCalls) {
        if (call.setter != setter)
            continue;
        // The plan keeps each value in its setter's own type, so a byte mode, an int and a 64-bit
        // style are all widened to double here to let one table compare them.
        if (const double* value = std::get_if<double>(&call.value))
            values.push_back(*value);
        else if (const int* value = std::get_if<int>(&call.value))
            values.push_back(*value);
        else if (const auto* value = std::get_if<unsigned char>(&call.value))
            values.push_back(*value);
        else if (const auto* value = std::get_if<std::uint64_t>(&call.value))
            values.push_back(static_cast<double>(*value));
        else if (const auto* pieces = std::get_if<std::vector<std::string>>(&call.value)) {
            // List pieces are still text in the plan but already converted: 10 degrees arrives as
            // the text of its radians, with digits enough to read back exactly. The numbers of
            // successive calls run together, so two pairs come out as four values.
            for (const std::string& piece : *pieces)
                values.push_back(Vel::TaskRunner::stringToDouble(piece));
        }
    }
    return values;
}

// Each row plans one mission and looks at a single setter, so a row says nothing about the other
// calls of its plan. The layer names stand for no files, as planning here opens none.
TEST(LineRefinePlan, SettingsReachTheirSettersConverted)
{
    // One mission's settings, the setter to look for and the numbers it should receive. An omitted
    // setting may still reach its setter with a default, as the 40 degrees of mission 153 do, or
    // leave the setter uncalled, as Tension does.
    struct Case {
        int id;
        const char* settings;
        const char* setter;
        std::vector<double> values; // empty: not called
    };
    const std::string layers = lineRefineGroup("", {"a"});
    // Scaled lengths are multiplied by Scale / 1000: 0.5 at 10000 gives 0.5 * 10 = 5, and without
    // Scale it stays 0.5. The conversion belongs to the mission and the setting, not to the kind
    // of name: in mission 163 MaxWidth stays 5 at the same Scale while TrustDistanceEpsilon turns
    // 1 into 10, and CollinearAngleEpsilon stays 3 there but becomes radians in mission 129. A
    // single FuzzyTolerance in mission 162 feeds two setters.
    const std::vector<Case> cases = {
        {139, "<SmoothRate>2.7</SmoothRate>", "setSmoothRate", {2}},
        {139, "", "setSmoothRate", {0}},
        {139, "", "setSmoothStyle", {0}},
        {139, "<Tension>0</Tension>", "setTension", {}},
        {139, "<Tension>-0.5</Tension>", "setTension", {}},
        {139, "<Tension>0.5</Tension>", "setTension", {0.5}},
        {153, "<Scale>10000</Scale><SplitWidthEpsilon>0.5</SplitWidthEpsilon>", "setWidthEpsilon", {5}},
        {153, "<SplitWidthEpsilon>0.5</SplitWidthEpsilon>", "setWidthEpsilon", {0.5}},
        {153, "", "setSharpAngleEpsilon", {40 * kLineRefinePi / 180}},
        {153, "<SharpAngleEpsilon>90</SharpAngleEpsilon>", "setSharpAngleEpsilon", {kLineRefinePi / 2}},
        {153, "", "setTesselationMode", {}},
        {162, "<FuzzyTolerance>0.1</FuzzyTolerance>", "setFuzzyTolerance_Source", {0.1}},
        {162, "<FuzzyTolerance>0.1</FuzzyTolerance>", "setFuzzyTolerance", {0.1}},
        {162, "<AngleEpsilon>90</AngleEpsilon>", "setAngleEpsilon", {kLineRefinePi / 2}},
        {162, "<Scale>10000</Scale><DistanceEpsilon>2</DistanceEpsilon>", "setDistanceEpsilon", {20}},
        {162, "<DistanceEpsilon></DistanceEpsilon>", "setDistanceEpsilon", {0}},
        {163, "<PairAngleEpsilon>10,20,,30</PairAngleEpsilon>", "addPairAngleEpsilon",
            {10 * kLineRefinePi / 180, 20 * kLineRefinePi / 180}},
        {163, "<PairAngleEpsilon>,10,20,30,40</PairAngleEpsilon>", "addPairAngleEpsilon",
            {10 * kLineRefinePi / 180, 20 * kLineRefinePi / 180, 30 * kLineRefinePi / 180, 40 * kLineRefinePi / 180}},
        {163, "", "addPairAngleEpsilon", {}},
        {163, "<Scale>10000</Scale><MaxWidth>5</MaxWidth><TrustDistanceEpsilon>1</TrustDistanceEpsilon>",
            "setMaxWidth", {5}},
        {163, "<Scale>10000</Scale><TrustDistanceEpsilon>1</TrustDistanceEpsilon>", "setTrustDistanceEpsilon", {10}},
        {163, "<CollinearAngleEpsilon>3</CollinearAngleEpsilon>", "setCollinearAngleEpsilon", {3}},
        {129, "<CollinearAngleEpsilon>90</CollinearAngleEpsilon>", "setSimplifyFlattenAngleEpsilon",
            {kLineRefinePi / 2}},
        {129, "", "setSimplifyFlattenAngleEpsilon", {}},
        {129, "<Tension>1.5</Tension>", "setTension", {1.5}},
        {129, "<TopologySmoothType>2</TopologySmoothType>", "setSmoothType", {2}},
        {142, "", "setJumpTimes", {}},
        {176, "<Scale>10000</Scale><BufferDistance>0.5</BufferDistance>", "setBufferDis", {5}},
        {176, "<FuzzyTolerance>0.01</FuzzyTolerance>", "setFuzzyTolerance_Source", {0.01}},
        {176, "<RedundancyVertexTolerance>0.2</RedundancyVertexTolerance>", "setRedundancyVertexTolerance_Source",
            {0.2}},
        {176, "", "setIntersectionEpsilon_Source", {}},
        {176, "<ProcessMode>3</ProcessMode>", "setProcessMode", {3}},
    };
    for (const Case& c : cases) {
        // The sources must stand in the groups each mission reads: 153 and 176 take named groups,
        // the others an unnamed one. No outputs are given, and planning must succeed all the same;
        // it is the run that refuses a mission without them.
        const std::string paraIn = c.id == 153 ? lineRefineGroup("SourceDataStore", {"a"})
            : c.id == 142 ? lineRefineGroup("", {"a"})
            : c.id == 176 ? lineRefineGroup("OperateDataStores", {"a"}) + lineRefineGroup("StandardDataStores", {"b"})
                          : layers;
        ParsedMission parsed(lineRefineMission(c.id, paraIn, c.settings, ""));
        Vel::TaskRunner::MissionReport report(parsed.mission());
        CallPlan plan;
        // A plan that fails ends the whole table, because its calls could not be compared. A wrong
        // value is only recorded, and the next row still runs.
        ASSERT_TRUE(planMission(*findMissionTable(c.id), parsed.mission(), "/job", plan)) << c.id << c.settings;
        const std::vector<double> values = lineRefineValues(plan, c.setter);
        // Exact: a degree conversion by a shortened pi would differ in the
        // seventh digit.
        EXPECT_EQ(values, c.values) << c.id << " " << c.settings << " " << c.setter;
    }
}

// Checks what the plan says of each output before any store is made: its list, the index of the
// source it is modelled on and its geometry type. In mission 129 the second output follows source
// 1, and switching IsRestructEntity off changes the type from 0 to 2.
TEST(LineRefinePlan, OutputTypesAndTemplates)
{
    // The number of calls is checked without their names, so a setting added to or dropped from a
    // mission's table shows up here and the count has to be changed with it.
    struct Case {
        int id;
        std::string paraIn;
        const char* settings;
        std::string paraOut;
        std::vector<std::string> outputs; // list@template:geometry
        size_t calls;
    };
    const std::vector<Case> cases = {
        {129, lineRefineGroup("", {"a", "b"}), "<IsRestructEntity>false</IsRestructEntity>",
            lineRefineGroup("DstDataStores", {"o1", "o2"}), {"output@0:2", "output@1:2"}, 1},
        {129, lineRefineGroup("", {"a"}), "", lineRefineGroup("DstDataStores", {"o1"}), {"output@0:0"}, 0},
        // Every jump output follows the first source; without a restricting
        // layer no setting is read.
        {142, lineRefineGroup("", {"a", "b"}), "<JumpTimes>2</JumpTimes>",
            lineRefineGroup("DstDataStores", {"o1", "o2", "o3"}) + lineRefineGroup("DstErrorDataStores", {"e"}),
            {"result@0:0", "result@0:0", "result@0:0", "error@0:0"}, 0},
        {142, lineRefineGroup("", {"a", "<FilePath note=\"restrict\">r</FilePath>"}), "",
            lineRefineGroup("DstDataStores", {"o1"}), {"result@0:0"}, 12},
        {162, lineRefineGroup("", {"a"}), "", lineRefineGroup("DstDataStores", {"o"}) + lineRefineGroup("DstErrorDataStores", {"e"}),
            {"result@0:4", "error@0:4"}, 14},
        {163, lineRefineGroup("", {"a"}), "", lineRefineGroup("DstDataStores", {"o"}) + lineRefineGroup("DstErrorDataStores", {"e"}),
            {"result@0:2", "error@0:4"}, 9},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(lineRefineMission(c.id, c.paraIn, c.settings, c.paraOut));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(c.id), parsed.mission(), "/job", plan)) << c.id << c.paraIn;
        std::vector<std::string> outputs;
        // The outputs are compared in plan order, results before errors, under the plan's own list
        // names and not the group notes of the mission.
        for (const PlannedOutput& output : plan.outputs)
            outputs.push_back(output.list + "@" + std::to_string(output.templateIndex) + ":"
                + std::to_string(output.geometryType));
        EXPECT_EQ(outputs, c.outputs) << c.id << " " << c.paraIn;
        EXPECT_EQ(plan.deferredCalls.size(), c.calls) << c.id << " " << c.paraIn;
    }
}

// The empty piece in 10,20,,30 is skipped, which leaves 10, 20 and 30. The first two make a pair
// and 30 has no partner.
TEST(LineRefinePlan, AnOddLastPairAngleIsLeftOutAndTold)
{
    ParsedMission parsed(lineRefineMission(163, lineRefineGroup("", {"a"}),
        "<PairAngleEpsilon>10,20,,30</PairAngleEpsilon>", ""));
    // The report is not passed to planMission, yet the warning is read from it afterwards, so it
    // has to exist before planning starts.
    Vel::TaskRunner::MissionReport report(parsed.mission());
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(163), parsed.mission(), "/job", plan));
    // The checks below index the first warning, so a wrong count must stop the test here.
    ASSERT_EQ(report.warnings().size(), 1u);
    EXPECT_NE(report.warnings()[0].find("PairAngleEpsilon"), std::string::npos) << report.warnings()[0];
    EXPECT_NE(report.warnings()[0].find("30"), std::string::npos) << report.warnings()[0];
}

// Gives the run tests real layers under in, while results go under o. Keeping the two apart lets a
// test compare the whole input folder before and after a run.
class LineRefineRun : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        fs::create_directories(path("in"));
        makeLayer("in/lines.shp", "lines",
            {{0, 0, "a", "", 0, {{10, 5}, {20, 0}, {30, 5}}}, {0, 50, "b", "", 0, {{10, 55}, {20, 50}}}});
        // A canal drawn in outline: two banks 10 m apart.
        makeLayer("in/banks.shp", "banks", {{0, 0, "left", "", 0, {{200, 0}}}, {0, 10, "right", "", 0, {{200, 10}}}});
        // Two squares 60 across with a gap of 40 between them. Both are narrower than the MaxWidth
        // of 100 that the run of mission 163 sets.
        makeLayer("in/areas.shp", "areas", {{0, 0, "wide", "", 60}, {100, 0, "other", "", 60}});
    }
};

// The three runs write into the same folder o, so the name check at the end covers the results of
// them all.
TEST_F(LineRefineRun, OutputsTakeTheMissionsNames)
{
    ASSERT_TRUE(run(lineRefineMission(139, lineRefineGroup("", {"in/lines"}), "<SmoothRate>3</SmoothRate>",
                        lineRefineGroup("DstDataStores", {"o/smooth"})),
        dir_))
        << LastError::text();
    EXPECT_EQ(features(path("o/smooth.shp")), (std::vector<std::string>{"a", "b"}));
    // Whatever the double-line operators find in these layers, their
    // outputs take the names the mission gave, not temporary ones.
    ASSERT_TRUE(run(lineRefineMission(162, lineRefineGroup("", {"in/banks"}), "<DistanceEpsilon>15</DistanceEpsilon>",
                        lineRefineGroup("DstDataStores", {"o/canal"})),
        dir_))
        << LastError::text();
    // Without Scale the DistanceEpsilon stays 15, which is more than the 10 between the banks.
    EXPECT_TRUE(exists(path("o/canal.shp")));
    ASSERT_TRUE(run(lineRefineMission(163, lineRefineGroup("", {"in/areas"}), "<MaxWidth>100</MaxWidth>",
                        lineRefineGroup("DstDataStores", {"o/area_banks"})),
        dir_))
        << LastError::text();
    EXPECT_TRUE(exists(path("o/area_banks.shp")));
    // The listing takes in the companion files of each shapefile too, so a leftover temporary name
    // is found whatever its extension.
    for (const auto& entry : fs::directory_iterator(path("o")))
        EXPECT_EQ(entry.path().filename().string().find("thesamefilename"), std::string::npos) << entry.path();
    // The count belongs to no single mission, so a store left held by any of the runs above shows
    // here.
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// In the plan every result of mission 142 is modelled on the first source, but the features must
// still go by position: the first source to the first output, the second to the second.
TEST_F(LineRefineRun, JumpDrawingWithoutARestrictingLayerCopiesEachSourceToItsPlace)
{
    ASSERT_TRUE(run(lineRefineMission(142, lineRefineGroup("", {"in/lines", "in/banks"}), "",
                        lineRefineGroup("DstDataStores", {"o/lines", "o/banks"})),
        dir_))
        << LastError::text();
    EXPECT_EQ(features(path("o/lines.shp")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(features(path("o/banks.shp")), (std::vector<std::string>{"left", "right"}));
    ASSERT_TRUE(run(lineRefineMission(129, lineRefineGroup("", {"in/areas"}), "<SmoothEpsilon>2</SmoothEpsilon>",
                        lineRefineGroup("DstDataStores", {"o/areas"})),
        dir_))
        << LastError::text();
    // Smoothing may change the shapes, so the test asks only that mission 129 yields some
    // features.
    EXPECT_FALSE(features(path("o/areas.shp")).empty());
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// Each row is refused for a different cause, and the error text must name the layer, group,
// condition or setting at fault.
TEST_F(LineRefineRun, RefusedMissionsFailByNameAndLeaveTheirInputs)
{
    struct Case {
        const char* label;
        std::string mission;
        const char* reason;
    };
    // Several rows guard against lists that close up after a failure. If the unopened in/none were
    // dropped, in/lines would move up and be copied to o/lines as if it were the first source.
    // ModeStyle 256 is one more than a byte holds, and must be refused rather than wrap to 0.
    const std::vector<Case> cases = {
        {"153 whose selection selects nothing",
            lineRefineMission(153,
                lineRefineGroup("SourceDataStore", {"<FilePath sql=\"CLASS = 'none'\">in/areas</FilePath>"}), "",
                lineRefineGroup("WideDataStores", {"o/wide"}) + lineRefineGroup("ThinDataStores", {"o/thin"})),
            "CLASS = 'none'"},
        {"153 without outputs", lineRefineMission(153, lineRefineGroup("SourceDataStore", {"in/areas"}), "", ""),
            "WideDataStores"},
        {"176 whose standard result names its standard layer",
            lineRefineMission(176,
                lineRefineGroup("OperateDataStores", {"in/lines"}) + lineRefineGroup("StandardDataStores", {"in/banks"}),
                "", lineRefineGroup("ResOperateDataStores", {"o/remade"}) + lineRefineGroup("ResStandardDataStores", {"in/banks"})),
            "in/banks"},
        {"176 without standard layers",
            lineRefineMission(176, lineRefineGroup("OperateDataStores", {"in/lines"}), "",
                lineRefineGroup("ResOperateDataStores", {"o/remade"})),
            "StandardDataStores"},
        {"139 whose second output would take the first source's lines",
            lineRefineMission(139, lineRefineGroup("", {"in/lines", "in/banks"}), "",
                lineRefineGroup("DstDataStores", {"blocker/lines", "o/smooth"})),
            "o/smooth"},
        {"142 whose first source does not open",
            lineRefineMission(142, lineRefineGroup("", {"in/none", "in/lines"}), "",
                lineRefineGroup("DstDataStores", {"o/lines"})),
            "in/none"},
        {"129 without outputs", lineRefineMission(129, lineRefineGroup("", {"in/areas"}), "", ""), "DstDataStores"},
        {"129 with a no-smooth selection its layer cannot take",
            lineRefineMission(129, lineRefineGroup("", {"<FilePath noSimplifySQL=\"NOSUCH = 1\">in/areas</FilePath>"}),
                "", lineRefineGroup("DstDataStores", {"in/areas"})),
            "noSimplifySQL"},
        {"163 with a mode beyond a byte",
            lineRefineMission(163, lineRefineGroup("", {"in/areas"}), "<ModeStyle>256</ModeStyle>",
                lineRefineGroup("DstDataStores", {"o/banks"})),
            "ModeStyle"},
    };
    // A plain file cannot hold other files, so the output blocker/lines of mission 139 cannot be
    // created. That leaves o/smooth as the output that must not receive the lines of the first
    // source.
    writeFile(path("blocker"), "a file where a folder should be");
    for (const Case& c : cases) {
        // Taken anew for each row, since some missions name an input layer as their result and
        // would overwrite it if they went ahead.
        const auto before = folderSnapshot("in");
        // Without this, a message left by an earlier row could satisfy the search for this row's
        // reason.
        LastError::clear();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << c.label << ": " << LastError::text();
        EXPECT_EQ(folderSnapshot("in"), before) << c.label;
        // The folder o may have been created before the refusal, so an empty one is accepted and
        // any file in it is not.
        EXPECT_FALSE(fs::exists(path("o")) && !fs::is_empty(path("o"))) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
        // Clears the way for the next row, so that a file left by one mission is not blamed on
        // another. Removing a folder that does not exist does nothing.
        fs::remove_all(path("o"));
    }
}

} // namespace
} // namespace MissionTest
