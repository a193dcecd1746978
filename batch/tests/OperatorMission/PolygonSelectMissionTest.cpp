// The polygon shape and selection missions on small layers: what each
// handler decides itself (the outputs and their geometry types, which
// layers restrict, which settings reach the operator converted, what it
// refuses before the operator runs).

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

class PolygonSelectMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        // Two squares far apart; a neighbour square sharing the first one's
        // east side.
        makeLayer("in/areas.shp", "areas", {{0, 0, "a1", "", 10}, {100, 0, "a2", "", 10}});
        makeLayer("in/lines.shp", "lines", {{10, 0, "n1", "", 10}});
    }
};

TEST_F(PolygonSelectMissionTest, SettingsReachTheOperatorsConverted)
{
    struct Case {
        const char* label;
        int id;
        std::string parameter;
        const char* setter;
        std::vector<SettingValue> expected;
    };
    const std::string pieces = "addOutPutIdentifyType";
    const std::vector<Case> cases = {
        {"190 empty pieces dropped", 190, "<OutPutIdentifyType>3,,5,</OutPutIdentifyType>", "addOutPutIdentifyType",
            {std::vector<std::string>{"3", "5"}}},
        {"190 without a list no call", 190, "", "addOutPutIdentifyType", {}},
        {"190 tip angle in radians", 190, "<TipAngle>90</TipAngle>", "setTipAngle", {M_PI / 2}},
        {"191 map millimetres by Scale", 191, "<Scale>10000</Scale><BufferWidth>2</BufferWidth>", "setBufferWidth",
            {20.0}},
        {"191 without Scale as written", 191, "<BufferWidth>2</BufferWidth>", "setBufferWidth", {2.0}},
        {"191 without a width no call", 191, "<Scale>10000</Scale>", "setBufferWidth", {}},
        {"202 distance by Scale", 202, "<Scale>5000</Scale><BufferDistance>2</BufferDistance>", "setBufferEpsilon",
            {10.0}},
    };
    for (const Case& c : cases) {
        const std::string role = c.id == 190 ? "PolygonDataStore" : "SourceDataStore";
        CallPlan planned;
        ASSERT_TRUE(plan(c.id,
            operatorMission(c.id, operatorLayers(role, {"in/areas"}) + "<Parameter>" + c.parameter + "</Parameter>",
                operatorLayers("DstDataStores", {"o/1"})),
            planned))
            << c.label;
        EXPECT_EQ(plannedCallValues(planned, c.setter), c.expected) << c.label;
    }
}

// 190's three output roles take their templates from the polygon layers,
// k restarting in each element; only the skeleton lines change the
// geometry type. 191 takes only layers marked exactly restrict="true" as
// restricting, and only the others as templates.
TEST_F(PolygonSelectMissionTest, OutputsTakeTheirTemplatesAndGeometryTypes)
{
    CallPlan ring;
    ASSERT_TRUE(plan(190,
        operatorMission(190, operatorLayers("PolygonDataStore", {"in/p0", "in/p1", "in/p2"}),
            operatorLayers("DstDataStores", {"o/d0", "o/d1"}) + operatorLayers("OtherDstDataStores", {"o/o0"})
                + operatorLayers("SkeletonLinesDataStores", {"o/s0"})),
        ring));
    std::vector<std::tuple<std::string, size_t, int>> outputs;
    for (const PlannedOutput& output : ring.outputs)
        outputs.emplace_back(output.list, output.templateIndex, output.geometryType);
    EXPECT_EQ(outputs, (std::vector<std::tuple<std::string, size_t, int>>{
                           {"output", 0, 0}, {"output", 1, 0}, {"other", 0, 0}, {"skeleton", 0, 6}}));

    CallPlan isolate;
    ASSERT_TRUE(plan(191,
        operatorMission(191,
            operatorLayers("SourceDataStore",
                {"<FilePath restrict=\"true\">in/r</FilePath>", "<FilePath restrict=\"True\">in/a</FilePath>",
                    "in/b"}),
            operatorLayers("DstDataStores", {"o/1", "o/2", "o/3"})),
        isolate));
    EXPECT_EQ(isolate.layers("restrict").size(), 1u);
    EXPECT_EQ(isolate.layers("regular").size(), 2u);
    // Two regular layers template two outputs; the third has none.
    EXPECT_EQ(isolate.outputs.size(), 2u);
}

TEST_F(PolygonSelectMissionTest, RemovalWithoutBothLineOutputsOrAdjacentLayersIsRefusedByName)
{
    struct Case {
        const char* label;
        std::string paraIn;
        std::string paraOut;
        const char* named;
    };
    const std::string both
        = operatorLayers("RemoveDataStores", {"o/remove"}) + operatorLayers("RemainDataStores", {"o/remain"});
    const std::vector<Case> cases = {
        {"removed lines only",
            operatorLayers("SourceDataStore", {"in/areas"}) + operatorLayers("AdjGeoDataStore", {"in/lines"}),
            operatorLayers("RemoveDataStores", {"o/remove"}), "RemainDataStores"},
        {"no adjacent layer", operatorLayers("SourceDataStore", {"in/areas"}), both, "AdjGeoDataStore"},
        {"adjacent layers that do not open",
            operatorLayers("SourceDataStore", {"in/areas"}) + operatorLayers("AdjReverseGeoDataStore", {"in/none"}),
            both, "in/none"},
    };
    for (const Case& c : cases) {
        clearRunLogs();
        EXPECT_FALSE(run(operatorMission(202, c.paraIn, c.paraOut), dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        EXPECT_FALSE(exists(path("o/remove.shp"))) << c.label;
        EXPECT_FALSE(exists(path("o/remain.shp"))) << c.label;
        EXPECT_EQ(OperatorStores::heldCount(), 0) << c.label;
    }
    // Reverse adjacency alone passes the handler; the operator refuses to
    // run without a reference layer, and its refusal fails the mission with
    // no output left behind.
    const std::string parameter = "<Parameter><BufferDistance>2</BufferDistance></Parameter>";
    clearRunLogs();
    EXPECT_FALSE(run(operatorMission(202,
                         operatorLayers("SourceDataStore", {"in/areas"})
                             + operatorLayers("AdjReverseGeoDataStore", {"in/lines"}) + parameter,
                         both),
        dir_));
    EXPECT_NE(log().find("reference layer"), std::string::npos) << log();
    EXPECT_FALSE(exists(path("o/remove.shp")));
    EXPECT_TRUE(run(operatorMission(202,
                        operatorLayers("SourceDataStore", {"in/areas"}) + operatorLayers("AdjGeoDataStore", {"in/lines"})
                            + parameter,
                        both),
        dir_))
        << log();
    EXPECT_TRUE(exists(path("o/remove.shp")));
    EXPECT_TRUE(exists(path("o/remain.shp")));
    EXPECT_EQ(OperatorStores::heldCount(), 0);
}

} // namespace
} // namespace MissionTest
