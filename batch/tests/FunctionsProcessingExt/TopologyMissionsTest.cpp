// Missions 106, 123 and 135: their plans read from mission text alone (the
// scaled rows, the byte and count refusals, the connections and the output
// types), then runs on small polygon layers: which output each source
// pairs with, that a failed run or a refused pairing commits nothing and
// leaves a same-named input as it was, and which indexed layers open.

#include "../MissionTestSupport.h"

#include <TaskRunner/DataSpatialCheckSettings.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <map>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// An empty role leaves the note attribute out, since a Layers element without a note is read
// differently from one with a role. For the role SourceDataStore and the layer a, the text is a
// Layers element with that note around one FilePath holding a.
std::string topoLayers(const std::string& role, const std::vector<std::string>& layers)
{
    std::string text = role.empty() ? "<Layers>" : "<Layers note=\"" + role + "\">";
    // An entry that starts with an angle bracket is taken as a finished element, which lets a test
    // give a FilePath its own attributes. Others are wrapped as plain paths. rfind with position 0
    // compares the start of the text and searches no further.
    for (const std::string& layer : layers)
        text += layer.rfind("<", 0) == 0 ? layer : "<FilePath>" + layer + "</FilePath>";
    return text + "</Layers>";
}

// Parameter is present even with empty settings, so a setter missing from a plan made with this
// helper means that its own element was absent, not that Parameter was.
std::string topoMission(int id, const std::string& paraIn, const std::string& settings, const std::string& paraOut)
{
    return "<Mission id=\"" + std::to_string(id) + "\" note=\"任务" + std::to_string(id) + "\"><ParaIn>" + paraIn
        + "<Parameter>" + settings + "</Parameter></ParaIn><ParaOut>" + paraOut + "</ParaOut></Mission>";
}

// The first match wins, with the immediate calls searched before the deferred ones. The pointer
// leads into the plan and is valid while the plan lives and its call lists are unchanged; nullptr
// means the setter was not planned.
const PlannedCall* topoCall(const CallPlan& plan, const std::string& setter)
{
    for (const std::vector<PlannedCall>* calls : {&plan.immediateCalls, &plan.deferredCalls}) {
        for (const PlannedCall& call : *calls) {
            if (call.setter == setter)
                return &call;
        }
    }
    return nullptr;
}

// Just the deferred calls are read, so a setter planned as an immediate call would look absent
// here. Values keep the order of the plan, and std::get throws if a matching call holds something
// other than a double.
std::vector<double> topoReals(const CallPlan& plan, const std::string& setter)
{
    std::vector<double> values;
    for (const PlannedCall& call : plan.deferredCalls) {
        if (call.setter == setter)
            values.push_back(std::get<double>(call.value));
    }
    return values;
}

// The plan tests read mission text and open no layer, so the source a need not exist on disk.
const std::string kSources = topoLayers("SourceDataStore", {"a"});

TEST(TopologyMissionPlan, SimplifyScalesItsMarkedRowsOnly)
{
    struct Case {
        const char* settings;
        const char* setter;
        std::vector<double> values; // empty: the setter is not called
    };
    // Lengths take Scale / 1000 and areas its square: at 10000 a tolerance of 0.5 becomes 0.5 * 10
    // = 5 and an area of 2 becomes 2 * 10 * 10 = 200. A Scale of 0 counts as none and leaves the
    // values as written. The text 12.5mm is read as its leading number, 12.5.
    const std::vector<Case> cases = {
        {"<Scale>10000</Scale><BreakFittingTolerance>0.5</BreakFittingTolerance>", "setBreakFittingTolerance", {5}},
        {"<Scale>10000</Scale><PolygonAreaLimit>2</PolygonAreaLimit>", "setPolygonAreaLimit", {200}},
        {"<Scale>0</Scale><BreakFittingTolerance>0.5</BreakFittingTolerance>", "setBreakFittingTolerance", {0.5}},
        {"<Scale>0</Scale><PolygonAreaLimit>2</PolygonAreaLimit>", "setPolygonAreaLimit", {2}},
        {"<PolygonAreaLimit>2</PolygonAreaLimit>", "setPolygonAreaLimit", {2}},
        // The default type (4) scales the tolerance; 6 and 7 take it as written.
        {"<Scale>10000</Scale><SimplifyEpsilon>2</SimplifyEpsilon>", "setEpsilon", {20}},
        {"<Scale>10000</Scale><TopologySimplifyType>6</TopologySimplifyType><SimplifyEpsilon>2</SimplifyEpsilon>",
            "setEpsilon", {2}},
        {"<Scale>10000</Scale><TopologySimplifyType>7</TopologySimplifyType><SimplifyEpsilon>12.5mm</SimplifyEpsilon>",
            "setEpsilon", {12.5}},
        {"<Scale>10000</Scale><TopologySimplifyType>5</TopologySimplifyType><SimplifyEpsilon>2</SimplifyEpsilon>",
            "setEpsilon", {20}},
        {"<Scale>10000</Scale><LimitAngle>30</LimitAngle>", "setLimitAngle", {30}},
        // One element, two tolerances, neither scaled.
        {"<Scale>10000</Scale><RedundancyVertexTolerance>0.3</RedundancyVertexTolerance>",
            "setRedundancyVertexTolerance", {0.3}},
        {"<Scale>10000</Scale><RedundancyVertexTolerance>0.3</RedundancyVertexTolerance>",
            "setRedundancyVertexTolerance2", {0.3}},
        {"<Scale>10000</Scale>", "setEpsilon", {}},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(topoMission(106, kSources, c.settings, topoLayers("DstDataStores", {"o"})));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(106), parsed.mission(), "/job", plan)) << c.settings;
        const std::vector<double> values = topoReals(plan, c.setter);
        // The sizes must agree before the loop indexes both lists with the same i. For the last
        // case both are empty, which is how it shows that the setter was not called.
        ASSERT_EQ(values.size(), c.values.size()) << c.settings;
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], c.values[i], 1e-9) << c.settings;
    }
    // ParaOut is empty here and the mission can still be planned; 106 is refused for lack of
    // outputs when it runs.
    ParsedMission absentType(topoMission(106, kSources, "<SimplifyEpsilon>2</SimplifyEpsilon>", ""));
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(106), absentType.mission(), "/job", plan));
    // With no TopologySimplifyType the setter is left out, so the operator keeps its own type
    // instead of being handed a default by the plan.
    EXPECT_EQ(topoCall(plan, "setSimplifyType"), nullptr);
}

TEST(TopologyMissionPlan, RestructEntityFalseMakesLineOutputs)
{
    struct Case {
        const char* settings;
        int geometryType;
        bool called;
    };
    // Giving true calls the setter but keeps type 0, the same as no element. The spelling False
    // with a capital is not recognised: the setter is not called and the outputs do not turn into
    // lines.
    for (const Case& c : {Case{"<IsRestructEntity>false</IsRestructEntity>", 2, true},
             Case{"<IsRestructEntity>true</IsRestructEntity>", 0, true}, Case{"", 0, false},
             Case{"<IsRestructEntity>False</IsRestructEntity>", 0, false}}) {
        ParsedMission parsed(topoMission(106, topoLayers("SourceDataStore", {"a", "b"}), c.settings,
            topoLayers("DstDataStores", {"o1", "o2"})));
        Vel::TaskRunner::MissionReport report(parsed.mission());
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(106), parsed.mission(), "/job", plan)) << c.settings;
        ASSERT_EQ(plan.outputs.size(), 2u);
        // The choice holds for the whole mission, so both outputs must carry the same type, not
        // just the first.
        for (const PlannedOutput& output : plan.outputs)
            EXPECT_EQ(output.geometryType, c.geometryType) << c.settings;
        EXPECT_EQ(topoCall(plan, "setRestructEntity") != nullptr, c.called) << c.settings;
    }
}

TEST(TopologyMissionPlan, BytesAndCountsOutOfRangeFailBeforeAnyStore)
{
    struct Case {
        int id;
        const char* settings;
        const char* named;
    };
    // The 135 cases name an overlay sheet and a source, so that the setting under test is what the
    // plan has to refuse.
    const std::string seamInputs = topoLayers("", {"<FilePath note=\"overlay\">sheets</FilePath>", "a"});
    // Values outside a byte must be refused rather than cut down: 259 would silently become 3, 256
    // would become 0 and -1 would become 255. Negative counts, resolutions and tolerances are
    // refused in the same way.
    const std::vector<Case> cases = {
        {135, "<LinkArcStyle>259</LinkArcStyle>", "LinkArcStyle"},
        {135, "<OutputTopoStyle>-1</OutputTopoStyle>", "OutputTopoStyle"},
        {135, "<SeamLayerNum>-2</SeamLayerNum>", "SeamLayerNum"},
        {135, "<CoorTransformResolution>-1024</CoorTransformResolution>", "CoorTransformResolution"},
        {106, "<UnCertaintyLayerIDRule>256</UnCertaintyLayerIDRule>", "UnCertaintyLayerIDRule"},
        {106, "<SelfCorrectMode>-1</SelfCorrectMode>", "SelfCorrectMode"},
        {106, "<SimplifyEpsilon>-0.5</SimplifyEpsilon>", "SimplifyEpsilon"},
        {123, "<FuzzyTolerance>-1</FuzzyTolerance>", "FuzzyTolerance"},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(topoMission(c.id, c.id == 135 ? seamInputs : kSources, c.settings,
            topoLayers("DstDataStores", {"o"})));
        CallPlan plan;
        // LastError keeps the text of the previous case, so it is cleared here; otherwise a plan
        // that failed without giving a reason could pass on an old message.
        LastError::clear();
        EXPECT_FALSE(planMission(*findMissionTable(c.id), parsed.mission(), "/job", plan)) << c.settings;
        // The reason has to hold the full path of the setting, from ParaIn down, and not just say
        // that some value was out of range.
        EXPECT_NE(LastError::text().find(std::string("ParaIn/Parameter/") + c.named), std::string::npos)
            << c.settings << ": " << LastError::text();
    }
}

TEST(TopologyMissionPlan, ConnectionsResolveAsTheTopologyMissions)
{
    struct Case {
        const char* text;
        const char* base;
    };
    // The texts cover a bare name, a name in a subfolder, an absolute path with and without its
    // extension, a base that is itself a sqlite file, and a foreign extension with no base at all.
    const std::vector<Case> cases = {
        {"topo", "/job"}, {"out/topo", "/job"}, {"/abs/topo", "/job"}, {"/abs/topo.sqlite", "/job"},
        {"topo", "/job/all.sqlite"}, {"topo.shp", ""},
    };
    for (const Case& c : cases) {
        const std::string element = std::string("<TopologyConnectionString>") + c.text + "</TopologyConnectionString>";
        ParsedMission topology(topoMission(16, "", element, ""));
        // The expected string comes from the reader of mission 16 instead of being written out, so
        // the test holds the two ways of resolving a connection together. A change to that reader
        // has to be matched by the tables of 106, 123 and 135.
        const Vel::TaskRunner::DataSpatialCheckSettings expected = Vel::TaskRunner::readDataSpatialCheckSettings(
            Vel::TaskRunner::firstChildElement(Vel::TaskRunner::firstChildElement(topology.mission(), "ParaIn"),
                "Parameter"),
            c.base);
        // The tuples need one common type, an int and two const char pointers, for the braces to
        // form a list the loop can walk. Mission 123 appears twice because it has separate
        // connections for import and export, each under its own element.
        for (const auto& [id, name, setter] : {std::make_tuple(106, "TopologyConnectionString", "setTopoConnectionString"),
                 std::make_tuple(135, "TopologyConnectionString", "setTopoConnectionString"),
                 std::make_tuple(123, "ImportTopoConnectionString", "setImportTopoConnectionString"),
                 std::make_tuple(123, "ExportTopoConnectionString", "setExportTopoConnectionString")}) {
            ParsedMission parsed(topoMission(id, kSources,
                std::string("<") + name + ">" + c.text + "</" + name + ">", ""));
            CallPlan plan;
            // For 135 the plan succeeds although kSources names no overlay sheet; that lack is
            // refused when the mission runs.
            ASSERT_TRUE(planMission(*findMissionTable(id), parsed.mission(), c.base, plan)) << id << " " << c.text;
            const PlannedCall* call = topoCall(plan, setter);
            ASSERT_NE(call, nullptr) << id << " " << c.text;
            // The import connection serves as the measure for the export setter too, as the same
            // text must resolve to the same place in either direction.
            EXPECT_EQ(std::get<std::string>(call->value), expected.importConnection) << id << " " << c.text;
        }
    }
}

TEST(TopologyMissionPlan, SeamLayerCountOpensEachSourceByIndex)
{
    struct Case {
        const char* settings;
        std::vector<int> indexes;
    };
    // A count of 3 turns the one source into three layers with the indexes 0, 1 and 2. A count of
    // 1 or no count gives one layer with index -1, whose path is used without a number.
    for (const Case& c : {Case{"<SeamLayerNum>3</SeamLayerNum>", {0, 1, 2}}, Case{"<SeamLayerNum>1</SeamLayerNum>", {-1}},
             Case{"", {-1}}}) {
        ParsedMission parsed(topoMission(135,
            topoLayers("", {"<FilePath note=\"overlay\">sheets</FilePath>", "<FilePath note=\"road\">roads</FilePath>",
                               "<FilePath note=\"other\">a</FilePath>"}),
            c.settings, topoLayers("DstDataStores", {"o0", "o1", "o2"})));
        CallPlan plan;
        ASSERT_TRUE(planMission(*findMissionTable(135), parsed.mission(), "/job", plan)) << c.settings;
        std::vector<int> indexes;
        // The FilePath noted other lands among the sources: overlay and road are roles of their
        // own, and a note that is neither does not keep a layer out.
        for (const PlannedLayer& layer : plan.layers("source"))
            indexes.push_back(layer.index);
        EXPECT_EQ(indexes, c.indexes) << c.settings;
        // The count multiplies the sources alone; the overlay and road layers are planned once
        // whatever SeamLayerNum says.
        EXPECT_EQ(plan.layers("overlay").size(), 1u);
        EXPECT_EQ(plan.layers("road").size(), 1u);
        // Three outputs are offered each time, but as many are planned as there are source layers:
        // three with the count of 3, one otherwise.
        EXPECT_EQ(plan.outputs.size(), c.indexes.size()) << c.settings;
        // The grid count is handed over even though no case writes it, while a connection that is
        // not written is not set.
        const PlannedCall* grid = topoCall(plan, "setSeamGridCount");
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(topoCall(plan, "setTopoConnectionString"), nullptr);
    }
}

class TopologyMissionRun : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        fs::create_directories(path("in"));
        // Two squares overlapping by half, one apart.
        makeLayer("in/p.shp", "p", {{0, 0, "p1", "", 10}, {5, 0, "p2", "", 10}, {40, 0, "p3", "", 10}});
        makeLayer("in/q.shp", "q", {{0, 40, "q1", "", 10}});
        // The class names start with the letter of their layer, which lets the pairing tests tell
        // from a feature alone which source it came from.
        makeLayer("in/r.shp", "r", {{40, 40, "r1", "", 10}, {60, 40, "r2", "", 10}});
        makeLayer("in/points.shp", "points", {{1, 1, "x"}});
        makeLayer("in/l.shp", "l", {{0, 0, "l1", "", 0, {{10, 0.2}, {20, 0}}}, {0, 5, "l2", "", 0, {{10, 5.2}, {20, 5}}}});
    }

    // A missing folder counts as no output and is tested first, because directory_iterator throws
    // on a path that does not exist. Files other than .shp and layers in subfolders are not looked
    // at.
    bool outputsIn(const std::string& folder) const
    {
        if (!fs::exists(path(folder)))
            return false;
        for (const auto& entry : fs::directory_iterator(path(folder))) {
            if (entry.path().extension() == ".shp")
                return true;
        }
        return false;
    }
};

TEST_F(TopologyMissionRun, FilterSortsFacesIntoTheirOwnOutputs)
{
    ASSERT_TRUE(run(topoMission(123, topoLayers("", {"in/p", "in/none", "in/q"}), "",
                        topoLayers("ValidDataStores", {"o/p_valid", "o/none_valid", "o/q_valid"})
                            + topoLayers("IntersectDataStores", {"o/p_cross"})),
        dir_))
        << LastError::text();
    // p1 and p2 share the strip from x = 5 to 10, so the first input has something for the
    // intersect output, while p3 stands apart and stays valid.
    EXPECT_FALSE(features(path("o/p_cross.shp")).empty());
    EXPECT_FALSE(features(path("o/p_valid.shp")).empty());
    // The third input's faces go to the third output, not into the second's place.
    EXPECT_EQ(features(path("o/q_valid.shp")), (std::vector<std::string>{"q1"}));
    // The input in/none does not open, and the output that stands in its place must not be made,
    // not even as an empty layer.
    EXPECT_FALSE(exists(path("o/none_valid.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(TopologyMissionRun, FailedOrRefusedRunsCommitNothing)
{
    struct Case {
        const char* label;
        std::string mission;
        const char* reason;
    };
    // A plain file under this name keeps a folder blocker from being created, so the output
    // blocker/p cannot be made while in/q next to it could.
    writeFile(path("blocker"), "a file where a folder should be");
    // Several outputs carry the name of an input on purpose. If a failing run committed its
    // results early, the source layer would be replaced, and the comparison of the folder in would
    // show it.
    const std::vector<Case> cases = {
        {"123 on a layer without faces",
            topoMission(123, topoLayers("", {"in/points"}), "",
                topoLayers("ValidDataStores", {"in/points"}) + topoLayers("BoundaryDataStores", {"o/boundary"})),
            "未导出"},
        {"123 with two outputs naming one layer",
            topoMission(123, topoLayers("", {"in/p"}), "",
                topoLayers("ValidDataStores", {"o/same"}) + topoLayers("GapDataStores", {"o/same"})),
            "o/same"},
        {"106 whose first output cannot be made while the second can",
            topoMission(106, topoLayers("SourceDataStore", {"in/p", "in/q"}), "",
                topoLayers("DstDataStores", {"blocker/p", "in/q"})),
            "in/q"},
        {"106 without outputs", topoMission(106, topoLayers("SourceDataStore", {"in/p"}), "", ""), "DstDataStores"},
        {"106 with a selection its layer refuses",
            topoMission(106, topoLayers("SourceDataStore", {"<FilePath noSimplifySQL=\"NOSUCH = 1\">in/p</FilePath>"}),
                "", topoLayers("DstDataStores", {"in/p"})),
            "noSimplifySQL"},
        {"135 without an overlay layer",
            topoMission(135, topoLayers("", {"in/p"}), "", topoLayers("DstDataStores", {"in/p"})), "overlay"},
    };
    // The checks in this loop are EXPECT, so one failing case does not keep the others from
    // running.
    for (const Case& c : cases) {
        // The snapshot is taken anew for each case, so damage done by one mission is not reported
        // again for the next.
        const auto before = folderSnapshot("in");
        LastError::clear();
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        EXPECT_EQ(folderSnapshot("in"), before) << c.label;
        EXPECT_FALSE(outputsIn("o")) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
        // A layer left behind by this case would otherwise make the next one fail at outputsIn.
        fs::remove_all(path("o"));
    }
}

TEST_F(TopologyMissionRun, SimplifyPairsOutputsWithTheSourcesTheyWereMadeFrom)
{
    // A source that does not open gets no output, the
    // next still takes its own.
    ASSERT_TRUE(run(topoMission(106, topoLayers("SourceDataStore", {"in/p", "in/none", "in/r"}),
                        "<Scale>10000</Scale><SimplifyEpsilon>0.01</SimplifyEpsilon>",
                        topoLayers("DstDataStores", {"o/p", "o/none", "o/r"})),
        dir_))
        << LastError::text();
    EXPECT_FALSE(exists(path("o/none.shp")));
    for (const std::string& feature : features(path("o/r.shp")))
        EXPECT_EQ(feature.substr(0, 1), "r") << feature;
    // The loop above accepts an empty layer, so this line makes sure the third source really
    // delivered something.
    EXPECT_FALSE(features(path("o/r.shp")).empty());
    for (const std::string& feature : features(path("o/p.shp")))
        EXPECT_EQ(feature.substr(0, 1), "p") << feature;
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(TopologyMissionRun, SimplifyIntoItsOwnInputReplacesItAfterSuccess)
{
    ASSERT_TRUE(run(topoMission(106, topoLayers("SourceDataStore", {"in/l"}) + topoLayers("PointDataStore", {"in/points"}),
                        "<IsRestructEntity>false</IsRestructEntity>", topoLayers("DstDataStores", {"in/l"})),
        dir_))
        << LastError::text();
    // The store needs releaseDataStore as its deleter, since it must be handed back through that
    // function and not deleted. Until that happens the layer stays open.
    std::unique_ptr<Vel::StoreCore::DataStore, bool (*)(Vel::StoreCore::DataStore*)> replaced(
        openStore(path("in/l.shp")), &Vel::TaskRunner::releaseDataStore);
    ASSERT_NE(replaced, nullptr);
    // The result is a line layer because IsRestructEntity is false.
    EXPECT_EQ(replaced->GetFeatureSchema()->GetGeomType(), Vel::Geometries::GeometryType_LineString);
    // The store is released before features reads the same layer again.
    replaced.reset();
    EXPECT_EQ(features(path("in/l.shp")), (std::vector<std::string>{"l1", "l2"}));
    // A file with thesamefilename in its name must not remain in the folder once the output has
    // taken the place of its input.
    for (const auto& entry : fs::directory_iterator(path("in")))
        EXPECT_EQ(entry.path().filename().string().find("thesamefilename"), std::string::npos) << entry.path();
}

TEST_F(TopologyMissionRun, SeamSplitOpensIndexedSourcesAndFallsBackToTheFirstOpened)
{
    // The squares have side 10 and start at x = 0, 20 and 40. The sheets have side 30 and meet at
    // x = 25, so the seam runs through s1, which spans 20 to 30, and misses s0 and s2.
    makeLayer("in/s0.shp", "s0", {{0, 0, "s0", "", 10}});
    makeLayer("in/s1.shp", "s1", {{20, 0, "s1", "", 10}});
    makeLayer("in/s2.shp", "s2", {{40, 0, "s2", "", 10}});
    // Two sheets whose seam crosses the second source.
    makeLayer("in/sheet.shp", "sheet", {{-5, -5, "west", "", 30}, {25, -5, "east", "", 30}});
    // The path in/s names no layer by itself; with a SeamLayerNum of 3 it is opened as in/s0,
    // in/s1 and in/s2.
    const std::string inputs = topoLayers("", {"<FilePath note=\"overlay\">in/sheet</FilePath>", "in/s"});
    ASSERT_TRUE(run(topoMission(135, inputs, "<SeamLayerNum>3</SeamLayerNum>",
                        topoLayers("DstDataStores", {"o/0", "o/1", "o/2", "o/3"})),
        dir_))
        << LastError::text();
    EXPECT_EQ(features(path("o/0.shp")), (std::vector<std::string>{"s0"}));
    // The square crossed by the seam still comes out as one feature under its own name.
    EXPECT_EQ(features(path("o/1.shp")), (std::vector<std::string>{"s1"}));
    EXPECT_EQ(features(path("o/2.shp")), (std::vector<std::string>{"s2"}));
    // The fourth output has no source to pair with and is not made.
    EXPECT_FALSE(exists(path("o/3.shp")));
    fs::remove_all(path("o"));

    // The first source does not open: its result is made after the second.
    const std::string shifted = topoLayers("",
        {"<FilePath note=\"overlay\">in/sheet</FilePath>", "in/none", "in/s1"});
    ASSERT_TRUE(run(topoMission(135, shifted, "", topoLayers("DstDataStores", {"o/first", "o/second"})), dir_))
        << LastError::text();
    // The result of in/s1 belongs to the second place because its source is second, even though it
    // is the first source that opened.
    EXPECT_FALSE(exists(path("o/first.shp")));
    EXPECT_EQ(features(path("o/second.shp")), (std::vector<std::string>{"s1"}));
    fs::remove_all(path("o"));
    ASSERT_TRUE(run(topoMission(135, shifted, "",
                        topoLayers("DstDataStores", {"o/first"}) + topoLayers("DstErrorDataStores", {"o/errors"})),
        dir_))
        << LastError::text();
    // With a single result output named beside the error output, the second place has nothing to
    // offer, so the result of the first source that opened goes into o/first.
    EXPECT_EQ(features(path("o/first.shp")), (std::vector<std::string>{"s1"}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
