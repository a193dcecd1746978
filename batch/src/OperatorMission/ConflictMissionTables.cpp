// The tables of the missions that move point symbols off what they must
// not cover with RefineOps conflict operators: points out of restricting
// polygons (178).

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// The unified symbol sizes of 178 are whole map millimetres: the operator
// takes half of them in ground units, the defaults included, once a Scale
// is given.
bool pointPolygonHalfSizes(const MissionElement*, CallPlan& plan)
{
    if (plan.scale <= 0.0)
        return true;
    for (PlannedCall& call : plan.deferredCalls) {
        if (call.setter == "setUnifyPointSymbolX" || call.setter == "setUnifyPointSymbolY")
            call.value = std::get<double>(call.value) * plan.scale * 0.001 * 0.5;
    }
    return true;
}

} // namespace

const MissionTable kPointPolygonConflictMission = refusingNegative(MissionTable{
    178,
    "ParsePointPolygonConflictSolverMission",
    "Vel::RefineOps::PointPolygonConflictSolver",
    RoleWalk::ChildNotes,
    {
        {"restrictPolygon", "restrict"},
        {"*", "source", true},
    },
    {{"DstDataStores", "result", "source"}},
    {
        {"Scale", SettingKind::Real, Narrowing::None, nullptr, "0"},
        {"PointSymbolX", SettingKind::Real, Narrowing::None, "setUnifyPointSymbolX", "0.1", SetterTime::Deferred,
            false, "map millimetres (half of it x Scale x 0.001) with a Scale; as written without one", nullptr,
            "the symbol width of a point layer without its own epsilonX"},
        {"PointSymbolY", SettingKind::Real, Narrowing::None, "setUnifyPointSymbolY", "0.1", SetterTime::Deferred,
            false, "map millimetres (half of it x Scale x 0.001) with a Scale; as written without one", nullptr,
            "the symbol height of a point layer without its own epsilonY"},
        {"FlagField", SettingKind::Text, Narrowing::None, "setFlagField", "FlagID", SetterTime::Deferred, false,
            "field name", nullptr, "marks the moved points with 1"},
    },
    &pointPolygonHalfSizes,
},
    {"Scale", "PointSymbolX", "PointSymbolY"});

std::vector<const MissionTable*> conflictMissionTables()
{
    return {&kPointPolygonConflictMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
