// The tables of the road, river, line and double-line refinement
// missions: 112 (river arcs extended and normalised), 116 (road arcs linked
// into strokes), 139 (lines smoothed), 153 (polygons split by width), 162
// (double lines closed into polygons), 163 (double lines from polygons) and
// 176 (lines remade against standard lines).

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/MissionReport.h>
#include <TaskRunner/OperatorMission/CallPlan.h>
#include <TaskRunner/TextHelpers.h>

#include <cstdio>
#include <string>
#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kRefineReal = SettingKind::Real;
constexpr SettingKind kRefineInteger = SettingKind::Integer;
constexpr SettingKind kRefineBoolean = SettingKind::Boolean;
constexpr SettingKind kRefineLength = SettingKind::Millimetres;
constexpr Narrowing kRefinePlain = Narrowing::None;
constexpr Narrowing kRefineByte = Narrowing::Byte;

// Tension reaches the operator only above 0: the operator's own tension
// stays otherwise.
bool lineSmoothingReadExtra(const MissionElement*, CallPlan& plan)
{
    std::vector<PlannedCall>& calls = plan.deferredCalls;
    for (auto call = calls.begin(); call != calls.end(); ++call) {
        if (call->setter == "setTension" && std::get<double>(call->value) <= 0.0) {
            calls.erase(call);
            break;
        }
    }
    return true;
}

// An angle in radians as text that reads back to the same double.
std::string refineRadiansText(double degrees)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.17g", degreesToRadians(degrees));
    return text;
}

// The pairs of PairAngleEpsilon, taken two pieces at a time, each call's
// value the pair's two angles in radians; an odd last piece has no partner
// and is left out with a warning.
bool doublePolylineReadExtra(const MissionElement* parameter, CallPlan& plan)
{
    std::vector<PlannedCall>& calls = plan.deferredCalls;
    for (auto call = calls.begin(); call != calls.end(); ++call) {
        if (call->setter != "addPairAngleEpsilon")
            continue;
        const std::vector<std::string> pieces = std::get<std::vector<std::string>>(call->value);
        const std::string element = call->element;
        call = calls.erase(call);
        for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
            const std::vector<std::string> pair = {
                refineRadiansText(stringToDouble(pieces[i])), refineRadiansText(stringToDouble(pieces[i + 1]))};
            call = calls.insert(call, PlannedCall{"addPairAngleEpsilon", pair, element});
            ++call;
        }
        if (pieces.size() % 2 != 0) {
            MissionReport::warn("ParaIn/Parameter/PairAngleEpsilon 的最后一个角度“" + pieces.back()
                + "”没有配对，未用");
        }
        break;
    }
    (void)parameter;
    return true;
}

// The road layers of 115: the first SrcFilePath child of ParaIn and every
// element after it, one slot each (a group or settings element among them
// an empty one); and the layers of the last "RistrictLine" group, which
// replaces an earlier one.
bool roadNormalizeReadExtra(const MissionElement*, CallPlan& plan)
{
    std::vector<PlannedLayer>& sources = plan.inputs["source"];
    std::vector<PlannedLayer>& restricts = plan.inputs["restrict"];
    sources.clear();
    restricts.clear();
    for (const MissionElement* element = firstChildElement(plan.paraIn, "SrcFilePath"); element != nullptr;
         element = element->next_sibling()) {
        if (element->type() != rapidxml::node_element)
            continue;
        PlannedLayer layer;
        layer.element = element;
        layer.role = "SrcFilePath";
        sources.push_back(layer);
    }
    for (const MissionElement* group = firstChildElement(plan.paraIn, "Layers"); group != nullptr;
         group = group->next_sibling()) {
        if (group->type() != rapidxml::node_element || getAttributeText(group, "note") != "RistrictLine")
            continue;
        restricts.clear();
        for (const MissionElement* child : childElements(group)) {
            PlannedLayer layer;
            layer.element = child;
            layer.role = "RistrictLine";
            restricts.push_back(layer);
        }
    }
    // The outputs were placed against the first slot alone.
    plan.outputs.clear();
    size_t k = 0;
    for (const MissionElement* child : childElements(plan.paraOut)) {
        if (k < sources.size())
            plan.outputs.push_back({child, "output", "source", k, 0});
        ++k;
    }
    return true;
}

// IsRestructEntity false rebuilds no entity: every output is a line layer.
bool topologySmoothReadExtra(const MissionElement*, CallPlan& plan)
{
    auto restruct = plan.values.find("IsRestructEntity");
    if (restruct != plan.values.end() && std::holds_alternative<bool>(restruct->second)
        && !std::get<bool>(restruct->second)) {
        for (PlannedOutput& output : plan.outputs)
            output.geometryType = 2;
    }
    return true;
}

// Jump drawing reads its settings only when it draws: with a restricting
// layer. Without one it copies its sources.
bool jumpDrawingReadsSettings(const CallPlan& plan)
{
    return !plan.layers("restrict").empty();
}

// The arc kinds of ProcessTypeEpsilon in the order they are read; each
// kind's code is 1 shifted left by its place.
const char* const kArcClassKinds[] = {"IsolateIslandAlone", "IsolateIsland", "Isolate", "Dangle", "Middle",
    "IsolateIslandAlone_Inner", "IsolateIslandAlone_Outter", "IsolateIsland_Inner", "IsolateIsland_Outter",
    "Isolate_Inner", "Isolate_Outter", "Dangle_Inner", "Dangle_Outter", "LeftRightNetPolygonShare", "Boudary",
    "Bridge", "InBoudaryBothOnBoudary", "InBoudaryOneOnBoudary"};

// A number as text that reads back to the same double.
std::string arcClassNumberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.17g", value);
    return text;
}

// The output templates of 131: the source layers when the first output
// group is DstDataStores with one child per source, else the selected
// layers in document order. And the thresholds per arc kind, read only
// with use="true", with one running (length, area) pair: a kind that does
// not give a value keeps the previous kind's. Each call's value is its
// code, length and area.
bool arcClassifyReadExtra(const MissionElement* parameter, CallPlan& plan)
{
    const MissionElement* first = firstChildElement(plan.paraOut, "Layers");
    const size_t n = first != nullptr && getAttributeText(first, "note") == "DstDataStores"
        ? childElements(first).size()
        : 0;
    const char* templates = n == plan.layers("source").size() ? "source" : "selected";
    plan.outputs.clear();
    for (const MissionElement* group = first; group != nullptr; group = group->next_sibling()) {
        if (group->type() != rapidxml::node_element)
            continue;
        const std::string note = getAttributeText(group, "note");
        const char* list = note == "DstDataStores" ? "result" : note == "RemoveArcDataStore" ? "removed" : nullptr;
        if (list == nullptr)
            continue;
        size_t k = 0;
        for (const MissionElement* child : childElements(group)) {
            if (k < plan.layers(templates).size())
                plan.outputs.push_back({child, list, templates, k, 0});
            ++k;
        }
    }
    const MissionElement* kinds = firstChildElement(parameter, "ProcessTypeEpsilon");
    if (kinds == nullptr || getAttributeText(kinds, "use") != "true")
        return true;
    double length = 0.0;
    double area = 0.0;
    int code = 1;
    for (const char* kind : kArcClassKinds) {
        if (const MissionElement* element = firstChildElement(kinds, kind)) {
            length = readChildNumber(element, "LengthEpsilon", length);
            area = readChildNumber(element, "AreaEpsilon", area);
            plan.immediateCalls.push_back({"setProcessEpsilon",
                std::vector<std::string>{std::to_string(code), arcClassNumberText(length), arcClassNumberText(area)},
                std::string("ProcessTypeEpsilon/") + kind});
        }
        code <<= 1;
    }
    return true;
}

} // namespace

const MissionTable kRiverNormalizeMission = refusingNegative(MissionTable{
    112,
    "ParseRiverNormalizeMission",
    "Vel::RefineOps::TopologyArcExtendProcessor",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "result", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"FuzzyToleranceSource", kRefineReal, kRefinePlain, "setFuzzyTolerance_Source", "0", SetterTime::Deferred,
            false, "ground units", nullptr, "snapping tolerance of the river topology's build"},
        {"IntersectionEpsilonSource", kRefineReal, kRefinePlain, "setIntersectionEpsilon_Source", "0",
            SetterTime::Deferred, false, "ground units", nullptr, "crossing tolerance of the build"},
        {"RedundancyVertexToleranceSource", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance_Source", "0",
            SetterTime::Deferred, false, "ground units", nullptr, "vertices closer than this are dropped by the build"},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"LinkArcStyle", kRefineInteger, kRefineByte, "setLinkArcStyle", "0", SetterTime::Deferred, false, "bit sum"},
        {"TesselationMode", kRefineBoolean, kRefinePlain, "setTesselationMode", "false"},
        {"Precision", kRefineInteger, kRefinePlain, "setPrecision", "-1"},
        {"MinDistanceEpsilon", kRefineReal, kRefinePlain, "setMinDistanceEpsilon", "0", SetterTime::Deferred, false,
            "ground units", nullptr, "a dangling end this close to another river is snapped onto it"},
        {"IsRestructEntity", kRefineBoolean, kRefinePlain, "setRestructEntity", "true", SetterTime::Deferred, false,
            nullptr, nullptr, "`true`: the arcs are joined back into the rivers they came from"},
    },
},
    {"FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource", "FuzzyTolerance",
        "IntersectionEpsilon", "RedundancyVertexTolerance", "MinDistanceEpsilon"});

const MissionTable kRoadNetworkProcessorMission = refusingNegative(MissionTable{
    116,
    "ParseRoadNetworkProcessorMission",
    "Vel::RefineOps::RoadNetworkProcessory",
    RoleWalk::ParaInNotes,
    {
        {"*", "source", true},
    },
    {
        {"FilePath", "result", "source"},
        {"StrokeFilePath", "stroke", "source", 0, false, nullptr, false, true},
    },
    {
        {"Scale", kRefineReal, kRefinePlain, nullptr, nullptr},
        {"ElevField", SettingKind::Text, kRefinePlain, "setDstFieldName", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "the field that gets each road's stroke number"},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"AngleEpsilon", kRefineReal, kRefinePlain, "setAngleEpsilon_Source", "0", SetterTime::Deferred, false,
            "degrees, as written", nullptr, "the largest turn between two arcs that link"},
        {"BendAngleEpsilon", kRefineReal, kRefinePlain, "setBendAngleEpsilon", "0", SetterTime::Deferred, false,
            "degrees, as written"},
        {"NodeNearByBuffer", kRefineLength, kRefinePlain, "setNodeNearByBuffer", "10", SetterTime::Deferred, false,
            nullptr, nullptr, "the default is in ground units and never scaled"},
        {"ResMaxAngleLink", kRefineBoolean, kRefinePlain, "setResMaxAngleLink", "false"},
        {"CacAngleByRoadOrRiver", kRefineBoolean, kRefinePlain, "setCacAngleByRoadOrRiver", "true"},
        {"IsRestuctEntity", kRefineBoolean, kRefinePlain, "setRestuctEntity", "false"},
        {"OutTopoLayer", SettingKind::Text, kRefinePlain, "setOutTopoLayer", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "with `OutTopoLayerName`: where the linked topology is written"},
        {"OutTopoLayerName", SettingKind::Text, kRefinePlain, "setOutTopoLayerName", nullptr},
        {"MemeoryLinkFIDs", kRefineBoolean, kRefinePlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kRefineInteger, kRefineByte, "setLinkArcStyle", "7", SetterTime::Deferred, false,
            "bit sum"},
        {"TopoProcessType", kRefineInteger, kRefinePlain, "setTopoProcessType", "63", SetterTime::Deferred, false,
            "bit sum"},
        {"NameField", SettingKind::List, kRefinePlain, "addNameFields", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "roads link first along equal values of these fields"},
        {"SubNameField", SettingKind::List, kRefinePlain, "addSubNameField", nullptr},
        {"LinkMode", kRefineInteger, kRefineByte, "setLinkMode", "0"},
        {"IsLinkByAngleOrEntity", kRefineBoolean, kRefinePlain, "setIsLinkByAngleOrEntity", "true"},
        {"IsLinkByLengthOrSpokeSize", kRefineBoolean, kRefinePlain, "setIsLinkByLengthOrSpokeSize", "false"},
        {"IsSortAttributeWithName", kRefineBoolean, kRefinePlain, "setSortAttributeWithName", "false"},
        {"SimplifyEpsilon", kRefineLength, kRefinePlain, "setSimplifyEpsilon", "0"},
        {"LinkStrokeEpsilon", kRefineLength, kRefinePlain, "setLinkStrokeEpsilon", "0"},
        {"LinkStrokeDistanceEpsilon", kRefineLength, kRefinePlain, "setLinkStrokeDistanceEpsilon", "0"},
        {"TLinkAngleEpsilon", SettingKind::Angle, kRefinePlain, "setTLinkAngleEpsilon", "0"},
        {"ImportTopoConnectionString", SettingKind::Connection, kRefinePlain, "setImportTopoConnectionString", "",
            SetterTime::Deferred, false, nullptr, nullptr, "a saved topology read instead of building one"},
        {"ExportTopoConnectionString", SettingKind::Connection, kRefinePlain, "setExportTopoConnectionString", "",
            SetterTime::Deferred, false, nullptr, nullptr, "where the built topology is saved"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "NodeNearByBuffer",
        "SimplifyEpsilon", "LinkStrokeEpsilon", "LinkStrokeDistanceEpsilon"});

const MissionTable kLineStringSmoothingMission = refusingNegative(MissionTable{
    139,
    "ParseLineStringSmoothingMission",
    "Vel::RefineOps::LineStringSmoothing",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Tension", kRefineReal, kRefinePlain, "setTension", nullptr, SetterTime::Deferred, false, nullptr, nullptr,
            "used only above 0"},
        {"SmoothRate", kRefineInteger, kRefinePlain, "setSmoothRate", "0", SetterTime::Deferred, false, nullptr,
            nullptr, "a whole number: 2.7 smooths as 2"},
        {"SmoothStyle", kRefineInteger, Narrowing::SignWidened, "setSmoothStyle", "0"},
    },
    &lineSmoothingReadExtra,
},
    {"SmoothRate"});

const MissionTable kPolygonWidthSpliterMission = refusingNegative(MissionTable{
    153,
    "ParsePolygonWidthSpliterMission",
    "Vel::RefineOps::PolygonWidthSpliter",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, true},
    },
    {
        {"WideDataStores", "wide", "source"},
        {"ThinDataStores", "thin", "source"},
    },
    {
        {"Scale", kRefineReal, kRefinePlain, nullptr, nullptr},
        {"SplitWidthEpsilon", kRefineLength, kRefinePlain, "setWidthEpsilon", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "parts narrower than this are thin"},
        {"FilterLengthScale", kRefineReal, kRefinePlain, "setFilterLengthScale", "1"},
        {"FilterAreaScale", kRefineReal, kRefinePlain, "setFilterAreaScale", "1"},
        {"SharpAngleEpsilon", SettingKind::Angle, kRefinePlain, "setSharpAngleEpsilon", "0.6981317007977318"},
        {"SharpAngleDistanceScale", kRefineReal, kRefinePlain, "setSharpAngleDistanceScale", "0.1"},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"TesselationMode", kRefineBoolean, kRefinePlain, "setTesselationMode", "true"},
    },
},
    {"SplitWidthEpsilon", "FilterLengthScale", "FilterAreaScale", "SharpAngleDistanceScale", "FuzzyTolerance",
        "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kDoublePolylineEntityMission = refusingNegative(MissionTable{
    162,
    "ParseDataDoublePolylineEntityMission",
    "Vel::RefineOps::DataDoublePolylineEntity",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "result", "source", 4},
        {"DstErrorDataStores", "error", "source", 4},
    },
    {
        {"Scale", kRefineReal, kRefinePlain, nullptr, nullptr},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance_Source", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "the topology's build and the closing both"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon_Source", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance_Source", "0"},
        {"LinkArcStyle", kRefineInteger, kRefineByte, "setLinkArcStyle", "0", SetterTime::Deferred, false,
            "bit sum"},
        {"DistanceEpsilon", kRefineLength, kRefinePlain, "setDistanceEpsilon", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "the widest gap between the two lines of a pair"},
        {"AngleEpsilon", SettingKind::Angle, kRefinePlain, "setAngleEpsilon", "0"},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"MemeoryLinkFIDs", kRefineBoolean, kRefinePlain, "setMemeoryLinkFIDs", "true"},
        {"IsRestructEntity", kRefineBoolean, kRefinePlain, "setRestructEntity", "true"},
        {"TesselationMode", kRefineBoolean, kRefinePlain, "setTesselationMode", "false"},
        {"Precision", kRefineInteger, kRefinePlain, "setPrecision", "-1"},
        {"IsCutMode", kRefineBoolean, kRefinePlain, "setIsCutMode", "false"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "DistanceEpsilon"});

const MissionTable kEntityDoublePolylineMission = refusingNegative(MissionTable{
    163,
    "ParseDataEntityDoublePolylineMission",
    "Vel::RefineOps::DataEntityDoublePolyline",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "result", "source", 2},
        {"DstErrorDataStores", "error", "source", 4},
    },
    {
        {"Scale", kRefineReal, kRefinePlain, nullptr, nullptr},
        {"TrustDistanceEpsilon", kRefineLength, kRefinePlain, "setTrustDistanceEpsilon", "0"},
        {"DensityScale", kRefineReal, kRefinePlain, "setDensityScale", "0"},
        {"CollinearAngleEpsilon", kRefineReal, kRefinePlain, "setCollinearAngleEpsilon", "0", SetterTime::Deferred,
            false, "as written"},
        {"ClockwiseType", kRefineInteger, Narrowing::SignWidened, "setClockwiseType", "0"},
        {"SkeletonByFirstPoint", kRefineBoolean, kRefinePlain, "setIsSkeletonByFirstPoint", "false"},
        {"ResultByFirstPoint", kRefineBoolean, kRefinePlain, "setIsResultByFirstPoint", "true"},
        {"ModeStyle", kRefineInteger, kRefineByte, "setModeStyle", "1"},
        {"MaxWidth", kRefineReal, kRefinePlain, "setMaxWidth", "10", SetterTime::Deferred, false, "ground units",
            nullptr, "not converted by `Scale`"},
        {"SkeletonLineLengthRate", kRefineReal, kRefinePlain, "setSkeletonLineLengthRate", "0.965"},
        {"PairAngleEpsilon", SettingKind::List, kRefinePlain, "addPairAngleEpsilon", nullptr, SetterTime::Deferred,
            false, "degrees", nullptr, "angles two by two, each pair one range; an odd last angle is left out"},
    },
    &doublePolylineReadExtra,
},
    {"TrustDistanceEpsilon", "DensityScale", "MaxWidth", "SkeletonLineLengthRate"});

const MissionTable kLineStringRemakeMission = refusingNegative(MissionTable{
    176,
    "ParseDataLineStringRemakeMission",
    "Vel::RefineOps::DataLineStringRemake",
    RoleWalk::Standard,
    {
        {"OperateDataStores", "operate", true},
        {"StandardDataStores", "standard", true},
    },
    {
        {"ResOperateDataStores", "resOperate", "operate"},
        {"ResStandardDataStores", "resStandard", "standard"},
    },
    {
        {"Scale", kRefineReal, kRefinePlain, nullptr, nullptr},
        {"BufferDistance", kRefineLength, kRefinePlain, "setBufferDis", "0", SetterTime::Deferred, false, nullptr,
            nullptr, "how far from a standard line an operate line is remade onto it"},
        {"ChangeTopo", kRefineBoolean, kRefinePlain, "setChangeTopo", "false"},
        {"ProcessMode", kRefineInteger, kRefineByte, "setProcessMode", "0"},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance_Source", nullptr},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon_Source", nullptr},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance_Source", nullptr},
    },
},
    {"BufferDistance", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kTopoArcClassifyMission = refusingNegative(MissionTable{
    131,
    "ParseTopoArcClassifyMission",
    "Vel::RefineOps::TopoArcClassifier",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true, false, "select", "selected", nullptr, nullptr, true},
    },
    {
        {"DstDataStores", "result", "source"},
        {"RemoveArcDataStore", "removed", "source"},
    },
    {
        {"TopoProcessType", kRefineInteger, kRefinePlain, "setTopoProcessType", "0", SetterTime::Deferred, false,
            "bit sum"},
        {"LinkArcStyle", kRefineInteger, kRefineByte, "setLinkArcStyle", "0", SetterTime::Deferred, false, "bit sum"},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"MemeoryLinkFIDs", kRefineBoolean, kRefinePlain, "setMemeoryLinkFIDs", "true"},
        {"IsRestructEntity", kRefineBoolean, kRefinePlain, "setRestructEntity", "true"},
        {"TesselationMode", kRefineBoolean, kRefinePlain, "setTesselationMode", "false"},
        {"Precision", kRefineInteger, kRefinePlain, "setPrecision", "-1"},
        {"LengthEpsilon", kRefineReal, kRefinePlain, "setLengthEpsilon", "0", SetterTime::Deferred, false,
            "ground units", nullptr, "arcs shorter than this are taken out, for kinds without their own"},
        {"AreaEpsilon", kRefineReal, kRefinePlain, "setAreaEpsilon", "0", SetterTime::Deferred, false,
            "square ground units"},
        {"ProcessType", kRefineInteger, kRefinePlain, "setProcessType", "0", SetterTime::Deferred, false,
            "bit sum", nullptr, "the arc kinds to take out, by the codes of `ProcessTypeEpsilon`"},
        {"SelectMethod", kRefineInteger, kRefinePlain, "setSelectMethod", "0", SetterTime::Deferred, false,
            "method number"},
        {"IsUnion", kRefineBoolean, kRefinePlain, "setIsUnion", "false"},
        {"IsRingArea", kRefineBoolean, kRefinePlain, "setIsRingArea", "true"},
    },
    &arcClassifyReadExtra,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "LengthEpsilon", "AreaEpsilon"});

const MissionTable kTopoArcMatcherMission = refusingNegative(MissionTable{
    133,
    "ParseTopoArcMatcherMission",
    "Vel::RefineOps::TopoArcMatcher",
    RoleWalk::ChildNotes,
    {
        {"MatchEdgeBuffer", "buffer"},
        {"*", "source", true},
    },
    {
        {"DstDataStores", "result", "source"},
        {"DstErrorDataStores", "error", "source"},
    },
    {
        {"Scale", kRefineReal, kRefinePlain, nullptr, nullptr},
        {"MatchEdgeBuffer", kRefineLength, kRefinePlain, "setMatchEdgeBuffer", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "how far the match edge reaches; the layers noted `MatchEdgeBuffer` widen it too"},
        {"DirectExtend", kRefineBoolean, kRefinePlain, "setDirectExtend", "true"},
        {"OnlyExtendArcNode", kRefineBoolean, kRefinePlain, "setOnlyExtendArcNode", "true"},
        {"FuzzyToleranceSource", kRefineReal, kRefinePlain, "setFuzzyTolerance_Source", "0"},
        {"IntersectionEpsilonSource", kRefineReal, kRefinePlain, "setIntersectionEpsilon_Source", "0"},
        {"RedundancyVertexToleranceSource", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance_Source", "0"},
        {"LinkArcStyle", kRefineInteger, kRefineByte, "setLinkArcStyle", "0", SetterTime::Deferred, false, "bit sum"},
        {"MemeoryLinkFIDs", kRefineBoolean, kRefinePlain, "setMemeoryLinkFIDs", "true"},
        {"TopoProcessType", kRefineInteger, kRefinePlain, "setTopoProcessType", "0", SetterTime::Deferred, false,
            "bit sum"},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"IsRestructEntity", kRefineBoolean, kRefinePlain, "setRestructEntity", "true"},
        {"TesselationMode", kRefineBoolean, kRefinePlain, "setTesselationMode", "false"},
        {"Precision", kRefineInteger, kRefinePlain, "setPrecision", "-1"},
        {"UnCertaintyAreaRatio", kRefineReal, kRefinePlain, "setUnCertaintyAreaRatio", "0.01"},
    },
},
    {"MatchEdgeBuffer", "FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource",
        "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "UnCertaintyAreaRatio"});

const MissionTable kOverpassCoverMission = refusingNegative(MissionTable{
    108,
    "ParseOverpassCoverIdentifierMission",
    "Vel::RefineOps::OverpassCoverIdentifier",
    RoleWalk::RoleLists,
    {
        {"LineSourceLayer", "line", true},
        {"PolygonSourceLayer", "polygon", true},
        {"AndPolygonSourceLayer", "and", true},
    },
    {
        {"FilePath", "output", "polygon", 0, false, nullptr, false, true},
    },
    {
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", nullptr},
        {"TesselationMode", kRefineBoolean, kRefinePlain, "setTesselationMode", nullptr},
        {"DistanceEpsilon", kRefineReal, kRefinePlain, "setDistanceEpsilon_Source", nullptr, SetterTime::Deferred,
            false, "ground units", nullptr, "how far from a junction its covering arcs may lie"},
        {"LenghtEpsilon", kRefineReal, kRefinePlain, "setLenghtEpsilon_Source", nullptr, SetterTime::Deferred,
            false, "ground units", nullptr, "how much the two covering arcs may differ in length"},
        {"AngleEpsilon", kRefineReal, kRefinePlain, "setAngleEpsilon_Source", nullptr, SetterTime::Deferred, false,
            "as written", nullptr, "how far from parallel the two covering arcs may be"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "DistanceEpsilon", "LenghtEpsilon"});

const MissionTable kRoadNetworkNormalizeMission = refusingNegative(MissionTable{
    115,
    "ParseRoadNetworkNormalizeMission",
    "Vel::RefineOps::RoadNetworkNormalizer",
    RoleWalk::NamedElements,
    {
        {"SrcFilePath", "source", true},
        {"RistrictLine", "restrict"},
    },
    {
        {"*", "output", "source"},
    },
    {
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"DistanceEpsilon", kRefineReal, kRefinePlain, "setDistanceEpsilon", "0", SetterTime::Deferred, false,
            "ground units", nullptr, "junctions closer than this are merged into one"},
        {"AngleEpsilon", kRefineReal, kRefinePlain, "setAngleEpsilon", "0", SetterTime::Deferred, false,
            "as written"},
        {"ProcessMode", kRefineInteger, kRefineByte, "setProcessMode", "1", SetterTime::Deferred, false, "bit sum"},
    },
    &roadNormalizeReadExtra,
    nullptr,
    OutputWalk::Children,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "DistanceEpsilon"});

const MissionTable kTopologySmoothMission = refusingNegative(MissionTable{
    129,
    "ParseDataTopologySmoothMission",
    "Vel::RefineOps::DataTopologySmooth",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"SmoothEpsilon", kRefineReal, kRefinePlain, "setEpsilon", nullptr},
        {"Tension", kRefineReal, kRefinePlain, "setTension", nullptr, SetterTime::Deferred, false, nullptr,
            "0 to 1"},
        {"CollinearAngleEpsilon", SettingKind::Angle, kRefinePlain, "setSimplifyFlattenAngleEpsilon", nullptr},
        {"IsRestructEntity", kRefineBoolean, kRefinePlain, "setRestructEntity", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "`false`: every output is a line layer"},
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", nullptr},
        {"TesselationMode", kRefineBoolean, kRefinePlain, "setTesselationMode", nullptr},
        {"Precision", kRefineInteger, kRefinePlain, "setPrecision", nullptr},
        {"TopologySmoothType", kRefineInteger, kRefinePlain, "setSmoothType", nullptr, SetterTime::Deferred, false,
            "method number"},
        {"IsOnlyArcBuilder", kRefineBoolean, kRefinePlain, "setIsOnlyArcBuilder", nullptr},
        {"UnCertaintyAreaRatio", kRefineReal, kRefinePlain, "setUnCertaintyAreaRatio", nullptr},
        {"UnCertaintyUseEnvelopeIntersectAreaRatio", kRefineReal, kRefinePlain,
            "setUnCertaintyUseEnvelopeIntersectAreaRatio", nullptr},
        {"UnCertaintyLayerIDRule", kRefineInteger, kRefineByte, "setUnCertaintyLayerIDRule", nullptr},
        {"UnCertaintyUseDelagatePoint", kRefineBoolean, kRefinePlain, "setUnCertaintyUseDelagatePoint", nullptr},
        {"OutputFilterUnCertainty", kRefineBoolean, kRefinePlain, "setOutputFilterUnCertainty", nullptr},
    },
    &topologySmoothReadExtra,
},
    {"SmoothEpsilon", "Tension", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kJumpDrawingMission = refusingNegative(MissionTable{
    142,
    "ParseDataJumpDrawingMission",
    "Vel::RefineOps::DataJumpDrawing",
    RoleWalk::ChildNotes,
    {
        {"restrict", "restrict"},
        {"*", "source", true},
    },
    {
        {"DstDataStores", "result", "source", 0, false, nullptr, false, false, true},
        {"DstErrorDataStores", "error", "source", 0, false, nullptr, false, false, true},
    },
    {
        {"FuzzyTolerance", kRefineReal, kRefinePlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRefineReal, kRefinePlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kRefineReal, kRefinePlain, "setRedundancyVertexTolerance", "0"},
        {"SrsDistanceEpsilon", kRefineReal, kRefinePlain, "setSrsDistanceEpsilon", "0"},
        {"ResDistanceEpsilon", kRefineReal, kRefinePlain, "setResDistanceEpsilon", "0"},
        {"DistanceEpsilon", kRefineReal, kRefinePlain, "setDistanceEpsilon", "0"},
        {"Scale", kRefineReal, kRefinePlain, "setScale", "0", SetterTime::Deferred, false, nullptr, nullptr,
            "handed to the operator, which converts its own lengths"},
        {"SymbolLen", kRefineReal, kRefinePlain, "setSymbolLen", "0"},
        {"Times", kRefineReal, kRefinePlain, "setTimes", "0"},
        {"JumpTimes", kRefineInteger, kRefinePlain, "setJumpTimes", "4"},
        {"IsRemoveOriginal", kRefineBoolean, kRefinePlain, "setRemoveOriginal", "true"},
        {"IsChangeSlowFirstOrEnd", kRefineBoolean, kRefinePlain, "setChangeSlowFirstOrEnd", "true"},
    },
    nullptr,
    &jumpDrawingReadsSettings,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "SrsDistanceEpsilon",
        "ResDistanceEpsilon", "DistanceEpsilon", "SymbolLen", "Times"});

std::vector<const MissionTable*> refineMissionTables()
{
    return {&kOverpassCoverMission, &kRoadNetworkNormalizeMission, &kTopoArcClassifyMission, &kTopoArcMatcherMission, &kTopologySmoothMission, &kJumpDrawingMission,
        &kRiverNormalizeMission, &kRoadNetworkProcessorMission, &kLineStringSmoothingMission,
        &kPolygonWidthSpliterMission, &kDoublePolylineEntityMission, &kEntityDoublePolylineMission,
        &kLineStringRemakeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
