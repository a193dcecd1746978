// The tables of the polygon and line edit missions: lines grouped by
// direction in blocks (251), features of equal attributes merged into
// multipart features (252), polygons cut by split lines merged again (253),
// line directions normalised (254), and the missions 271 to 281.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

constexpr SettingKind kEditReal = SettingKind::Real;
constexpr SettingKind kEditInteger = SettingKind::Integer;
constexpr SettingKind kEditBoolean = SettingKind::Boolean;
constexpr SettingKind kEditLength = SettingKind::Millimetres;
constexpr Narrowing kEditPlain = Narrowing::None;
constexpr Narrowing kEditByte = Narrowing::Byte;
constexpr Narrowing kEditWide = Narrowing::SignWidened;
constexpr SetterTime kEditLater = SetterTime::Deferred;

} // namespace

const MissionTable kPolylineDirGroupMission = refusingNegative(MissionTable{
    251,
    "ParseDataPolylineDirGroupMission",
    "Vel::RefineOps::DataPolylineDirGroup",
    RoleWalk::Standard,
    {
        {"LineDataStores", "line", true},
        {"RestrictDataStores", "restrict", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"BoudaryDataStores", "boundary", false, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"PolygonDataStores", "polygon", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
    },
    {
        {"DstDataStores", "output", "line"},
        {"NoSelectDstDataStores", "noSelect", "line"},
        {"IdentifyPolygonDataStores", "identify", "polygon"},
    },
    {
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"IsRestuctEntity", kEditBoolean, kEditPlain, "setRestuctEntity", "false"},
        {"MemeoryLinkFIDs", kEditBoolean, kEditPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kEditInteger, kEditByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kEditInteger, kEditPlain, "setTopoProcessType", "63", kEditLater, false, "bit sum"},
        {"NameField", SettingKind::List, kEditPlain, "addNameFields", nullptr},
        {"SubNameField", SettingKind::List, kEditPlain, "addSubNameField", nullptr},
        {"ImportTopoConnectionString", SettingKind::Path, kEditPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::Path, kEditPlain, "setExportTopoConnectionString", ""},
        {"BendRatio", kEditReal, kEditPlain, "setBendRatio", "0.9"},
        {"AngleDiffEpsilon", SettingKind::Angle, kEditPlain, "setAngleDiffEpsilon", "0.5235987755982988",
            kEditLater, false, nullptr, nullptr, "how far two lines' directions may differ to share a group"},
        {"InterValMaxDis", kEditLength, kEditPlain, "setInterValMaxDis", "0"},
        {"InterValDis", kEditLength, kEditPlain, "setInterValDis", "30", kEditLater, false, nullptr, nullptr,
            "the spacing of the sections along which the lines of a block are compared"},
        {"StepNumber", kEditInteger, kEditWide, "setStepNumber", "4"},
        {"StrokeLength", kEditLength, kEditPlain, "setStrokeLength", "0"},
        {"BoundaryArcAreaRatio", kEditReal, kEditPlain, "setBoundaryArcAreaRatio", "2"},
        {"BoundaryArcLengthRatio", kEditReal, kEditPlain, "setBoundaryArcLengthRatio", "3"},
        {"BoundaryStrokeLength", kEditLength, kEditPlain, "setBoundaryStrokeLength", "0"},
        {"BoundaryStepNumber", kEditInteger, kEditWide, "setBoundaryStepNumber", "1"},
        {"ProcessMode", kEditInteger, kEditWide, "setProcessMode", "0", kEditLater, false, "bit sum"},
        {"ParallelDistrictCount", kEditInteger, kEditWide, "setParallelDistrictCount", "0", kEditLater, false,
            nullptr, nullptr, "the least number of parallel lines for which a block is flagged; 0 never flags"},
        {"IdentifyFieldName", SettingKind::Text, kEditPlain, "setIdentifyFieldName", "", kEditLater, false,
            "field name", nullptr, "the field of the block copies that takes their group"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "InterValMaxDis", "InterValDis",
        "StrokeLength", "BoundaryStrokeLength"});

const MissionTable kSameAttributeMergeToMultiMission = refusingNegative(MissionTable{
    252,
    "ParseSameAttributeMergeToMultiMission",
    "Vel::CartoKernel::SameAttributeMergeToMulti",
    RoleWalk::RoleLists,
    {
        {"SrsDataStores", "source", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"NameField", SettingKind::List, kEditPlain, "addField", nullptr, kEditLater, false, "field names", nullptr,
            "the fields whose equal values make one multipart feature"},
        {"ProcessMode", kEditInteger, kEditWide, "setProcessMode", "1"},
        {"RemoveIslandAreaEpsilon", kEditReal, kEditPlain, "setRemoveIslandAreaEpsilon", "0", kEditLater, false,
            "square ground units, never scaled", nullptr, "holes smaller than this are dropped from the merged parts"},
    },
},
    {"RemoveIslandAreaEpsilon"});

const MissionTable kPolygonSplitMergeMission = refusingNegative(MissionTable{
    253,
    "ParseDataPolygonSplitMergeMission",
    "Vel::RefineOps::DataPolygonSplitMerge",
    RoleWalk::RoleLists,
    {
        {"SrsDataStores", "source", true},
        {"SplitDataStores", "split", true},
    },
    {
        {"DstDataStores", "output", "source"},
    },
    {
        {"Scale", kEditReal, kEditPlain, nullptr, "0"},
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"IsRestuctEntity", kEditBoolean, kEditPlain, "setRestuctEntity", "false"},
        {"MemeoryLinkFIDs", kEditBoolean, kEditPlain, "setMemeoryLinkFIDs", "true"},
        {"LinkArcStyle", kEditInteger, kEditByte, "setLinkArcStyle", "7"},
        {"TopoProcessType", kEditInteger, kEditPlain, "setTopoProcessType", "63", kEditLater, false, "bit sum"},
        {"TesselationMode", kEditBoolean, kEditPlain, "setTesselationMode", "true"},
        {"ImportTopoConnectionString", SettingKind::Path, kEditPlain, "setImportTopoConnectionString", ""},
        {"ExportTopoConnectionString", SettingKind::Path, kEditPlain, "setExportTopoConnectionString", ""},
        {"BufferEpsilon", kEditLength, kEditPlain, "setBufferEpsilon", "0", kEditLater, false, nullptr, nullptr,
            "how near a piece must lie to a split line to be merged across it"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferEpsilon"});

const MissionTable kDirectionNormalizeMission = refusingNegative(MissionTable{
    254,
    "ParseDataDirectionNormalizeMission",
    "Vel::CartoKernel::DataDirectionNormalize",
    RoleWalk::Standard,
    {
        {"LineDataStores", "line", true, false, nullptr, nullptr, nullptr, nullptr, false, true},
        {"RestrictDataStores", "restrict", true},
    },
    {
        // Output k after the k-th of the lines followed by the restricting layers.
        {"DstDataStores", "output", "line+restrict"},
    },
    {
        {"FuzzyTolerance", kEditReal, kEditPlain, "setFuzzyTolerance", "0"},
        {"IntersectionEpsilon", kEditReal, kEditPlain, "setIntersectionEpsilon", "0"},
        {"RedundancyVertexTolerance", kEditReal, kEditPlain, "setRedundancyVertexTolerance", "0"},
        {"NameField", SettingKind::List, kEditPlain, "addNameFields", nullptr},
        {"ProcessMode", kEditInteger, kEditByte, "setProcessMode", "0", kEditLater, false, "bit sum"},
        {"BufferWidth", kEditReal, kEditPlain, "setBufferWidth", "0", kEditLater, false,
            "ground units, never scaled", nullptr, "how near a restricting feature must lie to decide a direction"},
        {"FlagField", SettingKind::Text, kEditPlain, "setFlagField", "", kEditLater, false, "field name", nullptr,
            "the field that marks the lines turned"},
    },
},
    {"FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance", "BufferWidth"});

std::vector<const MissionTable*> polygonLineEditMissionTables()
{
    return {&kPolylineDirGroupMission, &kSameAttributeMergeToMultiMission, &kPolygonSplitMergeMission,
        &kDirectionNormalizeMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
