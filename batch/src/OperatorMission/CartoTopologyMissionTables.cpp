// The tables of the missions that run CartoOps topology operators: parts
// shared by several features given one owner (200), arc attributes shifted
// from the shift layers (203) and line ends repaired (231).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kCartoReal = SettingKind::Real;
constexpr SettingKind kCartoInteger = SettingKind::Integer;
constexpr SettingKind kCartoBoolean = SettingKind::Boolean;
constexpr Narrowing kCartoPlain = Narrowing::None;
constexpr Narrowing kCartoByte = Narrowing::Byte;
constexpr SetterTime kCartoAtOnce = SetterTime::Immediate;

} // namespace

const MissionTable kPartDuplicateRemoveMission = refusingNegative(MissionTable{
    200,
    "ParseDataPartDuplicateRemoveMission",
    "Vel::CartoKernel::DataPartDuplicateRemove",
    RoleWalk::Standard,
    {
        // A layer marked split="true" stays in its place among the sources.
        {"SrsDataStore", "source", true, false, "split", "source"},
    },
    {
        {"DstDataStores", "output", "source", 0, true},
    },
    {
        {"FuzzyTolerance", kCartoReal, kCartoPlain, "setFuzzyTolerance", "1e-9"},
        {"IntersectionEpsilon", kCartoReal, kCartoPlain, "setIntersectionEpsilon", "1e-11"},
        {"RedundancyVertexTolerance", kCartoReal, kCartoPlain, "setRedundancyVertexTolerance", "1e-9"},
        {"TopologyConnectionString", SettingKind::Path, kCartoPlain, "setTopoConnectionString", ""},
        {"OutputTopoStyle", kCartoInteger, kCartoByte, "setOutputTopoStyle", "0"},
        {"IsResultTopology", kCartoBoolean, kCartoPlain, "setIsResultTopology", "true"},
        {"UnCertaintyAreaRatio", kCartoReal, kCartoPlain, "setUnCertaintyAreaRatio", "0.01"},
        {"UnCertaintyLayerIDRule", kCartoInteger, kCartoByte, "setUnCertaintyLayerIDRule", "8"},
        // Handed with every split layer by the handler.
        {"SplitAggregationSelection", SettingKind::Text, kCartoPlain, nullptr, "", SetterTime::Deferred, false,
            nullptr, nullptr, "the features of each split layer whose parts are decided; empty: every feature"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "UnCertaintyAreaRatio"});

const MissionTable kArcSemanticShiftMission = refusingNegative(MissionTable{
    203,
    "ParseDataArcSemanticShiftMission",
    "Vel::CartoKernel::DataArcSemanticShift",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "source", true},
        {"ShiftDataStore", "shift", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"FuzzyToleranceSource", kCartoReal, kCartoPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilonSource", kCartoReal, kCartoPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexToleranceSource", kCartoReal, kCartoPlain, "setRedundancyVertexTolerance", "0"},
        {"TesselationMode", kCartoBoolean, kCartoPlain, "setTesselationMode", "false"},
        {"Precision", kCartoInteger, kCartoPlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Path, kCartoPlain, "setTopoConnectionString", ""},
        {"OutputTopoStyle", kCartoInteger, kCartoByte, "setOutputTopoStyle", nullptr, kCartoAtOnce},
        {"IsOnlyArcBuilder", kCartoBoolean, kCartoPlain, "setIsOnlyArcBuilder", nullptr, kCartoAtOnce},
        {"UnCertaintyAreaRatio", kCartoReal, kCartoPlain, "setUnCertaintyAreaRatio", nullptr, kCartoAtOnce},
        {"OutputFilterUnCertainty", kCartoBoolean, kCartoPlain, "setOutputFilterUnCertainty", nullptr, kCartoAtOnce},
        {"IsProcess", kCartoBoolean, kCartoPlain, "setIsProcess", nullptr, kCartoAtOnce},
        {"IsResultTopology", kCartoBoolean, kCartoPlain, "setIsResultTopology", nullptr, kCartoAtOnce},
    },
},
    {"FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource", "UnCertaintyAreaRatio"});

const MissionTable kPolylineEndRepairMission = refusingNegative(MissionTable{
    231,
    "ParseDataPolylineEndRepairMission",
    "Vel::CartoKernel::DataPolylineEndRepair",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true, true},
    },
    {
        {"DstDataStore", "output", "source", 2},
    },
    {
        {"NameField", SettingKind::List, kCartoPlain, "addNameField", nullptr, kCartoAtOnce},
        {"FuzzyTolerance", kCartoReal, kCartoPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kCartoReal, kCartoPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kCartoReal, kCartoPlain, "setRedundancyVertexTolerance", "0"},
        {"SplitArcCheckDuplicate", kCartoBoolean, kCartoPlain, "setSplitArcCheckDuplicate", "false"},
        {"TesselationMode", kCartoBoolean, kCartoPlain, "setTesselationMode", "false"},
        {"Precision", kCartoInteger, kCartoPlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Path, kCartoPlain, "setTopoConnectionString", ""},
        {"EndTwoPointLength", kCartoReal, kCartoPlain, "setEndTwoPointLength", "0", SetterTime::Deferred, false,
            "ground units", nullptr, "an end segment shorter than this may lose its end vertex"},
        {"EndAngle", SettingKind::Angle, kCartoPlain, "setEndAngle", "0", SetterTime::Deferred, false, nullptr,
            nullptr, "the bend at an end segment beyond which the end is repaired"},
        {"EndLengthScale", kCartoReal, kCartoPlain, "setEndLengthScale", "0"},
        {"IsProjectMode", kCartoBoolean, kCartoPlain, "setProjectMode", "false", SetterTime::Deferred, false,
            nullptr, nullptr, "an end that kinks is put onto the direction of the segment before instead of cut"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "EndTwoPointLength", "EndLengthScale"});

std::vector<const MissionTable*> cartoTopologyMissionTables()
{
    return {&kPartDuplicateRemoveMission, &kArcSemanticShiftMission, &kPolylineEndRepairMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
