// The polygon and line edit missions (251-254, 271-281): what their tables
// and handlers decide beyond the frame. Plans are read from mission text
// alone; the runs use layers of a few features.

#include "../MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <cmath>
#include <cstdint>

namespace MissionTest {
namespace {

using namespace Vel::TaskRunner::OperatorMission;

std::string editParameter(const std::string& settings)
{
    return settings.empty() ? std::string() : "<Parameter>" + settings + "</Parameter>";
}

class PolygonLineEditPlanTest : public MissionPlanFixture {};

// One planned value a case: the setter's only call with the mission's text,
// or its default.
TEST_F(PolygonLineEditPlanTest, SettingsReachTheirSettersAsEachMissionConvertsThem)
{
    const std::string lines = operatorLayers("LineDataStores", {"l"});
    struct Case {
        const char* label;
        int id;
        std::string paraIn;
        const char* setter;
        SettingValue value;
    };
    const std::string dirGroup = lines + operatorLayers("PolygonDataStores", {"p"});
    const std::string sources = operatorLayers("SrsDataStores", {"s"});
    const std::string splitMerge = sources + operatorLayers("SplitDataStores", {"p"});
    const std::string normalize = lines + operatorLayers("RestrictDataStores", {"r"});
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
        {"254 BufferWidth as written", 254, normalize + editParameter("<BufferWidth>2.5</BufferWidth>"),
            "setBufferWidth", SettingValue(2.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CallPlan planned;
        ASSERT_TRUE(plan(c.id, operatorMission(c.id, c.paraIn, ""), planned)) << LastError::text();
        const std::vector<SettingValue> values = plannedCallValues(planned, c.setter);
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
    ASSERT_TRUE(plan(254,
        operatorMission(254, operatorLayers("LineDataStores", {"l"}) + operatorLayers("RestrictDataStores", {"r1", "r2"}),
            operatorLayers("DstDataStores", {"o1", "o2", "o3", "o4"})),
        planned));
    ASSERT_EQ(planned.outputs.size(), 3u);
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
    ASSERT_EQ(planned.outputs.size(), 3u);
    EXPECT_EQ(planned.outputs[1].templateList, "polygon");
    EXPECT_EQ(planned.outputs[1].templateIndex, 1u);
    EXPECT_EQ(planned.outputs[2].templateList, "line");
}

} // namespace
} // namespace MissionTest
