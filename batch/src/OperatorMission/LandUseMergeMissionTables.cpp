// The table of the mission that merges the polygons of a land-use layer by
// the class codes of a level tree: its rows in the order the operator is
// told them, with the level tolerances, ratio ranges and first-merge
// neighbours read into calls of their own beside the rows they follow.

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// A number as the shortest text that reads back to it: a class code's
// tolerance travels as the second text of its pair.
std::string landUseNumberText(double value)
{
    char buffer[32];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, written.ptr);
}

// The calls right after the planned call of the setter, or before it; the
// setters named always have a call, their rows having defaults.
void landUseInsertAt(CallPlan& plan, const char* setter, bool after, const std::vector<PlannedCall>& calls)
{
    std::vector<PlannedCall>& planned = plan.deferredCalls;
    auto at = std::find_if(
        planned.begin(), planned.end(), [setter](const PlannedCall& call) { return call.setter == setter; });
    if (at != planned.end() && after)
        ++at;
    planned.insert(at, calls.begin(), calls.end());
}

PlannedCall* landUseCall(CallPlan& plan, const char* setter)
{
    for (PlannedCall& call : plan.deferredCalls) {
        if (call.setter == setter)
            return &call;
    }
    return nullptr;
}

// One (code, value) pair per class code of the note list of the group's
// first child of the name and every element after it; an area is scaled
// as the group's own value is.
std::vector<PlannedCall> landUseLevelPairs(const MissionElement* group, const char* name, const char* setter,
    bool area, double scale)
{
    std::vector<PlannedCall> calls;
    MissionReport::noteAsked(group, name);
    for (const MissionElement* child = firstChildElement(group, name); child != nullptr;
         child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        // An empty text reads as no tolerance, as the setters read it.
        bool read = true;
        double value = stringToDouble(elementText(child), &read);
        if (!read)
            value = 0.0;
        if (area)
            value = mapAreaToGround(value, scale);
        for (const std::string& code : listPieces(getAttributeText(child, "note")))
            calls.push_back({setter, TextPair{code, landUseNumberText(value)}, name});
    }
    return calls;
}

// The first-merge neighbours of each key class: the key first, then its
// neighbour classes; a key given twice keeps its first list, and the keys
// are told in byte order.
std::vector<PlannedCall> landUseFirstMergeNeighbours(const MissionElement* parameter)
{
    MissionReport::noteAsked(parameter, "FirstMergeNeighborAttribute");
    const MissionElement* group = firstChildElement(parameter, "FirstMergeNeighborAttribute");
    MissionReport::noteAsked(group, "FirstMergeMap");
    std::map<std::string, std::vector<std::string>> neighbours;
    for (const MissionElement* child = firstChildElement(group, "FirstMergeMap"); child != nullptr;
         child = child->next_sibling()) {
        if (child->type() == rapidxml::node_element)
            neighbours.emplace(elementText(child), listPieces(getAttributeText(child, "note")));
    }
    std::vector<PlannedCall> calls;
    for (const auto& entry : neighbours) {
        std::vector<std::string> pieces{entry.first};
        pieces.insert(pieces.end(), entry.second.begin(), entry.second.end());
        calls.push_back({"addFirstMergeNeighborAttribute", pieces, "FirstMergeMap"});
    }
    return calls;
}

bool landUseReadExtra(const MissionElement* parameter, CallPlan& plan)
{
    // A negative compress level compresses nothing.
    int compress = 0;
    if (PlannedCall* call = landUseCall(plan, "setCompressLevel")) {
        compress = std::max(0, std::get<int>(call->value));
        call->value = compress;
        plan.values["CompressLevel"] = compress;
    }
    // Below its reference scale an uncompressed merge also merges the small
    // lands of level two.
    const double refScale = plan.number("RefScale", 0.0);
    if (PlannedCall* call = landUseCall(plan, "setMergeStyle")) {
        if (compress == 0 && refScale > 0.0 && plan.scale < refScale)
            call->value = std::get<std::uint64_t>(call->value) + 2;
        plan.values["MergeStyle"] = call->value;
    }
    landUseInsertAt(plan, "setMergeAreaEpsilon", true,
        landUseLevelPairs(firstChildElement(parameter, "MergeAreaEpsilon"), "LevelAreaEpsilon", "addLevelAreaEpsilons",
            true, plan.scale));
    landUseInsertAt(plan, "setAreaRatioRange", true,
        landUseLevelPairs(firstChildElement(parameter, "AreaRatioRange"), "LevelAreaRatioRange", "addAreaRatioRange",
            false, plan.scale));
    // After the class lists, which may have no call at all.
    landUseInsertAt(plan, "setMergeStyle", false, landUseFirstMergeNeighbours(parameter));
    return true;
}

} // namespace

const MissionTable kDataLandUseMergeMission = [] {
    MissionTable table{
        109,
        "ParseDataLandUseMerge",
        "Vel::RefineOps::DataLandUseProcessor",
        RoleWalk::ParaInNotes,
        {
            // The TreeFile child names the level-tree file beside the batch
            // library; its handler reads it.
            {"srsDataStore", "source", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
        },
        {},
        {
            {"MergeMode", SettingKind::Integer, Narrowing::None, nullptr, "1", SetterTime::Deferred, false, "bit sum",
                "its low 8 bits", "the merge phases run; bit 32 below RefScale copies the layer unmerged"},
            {"Scale", SettingKind::Real, Narrowing::None, nullptr, "0"},
            {"RefScale", SettingKind::Real, Narrowing::None, nullptr, "0", SetterTime::Deferred, false,
                "scale denominator", nullptr, "the scale below which bit 32 of MergeMode copies the layer unmerged"},
            {"CompressLevel", SettingKind::Integer, Narrowing::None, "setCompressLevel", "0", SetterTime::Deferred,
                false, "tree level", "below 0 reads as 0", "the tree level every class code is raised to"},
            {"MergeAreaEpsilon/@value", SettingKind::SquareMillimetres, Narrowing::None, "setMergeAreaEpsilon", "0",
                SetterTime::Deferred, true, nullptr, nullptr,
                "polygons below this area are merged; its LevelAreaEpsilon children set it per class code"},
            {"AreaRatioRange/@value", SettingKind::Real, Narrowing::None, "setAreaRatioRange", "0.02",
                SetterTime::Deferred, true, "ratio", nullptr,
                "its LevelAreaRatioRange children set it per class code"},
            {"PropertyFieldName", SettingKind::Text, Narrowing::None, "setPropertyFieldName", "", SetterTime::Deferred,
                false, nullptr, nullptr, "the field of the class codes"},
            {"MergeIDInfoFieldName", SettingKind::Text, Narrowing::None, "setMergeIDInfoFieldName", "",
                SetterTime::Deferred, false, nullptr, nullptr,
                "a text field, added when missing, given the ids merged into each polygon"},
            {"SrsIDInfoFieldName", SettingKind::Text, Narrowing::None, "setSrsIDInfoFieldName", "",
                SetterTime::Deferred, false, nullptr, nullptr,
                "a text field, added when missing, given each polygon's source id"},
            {"UnMergeProperty", SettingKind::List, Narrowing::None, "addUnMergeAttribute", nullptr,
                SetterTime::Deferred, false, nullptr, nullptr, "class codes never merged, with their sub-classes"},
            {"NaturalPropertyClass", SettingKind::List, Narrowing::None, "addNaturalAttribute", nullptr},
            {"FirstLevelMergeAttribute", SettingKind::List, Narrowing::None, "addFirstLevelMergeAttribute", nullptr},
            {"SemanticProximity", SettingKind::Boolean, Narrowing::None, nullptr, "false", SetterTime::Deferred, false,
                nullptr, nullptr, "whether the tree file's proximities are read with it"},
            {"MergeStyle", SettingKind::Integer, Narrowing::SignWidened, "setMergeStyle", "0", SetterTime::Deferred,
                false, "bit sum", nullptr, "plus 2 when CompressLevel is 0 and Scale is below RefScale"},
            {"NoProcessFilter", SettingKind::Text, Narrowing::None, "setNoProcessFilter", nullptr,
                SetterTime::Deferred, false, nullptr, nullptr, "an attribute condition of the features left alone"},
            {"OnlyMergedFilter", SettingKind::Text, Narrowing::None, "setOnlyMergedFilter", nullptr,
                SetterTime::Deferred, false, nullptr, nullptr,
                "an attribute condition of the features that are only merged into others"},
            {"BufferDistance", SettingKind::Millimetres, Narrowing::None, "setBufferDistance", "0"},
            {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", "0.000001"},
            {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", "0.000000001"},
            {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance",
                "0.000001"},
        },
        &landUseReadExtra,
    };
    return table;
}();

std::vector<const MissionTable*> landUseMergeMissionTables()
{
    return {&kDataLandUseMergeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
