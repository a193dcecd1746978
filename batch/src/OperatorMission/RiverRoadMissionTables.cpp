// The tables of the river, road network, point and relief missions among
// ids 100-178: river polygons to centre lines (113), the river hierarchy
// (114), road networks thinned by their strokes (117), points aggregated
// (118), branch rivers segmented (125), extremum contours (126) and road
// extreme points (127); dangling roads deleted (156), roads broken at
// overpasses (158), road bridges selected (161), centre lines absorbed into
// road polygons (164), exits and entries merged (168) and bridges selected
// against roads (169).

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kRiverRoadReal = SettingKind::Real;
constexpr SettingKind kRiverRoadInteger = SettingKind::Integer;
constexpr SettingKind kRiverRoadBoolean = SettingKind::Boolean;
constexpr SettingKind kRiverRoadText = SettingKind::Text;
constexpr SettingKind kRiverRoadLength = SettingKind::Millimetres;
constexpr Narrowing kRiverRoadPlain = Narrowing::None;
constexpr Narrowing kRiverRoadByte = Narrowing::Byte;
constexpr SetterTime kRiverRoadLater = SetterTime::Deferred;

// The one output of the single-layer missions: the first FilePath child of
// ParaOut, made after the list's first layer (0 keeps its geometry type).
OutputRoleRow riverRoadFirstFilePath(const char* templateList, int geometryType = 0)
{
    return {"FilePath", "output", templateList, geometryType, false, nullptr, false, true};
}

} // namespace

const MissionTable kPolygonSkeletonLinerMission = refusingNegative(MissionTable{
    113,
    "ParseRiverPolygonSkeletonLinerMission",
    "Vel::HydroOps::PolygonSkeletonLiner",
    RoleWalk::NamedElements,
    {{"SrcFilePath", "source", true}},
    // Centre lines of polygons: a layer made after the polygons with their
    // geometry type would refuse every line.
    {riverRoadFirstFilePath("source", 2)},
    {
        {"FuzzyTolerance", kRiverRoadReal, kRiverRoadPlain, "setFuzzyTolerance", "0.0001", kRiverRoadLater, true},
        {"IntersectionEpsilon", kRiverRoadReal, kRiverRoadPlain, "setIntersectionEpsilon", "0.000001",
            kRiverRoadLater, true},
        {"RedundancyVertexTolerance", kRiverRoadReal, kRiverRoadPlain, "setRedundancyVertexTolerance", "0.0001",
            kRiverRoadLater, true},
        {"LinkArcStyle", kRiverRoadInteger, kRiverRoadByte, "setLinkArcStyle", "7", kRiverRoadLater, true},
        {"TopoProcessType", kRiverRoadInteger, kRiverRoadPlain, "setTopoProcessType", "511", kRiverRoadLater, true,
            "bit sum"},
        {"NameField", SettingKind::List, kRiverRoadPlain, "addNameField", nullptr, kRiverRoadLater, true, nullptr,
            nullptr, "the fields whose values the centre lines take from their polygons"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// The tolerances configure the topology builder the first source makes:
// the handler hands its layers over before any of these calls.
const MissionTable kRiverHierarchyMission = refusingNegative(MissionTable{
    114,
    "ParseRiverHierarchyMission",
    "Vel::HydroOps::DataRiverHierarchy",
    RoleWalk::NamedElements,
    {{"SrcFilePath", "source", true}},
    {riverRoadFirstFilePath("source")},
    {
        {"FuzzyTolerance", kRiverRoadReal, kRiverRoadPlain, "setFuzzyTolerance", "0", kRiverRoadLater, true},
        {"IntersectionEpsilon", kRiverRoadReal, kRiverRoadPlain, "setIntersectionEpsilon", "0", kRiverRoadLater,
            true},
        {"RedundancyVertexTolerance", kRiverRoadReal, kRiverRoadPlain, "setRedundancyVertexTolerance", "0",
            kRiverRoadLater, true},
        {"DistanceEpsilon", kRiverRoadReal, kRiverRoadPlain, "setLengthEpsilon", "0", kRiverRoadLater, true,
            "ground units, never scaled"},
        {"AngleEpsilon", kRiverRoadReal, kRiverRoadPlain, "setAngleEpsilon", "0", kRiverRoadLater, true,
            "as written"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "DistanceEpsilon"});

// Every setting but Scale is read whenever its element is there, empty
// text included; ToolField comes first, the others in the order the
// selector takes them. Only a run with a layer marked for selection calls
// them.
const MissionTable kRoadNetworkSelectMission = refusingNegative(MissionTable{
    117,
    "ParseRoadNetworkSelectMission",
    "Vel::RoadGraphOps::RoadNetworkSelector",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {{"DstDataStores", "output", "source"}},
    {
        {"Scale", kRiverRoadReal, kRiverRoadPlain, nullptr, "0"},
        {"ToolField", kRiverRoadText, kRiverRoadPlain, "setToolField", nullptr, kRiverRoadLater, true, nullptr,
            nullptr, "the field of the tool layer whose features keep the roads they meet"},
        {"NameIDField", kRiverRoadText, kRiverRoadPlain, "setTopoFields", nullptr, kRiverRoadLater, true, nullptr,
            nullptr, "the field whose equal values make one named road of the network graph"},
        {"InTopoLayer", kRiverRoadText, kRiverRoadPlain, "setInTopoLayer", nullptr, kRiverRoadLater, true},
        {"InTopoLayerName", kRiverRoadText, kRiverRoadPlain, "setInTopoLayerName", nullptr, kRiverRoadLater, true},
        {"IsImportTopology", kRiverRoadBoolean, kRiverRoadPlain, "setIsImportTopology", "false", kRiverRoadLater,
            true},
        {"TopoProcessType", kRiverRoadInteger, kRiverRoadPlain, "setTopoProcessType", "0", kRiverRoadLater, true,
            "bit sum"},
        {"LinkArcStyle", kRiverRoadInteger, kRiverRoadByte, "setLinkArcStyle", "0", kRiverRoadLater, true},
        {"MemeoryLinkFIDs", kRiverRoadBoolean, kRiverRoadPlain, "setMemeoryLinkFIDs", "true", kRiverRoadLater, true},
        {"FuzzyTolerance", kRiverRoadReal, kRiverRoadPlain, "setFuzzyTolerance", "0", kRiverRoadLater, true},
        {"IntersectionEpsilon", kRiverRoadReal, kRiverRoadPlain, "setIntersectionEpsilon", "0", kRiverRoadLater,
            true},
        {"RedundancyVertexTolerance", kRiverRoadReal, kRiverRoadPlain, "setRedundancyVertexTolerance", "0",
            kRiverRoadLater, true},
        {"DualGraph", kRiverRoadBoolean, kRiverRoadPlain, "setDualGraph", "true", kRiverRoadLater, true},
        {"UseNameID", kRiverRoadBoolean, kRiverRoadPlain, "setUseNameID", "true", kRiverRoadLater, true},
        {"IsRepair", kRiverRoadBoolean, kRiverRoadPlain, "setIsRepair", "false", kRiverRoadLater, true},
        {"IsBoundary", kRiverRoadBoolean, kRiverRoadPlain, "setIsBoundary", "false", kRiverRoadLater, true},
        {"SeleteRate", kRiverRoadReal, kRiverRoadPlain, "setSeleteRate", "0.9", kRiverRoadLater, true, nullptr,
            nullptr, "the share of the network's strokes kept where a layer gives no rate of its own"},
        {"SimplifyLength", kRiverRoadLength, kRiverRoadPlain, "setSimLen", "-1", kRiverRoadLater, true, nullptr,
            "-1: no simplification", "strokes shorter than this are left out of the graph"},
        {"IsRestuctEntity", kRiverRoadBoolean, kRiverRoadPlain, "setIsRestuctEntity", "false", kRiverRoadLater,
            true},
        {"IsSimplifyInRepair", kRiverRoadBoolean, kRiverRoadPlain, "setIsSimplifyInRepair", "false",
            kRiverRoadLater, true},
        {"IsSelectEachLayer", kRiverRoadBoolean, kRiverRoadPlain, "setIsSelectEachLayer", "false", kRiverRoadLater,
            true},
        {"IsOnlyClassify", kRiverRoadBoolean, kRiverRoadPlain, "setIsOnlyClassify", "false", kRiverRoadLater, true},
        {"GradeField", kRiverRoadText, kRiverRoadPlain, "setGradeField", nullptr, kRiverRoadLater, true},
        {"GradeValueField", kRiverRoadText, kRiverRoadPlain, "setGradeValueField", nullptr, kRiverRoadLater, true},
        {"ClassifyRate", SettingKind::List, kRiverRoadPlain, "addClassifyRate", nullptr, kRiverRoadLater, true,
            "numbers", nullptr, "the share of the strokes each grade class keeps, one number per class"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kPointAggregationMission = refusingNegative(MissionTable{
    118,
    "ParsePointAggregationMission",
    "Vel::CartoKernel::PointAggregation",
    RoleWalk::NamedElements,
    {{"FilePath", "source", true}},
    {riverRoadFirstFilePath("source")},
    {
        {"BufferDistance", kRiverRoadReal, kRiverRoadPlain, "setBufferDistance", "0", kRiverRoadLater, false,
            "ground units, never scaled", nullptr, "points nearer than this are aggregated into one"},
        {"MergeInfoField", kRiverRoadText, kRiverRoadPlain, "setMergeInfoField", ""},
        {"Method", kRiverRoadInteger, kRiverRoadPlain, "setSelectMethod", "0", kRiverRoadLater, false,
            "method number"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"BufferDistance"});

const MissionTable kBranchRiverSegmentMission = refusingNegative(MissionTable{
    125,
    "ParseBranchRiverSegmentMission",
    "Vel::CartoKernel::BranchRiverSegment",
    RoleWalk::NamedElements,
    {
        {"FilePathNarrow", "narrow", true},
        {"FilePathWide", "wide", true},
        {"FilePathLine", "line", true},
    },
    {riverRoadFirstFilePath("wide")},
    {
        {"LimitLength", kRiverRoadReal, kRiverRoadPlain, "setLength", "0", kRiverRoadLater, false,
            "ground units, never scaled"},
        {"FuzzyTolerance", kRiverRoadReal, kRiverRoadPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kRiverRoadReal, kRiverRoadPlain, "setIntersectionEpsilon", "0"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"LimitLength", "FuzzyTolerance", "IntersectionEpsilon"});

// Result layers 1 and 2 are the two elements after the first FilePath of
// ParaOut, whatever their names: the handler plans them.
const MissionTable kContourExtremeMission = refusingNegative(MissionTable{
    126,
    "ParseContourExtremeMission",
    "Vel::CartoKernel::ContourExportHierachy",
    RoleWalk::NamedElements,
    {{"FilePath", "source", true}},
    {riverRoadFirstFilePath("source")},
    {
        {"FuzzyTolerance", kRiverRoadReal, kRiverRoadPlain, "setFuzzyTolerance", "0", kRiverRoadLater, true},
        {"IntersectionEpsilon", kRiverRoadReal, kRiverRoadPlain, "setIntersectionEpsilon", "0", kRiverRoadLater,
            true},
        {"RedundancyVertexTolerance", kRiverRoadReal, kRiverRoadPlain, "setRedundancyVertexTolerance", "0",
            kRiverRoadLater, true},
        {"LinkArcStyle", kRiverRoadInteger, kRiverRoadByte, "setLinkArcStyle", "0", kRiverRoadLater, true},
        {"TopoProcessType", kRiverRoadInteger, Narrowing::SignWidened, "setTopoProcessType", "0", kRiverRoadLater,
            true, "bit sum"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// The point layer is the element right after the first FilePath of ParaIn,
// whatever its name, and the output's template: the handler plans both.
// The element names begin with a lower-case letter as the missions spell
// them.
const MissionTable kRoadExtremePointMission = refusingNegative(MissionTable{
    127,
    "ParseRoadExtremePointMission",
    "Vel::CartoKernel::RoadExtrPoint",
    RoleWalk::NamedElements,
    {{"FilePath", "line", true}},
    {riverRoadFirstFilePath("point")},
    {
        {"Distance", kRiverRoadReal, kRiverRoadPlain, "setDistance", "0", kRiverRoadLater, true,
            "ground units, never scaled"},
        {"PointZField", kRiverRoadText, kRiverRoadPlain, "addPointZField", "", kRiverRoadLater, true, nullptr, nullptr,
            "the field of the points holding their heights"},
        {"fuzzyTolerance", kRiverRoadReal, kRiverRoadPlain, "setFuzzyTolerance", "0", kRiverRoadLater, true},
        {"intersectionEpsilon", kRiverRoadReal, kRiverRoadPlain, "setIntersectionEpsilon", "0", kRiverRoadLater,
            true},
        {"redundancyVertexTolerance", kRiverRoadReal, kRiverRoadPlain, "setRedundancyVertexTolerance", "0",
            kRiverRoadLater, true},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
},
    {"Distance", "fuzzyTolerance", "intersectionEpsilon", "redundancyVertexTolerance"});

std::vector<const MissionTable*> riverRoadMissionTables()
{
    return {&kPolygonSkeletonLinerMission, &kRiverHierarchyMission, &kRoadNetworkSelectMission,
        &kPointAggregationMission, &kBranchRiverSegmentMission, &kContourExtremeMission, &kRoadExtremePointMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
