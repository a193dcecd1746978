// Missions 131 and 133: their plans read from mission text alone (the
// running length and area of the arc kinds, the defaults, the templates the
// first output group decides, the scaled match-edge buffer), then runs on
// small line layers: a result made after the selected layer committed over
// that layer only, a selected layer that did not open selecting nothing,
// and a matching without an opened match edge failing by name.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Both arguments holding XML are spliced in as they come, so callers pass whole elements. Empty
// settings drop the Parameter element altogether instead of writing an empty one, which is what
// lets the defaults test plan a mission that has no parameters.
std::string arcRefineMission(const std::string& layers, const std::string& settings, const std::string& paraOut)
{
    return "<Mission id=\"131\" note=\"弧段分类\"><ParaIn><Layers>" + layers + "</Layers>"
        + (settings.empty() ? std::string() : "<Parameter>" + settings + "</Parameter>") + "</ParaIn><ParaOut>"
        + paraOut + "</ParaOut></Mission>";
}

// The note decides which list the paths join in the plan: DstDataStores comes out as "result" and
// RemoveArcDataStore as "removed". The order of the groups in ParaOut matters too, as the template
// cases below show.
std::string arcRefineGroup(const std::string& note, const std::vector<std::string>& layers)
{
    std::string text = "<Layers note=\"" + note + "\">";
    for (const std::string& layer : layers)
        text += "<FilePath>" + layer + "</FilePath>";
    return text + "</Layers>";
}

// Three sources with the middle one selected, so a template taken from "selected" and one taken
// from "source" at the same index mean different layers. The plan tests need no such files on
// disk.
const char kArcRefineSources[] = "<FilePath>a</FilePath><FilePath select=\"true\">b</FilePath><FilePath>c</FilePath>";

// A kind that leaves out its length or area takes the value last set by a kind before it, starting
// from 0. The kinds therefore have to be walked in ascending code order, or the carried values
// would change.
TEST(ArcRefinePlan, KindsKeepOneRunningLengthAndArea)
{
    struct Case {
        const char* settings;
        std::vector<std::vector<std::string>> calls;
    };
    // In the first case Isolate sets 5 and 20, then Dangle gives just an area and keeps the
    // length: 8, 5, 7. In the second, code 1 goes first with length still 0, and code 32768 adds
    // length 3 and inherits area 2. The last two plan no call, because the use attribute has to be
    // present and spelled exactly "true".
    const std::vector<Case> cases = {
        {"<ProcessTypeEpsilon use=\"true\"><Isolate><LengthEpsilon>5</LengthEpsilon><AreaEpsilon>20</AreaEpsilon>"
         "</Isolate><Dangle><AreaEpsilon>7</AreaEpsilon></Dangle></ProcessTypeEpsilon>",
            {{"4", "5", "20"}, {"8", "5", "7"}}},
        // In code order, not document order.
        {"<ProcessTypeEpsilon use=\"true\"><Bridge><LengthEpsilon>3</LengthEpsilon></Bridge>"
         "<IsolateIslandAlone><AreaEpsilon>2</AreaEpsilon></IsolateIslandAlone></ProcessTypeEpsilon>",
            {{"1", "0", "2"}, {"32768", "3", "2"}}},
        {"<ProcessTypeEpsilon use=\"True\"><Isolate><LengthEpsilon>5</LengthEpsilon></Isolate></ProcessTypeEpsilon>", {}},
        {"<ProcessTypeEpsilon><Isolate><LengthEpsilon>5</LengthEpsilon></Isolate></ProcessTypeEpsilon>", {}},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(arcRefineMission(kArcRefineSources, c.settings, arcRefineGroup("DstDataStores", {"o"})));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(131), parsed.mission(), "/job", plan)) << c.settings;
        std::vector<std::vector<std::string>> calls;
        for (const PlannedCall& call : plan.immediateCalls) {
            // Stops the test before std::get, which throws when the variant holds another type.
            // The three strings are the kind's code, length and area.
            ASSERT_EQ(call.setter, "setProcessEpsilon");
            calls.push_back(std::get<std::vector<std::string>>(call.value));
        }
        // Comparing the whole list also catches an extra call or a changed order.
        EXPECT_EQ(calls, c.calls) << c.settings;
    }
}

TEST(ArcRefinePlan, DefaultsAndTemplates)
{
    ParsedMission bare(arcRefineMission(kArcRefineSources, "", arcRefineGroup("DstDataStores", {"o"})));
    // This one plan is handed to planMission again for each case further down. The exact output
    // lists there hold only if planning replaces what the earlier mission left in it.
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(131), bare.mission(), "/job", plan));
    std::map<std::string, std::string> values;
    for (const PlannedCall& call : plan.deferredCalls) {
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // Values are turned into text so that setters of different types fit in one map. A
                // call holding some other type is left out of the map.
                if constexpr (std::is_same_v<T, bool>)
                    values[call.setter] = value ? "true" : "false";
                else if constexpr (std::is_same_v<T, int>)
                    values[call.setter] = std::to_string(value);
                else if constexpr (std::is_same_v<T, unsigned char>)
                    values[call.setter] = std::to_string(static_cast<int>(value));
            },
            call.value);
    }
    // A setter that was not planned reads as an empty string here, so its absence fails the
    // comparison.
    EXPECT_EQ(values["setTopoProcessType"], "0");
    EXPECT_EQ(values["setLinkArcStyle"], "0");
    EXPECT_EQ(values["setPrecision"], "-1");
    EXPECT_EQ(values["setMemeoryLinkFIDs"], "true");
    EXPECT_EQ(values["setRestructEntity"], "true");
    EXPECT_EQ(values["setIsRingArea"], "true");

    struct Case {
        std::string paraOut;
        std::vector<std::string> outputs; // list@templates:index
    };
    // One result for three sources is made after the selected layer, while three results pair with
    // the sources by position. In the last case three result paths are given, yet a single result
    // is planned, after the one selected layer.
    const std::vector<Case> cases = {
        {arcRefineGroup("DstDataStores", {"o"}), {"result@selected:0"}},
        {arcRefineGroup("DstDataStores", {"o1", "o2", "o3"}), {"result@source:0", "result@source:1", "result@source:2"}},
        // A first group of removed arcs makes n 0: the selected layers are
        // the templates however many results follow.
        {arcRefineGroup("RemoveArcDataStore", {"r"}) + arcRefineGroup("DstDataStores", {"o1", "o2", "o3"}),
            {"removed@selected:0", "result@selected:0"}},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(arcRefineMission(kArcRefineSources, "", c.paraOut));
        ASSERT_TRUE(planMission(*findMissionTable(131), parsed.mission(), "/job", plan)) << c.paraOut;
        std::vector<std::string> outputs;
        for (const PlannedOutput& output : plan.outputs)
            outputs.push_back(output.list + "@" + output.templateList + ":" + std::to_string(output.templateIndex));
        EXPECT_EQ(outputs, c.outputs) << c.paraOut;
    }
}

// With a scale of 10000 a buffer of 2 becomes 20; without a scale it stays 2, and without a buffer
// it is 0 whatever the scale.
TEST(ArcRefinePlan, MatchEdgeBufferIsScaledAndTheEdgeLayerIsASource)
{
    struct Case {
        const char* settings;
        double buffer;
    };
    for (const Case& c : {Case{"<Scale>10000</Scale><MatchEdgeBuffer>2</MatchEdgeBuffer>", 20},
             Case{"<MatchEdgeBuffer>2</MatchEdgeBuffer>", 2}, Case{"<Scale>10000</Scale>", 0}}) {
        ParsedMission parsed("<Mission id=\"133\"><ParaIn><Layers><FilePath>a</FilePath><FilePath note=\"MatchEdge\">e"
                             "</FilePath><FilePath note=\"MatchEdgeBuffer\">b</FilePath></Layers><Parameter>"
            + std::string(c.settings) + "</Parameter></ParaIn><ParaOut>" + arcRefineGroup("DstDataStores", {"o1", "o2"})
            + "</ParaOut></Mission>");
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(133), parsed.mission(), "/job", plan)) << c.settings;
        // Layer a and the match edge e count as sources; b, noted MatchEdgeBuffer, goes to a list
        // of its own. That note shares its name with the numeric parameter but is read separately.
        EXPECT_EQ(plan.layers("source").size(), 2u);
        EXPECT_EQ(plan.layers("buffer").size(), 1u);
        EXPECT_EQ(plan.outputs.size(), 2u);
        // No case expects -1, so the 0 of the third case cannot be mistaken for the second
        // argument handed back.
        EXPECT_EQ(plan.number("MatchEdgeBuffer", -1), c.buffer) << c.settings;
    }
}

class ArcRefineRun : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        fs::create_directories(path("in"));
        // Each layer a road with a short spur.
        for (const char* name : {"a", "b", "c"}) {
            // Roads 100 apart with spurs 5 long keep the layers clear of each other. Feature names
            // start with their layer's letter, which lets a test tell where a result's features
            // came from.
            const double y = name[0] == 'a' ? 0 : name[0] == 'b' ? 100 : 200;
            makeLayer(std::string("in/") + name + ".shp", name,
                {{0, y, std::string(name) + "1", "", 0, {{100, y}}}, {50, y, std::string(name) + "2", "", 0, {{50, y + 5}}}});
        }
    }
};

// The result path is the selected source itself, so the run has to overwrite a layer it also
// reads. ProcessType 8 is the code planned for Dangle above, and the spur of 5 is shorter than the
// length limit of 10.
TEST_F(ArcRefineRun, TheSelectedLayersResultReplacesThatLayerOnly)
{
    const auto a = readFile(path("in/a.dbf"));
    const auto c = readFile(path("in/c.dbf"));
    ASSERT_TRUE(run(arcRefineMission("<FilePath>in/a</FilePath><FilePath select=\"true\">in/b</FilePath>"
                                     "<FilePath>in/c</FilePath>",
                        "<ProcessType>8</ProcessType><LengthEpsilon>10</LengthEpsilon>",
                        arcRefineGroup("DstDataStores", {"in/b"}) + arcRefineGroup("RemoveArcDataStore", {"o/b_removed"})),
        dir_))
        << LastError::text();
    EXPECT_EQ(readFile(path("in/a.dbf")), a);
    EXPECT_EQ(readFile(path("in/c.dbf")), c);
    std::vector<std::string> kept = features(path("in/b.shp"));
    // Without this check an empty result would pass the loop below unnoticed.
    EXPECT_FALSE(kept.empty());
    for (const std::string& feature : kept)
        EXPECT_EQ(feature.rfind("b", 0), 0u) << feature;
    EXPECT_TRUE(exists(path("o/b_removed.shp")));
    // The count belongs to the type and not to one run, so a store still held here would also
    // upset the later tests that expect 0.
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ArcRefineRun, ASelectedLayerThatDidNotOpenSelectsNothing)
{
    const auto before = folderSnapshot("in");
    LastError::clear();
    // Its id would be the next opened layer's: that layer is not taken
    // for it, and no result is made after it.
    EXPECT_FALSE(run(arcRefineMission("<FilePath select=\"true\">in/none</FilePath><FilePath>in/a</FilePath>", "",
                         arcRefineGroup("DstDataStores", {"o/none"})),
        dir_));
    // The failure names the output group that got no result, not the layer that did not open.
    EXPECT_NE(LastError::text().find("DstDataStores"), std::string::npos) << LastError::text();
    EXPECT_EQ(folderSnapshot("in"), before);
    EXPECT_FALSE(exists(path("o/none.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(ArcRefineRun, MatchingWithoutAnOpenedMatchEdgeFailsNamingIt)
{
    struct Case {
        const char* label;
        std::string layers;
    };
    // The edge can be missing in three ways: no ordinary source at all, sources without the
    // MatchEdge note, and a noted layer whose file is absent. All three must end in the same
    // message.
    const std::vector<Case> cases = {
        {"every layer a buffer", "<FilePath note=\"MatchEdgeBuffer\">in/a</FilePath>"},
        {"no match edge", "<FilePath>in/a</FilePath><FilePath>in/b</FilePath>"},
        {"a match edge that does not open", "<FilePath>in/a</FilePath><FilePath note=\"MatchEdge\">in/none</FilePath>"},
    };
    for (const Case& c : cases) {
        const auto before = folderSnapshot("in");
        LastError::clear();
        EXPECT_FALSE(run("<Mission id=\"133\" note=\"接边\"><ParaIn><Layers>" + c.layers + "</Layers></ParaIn><ParaOut>"
                             + arcRefineGroup("DstDataStores", {"o/a"}) + "</ParaOut></Mission>",
            dir_))
            << c.label;
        EXPECT_NE(LastError::text().find("please input MatchLayer!"), std::string::npos) << c.label << LastError::text();
        EXPECT_EQ(folderSnapshot("in"), before) << c.label;
        EXPECT_FALSE(exists(path("o/a.shp"))) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
    // A layer that did not open before the edge takes no id: the edge is
    // the second opened layer, and the two sheets' roads are matched.
    makeLayer("in/sheets.shp", "sheets", {{0, 0, "west", "", 0, {{49.5, 0}}}, {50.5, 0, "east", "", 0, {{100, 0}}}});
    // The edge stands at x = 50, and the roads stop at 49.5 and start at 50.5. Each end is 0.5
    // away, well inside the buffer of 2, which no Scale changes.
    makeLayer("in/edge.shp", "edge", {{50, -50, "edge", "", 0, {{50, 50}}}});
    ASSERT_TRUE(run("<Mission id=\"133\" note=\"接边\"><ParaIn><Layers><FilePath>in/none</FilePath><FilePath>in/sheets"
                    "</FilePath><FilePath note=\"MatchEdge\">in/edge</FilePath></Layers><Parameter><MatchEdgeBuffer>2"
                    "</MatchEdgeBuffer></Parameter></ParaIn><ParaOut>"
                        + arcRefineGroup("DstDataStores", {"o/none", "o/sheets"}) + "</ParaOut></Mission>",
        dir_))
        << LastError::text();
    // Results keep the position of their source in the mission: the second path is filled from the
    // second listed layer, and the path paired with the unopened one stays unmade.
    EXPECT_FALSE(features(path("o/sheets.shp")).empty());
    EXPECT_FALSE(exists(path("o/none.shp")));
}

} // namespace
} // namespace MissionTest
