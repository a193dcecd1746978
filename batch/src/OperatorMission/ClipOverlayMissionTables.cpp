// The tables of the clip missions of FunctionsProcessingExt: 136 (source
// layers split at a buffer of the clip layers), 137 (source layers clipped
// by the clip layers) and 160 (polygons sorted into wide and thin parts).

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <algorithm>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kClipReal = SettingKind::Real;
constexpr SettingKind kClipBoolean = SettingKind::Boolean;
constexpr SettingKind kClipInteger = SettingKind::Integer;
constexpr Narrowing kClipPlain = Narrowing::None;

// The buffer distance of 136 is scaled by a Scale beside Parameter, not
// inside it (one there stays unread and is reported so), and only when the
// mission has a Parameter at all.
bool bufferClipReadDistance(const MissionElement* parameter, CallPlan& plan)
{
    if (parameter == nullptr)
        return true;
    MissionReport::noteAsked(plan.paraIn, "Scale");
    const double scale = readChildNumber(plan.paraIn, "Scale", 0.0);
    auto found = plan.values.find("BufferDistance");
    if (found == plan.values.end())
        return true;
    const double distance = mapLengthToGround(std::get<double>(found->second), scale);
    // Called first, as the operator has always been told its distance
    // before its tolerances.
    plan.deferredCalls.insert(plan.deferredCalls.begin(), PlannedCall{"setBufferDis", distance, "BufferDistance"});
    return true;
}

} // namespace

const MissionTable kBufferClipMission = refusingNegative(MissionTable{
    136,
    "ParseDataBufferClip",
    "Vel::OverlayOps::DataBufferClip",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, true},
        {"ClipDataStore", "clip", true, true},
    },
    {
        {"DstDataStores", "output", "source"},
        {"DstIntersectDataStores", "intersect", "source"},
    },
    {
        {"BufferDistance", kClipReal, kClipPlain, nullptr, nullptr, SetterTime::Deferred, false,
            "map millimetres by the Scale beside Parameter (a child of ParaIn), else ground units", nullptr,
            "the clip layers' features are buffered by this distance"},
        {"FuzzyTolerance", kClipReal, kClipPlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kClipReal, kClipPlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kClipReal, kClipPlain, "setRedundancyVertexTolerance", nullptr},
        {"DifferenceLine", kClipBoolean, kClipPlain, "setDifferenceLine", nullptr},
        {"ClipPolygonSingle", kClipBoolean, kClipPlain, "setClipPolygonSingle", nullptr},
        {"PrepairedClipPolygon", kClipBoolean, kClipPlain, "setPrepairedClipPolygon", nullptr},
    },
    &bufferClipReadDistance,
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kOverlayClipMission = MissionTable{
    137,
    "ParseDataOverlayClipMission",
    "Vel::OverlayOps::DataOverlayClip",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, true},
        {"ClipDataStore", "clip", false, true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"IsClip", kClipBoolean, kClipPlain, "setClip", "false", SetterTime::Deferred, false, nullptr, nullptr,
            "true cuts the features at the clip area; false copies whole features that meet it"},
        {"IsOneByOneClip", kClipBoolean, kClipPlain, "setOneByOneClip", "false", SetterTime::Deferred, false,
            nullptr, nullptr, "each clip feature on its own instead of their union"},
    },
};

const MissionTable kPolygonScatterSelMission = refusingNegative(MissionTable{
    160,
    "ParseDataPolygonScatterSelMission",
    "Vel::OverlayOps::DataPolygonScatterSel",
    RoleWalk::Standard,
    {
        {"PolygonDataStore", "source", true, true},
        {"LineDataStore", "line", false, true},
    },
    {
        {"BigDataStore", "wide", "source"},
        {"SmallDataStore", "thin", "source"},
    },
    {
        {"FuzzyTolerance", kClipReal, kClipPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kClipReal, kClipPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kClipReal, kClipPlain, "setRedundancyVertexTolerance", "0"},
        {"Scale", kClipReal, kClipPlain, nullptr, "0"},
        {"FilterType", kClipInteger, kClipPlain, "setFilterType", "0"},
        {"Method", kClipInteger, kClipPlain, "setMethod", "0"},
        {"IsUnion", kClipBoolean, kClipPlain, "setIsUnion", "false"},
        {"AreaEpsilon", SettingKind::SquareMillimetres, kClipPlain, "setAreaEpsilon", "0"},
        {"AreaRatio", kClipReal, kClipPlain, "setAreaRatio", "0"},
        {"NarrowLength", kClipReal, kClipPlain, "setNarrowLength", "0", SetterTime::Deferred, false, "ground units"},
        {"AverageWidth", SettingKind::Millimetres, kClipPlain, "setAverageWidth", "0"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "Scale", "AreaEpsilon", "AreaRatio",
        "NarrowLength", "AverageWidth"});

std::vector<const MissionTable*> clipOverlayMissionTables()
{
    return {&kBufferClipMission, &kOverlayClipMission, &kPolygonScatterSelMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
