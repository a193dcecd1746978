// The tables of the polygon selection, cutting and layer split missions:
// polygons or lines selected by size (4), buildings cut by road buffers
// (87) and one layer spread over several (84).

#include "MissionTables.h"

namespace Vel {
namespace TaskRunner {
namespace OperatorMission {

namespace {

// Describes three missions as constant data instead of parsing code. Each table ties a mission
// number and an operator name to rows for input layers, output layers and settings, and an output
// row names the input list whose layers its outputs follow. A setting row runs from the element
// name through kind, narrowing, setter and default to unit, range and note. Rows are filled by
// position, so a value left out in the middle shifts the rest into the wrong columns.
// polygonCutMissionTables hands the tables out by pointer.
constexpr SettingKind kPolygonCutReal = SettingKind::Real;
constexpr SettingKind kPolygonCutInteger = SettingKind::Integer;
constexpr SettingKind kPolygonCutFlag = SettingKind::Boolean;
constexpr Narrowing kPolygonCutPlain = Narrowing::None;
// Written only in rows that go on to a unit, range or note, because those columns come after it. A
// row that ends at the default, such as DistinguishMeasureStyle, leaves the setter time to the row
// type.
constexpr SetterTime kPolygonCutLater = SetterTime::Deferred;
// Shared by the three tolerances of mission 87. They are of the Real kind, while BufferWidth in
// the same table is in millimetres and depends on Scale.
constexpr const char* kPolygonCutGround = "ground metres (layer units)";

} // namespace

// On a map of 1 to 10000, 1 millimetre is 10 metres but 1 square millimetre is 100 square metres,
// so LimitLength and LimitArea need different kinds. A null default, as for Method, leaves the
// operator's own value when the element is absent. Scale and the two region fields are the
// reverse: they have a default but no setter, so this table passes them to no operator call. The
// names with a slash are paths below ParaIn, in step with SettingsAt::ParaIn at the end.
const MissionTable kPolygonSelectMission = refusingNegative(MissionTable{
    4,
    "ParsePolygonSelectMission",
    "Vel::CartoKernel::PolygonSelect",
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input", 0, false, nullptr, false, true}},
    {
        {"Scale", kPolygonCutReal, kPolygonCutPlain, nullptr, "0", kPolygonCutLater, false, nullptr, "0 or more",
            "0: the limits as written"},
        {"Method", kPolygonCutInteger, kPolygonCutPlain, "setMethod", nullptr, kPolygonCutLater, false, "method",
            nullptr, "how the area and length limits combine; without it the operator's own"},
        {"LimitArea", SettingKind::SquareMillimetres, kPolygonCutPlain, "setDefaultLimitArea", nullptr,
            kPolygonCutLater, false, nullptr, nullptr, "polygons smaller than this are dropped"},
        {"LimitLength", SettingKind::Millimetres, kPolygonCutPlain, "setDefaultLimitLength", nullptr,
            kPolygonCutLater, false, nullptr, nullptr, "lines and outlines shorter than this are dropped"},
        {"SpatialOperation", kPolygonCutInteger, kPolygonCutPlain, "setSpatialOperations", nullptr,
            kPolygonCutLater, false, "relation", "0 Contains to 10 EnvelopeIntersects; any other refused",
            "how a feature is matched to a region polygon"},
        {"DistinguishMeasureStyle", kPolygonCutFlag, kPolygonCutPlain, "setDistinguishMeasureStyle", nullptr},
        {"DistinguishLineClosed", kPolygonCutInteger, Narrowing::Byte, "setDistinguishLineClosed", nullptr,
            kPolygonCutLater, false, "bit sum"},
        // The region layer's own limit fields; the region polygons' limits
        // are attributes of each ParaIn/DiffrenctRegion/Polygon, never scaled.
        {"DiffrenctRegion/FieldArea", SettingKind::Text, kPolygonCutPlain, nullptr, "", kPolygonCutLater, false,
            "field name", nullptr, "the region layer's field holding each region's area limit"},
        {"DiffrenctRegion/FieldLength", SettingKind::Text, kPolygonCutPlain, nullptr, "", kPolygonCutLater, false,
            "field name", nullptr, "the region layer's field holding each region's length limit"},
    },
    nullptr,
    nullptr,
    OutputWalk::NamedChildren,
    false,
    true,
    SettingsAt::ParaIn,
},
    {"Scale"});

// The one output row follows the road list, which fits mode 2; mode 1, also used when the mode is
// absent, makes its single output after the buildings, so the row alone does not tell the layout.
// With AreaReduceRate 10, a building of 200 square units loses pieces below 20; a larger rate
// keeps smaller pieces. The names after the table are the rows marked "0 or more". They are plain
// strings the compiler does not check, so a renamed row must be renamed there too.
const MissionTable kPolygonCutWithLineBufferMission = refusingNegative(MissionTable{
    87,
    "ParsePolygonCutWithLineBufferMission",
    "Vel::CartoKernel::PolygonCutWithLineBuffer",
    RoleWalk::ParaInNotes,
    {
        {"srsDataStore", "building", true},
        {"obstacleDataStore", "road", true},
    },
    {{"*", "output", "road"}},
    {
        {"Scale", kPolygonCutReal, kPolygonCutPlain, nullptr, "0", kPolygonCutLater, false, nullptr, "0 or more",
            "0: the widths as written"},
        {"BufferWidth", SettingKind::Millimetres, kPolygonCutPlain, "setBufferWidth", nullptr, kPolygonCutLater,
            false, nullptr, "0 or more",
            "the road buffer's width, also of each road layer without its own `bufferWidth` attribute"},
        {"AreaReduceRate", kPolygonCutReal, kPolygonCutPlain, "setAreaReduceRate", nullptr, kPolygonCutLater, false,
            "ratio", "0 or more", "pieces smaller than the building's area divided by this are dropped"},
        {"OnlyCutWithCrossLine", kPolygonCutFlag, kPolygonCutPlain, "setOnlyCutWithCrossLine", nullptr},
        {"BufferPolygonForSearch", kPolygonCutFlag, kPolygonCutPlain, "setBufferPolygonForSearch", nullptr},
        {"LineTerminalPointBothCross", kPolygonCutFlag, kPolygonCutPlain, "setLineTerminalPointBothCross", nullptr},
        {"PolyLineCrossPolygonType", kPolygonCutInteger, kPolygonCutPlain, "setPolyLineCrossPolygonType", nullptr,
            kPolygonCutLater, false, "mode", "1 or 2; without it 1",
            "1: one output after the buildings, cut by crossing roads; 2: one output per road layer, the roads "
            "trimmed by the buildings"},
        {"FuzzyTolerance", kPolygonCutReal, kPolygonCutPlain, "setFuzzyTolerance", nullptr, kPolygonCutLater, false,
            kPolygonCutGround, "0 or more"},
        {"IntersectionEpsilon", kPolygonCutReal, kPolygonCutPlain, "setIntersectionEpsilon", nullptr,
            kPolygonCutLater, false, kPolygonCutGround, "0 or more"},
        {"RedundancyVertexTolerance", kPolygonCutReal, kPolygonCutPlain, "setRedundancyVertexTolerance", nullptr,
            kPolygonCutLater, false, kPolygonCutGround, "0 or more"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
},
    {"Scale", "BufferWidth", "AreaReduceRate", "FuzzyTolerance", "IntersectionEpsilon", "RedundancyVertexTolerance"});

// Not passed through refusingNegative: SplitMethod picks a way of splitting, and by its note any
// value but 1 goes by the layer's extent. Method 1 depends on reading order, so the same features
// stored in another order split differently.
const MissionTable kDataSplitMission = MissionTable{
    84,
    "ParseDataSplitMission",
    "Vel::CartoKernel::DataSplit",
    RoleWalk::DirectElements,
    {{"FilePath", "input", true}},
    {{"FilePath", "output", "input"}},
    {
        {"SplitMethod", kPolygonCutReal, kPolygonCutPlain, "setSplitMethod", nullptr, kPolygonCutLater, false,
            "method", nullptr,
            "1: runs of equal count in reading order; otherwise halves or quadrants of the layer's extent"},
    },
    nullptr,
    nullptr,
    OutputWalk::Children,
};

// The pointers refer to objects of static storage, so callers must not delete them. Taking the
// addresses is possible before the tables are built, but reading through them is not, which
// matters to a caller that runs during static initialisation.
std::vector<const MissionTable*> polygonCutMissionTables()
{
    // In order of mission number (4, 84, 87), not of definition. A table left out here still
    // compiles but does not reach the callers.
    return {&kPolygonSelectMission, &kDataSplitMission, &kPolygonCutWithLineBufferMission};
}

} // namespace OperatorMission
} // namespace TaskRunner
} // namespace Vel
