// The tables of the road, river and arc refinement missions: 112 (river
// arcs extended and normalised) and 116 (road arcs linked into strokes).

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kRefineReal = SettingKind::Real;
constexpr SettingKind kRefineInteger = SettingKind::Integer;
constexpr SettingKind kRefineBoolean = SettingKind::Boolean;
constexpr SettingKind kRefineLength = SettingKind::Millimetres;
constexpr Narrowing kRefinePlain = Narrowing::None;
constexpr Narrowing kRefineByte = Narrowing::Byte;

} // namespace

const MissionTable kRiverNormalizeMission = refusingNegative(MissionTable{
    112,
    "ParseRiverNormalizeMission",
    "Vel::RefineOps::TopologyArcExtendProcessor",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "result", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"FuzzyToleranceSource", kRefineReal, kRefinePlain, "setFuzzyTolerance_Source", "0", SetterTime::Deferred,
            false, "ground units", nullptr, "snapping tolerance of the river topology's build"},
        {"IntersectionEpsilonSource", kRefineReal, kRefinePlain, "setIntersectionEpsilon_Source", "0",
            SetterTime::Deferred, false, "ground units", nullptr, "crossing tolerance of the build"},
        {"RedundancyVertexToleranceSource", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance_Source", "0",
            SetterTime::Deferred, false, "ground units", nullptr, "vertices closer than this are dropped by the build"},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"LinkArcStyle", kRefineInteger, kRefineByte, "setLinkArcStyle", "0", SetterTime::Deferred, false, "bit sum"},
        {"TesselationMode", kRefineBoolean, kRefinePlain, "setTesselationMode", "false"},
        {"Precision", kRefineInteger, kRefinePlain, "setPrecision", "-1"},
        {"MinDistanceEpsilon", kRefineReal, kRefinePlain, "setMinDistanceEpsilon", "0", SetterTime::Deferred, false,
            "ground units", nullptr, "a dangling end this close to another river is snapped onto it"},
        {"IsRestructEntity", kRefineBoolean, kRefinePlain, "setRestructEntity", "true", SetterTime::Deferred, false,
            nullptr, nullptr, "`true`: the arcs are joined back into the rivers they came from"},
    },
},
    {"FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource", "FuzzyTolerance",
        "IntersectionEpsilon", "RedundancyVertexTolerance", "MinDistanceEpsilon"});

const MissionTable kRoadNetworkProcessorMission = refusingNegative(MissionTable{
    116,
    "ParseRoadNetworkProcessorMission",
    "Vel::RefineOps::RoadNetworkProcessory",
    RoleWalk::ParaInNotes,
    {
        {"*", "source", true},
    },
    {
        {"FilePath", "result", "source"},
        {"StrokeFilePath", "stroke", "source", 0, false, true},
    },
    {
        {"Scale", kRefineReal, kRefinePlain, nullptr, nullptr},
        {"ElevField", SettingKind::Text, kRefinePlain, "setDstFieldName", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "the field that gets each road's stroke number"},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"AngleEpsilon", kRefineReal, kRefinePlain, "setAngleEpsilon_Source", "0", SetterTime::Deferred, false,
            "degrees, as written", nullptr, "the largest turn between two arcs that link"},
        {"BendAngleEpsilon", kRefineReal, kRefinePlain, "setBendAngleEpsilon", "0", SetterTime::Deferred, false,
            "degrees, as written"},
        {"NodeNearByBuffer", kRefineLength, kRefinePlain, "setNodeNearByBuffer", "10", SetterTime::Deferred, false,
            nullptr, nullptr, "the default is in ground units and never scaled"},
        {"ResMaxAngleLink", kRefineBoolean, kRefinePlain, "setResMaxAngleLink", "false"},
        {"CacAngleByRoadOrRiver", kRefineBoolean, kRefinePlain, "setCacAngleByRoadOrRiver", "true"},
        {"IsRestuctEntity", kRefineBoolean, kRefinePlain, "setRestuctEntity", "false"},
        {"OutTopoLayer", SettingKind::Text, kRefinePlain, "setOutTopoLayer", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "with `OutTopoLayerName`: where the linked topology is written"},
        {"OutTopoLayerName", SettingKind::Text, kRefinePlain, "setOutTopoLayerName", nullptr},
        {"MemeoryLinkFIDs", kRefineBoolean, kRefinePlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kRefineInteger, kRefineByte, "setLinkArcStyle", "7", SetterTime::Deferred, false,
            "bit sum"},
        {"TopoProcessType", kRefineInteger, kRefinePlain, "setTopoProcessType", "63", SetterTime::Deferred, false,
            "bit sum"},
        {"NameField", SettingKind::List, kRefinePlain, "addNameFields", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "roads link first along equal values of these fields"},
        {"SubNameField", SettingKind::List, kRefinePlain, "addSubNameField", nullptr},
        {"LinkMode", kRefineInteger, kRefineByte, "setLinkMode", "0"},
        {"IsLinkByAngleOrEntity", kRefineBoolean, kRefinePlain, "setIsLinkByAngleOrEntity", "true"},
        {"IsLinkByLengthOrSpokeSize", kRefineBoolean, kRefinePlain, "setIsLinkByLengthOrSpokeSize", "false"},
        {"IsSortAttributeWithName", kRefineBoolean, kRefinePlain, "setSortAttributeWithName", "false"},
        {"SimplifyEpsilon", kRefineLength, kRefinePlain, "setSimplifyEpsilon", "0"},
        {"LinkStrokeEpsilon", kRefineLength, kRefinePlain, "setLinkStrokeEpsilon", "0"},
        {"LinkStrokeDistanceEpsilon", kRefineLength, kRefinePlain, "setLinkStrokeDistanceEpsilon", "0"},
        {"TLinkAngleEpsilon", SettingKind::Angle, kRefinePlain, "setTLinkAngleEpsilon", "0"},
        {"ImportTopoConnectionString", SettingKind::Connection, kRefinePlain, "setImportTopoConnectionString", "",
            SetterTime::Deferred, false, nullptr, nullptr, "a saved topology read instead of building one"},
        {"ExportTopoConnectionString", SettingKind::Connection, kRefinePlain, "setExportTopoConnectionString", "",
            SetterTime::Deferred, false, nullptr, nullptr, "where the built topology is saved"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "NodeNearByBuffer",
        "SimplifyEpsilon", "LinkStrokeEpsilon", "LinkStrokeDistanceEpsilon"});

std::vector<const MissionTable*> refineMissionTables()
{
    return {&kRiverNormalizeMission, &kRoadNetworkProcessorMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
