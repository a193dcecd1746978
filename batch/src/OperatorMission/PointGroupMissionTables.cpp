// The table of the point-group thinning mission (1): points thinned by a
// share per layer or per region, the points near roads left to the
// point-group network thinning, and listed features kept.

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

const MissionTable kPointGroupSimplifyMission = MissionTable{
    1,
    "ParsePointGroupSimplifyMission",
    "Vel::CartoKernel::PointGroupSimplify",
    RoleWalk::ListInputs,
    {
        // Each layer element carries deletePercent and MaxLength; the
        // region layer, the road layers and the kept features are read by
        // the handler.
        {"Layers", "point", true},
    },
    {
        {"*", "output", "point"},
    },
    {
        {"DiffrenctRegion/Field", SettingKind::Text, Narrowing::None, nullptr, nullptr, SetterTime::Deferred, false,
            nullptr, nullptr,
            "the field of the region layer (`DiffrenctRegion/FilePath`, else `DataSource`) giving each region's "
            "percentage to remove; with it the points are thinned region by region"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
    false, // the first occurrence of a setting counts
    true,  // ParaOut is read
    SettingsAt::ParaIn,
};

std::vector<const MissionTable*> pointGroupMissionTables()
{
    return {&kPointGroupSimplifyMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
