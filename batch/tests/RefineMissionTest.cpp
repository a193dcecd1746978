// The refinement missions of the operator-mission frame: linear entities
// repaired over several layers (91).

#include "MissionTestSupport.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <filesystem>

namespace MissionTest {
namespace {

using namespace Vel::TaskRunner::OperatorMission;

// Every call the plan makes to the setter, in order.
std::vector<SettingValue> refinePlannedValues(const CallPlan& plan, const std::string& setter)
{
    std::vector<SettingValue> values;
    for (const std::vector<PlannedCall>* calls : {&plan.immediateCalls, &plan.deferredCalls}) {
        for (const PlannedCall& call : *calls) {
            if (call.setter == setter)
                values.push_back(call.value);
        }
    }
    return values;
}

class RefineMissionTest : public MissionFixture {};

TEST_F(RefineMissionTest, EntityRepairSettings)
{
    const ParsedMission parsed("<Mission id=\"91\"><ParaIn><Layers><FilePath>a.shp</FilePath></Layers><Parameter>"
                               "<NameField>NAME,,CLASS</NameField><TurnAngleEpsilon>30</TurnAngleEpsilon>"
                               "<CollinearAngleEpsilon>45</CollinearAngleEpsilon><ProDataMode>4</ProDataMode>"
                               "</Parameter></ParaIn><ParaOut><Layers><FilePath>o.shp</FilePath></Layers></ParaOut>"
                               "</Mission>");
    CallPlan plan;
    ASSERT_TRUE(planMission(*findMissionTable(91), parsed.mission(), dir_, plan)) << Vel::StoreCore::LastError::text();
    struct Case {
        const char* setter;
        std::vector<SettingValue> values;
    };
    for (const Case& c : {
             // Two names, in their order (the handler adds one per piece).
             Case{"addNameField", {std::vector<std::string>{"NAME", "CLASS"}}},
             // Passed as written, without a degree conversion.
             Case{"setTurnAngleEpsilon", {30.0}},
             Case{"setProDataMode", {4}},
             // A setting not given makes no call.
             Case{"setShortArcLengthEpsilon", {}},
             Case{"setFuzzyTolerance", {}},
         }) {
        const std::vector<SettingValue> values = refinePlannedValues(plan, c.setter);
        EXPECT_TRUE(values == c.values) << c.setter;
    }
    // Degrees become exact radians.
    const std::vector<SettingValue> angle = refinePlannedValues(plan, "setCollinearAngleEpsilon");
    ASSERT_EQ(angle.size(), 1u);
    EXPECT_DOUBLE_EQ(std::get<double>(angle[0]), M_PI / 4);
    ASSERT_EQ(plan.outputs.size(), 1u);
    EXPECT_EQ(plan.outputs[0].templateList, "source");
}

// What the handler refuses, each named, with nothing written; a run writes
// layer k into output k.
TEST_F(RefineMissionTest, EntityRepairLayers)
{
    makeLayer("a.shp", "", {{0, 0, "a", "", 0, {{10, 0}}}, {10, 0, "a", "", 0, {{20, 0}}}});
    struct Case {
        const char* name;
        std::string mission;
        const char* named;
    };
    for (const Case& c : {
             Case{"no ParaIn/Layers",
                 "<Mission id=\"91\"><ParaIn/><ParaOut><Layers><FilePath>o.shp</FilePath></Layers></ParaOut>"
                 "</Mission>",
                 "ParaIn/Layers"},
             Case{"no output", "<Mission id=\"91\"><ParaIn><Layers><FilePath>a.shp</FilePath></Layers></ParaIn>"
                               "<ParaOut/></Mission>",
                 "ParaOut/Layers"},
             Case{"no layer opens",
                 "<Mission id=\"91\"><ParaIn><Layers><FilePath>none.shp</FilePath></Layers></ParaIn>"
                 "<ParaOut><Layers><FilePath>o.shp</FilePath></Layers></ParaOut></Mission>",
                 "none.shp"},
         }) {
        EXPECT_FALSE(run(c.mission, dir_)) << c.name;
        EXPECT_NE(log().find(c.named), std::string::npos) << c.name << ": " << log();
        EXPECT_FALSE(std::filesystem::exists(path("o.shp"))) << c.name;
    }
    ASSERT_TRUE(run("<Mission id=\"91\"><ParaIn><Layers><FilePath>a.shp</FilePath></Layers><Parameter>"
                    "<ProDataMode>2</ProDataMode><NameField>CLASS</NameField></Parameter></ParaIn><ParaOut><Layers>"
                    "<FilePath>o.shp</FilePath></Layers></ParaOut></Mission>",
        dir_))
        << log();
    EXPECT_FALSE(features("o.shp").empty());
}

} // namespace
} // namespace MissionTest
