// The tables of the missions that repair the arcs of a line topology with
// RefineOps operators: arcs revised to meet at right angles (196), dangles
// hooked (205) and pseudo nodes removed (242).

#include "MissionTables.h"

#include <TaskRunner/MissionSettings.h>
#include <TaskRunner/OperatorMission/CallPlan.h>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kArcReal = SettingKind::Real;
constexpr SettingKind kArcInteger = SettingKind::Integer;
constexpr SettingKind kArcBoolean = SettingKind::Boolean;
constexpr SettingKind kArcMillimetres = SettingKind::Millimetres;
constexpr SettingKind kArcAngle = SettingKind::Angle;
constexpr Narrowing kArcPlain = Narrowing::None;
constexpr Narrowing kArcByte = Narrowing::Byte;
constexpr Narrowing kArcWide = Narrowing::SignWidened;
constexpr SetterTime kArcLater = SetterTime::Deferred;

constexpr const char* kArcRadians = "radians when left out: the default is the operator's own";
constexpr const char* kArcMultiScale = "map millimetres (x Scale x 0.001) only with the attribute multiScale=\"true\"; "
                                       "ground units otherwise";

// The four lengths of 205 that are map millimetres only when their element
// says so: multiScale="true" and a Scale above 0.
bool hookerReadMultiScale(const MissionElement* parameter, CallPlan& plan)
{
    for (const char* element : {"NodeFitting", "NodeFittingLarge", "DelDistanceEpsilon", "CornerArcDistanceEpsilon"}) {
        const MissionElement* child = firstChildElement(parameter, element);
        if (child == nullptr || elementText(child).empty() || getAttributeText(child, "multiScale") != "true")
            continue;
        for (PlannedCall& call : plan.deferredCalls) {
            if (call.element == element)
                call.value = mapLengthToGround(std::get<double>(call.value), plan.scale);
        }
    }
    return true;
}

} // namespace

const MissionTable kArcVerticalResiveMission = refusingNegative(MissionTable{
    196,
    "ParseTopoArcVerticalResiverMission",
    "Vel::RefineOps::TopoArcVerticalResiver",
    RoleWalk::ListInputs,
    {
        // A layer marked restrict="true" keeps its place among the sources.
        {"Layers", "source", true, false, "restrict", "source"},
    },
    {
        {"DstDataStore", "output", "source"},
    },
    {
        {"Scale", kArcReal, kArcPlain, nullptr, "0"},
        {"DistanceEpsilon", kArcMillimetres, kArcPlain, "setDistanceEpsilon", "0", kArcLater, false, nullptr, nullptr,
            "how far a branch end may lie from the restricting line it is revised to meet"},
        {"TopoProcessType", kArcInteger, kArcPlain, "setTopoProcessType", "0"},
        {"LinkArcStyle", kArcInteger, kArcByte, "setLinkArcStyle", "0"},
        {"FuzzyTolerance", kArcReal, kArcPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kArcReal, kArcPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kArcReal, kArcPlain, "setRedundancyVertexTolerance", "0"},
        {"MemeoryLinkFIDs", kArcBoolean, kArcPlain, "setMemeoryLinkFIDs", "true"},
        {"IsRestructEntity", kArcBoolean, kArcPlain, "setRestructEntity", "true"},
        {"TesselationMode", kArcBoolean, kArcPlain, "setTesselationMode", "false"},
        {"Precision", kArcInteger, kArcPlain, "setPrecision", "-1"},
    },
},
    {"DistanceEpsilon", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kArcHookerMission = refusingNegative(MissionTable{
    205,
    "ParseTopoArcHookerMission",
    "Vel::RefineOps::TopoArcHooker",
    RoleWalk::RoleLists,
    {
        {"LineDataStores", "line", true},
        {"PolygonDataStores", "polygon"},
        {"RefDataStores", "reference"},
    },
    {
        {"DstDataStore", "output", "line+polygon+reference"},
    },
    {
        {"Scale", kArcReal, kArcPlain, nullptr, "0"},
        {"AngleEpsilon", kArcAngle, kArcPlain, "setAngleEpsilon", "0.34", kArcLater, false, nullptr, nullptr,
            kArcRadians},
        {"ArcExtendDist", kArcMillimetres, kArcPlain, "setDistanceEpsilon", "0.1"},
        {"ArcExtendLargeDist", kArcMillimetres, kArcPlain, "setLargeDistanceEpsilon", "1"},
        {"ScaleEpsilon", kArcReal, kArcPlain, "setScaleEpsilon", "1"},
        {"CrossArc", kArcBoolean, kArcPlain, "setCrossArc", "false"},
        {"CrossPolygon", kArcBoolean, kArcPlain, "setCrossPolygon", "false"},
        {"ToPolygonExtendStyle", kArcInteger, kArcByte, "setToPolygonModeStyle", "5"},
        {"NodeFitting", kArcReal, kArcPlain, "setFittingNodeEpsilon", "0.1", kArcLater, false, kArcMultiScale},
        {"NodeFittingLarge", kArcReal, kArcPlain, "setFittingNodeLargeEpsilon", "0.1", kArcLater, false, kArcMultiScale},
        {"NodeFittingLargeAngleEpsilon", kArcAngle, kArcPlain, "setFittingNodeLargeAngleEpsilon", "4.71", kArcLater,
            false, nullptr, nullptr, kArcRadians},
        {"DelDistanceEpsilon", kArcReal, kArcPlain, "setDelDistanceEpsilon", "0.1", kArcLater, false, kArcMultiScale},
        {"CornerArcDistanceEpsilon", kArcReal, kArcPlain, "setCornerArcDistanceEpsilon", "0.1", kArcLater, false,
            kArcMultiScale},
        {"CornerArcDistRate", kArcReal, kArcPlain, "setCornerArcDistRate", "0.1"},
        {"DangleArcLength", kArcMillimetres, kArcPlain, "setDangleArcLength", "0"},
        {"DangleArcSmallAngle", kArcAngle, kArcPlain, "setDangleArcSmallAngle", "0"},
        {"TCrossStyle", kArcInteger, kArcByte, "setTCrossStyle", "1"},
        {"TCrossAngleEpsilon", kArcAngle, kArcPlain, "setTCrossAngleEpsilon", "0.34", kArcLater, false, nullptr,
            nullptr, kArcRadians},
        {"TCrossDistanceEpsilon", kArcMillimetres, kArcPlain, "setTCrossDistanceEpsilon", "0.1"},
        {"NodeLinkDistance", kArcReal, kArcPlain, "setNodeLinkDistance", "0"},
        {"NodeLinkAngleEpsilon", kArcAngle, kArcPlain, "setNodeLinkAngleEpsilon", "0"},
        {"StaggerDistance", kArcMillimetres, kArcPlain, "setStaggerDistance", "0"},
        {"SimplifyEpsilon", kArcMillimetres, kArcPlain, "setSimplifyEpsilon", "0"},
        {"BreakAngleEpsilon", kArcAngle, kArcPlain, "setBreakAngleEpsilon", "0"},
        {"BendRatio", kArcReal, kArcPlain, "setBendRatio", "0"},
        {"HitRatio", kArcReal, kArcPlain, "setHitRatio", "0.1"},
        {"BendStyle", kArcInteger, kArcByte, "setBendStyle", "0"},
        {"ExtendStyle", kArcInteger, kArcWide, "setExtendStyle", "3"},
        {"ModeStyle", kArcInteger, kArcWide, "setModeStyle", "15"},
        {"TopoProcessType", kArcInteger, kArcPlain, "setTopoProcessType", "0"},
        {"LinkArcStyle", kArcInteger, kArcByte, "setLinkArcStyle", "0"},
        {"FuzzyTolerance", kArcReal, kArcPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kArcReal, kArcPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kArcReal, kArcPlain, "setRedundancyVertexTolerance", "0"},
        {"MemeoryLinkFIDs", kArcBoolean, kArcPlain, "setMemeoryLinkFIDs", "true"},
        {"IsRestuctEntity", kArcBoolean, kArcPlain, "setRestructEntity", "true"},
        {"ImportTopoConnectionString", SettingKind::JoinedPath, kArcPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::JoinedPath, kArcPlain, "setExportTopoConnectionString", ""},
    },
    &hookerReadMultiScale,
},
    {"ArcExtendDist", "ArcExtendLargeDist", "NodeFitting", "NodeFittingLarge", "DelDistanceEpsilon",
        "CornerArcDistanceEpsilon", "DangleArcLength", "TCrossDistanceEpsilon", "StaggerDistance", "SimplifyEpsilon",
        "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

const MissionTable kRemovePseudoNodeMission = refusingNegative(MissionTable{
    242,
    "ParseDataRemovePsudoNodeMission",
    "Vel::RefineOps::DataRemovePsudoNode",
    RoleWalk::Standard,
    {
        // A layer marked restrict="true" is a line layer whose nodes stay.
        {"SrsDataStores", "source", true, false, "restrict", "source"},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"NameField", SettingKind::List, kArcPlain, "addNameFields", nullptr, SetterTime::Immediate},
        {"FuzzyTolerance", kArcReal, kArcPlain, "setFuzzyTolerance", "0.001"},
        {"IntersectionEpsilon", kArcReal, kArcPlain, "setIntersectionEpsilon", "0.00001"},
        {"RedundancyVertexTolerance", kArcReal, kArcPlain, "setRedundancyVertexTolerance", "0.001"},
        {"MemeoryLinkFIDs", kArcBoolean, kArcPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kArcInteger, kArcByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kArcInteger, kArcWide, "setTopoProcessType", "63"},
        {"IsRestuctEntity", kArcBoolean, kArcPlain, "setRestuctEntity", "false"},
        {"IsDistinguishLayerIDOfNameID", kArcBoolean, kArcPlain, "setDistinguishLayerIDOfNameID", "false"},
        {"LinkMode", kArcInteger, kArcByte, "setLinkMode", "2", kArcLater, false, nullptr, nullptr,
            "bits of what the two arcs at a node share for it to go: 1 layer, 2 name, 4 feature, 8 the same "
            "features (alone), 16 attribute value"},
        {"IsExportEntity", kArcBoolean, kArcPlain, "setIsExportEntity", "false"},
        {"EntityField", SettingKind::Text, kArcPlain, "setEntityField", ""},
        {"FilterSQL", SettingKind::Text, kArcPlain, "setFilterSQL", ""},
        {"ImportTopoConnectionString", SettingKind::JoinedPath, kArcPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::JoinedPath, kArcPlain, "setExportTopoConnectionString", ""},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

std::vector<const MissionTable*> topoArcMissionTables()
{
    return {&kArcVerticalResiveMission, &kArcHookerMission, &kRemovePseudoNodeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
