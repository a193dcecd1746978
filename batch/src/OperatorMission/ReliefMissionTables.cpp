// The tables of the relief missions that work on a contour layer in place:
// contour values arranged (75) and contour lines inserted (76).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kReliefReal = SettingKind::Real;
constexpr SettingKind kReliefText = SettingKind::Text;
constexpr Narrowing kReliefPlain = Narrowing::None;
constexpr const char* kReliefGround = "ground metres (layer units)";

MissionTable contourInPlaceTable(MissionTable table)
{
    table.lastOccurrence = true;
    table.readsParaOut = false;
    return table;
}

} // namespace

const MissionTable kContourArrayMission = contourInPlaceTable(refusingNegative(MissionTable{
    75,
    "ParseContourArrayMission",
    "Vel::CartoKernel::ContourLineGener",
    RoleWalk::NamedElements,
    {{"FilePath", "contours", true}},
    {},
    {
        {"FuzzyTopoTorlerence", kReliefReal, kReliefPlain, "setFuzzyTopoTorlerence", "0", SetterTime::Deferred,
            false, kReliefGround},
        {"IntersectionTopoTorlerence", kReliefReal, kReliefPlain, "setIntersectionTopoTorlerence", "0",
            SetterTime::Deferred, false, kReliefGround},
        {"ArrayIntervalValue", kReliefReal, kReliefPlain, "setArrayIntervalValue", "0", SetterTime::Deferred, false,
            "count", "above 0 (truncated)", "intermediate contours between two index contours"},
        {"ArrayTorlerence", kReliefReal, kReliefPlain, "setArrayTorlerence", "0", SetterTime::Deferred, false,
            kReliefGround, nullptr, "kept for older mission files; the arrangement does not read it"},
        {"ShouQuLineCode", kReliefText, kReliefPlain, "setShouQuLineCode", "", SetterTime::Deferred, false, nullptr,
            nullptr, "the code written into intermediate contours"},
        {"JiQuLineCode", kReliefText, kReliefPlain, "setJiQuLineCode", "", SetterTime::Deferred, false, nullptr,
            nullptr, "the code written into index contours"},
        {"EleFieldName", kReliefText, kReliefPlain, "setEleFieldName", "", SetterTime::Deferred, false,
            "field name", "required by the arrangement", "the elevation field"},
        {"CodeFieldName", kReliefText, kReliefPlain, "setCodeFieldName", "", SetterTime::Deferred, false,
            "field name", "required by the arrangement", "the field that receives the code"},
    },
},
    {"FuzzyTopoTorlerence", "IntersectionTopoTorlerence", "ArrayTorlerence"}));

const MissionTable kContourInsertMission = contourInPlaceTable(refusingNegative(MissionTable{
    76,
    "ParseContourInsertMission",
    "Vel::CartoKernel::ContourLineGener",
    RoleWalk::NamedElements,
    {{"FilePath", "contours", true}},
    {},
    {
        {"FuzzyTopoTorlerence", kReliefReal, kReliefPlain, "setFuzzyTopoTorlerence", "0", SetterTime::Deferred,
            false, kReliefGround},
        {"IntersectionTopoTorlerence", kReliefReal, kReliefPlain, "setIntersectionTopoTorlerence", "0",
            SetterTime::Deferred, false, kReliefGround},
        {"LinkMaxDis", kReliefReal, kReliefPlain, "setLinkMaxDis", "0", SetterTime::Deferred, false, kReliefGround,
            nullptr, "half side of the square searched around an open end for the end it is linked to"},
        {"LinkPecent", kReliefReal, kReliefPlain, "setLinkPecent", "0", SetterTime::Deferred, false, "fraction",
            nullptr, "longest gap, as a share of its line's length, across which a line is closed on itself"},
        {"EleFieldName", kReliefText, kReliefPlain, "setEleFieldName", "", SetterTime::Deferred, false,
            "field name", "without it nothing is linked", "the elevation field; only ends of one elevation link"},
    },
},
    {"FuzzyTopoTorlerence", "IntersectionTopoTorlerence", "LinkMaxDis", "LinkPecent"}));

std::vector<const MissionTable*> reliefMissionTables()
{
    return {&kContourArrayMission, &kContourInsertMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
