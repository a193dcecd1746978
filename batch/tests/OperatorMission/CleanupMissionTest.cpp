// The clean-up missions on small layers: what each handler decides itself
// (which source templates which output, which settings reach the operator,
// what it refuses before a store opens). What the operators write is tested
// with the operators.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Google Test builds a fresh fixture for each TEST_F, so every test starts from newly written
// input layers. The tests read under in and mostly write under o, and check that no store is still
// held when a run has ended.
class CleanupMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up before its helpers path and makeLayer are used here.
        MissionPlanFixture::SetUp();
        // The layers are written into this folder, so it has to exist first. The folder o is not
        // made here; the runs that write outputs have to create it.
        fs::create_directories(path("in"));
        // Four line layers, the fourth a copy of the first.
        makeLayer("in/a.shp", "a", {{0, 0, "a1", "", 0, {{10, 0}}}, {0, 10, "a2", "", 0, {{10, 10}}}});
        makeLayer("in/b.shp", "b", {{0, 20, "b1", "", 0, {{10, 20}}}});
        makeLayer("in/c.shp", "c", {{0, 30, "c1", "", 0, {{10, 30}}}});
        // The geometry equals that of in/a but the texts differ, so a result shows which of two
        // equal lines was kept: a1 or d1.
        makeLayer("in/d.shp", "d", {{0, 0, "d1", "", 0, {{10, 0}}}, {0, 10, "d2", "", 0, {{10, 10}}}});
        // A connector continuing a1 beyond its end.
        makeLayer("in/e.shp", "e", {{10, 0, "e1", "", 0, {{20, 0}}}});
    }
};

// Output children are counted across the output elements: the second
// element's children take the third and fourth sources, and a source that
// does not open keeps its position, so its output is not made and no other
// output takes its place.
TEST_F(CleanupMissionTest, SelectionListOutputsCountAcrossTheirElements)
{
    // The written map gives the texts expected in each output file, in order; absent lists files
    // that must not exist after the run.
    struct Case {
        const char* label;
        int id;
        std::vector<std::string> sources;
        std::map<std::string, std::vector<std::string>> written;
        std::vector<std::string> absent;
    };
    // The four sources are the same for 199 and 201, but the fourth output differs. In 199 the
    // lines d1 and d2 repeat a1 and a2, so o/4 ends up without features, while 201 keeps both. In
    // the last case in/none takes position two: o/2 is not made, and o/3 still gets c1 rather than
    // o/2 getting it.
    const std::vector<Case> cases = {
        {"199, four sources", 199, {"in/a", "in/b", "in/c", "in/d"},
            {{"o/1.shp", {"a1", "a2"}}, {"o/2.shp", {"b1"}}, {"o/3.shp", {"c1"}}, {"o/4.shp", {}}}, {}},
        {"201, four sources", 201, {"in/a", "in/b", "in/c", "in/d"},
            {{"o/1.shp", {"a1", "a2"}}, {"o/2.shp", {"b1"}}, {"o/3.shp", {"c1"}}, {"o/4.shp", {"d1", "d2"}}}, {}},
        {"201, the second source does not open", 201, {"in/a", "in/none", "in/c", "in/d"},
            {{"o/1.shp", {"a1", "a2"}}, {"o/3.shp", {"c1"}}, {"o/4.shp", {"d1", "d2"}}}, {"o/2.shp"}},
    };
    for (const Case& c : cases) {
        // Outputs of the previous case are removed, since a leftover o/2.shp would break the check
        // for absence and other leftovers could hide an output that was not written.
        fs::remove_all(path("o"));
        // Two elements with two children each tell the two ways of counting apart: if numbering
        // began again, o/3 would receive the features of the first source.
        const std::string outputs = operatorLayers("DstDataStores", {"o/1", "o/2"})
            + operatorLayers("DstDataStores", {"o/3", "o/4"});
        // The run counts as successful even where a source does not open, as long as others do;
        // the log is printed if it fails.
        EXPECT_TRUE(run(operatorMission(c.id, operatorLayers("SrsDataStore", c.sources) + "<Parameter/>", outputs), dir_))
            << c.label << "\n" << log();
        for (const auto& written : c.written)
            EXPECT_EQ(features(path(written.first)), written.second) << c.label << " " << written.first;
        for (const std::string& absent : c.absent)
            EXPECT_FALSE(exists(path(absent))) << c.label << " " << absent;
        // The input is read again after the run to show that the mission wrote its result
        // elsewhere.
        EXPECT_EQ(features(path("in/a.shp")), (std::vector<std::string>{"a1", "a2"})) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// The missions are planned but not run: the values are taken from the plan, in the form in which
// the setters would receive them.
TEST_F(CleanupMissionTest, SettingsReachTheOperatorsConverted)
{
    struct Case {
        int id;
        std::string settings;
        const char* setter;
        // One entry per planned call of the setter, so an empty list says that the setter must not
        // be called at all, as for addNameField without a NameField.
        std::vector<SettingValue> values;
    };
    // The input for missions without an entry of their own in the map further down, such as 199,
    // 200 and 201.
    const std::string layers = operatorLayers("SrsDataStore", {"in/a"});
    // Scaling is decided per setting. At 10000 the factor is 10. For 205, NodeFitting 0.5 becomes
    // 5 only with multiScale="true", while ArcExtendDist is scaled even with "false". For 215,
    // Area 3 becomes 3 * 100 = 300, NarrowLength stays 2, and the default area -1 is not scaled.
    // An empty text is not treated alike everywhere: BackArcLength of 215 becomes 0, while the
    // NodeFitting of 205 falls back to 0.1. Angles are given in degrees and arrive in radians, but
    // the default 0.34 is in radians already.
    const std::vector<Case> cases = {
        {199, "", "setFIDSort", {static_cast<unsigned char>(0)}},
        {199, "<FidSortStyle>255</FidSortStyle>", "setFIDSort", {static_cast<unsigned char>(255)}},
        {199, "", "setFuzzyTolerance", {1e-9}},
        {201, "", "setContainMode", {true}},
        {201, "<InterLayerCheck>true</InterLayerCheck>", "setInterLayerCheck", {true}},
        {209, "<DuplicateSize>-1</DuplicateSize>", "setDuplicateSize", {std::numeric_limits<std::uint64_t>::max()}},
        {209, "", "setDuplicateSize", {static_cast<std::uint64_t>(1)}},
        {209, "", "setFuzzyTolerance", {0.0}},
        {209, "", "setSelectMethod", {static_cast<unsigned char>(2)}},
        {209, "<NameField>,NAME,,CODE,</NameField>", "addNameField", {std::vector<std::string>{"NAME", "CODE"}}},
        {209, "", "addNameField", {}},
        {209, "<TopologyConnectionString>topo/net</TopologyConnectionString>", "setTopoConnectionString",
            {dir_ + "/topo/net.shp"}},
        // A relative topology path is read against the base, as 209 reads it.
        {200, "<TopologyConnectionString>topo/net</TopologyConnectionString>", "setTopoConnectionString",
            {dir_ + "/topo/net.shp"}},
        {200, "", "setUnCertaintyLayerIDRule", {static_cast<unsigned char>(8)}},
        {200, "", "setUnCertaintyAreaRatio", {0.01}},
        {200, "", "setIsResultTopology", {true}},
        {203, "", "setFuzzyTolerance", {0.0}},
        {203, "", "setOutputTopoStyle", {}},
        {203, "<OutputTopoStyle>3</OutputTopoStyle>", "setOutputTopoStyle", {static_cast<unsigned char>(3)}},
        {231, "<EndAngle>45</EndAngle>", "setEndAngle", {M_PI / 4}},
        {231, "<Precision>abc</Precision>", "setPrecision", {-1}},
        {231, "", "addNameField", {}},
        {205, "<Scale>10000</Scale><NodeFitting multiScale=\"true\">0.5</NodeFitting>", "setFittingNodeEpsilon",
            {5.0}},
        {205, "<Scale>10000</Scale><NodeFitting>0.5</NodeFitting>", "setFittingNodeEpsilon", {0.5}},
        {205, "<Scale>10000</Scale><ArcExtendDist>0.5</ArcExtendDist>", "setDistanceEpsilon", {5.0}},
        {205, "<Scale>10000</Scale><ArcExtendDist multiScale=\"false\">0.5</ArcExtendDist>", "setDistanceEpsilon",
            {5.0}},
        {205, "<Scale>10000</Scale><NodeFitting multiScale=\"true\"></NodeFitting>", "setFittingNodeEpsilon", {0.1}},
        {205, "", "setAngleEpsilon", {0.34}},
        {205, "<AngleEpsilon>20</AngleEpsilon>", "setAngleEpsilon", {20 * M_PI / 180}},
        {205, "", "setModeStyle", {static_cast<std::uint64_t>(15)}},
        {205, "<ImportTopoConnectionString>topo.sqlite;net</ImportTopoConnectionString>",
            "setImportTopoConnectionString", {dir_ + "/topo.sqlite;net"}},
        {196, "<Scale>50000</Scale><DistanceEpsilon>0.2</DistanceEpsilon>", "setDistanceEpsilon", {10.0}},
        {196, "<DistanceEpsilon>0.2</DistanceEpsilon>", "setDistanceEpsilon", {0.2}},
        {196, "", "setMemeoryLinkFIDs", {true}},
        {242, "<NameField>NAME,CODE</NameField>", "addNameFields", {std::vector<std::string>{"NAME", "CODE"}}},
        // An empty text keeps the default.
        {242, "<FuzzyTolerance></FuzzyTolerance>", "setFuzzyTolerance", {0.001}},
        {242, "<MemeoryLinkFIDs></MemeoryLinkFIDs>", "setMemeoryLinkFIDs", {true}},
        {242, "", "setTopoProcessType", {static_cast<std::uint64_t>(63)}},
        {242, "", "setLinkMode", {static_cast<unsigned char>(2)}},
        {215, "<Scale>10000</Scale><Polygon><Area>3</Area><NarrowLength>2</NarrowLength></Polygon>",
            "setPolygonArea", {300.0}},
        {215, "<Scale>10000</Scale><Polygon><Area>3</Area><NarrowLength>2</NarrowLength></Polygon>",
            "setPolygonNarrowLength", {2.0}},
        {215, "<Scale>10000</Scale><BackArcLength>2</BackArcLength>", "setBackArcLength", {20.0}},
        {215, "<Scale>10000</Scale>", "setPolygonArea", {-1.0}},
        {215, "", "setIsUnionPolygon", {true}},
        {215, "<Polygon IsUnion=\"false\" Method=\"2\"/>", "setIsUnionPolygon", {false}},
        {215, "<Polygon IsUnion=\"\" Method=\"2\"/>", "setPolygonMethod", {2}},
        {215, "", "setAngleEpsilon", {0.74}},
        {215, "", "addNameFields", {}},
        {215, "<BackArcLength></BackArcLength>", "setBackArcLength", {0.0}},
        {230, "<IsClassifyStroke>true</IsClassifyStroke>", "addFlagField", {std::string()}},
        {230, "<Scale>10000</Scale><SmallNetPolygonArea>2</SmallNetPolygonArea>", "setSmallNetPolygonArea", {200.0}},
    };
    for (const Case& c : cases) {
        // Several rows share an id or even a settings text, so the label needs the setter too to
        // point at one row.
        const std::string label = std::to_string(c.id) + " " + c.settings + " " + c.setter;
        // Missions look for their layers in different places: under a note of their own, under an
        // empty note, or, for 215, as FilePath elements directly in ParaIn. 203 is also given a
        // shift layer, without which it is refused.
        const std::map<int, std::string> inputs = {
            {196, operatorLayers("", {"in/a"})},
            {203, layers + operatorLayers("ShiftDataStore", {"in/b"})},
            {205, operatorLayers("LineDataStores", {"in/a"})},
            {209, operatorLayers("", {"in/a"})},
            {231, operatorLayers("", {"in/a"})},
            {242, operatorLayers("SrsDataStores", {"in/a"})},
            {215, "<FilePath>in/a</FilePath>"},
            {230, operatorLayers("SrsDataStores", {"in/a"})},
        };
        // The presence check comes first because at() throws for an id that is not in the map.
        const std::string input = inputs.count(c.id) != 0 ? inputs.at(c.id) : layers;
        CallPlan planned;
        // One output element serves every row here, although 209 for one wants the note
        // DstDataStore; what is compared is the setter values, not the outputs.
        ASSERT_TRUE(plan(c.id,
            operatorMission(c.id, input + "<Parameter>" + c.settings + "</Parameter>",
                operatorLayers("DstDataStores", {"o/1"})),
            planned))
            << label << ": " << LastError::text();
        const std::vector<SettingValue> values = plannedCallValues(planned, c.setter);
        // The sizes are asserted first because the loop indexes both lists. For a row that expects
        // no call this is the whole check, as the loop then has no rounds.
        ASSERT_EQ(values.size(), c.values.size()) << label;
        for (size_t i = 0; i < values.size(); ++i) {
            // Doubles get a tolerance for the rounding of scales and radians. Other values are
            // compared exactly, and a value of another alternative is unequal even when the number
            // is the same.
            if (std::holds_alternative<double>(c.values[i]) && std::holds_alternative<double>(values[i]))
                EXPECT_NEAR(std::get<double>(values[i]), std::get<double>(c.values[i]), 1e-12) << label;
            else
                EXPECT_TRUE(values[i] == c.values[i]) << label;
        }
    }
}

// Each mission must fail, name the cause in its log, create no output, leave the input as it was
// and release its stores.
TEST_F(CleanupMissionTest, RefusalsNameTheirCauseAndLeaveNothingBehind)
{
    struct Case {
        const char* label;
        std::string mission;
        // A part of the log text that identifies the cause: an element, a role, a source path or a
        // piece of the message itself.
        const char* named;
    };
    // Uses the plural note, which 209 does not read; one case below relies on exactly that to end
    // up without outputs.
    const std::string out = operatorLayers("DstDataStores", {"o/x"});
    // A FidSortStyle of 257 must be refused, not cut to 8 bits, where it would pass as 1. For 209
    // the first Layers element is the one read, so layers in the second do not help. For 203 the
    // outputs of both elements are added up: 4 against 2 sources. For 205 there are 2 + 1 = 3
    // inputs against 2 outputs, and the TCrossStyle of 300 is wrong as well; the log must name the
    // counts, which fixes the order of the two checks.
    const std::vector<Case> cases = {
        {"199 FidSortStyle beyond 8 bits",
            operatorMission(199, operatorLayers("SrsDataStore", {"in/a"}) + "<Parameter><FidSortStyle>257</FidSortStyle></Parameter>",
                out),
            "FidSortStyle"},
        {"201 with no source that opens", operatorMission(201, operatorLayers("SrsDataStore", {"in/none"}), out),
            "in/none"},
        {"201 with a negative buffer distance",
            operatorMission(201, operatorLayers("SrsDataStore", {"in/a"}) + "<Parameter><BufferDistance>-1</BufferDistance></Parameter>",
                out),
            "BufferDistance"},
        {"199 without any output", operatorMission(199, operatorLayers("SrsDataStore", {"in/a"}), ""), "DstDataStores"},
        {"209 with its outputs under the plural role", operatorMission(209, operatorLayers("", {"in/a", "in/d"}), out),
            "DstDataStore"},
        {"209 with its layers in a later Layers element",
            operatorMission(209, operatorLayers("", {}) + operatorLayers("", {"in/a", "in/d"}),
                operatorLayers("DstDataStore", {"o/x"})),
            "ParaIn/Layers"},
        {"203 without a shift layer",
            operatorMission(203, operatorLayers("SrsDataStore", {"in/a"}), out), "ShiftDataStore"},
        {"203 with more outputs than sources",
            operatorMission(203,
                operatorLayers("SrsDataStore", {"in/a", "in/b"}) + operatorLayers("ShiftDataStore", {"in/c"}),
                operatorLayers("DstDataStores", {"o/x", "o/y"}) + operatorLayers("DstDataStores", {"o/z", "o/w"})),
            "输出图层多于源图层"},
        {"231 without any output", operatorMission(231, operatorLayers("", {"in/a"}), ""), "DstDataStore"},
        {"205 with three inputs and two outputs, before its bad setting is read",
            operatorMission(205,
                operatorLayers("LineDataStores", {"in/a", "in/b"}) + operatorLayers("PolygonDataStores", {"in/c"})
                    + "<Parameter><TCrossStyle>300</TCrossStyle></Parameter>",
                operatorLayers("DstDataStore", {"o/x", "o/y"})),
            "有 2 个输出图层，应与输入图层（LineDataStores、PolygonDataStores、RefDataStores）同为 3 个"},
        {"242 without any output", operatorMission(242, operatorLayers("SrsDataStores", {"in/a"}), ""),
            "ParaOut/Layers（DstDataStores）"},
        {"242 without a line layer", operatorMission(242, operatorLayers("SrsDataStore", {"in/a"}), out),
            "SrsDataStores"},
        {"196 without any output", operatorMission(196, operatorLayers("", {"in/a"}), ""), "DstDataStore"},
        {"215 without any output", operatorMission(215, "<FilePath>in/a</FilePath>", ""), "ParaOut"},
        {"215 with restricting layers only",
            operatorMission(215, "<FilePath restrict=\"true\">in/a</FilePath>", "<FilePath>o/x</FilePath>"),
            "没有道路线图层"},
        {"230 without a road layer",
            operatorMission(230, operatorLayers("RestrictDataStores", {"in/a"}), operatorLayers("DstDataStores", {"o/x"})),
            "SrsDataStores"},
        {"200 with a negative area ratio",
            operatorMission(200, operatorLayers("SrsDataStore", {"in/a"}) + "<Parameter><UnCertaintyAreaRatio>-1</UnCertaintyAreaRatio></Parameter>",
                out),
            "UnCertaintyAreaRatio"},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        // Clears the reason left by the case before, so that it cannot stand in for the one
        // expected now.
        LastError::clear();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        const std::string text = log();
        EXPECT_NE(text.find(c.named), std::string::npos) << c.label << "\n" << text;
        // Where a case gives outputs that could be written, o/x is the first of them, so this one
        // path is enough to notice an output made before the refusal.
        EXPECT_FALSE(exists(path("o/x.shp"))) << c.label;
        EXPECT_EQ(features(path("in/a.shp")), (std::vector<std::string>{"a1", "a2"})) << c.label;
        // Checked after failures too: a mission that stops halfway must still give back the stores
        // it had opened.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// Mission 209 writes the shared arcs into the first output it can make and
// makes no other; 199 with a single output takes every source into it, the
// copies of the first layer left out.
TEST_F(CleanupMissionTest, DuplicatesGoIntoOneOutput)
{
    // A regular file takes the name blocker, so a folder of that name cannot be created and the
    // output blocker/x cannot be made. This makes o/first the first output that can.
    writeFile(path("blocker"), "a file where a folder should be");
    // Layers a and d hold the same two lines, and b has none in common with them, so two shared
    // arcs are expected.
    EXPECT_TRUE(run(operatorMission(209, operatorLayers("", {"in/a", "in/b", "in/d"}),
                        operatorLayers("DstDataStore", {"blocker/x", "o/first", "o/second"})),
        dir_))
        << log();
    EXPECT_EQ(features(path("o/first.shp")).size(), 2u);
    // This output could have been made, so its absence shows that 209 stops after the first one
    // that works.
    EXPECT_FALSE(exists(path("o/second.shp")));
    // The folder o is not emptied in between; the output has a name of its own, so the files of
    // the first run do not matter.
    EXPECT_TRUE(run(operatorMission(199, operatorLayers("SrsDataStore", {"in/a", "in/b", "in/d"}),
                        operatorLayers("DstDataStores", {"o/once"})),
        dir_))
        << log();
    // Five lines go in: a1, a2, b1, d1 and d2. The last two repeat the first two, so the earlier
    // source keeps its lines and three remain.
    EXPECT_EQ(features(path("o/once.shp")), (std::vector<std::string>{"a1", "a2", "b1"}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// 203 hands its shift layers to the operator: their lines become parts of
// the source features, so the result is longer by them. 231 pairs output i
// with input i, an input that does not open leaving its output unmade.
TEST_F(CleanupMissionTest, TopologyMissionsPairAndHandOverTheirLayers)
{
    // Line a1 ends at (10, 0), where the line of the shift layer begins and runs on to (20, 0), so
    // the two can be joined.
    EXPECT_TRUE(run(operatorMission(203,
                        operatorLayers("SrsDataStore", {"in/a"})
                            + operatorLayers("ShiftDataStore", {"<FilePath>in/e</FilePath>"}),
                        operatorLayers("DstDataStores", {"o/shifted"})),
        dir_))
        << log();
    // Sorted because the test is about which features exist, not about the order in which the
    // operator writes them.
    std::vector<std::string> shifted = features(path("o/shifted.shp"));
    std::sort(shifted.begin(), shifted.end());
    // The text e1 must not appear: the shift line adds to a source feature and does not become a
    // feature itself.
    EXPECT_EQ(shifted, (std::vector<std::string>{"a1", "a2"}));
    // The texts alone would match even if the shift layer had been ignored, so a difference in
    // file size is what shows that the geometry changed.
    EXPECT_NE(readFile(path("o/shifted.shp")).size(), readFile(path("in/a.shp")).size());

    // The middle input does not exist. Pairing by position leaves o/2 unmade and keeps c1 in o/3;
    // pairing by the inputs that opened would have put c1 into o/2.
    EXPECT_TRUE(run(operatorMission(231, operatorLayers("", {"in/a", "in/none", "in/c"}),
                        operatorLayers("DstDataStore", {"o/1", "o/2", "o/3"})),
        dir_))
        << log();
    EXPECT_EQ(features(path("o/1.shp")), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_FALSE(exists(path("o/2.shp")));
    EXPECT_EQ(features(path("o/3.shp")), (std::vector<std::string>{"c1"}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// The road shape missions write road layers only: 215 pairs its outputs
// with the restricting layers first, then the roads, and makes no output
// for a restricting layer; restrict="TRUE" is a road. 230 takes the second
// of two SrsDataStores elements.
TEST_F(CleanupMissionTest, RoadShapeOutputsAreMadeAfterRoadLayersOnly)
{
    // Here paraIn and paraOut are the full contents of their elements, since 215 takes bare
    // FilePath children while 230 takes Layers elements.
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        std::string paraOut;
        std::map<std::string, std::vector<std::string>> written;
        std::vector<std::string> absent;
    };
    // In the first case the restricting layer c is put before the road b, although it comes later
    // in the text: o/1 pairs with c and is not made, o/2 receives b1. With restrict="TRUE" both
    // layers are roads in text order, so o/1 receives c1 and o/2 receives b1. In the last case,
    // 230 counts just the road, which leaves o/2 without a partner.
    const std::vector<Case> cases = {
        {"215 with a restricting layer after a road", 215,
            "<FilePath>in/b</FilePath><Parameter/><FilePath restrict=\"true\">in/c</FilePath>",
            "<FilePath>o/1</FilePath><FilePath>o/2</FilePath>", {{"o/2.shp", {"b1"}}}, {"o/1.shp"}},
        {"215 with restrict written TRUE", 215,
            "<FilePath restrict=\"TRUE\">in/c</FilePath><FilePath>in/b</FilePath>",
            "<FilePath>o/1</FilePath><FilePath>o/2</FilePath>", {{"o/1.shp", {"c1"}}, {"o/2.shp", {"b1"}}}, {}},
        {"230 with two SrsDataStores elements", 230,
            operatorLayers("SrsDataStores", {"in/b"}) + operatorLayers("SrsDataStores", {"in/c"}),
            operatorLayers("DstDataStores", {"o/1"}), {{"o/1.shp", {"c1"}}}, {}},
        {"230 with a restricting layer", 230,
            operatorLayers("SrsDataStores", {"in/b"}) + operatorLayers("RestrictDataStores", {"in/c"}),
            operatorLayers("DstDataStores", {"o/1", "o/2"}), {{"o/1.shp", {"b1"}}}, {"o/2.shp"}},
    };
    for (const Case& c : cases) {
        // Cases reuse the names o/1 and o/2 with opposite expectations, so each one has to start
        // without the outputs of the one before.
        fs::remove_all(path("o"));
        EXPECT_TRUE(run(operatorMission(c.id, c.paraIn, c.paraOut), dir_)) << c.label << "\n" << log();
        for (const auto& written : c.written) {
            // Sorted so that the comparison does not depend on the order of writing.
            std::vector<std::string> texts = features(path(written.first));
            std::sort(texts.begin(), texts.end());
            EXPECT_EQ(texts, written.second) << c.label << " " << written.first;
        }
        for (const std::string& absent : c.absent)
            EXPECT_FALSE(exists(path(absent))) << c.label << " " << absent;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// Mission 196 writes its process layers: with an output per input every
// input takes its own, with fewer the outputs follow the layers not marked
// restrict. Layer ids count the layers that opened, so the restricting
// layer after one that did not open is still the one the branches meet.
TEST_F(CleanupMissionTest, ArcRevisionOutputsFollowTheProcessLayers)
{
    // Two branches that leave the through line at a slant.
    makeLayer("in/branch1.shp", "branch1", {{50, 0, "p1", "", 0, {{53, 4}, {53, 30}}}});
    // The through line runs from (0, 0) to (100, 0). The branches start on it, at x = 50 and x =
    // 20, which gives 196 junctions to work on.
    makeLayer("in/through.shp", "through", {{0, 0, "r1", "", 0, {{100, 0}}}});
    makeLayer("in/branch2.shp", "branch2", {{20, 0, "p2", "", 0, {{22, 3}}}});
    // Written as a whole element because the restrict attribute has to sit on FilePath itself; the
    // input lists below mix this form with plain paths.
    const std::string restricted = "<FilePath restrict=\"true\">in/through</FilePath>";
    // No Scale is given, so the distance of 10 is taken as it stands and not multiplied.
    const std::string settings
        = "<Parameter><DistanceEpsilon>10</DistanceEpsilon><TopoProcessType>63</TopoProcessType></Parameter>";
    struct Case {
        const char* label;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        std::map<std::string, std::vector<std::string>> written;
        std::vector<std::string> absent;
    };
    // With three outputs for three inputs the position decides, so branch2 goes to o/3. With two
    // outputs the restricting layer is skipped, and branch2 moves up to o/2. In the last case the
    // counts are equal again, 3 and 3, with in/none still counted: its output o/2 stays unmade.
    // Outputs that belong to the restricting layer are not checked in either direction.
    const std::vector<Case> cases = {
        {"an output per input", {"in/branch1", restricted, "in/branch2"}, {"o/1", "o/2", "o/3"},
            {{"o/1.shp", {"p1"}}, {"o/3.shp", {"p2"}}}, {}},
        {"two outputs after the process layers", {"in/branch1", restricted, "in/branch2"}, {"o/1", "o/2"},
            {{"o/1.shp", {"p1"}}, {"o/2.shp", {"p2"}}}, {"o/3.shp"}},
        {"a layer that does not open takes no id", {"in/branch1", "in/none", restricted}, {"o/1", "o/2", "o/3"},
            {{"o/1.shp", {"p1"}}}, {"o/2.shp"}},
    };
    for (const Case& c : cases) {
        fs::remove_all(path("o"));
        // Read before the run so that the restricting layer can be compared byte for byte
        // afterwards: it takes part in the work but must not be changed.
        const auto before = readFile(path("in/through.shp"));
        EXPECT_TRUE(run(operatorMission(196, operatorLayers("", c.inputs) + settings,
                            operatorLayers("DstDataStore", c.outputs)),
            dir_))
            << c.label << "\n" << log();
        // The order is compared as well, which is harmless here because each expected output holds
        // a single feature.
        for (const auto& written : c.written)
            EXPECT_EQ(features(path(written.first)), written.second) << c.label << " " << written.first;
        for (const std::string& absent : c.absent)
            EXPECT_FALSE(exists(path(absent))) << c.label << " " << absent;
        EXPECT_EQ(readFile(path("in/through.shp")), before) << c.label;
        // Covers the case with the input that did not open too: the stores opened around it must
        // have been released.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

} // namespace
} // namespace MissionTest
