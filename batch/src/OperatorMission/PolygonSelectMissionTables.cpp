// The tables of the polygon shape and selection missions: ring shapes
// recognised, isolated polygons selected, polygon parts along adjacent
// geometries removed.

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

// Except for OutPutIdentifyType's own rule, an absent element gets no value from this table: the
// default of each row is nullptr, not "0", and writing "0" instead would state a value the mission
// file never gave. RedundancyVertexEpsilon and RedundancyVertexTolerance are two settings with two
// setters, so neither can stand in for the other. The negative list takes lengths and tolerances
// only; angles, scales and ratios are left off it. For OutPutIdentifyType, the text "1,3" leads to
// two addOutPutIdentifyType calls, one with 1 and one with 3.
const MissionTable kRingShapeIdentifyMission = refusingNegative(MissionTable{
    190,
    "ParseDataRingShapeIdentifyMission",
    "Vel::RefineOps::DataRingShapeIdentify",
    RoleWalk::Standard,
    {
        {"PolygonDataStore", "polygon", true},
    },
    {
        {"DstDataStores", "output", "polygon"},
        {"OtherDstDataStores", "other", "polygon"},
        {"SkeletonLinesDataStores", "skeleton", "polygon", 6},
    },
    {
        {"CrossLength", SettingKind::Real, Narrowing::None, "setCrossLength", nullptr},
        {"LinkDoubleTShapeScale", SettingKind::Real, Narrowing::None, "setLinkDoubleTShapeScale", nullptr},
        {"LinkTCrossShapeScale", SettingKind::Real, Narrowing::None, "setLinkTCrossShapeScale", nullptr},
        {"TShapeLength", SettingKind::Real, Narrowing::None, "setTShapeLength", nullptr},
        {"TipAngle", SettingKind::Angle, Narrowing::None, "setTipAngle", nullptr},
        {"EndTShapeScale", SettingKind::Real, Narrowing::None, "setEndTShapeScale", nullptr},
        {"SmallCrossLength", SettingKind::Real, Narrowing::None, "setSmallCrossLength", nullptr},
        {"DensityScale", SettingKind::Real, Narrowing::None, "setDensityScale", nullptr},
        {"DensityThreshold", SettingKind::Real, Narrowing::None, "setDensityThreshold", nullptr},
        {"CollinearAngleEpsilon", SettingKind::Angle, Narrowing::None, "setCollinearAngleEpsilon", nullptr},
        {"RedundancyVertexEpsilon", SettingKind::Real, Narrowing::None, "setRedundancyVertexEpsilon", nullptr},
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance", nullptr},
        {"RadiusRatioEpsilon", SettingKind::Real, Narrowing::None, "setRadiusRatioEpsilon", nullptr},
        {"RectangleRatio", SettingKind::Real, Narrowing::None, "setRectangleRatio", nullptr},
        {"AngleEpsilon", SettingKind::Angle, Narrowing::None, "setAngleEpsilon", nullptr},
        {"ModeStyle", SettingKind::Integer, Narrowing::Byte, "setModeStyle", nullptr},
        // Each piece an integer, one call per piece after the outputs.
        {"OutPutIdentifyType", SettingKind::List, Narrowing::None, "addOutPutIdentifyType", nullptr,
            SetterTime::Deferred, false, "integers between commas, each 0-255", nullptr,
            "the ring shape classes written; none given writes every class"},
    },
},
    {"CrossLength", "TShapeLength", "SmallCrossLength", "FuzzyTolerance", "IntersectionEpsilon",
        "RedundancyVertexTolerance", "RedundancyVertexEpsilon"});

// One element name feeds two roles: a SourceDataStore is regular unless its restrict attribute
// moves it to the restrict role. The output row names regular, so outputs are tied to the layers
// being selected from and not to those that only restrict the choice. Scale has the default "0"
// while BufferWidth has none, so leaving out both elements still leaves the buffer without a value
// from this table. CompareNum is not among the names given to refusingNegative, unlike the buffer
// and the three tolerances.
const MissionTable kIsolatePolygonSelectMission = refusingNegative(MissionTable{
    191,
    "ParseIsolatePolygonSelectMission",
    "Vel::CartoKernel::IsolatePolygonSelect",
    RoleWalk::Standard,
    {
        // restrict="true", written exactly so, marks a restricting layer.
        {"SourceDataStore", "regular", true, false, "restrict", "restrict"},
    },
    {
        {"DstDataStores", "output", "regular"},
    },
    {
        {"Scale", SettingKind::Real, Narrowing::None, nullptr, "0"},
        {"BufferWidth", SettingKind::Millimetres, Narrowing::None, "setBufferWidth", nullptr, SetterTime::Deferred,
            false, nullptr, nullptr, "the buffer around each polygon that must stay clear of the others"},
        {"FuzzyTolerance", SettingKind::Real, Narrowing::None, "setFuzzyTolerance", nullptr},
        {"IntersectionEpsilon", SettingKind::Real, Narrowing::None, "setIntersectionEpsilon", nullptr},
        {"RedundancyVertexTolerance", SettingKind::Real, Narrowing::None, "setRedundancyVertexTolerance", nullptr},
        {"HeightField", SettingKind::Text, Narrowing::None, "setHeightField", nullptr},
        {"CompareMode", SettingKind::Integer, Narrowing::Byte, "setCompareMode", nullptr},
        {"CompareNum", SettingKind::Real, Narrowing::None, "setCompareNum", nullptr},
    },
},
    {"BufferWidth", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// The element BufferDistance is passed to setBufferEpsilon, so a search for the setter by the
// element's name finds nothing. All three outputs name the source role, although the adjacent and
// reverse geometries are inputs too: removed parts, remaining parts and errors each belong to a
// source layer. BufferDistance is in millimetres and needs the Scale row next to it;
// IsExportRemainLine has no default here.
const MissionTable kPolygonRemoveByAdjacentMission = refusingNegative(MissionTable{
    202,
    "ParseDataPolygonRemoveByAdjacentMission",
    "Vel::RefineOps::DataPolygonRemoveByAdjacent",
    RoleWalk::Standard,
    {
        {"SourceDataStore", "source", true},
        {"AdjGeoDataStore", "adjacent"},
        {"AdjReverseGeoDataStore", "reverse"},
    },
    {
        {"RemoveDataStores", "remove", "source", 6},
        {"RemainDataStores", "remain", "source", 6},
        {"DstErrorDataStores", "error", "source", 4},
    },
    {
        {"Scale", SettingKind::Real, Narrowing::None, nullptr, "0"},
        {"BufferDistance", SettingKind::Millimetres, Narrowing::None, "setBufferEpsilon", nullptr,
            SetterTime::Deferred, false, nullptr, nullptr, "how near an adjacent geometry must run to a boundary part"},
        {"IsExportRemainLine", SettingKind::Boolean, Narrowing::None, "setIsExportRemainLine", nullptr},
    },
},
    {"BufferDistance"});

std::vector<const MissionTable*> polygonSelectMissionTables()
{
    // These are pointers to the constants above, so callers share one instance of each table and
    // must not delete it. Another file's static initialiser should not read through them, as C++
    // does not fix the order in which files set up such constants.
    return {&kRingShapeIdentifyMission, &kIsolatePolygonSelectMission, &kPolygonRemoveByAdjacentMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
