// The tables of the missions that run the CartoOps polygon shape operators.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

const MissionTable kPolygonHoleFillerMission = refusingNegative(MissionTable{
    256,
    "ParsePolygonHoleFillerMission",
    "Vel::CartoKernel::PolygonHoleFiller",
    RoleWalk::RoleLists,
    {
        {"SourceDataStore", "source", true},
        {"CheckDataStore", "check"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", SettingKind::Real, Narrowing::None, nullptr, "-1"},
        {"HoleAreaEpsilon", SettingKind::SquareMillimetres, Narrowing::None, "setHoleAreaEpsilon", "0",
            SetterTime::Deferred, false, nullptr, nullptr, "holes smaller than this are filled"},
        // Without a mode the operator writes nothing: the mission needs one.
        {"ProcessMode", SettingKind::Integer, Narrowing::SignWidened, "setProcessMode", nullptr, SetterTime::Deferred,
            false, nullptr, "1 or 2; absent or any other value fails the mission",
            "1 fills the small holes no check feature meets, 2 writes the check features that meet holes"},
        {"LengthRatio", SettingKind::Real, Narrowing::None, "setLengthRatio", "0"},
        {"AreaRatio", SettingKind::Real, Narrowing::None, "setAreaRatio", "0"},
        {"AssociationType", SettingKind::Integer, Narrowing::None, "setAssociationType", "0"},
    },
},
    {"HoleAreaEpsilon", "LengthRatio", "AreaRatio"});

std::vector<const MissionTable*> polygonShapeMissionTables()
{
    return {&kPolygonHoleFillerMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
