// Mission 104 on small layers: the roles taken by note with the last layer
// of a role counting, the settings passed as written, and the layers it
// cannot do without refused before any output exists.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

// Writes a building, two roads and an area as small shapefiles before each test, then puts mission
// 104 to them as XML text. The settings test only plans the mission and reads the setter calls
// from the CallPlan, while the other two run it and judge by the log and the files under o.
// Mission paths leave off the .shp suffix, which the checks on disk add back.
class RoadBuildingAdjusterMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        makeLayer("in/buildings.shp", "buildings", {{10, 4, "b1", "", 4}});
        // The roads run parallel at y = 0 and y = 40, each 30 long, and these two features are the
        // count expected in the result layer.
        makeLayer("in/roads.shp", "roads", {{0, 0, "r1", "", 0, {{0, 0}, {30, 0}}}, {0, 0, "r2", "", 0, {{0, 40}, {30, 40}}}});
        makeLayer("in/areas.shp", "areas", {{0, 0, "a1", "", 60}});
    }

    // The text goes into the XML unescaped, so a note or path must not hold quotes, ampersands or
    // angle brackets.
    static std::string layer(const char* note, const std::string& file)
    {
        return "<FilePath note=\"" + std::string(note) + "\">" + file + "</FilePath>";
    }
};

TEST_F(RoadBuildingAdjusterMissionTest, SettingsPassAsWrittenWhateverTheScale)
{
    CallPlan planned;
    ASSERT_TRUE(plan(104,
        operatorMission(104,
            layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads")
                + "<Parameter><Scale>10000</Scale><BufferEpsilon>3</BufferEpsilon><FilterDistance>20</FilterDistance>"
                  "</Parameter>",
            layer("ResRoadLayer", "o/r")),
        planned));
    // Read as map millimetres at 1:10000, 3 would become 30; expecting 3.0 shows that Scale leaves
    // it alone.
    EXPECT_EQ(plannedCallValues(planned, "setBufferDis"), (std::vector<SettingValue>{3.0}));
    EXPECT_EQ(plannedCallValues(planned, "setFilterDistance"), (std::vector<SettingValue>{20.0}));
    CallPlan bare;
    // Planning succeeds with only a road layer and no output, and an absent BufferEpsilon plans no
    // call at all rather than one with 0.
    ASSERT_TRUE(plan(104, operatorMission(104, layer("roadDataStore", "in/roads") + "<Parameter/>", ""), bare));
    EXPECT_TRUE(plannedCallValues(bare, "setBufferDis").empty());
}

TEST_F(RoadBuildingAdjusterMissionTest, TheLastResultElementTakesEveryRoad)
{
    const std::string paraIn = layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads")
        + layer("toolDataStore", "in/areas") + "<Parameter><BufferEpsilon>1</BufferEpsilon></Parameter>";
    ASSERT_TRUE(run(operatorMission(104, paraIn, layer("ResRoadLayer", "o/first") + layer("ResRoadLayer", "o/last")),
        dir_))
        << log();
    EXPECT_FALSE(exists(path("o/first.shp")));
    EXPECT_EQ(features(path("o/last.shp")).size(), 2u);
    // The searched text means "was not read": the overridden first ResRoadLayer must not be
    // reported that way.
    EXPECT_EQ(log().find("未被读取"), std::string::npos) << log();
}

TEST_F(RoadBuildingAdjusterMissionTest, MissingLayersAreRefusedBeforeAnyOutputIsMade)
{
    struct Case {
        const char* label;
        std::string paraIn;
        std::string paraOut;
        const char* named;
    };
    const std::string parameter = "<Parameter/>";
    const std::string result = layer("ResRoadLayer", "o/r");
    // Each case spoils one thing in an otherwise complete mission. A layer that does not open is
    // named by its path, a missing one by its role.
    const std::vector<Case> cases = {
        {"no tool layer", layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads") + parameter,
            result, "toolDataStore"},
        {"no building layer", layer("roadDataStore", "in/roads") + layer("toolDataStore", "in/areas") + parameter,
            result, "buildDataStore"},
        {"tool layer that does not open",
            layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads")
                + layer("toolDataStore", "in/none") + parameter,
            result, "in/none"},
        {"no result layer",
            layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads")
                + layer("toolDataStore", "in/areas") + parameter,
            layer("Other", "o/r"), "ResRoadLayer"},
        {"no Parameter",
            layer("buildDataStore", "in/buildings") + layer("roadDataStore", "in/roads")
                + layer("toolDataStore", "in/areas"),
            result, "Parameter"},
    };
    for (const Case& c : cases) {
        // Text left from an earlier case could otherwise satisfy the search below.
        clearRunLogs();
        EXPECT_FALSE(run(operatorMission(104, c.paraIn, c.paraOut), dir_)) << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        // The case with the note Other also points at o/r, so this covers a result written under
        // the wrong role.
        EXPECT_FALSE(exists(path("o/r.shp"))) << c.label;
    }
}

} // namespace
} // namespace MissionTest
