// The tables of the road feature missions among ids 136-178: dangling
// roads deleted (156), roads broken at overpasses (158), road bridges
// selected (161), centre lines absorbed into road polygons (164), exits
// and entries merged (168) and bridges selected against roads (169). Their
// outputs are the children of ParaOut's first group, each made after the
// input of its position.

#include "MissionTables.h"

#include <TaskRunner/OperatorMission/CallPlan.h>

#include <vector>

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kRoadFeatureReal = SettingKind::Real;
constexpr SettingKind kRoadFeatureLength = SettingKind::Millimetres;
constexpr Narrowing kRoadFeaturePlain = Narrowing::None;

SettingRow roadFeatureScale()
{
    return {"Scale", kRoadFeatureReal, kRoadFeaturePlain, nullptr, "0"};
}

// The topology settings every road feature operator takes, in the order
// the handlers call them.
std::vector<SettingRow> roadFeatureTopologyRows(std::vector<SettingRow> rows)
{
    rows.push_back({"FuzzyToleranceSource", kRoadFeatureReal, kRoadFeaturePlain, "setFuzzyTolerance", "0"});
    rows.push_back({"IntersectionEpsilonSource", kRoadFeatureReal, kRoadFeaturePlain, "setIntersectionEpsilon", "0"});
    rows.push_back(
        {"RedundancyVertexToleranceSource", kRoadFeatureReal, kRoadFeaturePlain, "setRedundancyVertexTolerance", "0"});
    rows.push_back(
        {"SplitArcCheckDuplicate", SettingKind::Boolean, kRoadFeaturePlain, "setSplitArcCheckDuplicate", "false"});
    rows.push_back({"Precision", SettingKind::Integer, kRoadFeaturePlain, "setPrecision", "-1", SetterTime::Deferred,
        false, "decimal places", "-1: as read"});
    return rows;
}

std::vector<SettingRow> roadFeatureAppended(std::vector<SettingRow> rows, std::vector<SettingRow> more)
{
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

constexpr const char* kRoadFeatureTolerances[] = {
    "FuzzyToleranceSource", "IntersectionEpsilonSource", "RedundancyVertexToleranceSource"};

MissionTable roadFeatureRefusing(MissionTable table, std::initializer_list<const char*> more)
{
    table = refusingNegative(std::move(table), more);
    for (const char* element : kRoadFeatureTolerances)
        table = refusingNegative(std::move(table), {element});
    return table;
}

} // namespace

const MissionTable kDeleteSuspendRoadMission = roadFeatureRefusing(MissionTable{
    156,
    "ParseDeleteSuspendRoadMission",
    "Vel::CartoKernel::DeleteSuspendRoad",
    RoleWalk::RoleLists,
    {
        {"SourceDataStoreLine", "line", true},
        {"SourceDataStorePoint", "point"},
    },
    {{"DstDataStores", "output", "line", 2}},
    roadFeatureAppended(roadFeatureTopologyRows({roadFeatureScale()}),
        {
            {"BufferDistance", kRoadFeatureLength, kRoadFeaturePlain, "setBufferDistance", "0", SetterTime::Deferred,
                false, nullptr, nullptr, "how near a road end must come to a reference point to be kept"},
            {"LimitLength", kRoadFeatureLength, kRoadFeaturePlain, "setLimitLength", "0", SetterTime::Deferred, false,
                nullptr, nullptr, "dangling roads shorter than this are deleted"},
            {"DealIsolateArc", SettingKind::Boolean, kRoadFeaturePlain, "setDealIsolateArc", "false"},
        }),
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
},
    {"Scale", "BufferDistance", "LimitLength"});

// Each road layer element's break and roadWidth attributes go with its
// layer: the handler reads them.
const MissionTable kBreakOverpassRoadMission = roadFeatureRefusing(MissionTable{
    158,
    "ParseBreakOverpassRoadMission",
    "Vel::CartoKernel::BreakOverpassRoad",
    RoleWalk::RoleLists,
    {
        {"SourceDataStoreLine", "line", true},
        {"SourceDataStorePoint", "point", true},
    },
    {{"DstDataStores", "output", "line", 2}},
    roadFeatureAppended(roadFeatureTopologyRows({roadFeatureScale()}),
        {
            {"RoadWidth", kRoadFeatureLength, kRoadFeaturePlain, "setRoadWidth", "0", SetterTime::Deferred, false,
                nullptr, nullptr, "the road width of layers whose element gives no roadWidth"},
        }),
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
},
    {"Scale", "RoadWidth"});

// The split="true" layers take the Selection text: the handler hands it.
const MissionTable kRoadBridgeSelectionMission = refusingNegative(MissionTable{
    161,
    "ParseRoadBridgeSelectionMission",
    "Vel::CartoKernel::RoadBridgeSelection",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {{"DstDataStores", "output", "source"}},
    {
        roadFeatureScale(),
        {"LimitLength", kRoadFeatureLength, kRoadFeaturePlain, "setLimitLength", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "bridges shorter than this are left out"},
        {"LimitArea", SettingKind::SquareMillimetres, kRoadFeaturePlain, "setLimtArea", "0", SetterTime::Deferred,
            false, nullptr, nullptr, "bridge surfaces smaller than this are left out"},
        {"BufferDistance", kRoadFeatureLength, kRoadFeaturePlain, "setBufferDis", "0"},
        {"Selection", SettingKind::Text, kRoadFeaturePlain, nullptr, "", SetterTime::Deferred, false, "sql", nullptr,
            "the features of each `split=\"true\"` layer the selection works on"},
    },
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
},
    {"Scale", "LimitLength", "LimitArea", "BufferDistance"});

// Scale has no row: the maximum road width is a ground length as written.
const MissionTable kRoadCentreLineAbsorbMission = roadFeatureRefusing(MissionTable{
    164,
    "ParseRoadCentreLineAbsorbMission",
    "Vel::CartoKernel::RoadCentreLineAbsorb",
    RoleWalk::RoleLists,
    {
        {"DataStoreLine", "line", true},
        {"DataStorePolygon", "polygon", true},
    },
    {{"DstDataStores", "output", "line", 2}},
    roadFeatureTopologyRows({
        {"Distance", kRoadFeatureReal, kRoadFeaturePlain, "setMaxRoadWidth", "-1", SetterTime::Deferred, false,
            "ground units, never scaled", "-1: the operator's own", "the widest road polygon a centre line is absorbed into"},
    }),
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
},
    {});

const MissionTable kExitEntryMergeMission = refusingNegative(MissionTable{
    168,
    "ParseExitEntryMergeMission",
    "Vel::CartoKernel::ExitEntryMerge",
    RoleWalk::ListInputs,
    {{"Layers", "source", true}},
    {{"DstDataStores", "output", "source", 1}},
    {
        roadFeatureScale(),
        {"FieldName", SettingKind::Text, kRoadFeaturePlain, "addFieldName", "", SetterTime::Deferred, false,
            "field name", "required by the operator", "the field whose equal values make one exit or entry"},
        {"BufferDistance", kRoadFeatureLength, kRoadFeaturePlain, "setBufferDistance", "0", SetterTime::Deferred,
            false, nullptr, nullptr, "how near points of one name must lie to be merged"},
    },
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
},
    {"Scale", "BufferDistance"});

const MissionTable kBridgeSelectMission = roadFeatureRefusing(MissionTable{
    169,
    "ParseBridgeSelectMission",
    "Vel::CartoKernel::BridgeSelect",
    RoleWalk::RoleLists,
    {
        {"DataStoreRoad", "road", true},
        {"DataStoreBridge", "bridge", true},
    },
    {{"DstDataStores", "output", "bridge", 2}},
    roadFeatureTopologyRows({
        roadFeatureScale(),
        {"BufferDistance", kRoadFeatureLength, kRoadFeaturePlain, "setBufferDistance", "0", SetterTime::Deferred,
            false, nullptr, nullptr, "how near a bridge must lie to a road to belong to it"},
        {"LimitLength", kRoadFeatureLength, kRoadFeaturePlain, "setLimitLength", "0", SetterTime::Deferred, false,
            nullptr, nullptr, "bridges shorter than this are left out"},
    }),
    nullptr,
    nullptr,
    OutputWalk::FirstGroup,
},
    {"Scale", "BufferDistance", "LimitLength"});

std::vector<const MissionTable*> roadBridgeMissionTables()
{
    return {&kDeleteSuspendRoadMission, &kBreakOverpassRoadMission, &kRoadBridgeSelectionMission,
        &kRoadCentreLineAbsorbMission, &kExitEntryMergeMission, &kBridgeSelectMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
