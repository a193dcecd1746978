// The polygon and line edit missions (251-254, 271-281): what their tables
// and handlers decide beyond the frame. Plans are read from mission text
// alone; the runs use layers of a few features.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <cstdint>
#include <tuple>

namespace MissionTest {
namespace {

using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// With no settings this yields an empty string, so the mission carries no Parameter element at all
// rather than an empty one.
std::string editParameter(const std::string& settings)
{
    // The settings go in unescaped, so callers pass ready element text such as
    // <Scale>10000</Scale>.
    return settings.empty() ? std::string() : "<Parameter>" + settings + "</Parameter>";
}

// Adds nothing to its base; it exists so that the tests that only plan are grouped under their own
// name, apart from those that run missions.
class PolygonLineEditPlanTest : public MissionPlanFixture {};

// One planned value a case: the setter's only call with the mission's text,
// or its default.
TEST_F(PolygonLineEditPlanTest, SettingsReachTheirSettersAsEachMissionConvertsThem)
{
    // The layer fragments are shared by several rows. They hold the layer lists that the rows have
    // in common, so a row shows just the setting it is about.
    const std::string lines = operatorLayers("LineDataStores", {"l"});
    // One row is one mission and one setter. The value is built with an explicit C++ type, for
    // instance std::uint64_t{4} for a step count, 30.0 for a distance and a plain -1 for
    // Precision, so a row also records which type its setter is expected to receive.
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        const char* setter;
        SettingValue value;
    };
    // The layer lists for 251; splitMerge below serves 253 and normalize serves 254.
    const std::string dirGroup = lines + operatorLayers("PolygonDataStores", {"p"});
    const std::string sources = operatorLayers("SrsDataStores", {"s"});
    const std::string splitMerge = sources + operatorLayers("SplitDataStores", {"p"});
    const std::string normalize = lines + operatorLayers("RestrictDataStores", {"r"});
    // Scaled lengths follow value * Scale / 1000: 3 at 10000 gives 30, 0.2 at 5000 gives 1 and 0.5
    // at 10000 gives 5. At Scale 0 the product would be 0, so the row expects the written 0.2. A
    // default is not scaled: 30 at Scale 10000 would otherwise become 300. Angles are written in
    // degrees and arrive as degrees * pi / 180, so 90 becomes 1.5707963267948966 and 30 becomes
    // 0.5235987755982988.
    const std::vector<Case> cases = {
        {"251 InterValDis absent keeps 30 whatever Scale says", 251,
            dirGroup + editParameter("<Scale>10000</Scale>"), "setInterValDis", SettingValue(30.0)},
        {"251 InterValDis 3 at Scale 10000 is 30", 251,
            dirGroup + editParameter("<Scale>10000</Scale><InterValDis>3</InterValDis>"), "setInterValDis",
            SettingValue(30.0)},
        {"251 StepNumber absent is 4", 251, dirGroup, "setStepNumber", SettingValue(std::uint64_t{4})},
        {"251 BoundaryStepNumber absent is 1", 251, dirGroup, "setBoundaryStepNumber", SettingValue(std::uint64_t{1})},
        {"251 AngleDiffEpsilon 90 in radians", 251, dirGroup + editParameter("<AngleDiffEpsilon>90</AngleDiffEpsilon>"),
            "setAngleDiffEpsilon", SettingValue(1.5707963267948966)},
        {"251 an absolute topology path kept as written", 251,
            dirGroup + editParameter("<ImportTopoConnectionString>/data/t.sqlite</ImportTopoConnectionString>"),
            "setImportTopoConnectionString", SettingValue(std::string("/data/t.sqlite"))},
        {"252 ProcessMode absent is 1", 252, sources, "setProcessMode", SettingValue(std::uint64_t{1})},
        {"252 knows no Scale: the island area as written", 252,
            sources + editParameter("<Scale>1000</Scale><RemoveIslandAreaEpsilon>5</RemoveIslandAreaEpsilon>"),
            "setRemoveIslandAreaEpsilon", SettingValue(5.0)},
        {"253 BufferEpsilon 0.2 at Scale 5000 is 1", 253,
            splitMerge + editParameter("<Scale>5000</Scale><BufferEpsilon>0.2</BufferEpsilon>"), "setBufferEpsilon",
            SettingValue(1.0)},
        {"253 BufferEpsilon at Scale 0 as written", 253,
            splitMerge + editParameter("<Scale>0</Scale><BufferEpsilon>0.2</BufferEpsilon>"), "setBufferEpsilon",
            SettingValue(0.2)},
        {"253 TesselationMode absent stays on", 253, splitMerge, "setTesselationMode", SettingValue(true)},
        {"253 TesselationMode false switches it off", 253,
            splitMerge + editParameter("<TesselationMode>false</TesselationMode>"), "setTesselationMode",
            SettingValue(false)},
        {"281 RotateAngle 90 arrives as pi/2", 281,
            operatorLayers("SrsDataStore", {"s"}) + editParameter("<RotateAngle>90</RotateAngle>"), "setRotateAngle",
            SettingValue(1.5707963267948966)},
        {"274 an empty Precision keeps -1", 274,
            operatorLayers("LineDataStore", {"l"}) + editParameter("<Precision></Precision>"), "setPrecision",
            SettingValue(-1)},
        {"275 without Parameter keeps tessellation on", 275, operatorLayers("PolygonDataStore", {"p"}),
            "setTesselationMode", SettingValue(true)},
        {"272 LinkAngleEpsilon 30 in radians", 272,
            operatorLayers("WallDataStore", {"w"}) + operatorLayers("BuildingDataStore", {"b"})
                + editParameter("<LinkAngleEpsilon>30</LinkAngleEpsilon>"),
            "setLinkAngleEpsilon", SettingValue(0.5235987755982988)},
        {"271 AmendBuffer 0.5 at Scale 10000 is 5", 271,
            "<Layers><FilePath source=\"true\">s</FilePath></Layers>"
                + editParameter("<Scale>10000</Scale><AmendBuffer>0.5</AmendBuffer>"),
            "setAmendBuffer", SettingValue(5.0)},
        {"254 BufferWidth as written", 254, normalize + editParameter("<BufferWidth>2.5</BufferWidth>"),
            "setBufferWidth", SettingValue(2.5)},
    };
    for (const Case& c : cases) {
        // The rows share the same assertions, so the label is what tells which row a failure
        // belongs to.
        SCOPED_TRACE(c.label);
        // A new plan for each row keeps the calls of the previous mission out of the lookup below.
        CallPlan planned;
        // A mission that cannot be planned ends the whole test here, since the checks below would
        // have nothing to look at; the remaining rows are then not tried.
        ASSERT_TRUE(plan(c.id, operatorMission(c.id, c.paraIn, ""), planned)) << LastError::text();
        const std::vector<SettingValue> values = plannedCallValues(planned, c.setter);
        // Must be asserted before front(), which is undefined on an empty vector. It also catches
        // a setter planned twice, for instance once with the default and once with the text.
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values.front(), c.value);
    }
}

// Outputs pair with their templates as each mission lays them out.
TEST_F(PolygonLineEditPlanTest, OutputsTakeTheTemplatesTheirMissionNames)
{
    // 254: output k after the k-th of the lines followed by the restricting
    // layers.
    CallPlan planned;
    // One line layer and two restricting layers give three templates for the four outputs named,
    // so o4 has nothing to follow and is not planned.
    ASSERT_TRUE(plan(254,
        operatorMission(254, operatorLayers("LineDataStores", {"l"}) + operatorLayers("RestrictDataStores", {"r1", "r2"}),
            operatorLayers("DstDataStores", {"o1", "o2", "o3", "o4"})),
        planned));
    ASSERT_EQ(planned.outputs.size(), 3u);
    // The index runs through the joined list and does not restart at the restricting layers: 0 is
    // l, 1 is r1 and 2 is r2.
    for (size_t k = 0; k < planned.outputs.size(); ++k) {
        EXPECT_EQ(planned.outputs[k].templateList, "line+restrict");
        EXPECT_EQ(planned.outputs[k].templateIndex, k);
    }
    // 251: identify outputs after the polygon layers, the others after the
    // lines.
    ASSERT_TRUE(plan(251,
        operatorMission(251, operatorLayers("LineDataStores", {"l"}) + operatorLayers("PolygonDataStores", {"p1", "p2"}),
            operatorLayers("IdentifyPolygonDataStores", {"i1", "i2"}) + operatorLayers("DstDataStores", {"o1", "o2"})),
        planned));
    // i1 and i2 pair with p1 and p2, while o1 takes the single line layer and o2 is left without a
    // template: 2 + 1 = 3. The same plan object held three outputs from 254, so the count also
    // shows that planning replaces the old outputs instead of adding to them.
    ASSERT_EQ(planned.outputs.size(), 3u);
    EXPECT_EQ(planned.outputs[1].templateList, "polygon");
    // Entry 1 is i2, which follows p2; entry 2 below is o1, the first one counted against the
    // lines.
    EXPECT_EQ(planned.outputs[1].templateIndex, 1u);
    EXPECT_EQ(planned.outputs[2].templateList, "line");

    // Here a row expects the complete list of outputs in order, not a single value.
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        std::string paraOut;
        // Each planned output's list, template list and template index.
        std::vector<std::tuple<std::string, std::string, size_t>> outputs;
    };
    // In 273 both line results share index 0, since one line layer serves them all, while the
    // polygon outputs count 0 and 1. In 279 four outputs are named but SeamLayerNum is 3, so o3
    // does not appear. The 279 row has to stay last, because the check after the loop takes its
    // layers through cases.back().
    const std::vector<Case> cases = {
        {"273: every result line layer after the first line layer, never a polygon layer", 273,
            operatorLayers("PolygonDataStore", {"p1", "p2"}) + operatorLayers("LineDataStore", {"l"}),
            operatorLayers("DstLineDataStore", {"a", "b"}) + operatorLayers("DstDataStores", {"o1", "o2"}),
            {{"lineOut", "line", 0}, {"lineOut", "line", 0}, {"output", "polygon", 0}, {"output", "polygon", 1}}},
        {"280: output k after point layer k", 280,
            operatorLayers("PointDataStore", {"p1", "p2"}) + operatorLayers("LineDataStore", {"l"}),
            operatorLayers("DstDataStore", {"o1", "o2"}), {{"output", "point", 0}, {"output", "point", 1}}},
        {"281 with its projection bit: outputs after the sources", 281,
            operatorLayers("SrsDataStore", {"s1", "s2"}) + operatorLayers("PrjDataStore", {"prj"})
                + editParameter("<ProcessMode>4</ProcessMode>"),
            operatorLayers("DstDataStores", {"o1", "o2"}), {{"output", "source", 0}, {"output", "source", 1}}},
        {"279 SeamLayerNum 3: results 0-2 after the three indexed copies", 279,
            "<Layers><FilePath>s</FilePath><FilePath note=\"boundary\">b</FilePath></Layers>"
                + editParameter("<SeamLayerNum>3</SeamLayerNum>"),
            operatorLayers("DstDataStores", {"o0", "o1", "o2", "o3"}),
            {{"result", "source", 0}, {"result", "source", 1}, {"result", "source", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(plan(c.id, operatorMission(c.id, c.paraIn, c.paraOut), planned)) << LastError::text();
        // Each output is reduced to the three compared parts, so one comparison covers count,
        // order and pairing, and a failure prints both lists.
        std::vector<std::tuple<std::string, std::string, size_t>> outputs;
        for (const PlannedOutput& output : planned.outputs)
            outputs.emplace_back(output.list, output.templateList, output.templateIndex);
        EXPECT_EQ(outputs, c.outputs);
    }
    // 279's indexed copies: one source element opened as names 0 to 2.
    ASSERT_TRUE(plan(279, operatorMission(279, cases.back().paraIn, ""), planned));
    // Asserted first because the loop below indexes the layers. The three entries come from the
    // single element s and differ in their index.
    ASSERT_EQ(planned.layers("source").size(), 3u);
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(planned.layers("source")[static_cast<size_t>(index)].index, index);
    // SeamLayerNum multiplies the source alone; the boundary element is still opened once.
    EXPECT_EQ(planned.layers("boundary").size(), 1u);
    // 271's grid is a polygon layer whatever its source is.
    ASSERT_TRUE(plan(271, operatorMission(271, "<Layers><FilePath source=\"true\">s</FilePath></Layers>",
        operatorLayers("DstDataStores", {"g"})), planned));
    // Guards the front() call that follows.
    ASSERT_EQ(planned.outputs.size(), 1u);
    EXPECT_EQ(planned.outputs.front().geometryType, 4);
}

// Runs missions on small layers made anew for each test in the folder in, with results in the
// folder o. The tests compare snapshots of in from before and after a run, so a layer that a test
// adds itself has to exist before its first snapshot.
class PolygonLineEditRunTest : public MissionFixture {
protected:
    void SetUp() override
    {
        // The base set-up comes first, before path() is used to make folders and layers.
        MissionFixture::SetUp();
        std::filesystem::create_directories(path("in"));
        // A coverage of four squares, a small square of gap between two of
        // them, and a line along the shared border of the first two.
        makeLayer("in/cover.shp", "cover",
            {{0, 0, "a", "", 10}, {10, 0, "b", "", 10}, {0, 10, "c", "", 10}, {10, 10, "d", "", 10}});
        makeLayer("in/gap.shp", "gap", {{20, 0, "g", "", 2}});
        // The line runs at x = 10 from y = -5 to 25. Among the lines of in/lines it crosses l1 at
        // the single point (10, 5) and is parallel to l2 at x = 5, so no stretch of it lies along
        // either of them. The failing 279 case below depends on this.
        makeLayer("in/split.shp", "split", {{10, -5, "s", "", 0, {{10, 25}}}});
        makeLayer("in/lines.shp", "lines", {{0, 5, "l1", "", 0, {{20, 5}}}, {5, -5, "l2", "", 0, {{5, 25}}}});
    }

    // The data files of the inputs (a spatial index written beside a layer
    // on first reading aside).
    std::map<std::string, std::string> inputData() const
    {
        std::map<std::string, std::string> files = folderSnapshot("in");
        // The loop header has no increment: erase() already returns the entry after the removed
        // one, and advancing again would skip an entry or step past the end.
        for (auto it = files.begin(); it != files.end();)
            it = std::filesystem::path(it->first).extension() == ".rsi" ? files.erase(it) : std::next(it);
        return files;
    }

    // No layer of the folder o was left behind.
    bool noOutputLeft() const { return !exists(path("o")) || std::filesystem::is_empty(path("o")); }

    // No staged, marker or temporary file is left in the folder.
    void expectNoLeftovers()
    {
        // Names are checked by prefix against the four layers that SetUp makes, so any extra layer
        // in this folder would be reported as a leftover. The walk also visits directories, so a
        // folder left behind is reported too.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path("in"))) {
            const std::string name = entry.path().filename().string();
            EXPECT_EQ(name.find("thesamefilename"), std::string::npos) << name;
            EXPECT_TRUE(name.rfind("cover.", 0) == 0 || name.rfind("gap.", 0) == 0 || name.rfind("split.", 0) == 0
                || name.rfind("lines.", 0) == 0)
                << name;
        }
    }
};

// Refusals before anything opens leave every input byte for byte and make
// no output; each names its cause.
TEST_F(PolygonLineEditRunTest, RefusalsNameTheirCauseAndTouchNothing)
{
    // named holds the texts that the log must contain, by which a refusal is known to have the
    // expected cause and not some other one.
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        std::string paraOut;
        std::vector<const char*> named;
    };
    // The 278 row names its own input as output, so an early write would show up in the snapshot.
    // The 280 row uses point layers that do exist, which leaves the missing second output as the
    // thing to refuse. The 276 row has just one line layer and it does not open, unlike the run in
    // the next test where a second one does.
    const std::vector<Case> cases = {
        {"271 with one grid number and no clip layer", 271,
            "<Layers><FilePath source=\"true\">in/cover</FilePath></Layers>"
                + editParameter("<GridNumber>4</GridNumber>"),
            operatorLayers("DstDataStores", {"o/grid"}), {"GridNumber", "clip"}},
        {"278 without Elevation", 278, operatorLayers("LineDataStore", {"in/lines"}),
            operatorLayers("DstDataStores", {"in/lines"}), {"Elevation"}},
        {"280 with two point layers and one output", 280,
            operatorLayers("PointDataStore", {"in/pts1", "in/pts2"}) + operatorLayers("LineDataStore", {"in/lines"}),
            operatorLayers("DstDataStore", {"o/moved"}), {"DstDataStore"}},
        {"254 without a restricting layer", 254, operatorLayers("LineDataStores", {"in/lines"}),
            operatorLayers("DstDataStores", {"o/l"}), {"RestrictDataStores"}},
        {"276 whose line layer does not open", 276, operatorLayers("LineDataStore", {"in/none"}),
            operatorLayers("DstDataStores", {"o/l"}), {"in/none"}},
        {"252 with no output made", 252, operatorLayers("SrsDataStores", {"in/cover"}), "", {"DstDataStores"}},
    };
    // Made here and not in SetUp, because expectNoLeftovers() accepts no names beyond its four
    // layers.
    makeLayer("in/pts1.shp", "pts1", {{1, 1, "p1"}});
    makeLayer("in/pts2.shp", "pts2", {{2, 2, "p2"}});
    // Taken after the point layers are written; otherwise they would count as a change in each
    // case. One snapshot serves all rows, since no refusal may alter the folder.
    const auto withPoints = inputData();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(run(operatorMission(c.id, c.paraIn, c.paraOut), dir_));
        for (const char* named : c.named)
            EXPECT_NE(log().find(named), std::string::npos) << log();
        EXPECT_EQ(inputData(), withPoints);
        EXPECT_TRUE(noOutputLeft());
        // Without this, a name logged by an earlier row could satisfy the search of a later one.
        clearRunLogs();
    }
}

// Outputs pair with the layer element at their position, a layer that does
// not open making none, and each source's sql narrows only its own layer.
TEST_F(PolygonLineEditRunTest, OutputsFollowTheirOwnLayerAndSelection)
{
    // 281 moves by an offset: the copies keep the features their sql names.
    const std::string moved = operatorLayers("SrsDataStore",
        {"<FilePath sql=\"CLASS = 'l1'\">in/lines</FilePath>", "<FilePath sql=\"\">in/split</FilePath>"});
    // Both sources go through one run, so a selection that leaked from the first to the second
    // would be visible.
    ASSERT_TRUE(run(operatorMission(281, moved + editParameter("<OffsetX>5</OffsetX>"),
        operatorLayers("DstDataStores", {"o/lines_moved", "o/split_moved"})), dir_)) << log();
    // in/lines holds l1 and l2, and the selection drops l2.
    EXPECT_EQ(features(path("o/lines_moved.shp")), (std::vector<std::string>{"l1"}));
    // The class of this feature is s, so the condition CLASS = 'l1' applied here as well would
    // have left the layer without it.
    EXPECT_EQ(features(path("o/split_moved.shp")), (std::vector<std::string>{"s"}));
    // 276: the first line layer does not open, so the first output is not
    // made and the second follows the second line layer.
    ASSERT_TRUE(run(operatorMission(276,
        operatorLayers("LineDataStore", {"in/none", "in/lines"}) + operatorLayers("OtherDataStore", {"in/cover"})
            + editParameter("<BufferDistance>3</BufferDistance>"),
        operatorLayers("DstDataStores", {"o/first", "o/second"})), dir_)) << log();
    // The run succeeds although in/none does not open. The second output keeps its position: it
    // does not move up to fill the place of the first.
    EXPECT_FALSE(exists(path("o/first.shp")));
    ASSERT_TRUE(exists(path("o/second.shp")));
    // A feature of class a to d would mean that the output had followed in/cover. The number of
    // features is left open, and just their classes are checked.
    for (const std::string& feature : features(path("o/second.shp")))
        EXPECT_TRUE(feature == "l1" || feature == "l2") << feature;
}

// A coverage edited in place is replaced only after the run succeeded and
// leaves nothing beside it; after a failed run it is as it was.
TEST_F(PolygonLineEditRunTest, SamePathOutputsReplaceTheCoverageOnlyAfterSuccess)
{
    // succeeds selects which of the two outcomes is checked: the layer rewritten, or the folder
    // unchanged.
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        bool succeeds;
    };
    const std::string cover = "in/cover";
    // The rows run in this order on the same folder, so 279 starts from the coverage that 275 has
    // already rewritten. Its split line merely crosses l1 and never runs along a boundary line,
    // which is why it is expected to fail.
    const std::vector<Case> cases = {
        {"275 merges the gap into the coverage", 275,
            operatorLayers("PolygonDataStore", {cover}) + operatorLayers("NeedMergeDataStore", {"in/gap"}), true},
        {"279 without a split arc on a boundary fails", 279,
            "<Layers><FilePath>" + cover + "</FilePath><FilePath note=\"split\">in/split</FilePath>"
            "<FilePath note=\"boundary\">in/lines</FilePath></Layers>",
            false},
        {"253 joins nothing and rewrites the coverage", 253,
            operatorLayers("SrsDataStores", {"in/lines"}) + operatorLayers("SplitDataStores", {cover}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // 253 writes back to its source in/lines and uses the coverage as the layer to split by;
        // the other two write to the coverage itself.
        const std::string target = c.id == 253 ? "in/lines" : cover;
        // Taken anew for each row, because a successful earlier row has changed the folder.
        const auto before = inputData();
        // Has to be read before the run, which may replace this very file.
        std::vector<std::string> kept = features(path(target + ".shp"));
        // The result is stored and compared without stopping the test, so the leftover check also
        // runs after a failure, when staged files are most likely to remain.
        const bool ran = run(operatorMission(c.id, c.paraIn, operatorLayers("DstDataStores", {target})), dir_);
        EXPECT_EQ(ran, c.succeeds) << log();
        expectNoLeftovers();
        if (c.succeeds) {
            // Rewritten: every feature of the input is still there.
            EXPECT_NE(inputData(), before);
            std::vector<std::string> after = features(path(target + ".shp"));
            // Checks that nothing was lost, not that the lists are equal: features added by the
            // run are accepted, and the order does not matter.
            for (const std::string& feature : kept)
                EXPECT_NE(std::find(after.begin(), after.end(), feature), after.end()) << feature;
        } else {
            // Covers all the layers in the folder, not just the target, so a failed run may not
            // touch its split or boundary layers either.
            EXPECT_EQ(inputData(), before);
        }
        // Keeps the log printed on a failure limited to the row that failed.
        clearRunLogs();
    }
}

} // namespace
} // namespace MissionTest
