// Call plans read from mission text alone: no store opens, so every case
// here runs before any operator or data exists.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using namespace Vel::TaskRunner::OperatorMission;
using MissionTest::ParsedMission;
using Vel::StoreCore::LastError;

// A mission of the id with the given ParaIn layers and settings.
std::string planMissionText(int id, const std::string& layers, const std::string& settings,
    const std::string& outputs = "<Layers note=\"DstDataStore\"><FilePath>out</FilePath></Layers>")
{
    // The parts are joined as they stand, with no escaping, so callers pass whole, well-formed
    // elements. The layers stand before Parameter inside ParaIn, and empty settings leave an empty
    // Parameter element rather than none.
    return "<Mission id=\"" + std::to_string(id) + "\"><ParaIn>" + layers + "<Parameter>" + settings
        + "</Parameter></ParaIn><ParaOut>" + outputs + "</ParaOut></Mission>";
}

// Searches the immediate calls first, then the deferred ones, and returns the first match, so a
// setter planned several times shows just its first call. The result points into the plan and is
// valid only while that plan lives unchanged; nullptr means the setter was not planned.
const PlannedCall* findCall(const CallPlan& plan, const std::string& setter)
{
    // The loop runs over addresses because a braced list of the vectors themselves would hold
    // copies, and the returned pointer would dangle once the loop ended.
    for (const std::vector<PlannedCall>* calls : {&plan.immediateCalls, &plan.deferredCalls}) {
        for (const PlannedCall& call : *calls) {
            if (call.setter == setter)
                return &call;
        }
    }
    return nullptr;
}

// Compares two setting values, doubles within a small tolerance because scaled lengths and radians
// come out of floating-point arithmetic. Other values must match in alternative as well as
// content: an int 12 is not equal to a 64-bit unsigned 12, and the message prints both alternative
// indexes to show such a mix-up.
void expectValue(const SettingValue& actual, const SettingValue& expected, const std::string& label)
{
    // Both sides have to hold a double before std::get<double> is used, since it throws otherwise.
    // If just one side does, the comparison below finds different alternatives and fails.
    if (std::holds_alternative<double>(expected) && std::holds_alternative<double>(actual))
        EXPECT_NEAR(std::get<double>(actual), std::get<double>(expected), 1e-12) << label;
    else
        EXPECT_TRUE(actual == expected) << label << ": alternative " << actual.index() << " of " << expected.index();
}

// Each row plans a mission without input layers and looks at a single setter, so the value comes
// from the row's settings or from the table's default.
TEST(OperatorMissionPlan, SettingKindsConvertTheirTexts)
{
    // The C++ type of the value is part of the expectation: 12 selects the int alternative, 12.0
    // the double, and byte settings need the cast to unsigned char.
    struct Case {
        int id;
        std::string settings;
        const char* setter;
        SettingValue value;
        const char* warningNames; // "" when no warning is expected
    };
    // Lengths are multiplied by Scale/1000: 2.5 at 10000 gives 2.5 * 10 = 25, and 0.2 at 50000
    // gives 0.2 * 50 = 10. Areas take the square of that factor, so 4 at 10000 gives 4 * 100 =
    // 400. A scale that is zero, negative, empty or absent leaves the number as written. Numbers
    // are read from the front of the text, so 12abc is 12, and 12.5 read as an integer is 12.
    // Empty parts of a comma list are dropped.
    const std::vector<Case> cases = {
        {213, "<FuzzyTolerance>12abc</FuzzyTolerance>", "setFuzzyTolerance", 12.0, ""},
        {213, "<Precision>12.5</Precision>", "setPrecision", 12, ""},
        {213, "<TesselationMode>True</TesselationMode>", "setTesselationMode", false, "TesselationMode"},
        {213, "<MemeoryLinkFIDs>yes</MemeoryLinkFIDs>", "setMemeoryLinkFIDs", true, "MemeoryLinkFIDs"},
        {213, "<BreakAngleEpsilon>90</BreakAngleEpsilon>", "setBreakAngleEpsilon", M_PI / 2, ""},
        {213, "<Scale>10000</Scale><BufferDistance>2.5</BufferDistance>", "setBufferDistance", 25.0, ""},
        {213, "<Scale>50000</Scale><BufferDistance>0.2</BufferDistance>", "setBufferDistance", 10.0, ""},
        {213, "<Scale>0</Scale><BufferDistance>2.5</BufferDistance>", "setBufferDistance", 2.5, ""},
        {213, "<Scale>-1</Scale><BufferDistance>2.5</BufferDistance>", "setBufferDistance", 2.5, ""},
        {213, "<BufferDistance>2.5</BufferDistance>", "setBufferDistance", 2.5, ""},
        {213, "<Scale></Scale><BufferDistance>2.5</BufferDistance>", "setBufferDistance", 2.5, ""},
        // Defaults are the operator's units already.
        {243, "<Scale>10000</Scale>", "setFuzzyTolerance", 1e-9, ""},
        {243, "<Scale>10000</Scale><AreaEpsilon>4</AreaEpsilon>", "setAreaEpsilon", 400.0, ""},
        {213, "<NameField>,NAME,,CODE,</NameField>", "addNameField", std::vector<std::string>{"NAME", "CODE"}, ""},
        {243, "<NeighborCount>-1</NeighborCount>", "setNeighborCount",
            std::numeric_limits<std::uint64_t>::max(), ""},
        {213, "<LinkArcStyle>255</LinkArcStyle>", "setLinkArcStyle", static_cast<unsigned char>(255), ""},
        // An empty text is a missing one: the default stands.
        {213, "<Precision></Precision>", "setPrecision", -1, ""},
        {213, "<LinkArcStyle></LinkArcStyle>", "setLinkArcStyle", static_cast<unsigned char>(7), ""},
        {213, "", "setTopoConnectionString", std::string(), ""},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(planMissionText(c.id, "", c.settings));
        // planMission is not handed the report, yet its warnings are read from it below, so the
        // report has to exist before the plan is made.
        Vel::TaskRunner::MissionReport report(parsed.mission());
        CallPlan plan;
        // A failed ASSERT leaves the whole test, not just this round of the loop, so the rows
        // after it are not run. The settings text in the message identifies the row.
        ASSERT_TRUE(planMission(*findMissionTable(c.id), parsed.mission(), "/job", plan)) << c.settings;
        const PlannedCall* call = findCall(plan, c.setter);
        // The pointer is dereferenced on the next line, so a setter that was not planned has to
        // stop the test here.
        ASSERT_NE(call, nullptr) << c.settings;
        expectValue(call->value, c.value, c.settings);
        const std::vector<std::string>& warnings = report.warnings();
        // The empty string stands for no warning, so the field must not be a null pointer: its
        // first character is read for every row.
        if (c.warningNames[0] == '\0') {
            EXPECT_TRUE(warnings.empty()) << c.settings << ": " << (warnings.empty() ? "" : warnings[0]);
        } else {
            // The count is asserted before the first warning is indexed. It also catches a setting
            // that warns twice for one bad text.
            ASSERT_EQ(warnings.size(), 1u) << c.settings;
            EXPECT_NE(warnings[0].find(c.warningNames), std::string::npos) << warnings[0];
        }
    }
}

// The counterpart of the accepted 255 in the conversion cases: a number that does not fit a byte
// makes the whole plan fail instead of being cut down. Cut to 8 bits, 300 would silently become
// 300 - 256 = 44.
TEST(OperatorMissionPlan, ByteSettingsOutOfRangeFailBeforeAnyStore)
{
    // One text above the range, one below it, and one too large for a 32-bit integer, which must
    // still be reported as out of range.
    for (const char* text : {"300", "-1", "99999999999"}) {
        ParsedMission parsed(planMissionText(213, "<Layers note=\"SourceDataStore\"><FilePath>roads</FilePath></Layers>",
            std::string("<ProcessMode>") + text + "</ProcessMode>"));
        CallPlan plan;
        // The last error outlives a call, so it is cleared for each text; otherwise the reason
        // left by the previous text could satisfy the checks below.
        LastError::clear();
        EXPECT_FALSE(planMission(*findMissionTable(213), parsed.mission(), "/job", plan)) << text;
        const std::string reason = LastError::text();
        // The reason has to give the full element path as well as the range, so that the setting
        // can be found in the mission text.
        EXPECT_NE(reason.find("ParaIn/Parameter/ProcessMode"), std::string::npos) << reason;
        EXPECT_NE(reason.find("0-255"), std::string::npos) << reason;
    }
}

TEST(OperatorMissionPlan, PathSettingsJoinTheBaseUnlessAbsolute)
{
    // The text is what the mission holds, the base is the argument given to planMission, and the
    // path is the exact string the setter should receive.
    struct Case {
        const char* text;
        const char* base;
        const char* path;
    };
    // A folder as base is joined with the name, and a name without an extension gets .shp. When
    // the base is itself a .sqlite file, the setting names something inside it: net.db loses its
    // extension and follows a semicolon, giving /job/all.sqlite;net. An absolute path ignores the
    // base, and an empty base adds no leading slash.
    const std::vector<Case> cases = {
        {"net", "/job", "/job/net.shp"},
        {"net.db", "/job/all.sqlite", "/job/all.sqlite;net"},
        {"/topo/net.sqlite", "/job", "/topo/net.sqlite"},
        {"net.shp", "", "net.shp"},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(planMissionText(213, "",
            std::string("<TopologyConnectionString>") + c.text + "</TopologyConnectionString>"));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(213), parsed.mission(), c.base, plan));
        // The expected path is wrapped in std::string so that the variant takes its text
        // alternative; with older C++17 libraries a bare const char* can select bool instead.
        expectValue(findCall(plan, "setTopoConnectionString")->value, std::string(c.path), c.text);
    }
}

// A table of one role and one output role, walked per store or as lists.
MissionTable walkTable(RoleWalk walk)
{
    // Notes and lists have different names on purpose of the lookup: layers under the note Src
    // land in the list source, those under Aux in the list aux, and the tests ask the plan by list
    // name. Id 900 is not among the registered tables, so this table is passed to planMission
    // directly.
    MissionTable table{900, "ParseWalkMission", "WalkOperator", walk, {{"Src", "source", true}, {"Aux", "aux"}},
        {{"Dst", "output", "source"}}, {}};
    return table;
}

// Gives the texts of one list in plan order. A layer with an empty element stays in the result as
// an empty string, which tells a layer that was kept from one that was dropped.
std::vector<std::string> layerTexts(const CallPlan& plan, const std::string& list)
{
    std::vector<std::string> texts;
    for (const PlannedLayer& layer : plan.layers(list))
        texts.push_back(Vel::TaskRunner::elementText(layer.element));
    return texts;
}

// The same small table is planned under different walks, so a difference between the results comes
// from the walk and the ParaIn text alone.
TEST(OperatorMissionPlan, RoleWalkTakesTheLayersOfKnownRoles)
{
    // Both lists are expected in full and in order; an empty one means that no layer may land
    // there, which catches a layer filed under the wrong role.
    struct Case {
        const char* label;
        RoleWalk walk;
        std::string paraIn;
        std::vector<std::string> sources;
        std::vector<std::string> aux;
    };
    // Compare the repeated role under two walks. Standard appends, so a, the empty layer and b all
    // stay; RoleLists replaces, so a and x of the first Src element are gone and b remains.
    // ListInputs pays no heed to the note: children of an Aux element still go to the source list,
    // and an empty DataSource counts as a layer.
    const std::vector<Case> cases = {
        {"note in another case or with a blank is no role", RoleWalk::Standard,
            "<Layers note=\"src\"><FilePath>a</FilePath></Layers><Layers note=\"Src \"><FilePath>b</FilePath></Layers>"
            "<Layers note=\"Src\"><FilePath>c</FilePath></Layers>",
            {"c"}, {}},
        {"elements after the first Layers are read whatever their name, none before it", RoleWalk::Standard,
            "<Group note=\"Src\"><FilePath>a</FilePath></Group><Layers note=\"Aux\"><FilePath>b</FilePath></Layers>"
            "<Group note=\"Src\"><FilePath>c</FilePath></Group><Layers><FilePath>d</FilePath></Layers>",
            {"c"}, {"b"}},
        {"a repeated role adds its layers", RoleWalk::Standard,
            "<Layers note=\"Src\"><FilePath>a</FilePath><FilePath></FilePath></Layers>"
            "<Layers note=\"Src\"><FilePath>b</FilePath></Layers>",
            {"a", "", "b"}, {}},
        {"as role lists the later element wins", RoleWalk::RoleLists,
            "<Layers note=\"Src\"><FilePath>a</FilePath><FilePath>x</FilePath></Layers>"
            "<Layers note=\"Aux\"><FilePath>c</FilePath></Layers><Layers note=\"Src\"><FilePath>b</FilePath></Layers>",
            {"b"}, {"c"}},
        {"list inputs take the first Layers element only", RoleWalk::ListInputs,
            "<Layers note=\"Aux\"><FilePath>a</FilePath><DataSource/></Layers><Layers><FilePath>b</FilePath></Layers>",
            {"a", ""}, {}},
        {"direct elements are children of ParaIn", RoleWalk::DirectElements,
            "<Other>x</Other><FilePath>a</FilePath><Other>y</Other><FilePath>b</FilePath>", {"a", "b"}, {}},
    };
    for (const Case& c : cases) {
        const MissionTable table = walkTable(c.walk);
        // The mission is written out here because planMissionText would add a Parameter element,
        // while these cases need ParaIn to hold nothing but the children under test.
        ParsedMission parsed("<Mission id=\"900\"><ParaIn>" + c.paraIn + "</ParaIn><ParaOut/></Mission>");
        CallPlan plan;
        ASSERT_TRUE(planMission(table, parsed.mission(), "/job", plan)) << c.label;
        // Both lists are read even where a case expects nothing in one of them, so asking the plan
        // for a list without layers has to give an empty result.
        EXPECT_EQ(layerTexts(plan, "source"), c.sources) << c.label;
        EXPECT_EQ(layerTexts(plan, "aux"), c.aux) << c.label;
    }
    // A table without input rows plans no layer, whatever the walk.
    for (RoleWalk walk : {RoleWalk::ListInputs, RoleWalk::DirectElements, RoleWalk::MissionChildren}) {
        MissionTable table = walkTable(walk);
        // With its input rows gone the table has no list a layer could belong to. The mission
        // below still offers a Layers element and a direct FilePath, so a walk that took layers by
        // position alone would be noticed.
        table.inputs.clear();
        ParsedMission parsed("<Mission id=\"900\"><ParaIn><Layers><FilePath>a</FilePath></Layers><FilePath>b</FilePath>"
                             "</ParaIn><ParaOut/></Mission>");
        CallPlan plan;
        ASSERT_TRUE(planMission(table, parsed.mission(), "/job", plan));
        EXPECT_TRUE(plan.inputs.empty());
    }
}

// Presence counts here, not content: other cases plan successfully with an empty ParaOut, while a
// mission that lacks either element is refused.
TEST(OperatorMissionPlan, MissingParaInOrParaOutFails)
{
    for (const char* text : {"<Mission id=\"213\"><ParaIn/></Mission>", "<Mission id=\"213\"><ParaOut/></Mission>"}) {
        ParsedMission parsed(text);
        CallPlan plan;
        LastError::clear();
        EXPECT_FALSE(planMission(*findMissionTable(213), parsed.mission(), "/job", plan)) << text;
        // The searched text stops after Para, so the one check fits a reason naming ParaIn as well
        // as one naming ParaOut; it does not tell the two apart.
        EXPECT_NE(LastError::text().find("缺少 Para"), std::string::npos) << LastError::text();
    }
}

// An output without a template is not planned at all, so the expected list can be shorter than the
// number of files in the outputs text.
struct OutputCase {
    const char* label;
    int id;
    std::string layers;
    std::string outputs;
    // Per output: its list and the template's position.
    std::vector<std::pair<std::string, size_t>> planned;
};

// An output is paired with a source through its child number, and missions differ in how they
// count it when ParaOut has several elements. The template index is zero-based within the list of
// template layers.
TEST(OperatorMissionPlan, OutputsTakeTheTemplateOfTheirPosition)
{
    const std::string twoSources = "<Layers note=\"SourceDataStore\"><FilePath>a</FilePath><FilePath>b</FilePath>"
                                   "</Layers>";
    // The same two files under another note, because 244 reads its sources from SrsDataStore while
    // 192 and 213 read SourceDataStore.
    const std::string twoSrs = "<Layers note=\"SrsDataStore\"><FilePath>a</FilePath><FilePath>b</FilePath></Layers>";
    // In 192, y is the first child of its own element and gets template 0 again. In 244, x and y
    // take 0 and 1, and z would be number 2 of two sources, so it is left out. In 213, one split
    // input serves t and leaves u out, while two sources serve x and y and leave z out. In the
    // mosaic case just the exact text true marks a mosaic layer, so the layer marked True is
    // template 0 and y has none.
    const std::vector<OutputCase> cases = {
        {"192: the child number restarts per element", 192, twoSources,
            "<Layers note=\"DstDataStores\"><FilePath>x</FilePath></Layers>"
            "<Layers note=\"DstDataStores\"><FilePath>y</FilePath></Layers>",
            {{"output", 0}, {"output", 0}}},
        {"244: the child number runs on across elements", 244, twoSrs,
            "<Layers note=\"DstDataStores\"><FilePath>x</FilePath></Layers>"
            "<Layers note=\"DstDataStores\"><FilePath>y</FilePath><FilePath>z</FilePath></Layers>",
            {{"output", 0}, {"output", 1}}},
        {"213: the line outputs' role is singular", 213, twoSources,
            "<Layers note=\"DstDataStores\"><FilePath>x</FilePath></Layers>", {}},
        {"213: split outputs after split inputs", 213,
            twoSources + "<Layers note=\"SplitDataStore\"><FilePath>s</FilePath></Layers>",
            "<Layers note=\"SplitDataStore\"><FilePath>t</FilePath><FilePath>u</FilePath></Layers>"
            "<Layers note=\"DstDataStore\"><FilePath>x</FilePath><FilePath>y</FilePath><FilePath>z</FilePath></Layers>",
            {{"splitOutput", 0}, {"output", 0}, {"output", 1}}},
        {"192: mosaic layers are no templates", 192,
            "<Layers note=\"SourceDataStore\"><FilePath mosaic=\"true\">m</FilePath><FilePath mosaic=\"True\">a"
            "</FilePath></Layers>",
            "<Layers note=\"DstDataStores\"><FilePath>x</FilePath><FilePath>y</FilePath></Layers>", {{"output", 0}}},
    };
    for (const OutputCase& c : cases) {
        ParsedMission parsed(planMissionText(c.id, c.layers, "", c.outputs));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(c.id), parsed.mission(), "/job", plan)) << c.label;
        // List and index are compared as pairs in plan order, so an output with the right index in
        // the wrong list fails too.
        std::vector<std::pair<std::string, size_t>> planned;
        for (const PlannedOutput& output : plan.outputs)
            planned.emplace_back(output.list, output.templateIndex);
        EXPECT_EQ(planned, c.planned) << c.label;
    }
}

// Repeats are kept, so a setter planned twice appears twice and breaks the comparison with the
// expected order.
std::vector<std::string> setterOrder(const std::vector<PlannedCall>& calls)
{
    std::vector<std::string> names;
    for (const PlannedCall& call : calls)
        names.push_back(call.setter);
    return names;
}

// The Parameter element is empty, so these calls come from defaults. Comparing the whole list
// catches a setter that is missing, added, repeated or moved. A list setting without a text, such
// as addNameField of 213, plans no call and is therefore absent here.
TEST(OperatorMissionPlan, EverySetterIsCalledOnceInTableOrder)
{
    struct Case {
        int id;
        std::vector<std::string> setters;
    };
    // The order differs between missions and is part of the expectation: 244 sets the buffer
    // distance before the tolerances, 243 after them. A new setting with a default needs its
    // setter added at the matching place.
    const std::vector<Case> cases = {
        {213, {"setFuzzyTolerance", "setIntersectionEpsilon", "setRedundancyVertexTolerance",
                  "setSplitArcCheckDuplicate", "setTesselationMode", "setPrecision", "setTopoConnectionString",
                  "setLinkArcStyle", "setMemeoryLinkFIDs", "setMainIDNormalize", "setProcessMode",
                  "setBreakLengthEpsilon", "setBreakAngleEpsilon", "setBufferDistance", "setBreakDistance"}},
        {243, {"setFuzzyTolerance", "setIntersectionEpsilon", "setRedundancyVertexTolerance", "setBufferDistance",
                  "setAreaEpsilon", "setProcessMode", "setPriorMode", "setMergePriorMode", "setNeighborCount"}},
        {244, {"setBufferDistance", "setFuzzyTolerance", "setIntersectionEpsilon", "setRedundancyVertexTolerance",
                  "setRemoveSmallGeometry", "setPreContainGeometry"}},
        {192, {"setFuzzyTolerance", "setIntersectionEpsilon", "setRedundancyVertexTolerance"}},
    };
    for (const Case& c : cases) {
        // A mosaic layer: 192 reads its settings in mosaic mode only.
        ParsedMission parsed(planMissionText(c.id,
            "<Layers note=\"SourceDataStore\"><FilePath mosaic=\"true\">m</FilePath></Layers>", ""));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(c.id), parsed.mission(), "/job", plan)) << c.id;
        EXPECT_EQ(setterOrder(plan.deferredCalls), c.setters) << c.id;
        // Immediate calls come from settings such as the semantic rules of 243; with an empty
        // Parameter there is nothing to plan there.
        EXPECT_TRUE(plan.immediateCalls.empty()) << c.id;
    }
}

// No layer is marked mosaic="true", so 192 plans no setter at all, even though the mission gives a
// FuzzyTolerance. The layers and the output are planned as usual.
TEST(OperatorMissionPlan, MosaicCopyModeReadsNoSettings)
{
    ParsedMission parsed(planMissionText(192,
        "<Layers note=\"SourceDataStore\"><FilePath>a</FilePath><FilePath>b</FilePath><FilePath>c</FilePath></Layers>",
        "<FuzzyTolerance>1</FuzzyTolerance>", "<Layers note=\"DstDataStores\"><FilePath>x</FilePath></Layers>"));
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(192), parsed.mission(), "/job", plan));
    EXPECT_TRUE(plan.deferredCalls.empty());
    EXPECT_EQ(plan.layers("source").size(), 3u);
    EXPECT_EQ(plan.outputs.size(), 1u);
}

// The rules become immediate calls, one call per field name, content or pair, instead of a single
// call with a list.
TEST(OperatorMissionPlan, BufferMergeSemanticRules)
{
    // The first match rule pairs each left value with each right one: p,q with 1,2,3 gives 2 * 3 =
    // 6 calls. The rule r/4 stands after the one with the empty NeedMergeValue and must not show
    // up.
    const std::string rules = "<NeedMergeField>LU</NeedMergeField><MergeField>LU2</MergeField>"
                              "<Semantics><FieldName>A,B</FieldName><PriorityFieldValue>x</PriorityFieldValue>"
                              "</Semantics>"
                              "<SemanticsMatch><NeedMergeValue>p,q</NeedMergeValue><MergeValue>1,2,3</MergeValue>"
                              "</SemanticsMatch>"
                              "<SemanticsNoMatch><NeedMergeValue>n</NeedMergeValue><MergeValue>m</MergeValue>"
                              "</SemanticsNoMatch>"
                              "<SemanticsMatch><NeedMergeValue></NeedMergeValue><MergeValue>9</MergeValue>"
                              "</SemanticsMatch>"
                              "<SemanticsMatch><NeedMergeValue>r</NeedMergeValue><MergeValue>4</MergeValue>"
                              "</SemanticsMatch>";
    // The area is given on the layer itself and scaled like an area setting: at 10000 the length
    // factor is 10, so 4 becomes 4 * 10 * 10 = 400.
    ParsedMission parsed(planMissionText(243,
        "<Layers note=\"SrsDataStore\"><FilePath areaepsilon=\"4\">a</FilePath></Layers>",
        "<Scale>10000</Scale>" + rules));
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(243), parsed.mission(), "/job", plan));
    std::vector<std::string> calls;
    for (const PlannedCall& call : plan.immediateCalls) {
        // Calls are flattened to text so that one comparison covers setter, arguments and order. A
        // call holding neither a pair nor a string makes std::get throw, which fails the test.
        if (const auto* pair = std::get_if<TextPair>(&call.value))
            calls.push_back(call.setter + " " + pair->first + "/" + pair->second);
        else
            calls.push_back(call.setter + " " + std::get<std::string>(call.value));
    }
    // Six match pairs; the empty NeedMergeValue ends the match walk, and the
    // no-match rule is no match rule.
    const std::vector<std::string> expected = {"addSemanticsFieldName A", "addSemanticsFieldName B",
        "addSemanticsFieldContent x", "addSemanticsMatchFieldContent p/1", "addSemanticsMatchFieldContent p/2",
        "addSemanticsMatchFieldContent p/3", "addSemanticsMatchFieldContent q/1", "addSemanticsMatchFieldContent q/2",
        "addSemanticsMatchFieldContent q/3", "addSemanticsNoMatchFieldContent n/m"};
    EXPECT_EQ(calls, expected);
    // These two fields are kept in the plan as texts under their element names; they do not appear
    // among the immediate calls.
    EXPECT_EQ(plan.text("NeedMergeField"), "LU");
    EXPECT_EQ(plan.text("MergeField"), "LU2");
    ASSERT_EQ(plan.layers("common").size(), 1u);
    EXPECT_TRUE(plan.layers("common")[0].hasArea);
    EXPECT_DOUBLE_EQ(plan.layers("common")[0].area, 400.0);
}

// Guards the registry as a whole: each listed table must be found by its id, each setting kind
// must have a name, and the defaults must be readable.
TEST(OperatorMissionPlan, TablesListEveryRowForTheReference)
{
    std::vector<int> ids;
    for (const MissionTable* table : missionTables()) {
        ids.push_back(table->id);
        EXPECT_NE(findMissionTable(table->id), nullptr);
        for (const SettingRow& row : table->settings) {
            EXPECT_STRNE(settingKindName(row.kind), "") << table->id << " " << row.element;
            // A default must read as its kind, or the setter would never be
            // called with it.
            if (row.defaultText != nullptr && row.kind != SettingKind::Text && row.kind != SettingKind::Path
                && row.kind != SettingKind::List && row.kind != SettingKind::JoinedPath) {
                // An empty Parameter leaves the default as the one possible source of a value.
                ParsedMission parsed(planMissionText(table->id, "", ""));
                CallPlan plan;
                ASSERT_TRUE(planMission(*table, parsed.mission(), "", plan));
                // Without a readsSettings hook the value must be present: 1 + 0 = 1. With a hook
                // the sum is already 1, so the value must be absent, because a mission without
                // layers does not make such a table read its settings.
                EXPECT_EQ(plan.values.count(row.element) + (table->readsSettings != nullptr ? 1u : 0u), 1u)
                    << table->id << " " << row.element;
            }
        }
    }
    // The complete list in registry order, so adding, removing or moving a table means changing it
    // here. The numbers have gaps, for example at 197 and between 296 and 301.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 4, 10, 18, 23, 31, 41, 42, 43, 45, 46, 47, 51, 52, 57, 58, 59, 61, 63, 64, 66, 67, 68, 69, 70, 71, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 87, 89, 90, 91, 92, 94, 95, 98, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 144, 145, 146, 147, 148, 149, 151, 152, 153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 301, 403, 404, 681}));
}

} // namespace
