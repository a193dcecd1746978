// The tables of the missions that run the RefineOps road and arc operators.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kRoadArcReal = SettingKind::Real;
constexpr SettingKind kRoadArcInteger = SettingKind::Integer;
constexpr SettingKind kRoadArcBoolean = SettingKind::Boolean;
constexpr SettingKind kRoadArcLength = SettingKind::Millimetres;
constexpr Narrowing kRoadArcPlain = Narrowing::None;
constexpr Narrowing kRoadArcByte = Narrowing::Byte;

} // namespace

const MissionTable kRoadStrokeBuildingMission = refusingNegative(MissionTable{
    258,
    "ParseDataRoadStrokeBuildingMission",
    "Vel::RefineOps::DataRoadStrokeBuilding",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kRoadArcReal, kRoadArcPlain, nullptr, "0"},
        {"StrokeNameField", SettingKind::Text, kRoadArcPlain, "setStrokeNameField", "", SetterTime::Deferred, false,
            nullptr, nullptr, "the field of the output that takes each arc's stroke number; empty writes none"},
        {"FuzzyTolerance", kRoadArcReal, kRoadArcPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRoadArcReal, kRoadArcPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRoadArcReal, kRoadArcPlain, "setRedundancyVertexTolerance", "0"},
        {"MemeoryLinkFIDs", kRoadArcBoolean, kRoadArcPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kRoadArcInteger, kRoadArcByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kRoadArcInteger, kRoadArcPlain, "setTopoProcessType", "63", SetterTime::Deferred, false,
            "bit sum"},
        {"NameField", SettingKind::List, kRoadArcPlain, "addNameFields", nullptr, SetterTime::Deferred, false, nullptr,
            nullptr, "fields whose equal values let two arcs join one stroke"},
        {"SubNameField", SettingKind::List, kRoadArcPlain, "addSubNameField", nullptr},
        {"LinkMode", kRoadArcInteger, kRoadArcByte, "setLinkMode", "0"},
        {"GeoLinkMode", kRoadArcInteger, kRoadArcByte, "setGeoLinkMode", "3"},
        {"GeoNodeLinkMode", kRoadArcInteger, kRoadArcByte, "setGeoNodeLinkMode", "0"},
        {"StrategyMode", kRoadArcInteger, kRoadArcByte, "setStrategyMode", "1"},
        {"AngleEpsilon", SettingKind::Angle, kRoadArcPlain, "setAngleEpsilon", "60", SetterTime::Deferred, false,
            nullptr, nullptr, "the largest deflection at a node along which a stroke goes on"},
        {"SimplifyEpsilon", kRoadArcLength, kRoadArcPlain, "setSimplifyEpsilon", "0"},
        {"LinkStrokeEpsilon", kRoadArcLength, kRoadArcPlain, "setLinkStrokeEpsilon", "0"},
        {"LinkStrokeDistanceEpsilon", kRoadArcLength, kRoadArcPlain, "setLinkStrokeDistanceEpsilon", "0"},
        {"HLinkAngleEpsilon", SettingKind::Angle, kRoadArcPlain, "setHLinkAngleEpsilon", "0"},
        {"ImportTopoConnectionString", SettingKind::Path, kRoadArcPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::Path, kRoadArcPlain, "setExportTopoConnectionString", ""},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SimplifyEpsilon",
        "LinkStrokeEpsilon", "LinkStrokeDistanceEpsilon"});

const MissionTable kCollinearArcRemoveMission = refusingNegative(MissionTable{
    288,
    "ParseDataColliearArcRemoveMission",
    "Vel::RefineOps::DataColliearArcRemove",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kRoadArcReal, kRoadArcPlain, nullptr, "0"},
        {"FuzzyTolerance", kRoadArcReal, kRoadArcPlain, "setFuzzyTolerance", "0.001"},
        {"IntersectionEpsilon", kRoadArcReal, kRoadArcPlain, "setIntersectionEpsilon", "0.000001"},
        {"RedundancyVertexTolerance", kRoadArcReal, kRoadArcPlain, "setRedundancyVertexTolerance", "0.001"},
        {"MemeoryLinkFIDs", kRoadArcBoolean, kRoadArcPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kRoadArcInteger, kRoadArcByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kRoadArcInteger, Narrowing::SignWidened, "setTopoProcessType", "63",
            SetterTime::Deferred, false, "bit sum"},
        {"AngleDiffEpsilon", SettingKind::Angle, kRoadArcPlain, "setAngleEpsilon", "30", SetterTime::Deferred, false,
            nullptr, nullptr, "the largest change of direction between two arcs still counted as collinear"},
        {"BufferDistance", kRoadArcLength, kRoadArcPlain, "setBufferDistance", "10", SetterTime::Deferred, false,
            nullptr, nullptr, "how far apart two arcs may run and still be one"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferDistance"});

std::vector<const MissionTable*> roadArcMissionTables()
{
    return {&kRoadStrokeBuildingMission, &kCollinearArcRemoveMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
