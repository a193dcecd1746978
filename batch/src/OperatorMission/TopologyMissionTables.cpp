// The tables of the missions that simplify, sort and split along a planar
// topology of several layers: 106 (topology simplification), 123 (topology
// filter) and 135 (seam split).

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kTopoReal = SettingKind::Real;
constexpr SettingKind kTopoInteger = SettingKind::Integer;
constexpr SettingKind kTopoBoolean = SettingKind::Boolean;
constexpr SettingKind kTopoLength = SettingKind::Millimetres;
constexpr SettingKind kTopoArea = SettingKind::SquareMillimetres;
constexpr Narrowing kTopoPlain = Narrowing::None;
constexpr Narrowing kTopoByte = Narrowing::Byte;
constexpr Narrowing kTopoWide = Narrowing::SignWidened;

// The simplify types whose tolerance is not a map length: their epsilon
// goes to the operator as written, whatever the scale.
bool topologyEpsilonUnscaled(int type)
{
    return type == 6 || type == 7;
}

// SimplifyEpsilon is scaled by its row; the types that take it as written
// get the text's own number back. IsRestructEntity false rebuilds no
// entity: every output is a line layer.
bool topologySimplifyReadExtra(const MissionElement* parameter, CallPlan& plan)
{
    auto type = plan.values.find("TopologySimplifyType");
    const int simplifyType = type != plan.values.end() && std::holds_alternative<int>(type->second)
        ? std::get<int>(type->second)
        : 4;
    if (topologyEpsilonUnscaled(simplifyType)) {
        for (PlannedCall& call : plan.deferredCalls) {
            if (call.setter == "setEpsilon")
                call.value = readChildNumber(parameter, "SimplifyEpsilon", std::get<double>(call.value));
        }
    }
    auto restruct = plan.values.find("IsRestructEntity");
    if (restruct != plan.values.end() && std::holds_alternative<bool>(restruct->second)
        && !std::get<bool>(restruct->second)) {
        for (PlannedOutput& output : plan.outputs)
            output.geometryType = 2;
    }
    return true;
}

} // namespace

const MissionTable kTopologySimplifyMission = refusingNegative(MissionTable{
    106,
    "ParseDataTopologySimplifyMission",
    "Vel::CartoKernel::DataTopologySimplify",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
        {"PointDataStore", "point"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kTopoReal, kTopoPlain, nullptr, nullptr},
        {"TopologySimplifyType", kTopoInteger, kTopoPlain, "setSimplifyType", nullptr, SetterTime::Deferred, false,
            "method number", nullptr, "4 when absent; 6 and 7 take `SimplifyEpsilon` as written"},
        {"SimplifyEpsilon", kTopoLength, kTopoPlain, "setEpsilon", nullptr, SetterTime::Deferred, false, nullptr,
            nullptr, "not converted by `Scale` for simplify types 6 and 7"},
        {"IsRestructEntity", kTopoBoolean, kTopoPlain, "setRestructEntity", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "`false`: every output is a line layer"},
        {"FuzzyTolerance", kTopoReal, kTopoPlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kTopoReal, kTopoPlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kTopoReal, kTopoPlain, "setRedundancyVertexTolerance", nullptr},
        {"TesselationMode", kTopoBoolean, kTopoPlain, "setTesselationMode", nullptr},
        {"Precision", kTopoInteger, kTopoPlain, "setPrecision", nullptr},
        {"TopologyConnectionString", SettingKind::Connection, kTopoPlain, "setTopoConnectionString", nullptr},
        {"IsOnlyArcBuilder", kTopoBoolean, kTopoPlain, "setIsOnlyArcBuilder", nullptr},
        {"UnCertaintyAreaRatio", kTopoReal, kTopoPlain, "setUnCertaintyAreaRatio", nullptr},
        {"UnCertaintyUseEnvelopeIntersectAreaRatio", kTopoReal, kTopoPlain,
            "setUnCertaintyUseEnvelopeIntersectAreaRatio", nullptr},
        {"UnCertaintyLayerIDRule", kTopoInteger, kTopoByte, "setUnCertaintyLayerIDRule", nullptr},
        {"UnCertaintyUseDelagatePoint", kTopoBoolean, kTopoPlain, "setUnCertaintyUseDelagatePoint", nullptr},
        {"OutputFilterUnCertainty", kTopoBoolean, kTopoPlain, "setOutputFilterUnCertainty", nullptr},
        {"IsSingleLayerSimplify", kTopoBoolean, kTopoPlain, "setSingleLayerSimplify", nullptr},
        {"BreakFittingTolerance", kTopoLength, kTopoPlain, "setBreakFittingTolerance", nullptr},
        {"MinOffsetDis", kTopoLength, kTopoPlain, "setMinOffsetDis", nullptr},
        {"SelfCorrectMode", kTopoInteger, kTopoByte, "setSelfCorrectMode", nullptr, SetterTime::Deferred, false,
            "bit sum"},
        {"DealStyle", kTopoInteger, kTopoWide, "setDealStyle", nullptr, SetterTime::Deferred, false, "bit sum"},
        {"PolygonAreaLimit", kTopoArea, kTopoPlain, "setPolygonAreaLimit", nullptr},
        {"IslandAreaLimit", kTopoArea, kTopoPlain, "setIslandAreaLimit", nullptr},
        {"LimitAngle", kTopoReal, kTopoPlain, "setLimitAngle", nullptr},
        {"LimitAreaPercent", kTopoReal, kTopoPlain, "setLimitAreaPercent", nullptr},
        {"LimitArea", kTopoArea, kTopoPlain, "setLimitArea", nullptr},
        {"LimitLengthRate", kTopoReal, kTopoPlain, "setLimitLengthRate", nullptr},
        {"ObtuseAngleLimit", kTopoReal, kTopoPlain, "setObtuseAngleLimit", nullptr},
        // The same element feeds the rectangular simplification's own
        // tolerance.
        {"RedundancyVertexTolerance", kTopoReal, kTopoPlain, "setRedundancyVertexTolerance2", nullptr},
        {"SameLinePointAngle", kTopoReal, kTopoPlain, "setSameLinePointAngle", nullptr},
        {"LengthWidthRatio", kTopoReal, kTopoPlain, "setLengthWidthRatio", nullptr},
        {"UConcaveArea", kTopoArea, kTopoPlain, "setUConcaveArea", nullptr},
        {"UConcaveAreaAmplifyRatio", kTopoReal, kTopoPlain, "setUConcaveAreaAmplifyRatio", nullptr},
        {"AcuteAngleLimit", kTopoReal, kTopoPlain, "setAcuteAngleLimit", nullptr},
        {"AcuteArea", kTopoArea, kTopoPlain, "setAcuteArea", nullptr},
        {"AcuteAreaPercent", kTopoReal, kTopoPlain, "setAcuteAreaPercent", nullptr},
        {"LimitLengthRateAcute", kTopoReal, kTopoPlain, "setLimitLengthRateAcute", nullptr},
        {"FlattenAngleParallelLimit", kTopoReal, kTopoPlain, "setFlattenAngleParallelLimit", nullptr},
        {"FlattenAngleLimit", kTopoReal, kTopoPlain, "setFlattenAngleLimit", nullptr},
        {"FlattenAngleArea", kTopoArea, kTopoPlain, "setFlattenAngleArea", nullptr},
        {"FlattenAngleLimitMin", kTopoReal, kTopoPlain, "setFlattenAngleLimitMin", nullptr},
        {"FlattenAngleAreaMin", kTopoArea, kTopoPlain, "setFlattenAngleAreaMin", nullptr},
        {"LimitLengthZ", kTopoLength, kTopoPlain, "setLimitLengthZ", nullptr},
        {"LimitAreaZ", kTopoArea, kTopoPlain, "setLimitAreaZ", nullptr},
        {"LimitAreaZPercent", kTopoReal, kTopoPlain, "setLimitAreaZPercent", nullptr},
        {"LimitAngleZ", kTopoReal, kTopoPlain, "setLimitAngleZ", nullptr},
        {"RightAngleLimit", kTopoReal, kTopoPlain, "setRightAngleLimit", nullptr},
        {"RatioRightAngle", kTopoReal, kTopoPlain, "setRatioRightAngle", nullptr},
        {"RightAreaLimit", kTopoArea, kTopoPlain, "setRightAreaLimit", nullptr},
        {"ArcAngleLimit", kTopoReal, kTopoPlain, "setArcAngleLimit", nullptr},
        {"ArcSegmentRatio", kTopoReal, kTopoPlain, "setArcSegmentRatio", nullptr},
        {"ArcAngleDifference", kTopoReal, kTopoPlain, "setArcAngleDifference", nullptr},
        {"ManualOrNature", kTopoBoolean, kTopoPlain, "setManualOrNature", nullptr},
        {"RectCountRatio", kTopoReal, kTopoPlain, "setRectCountRatio", nullptr},
        {"RectAngleLimit", kTopoReal, kTopoPlain, "setRectAngleLimit", nullptr},
    },
    &topologySimplifyReadExtra,
},
    {"Scale", "SimplifyEpsilon", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance",
        "BreakFittingTolerance", "MinOffsetDis", "PolygonAreaLimit", "IslandAreaLimit", "LimitArea", "UConcaveArea",
        "AcuteArea", "FlattenAngleArea", "FlattenAngleAreaMin", "LimitLengthZ", "LimitAreaZ", "RightAreaLimit"});

const MissionTable kTopologyFilterMission = refusingNegative(MissionTable{
    123,
    "ParseDataTopologyFilter",
    "Vel::OverlayOps::DataTopologyFilter",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"ValidDataStores", "valid", "source"},
        {"IntersectDataStores", "intersect", "source"},
        {"ContainDataStores", "contain", "source"},
        {"GapDataStores", "gap", "source"},
        {"HoleDataStores", "hole", "source"},
        {"BoundaryDataStores", "boundary", "source"},
    },
    {
        {"FuzzyTolerance", kTopoReal, kTopoPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kTopoReal, kTopoPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kTopoReal, kTopoPlain, "setRedundancyVertexTolerance", "0"},
        {"TesselationMode", kTopoBoolean, kTopoPlain, "setTesselationMode", "false"},
        {"Precision", kTopoInteger, kTopoPlain, "setPrecision", "-1"},
        {"IntersectMultiLayer", kTopoBoolean, kTopoPlain, "setIntersectMultiLayer", "false", SetterTime::Deferred,
            false, nullptr, nullptr, "an overlap of two layers' polygons counts as intersecting"},
        {"ImportTopoConnectionString", SettingKind::Connection, kTopoPlain, "setImportTopoConnectionString", "",
            SetterTime::Deferred, false, nullptr, nullptr, "a saved topology read instead of building one"},
        {"ExportTopoConnectionString", SettingKind::Connection, kTopoPlain, "setExportTopoConnectionString", "",
            SetterTime::Deferred, false, nullptr, nullptr, "where the built topology is saved"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kBoundarySplitSeamMission = refusingNegative(MissionTable{
    135,
    "ParseBoundarySplitSeamMission",
    "Vel::CartoKernel::DataBoundarySplitSeam",
    RoleWalk::ChildNotes,
    {
        {"overlay", "overlay", true},
        {"road", "road"},
        {"*", "source", true, false, nullptr, nullptr, nullptr, "SeamLayerNum"},
    },
    {
        {"DstDataStores", "result", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"FuzzyTolerance", kTopoReal, kTopoPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kTopoReal, kTopoPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kTopoReal, kTopoPlain, "setRedundancyVertexTolerance", "0"},
        {"LinkArcStyle", kTopoInteger, kTopoByte, "setLinkArcStyle", "0"},
        {"MemeoryLinkFIDs", kTopoBoolean, kTopoPlain, "setMemeoryLinkFIDs", "true"},
        {"TesselationMode", kTopoBoolean, kTopoPlain, "setTesselationMode", "true"},
        {"Precision", kTopoInteger, kTopoPlain, "setPrecision", "-1"},
        {"TopologyConnectionString", SettingKind::Connection, kTopoPlain, "setTopoConnectionString", nullptr},
        {"OutputTopoStyle", kTopoInteger, kTopoByte, "setOutputTopoStyle", "0"},
        {"CoorTransformResolution", kTopoInteger, kTopoWide, "setCoorTransformResolution", "1024"},
        {"IsOnlyArcBuilder", kTopoBoolean, kTopoPlain, "setIsOnlyArcBuilder", "false"},
        {"UnCertaintyAreaRatio", kTopoReal, kTopoPlain, "setUnCertaintyAreaRatio", "0.01"},
        {"OutputFilterUnCertainty", kTopoBoolean, kTopoPlain, "setOutputFilterUnCertainty", "false"},
        {"IsProcess", kTopoBoolean, kTopoPlain, "setIsProcess", "true"},
        {"IsResultTopology", kTopoBoolean, kTopoPlain, "setIsResultTopology", "true"},
        {"IsMergeRoadGeometry", kTopoBoolean, kTopoPlain, "setMergeRoadGeometry", "false"},
        {"BoundaryHorVerEpsilon", kTopoReal, kTopoPlain, "setBoundaryHorVerEpsilon", "1e-8"},
        {"IsBoundaryRelateArcInRoad", kTopoBoolean, kTopoPlain, "setBoundaryRelateArcInRoad", "false"},
        {"IsUpdateInsertPreparedArc", kTopoBoolean, kTopoPlain, "setUpdateInsertPreparedArc", "false"},
        {"SeamLayerNum", kTopoInteger, kTopoWide, "setSeamGridCount", "0", SetterTime::Deferred, false, "count",
            nullptr, "above 1: each source element opened that many times, its name ending in 0, 1, ..."},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "CoorTransformResolution",
        "SeamLayerNum"});

std::vector<const MissionTable*> topologyMissionTables()
{
    return {&kTopologySimplifyMission, &kTopologyFilterMission, &kBoundarySplitSeamMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
