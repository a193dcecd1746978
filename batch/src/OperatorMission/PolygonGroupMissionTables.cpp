// The tables of the polygon group missions: polygons merged with tool,
// district-index and obstacle layers (73), small areas of lakes turned into
// the centre lines of their rivers (80).

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes missions 73 and 80 as tables and supplies a walk that fills a plan's input lists from
// ParaIn. planMusterSplitLayers reads the role and list names back from the table the plan points
// to, so they are written once, in the input rows. Neither table has a Scale row or a millimetre
// kind, so lengths and areas count in the units they are written in.
constexpr SettingKind kGroupReal = SettingKind::Real;
constexpr SettingKind kGroupAngle = SettingKind::Angle;
constexpr SettingKind kGroupBoolean = SettingKind::Boolean;
constexpr SettingKind kGroupText = SettingKind::Text;
constexpr Narrowing kGroupPlain = Narrowing::None;

} // namespace

// The final true in the source, tool and district rows marks a role of one layer; the obstacle row
// stops earlier and so collects. Two tool and two obstacle elements give one tool layer, the
// second, and two obstacle layers. Element and setter names are separate texts and can differ, as
// AverageLengthEpsilon and setAverageLengthThreshold do, so spellings like ClusterFiledName must
// stay as the mission files have them. Without IsSimpleCluster the groups are merged.
const MissionTable kPolygonMergeProcessorMission = MissionTable{
    73,
    "ParsePolygonMergeProcessorMission",
    "Vel::CartoKernel::PolygonMergeProcessor",
    RoleWalk::ParaInNotes,
    {
        // A role of one layer: a later element of it takes the earlier one's
        // place. Every obstacle element adds its layer.
        {"srsDataStore", "source", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"toolDataStore", "tool", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"districtIndexDataStore", "district", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"obstacleDataStore", "obstacle"},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"DensityLength", kGroupReal, kGroupPlain, "setDensityLength", nullptr},
        {"DensityScale", kGroupReal, kGroupPlain, "setDensityScale", nullptr},
        {"CollinearAngleEpsilon", kGroupAngle, kGroupPlain, "setCollinearAngleEpsilon", nullptr},
        {"DistanceFilterEpsilon", kGroupReal, kGroupPlain, "setDistanceFilterEpsilon", nullptr},
        {"ObtuseAngleEpsilon", kGroupAngle, kGroupPlain, "setObtuseAngleEpsilon", nullptr},
        {"IslandAreaEpsilon", kGroupReal, kGroupPlain, "setIslandAreaEpsilon", nullptr, SetterTime::Deferred, false,
            "square ground units"},
        {"IslandRemovedFlag", kGroupBoolean, kGroupPlain, "setIslandRemovedFlag", nullptr},
        {"RectlizeTriangleFlag", kGroupBoolean, kGroupPlain, "setRectlizeTriangleFlag", nullptr},
        {"IsOutDistrictProcess", kGroupBoolean, kGroupPlain, "setOutDistrictProcess", nullptr},
        {"MergeSelfFlag", kGroupBoolean, kGroupPlain, "setMergeSelfFlag", nullptr},
        {"AverageLengthEpsilon", kGroupReal, kGroupPlain, "setAverageLengthThreshold", nullptr},
        {"SingleHeightThreshold", kGroupReal, kGroupPlain, "setSingleHeightThreshold", nullptr},
        {"GapWidthEpsilon", kGroupReal, kGroupPlain, "setGapWidthEpsilon", nullptr},
        {"GapLengthWidthRatioEpsilon", kGroupReal, kGroupPlain, "setGapLengthWidthRatioEpsilon", nullptr},
        {"ClusterFiledName", kGroupText, kGroupPlain, "setClusterFiledName", nullptr},
        {"DistrictIndexFiledName", kGroupText, kGroupPlain, "setDistrictIndexFiledName", nullptr},
        {"DstField", kGroupText, kGroupPlain, nullptr, "", SetterTime::Deferred, false, nullptr, nullptr,
            "the field the export writes each result's group into"},
        {"IsSimpleCluster", kGroupBoolean, kGroupPlain, nullptr, "false", SetterTime::Deferred, false, nullptr, nullptr,
            "true: the polygons are only classified into groups; false: each group is merged"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
};

// The list of output rows is empty on purpose of the layout: outputs are found through
// OutputWalk::LayerGroups. PolygonAreaFilter is an upper limit, so with 500 a lake part of 400
// becomes a centre line and one of 600 stays. IntersectionTolerance feeds setIntersectionEpsilon.
const MissionTable kPolygonMusterSplitterExtMission = MissionTable{
    80,
    "ParsePolygonMusterSplitterExtMission",
    "Vel::CartoKernel::PolygonMusterSplitterExt",
    RoleWalk::RoleLayerChild,
    {
        {"LayersRiver", "river", true},
        {"LayersLake", "lake", true},
    },
    {},
    {
        {"FuzzyTolerance", kGroupReal, kGroupPlain, "setFuzzyTolerance", nullptr},
        {"IntersectionTolerance", kGroupReal, kGroupPlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kGroupReal, kGroupPlain, "setRedundancyVertexTolerance", nullptr},
        {"PolygonAreaFilter", kGroupReal, kGroupPlain, "setLimitPolygonArea", nullptr, SetterTime::Deferred, false,
            "square ground units", nullptr, "the largest lake part turned into the centre line of its river"},
    },
    nullptr,
    nullptr,
    OutputWalk::LayerGroups,
    false,
    false,
};

// Needs plan.table and plan.paraIn set beforehand. The children DataSource A, FilePath B,
// DataSource C, FilePath D give B, C and D; A is left out because it stands before the first
// FilePath.
void planMusterSplitLayers(CallPlan& plan)
{
    // The first FilePath child of each role element and every element after
    // it, whatever its name: a DataSource after the FilePath children is a
    // layer of the role too.
    for (const InputRoleRow& row : plan.table->inputs) {
        // A reference, so the changes below reach the plan itself. Clearing first keeps layers
        // planned earlier for this role from being listed twice.
        std::vector<PlannedLayer>& layers = plan.inputs[row.list];
        layers.clear();
        // When this yields null the loop does not run and the role's list stays empty; nothing is
        // reported here.
        const MissionElement* first = firstChildElement(firstChildElement(plan.paraIn, row.role), "FilePath");
        for (const MissionElement* element = first; element != nullptr; element = element->next_sibling()) {
            // Siblings in rapidxml can also be text or comment nodes, which name no layer.
            if (element->type() != rapidxml::node_element)
                continue;
            PlannedLayer layer;
            // Points into the parsed document, which must therefore outlive the plan.
            layer.element = element;
            layer.role = row.role;
            layers.push_back(layer);
        }
    }
}

std::vector<const MissionTable*> polygonGroupMissionTables()
{
    // Addresses of the constants above, not copies; callers do not own them.
    return {&kPolygonMergeProcessorMission, &kPolygonMusterSplitterExtMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
