// The tables of the missions that prepare features for map symbols through
// the CartoOps point and symbol operators: points pushed off reference
// features (101), symbol polygons and their symbol points (111), pole
// angles of power lines (119) and sample points along lines (154).

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kSymbolReal = SettingKind::Real;
constexpr SettingKind kSymbolInteger = SettingKind::Integer;
constexpr SettingKind kSymbolBoolean = SettingKind::Boolean;
constexpr Narrowing kSymbolPlain = Narrowing::None;

// Mission 154's four lengths are map millimetres; a length of 0 or below
// (an offset to the left) is passed as written, and so is every length
// without a Scale, instead of turning into 0.
const char* const kSamplePointLengths[][2] = {
    {"SymbolWidth", "setSymbolWidth"},
    {"SampleDistance", "setSampleDistance"},
    {"DistanceEpsilon", "setDistanceEpsilon"},
    {"OffsetDistance", "setOffsetDistance"},
};

// Mission 154 has two forms: a FilePath directly under ParaIn is its one
// line layer, sampled into the first FilePath directly under ParaOut,
// whatever Layers elements the mission also holds.
bool samplePointReadForm(const MissionElement*, CallPlan& plan)
{
    for (const auto& length : kSamplePointLengths) {
        const double value = plan.number(length[0], 0.0);
        const double passed = value > 0.0 && plan.scale > 0.0 ? value * plan.scale * 0.001 : value;
        plan.immediateCalls.push_back({length[1], passed, length[0]});
    }
    const MissionElement* single = firstChildElement(plan.paraIn, "FilePath");
    if (single == nullptr)
        return true;
    PlannedLayer layer;
    layer.element = single;
    layer.role = "FilePath";
    plan.inputs["line"] = {layer};
    plan.outputs.clear();
    if (const MissionElement* output = firstChildElement(plan.paraOut, "FilePath"))
        plan.outputs.push_back({output, "output", "line", 0, 1});
    return true;
}

} // namespace

const MissionTable kMovePointMission = MissionTable{
    101,
    "ParseMovePointMission",
    "Vel::CartoKernel::MovePoint",
    RoleWalk::NamedElements,
    {
        {"PointFilePath", "point", true},
        {"RefFilePath", "reference", true},
    },
    {
        {"FilePath", "output", "point", 0, false, nullptr, false, true},
    },
    {
        {"Distance", kSymbolReal, kSymbolPlain, "setDistance", nullptr, SetterTime::Deferred, false, "ground units",
            nullptr, "points nearer than this to a reference feature are pushed out to it"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
};

const MissionTable kSymbolPolygonSelectionMission = MissionTable{
    111,
    "ParseSymbolPolygonSelectionMission",
    "Vel::CartoKernel::SymbolPolygonSelection",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "polygon", "source", 0},
        {"PointDstDataStores", "point", "source", 1},
    },
    {
        {"SymbolStyle", kSymbolInteger, Narrowing::SignWidened, "setSymbolStyle", nullptr},
        {"SymbolWidth", kSymbolReal, kSymbolPlain, "setSymbolWidth", nullptr, SetterTime::Deferred, false,
            "map millimetres"},
        {"SymbolHeight", kSymbolReal, kSymbolPlain, "setSymbolHeight", nullptr, SetterTime::Deferred, false,
            "map millimetres"},
        {"SeparationWidth", kSymbolReal, kSymbolPlain, "setSeparationWidth", nullptr, SetterTime::Deferred, false,
            "map millimetres"},
        {"SeparationHeight", kSymbolReal, kSymbolPlain, "setSeparationHeight", nullptr, SetterTime::Deferred, false,
            "map millimetres"},
        // The operator scales the map sizes itself.
        {"Scale", kSymbolReal, kSymbolPlain, "setScale", nullptr},
        {"NarrowLength", kSymbolReal, kSymbolPlain, "setNarrowLength", nullptr},
        {"SpecialSeparationWidth", kSymbolReal, kSymbolPlain, "setSpecialSeparationWidth", nullptr},
        {"BothEndSeparationWidth", kSymbolReal, kSymbolPlain, "setBothEndSeparationWidth", nullptr},
        {"ScatterScale", kSymbolReal, kSymbolPlain, "setScatterScale", nullptr},
        {"AverageWidth", kSymbolReal, kSymbolPlain, "setAverageWidth", nullptr},
        {"ScatterScale1", kSymbolReal, kSymbolPlain, "setScatterScale1", nullptr},
        {"ScatterScale2", kSymbolReal, kSymbolPlain, "setScatterScale2", nullptr},
        {"CollinearAngleEpsilon", kSymbolReal, kSymbolPlain, "setCollinearAngleEpsilon", nullptr},
        {"DensityScale", kSymbolReal, kSymbolPlain, "setDensityScale", nullptr},
    },
};

const MissionTable kPowerLineAngleGenerateMission = MissionTable{
    119,
    "ParsePowerLineAngleGenerateMission",
    "Vel::CartoKernel::PowerLineAngleGenerate",
    RoleWalk::NamedElements,
    {
        {"FilePath", "source", true},
    },
    {
        {"FilePath", "output", "source", 1, false, nullptr, false, true},
    },
    {
        {"Angle", SettingKind::Angle, kSymbolPlain, "setAngle", "0", SetterTime::Deferred, false, nullptr, nullptr,
            "joints and vertices sharper than this get poles"},
        {"DstField", SettingKind::Text, kSymbolPlain, "setDstField", "", SetterTime::Deferred, false, nullptr, nullptr,
            "the field that receives each pole's direction"},
        {"FuzzyTolerance", kSymbolReal, kSymbolPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kSymbolReal, kSymbolPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kSymbolReal, kSymbolPlain, "setRedundancyVertexTolerance", "0"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
};

const MissionTable kSamplePointMission = MissionTable{
    154,
    "ParseDataSamplePointMission",
    "Vel::CartoKernel::DataSamplePoint",
    RoleWalk::Standard,
    {
        {"SrsDataStore", "line", true, true},
    },
    {
        {"DstDataStores", "output", "line", 1, true},
    },
    {
        {"Scale", kSymbolReal, kSymbolPlain, nullptr, "0"},
        {"SymbolWidth", kSymbolReal, kSymbolPlain, nullptr, "0", SetterTime::Deferred, false,
            "map millimetres, by Scale when above 0"},
        {"SampleDistance", kSymbolReal, kSymbolPlain, nullptr, "0", SetterTime::Deferred, false,
            "map millimetres, by Scale when above 0", nullptr, "the spacing of the samples"},
        {"DistanceEpsilon", kSymbolReal, kSymbolPlain, nullptr, "0", SetterTime::Deferred, false,
            "map millimetres, by Scale when above 0"},
        {"OffsetDistance", kSymbolReal, kSymbolPlain, nullptr, "0", SetterTime::Deferred, false,
            "map millimetres, by Scale when above 0", nullptr, "the samples' offset to the right of the line"},
        {"SampleMode", kSymbolInteger, kSymbolPlain, "setSampleMode", "1"},
        {"AngleField", SettingKind::Text, kSymbolPlain, "setAngleField", ""},
        {"Clockwise", kSymbolBoolean, kSymbolPlain, "setIsClock", "true"},
        {"IsCalculateAngle", kSymbolBoolean, kSymbolPlain, "setIsCalculateDirection", "false"},
        {"SampleSymbolCount", kSymbolInteger, kSymbolPlain, "setSampleSymbolCount", "2"},
        {"FuzzyTolerance", kSymbolReal, kSymbolPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kSymbolReal, kSymbolPlain, "setIntersectionEpsilon", "0"},
        {"IsOffsetMode", kSymbolBoolean, kSymbolPlain, "setOffsetMode", "false"},
    },
    &samplePointReadForm,
};

std::vector<const MissionTable*> symbolMissionTables()
{
    return {&kMovePointMission, &kSymbolPolygonSelectionMission, &kPowerLineAngleGenerateMission,
        &kSamplePointMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
