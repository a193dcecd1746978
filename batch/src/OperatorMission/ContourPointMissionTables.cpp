// The tables of the contour and height missions beside 197: feature points
// (188) and VIP points (208) of contours, contours revised at sheet frames
// (198), points oriented by the contours around them (210) and heights from
// a DEM or a TIN (218).

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <cmath>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Builds one constant table for each of missions 188, 198, 208, 210 and 218, and
// contourPointMissionTables hands their addresses out. A table ties a mission id to its handler
// name, the class it runs, its input and output roles, and a row for each setting. A row that
// names a setter passes its value there; one with a null setter is a setting no setter of the
// table receives. RepairMode of 198 has its own reader, contourRepairMode, which writes into the
// same CallPlan. The aliases below only keep the rows short.
constexpr SettingKind kContourPointReal = SettingKind::Real;
constexpr SettingKind kContourPointBoolean = SettingKind::Boolean;
constexpr SettingKind kContourPointText = SettingKind::Text;
constexpr SettingKind kContourPointMillimetres = SettingKind::Millimetres;
constexpr Narrowing kContourPointPlain = Narrowing::None;
constexpr SetterTime kContourPointLater = SetterTime::Deferred;

// The repair mode of 198 is written as a number and truncated toward zero;
// whether the mode is one the operator has is the handler's to judge.
bool contourRepairMode(const MissionElement* parameter, CallPlan& plan)
{
    // Unreadable text leaves the plan untouched and still returns true, so this reader does not
    // itself refuse a mission for its mode.
    const MissionElement* element = firstChildElement(parameter, "RepairMode");
    const std::string text = trimString(elementText(element));
    bool accepted = false;
    const double written = stringToDouble(text, &accepted);
    // The finite test is needed for NaN, which would pass the size comparison. The 1e9 limit keeps
    // the value inside the range of int, since casting a double that does not fit is undefined.
    if (!accepted || !std::isfinite(written) || std::fabs(written) >= 1e9)
        return true;
    // Truncation drops the fraction on either side of zero: 2.9 gives 2 and -0.5 gives 0, which is
    // then planned like any other number.
    const int mode = static_cast<int>(std::trunc(written));
    plan.values["RepairMode"] = mode;
    // Inserted at the front, so setRepairMode runs ahead of the deferred calls already in the
    // plan; appending would put it after them. The mode is stored in the plan's values as well as
    // in the call.
    plan.deferredCalls.insert(plan.deferredCalls.begin(), PlannedCall{"setRepairMode", mode, "RepairMode"});
    return true;
}

} // namespace

// The three names after the table are its Real rows; a new numeric row has to be added there too
// if it is to be covered by refusingNegative.
const MissionTable kDataFeatureContourPointMission = refusingNegative(MissionTable{
    188,
    "ParseDataFeatureContourPointMission",
    "Vel::RefineOps::DataFeatureContourPoint",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"HeightField", kContourPointText, kContourPointPlain, "setHeightField", nullptr, kContourPointLater, false, nullptr, nullptr,
            "the contour field holding the height"},
        {"RedundancyVertexEpsilon", kContourPointReal, kContourPointPlain, "setRedundancyVertexEpsilon", nullptr},
        {"ExtremalDeltaHeight", kContourPointReal, kContourPointPlain, "setExtremalDeltaHeight", nullptr},
        {"ExtremalDeltaDis", kContourPointReal, kContourPointPlain, "setExtremalDeltaDis", nullptr},
    },
},
    {"RedundancyVertexEpsilon", "ExtremalDeltaHeight", "ExtremalDeltaDis"});

// Close to 188 but with no ExtremalDeltaDis row, so the list after the table holds two names and
// not three.
const MissionTable kDataVIPContourPointMission = refusingNegative(MissionTable{
    208,
    "ParseDataVIPContourPointMission",
    "Vel::CartoKernel::DataVIPContourPoint",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"HeightField", kContourPointText, kContourPointPlain, "setHeightField", nullptr, kContourPointLater, false, nullptr, nullptr,
            "the contour field holding the height"},
        {"RedundancyVertexEpsilon", kContourPointReal, kContourPointPlain, "setRedundancyVertexEpsilon", nullptr},
        {"ExtremalDeltaHeight", kContourPointReal, kContourPointPlain, "setExtremalDeltaHeight", nullptr},
    },
},
    {"RedundancyVertexEpsilon", "ExtremalDeltaHeight"});

// RepairMode names no setter because contourRepairMode, given as the last member, queues
// setRepairMode itself. Scale and RepairMode are missing from the closing list, so a mode of -1
// goes through the reader and reaches the handler as -1. All three outputs name the `source` role,
// the restricting lines' output included. The setting RestrictHeightField goes to the setter
// setResHeightField.
const MissionTable kContourLineResiverMission = refusingNegative(MissionTable{
    198,
    "ParseContourLineResiverMission",
    "Vel::RefineOps::ContourLineResiver",
    RoleWalk::RoleLists,
    {
        {"SourceDataStore", "source", true},
        {"RestrictLineDataStore", "restrict"},
        {"RulerDataStore", "ruler"},
    },
    {
        {"DstSourceDataStore", "sourceOutput", "source"},
        {"DstRestrictDataStore", "restrictOutput", "source"},
        {"DstDataStore", "output", "source"},
    },
    {
        {"Scale", kContourPointReal, kContourPointPlain, nullptr, "0"},
        {"RepairMode", kContourPointReal, kContourPointPlain, nullptr, nullptr, kContourPointLater, false, "truncated to a whole number",
            "1, 2 or 3; absent or any other fails the mission",
            "1 and 3 write the revised contours and restricting lines, 2 the revised contours only"},
        {"RingSearch", kContourPointBoolean, kContourPointPlain, "setRingSearch", nullptr},
        {"DistanceEpsilon", kContourPointMillimetres, kContourPointPlain, "setDistanceEpsilon", nullptr},
        {"HeightField", kContourPointText, kContourPointPlain, "setHeightField", nullptr},
        {"RestrictHeightField", kContourPointText, kContourPointPlain, "setResHeightField", nullptr},
        {"Interval", kContourPointReal, kContourPointPlain, "setInterval", nullptr},
    },
    contourRepairMode,
},
    {"DistanceEpsilon", "Interval"});

// PointAngleField is the only row here whose setter is marked deferred; the others take the row's
// default time. Only BufferDistance is in the closing list, so a negative Scale is not covered by
// it.
const MissionTable kDataOrientedRefContourMission = refusingNegative(MissionTable{
    210,
    "ParseDataOrientedRefContourMission",
    "Vel::RefineOps::DataOrientedRefContour",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
        {"RestrictLineDataStore", "restrict"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kContourPointReal, kContourPointPlain, nullptr, "0"},
        {"BufferDistance", kContourPointMillimetres, kContourPointPlain, "setBufferDistance", nullptr},
        {"HeightField", kContourPointText, kContourPointPlain, "setHeightField", nullptr},
        {"PointAngleField", kContourPointText, kContourPointPlain, "setPointAngleField", nullptr, kContourPointLater, false, nullptr,
            nullptr, "the field the angle is written into"},
        {"HighToLow", kContourPointBoolean, kContourPointPlain, "setHighToLow", nullptr},
        {"Horizontal", kContourPointBoolean, kContourPointPlain, "setHorizontal", nullptr},
        {"AngleDegreeMeasure", kContourPointBoolean, kContourPointPlain, "setAngleDegreeMeasure", nullptr},
    },
},
    {"BufferDistance"});

// The one setting is a text, so there is no number to guard and the table is not wrapped in
// refusingNegative. The key HeightFeildName is matched as spelled and its value goes to
// setHeightField.
const MissionTable kCacHeightFromDemOrTimMission = MissionTable{
    218,
    "ParseCacHeightFromDemOrTimMission",
    "Vel::CartoKernel::CacHeightFromDemOrTim",
    RoleWalk::Standard,
    {
        {"SrcDataStore", "source", true},
        {"TinDataStore", "tin", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        {"DstDataStore", "output", "source"},
    },
    {
        {"HeightFeildName", kContourPointText, kContourPointPlain, "setHeightField", nullptr, kContourPointLater, false, nullptr,
            nullptr, "the field the height is written into"},
    },
};

// The pointers refer to constants of this file, so they stay valid for the whole run and the
// caller must not delete them. The vector is new on each call. A table left out of this list is
// not returned, however complete its definition.
std::vector<const MissionTable*> contourPointMissionTables()
{
    return {&kDataFeatureContourPointMission, &kContourLineResiverMission, &kDataVIPContourPointMission,
        &kDataOrientedRefContourMission, &kCacHeightFromDemOrTimMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
