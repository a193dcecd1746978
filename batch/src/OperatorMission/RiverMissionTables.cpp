// The tables of the missions that drive the HydroOps river operators: river
// sources checked (217), redundant rivers thinned with widths graded along
// them (221) and isolated rivers found (235). Every setter is called, with
// the mission's value or the row's default, so that no operator default of
// its own reaches a run.

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <StoreCore/LastError.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes three river missions as constant tables whose rows turn mission elements into setter
// calls on an operator. Mission 221 also needs a call with two arguments, which a single row
// cannot express, so a hook builds those calls from the two lists that the plan holds. The hook
// runs on a plan whose values and scale are already filled in, and it appends to the deferred
// calls. riverMissionTables hands out the tables.
constexpr SettingKind kRiverReal = SettingKind::Real;
constexpr SettingKind kRiverInteger = SettingKind::Integer;
constexpr SettingKind kRiverBoolean = SettingKind::Boolean;
constexpr SettingKind kRiverText = SettingKind::Text;
constexpr SettingKind kRiverMillimetres = SettingKind::Millimetres;
constexpr Narrowing kRiverPlain = Narrowing::None;
constexpr Narrowing kRiverByte = Narrowing::Byte;

// A number as text that reads back to the same double.
std::string riverNumberText(double value)
{
    // The longest text this format makes of a finite double is 24 characters, as in
    // -1.7976931348623157e+308, so 32 leave room for the closing null.
    char text[32];
    // Seventeen significant digits are enough to tell any two doubles apart; fewer could change
    // the value on its way through text. The price is longer text: 0.1 becomes
    // 0.10000000000000001.
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

// The length-to-width table of 221: the k-th length of RiverLength (map
// millimetres, in ground units by Scale) with the k-th width of ToWidth,
// one call a pair after the other settings. Lists of unequal lengths would
// pair lengths with the wrong widths: refused, naming both.
bool riverLengthLevelReadExtra(const MissionElement*, CallPlan& plan)
{
    const auto lengths = plan.values.find("RiverLengthLevel/RiverLength");
    const auto widths = plan.values.find("RiverLengthLevel/ToWidth");
    // With neither list given the mission has no table, and no addRiverLengthToWidth call is
    // planned. One list without the other goes on to the count test below.
    if (lengths == plan.values.end() && widths == plan.values.end())
        return true;
    // Stands in for a list that is not given. It has to be a named object that outlives the loop,
    // because the two references below may point to it.
    const std::vector<std::string> noPieces;
    // Both branches are lvalues of the same vector type, so the reference binds to the plan's own
    // list and nothing is copied.
    const std::vector<std::string>& lengthPieces =
        lengths != plan.values.end() ? std::get<std::vector<std::string>>(lengths->second) : noPieces;
    const std::vector<std::string>& widthPieces =
        widths != plan.values.end() ? std::get<std::vector<std::string>>(widths->second) : noPieces;
    // An absent list counts as empty. Three lengths without ToWidth are therefore 3 against 0 and
    // refused, while two empty lists are equal and simply plan no call.
    if (lengthPieces.size() != widthPieces.size()) {
        return StoreCore::LastError::fail("ParaIn/Parameter/RiverLengthLevel/RiverLength",
            "给出 " + std::to_string(lengthPieces.size()) + " 个河流长度，而 RiverLengthLevel/ToWidth 给出 "
                + std::to_string(widthPieces.size()) + " 个宽度，不能一一对应");
    }
    // Calls are added pair by pair, so when the third pair is refused those of the first two are
    // already in the plan. A caller has to go by the result, not by the calls it finds.
    for (size_t i = 0; i < lengthPieces.size(); ++i) {
        // Each number has its own flag, set afresh for every pair, so that a good piece cannot
        // hide a bad one beside it.
        bool lengthRead = false;
        bool widthRead = false;
        const double length = stringToDouble(lengthPieces[i], &lengthRead);
        const double width = stringToDouble(widthPieces[i], &widthRead);
        // One unreadable piece refuses the whole mission. The message quotes both texts and counts
        // from 1, so index 0 is reported as pair 1.
        if (!lengthRead || !widthRead) {
            return StoreCore::LastError::fail("ParaIn/Parameter/RiverLengthLevel",
                "第 " + std::to_string(i + 1) + " 对长度与宽度“" + lengthPieces[i] + "”“" + widthPieces[i]
                    + "”不是数字");
        }
        // The two numbers travel as a list of texts, length first and width second. The length is
        // scaled before it is written out, so it must not be scaled again later; the width is
        // passed on as read.
        const std::vector<std::string> pair = {
            riverNumberText(mapLengthToGround(length, plan.scale)), riverNumberText(width)};
        // Appending keeps the pairs in list order and behind every call already planned. The last
        // field gives the parent element RiverLengthLevel, as the pair comes from two elements.
        plan.deferredCalls.push_back({"addRiverLengthToWidth", pair, "RiverLengthLevel"});
    }
    return true;
}

} // namespace

// The table of 217. Element and setter names are separate texts and often differ, as in
// FuzzyToleranceSource and setFuzzyTolerance. The names in the second argument of refusingNegative
// repeat element names, so an element renamed in a row has to be renamed there too. NameField has
// no default here, unlike in 221, where it is NAME.
const MissionTable kRiverSourceCheckMission = refusingNegative(MissionTable{
    217,
    "ParseDataRiverSourceCheckMission",
    "Vel::HydroOps::DataRiverSourceCheck",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"TopoProcessType", kRiverInteger, kRiverPlain, "setTopoProcessType", "63"},
        {"FuzzyToleranceSource", kRiverReal, kRiverPlain, "setFuzzyTolerance", "0.001"},
        {"IntersectionEpsilonSource", kRiverReal, kRiverPlain, "setIntersectionEpsilon", "0.00001"},
        {"RedundancyVertexToleranceSource", kRiverReal, kRiverPlain, "setRedundancyVertexTolerance", "0.001"},
        {"LinkArcStyle", kRiverInteger, kRiverByte, "setLinkArcStyle", "7"},
        {"MemeoryLinkFIDs", kRiverBoolean, kRiverPlain, "setMemeoryLinkFIDs", "true"},
        {"NameField", kRiverText, kRiverPlain, "addNameFields", nullptr},
        {"CheckField", kRiverText, kRiverPlain, "setCheckField", "CHECK", SetterTime::Deferred, false, "field name",
            nullptr, "the field each river line's check result is written into"},
        {"CheckType", kRiverInteger, kRiverByte, "setCheckType", "7"},
        {"LinkMode", kRiverInteger, kRiverByte, "setLinkMode", "4"},
    },
},
    {"FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource"});

// The table of 221. Scale has no setter of its own: it serves to convert lengths. The two
// RiverLengthLevel rows have none either, so their numbers reach the operator only through
// riverLengthLevelReadExtra, named as the hook at the end. The fields of a row are matched by
// position, so a nullptr left out would shift the notes after it into the wrong field.
const MissionTable kRiverRedundancyGradualMission = refusingNegative(MissionTable{
    221,
    "ParseDataRiverRedundancyGradualMission",
    "Vel::HydroOps::DataRiverRedundancyGradual",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kRiverReal, kRiverPlain, nullptr, "0"},
        {"RiverStandardLength", kRiverMillimetres, kRiverPlain, "setRiverStandardLength", "0", SetterTime::Deferred,
            false, nullptr, nullptr, "rivers shorter than this are redundant and removed"},
        {"FromWidth", kRiverReal, kRiverPlain, "setFromWidth", "0.1", SetterTime::Deferred, false, nullptr, nullptr,
            "the width a river starts with at its source"},
        {"ToWidth", kRiverReal, kRiverPlain, "setToWidth", "0.6", SetterTime::Deferred, false, nullptr, nullptr,
            "the width a river grows to at its mouth"},
        {"FromField", kRiverText, kRiverPlain, "setFromField", "FromField", SetterTime::Deferred, false, "field name"},
        {"ToField", kRiverText, kRiverPlain, "setToField", "ToField", SetterTime::Deferred, false, "field name"},
        {"FuzzyToleranceSource", kRiverReal, kRiverPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilonSource", kRiverReal, kRiverPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexToleranceSource", kRiverReal, kRiverPlain, "setRedundancyVertexTolerance", "0"},
        {"TopoProcessType", kRiverInteger, kRiverPlain, "setTopoProcessType", "63"},
        {"LinkArcStyle", kRiverInteger, kRiverByte, "setLinkArcStyle", "0"},
        {"MemeoryLinkFIDs", kRiverBoolean, kRiverPlain, "setMemeoryLinkFIDs", "true"},
        {"NameField", kRiverText, kRiverPlain, "addNameFields", "NAME"},
        // The two lists pair by position into the length-to-width table.
        {"RiverLengthLevel/RiverLength", SettingKind::List, kRiverPlain, nullptr, nullptr, SetterTime::Deferred, false,
            "map millimetres, each in ground units by Scale", nullptr,
            "the river lengths of the table, paired with RiverLengthLevel/ToWidth by position"},
        {"RiverLengthLevel/ToWidth", SettingKind::List, kRiverPlain, nullptr, nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "the width a river of the paired length grows to; as many as lengths"},
    },
    &riverLengthLevelReadExtra,
},
    {"RiverStandardLength", "FromWidth", "ToWidth", "FuzzyToleranceSource", "IntersectionEpsilonSource",
        "RedundancyVertexToleranceSource"});

// The table of 235. LengthEpsilon, ExtendLengthEpsilon, DistanceEpsilon and MaxStrokeLength are of
// the Millimetres kind, while the three tolerances are plain reals; changing a row's kind changes
// how its number is read. NameField is a list here, not a single text as in 217 and 221, though
// all three go to addNameFields. No hook is given, so the rows alone decide the calls.
const MissionTable kIsolateRiverMission = refusingNegative(MissionTable{
    235,
    "ParseDataIsolateRiverMission",
    "Vel::HydroOps::DataIsolateRiver",
    RoleWalk::ListInputs,
    {
        // Every child is a source; one marked restrict="true" also
        // restricts, one marked polygon="true" is also a polygon layer.
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kRiverReal, kRiverPlain, nullptr, "0"},
        {"FuzzyTolerance", kRiverReal, kRiverPlain, "setFuzzyTolerance", "0.001"},
        {"IntersectionEpsilon", kRiverReal, kRiverPlain, "setIntersectionEpsilon", "0.00001"},
        {"RedundancyVertexTolerance", kRiverReal, kRiverPlain, "setRedundancyVertexTolerance", "0.001"},
        {"TopoProcessType", kRiverInteger, kRiverPlain, "setTopoProcessType", "63"},
        {"LinkArcStyle", kRiverInteger, kRiverByte, "setLinkArcStyle", "7"},
        {"IsMemeoryLinkFIDs", kRiverBoolean, kRiverPlain, "setMemeoryLinkFIDs", "true"},
        {"IsRestructEntity", kRiverBoolean, kRiverPlain, "setRestuctEntity", "true"},
        {"NameField", SettingKind::List, kRiverPlain, "addNameFields", nullptr},
        {"LengthEpsilon", kRiverMillimetres, kRiverPlain, "setLengthEpsilon", "0"},
        {"ModeStyle", kRiverInteger, kRiverByte, "setModeStyle", "0"},
        {"ExtendLengthEpsilon", kRiverMillimetres, kRiverPlain, "setExtendLengthEpsilon", "0"},
        {"DistanceEpsilon", kRiverMillimetres, kRiverPlain, "setDistanceEpsilon", "0"},
        {"ExtendStyle", kRiverInteger, kRiverByte, "setExtendStyle", "1"},
        {"AngleEpsilon", SettingKind::Angle, kRiverPlain, "setAngleEpsilon", "0.34"},
        {"ExtendScaleEpsilon", kRiverReal, kRiverPlain, "setExtendScaleEpsilon", "1"},
        {"MaxStrokeLength", kRiverMillimetres, kRiverPlain, "setMaxStrokeLength", "0"},
        {"MaxStrokeRatio", kRiverReal, kRiverPlain, "setMaxStrokeRatio", "0"},
        {"IsolateField", kRiverText, kRiverPlain, "setIsolateField", "ISOLATE", SetterTime::Deferred, false,
            "field name", nullptr, "the field each river line's isolation is written into"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "LengthEpsilon", "ExtendLengthEpsilon",
        "DistanceEpsilon", "MaxStrokeLength", "MaxStrokeRatio"});

// Returns addresses of constants that last for the whole run, in the order 217, 221, 235; the
// caller does not own them. A new table has to be added to this list as well.
std::vector<const MissionTable*> riverMissionTables()
{
    return {&kRiverSourceCheckMission, &kRiverRedundancyGradualMission, &kIsolateRiverMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
