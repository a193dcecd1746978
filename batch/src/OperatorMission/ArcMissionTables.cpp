// The tables of the missions that clean the arcs of a line network or
// triangulate layers: broken, island and alone arcs and minor main arcs
// removed (74), Delaunay triangles built (78) and arcs extended or nodes
// fitted (79).

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

#include <algorithm>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Short names for the enum values that the rows below repeat. The rows are filled by position, so
// a value put in or left out in the middle of a row shifts each one after it into the wrong field.
constexpr SettingKind kLineCleanReal = SettingKind::Real;
constexpr SettingKind kLineCleanInteger = SettingKind::Integer;
constexpr SettingKind kLineCleanBoolean = SettingKind::Boolean;
constexpr Narrowing kLineCleanPlain = Narrowing::None;
constexpr Narrowing kLineCleanByte = Narrowing::Byte;

constexpr const char* kLineCleanTolerance = "a missing attribute keeps the default";
constexpr const char* kLineCleanRedundancy = "set only above 0; not set when the attribute is missing "
                                             "(0.0001 without Parameter)";

// Removes every planned call to the named setter and keeps the others in their order; a setter
// that was not planned changes nothing. Only the deferred calls are searched, so the
// @redundancyVertexTor rows below have to stay SetterTime::Deferred for this to find them.
void lineCleanDropCall(CallPlan& plan, const char* setter)
{
    std::vector<PlannedCall>& calls = plan.deferredCalls;
    calls.erase(std::remove_if(calls.begin(), calls.end(),
                    [setter](const PlannedCall& call) { return call.setter == setter; }),
        calls.end());
}

// The vertex tolerance is set only above 0, and a Parameter element
// without the attribute sets none; without Parameter the default holds.
void lineCleanRedundancy(CallPlan& plan)
{
    // Tells a Parameter that lacks the attribute from a mission with no Parameter at all. The
    // plan's number alone cannot, because the row of mission 74 gives 0.0001 as its default.
    const bool missing = plan.parameter != nullptr
        && getAttributeText(plan.parameter, "redundancyVertexTor") == kMissingText;
    // An attribute of 0.002 keeps the call, while 0 or -1 drops it. In mission 74 a bare Parameter
    // element drops it too, although the row's default is above 0.
    if (missing || plan.number("@redundancyVertexTor", 0.0) <= 0.0)
        lineCleanDropCall(plan, "setRedundancyVertexTolerance");
}

// The two flags that hold true without their element and false when the
// element is there without the attribute.
bool lineSelectReadFlags(const MissionElement* parameter, CallPlan& plan)
{
    lineCleanRedundancy(plan);
    // The row's default is "true", so the false has to be written over it here. Without a
    // Parameter element the test fails and true stands.
    if (parameter != nullptr && getAttributeText(parameter, "deletePsudoNode") == kMissingText)
        plan.values["@deletePsudoNode"] = false;
    // NetPolygonArea holds two settings, its own text as the area and this attribute. An element
    // with only an area, such as 500, therefore turns the flag to false, while leaving the whole
    // element out keeps it true.
    const MissionElement* area = firstChildElement(firstChildElement(parameter, "HigherParameter"), "NetPolygonArea");
    if (area != nullptr && getAttributeText(area, "removeNoExtentionArcOnly") == kMissingText)
        plan.values["HigherParameter/NetPolygonArea/@removeNoExtentionArcOnly"] = false;
    return true;
}

// Mission 79 has neither @deletePsudoNode nor NetPolygonArea among its rows, so the vertex
// tolerance is the one thing to correct here.
bool lineExtendReadFlags(const MissionElement*, CallPlan& plan)
{
    lineCleanRedundancy(plan);
    return true;
}

// Every child of Torlerences, in document order, is one number of the
// list; a text that is no number counts as 0 with a warning.
bool delaunayReadTolerances(const MissionElement*, CallPlan& plan)
{
    // Without the element no value is stored under "Torlerences" at all, whereas an element with
    // no children stores an empty list.
    const MissionElement* tolerances = firstChildElement(plan.paraIn, "Torlerences");
    if (tolerances == nullptr)
        return true;
    MissionReport::noteAllAsked(tolerances);
    // Children are taken whatever their name, and none is skipped for its text. Three children
    // give three entries, so a tolerance keeps its position even when the one before it is
    // unusable.
    std::vector<std::string> texts;
    for (const MissionElement* child : childElements(tolerances))
        texts.push_back(elementText(child));
    // No row of the table describes this key; the texts are stored as written, and the name must
    // stay the same for whoever looks the list up in the plan.
    plan.values["Torlerences"] = texts;
    return true;
}

} // namespace

// Mission 74. A row's path starting with @ is an attribute of the Parameter element, and slashes
// step into nested elements. Rows with a null setter lead to no setter call, so their values have
// to be fetched from the plan by path. The four Torlerence lengths and the limits under
// HigherParameter default to -1: since each note removes what is "up to" the limit and no length
// or area is that small, a mission that names none of them removes nothing by size. The output's
// last string repeats the input role "target" and must change together with it.
const MissionTable kLineSelectNormalMission = MissionTable{
    74,
    "ParseLineSelectNormalMission",
    "Vel::CartoKernel::LineSelectNormal",
    RoleWalk::RoleLists,
    {
        {"ReferenceDataStore", "reference"},
        {"TargetDataStore", "target", true},
    },
    {
        {"*", "output", "target"},
    },
    {
        {"@fuzzyTor", kLineCleanReal, kLineCleanPlain, "setFuzzyTolerance", "0.0001", SetterTime::Deferred, false,
            nullptr, nullptr, kLineCleanTolerance},
        {"@intersectTor", kLineCleanReal, kLineCleanPlain, "setIntersectTolerance", "0.000001", SetterTime::Deferred,
            false, nullptr, nullptr, kLineCleanTolerance},
        {"@redundancyVertexTor", kLineCleanReal, kLineCleanPlain, "setRedundancyVertexTolerance", "0.0001",
            SetterTime::Deferred, false, nullptr, nullptr, kLineCleanRedundancy},
        {"LinkArcStyle", kLineCleanInteger, kLineCleanByte, "setLinkArcStyle", "3"},
        {"MemeoryLinkFIDs", kLineCleanBoolean, kLineCleanPlain, "setMemeoryLinkFIDs", "false"},
        {"MainIDNormalize", kLineCleanBoolean, kLineCleanPlain, "setMainIDNormalize", "false"},
        {"IslandPureArcTorlerence", kLineCleanReal, kLineCleanPlain, "setIslandPureArcTorlerence", "-1",
            SetterTime::Deferred, false, nullptr, nullptr, "closed arcs alone in the network up to this length go"},
        {"IslandLinkArcTorlerence", kLineCleanReal, kLineCleanPlain, "setIslandLinkArcTorlerence", "-1",
            SetterTime::Deferred, false, nullptr, nullptr, "loops hanging on the network up to this length go"},
        {"AloneArcTorlerence", kLineCleanReal, kLineCleanPlain, "setAloneArcTorlerence", "-1", SetterTime::Deferred,
            false, nullptr, nullptr, "arcs touching no other up to this length go"},
        {"BrokenArcTorlerence", kLineCleanReal, kLineCleanPlain, "setBrokenArcTorlerence", "-1", SetterTime::Deferred,
            false, nullptr, nullptr, "dangling arcs up to this length go"},
        {"@deletePsudoNode", kLineCleanBoolean, kLineCleanPlain, nullptr, "true", SetterTime::Deferred, false,
            nullptr, nullptr, "whether the arcs left at a node of two merge; false when Parameter lacks the attribute"},
        {"HigherParameter/NoExtentionMainArcTorlerence", kLineCleanReal, kLineCleanPlain, nullptr, "-1",
            SetterTime::Deferred, false, nullptr, nullptr, "main arcs without a continuation up to this length go"},
        {"HigherParameter/MainArcAngle", kLineCleanReal, kLineCleanPlain, nullptr, "-1", SetterTime::Deferred, false,
            "radians, passed as written", nullptr, "the angle within which an arc continues another, as the operator takes it"},
        {"HigherParameter/NetPolygonArea", kLineCleanReal, kLineCleanPlain, nullptr, "-1", SetterTime::Deferred,
            false, "square ground units", nullptr, "main arcs bounding a net polygon up to this area go"},
        {"HigherParameter/NetPolygonArea/@removeNoExtentionArcOnly", kLineCleanBoolean, kLineCleanPlain, nullptr,
            "true", SetterTime::Deferred, false, nullptr, nullptr,
            "only arcs without a continuation go by area; false when NetPolygonArea lacks the attribute"},
    },
    &lineSelectReadFlags,
    nullptr,
    OutputWalk::FirstGroup,
};

// Mission 78. The three switches have no default on purpose of their notes: a missing one is left
// out of the list rather than entered as false, and the list follows the order of the rows, so
// neither may be changed lightly. GeometryType is not narrowed here, so the plan holds the full
// number while its note counts the low eight bits: 260 is 256 + 4 and means triangles, and the
// default 0 writes nothing. The settings are looked for under ParaIn, where delaunayReadTolerances
// also finds its list.
const MissionTable kDelaunayTrianglesMission = MissionTable{
    78,
    "ParseDelaunayTrianglesMission",
    "Vel::OverlayOps::DataDelaunayTopo",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"Options/DefaultFlag", kLineCleanBoolean, kLineCleanPlain, nullptr, nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "the first switch: the flag every triangle starts with; left out of the list when missing"},
        {"Options/InGeosFlag", kLineCleanBoolean, kLineCleanPlain, nullptr, nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "the next switch: the flag of the triangles inside the inputs"},
        {"Options/BuildDelaunaySingle", kLineCleanBoolean, kLineCleanPlain, nullptr, nullptr, SetterTime::Deferred,
            false, nullptr, nullptr, "the next switch: one triangulation per feature instead of one over all"},
        {"Options/GeometryType", kLineCleanInteger, kLineCleanPlain, nullptr, "0", SetterTime::Deferred, false,
            nullptr, "its low eight bits: 1 points, 2 edges, 4 triangles; any other value keeps the first "
                     "layer's type and writes nothing",
            "what is written"},
    },
    &delaunayReadTolerances,
    nullptr,
    OutputWalk::FirstGroup,
    false, // the first occurrence of a setting counts
    true,  // ParaOut is read
    SettingsAt::ParaIn,
};

// Mission 79 names the same operator as mission 74 but not the same defaults: LinkArcStyle is 7
// here and 3 there, and @redundancyVertexTor has none. ArcExtend and NodeFitting both default to
// 0, so a mission that sets neither just copies its targets. ArcExtend is read as map millimetres
// while NodeFitting is a plain number, so the two distances cannot be compared as written.
// ExtendType is tested by bit: 1 and 3 both switch on the move to the nearest arc, 2 does not.
const MissionTable kLineExtendArcMission = MissionTable{
    79,
    "ParseLineExtendArcMission",
    "Vel::CartoKernel::LineSelectNormal",
    RoleWalk::ListInputs,
    {
        // ParaIn/RefLayers is read by the handler: the frame walks one
        // layer group here.
        {"Layers", "target", true},
    },
    {
        {"*", "output", "target"},
    },
    {
        {"Scale", kLineCleanReal, kLineCleanPlain, nullptr, "0"},
        {"@fuzzyTor", kLineCleanReal, kLineCleanPlain, "setFuzzyTolerance", "0.0001", SetterTime::Deferred, false,
            nullptr, nullptr, kLineCleanTolerance},
        {"@intersectTor", kLineCleanReal, kLineCleanPlain, "setIntersectTolerance", "0.000001", SetterTime::Deferred,
            false, nullptr, nullptr, kLineCleanTolerance},
        {"LinkArcStyle", kLineCleanInteger, kLineCleanByte, "setLinkArcStyle", "7"},
        {"MemeoryLinkFIDs", kLineCleanBoolean, kLineCleanPlain, "setMemeoryLinkFIDs", "false"},
        {"MainIDNormalize", kLineCleanBoolean, kLineCleanPlain, "setMainIDNormalize", "false"},
        {"TopoProcessType", kLineCleanInteger, kLineCleanPlain, "setTopoProcessType", "63"},
        {"IsRestuctEntity", kLineCleanBoolean, kLineCleanPlain, "setRestuctEntity", "true"},
        {"@redundancyVertexTor", kLineCleanReal, kLineCleanPlain, "setRedundancyVertexTolerance", nullptr,
            SetterTime::Deferred, false, nullptr, nullptr, "set only above 0"},
        {"ArcExtend", SettingKind::Millimetres, kLineCleanPlain, nullptr, "0", SetterTime::Deferred, false, nullptr,
            nullptr, "how far dangling arcs are extended; with NodeFitting 0 or less as well, the targets are copied"},
        {"ExtendType", kLineCleanInteger, kLineCleanPlain, nullptr, "0", SetterTime::Deferred, false, nullptr,
            "bit 0: free ends also moved onto the nearest point of an arc within ArcExtend"},
        {"NodeFitting", kLineCleanReal, kLineCleanPlain, nullptr, "0", SetterTime::Deferred, false, nullptr, nullptr,
            "nodes closer than this are fitted into one"},
    },
    &lineExtendReadFlags,
    nullptr,
    OutputWalk::FirstGroup,
};

// A table is reachable through this list only once its address is added by hand. The pointers lead
// to objects at namespace scope, so they stay good until the program ends and the caller must not
// delete them.
std::vector<const MissionTable*> arcMissionTables()
{
    return {&kLineSelectNormalMission, &kDelaunayTrianglesMission, &kLineExtendArcMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
