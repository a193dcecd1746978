// The table of mission 92: key values repeated across layers, reported
// line by line to a text file and to standard output.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes mission 92, which reads layers and lists no output roles, as a single constant table.
// A lambda builds it once during initialisation, and reportMissionTables passes on its address.
// The settings decide which key values are reported and whether they are also rewritten in the
// layers that were read.
constexpr SettingKind kReportFlag = SettingKind::Boolean;
constexpr Narrowing kReportPlain = Narrowing::None;
constexpr SetterTime kReportLater = SetterTime::Deferred;

} // namespace

// The rows fall into two groups. DealSame, DealNotSame and IsSingleLayerProcess name no setter and
// default to false; the others name a setter and have a null default. DealSame turns a report into
// a change of the input layers, and DealNotSame extends that change to values held by one layer.
// With the flag text P and the value 12, AddFlagPre gives P12 instead of 12P. The keys ending in
// Ext go to setters ending in Flag.
const MissionTable kAttributeCheckInterMission = [] {
    MissionTable table{
        92,
        "ParseDataAttributeCheckInterMission",
        "Vel::OverlayOps::DataAttributeCheckInter",
        // Each layer element's own attribute "field" names its key fields:
        // read by the handler.
        RoleWalk::ListInputs,
        {{"*", "layers", true}},
        {},
        {
            {"IgnoreNullValue", kReportFlag, kReportPlain, "setIgnoreNullValue", nullptr, kReportLater, false,
                nullptr, nullptr, "empty key values left out"},
            {"DealSame", kReportFlag, kReportPlain, nullptr, "false", kReportLater, false, nullptr, nullptr,
                "the repeated values rewritten in their layers with the layer's flag text"},
            {"PointLayerExt", SettingKind::Text, kReportPlain, "setPointLayerFlag", nullptr, kReportLater, false,
                nullptr, nullptr, "the flag text of point layers"},
            {"LineLayerExt", SettingKind::Text, kReportPlain, "setLineLayerFlag", nullptr, kReportLater, false,
                nullptr, nullptr, "the flag text of line layers"},
            {"PolygonLayerExt", SettingKind::Text, kReportPlain, "setPolygonLayerFlag", nullptr, kReportLater,
                false, nullptr, nullptr, "the flag text of polygon layers"},
            {"DealNotSame", kReportFlag, kReportPlain, nullptr, "false", kReportLater, false, nullptr, nullptr,
                "values held by one layer reported (and, with DealSame, rewritten) too"},
            {"AddFlagPre", kReportFlag, kReportPlain, "setAddFlagPre", nullptr, kReportLater, false, nullptr,
                nullptr, "the flag put before the value instead of after it"},
            {"AccumulatePre", kReportFlag, kReportPlain, "setAccumulatePre", nullptr, kReportLater, false, nullptr,
                nullptr, "the number of a flag put before it"},
            {"SameAddNum", kReportFlag, kReportPlain, "setSameAddNum", nullptr, kReportLater, false, nullptr,
                nullptr, "the flags of layers of one kind numbered"},
            {"IsSingleLayerProcess", kReportFlag, kReportPlain, nullptr, "false", kReportLater, false, nullptr,
                nullptr, "each layer checked on its own instead of all together"},
        },
    };
    return table;
}();

std::vector<const MissionTable*> reportMissionTables()
{
    // Returns a list even for one table, the same form as the other table functions, so callers
    // can treat them alike.
    return {&kAttributeCheckInterMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
