// The tables of the missions that run the RefineOps skeleton-line and
// polygon-branch operators.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kSkeletonReal = SettingKind::Real;
constexpr Narrowing kSkeletonPlain = Narrowing::None;

} // namespace

const MissionTable kSkeletonLineClipRepairMission = refusingNegative(MissionTable{
    290,
    "ParseDataSkeletonLineClipRepairMission",
    "Vel::RefineOps::DataSkeletonLineClipRepair",
    RoleWalk::RoleLists,
    {
        {"LineDataStores", "line", true},
        {"PolygonDataStores", "polygon", true},
    },
    {
        {"DstDataStores", "output", "line"},
    },
    {
        {"Scale", kSkeletonReal, kSkeletonPlain, nullptr, "0"},
        {"FuzzyTolerance", kSkeletonReal, kSkeletonPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kSkeletonReal, kSkeletonPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kSkeletonReal, kSkeletonPlain, "setRedundancyVertexTolerance", "0"},
        {"LengthRatio", kSkeletonReal, kSkeletonPlain, "setLengthRatio", "0", SetterTime::Deferred, false, nullptr,
            nullptr, "the share of a line's length outside its polygon above which the line is cut back"},
        {"BufferDistance", SettingKind::Millimetres, kSkeletonPlain, "setBufferDistance", "0", SetterTime::Deferred,
            false, nullptr, nullptr, "how far outside its polygon a line may run before it is clipped"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "LengthRatio", "BufferDistance"});

const MissionTable kPolygonBranchSplitMission = refusingNegative(MissionTable{
    291,
    "ParseDataPolygonBranchSplitMission",
    "Vel::RefineOps::DataPolygonBranchSplit",
    RoleWalk::RoleLists,
    {
        {"PolygonDataStores", "polygon", true},
        {"LineDataStores", "line", true},
    },
    {
        {"DstDataStores", "output", "polygon"},
    },
    {
        {"Scale", kSkeletonReal, kSkeletonPlain, nullptr, "0"},
        {"FuzzyTolerance", kSkeletonReal, kSkeletonPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kSkeletonReal, kSkeletonPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kSkeletonReal, kSkeletonPlain, "setRedundancyVertexTolerance", "0"},
        {"BufferDistance", SettingKind::Millimetres, kSkeletonPlain, "setBufferDistance", "0", SetterTime::Deferred,
            false, nullptr, nullptr, "the half width of the band around a line along which a branch is cut off"},
        {"NameField", SettingKind::List, kSkeletonPlain, "addNameFields", nullptr},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferDistance"});

// Every setting is the operator's own until the mission gives it: no
// defaults.
const MissionTable kSkeletonLineExtractMission = refusingNegative(MissionTable{
    294,
    "ParseDataSkeletonLineExtractMission",
    "Vel::RefineOps::DataSkeletonLineExtract",
    RoleWalk::ListInputs,
    {
        {"Layers", "source", true, false, "restrict", "restrict"},
    },
    {
        {"<..>", "line", "source", 2},
        {"OptimizeSrsDataStores", "optimize", "source"},
    },
    {
        {"TShapeLength", kSkeletonReal, kSkeletonPlain, "setTShapeLength", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "branches of a T shorter than this are dropped"},
        {"CrossLength", kSkeletonReal, kSkeletonPlain, "setCrossLength", nullptr, SetterTime::Deferred, false, nullptr,
            nullptr, "arms of a crossing shorter than this are dropped"},
        {"DensityScale", kSkeletonReal, kSkeletonPlain, "setDensityScale", nullptr},
        {"DensityThreshold", kSkeletonReal, kSkeletonPlain, "setDensityThreshold", nullptr},
        {"CollinearAngleEpsilon", SettingKind::Angle, kSkeletonPlain, "setCollinearAngleEpsilon", nullptr},
        {"RedundancyVertexEpsilon", kSkeletonReal, kSkeletonPlain, "setRedundancyVertexEpsilon", nullptr},
        {"FuzzyTolerance", kSkeletonReal, kSkeletonPlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kSkeletonReal, kSkeletonPlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kSkeletonReal, kSkeletonPlain, "setRedundancyVertexTolerance", nullptr},
    },
},
    {"TShapeLength", "CrossLength", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kPolygonNarrowExtractorMission = refusingNegative(MissionTable{
    247,
    "ParsePolygonNarrowExtractorMission",
    "Vel::RefineOps::PolygonNarrowExtractor",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true, true},
        {"LineDataStore", "line"},
    },
    {
        {"WideDataStores", "wide", "source"},
        {"ThinDataStores", "thin", "source"},
    },
    {
        {"Scale", kSkeletonReal, kSkeletonPlain, nullptr, "0"},
        {"SplitWidthEpsilon", SettingKind::Millimetres, kSkeletonPlain, "setWidthEpsilon", "0", SetterTime::Deferred,
            false, nullptr, nullptr, "parts narrower than this are thin"},
        {"FilterWidthLength", SettingKind::Millimetres, kSkeletonPlain, "setFilterWidthLength", "0"},
        {"FilterWidthArea", SettingKind::SquareMillimetres, kSkeletonPlain, "setFilterWidthArea", "0"},
        {"ThinToWidthAreaRatio", kSkeletonReal, kSkeletonPlain, "setThinToWidthAreaRatio", "0.05",
            SetterTime::Deferred, false, nullptr, nullptr,
            "a thin part smaller than this share of its wide neighbour joins it"},
        {"ThinToWidthLength", SettingKind::Millimetres, kSkeletonPlain, "setThinToWidthLength", "0"},
        {"EndThinToWidthLength", SettingKind::Millimetres, kSkeletonPlain, "setEndThinToWidthLength", "0"},
        {"ProcessMode", SettingKind::Integer, Narrowing::Byte, "setProcessMode", "3", SetterTime::Deferred, false,
            "bit sum"},
        {"FuzzyTolerance", kSkeletonReal, kSkeletonPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kSkeletonReal, kSkeletonPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kSkeletonReal, kSkeletonPlain, "setRedundancyVertexTolerance", "0"},
        {"NameField", SettingKind::List, kSkeletonPlain, "addNameFields", nullptr},
        {"SubNameField", SettingKind::List, kSkeletonPlain, "addSubNameField", nullptr},
    },
},
    {"SplitWidthEpsilon", "FilterWidthLength", "FilterWidthArea", "ThinToWidthAreaRatio", "ThinToWidthLength",
        "EndThinToWidthLength", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kSkeletonLineExtendRepairMission = refusingNegative(MissionTable{
    293,
    "ParseDataSkeletonLineExtendRepairMission",
    "Vel::RefineOps::DataSkeletonLineExtendRepair",
    RoleWalk::Standard,
    {
        {"LineDataStores", "line", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"PolygonDataStores", "polygon", true},
        {"RistrictLineDataStores", "restrict", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        {"DstDataStores", "output", "line"},
        {"NoIntersectPolygonDataStore", "noIntersect", "polygon", 0, false, nullptr, true},
        {"NoInLinePolygonDataStore", "noInLine", "polygon", 0, false, nullptr, true},
    },
    {
        {"FuzzyTolerance", kSkeletonReal, kSkeletonPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kSkeletonReal, kSkeletonPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kSkeletonReal, kSkeletonPlain, "setRedundancyVertexTolerance", "0"},
        {"BufferLength", kSkeletonReal, kSkeletonPlain, "setBufferLength", "0", SetterTime::Deferred, false,
            "ground units, never scaled", nullptr, "how far beyond a line's end its polygon's boundary is looked for"},
        {"LinkAngleEpsilon", SettingKind::Angle, kSkeletonPlain, "setLinkAngleEpsilon", "0"},
        {"OutExtendBuffer", kSkeletonReal, kSkeletonPlain, "setOutExtendBuffer", "0", SetterTime::Deferred, false,
            "ground units, never scaled"},
        {"ProcessMode", SettingKind::Integer, Narrowing::Byte, "setProcessMode", "7", SetterTime::Deferred, false,
            "bit sum"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferLength", "OutExtendBuffer"});

// Every setting is the operator's own until the mission gives it: no
// defaults.
const MissionTable kPolygonExtractSymbolMission = refusingNegative(MissionTable{
    296,
    "ParseDataPolygonExtractSymbolMission",
    "Vel::RefineOps::DataPolygonExtractSymbol",
    RoleWalk::RoleLists,
    {
        {"SrsDataStores", "source", true},
    },
    {
        {"DstDataStore", "point", "source", 1},
        {"DstPolygonDataStore", "polygon", "source", 4},
    },
    {
        {"Scale", kSkeletonReal, kSkeletonPlain, nullptr, "0"},
        {"SymbolSize", SettingKind::Millimetres, kSkeletonPlain, "setSymbolSize", nullptr},
        {"SeparationX", SettingKind::Millimetres, kSkeletonPlain, "setSeparationX", nullptr},
        {"SeparationY", SettingKind::Millimetres, kSkeletonPlain, "setSeparationY", nullptr},
        {"Offset", SettingKind::Millimetres, kSkeletonPlain, "setOffset", nullptr},
        {"SymbolStyle", SettingKind::Integer, Narrowing::Byte, "setSymbolStyle", nullptr},
        {"ModeStyle", SettingKind::Integer, Narrowing::Byte, "setModeStyle", nullptr},
        {"BranchAreaEpsilon", SettingKind::SquareMillimetres, kSkeletonPlain, "setBranchAreaEpsilon", nullptr},
        {"BranchLengthEpsilon", SettingKind::Millimetres, kSkeletonPlain, "setBranchLengthEpsilon", nullptr},
        {"CollinearAngleEpsilon", SettingKind::Angle, kSkeletonPlain, "setCollinearAngleEpsilon", nullptr},
        {"RedundancyVertexEpsilon", kSkeletonReal, kSkeletonPlain, "setRedundancyVertexEpsilon", nullptr},
        {"FuzzyTolerance", kSkeletonReal, kSkeletonPlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kSkeletonReal, kSkeletonPlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kSkeletonReal, kSkeletonPlain, "setRedundancyVertexTolerance", nullptr},
    },
},
    {"SymbolSize", "SeparationX", "SeparationY", "BranchAreaEpsilon", "BranchLengthEpsilon", "FuzzyTolerance",
        "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kSkeletonLinesToPolygonMission = refusingNegative(MissionTable{
    248,
    "ParseDataSkeletonLinesToPolygonMission",
    "Vel::HydroOps::DataSkeletonLinesToPolygon",
    RoleWalk::RoleLists,
    {
        {"ExtractLineDataStores", "line", true},
        {"SrsPolygonDataStores", "polygon", true},
        {"OrigialLineDataStores", "river"},
    },
    {
        {"DstDataStore", "output", "line"},
    },
    {
        {"DensityScale", kSkeletonReal, kSkeletonPlain, "setDensityScale", "0"},
        {"DensityThreshold", kSkeletonReal, kSkeletonPlain, "setDensityThreshold", "0"},
        {"CollinearAngleEpsilon", SettingKind::Angle, kSkeletonPlain, "setCollinearAngleEpsilon", "-1",
            SetterTime::Deferred, false, nullptr, nullptr, "the default, -1 radians, tests no collinearity"},
        {"RedundancyVertexEpsilon", kSkeletonReal, kSkeletonPlain, "setRedundancyVertexEpsilon", "0"},
        {"TopoProcessType", SettingKind::Integer, kSkeletonPlain, "setTopoProcessType", "0", SetterTime::Deferred, false,
            "bit sum"},
        {"FuzzyTolerance", kSkeletonReal, kSkeletonPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kSkeletonReal, kSkeletonPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kSkeletonReal, kSkeletonPlain, "setRedundancyVertexTolerance", "0"},
        {"RiverTreeLengthEpsilon", kSkeletonReal, kSkeletonPlain, "setRiverTreeLengthEpsilon", "0"},
        {"RiverTreeAverageLengthEpsilon", kSkeletonReal, kSkeletonPlain, "setRiverTreeAverageLengthEpsilon", "0"},
        {"DelDistanceEpsilon", kSkeletonReal, kSkeletonPlain, "setDangleArcLength", "0"},
        {"ArcExtendDistanceEpsilon", kSkeletonReal, kSkeletonPlain, "setExtendDistanceEpsilon", "0"},
        {"ExtendStyle", SettingKind::Integer, Narrowing::Byte, "setExtendStyle", "3"},
        {"ScaleEpsilon", kSkeletonReal, kSkeletonPlain, "setScaleEpsilon", "0"},
        {"AngleEpsilon", SettingKind::Angle, kSkeletonPlain, "setAngleEpsilon", "0"},
        // Layer paths of the handler's own outputs, made after the first
        // source polygon layer.
        {"DelaunayLayer", SettingKind::Text, kSkeletonPlain, nullptr, "", SetterTime::Deferred, false, "layer path",
            nullptr, "writes the triangulation's triangles to this polygon layer"},
        {"BufferGeoLayer", SettingKind::Text, kSkeletonPlain, nullptr, "", SetterTime::Deferred, false, "layer path",
            nullptr, "writes the buffer polygons to this polygon layer"},
        {"NameField", SettingKind::List, kSkeletonPlain, "addNameFields", nullptr},
    },
},
    {"DensityScale", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "RiverTreeLengthEpsilon",
        "RiverTreeAverageLengthEpsilon", "DelDistanceEpsilon", "ArcExtendDistanceEpsilon"});

std::vector<const MissionTable*> skeletonMissionTables()
{
    return {&kPolygonNarrowExtractorMission, &kSkeletonLinesToPolygonMission, &kSkeletonLineClipRepairMission, &kPolygonBranchSplitMission,
        &kSkeletonLineExtendRepairMission, &kSkeletonLineExtractMission, &kPolygonExtractSymbolMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
