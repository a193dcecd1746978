// The tables of the polygon splitting, merging and bridging missions:
// cross lines through polygons, split polygons merged again by a level
// tree, polygons split by a grid, bridges across the gaps
// between polygons, polygons to be split marked.

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

#include <cmath>
#include <map>
#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// An attribute of a Level element read as a whole number (truncated
// toward zero); false, naming the element and the attribute, when it is
// missing or no number: the operator would take a meaningless level.
bool splitMergeLevelNumber(const MissionElement* element, const char* attribute, const std::string& where, int& value)
{
    // A missing attribute comes back as kMissingText, which the next lines turn into a failure
    // without trying to parse it: accepted simply stays false. The finite test is needed beside
    // the range test because a NaN compares false with 1e9 and would slip through. The limit of
    // 1e9 lies below the largest 32-bit int, 2147483647, so the later cast cannot overflow.
    const std::string text = getAttributeText(element, attribute);
    bool accepted = false;
    const double number = text == kMissingText ? 0.0 : stringToDouble(text, &accepted);
    if (!accepted || !std::isfinite(number) || std::fabs(number) > 1e9)
        return StoreCore::LastError::fail(where + "/@" + attribute, "缺少或不是数字：“" + text + "”");
    // 2.9 becomes 2 and -2.9 becomes -2. value is written only here, so after a failure the
    // caller's variable keeps what it held.
    value = static_cast<int>(std::trunc(number));
    return true;
}

// The class code table of 222 from Parameter/Level: its CompressNum, then
// every value group's LevelValue for each of its codes' LevelID, the
// codes in byte order, the first value of a code kept.
bool splitMergeReadLevels(const MissionElement* parameter, CallPlan& plan)
{
    // The same element name is used at three depths: this Level holds the group Levels, and each
    // group holds the code Levels.
    const MissionElement* level = firstChildElement(parameter, "Level");
    int compress = 0;
    // CompressNum is required only when the Level element exists; without the element, compress
    // stays 0 and the mission goes on.
    if (level != nullptr && !splitMergeLevelNumber(level, "CompressNum", "ParaIn/Parameter/Level", compress))
        return false;
    // This call is queued even without a Level element, then with 0. It is queued before the
    // groups are read, so when a later group fails the plan already contains it; a false result
    // means an incomplete plan.
    plan.deferredCalls.push_back({"setCompressLevel", compress, "Level"});
    if (level == nullptr)
        return true;
    // The codes are collected first and queued after the loops, so a failing group leaves no
    // addCodeValue call behind. The map sorts them as text: "10" comes before "9".
    std::map<std::string, int> codes;
    size_t groupPosition = 0;
    for (const MissionElement* group = firstChildElement(level, "Level"); group != nullptr;
         group = group->next_sibling()) {
        // next_sibling() without a name also returns text and comment nodes. Skipping them before
        // the counter moves keeps the positions in error messages a count of elements. The test
        // looks at the node type, not at the name.
        if (group->type() != rapidxml::node_element)
            continue;
        // The counter is raised before use, so the first group is reported as Level[1], as XPath
        // counts.
        const std::string where = "ParaIn/Parameter/Level/Level[" + std::to_string(++groupPosition) + "]";
        int value = 0;
        // A group needs a valid LevelValue even if it holds no codes and would add nothing to the
        // table.
        if (!splitMergeLevelNumber(group, "LevelValue", where, value))
            return false;
        // Declared inside the group loop so that the numbering of codes starts again at 1 in each
        // group.
        size_t codePosition = 0;
        for (const MissionElement* code = firstChildElement(group, "Level"); code != nullptr;
             code = code->next_sibling()) {
            if (code->type() != rapidxml::node_element)
                continue;
            // The code stays text and is not converted, so "01" and "1" are two different codes.
            const std::string id = getAttributeText(code, "LevelID");
            ++codePosition;
            if (id == kMissingText)
                return StoreCore::LastError::fail(
                    where + "/Level[" + std::to_string(codePosition) + "]/@LevelID", "缺少类别代码");
            // emplace leaves an existing key alone: if code "A" stands in a group with value 3 and
            // again in a later one with value 5, it keeps 3 and no error is raised. Assigning with
            // [] would turn this round.
            codes.emplace(id, value);
        }
    }
    // TextPair carries two texts, hence to_string: code "10" with value 2 becomes addCodeValue
    // with "10" and "2".
    for (const auto& code : codes)
        plan.deferredCalls.push_back({"addCodeValue", TextPair{code.first, std::to_string(code.second)}, "Level"});
    return true;
}

} // namespace

// The table names splitMergeReadLevels as its extra reader, because the nested Level table does
// not fit into single setting rows. It is not wrapped in refusingNegative, and Precision relies on
// a negative default. The three tolerance setters end in _Source while their elements do not.
const MissionTable kSplitPolygonMergeMission = MissionTable{
    222,
    "ParseDataSplitPolygonMergeMission",
    "Vel::RefineOps::DataSplitPolygonMerge",
    RoleWalk::ChildNotes,
    {
        // The TreeFile child names the level-tree file; its handler reads it.
        {"SplitPolygon", "polygon", true},
        {"SplitLine", "line"},
    },
    {
        {"*", "output", "polygon"},
    },
    {
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance_Source", "0"},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon_Source", "0"},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance_Source", "0"},
        // -1 keeps the coordinates as they are, as in every other mission.
        {"Precision", SettingKind::Integer, Narrowing::None, "setPrecision", "-1", SetterTime::Deferred, false,
            "decimal places", nullptr, "-1 keeps every coordinate as it is"},
        {"TesselationMode", SettingKind::Boolean, Narrowing::None, "setTesselationMode", "false"},
        {"TopologyConnectionString", SettingKind::Connection, Narrowing::None, "setTopoConnectionString", nullptr},
        {"LengthRatioEpsilon", SettingKind::Real, Narrowing::None, "setLengthRatioEpsilon", "0.2"},
        {"CodeFieldName", SettingKind::Text, Narrowing::None, "setCodeFieldName", "", SetterTime::Deferred, false,
            nullptr, nullptr, "the field of the class codes the Level table and the level tree classify"},
    },
    &splitMergeReadLevels,
    nullptr,
    OutputWalk::FirstGroup,
};

// CollinearAngleEpsilon is on the negative list here, though mission 190 leaves its row of the
// same name off its own list. Both outputs, cross lines and errors, are tied to the source role.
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

// Horize 3 and Vertical 2 lay 3 columns by 2 rows, 6 cells, over the envelope of each polygon
// part, so a small part is cut as finely as a large one. Neither count has a default in this
// table.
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

// The output row names the constraint role, not source as in the neighbouring missions; changing
// it to match them would tie the bridges to other layers.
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

// LengthRate is a share, not a length: at 0.5, a polygon with a boundary of 100 that has 80 in
// common with the references is copied, and one with 30 is not.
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
    // The list runs by mission number, 180 before 222, although the 222 table is defined first in
    // the file.
    return {&kPolygonCrosslineMission, &kSplitPolygonMergeMission, &kPolygonSplitByGridMission, &kPolygonBufferBridgerMission,
        &kPolygonSplitIdentifyMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
