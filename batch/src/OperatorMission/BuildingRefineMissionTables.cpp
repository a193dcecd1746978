// The tables of the missions that adjust roads against the buildings
// beside them, work area by work area, and buildings and huts against each
// other.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

// ParaInNotes matches the note of each element directly under ParaIn, not of a Layers group. The
// output list is empty, so walkOutputs plans no output for this mission, whatever ParaOut holds.
// Both distances are Real and skip the map scale, and having no default they plan no call when
// they are left out or unreadable.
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

// The two area settings are in squared ground units and the two others in plain ground units; all
// four are Real, since SquareMillimetres or Millimetres would multiply in a scale that this table
// does not read. ProcessCross is the element name and setCrossProcess the setter, so a search for
// one does not find the other.
const MissionTable kPolygonAdjusterMission = [] {
    MissionTable table{
        105,
        "ParsePolygonAdjusterMission",
        "Vel::RefineOps::DataPolygonAdjuster",
        RoleWalk::ParaInNotes,
        {
            {"buildingLayer", "building", true},
            {"hutLayer", "hut", true},
        },
        {},
        {
            {"IntersectAreaEpsilon", SettingKind::Real, Narrowing::None, "setIntersectAreaEpsilon", nullptr,
                SetterTime::Deferred, true, "ground units squared, never scaled"},
            {"RemainAreaEpsilon", SettingKind::Real, Narrowing::None, "setRemainAreaEpsilon", nullptr,
                SetterTime::Deferred, true, "ground units squared, never scaled", nullptr,
                "huts meeting no building are kept from this area on"},
            {"OffsetEpsilon", SettingKind::Real, Narrowing::None, "setOffsetEpsilon", nullptr, SetterTime::Deferred,
                true, "ground units, never scaled"},
            {"ShrinkEpsilon", SettingKind::Real, Narrowing::None, "setShrinkEpsilon", nullptr, SetterTime::Deferred,
                true, "ground units, never scaled"},
            {"FilterHutInRing", SettingKind::Boolean, Narrowing::None, "setFilterHutInRing", nullptr,
                SetterTime::Deferred, true},
            {"ProcessCross", SettingKind::Boolean, Narrowing::None, "setCrossProcess", nullptr, SetterTime::Deferred,
                true},
        },
    };
    return table;
}();

// Callers get addresses of the tables, not copies, so a table has to stay at namespace scope to
// outlive the returned vector.
std::vector<const MissionTable*> buildingRefineMissionTables()
{
    return {&kRoadBuildingAdjusterMission, &kPolygonAdjusterMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
