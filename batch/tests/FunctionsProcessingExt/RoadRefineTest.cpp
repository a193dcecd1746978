// Missions 112 and 116: their plans read from mission text alone (defaults,
// scaled lengths, degrees, name lists, connections and the places of their
// outputs), then runs on small line layers: outputs paired with the slots
// they were made from, and missions that write nothing they name, or link
// by a mode that cannot be, failing by name and leaving their inputs as
// they were.

#include "../MissionTestSupport.h"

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

// Puts both parts into the mission text as they are, without escaping, so callers must pass
// well-formed XML. An empty paraOut gives an empty ParaOut element, which is how the case without
// outputs is built.
std::string roadRefineMission(int id, const std::string& paraIn, const std::string& paraOut)
{
    return "<Mission id=\"" + std::to_string(id) + "\" note=\"任务" + std::to_string(id) + "\"><ParaIn>" + paraIn
        + "</ParaIn><ParaOut>" + paraOut + "</ParaOut></Mission>";
}

// Empty settings still give a Parameter element. That matters for 116 and 115, where the element
// takes up a slot among the layers even with nothing in it.
std::string roadRefineParameter(const std::string& settings)
{
    return "<Parameter>" + settings + "</Parameter>";
}

// Every planned call as "setter=value", in call order.
std::vector<std::string> roadRefineCalls(const CallPlan& plan)
{
    std::vector<std::string> calls;
    // Each value is turned into text by its own type, so that a whole plan can be compared as one
    // list of strings. Numbers use the stream's default format: a double 0 prints as 0, just like
    // an int, and long fractions are cut to six significant digits. Tests that need the exact
    // value or its type read the variant through roadRefineCall.
    for (const PlannedCall& call : plan.deferredCalls) {
        std::ostringstream text;
        text << call.setter << "=";
        std::visit(
            [&text](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // Each name is put in brackets so that the split stays visible: two names print as
                // [name][ref], and an empty piece would show up as [].
                if constexpr (std::is_same_v<T, std::vector<std::string>>) {
                    for (const std::string& piece : value)
                        text << "[" << piece << "]";
                } else if constexpr (std::is_same_v<T, TextPair>) {
                    text << value.first << "," << value.second;
                } else if constexpr (std::is_same_v<T, unsigned char>) {
                    // Streamed directly, an unsigned char prints as a character: 63 would come out
                    // as a question mark.
                    text << static_cast<int>(value);
                } else if constexpr (std::is_same_v<T, bool>) {
                    // A stream prints a bool as 1 or 0 by default, which could not be told from a
                    // number.
                    text << (value ? "true" : "false");
                } else {
                    text << value;
                }
            },
            call.value);
        calls.push_back(text.str());
    }
    return calls;
}

// Returns the first call of the setter, or null when the plan does not call it. The pointer leads
// into the plan's own list, so it must not be used after the plan is gone or its calls have
// changed.
const PlannedCall* roadRefineCall(const CallPlan& plan, const std::string& setter)
{
    for (const PlannedCall& call : plan.deferredCalls) {
        if (call.setter == setter)
            return &call;
    }
    return nullptr;
}

TEST(RoadRefinePlan, RiverMissionCallsEverySetterInOrderWithItsDefault)
{
    // Listed in call order, since the positions in Case::changed index this list. An entry added
    // or moved here shifts the numbers used by the cases below.
    const std::vector<std::string> defaults = {"setFuzzyTolerance_Source=0", "setIntersectionEpsilon_Source=0",
        "setRedundancyVertexTolerance_Source=0", "setFuzzyTolerance=0", "setIntersectionEpsilon=0",
        "setRedundancyVertexTolerance=0", "setLinkArcStyle=0", "setTesselationMode=false", "setPrecision=-1",
        "setMinDistanceEpsilon=0", "setRestructEntity=true"};
    struct Case {
        const char* parameter; // null: no Parameter element
        // Position in defaults and the text that replaces it; the calls not listed must keep their
        // defaults.
        std::vector<std::pair<size_t, std::string>> changed;
    };
    // In the last case MinDistanceEpsilon is written first yet stays call 9, and
    // FuzzyToleranceSource is written last yet stays call 0: the order of the calls does not
    // follow the order of the settings in the mission.
    const std::vector<Case> cases = {
        {nullptr, {}},
        {"", {}},
        // An empty text is missing and keeps the default.
        {"<MinDistanceEpsilon></MinDistanceEpsilon><TesselationMode></TesselationMode>", {}},
        {"<MinDistanceEpsilon>2.5</MinDistanceEpsilon><LinkArcStyle>7</LinkArcStyle><Precision>3</Precision>"
         "<IsRestructEntity>false</IsRestructEntity><FuzzyToleranceSource>0.01</FuzzyToleranceSource>",
            {{0, "setFuzzyTolerance_Source=0.01"}, {6, "setLinkArcStyle=7"}, {8, "setPrecision=3"},
                {9, "setMinDistanceEpsilon=2.5"}, {10, "setRestructEntity=false"}}},
    };
    for (const Case& c : cases) {
        const std::string paraIn = "<Layers><FilePath>w</FilePath></Layers>"
            + (c.parameter != nullptr ? roadRefineParameter(c.parameter) : std::string());
        ParsedMission parsed(roadRefineMission(112, paraIn, "<Layers note=\"DstDataStores\"><FilePath>o</FilePath></Layers>"));
        CallPlan plan;
        // Planning needs no layer to exist: w, o and the folder /job are never created here.
        ASSERT_TRUE(planMission(*findMissionTable(112), parsed.mission(), "/job", plan))
            << (c.parameter ? c.parameter : "no Parameter");
        // A fresh copy for each case, so that one case's changes do not reach the next.
        std::vector<std::string> expected = defaults;
        for (const auto& change : c.changed)
            expected[change.first] = change.second;
        // Comparing the whole list also catches a call that is missing, added, doubled or out of
        // order.
        EXPECT_EQ(roadRefineCalls(plan), expected) << (c.parameter ? c.parameter : "no Parameter");
    }
}

TEST(RoadRefinePlan, RoadNetworkScalesLengthsAndConvertsOnlyTheTLinkAngle)
{
    struct Case {
        const char* settings;
        const char* setter;
        double value;
    };
    // acos(-1) is pi at full double precision, so this is 90 degrees in radians.
    const double halfPi = std::acos(-1.0) / 2.0;
    // Lengths take the factor Scale / 1000: 0.4 * 25 = 10 and 2 * 25 = 50. The default
    // NodeNearByBuffer stays 10 at that scale, where converting it would give 250. A Scale of -5
    // counts as none, so 0.4 stays 0.4. Of the three angles, TLinkAngleEpsilon alone becomes
    // radians; the other two arrive in degrees as written.
    const std::vector<Case> cases = {
        {"<Scale>25000</Scale><SimplifyEpsilon>0.4</SimplifyEpsilon>", "setSimplifyEpsilon", 10},
        {"<Scale>25000</Scale><NodeNearByBuffer>0.4</NodeNearByBuffer>", "setNodeNearByBuffer", 10},
        // The default is a ground distance already.
        {"<Scale>25000</Scale>", "setNodeNearByBuffer", 10},
        {"<Scale>25000</Scale><LinkStrokeDistanceEpsilon>2</LinkStrokeDistanceEpsilon>",
            "setLinkStrokeDistanceEpsilon", 50},
        {"<Scale>-5</Scale><SimplifyEpsilon>0.4</SimplifyEpsilon>", "setSimplifyEpsilon", 0.4},
        {"<SimplifyEpsilon>0.4</SimplifyEpsilon>", "setSimplifyEpsilon", 0.4},
        {"<Scale>25000</Scale><TLinkAngleEpsilon>90</TLinkAngleEpsilon>", "setTLinkAngleEpsilon", halfPi},
        {"<Scale>25000</Scale><AngleEpsilon>90</AngleEpsilon>", "setAngleEpsilon_Source", 90},
        {"<BendAngleEpsilon>30</BendAngleEpsilon>", "setBendAngleEpsilon", 30},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(roadRefineMission(116, "<FilePath>r</FilePath>" + roadRefineParameter(c.settings),
            "<FilePath>o</FilePath>"));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(116), parsed.mission(), "/job", plan)) << c.settings;
        const PlannedCall* call = roadRefineCall(plan, c.setter);
        // Ends the test before the null pointer could be read below.
        ASSERT_NE(call, nullptr) << c.settings;
        // Exact: a degree conversion by a shortened pi would be off in the
        // seventh digit.
        EXPECT_EQ(std::get<double>(call->value), c.value) << c.settings;
    }
}

TEST(RoadRefinePlan, RoadNetworkTextsListsAndConnections)
{
    struct Case {
        const char* settings;
        const char* setter;
        const char* call; // null: not called
    };
    // A missing setting has two outcomes. For the name fields and setDstFieldName the setter is
    // not called at all, while setExportTopoConnectionString is called with an empty text and the
    // last three are called with their defaults. Empty pieces of a name list are dropped, so the
    // commas around and between name and ref add nothing.
    const std::vector<Case> cases = {
        {"<NameField>,name,,ref,</NameField>", "addNameFields", "addNameFields=[name][ref]"},
        {"", "addNameFields", nullptr},
        {"<SubNameField>alt</SubNameField>", "addSubNameField", "addSubNameField=[alt]"},
        {"<ElevField>stroke</ElevField>", "setDstFieldName", "setDstFieldName=stroke"},
        {"", "setDstFieldName", nullptr},
        // Joined to the base as every topology connection, never by a backslash.
        {"<ImportTopoConnectionString>topo</ImportTopoConnectionString>", "setImportTopoConnectionString",
            "setImportTopoConnectionString=/job/topo.shp"},
        {"<ExportTopoConnectionString>/data/net</ExportTopoConnectionString>", "setExportTopoConnectionString",
            "setExportTopoConnectionString=/data/net.shp"},
        {"", "setExportTopoConnectionString", "setExportTopoConnectionString="},
        {"", "setLinkArcStyle", "setLinkArcStyle=7"},
        {"", "setTopoProcessType", "setTopoProcessType=63"},
        {"", "setCacAngleByRoadOrRiver", "setCacAngleByRoadOrRiver=true"},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(roadRefineMission(116, "<FilePath>r</FilePath>" + roadRefineParameter(c.settings),
            "<FilePath>o</FilePath>"));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(116), parsed.mission(), "/job", plan)) << c.settings;
        // Collects every call of the setter, so a second call would fail the comparison as well.
        std::vector<std::string> found;
        for (const std::string& call : roadRefineCalls(plan)) {
            // rfind with position 0 can match just at the start, which makes it a prefix test. The
            // equals sign keeps a setter from matching another whose name merely begins the same
            // way.
            if (call.rfind(std::string(c.setter) + "=", 0) == 0)
                found.push_back(call);
        }
        // found.front() in the message is reached when the check has failed, and then found is not
        // empty; gtest does not evaluate the streamed text on success.
        if (c.call == nullptr)
            EXPECT_TRUE(found.empty()) << c.settings << ": " << found.front();
        else
            EXPECT_EQ(found, (std::vector<std::string>{c.call})) << c.settings;
    }
}

TEST(RoadRefinePlan, RoadNetworkOutputsTakeTheSlotsOfTheirPositions)
{
    // The settings element keeps its place among the layers: slot 0.
    ParsedMission parsed(roadRefineMission(116,
        roadRefineParameter("") + "<FilePath>a</FilePath><FilePath>b</FilePath>",
        "<StrokeFilePath>s</StrokeFilePath><FilePath>o1</FilePath><FilePath>o2</FilePath><FilePath>o3</FilePath>"
        "<FilePath>o4</FilePath><StrokeFilePath>s2</StrokeFilePath>"));
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(116), parsed.mission(), "/job", plan));
    // Each output is written as list:text@slot, where the slot is the position of the input it is
    // made from.
    std::vector<std::string> outputs;
    for (const PlannedOutput& output : plan.outputs)
        outputs.push_back(output.list + ":" + Vel::TaskRunner::elementText(output.element) + "@" + std::to_string(output.templateIndex));
    // ParaIn has three slots: Parameter 0, a 1 and b 2. o1 to o3 take them in turn, and o4 finds
    // no fourth slot and drops out of the plan, as does s2. The result outputs come before the
    // stroke output, although s stands first in the mission.
    EXPECT_EQ(outputs, (std::vector<std::string>{"result:o1@0", "result:o2@1", "result:o3@2", "stroke:s@0"}));
}

// Slots are counted from the first SrcFilePath, and from there on each element takes one, whatever
// its name. The restrict layers are chosen apart from that: the last RistrictLine group replaces
// the earlier one and is not added to it.
TEST(RoadRefinePlan, NormalizerSlotsFollowTheFirstRoadLayerAndTheLastRestrictGroup)
{
    ParsedMission parsed(roadRefineMission(115,
        "<Layers note=\"RistrictLine\"><FilePath>early</FilePath></Layers><SrcFilePath>a</SrcFilePath>"
        "<Layers note=\"RistrictLine\"><FilePath>r1</FilePath><FilePath>r2</FilePath></Layers>"
        "<SrcFilePath>b</SrcFilePath>"
            + roadRefineParameter("<ProcessMode></ProcessMode>"),
        "<FilePath>o1</FilePath><FilePath>o2</FilePath><FilePath>o3</FilePath><FilePath>o4</FilePath>"
        "<FilePath>o5</FilePath>"));
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(115), parsed.mission(), "/job", plan));
    std::vector<std::string> sources, restricts, outputs;
    for (const PlannedLayer& layer : plan.layers("source"))
        sources.push_back(layer.element->name());
    for (const PlannedLayer& layer : plan.layers("restrict"))
        restricts.push_back(Vel::TaskRunner::elementText(layer.element));
    for (const PlannedOutput& output : plan.outputs)
        outputs.push_back(Vel::TaskRunner::elementText(output.element) + "@" + std::to_string(output.templateIndex));
    // The group holding early stands before the first SrcFilePath and gets no slot. The second
    // group and Parameter come after it and do, so b sits in slot 2 and not in slot 1.
    EXPECT_EQ(sources, (std::vector<std::string>{"SrcFilePath", "Layers", "SrcFilePath", "Parameter"}));
    EXPECT_EQ(restricts, (std::vector<std::string>{"r1", "r2"}));
    // Four slots serve four outputs, so o5 is left out. o2 and o4 are planned although their slots
    // are no road layers; whether a file is made is settled by the run.
    EXPECT_EQ(outputs, (std::vector<std::string>{"o1@0", "o2@1", "o3@2", "o4@3"}));
    // An empty text is missing: the default mode.
    EXPECT_EQ(roadRefineCalls(plan).back(), "setProcessMode=1");
}

// The layers for the tests that really run missions. They are written anew before every test, so a
// test may write over its inputs without affecting another.
class RoadRefineRun : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        fs::create_directories(path("in"));
        // Two roads meeting end to end, one crossing them, one apart.
        makeLayer("in/roads.shp", "roads",
            {{0, 0, "main", "", 0, {{50, 0}}}, {50, 0, "main", "", 0, {{100, 2}}}, {50, -30, "side", "", 0, {{50, 30}}},
                {0, 100, "far", "", 0, {{40, 100}}}});
        // A river stopping 1 m short of the other.
        makeLayer("in/rivers.shp", "rivers", {{0, 0, "r1", "", 0, {{100, 0}}}, {50, 50, "r2", "", 0, {{50, 1}}}});
    }
};

TEST_F(RoadRefineRun, OutputsTakeTheirSourcesFeaturesAndStrokes)
{
    // Parameter stands before the layer, so it is slot 0 and in/roads is slot 1. o/skipped is
    // therefore paired with the settings and o/roads with the roads; the mission still succeeds,
    // because one result output has a layer to follow.
    ASSERT_TRUE(run(roadRefineMission(116,
                        roadRefineParameter("<ElevField>STROKE</ElevField><IsRestuctEntity>true</IsRestuctEntity>")
                            + "<FilePath>in/roads</FilePath>",
                        "<FilePath>o/skipped</FilePath><FilePath>o/roads</FilePath>"
                        "<StrokeFilePath>o/strokes</StrokeFilePath>"),
        dir_))
        << LastError::text();
    // The settings element's slot has no layer: its output and the stroke
    // layer made after slot 0 are not made.
    EXPECT_FALSE(exists(path("o/skipped.shp")));
    EXPECT_FALSE(exists(path("o/strokes.shp")));
    std::vector<std::string> classes = features(path("o/roads.shp"));
    // Sorted because the order of the features in the output is not under test. The two main roads
    // must still be two features, not one joined line.
    std::sort(classes.begin(), classes.end());
    EXPECT_EQ(classes, (std::vector<std::string>{"far", "main", "main", "side"}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);

    // The river r2 ends at (50, 1), 1 away from r1, which is within the MinDistanceEpsilon of 2.
    // The one input layer serves o/rivers, so o/none has no source.
    ASSERT_TRUE(run(roadRefineMission(112,
                        "<Layers><FilePath>in/rivers</FilePath></Layers>"
                            + roadRefineParameter("<MinDistanceEpsilon>2</MinDistanceEpsilon>"),
                        "<Layers note=\"DstDataStores\"><FilePath>o/rivers</FilePath><FilePath>o/none</FilePath></Layers>"
                        "<Layers note=\"DstErrorDataStores\"><FilePath>o/rivers_error</FilePath></Layers>"),
        dir_))
        << LastError::text();
    // Checks that there are features, not where they end, so whether the gap was closed is not
    // settled here.
    EXPECT_FALSE(features(path("o/rivers.shp")).empty());
    EXPECT_FALSE(exists(path("o/none.shp")));
    // The error layer is expected as a file; nothing is said about what it holds.
    EXPECT_TRUE(exists(path("o/rivers_error.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(RoadRefineRun, NormalizerPairsOutputsWithTheirPlaces)
{
    makeLayer("in/more.shp", "more", {{0, 200, "more", "", 0, {{60, 200}}}});
    // The slots are in/roads 0, the restrict group 1 and in/more 2. o/group falls on the restrict
    // group and is not made, but it has to be listed: without it o/more would move to slot 1 and
    // lose its layer.
    ASSERT_TRUE(run(roadRefineMission(115,
                        "<SrcFilePath>in/roads</SrcFilePath><Layers note=\"RistrictLine\"><FilePath>in/rivers</FilePath>"
                        "</Layers><SrcFilePath>in/more</SrcFilePath>",
                        "<FilePath>o/roads</FilePath><FilePath>o/group</FilePath><FilePath>o/more</FilePath>"),
        dir_))
        << LastError::text();
    std::vector<std::string> roads = features(path("o/roads.shp"));
    std::sort(roads.begin(), roads.end());
    EXPECT_EQ(roads, (std::vector<std::string>{"far", "main", "main", "side"}));
    EXPECT_FALSE(exists(path("o/group.shp")));
    // The one feature named more shows that the third output was made from the third slot and not
    // from the roads.
    EXPECT_EQ(features(path("o/more.shp")), (std::vector<std::string>{"more"}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(RoadRefineRun, OverpassCoverTakesThePlaceOfItsPolygonLayerOnlyAfterTheRun)
{
    // A bridge block between two blocks, the road over it crossing the
    // road under it inside it.
    makeLayer("in/blocks.shp", "blocks", {{0, 0, "west", "", 10}, {10, 0, "bridge", "", 10}, {20, 0, "east", "", 10}});
    // The four pieces all meet at (15, 5), the middle of the bridge block, which spans 10 to 20
    // across and 0 to 10 up. The over road runs the whole width of the three blocks, the under
    // road stays inside the bridge.
    makeLayer("in/crossing.shp", "crossing",
        {{0, 5, "over", "", 0, {{15, 5}}}, {15, 5, "over", "", 0, {{30, 5}}}, {15, 0, "under", "", 0, {{15, 5}}},
            {15, 5, "under", "", 0, {{15, 10}}}});
    // Reaches from (-5, -5) to (35, 35) and so covers all three blocks and both roads.
    makeLayer("in/area.shp", "area", {{-5, -5, "area", "", 40}});
    const std::string paraIn = "<Layers note=\"LineSourceLayer\"><FilePath>in/crossing</FilePath></Layers>"
                               "<Layers note=\"PolygonSourceLayer\"><FilePath>in/blocks</FilePath></Layers>"
                               "<Layers note=\"AndPolygonSourceLayer\"><FilePath>in/area</FilePath></Layers>"
        + roadRefineParameter("<DistanceEpsilon>10</DistanceEpsilon><LenghtEpsilon>10</LenghtEpsilon>"
                              "<AngleEpsilon>0.3</AngleEpsilon>");
    // Written over the polygon layer it was made from: under that name, once
    // the run is done.
    ASSERT_TRUE(run(roadRefineMission(108, paraIn, "<FilePath>in/blocks</FilePath>"), dir_)) << LastError::text();
    // The file held west, bridge and east before the run. Finding area alone proves that the
    // output took the file's place and was neither added to it nor left under another name.
    EXPECT_EQ(features(path("in/blocks.shp")), (std::vector<std::string>{"area"}));
    // Looks for a leftover file with that piece in its name, which would mean that the layer was
    // not fully moved to its final place.
    for (const auto& entry : fs::directory_iterator(path("in")))
        EXPECT_EQ(entry.path().filename().string().find("thesamefilename"), std::string::npos) << entry.path();
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(RoadRefineRun, MissionsThatCannotWriteWhatTheyNameFailByName)
{
    // reason is a piece of text that the error must contain: the setting, attribute, role or path
    // at fault.
    struct Case {
        const char* label;
        std::string mission;
        const char* reason;
    };
    // Some cases fail through pairing and not through a missing element. In the second one
    // Parameter takes slot 0 and with it the single output, which leaves in/roads in slot 1 with
    // nothing to write to. The link mode 300 is refused because a byte ends at 255; cut down to a
    // byte it would quietly become 300 - 256 = 44.
    const std::vector<Case> cases = {
        {"116 without a result output",
            roadRefineMission(116, "<FilePath>in/roads</FilePath>", "<StrokeFilePath>o/strokes</StrokeFilePath>"),
            "FilePath"},
        {"116 whose only result output has no layer to follow",
            roadRefineMission(116, roadRefineParameter("") + "<FilePath>in/roads</FilePath>",
                "<FilePath>o/roads</FilePath>"),
            "FilePath"},
        {"116 with a link mode beyond a byte",
            roadRefineMission(116, "<FilePath linkMode=\"300\">in/roads</FilePath>", "<FilePath>o/roads</FilePath>"),
            "linkMode"},
        {"116 whose only layer does not open",
            roadRefineMission(116, "<FilePath>in/none</FilePath>", "<FilePath>o/roads</FilePath>"), "in/none"},
        {"108 without layers to process",
            roadRefineMission(108,
                "<Layers note=\"LineSourceLayer\"><FilePath>in/roads</FilePath></Layers><Layers note=\"PolygonSourceLayer\">"
                "<FilePath>in/roads</FilePath></Layers>",
                "<FilePath>o/roads</FilePath>"),
            "AndPolygonSourceLayer"},
        {"115 without outputs", roadRefineMission(115, "<SrcFilePath>in/roads</SrcFilePath>", ""), "ParaOut"},
        {"115 without road layers", roadRefineMission(115, "<FilePath>in/roads</FilePath>", "<FilePath>o/roads</FilePath>"),
            "SrcFilePath"},
        {"112 with error outputs only",
            roadRefineMission(112, "<Layers><FilePath>in/rivers</FilePath></Layers>",
                "<Layers note=\"DstErrorDataStores\"><FilePath>o/rivers_error</FilePath></Layers>"),
            "DstDataStores"},
        {"112 without layers", roadRefineMission(112, "<Layers/>", "<Layers note=\"DstDataStores\"><FilePath>o/r</FilePath></Layers>"),
            "ParaIn/Layers"},
        {"112 with a negative distance",
            roadRefineMission(112,
                "<Layers><FilePath>in/rivers</FilePath></Layers>"
                    + roadRefineParameter("<MinDistanceEpsilon>-1</MinDistanceEpsilon>"),
                "<Layers note=\"DstDataStores\"><FilePath>o/r</FilePath></Layers>"),
            "MinDistanceEpsilon"},
    };
    for (const Case& c : cases) {
        // Taken anew for each case and compared after the run, so a refused mission that touched
        // an input is caught under its own label.
        const auto before = folderSnapshot("in");
        // Otherwise the text of the case before could match, as several cases expect the same word
        // FilePath.
        LastError::clear();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_NE(LastError::text().find(c.reason), std::string::npos) << c.label << ": " << LastError::text();
        EXPECT_EQ(folderSnapshot("in"), before) << c.label;
        // Covers the result outputs named in the cases. The stroke and error outputs are not
        // looked at.
        EXPECT_FALSE(fs::exists(path("o/roads.shp")) || fs::exists(path("o/r.shp"))) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
        // Removes whatever the case left under o, so that the existence check of the next case
        // speaks for that case alone.
        fs::remove_all(path("o"));
    }
}

} // namespace
} // namespace MissionTest
