// The table of the topology pre-processing mission (70): doubtful
// positions, small angles and tiny gaps of a set of line layers repaired,
// written into cleaned layers with error layers beside them.

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kTopoPreReal = SettingKind::Real;
constexpr SettingKind kTopoPreInteger = SettingKind::Integer;
constexpr SettingKind kTopoPreBoolean = SettingKind::Boolean;
constexpr Narrowing kTopoPrePlain = Narrowing::None;
constexpr Narrowing kTopoPreByte = Narrowing::Byte;

// The settings of the small-angle, weight and speed passes and of the
// stored topology belong to the pre-processor between arcs only; the self
// processor has none of them.
constexpr const char* kTopoPreBetweenArcsOnly[] = {"setSmallAngleEpsilon", "setWeightProcess", "setSpeedMode",
    "setImportTopoConnectionString", "setExportTopoConnectionString"};

bool topoPreSelfProcess(const CallPlan& plan)
{
    auto found = plan.values.find("IsSelfProcess");
    return found != plan.values.end() && std::get<bool>(found->second);
}

bool topoPreDropBetweenArcsCalls(const MissionElement*, CallPlan& plan)
{
    if (!topoPreSelfProcess(plan))
        return true;
    std::vector<PlannedCall>& calls = plan.deferredCalls;
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                    [](const PlannedCall& call) {
                        return std::find(std::begin(kTopoPreBetweenArcsOnly), std::end(kTopoPreBetweenArcsOnly),
                                   call.setter)
                            != std::end(kTopoPreBetweenArcsOnly);
                    }),
        calls.end());
    return true;
}

constexpr const char* kTopoPreOnlyBetween = "not set when IsSelfProcess is true";

} // namespace

const MissionTable kTopologyPreProcessorMission = refusingNegative(MissionTable{
    70,
    "ParseTopologySelfPreProcessorMission",
    "Vel::RefineOps::TopologyPreProcessor, or Vel::RefineOps::TopologySelfPreProcessor with IsSelfProcess",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "result", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"FuzzyToleranceSource", kTopoPreReal, kTopoPrePlain, "setFuzzyTolerance_Source", "0", SetterTime::Deferred,
            false, "ground units", nullptr, "snapping tolerance of the topology's build"},
        {"IntersectionEpsilonSource", kTopoPreReal, kTopoPrePlain, "setIntersectionEpsilon_Source", "0",
            SetterTime::Deferred, false, "ground units", nullptr, "crossing tolerance of the build"},
        {"RedundancyVertexToleranceSource", kTopoPreReal, kTopoPrePlain, "setRedundancyVertexTolerance_Source", "0",
            SetterTime::Deferred, false, "ground units", nullptr, "vertices closer than this are dropped by the build"},
        {"LinkArcStyle", kTopoPreInteger, kTopoPreByte, "setLinkArcStyle", "0", SetterTime::Deferred, false,
            "bit sum"},
        {"DistanceEpsilon", kTopoPreReal, kTopoPrePlain, "setDistanceEpsilon", "0", SetterTime::Deferred, false,
            "ground units", nullptr, "arcs closer than this at a doubtful position are repaired"},
        {"FuzzyTolerance", kTopoPreReal, kTopoPrePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kTopoPreReal, kTopoPrePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kTopoPreReal, kTopoPrePlain, "setRedundancyVertexTolerance", "0"},
        {"MemeoryLinkFIDs", kTopoPreBoolean, kTopoPrePlain, "setMemeoryLinkFIDs", "true"},
        {"TesselationMode", kTopoPreBoolean, kTopoPrePlain, "setTesselationMode", "false"},
        {"Precision", kTopoPreInteger, kTopoPrePlain, "setPrecision", "-1"},
        {"TopoProcessType", kTopoPreInteger, kTopoPrePlain, "setTopoProcessType", "63", SetterTime::Deferred, false,
            "bit sum"},
        {"TinyAngle", SettingKind::Angle, kTopoPrePlain, "setSmallAngleEpsilon", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "turns sharper than this within or between arcs are removed; not set when "
                              "IsSelfProcess is true"},
        {"WeightProcess", kTopoPreBoolean, kTopoPrePlain, "setWeightProcess", "false", SetterTime::Deferred, false,
            nullptr, nullptr, kTopoPreOnlyBetween},
        {"IsSpeedMode", kTopoPreBoolean, kTopoPrePlain, "setSpeedMode", "false", SetterTime::Deferred, false,
            nullptr, nullptr, kTopoPreOnlyBetween},
        {"IsRestructEntity", kTopoPreBoolean, kTopoPrePlain, "setRestructEntity", "true", SetterTime::Deferred,
            false, nullptr, nullptr, "`true`: the arcs are joined back into the features they came from"},
        {"RestructStyle", kTopoPreInteger, kTopoPreByte, "setRestructStyle", "3"},
        {"ImportTopoConnectionString", SettingKind::Connection, kTopoPrePlain, "setImportTopoConnectionString", "",
            SetterTime::Deferred, false, nullptr, nullptr,
            "a saved topology read instead of building one; not set when IsSelfProcess is true"},
        {"ExportTopoConnectionString", SettingKind::Connection, kTopoPrePlain, "setExportTopoConnectionString", "",
            SetterTime::Deferred, false, nullptr, nullptr,
            "where the topology is saved; not set when IsSelfProcess is true"},
        {"IsSelfProcess", kTopoPreBoolean, kTopoPrePlain, nullptr, "false", SetterTime::Deferred, false, nullptr,
            nullptr, "`true`: each arc is repaired against itself only"},
    },
    &topoPreDropBetweenArcsCalls,
},
    {"FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource", "DistanceEpsilon",
        "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "TinyAngle"});

std::vector<const MissionTable*> topologyPreMissionTables()
{
    return {&kTopologyPreProcessorMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
