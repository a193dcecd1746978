// The tables of the missions that clean road shapes with RefineOps
// operators: back shapes (215), small shapes (230), stroke selection (289)
// and mesh density selection (295).

#include "MissionTables.h"

#include <TaskRunner/MissionReport.h>
#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <algorithm>
#include <string>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes four missions as data: each table ties a mission id to its handler, operator class,
// layer roles, outputs and the settings that become setter calls. Most settings are plain rows,
// while the Polygon group of 215 is read by a function that adds its own calls to the plan.
// Mission 289 is derived from the finished table of 215, so the order of the definitions matters.
// Two wrappers adjust whole tables: one is given the names of settings in the table, the other
// marks settings as used whenever their element is present.
constexpr SettingKind kRoadReal = SettingKind::Real;
constexpr SettingKind kRoadInteger = SettingKind::Integer;
constexpr SettingKind kRoadBoolean = SettingKind::Boolean;
constexpr SettingKind kRoadMillimetres = SettingKind::Millimetres;
constexpr SettingKind kRoadSquare = SettingKind::SquareMillimetres;
constexpr SettingKind kRoadJoined = SettingKind::JoinedPath;
constexpr Narrowing kRoadPlain = Narrowing::None;
constexpr Narrowing kRoadByte = Narrowing::Byte;

// A number of the Polygon group: its text read as a real, else the default
// (in ground units already).
double roadPolygonNumber(const MissionElement* polygon, const char* name, double fallback, const CallPlan& plan,
    SettingKind kind)
{
    // Noted before the lookup, so the name is recorded as asked for even when the element turns
    // out to be absent.
    MissionReport::noteAsked(polygon, name);
    const MissionElement* element = firstChildElement(polygon, name);
    const std::string text = elementText(element);
    // An absent value and an empty one both give the default without a report; text that is there
    // but is no number is reported below and then gives the default too.
    if (text.empty())
        return fallback;
    bool accepted = false;
    const double value = stringToDouble(text, &accepted);
    if (!accepted) {
        MissionReport::noteUnreadable(polygon, name, text, "数字", std::to_string(fallback));
        return fallback;
    }
    // Only a number read from the mission is scaled. The default has returned earlier, so a
    // default of -1 reaches the setter as exactly -1 whatever the scale is. Any kind other than
    // the two millimetre kinds falls through and is passed as written.
    if (kind == SettingKind::Millimetres)
        return mapLengthToGround(value, plan.scale);
    if (kind == SettingKind::SquareMillimetres)
        return mapAreaToGround(value, plan.scale);
    return value;
}

// The Polygon group of 215: four numbers and two attributes, called in
// their place before setNarrowLengthReverse. Without the group every
// default stands.
bool backShapeReadPolygon(const MissionElement* parameter, CallPlan& plan)
{
    MissionReport::noteAsked(parameter, "Polygon");
    const MissionElement* polygon = firstChildElement(parameter, "Polygon");
    // The elements of a braced list are evaluated left to right, so the names are also noted as
    // asked in this order. NarrowLength is read as a plain real and is not scaled, unlike the
    // width, the area and the length beside it.
    std::vector<PlannedCall> calls = {
        {"setPolygonNarrowLength", roadPolygonNumber(polygon, "NarrowLength", -1.0, plan, kRoadReal),
            "Polygon/NarrowLength"},
        {"setPolygonAverageWidth", roadPolygonNumber(polygon, "AverageWidth", -1.0, plan, kRoadMillimetres),
            "Polygon/AverageWidth"},
        {"setPolygonArea", roadPolygonNumber(polygon, "Area", -1.0, plan, kRoadSquare), "Polygon/Area"},
        {"setPolygonLength", roadPolygonNumber(polygon, "Length", -1.0, plan, kRoadMillimetres), "Polygon/Length"},
    };
    bool isUnion = true;
    const std::string unionText = getAttributeText(polygon, "IsUnion");
    // An attribute that is missing and one that is empty both keep the default of true without a
    // report. Unreadable text keeps it as well, but is noted under the path "Polygon/@IsUnion".
    if (!unionText.empty() && unionText != kMissingText) {
        bool accepted = false;
        const bool value = stringToBool(unionText, &accepted);
        if (accepted)
            isUnion = value;
        else
            MissionReport::noteUnreadable(parameter, "Polygon/@IsUnion", unionText, "true 或 false", "true");
    }
    // Method follows the same pattern as IsUnion: the default 0 survives missing, empty and
    // unreadable text, and just the last of these is reported.
    int method = 0;
    const std::string methodText = getAttributeText(polygon, "Method");
    if (!methodText.empty() && methodText != kMissingText) {
        bool accepted = false;
        const int value = stringToInt(methodText, &accepted);
        if (accepted)
            method = value;
        else
            MissionReport::noteUnreadable(parameter, "Polygon/@Method", methodText, "整数", "0");
    }
    // Appended after the four numbers, so the six calls run as narrow length, average width, area,
    // length, union flag, method.
    calls.push_back({"setIsUnionPolygon", isUnion, "Polygon/@IsUnion"});
    calls.push_back({"setPolygonMethod", method, "Polygon/@Method"});
    // The call for setNarrowLengthReverse has to be in the deferred list already when this runs.
    // If it is not found, the search gives the end of the list and the six calls are appended
    // there instead.
    auto at = std::find_if(plan.deferredCalls.begin(), plan.deferredCalls.end(),
        [](const PlannedCall& call) { return call.setter == "setNarrowLengthReverse"; });
    // The range insert keeps the order of the calls and moves setNarrowLengthReverse and what
    // follows it six places back.
    plan.deferredCalls.insert(at, calls.begin(), calls.end());
    // No path here fails the mission; bad values have been reported and replaced by defaults.
    return true;
}

} // namespace

const MissionTable kRoadBackShapeMission = refusingNegative(MissionTable{
    215,
    "ParseRoadBackShapeProcessoryMission",
    "Vel::RefineOps::RoadBackShapeProcessory",
    RoleWalk::DirectElements,
    {
        // Layers marked restrict="true" restrict the roads and come first.
        {"FilePath", "layers", true, false, "restrict", "layers"},
    },
    {
        // Made by the handler: output k after the k-th layer, restricting
        // layers first; a restricting layer's output is not made.
        {"FilePath", "output", "layers"},
    },
    {
        {"Scale", kRoadReal, kRoadPlain, nullptr, "0"},
        {"NameField", SettingKind::Text, kRoadPlain, "addNameFields", nullptr},
        {"FuzzyTolerance", kRoadReal, kRoadPlain, "setFuzzyTolerance", "0.001"},
        {"IntersectionEpsilon", kRoadReal, kRoadPlain, "setIntersectionEpsilon", "0.00001"},
        {"RedundancyVertexTolerance", kRoadReal, kRoadPlain, "setRedundancyVertexTolerance", "0.001"},
        {"MemeoryLinkFIDs", kRoadBoolean, kRoadPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kRoadInteger, kRoadByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kRoadInteger, kRoadPlain, "setTopoProcessType", "63"},
        {"IsRestuctEntity", kRoadBoolean, kRoadPlain, "setRestuctEntity", "false"},
        {"BackArcLength", kRoadMillimetres, kRoadPlain, "setBackArcLength", "0"},
        {"IArcLength", kRoadMillimetres, kRoadPlain, "setIArcLength", "0"},
        {"FArcLength", kRoadMillimetres, kRoadPlain, "setFArcLength", "0"},
        {"BackMode", kRoadInteger, kRoadByte, "setBackMode", "1"},
        {"PreserveTopology", kRoadBoolean, kRoadPlain, "setPreserveTopology", "true"},
        {"bqStyle", kRoadInteger, kRoadByte, "setbqStyle", "1"},
        {"NetPolygonStyle", kRoadInteger, kRoadByte, "setNetPolygonStyle", "1"},
        {"IsProcessByStroke", kRoadBoolean, kRoadPlain, "setIsProcessByStroke", "false"},
        {"LinkStrokeEpsilon", kRoadMillimetres, kRoadPlain, "setLinkArcLength", "0"},
        {"LinkStrokeDistanceEpsilon", kRoadMillimetres, kRoadPlain, "setLinkArcLength2", "0"},
        {"RestrictStrokeLength", kRoadMillimetres, kRoadPlain, "setLinkArcLength3", "0"},
        {"RingStrokeLength", kRoadMillimetres, kRoadPlain, "setRingArcLength", "0"},
        {"EndStrokeCurvity", kRoadReal, kRoadPlain, "setEndStrokeCurvity", "0.8"},
        {"EndStrokeLengthRatio", kRoadReal, kRoadPlain, "setEndStrokeLengthRatio", "0.2"},
        {"EndStrokeControlType", kRoadInteger, Narrowing::SignWidened, "setEndStrokeControlType", "1"},
        {"AngleEpsilon", kRoadReal, kRoadPlain, "setAngleEpsilon", "0.74", SetterTime::Deferred, false, "radians",
            nullptr, "passed as written, without a degree conversion"},
        {"NarrowLengthReverse", kRoadBoolean, kRoadPlain, "setNarrowLengthReverse", "true"},
        {"ImportTopoConnectionString", kRoadJoined, kRoadPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", kRoadJoined, kRoadPlain, "setExportTopoConnectionString", ""},
    },
    &backShapeReadPolygon,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BackArcLength", "IArcLength", "FArcLength",
        "LinkStrokeEpsilon", "LinkStrokeDistanceEpsilon", "RestrictStrokeLength", "RingStrokeLength"});

// Sources and restricting layers come from two separate lists here, and the one output list serves
// both, which "source+restrict" expresses; 215 instead tells them apart by an attribute on one
// kind of element. LinkArcLength and LinkArcLength2 feed the setters of their own names, whereas
// 215 fills those setters from its stroke settings. The two area settings use the square kind and
// the lengths the linear kind, so swapping kinds would change how a value is scaled. The names in
// the closing list have to match element names in the rows above. No function for a Polygon group
// is attached.
const MissionTable kRoadSmallShapeMission = refusingNegative(MissionTable{
    230,
    "ParseRoadSmallShapeProcessoryMission",
    "Vel::RefineOps::RoadSmallShapeProcessory",
    RoleWalk::RoleLists,
    {
        {"SrsDataStores", "source", true},
        {"RestrictDataStores", "restrict"},
    },
    {
        {"DstDataStores", "output", "source+restrict"},
    },
    {
        {"Scale", kRoadReal, kRoadPlain, nullptr, "0"},
        {"NameField", SettingKind::Text, kRoadPlain, "addNameFields", nullptr},
        {"FuzzyTolerance", kRoadReal, kRoadPlain, "setFuzzyTolerance", "0.001"},
        {"IntersectionEpsilon", kRoadReal, kRoadPlain, "setIntersectionEpsilon", "0.00001"},
        {"RedundancyVertexTolerance", kRoadReal, kRoadPlain, "setRedundancyVertexTolerance", "0.001"},
        {"MemeoryLinkFIDs", kRoadBoolean, kRoadPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kRoadInteger, kRoadByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kRoadInteger, kRoadPlain, "setTopoProcessType", "63"},
        {"IsRestuctEntity", kRoadBoolean, kRoadPlain, "setRestuctEntity", "false"},
        {"ImportTopoConnectionString", kRoadJoined, kRoadPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", kRoadJoined, kRoadPlain, "setExportTopoConnectionString", ""},
        {"SmallNetPolygonArea", kRoadSquare, kRoadPlain, "setSmallNetPolygonArea", "0"},
        {"SmallArcLength", kRoadMillimetres, kRoadPlain, "setSmallArcLength", "0"},
        {"LinkArcLength", kRoadMillimetres, kRoadPlain, "setLinkArcLength", "0"},
        {"LinkArcLength2", kRoadMillimetres, kRoadPlain, "setLinkArcLength2", "0"},
        {"ShortStrokeLength", kRoadMillimetres, kRoadPlain, "setShortStrokeLength", "0"},
        {"LinkModeStyle", kRoadInteger, kRoadByte, "setLinkModeStyle", "0"},
        {"BackShapeArea", kRoadSquare, kRoadPlain, "setBackShapeArea", "0"},
        {"BackShapeLength", kRoadMillimetres, kRoadPlain, "setBackShapeLength", "0"},
        {"BackShapeBendRatio", kRoadReal, kRoadPlain, "setBackShapeBendRatio", "0"},
        {"NoRelateRistrictStrokeLength", kRoadMillimetres, kRoadPlain, "setNoRelateRistrictStrokeLength", "0"},
        {"IsClassifyStroke", kRoadBoolean, kRoadPlain, "setClassifyStroke", "false", SetterTime::Deferred, false,
            nullptr, nullptr, "each road's class (1 meets two or more restricting roads, 2 one, 4 none) written "
            "into the flag field, short roads of class 4 removed"},
        {"ClassifyFlagField", SettingKind::Text, kRoadPlain, "addFlagField", ""},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SmallNetPolygonArea", "SmallArcLength",
        "LinkArcLength", "LinkArcLength2", "ShortStrokeLength", "BackShapeArea", "BackShapeLength",
        "NoRelateRistrictStrokeLength"});

namespace {

// A setting element that is there counts as a value, empty text included;
// only the two topology connection texts are skipped when empty.
MissionTable readingPresentSettings(MissionTable table)
{
    // The table was taken by value, so changing rows through the reference leaves the caller's
    // table as it was.
    for (SettingRow& row : table.settings) {
        // Scale is left out as well as the joined paths, so its flag stays as the table set it.
        // The element name is a C string, and wrapping it in std::string makes the comparison go
        // by content and not by address.
        if (row.kind != SettingKind::JoinedPath && std::string(row.element) != "Scale")
            row.usedWhenPresent = true;
    }
    return table;
}

// 289 is 215's layout and settings over the stroke selector.
MissionTable featureStrokeTable()
{
    // The copy carries over everything not overwritten below: the layer roles, the outputs, the
    // defaults and the function that reads the Polygon group. A change to the table of 215
    // therefore changes 289 too, and a setting meant for just one of them has to be added or
    // removed after the copy.
    MissionTable table = readingPresentSettings(kRoadBackShapeMission);
    table.id = 289;
    table.handler = "ParseFeatureStrokeSelectorMission";
    table.operatorClass = "Vel::RefineOps::FeatureStrokeSelector";
    return table;
}

} // namespace

// Copies kRoadBackShapeMission while static objects are being initialized. Within one source file
// that happens in order of definition, so this line must stay below the table of 215; above it,
// the copy would read a table not yet constructed.
const MissionTable kFeatureStrokeSelectorMission = featureStrokeTable();

// Close to 215 but written out in full, because the rows differ: the back arc settings,
// RingStrokeLength and NarrowLengthReverse are absent, while EndStrokeSortType, MeshDensity and
// DealMeshStyle are added. RestrictStrokeLength goes to setStrokeLength here, not to
// setLinkArcLength3. MeshDensity is a plain real, so the map scale does not touch it, and it is
// named in the closing list together with the tolerances and lengths. No Polygon function is
// attached. The wrapper for present settings is applied last and so works on the table that
// refusingNegative returns.
const MissionTable kRoadMeshDensitySelectorMission = readingPresentSettings(refusingNegative(MissionTable{
    295,
    "ParseRoadMeshDensitySelectorMission",
    "Vel::RefineOps::RoadMeshDensitySelector",
    RoleWalk::DirectElements,
    {
        // Layers marked restrict="true" restrict the roads and come first.
        {"FilePath", "layers", true, false, "restrict", "layers"},
    },
    {
        {"FilePath", "output", "layers"},
    },
    {
        {"Scale", kRoadReal, kRoadPlain, nullptr, "0"},
        {"NameField", SettingKind::Text, kRoadPlain, "addNameFields", nullptr},
        {"FuzzyTolerance", kRoadReal, kRoadPlain, "setFuzzyTolerance", "0.001"},
        {"IntersectionEpsilon", kRoadReal, kRoadPlain, "setIntersectionEpsilon", "0.00001"},
        {"RedundancyVertexTolerance", kRoadReal, kRoadPlain, "setRedundancyVertexTolerance", "0.001"},
        {"LinkArcStyle", kRoadInteger, kRoadByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kRoadInteger, kRoadPlain, "setTopoProcessType", "63"},
        {"MemeoryLinkFIDs", kRoadBoolean, kRoadPlain, "setMemeoryLinkFIDs", "true"},
        {"IsRestuctEntity", kRoadBoolean, kRoadPlain, "setRestuctEntity", "false"},
        {"PreserveTopology", kRoadBoolean, kRoadPlain, "setPreserveTopology", "true"},
        {"IsProcessByStroke", kRoadBoolean, kRoadPlain, "setIsProcessByStroke", "false"},
        {"LinkStrokeEpsilon", kRoadMillimetres, kRoadPlain, "setLinkArcLength", "0"},
        {"LinkStrokeDistanceEpsilon", kRoadMillimetres, kRoadPlain, "setLinkArcLength2", "0"},
        {"RestrictStrokeLength", kRoadMillimetres, kRoadPlain, "setStrokeLength", "0"},
        {"EndStrokeCurvity", kRoadReal, kRoadPlain, "setEndStrokeCurvity", "0.8"},
        {"EndStrokeLengthRatio", kRoadReal, kRoadPlain, "setEndStrokeLengthRatio", "0.2"},
        {"EndStrokeControlType", kRoadInteger, Narrowing::SignWidened, "setEndStrokeControlType", "1"},
        {"EndStrokeSortType", kRoadInteger, kRoadByte, "setEndStrokeSortType", "0"},
        {"AngleEpsilon", kRoadReal, kRoadPlain, "setAngleEpsilon", "0.74", SetterTime::Deferred, false, "radians",
            nullptr, "passed as written, without a degree conversion"},
        {"MeshDensity", kRoadReal, kRoadPlain, "setMeshDensity", "0.25", SetterTime::Deferred, false, nullptr, nullptr,
            "the density of the road mesh above which its roads are thinned"},
        {"DealMeshStyle", kRoadInteger, kRoadByte, "setDealMeshStyle", "0"},
        {"ImportTopoConnectionString", kRoadJoined, kRoadPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", kRoadJoined, kRoadPlain, "setExportTopoConnectionString", ""},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "LinkStrokeEpsilon",
        "LinkStrokeDistanceEpsilon", "RestrictStrokeLength", "MeshDensity"}));

// The pointers refer to objects that live as long as the program, so the caller must not delete
// them. A table added to this file is handed out by this function only once it is listed here.
std::vector<const MissionTable*> roadShapeMissionTables()
{
    return {&kRoadBackShapeMission, &kRoadSmallShapeMission, &kFeatureStrokeSelectorMission,
        &kRoadMeshDensitySelectorMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
