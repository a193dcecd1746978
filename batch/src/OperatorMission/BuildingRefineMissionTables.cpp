// The table of the mission that adjusts roads against the buildings beside
// them, work area by work area.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

const MissionTable kRoadBuildingAdjusterMission = [] {
    MissionTable table{
        104,
        "ParseRoadBuildingAdjusterMission",
        "Vel::RefineOps::DataRoadBuildAdjuster",
        RoleWalk::ParaInNotes,
        {
            {"buildDataStore", "building", true},
            {"roadDataStore", "road", true},
            // Required here: without work areas the operator writes nothing,
            // and the empty result would replace a road layer of its name.
            {"toolDataStore", "tool", true},
        },
        {},
        {
            {"BufferEpsilon", SettingKind::Real, Narrowing::None, "setBufferDis", nullptr, SetterTime::Deferred, true,
                "ground units, never scaled", nullptr, "how near a building may come to a road"},
            {"FilterDistance", SettingKind::Real, Narrowing::None, "setFilterDistance", nullptr, SetterTime::Deferred,
                true, "ground units, never scaled", nullptr, "the distance within which buildings are looked at"},
        },
    };
    return table;
}();

std::vector<const MissionTable*> buildingRefineMissionTables()
{
    return {&kRoadBuildingAdjusterMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
