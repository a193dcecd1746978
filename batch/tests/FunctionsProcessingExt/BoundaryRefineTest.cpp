// The boundary, road-crossing, polygon cut and point remake missions on
// small layers: which settings
// reach the operators and how, what each handler refuses before anything is
// made, and that a run writes every source back through its output. What
// the operators do to the lines is tested with the operators.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <Geometries/LineString.h>
#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

// Fixture for the mission tests. SetUp writes small source layers whose distances, lengths and
// areas can be worked out by hand, the static builders wrap settings and outputs into mission
// text, and a test either plans that text with plannedValues or runs it and reads back the files.
// Several expected numbers rest on the coordinates in SetUp, so moving a point there means working
// those numbers out again.
class BoundaryRefineTest : public MissionFixture {
protected:
    void SetUp() override
    {
        MissionFixture::SetUp();
        fs::create_directories(path("in"));
        // Three boundary lines meeting at (10, 0), the second drawn into
        // the junction like the first.
        makeLayer("in/bound.shp", "bound",
            {{0, 0, "b1", "", 0, {{10, 0}}}, {20, 0, "b2", "", 0, {{10, 0}}}, {10, 0, "b3", "", 0, {{10, 10}}}});
        // A road crossing: a long road and two spurs leaving it.
        makeLayer("in/roads.shp", "roads",
            {{0, 0, "r1", "", 0, {{100, 0}}}, {50, 0, "r2", "", 0, {{60, 2}}}, {50, 0, "r3", "", 0, {{50, 40}}}});
        // A square of 100 and two roads across it, of the classes cut and
        // skip.
        makeLayer("in/square.shp", "square", {{0, 0, "s1", "", 100}});
        // Both roads overshoot the square by 10 units at each end, so each one crosses the outline
        // twice and can divide the polygon by itself.
        makeLayer("in/cuts.shp", "cuts",
            {{50, -10, "cut", "", 0, {{50, 110}}}, {-10, 50, "skip", "", 0, {{110, 50}}}});
        // A point just outside the square's east side.
        makeLayer("in/edge.shp", "edge", {{100.5, 50, "e1"}});
        // Points beside the roads, one out of reach.
        makeLayer("in/points.shp", "points", {{20, 1, "p1"}, {50.5, 20, "p2"}, {200, 200, "p3"}});
    }

    // The planned values of the setter, over both phases.
    std::vector<SettingValue> plannedValues(int id, const std::string& text, const std::string& setter)
    {
        // The report is built from the parsed mission, so the old report goes before the mission
        // it was made from is replaced.
        report_.reset();
        parsed_ = std::make_unique<ParsedMission>(text);
        report_ = std::make_unique<Vel::TaskRunner::MissionReport>(parsed_->mission());
        // Clearing the last error first makes the text shown on a failed plan belong to this
        // mission and not to an earlier case.
        LastError::clear();
        CallPlan plan;
        // EXPECT is used because googletest's ASSERT macros return without a value and so do not
        // compile in a function that returns a vector. After a failure the calls planned so far
        // are still searched.
        EXPECT_TRUE(planMission(*findMissionTable(id), parsed_->mission(), dir_, plan)) << LastError::text();
        std::vector<SettingValue> values;
        // Values come back with the immediate calls first and the deferred ones after them. A
        // setter that is not planned gives an empty vector, which a case can expect on purpose.
        for (const std::vector<PlannedCall>* calls : {&plan.immediateCalls, &plan.deferredCalls}) {
            for (const PlannedCall& call : *calls) {
                if (call.setter == setter)
                    values.push_back(call.value);
            }
        }
        return values;
    }

    static std::string boundaryMission(const std::string& settings, const std::string& paraOut)
    {
        // 147 takes its input as a FilePath directly under ParaIn, with no Layers element around
        // it; the first refusal case shows that the wrapped form is turned down. paraOut must
        // likewise be a bare FilePath element or empty.
        return operatorMission(147, "<FilePath>in/bound</FilePath><Parameter>" + settings + "</Parameter>", paraOut);
    }

    static std::string crossMission(const std::string& settings, const std::string& paraOut)
    {
        // The output part is passed in whole, so a refusal case can name the error role alone and
        // leave the result role out.
        return operatorMission(
            173, operatorLayers("", {"in/roads"}) + "<Parameter>" + settings + "</Parameter>", paraOut);
    }

    // Two epsilons go with the one input layer of clipMission. The refusal cases replace this pair
    // to show that 151 depends on how many there are.
    static constexpr const char* kClipEpsilons = "<Epsilon>1</Epsilon><Epsilon>1</Epsilon>";

    static std::string clipMission(const std::string& settings, const std::string& epsilons, const std::string& paraOut)
    {
        // The epsilons stand in their own Tolerances element beside Parameter, which is why they
        // are a separate argument: their number can be varied while the settings stay as they are.
        return operatorMission(151,
            operatorLayers("", {"in/roads"}) + "<Tolerances>" + epsilons + "</Tolerances><Parameter>" + settings
                + "</Parameter>",
            paraOut);
    }

    // The three output roles of 151, each one layer in the folder.
    static std::string clipOutputs(const std::string& folder)
    {
        // The starts role cannot be left out: a refusal case below drops it and expects
        // PartLinePointDataStore to be named in the log.
        return operatorLayers("PartLineDataStore", {folder + "/ends"})
            + operatorLayers("PartLinePointDataStore", {folder + "/starts"})
            + operatorLayers("NormalDataStore", {folder + "/between"});
    }

    static std::string remakeMission(const std::string& settings, const std::string& paraOut)
    {
        // The points are the layer to be changed and the roads the standard they are held against.
        // The matching outputs have separate roles, and a result for the roads alone is refused.
        return operatorMission(177,
            operatorLayers("OperateDataStores", {"in/points"}) + operatorLayers("StandardDataStores", {"in/roads"})
                + "<Parameter>" + settings + "</Parameter>",
            paraOut);
    }

    static std::string cutMission(const std::string& roadSelection, const std::string& settings,
        const std::string& paraOut)
    {
        // roadSelection is pasted into the opening FilePath tag right after its name, so it has to
        // begin with a space, as in the sql attribute used below. An empty string leaves a plain
        // tag and selects both roads.
        return operatorMission(155,
            operatorLayers("SourceDataStore", {"in/square"})
                + operatorLayers("RoadDataStore", {"<FilePath" + roadSelection + ">in/cuts</FilePath>"})
                + "<Parameter>" + settings + "</Parameter>",
            paraOut);
    }

    // 148: the points against the roads, restricting points added.
    static std::string nearLineMission(const std::string& extra, const std::string& settings,
        const std::string& paraOut)
    {
        // extra is joined to the text of the road layer's element, so it has to consist of
        // complete FilePath elements or be empty.
        return operatorMission(148,
            operatorLayers("", {"in/points", "<FilePath note=\"restrictLine\">in/roads</FilePath>" + extra})
                + "<Parameter>" + settings + "</Parameter>",
            paraOut);
    }

    // 178: the point beside the square against it, the point layer element with the
    // attributes given.
    static std::string avoidMission(const std::string& attributes, const std::string& settings,
        const std::string& paraOut)
    {
        // As in cutMission, the attributes go straight into the opening tag and need a leading
        // space. They apply to the point layer; the square carries nothing but its restricting
        // note.
        return operatorMission(178,
            operatorLayers("", {"<FilePath" + attributes + ">in/edge</FilePath>",
                                   "<FilePath note=\"restrictPolygon\">in/square</FilePath>"})
                + "<Parameter>" + settings + "</Parameter>",
            paraOut);
    }

    // Declared before report_ so that it is destroyed after it: members go in reverse order, and
    // the report was made from this mission.
    std::unique_ptr<ParsedMission> parsed_;
    std::unique_ptr<Vel::TaskRunner::MissionReport> report_;
};

// Missions are planned here and not run, so the values are seen as they would be handed to the
// setters, after units, defaults and types have been settled.
TEST_F(BoundaryRefineTest, SettingsReachTheOperatorsConverted)
{
    // values is the full list expected for the setter, in call order. An empty list therefore
    // claims that the setter is not called at all, as for setTopoFields when no field is named,
    // which differs from a call with a default.
    struct Case {
        int id;
        std::string settings;
        const char* setter;
        std::vector<SettingValue> values;
    };
    // Distances in map millimetres become ground units through the Scale: 0.5 at 10000 gives 0.5 *
    // 10000 / 1000 = 5, and 2 at 500 gives 1. Without a Scale the number passes unchanged. Angles
    // turn from degrees into radians, so 90 becomes pi / 2. A symbol size given for 178 stays as
    // written even with a Scale, as the 3 shows, while its default depends on whether a Scale is
    // present. A TopoProcessType of -1 wraps to the largest 64-bit value.
    const std::vector<Case> cases = {
        // An element without text still counts for 147: its tolerance is 0.
        {147, "<FuzzyTolerance></FuzzyTolerance>", "setFuzzyTolerance", {0.0}},
        {147, "<IntersectionEpsilon>1e-6</IntersectionEpsilon>", "setIntersectionEpsilon", {1e-6}},
        {147, "", "setRedundancyVertexTolerance", {0.0}},
        {173, "<AngleEpsilon>90</AngleEpsilon>", "setAngleEpsilon", {M_PI / 2}},
        {173, "<Scale>10000</Scale><DistanceEpsilon>0.5</DistanceEpsilon>", "setDistanceEpsilon", {5.0}},
        {173, "<DistanceEpsilon>0.5</DistanceEpsilon>", "setDistanceEpsilon", {0.5}},
        {173, "", "setTopoFields", {}},
        {173, "<NameIDField>NAME</NameIDField>", "setTopoFields", {std::string("NAME")}},
        {173, "", "setIsRepair", {true}},
        {173, "", "setIsRepairAddDangle", {true}},
        {173, "", "setMemeoryLinkFIDs", {true}},
        {173, "<TopoProcessType>-1</TopoProcessType>", "setTopoProcessType", {UINT64_MAX}},
        {173, "<LinkArcStyle>7</LinkArcStyle>", "setLinkArcStyle", {static_cast<unsigned char>(7)}},
        {151, "<Scale>25000</Scale>", "setScale", {25000.0}},
        {151, "<FuzzyTolerance></FuzzyTolerance>", "setFuzzyTolerance", {0.0}},
        {177, "<Scale>500</Scale><BufferDistance>2</BufferDistance>", "setBufferDis", {1.0}},
        {177, "<BufferDistance>2</BufferDistance>", "setBufferDis", {2.0}},
        {177, "", "setChangeTopo", {false}},
        {177, "<ProcessMode>2</ProcessMode>", "setProcessMode", {static_cast<unsigned char>(2)}},
        {178, "<Scale>10000</Scale>", "setUnifyPointSymbolX", {0.5}},
        {178, "", "setUnifyPointSymbolX", {0.1}},
        {178, "<Scale>2000</Scale><PointSymbolY>3</PointSymbolY>", "setUnifyPointSymbolY", {3.0}},
        {178, "", "setFlagField", {std::string("FlagID")}},
        {148, "<DivSection>8</DivSection>", "setDivSection", {8}},
        {148, "", "setFlagField", {std::string("FlagID")}},
        {148, "", "setMode", {true}},
        {144, "", "setMemeoryLinkFIDs", {true}},
        {144, "", "setNodeFiting", {true}},
        {144, "<RestrictLayerCount>1</RestrictLayerCount>", "setRestrictLayerCount", {1}},
        {155, "", "setAreaScale", {0.05}},
        {155, "", "setResultMerge", {false}},
        {155, "<AreaEpsilon>30</AreaEpsilon>", "setAreaEpsilon", {30.0}},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.id) + " " + c.settings + " " + c.setter;
        std::string mission;
        // Each mission id needs input and output roles of its own, so the builder is picked by id.
        // The last branch stands for 177; a case with a new id needs a branch here, or it would be
        // planned from the text of 177. 144 gets two road layers because it refuses to work with
        // fewer.
        if (c.id == 147)
            mission = boundaryMission(c.settings, "<FilePath>o/x</FilePath>");
        else if (c.id == 173)
            mission = crossMission(c.settings, operatorLayers("DstDataStores", {"o/x"}));
        else if (c.id == 151)
            mission = clipMission(c.settings, kClipEpsilons, clipOutputs("o"));
        else if (c.id == 144)
            mission = operatorMission(144, operatorLayers("", {"in/roads", "in/cuts"}) + "<Parameter>" + c.settings
                    + "</Parameter>", operatorLayers("DstDataStores", {"o/x", "o/y"}));
        else if (c.id == 148)
            mission = nearLineMission("", c.settings, operatorLayers("DstDataStores", {"o/x"}));
        else if (c.id == 178)
            mission = avoidMission("", c.settings, operatorLayers("DstDataStores", {"o/x"}));
        else if (c.id == 155)
            mission = cutMission("", c.settings, operatorLayers("BigDataStores", {"o/x"}));
        else
            mission = remakeMission(c.settings, operatorLayers("ResOperateDataStores", {"o/x"}));
        const std::vector<SettingValue> values = plannedValues(c.id, mission, c.setter);
        // The sizes have to agree before the loop indexes both lists, so a mismatch ends the test
        // here.
        ASSERT_EQ(values.size(), c.values.size()) << label;
        for (size_t i = 0; i < values.size(); ++i) {
            // Doubles are compared with a small tolerance because the conversions round. Anything
            // else goes through the variant's equality, which also requires the same type: a plain
            // int 7 would not match the unsigned char 7 expected for a link style. A double
            // against another type lands there too and fails.
            if (std::holds_alternative<double>(c.values[i]) && std::holds_alternative<double>(values[i]))
                EXPECT_NEAR(std::get<double>(values[i]), std::get<double>(c.values[i]), 1e-12) << label;
            else
                EXPECT_TRUE(values[i] == c.values[i]) << label;
        }
    }
}

// Every case must fail, name its cause in the log, write no output, leave the source layers
// readable with their features in order, and release the stores it opened.
TEST_F(BoundaryRefineTest, RefusalsNameTheirCauseAndLeaveNothingBehind)
{
    // named is a piece of text looked up in the log: the element, role or path at fault, or for
    // 144 part of the message itself.
    struct Case {
        const char* label;
        std::string mission;
        const char* named;
    };
    const std::string out = operatorLayers("DstDataStores", {"o/x"});
    // The values beyond 8 bits are chosen so that cutting them down would give a small, plausible
    // number: 257 would become 1 and 259 would become 3. The refusal has to come before such a
    // narrowing, or the mission would run with a setting nobody wrote.
    const std::vector<Case> cases = {
        {"147 with its layer under Layers",
            operatorMission(147, operatorLayers("", {"in/bound"}), "<FilePath>o/x</FilePath>"), "ParaIn/FilePath"},
        {"147 without an output", boundaryMission("", ""), "ParaOut/FilePath"},
        {"147 whose layer does not open",
            operatorMission(147, "<FilePath>in/none</FilePath>", "<FilePath>o/x</FilePath>"), "in/none"},
        {"147 with a negative tolerance", boundaryMission("<FuzzyTolerance>-1</FuzzyTolerance>", "<FilePath>o/x</FilePath>"),
            "FuzzyTolerance"},
        {"173 without a result layer",
            crossMission("", operatorLayers("DstErrorDataStores", {"o/x"})), "DstDataStores"},
        {"173 with a link style beyond 8 bits", crossMission("<LinkArcStyle>257</LinkArcStyle>", out), "LinkArcStyle"},
        {"173 with a negative distance", crossMission("<DistanceEpsilon>-2</DistanceEpsilon>", out), "DistanceEpsilon"},
        {"173 whose layer does not open",
            operatorMission(173, operatorLayers("", {"in/none"}), out), "in/none"},
        {"151 with one input and three epsilons",
            clipMission("", "<Epsilon>1</Epsilon><Epsilon>1</Epsilon><Epsilon>1</Epsilon><Epsilon>1</Epsilon>",
                clipOutputs("o")),
            "ParaIn/Tolerances"},
        {"151 without epsilons", clipMission("", "", clipOutputs("o")), "ParaIn/Tolerances"},
        {"151 without start pieces",
            clipMission("", kClipEpsilons,
                operatorLayers("PartLineDataStore", {"o/x"}) + operatorLayers("NormalDataStore", {"o/y"})),
            "PartLinePointDataStore"},
        {"177 without a standard layer",
            operatorMission(177, operatorLayers("OperateDataStores", {"in/points"}),
                operatorLayers("ResOperateDataStores", {"o/x"})),
            "StandardDataStores"},
        {"177 without a result of its points", remakeMission("", operatorLayers("ResStandardDataStores", {"o/x"})),
            "ResOperateDataStores"},
        {"177 with a process mode beyond 8 bits",
            remakeMission("<ProcessMode>257</ProcessMode>", operatorLayers("ResOperateDataStores", {"o/x"})),
            "ProcessMode"},
        {"178 without a restricting polygon layer",
            operatorMission(178, operatorLayers("", {"in/points"}), operatorLayers("DstDataStores", {"o/x"})),
            "restrictPolygon"},
        {"178 without an output", avoidMission("", "", ""), "DstDataStores"},
        {"148 with a negative section count",
            nearLineMission("", "<DivSection>-1</DivSection>", operatorLayers("DstDataStores", {"o/x"})), "DivSection"},
        {"148 with restricting points only",
            operatorMission(148, operatorLayers("", {"in/points", "<FilePath note=\"restrictPoint\">in/edge</FilePath>"}),
                operatorLayers("DstDataStores", {"o/x"})),
            "restrictLine"},
        {"148 without an output", nearLineMission("", "", ""), "DstDataStores"},
        {"144 with one road layer that opens",
            operatorMission(144, operatorLayers("", {"in/roads", "in/none"}), operatorLayers("DstDataStores", {"o/x"})),
            "至少需要两个"},
        {"144 with a link style beyond 8 bits",
            operatorMission(144, operatorLayers("", {"in/roads", "in/cuts"}) + "<Parameter><LinkArcStyle>259</LinkArcStyle></Parameter>",
                operatorLayers("DstDataStores", {"o/x"})),
            "LinkArcStyle"},
        {"155 without a road layer",
            operatorMission(155, operatorLayers("SourceDataStore", {"in/square"}), operatorLayers("BigDataStores", {"o/x"})),
            "RoadDataStore"},
        {"155 with neither wide nor thin outputs", cutMission("", "", operatorLayers("NoIntersectDataStores", {"o/x"})),
            "BigDataStores"},
        {"155 with a negative area share", cutMission("", "<AreaScale>-1</AreaScale>", operatorLayers("BigDataStores", {"o/x"})),
            "AreaScale"},
    };
    for (const Case& c : cases) {
        // The output folder is emptied for each case, so a file found afterwards can come from
        // this case alone.
        fs::remove_all(path("o"));
        LastError::clear();
        // EXPECT lets the remaining cases run after one fails; the label tells which one it was.
        EXPECT_FALSE(run(c.mission, dir_)) << c.label;
        const std::string text = log();
        EXPECT_NE(text.find(c.named), std::string::npos) << c.label << "\n" << text;
        EXPECT_FALSE(exists(path("o/x.shp"))) << c.label;
        // Comparing the names in order shows that the sources were neither emptied nor replaced,
        // which matters because outputs may be written over inputs in other missions.
        EXPECT_EQ(features(path("in/bound.shp")), (std::vector<std::string>{"b1", "b2", "b3"})) << c.label;
        EXPECT_EQ(features(path("in/roads.shp")), (std::vector<std::string>{"r1", "r2", "r3"})) << c.label;
        EXPECT_EQ(features(path("in/square.shp")), (std::vector<std::string>{"s1"})) << c.label;
        // A refusal may come after some layers are already open, so the count of held stores is
        // checked on this path as well as after successful runs.
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// 147 writes every line of the boundary into its output, those after the
// first leaving the junction the first runs into; written over its own input it
// replaces the input only after the run.
TEST_F(BoundaryRefineTest, BoundaryLinesRunHeadToTailIntoTheirOutput)
{
    // The first run writes to a new file and leaves the source as it was, so the second run below
    // starts from the same three lines.
    ASSERT_TRUE(run(boundaryMission("", "<FilePath>o/turned</FilePath>"), dir_)) << log();
    EXPECT_EQ(features(path("o/turned.shp")).size(), 3u);
    double length = 0.0;
    int leaving = 0;
    for (const MissionGeometry& geometry : layerGeometries(path("o/turned.shp"))) {
        const auto* line = dynamic_cast<const Vel::Geometries::LineString*>(geometry.get());
        ASSERT_NE(line, nullptr);
        // Turning a line keeps its length, and the three lines are 10 long each, so the sum has to
        // stay 30.
        length += line->getLength();
        const Vel::Geometries::Point& first = line->getStart();
        // In the source b3 alone starts at the junction (10, 0). b1 comes first and keeps running
        // into it, b2 has to be turned from (20, 0)-(10, 0) to start there, and b3 stays, which
        // makes two lines leaving.
        if (std::abs(first.getX() - 10) < 1e-9 && std::abs(first.getY()) < 1e-9)
            ++leaving;
    }
    EXPECT_NEAR(length, 30.0, 1e-9);
    EXPECT_EQ(leaving, 2);
    // Here the output is the input itself. Had the input been replaced while it was still being
    // read, lines could be missing, so all three are counted again.
    ASSERT_TRUE(run(boundaryMission("", "<FilePath>in/bound</FilePath>"), dir_)) << log();
    EXPECT_EQ(features(path("in/bound.shp")).size(), 3u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// 173 writes every road into the result made after its layer, or into the
// error layer beside it.
TEST_F(BoundaryRefineTest, RoadCrossingsKeepEveryRoadInAResultOrErrorLayer)
{
    // There is no Scale, so the distance is in ground units. The spur r2 is about 10.2 long and
    // leaves r1 at about 11.3 degrees, below both settings, while r3 is 40 long and stands at 90
    // degrees, above both.
    ASSERT_TRUE(run(crossMission("<AngleEpsilon>20</AngleEpsilon><DistanceEpsilon>20</DistanceEpsilon>",
                        operatorLayers("DstDataStores", {"o/roads"})
                            + operatorLayers("DstErrorDataStores", {"o/errors"})),
        dir_))
        << log();
    const size_t kept = features(path("o/roads.shp")).size();
    const size_t errors = features(path("o/errors.shp")).size();
    EXPECT_GE(kept, 1u);
    // This is a lower bound and not an equality, so roads written in several pieces pass too; with
    // fewer than three features in total, a road would have gone missing.
    EXPECT_GE(kept + errors, 3u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// 151 cuts the roads into its three outputs; one named as its own input
// takes the input's place under its own name, leaving no staged file.
TEST_F(BoundaryRefineTest, CrossClipOutputsTakeTheirNames)
{
    // The piece between the cuts is sent to in/roads, the layer being read, while the other two
    // roles get new files.
    ASSERT_TRUE(run(clipMission("", kClipEpsilons,
                        operatorLayers("PartLineDataStore", {"o/ends"})
                            + operatorLayers("PartLinePointDataStore", {"o/starts"})
                            + operatorLayers("NormalDataStore", {"in/roads"})),
        dir_))
        << log();
    EXPECT_TRUE(exists(path("o/ends.shp")));
    EXPECT_TRUE(exists(path("o/starts.shp")));
    EXPECT_FALSE(features(path("in/roads.shp")).empty());
    // A shapefile is several files with one stem, so a set of stems reduces each layer to one
    // entry, and a leftover under another name would show as an extra one.
    std::set<std::string> stems;
    for (const auto& entry : fs::directory_iterator(path("in")))
        stems.insert(entry.path().stem().string());
    // These are exactly the six layers SetUp makes: nothing was added to the folder and no layer
    // disappeared from it.
    EXPECT_EQ(stems, (std::set<std::string>{"bound", "cuts", "edge", "points", "roads", "square"}));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// 155 cuts along the roads its selection keeps, and only along those; the
// parts cover the square.
TEST_F(BoundaryRefineTest, PolygonsAreCutAlongTheSelectedRoadsOnly)
{
    // parts is the number of polygons the square should fall into under the given road selection.
    struct Case {
        const char* label;
        std::string selection;
        size_t parts;
    };
    // Both roads cross at (50, 50) and give four quarters of 2500. With the class cut alone, the
    // road at x = 50 leaves two halves of 5000. A selection that was ignored would show as four
    // parts in the second case.
    for (const Case& c : std::vector<Case>{{"every road", "", 4}, {"the cut road", " sql=\"CLASS = 'cut'\"", 2}}) {
        fs::remove_all(path("o"));
        ASSERT_TRUE(run(cutMission(c.selection, "", operatorLayers("BigDataStores", {"o/wide"})), dir_))
            << c.label << "\n" << log();
        const std::vector<MissionGeometry> parts = layerGeometries(path("o/wide.shp"));
        EXPECT_EQ(parts.size(), c.parts) << c.label;
        double area = 0.0;
        for (const MissionGeometry& part : parts)
            area += Vel::GeosBridge::GeometryAlgo::getArea(part.get());
        // The square measures 100 by 100. Together with the count, the sum catches a part that is
        // lost or written twice.
        EXPECT_NEAR(area, 10000.0, 1e-6) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// 178 moves a point whose symbol box meets the square off its outline by
// the box's half diagonal. The layer's own size counts in map millimetres
// with a Scale; without one the unified size holds and the point, its box
// clear of the square, stays.
TEST_F(BoundaryRefineTest, PointsAreMovedOffTheRestrictingPolygonsBySymbolSize)
{
    // x is where the point should end up; its y is expected to stay at 50 in both cases.
    struct Case {
        const char* label;
        std::string settings;
        double x;
    };
    // At 1000 a symbol of 2 mm is 2 units wide, so the box around x = 100.5 reaches from 99.5 to
    // 101.5 and meets the square's side at x = 100. Half the diagonal of a 2 by 2 box is the
    // square root of 2, which puts the point at about 101.414. Without a Scale the unified size of
    // 0.1 holds, the box starts at 100.45, and the point stays.
    for (const Case& c : std::vector<Case>{{"with a Scale", "<Scale>1000</Scale>", 100 + std::sqrt(2.0)},
             {"without a Scale", "", 100.5}}) {
        fs::remove_all(path("o"));
        ASSERT_TRUE(run(avoidMission(" epsilonX=\"2\" epsilonY=\"2\"", c.settings,
                            operatorLayers("DstDataStores", {"o/points"})),
            dir_))
            << c.label << "\n" << log();
        const std::vector<MissionGeometry> points = layerGeometries(path("o/points.shp"));
        ASSERT_EQ(points.size(), 1u) << c.label;
        const auto* point = dynamic_cast<const Vel::Geometries::Point*>(points.front().get());
        ASSERT_NE(point, nullptr) << c.label;
        EXPECT_NEAR(point->getX(), c.x, 1e-9) << c.label;
        // The side is vertical, so a move straight away from it leaves y alone; a change here
        // would mean the point slid along the outline.
        EXPECT_NEAR(point->getY(), 50, 1e-9) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
}

// 148 writes every point into its output; those whose 2 mm symbol meets
// a road drawn 1 mm wide are moved, none of them nearer a road than before.
TEST_F(BoundaryRefineTest, PointsNearTheRoadsMoveAwayFromThem)
{
    // At 1000 the symbol is 2 units and the road 1 unit wide, so they meet when a point is closer
    // than 1 + 0.5 = 1.5. p1 is 1 from r1 and p2 is 0.5 from r3, while p3 is far from all three
    // roads.
    ASSERT_TRUE(run(nearLineMission("", "<Scale>1000</Scale><SrsDistanceEpsilon>2</SrsDistanceEpsilon><ResDistanceEpsilon>1</ResDistanceEpsilon>",
                        operatorLayers("DstDataStores", {"o/points"})),
        dir_))
        << log();
    const std::vector<MissionGeometry> before = layerGeometries(path("in/points.shp"));
    const std::vector<MissionGeometry> after = layerGeometries(path("o/points.shp"));
    // The loop below pairs points by position, so the counts must match first. It also relies on
    // the output keeping the order of the input.
    ASSERT_EQ(after.size(), before.size());
    const std::vector<MissionGeometry> roads = layerGeometries(path("in/roads.shp"));
    // Gives the distance to the closest of the three source roads, starting from a huge value that
    // the first road replaces. Taking the closest one catches a point pushed off one road and
    // towards another.
    const auto nearest = [&roads](const Vel::Geometries::Geometry* point) {
        double distance = 1e300;
        for (const MissionGeometry& road : roads)
            distance = std::min(distance, Vel::GeosBridge::GeometryAlgo::distance(point, road.get()));
        return distance;
    };
    size_t moved = 0;
    for (size_t i = 0; i < after.size(); ++i) {
        const double was = nearest(before[i].get());
        const double is = nearest(after[i].get());
        // The tolerance lets a point that stays put pass despite rounding, and the same margin
        // below keeps such noise from counting as a move.
        EXPECT_GE(is, was - 1e-9) << i;
        if (is > was + 1e-9)
            ++moved;
    }
    EXPECT_GE(moved, 1u);
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// 177 moves the points in reach onto the roads and leaves out the one no
// road reaches.
TEST_F(BoundaryRefineTest, PointsInReachAreRemadeOntoTheRoads)
{
    // Without a Scale the reach is 5 ground units. p1 lies 1 from r1 and p2 lies 0.5 from r3, so
    // both are in reach; p3 at (200, 200) is not.
    ASSERT_TRUE(run(remakeMission("<BufferDistance>5</BufferDistance><ProcessMode>1</ProcessMode>",
                        operatorLayers("ResOperateDataStores", {"o/points"})),
        dir_))
        << log();
    const std::vector<MissionGeometry> points = layerGeometries(path("o/points.shp"));
    // Two of the three source points are expected: the one out of reach is dropped from the
    // output, not copied over unchanged.
    ASSERT_EQ(points.size(), 2u);
    for (const MissionGeometry& geometry : points) {
        const auto* point = dynamic_cast<const Vel::Geometries::Point*>(geometry.get());
        ASSERT_NE(point, nullptr);
        // r1 runs along y = 0 and r3 along x = 50, so a point moved onto either has one of these
        // coordinates. The slanted r2 needs no test, as neither point is within 5 of it.
        EXPECT_TRUE(std::abs(point->getY()) < 1e-9 || std::abs(point->getX() - 50) < 1e-9)
            << point->getX() << " " << point->getY();
    }
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
