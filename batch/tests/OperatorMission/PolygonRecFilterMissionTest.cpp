// Mission 237 on small layers: the method attributes read with or without
// a value beside them, each layer written into the output of its position,
// and the mission refusing a layer left without an output or a run that
// could not write.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;

// Plans and runs mission 237 against three small layers of squares that are written anew under in/
// before each test. One test stops at the plan and compares the values recorded for the four
// filter setters. The other two run the whole mission and judge it by the features written, or by
// the log and the absence of output files. The last number of each feature is the side of its
// square, and the expected results rest on it.
class PolygonRecFilterMissionTest : public MissionPlanFixture {
protected:
    void SetUp() override
    {
        MissionPlanFixture::SetUp();
        fs::create_directories(path("in"));
        makeLayer("in/large.shp", "large", {{0, 0, "l1", "", 10}, {100, 0, "l2", "", 12}});
        makeLayer("in/small.shp", "small", {{0, 0, "s1", "", 4}, {50, 0, "s2", "", 10}});
        makeLayer("in/third.shp", "third", {{0, 0, "t1", "", 10}});
    }
};

TEST_F(PolygonRecFilterMissionTest, MethodsAndValuesReachTheFilterWithTheirDefaults)
{
    struct Case {
        const char* label;
        std::string parameter;
        std::vector<SettingValue> widthMethod;
        std::vector<SettingValue> widthValue;
        std::vector<SettingValue> lengthMethod;
        std::vector<SettingValue> lengthValue;
    };
    // An absent method and an absent value each fall back to 0, independently of one another. The
    // escaped placeholder is read by XML as <..>, which is no number: the method becomes 0 while
    // the text 3 still arrives as the width value.
    const std::vector<Case> cases = {
        {"method without text", "<MinRecWidth Method=\"2\"/>", {2}, {0.0}, {0}, {0.0}},
        {"both given", "<MinRecWidth Method=\"4\">8</MinRecWidth><MinRecLength Method=\"3\">40.5</MinRecLength>",
            {4}, {8.0}, {3}, {40.5}},
        {"value without method", "<MinRecLength>12</MinRecLength>", {0}, {0.0}, {0}, {12.0}},
        {"placeholder method", "<MinRecWidth Method=\"&lt;..&gt;\">3</MinRecWidth>", {0}, {3.0}, {0}, {0.0}},
        {"no parameter", "", {0}, {0.0}, {0}, {0.0}},
    };
    for (const Case& c : cases) {
        CallPlan planned;
        // With nothing to set, the Parameter element is left out altogether instead of being
        // passed empty.
        const std::string parameter = c.parameter.empty() ? "" : "<Parameter>" + c.parameter + "</Parameter>";
        ASSERT_TRUE(plan(237,
            operatorMission(237, operatorLayers("PolygonDataStores", {"in/large"}) + parameter,
                operatorLayers("DstDataStores", {"o/1"})),
            planned))
            << c.label;
        // Each comparison is with a one-element list, so a setter called twice, or not at all for
        // a default, fails as well as a wrong value.
        EXPECT_EQ(plannedCallValues(planned, "setWidthFilterMethod"), c.widthMethod) << c.label;
        EXPECT_EQ(plannedCallValues(planned, "setWidthFilterValue"), c.widthValue) << c.label;
        EXPECT_EQ(plannedCallValues(planned, "setLengthFilterMethod"), c.lengthMethod) << c.label;
        EXPECT_EQ(plannedCallValues(planned, "setLengthFilterValue"), c.lengthValue) << c.label;
    }
}

TEST_F(PolygonRecFilterMissionTest, EachLayerIsFilteredIntoTheOutputOfItsPosition)
{
    // Squares at least 9 wide and under 11 long: the 10 squares only.
    const std::string parameter
        = "<Parameter><MinRecWidth Method=\"4\">9</MinRecWidth><MinRecLength Method=\"0\">11</MinRecLength></Parameter>";
    // Traced by side: l1 and s2 with 10 meet both limits, l2 with 12 is wide enough but too long,
    // and s1 with 4 is too narrow. Each layer thus loses one square, and for a different reason.
    ASSERT_TRUE(run(operatorMission(237, operatorLayers("PolygonDataStores", {"in/large", "in/small"}) + parameter,
                        operatorLayers("DstDataStores", {"o/large", "o/small"})),
        dir_))
        << log();
    // The names tell the layers apart: outputs exchanged by position would put s2 into o/large.
    EXPECT_EQ(features(path("o/large.shp")), (std::vector<std::string>{"l1"}));
    EXPECT_EQ(features(path("o/small.shp")), (std::vector<std::string>{"s2"}));
}

TEST_F(PolygonRecFilterMissionTest, LayersWithoutOutputsOrNoOutputAtAllAreRefusedBeforeWriting)
{
    struct Case {
        const char* label;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
        const char* named;
    };
    const std::vector<Case> cases = {
        {"three inputs, two outputs", {"in/large", "in/small", "in/third"}, {"o/a", "o/b"}, "DstDataStores"},
        {"no output", {"in/large"}, {}, "DstDataStores"},
        {"no input opens", {"in/none"}, {"o/a"}, "in/none"},
    };
    for (const Case& c : cases) {
        // Two cases look for the same role name, so a log kept from the earlier one could satisfy
        // the later search.
        clearRunLogs();
        const std::string paraOut = c.outputs.empty() ? "" : operatorLayers("DstDataStores", c.outputs);
        EXPECT_FALSE(run(operatorMission(237, operatorLayers("PolygonDataStores", c.inputs), paraOut), dir_))
            << c.label;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.label << "\n" << log();
        // In the first case o/a and o/b do have inputs at their positions; they still must not
        // appear, because the third input has no output.
        EXPECT_FALSE(exists(path("o/a.shp"))) << c.label;
        EXPECT_FALSE(exists(path("o/b.shp"))) << c.label;
    }
}

} // namespace
} // namespace MissionTest
