// The tables of the road and line missions: road networks thinned by
// road classes (0, 3), rail lines thinned (71), overpass roads selected among
// main, auxiliary and other roads (90), subsidiary lines cut back where
// they run beside a main line (94) and lines reversed against reference lines
// (95).

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kRoadLineReal = SettingKind::Real;
constexpr SettingKind kRoadLineBoolean = SettingKind::Boolean;
constexpr Narrowing kRoadLinePlain = Narrowing::None;

} // namespace

namespace {

constexpr SettingKind kRoadNetLength = SettingKind::Millimetres;
constexpr SettingKind kRoadNetArea = SettingKind::SquareMillimetres;
constexpr SettingKind kRoadNetInteger = SettingKind::Integer;

// The three lengths of the points of interest and strokes are set only
// above 0: the operator's own value stands otherwise.
bool roadNetReadPositive(const MissionElement*, CallPlan& plan)
{
    std::vector<PlannedCall> kept;
    for (const PlannedCall& call : plan.deferredCalls) {
        const bool positiveOnly = call.element == "POIBuffer" || call.element == "POIRelateArcLength"
            || call.element == "StrokeLength";
        if (!positiveOnly || std::get<double>(call.value) > 0.0)
            kept.push_back(call);
    }
    plan.deferredCalls = kept;
    return true;
}

// A road class's length with its switch: on only with ignore="false".
#define VEL_ROAD_CLASS(element, meaning) \
    {element, kRoadNetLength, kRoadLinePlain, nullptr, "0", SetterTime::Deferred, false, nullptr, nullptr, meaning}, \
    {element "/@ignore", SettingKind::Text, kRoadLinePlain, nullptr, nullptr, SetterTime::Deferred, false, nullptr, \
        nullptr, "the class is on only when this is \"false\""}

const std::vector<SettingRow> kRoadNetSimplifySettings = {
    {"Scale", kRoadLineReal, kRoadLinePlain, nullptr, "0"},
    {"Layers/@fuzzyTolerence", kRoadLineReal, kRoadLinePlain, "setFuzzyTolerance", "0.0001"},
    {"Layers/@intersectTolerance", kRoadLineReal, kRoadLinePlain, "setIntersectTolerance", "0.000001"},
    {"Layers/@redundancyVertexTolerance", kRoadLineReal, kRoadLinePlain, "setRedundancyVertexTolerance", "0.0001"},
    {"POIBuffer", kRoadNetLength, kRoadLinePlain, "setPOIBuffer", "0", SetterTime::Deferred, false, nullptr,
        "set only above 0", "how far from a point of interest its road is kept"},
    {"POIRelateArcLength", kRoadNetLength, kRoadLinePlain, "setPOIRelateArcLength", "0", SetterTime::Deferred, false,
        nullptr, "set only above 0"},
    {"StrokeLength", kRoadNetLength, kRoadLinePlain, "setStrokeLength", "0", SetterTime::Deferred, false, nullptr,
        "set only above 0"},
    {"LinkArcStyle", kRoadNetInteger, Narrowing::Byte, "setLinkArcStyle", "3"},
    {"MemeoryLinkFIDs", kRoadLineBoolean, kRoadLinePlain, "setMemeoryLinkFIDs", "false"},
    {"MainIDNormalize", kRoadLineBoolean, kRoadLinePlain, "setMainIDNormalize", "false"},
    {"RemovePsudoNode", kRoadLineBoolean, kRoadLinePlain, "setRemovePsudoNode", "true"},
    {"RestructEntity", kRoadLineBoolean, kRoadLinePlain, "setRestructEntity", "false"},
    {"NameField", SettingKind::List, kRoadLinePlain, "addNameFields", nullptr},
    VEL_ROAD_CLASS("AloneLineLentgh", "isolated roads up to this length go"),
    VEL_ROAD_CLASS("BrokenLineLentgh", "dangling roads up to this length go"),
    {"BrokenLineStyle", kRoadNetInteger, Narrowing::SignWidened, nullptr, "0"},
    VEL_ROAD_CLASS("MainLineLentgh", "back-bone roads up to this length go"),
    {"MainLineAngle", SettingKind::Angle, kRoadLinePlain, nullptr, "0.88", SetterTime::Deferred, false, nullptr,
        nullptr, "degrees; the default is the operator's radians"},
    {"MainLineArea", kRoadNetArea, kRoadLinePlain, nullptr, "0"},
    {"MainLineStyle", kRoadNetInteger, Narrowing::SignWidened, nullptr, "0"},
    VEL_ROAD_CLASS("IslandLineLentgh", "roads closing islands up to this length go"),
    {"IslandArea", kRoadNetArea, kRoadLinePlain, nullptr, "0"},
    {"BlockExport/BlockLayerIDs", SettingKind::List, kRoadLinePlain, nullptr, nullptr, SetterTime::Deferred, false,
        nullptr, "layer numbers, counted as the layers are added", "the layers whose roads are never thinned"},
    {"BlockExport/Buffer", kRoadNetLength, kRoadLinePlain, nullptr, "0", SetterTime::Deferred, false, nullptr, nullptr,
        "how far around the district of BlockStyle roads are taken"},
    {"BlockExport/CutLine", SettingKind::Text, kRoadLinePlain, nullptr, nullptr, SetterTime::Deferred, false, nullptr,
        "on when missing, empty or \"true\"", "roads are cut at the district's edge"},
};

#undef VEL_ROAD_CLASS

MissionTable roadNetSimplifyTable(int id)
{
    return MissionTable{
        id,
        "ParseRoadNetSimplifyMission",
        "Vel::CartoKernel::RoadNetSimplify",
        RoleWalk::ListInputs,
        {
            // simplify="true" marks the layers thinned, ring="true" the
            // tessellation layers; ParaIn/POILayers and the region layer are
            // read by the handler.
            {"Layers", "road", true},
        },
        {
            {"*", "output", "road", 2},
        },
        kRoadNetSimplifySettings,
        &roadNetReadPositive,
        nullptr,
        OutputWalk::Children,
        false, // the first occurrence of a setting counts
        true,  // ParaOut is read
        SettingsAt::ParaIn,
    };
}

} // namespace

const MissionTable kRoadNetSimplifyMission = roadNetSimplifyTable(0);
const MissionTable kRoadNetSimplifyAgainMission = roadNetSimplifyTable(3);

const MissionTable kRailSelectMission = MissionTable{
    71,
    "ParseRailSelectMission",
    "Vel::CartoKernel::RailSelect",
    RoleWalk::ListInputs,
    {
        {"Layers", "rail", true},
    },
    {
        // Made after the first rail layer that opened (the handler says which).
        {"*", "output", "rail"},
    },
    {
        {"AloneLineTolerance", kRoadLineReal, kRoadLinePlain, "setAloneLineTolerance", "0"},
        {"BrokenLineTolerance", kRoadLineReal, kRoadLinePlain, "setBrokenLineTolerance", "0"},
        {"FuzzyTolerance", kRoadLineReal, kRoadLinePlain, "setFuzzyTolerance", "0"},
        {"IntersectTolerance", kRoadLineReal, kRoadLinePlain, "setIntersectTolerance", "0"},
        {"RedundancyVertexTolerance", kRoadLineReal, kRoadLinePlain, "setRedundancyVertexTolerance", "0"},
        {"MainLineAngleTolerance", kRoadLineReal, kRoadLinePlain, "setMainLineAngleTolerance", "0",
            SetterTime::Deferred, false, "as the operator takes it, never converted from degrees"},
        {"MainLineTolerance", kRoadLineReal, kRoadLinePlain, "setMainLineTolerance", "0"},
        {"ParallLineToleranceLowerLest", kRoadLineReal, kRoadLinePlain, "setParallLineToleranceLowerLest", "0"},
        {"RailGroupSpace", kRoadLineReal, kRoadLinePlain, "setRailGroupSpace", "0"},
        {"RailWaySpace", kRoadLineReal, kRoadLinePlain, "setRailWaySpace", "0"},
        {"TreeLineTolerance", kRoadLineReal, kRoadLinePlain, "setTreeLineTolerance", "0"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
};

const MissionTable kOverpassRoadSelectMission = MissionTable{
    90,
    "ParseOverpassRoadSelectMission",
    "Vel::CartoKernel::OverpassRoadSelect",
    RoleWalk::RoleLists,
    {
        {"OverpassRoadDataStores", "overpass", true},
        {"MainRoadDataStores", "main", true},
        {"AuxiliaryRoadDataStores", "auxiliary"},
        {"OtherRoadDataStores", "other"},
    },
    {
        {"OverpassRoadDataStores", "overpassOutput", "overpass"},
        {"MainRoadDataStores", "mainOutput", "main"},
        {"AuxiliaryRoadDataStores", "auxiliaryOutput", "auxiliary"},
        {"OtherRoadDataStores", "otherOutput", "other"},
    },
    {
        {"@fuzzyTor", kRoadLineReal, kRoadLinePlain, "setFuzzyTolerance", nullptr},
        {"@intersectTor", kRoadLineReal, kRoadLinePlain, "setIntersectTolerance", nullptr},
        {"@redundancyVertexTor", kRoadLineReal, kRoadLinePlain, "setRedundancyVertexTolerance", nullptr},
        {"@deletePsudoNode", kRoadLineBoolean, kRoadLinePlain, "setDeletePsudoNode", nullptr},
        {"IslandPureArcTorlerence", kRoadLineReal, kRoadLinePlain, "setIslandPureArcTorlerence", nullptr},
        {"IslandLinkArcTorlerence", kRoadLineReal, kRoadLinePlain, "setIslandLinkArcTorlerence", nullptr},
        {"AloneArcTorlerence", kRoadLineReal, kRoadLinePlain, "setAloneArcTorlerence", nullptr},
        {"BrokenArcTorlerence", kRoadLineReal, kRoadLinePlain, "setBrokenArcTorlerence", nullptr},
        {"MainLineLength", kRoadLineReal, kRoadLinePlain, "setMainLineLength", nullptr},
        {"OverpassLineTorlerence", kRoadLineReal, kRoadLinePlain, "setOverpassLineTorlerence", nullptr},
        {"IntersectMainLineTolerence", kRoadLineReal, kRoadLinePlain, "setIntersectMainLineTolerence", nullptr},
        {"TopoArcNodeFittingTolerence", kRoadLineReal, kRoadLinePlain, "setTopoArcNodeFittingTolerence", nullptr},
        {"TopoArcLineExtendTolerence", kRoadLineReal, kRoadLinePlain, "setTopoArcLineExtendTolerence", nullptr},
        {"ParallelDisTolerence", kRoadLineReal, kRoadLinePlain, "setParallelDisTolerence", nullptr},
        {"ParallelPercentTolerence", kRoadLineReal, kRoadLinePlain, "setParallelPercentTolerence", nullptr},
        {"AngleLimit", kRoadLineReal, kRoadLinePlain, "setAngleLimit", nullptr},
    },
};

const MissionTable kLineSelectWithDistanceMission = MissionTable{
    94,
    "ParseLineSelectWithDistanceMission",
    "Vel::CartoKernel::LineSelectWithDistance",
    RoleWalk::ListInputs,
    {
        // The main line, the first ParaIn/FilePath, is read by the handler:
        // it templates every output.
        {"Layers", "subsidiary", true},
    },
    {
        {"*", "output", "subsidiary"},
    },
    {
        {"DistanceThreshold", kRoadLineReal, kRoadLinePlain, "setDistanceThreshold", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "where a subsidiary line runs closer than this to the main line, it is cut away"},
        {"PointSelectPercent", kRoadLineReal, kRoadLinePlain, "setPointSelectPercent", nullptr, SetterTime::Deferred, false,
            nullptr, "above 0, at most 1", "the sampling step along a line, as a share of its length"},
    },
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
};

const MissionTable kLineReverseMission = MissionTable{
    95,
    "ParseLineReverseMission",
    "Vel::CartoKernel::LineReverse",
    RoleWalk::NamedElements,
    {
        // The reference lines, children of ParaIn/Layers, are read by the
        // handler.
        {"FilePath", "main", true},
    },
    {
        {"*", "output", "main"},
    },
    {
        {"IsInside", kRoadLineBoolean, kRoadLinePlain, "setIsLeftReverse", nullptr, SetterTime::Deferred, false, nullptr,
            nullptr, "whether a line is reversed to keep the reference lines on its left"},
        {"MaxDistance", kRoadLineReal, kRoadLinePlain, "setMaxDistance", nullptr, SetterTime::Deferred, false, nullptr,
            nullptr, "how far a reference line may lie from a line to steer it"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
};

std::vector<const MissionTable*> roadMissionTables()
{
    return {&kRoadNetSimplifyMission, &kRoadNetSimplifyAgainMission, &kRailSelectMission, &kOverpassRoadSelectMission, &kLineSelectWithDistanceMission, &kLineReverseMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
