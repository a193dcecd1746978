// The tables of the road and line missions: overpass roads selected among
// main, auxiliary and other roads (90), subsidiary lines cut back where
// they run beside a main line (94) and lines reversed against reference lines
// (95).

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kRoadLineReal = SettingKind::Real;
constexpr SettingKind kRoadLineBoolean = SettingKind::Boolean;
constexpr Narrowing kRoadLinePlain = Narrowing::None;

} // namespace

const MissionTable kOverpassRoadSelectMission = MissionTable{
    90,
    "ParseOverpassRoadSelectMission",
    "Vel::CartoKernel::OverpassRoadSelect",
    RoleWalk::RoleLists,
    {
        {"OverpassRoadDataStores", "overpass", true},
        {"MainRoadDataStores", "main", true},
        {"AuxiliaryRoadDataStores", "auxiliary"},
        {"OtherRoadDataStores", "other"},
    },
    {
        {"OverpassRoadDataStores", "overpassOutput", "overpass"},
        {"MainRoadDataStores", "mainOutput", "main"},
        {"AuxiliaryRoadDataStores", "auxiliaryOutput", "auxiliary"},
        {"OtherRoadDataStores", "otherOutput", "other"},
    },
    {
        {"@fuzzyTor", kRoadLineReal, kRoadLinePlain, "setFuzzyTolerance", nullptr},
        {"@intersectTor", kRoadLineReal, kRoadLinePlain, "setIntersectTolerance", nullptr},
        {"@redundancyVertexTor", kRoadLineReal, kRoadLinePlain, "setRedundancyVertexTolerance", nullptr},
        {"@deletePsudoNode", kRoadLineBoolean, kRoadLinePlain, "setDeletePsudoNode", nullptr},
        {"IslandPureArcTorlerence", kRoadLineReal, kRoadLinePlain, "setIslandPureArcTorlerence", nullptr},
        {"IslandLinkArcTorlerence", kRoadLineReal, kRoadLinePlain, "setIslandLinkArcTorlerence", nullptr},
        {"AloneArcTorlerence", kRoadLineReal, kRoadLinePlain, "setAloneArcTorlerence", nullptr},
        {"BrokenArcTorlerence", kRoadLineReal, kRoadLinePlain, "setBrokenArcTorlerence", nullptr},
        {"MainLineLength", kRoadLineReal, kRoadLinePlain, "setMainLineLength", nullptr},
        {"OverpassLineTorlerence", kRoadLineReal, kRoadLinePlain, "setOverpassLineTorlerence", nullptr},
        {"IntersectMainLineTolerence", kRoadLineReal, kRoadLinePlain, "setIntersectMainLineTolerence", nullptr},
        {"TopoArcNodeFittingTolerence", kRoadLineReal, kRoadLinePlain, "setTopoArcNodeFittingTolerence", nullptr},
        {"TopoArcLineExtendTolerence", kRoadLineReal, kRoadLinePlain, "setTopoArcLineExtendTolerence", nullptr},
        {"ParallelDisTolerence", kRoadLineReal, kRoadLinePlain, "setParallelDisTolerence", nullptr},
        {"ParallelPercentTolerence", kRoadLineReal, kRoadLinePlain, "setParallelPercentTolerence", nullptr},
        {"AngleLimit", kRoadLineReal, kRoadLinePlain, "setAngleLimit", nullptr},
    },
};

const MissionTable kLineSelectWithDistanceMission = MissionTable{
    94,
    "ParseLineSelectWithDistanceMission",
    "Vel::CartoKernel::LineSelectWithDistance",
    RoleWalk::ListInputs,
    {
        // The main line, the first ParaIn/FilePath, is read by the handler:
        // it templates every output.
        {"Layers", "subsidiary", true},
    },
    {
        {"*", "output", "subsidiary"},
    },
    {
        {"DistanceThreshold", kRoadLineReal, kRoadLinePlain, "setDistanceThreshold", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "where a subsidiary line runs closer than this to the main line, it is cut away"},
        {"PointSelectPercent", kRoadLineReal, kRoadLinePlain, "setPointSelectPercent", nullptr, SetterTime::Deferred, false,
            nullptr, "above 0, at most 1", "the sampling step along a line, as a share of its length"},
    },
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
};

const MissionTable kLineReverseMission = MissionTable{
    95,
    "ParseLineReverseMission",
    "Vel::CartoKernel::LineReverse",
    RoleWalk::NamedElements,
    {
        // The reference lines, children of ParaIn/Layers, are read by the
        // handler.
        {"FilePath", "main", true},
    },
    {
        {"*", "output", "main"},
    },
    {
        {"IsInside", kRoadLineBoolean, kRoadLinePlain, "setIsLeftReverse", nullptr, SetterTime::Deferred, false, nullptr,
            nullptr, "whether a line is reversed to keep the reference lines on its left"},
        {"MaxDistance", kRoadLineReal, kRoadLinePlain, "setMaxDistance", nullptr, SetterTime::Deferred, false, nullptr,
            nullptr, "how far a reference line may lie from a line to steer it"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
};

std::vector<const MissionTable*> roadMissionTables()
{
    return {&kOverpassRoadSelectMission, &kLineSelectWithDistanceMission, &kLineReverseMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
