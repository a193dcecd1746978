// The tables of the polygon splitting and bridging missions: cross lines
// through polygons, polygons split by a grid, bridges across the gaps
// between polygons, polygons to be split marked.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

const MissionTable kPolygonCrosslineMission = refusingNegative(MissionTable{
    180,
    "ParseDataPolygonCrosslineMission",
    "Vel::RefineOps::DataPolygonCrossline",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source", 2},
        {"DstErrorDataStores", "error", "source", 4},
    },
    {
        {"DensityScale", SettingKind::Real, Narrowing::None, "setDensityScale", "0", SetterTime::Deferred, true},
        {"CollinearAngleEpsilon", SettingKind::Angle, Narrowing::None, "setCollinearAngleEpsilon", "0",
            SetterTime::Deferred, true},
        {"BeginByFirstPoint", SettingKind::Boolean, Narrowing::None, "setIsBeginByFirstPoint", "false",
            SetterTime::Deferred, true, nullptr, nullptr, "true: each cross line starts at the polygon's first point"},
    },
},
    {"DensityScale", "CollinearAngleEpsilon"});

const MissionTable kPolygonSplitByGridMission = refusingNegative(MissionTable{
    224,
    "ParsePolygonSplitByGridLineMission",
    "Vel::CartoKernel::PolygonSplitByGridLine",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source", 4},
    },
    {
        {"Horize", SettingKind::Integer, Narrowing::None, "setHorize", nullptr, SetterTime::Deferred, false, nullptr,
            nullptr, "the columns of the grid laid over each polygon part's envelope"},
        {"Vertical", SettingKind::Integer, Narrowing::None, "setVertical", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "the rows of that grid"},
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance", nullptr},
    },
},
    {"Horize", "Vertical", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kPolygonBufferBridgerMission = refusingNegative(MissionTable{
    225,
    "ParsePolygonBufferBridgerMission",
    "Vel::RefineOps::PolygonBufferBridger",
    RoleWalk::RoleLists,
    {
        {"SrsDataStores", "source", true},
        {"ConstrainDataStores", "constraint"},
    },
    {
        {"DstDataStores", "output", "constraint"},
    },
    {
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance", "0"},
        {"IsRoughMode", SettingKind::Boolean, Narrowing::None, "setRoughMode", "false"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kPolygonSplitIdentifyMission = refusingNegative(MissionTable{
    226,
    "ParseDataPolygonSpiltIdentifyMission",
    "Vel::CartoKernel::DataPolygonSpiltIdentify",
    RoleWalk::RoleLists,
    {
        {"SrsDataStores", "source", true},
        {"ReferenceDataStores", "reference"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance", "0"},
        {"LengthRate", SettingKind::Real, Narrowing::None, "setLengthRate", "0.5", SetterTime::Deferred, false,
            nullptr, nullptr, "the share of its boundary a polygon must have in common with the references to be copied"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "LengthRate"});

std::vector<const MissionTable*> polygonSplitMissionTables()
{
    return {&kPolygonCrosslineMission, &kPolygonSplitByGridMission, &kPolygonBufferBridgerMission,
        &kPolygonSplitIdentifyMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
