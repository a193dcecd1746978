// The missions whose handlers read their settings themselves, described in
// the shape of the frame's tables so that the mission reference walks one
// kind of row. Nothing runs from these rows: they say what the handlers'
// readers read, and the reference test holds them to those readers.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kLegacyReal = SettingKind::Real;
constexpr SettingKind kLegacyInteger = SettingKind::Integer;
constexpr SettingKind kLegacyFlag = SettingKind::Boolean;
constexpr SettingKind kLegacyText = SettingKind::Text;
constexpr SettingKind kLegacyList = SettingKind::List;
constexpr Narrowing kLegacyPlain = Narrowing::None;
constexpr Narrowing kLegacyByte = Narrowing::Byte;
constexpr SetterTime kLegacyLater = SetterTime::Deferred;
constexpr const char* kGround = "ground metres (layer units)";
constexpr const char* kCityFolder = "folder, joined to the base's folder unless absolute";

const MissionTable kContourSelectMission = {
    5,
    "ParseDataContourSelectMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "contours", true}},
    {{"FilePath", "output", "contours"}},
    {
        {"ContoursField", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field name", "required"},
        {"Region", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, kGround, "\"min,max\"; required"},
        {"Distance", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"StartMode", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"SepraterNum", kLegacyInteger, kLegacyPlain, nullptr, "0", kLegacyLater, false, "count"},
        {"StartDatum", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"StartDatumMode", kLegacyInteger, kLegacyByte, nullptr, "1", kLegacyLater, false, "bit sum"},
    },
};

const MissionTable kLineSimplifyMission = {
    6,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"Method", kLegacyInteger, kLegacyPlain, nullptr, "4", kLegacyLater, false, "method number", "0-8, 11-13"},
        {"Scale", kLegacyList, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "scale numbers",
            "\"source,target\""},
        {"SOV", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround, "0 or more"},
        {"RemoveShortLineaRing", kLegacyFlag, kLegacyPlain, nullptr, "true"},
        {"RemoveShortLineSegment", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"FuzzyTolerance", kLegacyReal, kLegacyPlain, nullptr, "1e-9", kLegacyLater, false, kGround},
        {"IntersectionEpsilon", kLegacyReal, kLegacyPlain, nullptr, "1e-10", kLegacyLater, false, kGround},
        {"StepCount", kLegacyInteger, kLegacyPlain, nullptr, "4", kLegacyLater, false, "count", "negative: no limit"},
        {"AcuteAngle", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "degrees"},
    },
};

MissionTable polygonSimplifyTable()
{
    MissionTable table = kLineSimplifyMission;
    table.id = 7;
    return table;
}
const MissionTable kPolygonSimplifyMission = polygonSimplifyTable();

const MissionTable kSpatialCheckMission = {
    16,
    "ParseDataSpatialCheckMission",
    "Vel::OverlayOps::DataSpatialCheck",
    RoleWalk::ListInputs,
    {{"Layers", "source", true, true}},
    {},
    {
        {"FuzzyTolerance", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"IntersectionEpsilon", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"RedundancyVertexTolerance", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"SplitArcCheckDuplicate", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"TesselationMode", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"Precision", kLegacyInteger, kLegacyPlain, nullptr, "-1", kLegacyLater, false, "decimal places",
            "below 0: not cut"},
        {"TopologyConnectionString", SettingKind::Path, kLegacyPlain, nullptr, ""},
        {"ExportTopoConnectionString", SettingKind::Path, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, nullptr,
            "required: a shapefile name or \"<database>.sqlite;<name>\""},
        {"LinkArcStyle", kLegacyInteger, kLegacyByte, nullptr, "7", kLegacyLater, false, "bit sum"},
        {"MemeoryLinkFIDs", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"MainIDNormalize", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"NameField", kLegacyList, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field names"},
        {"TopoProcessType", kLegacyInteger, kLegacyPlain, nullptr, "63", kLegacyLater, false, "bit sum",
            "bits 0x1-0x200"},
        {"AttributeField", kLegacyText, kLegacyPlain, nullptr, "", kLegacyLater, false, "field name"},
        {"DistinguishLayerIDOfNameID", kLegacyFlag, kLegacyPlain, nullptr, "true"},
        {"LinkNameIDToArc", kLegacyFlag, kLegacyPlain, nullptr, "true"},
    },
};

const MissionTable kDeleteStoresMission = {
    32,
    "ParseDeleteDataStoresMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "delete", true}},
    {},
    {
        {"MissionWhileNum", kLegacyInteger, kLegacyPlain, nullptr, "0", kLegacyLater, false, "count",
            "below 1: each store once"},
        {"MissionWhileStartIndex", kLegacyInteger, kLegacyPlain, nullptr, "0", kLegacyLater, false, "index"},
    },
};

const MissionTable kRenameStoresMission = {
    40,
    "ParseRenameDataStoresMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"Name", "rename", true}},
    {},
    {},
};

const MissionTable kBuildingOutlineMission = {
    55,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input", 3}},
    {
        {"Field", kLegacyList, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field names", "required"},
        {"AlphaScale", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "factor"},
        {"ShapeScale", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "factor",
            "counts only with AlphaScale"},
    },
};

const MissionTable kPolygonMergeMission = {
    56,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input", 3}},
    {
        {"Field", kLegacyList, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field names", "required"},
        {"DensityScale", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "factor"},
        {"DistanceFilterEpsilon", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround,
            "0 bridges every gap"},
        {"CollinearAngleEpsilon", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "degrees"},
        {"ObtuseAngleEpsilon", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "degrees"},
        {"IslandRemovedFlag", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"RectlizeTriangleFlag", kLegacyFlag, kLegacyPlain, nullptr, "false"},
    },
};

const MissionTable kBuildingSimplifyMission = {
    62,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"ResultScale", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "scale number",
            "0: Epsilon is the length itself"},
        {"Epsilon", kLegacyReal, kLegacyPlain, nullptr, "0.001", kLegacyLater, false, "ground metres per scale unit",
            "not above 0 counts as 0.003"},
        {"AreaEpsilon", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, "square ground metres"},
        {"IsHoleSimplify", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"IsOutputHole", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"IsRegression", kLegacyFlag, kLegacyPlain, nullptr, "false"},
    },
};

const MissionTable kFieldClassMission = {
    88,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"Field", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field name", "required"},
        {"BufferDis", kLegacyReal, kLegacyPlain, nullptr, "-1", kLegacyLater, false, kGround,
            "0 or less: the first of each class"},
        {"AuxField", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "field name",
            "with the attribute value"},
    },
};

const MissionTable kShortContourMission = {
    96,
    "DoDefaultMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"LineLength", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
        {"NodeDistance", kLegacyReal, kLegacyPlain, nullptr, "0", kLegacyLater, false, kGround},
    },
};

const MissionTable kCityMergeMission = {
    150,
    "ParseCityMergeRunnerMission",
    "Vel::TaskRunner::CityMergeRunner",
    RoleWalk::DirectElements,
    {},
    {},
    {
        {"SrcFilePath", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, kCityFolder,
            "required: a folder of county folders"},
        {"SrcTemplatePath", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, kCityFolder,
            "required"},
        {"DstFilePath", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, kCityFolder, "required"},
        {"LcaName", kLegacyText, kLegacyPlain, nullptr, "", kLegacyLater, false, "layer name"},
        {"TemplateCounty", kLegacyText, kLegacyPlain, nullptr, "", kLegacyLater, false, "file name"},
        {"TemplateCity", kLegacyText, kLegacyPlain, nullptr, "", kLegacyLater, false, "file name"},
        {"TemplateAutomatic", kLegacyText, kLegacyPlain, nullptr, "", kLegacyLater, false, "file name"},
    },
};

const MissionTable kContourFromDemMission = {
    197,
    "ParseGetContourFromDemMission",
    nullptr,
    RoleWalk::ListInputs,
    {{"DemDataStore", "dem", true}},
    {{"DstDataStore", "output", "dem", 2}},
    {
        {"IsUseCustomContour", kLegacyFlag, kLegacyPlain, nullptr, "false"},
        {"Interval", kLegacyReal, kLegacyPlain, nullptr, "50", kLegacyLater, false, "height units", "1 or more"},
        {"CustomContour", kLegacyList, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "height units"},
        {"HeightFeildName", kLegacyText, kLegacyPlain, nullptr, "height", kLegacyLater, false, "field name"},
    },
};

const MissionTable kLengthAreaSelectMission = {
    401,
    "ParseGeometrySimplifyMission",
    nullptr,
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"Method", kLegacyInteger, kLegacyPlain, nullptr, "-1", kLegacyLater, false, "comparison",
            "0 less, 1 equal, 2 greater, 3 at most, 4 or -1 at least"},
        {"LimitLength", kLegacyReal, kLegacyPlain, nullptr, "-1", kLegacyLater, false, kGround},
        {"LimitArea", kLegacyReal, kLegacyPlain, nullptr, "-1", kLegacyLater, false, "square ground metres"},
        {"SQL", kLegacyText, kLegacyPlain, nullptr, nullptr, kLegacyLater, false, "condition"},
    },
};

} // namespace

std::vector<const MissionTable*> legacyMissionTables()
{
    return {&kContourSelectMission, &kLineSimplifyMission, &kPolygonSimplifyMission, &kSpatialCheckMission,
        &kDeleteStoresMission, &kRenameStoresMission, &kBuildingOutlineMission, &kPolygonMergeMission,
        &kBuildingSimplifyMission, &kFieldClassMission, &kShortContourMission, &kCityMergeMission,
        &kContourFromDemMission, &kLengthAreaSelectMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
