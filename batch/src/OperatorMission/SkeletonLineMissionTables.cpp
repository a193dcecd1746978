// The tables of the skeleton-line missions: skeleton lines repaired polygon
// by polygon (206), sampled (211), split into horizontal and vertical parts
// (212), standardised against their polygons (234) and built in rectangular
// polygons from reference points (236).

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kSkeletonLineReal = SettingKind::Real;
constexpr SettingKind kSkeletonLineBoolean = SettingKind::Boolean;
constexpr SettingKind kSkeletonLineMillimetres = SettingKind::Millimetres;
constexpr Narrowing kSkeletonLinePlain = Narrowing::None;
constexpr Narrowing kSkeletonLineByte = Narrowing::Byte;

} // namespace

const MissionTable kSkeletonLineRepairMission = refusingNegative(MissionTable{
    206,
    "ParseSkeletonLineRepairToolMission",
    "Vel::RefineOps::SkeletonLineRepairTool",
    RoleWalk::Standard,
    {
        // A later LineDataStores element replaces the lines; polygon layers
        // add up, each with its own branchLength and isBranchIterator.
        {"LineDataStores", "line", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"PolygonDataStores", "polygon", true},
    },
    {
        {"DstDataStores", "output", "line"},
        {"NoIntersectPolygonDataStore", "noIntersect", "polygon", 0, false, nullptr, true},
        {"NoInLinePolygonDataStore", "noInLine", "polygon", 0, false, nullptr, true},
    },
    {
        {"FuzzyTolerance", kSkeletonLineReal, kSkeletonLinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kSkeletonLineReal, kSkeletonLinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kSkeletonLineReal, kSkeletonLinePlain, "setRedundancyVertexTolerance", "0"},
        {"BranchLength", kSkeletonLineReal, kSkeletonLinePlain, "setBranchLength", "0", SetterTime::Deferred, false,
            "ground units, never scaled", nullptr,
            "branches shorter than this are pruned, unless the polygon layer's branchLength says otherwise"},
        {"ProcessMode", SettingKind::Integer, kSkeletonLineByte, "setProcessMode", "7", SetterTime::Deferred, false,
            "bit sum"},
        {"IsBranchIterator", kSkeletonLineBoolean, kSkeletonLinePlain, "setBranchIterator", "true"},
        {"SimplifyEpsilon", kSkeletonLineReal, kSkeletonLinePlain, "setSimplifyEpsilon", "0"},
        {"SimplifyType", SettingKind::Integer, kSkeletonLineByte, "setSimplifyType", "3"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BranchLength", "SimplifyEpsilon"});

const MissionTable kSkeletonLineSampleMission = refusingNegative(MissionTable{
    211,
    "ParseDataSkeletonLineSampleMission",
    "Vel::RefineOps::DataSkeletonLineSample",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
    },
    {
        // Points; line pieces when Horizontal is true.
        {"DstDataStores", "output", "source", 1},
    },
    {
        {"Scale", kSkeletonLineReal, kSkeletonLinePlain, nullptr, "0"},
        {"PointSampleLength", kSkeletonLineMillimetres, kSkeletonLinePlain, "setPointSampleLength", nullptr,
            SetterTime::Deferred, false, nullptr, nullptr, "the spacing of the sample points along a skeleton line"},
        {"BlankLength", kSkeletonLineMillimetres, kSkeletonLinePlain, "setBlankLength", nullptr},
        {"LineSampleLength", kSkeletonLineMillimetres, kSkeletonLinePlain, "setLineSampleLength", nullptr},
        {"LineBlankLength", kSkeletonLineMillimetres, kSkeletonLinePlain, "setLineBlankLength", nullptr},
        {"Horizontal", kSkeletonLineBoolean, kSkeletonLinePlain, "setHorizontal", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "true writes line pieces into line outputs, false points into point outputs"},
        {"AngleField", SettingKind::Text, kSkeletonLinePlain, "setAngleField", nullptr, SetterTime::Deferred, false,
            "field name"},
        {"AngleDirection", kSkeletonLineBoolean, kSkeletonLinePlain, "setAngleDirection", nullptr},
    },
},
    {"PointSampleLength", "BlankLength", "LineSampleLength", "LineBlankLength"});

const MissionTable kSkeletonLineSplitMission = MissionTable{
    212,
    "ParseDataSkeletonLineSplitMission",
    "Vel::RefineOps::DataSkeletonLineSplit",
    RoleWalk::NamedElements,
    {
        {"FilePath", "source", true},
    },
    {
        // Every child of ParaOut by its own note; both are needed.
        {"horizontal", "horizontal", "source", 2},
        {"vertical", "vertical", "source", 2},
    },
    {
        {"CollinearAngleEpsilon", SettingKind::Angle, kSkeletonLinePlain, "setCollinearAngleEpsilon", "-1"},
        {"DistanceEpsilon", kSkeletonLineReal, kSkeletonLinePlain, "setDistanceEpsilon", "-1"},
        {"LengthEpsilon", kSkeletonLineReal, kSkeletonLinePlain, "setLengthEpsilon", "-1"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
};

const MissionTable kSkeletonLineStandardizationMission = MissionTable{
    234,
    "ParseSkeletonLineStandardizationMission",
    "Vel::CartoKernel::SkeletonLineStandardization",
    RoleWalk::ParaInNotes,
    {
        // Each role holds one layer: a later one of the role replaces it.
        {"LineLayer", "line", true},
        {"PolygonLayer", "polygon", true},
    },
    {
        {"FilePath", "output", "line", 2, false, nullptr, false, true},
    },
    {
        {"RotateAngleEpsilon", SettingKind::Angle, kSkeletonLinePlain, "setRotateAngleEpsilon", nullptr,
            SetterTime::Deferred, false, nullptr, nullptr,
            "a line turned by less than this towards its polygon's axis is turned onto it"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
};

const MissionTable kSkeletonLineRefPointInRecPolygonMission = refusingNegative(MissionTable{
    236,
    "ParseSkeletonLineRefPointInRecPolygonMission",
    "Vel::CartoKernel::SkeletonLineRefPointInRecPolygon",
    RoleWalk::RoleLists,
    {
        {"RecPolygonDataStores", "rect", true},
        {"RefPointDataStores", "point"},
    },
    {
        // After the rectangle polygons with bit 1 of ModeStyle, else after
        // the reference points; made by the handler.
        {"DstDataStore", "line", "point", 2},
        {"DstPolygonDataStore", "polygon", "point", 4},
    },
    {
        {"ModeStyle", SettingKind::Integer, kSkeletonLineByte, "setModeStyle", "0", SetterTime::Deferred, false,
            "bit sum", "1 the lines from the rectangles alone, else one result a reference-point layer"},
        {"ExtendDistance", kSkeletonLineReal, kSkeletonLinePlain, "setExtendDistance", "100"},
        {"ReduceRatio", kSkeletonLineReal, kSkeletonLinePlain, "setReduceRatio", "0"},
    },
},
    {"ExtendDistance", "ReduceRatio"});

std::vector<const MissionTable*> skeletonLineMissionTables()
{
    return {&kSkeletonLineRepairMission, &kSkeletonLineSampleMission, &kSkeletonLineSplitMission,
        &kSkeletonLineStandardizationMission, &kSkeletonLineRefPointInRecPolygonMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

void keepLastLayerOfEachNote(CallPlan& plan)
{
    const MissionElement* first = firstChildElement(plan.paraIn, "FilePath");
    for (auto& entry : plan.inputs) {
        std::vector<PlannedLayer>& layers = entry.second;
        std::vector<PlannedLayer> kept;
        for (const PlannedLayer& layer : layers) {
            bool fromFirst = false;
            for (const MissionElement* element = first; element != nullptr && !fromFirst;
                 element = element->next_sibling())
                fromFirst = element == layer.element;
            if (fromFirst)
                kept.assign(1, layer);
        }
        layers = kept;
    }
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
