// The tables of the road surface and road point missions: road surfaces
// kept where centre lines run through them (57), road outlines repaired from
// road polygons (58), the outline lines lying on road polygons (59) and the
// points kept around roads (61) and road faces at the crossings of centre
// lines inside source polygons (98).

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kRoadSurfaceReal = SettingKind::Real;
constexpr SettingKind kRoadSurfaceInteger = SettingKind::Integer;
constexpr SettingKind kRoadSurfaceBoolean = SettingKind::Boolean;
constexpr Narrowing kRoadSurfacePlain = Narrowing::None;

} // namespace

const MissionTable kRoadSurfaceSimplifyMission = MissionTable{
    57,
    "ParseRoadSurfaceSimplifyMission",
    "Vel::CartoKernel::RoadSurfaceSimplify",
    // A later Layers element of a role replaces the earlier one's layers.
    RoleWalk::RoleLists,
    {
        {"RoadCenterLineData", "centre", true},
        {"RoadSurfaceData", "surface"},
        {"RoadCrossingData", "crossing"},
    },
    {
        {"RoadSurfaceData", "surfaceOutput", "surface"},
        {"RoadCrossingData", "crossingOutput", "crossing"},
    },
    {},
};

const MissionTable kRoadOutlineRepairMission = MissionTable{
    58,
    "ParseRoadOutlineRepairMission",
    "Vel::CartoKernel::RoadOutlineRepair",
    RoleWalk::Standard,
    {
        // A road-polygon layer element whose first attribute reads "false"
        // only shapes the topology; its arcs are not written.
        {"RoadPolygonData", "polygon"},
        {"RoadOutlineData", "outline"},
    },
    {
        // The first child of ParaOut, made after the first outline layer, or
        // as lines after the first road polygon layer without outlines (the
        // handler says which).
        {"*", "output", "outline"},
    },
    {},
};

const MissionTable kRoadOutlineOnPolygonMission = MissionTable{
    59,
    "ParseRoadOutlineOnPolygonMission",
    "Vel::CartoKernel::RoadOutlineRepair",
    RoleWalk::Standard,
    {
        {"RoadPolygonData", "polygon"},
        {"RoadOutlineData", "outline", true},
    },
    {
        {"*", "output", "outline"},
    },
    {},
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
};

const MissionTable kPointsAroundRoadSelectionMission = MissionTable{
    61,
    "ParsePointsAroundRoadSelectionMission",
    "Vel::CartoKernel::PointsAroundRoadSelection",
    RoleWalk::ListInputs,
    {
        // The point layer, ParaIn/FilePath or else ParaIn/DataSource, is read
        // by the handler: it templates the output.
        {"Layers", "road", true},
    },
    {
        {"*", "output", "points"},
    },
    {
        {"FuzzyTolerance", kRoadSurfaceReal, kRoadSurfacePlain, "setFuzzyTolerance", "0"},
        {"IntersectTolerance", kRoadSurfaceReal, kRoadSurfacePlain, "setIntersectTolerance", "0"},
        {"RedundancyVertexTolerance", kRoadSurfaceReal, kRoadSurfacePlain, "setRedundancyVertexTolerance", "0"},
        {"SelectionCountEpsilon", kRoadSurfaceInteger, kRoadSurfacePlain, "setSelectionCountEpsilon", "0",
            SetterTime::Deferred, false, nullptr, nullptr, "how many points of a road group are kept at most"},
        {"BorderSelectionCountEpsilon", kRoadSurfaceInteger, kRoadSurfacePlain, "setBorderSelectionCountEpsilon", "0"},
        {"InsideSelectionCountEpsilon", kRoadSurfaceInteger, kRoadSurfacePlain, "setInsideSelectionCountEpsilon", "0"},
        {"DistanceEpsilon", kRoadSurfaceReal, kRoadSurfacePlain, "setDistanceEpsilon", "0", SetterTime::Deferred,
            false, nullptr, nullptr, "how far from a road a point still counts as beside it"},
        {"BorderSelectionPercentage", kRoadSurfaceReal, kRoadSurfacePlain, "setBorderSelectionPercentage", "0"},
        {"InsideSelectionPercentage", kRoadSurfaceReal, kRoadSurfacePlain, "setInsideSelectionPercentage", "0"},
        {"ProcessInPolygonPoints", kRoadSurfaceBoolean, kRoadSurfacePlain, "setProcessInPolygonPoints", "false"},
        {"ProcessDangleArcPoints", kRoadSurfaceBoolean, kRoadSurfacePlain, "setProcessDangleArcPoints", "false"},
        {"ProcessOutPolygonPoints", kRoadSurfaceBoolean, kRoadSurfacePlain, "setProcessOutPolygonPoints", "false"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
};

const MissionTable kGenerHindRoadFaceMission = MissionTable{
    98,
    "ParseGenerHindRoadFaceMission",
    "Vel::CartoKernel::GenerHindRoadFace",
    RoleWalk::NamedElements,
    {
        {"FilePath", "source", true},
        {"CentreLineFilePath", "centre", true},
    },
    {
        {"FilePath", "output", "source", 0, false, nullptr, false, true},
    },
    {
        {"RoadWidth", kRoadSurfaceReal, kRoadSurfacePlain, "setRoadWidth", "0", SetterTime::Deferred, false, nullptr,
            nullptr, "the width of the road face across each arm of a crossing"},
        {"Proportion", kRoadSurfaceReal, kRoadSurfacePlain, "setProportion", "0", SetterTime::Deferred, false, nullptr,
            nullptr, "how far along each arm the face reaches"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
};

std::vector<const MissionTable*> roadSurfaceMissionTables()
{
    return {&kRoadSurfaceSimplifyMission, &kRoadOutlineRepairMission, &kRoadOutlineOnPolygonMission,
        &kPointsAroundRoadSelectionMission, &kGenerHindRoadFaceMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
