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

constexpr SettingKind kReliefReal = SettingKind::Real;
constexpr SettingKind kReliefBoolean = SettingKind::Boolean;
constexpr SettingKind kReliefText = SettingKind::Text;
constexpr SettingKind kReliefMillimetres = SettingKind::Millimetres;
constexpr Narrowing kReliefPlain = Narrowing::None;
constexpr SetterTime kReliefLater = SetterTime::Deferred;

// The repair mode of 198 is written as a number and truncated toward zero;
// whether the mode is one the operator has is the handler's to judge.
bool contourRepairMode(const MissionElement* parameter, CallPlan& plan)
{
    const MissionElement* element = firstChildElement(parameter, "RepairMode");
    const std::string text = trimString(elementText(element));
    bool accepted = false;
    const double written = stringToDouble(text, &accepted);
    if (!accepted || !std::isfinite(written) || std::fabs(written) >= 1e9)
        return true;
    const int mode = static_cast<int>(std::trunc(written));
    plan.values["RepairMode"] = mode;
    plan.deferredCalls.insert(plan.deferredCalls.begin(), PlannedCall{"setRepairMode", mode, "RepairMode"});
    return true;
}

} // namespace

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
        {"HeightField", kReliefText, kReliefPlain, "setHeightField", nullptr, kReliefLater, false, nullptr, nullptr,
            "the contour field holding the height"},
        {"RedundancyVertexEpsilon", kReliefReal, kReliefPlain, "setRedundancyVertexEpsilon", nullptr},
        {"ExtremalDeltaHeight", kReliefReal, kReliefPlain, "setExtremalDeltaHeight", nullptr},
        {"ExtremalDeltaDis", kReliefReal, kReliefPlain, "setExtremalDeltaDis", nullptr},
    },
},
    {"RedundancyVertexEpsilon", "ExtremalDeltaHeight", "ExtremalDeltaDis"});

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
        {"HeightField", kReliefText, kReliefPlain, "setHeightField", nullptr, kReliefLater, false, nullptr, nullptr,
            "the contour field holding the height"},
        {"RedundancyVertexEpsilon", kReliefReal, kReliefPlain, "setRedundancyVertexEpsilon", nullptr},
        {"ExtremalDeltaHeight", kReliefReal, kReliefPlain, "setExtremalDeltaHeight", nullptr},
    },
},
    {"RedundancyVertexEpsilon", "ExtremalDeltaHeight"});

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
        {"Scale", kReliefReal, kReliefPlain, nullptr, "0"},
        {"RepairMode", kReliefReal, kReliefPlain, nullptr, nullptr, kReliefLater, false, "truncated to a whole number",
            "1, 2 or 3; absent or any other fails the mission",
            "1 and 3 write the revised contours and restricting lines, 2 the revised contours only"},
        {"RingSearch", kReliefBoolean, kReliefPlain, "setRingSearch", nullptr},
        {"DistanceEpsilon", kReliefMillimetres, kReliefPlain, "setDistanceEpsilon", nullptr},
        {"HeightField", kReliefText, kReliefPlain, "setHeightField", nullptr},
        {"RestrictHeightField", kReliefText, kReliefPlain, "setResHeightField", nullptr},
        {"Interval", kReliefReal, kReliefPlain, "setInterval", nullptr},
    },
    contourRepairMode,
},
    {"DistanceEpsilon", "Interval"});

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
        {"Scale", kReliefReal, kReliefPlain, nullptr, "0"},
        {"BufferDistance", kReliefMillimetres, kReliefPlain, "setBufferDistance", nullptr},
        {"HeightField", kReliefText, kReliefPlain, "setHeightField", nullptr},
        {"PointAngleField", kReliefText, kReliefPlain, "setPointAngleField", nullptr, kReliefLater, false, nullptr,
            nullptr, "the field the angle is written into"},
        {"HighToLow", kReliefBoolean, kReliefPlain, "setHighToLow", nullptr},
        {"Horizontal", kReliefBoolean, kReliefPlain, "setHorizontal", nullptr},
        {"AngleDegreeMeasure", kReliefBoolean, kReliefPlain, "setAngleDegreeMeasure", nullptr},
    },
},
    {"BufferDistance"});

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
        {"HeightFeildName", kReliefText, kReliefPlain, "setHeightField", nullptr, kReliefLater, false, nullptr,
            nullptr, "the field the height is written into"},
    },
};

std::vector<const MissionTable*> contourPointMissionTables()
{
    return {&kDataFeatureContourPointMission, &kContourLineResiverMission, &kDataVIPContourPointMission,
        &kDataOrientedRefContourMission, &kCacHeightFromDemOrTimMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
