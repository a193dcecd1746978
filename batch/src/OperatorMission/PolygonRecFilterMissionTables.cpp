// The table of the mission that keeps polygons by the sides of their
// minimum bounding rectangles.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

const MissionTable kPolygonRecFilterMission = MissionTable{
    237,
    "ParsePolygonRecFilterMission",
    "Vel::CartoKernel::PolygonRecFilter",
    RoleWalk::RoleLists,
    {
        {"PolygonDataStores", "polygon", true},
    },
    {
        {"DstDataStores", "output", "polygon"},
    },
    {
        // The method attribute counts even on an element without text.
        {"MinRecWidth/@Method", SettingKind::Integer, Narrowing::None, "setWidthFilterMethod", "0",
            SetterTime::Deferred, false, nullptr, "0 <, 1 =, 2 >, 3 <=, 4 >=; any other passes nothing",
            "how the shorter side of a polygon's rectangle is compared with MinRecWidth"},
        {"MinRecWidth", SettingKind::Real, Narrowing::None, "setWidthFilterValue", "0", SetterTime::Deferred, false,
            "ground units", nullptr, "the width the shorter side is compared with"},
        {"MinRecLength/@Method", SettingKind::Integer, Narrowing::None, "setLengthFilterMethod", "0",
            SetterTime::Deferred, false, nullptr, "0 <, 1 =, 2 >, 3 <=, 4 >=; any other passes nothing",
            "how the longer side of a polygon's rectangle is compared with MinRecLength"},
        {"MinRecLength", SettingKind::Real, Narrowing::None, "setLengthFilterValue", "0", SetterTime::Deferred, false,
            "ground units", nullptr, "the length the longer side is compared with"},
    },
};

std::vector<const MissionTable*> polygonRecFilterMissionTables()
{
    return {&kPolygonRecFilterMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
