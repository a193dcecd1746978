// The tables of the missions that weigh buildings against lines: road
// widths estimated from the buildings beside them (267), buildings cut
// where roads pass through them (268) and pipe ends linked to buildings
// and attachments (283).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kBuildRoadReal = SettingKind::Real;
constexpr SettingKind kBuildRoadInteger = SettingKind::Integer;
constexpr SettingKind kBuildRoadBoolean = SettingKind::Boolean;
constexpr SettingKind kBuildRoadLength = SettingKind::Millimetres;
// No narrowing keeps an Integer as an int, so bit sums above 255 get through.
constexpr Narrowing kBuildRoadPlain = Narrowing::None;
// For mode and style numbers that the setter takes as an unsigned char.
constexpr Narrowing kBuildRoadByte = Narrowing::Byte;

} // namespace

// DensityThreshold and MaxBufferWidth are millimetres on the map and need Scale, while the three
// tolerances are taken as written. Each tolerance has the default "0", so its setter is called
// even when the mission leaves it out. TopoProcessType is a plain integer and not a byte; its
// default 63 has the six lowest bits set. MemeoryLinkFIDs is the element name looked up in the
// mission, so a changed spelling would leave written values unread and the default true in force.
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

// Every measure here is Real, so the table has no Scale row, and a LineWidth of 6 is planned as 6
// ground units. Outputs follow the building list only; road layers do not add to their number. As
// the walk is RoleLists, a later Layers element noted BuildingDataStore empties the building list
// before its own children are added, so layers of one role belong under one element.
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

// LinkMode is a bit sum inside a byte: 17 holds the bit 0x10 together with the default's bit 1,
// and a written 256 fails the mission. The tolerances differ from those of missions 267 and 268,
// where a missing element plans a call with 0; here the null default plans no call at all. They
// are still checked for negative values when written. LinkAngleEpsilon is written in degrees, and
// NameField plans its call only when it holds text.
const MissionTable kPipeLinkBuildingMission = refusingNegative(MissionTable{
    283,
    "ParseDataPipeLinkBuildingMission",
    "Vel::RefineOps::DataPipeLinkBuilding",
    RoleWalk::Standard,
    {
        {"PipeDataStore", "pipe", true},
        {"BuildingDataStore", "building"},
        {"AttachmentDataStore", "attachment"},
    },
    {
        {"DstDataStores", "output", "pipe"},
    },
    {
        {"Scale", kBuildRoadReal, kBuildRoadPlain, nullptr, "0"},
        {"BufferDistance", kBuildRoadLength, kBuildRoadPlain, "setBufferDistance", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "how far from a pipe's end a building or attachment is looked for"},
        {"LinkLengthEpsilon", kBuildRoadLength, kBuildRoadPlain, "setLinkLengthEpsilon", "0"},
        {"LinkAngleEpsilon", SettingKind::Angle, kBuildRoadPlain, "setLinkAngleEpsilon", "0"},
        {"LengthRatio", kBuildRoadReal, kBuildRoadPlain, "setLengthRatio", "0.1"},
        {"LinkMode", kBuildRoadInteger, kBuildRoadByte, "setLinkMode", "1", SetterTime::Deferred, false, "bit sum",
            nullptr, "0x10 links to the buildings and needs no attachment layer"},
        {"NameField", SettingKind::List, kBuildRoadPlain, "addNameFields", nullptr},
        // Only when written: the operator's own tolerances hold otherwise.
        {"FuzzyTolerance", kBuildRoadReal, kBuildRoadPlain, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", kBuildRoadReal, kBuildRoadPlain, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", kBuildRoadReal, kBuildRoadPlain, "setRedundancyVertexTolerance", nullptr},
    },
},
    {"BufferDistance", "LinkLengthEpsilon", "LengthRatio", "FuzzyTolerance", "IntersectionEpsilon",
        "RedundancyVertexTolerance"});

// A table defined above but left out of this list is not handed to the caller.
std::vector<const MissionTable*> buildingRoadMissionTables()
{
    return {&kRoadWidthRefBuildingMission, &kBuildingSplitRefRoadMission, &kPipeLinkBuildingMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
