// The river, road network selection, point and relief missions (113, 114,
// 117, 118, 125, 126, 127): which settings reach the operators and how,
// what the handlers refuse before anything is made, the pass-through copy
// of 117 and the outputs committed under the mission's names. What the
// operators do to the layers is tested with the operators.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>
#include <TaskRunner/OperatorMission/RoadLayerMarks.h>

#include <GeosBridge/GeometryAlgo.h>
#include <StoreCore/LastError.h>

#include <cmath>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class RiverRoadMissionsTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // Two roads meeting at (100, 0) and a spur; a second road layer.
        makeLayer("in/roads.shp", "roads",
            {{0, 0, "r1", "", 0, {{100, 0}}}, {100, 0, "r2", "", 0, {{200, 0}}}, {100, 0, "r3", "", 0, {{100, 50}}}});
        makeLayer("in/lanes.shp", "lanes", {{0, 10, "l1", "", 0, {{50, 10}}}, {0, 20, "l2", "", 0, {{50, 20}}}});
        // A square of 100 and points inside and beside it.
        makeLayer("in/lake.shp", "lake", {{0, 0, "lake", "", 100}});
        makeLayer("in/points.shp", "points", {{10, 5, "p1"}, {12, 5, "p2"}, {150, 40, "p3"}});
    }

    // The planned values of the setter, over both phases.
    std::vector<SettingValue> valuesOf(int id, const std::string& settings, const std::string& setter)
    {
        CallPlan planned;
        EXPECT_TRUE(plan(id, operatorMission(id, "<Parameter>" + settings + "</Parameter>", ""), planned))
            << LastError::text();
        return plannedCallValues(planned, setter);
    }

    static std::string roadSelectMission(const std::string& layers, const std::string& settings,
        const std::string& outputs)
    {
        return operatorMission(117, "<Layers>" + layers + "</Layers><Parameter>" + settings + "</Parameter>",
            operatorLayers("DstDataStores", {outputs.empty() ? "o/none" : outputs}));
    }
};

TEST_F(RiverRoadMissionsTest, SettingsReachTheOperatorsConverted)
{
    struct Case {
        int id;
        const char* settings;
        const char* setter;
        double value; // NAN: no call
    };
    const Case cases[] = {
        // 113 without settings takes the liner's own defaults.
        {113, "", "setFuzzyTolerance", 0.0001},
        {113, "", "setIntersectionEpsilon", 0.000001},
        {113, "", "setRedundancyVertexTolerance", 0.0001},
        {113, "<FuzzyTolerance></FuzzyTolerance>", "setFuzzyTolerance", 0.0},
        {114, "", "setLengthEpsilon", 0.0},
        {114, "", "setAngleEpsilon", 0.0},
        {114, "<DistanceEpsilon>3</DistanceEpsilon>", "setLengthEpsilon", 3.0},
        {117, "<Scale>10000</Scale>", "setSimLen", -1.0},
        {117, "<Scale>10000</Scale><SimplifyLength>2</SimplifyLength>", "setSimLen", 20.0},
        {117, "<SimplifyLength>2</SimplifyLength>", "setSimLen", 2.0},
        {117, "", "setSeleteRate", 0.9},
        {118, "<Scale>10000</Scale><BufferDistance>30</BufferDistance>", "setBufferDistance", 30.0},
        {125, "<LimitLength>50</LimitLength>", "setLength", 50.0},
        {127, "<Distance>25</Distance>", "setDistance", 25.0},
        // The lower-case spelling is the element's: a capital F is not read.
        {127, "<FuzzyTolerance>1</FuzzyTolerance>", "setFuzzyTolerance", 0.0},
        {127, "<fuzzyTolerance>1</fuzzyTolerance>", "setFuzzyTolerance", 1.0},
    };
    for (const Case& c : cases) {
        const std::vector<SettingValue> values = valuesOf(c.id, c.settings, c.setter);
        if (std::isnan(c.value)) {
            EXPECT_TRUE(values.empty()) << c.id << " " << c.settings;
            continue;
        }
        ASSERT_EQ(values.size(), 1u) << c.id << " " << c.setter << " " << c.settings;
        EXPECT_DOUBLE_EQ(std::get<double>(values.front()), c.value) << c.id << " " << c.settings;
    }
    // The integer settings: 113's link style and process type, 126's
    // process type widened for the operator.
    ASSERT_EQ(valuesOf(113, "", "setLinkArcStyle").size(), 1u);
    EXPECT_EQ(std::get<unsigned char>(valuesOf(113, "", "setLinkArcStyle").front()), 7);
    EXPECT_EQ(std::get<int>(valuesOf(113, "", "setTopoProcessType").front()), 511);
    EXPECT_TRUE(valuesOf(113, "", "addNameField").empty());
    EXPECT_EQ(std::get<std::uint64_t>(valuesOf(126, "<TopoProcessType>511</TopoProcessType>", "setTopoProcessType")
                                          .front()),
        511u);
    // Empty pieces of a list are dropped.
    EXPECT_EQ(std::get<std::vector<std::string>>(valuesOf(113, "<NameField>NAME,,CODE</NameField>", "addNameField")
                                                     .front()),
        (std::vector<std::string>{"NAME", "CODE"}));
    EXPECT_EQ(std::get<std::vector<std::string>>(valuesOf(117, "<ClassifyRate>0.2,0.5</ClassifyRate>",
                                                     "addClassifyRate")
                                                     .front()),
        (std::vector<std::string>{"0.2", "0.5"}));
    // 117's tool field is called first, and only when given.
    EXPECT_TRUE(valuesOf(117, "", "setToolField").empty());
    CallPlan planned;
    ASSERT_TRUE(plan(117, operatorMission(117, "<Parameter><ToolField>KEEP</ToolField></Parameter>", ""), planned));
    ASSERT_FALSE(planned.deferredCalls.empty());
    EXPECT_EQ(planned.deferredCalls.front().setter, "setToolField");
}

// The per-layer marks of 117: simlen in ground units by Scale (-1 without
// one), a rate only where the layer gives it.
TEST_F(RiverRoadMissionsTest, RoadSelectionLayerMarksFollowTheirLayers)
{
    CallPlan planned;
    ASSERT_TRUE(plan(117,
        roadSelectMission("<FilePath simlen=\"5\">in/roads</FilePath>"
                          "<FilePath select=\"true\" selectRate=\"0.5\">in/lanes</FilePath>",
            "<Scale>10000</Scale>", "o/a"),
        planned));
    std::vector<RoadLayerMarks> marks;
    ASSERT_TRUE(roadLayerMarks(planned, marks));
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_FALSE(marks[0].selected);
    EXPECT_FALSE(marks[0].hasRate);
    EXPECT_DOUBLE_EQ(marks[0].simplifyLength, 50.0);
    EXPECT_TRUE(marks[1].selected);
    EXPECT_TRUE(marks[1].hasRate);
    EXPECT_DOUBLE_EQ(marks[1].rate, 0.5);
    EXPECT_DOUBLE_EQ(marks[1].simplifyLength, -1.0);
}

// With no layer marked for selection each output is an exact copy of the
// layer it was made after, also when a layer before it did not open.
TEST_F(RiverRoadMissionsTest, RoadSelectionWithNothingSelectedCopiesEachSource)
{
    const std::string mission = operatorMission(117,
        "<Layers><FilePath>in/missing</FilePath><FilePath>in/roads</FilePath><FilePath>in/lanes</FilePath></Layers>",
        operatorLayers("DstDataStores", {"o/missing", "o/roads", "o/lanes"}));
    ASSERT_TRUE(run(mission, dir_)) << LastError::text();
    EXPECT_FALSE(exists(path("o/missing.shp")));
    EXPECT_EQ(features(path("o/roads.shp")), features(path("in/roads.shp")));
    EXPECT_EQ(features(path("o/lanes.shp")), features(path("in/lanes.shp")));
    const auto copied = layerGeometries(path("o/lanes.shp"));
    const auto source = layerGeometries(path("in/lanes.shp"));
    ASSERT_EQ(copied.size(), source.size());
    for (size_t i = 0; i < copied.size(); ++i)
        EXPECT_TRUE(Vel::GeosBridge::GeometryAlgo::equalsexact(copied[i].get(), source[i].get(), 0.0)) << i;
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

// Outputs named like their inputs replace them only once the run is done,
// under the mission's own names.
TEST_F(RiverRoadMissionsTest, OutputsTakeTheMissionsNames)
{
    const std::string mission = operatorMission(127,
        "<FilePath>in/roads</FilePath><FilePath>in/points</FilePath><Parameter><Distance>20</Distance></Parameter>",
        "<FilePath>o/extreme</FilePath>");
    ASSERT_TRUE(run(mission, dir_)) << LastError::text();
    EXPECT_TRUE(exists(path("o/extreme.shp")));
    for (const auto& entry : fs::directory_iterator(path("o")))
        EXPECT_EQ(entry.path().filename().string().rfind("extreme", 0), 0u) << entry.path();
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

TEST_F(RiverRoadMissionsTest, MissingRolesFailNamingThem)
{
    struct Case {
        const char* what;
        std::string mission;
        const char* named;
    };
    const Case cases[] = {
        {"113 without a source", operatorMission(113, "", "<FilePath>o/a</FilePath>"), "SrcFilePath"},
        {"113 without an output", operatorMission(113, "<SrcFilePath>in/lake</SrcFilePath>", ""), "ParaOut/FilePath"},
        {"114 with a source that does not open",
            operatorMission(114, "<SrcFilePath>in/missing</SrcFilePath>", "<FilePath>o/a</FilePath>"), "missing"},
        {"117 without Layers", operatorMission(117, "", operatorLayers("DstDataStores", {"o/a"})), "Layers"},
        {"117 with a rate that is no number",
            roadSelectMission("<FilePath select=\"true\" selectRate=\"abc\">in/roads</FilePath>", "", "o/a"),
            "selectRate"},
        {"118 without an output", operatorMission(118, "<FilePath>in/points</FilePath>", ""), "ParaOut/FilePath"},
        {"125 without a river line layer",
            operatorMission(125, "<FilePathNarrow>in/lake</FilePathNarrow><FilePathWide>in/lake</FilePathWide>",
                "<FilePath>o/a</FilePath>"),
            "FilePathLine"},
        {"125 whose river line layer does not open",
            operatorMission(125,
                "<FilePathNarrow>in/lake</FilePathNarrow><FilePathWide>in/lake</FilePathWide>"
                "<FilePathLine>in/missing</FilePathLine>",
                "<FilePath>o/a</FilePath>"),
            "missing"},
        {"126 without ParaOut", "<Mission id=\"126\"><ParaIn><FilePath>in/roads</FilePath></ParaIn></Mission>",
            "ParaOut"},
        {"127 without a point layer after the roads",
            operatorMission(127, "<FilePath>in/roads</FilePath>", "<FilePath>o/a</FilePath>"), "FilePath"},
        {"127 with a byte out of range",
            operatorMission(113, "<SrcFilePath>in/lake</SrcFilePath><Parameter><LinkArcStyle>300</LinkArcStyle>"
                                 "</Parameter>",
                "<FilePath>o/a</FilePath>"),
            "LinkArcStyle"},
    };
    for (const Case& c : cases) {
        LastError::clear();
        EXPECT_FALSE(run(c.mission, dir_)) << c.what;
        EXPECT_NE(LastError::text().find(c.named), std::string::npos) << c.what << ": " << LastError::text();
        EXPECT_FALSE(exists(path("o/a.shp"))) << c.what;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.what;
    }
}

// 126 with a single output element runs without the simplified and
// boundary layers; with three, each after the contours.
TEST_F(RiverRoadMissionsTest, ContourExtremeMakesTheSideLayersItIsGiven)
{
    const std::string settings = "<Parameter><TopoProcessType>511</TopoProcessType></Parameter>";
    ASSERT_TRUE(run(operatorMission(126, "<FilePath>in/roads</FilePath>" + settings, "<FilePath>o/one</FilePath>"),
        dir_))
        << LastError::text();
    EXPECT_TRUE(exists(path("o/one.shp")));
    ASSERT_TRUE(run(operatorMission(126, "<FilePath>in/roads</FilePath>" + settings,
                        "<FilePath>o/extremum</FilePath><SimpleFilePath>o/simple</SimpleFilePath><FilePath>o/edge</FilePath>"),
        dir_))
        << LastError::text();
    for (const char* name : {"o/extremum.shp", "o/simple.shp", "o/edge.shp"})
        EXPECT_TRUE(exists(path(name))) << name;
}

} // namespace
} // namespace MissionTest
