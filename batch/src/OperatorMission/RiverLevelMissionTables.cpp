// The tables of the river grading, revision and selection missions among
// ids 136-178: rivers graded into levels (138), river line codes revised
// from the river polygons (146) and rivers selected against restricting
// polygons (170).

#include "MissionTables.h"

#include <TaskRunner/MissionReaders.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <algorithm>
#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes three river missions as constant tables and adjusts a plan read from them where one
// setting depends on another. Each setting row ties a mission element to its kind, its default and
// the text of a setter, and two of the tables end with a hook that edits the CallPlan in place.
// The hooks find calls by setter text and outputs by list name, so a string changed in a table
// must be changed in its hook too. The length and width lists of 138 have no setter;
// riverLengthWidthPairs takes them from the plan's values and needs the plan's scale to be set by
// then.
constexpr SettingKind kRiverLevelReal = SettingKind::Real;
constexpr SettingKind kRiverLevelInteger = SettingKind::Integer;
constexpr SettingKind kRiverLevelBoolean = SettingKind::Boolean;
constexpr SettingKind kRiverLevelText = SettingKind::Text;
constexpr Narrowing kRiverLevelPlain = Narrowing::None;
constexpr SetterTime kRiverLevelLater = SetterTime::Deferred;

// Reads a switch out of the plan's values without changing the plan. An element that is absent, or
// whose value is not a bool, gives the fallback, so each caller chooses which answer silence
// stands for: true for IsStandardLengthMode, false for IsSelect, IsRecordRemoveArc and IsSwagMode.
bool riverLevelFlag(const CallPlan& plan, const char* element, bool fallback)
{
    auto found = plan.values.find(element);
    // The type is tested before std::get, which throws std::bad_variant_access when the variant
    // holds another type.
    return found != plan.values.end() && std::holds_alternative<bool>(found->second) ? std::get<bool>(found->second)
                                                                                      : fallback;
}

// IsStandardLengthMode false asks for the standard length type 2 unless
// StandardLengthStyle names one; the removed-river outputs are made only
// when the selection records what it removes.
bool riverLevelReadExtra(const MissionElement* parameter, CallPlan& plan)
{
    // The element's own text is asked, not plan.values, because the row has the default 1 and a
    // value there would not show whether the mission gave it. An element with empty text counts as
    // not given.
    const bool styleGiven = !elementText(firstChildElement(parameter, "StandardLengthStyle")).empty();
    // With the fallback true, only a stored false passes this test. A style in the mission wins
    // over the mode: IsStandardLengthMode false with StandardLengthStyle 1 stays at type 1.
    if (!styleGiven && plan.values.count("IsStandardLengthMode") != 0
        && !riverLevelFlag(plan, "IsStandardLengthMode", true)) {
        // The planned call is overwritten in place, so it keeps its position among the deferred
        // calls and the setter is not called a second time. Example: mode false and no style turns
        // setStandardLengthType from the default 1 into 2.
        for (PlannedCall& call : plan.deferredCalls) {
            if (call.setter == "setStandardLengthType")
                call.value = 2;
        }
        // The value is kept in step with the call, so that a reader of plan.values sees the same
        // type 2 that the setter receives.
        plan.values["StandardLengthStyle"] = 2;
    }
    // Both switches must be true for the outputs to stay, and an absent one counts as false.
    // Example: IsSelect true with IsRecordRemoveArc false still drops them.
    if (!riverLevelFlag(plan, "IsSelect", false) || !riverLevelFlag(plan, "IsRecordRemoveArc", false)) {
        // remove_if moves the kept outputs to the front in their old order and erase cuts off the
        // rest; without the erase the list would keep its old length. The text "remove" is the
        // list name given to RemoveDataStores in the table of 138. With no such output the plan is
        // left as it is.
        plan.outputs.erase(std::remove_if(plan.outputs.begin(), plan.outputs.end(),
                               [](const PlannedOutput& output) { return output.list == "remove"; }),
            plan.outputs.end());
    }
    // Nothing in this hook refuses a mission; it only settles values that depend on each other.
    return true;
}

// With swag mode on and no swag code given, the main-river codes are the
// swag codes.
bool riverReviseReadExtra(const MissionElement*, CallPlan& plan)
{
    // With the mode off or absent the main and swag calls stay as they were planned.
    if (!riverLevelFlag(plan, "IsSwagMode", false))
        return true;
    auto& calls = plan.deferredCalls;
    // Main and swag codes share one setter name, and the ending in brackets tells the two apart.
    // The whole text is compared, so it must match the rows of the table of 146 letter for letter.
    // Whether swag codes were given is judged by a planned call, not by the element.
    const bool swagGiven = std::any_of(calls.begin(), calls.end(),
        [](const PlannedCall& call) { return call.setter == "addRiverPolygonCodeValues(swag)"; });
    // Swag codes of the mission's own are kept, and the main codes then stay main codes.
    if (swagGiven)
        return true;
    // The calls are renamed, not copied: afterwards no main call is left in the plan, while the
    // codes and their order stay the same. If no main codes were planned either, the loop changes
    // nothing. plan.values still holds the codes under MainRiverPolygonCodeValue.
    for (PlannedCall& call : calls) {
        if (call.setter == "addRiverPolygonCodeValues(main)")
            call.setter = "addRiverPolygonCodeValues(swag)";
    }
    return true;
}

} // namespace

// The rows follow the order the grader takes its settings in; the two
// standard length rows decide one type between them.
const MissionTable kDataRiverLevelyMission = refusingNegative(MissionTable{
    138,
    "ParseDataRiverLevelyMission",
    "Vel::HydroOps::DataRiverLevely",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {
        {"DstDataStores", "result", "source"},
        {"RemoveDataStores", "remove", "source"},
    },
    {
        {"Scale", kRiverLevelReal, kRiverLevelPlain, nullptr, "0"},
        {"RiverStandardLength", SettingKind::Millimetres, kRiverLevelPlain, "setRiverStandardLength", "0",
            kRiverLevelLater, false, nullptr, nullptr, "the length a river of the standard level has"},
        {"FromWidth", kRiverLevelReal, kRiverLevelPlain, "setFromWidth", "0", kRiverLevelLater, false,
            "ground units, never scaled"},
        {"ToWidth", kRiverLevelReal, kRiverLevelPlain, "setToWidth", "0", kRiverLevelLater, false,
            "ground units, never scaled"},
        {"FromField", kRiverLevelText, kRiverLevelPlain, "setFromField", "FromField"},
        {"ToField", kRiverLevelText, kRiverLevelPlain, "setToField", "ToField"},
        {"IsStandardLengthMode", kRiverLevelBoolean, kRiverLevelPlain, nullptr, nullptr, kRiverLevelLater, false,
            nullptr, nullptr, "`false`: standard length type 2 unless `StandardLengthStyle` gives one"},
        {"StandardLengthStyle", kRiverLevelInteger, kRiverLevelPlain, "setStandardLengthType", "1", kRiverLevelLater,
            false, "type number"},
        {"ProcessMode", kRiverLevelBoolean, kRiverLevelPlain, "setProcessMode", "true"},
        {"RivLevelField", kRiverLevelText, kRiverLevelPlain, "setRivLevelField", "RivLevel", kRiverLevelLater, false,
            nullptr, nullptr, "the field that takes each river's level"},
        {"IsNonLinear", kRiverLevelBoolean, kRiverLevelPlain, "setIsNonLinearofMainRiverGradient", "true"},
        {"LengthRate", kRiverLevelReal, kRiverLevelPlain, "setLengthRate", "0"},
        {"FuzzyToleranceSource", kRiverLevelReal, kRiverLevelPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilonSource", kRiverLevelReal, kRiverLevelPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexToleranceSource", kRiverLevelReal, kRiverLevelPlain, "setRedundancyVertexTolerance", "0"},
        {"LinkArcStyle", kRiverLevelInteger, Narrowing::Byte, "setLinkArcStyle", "0"},
        {"MemeoryLinkFIDs", kRiverLevelBoolean, kRiverLevelPlain, "setMemeoryLinkFIDs", "true"},
        {"NameField", kRiverLevelText, kRiverLevelPlain, "setNameField", "NAME"},
        {"GradeField", kRiverLevelText, kRiverLevelPlain, "setGradeField", ""},
        {"SearchType", kRiverLevelInteger, kRiverLevelPlain, "setSearchType", "0"},
        {"OptimizeLengthRatio", kRiverLevelReal, kRiverLevelPlain, "setOptimizeLengthRatio", "0.8"},
        {"SearchInPolygonByAngle", kRiverLevelBoolean, kRiverLevelPlain, "setSearchInPolygonByAngle", "true"},
        {"IsSelect", kRiverLevelBoolean, kRiverLevelPlain, "setIsSelect", "false", kRiverLevelLater, false, nullptr,
            nullptr, "minor rivers selected away; with `IsRecordRemoveArc` the `RemoveDataStores` outputs are made"},
        {"SelectRate", kRiverLevelReal, kRiverLevelPlain, "setSelectRate", "0.5"},
        {"IsRecordRemoveArc", kRiverLevelBoolean, kRiverLevelPlain, "setRecordRemoveArc", "false"},
        {"NonLinearMode", kRiverLevelInteger, Narrowing::SignWidened, "setNonLinearMode", "0"},
        {"SegmentValue1", kRiverLevelReal, kRiverLevelPlain, "setSegmentValue1", "0.1"},
        {"SegmentValue2", kRiverLevelReal, kRiverLevelPlain, "setSegmentValue2", "0.9"},
        {"ControlLevel", SettingKind::List, kRiverLevelPlain, "addControlLevel", nullptr, kRiverLevelLater, false,
            "whole numbers"},
        // Paired by the handler, position by position; lengths in map
        // millimetres, widths as written.
        {"RiverLengthLevel/RiverLength", SettingKind::List, kRiverLevelPlain, nullptr, nullptr, kRiverLevelLater,
            false, "map millimetres", nullptr, "with `RiverLengthLevel/ToWidth`: one length-to-width pair per position"},
        {"RiverLengthLevel/ToWidth", SettingKind::List, kRiverLevelPlain, nullptr, nullptr, kRiverLevelLater, false,
            "ground units, never scaled", "as many as lengths, or no pair"},
    },
    &riverLevelReadExtra,
},
    {"Scale", "RiverStandardLength", "FromWidth", "ToWidth", "FuzzyToleranceSource", "IntersectionEpsilonSource",
        "RedundancyVertexToleranceSource"});

// The layers are children of ParaIn marked by their note (a later one of a
// note takes the place of an earlier); the line code field length is set
// before the revised value, which the operator cuts to it.
const MissionTable kRiverAttributeReviseMission = refusingNegative(MissionTable{
    146,
    "ParseRiverAttributeReviseMission",
    "Vel::CartoKernel::RiverAttributeRevise",
    RoleWalk::ParaInNotes,
    {
        {"RiverLine", "line", true},
        {"RiverPolygon", "polygon", true},
    },
    {{"FilePath", "output", "line", 0, false, nullptr, false, true}},
    {
        {"FuzzyTolerance", kRiverLevelReal, kRiverLevelPlain, "setFuzzyTolerance", "0"},
        {"IntersectTolerance", kRiverLevelReal, kRiverLevelPlain, "setIntersectTolerance", "0"},
        {"RedundancyVertexTolerance", kRiverLevelReal, kRiverLevelPlain, "setRedundancyVertexTolerance", "0"},
        {"RivPolygonCodeFieldName", kRiverLevelText, kRiverLevelPlain, "setRivPolygonCodeFieldName", ""},
        {"RivLineCodeFieldName", kRiverLevelText, kRiverLevelPlain, "setRivLineCodeFieldName", ""},
        {"RivLineCodeFieldLength", kRiverLevelInteger, kRiverLevelPlain, "setRivLineCodeFieldLength", "0"},
        {"RivPolygonCodeFieldLength", kRiverLevelInteger, kRiverLevelPlain, "setRivPolygonCodeFieldLength", "0"},
        {"RivLineCodeRevisedValue", kRiverLevelText, kRiverLevelPlain, "setRivLineCodeRevisedValue", "",
            kRiverLevelLater, false, nullptr, "cut to `RivLineCodeFieldLength`"},
        {"MainRiverPolygonCodeValue", SettingKind::List, kRiverLevelPlain, "addRiverPolygonCodeValues(main)", nullptr,
            kRiverLevelLater, false, "codes", nullptr,
            "the codes of main-river polygons; with `IsSwagMode` and no swag code, the swag codes"},
        {"SwagRiverPolygonCodeValue", SettingKind::List, kRiverLevelPlain, "addRiverPolygonCodeValues(swag)", nullptr,
            kRiverLevelLater, false, "codes"},
        {"ExcludeRiverLineCodeValue", SettingKind::List, kRiverLevelPlain, "addExcludeRiverLineCodeValues", nullptr,
            kRiverLevelLater, false, "codes"},
        {"ApendContent", kRiverLevelText, kRiverLevelPlain, "setApendContent", ""},
        {"IsProcessOutPolygonArc", kRiverLevelBoolean, kRiverLevelPlain, "setIsProcessOutPolygonArc", "true"},
        {"IsSwagMode", kRiverLevelBoolean, kRiverLevelPlain, "setIsSwagMode", "false"},
        {"RiverLineBuffer", kRiverLevelReal, kRiverLevelPlain, "setRiverLineBuffer", "0.05"},
        {"LengthRatioEpsilon", kRiverLevelReal, kRiverLevelPlain, "setLengthRatioEpsilon", "3"},
        {"AngleEpsilon", SettingKind::Angle, kRiverLevelPlain, "setAngleEpsilon", "0.174"},
    },
    &riverReviseReadExtra,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"FuzzyTolerance", "IntersectTolerance", "RedundancyVertexTolerance", "RiverLineBuffer"});

// Layers marked restrict="true" (exactly) restrict the rivers; the others
// are the rivers, each result and error output made after the river of its
// place.
const MissionTable kDataRiverSelectByPolygonMission = refusingNegative(MissionTable{
    170,
    "ParseDataRiverSelectByPolygonMission",
    "Vel::HydroOps::DataRiverSelectByPolygon",
    RoleWalk::ListInputs,
    {{"Layers", "river", true, false, "restrict", "polygon"}},
    {
        {"DstDataStores", "result", "river"},
        {"DstErrorDataStores", "error", "river"},
    },
    {
        {"Scale", kRiverLevelReal, kRiverLevelPlain, nullptr, "0"},
        {"FuzzyTolerance", kRiverLevelReal, kRiverLevelPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRiverLevelReal, kRiverLevelPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRiverLevelReal, kRiverLevelPlain, "setRedundancyVertexTolerance", "0"},
        {"LinkArcStyle", kRiverLevelInteger, Narrowing::Byte, "setLinkArcStyle", "0"},
        {"IsMemeoryLinkFIDs", kRiverLevelBoolean, kRiverLevelPlain, "setMemeoryLinkFIDs", "true"},
        {"SelectType", kRiverLevelInteger, kRiverLevelPlain, "setSelectType", "0", kRiverLevelLater, false,
            "method number", nullptr, "1: only the river pieces that meet a restricting polygon are kept"},
        {"SelectLength", SettingKind::Millimetres, kRiverLevelPlain, "setSelectLength", "0", kRiverLevelLater, false,
            nullptr, nullptr, "0 or below: the rivers are copied unchanged"},
        {"NameField", kRiverLevelText, kRiverLevelPlain, "setNameField", "NAME", kRiverLevelLater, true},
    },
},
    {"Scale", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// Hands out the addresses of the tables in the order 138, 146, 170. The tables are constants that
// live as long as the program, so the caller must not delete them. A table added above takes part
// only once its address is listed here.
std::vector<const MissionTable*> riverLevelMissionTables()
{
    return {&kDataRiverLevelyMission, &kRiverAttributeReviseMission, &kDataRiverSelectByPolygonMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/RiverLengthPairs.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

// Turns the two RiverLengthLevel lists of 138 into number pairs for the caller, leaving the plan
// unchanged. Both lists are read in full before the first pair is stored, so a piece that is no
// number never leaves half a table behind. A true result does not promise pairs: a list that is
// absent, or lists of different lengths, also give true with pairs empty.
bool riverLengthWidthPairs(const CallPlan& plan, std::vector<std::pair<double, double>>& pairs)
{
    // Pairs from an earlier call are dropped first, so every early return below leaves the vector
    // empty.
    pairs.clear();
    // The order matters: index 0 is the lengths and index 1 the widths, and the scaling below
    // depends on k being 0 for lengths. The texts must equal the element names in the table of
    // 138, because they are the keys of plan.values.
    const char* kElements[2] = {"RiverLengthLevel/RiverLength", "RiverLengthLevel/ToWidth"};
    std::vector<double> numbers[2];
    for (int k = 0; k < 2; ++k) {
        auto found = plan.values.find(kElements[k]);
        // A list that is absent or not held as a list of texts means there is no table, which is
        // no error. Lengths are read first, so a length that is no number is still reported when
        // the widths are absent.
        if (found == plan.values.end() || !std::holds_alternative<std::vector<std::string>>(found->second))
            return true;
        for (const std::string& piece : std::get<std::vector<std::string>>(found->second)) {
            bool accepted = false;
            // The accepted flag is what tells a written 0 from text that could not be read, so the
            // value is used only after the flag has been tested.
            const double value = stringToDouble(piece, &accepted);
            // The message names the element and quotes the piece, so that the wrong entry can be
            // found in the mission.
            if (!accepted)
                return StoreCore::LastError::fail(std::string("ParaIn/Parameter/") + kElements[k], "“" + piece + "”不是数字");
            // Only the lengths go through mapLengthToGround with the plan's scale. A width of 0.3
            // stays 0.3 at every scale.
            numbers[k].push_back(k == 0 ? mapLengthToGround(value, plan.scale) : value);
        }
    }
    // Three lengths with two widths give no pair at all and no error, not two pairs. The hook of
    // mission 221 in RiverMissionTables.cpp refuses such lists instead, so the two must not be
    // exchanged for each other.
    if (numbers[0].size() != numbers[1].size())
        return true;
    // Position alone joins the numbers: the second length goes with the second width. The pairs
    // are neither sorted nor cleared of duplicates, and two empty lists give no pair.
    for (size_t i = 0; i < numbers[0].size(); ++i)
        pairs.emplace_back(numbers[0][i], numbers[1][i]);
    return true;
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
