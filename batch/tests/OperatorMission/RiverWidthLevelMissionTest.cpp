// Mission 270 (rivers graded into levels by the widths of their ends) on
// small layers: the width breaks and field names it plans, and what it
// refuses. Which level a river takes is tested with the operator.

#include "MissionRefusalFixture.h"

#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

namespace MissionTest {
namespace {

namespace fs = std::filesystem;
using namespace Vel::TaskRunner::OperatorMission;
using Vel::StoreCore::LastError;

class RiverWidthLevelMissionTest : public MissionRefusalFixture {
protected:
    void SetUp() override
    {
        MissionRefusalFixture::SetUp();
        fs::create_directories(path("in"));
        makeLayer("in/rivers.shp", "rivers", {{0, 0, "r1", "", 0, {{100, 0}}}, {100, 0, "r2", "", 0, {{200, 0}}}});
    }

    static std::string riverWidthMission(const std::string& settings, const std::string& paraOut = "")
    {
        return operatorMission(270, "<Layers><FilePath>in/rivers</FilePath></Layers><Parameter>" + settings
                + "</Parameter>",
            paraOut.empty() ? operatorLayers("DstDataStores", {"o/1"}) : paraOut);
    }

    // The width-break calls of the plan, in order, as "value 10" and
    // "level 3".
    std::vector<std::string> widthBreaks(const std::string& settings)
    {
        CallPlan planned;
        EXPECT_TRUE(plan(270, riverWidthMission(settings), planned)) << LastError::text();
        std::vector<std::string> calls;
        for (const PlannedCall& call : planned.deferredCalls) {
            if (call.setter == "addUniqueValue")
                calls.push_back("value " + std::to_string(static_cast<int>(std::get<double>(call.value))));
            if (call.setter == "addUniqueLevel")
                calls.push_back("level " + std::to_string(std::get<std::uint64_t>(call.value)));
        }
        return calls;
    }
};

TEST_F(RiverWidthLevelMissionTest, WidthBreaksAlternateWithTheirLevels)
{
    EXPECT_EQ(widthBreaks("<RiverWidthLevel><RiverWidth>10,20</RiverWidth><RiverLevel>3,2,1</RiverLevel>"
                          "</RiverWidthLevel>"),
        (std::vector<std::string>{"value 10", "level 3", "value 20", "level 2", "level 1"}));
    EXPECT_TRUE(widthBreaks("").empty());
    // The field names are taken as written, even empty; absent, their
    // defaults.
    EXPECT_EQ(plannedValues(270, riverWidthMission("<FromField></FromField>"), "setFromField"),
        (std::vector<SettingValue>{std::string("")}));
    EXPECT_EQ(plannedValues(270, riverWidthMission(""), "setFromField"),
        (std::vector<SettingValue>{std::string("FromField")}));
    EXPECT_EQ(plannedValues(270, riverWidthMission(""), "addNameFields"),
        (std::vector<SettingValue>{std::string("RivLevel")}));
    EXPECT_EQ(plannedValues(270, riverWidthMission("<MainRiverLevel>1,,2</MainRiverLevel>"), "addMainRiverLevel"),
        (std::vector<SettingValue>{std::uint64_t{1}, std::uint64_t{2}}));
}

// Widths and levels that do not pair up would grade with no breaks at all:
// refused, naming both, before any store opens.
TEST_F(RiverWidthLevelMissionTest, RefusalsNameTheirCause)
{
    const std::string breaks = "<RiverWidthLevel><RiverWidth>10,20</RiverWidth><RiverLevel>3,2</RiverLevel>"
                               "</RiverWidthLevel>";
    expectRefused({
        {"as many levels as widths", riverWidthMission(breaks), "RiverWidth、RiverLevel"},
        {"levels without widths",
            riverWidthMission("<RiverWidthLevel><RiverLevel>3,2</RiverLevel></RiverWidthLevel>"),
            "RiverWidth、RiverLevel"},
        {"a level that is no number",
            riverWidthMission("<RiverWidthLevel><RiverWidth>10</RiverWidth><RiverLevel>3,x</RiverLevel>"
                              "</RiverWidthLevel>"),
            "RiverLevel"},
        {"a negative MinWidth", riverWidthMission("<MinWidth>-1</MinWidth>"), "MinWidth"},
        {"an unwritable output", riverWidthMission("", operatorLayers("DstDataStores", {"blocker/1"})),
            "DstDataStores"},
    },
        {"in/rivers.shp"});
}

} // namespace
} // namespace MissionTest
