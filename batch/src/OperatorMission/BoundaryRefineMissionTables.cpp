// The tables of the missions that rework boundaries, road crossings and
// point positions with RefineOps operators: boundary lines turned head to
// tail (147), boundaries cut where they cross (151), small road crossings
// removed and repaired (173) and points remade onto standard lines (177).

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
// Written out in rows that go on past the setter time, since the fields are positional; rows that
// end at the default value leave it to the struct.
constexpr SetterTime kBoundaryLater = SetterTime::Deferred;

} // namespace

// Mission 147. The true after the setter time makes an empty element count. With a default of 0
// the number is the same either way, but if the default were 0.0001, a missing FuzzyTolerance
// would give 0.0001 and an empty one still 0. The list behind the table repeats the row paths as
// text, so renaming a setting means changing it in both places.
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

// The clip epsilons are not settings: a Tolerances element of ParaIn holds
// them, read by the handler.
const MissionTable kBoundaryCrossClipMission = refusingNegative(MissionTable{
    151,
    "ParseBoundaryCrossClipMission",
    "Vel::RefineOps::BoundaryCrossClip",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {
        {"PartLineDataStore", "partLine", "source"},
        {"PartLinePointDataStore", "partLinePoint", "source"},
        {"NormalDataStore", "normal", "source"},
    },
    {
        {"FuzzyTolerance", kBoundaryReal, kBoundaryPlain, "setFuzzyTolerance", "0", kBoundaryLater, true},
        {"IntersectionEpsilon", kBoundaryReal, kBoundaryPlain, "setIntersectionEpsilon", "0", kBoundaryLater, true},
        {"RedundancyVertexTolerance", kBoundaryReal, kBoundaryPlain, "setRedundancyVertexTolerance", "0",
            kBoundaryLater, true},
        {"Scale", kBoundaryReal, kBoundaryPlain, "setScale", "0", kBoundaryLater, false, nullptr, nullptr,
            "turns the clip epsilons of `Tolerances`, map millimetres, into ground units"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "Scale"});

// Mission 173. AngleEpsilon and DistanceEpsilon default to 0, and as no angle lies below 0, a
// mission without AngleEpsilon finds no small crossing to remove. Scale has no setter here, while
// the cross clip table above passes it on with setScale. The tolerance rows also lack the flag
// that lets an empty element count, so they are not read quite like the same names in 147 and 151.
// AngleEpsilon is not in the list of names behind the table.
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

// Mission 177. Each output names the input role it belongs to, so resOperate goes with operate and
// resStandard with standard; swapping them would pair results with the wrong layers. ProcessMode
// decides where a point lands: for a point at (4, 1) near a line from (0, 0) to (10, 0), and a
// wide enough BufferDistance, the default 0 gives (4, 0), the nearest point of the line, while 2
// gives the vertex (0, 0).
const MissionTable kPointRemakeMission = refusingNegative(MissionTable{
    177,
    "ParseDataPointRemakeMission",
    "Vel::RefineOps::DataPointRemake",
    RoleWalk::Standard,
    {
        {"OperateDataStores", "operate", true},
        {"StandardDataStores", "standard", true},
    },
    {
        {"ResOperateDataStores", "resOperate", "operate"},
        {"ResStandardDataStores", "resStandard", "standard"},
    },
    {
        {"Scale", kBoundaryReal, kBoundaryPlain, nullptr, "0"},
        {"BufferDistance", SettingKind::Millimetres, kBoundaryPlain, "setBufferDis", "0", kBoundaryLater, false,
            nullptr, nullptr, "how far from a standard line a point is moved onto it"},
        {"ChangeTopo", kBoundaryBoolean, kBoundaryPlain, "setChangeTopo", "false"},
        {"ProcessMode", kBoundaryInteger, Narrowing::Byte, "setProcessMode", "0", kBoundaryLater, false, "mode number",
            nullptr, "2 moves a point onto the nearest vertex instead of the nearest point of a line"},
    },
},
    {"Scale", "BufferDistance"});

// Returns addresses of the constants above, not copies; a table left out of this list is not
// offered to callers even though it is defined.
std::vector<const MissionTable*> boundaryRefineMissionTables()
{
    return {&kBoundaryDirChangeMission, &kBoundaryCrossClipMission, &kRoadCrossDeleterMission, &kPointRemakeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
