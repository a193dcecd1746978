// The table of the mission that cuts polygons along road lines with a
// RefineOps operator (155): the wide and the thin parts and the polygons no
// road meets each into their own outputs.

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

const MissionTable kPolygonCutWithLineMission = refusingNegative(MissionTable{
    155,
    "ParsePolygonCutWithLineMission",
    "Vel::RefineOps::PolygonCutWithLine",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, true},
        {"RoadDataStore", "road", false, true},
    },
    {
        {"BigDataStores", "wide", "source"},
        {"SmallDataStores", "thin", "source"},
        {"NoIntersectDataStores", "noIntersect", "source"},
    },
    {
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance", "0"},
        {"AreaScale", SettingKind::Real, Narrowing::None, "setAreaScale", "0.05", SetterTime::Deferred, false,
            "ratio", nullptr, "a part of a cut polygon smaller than this share of its largest part is a thin part"},
        {"AreaEpsilon", SettingKind::Real, Narrowing::None, "setAreaEpsilon", "0", SetterTime::Deferred, false,
            "square ground units", nullptr, "above 0, a thin part must also be smaller than this area"},
        {"IsResultMerge", SettingKind::Boolean, Narrowing::None, "setResultMerge", "false"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "AreaScale", "AreaEpsilon"});

std::vector<const MissionTable*> polygonRefineMissionTables()
{
    return {&kPolygonCutWithLineMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
