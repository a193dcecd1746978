// The tables of the missions that rework boundaries and road crossings with
// RefineOps operators: boundary lines turned head to tail (147) and small
// road crossings removed and repaired (173).

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kBoundaryReal = SettingKind::Real;
constexpr SettingKind kBoundaryInteger = SettingKind::Integer;
constexpr SettingKind kBoundaryBoolean = SettingKind::Boolean;
constexpr Narrowing kBoundaryPlain = Narrowing::None;
constexpr SetterTime kBoundaryLater = SetterTime::Deferred;

} // namespace

const MissionTable kBoundaryDirChangeMission = refusingNegative(MissionTable{
    147,
    "ParseBoundaryDirChangeMission",
    "Vel::RefineOps::BoundaryDirChange",
    RoleWalk::NamedElements,
    {{"FilePath", "source", true}},
    {{"FilePath", "output", "source"}},
    {
        // An element without text still counts: the tolerance is then 0.
        {"FuzzyTolerance", kBoundaryReal, kBoundaryPlain, "setFuzzyTolerance", "0", kBoundaryLater, true},
        {"IntersectionEpsilon", kBoundaryReal, kBoundaryPlain, "setIntersectionEpsilon", "0", kBoundaryLater, true},
        {"RedundancyVertexTolerance", kBoundaryReal, kBoundaryPlain, "setRedundancyVertexTolerance", "0",
            kBoundaryLater, true},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kRoadCrossDeleterMission = refusingNegative(MissionTable{
    173,
    "ParseRoadCrossIdenifyDeleterMission",
    "Vel::RefineOps::RoadCrossIdenifyDeleter",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {
        {"DstDataStores", "result", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"Scale", kBoundaryReal, kBoundaryPlain, nullptr, "0"},
        {"NameIDField", SettingKind::Text, kBoundaryPlain, "setTopoFields", nullptr, kBoundaryLater, false,
            "field name", nullptr, "the field whose equal values make one road; without it no field is compared"},
        {"AngleEpsilon", SettingKind::Angle, kBoundaryPlain, "setAngleEpsilon", "0", kBoundaryLater, false, nullptr,
            nullptr, "the angle below which two roads at a node make a small crossing"},
        {"DistanceEpsilon", SettingKind::Millimetres, kBoundaryPlain, "setDistanceEpsilon", "0", kBoundaryLater,
            false, nullptr, nullptr, "roads of a small crossing no longer than this are removed"},
        {"IsRepair", kBoundaryBoolean, kBoundaryPlain, "setIsRepair", "true"},
        {"IsRepairAddDangle", kBoundaryBoolean, kBoundaryPlain, "setIsRepairAddDangle", "true"},
        {"FuzzyTolerance", kBoundaryReal, kBoundaryPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kBoundaryReal, kBoundaryPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kBoundaryReal, kBoundaryPlain, "setRedundancyVertexTolerance", "0"},
        {"TopoProcessType", kBoundaryInteger, Narrowing::SignWidened, "setTopoProcessType", "0"},
        {"LinkArcStyle", kBoundaryInteger, Narrowing::Byte, "setLinkArcStyle", "0"},
        {"MemeoryLinkFIDs", kBoundaryBoolean, kBoundaryPlain, "setMemeoryLinkFIDs", "true"},
    },
},
    {"Scale", "DistanceEpsilon", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

std::vector<const MissionTable*> boundaryRefineMissionTables()
{
    return {&kBoundaryDirChangeMission, &kRoadCrossDeleterMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
