// The tables of the missions that weigh buildings against roads: road
// widths estimated from the buildings beside them (267) and buildings cut
// where roads pass through them (268).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kBuildRoadReal = SettingKind::Real;
constexpr SettingKind kBuildRoadInteger = SettingKind::Integer;
constexpr SettingKind kBuildRoadBoolean = SettingKind::Boolean;
constexpr SettingKind kBuildRoadLength = SettingKind::Millimetres;
constexpr Narrowing kBuildRoadPlain = Narrowing::None;
constexpr Narrowing kBuildRoadByte = Narrowing::Byte;

} // namespace

const MissionTable kRoadWidthRefBuildingMission = refusingNegative(MissionTable{
    267,
    "ParseDataRoadWidthRefBuildingMission",
    "Vel::RefineOps::DataRoadWidthRefBuilding",
    RoleWalk::Standard,
    {
        {"SrsDataStores", "road", true},
        {"BuildingDataStores", "building", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        {"DstDataStores", "output", "road"},
    },
    {
        {"Scale", kBuildRoadReal, kBuildRoadPlain, nullptr, "0"},
        {"NameField", SettingKind::List, kBuildRoadPlain, "addNameFields", nullptr, SetterTime::Deferred, false,
            nullptr, nullptr, "fields whose equal values let two arcs count as one road"},
        {"FlagField", SettingKind::Text, kBuildRoadPlain, "addFlagField", "", SetterTime::Deferred, false, nullptr,
            nullptr, "the field of the output that takes each arc's width"},
        {"FuzzyTolerance", kBuildRoadReal, kBuildRoadPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kBuildRoadReal, kBuildRoadPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kBuildRoadReal, kBuildRoadPlain, "setRedundancyVertexTolerance", "0"},
        {"LinkArcStyle", kBuildRoadInteger, kBuildRoadByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kBuildRoadInteger, kBuildRoadPlain, "setTopoProcessType", "63", SetterTime::Deferred,
            false, "bit sum"},
        {"MemeoryLinkFIDs", kBuildRoadBoolean, kBuildRoadPlain, "setMemeoryLinkFIDs", "true"},
        {"MaxBufferWidth", kBuildRoadLength, kBuildRoadPlain, "setMaxBufferWidth", "0", SetterTime::Deferred, false,
            nullptr, "above 0", "how far beside each road arc buildings are looked for"},
        {"DensityThreshold", kBuildRoadLength, kBuildRoadPlain, "setDensityThreshold", "0"},
        {"ModeStyle", kBuildRoadInteger, kBuildRoadByte, "setModeStyle", "0"},
        {"ImportTopoConnectionString", SettingKind::Connection, kBuildRoadPlain, "setImportTopoConnectionString",
            "", SetterTime::Deferred, false, nullptr, nullptr, "a saved topology read instead of building one"},
        {"ExportTopoConnectionString", SettingKind::Connection, kBuildRoadPlain, "setExportTopoConnectionString",
            "", SetterTime::Deferred, false, nullptr, nullptr, "where the built topology is saved"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "MaxBufferWidth", "DensityThreshold"});

const MissionTable kBuildingSplitRefRoadMission = refusingNegative(MissionTable{
    268,
    "ParseDataBuildingSplitRefRoadMission",
    "Vel::RefineOps::DataBuildingSplitRefRoad",
    RoleWalk::RoleLists,
    {
        {"BuildingDataStore", "building", true},
        {"RoadDataStore", "road"},
    },
    {
        {"DstDataStores", "output", "building"},
    },
    {
        {"LineWidthFieldName", SettingKind::Text, kBuildRoadPlain, "setLineWidthFieldName", "",
            SetterTime::Deferred, false, nullptr, nullptr, "the road field giving each road's width; empty: LineWidth"},
        {"FuzzyTolerance", kBuildRoadReal, kBuildRoadPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kBuildRoadReal, kBuildRoadPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kBuildRoadReal, kBuildRoadPlain, "setRedundancyVertexTolerance", "0"},
        {"LineWidth", kBuildRoadReal, kBuildRoadPlain, "setLineWidth", "0", SetterTime::Deferred, false,
            "ground units, as written", nullptr, "the width of the band each road cuts out of a building"},
        {"CutLengthEpsilon", kBuildRoadReal, kBuildRoadPlain, "setCutLengthEpsilon", "0", SetterTime::Deferred,
            false, "ground units, as written"},
        {"CutLengthRatioEpsilon", kBuildRoadReal, kBuildRoadPlain, "setCutLengthRatioEpsilon", "0"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "LineWidth", "CutLengthEpsilon",
        "CutLengthRatioEpsilon"});

std::vector<const MissionTable*> buildingRoadMissionTables()
{
    return {&kRoadWidthRefBuildingMission, &kBuildingSplitRefRoadMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
