// The RefineOps road, arc and skeleton missions (258, 288, 289, 290, 291,
// 294, 295), the RoadGraphOps hierarchy selection (292) and the CartoOps
// overpass recognition (257):
// what their handlers decide beyond the frame. Plans are read from mission
// text alone; the runs use layers of a few features.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

// Assembles the text that both kinds of test start from: the plan tests hand it to planMission
// through ParsedMission, the run tests to run(). Both parts go in as raw markup without escaping,
// so a caller can pass Layers roles, a Parameter element or the bare FilePath elements that 289
// and 295 are given. An empty part still leaves its element in place, which is how the cases
// without a role or an output are written.
std::string refineMission(int id, const std::string& paraIn, const std::string& paraOut)
{
    return "<Mission id=\"" + std::to_string(id) + "\" note=\"任务" + std::to_string(id) + "\"><ParaIn>" + paraIn
        + "</ParaIn><ParaOut>" + paraOut + "</ParaOut></Mission>";
}

std::string refineRole(const std::string& note, const std::vector<std::string>& paths)
{
    // An empty note leaves the attribute out altogether, the form in which the tests give 292 and
    // 294 their source layers.
    std::string text = note.empty() ? "<Layers>" : "<Layers note=\"" + note + "\">";
    // A text starting with "<" is taken as a finished element, so a caller can add attributes such
    // as linkMode or restrict; other texts are wrapped as a plain FilePath.
    for (const std::string& path : paths)
        text += path.rfind("<", 0) == 0 ? path : "<FilePath>" + path + "</FilePath>";
    return text + "</Layers>";
}

// The planned value of the setter, or null when the plan makes no call.
const SettingValue* refinePlannedValue(const CallPlan& plan, const std::string& setter)
{
    // Only the deferred calls are searched, and the first match wins. The pointer leads into the
    // plan, so it is valid only while that plan lives unchanged.
    for (const PlannedCall& call : plan.deferredCalls) {
        if (call.setter == setter)
            return &call.value;
    }
    return nullptr;
}

// Covers the choices in which the missions differ: whether a length is scaled, whether an angle is
// turned into radians, and whether an empty setting counts as zero or as absent. The same setting
// name can behave differently in two missions, so a row for one mission says nothing about
// another.
TEST(RefineMissionPlan, SettingsReachTheirSettersConvertedAsEachMissionSays)
{
    struct Case {
        int id;
        const char* settings;
        const char* setter;
        double value; // NAN: no call at all
    };
    const double pi = 3.14159265358979323846;
    // Lengths scale by Scale / 1000 and areas by its square: for 258, 0.4 at 50000 gives 20; for
    // 247, 4 at 25000 gives 4 * 25 * 25 = 2500. With Scale zero, negative or absent, the value
    // stays as written. Some settings are not scaled even with a valid Scale, such as 289's
    // NarrowLength, 250's LengthEpsilon and 248's DelDistanceEpsilon. AngleEpsilon 30 reaches 258
    // as pi / 6 but 289 and 249 as 30. For 292 an absent SeleteRate gives 0.9 and an empty one 0.
    const std::vector<Case> cases = {
        {258, "", "setAngleEpsilon", pi / 3},
        {258, "<AngleEpsilon>30</AngleEpsilon>", "setAngleEpsilon", pi / 6},
        {258, "<Scale>50000</Scale><LinkStrokeEpsilon>0.4</LinkStrokeEpsilon>", "setLinkStrokeEpsilon", 20.0},
        {258, "<Scale>0</Scale><LinkStrokeEpsilon>0.4</LinkStrokeEpsilon>", "setLinkStrokeEpsilon", 0.4},
        {258, "<LinkStrokeEpsilon>0.4</LinkStrokeEpsilon>", "setLinkStrokeEpsilon", 0.4},
        {288, "<Scale>25000</Scale>", "setBufferDistance", 10.0},
        {288, "<Scale>25000</Scale><BufferDistance>2</BufferDistance>", "setBufferDistance", 50.0},
        {288, "<Scale>-1</Scale><BufferDistance>2</BufferDistance>", "setBufferDistance", 2.0},
        {292, "<Scale>10000</Scale>", "setSimLen", -1.0},
        {292, "<Scale>10000</Scale><SimplifyLength>2</SimplifyLength>", "setSimLen", 20.0},
        {292, "<SeleteRate></SeleteRate>", "setSeleteRate", 0.0},
        {292, "", "setSeleteRate", 0.9},
        {289, "<Scale>10000</Scale><Polygon><NarrowLength>3</NarrowLength><AverageWidth>3</AverageWidth>"
              "<Area>2</Area></Polygon>", "setPolygonNarrowLength", 3.0},
        {289, "<Scale>10000</Scale><Polygon><AverageWidth>3</AverageWidth></Polygon>", "setPolygonAverageWidth", 30.0},
        {289, "<Scale>10000</Scale><Polygon><Area>2</Area></Polygon>", "setPolygonArea", 200.0},
        {289, "<LinkStrokeEpsilon></LinkStrokeEpsilon>", "setLinkArcLength", 0.0},
        {289, "<AngleEpsilon>30</AngleEpsilon>", "setAngleEpsilon", 30.0},
        {295, "", "setMeshDensity", 0.25},
        {287, "", "setLinkAngleEpsilon", 0.0},
        {287, "<LinkAngleEpsilon>45</LinkAngleEpsilon>", "setLinkAngleEpsilon", 0.7853981633974483},
        {295, "<Scale>10000</Scale><RestrictStrokeLength>5</RestrictStrokeLength>", "setStrokeLength", 50.0},
        {295, "<MeshDensity></MeshDensity>", "setMeshDensity", 0.0},
        {288, "", "setAngleEpsilon", 0.5235987755982988},
        {288, "<AngleDiffEpsilon>90</AngleDiffEpsilon>", "setAngleEpsilon", 1.5707963267948966},
        {247, "", "setThinToWidthAreaRatio", 0.05},
        {247, "<Scale>10000</Scale><FilterWidthArea>4</FilterWidthArea>", "setFilterWidthArea", 400.0},
        {247, "<Scale>25000</Scale><FilterWidthArea>4</FilterWidthArea>", "setFilterWidthArea", 2500.0},
        {247, "<Scale>-1</Scale><FilterWidthArea>4</FilterWidthArea>", "setFilterWidthArea", 4.0},
        {247, "<Scale>10000</Scale><SplitWidthEpsilon>2</SplitWidthEpsilon>", "setWidthEpsilon", 20.0},
        {249, "<Scale>50000</Scale>", "setNodeNearByBuffer", 10.0},
        {249, "<Scale>50000</Scale><NodeNearByBuffer>1</NodeNearByBuffer>", "setNodeNearByBuffer", 50.0},
        {249, "<AngleEpsilon>30</AngleEpsilon>", "setAngleEpsilon_Source", 30.0},
        {249, "", "setAngleDiffEpsilon", 0.5235987755982988},
        {250, "", "setAngleEpsilon", 0.34},
        {250, "<Scale>10000</Scale><LengthEpsilon>3</LengthEpsilon>", "setLengthEpsilon", 3.0},
        {248, "", "setCollinearAngleEpsilon", -1.0},
        {248, "<CollinearAngleEpsilon>1</CollinearAngleEpsilon>", "setCollinearAngleEpsilon", 0.017453292519943295},
        {248, "<Scale>10000</Scale><DelDistanceEpsilon>2</DelDistanceEpsilon>", "setDangleArcLength", 2.0},
        {293, "", "setBufferLength", 0.0},
        {293, "<LinkAngleEpsilon>45</LinkAngleEpsilon>", "setLinkAngleEpsilon", 0.7853981633974483},
        {296, "<Scale>10000</Scale><BranchAreaEpsilon>4</BranchAreaEpsilon>", "setBranchAreaEpsilon", 400.0},
        {296, "<Scale>10000</Scale>", "setSymbolSize", NAN},
        {290, "<Scale>0</Scale><BufferDistance>5</BufferDistance>", "setBufferDistance", 5.0},
        {290, "<Scale>10000</Scale><BufferDistance>5</BufferDistance><LengthRatio>5</LengthRatio>",
            "setLengthRatio", 5.0},
        {291, "<Scale>10000</Scale><BufferDistance>0.5</BufferDistance>", "setBufferDistance", 5.0},
        // 294 leaves the operator's own values alone until the mission gives one.
        {294, "", "setTShapeLength", NAN},
        {294, "<TShapeLength></TShapeLength>", "setTShapeLength", NAN},
        {294, "<TShapeLength>12</TShapeLength>", "setTShapeLength", 12.0},
        {294, "<CollinearAngleEpsilon>90</CollinearAngleEpsilon>", "setCollinearAngleEpsilon", 1.5707963267948966},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(refineMission(c.id, std::string("<Parameter>") + c.settings + "</Parameter>", ""));
        CallPlan plan;
        // The table lookup is dereferenced directly, so an id used in the cases must have a
        // mission table.
        ASSERT_TRUE(planMission(*findMissionTable(c.id), parsed.mission(), "/job", plan)) << c.id << c.settings;
        const SettingValue* value = refinePlannedValue(plan, c.setter);
        // NAN compares unequal even to itself, so the "no call" marker has to be recognised with
        // isnan. Such a row wants no planned call at all, which differs from a call with zero: the
        // operator then keeps its own value.
        if (std::isnan(c.value)) {
            EXPECT_EQ(value, nullptr) << c.id << " " << c.settings;
            continue;
        }
        // Stops the test before the pointer is dereferenced below.
        ASSERT_NE(value, nullptr) << c.id << " " << c.settings;
        // The tolerance is absolute. It allows a last-digit difference in the radian values, but
        // doubles near 20 or 2500 lie further apart than 1e-15, so the larger expectations have to
        // match exactly. A planned value of another type than double makes std::get throw.
        EXPECT_NEAR(std::get<double>(*value), c.value, 1e-15) << c.id << " " << c.settings;
    }
}

// The mission has no Parameter element at all, not just an empty one. The call must still be
// planned, carrying 3, and it must be held as an unsigned char for std::get to accept it.
TEST(RefineMissionPlan, ProcessModeStaysItsDefaultWithoutParameter)
{
    ParsedMission parsed(refineMission(247, refineRole("SourceDataStore", {"a"}), ""));
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(247), parsed.mission(), "", plan));
    ASSERT_NE(refinePlannedValue(plan, "setProcessMode"), nullptr);
    EXPECT_EQ(std::get<unsigned char>(*refinePlannedValue(plan, "setProcessMode")), 3);
}

// Checks two decisions made in planning: how many layers each list holds after repeated roles, and
// which layer each output takes as its template. Outputs beyond the number of available layers are
// dropped from the plan without failing it.
TEST(RefineMissionPlan, RolesAccumulateOrReplaceAsEachMissionSays)
{
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        std::string paraOut;
        std::map<std::string, size_t> layers;
        std::vector<std::pair<size_t, std::string>> templates; // per planned output: index, list it goes on to
    };
    // For 249 two line layers take o1 and o2, and o3 gets no plan entry. For 250 the template
    // index runs on through both lists: two lines give 0 and 1, the reference gives 2, although
    // the reference role comes first in the mission, and o4 is left over. For 290 the second line
    // role discards l1 and l2, so l3 alone is paired with o1 and o2 stays unplanned.
    const std::vector<Case> cases = {
        {"249: lines accumulate, a repeated restrict role replaces, a misspelt role is no role", 249,
            refineRole("LineDataStores", {"l1"}) + refineRole("LineDataStores", {"l2"})
                + refineRole("RestrictDataStores", {"r1", "r2"}) + refineRole("RestrictDataStores", {"r3"})
                + refineRole("BoundaryDataStores", {"b1"}) + refineRole("PolygonDataStores", {"p"}),
            refineRole("DstDataStores", {"o1", "o2", "o3"}),
            {{"line", 2}, {"restrict", 1}, {"boundary", 0}, {"polygon", 1}}, {{0, ""}, {1, ""}}},
        {"250: outputs after the lines, then after the references", 250,
            refineRole("RefDataStores", {"r"}) + refineRole("LineDataStores", {"l1", "l2"}),
            refineRole("DstDataStore", {"o1", "o2", "o3", "o4"}), {{"line", 2}, {"reference", 1}},
            {{0, "reference"}, {1, "reference"}, {2, "reference"}}},
        {"290: a repeated line role replaces", 290,
            refineRole("LineDataStores", {"l1", "l2"}) + refineRole("LineDataStores", {"l3"})
                + refineRole("PolygonDataStores", {"p"}),
            refineRole("DstDataStores", {"o1", "o2"}), {{"line", 1}, {"polygon", 1}}, {{0, ""}}},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(refineMission(c.id, c.paraIn, c.paraOut));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(c.id), parsed.mission(), "", plan)) << c.label;
        for (const auto& layers : c.layers)
            EXPECT_EQ(plan.layers(layers.first).size(), layers.second) << c.label << " " << layers.first;
        // Collected and compared as a whole list, so an extra output, a missing one or a changed
        // order fails as surely as a wrong index.
        std::vector<std::pair<size_t, std::string>> templates;
        for (const PlannedOutput& output : plan.outputs)
            templates.emplace_back(output.templateIndex, output.thenList);
        EXPECT_EQ(templates, c.templates) << c.label;
    }
}

TEST(RefineMissionPlan, NameListsAndTopologyPathsFollowTheFrame)
{
    // The stray commas in the name list are deliberate: splitting ",name,,ref," must drop the
    // empty pieces and keep name and ref in order. Of the two topology paths, the relative one is
    // joined to the job folder passed to planMission and the absolute one is left alone.
    ParsedMission parsed(refineMission(258,
        "<Parameter><NameField>,name,,ref,</NameField><ImportTopoConnectionString>topo.sqlite"
        "</ImportTopoConnectionString><ExportTopoConnectionString>/abs/topo.sqlite</ExportTopoConnectionString>"
        "</Parameter>",
        ""));
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(258), parsed.mission(), "/job", plan));
    EXPECT_EQ(std::get<std::vector<std::string>>(*refinePlannedValue(plan, "addNameFields")),
        (std::vector<std::string>{"name", "ref"}));
    EXPECT_EQ(std::get<std::string>(*refinePlannedValue(plan, "setImportTopoConnectionString")), "/job/topo.sqlite");
    EXPECT_EQ(std::get<std::string>(*refinePlannedValue(plan, "setExportTopoConnectionString")), "/abs/topo.sqlite");
    // Absent lists add nothing.
    EXPECT_EQ(refinePlannedValue(plan, "addSubNameField"), nullptr);
}

// 294 tells its inputs apart by an attribute on the path rather than by role names, and its
// outputs by whether the Layers element carries a note. The cases fix both rules, together with
// the limit of one line output per source.
TEST(RefineMissionPlan, SkeletonExtractionTakesTheFirstLayersChildrenAndNotelessOutputs)
{
    struct Case {
        const char* label;
        std::string paraIn;
        std::string paraOut;
        size_t sources;
        size_t restricts;
        std::vector<std::string> outputLists; // planned outputs, in order
    };
    // In the first case "True" with a capital is not the restricting mark, so b joins a as a
    // source and only r is set apart: 2 sources, 1 restrict. In the second, b is in a later
    // element and is ignored; the one remaining source leaves room for o1 only. In the third, x
    // sits in a role 294 does not use for output and only the optimize output is planned.
    const std::vector<Case> cases = {
        {"restrict exactly \"true\" is set apart",
            refineRole("", {"a", "<FilePath restrict=\"true\">r</FilePath>", "<FilePath restrict=\"True\">b</FilePath>"}),
            refineRole("", {"o1", "o2"}), 2, 1, {"line", "line"}},
        {"a later Layers element is not read", refineRole("", {"a"}) + refineRole("", {"b"}),
            refineRole("", {"o1", "o2"}), 1, 0, {"line"}},
        {"an output role named DstDataStores is skipped", refineRole("", {"a"}),
            refineRole("DstDataStores", {"x"}) + refineRole("OptimizeSrsDataStores", {"o"}), 1, 0, {"optimize"}},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(refineMission(294, c.paraIn, c.paraOut));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(294), parsed.mission(), "", plan)) << c.label;
        EXPECT_EQ(plan.layers("source").size(), c.sources) << c.label;
        EXPECT_EQ(plan.layers("restrict").size(), c.restricts) << c.label;
        std::vector<std::string> lists;
        for (const PlannedOutput& output : plan.outputs) {
            lists.push_back(output.list);
            // Line outputs are planned with geometry type 2; the optimize output carries 0.
            EXPECT_EQ(output.geometryType, output.list == "line" ? 2 : 0) << c.label;
        }
        EXPECT_EQ(lists, c.outputLists) << c.label;
    }
}

// Supplies the small layers shared by both run tests. Their positions matter: the roads end at x =
// 200, so the square placed at x = 300 stays clear of them, and the single line in "more" lies at
// y = 300, away from roads and squares alike. Moving a feature can change the counts expected
// further down.
class RefineMissionRunTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        fs::create_directories(path("in"));
        // Two roads meeting in a straight line and a third turning off.
        makeLayer("in/roads.shp", "roads",
            {{0, 0, "r1", "", 0, {{100, 0}}}, {100, 0, "r2", "", 0, {{200, 0}}}, {100, 0, "r3", "", 0, {{100, 100}}}});
        makeLayer("in/more.shp", "more", {{0, 300, "m1", "", 0, {{100, 300}}}});
        makeLayer("in/area.shp", "area", {{0, 0, "p1", "", 100}, {300, 0, "p2", "", 100}});
    }
};

// Each mission must fail as a whole: the log names the cause, o/a does not remain on disk and no
// store stays held. The text looked for is the role, attribute or path that a mission writer would
// have to correct.
TEST_F(RefineMissionRunTest, FailuresNameTheirCauseAndMakeNothing)
{
    struct Case {
        const char* label;
        std::string mission;
        const char* named; // in the log's cause line
    };
    // Near-identical role names are told apart here. 249 writes to DstDataStores and finds no
    // output under DstDataStore, while 250 expects DstDataStore and refuses DstDataStores. A
    // surplus output is dropped quietly when 250 is planned, as the role test above shows, but
    // running the mission with two outputs for one line layer fails. The linkMode of 300 lies
    // above 255, the largest byte. 256 must refuse a mode that is absent, unreadable or 3, each
    // time naming ProcessMode.
    const std::vector<Case> cases = {
        {"258 without a source layer element", refineMission(258, "", refineRole("DstDataStores", {"o/a"})),
            "SrsDataStores"},
        {"258 with a link mode beyond a byte",
            refineMission(258, refineRole("SrsDataStores", {"<FilePath linkMode=\"300\">in/roads</FilePath>"}),
                refineRole("DstDataStores", {"o/a"})),
            "linkMode"},
        {"288 with no output made", refineMission(288, refineRole("SrsDataStores", {"in/roads"}), ""),
            "DstDataStores"},
        {"288 whose sources all fail to open",
            refineMission(288, refineRole("SrsDataStores", {"in/none"}), refineRole("DstDataStores", {"o/a"})),
            "in/none"},
        {"290 without polygons", refineMission(290, refineRole("LineDataStores", {"in/roads"}),
                                     refineRole("DstDataStores", {"o/a"})),
            "PolygonDataStores"},
        {"294 with no output made", refineMission(294, refineRole("", {"in/area"}), refineRole("Dst", {"o/a"})),
            "OptimizeSrsDataStores"},
        {"249 with no output made",
            refineMission(249, refineRole("LineDataStores", {"in/roads"}) + refineRole("PolygonDataStores", {"in/area"}),
                refineRole("DstDataStore", {"o/a"})),
            "ParaOut/Layers"},
        {"250 with an output element more than its layers",
            refineMission(250, refineRole("LineDataStores", {"in/roads"}), refineRole("DstDataStore", {"o/a", "o/b"})),
            "DstDataStore"},
        {"250 whose first output role is another", refineMission(250, refineRole("LineDataStores", {"in/roads"}),
                                                       refineRole("DstDataStores", {"o/a"})),
            "DstDataStore"},
        {"256 without a mode", refineMission(256, refineRole("SourceDataStore", {"in/area"}),
                                   refineRole("DstDataStores", {"o/a"})),
            "ProcessMode"},
        {"256 with a mode that does not read",
            refineMission(256, refineRole("SourceDataStore", {"in/area"}) + "<Parameter><ProcessMode>abc</ProcessMode></Parameter>",
                refineRole("DstDataStores", {"o/a"})),
            "ProcessMode"},
        {"256 with a mode it does not have",
            refineMission(256, refineRole("SourceDataStore", {"in/area"}) + "<Parameter><ProcessMode>3</ProcessMode></Parameter>",
                refineRole("DstDataStores", {"o/a"})),
            "ProcessMode 3"},
        {"248 with a ParaOut element more than its line layers",
            refineMission(248, refineRole("ExtractLineDataStores", {"in/roads"}) + refineRole("SrsPolygonDataStores", {"in/area"}),
                refineRole("DstDataStore", {"o/a", "o/b"})),
            "DstDataStore"},
        {"248 with fewer polygon layers than line layers",
            refineMission(248,
                refineRole("ExtractLineDataStores", {"in/roads", "in/more"}) + refineRole("SrsPolygonDataStores", {"in/area"}),
                refineRole("DstDataStore", {"o/a", "o/b"})),
            "SrsPolygonDataStores"},
        {"296 with no output made", refineMission(296, refineRole("SrsDataStores", {"in/area"}), ""),
            "DstPolygonDataStore"},
        {"293 with a branch length that is no number",
            refineMission(293,
                refineRole("LineDataStores", {"in/roads"})
                    + refineRole("PolygonDataStores", {"<FilePath branchLength=\"abc\">in/area</FilePath>"}),
                refineRole("DstDataStores", {"o/a"})),
            "branchLength"},
        {"292 without a Layers element", refineMission(292, "", refineRole("DstDataStores", {"o/a"})), "Layers"},
        {"292 with a selection rate that is no number",
            refineMission(292, refineRole("", {"<FilePath select=\"true\" selectRate=\"abc\">in/roads</FilePath>"}),
                refineRole("DstDataStores", {"o/a"})),
            "selectRate"},
        {"292 selecting with no output", refineMission(292, refineRole("", {"<FilePath select=\"true\">in/roads</FilePath>"}), ""),
            "no destination layer"},
        {"289 with restricting layers only",
            refineMission(289, "<FilePath restrict=\"true\">in/roads</FilePath>", "<FilePath>o/a</FilePath>"),
            "restrict"},
        {"295 with no output made", refineMission(295, "<FilePath>in/roads</FilePath>", ""), "ParaOut"},
        {"257 without a mode", refineMission(257, refineRole("LineDataStores", {"in/roads"})
                                   + refineRole("PointDataStores", {"in/more"}), refineRole("DstDataStores", {"o/a"})),
            "ProcessMode"},
        {"257 without points", refineMission(257, refineRole("LineDataStores", {"in/roads"})
                                   + "<Parameter><ProcessMode>1</ProcessMode></Parameter>",
                                   refineRole("DstDataStores", {"o/a"})),
            "PointDataStores"},
        {"287 without attachments", refineMission(287, refineRole("PipeDataStore", {"in/roads"}),
                                        refineRole("DstDataStores", {"o/a"})),
            "AttachmentDataStore"},
        {"287 with no output made", refineMission(287, refineRole("PipeDataStore", {"in/roads"})
                                        + refineRole("AttachmentDataStore", {"in/area"}), ""),
            "DstDataStores"},
        {"247 with neither a wide nor a thin output",
            refineMission(247, refineRole("SourceDataStore", {"in/area"}), refineRole("WideDataStore", {"o/a"})),
            "WideDataStores"},
    };
    for (const Case& c : cases) {
        // Removes what an earlier case may have written, so that a leftover o/a cannot fail this
        // one.
        fs::remove_all(path("o"));
        // Without this, a name logged by an earlier case could satisfy the search below, since
        // several cases look for the same word.
        clearRunLogs();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/a.shp"))) << c.label;
        // Failure paths have to release the stores they opened too; one still held here would also
        // disturb the cases that follow.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// Runs a sequence of missions in one folder, so order matters: later steps see the files that
// earlier ones left. The 257 steps rewrite in/roads and therefore come after the steps that use it
// as first made. The run checks are EXPECTs, so one failing mission does not stop the rest, but it
// can cause failures after it.
TEST_F(RefineMissionRunTest, OutputsPairWithTheirTemplatesAndReplaceInputsOnlyAfterSuccess)
{
    // A plain file named like a folder makes any path below it impossible to create, which the 293
    // step needs for its first candidate.
    writeFile(path("blocker"), "a file where a folder should be");
    // The first source does not open: its output is not made, the second
    // output still takes the second source.
    EXPECT_TRUE(run(refineMission(258,
                        refineRole("SrsDataStores", {"<FilePath linkMode=\"1\">in/none</FilePath>", "in/roads"}),
                        refineRole("DstDataStores", {"o/none", "o/roads"})),
        dir_))
        << log();
    EXPECT_FALSE(exists(path("o/none.shp")));
    // Three features match the three roads, which shows that o/roads was paired with in/roads and
    // not shifted onto the source that failed to open.
    EXPECT_EQ(features(path("o/roads.shp")).size(), 3u);

    // 290 needs an output per line layer: two line layers and one output fail,
    // and the one output made is removed.
    EXPECT_FALSE(run(refineMission(290,
                         refineRole("LineDataStores", {"in/roads", "in/more"}) + refineRole("PolygonDataStores", {"in/area"}),
                         refineRole("DstDataStores", {"o/clipped"})),
        dir_));
    // The failure comes after an output could be made, so its absence shows the clean-up and not
    // merely an early refusal.
    EXPECT_FALSE(exists(path("o/clipped.shp")));

    // 250 given points for roads cannot rebuild them: the failed run leaves
    // its same-path input as it was and no marker-named file behind.
    makeLayer("in/points.shp", "points", {{0, 0, "q1"}, {5, 5, "q2"}});
    EXPECT_FALSE(run(refineMission(250, refineRole("LineDataStores", {"in/points"}),
                         refineRole("DstDataStore", {"in/points"})),
        dir_));
    // Comparing the names, and not just their number, shows that the input kept its content and
    // order.
    EXPECT_EQ(features(path("in/points.shp")), (std::vector<std::string>{"q1", "q2"}));
    for (const auto& entry : fs::directory_iterator(path("in")))
        EXPECT_EQ(entry.path().string().find("thesamefilename"), std::string::npos) << entry.path();

    // 256 without a mode would write nothing: its same-path output leaves
    // the source whole.
    const std::vector<std::string> areas = features(path("in/area.shp"));
    EXPECT_FALSE(run(refineMission(256, refineRole("SourceDataStore", {"in/area"}) + refineRole("CheckDataStore", {"in/more"}),
                         refineRole("DstDataStores", {"in/area"})),
        dir_));
    // The source was read before the run, so this holds even if the fixture's squares are changed
    // later.
    EXPECT_EQ(features(path("in/area.shp")), areas);

    // 248's triangulation layer is an output like the others: made at the
    // layer path it names and in place once the run succeeded.
    EXPECT_TRUE(run(refineMission(248,
                        refineRole("ExtractLineDataStores", {"in/roads"}) + refineRole("SrsPolygonDataStores", {"in/area"})
                            + "<Parameter><DelaunayLayer>o/triangles</DelaunayLayer></Parameter>",
                        refineRole("DstDataStore", {"o/rebuilt"})),
        dir_))
        << log();
    // Both results are checked because they are named in different places: o/rebuilt in ParaOut,
    // o/triangles in a Parameter setting.
    EXPECT_TRUE(exists(path("o/rebuilt.shp")));
    EXPECT_FALSE(features(path("o/triangles.shp")).empty());

    // 259 adding its flag field reopens its output: what is committed and
    // released is the store the operator holds after the run.
    makeLayer("in/near.shp", "near", {{50, 10, "n1"}, {150, 20, "n2"}});
    EXPECT_TRUE(run(refineMission(259,
                        refineRole("PointDataStores", {"in/near"}) + refineRole("RefDataStores", {"in/roads"})
                            + "<Parameter><FlagField>JOINED</FlagField><FlagValue>yes</FlagValue></Parameter>",
                        refineRole("DstDataStores", {"o/joined"})),
        dir_))
        << log();
    // The references had three roads, so more than three features means the run added to them and
    // did not just copy them. The query below then expects 2 features flagged yes, as many as
    // there are points in in/near.
    EXPECT_GT(features(path("o/joined.shp")).size(), 3u);
    EXPECT_EQ(command("ogrinfo -ro -q -sql \"SELECT COUNT(*) AS n FROM joined WHERE JOINED = 'yes'\" '"
                  + path("o/joined.shp") + "'"),
        0);
    // The command's output is read back from command.out, which the next command replaces, so the
    // count is taken before anything else is run.
    EXPECT_EQ(ogrInfoNumbers(readFile(path("command.out")))["n"], 2) << readFile(path("command.out"));
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // 293 makes one layer of the polygons no line meets: the first of its
    // role's elements that can be made (element k after polygon layer k).
    EXPECT_TRUE(run(refineMission(293,
                        refineRole("LineDataStores", {"in/roads"})
                            + refineRole("PolygonDataStores", {"in/area", "in/area", "in/area"}),
                        refineRole("DstDataStores", {"o/lines"})
                            + refineRole("NoIntersectPolygonDataStore", {"blocker/first", "o/second", "o/third"})),
        dir_))
        << log();
    // blocker/first cannot be made because blocker is a file, so the second candidate is used. The
    // third could be made as well, and its absence shows that the search stops at the first
    // success.
    EXPECT_TRUE(exists(path("o/second.shp")));
    EXPECT_FALSE(exists(path("o/third.shp")));

    // 292 with nothing selected copies each source into the output made
    // after it, the source that did not open making none.
    EXPECT_TRUE(run(refineMission(292, refineRole("", {"in/none", "in/more", "in/roads"}),
                        refineRole("DstDataStores", {"o/none", "o/more", "o/roads"})),
        dir_))
        << log();
    EXPECT_FALSE(exists(path("o/none.shp")));
    // in/more has one line and in/roads three, so swapped copies would show up in these two
    // comparisons.
    EXPECT_EQ(features(path("o/more.shp")), features(path("in/more.shp")));
    EXPECT_EQ(features(path("o/roads.shp")), features(path("in/roads.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // 289: a Parameter element before the layers takes no position, and the
    // restricting layer comes first among the layers the outputs pair
    // with, its own output not made.
    EXPECT_TRUE(run(refineMission(289,
                        "<Parameter><NameField>NAME</NameField></Parameter><FilePath>in/roads</FilePath>"
                        "<FilePath restrict=\"true\">in/more</FilePath>",
                        "<FilePath>o/restricting</FilePath><FilePath>o/selected</FilePath>"),
        dir_))
        << log();
    EXPECT_FALSE(exists(path("o/restricting.shp")));
    // in/more is moved to the front although the mission lists it second, so o/restricting belongs
    // to it and o/selected to in/roads. The three features confirm the pairing, as in/more has
    // only one.
    EXPECT_EQ(features(path("o/selected.shp")).size(), 3u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // 257 edits its lines as copies: a run that fails (no flag field to
    // write) leaves them as they were, one that succeeds puts the keyed
    // lines in their place beside the flagged points. The restoring mode
    // makes no result layer even when one is listed.
    makeLayer("in/overpass.shp", "overpass", {{50, 5, "v1"}});
    // Captures by reference and varies only the parameters, so the failing, keying and restoring
    // runs differ in nothing but mode and flag field.
    const auto overpassMission = [&](const std::string& parameters) {
        return refineMission(257,
            refineRole("LineDataStores", {"in/roads"}) + refineRole("PointDataStores", {"in/overpass"})
                + "<Parameter>" + parameters + "</Parameter>",
            refineRole("DstDataStores", {"o/flagged"}));
    };
    // The attribute file is kept as raw bytes, so even a field added by the failed run would be
    // noticed, which a feature count would miss.
    const std::string roadsBefore = readFile(path("in/roads.dbf"));
    EXPECT_FALSE(run(overpassMission("<ProcessMode>1</ProcessMode><BufferWidth>10</BufferWidth>"), dir_));
    EXPECT_EQ(readFile(path("in/roads.dbf")), roadsBefore);
    EXPECT_FALSE(exists(path("o/flagged.shp")));
    EXPECT_TRUE(run(overpassMission("<ProcessMode>1</ProcessMode><BufferWidth>10</BufferWidth><FlagField>KEY</FlagField>"),
        dir_))
        << log();
    EXPECT_EQ(features(path("o/flagged.shp")).size(), 1u);
    EXPECT_EQ(command("ogrinfo -ro -q -sql \"SELECT COUNT(*) AS n FROM roads WHERE KEY IS NOT NULL AND KEY <> ''\" '"
                  + path("in/roads.shp") + "'"),
        0);
    // The point at (50, 5) lies 5 from the road along y = 0 between x = 0 and 100, inside the
    // width of 10, while the other two roads are 50 or more away. Exactly one line may therefore
    // carry a key. The query rules out both null and empty text, since a line without a key can
    // hold either.
    EXPECT_EQ(ogrInfoNumbers(readFile(path("command.out")))["n"], 1) << readFile(path("command.out"));
    // Clears the flagged points of the first mode; otherwise the check that the restoring mode
    // makes no result layer would find the old file.
    fs::remove_all(path("o"));
    // Depends on the keying run just before it: the lines now carry the KEY field that this mode
    // is told to work with.
    EXPECT_TRUE(run(overpassMission("<ProcessMode>2</ProcessMode><BufferWidth>10</BufferWidth><FlagField>KEY</FlagField>"),
        dir_))
        << log();
    EXPECT_FALSE(exists(path("o/flagged.shp")));
    EXPECT_EQ(features(path("in/roads.shp")).size(), 3u);
    for (const auto& entry : fs::directory_iterator(path("in")))
        EXPECT_EQ(entry.path().string().find("velstage"), std::string::npos) << entry.path();
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // 294 writing over its own source: committed like any output, so the
    // source holds the lines and no marker-named file stays.
    fs::copy_file(path("in/area.shp"), path("in/self.shp"));
    fs::copy_file(path("in/area.shx"), path("in/self.shx"));
    fs::copy_file(path("in/area.dbf"), path("in/self.dbf"));
    EXPECT_TRUE(run(refineMission(294, refineRole("", {"in/self"}), refineRole("", {"in/self"})), dir_)) << log();
    for (const auto& entry : fs::directory_iterator(path("in")))
        EXPECT_EQ(entry.path().string().find("thesamefilename"), std::string::npos) << entry.path();
    // The custom deleter hands the store back through releaseDataStore even if a fatal assertion
    // leaves the test early.
    std::unique_ptr<DataStore, void (*)(DataStore*)> lines(openStore(path("in/self.shp")),
        [](DataStore* store) { Vel::TaskRunner::releaseDataStore(store); });
    ASSERT_NE(lines, nullptr);
    // in/self began as squares, so finding a line type proves that the result really replaced the
    // source at the same path.
    EXPECT_EQ(lines->GetFeatureSchema()->GetGeomType(), Vel::Geometries::GeometryType_LineString);
    // The store opened for the check is still open at this point, so the expected zero also shows
    // that heldCount does not include it.
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
