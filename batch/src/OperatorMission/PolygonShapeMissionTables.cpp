// The tables of the missions that run the CartoOps polygon shape and
// topology operators.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

// HoleAreaEpsilon is an area and must stay SquareMillimetres: where 1 mm on the map stands for 10
// m, 1 square millimetre stands for 100 square metres, not 10. With its default of 0 no hole is
// smaller than the limit, so mode 1 has nothing to fill until a value is given. Scale defaults to
// -1 here, where the other tables with a Scale row use 0.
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

// The outputs follow the reference lines, not the points that are extended. ProcessMode 3 is 1 + 2
// and lets extensions leave through both short and long sides; 0 allows neither. BufferWidth is in
// ground units although other tables use that name for millimetres: 50 searches a square 100 wide.
// Zero is the widest search, not the narrowest, so it must not be treated as an empty range.
const MissionTable kPointExtendToLineMission = refusingNegative(MissionTable{
    259,
    "ParseDataPointExtendToLineMission",
    "Vel::CartoKernel::DataPointExtendToLine",
    RoleWalk::Standard,
    {
        {"PointDataStores", "point", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"RefDataStores", "reference", true},
        {"RefPolygonDataStores", "polygon", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        {"DstDataStores", "output", "reference"},
    },
    {
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance", "0"},
        {"NameField", SettingKind::List, Narrowing::None, "addNameFields", nullptr},
        {"ProcessMode", SettingKind::Integer, Narrowing::Byte, "setProcessMode", "0", SetterTime::Deferred, false,
            "bit sum", nullptr, "1: extensions may leave a polygon through its short sides, 2: through its long sides"},
        {"BufferWidth", SettingKind::Real, Narrowing::None, "setBufferWidth", "0", SetterTime::Deferred, false,
            "ground units, never scaled", nullptr, "the half side of the square a line is looked for in; 0: anywhere"},
        {"FlagField", SettingKind::Text, Narrowing::None, "setFlagField", ""},
        {"FlagValue", SettingKind::Text, Narrowing::None, "setFlagValue", ""},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferWidth"});

std::vector<const MissionTable*> polygonShapeMissionTables()
{
    // Both tables are returned by address, so each must remain a namespace-scope constant and
    // never become a local of this function.
    return {&kPolygonHoleFillerMission, &kPointExtendToLineMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
