// The tables of the residential line and style missions: lines split at
// the polygons they run through (260) and residential polygons, lines and
// points made consistent with related polygons (261).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kResidentialReal = SettingKind::Real;
constexpr SettingKind kResidentialLength = SettingKind::Millimetres;
constexpr Narrowing kResidentialPlain = Narrowing::None;
constexpr SetterTime kResidentialLater = SetterTime::Deferred;

MissionTable residentialStyleTable()
{
    MissionTable table{
        261,
        "ParseResStyleConsistencyProcessMission",
        "Vel::CartoKernel::ResStyleConsistencyProcess",
        RoleWalk::ParaInNotes,
        {
            {"PolygonLayer", "polygon", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
            {"LineLayer", "line", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
            {"PointLayer", "point", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
            {"RelatePolygonLayer", "related", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
        },
        // Planned by the handler from the ParaOut/FilePath elements and
        // their own notes, a later one of a role taking the earlier's place.
        {
            {"ResPolygonLayer", "polygonOutput", "polygon"},
            {"ResLineLayer", "lineOutput", "line"},
            {"ResPointLayer", "pointOutput", "point"},
        },
        // The operator keeps its own value where the mission gives none.
        {
            {"FuzzyTolerance", kResidentialReal, kResidentialPlain, "setFuzzyTolerance", nullptr},
            {"IntersectionEpsilon", kResidentialReal, kResidentialPlain, "setIntersectionEpsilon", nullptr},
            {"RedundancyVertexTolerance", kResidentialReal, kResidentialPlain, "setRedundancyVertexTolerance",
                nullptr},
            {"NeighborDis", kResidentialReal, kResidentialPlain, "setNeighborDis", nullptr, kResidentialLater, false,
                "ground units, as written (operator default 10)", nullptr,
                "the width of the corridor along a residential polygon's axis in which related polygons are met"},
            {"LineCrossAngleEpsilon", SettingKind::Angle, kResidentialPlain, "setLineCrossAngleEpsilon", nullptr,
                kResidentialLater, false, "degrees (operator default 45)", nullptr,
                "the widest angle between a residential line and the axis it still runs along"},
        },
    };
    table.settingsAt = SettingsAt::MissionParameter;
    return table;
}

} // namespace

const MissionTable kResLSplitMission = refusingNegative(MissionTable{
    260,
    "ParseResLSplitMission",
    "Vel::CartoKernel::ResLSplit",
    RoleWalk::ChildNotes,
    {
        {"SrsLine", "line", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"SrsPolygon", "polygon", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        // The first child of each ParaOut element, whatever its note.
        {"*", "output", "line"},
    },
    {
        {"Scale", kResidentialReal, kResidentialPlain, nullptr, "0"},
        {"MinLength", kResidentialLength, kResidentialPlain, "setMinLength", "0", kResidentialLater, false, nullptr,
            nullptr, "pieces not longer than this are merged into their shorter neighbour"},
        {"MaxLength", kResidentialLength, kResidentialPlain, "setMaxLength", "0", kResidentialLater, false, nullptr,
            nullptr, "lines shorter than this are not split"},
    },
},
    {"MinLength", "MaxLength"});

const MissionTable kResStyleConsistencyProcessMission = residentialStyleTable();

std::vector<const MissionTable*> residentialMissionTables()
{
    return {&kResLSplitMission, &kResStyleConsistencyProcessMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
