// The tables of the centre-line division missions: polygons divided along
// their centre lines into wide areas and lines (403), polygons cut into
// segments where their centre lines branch (404). The centre-line and
// line-output elements after the first of each are planned by the handlers.

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kDivisionReal = SettingKind::Real;
constexpr SettingKind kDivisionInteger = SettingKind::Integer;
constexpr SettingKind kDivisionBoolean = SettingKind::Boolean;
constexpr Narrowing kDivisionPlain = Narrowing::None;

bool divisionIsElement(const MissionElement* node)
{
    return node != nullptr && node->type() == rapidxml::node_element;
}

} // namespace

void planDivisionCentreLines(CallPlan& plan)
{
    // 403 takes every later sibling named CentreLineFilePath, 404 only those
    // that follow the first directly.
    const bool directOnly = plan.table->id == kPolygonSegmentMission.id;
    std::vector<PlannedLayer>& centre = plan.inputs["centre"];
    if (centre.empty())
        return;
    const InputRoleRow& row = plan.table->inputs[1];
    for (const MissionElement* next = centre.front().element->next_sibling(); next != nullptr;
         next = next->next_sibling()) {
        if (!divisionIsElement(next))
            continue;
        if (elementName(next) != row.role) {
            if (directOnly)
                break;
            continue;
        }
        PlannedLayer layer;
        layer.element = next;
        layer.role = row.role;
        centre.push_back(layer);
    }
    // The outputs again, now that every centre line is planned: the k-th
    // line output after centre line k.
    plan.outputs.clear();
    for (const OutputRoleRow& output : plan.table->outputs) {
        size_t k = 0;
        for (const MissionElement* child : childElements(plan.paraOut)) {
            if (elementName(child) != output.role)
                continue;
            if (k < plan.layers(output.templateList).size())
                plan.outputs.push_back({child, output.list, output.templateList, k, output.geometryType});
            if (output.firstOnly)
                break;
            ++k;
        }
    }
}

namespace {

} // namespace

const MissionTable kPolygonDivisionMission = MissionTable{
    403,
    "ParsePolygonDivisionMission",
    "Vel::CartoKernel::PolygonDivision",
    RoleWalk::NamedElements,
    {
        {"FilePath", "source", true},
        {"CentreLineFilePath", "centre", true},
    },
    {
        {"FilePath", "polygon", "source", 0, false, nullptr, false, true},
        // Line output k is made after centre line k; its limitAvgWidth
        // attribute is the width below which the stretch stays a line.
        {"FilePathLine", "line", "centre", 0},
    },
    {
        {"StartScale", kDivisionReal, kDivisionPlain, "setStartScale", nullptr, SetterTime::Deferred, false, "fraction",
            nullptr, "where along each centre line the width is first measured, as a share of its length"},
        {"EndScale", kDivisionReal, kDivisionPlain, "setEndScale", nullptr, SetterTime::Deferred, false, "fraction",
            nullptr, "where along each centre line the width is last measured, as a share of its length"},
        {"SampleNumber", kDivisionInteger, kDivisionPlain, "setSampleNumber", nullptr, SetterTime::Deferred, false,
            "count", nullptr, "how many widths are measured over a centre line"},
        {"JoinStyle", kDivisionInteger, kDivisionPlain, "setJoinStyle", nullptr, SetterTime::Deferred, false, nullptr,
            "1 round, 2 flat, 3 square", "the end caps of the areas drawn around the wide stretches"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
};

const MissionTable kPolygonSegmentMission = MissionTable{
    404,
    "ParsePolygonSegmentMission",
    "Vel::CartoKernel::PolygonSegment",
    RoleWalk::NamedElements,
    {
        {"FilePath", "source", true},
        {"CentreLineFilePath", "centre", true},
    },
    {
        {"FilePath", "output", "source", 0, false, nullptr, false, true},
    },
    {
        // The operator's own factor, not the map scale: nothing is converted.
        {"Scale", kDivisionReal, kDivisionPlain, "setScale", "1.4", SetterTime::Deferred, false, "factor"},
        {"AngleTor", kDivisionReal, kDivisionPlain, "setAngleTor", "0.2"},
        {"ThreeBranchTor", kDivisionReal, kDivisionPlain, "setThreeBranchTor", "16"},
        {"FourBranchTor", kDivisionReal, kDivisionPlain, "setFourBranchTor", "4"},
        {"ClipLineOnNode", kDivisionBoolean, kDivisionPlain, "setClipLineOnNode", "true", SetterTime::Deferred, false,
            nullptr, nullptr, "the cuts run through the branching nodes of the centre lines"},
        {"FuzzyTolerance", kDivisionReal, kDivisionPlain, "setFuzzyTolerance", "1e-4"},
        {"IntersectionEpsilon", kDivisionReal, kDivisionPlain, "setIntersectionEpsilon", "1e-6"},
        {"RedundancyVertexTolerance", kDivisionReal, kDivisionPlain, "setRedundancyVertexTolerance", "1e-4"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
};

std::vector<const MissionTable*> polygonDivisionMissionTables()
{
    return {&kPolygonDivisionMission, &kPolygonSegmentMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
