// One table applied to a recording stand-in operator: the calls reach it in
// row order with their converted values, a wrong-kind text warns and keeps
// the default, a byte out of range fails before any call, and a setter the
// handler does not bind fails naming it.

#include "../MissionTestSupport.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/OperatorMission/MissionTable.h>
#include <TaskRunner/OperatorMission/OperatorStores.h>

#include <StoreCore/LastError.h>

#include <sstream>

namespace {

using namespace Vel::TaskRunner::OperatorMission;
using MissionTest::ParsedMission;
using Vel::StoreCore::LastError;

// Writes down each setter call as "name=value" text, so that comparing one list checks setter,
// order and converted value together. The tests plan a mission from kRecordedTable, and applyCalls
// then finds the planned setter name in recordedSetters() and invokes the member here. A new
// setter therefore needs a member, a table row and a binding under the same name.
struct RecordingOperator {
    std::vector<std::string> calls;
    void record(const char* name, const std::string& value) { calls.push_back(std::string(name) + "=" + value); }
    static std::string number(double value)
    {
        // Default stream formatting drops trailing zeros and keeps six significant digits: 5.0 is
        // recorded as 5 and 12.5 as 12.5, the spelling the expected lists use.
        std::ostringstream out;
        out << value;
        return out.str();
    }
    void setLength(double value) { record("setLength", number(value)); }
    void setArea(double value) { record("setArea", number(value)); }
    void setReal(double value) { record("setReal", number(value)); }
    void setCount(int value) { record("setCount", std::to_string(value)); }
    void setStyle(unsigned char value) { record("setStyle", std::to_string(value)); }
    void setFlag(bool value) { record("setFlag", value ? "true" : "false"); }
    void setConnection(const char* text) { record("setConnection", text); }
};

// Row order is the call order the cases expect, whatever order the mission lists its settings in.
// The Scale row has no setter and feeds the conversion of the millimetre rows. Style and Flag have
// defaults and so appear in every expected list; rows with a null default appear only when the
// mission gives a value.
const MissionTable kRecordedTable{
    901,
    "ParseRecordedMission",
    "RecordingOperator",
    RoleWalk::Standard,
    {},
    {},
    {
        {"Scale", SettingKind::Real, Narrowing::None, nullptr, "0"},
        {"Length", SettingKind::Millimetres, Narrowing::None, "setLength", nullptr},
        {"Area", SettingKind::SquareMillimetres, Narrowing::None, "setArea", nullptr},
        {"Real", SettingKind::Real, Narrowing::None, "setReal", nullptr},
        {"Count", SettingKind::Integer, Narrowing::None, "setCount", nullptr},
        {"Style", SettingKind::Integer, Narrowing::Byte, "setStyle", "7"},
        {"Flag", SettingKind::Boolean, Narrowing::None, "setFlag", "false"},
        {"Connection", SettingKind::Connection, Narrowing::None, "setConnection", nullptr},
    },
};

const SetterBinding<RecordingOperator>& recordedSetters()
{
    using Op = RecordingOperator;
    static const SetterBinding<Op> kSetters = {
        {"setLength", bindSetter<Op, double>(&Op::setLength)},
        {"setArea", bindSetter<Op, double>(&Op::setArea)},
        {"setReal", bindSetter<Op, double>(&Op::setReal)},
        {"setCount", bindSetter<Op, int>(&Op::setCount)},
        {"setStyle", bindSetter<Op, unsigned char>(&Op::setStyle)},
        {"setFlag", bindSetter<Op, bool>(&Op::setFlag)},
        {"setConnection", bindTextSetter<Op>(&Op::setConnection)},
    };
    return kSetters;
}

std::string recordedMission(const std::string& settings)
{
    return "<Mission id=\"901\"><ParaIn><Parameter>" + settings + "</Parameter></ParaIn><ParaOut/></Mission>";
}

TEST(RecordedCalls, ReachTheOperatorInRowOrderWithTheirValues)
{
    struct Case {
        const char* settings;
        std::vector<std::string> calls;
        const char* warned; // "" when nothing warns
    };
    // At Scale 10000 a millimetre stands for 10 units, so Length 0.5 becomes 5 and Area 2 becomes
    // 2 * 10 * 10 = 200; Scale 0 leaves both as written. 12.5mm reads as far as it fits: 12.5 as a
    // real, 12 as an integer. An empty Count makes neither call nor warning.
    const std::vector<Case> cases = {
        {"<Scale>10000</Scale><Area>2</Area><Length>0.5</Length>",
            {"setLength=5", "setArea=200", "setStyle=7", "setFlag=false"}, ""},
        {"<Scale>0</Scale><Length>0.5</Length><Area>2</Area>",
            {"setLength=0.5", "setArea=2", "setStyle=7", "setFlag=false"}, ""},
        {"<Real>12.5mm</Real><Count>12.5mm</Count>", {"setReal=12.5", "setCount=12", "setStyle=7", "setFlag=false"},
            ""},
        {"<Flag>True</Flag><Style>255</Style>", {"setStyle=255", "setFlag=false"}, "Flag"},
        {"<Count></Count><Flag>true</Flag>", {"setStyle=7", "setFlag=true"}, ""},
        {"<Connection>topo</Connection>", {"setStyle=7", "setFlag=false", "setConnection=/job/topo.shp"}, ""},
    };
    for (const Case& c : cases) {
        ParsedMission parsed(recordedMission(c.settings));
        // The report is not passed to planMission, yet the planning warnings are read from it
        // below, so it has to be built before the plan.
        Vel::TaskRunner::MissionReport report(parsed.mission());
        CallPlan plan;
        ASSERT_TRUE(planMission(kRecordedTable, parsed.mission(), "/job", plan)) << c.settings;
        RecordingOperator op;
        ASSERT_TRUE(applyCalls(op, recordedSetters(), plan.immediateCalls));
        ASSERT_TRUE(applyCalls(op, recordedSetters(), plan.deferredCalls));
        EXPECT_EQ(op.calls, c.calls) << c.settings;
        const std::vector<std::string>& warnings = report.warnings();
        if (c.warned[0] == '\0') {
            EXPECT_TRUE(warnings.empty()) << c.settings << ": " << warnings.front();
        } else {
            ASSERT_EQ(warnings.size(), 1u) << c.settings;
            EXPECT_NE(warnings[0].find(c.warned), std::string::npos) << warnings[0];
        }
    }
}

TEST(RecordedCalls, AByteOutOfRangeFailsBeforeAnyCall)
{
    // Narrowed without a check, 259 would become 3 and -1 would become 255, both plausible styles;
    // planning has to refuse them instead.
    for (const char* style : {"259", "-1"}) {
        ParsedMission parsed(recordedMission(std::string("<Length>1</Length><Style>") + style + "</Style>"));
        CallPlan plan;
        LastError::clear();
        EXPECT_FALSE(planMission(kRecordedTable, parsed.mission(), "/job", plan)) << style;
        EXPECT_NE(LastError::text().find(std::string("ParaIn/Parameter/Style ") + style), std::string::npos)
            << LastError::text();
    }
}

TEST(RecordedCalls, AnUnboundSetterFailsNamingIt)
{
    ParsedMission parsed(recordedMission("<Length>1</Length>"));
    CallPlan plan;
    ASSERT_TRUE(planMission(kRecordedTable, parsed.mission(), "/job", plan));
    // A copy, because erasing from the shared static binding would change the other tests.
    SetterBinding<RecordingOperator> partial = recordedSetters();
    partial.erase("setStyle");
    RecordingOperator op;
    LastError::clear();
    EXPECT_FALSE(applyCalls(op, partial, plan.deferredCalls));
    EXPECT_NE(LastError::text().find("setStyle"), std::string::npos) << LastError::text();
    // Length 1 stays 1 since Scale defaults to 0. Its row precedes Style, so its call has already
    // reached the operator when the lookup fails; setFlag, which is bound, is not called after the
    // failure.
    EXPECT_EQ(op.calls, (std::vector<std::string>{"setLength=1"}));
}

} // namespace
