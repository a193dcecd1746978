// The table of the river mission that grades rivers into levels by the
// widths of their ends (270).

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <StoreCore/LastError.h>

#include <sstream>
#include <string>
#include <variant>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes mission 270 as one constant table and adds the one step that its rows cannot express.
// Rows with a setter name are complete in themselves; the three list rows have none, and
// riverWidthReadExtra, named at the end of the table, turns their pieces into deferred calls. It
// looks the pieces up in the plan's values, so those values must be in the plan before it runs.
// Failures go through StoreCore::LastError and stop the reading at once.
constexpr SettingKind kRiverWidthReal = SettingKind::Real;
constexpr SettingKind kRiverWidthBoolean = SettingKind::Boolean;
constexpr SettingKind kRiverWidthText = SettingKind::Text;
constexpr Narrowing kRiverWidthPlain = Narrowing::None;
constexpr SetterTime kRiverWidthLater = SetterTime::Deferred;

// The table row, the lookup in the plan and the error message share this one string; a row spelt
// differently would make the lookup find nothing.
const char kRiverWidthElement[] = "RiverWidthLevel/RiverWidth";
const char kRiverWidthLevelElement[] = "RiverWidthLevel/RiverLevel";

// Gives a copy of the element's pieces. An element that is not in the plan and one whose value is
// not a list both come back as an empty list, so a caller cannot tell the two apart.
std::vector<std::string> riverWidthPieces(const CallPlan& plan, const char* element)
{
    auto found = plan.values.find(element);
    if (found == plan.values.end() || !std::holds_alternative<std::vector<std::string>>(found->second))
        return {};
    return std::get<std::vector<std::string>>(found->second);
}

// A piece read as a whole number not below 0, or a width as a number; a
// piece that is none fails naming its element.
bool riverWidthNumber(const std::string& piece, const char* element, bool whole, SettingValue& value)
{
    std::istringstream in(piece);
    if (whole) {
        // Read as signed so that a minus sign is seen: “-3” taken into an unsigned type would wrap
        // round to a huge level and pass. A number too large for long long puts the stream in its
        // failed state and is refused too.
        long long level = -1;
        if (!(in >> level) || level < 0)
            return StoreCore::LastError::fail(std::string("ParaIn/Parameter/") + element,
                "“" + piece + "” 不是非负整数");
        // The type stored here is the one the setter call will carry: std::uint64_t for a level,
        // double for a width. On failure value keeps what it held.
        value = static_cast<std::uint64_t>(level);
        return true;
    }
    double width = 0.0;
    if (!(in >> width))
        return StoreCore::LastError::fail(std::string("ParaIn/Parameter/") + element, "“" + piece + "” 不是数字");
    value = width;
    return true;
}

// The main river levels one call a piece; the width breaks as widths and
// levels in turn, the level above the last width last: n widths need n + 1
// levels, and any other count is refused naming both elements rather than
// grading with no breaks at all.
bool riverWidthReadExtra(const MissionElement*, CallPlan& plan)
{
    // An absent or empty list makes no call. Calls already pushed stay in the plan when a later
    // piece fails, so the plan is complete only after a true result.
    for (const std::string& piece : riverWidthPieces(plan, "MainRiverLevel")) {
        SettingValue level;
        if (!riverWidthNumber(piece, "MainRiverLevel", true, level))
            return false;
        plan.deferredCalls.push_back({"addMainRiverLevel", level, "MainRiverLevel"});
    }
    const std::vector<std::string> widths = riverWidthPieces(plan, kRiverWidthElement);
    const std::vector<std::string> levels = riverWidthPieces(plan, kRiverWidthLevelElement);
    // Without this return a mission that gives neither list would be refused, as 0 levels are not
    // 0 + 1. One level without a width does go on and makes a single addUniqueLevel call.
    if (widths.empty() && levels.empty())
        return true;
    if (levels.size() != widths.size() + 1)
        return StoreCore::LastError::fail("ParaIn/Parameter/RiverWidthLevel（RiverWidth、RiverLevel）",
            std::to_string(widths.size()) + " 个宽度需要 " + std::to_string(widths.size() + 1) + " 个等级，给出了 "
                + std::to_string(levels.size()) + " 个");
    // The last pass has i equal to widths.size() and reads a level only; the count checked above
    // keeps levels[i] in range there. Widths 10, 20 with levels 1, 2, 3 give addUniqueValue 10,
    // addUniqueLevel 1, addUniqueValue 20, addUniqueLevel 2, addUniqueLevel 3.
    for (size_t i = 0; i <= widths.size(); ++i) {
        SettingValue value;
        if (i < widths.size()) {
            if (!riverWidthNumber(widths[i], kRiverWidthElement, false, value))
                return false;
            plan.deferredCalls.push_back({"addUniqueValue", value, kRiverWidthElement});
        }
        if (!riverWidthNumber(levels[i], kRiverWidthLevelElement, true, value))
            return false;
        plan.deferredCalls.push_back({"addUniqueLevel", value, kRiverWidthLevelElement});
    }
    return true;
}

} // namespace

// The list rows are not among the names given to refusingNegative: levels below 0 are refused by
// riverWidthNumber instead. RivLevelField and NameField both default to RivLevel, so a mission
// that gives neither element passes the same field name to setRivelLevelField and addNameFields.
const MissionTable kRiverLevelUniqueValueMission = refusingNegative(MissionTable{
    270,
    "ParseDataRiverLevelUniqueValueMission",
    "Vel::HydroOps::DataRiverLevelUniqueValue",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"FromField", kRiverWidthText, kRiverWidthPlain, "setFromField", "FromField", kRiverWidthLater, true, nullptr,
            nullptr, "the field holding the width at a river's start"},
        {"ToField", kRiverWidthText, kRiverWidthPlain, "setToField", "ToField", kRiverWidthLater, true, nullptr,
            nullptr, "the field holding the width at a river's end"},
        {"RivLevelField", kRiverWidthText, kRiverWidthPlain, "setRivelLevelField", "RivLevel", kRiverWidthLater, true,
            nullptr, nullptr, "the field that takes each river's level"},
        {"IsNonLinear", kRiverWidthBoolean, kRiverWidthPlain, "setIsNonLinearofMainRiverGradient", "true"},
        {"MainRiverLevel", SettingKind::List, kRiverWidthPlain, nullptr, nullptr, kRiverWidthLater, false,
            "whole numbers", nullptr, "the levels counted as main rivers"},
        {kRiverWidthElement, SettingKind::List, kRiverWidthPlain, nullptr, nullptr, kRiverWidthLater, false,
            "ground units, never scaled", nullptr, "the widths at which the level changes"},
        {kRiverWidthLevelElement, SettingKind::List, kRiverWidthPlain, nullptr, nullptr, kRiverWidthLater, false,
            "whole numbers", "one more than widths", "the level below the first width, then above each width"},
        {"FuzzyToleranceSource", kRiverWidthReal, kRiverWidthPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilonSource", kRiverWidthReal, kRiverWidthPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexToleranceSource", kRiverWidthReal, kRiverWidthPlain, "setRedundancyVertexTolerance", "0"},
        {"LinkArcStyle", SettingKind::Integer, Narrowing::Byte, "setLinkArcStyle", "0"},
        {"MemeoryLinkFIDs", kRiverWidthBoolean, kRiverWidthPlain, "setMemeoryLinkFIDs", "true"},
        {"NameField", kRiverWidthText, kRiverWidthPlain, "addNameFields", "RivLevel", kRiverWidthLater, true},
        {"UniqueValueField", kRiverWidthText, kRiverWidthPlain, "setUniqueValueField", "UniVal", kRiverWidthLater,
            true},
        {"IsLinkExport", kRiverWidthBoolean, kRiverWidthPlain, "setIsLinkExport", "false"},
        {"ModeStyle", SettingKind::Integer, Narrowing::SignWidened, "setModeStyle", "0"},
        {"MinWidth", kRiverWidthReal, kRiverWidthPlain, "setMinWidth", "0.1"},
    },
    &riverWidthReadExtra,
},
    {"FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource", "MinWidth"});

// The pointer is to a constant that lives as long as the program, so the caller has nothing to
// free.
std::vector<const MissionTable*> riverWidthLevelMissionTables()
{
    return {&kRiverLevelUniqueValueMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
